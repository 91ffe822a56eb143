// The paper exchange on the real server: who may upload what, the library list, the charged
// download with its purchase ledger, and the moderation rights, each refusal leaving the
// server as it was.
#include "PaperExchangeFixture.h"

#include "core/KvoSqlKu.h"

#include <QElapsedTimer>

#include <functional>

using namespace KvoMyShangXia;

namespace {

class PaperExchangeServerTest : public WithServer<PaperExchangeFixture> {
protected:
    QString paperRow(const QString& paper) {
        return server(
            QStringLiteral("SELECT concat_ws('|', 用户号, 信誉度, 虚拟金, 总题数, 上传数, 下载数, 审核员) FROM 试卷库"
                           " WHERE 编号 = ?"),
            {paper});
    }
    double coins(const char* user) {
        return serverValue(QStringLiteral("SELECT 虚拟金 FROM 用户表 WHERE 用户号 = ?"), {QString::fromUtf8(user)})
            .toDouble();
    }
    // Logs in and asks for a download of the paper; the coins the server took, -1 when refused.
    int buy(const char* user, const char* password, const QString& paper, int held = 0) {
        loginAs(QString::fromUtf8(user), QString::fromUtf8(password));
        db::Row row;
        EXPECT_TRUE(DownloadPaperRecord(paper, held, row));
        return row["编号"].toString().isEmpty() ? -1 : row["扣除"].toInt();
    }
    // The paper's 下载数 as the library list shows it to the logged-in user.
    QString listedDownloads(const QString& paper) {
        for (const db::Row& r : RemotePaperList(QString(), false))
            if (r["编号"].toString() == paper) return r["下载数"].toString();
        return QStringLiteral("<not listed>");
    }
    // The bytes of one 总题库 row that a client sent: both pictures and every text column.
    static constexpr const char* kEveryStoredByte =
        "coalesce(octet_length(位图), 0) + coalesce(octet_length(位图2), 0) + coalesce(octet_length(问题), 0)"
        " + coalesce(octet_length(解答), 0) + coalesce(octet_length(选A), 0) + coalesce(octet_length(选B), 0)"
        " + coalesce(octet_length(选C), 0) + coalesce(octet_length(选D), 0) + coalesce(octet_length(选E), 0)"
        " + coalesce(octet_length(近关联), 0) + coalesce(octet_length(位置), 0) + coalesce(octet_length(阶段), 0)"
        " + coalesce(octet_length(类别), 0) + coalesce(octet_length(性质), 0) + coalesce(octet_length(难度), 0)"
        " + coalesce(octet_length(问TXT), 0) + coalesce(octet_length(图片), 0) + coalesce(octet_length(答案), 0)"
        " + coalesce(octet_length(图片2), 0)";
    // What each user's questions store, as the server keeps it per user, against the sum over the
    // questions themselves; "user:bytes" for each owner with bytes, by id.
    QString keptStores() {
        return server(
            QStringLiteral("SELECT coalesce(string_agg(concat(用户号, ':', 字节数), ',' ORDER BY 用户号), '')"
                           " FROM zv_user_store WHERE 字节数 <> 0"));
    }
    QString summedStores() {
        return server(
            QStringLiteral("SELECT coalesce(string_agg(concat(用户号, ':', b), ',' ORDER BY 用户号), '') FROM"
                           " (SELECT 用户号, sum(%1) AS b FROM 总题库 WHERE 用户号 IS NOT NULL GROUP BY 用户号) s"
                           " WHERE b <> 0")
                .arg(QString::fromUtf8(kEveryStoredByte)));
    }
    // One question of a batch as the shared login sends it: number, 问题, then 答题秒数, 修改数 and
    // 得分数 as SQL literals.
    static QString questionRow(const QString& seconds = "60", const QString& edits = "0",
                               const QString& score = "1.0") {
        return QStringLiteral(
                   "ROW(?, '', 0, 5, NULL, NULL, '', '', '', '1', '', 0, '', ?, '', '', NULL, '', '', '', '', '', 'A', '',"
                   " NULL, '', %1, %2, %3)::zv_question_in")
            .arg(seconds, edits, score);
    }
};

TEST_F(PaperExchangeServerTest, UploadStoresTheCallerAsOwnerAndReuploadReplacesOldQuestions) {
    loginAs("Bob", "Secret2");
    // The local row names another owner and a Null 备注; the server takes the caller.
    addLocalPaper("BobPaper01", "Bob", 30, 2, 0, 2);
    run("UPDATE 总题库 SET 用户号 = 'Alice' WHERE 发表号 = ?", {questionNumber("BobPaper01", 3)});
    QList<int> codes;
    EXPECT_EQ(upload("BobPaper01", &codes), PaperInserted);
    EXPECT_EQ(codes, QList<int>(30, QuestionNew));
    EXPECT_EQ(paperRow("BobPaper01"), "Bob|6|0|30|1|0");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01' AND 用户号 = 'Bob' AND 信誉度 = 6"),
              "30");
    EXPECT_EQ(server("SELECT concat(答题数, '|', 答对数, '|', octet_length(位图), '|', octet_length(位图2)) FROM 总题库"
                     " WHERE 发表号 = ?",
                     {questionNumber("BobPaper01", 1)}),
              "0|0|1000|1000");
    EXPECT_EQ(server("SELECT 图片题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "2");
    EXPECT_EQ(scalar("SELECT 上传数 FROM 试卷库 WHERE 编号 = 'BobPaper01'").toInt(), 1);

    // A re-upload: question 30 is gone locally and 31 is new; the server ends with the local set.
    run("DELETE FROM 总题库 WHERE 发表号 = ?", {questionNumber("BobPaper01", 30)});
    run("INSERT INTO 总题库 (用户号, 信誉度, 性质, 发表号, 试卷号, 问题) VALUES ('Bob', 5, '1', ?, 'BobPaper01', 'new')",
        {questionNumber("BobPaper01", 31)});
    codes.clear();
    EXPECT_EQ(upload("BobPaper01", &codes), PaperUpdated);
    EXPECT_EQ(codes.count(QuestionUpdated), 29);
    EXPECT_EQ(codes.count(QuestionNew), 1);
    EXPECT_EQ(paperRow("BobPaper01"), "Bob|6|0|30|2|0");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 发表号 = ?", {questionNumber("BobPaper01", 30)}), "0");
    EXPECT_EQ(server("SELECT 上传数 FROM 总题库 WHERE 发表号 = ?", {questionNumber("BobPaper01", 1)}), "2");
}

// A batch goes in the server's binary form when every value fits it and as text otherwise;
// either way the server stores what the local row holds: dates before and after 2000 and at
// the ends of the years, Nulls beside empty texts, quotes and backslashes, pictures with zero
// bytes, fractions and negative numbers.
TEST_F(PaperExchangeServerTest, BatchesStoreEveryValueAsTheLocalRowHoldsIt) {
    loginAs("Bob", "Secret2");
    struct Case {
        int question;
        const char* set;  // assignments of the local row
        db::Params values;
        const char* stored;  // 发表日期|修改日期|得分数|表情号|排序|问题|选D|选E|位图 on the server
    };
    const QByteArray bytes(
        "\x00\xff"
        "a\x00",
        4);
    const Case cases[] = {
        {1,
         "发表日期 = ?, 修改日期 = ?, 得分数 = ?, 表情号 = NULL, 问题 = ?, 选D = '', 选E = NULL, 位图 = ?",
         {"2026-05-01", "1999-12-31 23:59:59", 2.5, QStringLiteral("引号'与\\反斜杠\"号"), bytes},
         "2026-05-01 00:00:00|1999-12-31 23:59:59|2.5|<null>|1|引号'与\\反斜杠\"号||<null>|00ff6100"},
        {2,
         "发表日期 = ?, 修改日期 = ?, 得分数 = ?, 表情号 = ?, 排序 = ?",
         {"0001-01-01 00:00:00", "9999-12-31 23:59:59", -0.1, 32767, -5},
         "0001-01-01 00:00:00|9999-12-31 23:59:59|-0.1|32767|-5|问题2|<null>|<null>|<null>"},
        {3,
         "发表日期 = '', 修改日期 = ?, 得分数 = NULL",
         {"  2026-02-28  "},
         "<null>|2026-02-28 00:00:00|<null>|<null>|3|问题3|<null>|<null>|<null>"},
    };
    const QString row = QStringLiteral(
        "SELECT concat_ws('|', coalesce(发表日期::text, '<null>'), coalesce(修改日期::text, '<null>'),"
        " coalesce(得分数::text, '<null>'), coalesce(表情号::text, '<null>'), 排序, 问题, coalesce(选D, '<null>'),"
        " coalesce(选E, '<null>'), coalesce(encode(位图, 'hex'), '<null>')) FROM 总题库 WHERE 发表号 = ?");
    // The second paper has one date in a form only the server's own reading takes: its batch
    // goes as text, with the same result for the values both papers share.
    for (const QString& paper : {QStringLiteral("BobPaper01"), QStringLiteral("BobPaper02")}) {
        SCOPED_TRACE(paper.toStdString());
        addLocalPaper(paper, "Bob", 30);
        for (const Case& c : cases) {
            db::Params p = c.values;
            p.push_back(questionNumber(paper, c.question));
            run(QStringLiteral("UPDATE 总题库 SET %1 WHERE 发表号 = ?").arg(QString::fromUtf8(c.set)), p);
        }
        if (paper.endsWith('2'))
            run("UPDATE 总题库 SET 发表日期 = '2026/05/01 08:09:10' WHERE 发表号 = ?", {questionNumber(paper, 30)});
        Connections links;
        ASSERT_EQ(UploadPaperRecord(paper, nullptr, &links), PaperInserted);
        QStringList numbers;
        ASSERT_TRUE(LocalQuestionNumbers(paper, numbers, nullptr, &links));
        QuestionUploader uploader(paper, numbers, &links);
        QVector<QuestionResult> batch;
        ASSERT_TRUE(uploader.next(batch));
        ASSERT_TRUE(uploader.done());
        ASSERT_EQ(batch.size(), 30);
        for (const QuestionResult& q : batch) EXPECT_EQ(q.code, QuestionNew) << q.number.toStdString();
        EXPECT_EQ(FinishUpload(paper, nullptr, &links), 30);
        for (const Case& c : cases)
            EXPECT_EQ(server(row, {questionNumber(paper, c.question)}), QString::fromUtf8(c.stored)) << c.question;
        EXPECT_EQ(server("SELECT 发表日期 FROM 总题库 WHERE 发表号 = ?", {questionNumber(paper, 30)}),
                  paper.endsWith('2') ? "2026-05-01 08:09:10" : "2026-05-01 00:00:00");
    }
}

// Batches are cut by all the bytes they carry, texts as well as pictures: questions of 90,000
// bytes of text each (and no picture) go about a megabyte a batch, every one stored.
TEST_F(PaperExchangeServerTest, UploadBatchesAreCutByTheBytesOfTheirTexts) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 40);
    run("UPDATE 总题库 SET 问题 = ? WHERE 试卷号 = 'BobPaper01'", {QString(30000, QChar(u'长'))});
    Connections links;
    ASSERT_EQ(UploadPaperRecord("BobPaper01", nullptr, &links), PaperInserted);
    QStringList numbers;
    ASSERT_TRUE(LocalQuestionNumbers("BobPaper01", numbers, nullptr, &links));
    QuestionUploader uploader("BobPaper01", numbers, &links);
    QList<int> sizes;
    for (QVector<QuestionResult> batch; !uploader.done();) {
        ASSERT_TRUE(uploader.next(batch));
        sizes << batch.size();
        for (const QuestionResult& q : batch) EXPECT_EQ(q.code, QuestionNew) << q.number.toStdString();
    }
    // A batch takes questions until its bytes pass the bound: one more than fit under it.
    const int perBatch = static_cast<int>(kUploadBatchBytes / 90000) + 1;
    EXPECT_EQ(sizes, (QList<int>{perBatch, perBatch, perBatch, 40 - 3 * perBatch}));
    EXPECT_EQ(FinishUpload("BobPaper01", nullptr, &links), 40);
}

