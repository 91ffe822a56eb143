#include "transfer/KvoDaoRuChu.h"

#include "core/StoreLog.h"
#include "core/Clock.h"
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
#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QTextDocument>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace KvoDaoRuChu {

namespace {

using KvoJiaMiStr::TrimSpaces;
using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;

const QString kCrLf = QStringLiteral("\r\n");
const QString kTwoBreaks = QStringLiteral("\r\n\r\n");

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

QString withCrLf(QString text) {
    return text.replace(QChar::ParagraphSeparator, u'\n').replace(QStringLiteral("\n"), kCrLf);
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
    return QStringLiteral("本地数据库不能写入，无法导入试题！") + kTwoBreaks + QStringLiteral("请检查《") +
           QDir::toNativeSeparators(KvoMain::DatabaseFile) + QStringLiteral("》文件和程序目录是否可以写入。");
}

constexpr int kMaxNumberTries = 200;
constexpr int kMaxQuestionSequence = 9999;

}  // namespace

// ---- Text and RTF ---------------------------------------------------------------------------

QString PlainTextToRtf(const QString& text) { return RtfWriter::writePlain(text, QGuiApplication::font()); }

QString StoredToPlainText(const QString& stored) {
    if (!RtfReader::isRtf(stored)) {
        QString t = stored;
        t.replace(kCrLf, QStringLiteral("\n")).replace(u'\r', u'\n');
        return withCrLf(t);
    }
    QTextDocument& doc = scratch();
    loadStored(doc, stored);
    return withCrLf(doc.toPlainText());
}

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
    const QString shown = (question.size() < 110 && options.blankLineFirst) ? kCrLf + question : question;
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

// The questions of a run's blocks, built in order, in small chunks, by a few workers of the
// thread pool while the caller takes each one as soon as it is done. The workers keep at most
// kAhead questions ready beyond the one the caller takes, and a question taken is moved out: so
// the memory of the questions written is used again for the next ones, rather than the whole
// file's being made afresh on every run (new memory costs more than the building). A worker that
// has run that far ahead sleeps until the caller has taken half of them; a chunk that no worker
// has begun when the caller needs it is built on the caller's thread.
class QuestionBuilder {
public:
    using Build = std::function<QuestionRecord(const QString& block)>;
    QuestionBuilder(const QStringList& blocks, Build build)
        : m_blocks(blocks),
          m_build(std::move(build)),
          m_built(size_t(blocks.size())),
          m_ready(size_t((blocks.size() + kChunk - 1) / kChunk), 0) {
        const int workers = std::clamp(QThreadPool::globalInstance()->maxThreadCount() / 2, 1, kMaxWorkers);
        for (int w = 0; w < workers && w < qsizetype(m_ready.size()); ++w)
            m_workers.push_back(QtConcurrent::run([this] { work(); }));
    }
    ~QuestionBuilder() {
        {
            const QMutexLocker locker(&m_lock);
            m_stop = true;
            m_room.wakeAll();
        }
        for (auto& f : m_workers) f.waitForFinished();
    }
    QuestionBuilder(const QuestionBuilder&) = delete;
    QuestionBuilder& operator=(const QuestionBuilder&) = delete;

    // The question of block i (from 0, each once, in order), waiting for it when it is not built
    // yet.
    QuestionRecord take(qsizetype i) {
        const qsizetype chunk = i / kChunk;
        QMutexLocker locker(&m_lock);
        m_taken = i;
        if (m_taken >= m_wokenAt + kAhead / 2) {
            m_wokenAt = m_taken;
            m_room.wakeAll();
        }
        if (!m_ready[size_t(chunk)] && chunk >= m_next) {
            // No worker has it: built here, with the ones before it left to the workers.
            m_next = std::max(m_next, chunk + 1);
            locker.unlock();
            buildChunk(chunk);
            locker.relock();
            m_ready[size_t(chunk)] = 1;
        }
        while (!m_ready[size_t(chunk)]) m_done.wait(&m_lock);
        locker.unlock();
        return std::move(m_built[size_t(i)]);
    }

private:
    static constexpr qsizetype kChunk = 8;
    static constexpr qsizetype kAhead = 128;
    static constexpr int kMaxWorkers = 4;

