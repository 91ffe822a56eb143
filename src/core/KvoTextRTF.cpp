#include "core/KvoTextRTF.h"

namespace KvoTextRTF {

QString StripWhitespace(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\n' || u == u'\r' || u == u'\u3000' || u == u' ') continue;
        out.append(c);
    }
    return out;
}

bool IsEmptyText(const QString& plainText) {
    return StripWhitespace(plainText) <= QString(QChar(8));
}

}  // namespace KvoTextRTF
