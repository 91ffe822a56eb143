// The study view on a bank of 100,000 questions, each figure beside the raw sqlite3 cost of
// reading the same rows.
//   BM_StudyOpen100k   making and showing FrmKuanPing over the whole bank in study order, with the
//                      peak memory it takes; raw: the ordered keys and the first row
//   BM_StudyNext       moving to the next question (rich texts, a picture written and shown);
//                      raw: the row's study columns and its picture written to a file
//   BM_StudyFromClick/0  顺序学习 and /1 随机学习: from the click on the home window's button to
//                      the study view showing its first question (the count of the range, the
//                      view's keys, the first row laid out); raw: count(*), the keys in the same
//                      order (shuffled in memory for the random study) and the first row's columns
//   BM_StudyLongText/0..2  moving to a question of a megabyte of text and showing it (laid out and
//                      painted): /0 one word of a million letters in RTF, /1 the same as plain text,
//                      /2 a megabyte of Chinese in RTF; leave_ms: moving back off it; raw: the same
//                      characters laid out by a bare QTextLayout broken anywhere at the box's width
//                      (a plain QTextEdit takes minutes on the long word)
//   BM_StudyLargePicture  moving to a question beside a 9000 x 9000 JPEG and showing it; raw:
//                      QImageReader decoding the same bytes at the size shown
// Run: bench_study --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "BenchSupport.h"

#include "core/KvoLocal.h"
#include "core/KvoYongHu.h"
#include "home/FrmLogin.h"
#include "widgets/WindowRegistry.h"
#include "core/KvoMain.h"
#include "core/db/LocalDb.h"
#include "layout/KvoSetWeiZhi.h"
#include "study/FrmKuanPing.h"
#include "widgets/KvoPicGif.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const QString kOrder = QStringLiteral("试卷号, 排序, 发表号");

// The program state the home window leaves before it opens the study view: the bank's folder,
// the whole bank in study order, the 1024 x 768 level (countdown on).
void prepareStudy(const bench::Bank& bank) {
    KvoMain::SetProgramFolder(bank.folder());
    KvoMain::ResetCurrentUser();
    KvoLocal::LoadAllClassificationLists();
    KvoSetWeiZhi::SetLayoutLevel(KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    KvoMain::StudyQuery = {{}, kOrder};
    KvoMain::StudyTitle = QStringLiteral("顺序学习  ---  综合学习本地数据库中的相关试题");
}

// The study columns of one question and, when asked, its picture written to a file.
bool rawReadQuestion(sqlite3* h, const QByteArray& id, const QByteArray& pictureFile) {
    return bench::rawReadQuestion(h, KvoMain::StudyColumns, id, pictureFile);
}

void BM_StudyOpen100k(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    prepareStudy(bank);
    const bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    const QByteArray keysSql = (QStringLiteral("SELECT 发表号 FROM 总题库 ORDER BY ") + kOrder).toUtf8();
    bench::Pair pair;
    double peak = 0;
    for (auto _ : state) {
        double mine = 0, rawTime = 0;
        const bool ok = pair.runBoth(
            [&] {
                bench::PeakMemory memory;
                const auto t0 = bench::Clock::now();
                auto view = std::make_unique<FrmKuanPing>();
                const bool opened = view->IsOpen() && view->Count() == bank.questions();
                view->show();
                QApplication::processEvents();
                mine = bench::secondsSince(t0);
                peak = std::max(peak, memory.riseMiB());
                return opened;
            },
            [&] {
                const auto t0 = bench::Clock::now();
                QByteArray first;
                const bool ok = bench::rawReadKeys(raw.get(), keysSql, {}, first) == bank.questions() &&
                                rawReadQuestion(raw.get(), first, {});
                rawTime = bench::secondsSince(t0);
                return ok;
            });
        if (!ok) {
            state.SkipWithError("opening the study view failed");
            break;
        }
        pair.record(state, mine, rawTime);
    }
    pair.report(state, benchmark::kMillisecond);
    state.counters["peak_rise_MiB"] = peak;
}
BENCHMARK(BM_StudyOpen100k)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A picture as a question keeps it: a 640 x 480 JPEG of some 30 KB.
QByteArray questionPicture() {
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 640, 480);
    g.setColorAt(0, QColor(250, 240, 210));
    g.setColorAt(1, QColor(120, 170, 230));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Qt::darkBlue, 5));
    for (int i = 0; i < 12; ++i) p.drawEllipse(QPoint(40 + 50 * i, 100 + 20 * (i % 5)), 30 + 3 * i, 30);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

