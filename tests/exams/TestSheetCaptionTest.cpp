// The answer button's caption as each test sheet gives it at design, before a question sets
// its answering caption.
#include "exams/TestSheet.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

TEST(TestSheetCaption, TheAnswerButtonReadsAsTheLocalOrTheRemoteSheetGivesIt) {
    const struct {
        bool remote;
        const char* caption;
    } cases[] = {{false, "提 交 回 答"}, {true, " 回  答 "}};
    for (const auto& c : cases) {
        QWidget window;
        TestSheet::Host host;
        host.remoteLabels = c.remote;
        TestSheet sheet(&window, host);
        auto* button = window.findChild<QPushButton*>(QStringLiteral("ButHuiDa"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.remote;
    }
}

}  // namespace
