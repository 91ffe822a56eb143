#include "core/KvoLocal.h"

#include "core/Clock.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/db/LocalDb.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <optional>
#include <charconv>
#include <functional>

namespace KvoLocal {

using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;
using KvoMain::StandaloneUserId;

PaperListTable PaperList;

namespace {

const QString kBlank = QStringLiteral(" ");


bool isListTable(const QString& table) {
    static const QStringList lists = {QStringLiteral("列位置"), QStringLiteral("列阶段"), QStringLiteral("列类别"),
                                      QStringLiteral("列性质"), QStringLiteral("列难度")};
    return lists.contains(table.trimmed());
}

}  // namespace

QString WhereText(const db::Clause& c) {
    const QString t = c.text.trimmed();
    if (t.isEmpty()) return {};
    static const QRegularExpression lead(QStringLiteral("^where[\\s(]"), QRegularExpression::CaseInsensitiveOption);
    if (lead.match(t).hasMatch()) return QLatin1Char(' ') + t;
    return QStringLiteral(" WHERE (") + t + QLatin1Char(')');
}

namespace {

// The condition of a clause without its leading WHERE, for joining it with another.
db::Clause bareCondition(const db::Clause& c) {
    const QString t = c.text.trimmed();
    static const QRegularExpression lead(QStringLiteral("^where(?=[\\s(])"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = lead.match(t);
    if (!m.hasMatch()) return {t, c.params};
    return {t.mid(m.capturedEnd()).trimmed(), c.params};
}

// "?, ?, ?" for n values.
QString marks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i) m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

db::Params concat(db::Params a, const db::Params& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

std::optional<QDateTime> ParseStoredDate(const db::Value& v) {
    if (v.isNull()) return std::nullopt;
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?"));
    const QRegularExpressionMatch m = re.match(v.toString());
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return std::nullopt;
    QTime t(0, 0);
    if (m.capturedLength(4) > 0) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!t.isValid()) return std::nullopt;
    }
    return QDateTime(d, t);
}

namespace {

// The float's shortest decimal form read as a double: 0.1f is stored as 0.1, not as
// 0.100000001490116.
double shortestDecimal(float f) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    if (r.ec != std::errc()) return static_cast<double>(f);
    bool ok = false;
    const double d = QString::fromLatin1(buf, static_cast<qsizetype>(r.ptr - buf)).toDouble(&ok);
    return ok ? d : static_cast<double>(f);
}

// ---- Paper counts ----

// "'a', 'b', ..." of question type codes, for the counts' SQL text.
QString typeCodes(std::initializer_list<KvoGeShi::QuestionType> types) {
    QStringList codes;
    for (const KvoGeShi::QuestionType t : types) codes << QLatin1Char('\'') + QString::number(int(t)) + QLatin1Char('\'');
    return codes.join(QLatin1Char(','));
}

// The nine counts of 试卷库 from a paper's 总题库 rows (alias q). 性质 compares as text,
// exactly; a Null 信誉度 is not counted as unreviewed; a picture counts once per question.
const QString& countColumns() {
    using namespace KvoGeShi;
    static const QString columns =
        QStringLiteral("count(q.试卷号) AS 总题数,"
                       " coalesce(sum(CASE WHEN q.性质 IN (%1) THEN 1 ELSE 0 END), 0) AS 知识题数,"
                       " coalesce(sum(CASE WHEN q.性质 IN (%2) THEN 1 ELSE 0 END), 0) AS 判断题数,"
                       " coalesce(sum(CASE WHEN q.性质 IN (%3) THEN 1 ELSE 0 END), 0) AS 单选题数,"
                       " coalesce(sum(CASE WHEN q.性质 IN (%4) THEN 1 ELSE 0 END), 0) AS 多选题数,"
                       " coalesce(sum(CASE WHEN q.性质 IN (%5) THEN 1 ELSE 0 END), 0) AS 填空题数,"
                       " coalesce(sum(CASE WHEN q.性质 IN (%6) THEN 1 ELSE 0 END), 0) AS 解答题数,"
                       " coalesce(sum(CASE WHEN q.信誉度 < 5 THEN 1 ELSE 0 END), 0) AS 未审题数,"
                       " coalesce(sum(CASE WHEN q.图片 > ' ' OR q.图片2 > ' ' THEN 1 ELSE 0 END), 0) AS 图片题数")
            .arg(typeCodes({Knowledge}), typeCodes({TrueFalse}),
                 typeCodes({SingleOfFive, SingleOfFour, SingleOfFivePicture, SingleOfFourPicture,
                            SingleOfFivePictureStudy, SingleOfFourPictureStudy}),
                 typeCodes({MultipleOfFive, MultipleOfFour, MultipleOfFivePicture, MultipleOfFourPicture,
                            MultipleOfFivePictureStudy, MultipleOfFourPictureStudy}),
                 typeCodes({FillIn}), typeCodes({WorkedProblem}));
    return columns;
}

const QString kUpdateCounts = QStringLiteral(
    "UPDATE 试卷库 SET 知识题数 = ?, 判断题数 = ?, 单选题数 = ?, 多选题数 = ?, 填空题数 = ?, 解答题数 = ?,"
    " 总题数 = ?, 未审题数 = ?, 图片题数 = ? WHERE 编号 = ?");

db::Params countParams(const db::Row& r, const QString& number) {
    return {r["知识题数"].toLongLong(), r["判断题数"].toLongLong(), r["单选题数"].toLongLong(),
            r["多选题数"].toLongLong(), r["填空题数"].toLongLong(), r["解答题数"].toLongLong(),
            r["总题数"].toLongLong(),   r["未审题数"].toLongLong(), r["图片题数"].toLongLong(),
            number};
}

// ---- Hand-over steps: each runs on a connection inside the caller's transaction ----

// "单机用户" at the head of a column: instr() compares exactly, letter case included, and
// treats no character of the id as a wildcard.
const QString kHeadIsStandalone = QStringLiteral(" WHERE instr(%1, ?) = 1");

qint64 rekeyColumn(db::Db& db, const QString& table, const QString& column, const QString& userId) {
    return db.exec(QStringLiteral("UPDATE %1 SET %2 = replace(%2, ?, ?)").arg(table, column) +
                       kHeadIsStandalone.arg(column),
                   {StandaloneUserId, userId, StandaloneUserId});
}

QString rekeyed(const QString& number, const QString& userId) {
    if (!number.startsWith(StandaloneUserId)) return number;
    QString s = number;
    return s.replace(StandaloneUserId, userId, Qt::CaseSensitive);
}

qint64 assignPapers(db::Db& db, const QString& userId) {
    return db.exec(QStringLiteral("UPDATE 试卷库 SET 用户号 = ? WHERE 用户号 = ?"), {userId, StandaloneUserId});
}

// The papers' numbers, and every user's current paper that named one of them.
qint64 rekeyPaperNumbers(db::Db& db, const QString& userId) {
    const qint64 n = rekeyColumn(db, QStringLiteral("试卷库"), QStringLiteral("编号"), userId);
    if (n < 0) return -1;
    if (rekeyColumn(db, QStringLiteral("用户表"), QStringLiteral("试卷号"), userId) < 0) return -1;
    return n;
}

qint64 assignQuestions(db::Db& db, const QString& userId) {
    return db.exec(QStringLiteral("UPDATE 总题库 SET 用户号 = ? WHERE 用户号 = ?"), {userId, StandaloneUserId});
}

qint64 rekeyQuestionPapers(db::Db& db, const QString& userId) {
    return rekeyColumn(db, QStringLiteral("总题库"), QStringLiteral("试卷号"), userId);
}

// The questions' numbers, and the drawn test questions that name them. The takers (考试人)
// stay: a drawn test belongs to the user who drew it, whose 用户表 row keeps its test state.
qint64 rekeyQuestionNumbers(db::Db& db, const QString& userId) {
    const qint64 n = rekeyColumn(db, QStringLiteral("总题库"), QStringLiteral("发表号"), userId);
    if (n < 0) return -1;
    if (rekeyColumn(db, QStringLiteral("考题库"), QStringLiteral("发表号"), userId) < 0) return -1;
    return n;
}

// The records in memory after a committed change of the papers' owner or numbers.
void adoptPaperOwner(const QString& userId) {
    if (CurrentPaper.用户号.compare(StandaloneUserId, Qt::CaseInsensitive) == 0) CurrentPaper.用户号 = userId;
}

void adoptPaperNumbers(const QString& userId) {
    CurrentUser.试卷号 = rekeyed(CurrentUser.试卷号, userId);
    CurrentPaper.编号 = rekeyed(CurrentPaper.编号, userId);
    for (QString& n : PaperList.编号) n = rekeyed(n, userId);
}

// Runs one step in a transaction of its own; the memory follows after the commit.
qint64 runStep(const std::function<qint64(db::Db&)>& step, const std::function<void()>& adopt = {}) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return -1;
    db::Transaction tx(db);
    if (!tx.active()) return -1;
    const qint64 n = step(db);
    if (n < 0 || !tx.commit()) return -1;
    if (adopt) adopt();
    return n;
}

int toInt(qint64 n) { return n < 0 ? -1 : static_cast<int>(std::min<qint64>(n, INT_MAX)); }

}  // namespace

