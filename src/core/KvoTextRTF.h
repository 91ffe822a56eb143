// Text helpers for rich-text boxes and the RTF header.
#pragma once

#include <QString>
#include <QStringView>

namespace KvoTextRTF {

// The text without tabs, line feeds, carriage returns, full-width spaces and spaces, so a
// caller can see whether a box holds anything.
QString StripWhitespace(const QString& text);
// Whether a box's plain text counts as empty: without those characters it sorts at or below
// the character of code 8.
bool IsEmptyText(const QString& plainText);

// "　c=code" for every character c: the code of c in the ANSI code page (GBK) as a signed
// 16-bit number (a two-byte character is lead * 256 + trail, so every GBK character is
// negative; a character GBK lacks gives 63, the code of "?").
QString DumpAnsiCodes(const QString& text);
// The same with the UTF-16 code of each character as a signed 16-bit number.
QString DumpUnicodeCodes(const QString& text);

// Tidies RTF source: drops a blank before a line break (twice over) and joins a paragraph
// mark, a line break and a paragraph mark into one paragraph mark (three passes). Texts
// shorter than four characters after trimming blanks give the empty text.
QString CompactRtfParagraphs(const QString& rtf);

// Whether every "{" of an RTF text has its "}" and no "}" comes before its "{" (escaped
// braces \{ and \} do not count): a piece that breaks this breaks every document it joins.
bool RtfBracesBalanced(QStringView rtf);

}  // namespace KvoTextRTF
