/*
 * Local-database work for the rest of the program: the study range and order as SQL pieces, edit
 * rights, the five classification lists, counts and lookups, answer counters, the minute's motto,
 * the paper list and current paper, the hand-over of standalone records, and the mock test. Most
 * functions open their own connection through KvoBiaoZhun::OpenLocal; overloads that take a
 * connection let a caller join several steps in one transaction. The shared records CurrentUser,
 * CurrentPaper and PaperList are changed only after the database change they mirror has been
 * committed, so memory never runs ahead of the file.
 */
#include "core/KvoLocal.h"

#include "core/Background.h"
#include "core/BackgroundConnection.h"
#include "core/BackgroundRead.h"
#include "core/Clock.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoExamQuestionStore.h"
#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoUserStore.h"
#include "core/StoreLog.h"
#include "core/db/Clause.h"
#include "core/db/LocalDb.h"
#include "core/TextConstants.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <charconv>
#include <functional>

namespace KvoLocal {

using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;
using KvoMain::StandaloneUserId;

// The paper choices built by LoadPaperList: entry 0 is always the blank "no paper" entry, and
// adoptPaperNumbers rewrites the numbers in place after a rekey.
PaperListTable PaperList;

namespace {

constexpr StoreLog::Reporter fail("KvoLocal");

QString openFailure(const db::LocalDb& db) { return StoreLog::OpenFailure(db); }

// Table names are pasted into SQL text, where they cannot be bound values, so only these five
// names pass, compared after trimming.
bool isListTable(const QString& table) {
    static const QStringList lists = {QStringLiteral("列位置"), QStringLiteral("列阶段"), QStringLiteral("列类别"),
                                      QStringLiteral("列性质"), QStringLiteral("列难度")};
    return lists.contains(table.trimmed());
}

}  // namespace

namespace {

// The float's shortest decimal form read as a double: 0.1f is stored as 0.1, not as
// 0.100000001490116.
double shortestDecimal(float f) {
    char buf[64];
    // std::to_chars on a float writes the shortest text that reads back as the same float, so 0.1f
    // becomes "0.1" and then the double 0.1; if writing or parsing fails, the float is widened as
    // it stands.
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    if (r.ec != std::errc()) return static_cast<double>(f);
    bool ok = false;
    const double d = QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf)).toDouble(&ok);
    return ok ? d : static_cast<double>(f);
}

// ---- Paper counts ----

// ---- Hand-over steps: each runs on a connection inside the caller's transaction ----

QString rekeyed(const QString& number, const QString& userId) {
    // Only a number that begins with StandaloneUserId (case counts) changes, but replace swaps
    // every case-sensitive occurrence in it, not just the leading one.
    if (!number.startsWith(StandaloneUserId)) return number;
    QString s = number;
    return s.replace(StandaloneUserId, userId, Qt::CaseSensitive);
}

qint64 assignPapers(db::Db& db, const QString& userId) {
    return KvoPaperStore::AssignOwner(db, StandaloneUserId, userId);
}

// The papers' numbers, and every user's current paper that named one of them.
qint64 rekeyPaperNumbers(db::Db& db, const QString& userId) {
    return KvoPaperStore::RekeyNumbers(db, StandaloneUserId, userId);
}

qint64 assignQuestions(db::Db& db, const QString& userId) {
    return KvoQuestionStore::AssignOwner(db, StandaloneUserId, userId);
}

qint64 rekeyQuestionPapers(db::Db& db, const QString& userId) {
    return KvoQuestionStore::RekeyPaperNumbers(db, StandaloneUserId, userId);
}

qint64 rekeyQuestionNumbers(db::Db& db, const QString& userId) {
    return KvoQuestionStore::RekeyNumbers(db, StandaloneUserId, userId);
}

// The records in memory after a committed change of the papers' owner or numbers.
void adoptPaperOwner(const QString& userId) {
    // Unlike rekeyed, the owner test ignores letter case.
    if (CurrentPaper.用户号.compare(StandaloneUserId, Qt::CaseInsensitive) == 0) CurrentPaper.用户号 = userId;
}

