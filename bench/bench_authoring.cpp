// The paper editor's slow steps, each beside the raw library doing the same work:
//   BM_OpenPaperEditor10k       making the paper editor (the order of 10,000 papers, the first
//                               paper shown, the stand-alone user's counts, the five pickers)
//                               on a bank of 10,000 papers and 20,000 questions, beside the same
//                               four reads through the sqlite3 C API.
//   BM_DeletePaper9999          KvoPaperStore::DeletePaperWithQuestions on a paper of 9,999
//                               questions with rich texts, one in 20 with a 64 KB picture, beside a
//                               raw "DELETE" of the same question rows and the paper row in one
//                               transaction. The rows are put back between runs, untimed.
//   BM_CopyCode9999             KvoPaperStore::CopyCodeToQuestions on the same paper's 9,999
//                               questions, beside the raw "UPDATE" of the same column.
//   BM_DeletePaperStall9999,    the longest stall of the window's thread while the paper editor's
//   BM_CopyCodeStall9999        delete and 参数归一化 buttons work on that paper: stall_job over
//                               the long work, stall_click over the whole click
// Five pairs each in alternating order; the median pair is in p50_ms (the program's side),
// raw_p50_ms (the raw side) and ratio_p50.
// Run: bench_authoring
#include "BenchSupport.h"
#include "authoring/FrmShiJuanEdit.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoPaperStore.h"
#include "core/Prompts.h"
#include "core/db/LocalDb.h"

#include <QApplication>
#include <QPushButton>

#include <memory>

namespace {

// One statement with text parameters, run to its end; the rows it read, -1 on failure.
int step(sqlite3* h, const char* sql, const QStringList& params = {}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    std::vector<QByteArray> keep;
    for (int i = 0; i < params.size(); ++i) {
        keep.push_back(params[i].toUtf8());
        sqlite3_bind_text(st, i + 1, keep.back().constData(), static_cast<int>(keep.back().size()), SQLITE_STATIC);
    }
    int rows = 0, rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? rows : -1;
}

// ---- opening the editor on 10,000 papers ----

void BM_OpenPaperEditor10k(benchmark::State& state) {
    bench::BankShape plan;
    plan.papers = 10000;
    plan.questions = 20000;
    const bench::Bank& bank = bench::bank(plan);
    if (bench::skipOnError(state, bank.error())) return;
    KvoMain::SetProgramFolder(bank.folder());
    KvoLocal::LoadAllClassificationLists();
    KvoMain::ResetCurrentUser();
    KvoMain::CurrentUser.用户号 = QStringLiteral("abc");  // a registered user: the counts are read
    const bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    const QString first = bank.paperId(0);
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            KvoMain::EditPaperId = bank.paperId(plan.papers / 2);
            std::unique_ptr<FrmShiJuanEdit> w;
            // Until the order of the papers is in: it is read once the window is painted.
            const double s = bench::timed([&] {
                w = std::make_unique<FrmShiJuanEdit>();
                if (!w->IsOpen()) return false;
                w->show();
                return bench::processEventsUntil([&] { return w->PaperCount() == plan.papers; });
            });
            return s;
        },
        [&] {
            return bench::timed([&] {
                return step(raw.get(), "SELECT 编号 FROM 试卷库 ORDER BY 排序, 编号") == plan.papers &&
                       step(raw.get(), "SELECT * FROM 试卷库 WHERE 编号 = ? LIMIT 1", {first}) == 1 &&
                       step(raw.get(), "SELECT count(*) FROM 试卷库 WHERE 用户号 = ?", {KvoMain::StandaloneUserId}) ==
                           1 &&
                       step(raw.get(), "SELECT count(*) FROM 总题库 WHERE 用户号 = ?", {KvoMain::StandaloneUserId}) ==
                           1;
            });
        },
        "opening the editor failed");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}
BENCHMARK(BM_OpenPaperEditor10k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- one paper of 9,999 questions with pictures ----

constexpr int kQuestions = 9999;
const QString kPaper = QStringLiteral("单机用户K154PD01");

// A program folder whose paper kPaper has 9,999 questions with texts and pictures, 1,000 other
// questions, and a copy of the paper's rows to put back after a run.
class BigPaper {
public:
    BigPaper() {
        db::LocalDb db;
        if (!db.open(m_folder.databaseFile(), TempProgramFolder::key())) {
            m_error = db.lastError();
            return;
        }
        db::Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO 试卷库 (编号, 名称, 用户号, 排序) VALUES (?, '大试卷', '单机用户', 1)"),
                {kPaper});
        const QByteArray picture(64 * 1024, 'p');
        for (int i = 0; i < kQuestions + 1000; ++i) {
            const bool mine = i < kQuestions;
            const QString number = mine ? kPaper + QStringLiteral("%1").arg(i + 1, 4, 10, QLatin1Char('0'))
                                        : QStringLiteral("other%1").arg(i);
            if (db.exec(
                    QStringLiteral("INSERT INTO 总题库 (发表号, 试卷号, 排序, 用户号, 性质, 答案, 问题, 选A, 选B, 解答,"
                                   " 问TXT, 类别, 图片, 位图) VALUES (?, ?, ?, '单机用户', '2', 'A', ?, ?, ?, ?, ?,"
                                   " '0101', ?, ?)"),
                    {number, mine ? kPaper : QStringLiteral("otherpaper"), i, bench::richText(i, 2048),
                     bench::richText(i + 1, 200), bench::richText(i + 2, 200), bench::richText(i + 3, 1024),
                     bench::plainText(i, 120), i % 20 ? db::Value() : db::Value("jpg"),
                     i % 20 ? db::Value() : db::Value(picture)}) != 1) {
                m_error = db.lastError();
                return;
            }
        }
        db.exec(QStringLiteral("CREATE TABLE 原题 AS SELECT * FROM 总题库 WHERE 试卷号 = ?"), {kPaper});
        db.exec(QStringLiteral("CREATE TABLE 原卷 AS SELECT * FROM 试卷库 WHERE 编号 = ?"), {kPaper});
        if (!tx.commit()) m_error = db.lastError();
    }
    const QString& error() const { return m_error; }
    QString folder() const { return m_folder.path(); }
    QString databaseFile() const { return m_folder.databaseFile(); }

private:
    TempProgramFolder m_folder;
    QString m_error;
};

