// The administrators' windows of the remote exam on the real server: the category grid and
// the examinee grid, each action with its messages, edits the server refuses, the batch work
// and its failure counts, the print, and the server's refusal of anyone who is not an
// administrator it holds.
#include "LoopbackRelay.h"
#include "RemoteExamFixture.h"
#include "WindowFixture.h"

#include "core/KvoExamRoster.h"
#include "core/KvoMain.h"
#include "core/TextConstants.h"
#include "core/db/PagedRows.h"
#include "core/db/RemotePool.h"
#include "exams/ExamWindows.h"
#include "exams/FrmKsDengLu.h"
#include "exams/FrmKsKaoSheng.h"
#include "exams/FrmKsLeibie.h"
#include "widgets/DataGrid.h"
#include "widgets/PagedGridModel.h"
#include "WindowThreadTicks.h"
#include "widgets/LongWork.h"
#include "widgets/PrintWindow.h"
#include "widgets/WindowRegistry.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using Prompts::Answer;

class ExamAdminWindowsTest : public WindowFixture, protected exams::RemoteExamFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        ZV_REQUIRE_PG();
        ASSERT_TRUE(prepareServer({"E01", "E02", "E03"}));
        ASSERT_TRUE(PgFixture::adminExec(
            "DELETE FROM 用户表 WHERE 用户号 = 'zvuser';"
            "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('zvuser', zv_hash_password('User1234'), 5);"
            "INSERT INTO 考类表 (考类, 有效日, 条件串, 判断题数) VALUES ('考试B', now() + interval '5 days', '性质 = ''1''', 2);"
            "INSERT INTO 考生表 (考类, 考试人, 有效日) VALUES ('考试B', 'E01', now() + interval '5 days');"));
        KvoSqlKu::StartSession(adminToken());
        KvoMain::CurrentUser.用户号 = KvoMain::SuperAdminId();
        KvoMain::CurrentUser.信誉度 = 9;
    }
    void TearDown() override {
        PrintWindow::OutputFile.clear();
        WindowFixture::TearDown();
    }

    static QString userToken() { return PgFixture::loginToken(QStringLiteral("zvuser"), QStringLiteral("User1234")); }
    static QString server(const QString& sql, const db::Params& params = {}) { return owner(sql, params).toString(); }

    DataGrid* grid() { return child<DataGrid>("grdDataGrid"); }
    int columnOf(const QString& field) {
        const auto& cols = grid()->gridModel()->columns();
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].field == field) return i;
        return -1;
    }
    // Types into a cell through the grid's editor and leaves it, as the update button does.
    void editCell(int row, const QString& field, const QString& text) {
        const QModelIndex index = grid()->gridModel()->index(row, columnOf(field));
        grid()->setCurrentIndex(index);
        grid()->edit(index);
        auto* editor = qobject_cast<QLineEdit*>(grid()->indexWidget(index));
        ASSERT_NE(editor, nullptr) << field.toStdString();
        editor->setText(text);
        click("cmdUpdate");
    }
    QString text(int row, const QString& field) { return grid()->cellText(row, columnOf(field)); }
    int rowOf(const QString& category, const QString& examinee) {
        for (int r = 0; r < grid()->rowCount(); ++r)
            if (text(r, "考类") == category && text(r, "考试人") == examinee) return r;
        return -1;
    }
    QString position() { return child<QLineEdit>("TextJiLu")->text(); }
};

// ---- the category window ----

TEST_F(ExamAdminWindowsTest, CategoryGridListsByNameAndWritesAnEditedCellThroughTheServer) {
    openWindow<FrmKsLeibie>();
    EXPECT_EQ(window()->windowTitle(), " Zorvik -- 考试类别远程设置页");
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(grid()->gridModel()->columnCount(), 24);
    EXPECT_EQ(grid()->cellText(0, 1), "考试A");
    EXPECT_EQ(grid()->cellText(0, 4), "位置 like '01%'");
    EXPECT_EQ(grid()->cellText(1, 1), "考试B");
    EXPECT_EQ(position(), "第 1 条记录");

    editCell(1, "说明", "期末考试");
    editCell(1, "总分钟数", "45");
    EXPECT_EQ(server("SELECT 说明 || '/' || 总分钟数 FROM 考类表 WHERE 考类 = '考试B'"), "期末考试/45");
    EXPECT_EQ(text(1, "说明"), "期末考试");
    EXPECT_EQ(position(), "第 2 条记录");
    // Renaming the key: the next edit finds the row by its new name.
    editCell(1, "考类", "考试C");
    editCell(1, "单位", "总部");
    EXPECT_EQ(server("SELECT 单位 FROM 考类表 WHERE 考类 = '考试C'"), "总部");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
}

TEST_F(ExamAdminWindowsTest, AnEditTheServerRefusesLeavesTheStoredValueShown) {
    openWindow<FrmKsLeibie>();
    const struct {
        const char* field;
        const char* typed;
        const char* reason;
        const char* stored;
    } cases[] = {
        {"解答题数", "200", "120", "1"},                              // more than the 120 questions of the sheet
        {"单选题数", "119", "120", "3"},                              // 2 + 119 + 4 + 2 + 1
        {"总分钟数", "九十", "integer", "30"},                        // not a number
        {"条件串", "1=1; DROP TABLE 考生表", "", "位置 like '01%'"},  // not a readable filter
        {"考类", "考试B", "", "考试A"},                               // the name of another category
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        prompts().clear();
        editCell(0, c.field, c.typed);
        ASSERT_EQ(prompts().count(), 1);
        EXPECT_TRUE(prompts().last().text.contains(QString::fromUtf8(c.reason))) << prompts().last().text.toStdString();
        EXPECT_EQ(text(0, c.field), c.stored);
        EXPECT_EQ(server(QStringLiteral("SELECT %1::text FROM 考类表 WHERE 考类 = '考试A'").arg(c.field)), c.stored);
    }
    EXPECT_EQ(server("SELECT count(*) FROM 考生表"), "4");
}

// A value the server cannot take is said in Chinese, naming the column and what it takes,
// the server's technical text after it; the grid keeps the stored value.
TEST_F(ExamAdminWindowsTest, AValueTheServerCannotTakeIsSaidInChineseWithItsColumn) {
    openWindow<FrmKsLeibie>();
    const struct {
        const char* field;
        const char* typed;
        const char* said;
    } cases[] = {
        {"现用否", "30",
         "【现用否】的值无效。此列应填写是或否（true/false，或1/0）。\r\n\r\ninvalid input syntax for type boolean: \"30\""},
        {"有效日", "明天", "【有效日】的值无效。此列应填写日期时间"},
        {"总题数", "99999999999", "【总题数】的值超出了允许的范围。此列应填写整数。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const QString stored = text(0, c.field);
        prompts().clear();
        editCell(0, c.field, c.typed);
        ASSERT_EQ(prompts().count(), 1);
        EXPECT_TRUE(prompts().last().text.startsWith(QString::fromUtf8(c.said))) << prompts().last().text.toStdString();
        EXPECT_EQ(text(0, c.field), stored);
    }
}

TEST_F(ExamAdminWindowsTest, AddingAndDeletingCategoriesKeepsTheExaminees) {
    openWindow<FrmKsLeibie>();
    click("cmdAdd");
    ASSERT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(grid()->currentRow(), 2);
    editCell(2, "考类", "考试Z");
    EXPECT_EQ(server("SELECT count(*) FROM 考类表 WHERE 考类 = '考试Z' AND 设置日 IS NOT NULL"), "1");
    editCell(2, "条件串", "性质 = '2'");
    EXPECT_EQ(server("SELECT 条件串 FROM 考类表 WHERE 考类 = '考试Z'"), "性质 = '2'");

    // Deleting the last row leaves the cursor on the new last row.
    prompts().answer(Answer::Yes);
    click("cmdDelete");
    EXPECT_EQ(prompts().last().text, "确信要删除你选中的[ 考试Z ]考类信息吗？---但不删除考生及试题集");
    EXPECT_EQ(prompts().last().title, "请谨慎操作！");
    EXPECT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(grid()->currentRow(), 1);
    EXPECT_EQ(server("SELECT count(*) FROM 考类表 WHERE 考类 = '考试Z'"), "0");

    grid()->setCurrentRow(0);
    prompts().answer(Answer::No);
    click("cmdDelete");
    EXPECT_EQ(server("SELECT count(*) FROM 考类表"), "2");
    prompts().answer(Answer::Yes);
    click("cmdDelete");
    EXPECT_EQ(server("SELECT count(*) FROM 考类表 WHERE 考类 = '考试A'"), "0");
    EXPECT_EQ(server("SELECT count(*) FROM 考生表 WHERE 考类 = '考试A'"), "3");
    EXPECT_EQ(grid()->cellText(0, 1), "考试B");

    // Refresh redraws what the window holds; reopening reads the server again.
    ASSERT_TRUE(PgFixture::adminExec("INSERT INTO 考类表 (考类) VALUES ('考试N')"));
    click("cmdRefresh");
    EXPECT_EQ(grid()->rowCount(), 1);
    openWindow<FrmKsLeibie>();
    EXPECT_EQ(grid()->rowCount(), 2);
}

TEST_F(ExamAdminWindowsTest, FilterTestCountsOnTheServerAndRefusesBlankFilters) {
    const struct {
        const char* filter;
        const char* message;
    } cases[] = {
        {"", "条件串不能为空，请点击选择记录后，再进行测试！"},
        {"     ", "条件串不能为空，请点击选择记录后，再进行测试！"},
        {"位置 like '01%'", "本次测试共返回【 240 】行记录！"},
        {"性质 = '8' or 性质 = '14'", "本次测试共返回【 80 】行记录！"},
        {"      ", "本次测试共返回【 -1 】行记录！"},  // six blanks go to the server, which cannot read them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        ASSERT_TRUE(PgFixture::adminExec(QStringLiteral("UPDATE 考类表 SET 条件串 = '%1' WHERE 考类 = '考试A'")
                                             .arg(QString::fromUtf8(c.filter).replace("'", "''"))));
        openWindow<FrmKsLeibie>();
        prompts().clear();
        click("Command测试");
        ASSERT_GE(prompts().count(), 1);
        EXPECT_EQ(prompts().last().text, c.message);
        if (QString::fromUtf8(c.message).contains("-1")) {
            ASSERT_EQ(prompts().count(), 2);
            EXPECT_TRUE(prompts().texts()[0].startsWith(KvoSqlKu::RemoteErrorText));
        }
    }
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 考类表"));
    openWindow<FrmKsLeibie>();
    prompts().clear();
    click("Command测试");
    EXPECT_EQ(prompts().texts(), QStringList{"数据定位错误，请重新定位后，再进行测试！"});
    EXPECT_EQ(position(), "未知记录位置");
}

