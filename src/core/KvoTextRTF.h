// Text helpers for rich-text boxes.
#pragma once

#include <QString>

namespace KvoTextRTF {

// The text without tabs, line feeds, carriage returns, full-width spaces and spaces, so a
// caller can see whether a box holds anything.
QString StripWhitespace(const QString& text);

}  // namespace KvoTextRTF
