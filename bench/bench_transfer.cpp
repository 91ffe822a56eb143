// Import and export of question files, each beside the raw cost of the same work.
//   BM_ParseFile      a question file of 1,200 questions (about 1.5 MB of GB18030) decoded, split
//                     and every block parsed, beside the decoding alone (iconv into UTF-16)
//   BM_Import1200     the whole import run of that file into a paper as the user runs it, with
//                     the home window alive: the file named in the import window and its execute
//                     button clicked, the prompts answered (file read and split, texts to RTF,
//                     numbers, the questions committed in batches, on the long-work door's worker
//                     while the window's loop turns), beside the floor of the same work: the
//                     program's own parse of the file (decoded, split, every block parsed) and
//                     the same 1,200 rows inserted through one prepared statement on the
//                     program's encrypted connection, committed 200 at a time (raw_ms, ratio,
//                     ratio_p50); raw_commit_each_ms: once, the same inserts each committed on
//                     its own (the form the import had before it saved in batches); the clicks
//                     come a second apart, as a person clicks, the window's loop turning between
//                     them; load1: the load average at the end;
//                     stall_*_ms: the longest the window's thread went without turning its loop
//                     during an iteration's clicks (the least, the median and the most of the
//                     iterations); each click comes through the window's loop, as the user's does
//   BM_Import20000    the same for 20,000 questions in files of at most 1,200, one click a file
//   BM_Import20000Home  the same with the home window alive and its motto timer ticking every
//                     second (home_ticks: its ticks during an iteration's clicks)
//   BM_ExportTxt/Rtf  10,000 questions of a paper (RTF texts of about 1 KB) exported in paper
//                     order to a TXT and an RTF file through the window's button, beside reading
//                     the same rows through sqlite3 and writing the same bytes; with the longest
//                     stall of the window's thread during the export
//   BM_ExportTxt/RtfRandom  the same in random order (随机导出试题 ticked): each export first
//                     gives every question of the paper a new 随机数, beside the same raw work;
//                     refill_ms: a raw UPDATE of the paper's 随机数 alone, ratio_refill_p50: the
//                     export's p50 over the raw read and write plus that UPDATE
//   BM_ExportTxt/RtfHome  the paper-order exports with the home window alive, as above
// Each iteration undoes its work outside the measured time. With ZORVIK_BENCH_STALL_TRACE=ms the
// stall counters come with where the window's thread was in every stall longer than that
// (bench/common/StallTrace.h).
// Run: bench_transfer --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchSupport.h"
#include "HomeAlive.h"
#include "StallTrace.h"
#include "core/KvoBanBen.h"
#include "core/KvoGeShi.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoTextRTF.h"
#include "core/db/LocalDb.h"
#include "WindowThreadTicks.h"
#include "core/Prompts.h"
#include "transfer/FrmDaoRuChu.h"
#include "transfer/KvoDaoRuChu.h"
#include "transfer/KvoTextImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

#include <benchmark/benchmark.h>

namespace {

const QString kPaper = QStringLiteral("单机用户K1540101");

// A file of n questions of every kind the reader knows, about 1,250 bytes each.
QByteArray questionFile(int n) {
    QString text = QStringLiteral("试卷名：性能测试\r\n---  ( 顺序导出 %1 道试题 )\r\n").arg(n);
    for (int i = 1; i <= n; ++i) {
        const QString body = bench::plainText(quint32(i), 420);
        text += QStringLiteral(" \r\n%1、 ").arg(i, 3, 10, QLatin1Char('0')) + body.left(210) + QStringLiteral("\r\n") +
                body.mid(210) + QStringLiteral(" [单选题]\r\n");
        if (i % 5 != 4) {
            for (int c = 0; c < 4; ++c)
                text += QStringLiteral("%1、 ").arg(QChar(u'A' + c)) + bench::plainText(quint32(i * 7 + c), 40) +
                        QStringLiteral("\r\n");
        }
        text += QStringLiteral("答案： ") +
                (i % 5 == 4 ? QStringLiteral("填空的答案")
                 : i % 3    ? QStringLiteral("B")
                            : QStringLiteral("AC")) +
                QStringLiteral("\r\n解答： ") + bench::plainText(quint32(i * 11), 60) + QStringLiteral("\r\n");
    }
    QByteArray bytes;
    KvoTextRTF::EncodeGb18030(text, bytes);
    return bytes;
}

// A seeded program folder with the paper, made current.
struct Folder {
    // The home window, when the benchmark keeps it alive: made on the folder, after which the
    // paper is made current again (the window loads the stand-alone user's own choice).
    bool keepHomeAlive() {
        if (!home.emplace().ok()) return false;
        KvoMain::CurrentUser.试卷号 = kPaper;
        return KvoLocal::LoadCurrentPaper(kPaper);
    }
    void reportHomeTicks(benchmark::State& state, int iterations) const {
        if (home) state.counters["home_ticks"] = double(home->ticks()) / std::max(1, iterations);
    }