TEST_F(PaperExchangeServerTest, RefusedUploadsChangeNothing) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    const QString before = paperRow("BobPaper01");
    const QString questionsBefore =
        server("SELECT string_agg(concat(发表号, 用户号, 问题, 上传数), ',' ORDER BY 发表号) FROM 总题库");

    struct Case {
        const char* name;
        const char* user;
        const char* password;
        const char* paper;
        int level, price, questions;
        int expected;
    };
    const Case cases[] = {
        {"another user's paper", "Alice", "Secret1", "BobPaper01", 5, 0, 30, PaperNoRight},
        {"level 9", "Carol", "Secret3", "CarPaper01", 9, 0, 30, PaperNoRight},
        {"level 8", "Carol", "Secret3", "CarPaper02", 8, 0, 30, PaperNoRight},
        {"a price", "Carol", "Secret3", "CarPaper04", 5, 3, 30, PaperNoRight},
        {"29 questions", "Carol", "Secret3", "CarPaper05", 5, 0, 29, PaperTooSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        loginAs(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        const QString paper = QString::fromUtf8(c.paper);
        if (paper != "BobPaper01") addLocalPaper(paper, QString::fromUtf8(c.user), c.questions, c.level, c.price);
        EXPECT_EQ(UploadPaperRecord(paper), c.expected);
        if (paper != "BobPaper01") {
            EXPECT_EQ(server("SELECT count(*) FROM 试卷库 WHERE 编号 = ?", {paper}), "0");
        }
    }
    // Alice cannot put a question into Bob's paper, nor overwrite Bob's question from her paper.
    loginAs("Alice", "Secret1");
    int pictures = 0;
    EXPECT_EQ(UploadQuestion("BobPaper01", questionNumber("BobPaper01", 1), pictures), QuestionFailed);
    addLocalPaper("AliPaper01", "Alice", 30);
    ASSERT_EQ(UploadPaperRecord("AliPaper01"), PaperInserted);
    run("DELETE FROM 总题库 WHERE 试卷号 = 'BobPaper01'");
    run("UPDATE 总题库 SET 发表号 = ? WHERE 发表号 = ?",
        {questionNumber("BobPaper01", 2), questionNumber("AliPaper01", 2)});
    EXPECT_EQ(UploadQuestion("AliPaper01", questionNumber("BobPaper01", 2), pictures), QuestionNumberTaken);

    EXPECT_EQ(paperRow("BobPaper01"), before);
    EXPECT_EQ(server("SELECT string_agg(concat(发表号, 用户号, 问题, 上传数), ',' ORDER BY 发表号) FROM 总题库"
                     " WHERE 试卷号 = 'BobPaper01'"),
              questionsBefore);
    EXPECT_EQ(server("SELECT count(*) FROM zv_audit WHERE 键 = 'BobPaper01'"), "0");

    // A paper row that claims 30 questions while the run sends one ends sent back.
    loginAs("Carol", "Secret3");
    addLocalPaper("CarPaper06", "Carol", 30, 5);
    run("DELETE FROM 总题库 WHERE 试卷号 = 'CarPaper06' AND 排序 > 1");
    EXPECT_EQ(upload("CarPaper06"), PaperInserted);
    EXPECT_EQ(paperRow("CarPaper06"), "Carol|4|0|1|1|0");

    // The approved level from a user below 7 is stored as unreviewed.
    loginAs("Carol", "Secret3");
    addLocalPaper("CarPaper03", "Carol", 30, 7);
    EXPECT_EQ(UploadPaperRecord("CarPaper03"), PaperInserted);
    EXPECT_EQ(paperRow("CarPaper03"), "Carol|6|0|0|1|0");
}

// One batch answers each question its own code and writes only the questions it may: the
// caller's question of the paper is updated, a new number inserted, another user's number and
// a number sent a second time in the batch refused as taken, a picture over the server's limit
// refused; the refusals leave the other rows of the batch in place and the server's rows as
// they were.
TEST_F(PaperExchangeServerTest, OneBatchAnswersEachQuestionItsOwnCode) {
    loginAs("Alice", "Secret1");
    addLocalPaper("AliPaper01", "Alice", 30);
    ASSERT_EQ(upload("AliPaper01"), PaperInserted);
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 500 WHERE 名称 = 'picture_max_bytes'"));
    const QString token = PgFixture::loginToken("Bob", "Secret2");
    db::RemoteDb pvn(PgFixture::conninfo());
    const QString row = QStringLiteral(
        "ROW(?, '', 0, 5, NULL, NULL, '', '', '', '1', '', 0, '', ?, '', '', ?::bytea, '', '', '', '', '', 'A', '',"
        " NULL, '', 60, 0, 1.0)::zv_question_in");
    const QString own = questionNumber("BobPaper01", 1), fresh = questionNumber("BobPaper01", 31),
                  alices = questionNumber("AliPaper01", 2), big = questionNumber("BobPaper01", 32);
    const db::Params params = {
        token,       own, "改过", db::Value(QByteArray("ok")),     fresh, "新题", db::Value(), alices, "抢占",
        db::Value(), big, "大图", db::Value(QByteArray(501, 'p')), fresh, "重复", db::Value()};
    const db::Rows r =
        pvn.query(QStringLiteral("SELECT array_to_string(zv_upload_questions(?, 'BobPaper01', ARRAY[%1]), ',')")
                      .arg(QStringList(5, row).join(',')),
                  params);
    EXPECT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 20971520 WHERE 名称 = 'picture_max_bytes'"));
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r.scalar().toString(), "0,1,2,3,2");

    const QString stored = QStringLiteral(
        "SELECT concat_ws('|', 试卷号, 用户号, 问题, 上传数, encode(位图, 'escape')) FROM 总题库 WHERE 发表号 = ?");
    EXPECT_EQ(server(stored, {own}), "BobPaper01|Bob|改过|2|ok");
    EXPECT_EQ(server(stored, {fresh}), "BobPaper01|Bob|新题|1");
    EXPECT_EQ(server(stored, {alices}), "AliPaper01|Alice|问题2|1");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 发表号 = ?", {big}), "0");
    // The run's finish keeps what the batch wrote.
    EXPECT_EQ(server("SELECT string_agg(发表号, ',' ORDER BY 发表号) FROM zv_upload_sent WHERE 编号 = 'BobPaper01'"),
              own + "," + fresh);
}

