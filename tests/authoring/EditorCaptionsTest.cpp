// The question editor's captions are whole on the screens it opens on (its openers refuse
// screens below 1240 x 720 pixels): the formatting panel's title above its buttons, and each
// classification box with the longest names of its list.
#include "CaptionFit.h"
#include "EditorFixture.h"

#include "authoring/RichFormatPanel.h"

#include <QScreen>

namespace {

using EditorCaptionsTest = EditorFixture;

TEST_F(EditorCaptionsTest, ThePanelTitleAndEveryClassificationNameShowWhole) {
    addQuestion(1, 2);
    for (const QSize screen : {QSize(1280, 800), QSize(1366, 768)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()).toStdString());
        WindowServices::SetScreenSize(screen);
        FrmTianJia& w = open();
        EXPECT_LE(w.width(), screen.width());
        EXPECT_LE(w.height(), screen.height());
        EXPECT_EQ(CaptionFit::check(child("Frame8")), "");
        // The panel's rows stay inside it and above the classification column.
        auto* panel = child<RichFormatPanel>("Frame8");
        for (const char* name : {"Comman04", "Comman01", "Comman41", "Comman34"}) {
            const QRect r = child(QString::fromUtf8(name))->geometry();
            EXPECT_TRUE(panel->rect().contains(r)) << name;
        }
        EXPECT_LT(panel->geometry().bottom(), child("TextDrop1")->geometry().top());

        click("cmdEdit");
        for (int k = 1; k <= 5; ++k) {
            auto* picker = child<QComboBox>(QStringLiteral("ComboDrop(%1)").arg(k));
            ASSERT_NE(picker, nullptr);
            for (int i = 0; i < picker->count(); ++i) {
                pick(picker->objectName(), picker->itemText(i));
                EXPECT_EQ(CaptionFit::check(child(QStringLiteral("TextDrop%1").arg(k))), "");
            }
        }
        // A picture with the longest type name, for a person to look at, when a folder is named.
        pick("ComboDrop(4)", QStringLiteral("多选题(学习大图五选项)"));
        if (const QString dir = qEnvironmentVariable("ZORVIK_AUTHORING_SHOTS"); !dir.isEmpty()) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            QApplication::processEvents();
            const QString file =
                QStringLiteral("%1/question-editor-captions-%2x%3").arg(dir).arg(screen.width()).arg(screen.height());
            EXPECT_TRUE(w.grab().save(file + QStringLiteral(".png")));
            if (QScreen* real = QGuiApplication::primaryScreen(); real && QGuiApplication::platformName() == u"xcb") {
                EXPECT_TRUE(real->grabWindow(0).save(file + QStringLiteral("-screen.png")));
            }
        }
        click("cmdCancel");
    }
}

}  // namespace
