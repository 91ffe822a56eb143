#include "transfer/KvoDaoRuChuImport.h"

#include "core/FailureText.h"
#include "core/Clock.h"
#include "core/JobProgress.h"
#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoTextRTF.h"
#include "core/KvoTiXing.h"
#include "core/StoreLog.h"
#include "core/TextConstants.h"
#include "core/db/LocalDb.h"
#include "rtf/RtfWriter.h"
#include "transfer/KvoDaoRuChuRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QSet>

#include <array>
#include <deque>
#include <utility>
#include <vector>

namespace KvoDaoRuChu {

namespace {

using KvoJiaMiStr::TrimSpaces;
using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;

// ---- One question -----------------------------------------------------------------------------

// What every question of one import run shares, read once on the window's thread so that the
// questions can be built on other threads.
struct ImportContext {
    QFont font = KvoTextRTF::QuestionTextFont();  // as the question editor writes typed text
    RtfWriter::PlainWriter rtf{font};
    QDate today = Clock::today();
    QString user = CurrentUser.用户号;
    QString paper = TrimSpaces(CurrentPaper.编号);
    std::array<float, 16> scores = KvoGeShi::DefaultScores;
};

QuestionRecord buildQuestion(const ImportContext& c, const KvoTextImport::ParsedQuestionRecord& parsed,
                             const ImportOptions& options, int order) {
    QuestionRecord q;
    QString question = parsed.问题;
    if (!options.keepNumbers) question = KvoTextImport::StripQuestionNumber(question);
    const QString shown =
        (question.size() < 110 && options.blankLineFirst) ? TextConstants::LineBreak + question : question;
    const QString explanation = options.withExplanations ? parsed.解答 : QString();

    QString digest = question + parsed.选A + parsed.选B + parsed.选C + parsed.选D + parsed.选E + explanation;
    digest.remove(QChar(0x3000)).remove(u' ').remove(u'\n').remove(u'\r');

    const auto rtf = [&c](const QString& text) { return c.rtf.write(text); };
    const int type = parsed.性质;
    q.用户号 = c.user;
    q.表情号 = 102;
    q.信誉度 = 1;
    q.发表日期 = c.today;
    q.修改日期 = c.today;
    q.位置 = TrimSpaces(options.位置);
    q.阶段 = TrimSpaces(options.阶段);
    q.类别 = TrimSpaces(options.类别);
    q.性质 = QString::number(type);
    q.难度 = TrimSpaces(options.难度);
    q.试卷号 = c.paper;
    q.排序 = order;
    q.问题 = rtf(shown);
    q.问TXT = TrimSpaces(digest).left(MaxDigestLength);
    q.选A = rtf(parsed.选A);
    q.选B = rtf(parsed.选B);
    q.选C = rtf(parsed.选C);
    q.选D = rtf(parsed.选D);
    q.选E = rtf(parsed.选E);
    q.答案 = TrimSpaces(parsed.答案);
    q.解答 = rtf(explanation);
    q.答题秒数 = KvoGeShi::GetDefaultSeconds(type);
    q.得分数 = KvoTiXing::IsKnownType(type) ? double(c.scores[size_t(type)]) : 0.0;
    return q;
}

// Why a question cannot be saved before it is tried: an answer or a stored text longer than
// the stores take (the server refuses such a text too); "" when it can be tried.
QString refusal(const QuestionRecord& q) {
    if (q.答案.size() > MaxAnswerLength)
        return QStringLiteral("答案超过了%1个字符：").arg(MaxAnswerLength) + q.答案.left(MaxAnswerLength) +
               QStringLiteral("…");
    const std::pair<const char16_t*, const QString*> texts[] = {{u"问题", &q.问题}, {u"选A", &q.选A}, {u"选B", &q.选B},
                                                                {u"选C", &q.选C},   {u"选D", &q.选D}, {u"选E", &q.选E},
                                                                {u"解答", &q.解答}};
    for (const auto& [column, text] : texts)
        if (text->size() > MaxStoredTextLength)
            return QString::fromUtf16(column) + QStringLiteral("超过了%1个字符，存储不下。").arg(MaxStoredTextLength);
    return {};
}

// ---- The batches of a run ----------------------------------------------------------------------

// A batch is committed once it holds this many questions or has been open this long, whichever
// comes first: a commit of the encrypted file costs several flushes, so one a question made the
// save many times slower than the inserts; a batch of 200 brings that cost under a tenth of the
// run, and the time bound keeps the count and the bar moving at least four times a second (and
// the file's write lock short) however slow the machine is.
constexpr int kBatchQuestions = 200;
constexpr qint64 kBatchMilliseconds = 250;
int g_batchQuestions = kBatchQuestions;

// The questions saved on the open transaction and not committed yet, each under a savepoint of
// its own, so that one that fails costs that question only. Each commit writes the paper's
// stored counts with its questions: a run cut off by the end of the program leaves the paper
// counting exactly the questions committed.
class Batch {
public:
    Batch(db::LocalDb& db, const QString& paper) : m_db(db), m_paper(paper) {}
    ~Batch() {
        if (m_db.inTransaction()) m_db.rollback();
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

    int size() const { return int(m_pending.size()); }
    // The block numbers of the questions waiting for the commit.
    std::vector<int> pending() const {
        std::vector<int> out;
        for (const auto& [i, q] : m_pending) out.push_back(i);
        return out;
    }
    // Whether the batch is to be committed now, by its size or its age.
    bool due() const {
        return !m_pending.empty() &&
               (size() >= g_batchQuestions || Clock::msecsSinceEpoch() - m_started >= kBatchMilliseconds);
    }

    // Saves question i in the batch (beginning one when none is open). False with the reason:
    // nothing of the question stays and the batch's other questions do. A failure that ended the
    // whole transaction (a trigger's ROLLBACK, a full disk) takes the batch's other questions
    // with it: they are saved again on a new one, and those that fail again are put in lost.
    bool add(int i, const QuestionRecord& q, std::vector<std::pair<int, QString>>& lost, QString* error) {
        if (!m_db.inTransaction()) {
            if (!m_db.begin()) return failed(error);
            m_started = Clock::msecsSinceEpoch();
        }
        if (saveOne(q, error)) {
            m_pending.emplace_back(i, q);
            return true;
        }
        if (!m_db.inTransaction() && !m_pending.empty()) {
            std::vector<std::pair<int, QuestionRecord>> again;
            again.swap(m_pending);
            if (!m_db.begin()) {
                for (const auto& [k, earlier] : again) lost.emplace_back(k, m_db.lastError());
            } else {
                m_started = Clock::msecsSinceEpoch();
                for (auto& [k, earlier] : again) {
                    QString why;
                    if (saveOne(earlier, &why))
                        m_pending.emplace_back(k, std::move(earlier));
                    else
                        lost.emplace_back(k, why);
                }
            }
        }
        return false;
    }

    // Commits the batch with the paper's counts. False with the reason: nothing of the batch
    // stays.
    bool commit(QString* error) {
        if (!m_db.inTransaction()) {
            m_pending.clear();
            return true;
        }
        const bool ok = KvoPaperStore::Recount(m_db, m_paper, error) && m_db.commit();
        if (!ok && error && error->isEmpty()) *error = m_db.lastError();
        if (m_db.inTransaction()) m_db.rollback();
        if (ok) m_pending.clear();
        return ok;
    }
    // After a failed commit: the questions it lost; the batch is empty again.
    std::vector<int> drop() {
        std::vector<int> out = pending();
        m_pending.clear();
        return out;
    }

private:
    bool failed(QString* error) {
        if (error && error->isEmpty()) *error = m_db.lastError();
        return false;
    }
    // One question under a savepoint: all of it or nothing of it.
    bool saveOne(const QuestionRecord& q, QString* error) {
        static const QString savepoint = QStringLiteral("SAVEPOINT 导入题"), release = QStringLiteral("RELEASE 导入题"),
                             undo = QStringLiteral("ROLLBACK TO 导入题");
        if (m_db.exec(savepoint) < 0) return failed(error);
        if (KvoQuestionStore::Insert(m_db, q, error) && m_db.exec(release) >= 0) return true;
        failed(error);
        if (m_db.inTransaction()) {
            m_db.exec(undo);
            m_db.exec(release);
        }
        return false;
    }

    db::LocalDb& m_db;
    QString m_paper;
    std::vector<std::pair<int, QuestionRecord>> m_pending;  // block number and question
    qint64 m_started = 0;
};

// ---- The question numbers of a run ------------------------------------------------------------

constexpr int kMaxNumberTries = 200;
constexpr int kMaxQuestionSequence = 9999;

// The question numbers of one run (NewImportQuestionId), worked out in the phases: the paper's
// free four-digit numbers from its question count on, as NewQuestionNumber proposes them, read
// with the file; the program's own numbers (the short form of a paper whose number has no room
// for four digits, unique numbers once the paper's 9999 numbers are used up) drawn on the
// window's thread, where the program counts them; and each question's number given as it is
// saved, each candidate checked against 总题库. A number once given is not given again in the
// run, also when its question failed.
class QuestionNumbers {
public:
    // Read phase: the paper's four-digit numbers for up to questions questions. False on failure.
    bool read(db::LocalDb& db, const QString& paperNumber, int questions) {
        m_paper = TrimSpaces(paperNumber);
        m_fourDigits = m_paper.size() >= 9 && m_paper.size() <= 16;
        if (!m_fourDigits) return true;
        const int count = KvoQuestionStore::CountInPaper(db, m_paper, &m_error);
        // The paper's four-digit numbers already taken, read once: the run looks up each number
        // it proposes here instead of asking the database again.
        QSet<QString> taken;
        if (count < 0 || !KvoQuestionStore::NumbersBetween(db, m_paper + QStringLiteral("0000"),
                                                           m_paper + QStringLiteral("9999"), taken, &m_error))
            return m_failed = true, false;
        for (int k = count + 1; k <= kMaxQuestionSequence && int(m_free.size()) < questions; ++k) {
            const QString id = m_paper + QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0'));
            if (!taken.contains(id)) m_free.push_back(id);
        }
        return true;
    }

