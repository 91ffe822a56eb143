#include "transfer/KvoDaoRuChu.h"

#include "core/Background.h"
#include "core/Clock.h"
#include "core/StoreLog.h"
#include "core/JobProgress.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoGeShi.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoTextRTF.h"
#include "core/KvoTiXing.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFuture>
#include <QGuiApplication>
#include <QHash>
#include <QCoreApplication>
#include <QMutex>
#include <QTextDocument>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <cmath>
#include <functional>
#include <vector>

namespace KvoDaoRuChu {

namespace {

using KvoJiaMiStr::TrimSpaces;
using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;

// One document reused for every conversion: making one costs more than filling it.
QTextDocument& scratch() {
    static QTextDocument* doc = [] {
        auto* d = new QTextDocument;
        d->setUndoRedoEnabled(false);
        return d;
    }();
    doc->setDefaultFont(QGuiApplication::font());
    return *doc;
}

void loadStored(QTextDocument& doc, const QString& stored) {
    if (RtfReader::isRtf(stored))
        RtfReader::read(stored, doc);
    else
        doc.setPlainText(stored);
}

// The text with each line ended by CR LF: a line ends at a line feed and at a paragraph
// separator, and with crEndsLine also at a CR alone (CR LF then ends one line). A text without a
// line end is its own answer.
QString crLfLines(const QString& text, bool crEndsLine) {
    const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    const auto crLf = [&](qsizetype i) { return crEndsLine && s[i] == u'\r' && i + 1 < n && s[i + 1] == u'\n'; };
    const auto ends = [&](char16_t u) {
        return u == u'\n' || u == QChar::ParagraphSeparator || (crEndsLine && u == u'\r');
    };
    // Each line end but CR LF takes one unit more.
    qsizetype added = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (crLf(i))
            ++i;
        else if (ends(s[i]))
            ++added;
    }
    if (added == 0) return text;
    QString out(n + added, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        if (!ends(s[i])) {
            *d++ = s[i];
            continue;
        }
        if (crLf(i)) ++i;
        *d++ = u'\r';
        *d++ = u'\n';
    }
    return out;
}

QString withCrLf(const QString& text) { return crLfLines(text, false); }

// What a rich box shows for a stored plain text, its lines ended by CR LF.
QString plainOfPlainText(const QString& stored) { return crLfLines(stored, true); }

// What a rich box shows for a stored text, with doc as the box when the text is RTF.
QString plainOf(QTextDocument& doc, const QString& stored) {
    if (!RtfReader::isRtf(stored)) return plainOfPlainText(stored);
    loadStored(doc, stored);
    return withCrLf(doc.toPlainText());
}

// Every failure's reason goes to the caller and to the failure log.
void setError(QString* error, const QString& text) { StoreLog::Fail("KvoDaoRuChu", error, text); }

// The busy pointer of the run in progress: shown while the run works, never over a question
// or a message of the run.
class BusyScope {
public:
    explicit BusyScope(const BusyPointer& show) : m_show(show), m_outer(current) { current = this; }
    ~BusyScope() {
        set(false);
        current = m_outer;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    void set(bool on) {
        if (m_show && on != m_on) m_show(on);
        m_on = on;
    }
    bool on() const { return m_on; }
    static inline BusyScope* current = nullptr;

private:
    const BusyPointer& m_show;
    BusyScope* m_outer;
    bool m_on = false;
};

// Runs f (which may ask or tell the user something) with the ordinary pointer.
template <class F>
auto quietly(F f) {
    BusyScope* b = BusyScope::current;
    const bool was = b && b->on();
    if (b) b->set(false);
    auto result = f();
    if (b) b->set(was);
    return result;
}

Prompts::Answer say(const QString& text, const QString& title = QString(), Prompts::Icon icon = Prompts::Icon::None) {
    return quietly([&] { return Prompts::message(text, title, icon); });
}

bool ask(const QString& text, const QString& title) {
    return quietly([&] { return Prompts::askYesNo(text, title); });
}

// Why an import into a database that cannot be written saves nothing.
QString unwritableText() {
    return QStringLiteral("本地数据库不能写入，无法导入试题！") + TextConstants::TwoLineBreaks +
           QStringLiteral("请检查《") + QDir::toNativeSeparators(KvoMain::DatabaseFile) +
           QStringLiteral("》文件和程序目录是否可以写入。");
}

constexpr int kMaxNumberTries = 200;
constexpr int kMaxQuestionSequence = 9999;

}  // namespace

// ---- Text and RTF ---------------------------------------------------------------------------

QString PlainTextToRtf(const QString& text) { return RtfWriter::writePlain(text, QGuiApplication::font()); }

QString StoredToPlainText(const QString& stored) { return plainOf(scratch(), stored); }

QString StoredToRtf(const QString& stored) {
    QTextDocument& doc = scratch();
    loadStored(doc, stored);
    return RtfWriter::write(doc);
}

bool ReloadCurrentPaper() {
    if (KvoLocal::LoadCurrentPaper(CurrentUser.试卷号)) return true;
    say(QStringLiteral("当前试卷不存在，用户参数设置异常！"), QStringLiteral("当前试卷错误！"));
    return false;
}

// ---- Import ---------------------------------------------------------------------------------

namespace {

// What every question of one import run shares, read once on the caller's thread so that the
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

// The thread an import or export run began on (the window's) while the run lasts. A worker sends there
// what it must not do itself (a message to the user, a change of a shared record), in the order
// it sends it; on that thread, or outside a run, it is done at once.
class CallerThread {
public:
    CallerThread() : m_outer(s_current) { s_current = this; }
    ~CallerThread() {
        deliver();
        s_current = m_outer;
    }
    CallerThread(const CallerThread&) = delete;
    CallerThread& operator=(const CallerThread&) = delete;

    // Runs f there and waits until it has run.
    static void wait(const std::function<void()>& f) {
        CallerThread* c = s_current;
        if (!c || c->here())
            f();
        else
            QMetaObject::invokeMethod(&c->m_anchor, f, Qt::BlockingQueuedConnection);
    }
    // Runs f there after what was sent before, without waiting.
    static void post(std::function<void()> f) {
        CallerThread* c = s_current;
        if (!c || c->here())
            f();
        else
            QMetaObject::invokeMethod(&c->m_anchor, std::move(f), Qt::QueuedConnection);
    }
    // Runs what was posted and has not run yet.
    void deliver() { QCoreApplication::sendPostedEvents(&m_anchor, QEvent::MetaCall); }

private:
    bool here() const { return QThread::currentThread() == m_anchor.thread(); }

    QObject m_anchor;
    CallerThread* m_outer;
    static inline CallerThread* s_current = nullptr;
};

// What f answers, asked on the caller's thread with the ordinary pointer.
template <class F>
auto onCaller(F f) {
    decltype(f()) result{};
    CallerThread::wait([&] { result = quietly(f); });
    return result;
}

// The prompts of a run's long parts: whatever shows one from the worker (the run, or a shared
// operation it calls) shows it on the caller's thread with the ordinary pointer, and the worker
// waits for the answer.
class PromptsOnCaller final : public Prompts::Service {
public:
    PromptsOnCaller() : m_previous(Prompts::service()) { Prompts::setService(this); }
    ~PromptsOnCaller() override { Prompts::setService(&m_previous); }
    PromptsOnCaller(const PromptsOnCaller&) = delete;
    PromptsOnCaller& operator=(const PromptsOnCaller&) = delete;

