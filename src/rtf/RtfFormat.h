// Character-format conventions shared by the RTF reader, the writer and the rich-text box.
//
// A raised or lowered run keeps its baseline offset in twips (1/20 point, positive up) in a
// property of its own, because QTextCharFormat only knows the offset as a percentage of the
// font height, which would lose the exact value. The percentage is derived from the twips and
// the run's font size so that the text shows raised or lowered.
#pragma once

#include <QFont>
#include <QString>
#include <QTextCharFormat>

namespace RtfFormat {

// QTextFormat property holding the baseline offset in twips (int).
inline constexpr int OffsetTwipsProperty = QTextFormat::UserProperty + 0x5a01;

// The run's baseline offset in twips, 0 when it has none.
int offsetTwips(const QTextCharFormat& format);

// Raised or lowered text is kept to this many twips either way.
constexpr int kMaxOffsetTwips = 32767;

// Sets the offset in twips and the shown percentage for the font size (points) the run shows
// in; 0 removes both. Call again after the size of a raised run changes.
void setOffsetTwips(QTextCharFormat& format, int twips, qreal pointSize);

// Recomputes the shown percentage of a run that carries an offset, for its new size.
void refreshOffset(QTextCharFormat& format, const QFont& defaultFont);

// What the run shows in, its own properties over the document's default font.
QString effectiveFamily(const QTextCharFormat& format, const QFont& defaultFont);
qreal effectivePointSize(const QTextCharFormat& format, const QFont& defaultFont);
bool effectiveBold(const QTextCharFormat& format, const QFont& defaultFont);
bool effectiveItalic(const QTextCharFormat& format, const QFont& defaultFont);
bool effectiveUnderline(const QTextCharFormat& format, const QFont& defaultFont);

}  // namespace RtfFormat