void adoptPaperNumbers(const QString& userId) {
    // The user's current paper, the loaded paper and the choice list are rekeyed the same way as
    // the rows, so they keep naming rows that exist.
    CurrentUser.试卷号 = rekeyed(CurrentUser.试卷号, userId);
    CurrentPaper.编号 = rekeyed(CurrentPaper.编号, userId);
    for (QString& n : PaperList.编号) n = rekeyed(n, userId);
}

// Runs one step in a transaction of its own; the memory follows after the commit.
qint64 runStep(const std::function<qint64(db::Db&)>& step, const std::function<void()>& adopt = {},
               QString* error = nullptr) {
    // Each call opens its own connection, so a step never shares a transaction with another
    // runStep call.
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return fail.count(error, openFailure(db));
    db::Transaction tx(db);
    if (!tx.active()) return fail.count(error, db.lastError());
    const qint64 n = step(db);
    // A negative step result or a failed commit leaves the transaction uncommitted and reports the
    // connection's last error; adopt runs only after a commit.
    if (n < 0 || !tx.commit()) return fail.count(error, db.lastError());
    if (adopt) adopt();
    return n;
}

// Negative results become -1 and large ones are clamped: 3000000000 rows gives 2147483647.
int toInt(qint64 n) { return n < 0 ? -1 : static_cast<int>(std::min<qint64>(n, INT_MAX)); }

}  // namespace

// ---- Conditions ----