    Prompts::Answer message(const QString& text, const QString& title, Prompts::Icon icon,
                            Prompts::Buttons buttons) override {
        return onCaller([&] { return m_previous.message(text, title, icon, buttons); });
    }
    std::optional<QString> input(const QString& prompt, const QString& title, const QString& initial) override {
        return onCaller([&] { return m_previous.input(prompt, title, initial); });
    }
    std::optional<QString> inputSecret(const QString& prompt, const QString& title) override {
        return onCaller([&] { return m_previous.inputSecret(prompt, title); });
    }
    QString openFile(const QString& title, const QString& dir, const QString& filter) override {
        return onCaller([&] { return m_previous.openFile(title, dir, filter); });
    }
    QString saveFile(const QString& title, const QString& path, const QString& filter) override {
        return onCaller([&] { return m_previous.saveFile(title, path, filter); });
    }

private:
    Prompts::Service& m_previous;
};

// Runs work through the door, or on this thread when there is none.
void runThrough(const LongDoor& door, const QString& text, const std::function<void(JobProgress&)>& work) {
    if (door) {
        door(text, work);
    } else {
        JobProgress here;
        work(here);
    }
}

}  // namespace

QuestionRecord BuildImportedQuestion(const KvoTextImport::ParsedQuestionRecord& parsed, const ImportOptions& options,
                                     int order) {
    return buildQuestion(ImportContext{}, parsed, options, order);
}

QString ImportNumbers::unique() {
    for (int tries = 0; tries < kMaxNumberTries; ++tries) {
        // The program's unique numbers are counted on its window's thread.
        QString id;
        CallerThread::wait([&] { id = KvoLieBiao5ID::NewUniqueNumber(m_user); });
        QString error;
        const bool taken = KvoQuestionStore::Exists(m_db, id, &error);
        if (!error.isEmpty()) return {};
        if (!taken) return id;
    }
    return {};
}

QString ImportNumbers::next() {
    const QString paper = TrimSpaces(m_paper);
    if (paper.size() < 9 || paper.size() > 16) {
        // No four-digit numbers for such a paper: the short or the unique form, as the program
        // gives them on its window's thread (the worker waits meanwhile, so its connection is free).
        QString id;
        CallerThread::wait([&] { id = KvoLieBiao5ID::NewQuestionNumber(m_db, m_user, paper); });
        QString error;
        if (!id.trimmed().isEmpty() && !KvoQuestionStore::Exists(m_db, id, &error) && error.isEmpty()) return id;
        return unique();
    }
    if (!m_paperFull) {
        if (m_sequence < 0) {
            const int count = KvoLieBiao5ID::CountRowsOrWarn(m_db, KvoQuestionStore::InPaper(paper));
            if (count < 0) return {};
            // The paper's four-digit numbers already taken, read once: the run looks up each
            // number it proposes here instead of asking the database again.
            const db::Rows taken = m_db.query(QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 发表号 BETWEEN ? AND ?"),
                                              {paper + QStringLiteral("0000"), paper + QStringLiteral("9999")});
            if (!taken.ok()) return {};
            for (const db::Row& row : taken) m_taken.insert(row[0].toString());
            m_sequence = count + 1;
        }
        for (; m_sequence <= kMaxQuestionSequence; ++m_sequence) {
            const QString id = paper + QStringLiteral("%1").arg(m_sequence, 4, 10, QLatin1Char('0'));
            if (!m_taken.contains(id)) {
                ++m_sequence;
                return id;
            }
        }
        m_paperFull = true;
    }
    // Said for every question that finds no free number in the paper, as NewQuestionNumber says it
    // (from a worker, on the window's thread: the run's prompts take it there).
    Prompts::message(QStringLiteral("每套试卷中最多可发布9999道试题，请更换试卷后再发布！"),
                     QStringLiteral("试题数超标："), Prompts::Icon::Warning);
    return unique();
}

namespace {

// One imported question in a transaction of its own: a prepared INSERT (the connection keeps
// it) and the commit. False with the reason; nothing of the question stays then.
bool saveQuestion(db::LocalDb& db, const QuestionRecord& q, QString* error) {
    db::Transaction tx(db);
    if (!tx.active() || !KvoQuestionStore::Insert(db, q, error) || !tx.commit()) {
        if (error && error->isEmpty()) *error = db.lastError();
        return false;
    }
    return true;
}

}  // namespace

ImportResult RunImport(const QString& rawPath, const ImportOptions& options, const BusyPointer& busy,
                       const QuestionSaved& saved, const LongDoor& door) {
    BusyScope pointer(busy);
    ImportResult result;
    const QString path = TrimSpaces(rawPath);
    const QString ext = KvoTextRTF::GetFileExtension(path);
    if (!ReloadCurrentPaper()) return result;
    if (!KvoLocal::CanEditRecord(CurrentPaper.用户号)) {
        say(QStringLiteral("您可导入试卷，但仅能向本人的试卷中导入试题！") + TextConstants::TwoLineBreaks +
                QStringLiteral("建议您先创建自己的试卷，再导入试题！"),
            QStringLiteral("提示："));
        return result;
    }
    if (ext != QStringLiteral("TXT")) {
        say(QStringLiteral("请重新指定 .txt 格式文件。") + TextConstants::TwoLineBreaks +
                QStringLiteral("导入试卷必须使用软件支持的 .txt 文件。"),
            QStringLiteral("文件格式错误！"));
        return result;
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isHidden()) {
        say(QStringLiteral("左上角指定的文件不存在，无法读取试卷文件！") + TextConstants::TwoLineBreaks +
                QStringLiteral("请重新设置 .txt 源文件。"),
            QStringLiteral("文件不存在！"));
        return result;
    }
    pointer.set(true);
    // The two long parts (the file read and split; the questions saved) go through the door.
    // Their messages, and what they mean for the shared records, come back to this thread.
    CallerThread caller;
    PromptsOnCaller prompts;

    // What the worker needs of the shared names, copied here.
    const QString folder = KvoMain::ProgramFolder;
    const QString databaseFile = KvoMain::DatabaseFile;
    const QString databaseKey = KvoMain::DatabasePassword;
    const QString unwritable = unwritableText();
    const qint64 fileSize = info.size();

    const QString formatText = QStringLiteral("数据文件错误，无法读取试卷！");
    const QString formatTitle = QStringLiteral("格式错误！");
    bool writable = false;
    QString readError;
    bool empty = true, found = false;
    QStringList blocks;
    int n = 0;
    db::LocalDb db;
    // The read phase, off this thread: the probe of the database, the file read and split, and
    // the connection the questions are saved on. Its progress: the file's bytes.
    runThrough(door, QStringLiteral("正在读取试题文件……"), [&](JobProgress& progress) {
        progress.setTotal(fileSize);
        progress.setDone(0);
        // A database that cannot be written would fail every question one by one: refused at once.
        writable = KvoMain::ProgramFolderWritable(folder, databaseFile);
        if (!writable) return;
        const QString text = KvoTextRTF::ReadTextFile(path, &readError);
        progress.setDone(fileSize);
        empty = text.isEmpty();
        if (readError.isEmpty() && !empty) found = KvoTextImport::SplitImportText(text, blocks, n);
        if (found && n <= KvoTextImport::MaxImportBlocks) db = db::LocalDb(databaseFile, databaseKey);
    });
    if (!writable) {
        say(unwritable, QStringLiteral("存储异常？"));
        return result;
    }
    if (!readError.isEmpty()) {
        say(formatText + TextConstants::TwoLineBreaks + readError, formatTitle);
        return result;
    }
    if (empty) {
        say(formatText + TextConstants::TwoLineBreaks + QStringLiteral("文件是空的。"), formatTitle);
        return result;
    }
    // The parser's shared values as the split leaves them.
    KvoTextImport::ImportBlocks = blocks;
    KvoTextImport::ImportBlockCount = n;
    KvoTextImport::ClearParsedQuestion();
    if (!found) {
        say(formatText, formatTitle);
        return result;
    }
    result.blocks = n;
    if (!ask(QStringLiteral("初步查明，源文件中共有 ") + QString::number(n) + QStringLiteral(" 道试题。") +
                 TextConstants::TwoLineBreaks +
                 QStringLiteral("请确认：是否继续导入？ 执行导入操作后，无法逆转数据库！"),
             QStringLiteral("是否继续导入试卷？")))
        return result;
    if (n > KvoTextImport::MaxImportBlocks) {
        say(QStringLiteral("文件中试题数超过了1200道，请减少试题数后再导入！"), QStringLiteral("试题数太多了！"));
        return result;
    }

    result.ran = true;
    if (!db.isOpen()) {
        const QString why = db.lastError();
        result.failed = n;
        say(QStringLiteral("无法写入本地数据库，没有导入任何试题！") + TextConstants::TwoLineBreaks + why,
            QStringLiteral("存储异常？"));
        return result;
    }
    // What the worker needs, copied here; it reads no shared record.
    const ImportContext context;
    const QString numbersPaper = CurrentUser.试卷号;
    const int countBefore = CurrentPaper.总题数;
    const auto failQuestion = [&result](int i, const QString& why) {
        ++result.failed;
        Prompts::message(QStringLiteral("第 ") + QString::number(i) + QStringLiteral(" 题，保存数据异常！") +
                             (why.isEmpty() ? QString() : TextConstants::TwoLineBreaks + why),
                         QStringLiteral("存储异常？"));
    };
    const auto saveAll = [&](JobProgress& progress) {
        progress.setTotal(n);
        ImportNumbers numbers(db, context.user, numbersPaper);
        int count = countBefore;
        for (int i = 1; i <= n; ++i) {
            QuestionRecord q = buildQuestion(context, KvoTextImport::ParseBlock(blocks.at(i), options.prefer2x2),
                                             options, (count + 1) * 10);
            q.发表号 = numbers.next();
            result.last = q;
            progress.setDone(i);
            if (q.答案.size() > MaxAnswerLength) {
                failQuestion(i, QStringLiteral("答案超过了%1个字符：").arg(MaxAnswerLength) +
                                    q.答案.left(MaxAnswerLength) + QStringLiteral("…"));
                continue;
            }
            if (q.发表号.isEmpty()) {
                failQuestion(i, QStringLiteral("找不到可用的发表号。"));
                continue;
            }
            // Each question is committed on its own: a question that fails costs that question
            // only, and a run that ends early keeps every question it saved.
            QString error;
            if (!saveQuestion(db, q, &error)) {
                // The database cannot be written any more (its folder or file turned read-only,
                // the disk is full): no further question could be saved, so the run ends here,
                // said once.
                if (!KvoMain::ProgramFolderWritable(folder, databaseFile)) {
                    failQuestion(i, unwritable);
                    result.failed += n - i;
                    break;
                }
                failQuestion(i, error);
                continue;
            }
            ++count;
            ++result.saved;
            // The paper's count in memory and the window's label follow each saved question.
            CallerThread::post([&saved] {
                ++CurrentPaper.总题数;
                if (saved) saved(CurrentPaper.总题数);
            });
        }
        // The paper's stored counts, so that what shows the paper next (the export's
        // confirmation, the paper lists) counts the new questions.
        if (result.saved > 0) KvoPaperStore::Recount(db, context.paper);
        // Closed here too, not on the window's thread.
        db = db::LocalDb();
    };
    runThrough(door, QStringLiteral("正在导入《") + info.fileName() + QStringLiteral("》中的试题……"), saveAll);
    caller.deliver();
    pointer.set(false);
    if (result.failed == 0)
        say(QStringLiteral("已成功导入 ") + QString::number(n) + QStringLiteral(" 道试题！"), QStringLiteral("O K !"));
    else
        say(QStringLiteral("成功导入 ") + QString::number(n - result.failed) + QStringLiteral(" 道试题！") +
                TextConstants::TwoLineBreaks + QStringLiteral("但有 ") + QString::number(result.failed) +
                QStringLiteral(" 道试题无法导入！ 未知错误？"),
            QStringLiteral("异常："));
    return result;
}

// ---- Export ---------------------------------------------------------------------------------

double LeadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    qsizetype j = i;
    if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) ++j;
    bool dot = false;
    while (j < text.size() && ((text[j] >= u'0' && text[j] <= u'9') || (text[j] == u'.' && !dot))) {
        if (text[j] == u'.') dot = true;
        ++j;
    }
    bool ok = false;
    const double v = text.mid(i, j - i).toDouble(&ok);
    return ok ? v : 0.0;
}

