// Window services: units, screen size, the hourglass guard, key preview and transparent boxes.
#include "widgets/WindowServices.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <new>

namespace {

using namespace WindowServices;

// 15 twips make one pixel, rounded to nearest. 7/15 ≈ 0.47 gives 0, 8/15 ≈ 0.53 gives 1, and
// 4005/15 is exactly 267. Exact halves go to the even pixel: 7.5 gives 0, 22.5 gives 2, 37.5 gives
// 2 and −22.5 gives −2.
TEST(WindowServicesTest, TwipsAndPixels) {
    const struct {
        double twips;
        int pixels;
    } cases[] = {
        {15, 1},     {7, 0},   {8, 1},    {-8, -1},  {4005, 267},
        {7995, 533}, {7.5, 0}, {22.5, 2}, {37.5, 2}, {-22.5, -2},  // halves go to the even pixel
    };
    for (const auto& c : cases) EXPECT_EQ(TwipsToPixels(c.twips), c.pixels) << c.twips;
    // The reverse is an exact multiply: 533×15 = 7995 and −2×15 = −30.
    EXPECT_EQ(PixelsToTwips(533), 7995);
    EXPECT_EQ(PixelsToTwips(-2), -30);
}

TEST(WindowServicesTest, ScreenSizeFollowsTheScreenUnlessSet) {
    // A set size overrides the screen: 1366×15 = 20490 and 768×15 = 11520. An empty QSize clears
    // it, so the primary screen is used again.
    SetScreenSize(QSize(1366, 768));
    EXPECT_EQ(ScreenSizePixels(), QSize(1366, 768));
    EXPECT_EQ(ScreenSizeTwips(), QSize(20490, 11520));
    SetScreenSize(QSize());
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    EXPECT_EQ(ScreenSizePixels(), QGuiApplication::primaryScreen()->size());
    EXPECT_EQ(ScreenSizeTwips(), QGuiApplication::primaryScreen()->size() * 15);
}

TEST(WindowServicesTest, HourglassGuardHoldsTheWaitPointerForItsScope) {
    // The test needs no override pointer at its start, so each guard's push and pop can be
    // counted.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        HourglassGuard guard;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        { HourglassGuard inner; }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);  // the outer guard still holds it
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // An early restore gives back exactly one pointer: the end of the scope takes no other.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    {
        HourglassGuard guard;
        guard.restore();
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    }
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Widgets that write down which keys reached them, in order.
QStringList g_log;
// Gives the key's display text, for example "A" or "F1".
QString keyName(int key) { return QKeySequence(key).toString(); }
class LoggingEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    // Logs the key, then passes it to the base class, which types letters into the field and
    // ignores keys like F1 so they go on to the parent.
    void keyPressEvent(QKeyEvent* e) override {
        g_log << "edit " + keyName(e->key());
        QLineEdit::keyPressEvent(e);
    }
};
class LoggingWindow : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* e) override {
        g_log << "window " + keyName(e->key());
        QWidget::keyPressEvent(e);
    }
};

TEST(WindowServicesTest, KeyPreviewSeesEachKeyOnceBeforeTheFocusedControl) {
    LoggingWindow window;
    auto* edit = new LoggingEdit(&window);
    LoggingWindow other;
    auto* otherEdit = new LoggingEdit(&other);
    QStringList released;
    // The first callback returns true to use up B and F12. The second records releases and uses
    // none of them.
    KeyPreview preview(
        &window,
        [](QKeyEvent* e) {
            g_log << "preview " + keyName(e->key());
            return e->key() == Qt::Key_B || e->key() == Qt::Key_F12;  // the window uses B and F12 up
        },
        [&released](QKeyEvent* e) {
            released << keyName(e->key());
            return false;
        });
    window.show();
    other.show();

    const struct {
        const char* name;
        QWidget* target;
        Qt::Key key;
        QStringList log;
    } cases[] = {
        {"a key the window passes on", edit, Qt::Key_A, {"preview A", "edit A"}},
        {"a key the window uses up", edit, Qt::Key_B, {"preview B"}},
        {"a key the control ignores reaches the window once more, not the preview",
         edit,
         Qt::Key_F1,
         {"preview F1", "edit F1", "window F1"}},
        {"a key aimed at the window itself", &window, Qt::Key_F12, {"preview F12"}},
        {"a key of another window", otherEdit, Qt::Key_C, {"edit C"}},
    };
    // keyClick sends a press and a release, so the release list fills as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        QTest::keyClick(c.target, c.key);
        EXPECT_EQ(g_log, c.log);
    }
    // Only "a" is typed: B was used up and F1 adds no text.
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
    EXPECT_EQ(otherEdit->text(), QStringLiteral("c"));
    // C belongs to the other window, so it never reaches this window's release callback.
    EXPECT_EQ(released, QStringList({"A", "B", "F1", "F12"}));
}

TEST(WindowServicesTest, KeyPreviewSeesANewKeyThatReusesTheLastEventsAddress) {
    QWidget window;
    auto* edit = new QLineEdit(&window);  // takes the letter it is sent
    QStringList previewed;
    KeyPreview preview(&window, [&previewed](QKeyEvent* e) {
        previewed << keyName(e->key());
        return false;
    });
    window.show();
    // One event object reused: first a key the control takes, then a new key aimed at the
    // window itself. The second is a key of its own, not the first one passed on.
    alignas(QKeyEvent) unsigned char slot[sizeof(QKeyEvent)];
    auto* first = new (slot) QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(edit, first);
    first->~QKeyEvent();
    auto* second = new (slot) QKeyEvent(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QApplication::sendEvent(&window, second);
    second->~QKeyEvent();
    EXPECT_EQ(previewed, QStringList({"A", "F2"}));
}

TEST(WindowServicesTest, KeyPreviewEndsWithItsObject) {
    LoggingWindow window;
    auto* edit = new LoggingEdit(&window);
    {
        // The callback uses up every key, so the edit logs nothing while the preview lives.
        KeyPreview preview(&window, [](QKeyEvent*) { return true; });
        g_log.clear();
        QTest::keyClick(edit, Qt::Key_X);
        EXPECT_TRUE(g_log.isEmpty());
    }
    // With the preview destroyed, the key goes straight to the edit.
    QTest::keyClick(edit, Qt::Key_X);
    EXPECT_EQ(g_log, QStringList({"edit X"}));
}

TEST(WindowServicesTest, TransparentRichTextBoxShowsTheWindowBehindIt) {
    QWidget window;
    window.resize(200, 100);
    // Auto-fill paints the window's palette colour, so red shows wherever the box draws nothing.
    window.setAutoFillBackground(true);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, Qt::red);
    window.setPalette(pal);
    auto* box = new QTextEdit(&window);
    box->setGeometry(20, 20, 160, 60);
    box->setPlainText(QStringLiteral("问题"));
    window.show();

    // (150,70) lies inside the box's 20..180 × 20..60 area, past its short text.
    const QPoint inside(150, 70);  // a blank part of the box
    const QPoint edge(20, 20);     // where a frame would be drawn
    const QImage before = window.grab().toImage();
    // Before the call, the box paints its own background over the red.
    EXPECT_NE(before.pixelColor(inside), QColor(Qt::red));

    MakeWindowTransparent(box);
    const QImage after = window.grab().toImage();
    EXPECT_EQ(after.pixelColor(inside), QColor(Qt::red));
    // The box's corner shows red too, so no frame is drawn there.
    EXPECT_EQ(after.pixelColor(edge), QColor(Qt::red));
    EXPECT_EQ(box->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("问题"));  // the text stays
}

}  // namespace
