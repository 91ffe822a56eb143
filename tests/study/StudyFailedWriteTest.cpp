// Answer counts that cannot be written (the program folder is read-only) are reported once,
// not lost in silence and not once per answer.
#include "ReadOnlyFolder.h"
#include "StudyFixture.h"

namespace {

class StudyFailedWriteTest : public StudyFixture {};

TEST_F(StudyFailedWriteTest, ACountThatCannotBeWrittenIsReportedOnce) {
    addMany(3);
    Prompts::ScopedScript prompts;
    ASSERT_EQ(KvoMain::Main(m_folder.path(), [] {}), KvoMain::StartResult::Started);
    ASSERT_EQ(prompts->count(), 0);
    {
        ReadOnlyFolder readOnly(m_folder.path());
        if (!readOnly.ok()) GTEST_SKIP() << "this machine cannot make a folder read-only";
        open();
        for (int i = 0; i < 3; ++i) {
            click(letter(u'A'));
            ASSERT_TRUE(m_view->Answered());
            if (i < 2) m_view->MoveNext();
        }
        m_view.reset();
    }
    KvoMain::ReleaseInstanceLock();
    ASSERT_EQ(prompts->count(), 1) << prompts->texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts->last().text.contains(QDir::toNativeSeparators(m_folder.databaseFile())));
    // Nothing was counted.
    EXPECT_EQ(stored(QStringLiteral("Q01"), "答题数").toInt(), 4);
}

}  // namespace