void SplitExportCounts(const QString& countText, const QString& shareText, int& single, int& other) {
    double n = std::nearbyint(LeadingNumber(countText));
    if (n < 1) n = 999999;
    const double r = LeadingNumber(shareText);
    const double s = std::nearbyint(n * r / 100.0);  // the default rounding: halves to even
    single = static_cast<int>(std::clamp(s, 0.0, n));
    other = static_cast<int>(std::clamp(n - s, 0.0, n));
}

QString TypeTag(int type) {
    if (type == KvoGeShi::Knowledge) return QStringLiteral(" [知识题]");
    if (type == KvoGeShi::TrueFalse) return QStringLiteral(" [判断题]");
    if (KvoGeShi::IsSingleChoice(type)) return QStringLiteral(" [单选题]");
    if (KvoGeShi::IsMultipleChoice(type)) return QStringLiteral(" [多选题]");
    if (type == KvoGeShi::FillIn) return QStringLiteral(" [填空题]");
    if (type == KvoGeShi::WorkedProblem) return QStringLiteral(" [解答题]");
    return {};
}

QString ConvertToRtfFragment(const QString& text) { return KvoTextRTF::TrimRtfFragment(PlainTextToRtf(text)); }

namespace {

// What every question of one export shares, made once on the caller's thread: the font of the
// rich boxes, the writer of plain text as RTF in that font and the fragments of the fixed
// labels. Only read afterwards, so the questions can be laid out on several threads at once.
struct ExportContext {
    // manyLabels: RTF labels for a whole run, whose fragments are made once per tag and length.
    ExportContext(const ExportOptions& o, bool manyLabels) : options(o) {
        const QString labels[5] = {QStringLiteral("A、 "), QStringLiteral("B、 "), QStringLiteral("C、 "),
                                   QStringLiteral("D、 "), QStringLiteral("E、 ")};
        for (int i = 0; i < 5; ++i) {
            letters[i] = labels[i];
            letterFragments[i] = fragment(labels[i]);
        }
        answerFragment = fragment(QStringLiteral("答案： "));
        explanationFragment = fragment(QStringLiteral("解答： "));
        if (manyLabels) makeLabelFragments();
    }
    // ConvertToRtfFragment in the run's font.
    QString fragment(const QString& text) const { return KvoTextRTF::TrimRtfFragment(rtf.write(text)); }

    // A question's label: its number (empty when not numbered) and its type's tag.
    QString label(const QString& number, const QString& tag) const {
        return options.numbered ? TextConstants::LineBreak + number + QStringLiteral("、 ") + tag
                                : QStringLiteral(" ") + TextConstants::LineBreak + tag;
    }

    // fragment(label(number, tag)) appended to t, number the position's digits (at least three).
    void appendLabelFragment(QString& t, const QString& number, const QString& tag) const {
        const qsizetype digits = options.numbered ? number.size() : 0;
        const bool allDigits =
            std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        for (const LabelFragment& f : labelFragments) {
            if (!allDigits) break;
            if (f.digits != digits || f.tag != tag) continue;
            const qsizetype at = t.size();
            t += f.text;
            std::copy_n(number.constData(), digits, t.data() + at + f.digitsAt);
            return;
        }
        t += fragment(label(number, tag));
    }