TEST_F(PaperExchangeServerTest, UploadQuotaAndTheTopAdministratorOnFixedPapers) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 信誉度 = 1 WHERE 用户号 = 'Carol'"));
    loginAs("Carol", "Secret3");
    for (int i = 1; i <= 11; ++i)
        addLocalPaper(QStringLiteral("CarPaper%1").arg(i, 2, 10, QLatin1Char('0')), "Carol", 30, 4);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(UploadPaperRecord(QStringLiteral("CarPaper%1").arg(i, 2, 10, QLatin1Char('0'))), PaperInserted);
    EXPECT_EQ(UploadPaperRecord("CarPaper11"), PaperQuotaFull);
    EXPECT_EQ(CountOwnRemotePapers(), 10);

    loginAs(KvoMain::AdminId(), "Admin456");
    EXPECT_EQ(Moderate(Moderation::SetCredit, "CarPaper01", 8), 1);
    loginAs("Carol", "Secret3");
    EXPECT_EQ(UploadPaperRecord("CarPaper01"), PaperNoRight);
    loginAs(KvoMain::AdminId(), "Admin456");
    EXPECT_EQ(UploadPaperRecord("CarPaper01"), PaperNoRight);  // not the top administrator
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    EXPECT_EQ(UploadPaperRecord("CarPaper01"), PaperUpdated);
    EXPECT_EQ(server("SELECT 用户号 FROM 试卷库 WHERE 编号 = 'CarPaper01'"), "Carol");  // the owner stays
}

// The library list is a page of the papers the level shows (100 x level, all levels from 7 on,
// else papers above level 4; the own list; a category and its sub-categories), in 排序 then 编号
// order, with the names of the stage and category (none for a code without one) and 下载数: the
// paper's own count and the ledger's downloads of it. Ledger rows of papers past the page change
// nothing. Checked against the same rules written as one plain query by the owner.
TEST_F(PaperExchangeServerTest, TheListIsAPageInOrderWithTheNamesAndTheLedgersDownloads) {
    ASSERT_TRUE(PgFixture::adminExec(
        "DELETE FROM 试卷库; DELETE FROM zv_purchase;"
        "INSERT INTO 列类别 (排序, 编号, 名称) VALUES (901, 'ZK1', '数学'), (902, 'ZK12', '代数')"
        " ON CONFLICT (编号) DO NOTHING;"
        "INSERT INTO 列阶段 (排序, 编号, 名称) VALUES (901, 'ZS1', '小学') ON CONFLICT (编号) DO NOTHING;"
        // Ties in 排序, codes with and without a name, Null counts and levels on both sides of 4.
        "INSERT INTO 试卷库 (排序, 编号, 名称, 用户号, 阶段, 类别, 下载数, 信誉度, 虚拟金)"
        " SELECT i % 250, 'L' || lpad(i::text, 9, '0'), 'n' || i, CASE WHEN i % 3 = 0 THEN 'Bob' ELSE 'Alice' END,"
        " (ARRAY['ZS1', 'ZS9', NULL])[1 + i % 3], (ARRAY['ZK1', 'ZK12', 'ZK9', NULL])[1 + i % 4],"
        " CASE WHEN i % 5 = 0 THEN NULL ELSE i END, i % 7, 0 FROM generate_series(1, 1000) i;"
        "INSERT INTO zv_purchase (用户号, 编号, 次数) SELECT 'U' || u, 'L' || lpad(i::text, 9, '0'), u"
        " FROM generate_series(1, 1000) i, generate_series(1, 3) u WHERE (i + u) % 4 <> 0;"));
    const auto listed = [](const db::Rows& rows) {
        QStringList out;
        for (const db::Row& r : rows) {
            const auto name = [&](const char* c) { return r[c].isNull() ? QStringLiteral("-") : r[c].toString(); };
            out << QStringList{r["排序"].toString(), r["编号"].toString(), name("阶段"), name("类别"),
                               r["下载数"].toString()}
                       .join('|');
        }
        return out.join(',');
    };
    const struct {
        const char* user;
        const char* password;
        const char* category;
        bool own;
        int size;
        const char* filter;  // the rule the list applies, on p
    } cases[] = {
        {"Bob", "Secret2", "", false, 300, "p.信誉度 > 4"},
        {"Bob", "Secret2", "", true, 300, "p.用户号 = 'Bob'"},
        {"Alice", "Secret1", "", false, 700, "true"},
        {"Alice", "Secret1", "ZK1", false, 700, "p.类别 LIKE 'ZK1%'"},
        {"Alice", "Secret1", "ZK12", false, 700, "p.类别 = 'ZK12'"},
        {"Alice", "Secret1", "", true, 700, "p.用户号 = 'Alice'"},
        {"Bob", "Secret2", "ZK9", false, 300, "p.信誉度 > 4 AND p.类别 = 'ZK9'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.category + (c.own ? " own" : ""));
        const QString expected = server(
            QStringLiteral(
                "SELECT coalesce(string_agg(concat_ws('|', p.排序, p.编号, coalesce(s.名称, '-'), coalesce(k.名称, '-'),"
                " coalesce(p.下载数, 0) + coalesce((SELECT sum(b.次数) FROM zv_purchase b WHERE b.编号 = p.编号), 0)),"
                " ',' ORDER BY p.排序, p.编号), '') FROM (SELECT * FROM 试卷库 p WHERE %1 ORDER BY 排序, 编号 LIMIT ?) p"
                " LEFT JOIN 列阶段 s ON s.编号 = p.阶段 LEFT JOIN 列类别 k ON k.编号 = p.类别")
                .arg(QString::fromUtf8(c.filter)),
            {c.size});
        ASSERT_FALSE(expected.isEmpty());
        loginAs(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        const db::Rows rows = RemotePaperList(QString::fromUtf8(c.category), c.own);
        ASSERT_TRUE(rows.ok()) << rows.error().toStdString();
        EXPECT_EQ(listed(rows), expected);
    }
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 列类别 WHERE 排序 > 900; DELETE FROM 列阶段 WHERE 排序 > 900;"));
}

TEST_F(PaperExchangeServerTest, TheListShowsNoAnswersAndHidesSentBackPapersFromOrdinaryUsers) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30);
    addLocalPaper("BobPaper02", "Bob", 30);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    ASSERT_EQ(upload("BobPaper02"), PaperInserted);
    loginAs("Alice", "Secret1");
    EXPECT_EQ(Moderate(Moderation::SendBack, "BobPaper02"), 1);

    const db::Rows aliceList = RemotePaperList(QString(), false);
    ASSERT_TRUE(aliceList.ok());
    EXPECT_EQ(aliceList.size(), 2u);
    for (const char* hidden : {"答案", "解答", "位图", "位图2", "问题", "选A", "备注"})
        EXPECT_EQ(aliceList.columns()->indexOf(QString::fromUtf8(hidden)), -1) << hidden;
    EXPECT_EQ(aliceList.columns()->size(), 21);

    loginAs("Carol", "Secret3");
    const db::Rows carolList = RemotePaperList(QString(), false);
    ASSERT_EQ(carolList.size(), 1u);
    EXPECT_EQ(carolList[0]["编号"].toString(), "BobPaper01");
    // Neither the questions nor a picture of a paper not bought.
    db::RemoteDb db(KvoBiaoZhun::ChosenServer());
    EXPECT_FALSE(db.query("SELECT * FROM zv_download_questions(?, 'BobPaper01')", {KvoSqlKu::SessionToken()}).ok());
    EXPECT_FALSE(db.query("SELECT zv_download_picture(?, 'BobPaper01', ?, 1, 0, 100)",
                          {KvoSqlKu::SessionToken(), questionNumber("BobPaper01", 1)})
                     .ok());
    loginAs("Bob", "Secret2");
    EXPECT_EQ(RemotePaperList(QString(), true).size(), 2u);  // his own, sent back included

    // A session the server no longer knows ends the program's remote login.
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM zv_session"));
    EXPECT_FALSE(RemotePaperList(QString(), true).ok());
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
}