void BM_StudyNext(benchmark::State& state) {
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    prepareStudy(bank);
    const bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    // The first questions of the study order get a picture for the run and lose it afterwards.
    constexpr int kPictured = 400;
    db::LocalDb db(bank.databaseFile(), TempProgramFolder::key());
    const db::Rows first = db.query(
        QStringLiteral("SELECT 发表号, 图片 FROM 总题库 ORDER BY ") + kOrder + QStringLiteral(" LIMIT ?"), {kPictured});
    if (!first.ok() || first.size() != kPictured) {
        state.SkipWithError("cannot read the first questions");
        return;
    }
    const QByteArray bytes = questionPicture();
    {
        db::Transaction tx(db);
        for (const db::Row& r : first)
            db.exec(QStringLiteral("UPDATE 总题库 SET 图片 = 'jpg', 位图 = ? WHERE 发表号 = ?"), {bytes, r.at(0)});
        tx.commit();
    }

    bench::Pair pair;
    {
        auto view = std::make_unique<FrmKuanPing>();
        view->show();
        QApplication::processEvents();
        const QByteArray rawPicture = (KvoMain::TempPictureFile1 + QStringLiteral("-raw.jpg")).toLocal8Bit();
        bool ok = view->IsOpen();
        for (auto _ : state) {
            if (!ok) break;
            if (view->Position() >= kPictured - 1) {
                // Back to the start, outside the measured time.
                view->MoveFirst();
                QApplication::processEvents();
            }
            const QByteArray next = first[static_cast<std::size_t>(view->Position())].at(0).toString().toUtf8();
            double mine = 0, rawTime = 0;
            ok = pair.runBoth(
                [&] {
                    const auto t0 = bench::Clock::now();
                    view->MoveNext();
                    QApplication::processEvents();
                    mine = bench::secondsSince(t0);
                    return !view->QuestionId().isEmpty();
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
    // The bank as it was made.
    {
        db::Transaction tx(db);
        for (const db::Row& r : first)
            db.exec(QStringLiteral("UPDATE 总题库 SET 图片 = ?, 位图 = NULL WHERE 发表号 = ?"), {r.at(1), r.at(0)});
        tx.commit();
    }
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
}
BENCHMARK(BM_StudyNext)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_StudyFromClick(benchmark::State& state) {
    const bool random = state.range(0) == 1;
    const bench::Bank& bank = bench::bank();
    if (bench::skipOnError(state, bank.error())) return;
    prepareStudy(bank);
    const bench::RawDb raw = bench::openRaw(bank.databaseFile());
    if (!bench::require(state, raw != nullptr, "cannot open the bank through sqlite3")) return;
    // The study view as the program opens it, stopped once its first question is shown (the
    // program's own door would then wait in the view's modal loop).
    bench::Clock::time_point shownAt;
    QString firstShown;
    int shownRange = 0;
    WindowRegistry::Register(QStringLiteral("FrmKuanPing"), [&](QWidget* parent) {
        FrmKuanPing view(parent);
        if (!view.IsOpen()) return;
        view.show();
        QApplication::processEvents();
        shownAt = bench::Clock::now();
        firstShown = view.QuestionId();
        shownRange = view.Count();
    });
    KvoYongHu::LoadUserSettings(KvoMain::StandaloneUserId);
    auto home = std::make_unique<FrmLogin>();
    home->show();
    QApplication::processEvents();
    auto* button =
        home->findChild<QAbstractButton*>(random ? QStringLiteral("dcBut随机学习") : QStringLiteral("dcBut顺序学习"));
    if (!button || !button->isEnabled()) {
        state.SkipWithError("the study button is not there");
        return;
    }
    const std::string keysSql =
        std::string("SELECT 发表号 FROM 总题库") + (random ? "" : " ORDER BY 试卷号, 排序, 发表号");
    std::mt19937 shuffle(7);
    const bench::Pair pair = bench::runPaired(
        state,
        [&] {
            // The home window's counts of the last activation come first, as they do before a
            // user's next click: the click is timed alone.
            if (!bench::processEventsUntil([&home] { return home->BackgroundIdle(); })) return -1.0;
            firstShown.clear();
            const auto t0 = bench::Clock::now();
            button->click();
            // The study opened over the whole bank (the user's settings, reloaded by the home
            // window, hold no paper), or the figure is not taken.
            const bool range = shownRange == bank.questions();
            return firstShown.isEmpty() || !range ? -1.0 : bench::secondsBetween(t0, shownAt);
        },
        [&] {
            const auto t0 = bench::Clock::now();
            sqlite3_stmt* st = nullptr;
            bool ok = sqlite3_prepare_v2(raw.get(), "SELECT count(*) FROM 总题库", -1, &st, nullptr) == SQLITE_OK &&
                      sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == bank.questions();
            sqlite3_finalize(st);
            std::vector<std::string> keys;
            ok = ok && sqlite3_prepare_v2(raw.get(), keysSql.c_str(), -1, &st, nullptr) == SQLITE_OK;
            while (ok && sqlite3_step(st) == SQLITE_ROW)
                keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                  static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
            sqlite3_finalize(st);
            if (random) std::shuffle(keys.begin(), keys.end(), shuffle);
            ok = ok && !keys.empty() && rawReadQuestion(raw.get(), QByteArray::fromStdString(keys.front()), {});
            return ok ? bench::secondsSince(t0) : -1.0;
        },
        "the study did not open over the bank");
    pair.report(state, benchmark::kMillisecond);
    pair.reportMedians(state, benchmark::kMillisecond);
    home.reset();
    QApplication::processEvents();
}
BENCHMARK(BM_StudyFromClick)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

// A small bank for the benchmarks that change one question: 100 questions, no pictures.
const bench::Bank& smallBank() {
    bench::BankShape plan;
    plan.questions = 100;
    plan.papers = 1;
    plan.pictures = false;
    return bench::bank(plan);
}

// The second question of the study order, whose columns a benchmark sets for its run.
QString secondQuestion(db::LocalDb& db) {
    return db
        .query(QStringLiteral("SELECT 发表号 FROM 总题库 ORDER BY ") + kOrder + QStringLiteral(" LIMIT 1 OFFSET 1"))
        .scalar()
        .toString();
}

void BM_StudyLongText(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const QString text = which == 2 ? QString(1000000 / 3, QChar(u'字')) : QString(1000000, QLatin1Char('x'));
    const bool rtf = which != 1;
    const bench::Bank& bank = smallBank();
    if (bench::skipOnError(state, bank.error())) return;
    prepareStudy(bank);
    db::LocalDb db(bank.databaseFile(), TempProgramFolder::key());
    const QString id = secondQuestion(db);
    const db::Value before = db.query(QStringLiteral("SELECT 问题 FROM 总题库 WHERE 发表号 = ?"), {id}).scalar();
    const QString stored = rtf ? QStringLiteral(
                                     "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 宋体;}}"
                                     "\\f0\\fs28 ") +
                                     text + QStringLiteral("\\par}")
                               : text;
    if (!bench::require(
            state,
            !id.isEmpty() && db.exec(QStringLiteral("UPDATE 总题库 SET 问题 = ? WHERE 发表号 = ?"), {stored, id}) == 1,
            "cannot store the long question"))
        return;
    {
        auto view = std::make_unique<FrmKuanPing>();
        view->show();
        QApplication::processEvents();
        auto* box = view->findChild<QTextEdit*>(QStringLiteral("RichTextBox1"));
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAnywhere);
        bench::Pair pair;
        std::vector<double> leave;
        bool ok = view->IsOpen() && box;
        for (auto _ : state) {
            if (!ok) break;
            view->MoveFirst();
            QApplication::processEvents();
            double mine = 0, rawTime = 0;
            ok = pair.runBoth(
                [&] {
                    const auto t0 = bench::Clock::now();
                    view->MoveNext();
                    QApplication::processEvents();  // the layout and the first paint
                    view->repaint();
                    mine = bench::secondsSince(t0);
                    const auto t1 = bench::Clock::now();
                    const bool shown = view->QuestionId() == id;
                    view->MovePrevious();
                    QApplication::processEvents();
                    leave.push_back(bench::secondsSince(t1));
                    return shown;
                },
                [&] {
                    const auto t0 = bench::Clock::now();
                    QTextLayout layout(text, box->document()->defaultFont());
                    layout.setTextOption(wrap);
                    layout.beginLayout();
                    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                        line.setLineWidth(box->viewport()->width());
                    layout.endLayout();
                    rawTime = bench::secondsSince(t0);
                    return layout.lineCount() > 0;
                });
            if (ok) pair.record(state, mine, rawTime);
        }
        if (!ok) state.SkipWithError("the long question was not shown");
        pair.report(state, benchmark::kMillisecond);
        pair.reportMedians(state, benchmark::kMillisecond);
        state.counters["leave_ms"] = bench::median(leave) * 1e3;
    }
    db.exec(QStringLiteral("UPDATE 总题库 SET 问题 = ? WHERE 发表号 = ?"), {before, id});
}
BENCHMARK(BM_StudyLongText)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StudyLargePicture(benchmark::State& state) {
    const bench::Bank& bank = smallBank();
    if (bench::skipOnError(state, bank.error())) return;
    prepareStudy(bank);
    QImage image(9000, 9000, QImage::Format_Grayscale8);
    image.fill(200);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 50);
    }
    image = QImage();
    db::LocalDb db(bank.databaseFile(), TempProgramFolder::key());
    const QString id = secondQuestion(db);
    const db::Rows before = db.query(QStringLiteral("SELECT 性质, 图片 FROM 总题库 WHERE 发表号 = ?"), {id});
    if (!bench::require(
            state,
            before.size() == 1 &&
                db.exec(QStringLiteral("UPDATE 总题库 SET 性质 = '4', 图片 = 'jpg', 位图 = ? WHERE 发表号 = ?"),
                        {bytes, id}) == 1,
            "cannot store the picture"))
        return;
    {
        auto view = std::make_unique<FrmKuanPing>();
        view->show();
        QApplication::processEvents();
        auto* pic = view->findChild<KvoPicGif*>(QStringLiteral("KvoPicGif1"));
        QSize shownSize;
        bench::Pair pair;
        bool ok = view->IsOpen() && pic;
        for (auto _ : state) {
            if (!ok) break;
            view->MoveFirst();
            QApplication::processEvents();
            double mine = 0, rawTime = 0;
            ok = pair.runBoth(
                [&] {
                    const auto t0 = bench::Clock::now();
                    view->MoveNext();
                    QApplication::processEvents();
                    mine = bench::secondsSince(t0);
                    shownSize = pic->imageView()->pixmap().size();
                    return view->QuestionId() == id && !shownSize.isEmpty();
                },
                [&] {
                    const auto t0 = bench::Clock::now();
                    QBuffer buffer(&bytes);
                    QImageReader reader(&buffer);
                    reader.setScaledSize(shownSize.isEmpty() ? QSize(800, 800) : shownSize);
                    const QPixmap decoded = QPixmap::fromImage(reader.read());
                    rawTime = bench::secondsSince(t0);
                    return !decoded.isNull();
                });
            if (ok) pair.record(state, mine, rawTime);
        }
        if (!ok) state.SkipWithError("the picture was not shown");
        pair.report(state, benchmark::kMillisecond);
        pair.reportMedians(state, benchmark::kMillisecond);
        state.counters["shown_px"] = shownSize.width();
    }
    db.exec(QStringLiteral("UPDATE 总题库 SET 性质 = ?, 图片 = ?, 位图 = NULL WHERE 发表号 = ?"),
            {before[0].at(0), before[0].at(1), id});
}
BENCHMARK(BM_StudyLargePicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv);
}