TEST_F(ExamAdminWindowsTest, NonAdministratorsSeeEmptyWindowsWithOnlyCloseUsable) {
    KvoMain::CurrentUser.用户号 = QStringLiteral("someone");
    KvoMain::CurrentUser.信誉度 = 9;
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w);
        prompts().clear();
        if (w == 0)
            openWindow<FrmKsLeibie>();
        else
            openWindow<FrmKsKaoSheng>();
        EXPECT_EQ(prompts().texts(), QStringList{"用户身份不允许执行此远程操作，已锁定各项按钮！"});
        EXPECT_EQ(window()->windowTitle(), "没有操作数据的权限，显示空白页！");
        EXPECT_FALSE(grid()->isVisible());
        EXPECT_EQ(grid()->rowCount(), 0);
        EXPECT_FALSE(child<QPushButton>("cmdDelete")->isEnabled());
        EXPECT_FALSE(child<QPushButton>("cmdUpdate")->isEnabled());
        EXPECT_TRUE(child<QPushButton>("cmdClose")->isEnabled());
        // Every other button of the window is locked: the category grid's five, the examinee
        // grid's eleven (its hidden add button included); only close and print stay.
        const QStringList open = {"cmdClose", "dcButPrint"};
        int locked = 0;
        for (QPushButton* b : window()->findChildren<QPushButton*>()) {
            EXPECT_EQ(b->isEnabled(), open.contains(b->objectName())) << b->objectName().toStdString();
            locked += b->isEnabled() ? 0 : 1;
        }
        EXPECT_EQ(locked, w == 0 ? 5 : 11);
    }
    EXPECT_FALSE(child<QPushButton>("Command整理")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("dcButPrint")->isEnabled());
    EXPECT_TRUE(child<QComboBox>("Combo考类")->isEnabled());
}

TEST_F(ExamAdminWindowsTest, AnUnreachableServerLeavesBothWindowsWholeWithEmptyGrids) {
    // The administrator's session is on a server that nothing answers on.
    KvoBiaoZhun::SetChosenServer(QStringLiteral("host=127.0.0.1 port=1 dbname=PvnRiRe100 connect_timeout=2"));
    KvoSqlKu::StartSession(KvoSqlKu::SessionToken(), KvoBiaoZhun::ChosenServer());
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(w);
        prompts().clear();
        if (w == 0)
            openWindow<FrmKsLeibie>();
        else
            openWindow<FrmKsKaoSheng>();
        ASSERT_EQ(prompts().count(), 1);  // the failure, once
        EXPECT_EQ(grid()->rowCount(), 0);
        EXPECT_TRUE(grid()->isVisible());
        EXPECT_TRUE(child<QPushButton>("cmdClose")->isEnabled());
    }
    // The batch buttons have no current row to act on: they say so or do nothing.
    prompts().clear();
    click("Command考生");
    click("Command考类密码");
    click("Command整理");
    EXPECT_EQ(prompts().texts(), QStringList({"记录未定位！", "处理远程数据库时出现错误，可能远程连接线路已断开？"}));
}

// ---- the server refuses everyone but an administrator it holds ----

TEST_F(ExamAdminWindowsTest, TheServerRefusesEveryAdministrativeCallWithoutAnAdministratorsToken) {
    const QString user = userToken();
    ASSERT_EQ(user.size(), 64);
    const char* calls[] = {
        "SELECT count(*) FROM zv_exam_category_rows(?)",
        "SELECT zv_exam_category_add(?, '考试X')",
        "SELECT zv_exam_category_update(?, '考试A', '说明', 'x')",
        "SELECT zv_exam_category_delete(?, '考试A')",
        "SELECT count(*) FROM zv_exam_examinee_rows(?, NULL, false)",
        "SELECT zv_exam_examinee_add(?, '考试A', 'E09')",
        "SELECT zv_exam_examinee_update(?, (SELECT 1), '姓名', 'x')",
        "SELECT zv_exam_examinee_delete(?, 'E01', '考试A')",
        "SELECT count(*) FROM zv_exam_category_clear_batch(?, '考试A', '', 100)",
        // the set, password, score and filter functions the windows call
        "SELECT zv_exam_category_read(?, '考试A')",
        "SELECT zv_exam_count_questions(?, '性质 = ''1''')",
        "SELECT zv_exam_build_set(?, 'E01', '考试A')",
        "SELECT zv_exam_delete_questions(?, 'E01', '考试A')",
        "SELECT count(*) FROM zv_exam_regenerate_passwords(?, '考试A')",
        "SELECT count(*) FROM zv_exam_password_batch(?, '考试A', '', 50, '{}')",
        "SELECT zv_exam_score_examinee(?, 'E01', '考试A')",
        "SELECT zv_exam_rank_category(?, '考试A')",
    };
    const QString before = server("SELECT md5(string_agg(k::text, ',' ORDER BY 主键)) FROM 考生表 k") +
                           server("SELECT md5(string_agg(c::text, ',' ORDER BY 考类)) FROM 考类表 c");
    db::RemoteDb pvn(PgFixture::conninfo());
    for (const char* sql : calls) {
        for (const QString& token : {user, QString(), QStringLiteral("00")}) {
            SCOPED_TRACE(std::string(sql) + " / " + token.left(6).toStdString());
            const db::Rows r = pvn.query(QString::fromUtf8(sql), {token});
            EXPECT_FALSE(r.ok());
        }
    }
    EXPECT_EQ(server("SELECT md5(string_agg(k::text, ',' ORDER BY 主键)) FROM 考生表 k") +
                  server("SELECT md5(string_agg(c::text, ',' ORDER BY 考类)) FROM 考类表 c"),
              before);
    // Categories belong to the top administrator: an administrator below is refused there only.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE zv_admin SET 顶级 = false"));
    const QString admin = adminToken();
    EXPECT_FALSE(pvn.query("SELECT zv_exam_category_add(?, '考试X')", {admin}).ok());
    EXPECT_TRUE(pvn.query("SELECT zv_exam_examinee_add(?, '考试A', 'E09')", {admin}).ok());
    // The grid never receives a password, stored or hashed.
    KvoSqlKu::StartSession(admin);
    QString error;
    const db::Rows rows = KvoExamRoster::ExamineeRows(QString(), false, &error);
    ASSERT_TRUE(rows.ok()) << error.toStdString();
    for (const db::Row& r : rows) EXPECT_EQ(r.value("密码").toString(), "");
}