    // Between the phases, on the window's thread: the program's own numbers the run may need.
    void draw(const QString& user, int questions) {
        if (m_failed) return;
        const int needed = m_fourDigits ? questions - int(m_free.size()) : questions;
        if (needed <= 0) return;
        if (!m_fourDigits) m_shortForm = KvoLieBiao5ID::ShortQuestionNumber(user);
        for (int i = 0; i < needed + kMaxNumberTries; ++i) m_unique.push_back(KvoLieBiao5ID::NewUniqueNumber(user));
    }

    // Save phase: the next question's number, "" when none turns up or a read fails. A question
    // that finds no free number in the paper hears so first (full), as NewQuestionNumber says it.
    QString next(db::LocalDb& db, const std::function<void()>& full) {
        if (m_failed) return {};
        if (m_fourDigits) {
            if (!m_free.empty()) {
                const QString id = m_free.front();
                m_free.pop_front();
                return id;
            }
            full();
        } else if (!m_shortForm.isEmpty()) {
            const QString id = std::exchange(m_shortForm, QString());
            if (isFree(db, id)) return id;
            if (m_failed) return {};
        }
        for (int tries = 0; tries < kMaxNumberTries && !m_unique.empty(); ++tries) {
            const QString id = m_unique.front();
            m_unique.pop_front();
            if (isFree(db, id)) return id;
            if (m_failed) return {};
        }
        return {};
    }

private:
    bool isFree(db::LocalDb& db, const QString& id) {
        QString error;
        const bool taken = KvoQuestionStore::Exists(db, id, &error);
        if (!error.isEmpty()) m_failed = true;
        return !taken && error.isEmpty();
    }

