/*
 * Lets the box accept a paste or drop only when plain text is offered, and inserts a copy read
 * once through RichTextBox::ReadPastedData rather than the source.
 */
#include "widgets/PlainTextBox.h"

#include "widgets/RichTextBox.h"

#include <QMimeData>

bool PlainTextBox::canInsertFromMimeData(const QMimeData* source) const {
    if (source == nullptr) return false;
    const QStringList formats = source->formats();
    return formats.contains(QStringLiteral("text/plain"), Qt::CaseInsensitive) ||
           formats.contains(QStringLiteral("text/plain;charset=utf-8"), Qt::CaseInsensitive);
}

void PlainTextBox::insertFromMimeData(const QMimeData* source) {
    // A read-only box ignores the paste before anything is read.
    if (source == nullptr || isReadOnly()) return;
    const std::unique_ptr<QMimeData> data = RichTextBox::ReadPastedData(source, false);
    // A copy without text inserts nothing.
    if (data->hasText()) QPlainTextEdit::insertFromMimeData(data.get());
}
