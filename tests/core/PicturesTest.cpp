/*
 * Exercises the KvoModImage picture helpers against a database in a temporary program folder:
 * size-checked file reads into bytes or a stream, storing a file into a question row's 位图 or 位图2
 * column, extracting it back to disk, and clearing it. The fixture points KvoMain at the temporary
 * folder and inserts two 总题库 rows whose format columns are fixed to 'jpg' and 'png'. A scoped
 * Prompts script collects every prompt, so each test can check which failures show a message and
 * which stay silent.
 */
#include "TempProgramFolder.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoMain.h"
#include "core/KvoModImage.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace KvoModImage;

// Exact prompt texts for a rejected size. The too-large and too-small messages each start with a
// space and are appended straight after the file path; kSizeTitle is the prompt's title.
const QString kTooLarge = QStringLiteral(" 此文件大于20M，已限制使用此文件！");
const QString kTooSmall = QStringLiteral(" 此文件太小了，可能无数据，已限制使用此文件！");
const QString kSizeTitle = QStringLiteral("限制使用：");

// Distinct bytes of a given length, so a mixed-up picture never compares equal.
QByteArray pattern(qint64 size, char seed) {
    QByteArray b(size, Qt::Uninitialized);
    // The char arithmetic wraps. Seed 3 gives bytes 3, 10, 17, …, and two different seeds already
    // differ at byte 0.
    for (qint64 i = 0; i < size; ++i) b[i] = static_cast<char>(seed + i * 7);
    return b;
}

class Pictures : public ::testing::Test {
protected:
    // The program folder is set before the rows are inserted so the inserts land in the temporary
    // folder's database. An ASSERT failure here stops the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(folder.ok());
        ASSERT_TRUE(files.isValid());
        KvoMain::SetProgramFolder(folder.path());
        addQuestion(kQuestion);
        addQuestion(kOther);
    }

    // EXPECT rather than ASSERT, so a failed write marks the test as failed but still returns the
    // path to the caller.
    QString writeFile(const QString& name, const QByteArray& data) {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_EQ(f.write(data), data.size());
        return path;
    }
    // A missing or unreadable file yields an empty array, so the byte comparisons simply fail.
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // ExecuteLocal reports one affected row. The 图片/图片2 values are checked in stored() to prove
    // that picture writes leave them alone.
    static void addQuestion(const QString& number) {
        ASSERT_EQ(
            KvoBiaoZhun::ExecuteLocal("INSERT INTO 总题库 (发表号, 图片, 图片2) VALUES (?, 'jpg', 'png')", {number}),
            1);
    }
    // The row's (位图, 位图2) as stored.
    static std::pair<db::Value, db::Value> stored(const QString& number) {
        db::LocalDb db = KvoBiaoZhun::OpenLocal();
        const db::Rows r = db.query("SELECT 位图, 位图2, 图片, 图片2 FROM 总题库 WHERE 发表号 = ?", {number});
        // Zero or several matching rows give a pair of default Values.
        if (r.size() != 1) return {};
        EXPECT_EQ(r[0].at(2).toString(), "jpg");  // the format columns are never touched
        EXPECT_EQ(r[0].at(3).toString(), "png");
        return {r[0].at(0), r[0].at(1)};
    }

    // A 发表号 with an apostrophe, a double quote, a percent sign and an underscore.
    const QString kQuestion = QStringLiteral("q'1\"%_K154PD010001");
    const QString kOther = QStringLiteral("qK154PD010002");
    TempProgramFolder folder;
    QTemporaryDir files;
    // Tests read the collected prompts through -> and clear them before each call whose prompts
    // they count.
    Prompts::ScopedScript prompts;
};

