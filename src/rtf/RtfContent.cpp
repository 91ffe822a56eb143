/*
 * Empties a Content for reuse and flattens its paragraphs into the text QTextDocument::toPlainText
 * would give.
 */
#include "rtf/RtfContent.h"

namespace RtfContent {

void Content::clear() {
    text.resize(0);
    formats.clear();
    runs.clear();
    paragraphs.clear();
}

QString Content::plainText() const {
    // Each character gives at most one, plus one separator per paragraph, so this bound is never
    // overrun and the unused tail is cut after the loop.
    QString out(text.size() + qsizetype(paragraphs.size()), Qt::Uninitialized);
    QChar* d = out.data();
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        if (p > 0) *d++ = u'\n';
        for (qsizetype i = paragraphs[p].start; i < paragraphs[p].end; ++i) {
            const char16_t u = text[i].unicode();
            switch (u) {
            case QChar::ParagraphSeparator:
            case QChar::LineSeparator:
            case 0xFDD0:
            case 0xFDD1: *d++ = u'\n'; break;
            case QChar::Nbsp: *d++ = u' '; break;
            default: *d++ = QChar(u);
            }
        }
    }
    out.truncate(d - out.constData());
    return out;
}

}  // namespace RtfContent