    TempProgramFolder folder;
    QTemporaryDir files;
    QString error;
    Folder() {
        if (!folder.ok()) {
            error = QStringLiteral("cannot make the program folder");
            return;
        }
        KvoMain::SetProgramFolder(folder.path());
        KvoMain::ResetCurrentUser();
        KvoBanBen::LoadVersionTable();
        KvoGeShi::LoadDefaultScores();
        db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
        if (db.exec(QStringLiteral("INSERT INTO 试卷库 (编号, 名称, 用户号, 总题数) VALUES (?, '性能', '单机用户', 0)"),
                    {kPaper}) != 1 ||
            !KvoLocal::LoadCurrentPaper(kPaper))
            error = QStringLiteral("cannot make the paper");
    }
    std::optional<bench::HomeAlive> home;
    bool clearQuestions() {
        db::LocalDb db(folder.databaseFile(), TempProgramFolder::key());
        KvoMain::CurrentPaper.总题数 = 0;
        KvoLieBiao5ID::ResetUniqueNumbers();
        // The paper's stored count too, which the next run reloads.
        return db.exec(QStringLiteral("DELETE FROM 总题库")) >= 0 &&
               db.exec(QStringLiteral("UPDATE 试卷库 SET 总题数 = 0")) >= 0;
    }
};

void BM_ParseFile(benchmark::State& state) {
    const QByteArray bytes = questionFile(1200);
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            return bench::timed([&] {
                const QString text = KvoTextRTF::DecodeTextFile(bytes);
                KvoTextImport::ImportParser p;
                if (!p.SplitImportText(text) || p.ImportBlockCount != 1200) return false;
                for (int i = 1; i <= p.ImportBlockCount; ++i) p.ParseImportBlock(p.ImportBlocks[i], false);
                return p.ParsedQuestion.性质 == 2 || p.ParsedQuestion.性质 == 8;
            });
        },
        [&] { return bench::timed([&] { return !KvoTextRTF::DecodeTextFile(bytes).isEmpty(); }); }, "parsing failed");
    pair.report(state, benchmark::kMillisecond, "decode");
    pair.reportMedians(state, benchmark::kMillisecond, "decode");
}
BENCHMARK(BM_ParseFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Raw sqlite3 inserts of the rows through one prepared statement: BEGIN IMMEDIATE, batch INSERTs,
// COMMIT, for every batch rows (1: each row committed on its own).
bool rawInsert(sqlite3* h, const std::vector<QuestionRecord>& rows, int batch) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        h,
        "INSERT INTO 总题库 (用户号,表情号,信誉度,发表日期,修改日期,位置,阶段,类别,性质,难度,排序,试卷号,"
        "发表号,近关联,问题,问TXT,图片,选A,选B,选C,选D,选E,答案,图片2,解答,答题秒数,修改数,答题数,"
        "答对数,得分数,上传数,下载数,虚拟金,随机数) VALUES (?,102,1,?,?,?,?,?,?,?,?,?,?,'',?,?,'',?,?,?,"
        "?,?,?,'',?,?,0,0,0,?,0,0,0,0)",
        -1, &st, nullptr);
    bool ok = st != nullptr;
    for (size_t from = 0; ok && from < rows.size(); from += size_t(batch)) {
        ok = bench::rawExec(h, "BEGIN IMMEDIATE");
        for (size_t r = from; ok && r < std::min(rows.size(), from + size_t(batch)); ++r) {
            const QuestionRecord& q = rows[r];
            int k = 0;
            const auto text = [&](const QString& s) {
                const QByteArray u = s.toUtf8();
                sqlite3_bind_text(st, ++k, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            };
            text(q.用户号);
            text(q.发表日期.toString(Qt::ISODate));
            text(q.修改日期.toString(Qt::ISODate));
            for (const QString* s : {&q.位置, &q.阶段, &q.类别, &q.性质, &q.难度}) text(*s);
            sqlite3_bind_int(st, ++k, q.排序);
            for (const QString* s :
                 {&q.试卷号, &q.发表号, &q.问题, &q.问TXT, &q.选A, &q.选B, &q.选C, &q.选D, &q.选E, &q.答案, &q.解答})
                text(*s);
            sqlite3_bind_int(st, ++k, q.答题秒数);
            sqlite3_bind_double(st, ++k, q.得分数);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        ok = bench::rawExec(h, ok ? "COMMIT" : "ROLLBACK") && ok;
    }
    sqlite3_finalize(st);
    return ok;
}

// The program's own parse of a question file: decoded, split and every block parsed.
bool parseFile(const QByteArray& bytes, int n) {
    const QString text = KvoTextRTF::DecodeTextFile(bytes);
    KvoTextImport::ImportParser p;
    if (!p.SplitImportText(text) || p.ImportBlockCount != n) return false;
    for (int i = 1; i <= p.ImportBlockCount; ++i) p.ParseImportBlock(p.ImportBlocks[i], false);
    return true;
}

// Turns the window's loop for a second, as the time between two clicks of a person.
void pace() {
    QElapsedTimer t;
    t.start();
    bench::processEventsUntil([&] { return t.elapsed() >= 1000; });
}

double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : -1;
}