TEST_F(Pictures, FileSizeBoundsForBytesAndStream) {
    struct Case {
        qint64 size;
        bool accepted;
        QString message;  // after the path
    };
    // Sizes from 10 up to kMaxPictureBytes are accepted, both ends inclusive; 9 bytes and
    // kMaxPictureBytes + 1 are each rejected with their own message.
    const Case cases[] = {
        {9, false, kTooSmall},
        {10, true, {}},
        {kMaxPictureBytes, true, {}},
        {kMaxPictureBytes + 1, false, kTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const QByteArray data = pattern(c.size, 3);
        const QString path = writeFile(QStringLiteral("f%1.jpg").arg(c.size), data);

        prompts->clear();
        // The non-empty start shows that an accepted read replaces the contents rather than
        // appending to them.
        QByteArray bytes("previous");
        EXPECT_EQ(ReadFileBytes(path, bytes), c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(bytes == data);
            EXPECT_EQ(prompts->count(), 0);
        } else {
            // A rejection produces exactly one prompt: the path followed by the message, the size
            // title, and an Ok button.
            ASSERT_EQ(prompts->count(), 1);
            EXPECT_EQ(prompts->last().text, path + c.message);
            EXPECT_EQ(prompts->last().title, kSizeTitle);
            EXPECT_EQ(prompts->last().buttons, Prompts::Buttons::Ok);
        }

        prompts->clear();
        QBuffer stream;
        EXPECT_EQ(LoadFileStream(path, stream), c.accepted);
        if (c.accepted) {
            // On success the buffer is left open and rewound to position 0, ready to read.
            EXPECT_TRUE(stream.isOpen());
            EXPECT_EQ(stream.pos(), 0);
            EXPECT_TRUE(stream.data() == data);
            EXPECT_EQ(prompts->count(), 0);
        } else {
            // On rejection the buffer is left closed.
            EXPECT_FALSE(stream.isOpen());
            EXPECT_EQ(prompts->texts(), QStringList{path + c.message});
        }
        QFile::remove(path);
    }
}

// Unlike size failures, a missing path or a folder returns false with no prompt, including from
// StorePictureBytes.
TEST_F(Pictures, MissingFileIsRefusedSilently) {
    QByteArray bytes;
    QBuffer stream;
    EXPECT_FALSE(ReadFileBytes(files.filePath("none.jpg"), bytes));
    EXPECT_FALSE(LoadFileStream(files.filePath("none.jpg"), stream));
    EXPECT_FALSE(ReadFileBytes(files.path(), bytes));  // a folder is no file
    EXPECT_FALSE(StorePictureBytes(kQuestion, files.filePath("none.jpg"), 1));
    EXPECT_EQ(prompts->count(), 0);
}

TEST_F(Pictures, StoreAndExtractEachPicture) {
    // 10 bytes is the smallest accepted size.
    const QByteArray question = pattern(10, 1);
    const QByteArray answer = pattern(4000, 2);
    ASSERT_TRUE(StorePictureBytes(kQuestion, writeFile("q.jpg", question), 1));
    ASSERT_TRUE(StorePictureStream(kQuestion, writeFile("a.png", answer), 2));
    auto [one, two] = stored(kQuestion);
    EXPECT_TRUE(one.toBytes() == question);
    EXPECT_TRUE(two.toBytes() == answer);
    // Mode 1 writes 位图 and mode 2 writes 位图2. kOther's 位图 staying null shows that only the
    // matching row changed.
    EXPECT_TRUE(stored(kOther).first.isNull());

    struct Case {
        int mode;
        QByteArray expected;
    };
    // Modes 3 and 0 both extract the 位图 picture, the same as mode 1.
    for (const Case& c : {Case{1, question}, Case{2, answer}, Case{3, question}, Case{0, question}}) {
        SCOPED_TRACE(c.mode);
        const QString path = KvoMain::TempPictureFile1 + ".jpg";
        EXPECT_TRUE(ExtractPicture(kQuestion, path, c.mode));
        EXPECT_TRUE(readFile(path) == c.expected);
    }
    // A larger file already at the path is replaced whole, with no tail left over.
    const QString path = writeFile("old.jpg", pattern(50000, 9));
    EXPECT_TRUE(ExtractPicture(kQuestion, path, 1));
    EXPECT_TRUE(readFile(path) == question);
    // QDir::Hidden also lists dot-files, so a leftover hidden copy containing "old" would raise
    // the count above one.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::Files | QDir::Hidden).filter("old").size(), 1);  // no temp file left
    EXPECT_EQ(prompts->count(), 0);
}

TEST_F(Pictures, LargestPictureRoundTrips) {
    const QByteArray big = pattern(kMaxPictureBytes, 5);
    // The maximum accepted size round-trips through 位图2 without truncation.
    ASSERT_TRUE(StorePictureBytes(kQuestion, writeFile("big.jpg", big), 2));
    const QString out = files.filePath("big-out.jpg");
    ASSERT_TRUE(ExtractPicture(kQuestion, out, 2));
    EXPECT_EQ(QFileInfo(out).size(), kMaxPictureBytes);
    EXPECT_TRUE(readFile(out) == big);
}

TEST_F(Pictures, StoreRefusesAMissingRowAndABadFile) {
    const QByteArray first = pattern(20, 4);
    ASSERT_TRUE(StorePictureBytes(kQuestion, writeFile("first.jpg", first), 1));
    const QString good = writeFile("good.jpg", pattern(30, 6));

    EXPECT_FALSE(StorePictureBytes("noSuchQ'1", good, 1));
    ASSERT_EQ(prompts->count(), 1);
    // The message names the missing number in brackets; the title is empty.
    EXPECT_EQ(prompts->last().text, "数据库中没有 [noSuchQ'1] 当前ID记录？必须先添加并保存记录，之后再保存图片数据！");
    EXPECT_EQ(prompts->last().title, "");
    EXPECT_EQ(prompts->last().buttons, Prompts::Buttons::Ok);

    prompts->clear();
    EXPECT_FALSE(StorePictureStream("noSuchQ'1", good, 2));
    EXPECT_EQ(prompts->texts(),
              QStringList{"数据库中没有 [noSuchQ'1] 当前ID记录？必须先添加并保存记录，之后再保存图片数据！"});

    // A 5-byte file: the size message, and the stored picture stays.
    const QString tiny = writeFile("tiny.jpg", "12345");
    for (const bool viaStream : {false, true}) {
        prompts->clear();
        // The size check fails before the database is touched, so 位图 still holds the 20-byte
        // picture.
        EXPECT_FALSE(viaStream ? StorePictureStream(kQuestion, tiny, 1) : StorePictureBytes(kQuestion, tiny, 1));
        EXPECT_EQ(prompts->texts(), QStringList{tiny + kTooSmall});
        EXPECT_TRUE(stored(kQuestion).first.toBytes() == first);
    }

    // An unreadable database: false, no message.
    prompts->clear();
    // A program folder that does not exist makes opening the database fail. That failure is
    // silent, and the folder is not restored because the test ends here.
    KvoMain::SetProgramFolder(files.filePath("nowhere"));
    EXPECT_FALSE(StorePictureBytes(kQuestion, good, 1));
    EXPECT_EQ(prompts->count(), 0);
}

TEST_F(Pictures, ClearPicturesByMode) {
    struct Case {
        int mode;
        bool result;
        bool questionCleared;
        bool answerCleared;
    };
    // Modes 1, 2 and 3 clear the question picture, the answer picture, or both. Modes 4 and 0
    // return false and clear nothing.
    const Case cases[] = {{1, true, true, false},
                          {2, true, false, true},
                          {3, true, true, true},
                          {4, false, false, false},
                          {0, false, false, false}};
    const QString q = writeFile("q.jpg", pattern(12, 1));
    const QString a = writeFile("a.jpg", pattern(14, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Both pictures are stored again each round because the previous case may have cleared
        // them.
        ASSERT_TRUE(StorePictureBytes(kQuestion, q, 1));
        ASSERT_TRUE(StorePictureBytes(kQuestion, a, 2));
        EXPECT_EQ(ClearPictures(kQuestion, c.mode), c.result);
        auto [one, two] = stored(kQuestion);
        EXPECT_EQ(one.isNull(), c.questionCleared);
        EXPECT_EQ(two.isNull(), c.answerCleared);
    }
    // A number with no row returns false without a prompt.
    EXPECT_FALSE(ClearPictures("noSuchQ", 3));
    EXPECT_EQ(prompts->count(), 0);
}

TEST_F(Pictures, ExtractNeverLeavesAnOlderPicture) {
    ASSERT_TRUE(StorePictureBytes(kQuestion, writeFile("q.jpg", pattern(10, 1)), 1));
    const QString path = KvoMain::TempPictureFile1 + ".jpg";

    // The next question has no picture: the previous one's file must not stay.
    ASSERT_TRUE(ExtractPicture(kQuestion, path, 1));
    // A failed extraction deletes the file already at the path, so a viewer cannot show the
    // previous question's picture.
    EXPECT_FALSE(ExtractPicture(kOther, path, 1));
    EXPECT_FALSE(QFile::exists(path));

    // A question without a row.
    ASSERT_TRUE(ExtractPicture(kQuestion, path, 1));
    EXPECT_FALSE(ExtractPicture("noSuchQ", path, 1));
    EXPECT_FALSE(QFile::exists(path));

    // An unreadable database.
    ASSERT_TRUE(ExtractPicture(kQuestion, path, 1));
    KvoMain::SetProgramFolder(files.filePath("nowhere"));
    EXPECT_FALSE(ExtractPicture(kQuestion, path, 1));
    EXPECT_FALSE(QFile::exists(path));
    // Restored so that the following extraction can read the row again.
    KvoMain::SetProgramFolder(folder.path());

    // A file that cannot be written (its folder is missing) creates nothing.
    const QString unwritable = files.filePath("missing-folder/pic.jpg");
    // The write fails because the parent folder is missing; the function returns false and creates
    // no file.
    EXPECT_FALSE(ExtractPicture(kQuestion, unwritable, 1));
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_EQ(prompts->count(), 0);
}

}  // namespace