// ---- Conditions ----

db::Clause PrefixCondition(const QString& column, const QString& prefix) {
    if (!KvoBiaoZhun::IsKnownColumn(column)) return {QStringLiteral("0 = 1"), {}};
    QString escaped;
    escaped.reserve(prefix.size() + 2);
    for (const QChar c : prefix) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped += QLatin1Char('%');
    return {column + QStringLiteral(" LIKE ? ESCAPE '\\'"), {escaped}};
}

db::Clause AndCondition(const db::Clause& a, const db::Clause& b) {
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return {QLatin1Char('(') + a.text + QStringLiteral(") AND (") + b.text + QLatin1Char(')'),
            concat(a.params, b.params)};
}

// ---- The study range and order ----

db::Clause BuildStudyFilter() {
    if (CurrentUser.试卷号 > QStringLiteral(" "))
        return {QStringLiteral("试卷号 = ?"), {CurrentUser.试卷号.trimmed()}};
    return CodeRangeFilter(CurrentUser.位置, CurrentUser.阶段, CurrentUser.类别);
}

db::Clause CodeRangeFilter(const QString& 位置, const QString& 阶段, const QString& 类别) {
    db::Clause filter;
    const std::pair<const char*, const QString&> codes[] = {{"位置", 位置}, {"阶段", 阶段}, {"类别", 类别}};
    for (const auto& [column, code] : codes) {
        const QString c = code.trimmed();
        if (c > QStringLiteral(" ")) filter = AndCondition(filter, PrefixCondition(QString::fromUtf8(column), c));
    }
    return filter;
}