// The import of n questions in files of at most 1,200 (the most one file may hold), one click
// of the import window's execute button a file, beside the parse of the files and raw inserts of
// the same rows in batches of 200.
void importFiles(benchmark::State& state, int n, bool withHome = false) {
    Folder f;
    if (bench::skipOnError(state, f.error)) return;
    if (withHome && !bench::require(state, f.keepHomeAlive(), "the home window did not come up")) return;
    QStringList paths;
    std::vector<std::pair<QByteArray, int>> files;
    for (int left = n, i = 0; left > 0; left -= 1200, ++i) {
        const int size = std::min(left, 1200);
        const QString path = f.files.filePath(QStringLiteral("题库%1.txt").arg(i));
        QFile file(path);
        if (!bench::require(state, file.open(QIODevice::WriteOnly), "cannot write the file")) return;
        files.emplace_back(questionFile(size), size);
        file.write(files.back().first);
        paths << path;
    }
    // The window as the user has it; the prompts answer Yes and OK.
    Prompts::ScopedScript prompts;
    FrmDaoRuChu window;
    window.show();
    auto* fileBox = window.findChild<QLineEdit*>(QStringLiteral("TxtWenJian"));
    auto* execute = window.findChild<QPushButton*>(QStringLiteral("dcBut执行"));
    if (!bench::require(state, fileBox && execute, "the window has no file box or button")) return;
    const auto questionCount = [&] {
        db::LocalDb db(f.folder.databaseFile(), TempProgramFolder::key());
        const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM 总题库"));
        return r.ok() && !r.empty() ? r.scalar().toInt() : -1;
    };
    std::vector<double> stalls;
    const auto importAll = [&] {
        prompts->clear();
        const bench::StallTrace trace;
        WindowThreadTicks ticks(1);
        const double s = bench::timed([&] {
            for (const QString& path : paths) {
                // The user's next click reaches the window through its loop, once it has painted
                // what the last run showed: the two are not one turn of the loop.
                QCoreApplication::processEvents();
                fileBox->setText(path);
                execute->click();
            }
            return true;
        });
        stalls.push_back(ticks.longestStallMs());
        return questionCount() == n ? s : -1.0;
    };
    // The rows the import writes, taken from a first run, for the raw side.
    if (!bench::require(state, importAll() >= 0, "the import failed")) return;
    stalls.clear();
    std::vector<QuestionRecord> rows;
    {
        db::LocalDb db(f.folder.databaseFile(), TempProgramFolder::key());
        for (const db::Row& r : db.query(QStringLiteral("SELECT * FROM 总题库 ORDER BY 排序")))
            rows.push_back(KvoQuestionStore::FromRow(r));
    }
    const bench::RawDb raw = bench::openRaw(f.folder.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the raw connection")) return;
    state.counters["questions"] = n;
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            if (!f.clearQuestions()) return -1.0;
            pace();
            return importAll();
        },
        [&] {
            if (!f.clearQuestions()) return -1.0;
            pace();
            return bench::timed([&] {
                for (const auto& [bytes, size] : files)
                    if (!parseFile(bytes, size)) return false;
                return rawInsert(raw.get(), rows, 200);
            });
        },
        "the import failed");
    pair.report(state, benchmark::kMillisecond, "raw");
    pair.reportMedians(state, benchmark::kMillisecond, "raw");
    if (f.clearQuestions())
        state.counters["raw_commit_each_ms"] = 1e3 * bench::timed([&] { return rawInsert(raw.get(), rows, 1); });
    state.counters["load1"] = loadAverage();
    f.reportHomeTicks(state, pair.runs() + 1);
    if (!stalls.empty()) {
        state.counters["stall_min_ms"] = *std::min_element(stalls.begin(), stalls.end());
        state.counters["stall_p50_ms"] = bench::median(stalls);
        state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
    }
}