TEST_F(PaperExchangeServerTest, APaidDownloadMovesTheDocumentedCoinsOnce) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5, 0, 3);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    ASSERT_EQ(Moderate(Moderation::SetPrice, "BobPaper01", 3), 1);

    EXPECT_EQ(buy("Alice", "Secret1", "BobPaper01"), 3);  // first download: the price
    EXPECT_EQ(coins("Alice"), 2);
    EXPECT_EQ(buy("Alice", "Secret1", "BobPaper01"), 1);  // repeat download: 1 coin
    EXPECT_EQ(coins("Alice"), 1);
    EXPECT_EQ(buy("Alice", "Secret1", "BobPaper01"), 1);
    EXPECT_EQ(coins("Alice"), 0);
    EXPECT_EQ(buy("Alice", "Secret1", "BobPaper01"), -1);  // no coins left
    EXPECT_EQ(coins("Alice"), 0);
    // Carol claims to hold the paper already: the server's ledger says otherwise.
    EXPECT_EQ(buy("Carol", "Secret3", "BobPaper01", 1), -1);
    EXPECT_EQ(coins("Carol"), 2);
    EXPECT_EQ(buy("Bob", "Secret2", "BobPaper01"), 0);  // the owner pays nothing
    EXPECT_EQ(coins("Bob"), 7);

    EXPECT_EQ(listedDownloads("BobPaper01"), "4");
    EXPECT_EQ(server("SELECT string_agg(concat(用户号, ':', 次数), ',' ORDER BY 用户号) FROM zv_purchase"),
              "Alice:3,Bob:1");
    EXPECT_EQ(
        server(
            "SELECT string_agg(concat(操作人, ' ', 键, ' ', 列名, ' ', 旧值, '>', 新值), ';' ORDER BY 主键) FROM zv_audit"),
        KvoMain::SuperAdminId() + " BobPaper01 信誉度 5>9;" + KvoMain::SuperAdminId() +
            " BobPaper01 虚拟金 0>3;Alice Alice 虚拟金 5>2;Alice Alice 虚拟金 2>1;Alice Alice 虚拟金 1>0");
}

TEST_F(PaperExchangeServerTest, TheServerKeepsTheDownloadQuotaAndGivesNoQuestionsWithoutAGrant) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    run("DELETE FROM 总题库");
    run("DELETE FROM 试卷库");
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 用户表 SET 信誉度 = 0 WHERE 用户号 = 'Carol'"));
    loginAs("Carol", "Secret3");
    db::Row row;
    ASSERT_TRUE(DownloadPaperRecord("BobPaper01", 0, row));
    EXPECT_EQ(row["编号"].toString(), "");
    EXPECT_EQ(row["名称"].toString(), "下载数已满。");
    EXPECT_EQ(server("SELECT count(*) FROM zv_purchase"), "0");
    EXPECT_EQ(listedDownloads("BobPaper01"), "0");

    // A paper row made up on the client does not open the questions: nothing is written locally.
    ASSERT_TRUE(DownloadPaperRecord("NoSuchPaper", 0, row));
    EXPECT_EQ(row["编号"].toString(), "");
    loginAs("Alice", "Secret1");
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 试卷库 SET 信誉度 = 5"));
    db::Rows forged = RemotePaperList(QString(), false);
    ASSERT_EQ(forged.size(), 1u);
    DownloadCounters counters;
    QString error;
    EXPECT_FALSE(StoreDownloadedPaper(forged[0], counters, {}, &error));
    EXPECT_TRUE(error.contains("请先下载此试卷")) << error.toStdString();
    EXPECT_EQ(counters.added, 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库").toInt(), 0);
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库").toInt(), 0);
}

TEST_F(PaperExchangeServerTest, StoreDownloadedPaperWritesThePaperAndItsQuestionsWithPictures) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5, 0, 2, 3 << 20);  // pictures of 3 MB travel in pieces
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    // Alice holds an older copy with answer counts, and question 5 under another paper.
    run("DELETE FROM 总题库");
    run("DELETE FROM 试卷库");
    run("INSERT INTO 总题库 (发表号, 试卷号, 答题数, 答对数, 随机数) VALUES (?, 'Other', 9, 9, 0.5)",
        {questionNumber("BobPaper01", 5)});
    loginAs("Alice", "Secret1");
    db::Row row;
    ASSERT_TRUE(DownloadPaperRecord("BobPaper01", 0, row));
    DownloadCounters counters;
    int calls = 0;
    QString error;
    ASSERT_TRUE(StoreDownloadedPaper(
        row, counters, [&](int, int) { ++calls; }, &error))
        << error.toStdString();
    EXPECT_TRUE(counters.paperAdded);
    EXPECT_EQ(counters.questions, 30);
    EXPECT_EQ(counters.added, 29);
    EXPECT_EQ(counters.changed, 1);
    EXPECT_EQ(counters.withPictures, 2);
    EXPECT_EQ(counters.pictures, 4);
    EXPECT_EQ(calls, 30);
    EXPECT_EQ(scalar("SELECT 用户号 || '|' || 总题数 FROM 试卷库 WHERE 编号 = 'BobPaper01'").toString(), "Bob|30");
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01'").toInt(), 30);
    EXPECT_EQ(scalar("SELECT length(位图2) FROM 总题库 WHERE 发表号 = ?", {questionNumber("BobPaper01", 2)}).toInt(),
              3 << 20);
    EXPECT_EQ(scalar("SELECT 答题数 || '|' || 答对数 || '|' || 随机数 || '|' || 答案 FROM 总题库 WHERE 发表号 = ?",
                     {questionNumber("BobPaper01", 5)})
                  .toString(),
              "0|0|0.0|A");
    EXPECT_EQ(CountDownloadedPapers("Alice"), 1);
}