// The bounds of the two rights on the grid's page and count and on the categories: an
// administrator is held in zv_admin and at level 8 or more in the user's own row, the top one is
// held as 顶级 at level 9; a token past its time is refused before any right is looked at.
TEST_F(ExamAdminWindowsTest, TheRightsHoldTheirBoundsOnTheGridsPagesAndTheCategories) {
    const struct Case {
        const char* id;
        int level;
        const char* held;  // the zv_admin row: "" none, "top" as 顶级, "admin" not
        const char* gridState;  // the page's and the count's SQLSTATE, "" when answered
        const char* categoryState;
    } cases[] = {
        {"AdmLow", 7, "top", "42501", "42501"},
        {"NotHeld", 9, "", "42501", "42501"},
        {"AdmEight", 8, "admin", "", "42501"},
        {"TopEight", 8, "top", "", "42501"},
        {"AdmNine", 9, "admin", "", "42501"},
        {"TopNine", 9, "top", "", ""},
    };
    QString setup;
    for (const Case& c : cases) {
        setup += QStringLiteral("DELETE FROM 用户表 WHERE 用户号 = '%1';"
                                "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('%1', zv_hash_password('Right123'), %2);")
                     .arg(QString::fromUtf8(c.id))
                     .arg(c.level);
        if (*c.held)
            setup += QStringLiteral("INSERT INTO zv_admin (用户号, 顶级) VALUES ('%1', %2);")
                         .arg(QString::fromUtf8(c.id), qstrcmp(c.held, "top") == 0 ? "true" : "false");
    }
    ASSERT_TRUE(PgFixture::adminExec(setup));
    const char* grid[] = {
        "SELECT count(*) FROM zv_exam_examinee_page(?, NULL, false, false, NULL, NULL, NULL, NULL, 0, 10)",
        "SELECT count(*) FROM zv_exam_examinee_page(?, '考试A', true, false, '考试A', 'E01', NULL, NULL, 0, 10)",
        "SELECT zv_exam_examinee_count(?, NULL, false, NULL, NULL)",
    };
    // Deletes a category no one holds: the call answers 0 where it is allowed, and changes nothing.
    const char* category = "SELECT zv_exam_category_delete(?, '考试无')";
    db::RemoteDb pvn(PgFixture::conninfo());
    const auto check = [&](const char* sql, const QString& token, const char* state) {
        SCOPED_TRACE(sql);
        const db::Rows r = pvn.query(QString::fromUtf8(sql), {token});
        EXPECT_EQ(r.ok(), !*state) << r.error().toStdString();
        if (*state) {
            EXPECT_EQ(pvn.lastSqlState(), state);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const QString token = PgFixture::loginToken(QString::fromUtf8(c.id), QStringLiteral("Right123"));
        ASSERT_EQ(token.size(), 64);
        // Twice on the same connection: a right decided once is decided the same way again.
        for (int round = 0; round < 2; ++round) {
            for (const char* sql : grid) check(sql, token, c.gridState);
            check(category, token, c.categoryState);
        }
        // The same token past its time: refused as a lapsed login, whatever the right.
        ASSERT_TRUE(PgFixture::adminExec(
            QStringLiteral("UPDATE zv_session SET 过期 = clock_timestamp() - interval '1 second' WHERE 用户号 = '%1'")
                .arg(QString::fromUtf8(c.id))));
        for (const char* sql : grid) check(sql, token, "28000");
        check(category, token, "28000");
    }
    EXPECT_EQ(server("SELECT count(*) FROM 考类表"), "2");
}

// The sign-in window stays beneath the category window and does not read its lists again
// when it closes: a category added there is offered from the next opening, and the category
// and examinees chosen before stay as they were.
TEST_F(ExamAdminWindowsTest, TheSignInKeepsItsListsWhenTheCategoryWindowCloses) {
    WindowRegistry::Register(QStringLiteral("FrmKsLeibie"), [](QWidget*) {
        // What the category window sends for a new category open for ten days.
        EXPECT_TRUE(KvoExamRoster::AddCategory(QStringLiteral("考试N")));
        EXPECT_TRUE(KvoExamRoster::UpdateCategory(QStringLiteral("考试N"), QStringLiteral("有效日"),
                                                  QDate::currentDate().addDays(10).toString(Qt::ISODate)));
    });
    openWindow<FrmKsDengLu>();
    auto* categories = child<QComboBox>("Combo考类");
    const auto items = [](QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    };
    ASSERT_EQ(items(categories), (QStringList{"考试B", "考试A"}));
    categories->setCurrentIndex(1);
    emit categories->activated(1);
    auto* examinees = child<QComboBox>("Combo考试人");
    const QStringList listed = items(examinees);
    ASSERT_FALSE(listed.isEmpty());
    examinees->setCurrentIndex(0);
    emit examinees->activated(0);
    ASSERT_TRUE(child("Text密码")->isEnabled());
    click("dcBut考类");
    WindowRegistry::Unregister(QStringLiteral("FrmKsLeibie"));
    EXPECT_EQ(items(categories), (QStringList{"考试B", "考试A"}));
    EXPECT_EQ(categories->currentText(), "考试A");
    EXPECT_EQ(items(examinees), listed);
    EXPECT_EQ(examinees->currentIndex(), 0);
    EXPECT_TRUE(child("Text密码")->isEnabled());
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    // The next opening reads the lists again.
    openWindow<FrmKsDengLu>();
    EXPECT_EQ(items(child<QComboBox>("Combo考类")), (QStringList{"考试N", "考试B", "考试A"}));
}

// ---- the examinee window ----

TEST_F(ExamAdminWindowsTest, ExamineeGridListsEveryCategoryAndAddsSanitisedExaminees) {
    openWindow<FrmKsKaoSheng>();
    EXPECT_EQ(window()->windowTitle(), "《Zorvik》-- 设置考生表信息");
    ASSERT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(grid()->gridModel()->columnCount(), 18);
    EXPECT_EQ(QStringList({text(0, "考类") + text(0, "考试人"), text(3, "考类") + text(3, "考试人")}),
              QStringList({"考试AE01", "考试BE01"}));
    auto* combo = child<QComboBox>("Combo考类");
    ASSERT_EQ(combo->count(), 2);

    combo->setCurrentIndex(0);
    type("Text考生", " E 0'4 ");
    click("Command添加考生");
    EXPECT_EQ(child<QLineEdit>("Text考生")->text(), "E04");
    EXPECT_EQ(prompts().last().text, "已经顺利添加该考生ID号！");
    EXPECT_EQ(server("SELECT concat_ws('/', 密码 IS NULL, 考试分钟, 考类排名, 总题数, 考毕否, "
                     "有效日::date - 设置日::date) FROM 考生表 WHERE 考试人 = 'E04'"),
              "t/90/990000/70/f/20");
    // The grid reads the rows again and shows the new examinee as the current row.
    ASSERT_EQ(grid()->rowCount(), 5);
    EXPECT_EQ(text(grid()->currentRow(), "考类") + text(grid()->currentRow(), "考试人"), "考试AE04");
    EXPECT_EQ(position(), QStringLiteral("第 %1 条记录").arg(grid()->currentRow() + 1));
    click("Command添加考生");
    EXPECT_EQ(prompts().last().text, "该考生已经存在，不用重复添加！");
    combo->setCurrentIndex(1);
    click("Command添加考生");
    EXPECT_EQ(prompts().last().text, "已经顺利添加该考生ID号！");
    EXPECT_EQ(grid()->rowCount(), 6);
    EXPECT_EQ(text(grid()->currentRow(), "考类") + text(grid()->currentRow(), "考试人"), "考试BE04");
    type("Text考生", " ' ");
    click("Command添加考生");
    EXPECT_EQ(prompts().last().text, "考生不能为空！");

    // Choosing a category lists it by id; re-read keeps that choice.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    ASSERT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(text(3, "考试人"), "E04");
    click("cmdRefresh");
    EXPECT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(position(), "第 1 条记录");
}

// The server ends the window's pooled connection and the network does not tell the program
// (the relay keeps the server's close from it) until the program speaks again. A read, which the
// program may send twice, runs again on a new connection and the user sees nothing; a write may
// have reached the server, so it is never sent twice and the user gets the network message.
TEST_F(ExamAdminWindowsTest, AReadRunsAgainOnANewConnectionWhenTheServerEndedThePooledOneButAWriteIsNotResent) {
    // Straight to the server's port (past any pooler), from 127.0.0.2, so that the server's
    // sessions of the window are the relay's.
    const QRegularExpressionMatch port = QRegularExpression("\\bport=(\\d+)").match(PgFixture::adminConninfo());
    ASSERT_TRUE(port.hasMatch());
    LoopbackRelay relay("127.0.0.2", "127.0.0.2", port.captured(1).toInt());
    ASSERT_GT(relay.port(), 0);
    KvoBiaoZhun::SetChosenServer(relay.conninfo(PgFixture::conninfo()));
    KvoSqlKu::StartSession(KvoSqlKu::SessionToken(), KvoBiaoZhun::ChosenServer());
    const auto endThePooledSessions = [&relay] {
        relay.loseCurrentQuietly();
        return owner(
                   "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = current_database()"
                   " AND usename = 'pvn' AND host(client_addr) = '127.0.0.2'")
            .toInt();
    };

    openWindow<FrmKsKaoSheng>();
    ASSERT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    ASSERT_EQ(grid()->rowCount(), 4);
    ASSERT_GE(endThePooledSessions(), 1);
    click("cmdRefresh");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    EXPECT_EQ(grid()->rowCount(), 4);
    EXPECT_EQ(text(3, "考试人"), "E01");

    ASSERT_GE(endThePooledSessions(), 1);
    type("Text考生", "E07");
    click("Command添加考生");
    ASSERT_EQ(prompts().count(), 1);
    EXPECT_TRUE(prompts().last().text.startsWith(KvoSqlKu::RemoteErrorText)) << prompts().last().text.toStdString();
    EXPECT_EQ(server("SELECT count(*) FROM 考生表 WHERE 考试人 = 'E07'"), "0");
    // The next call goes through on a new connection.
    click("Command添加考生");
    EXPECT_EQ(prompts().last().text, "已经顺利添加该考生ID号！");
    EXPECT_EQ(server("SELECT count(*) FROM 考生表 WHERE 考试人 = 'E07'"), "1");
}

TEST_F(ExamAdminWindowsTest, HiddenAddButtonOnlySaysItIsNotUsed) {
    auto& w = openWindow<FrmKsKaoSheng>();
    auto* add = w.findChild<QPushButton*>("cmdAdd");
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isVisible());
    add->click();
    EXPECT_EQ(prompts().last().text, "程序中禁止此项，仅留为参考。");
}

TEST_F(ExamAdminWindowsTest, NewPasswordsShowOnceInTheGridAndSignIn) {
    openWindow<FrmKsKaoSheng>();
    grid()->setCurrentRow(0);
    prompts().answer(Answer::Yes);
    click("Command考类密码");
    EXPECT_EQ(prompts().texts(),
              QStringList({"确定要重新生成此考类中全部考生的密码吗？", "已生成该考类 3 个考生的密码！"}));
    db::RemoteDb pvn(PgFixture::conninfo());
    for (const char* e : {"E01", "E02", "E03"}) {
        const QString password = text(rowOf("考试A", e), "密码");
        EXPECT_EQ(password.size(), 6) << e;
        const db::Value ticket =
            pvn.query("SELECT 票据 FROM zv_exam_check('考试A', ?, ?)", {QString::fromUtf8(e), password}).scalar();
        EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_identity(?)", {ticket}).scalar().toInt(), 1);
    }
    EXPECT_EQ(text(rowOf("考试B", "E01"), "密码"), "");
    // A new window has never been told them.
    openWindow<FrmKsKaoSheng>();
    EXPECT_EQ(text(rowOf("考试A", "E01"), "密码"), "");
}