    ExportOptions options;
    QFont font = QGuiApplication::font();
    RtfWriter::PlainWriter rtf{font};
    QString letters[5], letterFragments[5];
    QString answerFragment, explanationFragment;

private:
    // The fragment of every label of a tag and a count of digits, made once. A digit is written
    // as itself wherever it stands and no clean-up of a fragment touches one, so the labels of
    // two numbers of as many digits give fragments that differ in those digits only: the
    // fragment of all zeros is kept with where its digits stand, checked against that of all ones.
    struct LabelFragment {
        QString tag;
        qsizetype digits = 0;  // 0 when not numbered
        QString text;
        qsizetype digitsAt = 0;
    };
    void makeLabelFragments() {
        for (int type = -1; type <= 20; ++type) {
            const QString tag = TypeTag(type);
            if (std::any_of(labelFragments.begin(), labelFragments.end(),
                            [&tag](const LabelFragment& f) { return f.tag == tag; }))
                continue;
            if (!options.numbered) {
                labelFragments.push_back({tag, 0, fragment(label({}, tag)), 0});
                continue;
            }
            for (qsizetype digits = 3; digits <= 7; ++digits) {
                const QString zeros = fragment(label(QString(digits, u'0'), tag));
                const QString ones = fragment(label(QString(digits, u'1'), tag));
                if (zeros.size() != ones.size()) continue;
                qsizetype first = -1, last = -1;
                for (qsizetype i = 0; i < zeros.size(); ++i) {
                    if (zeros[i] == ones[i]) continue;
                    if (first < 0) first = i;
                    last = i;
                }
                if (first >= 0 && last - first + 1 == digits) labelFragments.push_back({tag, digits, zeros, first});
            }
        }
    }
    std::vector<LabelFragment> labelFragments;
};

// The rich box of the questions one thread lays out. A stored text that the reader lays out
// without a document (RtfReader::readContent), or a plain text without a character that a
// document keeps otherwise, is turned into what the box shows and writes without filling the
// document; any other text goes through the document, as the box itself would take it.
class Box {
public:
    // A box of its own in font, made when a text needs it.
    explicit Box(const QFont& font) : m_font(font) {}
    // The box doc, its default font the run's.
    explicit Box(QTextDocument& doc) : m_doc(&doc) {}

    QTextDocument& doc() {
        if (!m_doc) {
            m_own = std::make_unique<QTextDocument>();
            m_own->setUndoRedoEnabled(false);
            m_own->setDefaultFont(m_font);
            m_doc = m_own.get();
        }
        return *m_doc;
    }
    RtfContent::Content content;
    // The RTF of a question's own text, before it is cleaned into the question's piece: its room
    // kept from one question to the next.
    QString questionRtf;

private:
    QFont m_font;
    QTextDocument* m_doc = nullptr;
    std::unique_ptr<QTextDocument> m_own;
};

// Whether a plain text reads into a document (setPlainText) as its lines, one paragraph each,
// and back (toPlainText) as the same lines: no character that a document turns into a break or
// a blank, drops or keeps apart, and surrogates only in pairs.
bool plainWithoutDocument(const QString& text) {
    const char16_t* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c >= 0x20 && c < 0x7F) continue;
        if (c == u'\r' || c == u'\n' || c == u'\t') continue;
        if (c < 0xA0 || c == QChar::Nbsp || c == QChar::LineSeparator || c == QChar::ParagraphSeparator ||
            c == 0xFDD0 || c == 0xFDD1 || c >= 0xFFFC)
            return false;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1])) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c)) return false;
    }
    return true;
}

// A stored text read once: what the box shows (when withPlain) and, when rtf is given, its RTF
// appended to rtf.
QString render(const ExportContext& c, Box& box, const QString& stored, QString* rtf, bool withPlain = true) {
    if (DirectStoredTexts.load(std::memory_order_relaxed)) {
        if (!RtfReader::isRtf(stored)) {
            if (!rtf || plainWithoutDocument(stored)) {
                if (rtf) c.rtf.writeTo(*rtf, stored);
                return withPlain ? plainOfPlainText(stored) : QString();
            }
        } else if (RtfReader::readContent(stored, box.content)) {
            if (rtf) RtfWriter::writeTo(*rtf, box.content, c.font);
            return withPlain ? withCrLf(box.content.plainText()) : QString();
        }
    }
    if (!rtf) return plainOf(box.doc(), stored);
    loadStored(box.doc(), stored);
    RtfWriter::writeTo(*rtf, box.doc());
    return withPlain ? withCrLf(box.doc().toPlainText()) : QString();
}

// FormatExportQuestion with box as the rich boxes, appended to t: each part is written where
// it goes, without joining temporary strings.
void layOut(QString& t, const ExportContext& c, Box& box, const QuestionRecord& q, int position, bool txt) {
    using KvoTextRTF::NormalizeExportText;
    const ExportOptions& o = c.options;
    const int b = q.type();
    const QString tag = TypeTag(b);
    const QString digits = QStringLiteral("%1").arg(position, 3, 10, QLatin1Char('0'));
    const QString eight(QChar(8));
    const bool choices = b >= 1 && b <= 13;
    // A true/false question has its two lines A and B only, whatever stands in 选C to 选E.
    const int choiceLines = b == KvoGeShi::TrueFalse ? 2 : 5;
    if (txt) {
        const QString question = render(c, box, q.问题, nullptr);
        const QString explanation = o.withExplanations ? render(c, box, q.解答, nullptr) : QString();
        t += u' ';
        t += TextConstants::LineBreak;
        if (o.numbered) {
            t += digits;
            t += QStringLiteral("、 ");
        }
        t += NormalizeExportText(question);
        t += tag;
        t += TextConstants::LineBreak;
        if (choices) {
            for (int i = 0; i < choiceLines; ++i) {
                const QString choice = NormalizeExportText(render(c, box, q.choice(i), nullptr));
                if (i < 2 || choice > eight) {
                    t += c.letters[i];
                    t += choice;
                    t += TextConstants::LineBreak;
                }
            }
        }
        if (o.withAnswers) {
            t += QStringLiteral("答案： ");
            t += NormalizeExportText(TrimSpaces(q.答案));
            t += TextConstants::LineBreak;
        }
        if (o.withExplanations && !KvoTextRTF::IsEmptyText(explanation)) {
            t += QStringLiteral("解答： ");
            t += NormalizeExportText(explanation);
            t += TextConstants::LineBreak;
        }
        return;
    }
    c.appendLabelFragment(t, digits, tag);
    box.questionRtf.resize(0);
    render(c, box, q.问题, &box.questionRtf, false);
    t += KvoTextRTF::CompactRtfParagraphs(box.questionRtf);
    // A choice or the explanation is written after its label and taken back when it is not
    // shown: what it shows is known once it is read.
    if (choices) {
        for (int i = 0; i < choiceLines; ++i) {
            const qsizetype mark = t.size();
            t += c.letterFragments[i];
            const QString plain = render(c, box, q.choice(i), &t, i >= 2);
            if (i >= 2 && !(NormalizeExportText(plain) > eight)) t.truncate(mark);
        }
    }
    if (o.withAnswers) {
        t += c.answerFragment;
        c.rtf.writeTo(t, TrimSpaces(q.答案));
    }
    if (o.withExplanations) {
        const qsizetype mark = t.size();
        t += c.explanationFragment;
        if (KvoTextRTF::IsEmptyText(render(c, box, q.解答, &t))) t.truncate(mark);
    }
}

}  // namespace

QString FormatExportQuestion(const QuestionRecord& q, int position, const QString& kind, const ExportOptions& o) {
    const bool txt = kind == QStringLiteral("TXT");
    if (!txt && kind != QStringLiteral("RTF")) return {};
    Box box(scratch());
    QString t;
    layOut(t, ExportContext(o, !txt), box, q, position, txt);
    return t;
}

QHash<QString, QString> ExportFieldTexts(const db::Row& row) {
    QHash<QString, QString> out;
    // A value is shown when it is set (not Null) and, where asked, above blank: it sorts after
    // a single blank, so it is neither empty nor one blank nor led by a control character.
    const auto put = [&](const char16_t* column, const QString& byDefault, bool needsAboveBlank, bool trim = true) {
        const QString name = QString::fromUtf16(column);
        const db::Value& v = row.value(name);
        const QString text = v.toString();
        const bool shown = !v.isNull() && (!needsAboveBlank || !KvoJiaMiStr::IsBlank(text));
        out.insert(name, !shown ? byDefault : trim ? TrimSpaces(text) : text);
    };
    put(u"用户号", {}, true);
    put(u"表情号", QStringLiteral("100"), false);
    put(u"信誉度", QStringLiteral("1"), false);
    put(u"排序", QStringLiteral("0"), false);
    put(u"发表号", {}, true, false);
    for (const char16_t* column :
         {u"答题秒数", u"修改数", u"答题数", u"答对数", u"得分数", u"上传数", u"下载数", u"虚拟金"})
        put(column, {}, false);
    return out;
}

