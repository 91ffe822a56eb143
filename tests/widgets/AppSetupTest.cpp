// The program's Qt set-up: Chinese texts on Qt's own buttons, exact window titles, emoji.
#include "widgets/AppSetup.h"
#include "widgets/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class AppSetupTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { AppSetup::SetUp(*QCoreApplication::instance()); }
};

// The buttons of the box that QtPrompts shows, read while it waits for the user.
QStringList buttonsOfShownBox(Prompts::Buttons buttons, QString* title = nullptr) {
    QStringList texts;
    QTimer::singleShot(0, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            // Qt's Chinese texts carry the keyboard letter as Chinese Windows shows it: 是(&Y).
            for (QAbstractButton* b : box->buttons())
                texts << b->text().remove(QRegularExpression(QStringLiteral("\\(&[A-Z]\\)$")));
            if (title) *title = box->windowTitle();
            box->done(QMessageBox::No);
        }
    });
    QtPrompts prompts;
    prompts.message(QStringLiteral("点击【是】继续"), QString(), Prompts::Icon::Question, buttons);
    return texts;
}

TEST_F(AppSetupTest, MessageBoxButtonsReadInChinese) {
    QString title;
    QStringList yesNo = buttonsOfShownBox(Prompts::Buttons::YesNo, &title);
    yesNo.sort();
    EXPECT_EQ(yesNo, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    // A box without a title of its own carries the program's name.
    EXPECT_EQ(title, QStringLiteral("Zorvik综合培训系统"));
    EXPECT_EQ(buttonsOfShownBox(Prompts::Buttons::Ok), QStringList{QStringLiteral("确定")});
    QStringList okCancel = buttonsOfShownBox(Prompts::Buttons::OkCancel);
    okCancel.sort();
    EXPECT_EQ(okCancel, (QStringList{QStringLiteral("取消"), QStringLiteral("确定")}));
}

TEST_F(AppSetupTest, WindowTitlesAreExactlyTheWindowsOwn) {
    // Qt appends a set display name to every title; the program sets none.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    QDialog window;
    window.setWindowTitle(QStringLiteral(" Zorvik\u3000----\u3000新名称"));
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral(" Zorvik\u3000----\u3000新名称"));
}

TEST_F(AppSetupTest, EmojiAreDrawnInColourNotAsBoxes) {
    QLabel label(QStringLiteral("😀"));
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(40);
    label.setFont(font);
    label.resize(80, 60);
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - c.green()) > 40 || std::abs(c.green() - c.blue()) > 40) ++coloured;
        }
    // A missing glyph draws a grey box outline; the emoji font draws a yellow face.
    EXPECT_GT(coloured, 200);
}

TEST_F(AppSetupTest, DigitsAreDrawnInTheTextFontNotAsGreyEmoji) {
    // The emoji font holds the digits too (for keycaps): as the font of a text it draws them
    // grey and as wide as they are tall.
    for (const char* family : {"Times New Roman", "宋体", "Liberation Serif", "Noto Serif CJK SC"}) {
        SCOPED_TRACE(family);
        QFont font(QString::fromUtf8(family));
        font.setPixelSize(40);
        const QFontInfo info(font);
        EXPECT_NE(info.family(), QStringLiteral("Noto Color Emoji"));
        EXPECT_LT(QFontMetrics(font).horizontalAdvance(QStringLiteral("0123456789")), 10 * 40 * 3 / 4);
    }
}

}  // namespace