db::Clause PrefixCondition(const QString& column, const QString& prefix) {
    // The column is pasted into the SQL, so an unknown name gets a condition that matches no row.
    if (!KvoBiaoZhun::IsKnownColumn(column)) return {QStringLiteral("0 = 1"), {}};
    QString escaped;
    escaped.reserve(prefix.size() + 2);
    for (const QChar c : prefix) {
        // Backslash, % and _ are escaped so the prefix matches literally: "A_1" becomes "A\_1%"
        // under ESCAPE '\', matching "A_10" but not "AB1".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return {column + QStringLiteral(" LIKE ? ESCAPE '\\'"), {escaped}};
}

// ---- The study range and order ----

db::Clause BuildStudyFilter() {
    return StudyFilterOf(CurrentUser.试卷号, CurrentUser.位置, CurrentUser.阶段, CurrentUser.类别);
}

db::Clause StudyFilterOf(const QString& paper, const QString& 位置, const QString& 阶段, const QString& 类别) {
    // A current paper wins: its number alone sets the range, and the three codes are then ignored.
    if (!KvoJiaMiStr::IsBlank(paper)) return {QStringLiteral("试卷号 = ?"), {paper.trimmed()}};
    return CodeRangeFilter(位置, 阶段, 类别);
}

db::Clause CodeRangeFilter(const QString& 位置, const QString& 阶段, const QString& 类别) {
    db::Clause filter;
    // Blank codes add nothing; each other code adds a prefix test joined by AND. With all three
    // blank the default clause is returned unchanged.
    const std::pair<const char*, const QString&> codes[] = {{"位置", 位置}, {"阶段", 阶段}, {"类别", 类别}};
    for (const auto& [column, code] : codes) {
        const QString c = code.trimmed();
        if (!KvoJiaMiStr::IsBlank(c)) filter = db::AndCondition(filter, PrefixCondition(QString::fromUtf8(column), c));
    }
    return filter;
}

db::Clause BuildStudyWhere() {
    const db::Clause filter = BuildStudyFilter();
    // An empty filter gives no WHERE at all; the parentheses keep an OR inside the filter from
    // binding with terms a caller appends.
    if (filter.isEmpty()) return {};
    return {QStringLiteral("WHERE (") + filter.text + QLatin1Char(')'), filter.params};
}

QString BuildStudyOrder(const QString& word) {
    struct Order {
        const char* word;
        const char* digit;
        const char* clause;
    };
    // 随机数 and 发表号 end the lists where ties would otherwise leave the order to chance.
    static const Order orders[] = {
        {"----", "0", ""},
        {"顺序", "1", "试卷号, 排序, 发表号"},
        {"题型", "2", "性质, 排序, 发表号"},
        {"难点", "3", "答对数 ASC, 难度 DESC, 答题数 ASC, 随机数 ASC, 发表号"},
        {"陌生", "4", "答题数, 答对数, 发表号"},
        {"用户", "5", "发表号"},
        {"随机", "6", "随机数, 发表号"},
        {"任意", "7", "random()"},
    };
    // Either the word or its digit selects an order, so "3" and "难点" give the same clause; "----",
    // "0" and any unknown word give an empty clause.
    for (const Order& o : orders)
        if (word == QString::fromUtf8(o.word) || word == QString::fromUtf8(o.digit)) return QString::fromUtf8(o.clause);
    return {};
}

// Only three orders have an enum value; each word maps back to its clause through BuildStudyOrder.
// An enum value outside the switch gives an empty word.
QString StudyOrderWord(StudyOrder order) {
    switch (order) {
    case StudyOrder::Sequential: return QStringLiteral("顺序");
    case StudyOrder::Difficult: return QStringLiteral("难点");
    case StudyOrder::Random: return QStringLiteral("随机");
    }
    return {};
}

int RefillRandomNumbers(const db::Clause& where, QString* error) {
    return KvoQuestionStore::RefillRandomNumbers(where, error);
}

// ---- Record rights ----

bool CanEditRecord(const db::Value& owner) {
    const QString& user = CurrentUser.用户号;
    // The owner is trimmed and compared without letter case against the user id as it stands; a
    // null owner skips this test and falls through to the role checks.
    if (!owner.isNull() && owner.toString().trimmed().toUpper() == user.toUpper()) return true;
    if (user == KvoMain::SuperAdminId()) return true;
    // A 信誉度 above 7 grants editing of any record.
    if (CurrentUser.信誉度 > 7) return true;
    return user == KvoMain::AdminId();
}

// ---- Classification lists ----

int CountEnabledListRows(const QString& databaseFile, const QString& table, const QString& password) {
    // Unknown table, failed open and failed query all give 0, the same as a list with no enabled
    // rows.
    if (!isListTable(table)) return 0;
    db::LocalDb db(databaseFile, password);
    if (!db.isOpen()) return 0;
    const db::Rows r =
        db.query(QStringLiteral("SELECT count(*) FROM ") + table.trimmed() + QStringLiteral(" WHERE 用否 <> 0"));
    return r.ok() ? r.scalar().toInt(0) : 0;
}

bool LoadClassificationList(const QString& databaseFile, const QString& table, const QString& password,
                            KvoMain::ClassificationList& list) {
    // When the stored count disagrees with any of the four columns' sizes, resize is called with
    // list.count to bring them back into step.
    if (list.count < 1 || list.编号.size() != list.count || list.名称.size() != list.count ||
        list.父关联.size() != list.count || list.子计数.size() != list.count)
        list.resize(list.count);
    if (!isListTable(table)) return false;
    db::LocalDb db(databaseFile, password);
    if (!db.isOpen()) return false;
    // Only enabled rows, ordered by 排序 then 编号, at most list.count of them through the bound
    // LIMIT.
    const db::Rows r = db.query(QStringLiteral("SELECT 编号, 名称, 父关联, 子计数 FROM ") + table.trimmed() +
                                    QStringLiteral(" WHERE 用否 <> 0 ORDER BY 排序, 编号 LIMIT ?"),
                                {list.count});
    if (!r.ok()) return false;
    for (int i = 0; i < list.count; ++i) {
        // Fewer rows than count, or a null 编号, returns false with the entries before it filled and
        // the rest as they were.
        if (static_cast<std::size_t>(i) >= r.size()) return false;
        const db::Row& row = r[static_cast<std::size_t>(i)];
        if (row["编号"].isNull()) return false;
        list.编号[i] = row["编号"].toString();
        list.名称[i] = row["名称"].toString();
        list.父关联[i] = row["父关联"].toString();
        list.子计数[i] = row["子计数"].toInt(0);
    }
    return true;
}

void LoadAllClassificationLists() {
    struct Entry {
        const char* table;
        KvoMain::ClassificationList* list;
    };
    const Entry lists[] = {{"列位置", &KvoMain::RegionList},
                           {"列阶段", &KvoMain::StageList},
                           {"列类别", &KvoMain::CategoryList},
                           {"列性质", &KvoMain::QuestionTypeList},
                           {"列难度", &KvoMain::DifficultyList}};
    // All five counts are read before any list is resized or loaded.
    int counts[5];
    for (int i = 0; i < 5; ++i)
        counts[i] =
            CountEnabledListRows(KvoMain::DatabaseFile, QString::fromUtf8(lists[i].table), KvoMain::DatabasePassword);
    // A list with no enabled rows still gets one entry; its load then finds no row and returns
    // false, which is ignored here as are all five results.
    for (int i = 0; i < 5; ++i) lists[i].list->resize(std::max(1, counts[i]));
    for (const Entry& e : lists)
        LoadClassificationList(KvoMain::DatabaseFile, QString::fromUtf8(e.table), KvoMain::DatabasePassword, *e.list);
}

QString LookupListName(const QString& table, const QString& code) {
    if (!isListTable(table)) return {};
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    return LookupListName(db, table, code);
}

QString LookupListName(db::LocalDb& db, const QString& table, const QString& code) {
    if (!isListTable(table) || !db.isOpen()) return {};
    const db::Rows r = db.query(
        QStringLiteral("SELECT 名称 FROM ") + table.trimmed() + QStringLiteral(" WHERE 编号 = ? LIMIT 1"), {code});
    if (!r.ok() || r.empty()) return {};
    const QString name = r.scalar().toString();
    // An empty or blank name comes back as TextConstants::Blank, while a missing row or failed
    // query gives an empty string, so the caller can tell them apart.
    return name.isEmpty() || name == TextConstants::Blank ? TextConstants::Blank : name;
}

// ---- Counts, lookups, counters ----

int CountQueryRows(const db::Clause& query, QString* error) {
    QString sql = query.text.trimmed();
    while (sql.endsWith(QLatin1Char(';'))) sql.chop(1);
    if (sql.isEmpty()) return fail.count(error, QStringLiteral("没有查询语句。"));
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return fail.count(error, openFailure(db));
    // Counting over the query as a subquery: only a SELECT fits there.
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM (") + sql + QStringLiteral("\n)"), query.params);
    if (!r.ok()) fail(error, r.error());
    // A failed query is reported and gives -1; a count always has one row.
    return r.ok() ? r.scalar().toInt(-1) : -1;
}

// NULL and empty values fail the comparison with a single space, so only records with something in
// either picture column pass.
db::Clause PictureCondition() { return {QStringLiteral("图片 > ' ' OR 图片2 > ' '"), {}}; }

bool RowExists(const QString& table, const QString& column, const db::Value& value) {
    // Both names are pasted into SQL, so both must be known names.
    if (!KvoBiaoZhun::IsKnownTable(table) || !KvoBiaoZhun::IsKnownColumn(column)) return false;
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    const db::Rows r = db.query(QStringLiteral("SELECT 1 FROM ") + table.trimmed() + QStringLiteral(" WHERE ") +
                                    column + QStringLiteral(" = ? LIMIT 1"),
                                {value});
    return r.ok() && !r.empty();
}

bool ResetAnswerCounts(const QString& table, const db::Clause& condition) {
    // 总题库 is the one table with the counters.
    if (table.trimmed() != KvoQuestionStore::Table()) return false;
    // Zero matching questions gives false as well as a failure does.
    return KvoQuestionStore::ResetAnswerCounts(condition) > 0;
}

bool AddAnswerCount(const QString& databaseFile, const QString& password, const QString& table,
                    const QString& questionId, bool right) {
    if (table.trimmed() != KvoQuestionStore::Table()) return false;
    db::LocalDb db(databaseFile, password);
    if (!db.isOpen()) return fail(nullptr, openFailure(db));
    db::Transaction tx(db);
    if (!tx.active()) return fail(nullptr, db.lastError());
    const qint64 n = KvoQuestionStore::AddAnswerCount(db, questionId, right);
    // Any count other than exactly one returns before the commit, so nothing of a multi-row change
    // is kept.
    if (n < 0) return fail(nullptr, db.lastError());
    // Exactly the one question, or nothing.
    if (n != 1)
        return fail(nullptr, QStringLiteral("总题库中没有发表号为 [") + questionId + QStringLiteral("] 的试题。"));
    return tx.commit() || fail(nullptr, db.lastError());
}

QString ReadMotto(int number) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    // Failure to open, a failed query and a missing motto all give an empty string; the connection
    // overload returns nullopt only when the query fails.
    return db.isOpen() ? ReadMotto(db, number).value_or(QString()) : QString();
}