void BM_Import1200(benchmark::State& state) { importFiles(state, 1200, true); }
BENCHMARK(BM_Import1200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_Import20000(benchmark::State& state) { importFiles(state, 20000); }
BENCHMARK(BM_Import20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Import20000Home(benchmark::State& state) { importFiles(state, 20000, true); }
BENCHMARK(BM_Import20000Home)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr int kExportQuestions = 10000;

// The export of a paper of 10,000 questions in paper or random order, from the click on the window's
// execute button until the run has ended (the file in place, the end message answered), beside
// a raw read of the same rows through sqlite3 on the same file plus writing the bytes the export
// wrote through a QSaveFile, as the export must write them. The longest the window's thread went
// without turning its loop during the export is kept (stall_ms: the worst of the runs,
// stall_p50_ms: the median).
void exportBench(benchmark::State& state, const QString& fileName, bool randomOrder = false, bool withHome = false) {
    Folder f;
    if (bench::skipOnError(state, f.error)) return;
    if (withHome && !bench::require(state, f.keepHomeAlive(), "the home window did not come up")) return;
    {
        db::LocalDb db(f.folder.databaseFile(), TempProgramFolder::key());
        db.begin();
        for (int i = 1; i <= kExportQuestions; ++i) {
            QuestionRecord q;
            q.发表号 = kPaper + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
            q.试卷号 = kPaper;
            q.排序 = i * 10;
            q.性质 = QString::number(1 + i % 15);
            q.问题 = bench::richText(quint32(i), 1024);
            for (int c = 0; c < 5; ++c) q.choice(c) = bench::richText(quint32(i * 5 + c), 150);
            q.答案 = QStringLiteral("B");
            q.解答 = bench::richText(quint32(i * 3), 300);
            if (!bench::require(state, KvoQuestionStore::Save(db, q), "cannot add the questions")) return;
        }
        db.commit();
    }
    KvoLocal::LoadAllClassificationLists();
    KvoMain::CurrentUser.试卷号 = kPaper;
    KvoMain::CurrentUser.信誉度 = 8;  // the count choice "全 部"
    if (!bench::require(state, KvoLocal::LoadCurrentPaper(kPaper), "cannot load the paper")) return;
    const QString path = f.files.filePath(fileName);
    FrmDaoRuChu window;
    window.show();
    const auto child = [&window](const char* name) { return window.findChild<QWidget*>(QString::fromUtf8(name)); };
    auto* exportMode = qobject_cast<QRadioButton*>(child("OptionDaoChu"));
    auto* random = qobject_cast<QCheckBox*>(child("CheckKongHang"));
    auto* count = qobject_cast<QComboBox*>(child("Combo题数"));
    auto* file = qobject_cast<QLineEdit*>(child("TxtWenJian"));
    auto* run = qobject_cast<QPushButton*>(child("dcBut执行"));
    if (!bench::require(state, exportMode && random && count && file && run, "the window's controls are missing"))
        return;
    exportMode->click();
    random->setChecked(randomOrder);
    count->setCurrentIndex(count->findText(QStringLiteral("全 部")));
    file->setText(path);
    std::vector<double> stalls;
    const auto exportOnce = [&] {
        QFile::remove(path);
        const bench::StallTrace trace;
        WindowThreadTicks ticks(1);
        const double s = bench::timed([&] {
            run->click();
            return true;
        });
        stalls.push_back(ticks.longestStallMs());
        return QFileInfo(path).size() > 0 ? s : -1.0;
    };
    // The bytes the export writes, for the raw side.
    if (!bench::require(state, exportOnce() > 0, "the export failed")) return;
    stalls.clear();
    QByteArray bytes;
    {
        QFile written(path);
        if (!bench::require(state, written.open(QIODevice::ReadOnly), "cannot read the exported file")) return;
        bytes = written.readAll();
    }
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
    const QString rawPath = f.files.filePath(QStringLiteral("raw-") + fileName);
    const bench::RawDb raw = bench::openRaw(f.folder.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the raw connection")) return;
    const auto rawReadAndWrite = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw.get(),
                           "SELECT 性质,问题,选A,选B,选C,选D,选E,答案,解答 FROM 总题库 WHERE 试卷号 = ?1 ORDER BY 排序",
                           -1, &st, nullptr);
        const QByteArray p = kPaper.toUtf8();
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        qint64 read = 0;
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < 9; ++c) {
                sqlite3_column_text(st, c);  // the text, as the program reads it
                read += sqlite3_column_bytes(st, c);
            }
        }
        sqlite3_finalize(st);
        QSaveFile out(rawPath);
        return rows == kExportQuestions && read > 0 && out.open(QIODevice::WriteOnly) &&
               out.write(bytes) == bytes.size() && out.commit();
    };
    // A random export must first write every question of the paper (its new 随机数): the raw side
    // times the same UPDATE apart, committed, so that the figures show that write's share
    // (refill_ms) and the export against all the raw work it does (ratio_refill_p50).
    std::vector<double> refills;
    const auto rawRefill = [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(raw.get(), "UPDATE 总题库 SET 随机数 = (random() & 16777215) / 16777216.0 WHERE 试卷号 = ?1",
                           -1, &st, nullptr);
        const QByteArray p = kPaper.toUtf8();
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        const bool ok = bench::rawExec(raw.get(), "BEGIN IMMEDIATE") && sqlite3_step(st) == SQLITE_DONE &&
                        sqlite3_changes(raw.get()) == kExportQuestions;
        sqlite3_finalize(st);
        return bench::rawExec(raw.get(), ok ? "COMMIT" : "ROLLBACK") && ok;
    };
    const bench::Pair pair = bench::runPaired(
        state, exportOnce,
        [&] {
            QFile::remove(rawPath);
            if (randomOrder) {
                const double r = bench::timed(rawRefill);
                if (r < 0) return r;
                refills.push_back(r);
            }
            return bench::timed(rawReadAndWrite);
        },
        "the export failed");
    pair.report(state, benchmark::kMillisecond, "raw_read_write");
    pair.reportMedians(state, benchmark::kMillisecond, "raw_read_write");
    if (!refills.empty()) {
        state.counters["refill_ms"] = bench::median(refills) * 1e3;
        state.counters["ratio_refill_p50"] =
            bench::ratio(pair.programMedian(), pair.rawMedian() + bench::median(refills));
    }
    if (!stalls.empty()) {
        state.counters["stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
        state.counters["stall_p50_ms"] = bench::median(stalls);
    }
    f.reportHomeTicks(state, pair.runs() + 1);
}

void BM_ExportTxt(benchmark::State& state) { exportBench(state, QStringLiteral("导出.txt")); }
void BM_ExportRtf(benchmark::State& state) { exportBench(state, QStringLiteral("导出.rtf")); }
BENCHMARK(BM_ExportTxt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ExportRtf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_ExportTxtHome(benchmark::State& state) { exportBench(state, QStringLiteral("导出.txt"), false, true); }
void BM_ExportRtfHome(benchmark::State& state) { exportBench(state, QStringLiteral("导出.rtf"), false, true); }
BENCHMARK(BM_ExportTxtHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ExportRtfHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_ExportTxtRandom(benchmark::State& state) { exportBench(state, QStringLiteral("导出.txt"), true); }
void BM_ExportRtfRandom(benchmark::State& state) { exportBench(state, QStringLiteral("导出.rtf"), true); }
BENCHMARK(BM_ExportTxtRandom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ExportRtfRandom)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
