/*
 * Implements the prompt service with Qt's standard dialogs: message boxes, text input, and open
 * and save file pickers. Each dialog is parented to OwnerWindow, so it opens over the window the
 * user is in, or over a window kept on top. A blank title falls back to the program title, and
 * message boxes are widened so their title is not cut off. Building a QtPrompts registers
 * OwnerObject as the service's owner finder, and destroying it clears the finder again.
 */
#include "widgets/QtPrompts.h"

#include "widgets/AppSetup.h"

#include <algorithm>

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

namespace {
// An empty title gives the program title from AppSetup.
QString titleOr(const QString& title) { return title.isEmpty() ? AppSetup::ProgramTitle() : title; }

QWidget* ownerWidget() { return QtPrompts::OwnerWindow(); }
}  // namespace

// The core service gets its owner as a plain QObject, through OwnerObject.
QtPrompts::QtPrompts() { Prompts::setOwnerFinder(&QtPrompts::OwnerObject); }
// Clears the finder whichever instance set it.
QtPrompts::~QtPrompts() { Prompts::setOwnerFinder(nullptr); }

QWidget* QtPrompts::OwnerWindow() {
    // A window counts only while visible, so a window that is active but hidden is passed over for
    // the next candidate.
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible()) return active;
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) return modal;
    // No window has the focus (another program has it, or the active one just closed): a box
    // parented elsewhere would open behind a window kept on top (the remote exam).
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
            w->windowType() != Qt::ToolTip && w->windowType() != Qt::Popup)
            return w;
    // Null makes the dialog a top-level window with no parent.
    return nullptr;
}

// The same window as OwnerWindow, typed for the core service, which knows no QWidget.
QObject* QtPrompts::OwnerObject() { return OwnerWindow(); }

int QtPrompts::TitleWidth(const QString& title) {
    // Title bars often draw in bold: measured so, with the icon and three buttons of the bar
    // beside it and a margin at each end.
    QFont font = QApplication::font();
    font.setBold(true);
    // The bar height is the larger of the style's title bar height and the bold font's line
    // height.
    const int bar =
        std::max(QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), QFontMetrics(font).height());
    // Example: a title 100 px wide, a bar of 24 px and an average character of 7 px give 100 +
    // 4*24 + 2*7 = 210 px.
    return QFontMetrics(font).horizontalAdvance(title) + 4 * bar + 2 * QFontMetrics(font).averageCharWidth();
}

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
    // Starts empty; every case of the switch below assigns it.
    QMessageBox::StandardButtons set;
    switch (buttons) {
    case Prompts::Buttons::Ok: set = QMessageBox::Ok; break;
    case Prompts::Buttons::OkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Prompts::Buttons::YesNo: set = QMessageBox::Yes | QMessageBox::No; break;
    case Prompts::Buttons::YesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case Prompts::Buttons::RetryCancel: set = QMessageBox::Retry | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    // A short text would leave the box narrower than its title: a spacer across the box's grid
    // keeps it wide enough for the title to show whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(TitleWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // exec gives the standard button that closed the box. Any other result, Ok included, becomes
    // No for a Yes/No box and Ok otherwise.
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
    // ok stays false when the dialog is cancelled, so a cancel gives nullopt and differs from an
    // empty answer.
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
    // Typed characters are masked, and no initial text is offered.
    return askText(prompt, title, QLineEdit::Password, QString());
}

QString QtPrompts::openFile(const QString& title, const QString& dir, const QString& filter) {
    // QFileDialog gives an empty string when the user cancels.
    return QFileDialog::getOpenFileName(ownerWidget(), title, dir, filter);
}

QString QtPrompts::saveFile(const QString& title, const QString& path, const QString& filter) {
    // DontConfirmOverwrite: choosing an existing file asks nothing, so any overwrite question is
    // left to the caller.
    return QFileDialog::getSaveFileName(ownerWidget(), title, path, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}