std::optional<QString> ReadMotto(db::Db& db, int number) {
    const db::Rows r = db.query(QStringLiteral("SELECT 格言 FROM 格言表 WHERE 编号 = ? LIMIT 1"), {number});
    if (!r.ok()) return std::nullopt;
    if (r.empty()) return QString();
    return r.scalar().toString();
}

MottoOfTheMinute::MottoOfTheMinute() : m_read(std::make_unique<Background::Read<std::optional<QString>>>()) {}

MottoOfTheMinute::~MottoOfTheMinute() = default;

void MottoOfTheMinute::whenRead(QObject* context, std::function<void(const QString&)> show) {
    m_read->whenReady(context, [this, show = std::move(show)](const std::optional<QString>& motto) {
        // A result for an older minute than the one now wanted is dropped and the wanted one read
        // instead; a failed read (nullopt) shows nothing.
        if (m_reading != m_wanted)
            read();
        else if (motto)
            show(*motto);
    });
}

void MottoOfTheMinute::ask() {
    // Motto numbers run 1 to 60 for minutes 0 to 59: at 14:07 number 8 is wanted. While a read is
    // pending only m_wanted changes, and the callback rereads.
    m_wanted = Clock::now().time().minute() + 1;
    if (!m_read->pending()) read();
}

void MottoOfTheMinute::read() {
    // m_reading records which number is in flight; the second function turns a failed read into
    // nullopt, which whenRead never shows.
    const int number = m_reading = m_wanted;
    m_read->start([number](db::LocalDb& db) { return ReadMotto(db, number); },
                  [](const QString&) { return std::optional<QString>(); });
}

