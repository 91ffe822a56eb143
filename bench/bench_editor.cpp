// The question editor on a paper of 9,999 questions in a bank of 100,000, each figure beside a
// baseline.
//   BM_EditorOpen9999  making and showing FrmTianJia on the paper; raw: the paper's ordered keys
//                      and the first question's columns through sqlite3
//   BM_EditorNext/questions  on banks of 10,000, 100,000 and 1,000,000 questions, the editor on
//                      the current paper (100 questions) moving to the next question (rich texts,
//                      a picture written and shown), each question not shown before in the run;
//                      an editor over another paper is walked first to warm the font engine's
//                      glyphs (cold_p50_ms); raw: the question's columns and its picture
//                      written to a file
//   BM_EditorSavePicture  saving an edit of a question that holds a 512 KB picture; baseline:
//                      the same save of a question without a picture (counter added_p50_ms)
// Run: bench_editor --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchSupport.h"

#include "authoring/FrmTianJia.h"
#include "core/KvoGeShi.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoQuestionStore.h"
#include "core/db/LocalDb.h"
#include "widgets/RichTextBox.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>

#include <algorithm>
#include <memory>

namespace {

constexpr int kPaperQuestions = 9999;
const QString kOrder = QStringLiteral("排序, 发表号");

// A paper of 9,999 questions for the run: its own questions and every tenth question of the
// bank dealt to it besides, so that they lie scattered through the table. Put back by ~BigPaper.
class BigPaper {
public:
    explicit BigPaper(const bench::Bank& bank)
        : m_bank(bank),
          m_db(bank.databaseFile(), TempProgramFolder::key()),
          m_dealt(kPaperQuestions - bank.questions() / bank.papers()) {
        m_paper = bank.paperId(2);  // questions 10k + 1 belong to other papers
        db::Transaction tx(m_db);
        for (int k = 0; k < m_dealt; ++k)
            if (m_db.exec(QStringLiteral("UPDATE 总题库 SET 试卷号 = ? WHERE 发表号 = ?"),
                          {m_paper, bank.questionId(index(k))}) != 1)
                return;
        m_ok = tx.commit();
    }
    ~BigPaper() {
        db::Transaction tx(m_db);
        for (int k = 0; k < m_dealt; ++k) {
            const int i = index(k);
            m_db.exec(QStringLiteral("UPDATE 总题库 SET 试卷号 = ? WHERE 发表号 = ?"),
                      {m_bank.paperId(m_bank.paperOf(i)), m_bank.questionId(i)});
        }
        tx.commit();
    }
    static int index(int k) { return k * 10 + 1; }
    bool ok() const { return m_ok; }
    const QString& paper() const { return m_paper; }
    db::LocalDb& db() { return m_db; }

private:
    const bench::Bank& m_bank;
    db::LocalDb m_db;
    int m_dealt;
    QString m_paper;
    bool m_ok = false;
};

// The program state the home window leaves before it opens the editor on the current paper.
void prepareEditor(const bench::Bank& bank, const QString& paper) {
    KvoMain::SetProgramFolder(bank.folder());
    KvoMain::ResetCurrentUser();
    KvoMain::CurrentUser.信誉度 = 5;
    KvoMain::CurrentUser.试卷号 = paper;
    KvoMain::EditQuestionId.clear();
    KvoLocal::LoadAllClassificationLists();
    KvoGeShi::LoadDefaultScores();
}

// The editor's columns of one question and, when asked, its picture written to a file.
bool rawReadQuestion(sqlite3* h, const QByteArray& id, const QByteArray& pictureFile) {
    return bench::rawReadQuestion(h, KvoQuestionStore::Columns(), id, pictureFile);
}

// A picture as a question keeps it: a 640 x 480 PNG.
QByteArray questionPicture() {
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(QColor(235, 242, 250));
    QPainter p(&image);
    p.setPen(QPen(Qt::darkBlue, 5));
    for (int i = 0; i < 12; ++i) p.drawEllipse(QPoint(40 + 50 * i, 100 + 20 * (i % 5)), 30 + 3 * i, 30);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The paper's question numbers in the editor's order.
QStringList paperKeys(db::LocalDb& db, const QString& paper, int limit) {
    QStringList keys;
    for (const db::Row& r : db.query(QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY ") + kOrder +
                                         QStringLiteral(" LIMIT ?"),
                                     {paper, limit}))
        keys << r.at(0).toString();
    return keys;
}

void BM_EditorOpen9999(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    BigPaper paper(bank);
    if (!bench::require(state, paper.ok(), "cannot deal the questions to one paper")) return;
    prepareEditor(bank, paper.paper());
    const bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    const QByteArray keysSql =
        (QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY ") + kOrder).toUtf8();
    const QByteArray paperId = paper.paper().toUtf8();
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            const auto t0 = bench::Clock::now();
            auto editor = std::make_unique<FrmTianJia>();
            editor->show();
            QApplication::processEvents();
            const double s = bench::secondsSince(t0);
            return editor->Count() == kPaperQuestions && !editor->ShownRecord().发表号.isEmpty() ? s : -1;
        },
        [&] {
            return bench::timed([&] {
                QByteArray first;
                return bench::rawReadKeys(raw.get(), keysSql, paperId, first) == kPaperQuestions &&
                       rawReadQuestion(raw.get(), first, {});
            });
        },
        "opening the editor failed");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}
BENCHMARK(BM_EditorOpen9999)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_EditorNext(benchmark::State& state) {
    const bench::Bank& bank = bench::bankOf(static_cast<int>(state.range(0)));
    if (bench::skipOnError(state, bank.error())) return;
    const bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    // The generated texts draw evenly on all 6,768 GB2312 characters: the first questions shown
    // mostly rasterise glyphs the font engine has not met, where a writer's texts soon repeat the
    // characters in use. An editor over the last paper is walked first, timed apart
    // (cold_p50_ms); the measured editor then shows questions of the first paper, none of them
    // shown before.
    std::vector<double> cold;
    {
        prepareEditor(bank, bank.paperId(bank.papers() - 1));
        auto warm = std::make_unique<FrmTianJia>();
        warm->show();
        QApplication::processEvents();
        for (int i = 1; i < warm->Count(); ++i) {
            const auto t0 = bench::Clock::now();
            warm->cmdNext_Click();
            QApplication::processEvents();
            cold.push_back(bench::secondsSince(t0));
        }
    }
    if (!cold.empty()) {
        std::nth_element(cold.begin(), cold.begin() + cold.size() / 2, cold.end());
        state.counters["cold_p50_ms"] = cold[cold.size() / 2] * 1e3;
    }
    const QString paper = bank.paperId(0);
    prepareEditor(bank, paper);
    db::LocalDb db(bank.databaseFile(), TempProgramFolder::key());
    // The paper's questions get a picture for the run and lose it afterwards.
    const int perPaper = bank.questions() / bank.papers();
    const QStringList keys = paperKeys(db, paper, perPaper);
    if (!bench::require(state, keys.size() == perPaper, "cannot read the paper's questions")) return;
    const QByteArray bytes = questionPicture();
    std::vector<std::pair<db::Value, db::Value>> before;
    {
        db::Transaction tx(db);
        for (const QString& k : keys) {
            const db::Rows r = db.query(QStringLiteral("SELECT 图片, 位图 FROM 总题库 WHERE 发表号 = ?"), {k});
            before.emplace_back(r.empty() ? db::Value() : r[0].at(0), r.empty() ? db::Value() : r[0].at(1));
            db.exec(QStringLiteral("UPDATE 总题库 SET 图片 = 'png', 位图 = ? WHERE 发表号 = ?"), {bytes, k});
        }
        tx.commit();
    }
    bench::Pair pair;
    {
        auto editor = std::make_unique<FrmTianJia>();
        editor->show();
        QApplication::processEvents();
        const QByteArray rawPicture = (KvoMain::TempPictureFile1 + QStringLiteral("-raw.png")).toLocal8Bit();
        bool ok = editor->Count() == perPaper;
        for (auto _ : state) {
            if (!ok) break;
            if (editor->Position() >= keys.size()) {
                state.SkipWithError("more moves than the paper has questions");
                ok = true;
                break;
            }
            const QByteArray next = keys[editor->Position()].toUtf8();
            double mine = 0, rawTime = 0;
            ok = pair.runBoth(
                [&] {
                    const auto t0 = bench::Clock::now();
                    editor->cmdNext_Click();
                    QApplication::processEvents();
                    mine = bench::secondsSince(t0);
                    return editor->ShownRecord().发表号.toUtf8() == next;
                },
                [&] {
                    const auto t0 = bench::Clock::now();
                    const bool done = rawReadQuestion(raw.get(), next, rawPicture);
                    rawTime = bench::secondsSince(t0);
                    return done;
                });
            if (ok) pair.record(state, mine, rawTime);
        }
        QFile::remove(QString::fromLocal8Bit(rawPicture));
        if (!ok) state.SkipWithError("moving to the next question failed");
    }
    {
        db::Transaction tx(db);
        for (std::size_t i = 0; i < before.size(); ++i)
            db.exec(QStringLiteral("UPDATE 总题库 SET 图片 = ?, 位图 = ? WHERE 发表号 = ?"),
                    {before[i].first, before[i].second, keys[static_cast<qsizetype>(i)]});
        tx.commit();
    }
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}
BENCHMARK(BM_EditorNext)
    ->ArgsProduct({bench::kBankSizes})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(60);

// One edit and save in an editor opened on one question.
bool editAndSave(FrmTianJia& editor, int round) {
    editor.cmdEdit_Click();
    auto* box = editor.findChild<RichTextBox*>(QStringLiteral("RichTextBox1"));
    box->setText(QStringLiteral("第%1次修改的问题").arg(round));
    editor.cmdUpdate_Click();
    QApplication::processEvents();
    return !editor.IsEditing();
}

void BM_EditorSavePicture(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    BigPaper paper(bank);
    if (!bench::require(state, paper.ok(), "cannot deal the questions to one paper")) return;
    prepareEditor(bank, paper.paper());
    const QStringList keys = paperKeys(paper.db(), paper.paper(), 2);
    if (!bench::require(state, keys.size() == 2, "cannot read the paper's questions")) return;
    // The first question holds a picture of 512,000 bytes (noise, which does not compress),
    // the second none.
    QByteArray big;
    QRandomGenerator random(7);
    for (int side = 420; side > 100 && (big.isEmpty() || big.size() > 512000); side -= 4) {
        QImage noise(side, side, QImage::Format_RGB888);
        for (int y = 0; y < side; ++y) {
            uchar* line = noise.scanLine(y);
            for (int x = 0; x < side * 3; ++x) line[x] = static_cast<uchar>(random.bounded(256));
        }
        big.clear();
        QBuffer buffer(&big);
        buffer.open(QIODevice::WriteOnly);
        noise.save(&buffer, "PNG");
    }
    big.append(QByteArray(512000 - big.size(), '\0'));  // after the picture's end: ignored by readers
    const bool arranged =
        KvoQuestionStore::SavePicture(paper.db(), keys[0], KvoQuestionStore::QuestionPicture, "png", big) &&
        KvoQuestionStore::ClearPicture(paper.db(), keys[1], KvoQuestionStore::QuestionPicture);
    if (!bench::require(state, arranged, "cannot store the picture")) return;

    // The owner of the bank's papers edits both questions, each in its own editor.
    KvoMain::CurrentUser.用户号 = KvoMain::StandaloneUserId;
    KvoMain::EditQuestionId = keys[0];
    auto withPicture = std::make_unique<FrmTianJia>();
    KvoMain::EditQuestionId = keys[1];
    auto without = std::make_unique<FrmTianJia>();
    int round = 0;
    const bench::Pair pair = bench::runPaired(
        state, [&] { return bench::timed([&] { return editAndSave(*withPicture, ++round); }); },
        [&] { return bench::timed([&] { return editAndSave(*without, ++round); }); }, "saving the question failed");
    KvoQuestionStore::ClearPicture(paper.db(), keys[0], KvoQuestionStore::QuestionPicture);
    pair.report(state, benchmark::kMillisecond, "nopic");
    pair.reportMedians(state, benchmark::kMillisecond, "nopic");
    state.counters["added_p50_ms"] = (pair.programMedian() - pair.rawMedian()) * 1000.0;
}
BENCHMARK(BM_EditorSavePicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