namespace {

// A message of the export (OK button, no title of its own), from whichever thread runs it.
void tell(const QString& text) {
    CallerThread::wait([&] { say(text); });
}

// The columns that 导出库 copies and a choice in paper order leaves to the read of the question
// for the file, so that a row is read once for both.
const QStringList kCopiedOnRead = {QStringLiteral("用户号"), QStringLiteral("位置"),  QStringLiteral("阶段"),
                                   QStringLiteral("类别"),   QStringLiteral("难度"),  QStringLiteral("得分数"),
                                   QStringLiteral("虚拟金"), QStringLiteral("随机数")};
// The columns of a question that its layout reads, in this order: the texts as their UTF-8 bytes
// (the same text once decoded), so that the pool, not the thread that reads, decodes them.
// Every one of them has text affinity: it holds text, bytes or Null, never a number. Then, from
// kReadCopied on, kCopiedOnRead.
constexpr int kReadCopied = 10;
const QString kLayoutColumns =
    QStringLiteral(
        "发表号, 性质, CAST(问题 AS BLOB), CAST(选A AS BLOB), CAST(选B AS BLOB), CAST(选C AS BLOB), "
        "CAST(选D AS BLOB), CAST(选E AS BLOB), 答案, CAST(解答 AS BLOB), ") +
    kCopiedOnRead.join(QStringLiteral(", "));

// What FromRow gives of those columns: the fields a layout reads.
QuestionRecord layoutRecord(const std::vector<db::Value>& r) {
    QuestionRecord q;
    q.发表号 = r.at(0).toString();
    q.性质 = r.at(1).toString();
    q.问题 = r.at(2).toString();
    q.选A = r.at(3).toString();
    q.选B = r.at(4).toString();
    q.选C = r.at(5).toString();
    q.选D = r.at(6).toString();
    q.选E = r.at(7).toString();
    q.答案 = r.at(8).toString();
    q.解答 = r.at(9).toString();
    return q;
}

// One batch of the chosen questions: their rows (kLayoutColumns) in the order of the file, read
// and laid out on the thread pool, their pieces of the file.
struct ExportBatch {
    int from = 0;  // the position of the first question, from 0
    // The row of each question, empty when it cannot be read; once laid out, only the columns
    // 导出库 copies are kept.
    std::vector<std::vector<db::Value>> rows;
    // The questions of each task laid out as one piece and encoded: one buffer for several
    // questions, made and freed in few allocations.
    std::vector<KvoTextRTF::EncodedPiece> pieces;
    QList<int> chunks;  // the first question of each task
    QFuture<void> layout;
    int size() const { return int(rows.size()); }
};

// Writes the batches' pieces to the file in order, each batch once the pool has read and laid
// it out, while the pool works on the ones after it; hands each question's row to accept first
// and reports each question written. At most kAhead batches wait for their turn, so the memory
// stays bounded whatever the size of the paper. Once accept refuses a question nothing more is
// written (the batches under way are still waited for).
class BatchWriter {
public:
    using Accept = std::function<bool(int position, const std::vector<db::Value>& row)>;
    // beforeFirst runs once on this thread before the first batch is written (or at finish()
    // when none is): while the pool works on the first batches.
    BatchWriter(KvoTextRTF::TextFileWriter& file, JobProgress& progress, Accept accept,
                std::function<void()> beforeFirst = {})
        : m_file(file), m_progress(progress), m_accept(std::move(accept)), m_beforeFirst(std::move(beforeFirst)) {}
    ~BatchWriter() { finish(); }
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // Takes a batch whose work has started; writes the oldest ones while more than kAhead wait.
    void push(std::unique_ptr<ExportBatch> b) {
        m_queue.push_back(std::move(b));
        while (m_queue.size() > kAhead) writeOldest();
    }
    // Returns once every batch pushed is written (or waited for, after a refusal).
    void finish() {
        startWriting();
        while (!m_queue.empty()) writeOldest();
    }
    // No question refused so far.
    bool ok() const { return m_ok; }

private:
    static constexpr size_t kAhead = 3;

    void startWriting() {
        if (!m_beforeFirst) return;
        const std::function<void()> once = std::move(m_beforeFirst);
        m_beforeFirst = nullptr;
        once();
    }

    void writeOldest() {
        startWriting();
        std::unique_ptr<ExportBatch> b = std::move(m_queue.front());
        m_queue.pop_front();
        b->layout.waitForFinished();
        for (qsizetype c = 0; m_ok && c < b->chunks.size(); ++c) {
            const int end = c + 1 < b->chunks.size() ? b->chunks[c + 1] : b->size();
            for (int k = b->chunks[c]; m_ok && k < end; ++k) m_ok = m_accept(b->from + k, b->rows[size_t(k)]);
            if (!m_ok) break;
            m_file.append(b->pieces[size_t(c)]);
            for (int k = b->chunks[c]; k < end; ++k) m_progress.setDone(b->from + k + 1);
        }
    }