bool MottoOfTheMinute::pending() const { return m_read->pending(); }

// ---- Papers ----

QString NoPaperName() { return QStringLiteral("\u3000 ").repeated(6); }

PaperListTable PaperListOf(const db::Rows& r) {
    PaperListTable list;
    // Entry 0 is the placeholder, so count is the number of rows and one less than the entries; a
    // failed read leaves only the placeholder.
    list.编号 << QString();
    list.名称 << NoPaperName();
    list.总题数 << 0;
    if (r.ok()) {
        const QString none = QStringLiteral("------");
        for (const db::Row& row : r) {
            const QString number = row["编号"].toString();
            const QString name = row["名称"].toString();
            // Blank numbers and names are shown as "------".
            list.编号 << (KvoJiaMiStr::IsBlank(number) ? none : number);
            list.名称 << (KvoJiaMiStr::IsBlank(name) ? none : name);
            list.总题数 << row["总题数"].toInt(0);
        }
        list.count = static_cast<int>(r.size());
    }
    return list;
}

int LoadPaperList() {
    PaperList = PaperListOf(KvoPaperStore::ChoiceRows(KvoBiaoZhun::LocalCall()));
    return PaperList.count;
}

KvoMain::PaperRecord PaperFromRow(const db::Row& row) { return KvoPaperStore::FromRow(row); }

bool LoadCurrentPaper(const QString& paperNumber, QString* error) {
    const QString number = KvoJiaMiStr::TrimSpaces(paperNumber);
    // The current paper is reset first, so every failure below leaves it empty.
    KvoMain::ResetCurrentPaper();
    if (KvoJiaMiStr::IsBlank(number)) {
        CurrentUser.试卷号.clear();
        if (error) *error = QStringLiteral("试卷编号为空");
        return false;
    }
    KvoMain::PaperRecord paper;
    const int found = KvoPaperStore::Find(number, paper, error);
    // A read failure keeps CurrentUser.试卷号, while a blank or unknown number clears it.
    if (found < 0) return false;
    if (found == 0) {
        CurrentUser.试卷号.clear();
        return false;
    }
    CurrentPaper = paper;
    CurrentUser.试卷号 = CurrentPaper.编号;
    return true;
}