    void buildChunk(qsizetype chunk) {
        const qsizetype to = std::min((chunk + 1) * kChunk, m_blocks.size());
        for (qsizetype k = chunk * kChunk; k < to; ++k) m_built[size_t(k)] = m_build(m_blocks[k]);
    }

    void work() {
        QMutexLocker locker(&m_lock);
        while (!m_stop) {
            // The next chunk no one has begun, skipping any the caller built itself.
            while (m_next < qsizetype(m_ready.size()) && m_ready[size_t(m_next)]) ++m_next;
            const qsizetype chunk = m_next;
            if (chunk >= qsizetype(m_ready.size())) return;
            if (chunk * kChunk >= m_taken + kAhead) {
                m_room.wait(&m_lock);
                continue;
            }
            ++m_next;
            locker.unlock();
            buildChunk(chunk);
            locker.relock();
            m_ready[size_t(chunk)] = 1;
            m_done.wakeAll();
        }
    }

    const QStringList m_blocks;
    const Build m_build;
    std::vector<QuestionRecord> m_built;  // each written by the one who builds its chunk
    QMutex m_lock;                        // guards what follows
    QWaitCondition m_done;                // a chunk is ready
    QWaitCondition m_room;                // the caller has taken more
    std::vector<char> m_ready;            // by chunk
    qsizetype m_next = 0;                 // the first chunk no one has begun
    qsizetype m_taken = 0;                // the question the caller takes now
    qsizetype m_wokenAt = 0;              // m_taken when the workers were last woken
    bool m_stop = false;
    std::vector<QFuture<void>> m_workers;
};

}  // namespace

QuestionRecord BuildImportedQuestion(const KvoTextImport::ParsedQuestionRecord& parsed, const ImportOptions& options,
                                     int order) {
    return buildQuestion(ImportContext{}, parsed, options, order);
}

QString ImportNumbers::unique() {
    for (int tries = 0; tries < kMaxNumberTries; ++tries) {
        const QString id = KvoLieBiao5ID::NewUniqueNumber(CurrentUser.用户号);
        QString error;
        const bool taken = KvoQuestionStore::Exists(m_db, id, &error);
        if (!error.isEmpty()) return {};
        if (!taken) return id;
    }
    return {};
}

