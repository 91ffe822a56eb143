// Text utilities for typed ids, answers and numbers.
#pragma once

#include <QString>

namespace KvoJiaMiStr {

// The text without the half-width spaces at both ends (tabs and full-width spaces stay).
QString TrimSpaces(const QString& text);
// A text that does not sort above a single space: empty, blank, or led by a control character
// (the test the documents write as "not above ' '").
inline bool IsBlank(const QString& text) { return !(text > QLatin1String(" ")); }

// The number of characters (code points) of a text, as the server counts them: a character
// outside the basic plane (two UTF-16 units) counts once.
qsizetype CharacterCount(const QString& text);
// The first n characters (code points) of a text; a surrogate pair is never split.
QString LeftCharacters(const QString& text, qsizetype n);

// Keeps, in order, the letters a-z and A-Z, the digits 0-9 and the characters whose code is
// above 256 of a typed id or password; spaces, full-width spaces and apostrophes go first.
// A blank text, or one that holds nothing else, gives "".
QString SanitizeIdentifier(const QString& text);

// Removes full-width spaces, spaces, commas (both widths), tabs and apostrophes, and turns
// "―", "＋", "·", "．" and the full-width digits into "-", "+", ".", "." and 0-9.
// A blank text gives "".
QString NormalizeAnswerText(const QString& text);

// The number at the start of a typed text ("12.5分" gives "12.5"): "0" for a blank text or a
// lead that is no number ("1.2.3", "e5"), "" when the text does not begin with one ("分12").
QString ParseLeadingNumber(const QString& text);

// The number at the start of a text taken to the nearest whole number (halves to even),
// within the 16-bit range; 0 when the text does not start with a number. This is how a
// question type (总题库.性质) is read as a number.
int LeadingWholeNumber(const QString& text);

}  // namespace KvoJiaMiStr
