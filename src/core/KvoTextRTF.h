// Text helpers for rich-text boxes.
#pragma once

#include <QString>

namespace KvoTextRTF {

// The text without tabs, line feeds, carriage returns, full-width spaces and spaces, so a
// caller can see whether a box holds anything.
QString StripWhitespace(const QString& text);
// Whether a box's plain text counts as empty: without those characters it sorts at or below
// the character of code 8.
bool IsEmptyText(const QString& plainText);

}  // namespace KvoTextRTF
