/*
 * Turns the twip places of the windows' tables into pixel geometry and builds controls from table
 * rows, alongside small services for the windows: screen size, low-screen placement, the wait
 * pointer, key preview and line-box text. Every placing call converts through TwipsToPixels, and
 * Apply is the one step that MakeButton(row) and AddControl share for name, caption, tip, place
 * and font. The screen size comes from one file-level override that ScreenSizePixels checks before
 * the primary screen, so SetScreenSize also steers KeepOnLowScreen. KeyPreview filters the whole
 * application from its construction until its destruction, and compares each key event with the
 * one it saw last.
 */
#include "widgets/WindowServices.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QPushButton>
#include <QScreen>

#include <cmath>

namespace WindowServices {

namespace {
// A default QSize is invalid, so ScreenSizePixels falls through to the real screen;
// SetScreenSize(QSize()) restores that.
QSize g_screenOverride;  // invalid: the real screen
}  // namespace

void Place(QWidget* control, int left, int top, int width, int height) {
    // Each value converts on its own, so a width of 1500 twips becomes 100 pixels at 15 twips a
    // pixel.
    control->setGeometry(TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height));
}

void Move(QWidget* control, int left, int top) { control->move(TwipsToPixels(left), TwipsToPixels(top)); }

// The left stays at the control's current pixel x and is not converted again.
void SetTop(QWidget* control, int top) { control->move(control->x(), TwipsToPixels(top)); }

void Place(QWidget* control, const TwipsRect& place) {
    Place(control, place.left, place.top, place.width, place.height);
}

void Apply(QWidget* control, const ControlRow& entry) {
    // A null name keeps whatever object name the control already has.
    if (entry.name) control->setObjectName(QString::fromUtf8(entry.name));
    if (entry.caption) {
        const QString caption = QString::fromUtf8(entry.caption);
        // QAbstractButton comes first, so push buttons and check boxes both take the caption; a
        // control of any other type gets no text at all.
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(caption);
        else if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(caption);
        else if (auto* frame = qobject_cast<QGroupBox*>(control))
            frame->setTitle(caption);
        else if (auto* box = qobject_cast<QLineEdit*>(control))
            box->setText(caption);
    }
    // A null or empty tip leaves an existing tooltip in place rather than clearing it.
    if (entry.tip && *entry.tip) control->setToolTip(QString::fromUtf8(entry.tip));
    // A row without a place leaves it to the window's layout.
    if (entry.place.width > 0 || entry.place.height > 0) Place(control, entry.place);
    if (entry.font.points > 0) {
        // The window's typeface: a copy of the font the control inherits, at the row's size.
        QFont f = control->parentWidget() ? control->parentWidget()->font() : control->font();
        f.setPointSizeF(entry.font.points);
        f.setBold(entry.font.bold);
        control->setFont(f);
    }
}

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    if (!tip.isEmpty()) b->setToolTip(tip);
    // With both flags off, Enter inside a QDialog does not click this button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QPushButton* MakeButton(QWidget* parent, const ControlRow& entry) {
    // The empty name and caption are then filled from the row, so a row with a null caption gives
    // a blank button.
    QPushButton* b = MakeButton(parent, QString(), QString());
    Apply(b, entry);
    return b;
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, const QString& tip) {
    auto* l = new QLabel(caption, parent);
    l->setObjectName(name);
    if (!tip.isEmpty()) l->setToolTip(tip);
    return l;
}