db::Clause BuildStudyWhere() {
    const db::Clause filter = BuildStudyFilter();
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
    for (const Order& o : orders)
        if (word == QString::fromUtf8(o.word) || word == QString::fromUtf8(o.digit)) return QString::fromUtf8(o.clause);
    return {};
}

int RefillRandomNumbers(const db::Clause& where) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return -1;
    db::Transaction tx(db);
    if (!tx.active()) return -1;
    // SQLite's random() is seeded afresh by the engine: every refill gives a new order.
    // Multiples of 2^-24 are exact in single precision and stay below 1.
    const qint64 n = db.exec(QStringLiteral("UPDATE 总题库 SET 随机数 = (random() & 16777215) / 16777216.0 ") +
                                 where.text,
                             where.params);
    if (n < 0 || !tx.commit()) return -1;
    return static_cast<int>(n);
}

// ---- Record rights ----

bool CanEditRecord(const db::Value& owner) {
    const QString& user = CurrentUser.用户号;
    if (!owner.isNull() && owner.toString().trimmed().toUpper() == user.toUpper()) return true;
    if (user == KvoMain::SuperAdminId()) return true;
    if (CurrentUser.信誉度 > 7) return true;
    return user == KvoMain::AdminId();
}

// ---- Classification lists ----

int CountEnabledListRows(const QString& databaseFile, const QString& table, const QString& password) {
    if (!isListTable(table)) return 0;
    db::LocalDb db(databaseFile, password);
    if (!db.isOpen()) return 0;
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM ") + table.trimmed() +
                                QStringLiteral(" WHERE 用否 <> 0"));
    return r.ok() ? r.scalar().toInt(0) : 0;
}

