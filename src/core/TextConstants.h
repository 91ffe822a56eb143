// Texts the whole program shares: the line breaks of its messages and the one blank that
// stands for "no value" in the shared records.
#pragma once

#include <QString>

namespace TextConstants {

// A line break in a message, and the empty line between two paragraphs.
inline const QString LineBreak = QStringLiteral("\r\n");
inline const QString TwoLineBreaks = QStringLiteral("\r\n\r\n");
// The single blank a record holds for a name that has no text.
inline const QString Blank = QStringLiteral(" ");

}  // namespace TextConstants
