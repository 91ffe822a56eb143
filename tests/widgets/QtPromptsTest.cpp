// The window a message box belongs to: the active window, else the active modal window, else a
// visible window kept on top, so that no box opens hidden behind a window that stays on top.
#include "widgets/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

class QtPromptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plain.setWindowTitle(QStringLiteral("plain"));
        onTop.setWindowTitle(QStringLiteral("onTop"));
        onTop.setWindowFlag(Qt::WindowStaysOnTopHint);
        modal.setWindowTitle(QStringLiteral("modal"));
        modal.setWindowModality(Qt::ApplicationModal);
    }
    void TearDown() override {
        for (QWidget* w : {static_cast<QWidget*>(&plain), static_cast<QWidget*>(&onTop), static_cast<QWidget*>(&modal)})
            w->hide();
        QApplication::setActiveWindow(nullptr);
    }
    QWidget* byName(const char* name) {
        if (!name) return nullptr;
        const QString n = QString::fromUtf8(name);
        return n == "plain" ? static_cast<QWidget*>(&plain) : n == "onTop" ? static_cast<QWidget*>(&onTop) : &modal;
    }

    QWidget plain;
    QDialog onTop;
    QDialog modal;
};

TEST_F(QtPromptsTest, TheOwnerIsTheActiveThenTheModalThenTheWindowKeptOnTop) {
    const struct {
        const char* what;
        bool plainShown, onTopShown, modalShown;
        const char* active;  // the window that has the focus, or none
        const char* owner;
    } cases[] = {
        {"the active window first", true, true, false, "plain", "plain"},
        {"the active window kept on top", true, true, false, "onTop", "onTop"},
        {"no active window: the modal one", true, true, true, nullptr, "modal"},
        {"no active, no modal window: the one kept on top", true, true, false, nullptr, "onTop"},
        {"a hidden window kept on top owns nothing", true, false, false, nullptr, nullptr},
        {"nothing shown", false, false, false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        plain.setVisible(c.plainShown);
        onTop.setVisible(c.onTopShown);
        modal.setVisible(c.modalShown);
        QApplication::setActiveWindow(byName(c.active));
        EXPECT_EQ(QtPrompts::OwnerWindow(), byName(c.owner)) << c.what;
        TearDown();
    }
}

// The reported fault: with no active window the box opened parented to nothing, behind the
// exam window kept on top. The box the service shows is now the window's child.
TEST_F(QtPromptsTest, ABoxShownWhileNoWindowIsActiveBelongsToTheWindowKeptOnTop) {
    plain.show();
    onTop.show();
    QApplication::setActiveWindow(nullptr);
    QWidget* parent = &plain;  // overwritten by what the box reports
    bool seen = false;
    std::function<void()> look = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            seen = true;
            parent = box->parentWidget();
            box->done(QMessageBox::Ok);
            return;
        }
        QTimer::singleShot(10, look);
    };
    QTimer::singleShot(0, look);
    QtPrompts prompts;
    prompts.message(QStringLiteral("成绩"), QString(), Prompts::Icon::None, Prompts::Buttons::Ok);
    ASSERT_TRUE(seen);
    EXPECT_EQ(parent, &onTop);
    // The service's owner finder is the same rule while the Qt form is installed.
    EXPECT_EQ(Prompts::owner(), &onTop);
}

}  // namespace