bool LoadClassificationList(const QString& databaseFile, const QString& table, const QString& password,
                            KvoMain::ClassificationList& list) {
    if (list.count < 1 || list.编号.size() != list.count || list.名称.size() != list.count ||
        list.父关联.size() != list.count || list.子计数.size() != list.count)
        list.resize(list.count);
    if (!isListTable(table)) return false;
    db::LocalDb db(databaseFile, password);
    if (!db.isOpen()) return false;
    const db::Rows r = db.query(QStringLiteral("SELECT 编号, 名称, 父关联, 子计数 FROM ") + table.trimmed() +
                                    QStringLiteral(" WHERE 用否 <> 0 ORDER BY 排序, 编号 LIMIT ?"),
                                {list.count});
    if (!r.ok()) return false;
    for (int i = 0; i < list.count; ++i) {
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
    int counts[5];
    for (int i = 0; i < 5; ++i)
        counts[i] = CountEnabledListRows(KvoMain::DatabaseFile, QString::fromUtf8(lists[i].table),
                                         KvoMain::DatabasePassword);
    for (int i = 0; i < 5; ++i) lists[i].list->resize(std::max(1, counts[i]));
    for (const Entry& e : lists)
        LoadClassificationList(KvoMain::DatabaseFile, QString::fromUtf8(e.table), KvoMain::DatabasePassword, *e.list);
}

QString LookupListName(const QString& table, const QString& code) {
    if (!isListTable(table)) return {};
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return {};
    const db::Rows r =
        db.query(QStringLiteral("SELECT 名称 FROM ") + table.trimmed() + QStringLiteral(" WHERE 编号 = ? LIMIT 1"),
                 {code});
    if (!r.ok() || r.empty()) return {};
    const QString name = r.scalar().toString();
    return name.isEmpty() || name == kBlank ? kBlank : name;
}

// ---- Counts, lookups, counters ----

int CountQueryRows(const db::Clause& query) {
    QString sql = query.text.trimmed();
    while (sql.endsWith(QLatin1Char(';'))) sql.chop(1);
    if (sql.isEmpty()) return -1;
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return -1;
    // Counting over the query as a subquery: only a SELECT fits there.
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM (") + sql + QStringLiteral("\n)"), query.params);
    return r.ok() ? r.scalar().toInt(-1) : -1;
}

int CountRows(const QString& table, const db::Clause& condition) {
    if (!KvoBiaoZhun::IsKnownTable(table)) return -1;
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return -1;
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM ") + table.trimmed() + WhereText(condition),
                                condition.params);
    return r.ok() ? r.scalar().toInt(-1) : -1;
}

db::Clause PictureCondition() { return {QStringLiteral("图片 > ' ' OR 图片2 > ' '"), {}}; }

bool RowExists(const QString& table, const QString& column, const db::Value& value) {
    if (!KvoBiaoZhun::IsKnownTable(table) || !KvoBiaoZhun::IsKnownColumn(column)) return false;
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    const db::Rows r = db.query(
        QStringLiteral("SELECT 1 FROM ") + table.trimmed() + QStringLiteral(" WHERE ") + column +
            QStringLiteral(" = ? LIMIT 1"),
        {value});
    return r.ok() && !r.empty();
}

