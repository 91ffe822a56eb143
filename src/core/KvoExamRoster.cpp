/*
 * Wraps the server functions zv_exam_* behind the category and examinee grids, always passing the
 * session token first. call and read open a connection of their own, while callOn and readOn use
 * the caller's; askOn connects a closed connection to the session server, runs the statement and
 * turns a failure's reason into user text with KvoSqlKu::ServerErrorText. Reads are marked
 * Repeatable for one statement, writes never are. ExamineePageSource serves the examinee grid page
 * by page, with the server and token taken when it is made and a fresh connection for each read.
 */
#include "core/KvoExamRoster.h"

#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/RemoteResults.h"
#include "core/db/PagedRows.h"
#include "core/db/RemoteDb.h"

namespace KvoExamRoster {

namespace {

// No space after the comma, matching how CategoryColumns and ExamineeColumns are split.
QString columnList(const QStringList& columns) { return columns.join(QLatin1Char(',')); }

// One call on db, connected first when it is not open; a failure's reason in the user's words,
// naming the column written when there is one. ask runs the statement: a query of converted rows
// or of the answer as it came.
template <typename Answer, typename Ask>
Answer askOn(db::RemoteDb& db, const Ask& ask, QString* error, const QString& column) {
    // When open fails the connection stays closed, and the statement is skipped in favour of a
    // failure carrying lastError.
    if (!db.isOpen()) db.open(KvoSqlKu::SessionServer());
    Answer r = db.isOpen() ? ask(db) : Answer::failure(db.lastError());
    // error is written only when the caller passes one; column is non-empty only for the Update
    // calls, so the text can name the edited column.
    if (!r.ok() && error) *error = KvoSqlKu::ServerErrorText(db.lastSqlState(), r.error(), column);
    return r;
}

db::Rows callOn(db::RemoteDb& db, const QString& sql, const db::Params& params, QString* error,
                const QString& column = QString()) {
    return askOn<db::Rows>(
        db, [&](db::RemoteDb& d) { return d.query(sql, params); }, error, column);
}

// One call on a connection of its own.
db::Rows call(const QString& sql, const db::Params& params, QString* error, const QString& column = QString()) {
    // The connection lives only for this call.
    db::RemoteDb db;
    return callOn(db, sql, params, error, column);
}

// A read: it changes nothing on the server, so it may run a second time when the connection
// taken from the pool turns out broken. The mark goes with this statement only.
db::Rows readOn(db::RemoteDb& db, const QString& sql, const db::Params& params, QString* error) {
    // The guard lasts until readOn returns, so only this statement may be retried; writes go
    // through call and callOn without it, so they are never sent twice.
    const db::RemoteDb::Repeatable read(db);
    return callOn(db, sql, params, error);
}

db::Rows read(const QString& sql, const db::Params& params, QString* error) {
    db::RemoteDb db;
    return readOn(db, sql, params, error);
}

QString examineeQuery() {
    // Three placeholders: token, category or NULL, and byRank, as examineeParams supplies them.
    return QStringLiteral("SELECT %1 FROM zv_exam_examinee_rows(?, ?, ?)").arg(columnList(ExamineeColumns()));
}

db::Params examineeParams(const QString& category, bool byRank) {
    // An empty category binds NULL, which asks for every examinee in every category.
    return {KvoSqlKu::SessionToken(), category.isEmpty() ? db::Value() : db::Value(category), byRank};
}

}  // namespace

const QStringList& CategoryColumns() {
    static const QStringList c =
        QStringLiteral(
            "单位,考类,有效日,选择串,条件串,排序串,设置日,现用否,说明,总分钟数,知识题分,判断题分,单选题分,多选题分,多选半分,"
            "填空题分,解答题分,总题数,知识题数,判断题数,单选题数,多选题数,填空题数,解答题数")
            .split(QLatin1Char(','));
    return c;
}

const QStringList& ExamineeColumns() {
    static const QStringList c =
        QStringLiteral(
            "主键,考类,考试人,密码,姓名,部门,电话,设置日,考试日,有效日,考毕否,百分分,总题分,考试分钟,已用分钟,考类排名,总题数,"
            "总对数")
            .split(QLatin1Char(','));
    return c;
}

db::Rows CategoryRows(QString* error) {
    return read(QStringLiteral("SELECT %1 FROM zv_exam_category_rows(?)").arg(columnList(CategoryColumns())),
                {KvoSqlKu::SessionToken()}, error);
}

bool CategoryNames(QStringList& out, QString* error) {
    db::RemoteDb db;
    return CategoryNames(db, out, error);
}

bool CategoryNames(db::RemoteDb& db, QStringList& out, QString* error) {
    out.clear();
    // The WHERE 考类 > ' ' drops blank names on the server, the same test as KvoJiaMiStr::IsBlank.
    const db::Rows r = readOn(db, QStringLiteral("SELECT 考类 FROM zv_exam_category_rows(?) WHERE 考类 > ' '"),
                              {KvoSqlKu::SessionToken()}, error);
    for (const db::Row& row : r) out << row.at(0).toString();
    return r.ok();
}

bool AddCategory(const QString& category, QString* error) {
    return call(QStringLiteral("SELECT zv_exam_category_add(?, ?)"), {KvoSqlKu::SessionToken(), category}, error).ok();
}

// column goes twice: to the server function as the column to write, and to the error text.
bool UpdateCategory(const QString& category, const QString& column, const QString& text, QString* error) {
    return call(QStringLiteral("SELECT zv_exam_category_update(?, ?, ?, ?)"),
                {KvoSqlKu::SessionToken(), category, column, text}, error, column)
        .ok();
}

bool DeleteCategory(const QString& category, QString* error) {
    return call(QStringLiteral("SELECT zv_exam_category_delete(?, ?)"), {KvoSqlKu::SessionToken(), category}, error)
        .ok();
}

db::Rows ExamineeRows(const QString& category, bool byRank, QString* error) {
    db::RemoteDb db;
    return ExamineeRows(db, category, byRank, error);
}

db::Rows ExamineeRows(db::RemoteDb& db, const QString& category, bool byRank, QString* error) {
    return readOn(db, examineeQuery(), examineeParams(category, byRank), error);
}

namespace {

// The examinee grid's view read a page at a time: a page goes on from a row's values in the
// view's order (category, id, rank, minutes used).
// (The server and the token are taken when the view is made: a page may be read on a worker.)
class ExamineePageSource final : public db::PagedRows {
public:
    // Server and token are captured now, so a page read later, possibly on a worker, uses these
    // values even if the session changes meanwhile.
    ExamineePageSource(QString category, bool byRank)
        : m_server(KvoSqlKu::SessionServer()),
          m_token(KvoSqlKu::SessionToken()),
          m_category(std::move(category)),
          m_byRank(byRank) {}