    KvoTextRTF::TextFileWriter& m_file;
    JobProgress& m_progress;
    Accept m_accept;
    std::function<void()> m_beforeFirst;
    bool m_ok = true;
    std::deque<std::unique_ptr<ExportBatch>> m_queue;
};

// The connections the pool's tasks read the chosen questions on: one task a connection at a
// time, opened when no free one is left, all closed with the run. A task's reads are one read
// transaction, which locks the file once for all of them instead of once a question. The run's
// own connection keeps its transaction meanwhile (it writes only 导出库, and holds its changes in
// memory until it commits, after the last task, so the readers are never kept waiting).
class ReaderShelf {
public:
    ReaderShelf(QString file, QString key) : m_file(std::move(file)), m_key(std::move(key)) {}
    // A connection in a read transaction (or, when that cannot begin, without one); not open when
    // the file cannot be opened.
    std::unique_ptr<db::LocalDb> take() {
        std::unique_ptr<db::LocalDb> db;
        {
            const QMutexLocker locker(&m_lock);
            if (!m_free.empty()) {
                db = std::move(m_free.back());
                m_free.pop_back();
            }
        }
        if (!db) db = std::make_unique<db::LocalDb>(m_file, m_key);
        if (db->isOpen()) db->exec(QStringLiteral("BEGIN"));
        return db;
    }
    // A connection whose read transaction does not end is closed instead of kept: its lock on the
    // file would keep the run's commit waiting until that fails.
    void give(std::unique_ptr<db::LocalDb> db) {
        if (db->inTransaction()) db->exec(QStringLiteral("COMMIT"));
        if (db->inTransaction()) return;
        const QMutexLocker locker(&m_lock);
        m_free.push_back(std::move(db));
    }

private:
    const QString m_file, m_key;
    QMutex m_lock;
    std::vector<std::unique_ptr<db::LocalDb>> m_free;
};

// The questions handed to the pool a batch at a time.
constexpr int kExportBatch = 256;
// The questions of a batch laid out by the thread pool, this many to a task (and a document).
constexpr int kLayoutChunk = 16;

// One task of the pool: the questions of batch from its position first (kLayoutChunk of them at
// most, whose numbers are ids[batch.from + k]) read on a connection of readers' and, with layout,
// laid out as one piece of the file (TXT with txt, RTF without). A question that cannot be read
// leaves its row empty and ends the task there (the writer stops at it). Only the columns 导出库
// still needs are kept of a row once it is laid out.
void readAndLayOut(ExportBatch& batch, int first, const QStringList& ids, ReaderShelf& readers,
                   const ExportContext& context, bool layout, bool txt) {
    // Each chosen question read once, by its number.
    static const QString readQuestion =
        QStringLiteral("SELECT ") + kLayoutColumns + QStringLiteral(" FROM 总题库 WHERE 发表号 = ?");
    std::unique_ptr<db::LocalDb> reader = readers.take();
    Box box(context.font);
    // Room for about what this thread's last piece took, so that the piece seldom grows (and
    // copies itself) while it is written.
    thread_local qsizetype lastPieceSize = 0;
    QString text;
    if (layout) text.reserve(lastPieceSize + lastPieceSize / 8);
    for (int k = first; k < std::min(batch.size(), first + kLayoutChunk); ++k) {
        std::vector<db::Value>& row = batch.rows[size_t(k)];
        if (reader->isOpen())
            reader->queryEach(readQuestion, {ids[batch.from + k].trimmed()}, [&row](std::vector<db::Value>& values) {
                row = std::move(values);
                return false;
            });
        if (row.empty()) break;
        if (layout) layOut(text, context, box, layoutRecord(row), batch.from + k + 1, txt);
        for (int c = 0; c < kReadCopied; ++c) row[size_t(c)] = db::Value();
    }
    readers.give(std::move(reader));
    lastPieceSize = text.size();
    batch.pieces[size_t(first / kLayoutChunk)] = KvoTextRTF::EncodedPiece(std::move(text));
}

// What the pool's tasks of a run share besides the numbers.
struct ReadAndLayOut {
    QString databaseFile, databaseKey;
    const ExportContext& context;
    bool layout, txt;  // as readAndLayOut takes them
};

// Reads the questions numbered ids on the pool, a batch at a time, each task on a connection of
// its own, lays them out and writes them to file in order while the pool works on the batches
// ahead, handing each row to accept first (see BatchWriter). meanwhile runs once on this thread
// while the pool reads the first batches, before any row is accepted. Returns once every task
// has ended; false once accept refused a question.
bool writeChosen(KvoTextRTF::TextFileWriter& file, JobProgress& progress, const QStringList& ids,
                 const ReadAndLayOut& with, const std::function<void()>& meanwhile, BatchWriter::Accept accept) {
    const int total = int(ids.size());
    ReaderShelf readers(with.databaseFile, with.databaseKey);
    // Declared after all that the pool's tasks use: its end waits for the tasks still running.
    BatchWriter writer(file, progress, std::move(accept), meanwhile);
    for (int from = 0; from < total && writer.ok(); from += kExportBatch) {
        auto b = std::make_unique<ExportBatch>();
        b->from = from;
        const int n = std::min(kExportBatch, total - from);
        b->rows.resize(size_t(n));
        for (int k = 0; k < n; k += kLayoutChunk) b->chunks << k;
        b->pieces.resize(size_t(b->chunks.size()));
        ExportBatch* batch = b.get();
        b->layout = QtConcurrent::map(&Background::Pool(), b->chunks, [batch, &ids, &readers, &with](int first) {
            readAndLayOut(*batch, first, ids, readers, with.context, with.layout, with.txt);
        });
        writer.push(std::move(b));
    }
    writer.finish();
    return writer.ok();
}

const QString kClearFailure = QStringLiteral("导出试题时，清理本地数据库出现异常！");

// ClearExportTable's statement, without its message. When it would keep no row, the whole
// table is emptied in one step instead of row by row: the same rows remain (none), and the next
// rowid is the same.
bool clearExportRows(db::Db& db, QString* error) {
    const db::Rows kept = db.query(QStringLiteral("SELECT 1 FROM 导出库 WHERE NOT ifnull(发表号 > '', 0) LIMIT 1"));
    if (kept.ok() && kept.size() == 0 && db.exec(QStringLiteral("DELETE FROM 导出库")) >= 0) return true;
    if (db.exec(QStringLiteral("DELETE FROM 导出库 WHERE 发表号 > ''")) >= 0) return true;
    setError(error, db.lastError());
    return false;
}

}  // namespace

bool ClearExportTable(db::Db& db, QString* error) {
    if (clearExportRows(db, error)) return true;
    tell(kClearFailure);
    return false;
}

namespace {

const QString kCopyFailure = QStringLiteral("导出试题，设置本地数据库的导出数据时，出现异常！");

// The columns 导出库 copies from 总题库.
const QString kExportColumns =
    QStringLiteral(" 用户号,位置,阶段,类别,性质,难度,试卷号,排序,发表号,得分数,虚拟金,随机数 ");

// An insert into 导出库 of the rows of select (at most count); the rows added, or -1 (without a
// message) when they cannot be copied.
qint64 fillExportRows(db::Db& db, const QString& columns, const db::Clause& select, int count, QString* error) {
    db::Params params = select.params;
    params.push_back(std::max(count, 0));
    const qint64 n = db.exec(QStringLiteral("INSERT INTO 导出库 (") + columns + QStringLiteral(") ") + select.text +
                                 QStringLiteral(" LIMIT ?"),
                             params);
    if (n >= 0) return n;
    setError(error, db.lastError());
    return -1;
}

// The update of one row of 导出库 (by rowid, the last parameter) that sets each column of
// kCopiedOnRead to value(column).
QString setCopied(QString (*value)(const QString& column)) {
    QStringList sets;
    for (const QString& c : kCopiedOnRead) sets << c + QStringLiteral(" = ") + value(c);
    return QStringLiteral("UPDATE 导出库 SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?");
}

// 导出库 emptied and filled for one run, on the run's connection, in its transaction, with the
// same rows (and rowids) as ClearExportTable and FillExportTable give, and the chosen questions'
// numbers in the order the run reads them.
// In paper order the questions are chosen from the paper's two indexes (试卷号, 排序, 发表号 and
// 性质) without reading their rows, which take about as long to read as the export's own read of
// them. The choice and the read order are worked out in memory from one walk of each index, so
// that the pool can start reading before 导出库 is touched: it is emptied and gets those four
// columns of each row while the pool reads (put), and the others (kCopiedOnRead) as each chosen
// question is read for the file, so that each row is read once. A random choice orders by
// 随机数, which only the rows hold: it copies every column at once and reads 导出库 back in its
// order.
class ExportTable {
public:
    ExportTable(db::LocalDb& db, bool byKeys) : m_db(db), m_byKeys(byKeys) {}

    // The questions chosen: a random choice empties 导出库 as ClearExportTable does and fills it
    // with both groups in fill order; a choice in paper order leaves 导出库 to put(). False, with
    // the message of the table operation that failed in message (the caller tells it once the
    // transaction has ended).
    bool fill(const QString& paper, int single, int other, QString& message) {
        message = kCopyFailure;
        if (m_byKeys) {
            if (!choose(paper, single, other)) {
                setError(nullptr, m_db.lastError());
                return false;
            }
            message.clear();
            return true;
        }
        if (!clearExportRows(m_db, nullptr)) {
            message = kClearFailure;
            return false;
        }
        const QString order = QStringLiteral(" ORDER BY 随机数 ASC, abs(性质) ASC ");
        const auto group = [&](const QString& where, int count) {
            return fillExportRows(
                       m_db, kExportColumns,
                       {QStringLiteral("SELECT") + kExportColumns + QStringLiteral("FROM 总题库 ") + where + order,
                        {paper}},
                       count, nullptr) >= 0;
        };
        if (!group(QStringLiteral("WHERE ( 试卷号 = ? AND abs(性质) > 0 AND abs(性质) < 8 ) "), single) ||
            !group(QStringLiteral("WHERE ( 试卷号 = ? AND abs(性质) > 7 ) "), other))
            return false;
        message.clear();
        return true;
    }