QString GetPaperOwner(const QString& paperNumber, QString* error) {
    db::Value owner;
    if (!KvoPaperStore::LoadOwner(paperNumber, owner, error)) return {};
    return owner.toString();
}

QDateTime GetPaperReviewDate(const QString& paperNumber, QString* error) {
    // A failed load or an unparsable stored date gives 2000-01-01 00:00.
    const QDateTime none(QDate(2000, 1, 1), QTime(0, 0));
    db::Value date;
    if (!KvoPaperStore::LoadReviewDate(paperNumber, date, error)) return none;
    return db::ParseStoredDate(date).value_or(none);
}

bool RecountPaper(const QString& paperNumber, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    return KvoPaperStore::Recount(db, paperNumber, error);
}

bool RecountAllPapers(db::Db& db, QString* error) { return KvoPaperStore::RecountAll(db, error); }

PapersRecount::PapersRecount() : m_read(std::make_unique<Background::Read<bool>>()) {}

PapersRecount::~PapersRecount() = default;

void PapersRecount::whenDone(QObject* context, std::function<void(const bool&)> done) {
    m_read->whenReady(context, std::move(done));
}

void PapersRecount::start() {
    // The recount runs in the background; a failed read reports false to whenDone.
    m_read->start([](db::LocalDb& db) { return RecountAllPapers(db); }, [](const QString&) { return false; });
}

bool PapersRecount::pending() const { return m_read->pending(); }

void PapersRecount::stop() { m_read->drop(); }

int CountUserPapers(const QString& userId, QString* error) {
    KvoBiaoZhun::LocalCall connection;
    return KvoPaperStore::CountOwnedBy(connection, userId, error);
}

int CountUserQuestions(const QString& userId, QString* error) {
    KvoBiaoZhun::LocalCall connection;
    return KvoQuestionStore::CountOwnedBy(connection, userId, error);
}

bool AssignStandalonePapers(const QString& userId) {
    // Zero papers handed over still counts as success; only a failed step gives false.
    return runStep([&](db::Db& db) { return assignPapers(db, userId); }, [&] { adoptPaperOwner(userId); }) >= 0;
}

int RekeyStandalonePaperNumbers(const QString& userId) {
    return toInt(
        runStep([&](db::Db& db) { return rekeyPaperNumbers(db, userId); }, [&] { adoptPaperNumbers(userId); }));
}

bool AssignStandaloneQuestions(const QString& userId) {
    return runStep([&](db::Db& db) { return assignQuestions(db, userId); }) >= 0;
}

int RekeyStandaloneQuestionPapers(const QString& userId) {
    return toInt(runStep([&](db::Db& db) { return rekeyQuestionPapers(db, userId); }));
}

int RekeyStandaloneQuestionNumbers(const QString& userId) {
    return toInt(runStep([&](db::Db& db) { return rekeyQuestionNumbers(db, userId); }));
}