TEST_F(PaperExchangeServerTest, ModerationNeedsTheLevelsOnTheServerAndIsAudited) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    const QString before = paperRow("BobPaper01");
    // Bob at level 3 is refused all five; Alice at 7 may review but not set levels, prices or delete.
    struct Case {
        const char* user;
        const char* password;
        Moderation action;
    };
    const Case refused[] = {{"Bob", "Secret2", Moderation::Delete},     {"Bob", "Secret2", Moderation::SetCredit},
                            {"Bob", "Secret2", Moderation::SetPrice},   {"Bob", "Secret2", Moderation::Approve},
                            {"Bob", "Secret2", Moderation::SendBack},   {"Alice", "Secret1", Moderation::SetCredit},
                            {"Alice", "Secret1", Moderation::SetPrice}, {"Alice", "Secret1", Moderation::Delete}};
    for (const Case& c : refused) {
        loginAs(QString::fromUtf8(c.user), QString::fromUtf8(c.password));
        QString why;
        EXPECT_EQ(Moderate(c.action, "BobPaper01", 5, &why), ModerationFailed) << c.user << int(c.action);
        EXPECT_TRUE(why.contains("权限")) << why.toStdString();
    }
    EXPECT_EQ(paperRow("BobPaper01"), before);
    EXPECT_EQ(server("SELECT count(*) FROM zv_audit"), "0");

    loginAs("Alice", "Secret1");
    EXPECT_EQ(Moderate(Moderation::Approve, "BobPaper01"), 30);  // the recount
    EXPECT_EQ(Moderate(Moderation::Approve, "NoSuchPaper"), -1);
    EXPECT_EQ(paperRow("BobPaper01"), "Bob|7|0|30|1|0|Alice");
    EXPECT_EQ(
        server(
            "SELECT count(*) FROM 总题库 WHERE 信誉度 = 7 AND 审核员 = 'Alice' AND 审核日期 > now() - interval '1 hour'"),
        "30");
    loginAs(KvoMain::AdminId(), "Admin456");  // level 9 in its row, not the top administrator
    EXPECT_EQ(Moderate(Moderation::SetCredit, "BobPaper01", 12), 1);
    EXPECT_EQ(server("SELECT 信誉度 FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "9");
    EXPECT_EQ(Moderate(Moderation::Delete, "NoSuchPaper"), 0);
    EXPECT_EQ(Moderate(Moderation::Delete, "BobPaper01"), 1);
    EXPECT_EQ(server("SELECT count(*) FROM 总题库"), "0");
    EXPECT_EQ(
        server("SELECT string_agg(concat(操作人, ' ', 列名, ' ', 旧值, '>', 新值), ';' ORDER BY 主键) FROM zv_audit"),
        QStringLiteral("Alice 信誉度 5>7;%1 信誉度 7>9;%1 删除 试卷BobPaper01>").arg(KvoMain::AdminId()));
}

// ---------------------------------------------------------------------------------------------
// Calls held open in a transaction by the shared login

// Each call below is held open by Alice in a transaction of her own (as pvn may wrap any call):
// refused or granted, it holds up none of the other users' calls on Bob's paper. A call that
// waited would wait at least the functions' lock timeout (5 s); the calls alone take
// milliseconds, so the bound of 2.5 s is broken only by a wait.
TEST_F(PaperExchangeServerTest, ACallHeldOpenByOneUserHoldsUpNoOtherUser) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    loginAs("Alice", "Secret1");
    addLocalPaper("AliPaper01", "Alice", 30, 5);
    ASSERT_EQ(upload("AliPaper01"), PaperInserted);
    const QString alice = PgFixture::loginToken("Alice", "Secret1"), bob = PgFixture::loginToken("Bob", "Secret2"),
                  carol = PgFixture::loginToken("Carol", "Secret3"),
                  admin = PgFixture::loginToken(KvoMain::AdminId(), "Admin456");
    const QString bobs1 = questionNumber("BobPaper01", 1), bobs2 = questionNumber("BobPaper01", 2);
    const QString paperRowCall = QStringLiteral(
        "SELECT zv_upload_paper(?, 'BobPaper01', '试卷', 'Bob', '', '', '', '', '', '', '', '', 30, false, 5, 0)");
    struct Held {
        const char* what;
        QString sql;
        db::Params params;
        const char* answer;  // "" when the held call is refused
    };
    const Held held[] = {
        {"Alice sends Bob's paper row", paperRowCall, {alice}, "1"},
        {"Alice downloads Bob's paper",
         "SELECT 编号 FROM zv_download_paper(?, 'BobPaper01', 0)",
         {alice},
         "BobPaper01"},
        {"Alice sends Bob's question numbers into her paper",
         "SELECT array_to_string(zv_upload_questions(?, 'AliPaper01', ARRAY[" + questionRow() + "," + questionRow() +
             "]), ',')",
         {alice, bobs1, "抢占", bobs2, "抢占"},
         "2,2"},
        {"Alice finishes an upload of Bob's paper", "SELECT zv_upload_finish(?, 'BobPaper01')", {alice}, ""},
        {"Alice sends questions into Bob's paper",
         "SELECT zv_upload_questions(?, 'BobPaper01', ARRAY[" + questionRow() + "])",
         {alice, bobs1, "抢占"},
         ""},
    };
    struct Victim {
        const char* what;
        QString sql;
        db::Params params;
        const char* answer;
    };
    const Victim victims[] = {
        {"Carol downloads the paper", "SELECT 编号 FROM zv_download_paper(?, 'BobPaper01', 0)", {carol}, "BobPaper01"},
        {"Bob sends his paper row", paperRowCall, {bob}, "2"},
        {"Bob sends his question",
         "SELECT array_to_string(zv_upload_questions(?, 'BobPaper01', ARRAY[" + questionRow() + "]), ',')",
         {bob, bobs1, "改过"},
         "0"},
        {"an administrator approves the paper", "SELECT zv_paper_review(?, 'BobPaper01', true)", {admin}, "30"},
    };
    db::RemoteDb other(PgFixture::conninfo());
    for (const Held& h : held) {
        SCOPED_TRACE(h.what);
        db::RemoteDb holder(PgFixture::conninfo());
        ASSERT_TRUE(holder.begin());
        const db::Rows r = holder.query(h.sql, h.params);
        if (*h.answer) {
            ASSERT_TRUE(r.ok()) << holder.lastError().toStdString();
            EXPECT_EQ(r.scalar().toString(), h.answer);
        } else {
            EXPECT_FALSE(r.ok());
            EXPECT_EQ(holder.lastSqlState(), "42501") << holder.lastError().toStdString();
        }
        for (const Victim& v : victims) {
            QElapsedTimer timer;
            timer.start();
            const db::Rows answer = other.query(v.sql, v.params);
            const qint64 ms = timer.elapsed();
            ASSERT_TRUE(answer.ok()) << v.what << ": " << other.lastError().toStdString();
            EXPECT_EQ(answer.scalar().toString(), v.answer) << v.what;
            EXPECT_LT(ms, 2500) << v.what << " waited for the held transaction";
        }
        holder.rollback();
    }
    // Bob's question is his own, with his last text; Alice's batch left nothing behind.
    EXPECT_EQ(server("SELECT concat_ws('|', 试卷号, 用户号, 问题) FROM 总题库 WHERE 发表号 = ?", {bobs1}),
              "BobPaper01|Bob|改过");
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 问题 = '抢占'"), "0");
}

// What is left to wait for (a paper that its owner's own upload holds, a buyer's own row that
// the buyer's other download holds) is waited for at most the lock timeout written into the
// function, then answered busy with a message for the user; nothing changes.
TEST_F(PaperExchangeServerTest, ARowHeldByItsOwnCallerIsAnsweredBusyAfterTheLockTimeout) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    const QString bob = PgFixture::loginToken("Bob", "Secret2"),
                  admin = PgFixture::loginToken(KvoMain::AdminId(), "Admin456");
    struct Case {
        const char* what;
        QString held;
        QString call;
        db::Params params;
    };
    const Case cases[] = {
        {"an approval while Bob's upload is open",
         "SELECT zv_upload_paper(?, 'BobPaper01', '试卷', 'Bob', '', '', '', '', '', '', '', '', 30, false, 5, 0)",
         "SELECT zv_paper_review(?, 'BobPaper01', true)",
         {admin}},
        {"Bob's second download while his first is open",
         "SELECT 编号 FROM zv_download_paper(?, 'BobPaper01', 0)",
         "SELECT 编号 FROM zv_download_paper(?, 'BobPaper01', 0)",
         {bob}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db::RemoteDb holder(PgFixture::conninfo()), other(PgFixture::conninfo());
        ASSERT_TRUE(holder.begin());
        ASSERT_TRUE(holder.query(c.held, {bob}).ok()) << holder.lastError().toStdString();
        EXPECT_FALSE(other.query(c.call, c.params).ok());
        EXPECT_EQ(other.lastSqlState(), kBusyState);
        EXPECT_TRUE(KvoSqlKu::ServerErrorText(other.lastSqlState(), other.lastError()).endsWith("请稍后再试。"))
            << other.lastError().toStdString();
        holder.rollback();
    }
    EXPECT_EQ(paperRow("BobPaper01"), "Bob|5|0|30|1|0");
    EXPECT_EQ(server("SELECT count(*) FROM zv_purchase"), "0");

    // Every exchange function that locks a row bounds its wait in its own definition.
    const db::Rows bounded = db::RemoteDb(PgFixture::adminConninfo())
                                 .query(
                                     "SELECT string_agg(p.proname, ',' ORDER BY p.proname) FROM pg_proc p"
                                     " WHERE p.pronamespace = 'public'::regnamespace AND p.proname = ANY (?::text[])"
                                     " AND 'lock_timeout=5s' = ANY (p.proconfig)",
                                     {"{zv_download_paper,zv_paper_delete,zv_paper_review,zv_paper_set_credit,"
                                      "zv_paper_set_order,zv_paper_set_price,zv_recount_paper,zv_upload_finish,"
                                      "zv_upload_paper,zv_upload_questions}"});
    ASSERT_TRUE(bounded.ok()) << bounded.error().toStdString();
    EXPECT_EQ(bounded.scalar().toString(),
              "zv_download_paper,zv_paper_delete,zv_paper_review,zv_paper_set_credit,zv_paper_set_order,"
              "zv_paper_set_price,zv_recount_paper,zv_upload_finish,zv_upload_paper,zv_upload_questions");
}

