#include "widgets/QtPrompts.h"

#include "widgets/AppSetup.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QString titleOr(const QString& title) {
    return title.isEmpty() ? AppSetup::ProgramTitle() : title;
}
}  // namespace

Prompts::Answer QtPrompts::message(const QString& text, const QString& title, Prompts::Icon icon,
                                   Prompts::Buttons buttons) {
    using P = Prompts::Answer;
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(titleOr(title));
    box.setText(text);
    switch (icon) {
    case Prompts::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Prompts::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Prompts::Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Prompts::Icon::Question: box.setIcon(QMessageBox::Question); break;
    case Prompts::Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case Prompts::Buttons::Ok: set = QMessageBox::Ok; break;
    case Prompts::Buttons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Prompts::Buttons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case Prompts::Buttons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case Prompts::Buttons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    switch (box.exec()) {
    case QMessageBox::Yes: return P::Yes;
    case QMessageBox::No: return P::No;
    case QMessageBox::Retry: return P::Retry;
    case QMessageBox::Cancel: return P::Cancel;
    default: return buttons == Prompts::Buttons::YesNo ? P::No : P::Ok;
    }
}

namespace {
std::optional<QString> askText(const QString& prompt, const QString& title, QLineEdit::EchoMode echo,
                               const QString& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), titleOr(title), prompt, echo, initial, &ok);
    if (!ok) return std::nullopt;
    return text;
}
}  // namespace

std::optional<QString> QtPrompts::input(const QString& prompt, const QString& title, const QString& initial) {
    return askText(prompt, title, QLineEdit::Normal, initial);
}

std::optional<QString> QtPrompts::inputSecret(const QString& prompt, const QString& title) {
    return askText(prompt, title, QLineEdit::Password, QString());
}

QString QtPrompts::openFile(const QString& title, const QString& dir, const QString& filter) {
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, dir, filter);
}

QString QtPrompts::saveFile(const QString& title, const QString& path, const QString& filter) {
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), title, path, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}
