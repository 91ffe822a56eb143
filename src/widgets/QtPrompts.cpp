#include "widgets/QtPrompts.h"

#include "widgets/AppSetup.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QString titleOr(const QString& title) { return title.isEmpty() ? AppSetup::ProgramTitle() : title; }

QWidget* ownerWidget() { return QtPrompts::OwnerWindow(); }
}  // namespace

QtPrompts::QtPrompts() { Prompts::setOwnerFinder(&QtPrompts::OwnerObject); }
QtPrompts::~QtPrompts() { Prompts::setOwnerFinder(nullptr); }

QWidget* QtPrompts::OwnerWindow() {
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
    // No window has the focus (another program has it, or the active one just closed): a box
    // parented elsewhere would open behind a window kept on top (the remote exam).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            return w;
    return nullptr;
}

QObject* QtPrompts::OwnerObject() { return OwnerWindow(); }

Prompts::Answer QtPrompts::message(const QString& text, const QString& title, Prompts::Icon icon,
                                   Prompts::Buttons buttons) {
    using P = Prompts::Answer;
    QMessageBox box(ownerWidget());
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
    const QString text = QInputDialog::getText(ownerWidget(), titleOr(title), prompt, echo, initial, &ok);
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
    return QFileDialog::getOpenFileName(ownerWidget(), title, dir, filter);
}

QString QtPrompts::saveFile(const QString& title, const QString& path, const QString& filter) {
    return QFileDialog::getSaveFileName(ownerWidget(), title, path, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}