BigPaper& bigPaper() {
    static BigPaper paper;
    return paper;
}

// Puts the paper and its questions back (untimed).
bool restore(sqlite3* h) {
    return bench::rawExec(h, "BEGIN IMMEDIATE") &&
           bench::rawExec(h, "DELETE FROM 总题库 WHERE 试卷号 = '单机用户K154PD01'") &&
           bench::rawExec(h, "DELETE FROM 试卷库 WHERE 编号 = '单机用户K154PD01'") &&
           bench::rawExec(h, "INSERT INTO 总题库 SELECT * FROM 原题") &&
           bench::rawExec(h, "INSERT INTO 试卷库 SELECT * FROM 原卷") && bench::rawExec(h, "COMMIT");
}

void BM_DeletePaper9999(benchmark::State& state) {
    BigPaper& paper = bigPaper();
    if (bench::skipOnError(state, paper.error())) return;
    KvoMain::SetProgramFolder(paper.folder());
    const bench::RawDb raw = bench::openRaw(paper.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the file through sqlite3")) return;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            if (!restore(raw.get())) return -1.0;
            return bench::timed([&] { return KvoPaperStore::DeletePaperWithQuestions(kPaper); });
        },
        [&] {
            if (!restore(raw.get())) return -1.0;
            return bench::timed([&] {
                const bool ok = bench::rawExec(raw.get(), "BEGIN IMMEDIATE") &&
                                step(raw.get(), "DELETE FROM 总题库 WHERE 试卷号 = ?", {kPaper}) == 0 &&
                                sqlite3_changes(raw.get()) == kQuestions &&
                                step(raw.get(), "DELETE FROM 试卷库 WHERE 编号 = ?", {kPaper}) == 0;
                return bench::rawExec(raw.get(), ok ? "COMMIT" : "ROLLBACK") && ok;
            });
        },
        "the deletion failed");
    restore(raw.get());
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}
BENCHMARK(BM_DeletePaper9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CopyCode9999(benchmark::State& state) {
    BigPaper& paper = bigPaper();
    if (bench::skipOnError(state, paper.error())) return;
    KvoMain::SetProgramFolder(paper.folder());
    const bench::RawDb raw = bench::openRaw(paper.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the file through sqlite3")) return;
    int round = 0;
    // Each run writes a code the rows do not hold yet, as the button does after a change.
    auto code = [&round] { return QStringLiteral("%1").arg(++round % 2 ? "0102" : "0103"); };
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const QString c = code();
            return bench::timed([&] {
                db::LocalDb db = KvoBiaoZhun::OpenLocal();
                return KvoPaperStore::CopyCodeToQuestions(db, kPaper, 3, c) == kQuestions;
            });
        },
        [&] {
            const QString c = code();
            return bench::timed([&] {
                return step(raw.get(), "UPDATE 总题库 SET 类别 = ? WHERE 试卷号 = ?", {c, kPaper}) == 0 &&
                       sqlite3_changes(raw.get()) == kQuestions;
            });
        },
        "the code copy failed");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}
BENCHMARK(BM_CopyCode9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A button of the paper editor on the big paper: the longest stall of the window's thread.
void editorStall(benchmark::State& state, const char* button, const QString& done, bool restoreFirst) {
    BigPaper& paper = bigPaper();
    if (bench::skipOnError(state, paper.error())) return;
    KvoMain::SetProgramFolder(paper.folder());
    KvoMain::ResetCurrentUser();
    KvoMain::CurrentUser.信誉度 = 9;  // 参数归一化 needs level 6
    const bench::RawDb raw = bench::openRaw(paper.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the file through sqlite3")) return;
    Prompts::ScopedScript prompts;
    std::unique_ptr<FrmShiJuanEdit> w;
    int round = 0;
    bench::runStalls(
        state,
        [&] {
            w.reset();
            if (restoreFirst && !restore(raw.get())) return false;
            // Each run writes a code the rows do not hold yet.
            if (!restoreFirst && !bench::rawExec(raw.get(), ++round % 2 ? "UPDATE 总题库 SET 类别 = '0199'"
                                                                        : "UPDATE 总题库 SET 类别 = '0198'"))
                return false;
            prompts->clear();
            KvoMain::EditPaperId = kPaper;
            w = std::make_unique<FrmShiJuanEdit>();
            w->show();
            return true;
        },
        [&] {
            auto* b = w->findChild<QPushButton*>(QString::fromUtf8(button));
            if (!b) return false;
            b->click();
            return prompts->count() > 0 && prompts->last().text == done;
        },
        "the button's work failed");
    restore(raw.get());
}

void BM_DeletePaperStall9999(benchmark::State& state) {
    editorStall(state, "cmdDelete",
                QStringLiteral("已成功删除当前试卷及有关试题！提示：可用压缩数据库功能缩减存储空间！"), true);
}
BENCHMARK(BM_DeletePaperStall9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CopyCodeStall9999(benchmark::State& state) {
    editorStall(state, "ComGuiYiHua(3)", QStringLiteral("已完成 %1 道试题的[参数归一化]。").arg(kQuestions), false);
}
BENCHMARK(BM_CopyCodeStall9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