    QString m_paper;
    bool m_fourDigits = false;
    bool m_failed = false;
    QString m_error;
    std::deque<QString> m_free;    // the paper's free four-digit numbers, in order
    QString m_shortForm;           // the short form, until it is tried
    std::deque<QString> m_unique;  // unique numbers drawn for the run
};

// ---- The phases ---------------------------------------------------------------------------------

// What the window's thread hands the read phase: copies of the shared values it needs.
struct ImportSource {
    QString path;
    qint64 size = 0;
    QString folder, databaseFile, databaseKey;
    QString numbersPaper;  // CurrentUser.试卷号, which the numbers follow
    QString paper;         // CurrentPaper.编号, trimmed: where the questions go
    int storedCount = 0;   // CurrentPaper.总题数 as reloaded
};

// What the read phase found.
struct ImportRead {
    bool writable = false;
    QString readError;
    bool empty = true;
    bool found = false;
    QStringList blocks;
    int count = 0;
    db::LocalDb db;          // the run's connection: open when the file holds 1 to 1,200 questions
    int recountedTo = -1;    // the paper's count, when it held more questions than it said
    QuestionNumbers numbers;
};

// The read phase, off the window's thread: the probe of the database, the file read and split,
// the connection the questions are saved on and what the numbering needs. Its progress: the
// file's bytes.
void readImport(const ImportSource& source, ImportRead& read, JobProgress& progress) {
    progress.setTotal(source.size);
    progress.setDone(0);
    // A database that cannot be written would fail every question one by one: refused at once.
    read.writable = KvoMain::ProgramFolderWritable(source.folder, source.databaseFile);
    if (!read.writable) return;
    const QString text = KvoTextRTF::ReadTextFile(source.path, &read.readError);
    progress.setDone(source.size);
    read.empty = text.isEmpty();
    if (read.readError.isEmpty() && !read.empty)
        read.found = KvoTextImport::SplitImportText(text, read.blocks, read.count);
    if (!read.found || read.count > KvoTextImport::MaxImportBlocks) return;
    read.db = db::LocalDb(source.databaseFile, source.databaseKey);
    if (!read.db.isOpen()) return;
    // A paper holding more questions than its stored count (an import cut short by the end of
    // the program) is recounted first, so that no order value is given twice.
    const int held = KvoQuestionStore::CountInPaper(read.db, source.paper);
    if (held > source.storedCount && KvoPaperStore::Recount(read.db, source.paper)) read.recountedTo = held;
    read.numbers.read(read.db, source.numbersPaper, read.count);
}

// Why an import into a database that cannot be written saves nothing.
QString unwritableText() {
    return QStringLiteral("本地数据库不能写入，无法导入试题！") + TextConstants::TwoLineBreaks +
           QStringLiteral("请检查《") + QDir::toNativeSeparators(KvoMain::DatabaseFile) +
           QStringLiteral("》文件和程序目录是否可以写入。");
}

// The save phase, off the window's thread: each question built, numbered and saved in a batch
// (see Batch), the batch committed when it is due, before each message of the run (no box waits
// on the file's write lock) and at the end. A question that fails is said through progress;
// the questions committed so far are its count and the questions done by the last commit its
// progress. A stop ends the run before the next question and commits the batch.
void saveImport(ImportRead& read, const ImportSource& source, const ImportContext& context,
                const ImportOptions& options, const QString& unwritable, ImportResult& result, JobProgress& progress) {
    const int n = read.count;
    progress.setTotal(n);
    Batch batch(read.db, context.paper);
    int done = 0;  // the blocks dealt with
    const auto failQuestion = [&](int i, const QString& why) {
        ++result.failed;
        progress.tell(FailureText::Explain(QStringLiteral("第 ") + QString::number(i) + QStringLiteral(" 题，保存数据异常！"),
                                           why),
                      QStringLiteral("存储异常？"));
    };
    // The database cannot be written any more (its folder or file turned read-only, the disk is
    // full): no further question could be saved, so the run ends at question i, said once.
    const auto endUnwritable = [&](int i) {
        failQuestion(i, unwritable);
        result.failed += n - i;
    };
    // Commits the batch; false when the run is to end: its questions are lost then, the first of
    // them is said with the reason, and every question of the file not committed counts as failed.
    const auto commit = [&]() -> bool {
        const int k = batch.size();
        QString error;
        if (batch.commit(&error)) {
            result.saved += k;
            progress.setCount(result.saved);
            progress.setDone(done);
            return true;
        }
        const std::vector<int> lost = batch.drop();
        failQuestion(lost.empty() ? done : lost.front(),
                     KvoMain::ProgramFolderWritable(source.folder, source.databaseFile) ? error : unwritable);
        result.failed = n - result.saved;
        return false;
    };
    const auto tell = [&](const auto& say) {
        if (!commit()) return false;
        say();
        return true;
    };
    int count = source.storedCount;  // the paper's questions, with those of the batch
    bool ended = false;
    for (int i = 1; i <= n && !ended; ++i) {
        if (progress.stopRequested()) {
            result.stopped = true;
            break;
        }
        QuestionRecord q = buildQuestion(context, KvoTextImport::ParseBlock(read.blocks.at(i), options.prefer2x2),
                                         options, (count + 1) * 10);
        bool full = false;
        q.发表号 = read.numbers.next(read.db, [&] { full = true; });
        result.last = q;
        done = i;
        if (full && !tell([&] {
                progress.tell(QStringLiteral("每套试卷中最多可发布9999道试题，请更换试卷后再发布！"),
                              QStringLiteral("试题数超标："), Prompts::Icon::Warning);
            }))
            break;
        const QString refused = refusal(q);
        if (!refused.isEmpty() || q.发表号.isEmpty()) {
            if (!tell([&] { failQuestion(i, refused.isEmpty() ? QStringLiteral("找不到可用的发表号。") : refused); }))
                break;
            continue;
        }
        QString error;
        std::vector<std::pair<int, QString>> lost;
        if (!batch.add(i, q, lost, &error)) {
            // Earlier questions of the batch that a failure took with it and that could not be
            // saved again: said as failures of their own, before this one.
            if (!lost.empty() && !tell([&] {
                    for (const auto& [k, why] : lost) failQuestion(k, why);
                }))
                break;
            ended = !KvoMain::ProgramFolderWritable(source.folder, source.databaseFile);
            if (!tell([&] {
                    if (ended)
                        endUnwritable(i);
                    else
                        failQuestion(i, error);
                }))
                break;
            count = source.storedCount + result.saved + batch.size();
            continue;
        }
        ++count;
        if (batch.due() && !commit()) break;
    }
    commit();
    // Closed here too, not on the window's thread.
    read.db = db::LocalDb();
}

// The checks on the window's thread before anything is read: the paper reloaded, the right to
// change it, the file's extension and its presence; false when one refused (and said why).
bool importMayStart(BusyScope& pointer, const QString& path, const QFileInfo& info) {
    if (!ReloadCurrentPaper()) return false;
    if (!KvoLocal::CanEditRecord(CurrentPaper.用户号)) {
        Say(pointer,
            QStringLiteral("您可导入试卷，但仅能向本人的试卷中导入试题！") + TextConstants::TwoLineBreaks +
                QStringLiteral("建议您先创建自己的试卷，再导入试题！"),
            QStringLiteral("提示："));
        return false;
    }
    if (KvoTextRTF::GetFileExtension(path) != QStringLiteral("TXT")) {
        Say(pointer,
            QStringLiteral("请重新指定 .txt 格式文件。") + TextConstants::TwoLineBreaks +
                QStringLiteral("导入试卷必须使用软件支持的 .txt 文件。"),
            QStringLiteral("文件格式错误！"));
        return false;
    }
    if (!info.exists() || !info.isFile() || info.isHidden()) {
        Say(pointer,
            QStringLiteral("左上角指定的文件不存在，无法读取试卷文件！") + TextConstants::TwoLineBreaks +
                QStringLiteral("请重新设置 .txt 源文件。"),
            QStringLiteral("文件不存在！"));
        return false;
    }
    return true;
}

// The run's final message: stopped, all saved, or how many failed.
void tellImportEnd(BusyScope& pointer, const ImportResult& result) {
    const int n = result.blocks;
    if (result.stopped)
        Say(pointer,
            QStringLiteral("导入已停止：当前试卷保存了此文件的 ") + QString::number(result.saved) +
                QStringLiteral(" 道试题（共 ") + QString::number(n) + QStringLiteral(" 道）。"),
            QStringLiteral("异常："));
    else if (result.failed == 0)
        Say(pointer, QStringLiteral("已成功导入 ") + QString::number(n) + QStringLiteral(" 道试题！"),
            QStringLiteral("O K !"));
    else
        Say(pointer,
            QStringLiteral("成功导入 ") + QString::number(n - result.failed) + QStringLiteral(" 道试题！") +
                TextConstants::TwoLineBreaks + QStringLiteral("但有 ") + QString::number(result.failed) +
                QStringLiteral(" 道试题无法导入！ 未知错误？"),
            QStringLiteral("异常："));
}

}  // namespace

QuestionRecord BuildImportedQuestion(const KvoTextImport::ParsedQuestionRecord& parsed, const ImportOptions& options,
                                     int order) {
    return buildQuestion(ImportContext{}, parsed, options, order);
}

void SetImportBatchQuestions(int questions) { g_batchQuestions = questions > 0 ? questions : kBatchQuestions; }

ImportResult RunImport(const QString& rawPath, const ImportOptions& options, const BusyPointer& busy,
                       const QuestionSaved& saved, const LongDoor& door) {
    BusyScope pointer(busy);
    ImportResult result;
    ImportSource source;
    source.path = TrimSpaces(rawPath);
    const QFileInfo info(source.path);
    if (!importMayStart(pointer, source.path, info)) return result;
    source.size = info.size();
    source.folder = KvoMain::ProgramFolder;
    source.databaseFile = KvoMain::DatabaseFile;
    source.databaseKey = KvoMain::DatabasePassword;
    source.numbersPaper = CurrentUser.试卷号;
    source.paper = TrimSpaces(CurrentPaper.编号);
    source.storedCount = CurrentPaper.总题数;

    // The read phase.
    ImportRead read;
    RunPhase(door, pointer, QStringLiteral("正在读取试题文件……"),
             [&](JobProgress& progress) { readImport(source, read, progress); });

    // What it found, said on the window's thread.
    const QString formatText = QStringLiteral("数据文件错误，无法读取试卷！");
    const QString formatTitle = QStringLiteral("格式错误！");
    if (!read.writable) {
        Say(pointer, unwritableText(), QStringLiteral("存储异常？"));
        return result;
    }
    if (!read.readError.isEmpty()) {
        Say(pointer, formatText + TextConstants::TwoLineBreaks + read.readError, formatTitle);
        return result;
    }
    if (read.empty) {
        Say(pointer, formatText + TextConstants::TwoLineBreaks + QStringLiteral("文件是空的。"), formatTitle);
        return result;
    }
    if (!read.found) {
        Say(pointer, formatText, formatTitle);
        return result;
    }
    const int n = read.count;
    result.blocks = n;
    if (!Ask(pointer,
             QStringLiteral("初步查明，源文件中共有 ") + QString::number(n) + QStringLiteral(" 道试题。") +
                 TextConstants::TwoLineBreaks +
                 QStringLiteral("请确认：是否继续导入？ 执行导入操作后，无法逆转数据库！"),
             QStringLiteral("是否继续导入试卷？")))
        return result;
    if (n > KvoTextImport::MaxImportBlocks) {
        Say(pointer, QStringLiteral("文件中试题数超过了1200道，请减少试题数后再导入！"),
            QStringLiteral("试题数太多了！"));
        return result;
    }
    result.ran = true;
    if (!read.db.isOpen()) {
        result.failed = n;
        Say(pointer,
            QStringLiteral("无法写入本地数据库，没有导入任何试题！") + TextConstants::TwoLineBreaks +
                read.db.lastError(),
            QStringLiteral("存储异常？"));
        return result;
    }
    // The paper recounted by the read: its questions are numbered after all it holds.
    if (read.recountedTo >= 0) CurrentPaper.总题数 = read.recountedTo;
    source.storedCount = CurrentPaper.总题数;
    read.numbers.draw(CurrentUser.用户号, n);
    const ImportContext context;
    const QString unwritable = unwritableText();

    // The save phase. Its count of saved questions comes back here as it grows: the paper's count
    // in memory and the window's label follow each committed batch.
    QObject here;
    const int countBefore = CurrentPaper.总题数;
    RunPhase(door, pointer, QStringLiteral("正在导入《") + info.fileName() + QStringLiteral("》中的试题……"),
             [&](JobProgress& progress) {
                 QObject::connect(&progress, &JobProgress::counted, &here, [&saved, countBefore](qint64 count) {
                     CurrentPaper.总题数 = countBefore + int(count);
                     if (saved) saved(CurrentPaper.总题数);
                 });
                 saveImport(read, source, context, options, unwritable, result, progress);
             });
    // What was sent here and has not arrived yet (a door of a thread of its own).
    QCoreApplication::sendPostedEvents(&here, QEvent::MetaCall);

    tellImportEnd(pointer, result);
    return result;
}

}  // namespace KvoDaoRuChu