    qint64 count(QString* error) override {
        const db::Rows r =
            readAt(QStringLiteral("SELECT zv_exam_examinee_count(?, ?, ?, NULL, NULL)"), {m_token, viewCategory(), m_byRank}, error);
        return r.ok() ? r.scalar().toLongLong() : -1;
    }

    db::Rows page(const db::Row* from, bool backward, qint64 skip, int limit) override {
        // With no from row every key binds NULL, so the page starts at the view's beginning; the
        // keys follow the view's order: category, id, rank, minutes used.
        const auto key = [from](const char* field) { return from ? from->value(QString::fromUtf8(field)) : db::Value(); };
        QString error;
        db::Rows r = readAt(QStringLiteral("SELECT %1 FROM zv_exam_examinee_page(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                .arg(columnList(ExamineeColumns())),
                            {m_token, viewCategory(), m_byRank, backward, key("考类"), key("考试人"), key("考类排名"),
                             key("已用分钟"), skip, limit},
                            &error);
        // A failed page carries the user-facing text, not the raw server reason.
        return r.ok() ? r : db::Rows::failure(error);
    }

    bool sameRow(const db::Row& a, const db::Row& b) const override {
        const db::Value& key = a.value(QStringLiteral("主键"));
        // Rows match by 主键; a row with a null key matches nothing.
        return !key.isNull() && key.toLongLong() == b.value(QStringLiteral("主键")).toLongLong(-1);
    }

    bool position(const db::Row& row, qint64& before, QString* error) override {
        const db::Rows r = readAt(QStringLiteral("SELECT zv_exam_examinee_count(?, ?, ?, ?, ?)"),
                                  {m_token, viewCategory(), m_byRank, row.value(QStringLiteral("考类")),
                                   row.value(QStringLiteral("考试人"))},
                                  error);
        if (!r.ok()) return false;
        // A null count means the view does not hold the row: before becomes -1 and the call still
        // succeeds.
        before = r.scalar().isNull() ? -1 : r.scalar().toLongLong();
        return true;
    }

private:
    db::Rows readAt(const QString& sql, const db::Params& params, QString* error) const {
        db::RemoteDb db;
        // Opened explicitly on the captured server, so askOn finds it open and does not fall back
        // to the current session's server.
        if (!db.open(m_server)) {
            if (error) *error = KvoSqlKu::ServerErrorText(db.lastSqlState(), db.lastError(), QString());
            return db::Rows::failure(db.lastError());
        }
        return readOn(db, sql, params, error);
    }
    db::Value viewCategory() const { return m_category.isEmpty() ? db::Value() : db::Value(m_category); }
    const QString m_server, m_token, m_category;
    const bool m_byRank;
};

}  // namespace

std::shared_ptr<db::PagedRows> ExamineePages(const QString& category, bool byRank) {
    return std::make_shared<ExamineePageSource>(category, byRank);
}

qint64 ExamineePosition(const QString& viewCategory, bool byRank, const QString& category, const QString& examinee,
                        QString* error) {
    const db::Rows r = read(QStringLiteral("SELECT zv_exam_examinee_count(?, ?, ?, ?, ?)"),
                            {KvoSqlKu::SessionToken(), viewCategory.isEmpty() ? db::Value() : db::Value(viewCategory),
                             byRank, category, examinee},
                            error);
    // -1 covers both a failed read and a row not in the view; only the first sets error.
    return r.ok() && !r.scalar().isNull() ? r.scalar().toLongLong() : -1;
}

int AddExaminee(const QString& category, const QString& examinee, QString* error) {
    const db::Rows r = call(QStringLiteral("SELECT zv_exam_examinee_add(?, ?, ?)"),
                            {KvoSqlKu::SessionToken(), category, examinee}, error);
    if (!r.ok()) return -1;
    // Only the two known result codes pass; any other answer, including an unreadable one, is -1
    // with its own message although the call itself succeeded.
    switch (const int code = r.scalar().toInt(-1)) {
    case RemoteResults::ExamineeAdd::Added:
    case RemoteResults::ExamineeAdd::AlreadyThere: return code;
    default:
        if (error) *error = QStringLiteral("服务器的回答无法识别。");
        return -1;
    }
}

bool UpdateExaminee(qint64 key, const QString& column, const QString& text, QString* error) {
    return call(QStringLiteral("SELECT zv_exam_examinee_update(?, ?, ?, ?)"),
                {KvoSqlKu::SessionToken(), key, column, text}, error, column)
        .ok();
}

bool DeleteExaminee(const QString& examinee, const QString& category, QString* error) {
    // Note the argument order: examinee before category, the reverse of zv_exam_examinee_add.
    return call(QStringLiteral("SELECT zv_exam_examinee_delete(?, ?, ?)"),
                {KvoSqlKu::SessionToken(), examinee, category}, error)
        .ok();
}

}  // namespace KvoExamRoster