bool ResetAnswerCounts(const QString& table, const db::Clause& condition) {
    if (!KvoBiaoZhun::IsKnownTable(table)) return false;
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    const qint64 n = db.exec(QStringLiteral("UPDATE ") + table.trimmed() +
                                 QStringLiteral(" SET 答题数 = 0, 答对数 = 0") + WhereText(condition),
                             condition.params);
    return n > 0;
}

bool AddAnswerCount(const QString& databaseFile, const QString& password, const QString& table,
                    const QString& questionId, bool right) {
    if (!KvoBiaoZhun::IsKnownTable(table)) return false;
    db::LocalDb db(databaseFile, password);
    if (!db.isOpen()) return false;
    db::Transaction tx(db);
    if (!tx.active()) return false;
    const qint64 n = db.exec(QStringLiteral("UPDATE ") + table.trimmed() +
                                 QStringLiteral(" SET 答题数 = coalesce(答题数, 0) + 1,"
                                                " 答对数 = coalesce(答对数, 0) + ? WHERE 发表号 = ?"),
                             {right ? 1 : 0, questionId});
    // Exactly the one question, or nothing.
    return n == 1 && tx.commit();
}

QString ReadMotto(int number) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return {};
    const db::Rows r = db.query(QStringLiteral("SELECT 格言 FROM 格言表 WHERE 编号 = ? LIMIT 1"), {number});
    if (!r.ok() || r.empty()) return {};
    return r.scalar().toString();
}

// ---- Papers ----

QString NoPaperName() { return QStringLiteral("\u3000 ").repeated(6); }

int LoadPaperList() {
    PaperListTable list;
    list.编号 << QString();
    list.名称 << NoPaperName();
    list.总题数 << 0;
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    const db::Rows r = db.isOpen()
                           ? db.query(QStringLiteral("SELECT 编号, 名称, 总题数 FROM 试卷库 ORDER BY 排序, 编号"))
                           : db::Rows::failure(db.lastError());
    if (r.ok()) {
        const QString none = QStringLiteral("------");
        for (const db::Row& row : r) {
            const QString number = row["编号"].toString();
            const QString name = row["名称"].toString();
            list.编号 << (KvoJiaMiStr::IsBlank(number) ? none : number);
            list.名称 << (KvoJiaMiStr::IsBlank(name) ? none : name);
            list.总题数 << row["总题数"].toInt(0);
        }
        list.count = static_cast<int>(r.size());
    }
    PaperList = std::move(list);
    return PaperList.count;
}

KvoMain::PaperRecord PaperFromRow(const db::Row& row) {
    KvoMain::PaperRecord p;
    auto text = [&row](const char* column, QString& field) {
        const db::Value& v = row[QString::fromUtf8(column)];
        if (!v.isNull() && !v.toString().isEmpty()) field = v.toString();
    };
    auto whole = [&row](const char* column, int& field) {
        const db::Value& v = row[QString::fromUtf8(column)];
        if (!v.isNull()) field = v.toInt(field);
    };
    auto date = [&row](const char* column, QDate& field) {
        if (const auto t = ParseStoredDate(row[QString::fromUtf8(column)])) field = t->date();
    };
    whole("排序", p.排序);
    text("编号", p.编号);
    for (auto [column, field] : {std::pair{"名称", &p.名称}, {"用户号", &p.用户号}, {"父关联", &p.父关联},
                                 {"位置", &p.位置}, {"阶段", &p.阶段}, {"类别", &p.类别}, {"性质", &p.性质},
                                 {"难度", &p.难度}, {"位关联", &p.位关联}, {"备注", &p.备注}, {"审核员", &p.审核员}})
        text(column, *field);
    for (auto [column, field] :
         {std::pair{"总题数", &p.总题数}, {"知识题数", &p.知识题数}, {"判断题数", &p.判断题数},
          {"单选题数", &p.单选题数}, {"多选题数", &p.多选题数}, {"填空题数", &p.填空题数}, {"解答题数", &p.解答题数},
          {"未审题数", &p.未审题数}, {"图片题数", &p.图片题数}, {"上传数", &p.上传数}, {"下载数", &p.下载数},
          {"信誉度", &p.信誉度}, {"虚拟金", &p.虚拟金}})
        whole(column, *field);
    date("新建日期", p.新建日期);
    date("修改日期", p.修改日期);
    date("审核日期", p.审核日期);
    p.修改否 = row["修改否"].toBool(false);
    return p;
}