// ---------------------------------------------------------------------------------------------
// Papers an open exam draws from

// An exam is open while an examinee of it has a drawn set, has not handed in and may still
// sign in: the papers its set draws from are refused whole to a download, before any charge.
// Handed in, expired or not yet drawn, they are downloaded as any paper; the owner's re-upload
// goes on meanwhile.
TEST_F(PaperExchangeServerTest, APaperAnOpenExamDrawsFromIsNotDownloaded) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5, 0, 3);
    addLocalPaper("BobPaper02", "Bob", 30, 5);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    ASSERT_EQ(upload("BobPaper02"), PaperInserted);
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE 试卷库 SET 信誉度 = 9, 虚拟金 = 3 WHERE 编号 = 'BobPaper01'; UPDATE 用户表 SET 虚拟金 = 100 WHERE 用户号 = "
        "'Alice'; DELETE FROM 考题库; DELETE FROM 考生表;"));
    const QString drawn1 = questionNumber("BobPaper01", 2), drawn2 = questionNumber("BobPaper02", 7);
    // The exam 考试A: S1 as the case has it, S2 handed in long ago; both drew a question of each paper.
    const auto exam = [&](const char* s1) {
        ASSERT_TRUE(PgFixture::adminExec(
            QStringLiteral("DELETE FROM 考题库; DELETE FROM 考生表; DELETE FROM zv_exam_question;"
                           "INSERT INTO 考生表 (考类, 考试人, 有效日, 考毕否) VALUES ('考试A', 'S1', %1),"
                           " ('考试A', 'S2', current_date + 30, true);")
                .arg(QString::fromUtf8(s1)) +
            examSetSql(QStringLiteral("('S1', 1, '%1'), ('S1', 2, '%2'), ('S2', 1, '%1'), ('S2', 2, '%2')")
                           .arg(drawn1, drawn2))));
    };
    struct Case {
        const char* what;
        const char* s1;  // S1's 有效日, 考毕否
        bool refused;
    };
    const Case cases[] = {
        {"S1 sitting, valid until tomorrow", "current_date + 1, false", true},
        {"S1 sitting, 考毕否 not set", "current_date + 1, NULL", true},
        {"S1 handed in", "current_date + 1, true", false},
        {"S1's exam expires today", "current_date, false", false},
    };
    loginAs("Alice", "Secret1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exam(c.s1);
        const double before = coins("Alice");
        const QString ledger = server("SELECT string_agg(concat(编号, ':', 次数), ',' ORDER BY 编号) FROM zv_purchase");
        for (const QString& paper : {QStringLiteral("BobPaper01"), QStringLiteral("BobPaper02")}) {
            db::Row row;
            ASSERT_TRUE(DownloadPaperRecord(paper, 0, row));
            if (c.refused) {
                EXPECT_EQ(row["编号"].toString(), "") << paper.toStdString();
                EXPECT_EQ(row["名称"].toString(), "此试卷的试题正用于进行中的考试，考试结束后才能下载。");
            } else {
                EXPECT_EQ(row["编号"].toString(), paper);
            }
        }
        if (c.refused) {
            EXPECT_EQ(coins("Alice"), before);
            EXPECT_EQ(server("SELECT string_agg(concat(编号, ':', 次数), ',' ORDER BY 编号) FROM zv_purchase"), ledger);
        }
    }
    EXPECT_EQ(coins("Alice"), 100 - 3 - 1);  // the first download at its price, the repeat at 1 coin

    // Alice's grant is fresh, but once the exam opens again neither the questions nor a picture
    // of a drawn question are read; the paper whole is refused, not only its drawn question.
    exam("current_date + 1, false");
    db::RemoteDb pvn(KvoBiaoZhun::ChosenServer());
    const QString token = KvoSqlKu::SessionToken();
    EXPECT_FALSE(pvn.query("SELECT * FROM zv_download_questions(?, 'BobPaper01')", {token}).ok());
    EXPECT_EQ(pvn.lastSqlState(), "42501");
    EXPECT_FALSE(pvn.query("SELECT zv_download_picture(?, 'BobPaper01', ?, 1, 0, 100)", {token, drawn1}).ok());
    EXPECT_EQ(pvn.lastSqlState(), "42501");
    // An administrator still reads them.
    loginAs(KvoMain::AdminId(), "Admin456");
    EXPECT_EQ(pvn.query("SELECT count(*) FROM zv_download_questions(?, 'BobPaper02')", {KvoSqlKu::SessionToken()})
                  .scalar()
                  .toInt(),
              30);

    // The owner re-uploads a paper the open exam draws from.
    loginAs("Bob", "Secret2");
    run("UPDATE 总题库 SET 问题 = '改过' WHERE 发表号 = ?", {drawn2});
    QList<int> codes;
    EXPECT_EQ(upload("BobPaper02", &codes), PaperUpdated);
    EXPECT_EQ(codes, QList<int>(30, QuestionUpdated));
    EXPECT_EQ(server("SELECT 问题 FROM 总题库 WHERE 发表号 = ?", {drawn2}), "改过");
}

// ---------------------------------------------------------------------------------------------
// Bounds of what one user stores and sends

// A user below level 8 stores at most user_max_bytes on the server (pictures and texts of all
// their questions): a question that would pass it is refused with its own code and the batch
// goes on; a re-sent question counts only what it adds. Administrators have no such bound.
TEST_F(PaperExchangeServerTest, AUsersStoreOnTheServerIsBounded) {
    // Questions 1 and 2 hold 2029 bytes each (two pictures of 1000 bytes, their formats and their
    // texts), 3 and 4 as much, the others 23 or 25: two pictured ones fit in 5600 bytes, not three.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 5600 WHERE 名称 = 'user_max_bytes'"));
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5, 0, 4);
    QList<int> expected(30, QuestionNew);
    expected[2] = expected[3] = QuestionStoreFull;
    QList<int> codes;
    EXPECT_EQ(upload("BobPaper01", &codes), PaperInserted);
    EXPECT_EQ(codes, expected);
    const QString stored = QStringLiteral("SELECT sum(octet_length(位图) + octet_length(位图2)) FROM 总题库");
    EXPECT_EQ(server(stored), "4000");
    // Sent again, the stored questions replace themselves; 3 and 4 are still refused.
    codes.clear();
    EXPECT_EQ(upload("BobPaper01", &codes), PaperUpdated);
    for (QList<int>::size_type i = 0; i < expected.size(); ++i)
        if (expected[i] == QuestionNew) expected[i] = QuestionUpdated;
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(server(stored), "4000");

    loginAs(KvoMain::SuperAdminId(), "Admin123");
    addLocalPaper("AdmPaper01", KvoMain::SuperAdminId(), 30, 5, 0, 4);
    codes.clear();
    EXPECT_EQ(upload("AdmPaper01", &codes), PaperInserted);
    EXPECT_EQ(codes, QList<int>(30, QuestionNew));
    EXPECT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 104857600 WHERE 名称 = 'user_max_bytes'"));
}

