// A multi-line plain-text box whose paste and drop read what the clipboard or the drag offers
// once (RichTextBox::ReadPastedData) and insert that copy, whatever its owner does meanwhile.
#pragma once

#include <QPlainTextEdit>

class PlainTextBox : public QPlainTextEdit {
public:
    explicit PlainTextBox(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
    explicit PlainTextBox(const QString& text, QWidget* parent = nullptr) : QPlainTextEdit(text, parent) {}

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
};