bool LoadCurrentPaper(const QString& paperNumber) {
    const QString number = KvoJiaMiStr::TrimSpaces(paperNumber);
    KvoMain::ResetCurrentPaper();
    if (number < kBlank) {
        CurrentUser.试卷号.clear();
        return false;
    }
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    const db::Rows r = db.query(QStringLiteral("SELECT * FROM 试卷库 WHERE 编号 = ? LIMIT 1"), {number});
    if (!r.ok()) return false;
    if (r.empty()) {
        CurrentUser.试卷号.clear();
        return false;
    }
    CurrentPaper = PaperFromRow(r[0]);
    CurrentUser.试卷号 = CurrentPaper.编号;
    return true;
}

QString GetPaperOwner(const QString& paperNumber) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return {};
    const db::Rows r = db.query(QStringLiteral("SELECT 用户号 FROM 试卷库 WHERE 编号 = ? LIMIT 1"), {paperNumber});
    if (!r.ok() || r.empty()) return {};
    return r.scalar().toString();
}

QDateTime GetPaperReviewDate(const QString& paperNumber) {
    const QDateTime none(QDate(2000, 1, 1), QTime(0, 0));
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return none;
    const db::Rows r = db.query(QStringLiteral("SELECT 审核日期 FROM 试卷库 WHERE 编号 = ? LIMIT 1"), {paperNumber});
    if (!r.ok() || r.empty()) return none;
    return ParseStoredDate(r.scalar()).value_or(none);
}

bool RecountPaper(const QString& paperNumber) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    db::Transaction tx(db);
    if (!tx.active()) return false;
    const db::Rows r = db.query(QStringLiteral("SELECT ") + countColumns() +
                                    QStringLiteral(" FROM 总题库 q WHERE q.试卷号 = ?"),
                                {paperNumber});
    if (!r.ok() || r.size() != 1) return false;
    return db.exec(kUpdateCounts, countParams(r[0], paperNumber)) >= 0 && tx.commit();
}

bool RecountAllPapers() {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    db::Transaction tx(db);
    if (!tx.active()) return false;
    // One grouped pass over the questions of every paper, then one prepared update per paper.
    const db::Rows r = db.query(QStringLiteral("SELECT p.编号 AS 编号, ") + countColumns() +
                                QStringLiteral(" FROM 试卷库 p LEFT JOIN 总题库 q ON q.试卷号 = p.编号"
                                               " WHERE p.编号 > '' GROUP BY p.编号"));
    if (!r.ok()) return false;
    for (const db::Row& row : r)
        if (db.exec(kUpdateCounts, countParams(row, row["编号"].toString())) < 0) return false;
    return tx.commit();
}

int CountUserPapers(const QString& userId) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return -1;
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM 试卷库 WHERE 用户号 = ?"), {userId});
    return r.ok() ? r.scalar().toInt(-1) : -1;
}

int CountUserQuestions(const QString& userId) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return -1;
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 用户号 = ?"), {userId});
    return r.ok() ? r.scalar().toInt(-1) : -1;
}

bool AssignStandalonePapers(const QString& userId) {
    return runStep([&](db::Db& db) { return assignPapers(db, userId); }, [&] { adoptPaperOwner(userId); }) >= 0;
}