// Questions removed by another call than the upload (the top administrator deleting the paper, the
// owner's re-upload leaving them out) give their bytes back: the owner's next paper fits again.
TEST_F(PaperExchangeServerTest, BytesOfRemovedQuestionsCanBeStoredAgain) {
    // Two pictured questions (2029 bytes each) and the texts of 28 more (686 bytes) fit in 5600
    // bytes; two more pictured ones do not.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 5600 WHERE 名称 = 'user_max_bytes'"));
    struct Case {
        const char* what;
        std::function<void(const QString& paper)> remove;
    };
    const Case cases[] = {
        {"the top administrator deletes the paper",
         [&](const QString& paper) {
             db::RemoteDb pvn(PgFixture::conninfo());
             const db::Rows r = pvn.query("SELECT zv_paper_delete(?, ?)",
                                          {PgFixture::loginToken(KvoMain::SuperAdminId(), "Admin123"), paper});
             ASSERT_TRUE(r.ok()) << pvn.lastError().toStdString();
             EXPECT_EQ(r.scalar().toString(), "1");
         }},
        {"the owner's re-upload leaves the pictured questions out",
         [&](const QString& paper) {
             run("DELETE FROM 总题库 WHERE 发表号 IN (?, ?)", {questionNumber(paper, 1), questionNumber(paper, 2)});
             QList<int> codes;
             EXPECT_EQ(upload(paper, &codes), PaperUpdated);
             EXPECT_EQ(codes, QList<int>(28, QuestionUpdated));
             EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = ?", {paper}), "28");
         }},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString first = QStringLiteral("BobFree%1A").arg(++k), second = QStringLiteral("BobFree%1B").arg(k);
        loginAs("Bob", "Secret2");
        addLocalPaper(first, "Bob", 30, 5, 0, 2);
        addLocalPaper(second, "Bob", 30, 5, 0, 2);
        QList<int> codes;
        ASSERT_EQ(upload(first, &codes), PaperInserted);
        ASSERT_EQ(codes, QList<int>(30, QuestionNew));
        c.remove(first);
        loginAs("Bob", "Secret2");
        codes.clear();
        EXPECT_EQ(upload(second, &codes), PaperInserted);
        EXPECT_EQ(codes, QList<int>(30, QuestionNew));
        EXPECT_EQ(keptStores(), summedStores());
        ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 总题库; DELETE FROM 试卷库;"));
        EXPECT_EQ(keptStores(), "");
    }
    EXPECT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 104857600 WHERE 名称 = 'user_max_bytes'"));
}

// Questions an administrator uploads in a user's name count against that user's store. While the
// user's own upload is open, such an upload waits for that user alone (answered busy after the
// lock timeout); one in another user's name goes through at once. A call that waited would wait
// at least the lock timeout (5 s); the call alone takes milliseconds, hence the bound of 2.5 s.
TEST_F(PaperExchangeServerTest, QuestionsAnAdministratorUploadsForAUserCountInThatUsersStore) {
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 5600 WHERE 名称 = 'user_max_bytes'"));
    loginAs(KvoMain::SuperAdminId(), "Admin123");
    addLocalPaper("AdmPaper01", "Bob", 30, 5, 0, 2);
    QList<int> codes;
    ASSERT_EQ(upload("AdmPaper01", &codes), PaperInserted);
    ASSERT_EQ(codes, QList<int>(30, QuestionNew));
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 用户号 = 'Bob'"), "30");
    EXPECT_EQ(keptStores(), summedStores());

    // Bob's own pictured questions no longer fit; his texts do.
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5, 0, 2);
    QList<int> expected(30, QuestionNew);
    expected[0] = expected[1] = QuestionStoreFull;
    codes.clear();
    EXPECT_EQ(upload("BobPaper01", &codes), PaperInserted);
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(keptStores(), summedStores());

    const QString bob = PgFixture::loginToken("Bob", "Secret2"),
                  admin = PgFixture::loginToken(KvoMain::SuperAdminId(), "Admin123");
    db::RemoteDb holder(PgFixture::conninfo()), other(PgFixture::conninfo());
    ASSERT_TRUE(holder.begin());
    const db::Rows held =
        holder.query("SELECT array_to_string(zv_upload_questions(?, 'BobPaper01', ARRAY[" + questionRow() + "]), ',')",
                     {bob, questionNumber("BobPaper01", 5), "改过"});
    ASSERT_TRUE(held.ok()) << holder.lastError().toStdString();
    EXPECT_EQ(held.scalar().toString(), "0");
    const QString ownedRow = questionRow().replace(QStringLiteral("ROW(?, ''"), QStringLiteral("ROW(?, ?"));
    const QString adminCall =
        "SELECT array_to_string(zv_upload_questions(?, 'AdmPaper01', ARRAY[" + ownedRow + "]), ',')";
    QElapsedTimer timer;
    timer.start();
    const db::Rows alices = other.query(adminCall, {admin, "AdmAlice01", "Alice", "给Alice"});
    const qint64 ms = timer.elapsed();
    ASSERT_TRUE(alices.ok()) << other.lastError().toStdString();
    EXPECT_EQ(alices.scalar().toString(), "1");
    EXPECT_LT(ms, 2500) << "the upload in Alice's name waited for Bob's";
    EXPECT_FALSE(other.query(adminCall, {admin, "AdmBob01", "Bob", "给Bob"}).ok());
    EXPECT_EQ(other.lastSqlState(), kBusyState) << other.lastError().toStdString();
    holder.rollback();
    EXPECT_EQ(
        server(
            "SELECT string_agg(concat(发表号, ':', 用户号), ',') FROM 总题库 WHERE 发表号 IN ('AdmAlice01', 'AdmBob01')"),
        "AdmAlice01:Alice");
    EXPECT_EQ(keptStores(), summedStores());
    EXPECT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 104857600 WHERE 名称 = 'user_max_bytes'"));
}

// A score or a counter of any size is stored within the range that the exam's sums and draws
// and the columns take; a text over its bound is refused before any work, changing nothing.
TEST_F(PaperExchangeServerTest, NumbersAreStoredWithinTheirBoundsAndLongTextsAreRefusedFirst) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    const QString token = PgFixture::loginToken("Bob", "Secret2");
    db::RemoteDb pvn(PgFixture::conninfo());
    struct Number {
        const char *seconds, *edits, *score;
        const char* stored;  // 答题秒数|修改数|得分数
    };
    const Number numbers[] = {
        {"60", "0", "2.5", "60|0|2.5"},
        {"99999", "-70000", "1e308", "32767|-32768|1000"},
        {"-5", "40000", "-1e308", "-5|32767|-1000"},
        {"0", "0", "-0.5", "0|0|-0.5"},
    };
    int i = 0;
    for (const Number& n : numbers) {
        const QString number = questionNumber("BobPaper01", ++i);
        const db::Rows r = pvn.query(
            "SELECT array_to_string(zv_upload_questions(?, 'BobPaper01', ARRAY[" +
                questionRow(QString::fromUtf8(n.seconds), QString::fromUtf8(n.edits), QString::fromUtf8(n.score)) +
                "]), ',')",
            {token, number, "题"});
        ASSERT_TRUE(r.ok()) << n.score << ": " << pvn.lastError().toStdString();
        EXPECT_EQ(r.scalar().toString(), "0");
        EXPECT_EQ(server("SELECT concat_ws('|', 答题秒数, 修改数, 得分数) FROM 总题库 WHERE 发表号 = ?", {number}),
                  n.stored);
    }
    // 120 questions at the bound sum far inside the exam's real columns.
    EXPECT_EQ(server("SELECT (120 * max(得分数))::real::text FROM 总题库"), "120000");

    const QString before = server("SELECT string_agg(concat(编号, 名称, 备注, 上传数), ',') FROM 试卷库");
    const QString paperCall =
        QStringLiteral("SELECT zv_upload_paper(?, ?, ?, 'Bob', '', '', '', '', '', '', ?, '', 30, false, 5, 0)");
    const QString huge(1000001, QLatin1Char('x'));
    struct Text {
        const char* what;
        QString sql;
        db::Params params;
    };
    const Text texts[] = {
        {"a paper name of 51 characters", paperCall, {token, "BobPaper01", QString(51, QLatin1Char('n')), ""}},
        {"a note of 2001 characters", paperCall, {token, "BobPaper01", "试卷", QString(2001, QLatin1Char('b'))}},
        {"a paper number of 21 characters", paperCall, {token, QString(21, QLatin1Char('P')), "试卷", ""}},
        {"a question number of 21 characters",
         "SELECT zv_upload_questions(?, 'BobPaper01', ARRAY[" + questionRow() + "])",
         {token, QString(21, QLatin1Char('Q')), "题"}},
        {"a download of a huge paper number", "SELECT * FROM zv_download_paper(?, ?, 0)", {token, huge}},
        {"a huge category", "SELECT * FROM zv_paper_list(?, ?, false)", {token, huge}},
        {"a huge token", "SELECT zv_paper_count_own(?)", {huge}},
    };
    for (const Text& t : texts) {
        EXPECT_FALSE(pvn.query(t.sql, t.params).ok()) << t.what;
        EXPECT_EQ(pvn.lastSqlState(), "22001") << t.what << ": " << pvn.lastError().toStdString();
    }
    EXPECT_EQ(server("SELECT string_agg(concat(编号, 名称, 备注, 上传数), ',') FROM 试卷库"), before);
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE length(发表号) > 20"), "0");
}

