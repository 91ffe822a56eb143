// Small services of the windows: units, screen size, the hourglass pointer, the beep,
// key preview and transparent rich-text boxes.
#pragma once

#include "core/Twips.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QSize>

#include <cstddef>
#include <functional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QString;
class QWidget;

namespace WindowServices {

// Places and sizes are documented in twips; a pixel is always 15 twips, whatever the screen.
using Twips::TwipsPerPixel;
using Twips::TwipsToPixels;
int PixelsToTwips(int pixels);
// Places a control by its documented left, top, width and height in twips.
void Place(QWidget* control, int left, int top, int width, int height);

// Moves a control to a documented left and top in twips, keeping its size.
void Move(QWidget* control, int left, int top);
// Moves a control to a documented top in twips, keeping its left and size.
void SetTop(QWidget* control, int top);

// A documented place: left, top, width and height in twips.
struct TwipsRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
void Place(QWidget* control, const TwipsRect& place);

// A control's font as a window's table gives it: the window's typeface at this size and
// weight; no size keeps the font the control inherits.
struct ControlFont {
    constexpr ControlFont(double points_ = 0, bool bold_ = false) : points(points_), bold(bold_) {}
    double points;
    bool bold;
};

// One row of a window's table of controls: the documented name, caption and tip (none when
// null or empty), the place in twips and the font. A window builds its controls from such
// tables instead of one call per control.
struct ControlRow {
    constexpr ControlRow(const char* name_ = nullptr, const char* caption_ = nullptr, const char* tip_ = nullptr,
                         TwipsRect place_ = {}, ControlFont font_ = {})
        : name(name_), caption(caption_), tip(tip_), place(place_), font(font_) {}
    const char* name;
    const char* caption;
    const char* tip;
    TwipsRect place;
    ControlFont font;
};

// Gives a made control its row: name, caption (a button's, label's, check box's or frame's
// text), tip, place (a row without a size is placed later by the window) and font.
void Apply(QWidget* control, const ControlRow& entry);
// Makes a control of type W on parent from its row (a push button made so keeps Qt's dialog
// default; MakeButton below leaves Enter to the window's key map).
template <class W>
W* AddControl(QWidget* parent, const ControlRow& entry) {
    auto* control = new W(parent);
    Apply(control, entry);
    return control;
}

// A named button with its tip (none when empty). Enter belongs to the window's key map,
// never to a default button.
QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, const QString& tip = {});
QPushButton* MakeButton(QWidget* parent, const ControlRow& entry);

// One button of a window's table: the member that keeps it (none: the window does not keep
// it), its row, and the window's slot a click runs (none: the window connects it itself).
template <class Window>
struct ButtonRow {
    QPushButton* Window::*member;
    ControlRow entry;
    void (Window::*onClick)();
};
// How a table's buttons are made: MakeButton leaves Enter to the window's key map; a window whose
// focused button takes Enter (a dialog's default) passes its own maker, for example
// AddControl<QPushButton>.
using ButtonMaker = QPushButton* (*)(QWidget* parent, const ControlRow& entry);
// Makes the buttons of a table on parent, keeps each in its member and connects its click to
// its slot.
template <class Window, std::size_t N>
void AddButtons(Window* window, QWidget* parent, const ButtonRow<Window> (&rows)[N], ButtonMaker make = &MakeButton) {
    for (const ButtonRow<Window>& row : rows) {
        QPushButton* button = make(parent, row.entry);
        if (row.member) window->*row.member = button;
        if (row.onClick) QObject::connect(button, &QPushButton::clicked, window, row.onClick);
    }
}

// A named label with its tip (none when empty).
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& caption, const QString& tip = {});

// Whether an event is the release of the left mouse button: a click, as a label takes it.
bool IsLeftClick(const QEvent* event);

// The primary screen's size, or the size a test has set.
QSize ScreenSizePixels();
QSize ScreenSizeTwips();
// On a screen at most 11520 twips (768 pixels) high, moves the window to the top edge.
void KeepOnLowScreen(QWidget* window);
// Tests: pretend the screen has this size in pixels; an invalid size follows the real screen again.
void SetScreenSize(const QSize& pixels);

// The system's beep.
void Beep();

// Keeps a line box's whole text in view: a text wider than the box is shown in a smaller
// size, in half points down to minimumPoints; a text that fits takes the box's own size again.
void ShrinkTextToFit(QLineEdit* box, double minimumPoints);

// Sets a box's text as QLineEdit::setText does, with the caret at the end or, with atStart, at
// the start. A box that shows exactly that text, untouched since (no undo, no selection), only
// gets its caret put there: a window moving between records does not lay out or paint again
// the many boxes whose text stays.
void ShowText(QLineEdit* box, const QString& text, bool atStart = false);

// Lets the window's background show through a rich-text box (or any scroll area or widget):
// no frame, no painted background of its own.
void MakeWindowTransparent(QWidget* control);

// Holds the hourglass (wait) pointer over the whole program while it lives.
class HourglassGuard {
public:
    HourglassGuard();
    ~HourglassGuard();
    Q_DISABLE_COPY(HourglassGuard)
    // Gives the pointer back before the end of the scope; later calls do nothing.
    void restore();

private:
    bool m_active = true;
};

// Key preview: the window sees each key before its focused control does. The handlers
// get key presses and releases aimed at any widget of the window; a handler that returns
// true uses the key up and the focused control never sees it.
class KeyPreview : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QKeyEvent*)>;
    KeyPreview(QWidget* window, Handler onKeyDown, Handler onKeyUp = {});
    ~KeyPreview() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    Handler m_onKeyDown;
    Handler m_onKeyUp;
    // The delivery in progress, to tell a key passed on to a parent from a new one.
    const QEvent* m_lastEvent = nullptr;
    int m_lastType = 0;
    int m_lastKey = 0;
    quint64 m_lastTimestamp = 0;
    QPointer<QObject> m_lastReceiver;
};

}  // namespace WindowServices