int RekeyStandalonePaperNumbers(const QString& userId) {
    return toInt(runStep([&](db::Db& db) { return rekeyPaperNumbers(db, userId); },
                         [&] { adoptPaperNumbers(userId); }));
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

bool HandOverStandaloneRecords(const QString& userId, HandOverCounts* counts) {
    HandOverCounts done;
    if (counts) *counts = done;
    if (userId.trimmed().isEmpty() || userId.compare(StandaloneUserId, Qt::CaseInsensitive) == 0) return false;
    const qint64 n = runStep(
        [&](db::Db& db) -> qint64 {
            const qint64 ap = assignPapers(db, userId);
            const qint64 rp = ap < 0 ? -1 : rekeyPaperNumbers(db, userId);
            const qint64 aq = rp < 0 ? -1 : assignQuestions(db, userId);
            const qint64 rq = aq < 0 ? -1 : rekeyQuestionPapers(db, userId);
            if (rq < 0 || rekeyQuestionNumbers(db, userId) < 0) return -1;
            done = {toInt(rp), true, toInt(rq), true};
            return 0;
        },
        [&] {
            adoptPaperOwner(userId);
            adoptPaperNumbers(userId);
        });
    if (n < 0) return false;
    if (counts) *counts = done;
    return true;
}

int RenumberPaperQuestions(const QString& paperNumber) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return -1;
    db::Transaction tx(db);
    if (!tx.active()) return -1;
    const db::Rows r = db.query(
        QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY 排序, 发表号"), {paperNumber});
    if (!r.ok()) return -1;
    qint64 k = 0;
    for (const db::Row& row : r) {
        ++k;
        if (db.exec(QStringLiteral("UPDATE 总题库 SET 排序 = ? WHERE 发表号 = ?"), {10 * k, row[0]}) != 1) return -1;
    }
    return tx.commit() ? static_cast<int>(k) : -1;
}

// ---- Mock test ----

bool ClearMockTest(db::LocalDb& db) {
    const QString user = CurrentUser.用户号;
    return db.exec(QStringLiteral("DELETE FROM 考题库 WHERE 考试人 = ?"), {user}) >= 0 &&
           db.exec(QStringLiteral("UPDATE 用户表 SET 已用分钟 = 0, 考题号 = '' WHERE 用户号 = ?"), {user}) >= 0;
}

bool ClearMockTest() {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    db::Transaction tx(db);
    if (!tx.active()) return false;
    if (!ClearMockTest(db) || !tx.commit()) return false;
    CurrentUser.已用分钟 = 0;
    CurrentUser.考题号.clear();
    return true;
}

bool DrawMockTestQuestions(const db::Clause& filter, int count) {
    const int n = std::clamp(count, 0, 120);
    const QString user = CurrentUser.用户号;
    const QString drawn = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    db::Transaction tx(db);
    if (!tx.active()) return false;
    // The lowest 随机数 first; equal numbers in the order of 发表号, so exactly n rows are
    // taken the same way every time.
    const QString insert = QStringLiteral(
        "INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数, 考试得分, 考试时间,"
        " 标记人, 附加) SELECT 发表号, '无', ?, 性质, 答案, '', 答题秒数, 得分数, 0, ?, '', '' FROM 总题库");
    const db::Params params = concat(concat({user, drawn}, filter.params), {n});
    if (db.exec(insert + WhereText(filter) + QStringLiteral(" ORDER BY 随机数, 发表号 LIMIT ?"), params) < 0)
        return false;
    if (db.exec(QStringLiteral("UPDATE 用户表 SET 已用分钟 = 0, 考题号 = ? WHERE 用户号 = ?"),
                {MockTestId, user.trimmed()}) < 0)
        return false;
    if (!tx.commit()) return false;
    CurrentUser.已用分钟 = 0;
    CurrentUser.考题号 = MockTestId;
    return true;
}

bool SetMockTestScores(db::LocalDb& db, const db::Clause& condition, float score) {
    return db.exec(QStringLiteral("UPDATE 考题库 SET 得分数 = ?") + WhereText(condition),
                   concat({shortestDecimal(score)}, condition.params)) >= 0;
}

bool SetMockTestScores(const db::Clause& condition, float score) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    return SetMockTestScores(db, condition, score);
}

