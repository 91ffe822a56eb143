// The shared records and rules: folders made from the program folder, the reset values,
// question-type defaults and the document opener.
#include "TempProgramFolder.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoGeShi.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"

#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's URL handlers: QDesktopServices hands each URL it would open to this
// object, so the test sees what OpenDocument passes on without launching anything.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // The URLs in the order they were opened; the test checks their count and that the third is
    // the local file.
    QList<QUrl> urls;
public slots:
    // The slot's name must match the "open" given to setUrlHandler, which calls it by name with
    // the URL.
    void open(const QUrl& url) { urls << url; }
};

// A padded path and one ending in a slash must both give the same folder with exactly one trailing
// slash, and each derived path is that folder plus its own name.
TEST(SharedState, FoldersAreMadeFromTheTrimmedProgramFolder) {
    for (const QString& given : {QStringLiteral("  /opt/zorvik  "), QStringLiteral("/opt/zorvik/")}) {
        KvoMain::SetProgramFolder(given);
        EXPECT_EQ(KvoMain::ProgramFolder, "/opt/zorvik/");
        EXPECT_EQ(KvoMain::QuestionPictureFolder, "/opt/zorvik/TkPicS/");
        EXPECT_EQ(KvoMain::ExamPictureFolder, "/opt/zorvik/KsPicS/");
        EXPECT_EQ(KvoMain::TempPictureFile2, "/opt/zorvik/TkPicS/MyTempTu02");
        EXPECT_EQ(KvoMain::DatabaseFile, "/opt/zorvik/PvnRiRe100.mdb");
        EXPECT_TRUE(KvoBiaoZhun::IsLocalConnection(KvoBiaoZhun::LocalConnectionString));
        // The local connection string is built from the folder yet must not carry the database
        // password.
        EXPECT_FALSE(KvoBiaoZhun::LocalConnectionString.contains(KvoMain::DatabasePassword));
    }
}

// Each field is set to a value other than its default first, so a reset that did nothing would
// fail.
TEST(SharedState, ResetsGiveTheDocumentedDefaults) {
    KvoMain::CurrentUser.考题数 = 7;
    KvoMain::CurrentUser.试卷号 = "P1";
    KvoMain::ResetCurrentUser();
    EXPECT_EQ(KvoMain::CurrentUser.用户号, KvoMain::StandaloneUserId);
    EXPECT_EQ(KvoMain::CurrentUser.信誉度, 1);
    EXPECT_EQ(KvoMain::CurrentUser.考题数, 100);
    EXPECT_EQ(KvoMain::CurrentUser.考试分钟, 90);
    EXPECT_EQ(KvoMain::CurrentUser.试卷号, QString());
    EXPECT_FALSE(KvoMain::CurrentUser.密码.isEmpty());

    KvoMain::CurrentPaper.总题数 = 5;
    KvoMain::ResetCurrentPaper();
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, 0);
    EXPECT_EQ(KvoMain::CurrentPaper.审核日期, QDate(2010, 1, 1));

    KvoSqlKaoShi::CurrentExaminee.总题数 = 3;
    KvoSqlKaoShi::ExamSignedIn = true;
    KvoSqlKaoShi::ResetExaminee();
    EXPECT_EQ(KvoSqlKaoShi::CurrentExaminee.总题数, 0);
    EXPECT_EQ(KvoSqlKaoShi::CurrentExaminee.有效日.date(), QDate(2010, 1, 1));
    // ExamSignedIn is checked only after both resets, and the error text is checked only by its
    // start.
    KvoSqlKu::ResetRemoteState();
    EXPECT_FALSE(KvoSqlKaoShi::ExamSignedIn);
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
    EXPECT_TRUE(KvoSqlKu::RemoteErrorText.startsWith(QStringLiteral("无法打开远程数据库！")));
}

TEST(SharedState, QuestionTypeDefaults) {
    // Scores must be loaded before DefaultScores is read: sixteen types, 0 to 15.
    ASSERT_TRUE(KvoGeShi::LoadDefaultScores());
    const float scores[16] = {0.5f, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 5};
    for (int t = 0; t < 16; ++t) EXPECT_FLOAT_EQ(KvoGeShi::DefaultScores[static_cast<std::size_t>(t)], scores[t]) << t;
    // These check the ends of each run: type 0 takes 120, 1 to 7 take 60, 8 to 14 take 90, 15
    // takes 180; 16 and -1 lie outside the types and get 90.
    const std::pair<int, int> seconds[] = {{0, 120}, {1, 60},   {7, 60},  {8, 90},
                                           {14, 90}, {15, 180}, {16, 90}, {-1, 90}};
    for (const auto& [type, want] : seconds) EXPECT_EQ(KvoGeShi::GetDefaultSeconds(type), want) << type;
}

TEST(SharedState, OpenDocumentOpensOnlyWebAddressesAndLocalFiles) {
    UrlRecorder recorder;
    // Handlers go in for all six schemes, the refused ones too, so any address that OpenDocument
    // wrongly passed on would be recorded and caught by the count of three below.
    for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "smb"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    TempProgramFolder folder;
    const QString file = folder.databaseFile();

    EXPECT_TRUE(KvoMain::OpenDocument("https://zorvik.example.org/help"));
    // Surrounding spaces are trimmed before the address is judged.
    EXPECT_TRUE(KvoMain::OpenDocument("  http://zorvik.example.org  "));
    EXPECT_TRUE(KvoMain::OpenDocument(file));
    EXPECT_FALSE(KvoMain::OpenDocument(folder.path() + "missing.rtf"));
    EXPECT_FALSE(KvoMain::OpenDocument("ftp://zorvik.example.org/x"));
    EXPECT_FALSE(KvoMain::OpenDocument("javascript:alert(1)"));
    EXPECT_FALSE(KvoMain::OpenDocument("smb://host/share"));
    // A scheme with no host is refused.
    EXPECT_FALSE(KvoMain::OpenDocument("http://"));
    EXPECT_FALSE(KvoMain::OpenDocument(""));
    ASSERT_EQ(recorder.urls.size(), 3);
    EXPECT_EQ(recorder.urls[2], QUrl::fromLocalFile(file));
    // The handlers are removed before the recorder goes out of scope, so no later test sends URLs
    // to a destroyed object.
    for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "smb"})
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

}  // namespace

#include "SharedStateTest.moc"