bool IsLeftClick(const QEvent* event) {
    // The type is checked before the cast, so only a release event is read as a mouse event;
    // presses and double-clicks never count.
    return event->type() == QEvent::MouseButtonRelease &&
           static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

void KeepOnLowScreen(QWidget* window) {
    const QSize screen = ScreenSizeTwips();
    // 11520 twips is 768 pixels at 15 twips a pixel; only y changes, and only when it is not
    // already 0.
    if (screen.isValid() && screen.height() <= 11520 && window->y() != 0) window->move(window->x(), 0);
}

// The multiplication does not round: 768 pixels gives 11520 twips.
int PixelsToTwips(int pixels) { return pixels * TwipsPerPixel; }

QSize ScreenSizePixels() {
    if (g_screenOverride.isValid()) return g_screenOverride;
    // Without a primary screen the invalid (-1, -1) size becomes (-15, -15) in twips, which is
    // still invalid, so KeepOnLowScreen does nothing.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->size();
    return {};
}

QSize ScreenSizeTwips() {
    const QSize px = ScreenSizePixels();
    return {PixelsToTwips(px.width()), PixelsToTwips(px.height())};
}

void SetScreenSize(const QSize& pixels) { g_screenOverride = pixels; }

void Beep() { QApplication::beep(); }

void MakeWindowTransparent(QWidget* control) {
    if (!control) return;
    auto clearBackground = [](QWidget* w) {
        w->setAutoFillBackground(false);
        QPalette pal = w->palette();
        // Both roles are cleared because text boxes paint Base and plain widgets paint Window.
        pal.setColor(QPalette::Base, Qt::transparent);
        pal.setColor(QPalette::Window, Qt::transparent);
        w->setPalette(pal);
    };
    clearBackground(control);
    if (auto* frame = qobject_cast<QFrame*>(control)) frame->setFrameShape(QFrame::NoFrame);
    // A scroll area draws its contents on the viewport, which has a background of its own.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) clearBackground(area->viewport());
}

// Qt stacks override cursors, so each guard pushes one cursor and restore pops exactly one.
HourglassGuard::HourglassGuard() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

HourglassGuard::~HourglassGuard() { restore(); }

void HourglassGuard::restore() {
    // The flag lets restore pop only once, so the destructor after an explicit restore does not
    // remove another guard's cursor.
    if (!m_active) return;
    m_active = false;
    QGuiApplication::restoreOverrideCursor();
}

KeyPreview::KeyPreview(QWidget* window, Handler onKeyDown, Handler onKeyUp)
    : QObject(window), m_window(window), m_onKeyDown(std::move(onKeyDown)), m_onKeyUp(std::move(onKeyUp)) {
    // A filter on the application sees a key before the widget it is aimed at.
    qApp->installEventFilter(this);
}

KeyPreview::~KeyPreview() {
    // At shutdown qApp may already be null.
    if (qApp) qApp->removeEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys aimed at other windows, including dialogs opened from this one, are ignored, as is
    // everything once the QPointer reports the window gone.
    if (!widget || !m_window || widget->window() != m_window) return false;

    // A key that its widget ignored is passed on to the parent as the same event object:
    // the window has seen it already. A new key event may reuse the address of the last one,
    // so its key and time stamp must match too.
    const auto* key = static_cast<QKeyEvent*>(event);
    // Example: a key pressed in a line box reaches the filter with the box as receiver; if the box
    // ignores it, Qt sends the same event to the box's frame, and this check finds the same
    // address, type, key and stamp with an ancestor as receiver, so the handler runs only once.
    const bool passedOn = event == m_lastEvent && static_cast<int>(type) == m_lastType && key->key() == m_lastKey &&
                          key->timestamp() == m_lastTimestamp && m_lastReceiver && m_lastReceiver != watched &&
                          widget->isAncestorOf(qobject_cast<QWidget*>(m_lastReceiver));
    // The record is updated even for a passed-on event, so each further hop up to the window is
    // compared with the previous receiver.
    m_lastEvent = event;
    m_lastType = static_cast<int>(type);
    m_lastKey = key->key();
    m_lastTimestamp = key->timestamp();
    m_lastReceiver = watched;
    if (passedOn) return false;

    const Handler& handler = type == QEvent::KeyPress ? m_onKeyDown : m_onKeyUp;
    // A true result accepts the event and stops its delivery; false lets the control have it.
    if (handler && handler(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return false;
}

void ShowText(QLineEdit* box, const QString& text, bool atStart) {
    if (box->text() != text || box->isUndoAvailable() || box->isRedoAvailable() || box->hasSelectedText())
        box->setText(text);
    // The caret is set even when the text was kept; the end is text.size(), just past the last
    // character.
    box->setCursorPosition(atStart ? 0 : static_cast<int>(text.size()));
}

void ShrinkTextToFit(QLineEdit* box, double minimumPoints) {
    if (!box) return;
    const QFont base = box->font();
    const auto fit = [box, base, minimumPoints] {
        const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
        constexpr int kInnerMargin = 2;  // QLineEdit's own margin on each side of the text
        const QMargins margins = box->textMargins();
        const int room = box->width() - 2 * frame - 2 * kInnerMargin - margins.left() - margins.right();
        QFont f = base;
        // Steps down by half a point, e.g. from 12 to 11.5 and so on down to 9; if even the
        // minimum is too wide the font stays at the minimum, and a base already below the minimum
        // is kept unchanged.
        for (double points = base.pointSizeF(); points >= minimumPoints; points -= 0.5) {
            f.setPointSizeF(points);
            if (QFontMetrics(f).horizontalAdvance(box->text()) <= room) break;
        }
        box->setFont(f);
        box->setCursorPosition(0);  // the text from its start, never scrolled to its end
    };
    // Each change measures again from the base captured at this call, so a shorter text returns to
    // that size; the box as context ends the connection when the box is destroyed.
    QObject::connect(box, &QLineEdit::textChanged, box, fit);
    fit();
}

}  // namespace WindowServices