// The server hashes the passwords while the window paints: it tells after each examinee how
// many of the category's are done, and the window's progress follows to the whole.
TEST_F(ExamAdminWindowsTest, NewPasswordsAreMadeOnAWorkerThatReportsEachExaminee) {
    openWindow<FrmKsKaoSheng>();
    grid()->setCurrentRow(0);
    prompts().answer(Answer::Yes);
    QSignalSpy progressed(&LongWork::reports(), &LongWork::Reports::progressed);
    {
        WindowThreadTicks ticks;
        click("Command考类密码");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    EXPECT_EQ(prompts().texts(),
              QStringList({"确定要重新生成此考类中全部考生的密码吗？", "已生成该考类 3 个考生的密码！"}));
    QList<qint64> done;
    for (const QList<QVariant>& r : progressed) {
        EXPECT_EQ(r[2].toLongLong(), 3);
        done << r[1].toLongLong();
    }
    EXPECT_EQ(done, QList<qint64>({1, 2, 3}));
    EXPECT_EQ(text(rowOf("考试A", "E03"), "密码").size(), 6);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A password run broken off by an examinee's row held elsewhere (in its second batch): the
// failure, then how many examinees got their new password; the grid shows theirs, and every
// other examinee keeps the password it had.
TEST_F(ExamAdminWindowsTest, ABrokenPasswordRunSaysWhatItWroteAndTheRestKeepTheirs) {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 考生表 (考类, 考试人, 有效日, 密码) SELECT '考试A', 'F' || lpad(g::text, 2, '0'), "
        "now() + interval '10 days', zv_exam_hash('111111') FROM generate_series(1, 60) g"));
    openWindow<FrmKsKaoSheng>();
    grid()->setCurrentRow(rowOf("考试A", "E01"));
    db::RemoteDb holder(PgFixture::adminConninfo());
    ASSERT_TRUE(holder.begin());
    ASSERT_EQ(holder.query("SELECT 1 FROM 考生表 WHERE 考类 = '考试A' AND 考试人 = 'F60' FOR UPDATE").size(), 1u);
    prompts().answer(Answer::Yes);
    click("Command考类密码");
    holder.rollback();
    // E01 .. E03, F01 .. F60: the first batch of 50 (to F47) is written, the second is not.
    const QStringList texts = prompts().texts();
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[1].contains("服务器忙")) << texts[1].toStdString();
    EXPECT_EQ(texts[2], "已生成该考类 50 个考生的密码！\r\n\r\n其余考生的原有密码不变。");
    EXPECT_EQ(text(rowOf("考试A", "F47"), "密码").size(), 6);
    EXPECT_EQ(text(rowOf("考试A", "F48"), "密码"), "");
    EXPECT_EQ(server("SELECT count(*) FROM 考生表 WHERE 考类 = '考试A' AND 考试人 >= 'F48' AND 密码 = crypt('111111', 密码)"),
              "13");
    db::RemoteDb pvn(PgFixture::conninfo());
    const QString password = text(rowOf("考试A", "F47"), "密码");
    const db::Value ticket =
        pvn.query("SELECT 票据 FROM zv_exam_check('考试A', 'F47', ?)", {password}).scalar();
    EXPECT_EQ(pvn.query("SELECT 结果 FROM zv_exam_identity(?)", {ticket}).scalar().toInt(), 1);
}

// A delete of all the category's sets broken off by an examinee's row held elsewhere (in its
// second batch of 100), run on a worker while the window paints: the failure, then how many
// examinees lost their sets; the grid shows their rows started afresh, and every other examinee
// keeps its set and its row.
TEST_F(ExamAdminWindowsTest, ABrokenSetsDeleteSaysWhatItDeletedAndTheRestKeepTheirs) {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 考生表 (考类, 考试人, 有效日) SELECT '考试A', 'F' || lpad(g::text, 3, '0'), "
        "now() + interval '10 days' FROM generate_series(1, 150) g;"
        "INSERT INTO 考题库 (考类, 考试人, 顺序号) SELECT '考试A', 考试人, n FROM 考生表, generate_series(1, 2) n "
        "WHERE 考类 = '考试A'"));
    openWindow<FrmKsKaoSheng>();
    grid()->setCurrentRow(rowOf("考试A", "E01"));
    db::RemoteDb holder(PgFixture::adminConninfo());
    ASSERT_TRUE(holder.begin());
    ASSERT_EQ(holder.query("SELECT 1 FROM 考生表 WHERE 考类 = '考试A' AND 考试人 = 'F150' FOR UPDATE").size(), 1u);
    prompts().answer(Answer::Yes);
    {
        WindowThreadTicks ticks;
        click("Command删除");
        EXPECT_TRUE(ticks.windowTurnedDuringWork());
        EXPECT_EQ(ticks.windowThreadReports(), 0);
    }
    holder.rollback();
    // E01 .. E03, F001 .. F150: the first batch (to F097) is deleted, the second is not.
    const QStringList texts = prompts().texts();
    ASSERT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts[1].startsWith("删除【考题库】数据时出现错误，可能远程连接线路已断开？\r\n\r\n")) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains("服务器忙")) << texts[1].toStdString();
    EXPECT_EQ(texts[2], "已删除该考类 100 个考生的试题集！\r\n\r\n其余考生的试题集不变。");
    EXPECT_EQ(text(rowOf("考试A", "F097"), "有效日"), "2010-01-01");
    EXPECT_NE(text(rowOf("考试A", "F098"), "有效日"), "2010-01-01");
    EXPECT_EQ(server("SELECT count(*) FROM 考题库 WHERE 考类 = '考试A' AND 考试人 < 'F098'"), "0");
    EXPECT_EQ(server("SELECT count(*) FROM 考题库 WHERE 考类 = '考试A' AND 考试人 >= 'F098'"), "106");
    EXPECT_EQ(server("SELECT count(*) FROM 考生表 WHERE 考类 = '考试A' AND 有效日 = '2010-01-01'"), "100");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ExamAdminWindowsTest, QuestionSetsAreBuiltDeletedScoredAndRanked) {
    openWindow<FrmKsKaoSheng>();
    grid()->setCurrentRow(rowOf("考试A", "E02"));
    prompts().answer(Answer::Yes);
    click("Command考生");
    EXPECT_EQ(prompts().texts()[0],
              "确定要生成单个考生[ E02 ] 、考类[ 考试A ] 的试题集吗？\r\n\r\n"
              "注意：这将删除以前的远程考试数据，生成新的试题集。");
    EXPECT_EQ(prompts().last().text, "已成功生成该考生的 12 道试题！");
    EXPECT_EQ(server("SELECT count(*) FROM 考题库 WHERE 考试人 = 'E02' AND 考类 = '考试A'"), "12");
    EXPECT_EQ(text(rowOf("考试A", "E02"), "总题数"), "12");

    prompts().clear();
    prompts().answer(Answer::Yes);
    click("Command整理");
    EXPECT_EQ(prompts().last().text, "已成功生成 3 个考生的共 36 道试题！");
    EXPECT_EQ(server("SELECT count(*) FROM 考题库 WHERE 考类 = '考试A'"), "36");

    // E03 answers right and fast, E01 answers nothing: scoring and ranking put E03 first.
    ASSERT_TRUE(
        PgFixture::adminExec("UPDATE 考题库 SET 考试回答 = 正确答案, 考试得分 = 得分数 WHERE 考试人 = 'E03';"
                             "UPDATE 考生表 SET 已用分钟 = 5 WHERE 考试人 = 'E03';"));
    prompts().clear();
    click("Command成绩");
    EXPECT_EQ(prompts().texts(), QStringList{"已顺利完成：[考试A]考类下所有考生的成绩整理任务。"});
    // The ranks are kept apart from the examinees' rows, which the examinees' own calls lock.
    EXPECT_EQ(
        server("SELECT zv_exam_rank_of(k) || '/' || 百分分 FROM 考生表 k WHERE 考试人 = 'E03' AND 考类 = '考试A'"),
        "1/100");
    click("Command考类排名");
    ASSERT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(text(0, "考试人"), "E03");
    EXPECT_EQ(text(0, "考类排名"), "1");

    prompts().clear();
    prompts().answer(Answer::Yes);
    click("Command删除");
    EXPECT_EQ(prompts().last().text, "已成功删除[此考类下所有考生]的试题集！ 数据自动刷新。");
    EXPECT_EQ(server("SELECT count(*) FROM 考题库 WHERE 考类 = '考试A'"), "0");
    EXPECT_EQ(text(0, "有效日"), "2010-01-01");
    EXPECT_EQ(text(0, "考类排名"), "990000");
    EXPECT_EQ(server("SELECT count(*) FROM zv_exam_examinees('考试A')"), "0");
}