QString ImportNumbers::next() {
    const QString paper = TrimSpaces(CurrentUser.试卷号);
    if (paper.size() < 9 || paper.size() > 16) {
        // No four-digit numbers for such a paper: the short or the unique form.
        const QString id = KvoLieBiao5ID::NewQuestionNumber(m_db, CurrentUser.用户号, paper);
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
    // Said for every question that finds no free number in the paper, as NewQuestionNumber says it.
    say(QStringLiteral("每套试卷中最多可发布9999道试题，请更换试卷后再发布！"), QStringLiteral("试题数超标："),
        Prompts::Icon::Warning);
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
                       const QuestionSaved& saved) {
    BusyScope pointer(busy);
    ImportResult result;
    const QString path = TrimSpaces(rawPath);
    const QString ext = KvoTextRTF::GetFileExtension(path);
    if (!ReloadCurrentPaper()) return result;
    if (!KvoLocal::CanEditRecord(CurrentPaper.用户号)) {
        say(QStringLiteral("您可导入试卷，但仅能向本人的试卷中导入试题！") + kTwoBreaks +
                QStringLiteral("建议您先创建自己的试卷，再导入试题！"),
            QStringLiteral("提示："));
        return result;
    }
    if (ext != QStringLiteral("TXT")) {
        say(QStringLiteral("请重新指定 .txt 格式文件。") + kTwoBreaks +
                QStringLiteral("导入试卷必须使用软件支持的 .txt 文件。"),
            QStringLiteral("文件格式错误！"));
        return result;
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile() || info.isHidden()) {
        say(QStringLiteral("左上角指定的文件不存在，无法读取试卷文件！") + kTwoBreaks +
                QStringLiteral("请重新设置 .txt 源文件。"),
            QStringLiteral("文件不存在！"));
        return result;
    }
    // A database that cannot be written would fail every question one by one: refused at once.
    if (!KvoMain::ProgramFolderWritable()) {
        say(unwritableText(), QStringLiteral("存储异常？"));
        return result;
    }
    pointer.set(true);
    const QString formatText = QStringLiteral("数据文件错误，无法读取试卷！");
    const QString formatTitle = QStringLiteral("格式错误！");
    QString readError;
    const QString text = KvoTextRTF::ReadTextFile(path, &readError);
    if (!readError.isEmpty()) {
        say(formatText + kTwoBreaks + readError, formatTitle);
        return result;
    }
    if (text.isEmpty()) {
        say(formatText + kTwoBreaks + QStringLiteral("文件是空的。"), formatTitle);
        return result;
    }
    if (!KvoTextImport::SplitImportText(text)) {
        say(formatText, formatTitle);
        return result;
    }
    const int n = KvoTextImport::ImportBlockCount;
    result.blocks = n;
    if (!ask(QStringLiteral("初步查明，源文件中共有 ") + QString::number(n) + QStringLiteral(" 道试题。") + kTwoBreaks +
                 QStringLiteral("请确认：是否继续导入？ 执行导入操作后，无法逆转数据库！"),
             QStringLiteral("是否继续导入试卷？")))
        return result;
    if (n > KvoTextImport::MaxImportBlocks) {
        say(QStringLiteral("文件中试题数超过了1200道，请减少试题数后再导入！"), QStringLiteral("试题数太多了！"));
        return result;
    }

    result.ran = true;
    const auto failQuestion = [&result](int i, const QString& why) {
        ++result.failed;
        say(QStringLiteral("第 ") + QString::number(i) + QStringLiteral(" 题，保存数据异常！") +
                (why.isEmpty() ? QString() : kTwoBreaks + why),
            QStringLiteral("存储异常？"));
    };
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        const QString why = db.lastError();
        result.failed = n;
        say(QStringLiteral("无法写入本地数据库，没有导入任何试题！") + kTwoBreaks + why, QStringLiteral("存储异常？"));
        return result;
    }
    // The questions are parsed and turned into RTF on the thread pool, in order, while this
    // thread numbers and writes them one by one as they become ready.
    const ImportContext context;
    const QStringList blocks = KvoTextImport::ImportBlocks.mid(1, n);
    QuestionBuilder built(blocks, [&context, &options](const QString& block) {
        return buildQuestion(context, KvoTextImport::ParseBlock(block, options.prefer2x2), options, 0);
    });
    ImportNumbers numbers(db);
    for (int i = 1; i <= n; ++i) {
        QuestionRecord q = built.take(i - 1);
        q.排序 = (CurrentPaper.总题数 + 1) * 10;
        q.发表号 = numbers.next();
        result.last = q;
        if (q.答案.size() > MaxAnswerLength) {
            failQuestion(i, QStringLiteral("答案超过了%1个字符：").arg(MaxAnswerLength) + q.答案.left(MaxAnswerLength) +
                                QStringLiteral("…"));
            continue;
        }
        if (q.发表号.isEmpty()) {
            failQuestion(i, QStringLiteral("找不到可用的发表号。"));
            continue;
        }
        // Each question is committed on its own: a question that fails costs that question only,
        // and a run that ends early keeps every question it saved.
        QString error;
        if (!saveQuestion(db, q, &error)) {
            // The database cannot be written any more (its folder or file turned read-only, the
            // disk is full): no further question could be saved, so the run ends here, said once.
            if (!KvoMain::ProgramFolderWritable()) {
                failQuestion(i, unwritableText());
                result.failed += n - i;
                break;
            }
            failQuestion(i, error);
            continue;
        }
        ++CurrentPaper.总题数;
        ++result.saved;
        if (saved) saved(CurrentPaper.总题数);
    }
    // The paper's stored counts, so that what shows the paper next (the export's confirmation,
    // the paper lists) counts the new questions.
    if (result.saved > 0) KvoPaperStore::Recount(db, context.paper);
    pointer.set(false);
    if (result.failed == 0)
        say(QStringLiteral("已成功导入 ") + QString::number(n) + QStringLiteral(" 道试题！"), QStringLiteral("O K !"));
    else
        say(QStringLiteral("成功导入 ") + QString::number(n - result.failed) + QStringLiteral(" 道试题！") +
                kTwoBreaks + QStringLiteral("但有 ") + QString::number(result.failed) +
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

// The fragment of a fixed label, made once.
const QString& labelFragment(const QString& label) {
    static QHash<QString, QString> made;
    auto it = made.constFind(label);
    if (it == made.constEnd()) it = made.insert(label, ConvertToRtfFragment(label));
    return *it;
}

// A stored text read once: what the box shows and, when asked for, its RTF.
struct Rendered {
    QString plain, rtf;
};
Rendered render(const QString& stored, bool withRtf) {
    if (!withRtf) return {StoredToPlainText(stored), {}};
    QTextDocument& doc = scratch();
    loadStored(doc, stored);
    return {withCrLf(doc.toPlainText()), RtfWriter::write(doc)};
}

}  // namespace

QString FormatExportQuestion(const QuestionRecord& q, int position, const QString& kind, const ExportOptions& o) {
    using KvoTextRTF::NormalizeExportText;
    const bool txt = kind == QStringLiteral("TXT");
    if (!txt && kind != QStringLiteral("RTF")) return {};
    const int b = q.type();
    const QString tag = TypeTag(b);
    const QString number = QStringLiteral("%1").arg(position, 3, 10, QLatin1Char('0')) + QStringLiteral("、 ");
    const QString letters[5] = {QStringLiteral("A、 "), QStringLiteral("B、 "), QStringLiteral("C、 "),
                                QStringLiteral("D、 "), QStringLiteral("E、 ")};
    const QString eight(QChar(8));
    const bool choices = b >= 1 && b <= 13;
    // A true/false question has its two lines A and B only, whatever stands in 选C to 选E.
    const int choiceLines = b == KvoGeShi::TrueFalse ? 2 : 5;
    const Rendered question = render(q.问题, !txt);
    const Rendered explanation = o.withExplanations ? render(q.解答, !txt) : Rendered();
    const bool hasExplanation = o.withExplanations && !KvoTextRTF::IsEmptyText(explanation.plain);
    QString t;
    if (txt) {
        t = QStringLiteral(" ") + kCrLf;
        if (o.numbered) t += number;
        t += NormalizeExportText(question.plain) + tag + kCrLf;
        if (choices) {
            for (int i = 0; i < choiceLines; ++i) {
                const QString choice = NormalizeExportText(StoredToPlainText(q.choice(i)));
                if (i < 2 || choice > eight) t += letters[i] + choice + kCrLf;
            }
        }
        if (o.withAnswers) t += QStringLiteral("答案： ") + NormalizeExportText(TrimSpaces(q.答案)) + kCrLf;
        if (hasExplanation) t += QStringLiteral("解答： ") + NormalizeExportText(explanation.plain) + kCrLf;
        return t;
    }
    const QString label = o.numbered ? kCrLf + number + tag : QStringLiteral(" ") + kCrLf + tag;
    t = ConvertToRtfFragment(label) + KvoTextRTF::CompactRtfParagraphs(question.rtf);
    if (choices) {
        for (int i = 0; i < choiceLines; ++i) {
            const Rendered choice = render(q.choice(i), true);
            if (i >= 2 && !(NormalizeExportText(choice.plain) > eight)) continue;
            t += labelFragment(letters[i]) + choice.rtf;
        }
    }
    if (o.withAnswers) t += labelFragment(QStringLiteral("答案： ")) + PlainTextToRtf(TrimSpaces(q.答案));
    if (hasExplanation) t += labelFragment(QStringLiteral("解答： ")) + explanation.rtf;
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
        const bool shown = !v.isNull() && (!needsAboveBlank || text > QStringLiteral(" "));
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

bool ClearExportTable(db::Db& db, QString* error) {
    if (db.exec(QStringLiteral("DELETE FROM 导出库 WHERE 发表号 > ''")) >= 0) return true;
    setError(error, db.lastError());
    say(QStringLiteral("导出试题时，清理本地数据库出现异常！"));
    return false;
}

bool FillExportTable(db::Db& db, const db::Clause& selection, int count, QString* error) {
    const QString columns = QStringLiteral(" 用户号,位置,阶段,类别,性质,难度,试卷号,排序,发表号,得分数,虚拟金,随机数 ");
    db::Params params = selection.params;
    params.push_back(std::max(count, 0));
    if (db.exec(QStringLiteral("INSERT INTO 导出库 (") + columns + QStringLiteral(") SELECT") + columns +
                    QStringLiteral("FROM 总题库 ") + selection.text + QStringLiteral(" LIMIT ?"),
                params) >= 0)
        return true;
    setError(error, db.lastError());
    say(QStringLiteral("导出试题，设置本地数据库的导出数据时，出现异常！"));
    return false;
}

bool ExportPaperQuestions(const QString& rawPaper, const QString& rawPath, const ExportOptions& options,
                          ExportedQuestion* last, int* exported, const BusyPointer& busy) {
    BusyScope pointer(busy);
    const QString paper = TrimSpaces(rawPaper);
    const QString path = TrimSpaces(rawPath);
    const QString kind = KvoTextRTF::GetFileExtension(path);
    int s = 0, o = 0;
    SplitExportCounts(options.countText, options.shareText, s, o);
    if (!ask(QStringLiteral("按你的设置，将导出 ") + QString::number(s) + QStringLiteral(" 道单选题；") +
                 QString::number(o) + QStringLiteral(" 道其它题。") + kTwoBreaks + QStringLiteral("有 ") +
                 QString::number(CurrentPaper.总题数) + QStringLiteral(" 道试题可供选择。请确认：是否继续导出？ "),
             QStringLiteral("是否继续导出试卷？")))
        return false;
    pointer.set(true);
    const QString readFailure = QStringLiteral("读取本地数据库中的试题时，出现错误!");
    QString fillOrder, readOrder, headerLine;
    if (options.random) {
        KvoLocal::RefillRandomNumbers({QStringLiteral(" WHERE ( 试卷号 = ? ) "), {paper}});
        headerLine = kCrLf + QStringLiteral("---  ( 随机导出 ") + QString::number(s + o) + QStringLiteral(" 道试题 )");
        fillOrder = QStringLiteral(" ORDER BY 随机数 ASC, abs(性质) ASC ");
        readOrder = QStringLiteral(" ORDER BY abs(性质) ASC, 随机数 ASC ");
    } else {
        headerLine = kCrLf + QStringLiteral("---  ( 顺序导出 ") + QString::number(s + o) + QStringLiteral(" 道试题 )");
        fillOrder = readOrder = QStringLiteral(" ORDER BY 排序 ASC, abs(性质) ASC ");
    }
    const QString header = QStringLiteral("试卷名：") + CurrentPaper.名称 + headerLine + kCrLf;
    QString text = kind == QStringLiteral("RTF")
                       ? QStringLiteral("{\\rtf1 ") + KvoBanBen::VersionRecord.格式串 + PlainTextToRtf(header)
                       : header;

    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        say(readFailure);
        return false;
    }
    {
        db::Transaction tx(db);
        const bool filled =
            tx.active() && ClearExportTable(db) &&
            FillExportTable(
                db, {QStringLiteral("WHERE ( 试卷号 = ? AND abs(性质) > 0 AND abs(性质) < 8 ) ") + fillOrder, {paper}},
                s) &&
            FillExportTable(db, {QStringLiteral("WHERE ( 试卷号 = ? AND abs(性质) > 7 ) ") + fillOrder, {paper}}, o);
        if (!filled || !tx.commit()) {
            say(readFailure);
            return false;
        }
    }
    const db::Rows rows = db.query(QStringLiteral("SELECT 用户号,试卷号,发表号 FROM 导出库 WHERE ( 发表号 > '' ) ") +
                                       readOrder + QStringLiteral(" LIMIT ?"),
                                   {s + o});
    if (!rows.ok()) {
        say(readFailure);
        return false;
    }
    int position = 0;
    db::Row lastRow;
    for (const db::Row& row : rows) {
        ++position;
        const QString id = row.value(QStringLiteral("发表号")).toString();
        db::Row stored;
        if (!KvoQuestionStore::LoadRow(db, id.trimmed(), stored)) {
            say(QStringLiteral("第 ") + QString::number(position) + QStringLiteral(" 道试题，发表号 = ") +
                id.trimmed() + QStringLiteral("， Error !"));
            return false;
        }
        const QuestionRecord q = KvoQuestionStore::FromRow(stored);
        text += FormatExportQuestion(q, position, kind, options);
        if (last) {
            last->question = q;
            lastRow = std::move(stored);
        }
    }
    if (last && position > 0) last->fields = ExportFieldTexts(lastRow);
    if (kind == QStringLiteral("RTF")) text += u'}';
    if (exported) *exported = position;
    pointer.set(false);
    if (KvoTextRTF::WriteTextFile(text, path))
        say(QStringLiteral("成功导出了 ") + QString::number(position) + QStringLiteral(" 道试题。 OK ！"));
    return true;
}

}  // namespace KvoDaoRuChu