// A paper number belongs to the owner of the questions stored under it. With its library row gone,
// neither another user nor an administrator (for himself) makes a row for the number, and no one
// else's finish empties it; the owner makes the row again. A finish removes only the paper
// owner's questions: an administrator's question under the number outlives the owner's re-upload.
TEST_F(PaperExchangeServerTest, APaperNumberBelongsToTheOwnerOfWhatIsStoredUnderIt) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 试卷库 WHERE 编号 = 'BobPaper01'"));
    const QString alice = PgFixture::loginToken("Alice", "Secret1"),
                  admin = PgFixture::loginToken(KvoMain::AdminId(), "Admin456");
    db::RemoteDb pvn(PgFixture::conninfo());
    const QString paperCall = QStringLiteral(
        "SELECT zv_upload_paper(?, 'BobPaper01', '试卷', ?, '', '', '', '', '', '', '', '', 30, false, 5, 0)");
    const struct {
        const char* who;
        QString token, owner;
    } claims[] = {{"Alice for herself", alice, "Alice"},
                  {"Alice naming no owner", alice, ""},
                  {"an administrator for himself", admin, KvoMain::AdminId()},
                  {"an administrator for Alice", admin, "Alice"}};
    for (const auto& c : claims) {
        SCOPED_TRACE(c.who);
        const db::Rows r = pvn.query(paperCall, {c.token, c.owner});
        ASSERT_TRUE(r.ok()) << pvn.lastError().toStdString();
        EXPECT_EQ(r.scalar().toString(), "1");
    }
    EXPECT_EQ(server("SELECT count(*) FROM 试卷库 WHERE 编号 = 'BobPaper01'"), "0");
    EXPECT_FALSE(pvn.query("SELECT zv_upload_finish(?, 'BobPaper01')", {alice}).ok());
    EXPECT_EQ(pvn.lastSqlState(), "42501") << pvn.lastError().toStdString();
    EXPECT_EQ(server("SELECT count(*) FROM 总题库 WHERE 试卷号 = 'BobPaper01' AND 用户号 = 'Bob'"), "30");

    loginAs("Bob", "Secret2");
    EXPECT_EQ(upload("BobPaper01"), PaperInserted);
    EXPECT_EQ(paperRow("BobPaper01"), "Bob|5|0|30|1|0");
    const QString top = PgFixture::loginToken(KvoMain::SuperAdminId(), "Admin123");
    const db::Rows added =
        pvn.query("SELECT array_to_string(zv_upload_questions(?, 'BobPaper01', ARRAY[" + questionRow() + "]), ',')",
                  {top, "AdmQuestion01", "管理员的题"});
    ASSERT_TRUE(added.ok()) << pvn.lastError().toStdString();
    EXPECT_EQ(added.scalar().toString(), "1");
    loginAs("Bob", "Secret2");
    EXPECT_EQ(upload("BobPaper01"), PaperUpdated);
    EXPECT_EQ(server("SELECT 用户号 FROM 总题库 WHERE 发表号 = 'AdmQuestion01'"), KvoMain::SuperAdminId());
    EXPECT_EQ(server("SELECT concat(count(*) FILTER (WHERE 用户号 = 'Bob'), '|', count(*)) FROM 总题库"
                     " WHERE 试卷号 = 'BobPaper01'"),
              "30|31");
}

// Every text a question stores counts against its owner's store (the codes and the pictures'
// formats as well as the texts and choices), and the short columns keep their widths: a longer
// value is refused before anything is written.
TEST_F(PaperExchangeServerTest, EveryTextOfAQuestionCountsInTheStoreAndShortColumnsKeepTheirWidths) {
    loginAs("Bob", "Secret2");
    addLocalPaper("BobPaper01", "Bob", 30, 5);
    ASSERT_EQ(upload("BobPaper01"), PaperInserted);
    const QString token = PgFixture::loginToken("Bob", "Secret2");
    db::RemoteDb pvn(PgFixture::conninfo());
    // 发表号, then 位置, 阶段, 类别, 性质, 难度, 图片 and 图片2.
    const QString call = QStringLiteral(
        "SELECT array_to_string(zv_upload_questions(?, 'BobPaper01', ARRAY[ROW(?, '', 0, 5, NULL, NULL, ?, ?, ?, ?, ?,"
        " 0, '', '题', '', ?, NULL, '', '', '', '', '', 'A', ?, NULL, '', 60, 0, 1.0)::zv_question_in]), ',')");
    const auto send = [&](const QString& number, const QString& code, const QString& format) {
        return pvn.query(call, {token, number, code, code, code, code, code, format, format});
    };
    const QString store = QStringLiteral("SELECT 字节数 FROM zv_user_store WHERE 用户号 = 'Bob'");
    const qint64 before = server(store).toLongLong();
    // Five codes of 20 three-byte characters and two formats of 255 characters: 810 bytes.
    const QString code(20, QChar(0x4F4D)), format(255, QLatin1Char('f'));
    ASSERT_TRUE(PgFixture::adminExec(
        QStringLiteral("UPDATE zv_setting SET 值 = %1 WHERE 名称 = 'user_max_bytes'").arg(before + 800)));
    db::Rows r = send("BobWide01", code, format);
    ASSERT_TRUE(r.ok()) << pvn.lastError().toStdString();
    EXPECT_EQ(r.scalar().toString(), QString::number(QuestionStoreFull));
    EXPECT_EQ(server(store).toLongLong(), before);
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_setting SET 值 = 104857600 WHERE 名称 = 'user_max_bytes'"));
    r = send("BobWide01", code, format);
    ASSERT_TRUE(r.ok()) << pvn.lastError().toStdString();
    EXPECT_EQ(r.scalar().toString(), QString::number(QuestionNew));
    EXPECT_GE(server(store).toLongLong(), before + 810);
    EXPECT_EQ(keptStores(), summedStores());

    const QString kept = server("SELECT string_agg(concat(发表号, 阶段, 图片), ',' ORDER BY 发表号) FROM 总题库");
    const struct {
        const char* what;
        QString code, format;
    } wide[] = {{"a code of 21 characters", QString(21, QLatin1Char('c')), "jpg"},
                {"a picture format of 256 characters", "01", QString(256, QLatin1Char('f'))},
                {"a code of a megabyte", QString(1000000, QLatin1Char('c')), "jpg"}};
    for (const auto& w : wide) {
        EXPECT_FALSE(send("BobWide02", w.code, w.format).ok()) << w.what;
        EXPECT_EQ(pvn.lastSqlState(), "22001") << w.what << ": " << pvn.lastError().toStdString();
    }
    EXPECT_EQ(server("SELECT string_agg(concat(发表号, 阶段, 图片), ',' ORDER BY 发表号) FROM 总题库"), kept);
    EXPECT_EQ(keptStores(), summedStores());
}

}  // namespace
