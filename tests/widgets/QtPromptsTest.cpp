// The window a message box belongs to: the active window, else the active modal window, else a
// visible window kept on top, so that no box opens hidden behind a window that stays on top.
#include "widgets/AppSetup.h"
#include "widgets/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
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

// The paper editor's "已经成功保存数据！" box was narrower than its title. Every box keeps the width
// its title needs, whatever its text. With ZORVIK_PROMPT_SHOTS set, each box is also written there
// as a PNG under a strip that draws its title as a title bar would (a display without a window
// manager draws no title bar of its own).
TEST_F(QtPromptsTest, EveryBoxIsWideEnoughForItsTitleToShowWhole) {
    const struct {
        const char* name;
        QString text, title;
    } cases[] = {
        {"saved", QStringLiteral("已经成功保存数据！"), QString()},
        {"short-text-long-title", QStringLiteral("OK"), QStringLiteral("保存导入的试题时出错，请检查本地数据库")},
        {"long-text",
         QStringLiteral(
             "本地数据库不能写入，无法导入试题！\r\n\r\n请检查《/home/用户/zorvik/PvnRiRe100.mdb》文件和程序目录是否可以写入。"),
         QStringLiteral("存储异常？")},
    };
    const QString shots = qEnvironmentVariable("ZORVIK_PROMPT_SHOTS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int width = -1;
        QString shownTitle;
        QImage shot;
        std::function<void()> look = [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible()) continue;
                width = box->width();
                shownTitle = box->windowTitle();
                if (!shots.isEmpty()) shot = box->grab().toImage();
                box->done(QMessageBox::Ok);
                return;
            }
            QTimer::singleShot(10, look);
        };
        QTimer::singleShot(0, look);
        QtPrompts prompts;
        prompts.message(c.text, c.title, Prompts::Icon::None, Prompts::Buttons::Ok);
        ASSERT_GT(width, 0);
        EXPECT_EQ(shownTitle, c.title.isEmpty() ? AppSetup::ProgramTitle() : c.title);
        EXPECT_GE(width, QtPrompts::TitleWidth(shownTitle));
        if (!shots.isEmpty() && !shot.isNull()) {
            QFont bold = QApplication::font();
            bold.setBold(true);
            const int bar = QFontMetrics(bold).height() + 10;
            QImage framed(shot.width(), shot.height() + bar, QImage::Format_RGB32);
            framed.fill(QColor(0x3b, 0x6e, 0xa5));
            QPainter p(&framed);
            p.drawImage(0, bar, shot);
            p.setFont(bold);
            p.setPen(Qt::white);
            p.drawText(QRect(bar, 0, shot.width() - bar, bar), Qt::AlignVCenter | Qt::AlignLeft, shownTitle);
            p.end();
            const QSize screen = QGuiApplication::primaryScreen()->size();
            QDir().mkpath(shots);
            framed.save(QDir(shots).filePath(QStringLiteral("box-%1-%2x%3.png")
                                                 .arg(QLatin1String(c.name))
                                                 .arg(screen.width())
                                                 .arg(screen.height())));
        }
    }
}

}  // namespace