    // The numbers of the chosen questions as stored, in the order the run reads them. Those whose
    // number is blank are not read, as the read of 导出库 skips them. False when 导出库 cannot be
    // read.
    bool readOrder(int count, QStringList& numbers) {
        if (!m_byKeys) {
            return m_db.queryEach(QStringLiteral("SELECT 发表号 FROM 导出库 WHERE ( 发表号 > '' ) ") +
                                      QStringLiteral(" ORDER BY abs(性质) ASC, 随机数 ASC  LIMIT ?"),
                                  {count}, [&](std::vector<db::Value>& row) {
                                      numbers << row[0].toString();
                                      return true;
                                  });
        }
        for (const Chosen& c : m_read) {
            if (!aboveBlank(m_keys[size_t(c.key)].number)) continue;
            m_places.push_back(c.place);
            numbers << m_keys[size_t(c.key)].number.toString();
        }
        return true;
    }

    // In paper order: 导出库 emptied as ClearExportTable does, and the chosen rows put into it
    // with the four columns of the paper's indexes, in fill order (the random fill has done both
    // already). False, with the message of the table operation that failed in message.
    bool put(QString& message) {
        if (!m_byKeys) return true;
        if (!clearExportRows(m_db, nullptr)) {
            message = kClearFailure;
            return false;
        }
        message = kCopyFailure;
        // The rows added come after the last one kept.
        const db::Rows last = m_db.query(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM 导出库"));
        m_base = last.ok() ? last.scalar().toLongLong(-1) : -1;
        if (m_base < 0) return false;
        static const QString insert =
            QStringLiteral("INSERT INTO 导出库 (rowid, 试卷号, 排序, 发表号, 性质) VALUES (?, ?, ?, ?, ?)");
        std::vector<Chosen> rows(m_read);
        std::sort(rows.begin(), rows.end(), [](const Chosen& a, const Chosen& b) { return a.place < b.place; });
        for (const Chosen& c : rows) {
            const Key& k = m_keys[size_t(c.key)];
            if (m_db.exec(insert, {m_base + c.place, m_paper, k.order, k.number, k.type}) < 0) return false;
        }
        message.clear();
        return true;
    }

    // The row of 导出库 of the question read at position (from 0), read as row (kLayoutColumns),
    // or read under another number (row null): the columns it still lacks. False on failure.
    bool complete(int position, const std::vector<db::Value>* row) {
        if (!m_byKeys) return true;
        const qint64 place = m_places[size_t(position)];
        if (row) {
            static const QString set = setCopied([](const QString&) { return QStringLiteral("?"); });
            db::Params values(row->begin() + kReadCopied, row->begin() + kReadCopied + qsizetype(kCopiedOnRead.size()));
            values.push_back(m_base + place);
            if (m_db.exec(set, values) < 0) return false;
        } else if (!completeFromQuestion(m_base + place)) {
            return false;
        }
        if (m_completed.empty()) m_completed.assign(m_read.size() + 1, false);
        m_completed[size_t(place)] = true;
        ++m_completedCount;
        return true;
    }

    // Every row of the run not completed yet (none, unless the run ends early or a question has
    // an empty number), from its question.
    bool completeTheRest() {
        if (!m_byKeys || m_completedCount == m_read.size()) return true;
        for (const Chosen& c : m_read)
            if ((m_completed.empty() || !m_completed[size_t(c.place)]) && !completeFromQuestion(m_base + c.place))
                return false;
        return true;
    }

private:
    // What the paper's indexes hold of one of its questions.
    struct Key {
        db::Value order, number, type;
    };
    // A question of a group: its key, its place among the paper's distinct 排序 values, abs(性质)
    // (a whole number or not, as the engine gives it), and its place in fill order (from 1).
    struct Chosen {
        int key;
        int block;
        bool integer;
        qint64 whole;
        double real;
        qint64 place;
    };

    // 发表号 > '' as the engine compares: a text that is not empty, or bytes.
    static bool aboveBlank(const db::Value& v) {
        return (v.type() == db::Value::Type::Text && !v.toString().isEmpty()) || v.type() == db::Value::Type::Bytes;
    }
    // Two values of 排序 next to each other in its index that the engine holds equal.
    static bool sameOrder(const db::Value& a, const db::Value& b) {
        using T = db::Value::Type;
        const bool numA = a.type() == T::Integer || a.type() == T::Real;
        const bool numB = b.type() == T::Integer || b.type() == T::Real;
        if (numA && numB && a.type() != b.type()) return a.toDouble() == b.toDouble();
        return a == b;
    }
    // The two groups as FillExportTable's statements choose them: the paper's questions walked in
    // the order of 总题库_试卷号 (排序, then 发表号), each group ordered by 排序 and abs(性质)
    // (questions of equal order keep the walk's order), its first single (other) questions; then
    // all of them in the order of the read of 导出库 (by 排序 and abs(性质), equal ones by rowid).
    bool choose(const QString& paper, int single, int other) {
        // Every question found has this very 试卷号: the column holds texts, compared byte by byte.
        m_paper = paper;
        QHash<qint64, int> byRowid;
        std::vector<int> blocks;  // each question's place among the paper's distinct 排序 values
        bool ok = m_db.queryEach(
            QStringLiteral("SELECT rowid, 排序, 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY 排序, 发表号"), {paper},
            [&](std::vector<db::Value>& r) {
                blocks.push_back(m_keys.empty() ? 0 : blocks.back() + !sameOrder(m_keys.back().order, r[1]));
                byRowid.insert(r[0].toLongLong(), int(m_keys.size()));
                m_keys.push_back({std::move(r[1]), std::move(r[2]), {}});
                return true;
            });
        // The type from the index that holds it, and abs(性质) as the engine works it out.
        std::vector<Chosen> singles, others;
        bool matched = true;
        ok = ok &&
             m_db.queryEach(
                 QStringLiteral("SELECT rowid, 性质, abs(性质) FROM 总题库 WHERE 试卷号 = ?"), {paper},
                 [&](std::vector<db::Value>& r) {
                     const auto at = byRowid.constFind(r[0].toLongLong());
                     if (at == byRowid.constEnd()) return matched = false;
                     m_keys[size_t(*at)].type = std::move(r[1]);
                     // abs(性质) > 0 AND abs(性质) < 8, and abs(性质) > 7, as the engine
                     // compares numbers; Null is in neither group.
                     const db::Value& v = r[2];
                     if (v.type() != db::Value::Type::Integer && v.type() != db::Value::Type::Real) return true;
                     const Chosen c{
                         *at, blocks[size_t(*at)], v.type() == db::Value::Type::Integer, v.toLongLong(), v.toDouble(),
                         0};
                     const bool integer = c.integer;
                     if (integer ? c.whole > 0 && c.whole < 8 : c.real > 0 && c.real < 8) singles.push_back(c);
                     if (integer ? c.whole > 7 : c.real > 7) others.push_back(c);
                     return true;
                 });
        if (!ok || !matched) return false;
        // The second walk gives a group in the order of another index: back to the first walk's.
        const auto walk = [](const Chosen& a, const Chosen& b) { return a.key < b.key; };
        const auto before = [](const Chosen& a, const Chosen& b) {
            if (a.block != b.block) return a.block < b.block;
            return a.integer && b.integer ? a.whole < b.whole : a.real < b.real;
        };
        const auto order = [&](std::vector<Chosen>& g, int count, qint64 first) {
            std::sort(g.begin(), g.end(), walk);
            if (!std::is_sorted(g.begin(), g.end(), before)) std::stable_sort(g.begin(), g.end(), before);
            g.resize(std::min(g.size(), size_t(std::max(count, 0))));
            for (size_t i = 0; i < g.size(); ++i) g[i].place = first + qint64(i);
        };
        order(singles, single, 1);
        order(others, other, 1 + qint64(singles.size()));
        // Equal ones: the single-choice group's first, as its rows come first in 导出库.
        m_read.reserve(singles.size() + others.size());
        std::merge(singles.begin(), singles.end(), others.begin(), others.end(), std::back_inserter(m_read), before);
        return true;
    }

    // The question a row was copied from has its number (unique in 总题库).
    bool completeFromQuestion(qint64 rowid) {
        static const QString set = setCopied([](const QString& c) {
            return QStringLiteral("(SELECT t.") + c + QStringLiteral(" FROM 总题库 t WHERE t.发表号 = 导出库.发表号)");
        });
        return m_db.exec(set, {rowid}) >= 0;
    }

    db::LocalDb& m_db;
    const bool m_byKeys;
    // The rows of this run come after this rowid; each row's rowid is m_base and its place.
    qint64 m_base = 0;
    QString m_paper;                // the paper's number
    std::vector<Key> m_keys;        // the paper's questions in the walk's order
    std::vector<Chosen> m_read;     // the chosen ones in read order
    std::vector<qint64> m_places;   // in paper order, the place of each question read, in read order
    std::vector<bool> m_completed;  // by place (from 1): whether the row is completed
    size_t m_completedCount = 0;
};

}  // namespace

bool FillExportTable(db::Db& db, const db::Clause& selection, int count, QString* error) {
    if (fillExportRows(db, kExportColumns,
                       {QStringLiteral("SELECT") + kExportColumns + QStringLiteral("FROM 总题库 ") + selection.text,
                        selection.params},
                       count, error) >= 0)
        return true;
    tell(kCopyFailure);
    return false;
}

bool ExportPaperQuestions(const QString& rawPaper, const QString& rawPath, const ExportOptions& options,
                          ExportedQuestion* last, int* exported, const BusyPointer& busy, const LongDoor& door) {
    BusyScope pointer(busy);
    // The messages and the overwrite question of the work are shown on this thread.
    CallerThread caller;
    const QString paper = TrimSpaces(rawPaper);
    const QString path = TrimSpaces(rawPath);
    const QString kind = KvoTextRTF::GetFileExtension(path);
    int s = 0, o = 0;
    SplitExportCounts(options.countText, options.shareText, s, o);
    if (!ask(QStringLiteral("按你的设置，将导出 ") + QString::number(s) + QStringLiteral(" 道单选题；") +
                 QString::number(o) + QStringLiteral(" 道其它题。") + TextConstants::TwoLineBreaks +
                 QStringLiteral("有 ") + QString::number(CurrentPaper.总题数) +
                 QStringLiteral(" 道试题可供选择。请确认：是否继续导出？ "),
             QStringLiteral("是否继续导出试卷？")))
        return false;
    pointer.set(true);
    const QString readFailure = QStringLiteral("读取本地数据库中的试题时，出现错误!");
    QString headerLine;
    if (options.random) {
        headerLine = TextConstants::LineBreak + QStringLiteral("---  ( 随机导出 ") + QString::number(s + o) +
                     QStringLiteral(" 道试题 )");
    } else {
        headerLine = TextConstants::LineBreak + QStringLiteral("---  ( 顺序导出 ") + QString::number(s + o) +
                     QStringLiteral(" 道试题 )");
    }
    // What the work needs of the shared records, read here: the work itself touches none of them
    // and may run on a worker; its messages and questions come back to this thread.
    const bool rtf = kind == QStringLiteral("RTF");
    const bool txt = kind == QStringLiteral("TXT");
    const ExportContext context(options, rtf);
    const QString header = QStringLiteral("试卷名：") + CurrentPaper.名称 + headerLine + TextConstants::LineBreak;
    const QString head =
        rtf ? QStringLiteral("{\\rtf1 ") + KvoBanBen::VersionRecord.格式串 + context.rtf.write(header) : header;
    const QString databaseFile = KvoMain::DatabaseFile;
    const QString databaseKey = KvoMain::DatabasePassword;
    bool done = false;
    int position = 0;
    db::Row lastRow;
    QuestionRecord lastQuestion;

    const auto work = [&](JobProgress& progress) {
        if (options.random) KvoLocal::RefillRandomNumbers({QStringLiteral(" WHERE ( 试卷号 = ? ) "), {paper}});
        // The run's own connection, opened and used on this thread only.
        db::LocalDb db(databaseFile, databaseKey);
        if (!db.isOpen()) {
            tell(readFailure);
            return;
        }
        // 导出库 is emptied and filled, and the chosen questions read, in one transaction: no one
        // sees it half filled, and a run that stops half-way leaves it as it was.
        db::Transaction tx(db);
        // Its changes stay in memory until it commits (a change written to the file early would
        // lock the readers out of it until then).
        db.exec(QStringLiteral("PRAGMA cache_spill = 0"));
        ExportTable table(db, !options.random);
        // A failure's messages (first, when given, then readFailure) come once 导出库 is back as it
        // was: the file is not kept locked for writing while the user reads them.
        const auto failed = [&](const QString& first = QString()) {
            tx.rollback();
            if (!first.isEmpty()) tell(first);
            tell(readFailure);
        };
        QString fillFailure;
        if (!tx.active() || !table.fill(paper, s, o, fillFailure)) {
            failed(fillFailure);
            return;
        }
        QStringList numbers;
        if (!table.readOrder(s + o, numbers)) {
            failed();
            return;
        }
        // The numbers as stored; the pool's tasks read them at once, so only through const access.
        const QStringList& ids = numbers;
        const int total = int(ids.size());

        const auto copyFailed = [&] {
            setError(nullptr, db.lastError());
            failed(kCopyFailure);
        };

        progress.setTotal(total);
        // The file is written as its questions are laid out: the text of a large paper is never
        // held whole. Nothing is put in place before the end, so a failure leaves no file.
        KvoTextRTF::TextFileWriter file(path);
        file.append(head);
        int missing = -1;  // the first question that cannot be read
        bool put = false, copied = true;
        QString putFailure;
        // This thread puts the chosen rows into 导出库 while the pool reads the first questions,
        // and completes them as their questions come (light work beside the pool's: the pool keeps
        // all its threads).
        const bool written = writeChosen(
            file, progress, ids, {databaseFile, databaseKey, context, txt || rtf, txt},
            [&] { put = table.put(putFailure); },
            [&](int i, const std::vector<db::Value>& row) {
                if (!put) return false;
                if (row.empty()) {
                    missing = i;
                    return false;
                }
                // The row read is the one 导出库 copied unless its number has blanks around it.
                copied = table.complete(i, ids[i].trimmed() == ids[i] ? &row : nullptr);
                return copied;
            });
        if (!put) {
            setError(nullptr, db.lastError());
            failed(putFailure);
            return;
        }
        // The last question whole, for the window.
        if (written && total > 0 && !KvoQuestionStore::LoadRow(db, ids[total - 1].trimmed(), lastRow))
            missing = total - 1;
        if (missing >= 0) {
            // 导出库 keeps every chosen row whole, as when the run had gone on.
            if (table.completeTheRest())
                tx.commit();
            else
                tx.rollback();
            tell(QStringLiteral("第 ") + QString::number(missing + 1) + QStringLiteral(" 道试题，发表号 = ") +
                 ids[missing].trimmed() + QStringLiteral("， Error !"));
            return;
        }
        if (!copied || !table.completeTheRest()) {
            copyFailed();
            return;
        }
        if (!tx.commit()) {
            tell(readFailure);
            return;
        }
        position = total;
        if (total > 0) lastQuestion = KvoQuestionStore::FromRow(lastRow);
        if (rtf) file.append(u"}");
        done = true;
        CallerThread::wait([&] { pointer.set(false); });
        const auto prompt = [](const QString& text, const QString& title, Prompts::Buttons buttons) {
            return onCaller([&] { return Prompts::message(text, title, Prompts::Icon::None, buttons); });
        };
        if (file.commit(prompt))
            tell(QStringLiteral("成功导出了 ") + QString::number(total) + QStringLiteral(" 道试题。 OK ！"));
    };
    runThrough(door, QStringLiteral("正在导出当前试卷的试题……"), work);
    if (done) {
        if (exported) *exported = position;
        if (last && position > 0) {
            last->question = std::move(lastQuestion);
            last->fields = ExportFieldTexts(lastRow);
        }
    }
    return done;
}

}  // namespace KvoDaoRuChu