TEST_F(ExamAdminWindowsTest, BatchFailuresAreCountedAndNeverReportedAsSuccess) {
    // The category's filter is empty: the server refuses every set.
    ASSERT_TRUE(PgFixture::adminExec("UPDATE 考类表 SET 条件串 = '' WHERE 考类 = '考试A'"));
    openWindow<FrmKsKaoSheng>();
    grid()->setCurrentRow(0);
    prompts().answer(Answer::Yes);
    click("Command整理");
    const QString last = prompts().last().text;
    EXPECT_TRUE(last.startsWith("处理远程数据库时出现错误，可能远程连接线路已断开？")) << last.toStdString();
    EXPECT_TRUE(last.contains("已成功生成 0 个考生的共 0 道试题！"));
    EXPECT_TRUE(last.contains("另有 3 个考生的试题集未能生成。"));
    EXPECT_FALSE(last.contains("-"));

    // The window believes in its administrator, the server does not: nothing is reported as done.
    KvoSqlKu::StartSession(userToken());
    const struct {
        const char* button;
        const char* closing;
    } cases[] = {
        {"Command考类密码", "未能生成该考类考生的密码，原有密码不变！"},
        {"Command删除", "删除【考题库】数据时出现错误，可能远程连接线路已断开？"},
        {"Command成绩", "程序出错了？"},
        {"cmdDelete", "删除此人的考类试题集时，出现错误！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        prompts().clear();
        prompts().answer(Answer::Yes);
        click(c.button);
        ASSERT_GE(prompts().count(), 1);
        EXPECT_TRUE(prompts().last().text.startsWith(QString::fromUtf8(c.closing)))
            << prompts().last().text.toStdString();
    }
    EXPECT_EQ(server("SELECT count(*) FROM 考生表"), "4");
    EXPECT_EQ(grid()->rowCount(), 4);
}

TEST_F(ExamAdminWindowsTest, DeletingAnExamineeTakesTheRowAndTheSetTogether) {
    ASSERT_EQ(owner("SELECT zv_exam_build_set(?, 'E02', '考试A')", {KvoSqlKu::SessionToken()}).toInt(), 12);
    openWindow<FrmKsKaoSheng>();
    const int row = rowOf("考试A", "E02");
    grid()->setCurrentRow(row);
    prompts().answer(Answer::No);
    click("cmdDelete");
    EXPECT_EQ(prompts().last().text, "确信要删除你选中的[ E02 ]考生在该考类下的信息及相关试题集吗？");
    EXPECT_EQ(prompts().last().title, "请谨慎操作！");
    EXPECT_EQ(server("SELECT count(*) FROM 考生表"), "4");

    prompts().answer(Answer::Yes);
    click("cmdDelete");
    EXPECT_EQ(prompts().last().text, "已成功删除此人的考类试题集！");
    EXPECT_EQ(server("SELECT count(*) FROM 考生表 WHERE 考试人 = 'E02'"), "0");
    EXPECT_EQ(server("SELECT count(*) FROM 考题库 WHERE 考试人 = 'E02'"), "0");
    EXPECT_EQ(grid()->rowCount(), 3);
    EXPECT_EQ(text(grid()->currentRow(), "考试人"), "E03");
    EXPECT_EQ(position(), QStringLiteral("第 %1 条记录").arg(row + 1));

    // The row deleted underneath by someone else: refused, and nothing else goes.
    ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 考生表 WHERE 考试人 = 'E03' AND 考类 = '考试A'"));
    prompts().answer(Answer::Yes);
    click("cmdDelete");
    EXPECT_TRUE(prompts().last().text.startsWith("删除此人的考类试题集时，出现错误！"));
    EXPECT_EQ(grid()->rowCount(), 3);
}

TEST_F(ExamAdminWindowsTest, ExamineeEditsTheServerRefusesKeepTheStoredValue) {
    openWindow<FrmKsKaoSheng>();
    const int row = rowOf("考试A", "E01");
    editCell(row, "姓名", "李四");
    EXPECT_EQ(server("SELECT 姓名 FROM 考生表 WHERE 考试人 = 'E01' AND 考类 = '考试A'"), "李四");
    prompts().clear();
    editCell(row, "考试分钟", "abc");
    ASSERT_EQ(prompts().count(), 1);
    EXPECT_EQ(text(row, "考试分钟"),
              server("SELECT coalesce(考试分钟::text, '') FROM 考生表 WHERE 考试人 = 'E01' AND 考类 = '考试A'"));
    // The same id twice in one category is refused by the table's key.
    prompts().clear();
    editCell(row, "考试人", "E02");
    ASSERT_EQ(prompts().count(), 1);
    EXPECT_EQ(text(row, "考试人"), "E01");
    EXPECT_TRUE(grid()->isColumnLocked(0));
    EXPECT_TRUE(grid()->isColumnLocked(3));
}

TEST_F(ExamAdminWindowsTest, PrintingTheWindowPutsTheExamineesRowsIntoThePdf) {
    QTemporaryDir dir;
    PrintWindow::OutputFile = dir.filePath("page.pdf");
    // pdftotext loses digits that follow Latin letters in the CJK font (E01 reads "E"), though the
    // page shows them: ids of letters only, or of digits only.
    ASSERT_TRUE(PgFixture::adminExec(
        "UPDATE 考生表 SET 考试人 = 'ZHANG', 姓名 = '张三' WHERE 考试人 = 'E01' AND 考类 = '考试A';"
        "UPDATE 考生表 SET 考试人 = 'LISI', 部门 = '财务部' WHERE 考试人 = 'E02';"
        "UPDATE 考生表 SET 考试人 = '12345' WHERE 考试人 = 'E03';"));
    auto& w = openWindow<FrmKsKaoSheng>();
    w.resize(1280, 760);
    click("dcButPrint");
    EXPECT_TRUE(prompts().texts().isEmpty());
    QProcess pdftotext;
    pdftotext.start("pdftotext", {PrintWindow::OutputFile, "-"});
    ASSERT_TRUE(pdftotext.waitForFinished(20000));
    const QString printed = QString::fromUtf8(pdftotext.readAllStandardOutput());
    for (const char* want : {"ZHANG", "张三", "LISI", "财务部", "12345", "考试A", "考试B"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(want))) << want << "\n" << printed.toStdString();

    PrintWindow::OutputFile = dir.filePath("no-such-folder/page.pdf");
    click("dcButPrint");
    EXPECT_EQ(prompts().texts(), QStringList{"打印当前屏幕时，出现异常！请检查打印机状态？"});
}

TEST_F(ExamAdminWindowsTest, SignInWindowOpensTheDoorsOfBothWindows) {
    RegisterExamWindows();
    openWindow<FrmKsDengLu>();
    EXPECT_TRUE(child<QPushButton>("dcBut考类")->isEnabled());
    EXPECT_TRUE(child<QPushButton>("dcBut考生")->isEnabled());
    EXPECT_NE(child<QPushButton>("dcBut考类")->toolTip(), "尚未提供");
}

// The sign-in window and both grid windows open their connection through the long-work door
// while they are built: their own first reads take that one (the pool holds one connection, not
// one opened ahead beside one of the window's), and so does the next click.
TEST_F(ExamAdminWindowsTest, TheSignInAndGridWindowsOpenTheirConnectionAheadAndTheNextClickTakesIt) {
    const auto newestBackend = [] {
        return server("SELECT coalesce(max(backend_start)::text, '') FROM pg_stat_activity WHERE usename = 'pvn'");
    };
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void()> click;
    };
    const Case cases[] = {
        {"sign-in", [this] { openWindow<FrmKsDengLu>(); },
         [this] {
             auto* combo = child<QComboBox>("Combo考类");
             const int b = combo->findText("考试B");
             ASSERT_GE(b, 0);
             combo->setCurrentIndex(b);
             emit combo->activated(b);
             EXPECT_GT(child<QComboBox>("Combo考试人")->count(), 0);
         }},
        {"examinees", [this] { openWindow<FrmKsKaoSheng>(); }, [this] { click("cmdRefresh"); }},
        {"categories", [this] { openWindow<FrmKsLeibie>(); },
         [this] {
             grid()->setCurrentRow(1);  // 考试B
             click("Command测试");
             EXPECT_FALSE(prompts().texts().isEmpty());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db::RemotePool::shared().clear();
        c.open();
        ASSERT_TRUE(LongWork::Pool().waitForDone(30000));
        EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
        // (Counted before the owner's look at the server adds its own connection to the pool.)
        EXPECT_EQ(db::RemotePool::shared().idleCount(), 1);
        ASSERT_FALSE(newestBackend().isEmpty());  // the server sees the program's connection
        // The program's own connections, not the server's newest (other test programs connect as
        // the same login meanwhile): a click that opened one of its own would give it back beside
        // the one opened ahead.
        const int idle = db::RemotePool::shared().idleCount();
        c.click();
        EXPECT_EQ(db::RemotePool::shared().idleCount(), idle);
    }
}

// ---- the examinee grid on a roster of many pages ----

// Examinees beyond the grid's pages: 考试A gets 700 more, whose ranks tie, some never set, and
// whose minutes are sometimes missing; 考试B 300 more.
void FillLongRoster() {
    ASSERT_TRUE(PgFixture::adminExec(
        "INSERT INTO 考生表 (考类, 考试人, 姓名, 考类排名, 已用分钟) "
        "SELECT '考试A', 'P' || lpad(i::text, 4, '0'), 'n' || i, CASE WHEN i % 7 = 0 THEN NULL ELSE i % 50 END, "
        "       CASE WHEN i % 5 = 0 THEN NULL ELSE (i * 37) % 90 END FROM generate_series(1, 700) i;"
        "INSERT INTO 考生表 (考类, 考试人, 考类排名, 已用分钟) "
        "SELECT '考试B', 'Q' || lpad(i::text, 4, '0'), i % 3, i % 4 FROM generate_series(1, 300) i;"
        // A rank of the ranking's own table stands for the row's.
        "INSERT INTO zv_exam_rank (考生主键, 考类排名) SELECT 主键, 3 FROM 考生表 WHERE 考试人 IN ('P0011', 'P0012');"));
}

// The rows of a view as the server's own function orders them, "category/id" each.
QStringList ServerOrder(const QString& category, bool byRank) {
    db::RemoteDb pvn(PgFixture::conninfo());
    const db::Rows rows = pvn.query("SELECT 考类, 考试人 FROM zv_exam_examinee_rows(?, ?, ?)",
                                    {KvoSqlKu::SessionToken(), category.isEmpty() ? db::Value() : category, byRank});
    QStringList out;
    for (const db::Row& r : rows) out << r.at(0).toString() + "/" + r.at(1).toString();
    return out;
}

// The pages the grid asks for, counted, over the real server's pages.
class CountedPages final : public db::PagedRows {
public:
    explicit CountedPages(std::shared_ptr<db::PagedRows> rows) : m_rows(std::move(rows)) {}
    qint64 count(QString* error) override { return m_rows->count(error); }
    db::Rows page(const db::Row* from, bool backward, qint64 skip, int limit) override {
        ++pages;
        return m_rows->page(from, backward, skip, limit);
    }
    bool sameRow(const db::Row& a, const db::Row& b) const override { return m_rows->sameRow(a, b); }
    bool position(const db::Row& row, qint64& before, QString* error) override {
        return m_rows->position(row, before, error);
    }
    int pages = 0;

private:
    std::shared_ptr<db::PagedRows> m_rows;
};

// Every examinee of the long roster in a bare grid of category and id, over counted pages,
// shown; null when the roster is not all there.
std::shared_ptr<CountedPages> ShowCountedRoster(DataGrid& g) {
    auto counted = std::make_shared<CountedPages>(KvoExamRoster::ExamineePages(QString(), false));
    QString error;
    const qint64 total = counted->count(&error);
    EXPECT_EQ(total, 1004) << error.toStdString();
    if (total != 1004) return nullptr;
    g.setColumns({{"考类", "考类"}, {"考类", "考类"}, {"考试人", "考试人"}});
    g.resize(600, 400);
    g.setPages(counted, total);
    g.show();
    return counted;
}

QStringList ShownOrder(DataGrid* g, const QList<int>& rows) {
    QStringList out;
    for (int r : rows) out << g->cellText(r, 1) + "/" + g->cellText(r, 2);
    return out;
}

QList<int> Upwards(int n) {
    QList<int> rows;
    for (int r = n - 1; r >= 0; --r) rows << r;
    return rows;
}

QList<int> Downwards(int n) {
    QList<int> rows;
    for (int r = 0; r < n; ++r) rows << r;
    return rows;
}

TEST_F(ExamAdminWindowsTest, TheExamineeGridPagesForwardsAndBackwardsInTheServersOrder) {
    FillLongRoster();
    openWindow<FrmKsKaoSheng>();
    ASSERT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    const QStringList all = ServerOrder(QString(), false);
    ASSERT_EQ(all.size(), 1004);
    ASSERT_EQ(grid()->rowCount(), 1004);
    EXPECT_EQ(ShownOrder(grid(), Downwards(1004)), all);
    // Read again from the last row upwards, and from a row in the middle both ways.
    click("cmdRefresh");
    QStringList upwards = ShownOrder(grid(), Upwards(1004));
    std::reverse(upwards.begin(), upwards.end());
    EXPECT_EQ(upwards, all);
    click("cmdRefresh");
    EXPECT_EQ(ShownOrder(grid(), {517, 518, 300, 299, 760, 1003, 0}),
              QStringList({all[517], all[518], all[300], all[299], all[760], all[1003], all[0]}));

    // A category chosen: its rows by id; the rank view of the current row's category.
    auto* combo = child<QComboBox>("Combo考类");
    const int b = combo->findText("考试B");
    combo->setCurrentIndex(b);
    emit combo->activated(b);
    ASSERT_EQ(grid()->rowCount(), 301);
    upwards = ShownOrder(grid(), Upwards(301));
    std::reverse(upwards.begin(), upwards.end());
    EXPECT_EQ(upwards, ServerOrder("考试B", false));
    grid()->setCurrentRow(200);
    click("Command考类排名");
    const QStringList rankedB = ServerOrder("考试B", true);
    ASSERT_EQ(grid()->rowCount(), 301);
    EXPECT_EQ(ShownOrder(grid(), Downwards(301)), rankedB);
    const int a = combo->findText("考试A");
    combo->setCurrentIndex(a);
    emit combo->activated(a);
    grid()->setCurrentRow(650);
    EXPECT_EQ(grid()->cellText(1), "考试A");
    click("Command考类排名");
    const QStringList rankedA = ServerOrder("考试A", true);
    ASSERT_EQ(grid()->rowCount(), 703);
    EXPECT_EQ(ShownOrder(grid(), Downwards(703)), rankedA);
    click("cmdRefresh");
    upwards = ShownOrder(grid(), Upwards(703));
    std::reverse(upwards.begin(), upwards.end());
    EXPECT_EQ(upwards, rankedA);
    // Never-ranked rows come last, and the ranking's own rank stands for the row's.
    EXPECT_LT(rankedA.indexOf("考试A/P0011"), rankedA.indexOf("考试A/P0004"));
    EXPECT_EQ(grid()->cellText(rankedA.indexOf("考试A/P0011"), 15), "3");
    EXPECT_EQ(grid()->cellText(702, 15), "");
}

TEST_F(ExamAdminWindowsTest, AnInPlaceEditOnALaterPageIsWrittenToItsRow) {
    FillLongRoster();
    openWindow<FrmKsKaoSheng>();
    const int row = 640;
    grid()->setCurrentRow(row);
    const QString examinee = text(row, "考试人");
    const QString category = text(row, "考类");
    ASSERT_FALSE(examinee.isEmpty());
    editCell(row, "姓名", "王五");
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    EXPECT_EQ(server("SELECT 姓名 FROM 考生表 WHERE 考类 = ? AND 考试人 = ?", {category, examinee}), "王五");
    EXPECT_EQ(server("SELECT count(*) FROM 考生表 WHERE 姓名 = '王五'"), "1");
    EXPECT_EQ(text(row, "姓名"), "王五");
    // Read again from the server, that row shows what was written.
    click("cmdRefresh");
    EXPECT_EQ(text(0, "考试人"), "E01");
    EXPECT_EQ(text(row, "考试人"), examinee);
    EXPECT_EQ(text(row, "姓名"), "王五");
    // The batch buttons read the current row of a later page too.
    grid()->setCurrentRow(row);
    prompts().answer(Answer::No);
    click("Command考生");
    EXPECT_EQ(prompts().last().text, QStringLiteral("确定要生成单个考生[ ") + examinee + QStringLiteral(" ] 、考类[ ") +
                                         category + QStringLiteral(" ] 的试题集吗？") + TextConstants::TwoLineBreaks +
                                         QStringLiteral("注意：这将删除以前的远程考试数据，生成新的试题集。"));
}

QList<int> Span(int from, int to) {  // from..to, either way
    QList<int> rows;
    for (int r = from;; r += from <= to ? 1 : -1) {
        rows << r;
        if (r == to) break;
    }
    return rows;
}

// The grid stands as it was read, as a static recordset: an edit in place moves no row and loses
// none, whatever column it changes, until the grid is read again. Each ordering column of the
// views is edited on a page's last row (forwards: row 199, the last of the first page;
// backwards: the first of the page read back from the end), and the rows are walked both ways
// past the rows at hand: through jumps that drop them, and pages read again on each side of the
// edited row, from its place and from where the server puts it now.
TEST_F(ExamAdminWindowsTest, AnEditOfAnOrderingColumnMovesAndLosesNoRowUntilTheGridIsRead) {
    FillLongRoster();
    // Rows are counted from the end where negative (-1: the last); a walk is spans of them.
    using Spans = QList<QPair<int, int>>;
    struct Case {
        const char* name;
        QString category;  // empty: all examinees by category and id
        bool byRank;
        QList<int> first;  // rows read before the edit
        int row;
        QString field, typed;
        Spans walk;
    };
    const Case cases[] = {
        {"id to the end of its category, down", "", false, {}, 199, "考试人", "P9999", {{0, -1}}},
        {"category, a jump to the end and up", "", false, {}, 199, "考类", "考试B", {{-1, 0}}},
        {"id from the end to the start of its category, up and down", "", false, {-1}, -200, "考试人", "A0000",
         {{-1, 0}, {0, -1}}},
        {"id to the start, a jump into the middle, down and up", "", false, {}, 199, "考试人", "A0000",
         {{600, -1}, {599, 0}}},
        {"category out of the view, a jump to the end and up", "考试A", false, {}, 199, "考类", "考试B", {{-1, 0}}},
        {"rank to the top, down", "考试A", true, {}, 199, "考类排名", "0", {{0, -1}}},
        {"rank to the bottom, a jump into the middle, up and down", "考试A", true, {}, 199, "考类排名", "999999",
         {{450, 0}, {451, -1}}},
        {"minutes from the end, up", "考试A", true, {-1}, -200, "已用分钟", "0", {{-1, 0}}},
        {"minutes to the end of the rank, a jump to the end and up", "考试A", true, {}, 199, "已用分钟", "9999",
         {{-1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A roster as the server holds it now, the view shown afresh.
        openWindow<FrmKsKaoSheng>();
        if (!c.category.isEmpty()) {
            auto* combo = child<QComboBox>("Combo考类");
            const int at = combo->findText(c.category);
            combo->setCurrentIndex(at);
            emit combo->activated(at);
            if (c.byRank) click("Command考类排名");
        }
        QStringList expected = ServerOrder(c.category, c.byRank);
        const int n = expected.size();
        ASSERT_EQ(grid()->rowCount(), n);
        const auto at = [n](int r) { return r < 0 ? n + r : r; };
        for (int r : c.first) grid()->cellText(at(r), 0);
        const int row = at(c.row);
        const QString key = text(row, "主键");
        ASSERT_EQ(ShownOrder(grid(), {row}), QStringList({expected[row]}));
        editCell(row, c.field, c.typed);
        ASSERT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
        ASSERT_EQ(server("SELECT " + c.field + " FROM 考生表 WHERE 主键 = ?", {key.toLongLong()}), c.typed);
        if (c.field == "考类") expected[row] = c.typed + "/" + expected[row].section('/', 1);
        if (c.field == "考试人") expected[row] = expected[row].section('/', 0, 0) + "/" + c.typed;
        QList<int> walk;
        for (const auto& [from, to] : c.walk) walk += Span(at(from), at(to));
        QStringList want;
        for (int r : walk) want << expected[r];
        EXPECT_EQ(ShownOrder(grid(), walk), want);
        EXPECT_EQ(grid()->rowCount(), n);
        EXPECT_EQ(text(row, c.field), c.typed);
        EXPECT_EQ(text(row, "主键"), key);
        // Read again, the grid shows the server's order, the edited row where it now stands.
        click("cmdRefresh");
        const QStringList now = ServerOrder(c.category, c.byRank);
        QStringList up;
        for (int r = now.size() - 1; r >= 0; --r) up << now[r];
        EXPECT_EQ(ShownOrder(grid(), Span(now.size() - 1, 0)), up);
    }
}

// The grid reads a page for what it shows, never the roster: one page to open, one for a jump,
// and a walk through every row reads each page once.
TEST_F(ExamAdminWindowsTest, TheGridReadsThePagesItShowsAndNoMore) {
    FillLongRoster();
    DataGrid g;
    const std::shared_ptr<CountedPages> counted = ShowCountedRoster(g);
    ASSERT_TRUE(counted);
    const qint64 total = g.rowCount();
    QCoreApplication::processEvents();
    EXPECT_FALSE(g.cellText(10, 2).isEmpty());
    EXPECT_EQ(counted->pages, 1);
    EXPECT_EQ(g.cellText(900, 2), ServerOrder(QString(), false)[900].section('/', 1));
    EXPECT_EQ(counted->pages, 2);
    counted->pages = 0;
    for (int r = 0; r < total; ++r) ASSERT_FALSE(g.cellText(r, 2).isEmpty()) << r;
    EXPECT_LE(counted->pages, 7);  // 1004 rows of 200 a page, from wherever the jump left them
    counted->pages = 0;
    for (int r = static_cast<int>(total) - 1; r >= 0; --r) ASSERT_FALSE(g.cellText(r, 2).isEmpty()) << r;
    EXPECT_EQ(counted->pages, 0);  // all of them are kept
}

// Painting never waits for the server: a row scrolled to before its page is at hand paints
// empty while the page is read in the background, then the page comes and is painted; the
// window's own reads (the current row, a cell a button reads) take it as it is.
TEST_F(ExamAdminWindowsTest, TheGridPaintsRowsNotAtHandEmptyAndReadsTheirPageInTheBackground) {
    FillLongRoster();
    const QStringList all = ServerOrder(QString(), false);
    DataGrid g;
    const std::shared_ptr<CountedPages> counted = ShowCountedRoster(g);
    ASSERT_TRUE(counted);
    ASSERT_EQ(counted->pages, 1);  // the first row became current: its page was read
    const QModelIndex far = g.gridModel()->index(900, 2);
    g.scrollTo(far, QAbstractItemView::PositionAtTop);
    ASSERT_FALSE(g.viewport()->grab().isNull());
    EXPECT_EQ(g.gridModel()->data(far, Qt::DisplayRole).toString(), "");
    ASSERT_TRUE(LongWork::Pool().waitForDone(30000));
    EXPECT_EQ(counted->pages, 2);  // one page for what was painted, however many rows it showed
    QSignalSpy painted(g.gridModel(), &QAbstractItemModel::dataChanged);
    QCoreApplication::processEvents();
    EXPECT_FALSE(painted.isEmpty());
    EXPECT_EQ(g.gridModel()->data(far, Qt::DisplayRole).toString(), all[900].section('/', 1));
    EXPECT_EQ(counted->pages, 2);
    // A page on its way is taken by the window's own read rather than read twice.
    const QModelIndex first = g.gridModel()->index(0, 2);
    g.scrollTo(first, QAbstractItemView::PositionAtTop);
    ASSERT_FALSE(g.viewport()->grab().isNull());
    EXPECT_EQ(g.cellText(5, 2), all[5].section('/', 1));
    ASSERT_TRUE(LongWork::Pool().waitForDone(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(counted->pages, 3);
    EXPECT_EQ(g.gridModel()->data(first, Qt::DisplayRole).toString(), all[0].section('/', 1));
}

// The window shows its first page without waiting for the count: the grid's rows are that
// page's until the count, read in the background, is taken in by the window's thread (so before
// any event is handled they are the page's, however fast the server counts); then they are the
// roster's. A view of fewer rows than a page is never counted.
TEST_F(ExamAdminWindowsTest, TheExamineeWindowShowsItsFirstPageBeforeTheCountAndTakesTheTotalWhenItComes) {
    openWindow<FrmKsKaoSheng>();
    EXPECT_FALSE(grid()->pagedModel()->isCounting());
    EXPECT_EQ(grid()->gridModel()->rowCount(), 4);

    FillLongRoster();
    const QStringList all = ServerOrder(QString(), false);
    ASSERT_EQ(all.size(), 1004);
    openWindow<FrmKsKaoSheng>();
    PagedGridModel* model = grid()->pagedModel();
    QSignalSpy counted(model, &PagedGridModel::counted);
    ASSERT_TRUE(model->isCounting());
    ASSERT_EQ(model->rowCount(), 200);
    QStringList shown;
    for (int r = 0; r < 200; ++r)
        shown << model->data(model->index(r, 1), Qt::DisplayRole).toString() + "/" +
                     model->data(model->index(r, 2), Qt::DisplayRole).toString();
    EXPECT_EQ(shown, all.mid(0, 200));
    EXPECT_EQ(position(), "第 1 条记录");
    ASSERT_FALSE(window()->grab().isNull());
    EXPECT_TRUE(counted.isEmpty());

    ASSERT_TRUE(LongWork::Pool().waitForDone(30000));
    QCoreApplication::processEvents();
    ASSERT_EQ(counted.size(), 1);
    EXPECT_EQ(counted.at(0).at(0).toLongLong(), 1004);
    EXPECT_FALSE(model->isCounting());
    EXPECT_EQ(model->rowCount(), 1004);
    EXPECT_EQ(ShownOrder(grid(), {1003, 600}), QStringList({all[1003], all[600]}));
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();

    // The window's own read past the first page (here the count of the grid) takes the count
    // on its way rather than a provisional number.
    click("cmdRefresh");
    ASSERT_TRUE(model->isCounting());
    EXPECT_EQ(grid()->rowCount(), 1004);
    EXPECT_FALSE(model->isCounting());
}

// A count the grid waits for in the background, held back until the test lets it go; calls
// counted. The server is asked once the count is let go (it sees what changed meanwhile), or,
// readFirst, at once, the answer then held (a count from before a change); the count may be
// made to fail.
class HeldCount final : public db::PagedRows {
public:
    explicit HeldCount(std::shared_ptr<db::PagedRows> rows) : m_rows(std::move(rows)) {}
    qint64 count(QString* error) override {
        ++counts;
        qint64 n = -1;
        if (readFirst) {
            n = m_rows->count(error);
            m_asked.release();
        }
        m_gate.acquire();
        if (fails) {
            if (error) *error = "计数失败";
            return -1;
        }
        return readFirst ? n : m_rows->count(error);
    }
    db::Rows page(const db::Row* from, bool backward, qint64 skip, int limit) override {
        return m_rows->page(from, backward, skip, limit);
    }
    bool sameRow(const db::Row& a, const db::Row& b) const override { return m_rows->sameRow(a, b); }
    bool position(const db::Row& row, qint64& before, QString* error) override {
        return m_rows->position(row, before, error);
    }
    // Lets every count held, and every count to come, through.
    void release() { m_gate.release(1000); }
    // Waits until a count (readFirst) has asked the server.
    void awaitAsked() { m_asked.acquire(); }
    std::atomic<int> counts{0};
    std::atomic<bool> fails{false};
    std::atomic<bool> readFirst{false};

private:
    std::shared_ptr<db::PagedRows> m_rows;
    QSemaphore m_gate, m_asked;
};

// Lets the held count go when it goes (a count held keeps its source alive: the source cannot
// let it go itself).
struct Releasing {
    std::shared_ptr<HeldCount> held;
    ~Releasing() { held->release(); }
};

// Rows of category and id over a held count, shown.
std::shared_ptr<HeldCount> ShowHeldRoster(DataGrid& g, const QString& category = QString(), bool readFirst = false) {
    auto held = std::make_shared<HeldCount>(KvoExamRoster::ExamineePages(category, false));
    held->readFirst = readFirst;
    g.setColumns({{"考类", "考类"}, {"考类", "考类"}, {"考试人", "考试人"}});
    g.resize(600, 400);
    QString error;
    EXPECT_TRUE(g.setPages(held, &error)) << error.toStdString();
    g.show();
    return held;
}

void TakeCountIn() {
    ASSERT_TRUE(LongWork::Pool().waitForDone(30000));
    QCoreApplication::processEvents();
}

// While the count is held back the grid paints the first page; the count that comes grows the
// grid, shrinks it when rows went meanwhile, is read again when the window removed a row while
// it was on its way, and a count that fails is said once and leaves the rows read.
TEST_F(ExamAdminWindowsTest, TheGridPaintsItsFirstPageWhileTheCountIsHeldBackAndSettlesOnTheCount) {
    FillLongRoster();
    const QStringList all = ServerOrder(QString(), false);
    {
        SCOPED_TRACE("grows");
        DataGrid g;
        const std::shared_ptr<HeldCount> held = ShowHeldRoster(g);
        const Releasing releasing{held};
        ASSERT_FALSE(g.viewport()->grab().isNull());
        const QModelIndex first = g.gridModel()->index(0, 2), last = g.gridModel()->index(199, 2);
        EXPECT_EQ(g.gridModel()->data(first, Qt::DisplayRole).toString(), all[0].section('/', 1));
        EXPECT_EQ(g.gridModel()->data(last, Qt::DisplayRole).toString(), all[199].section('/', 1));
        EXPECT_EQ(g.gridModel()->rowCount(), 200);
        EXPECT_EQ(g.currentRow(), 0);
        QSignalSpy inserted(g.gridModel(), &QAbstractItemModel::rowsInserted);
        held->release();
        TakeCountIn();
        EXPECT_EQ(held->counts, 1);
        ASSERT_EQ(inserted.size(), 1);
        EXPECT_EQ(inserted.at(0).at(1).toInt(), 200);
        EXPECT_EQ(inserted.at(0).at(2).toInt(), 1003);
        EXPECT_EQ(g.gridModel()->rowCount(), 1004);
        // The scroll bar reaches the rows counted.
        g.scrollToBottom();
        ASSERT_FALSE(g.viewport()->grab().isNull());
        TakeCountIn();
        EXPECT_EQ(g.gridModel()->data(g.gridModel()->index(1003, 2), Qt::DisplayRole).toString(),
                  all[1003].section('/', 1));
    }
    {
        SCOPED_TRACE("shrinks");
        DataGrid g;
        const std::shared_ptr<HeldCount> held = ShowHeldRoster(g, "考试A");
        const Releasing releasing{held};
        ASSERT_EQ(g.gridModel()->rowCount(), 200);
        ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 考生表 WHERE 考类 = '考试A' AND 考试人 > 'P0100'"));
        held->release();
        TakeCountIn();
        ASSERT_EQ(g.rowCount(), 103);  // E01..E03 and P0001..P0100
        EXPECT_EQ(g.cellText(102, 2), "P0100");
        EXPECT_EQ(g.cellText(200, 2), "");
    }
    {
        SCOPED_TRACE("a row removed while counting");
        const QStringList all = ServerOrder(QString(), false);
        DataGrid g;
        // The count on its way was read before the row went.
        const std::shared_ptr<HeldCount> held = ShowHeldRoster(g, QString(), true);
        const Releasing releasing{held};
        held->awaitAsked();
        ASSERT_TRUE(PgFixture::adminExec("DELETE FROM 考生表 WHERE 考类 = '考试A' AND 考试人 = 'P0001'"));
        const int row = all.indexOf("考试A/P0001");
        ASSERT_GE(row, 0);
        ASSERT_LT(row, 200);
        g.removeRow(row);
        held->release();
        TakeCountIn();
        EXPECT_EQ(held->counts, 2);
        EXPECT_EQ(g.rowCount(), server("SELECT count(*) FROM 考生表").toInt());
        EXPECT_EQ(g.cellText(row, 2), all[row + 1].section('/', 1));
    }
    {
        SCOPED_TRACE("fails");
        DataGrid g;
        const std::shared_ptr<HeldCount> held = ShowHeldRoster(g);
        const Releasing releasing{held};
        const QStringList all = ServerOrder(QString(), false);
        QSignalSpy failed(&g, &DataGrid::readFailed);
        held->fails = true;
        held->release();
        TakeCountIn();
        QCoreApplication::processEvents();
        EXPECT_EQ(failed.size(), 1);
        EXPECT_EQ(failed.value(0).value(0).toString(), "计数失败");
        EXPECT_EQ(g.rowCount(), 200);
        EXPECT_EQ(g.cellText(199, 2), all[199].section('/', 1));
    }
}

// The grid's reads of its own at the edges of what it holds: the first row past the first page,
// read before the count on its way was taken in, waits for the count and is the server's; the
// last row read from the end; a row past the last reads nothing and shows nothing.
TEST_F(ExamAdminWindowsTest, TheGridReadsTheRowsAtItsEdgesAndNothingPastTheLast) {
    FillLongRoster();
    const QStringList all = ServerOrder(QString(), false);
    ASSERT_EQ(all.size(), 1004);
    DataGrid g;
    const std::shared_ptr<HeldCount> held = ShowHeldRoster(g);
    const Releasing releasing{held};
    ASSERT_EQ(g.gridModel()->rowCount(), 200);
    QSignalSpy counted(g.pagedModel(), &PagedGridModel::counted);
    // The count is read but not yet taken in by the window's thread.
    held->release();
    ASSERT_TRUE(LongWork::Pool().waitForDone(30000));
    EXPECT_EQ(g.cellText(200, 2), all[200].section('/', 1));
    EXPECT_EQ(g.gridModel()->rowCount(), 1004);
    EXPECT_EQ(g.cellText(199, 2), all[199].section('/', 1));
    EXPECT_EQ(g.cellText(1003, 2), all[1003].section('/', 1));
    EXPECT_EQ(g.cellText(1004, 2), "");
    QCoreApplication::processEvents();
    EXPECT_EQ(counted.size(), 1);  // taken in once

    DataGrid h;
    const std::shared_ptr<CountedPages> pages = ShowCountedRoster(h);
    ASSERT_TRUE(pages);
    const int read = pages->pages;
    EXPECT_EQ(h.cellText(1004, 2), "");
    h.setCurrentRow(1004);
    EXPECT_EQ(h.currentRow(), -1);
    EXPECT_EQ(h.gridModel()->data(h.gridModel()->index(1004, 2), Qt::DisplayRole).toString(), "");
    ASSERT_TRUE(LongWork::Pool().waitForDone(30000));
    EXPECT_EQ(pages->pages, read);
}

// The grid moves between rows and pages: the columns unlocked, the writer and the current row's
// signal hold for either; what the pages had on its way when the grid was given other rows (a
// page, the count, a count that fails) is never taken in nor said.
TEST_F(ExamAdminWindowsTest, TheGridMovesBetweenRowsAndPagesAndTakesNothingOfThePagesItLeft) {
    FillLongRoster();
    const QStringList all = ServerOrder(QString(), false);
    {
        SCOPED_TRACE("columns, writer and current row");
        DataGrid g;
        QStringList written;
        g.setColumns({{"考类", "考类"}, {"考类", "考类"}, {"考试人", "考试人"}, {"姓名", "姓名"}});
        g.setColumnLocked(3, false);
        g.setWriter([&written](int row, const QString& field, const QString& text, QString*) {
            written << QString::number(row) + ":" + field + "=" + text;
            return true;
        });
        g.setRows(db::RemoteDb(PgFixture::conninfo()).query("SELECT 'x' AS 考类, 'y' AS 考试人, 'z' AS 姓名"));
        QSignalSpy current(&g, &DataGrid::currentRowChanged);
        QString error;
        ASSERT_TRUE(g.setPages(KvoExamRoster::ExamineePages(QString(), false), &error)) << error.toStdString();
        g.setCurrentRow(250);
        ASSERT_FALSE(current.isEmpty());
        EXPECT_EQ(current.last().at(0).toInt(), 250);
        EXPECT_EQ(g.cellText(2), all[250].section('/', 1));
        EXPECT_FALSE(g.isColumnLocked(3));
        ASSERT_TRUE(g.gridModel()->setData(g.gridModel()->index(250, 3), "改", Qt::EditRole));
        EXPECT_EQ(written, QStringList({"250:姓名=改"}));
        EXPECT_EQ(g.cellText(250, 3), "改");
        g.clear();
        EXPECT_EQ(current.last().at(0).toInt(), -1);
        g.setRows(db::RemoteDb(PgFixture::conninfo()).query("SELECT 'x' AS 考类, 'y' AS 考试人, 'z' AS 姓名"));
        EXPECT_EQ(current.last().at(0).toInt(), 0);
        EXPECT_EQ(g.cellText(3), "z");
    }
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a count that fails, the grid cleared" : "the count, the grid cleared");
        DataGrid g;
        const std::shared_ptr<HeldCount> held = ShowHeldRoster(g);
        const Releasing releasing{held};
        QSignalSpy counted(g.pagedModel(), &PagedGridModel::counted);
        QSignalSpy failed(&g, &DataGrid::readFailed);
        held->fails = fails;
        g.clear();
        held->release();
        TakeCountIn();
        QCoreApplication::processEvents();
        EXPECT_TRUE(counted.isEmpty());
        EXPECT_TRUE(failed.isEmpty());
        EXPECT_EQ(g.rowCount(), 0);
        EXPECT_EQ(g.pagedModel()->rowCount(), 0);
    }
    {
        SCOPED_TRACE("a page on its way, another roster shown");
        DataGrid g;
        ASSERT_TRUE(ShowCountedRoster(g));
        // Row 600 painted: its page is read in the background.
        g.scrollTo(g.gridModel()->index(600, 2), QAbstractItemView::PositionAtTop);
        ASSERT_FALSE(g.viewport()->grab().isNull());
        QString error;
        ASSERT_TRUE(g.setPages(KvoExamRoster::ExamineePages("考试B", false), &error)) << error.toStdString();
        TakeCountIn();
        const QStringList b = ServerOrder("考试B", false);
        ASSERT_EQ(g.gridModel()->rowCount(), b.size());
        QStringList painted;
        for (int r = 0; r < 200; ++r) {
            const auto cell = [&](int c) {
                return g.gridModel()->data(g.gridModel()->index(r, c), Qt::DisplayRole).toString();
            };
            painted << cell(1) + "/" + cell(2);
        }
        EXPECT_EQ(painted, b.mid(0, 200));
        EXPECT_EQ(ShownOrder(&g, Downwards(static_cast<int>(b.size()))), b);
    }
}

}  // namespace