int DrawMockTestGroups(db::LocalDb& db, const db::Clause& filter, const QVector<MockTestGroup>& groups,
                       int* failedGroup) {
    if (failedGroup) *failedGroup = -1;
    const QString user = CurrentUser.用户号;
    const QString drawn = Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    // The candidates of every group in one pass: "rowid:性质" of each question that the filter
    // selects and that one of the groups takes. The pass reads only 性质 and what the filter
    // names, which an index covers for the whole bank and for a paper, never the long texts.
    QVector<std::pair<QString, int>> groupOfType;
    db::Params types;
    for (int g = 0; g < groups.size(); ++g) {
        if (std::clamp(groups[g].count, 0, 120) == 0) continue;
        for (const QString& t : groups[g].types) {
            groupOfType.push_back({t, g});
            types.push_back(t);
        }
    }
    QVector<QVector<qint64>> chosen(groups.size());
    if (!groupOfType.isEmpty()) {
        const db::Clause where = AndCondition(
            bareCondition(filter), {QStringLiteral("性质 IN (%1)").arg(marks(static_cast<int>(types.size()))), types});
        const db::Rows r = db.query(QStringLiteral("SELECT group_concat(rowid || ':' || 性质) FROM 总题库") +
                                        WhereText(where),
                                    where.params);
        if (!r.ok() || r.size() != 1) return -1;
        QVector<QVector<qint64>> candidates(groups.size());
        const QString list = r[0].at(0).toString();
        for (const QStringView item : QStringView(list).split(QLatin1Char(','))) {
            const qsizetype colon = item.indexOf(QLatin1Char(':'));
            bool ok = false;
            const qint64 id = colon > 0 ? item.left(colon).toLongLong(&ok) : 0;
            if (!ok) continue;
            const QStringView type = item.mid(colon + 1);
            for (const auto& [t, g] : std::as_const(groupOfType)) {
                if (type == t) {
                    candidates[g] << id;
                    break;
                }
            }
        }
        QRandomGenerator& random = *QRandomGenerator::global();
        for (int g = 0; g < groups.size(); ++g) {
            QVector<qint64>& ids = candidates[g];
            // The first n places of a Fisher-Yates shuffle: a uniform choice in a random order.
            const qsizetype n = std::min<qsizetype>(std::clamp(groups[g].count, 0, 120), ids.size());
            for (qsizetype i = 0; i < n; ++i) std::swap(ids[i], ids[i + random.bounded(qint64(ids.size() - i))]);
            ids.resize(n);
            chosen[g] = std::move(ids);
        }
    }

    const QString copy = QStringLiteral(
        "INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数, 考试得分, 考试时间,"
        " 标记人, 附加) SELECT 发表号, '无', ?, 性质, 答案, '', 答题秒数, 得分数, 0, ?, '', '' FROM 总题库"
        " WHERE rowid = ?");
    int total = 0;
    for (int g = 0; g < groups.size(); ++g) {
        for (const qint64 id : chosen[g]) {
            if (db.exec(copy, {user, drawn, id}) != 1) {
                if (failedGroup) *failedGroup = g;
                return -1;
            }
            ++total;
        }
    }
    if (db.exec(QStringLiteral("UPDATE 用户表 SET 已用分钟 = 0, 考题号 = ? WHERE 用户号 = ?"),
                {MockTestId, user.trimmed()}) < 0)
        return -1;
    return total;
}

bool SetCurrentTestId(const QString& testId) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    if (db.exec(QStringLiteral("UPDATE 用户表 SET 考题号 = ? WHERE 用户号 = ?"), {testId, CurrentUser.用户号}) < 0)
        return false;
    CurrentUser.考题号 = testId;
    return true;
}

}  // namespace KvoLocal