bool HandOverStandaloneRecords(const QString& userId, HandOverCounts* counts, QString* error) {
    HandOverCounts done;
    if (counts) *counts = done;
    // A blank id or the standalone id itself, in any letter case, cannot receive the records.
    if (userId.trimmed().isEmpty() || userId.compare(StandaloneUserId, Qt::CaseInsensitive) == 0)
        return fail(error, QStringLiteral("没有可接收记录的注册用户。"));
    const qint64 n = runStep(
        [&](db::Db& db) -> qint64 {
            // What the steps will change, read in their transaction before them.
            const qint64 papers = KvoPaperStore::CountHandedOver(db, StandaloneUserId);
            const qint64 questions = papers < 0 ? -1 : KvoQuestionStore::CountHandedOver(db, StandaloneUserId);
            if (questions < 0) return -1;
            // Each step runs only after the previous one succeeded, in this order: paper owner,
            // paper numbers, question owner, question paper numbers, question numbers; any -1
            // leaves the whole transaction uncommitted.
            const qint64 ap = assignPapers(db, userId);
            const qint64 rp = ap < 0 ? -1 : rekeyPaperNumbers(db, userId);
            const qint64 aq = rp < 0 ? -1 : assignQuestions(db, userId);
            const qint64 rq = aq < 0 ? -1 : rekeyQuestionPapers(db, userId);
            if (rq < 0 || rekeyQuestionNumbers(db, userId) < 0) return -1;
            // done is filled only when every step succeeded; counts was zeroed at the start, so a
            // failure leaves the caller zeros.
            done = {toInt(papers), toInt(rp), true, toInt(questions), toInt(rq), true};
            return 0;
        },
        [&] {
            // Memory follows only after the one commit covering all five steps.
            adoptPaperOwner(userId);
            adoptPaperNumbers(userId);
        },
        error);
    if (n < 0) return false;
    if (counts) *counts = done;
    return true;
}

int RenumberPaperQuestions(const QString& paperNumber, QString* error) {
    return KvoQuestionStore::RenumberInPaper(paperNumber, error);
}

// ---- Mock test ----

bool ClearMockTest(db::LocalDb& db) {
    const QString user = CurrentUser.用户号;
    // Both deletes run on the caller's connection, so a caller's transaction keeps them together.
    return KvoExamQuestionStore::DeleteTestOf(db, user) >= 0 && KvoUserStore::MarkTest(db, user, QString()) >= 0;
}

bool ClearMockTest(QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return fail(error, openFailure(db));
    db::Transaction tx(db);
    if (!tx.active()) return fail(error, db.lastError());
    // CurrentUser's minutes and test id are cleared only after the commit.
    if (!ClearMockTest(db) || !tx.commit()) return fail(error, db.lastError());
    CurrentUser.已用分钟 = 0;
    CurrentUser.考题号.clear();
    return true;
}

bool DrawMockTestQuestions(db::LocalDb& db, const db::Clause& filter, int count) {
    // The source is 总题库 followed by the filter's WHERE text, with the filter's bound values.
    return DrawMockTestQuestionsFrom(db, {QStringLiteral("总题库") + db::WhereText(filter), filter.params}, count);
}

bool DrawMockTestQuestionsFrom(db::LocalDb& db, const db::Clause& source, int count) {
    const QString user = CurrentUser.用户号;
    const QString drawn = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // The count is clamped to 0 through 120 (a negative count copies none), and each copied
    // question carries the same draw time to the second.
    return KvoExamQuestionStore::CopyDrawnFrom(db, user, drawn, source, std::clamp(count, 0, 120)) >= 0 &&
           KvoUserStore::MarkTest(db, user.trimmed(), MockTestId) >= 0;
}

bool DrawMockTestQuestions(const db::Clause& filter, int count) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    db::Transaction tx(db);
    // Any failure leaves the transaction uncommitted and CurrentUser unchanged.
    if (!tx.active() || !DrawMockTestQuestions(db, filter, count) || !tx.commit()) return false;
    CurrentUser.已用分钟 = 0;
    CurrentUser.考题号 = MockTestId;
    return true;
}

bool SetMockTestScores(db::LocalDb& db, const db::Clause& condition, float score) {
    // The shortest decimal form keeps the stored points equal to the number typed, 0.1 rather than
    // 0.100000001490116.
    return KvoExamQuestionStore::SetPoints(db, condition, shortestDecimal(score)) >= 0;
}

bool SetMockTestScores(const db::Clause& condition, float score) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    // A single update with no transaction of its own.
    return SetMockTestScores(db, condition, score);
}

bool SetCurrentTestId(const QString& testId, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return fail(error, openFailure(db));
    // The user's test id in memory changes only after the row was updated.
    if (KvoUserStore::SetTestId(db, CurrentUser.用户号, testId) < 0) return fail(error, db.lastError());
    CurrentUser.考题号 = testId;
    return true;
}

}  // namespace KvoLocal
