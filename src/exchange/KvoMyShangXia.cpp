#include "exchange/KvoMyShangXia.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoMain.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/db/LocalDb.h"
#include "core/db/RemoteDb.h"

#include <QDate>
#include <QTime>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

namespace KvoMyShangXia {

namespace {

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

// A call of a server function for the session's user; a token the server refuses ends the
// program's remote login.
db::Rows ask(db::RemoteDb& db, const QString& sql, const db::Params& params) {
    db::Rows r = db.query(sql, params);
    if (!r.ok()) KvoSqlKu::DropRefusedSession(db.lastSqlState());
    return r;
}

// A read (it changes nothing on the server): sent a second time on a new connection when the
// one taken from the pool turns out broken. The mark goes with this statement only.
db::Rows read(db::RemoteDb& db, const QString& sql, const db::Params& params) {
    db.setRepeatable(true);
    db::Rows r = ask(db, sql, params);
    db.setRepeatable(false);
    return r;
}

// The connections that a living SharedConnections holds.
// The server's type of one uploaded question (zv_question_in) and of its array, looked up
// once a connection: a batch in binary form names it.
struct QuestionType {
    bool looked = false;
    unsigned row = 0, array = 0;  // 0: unknown, the batch goes in text form
};

struct Shared {
    db::RemoteDb remote;
    db::LocalDb local;
    QString remoteText;  // the connection text the remote one was opened with
    QuestionType type;   // of the remote connection
};
Shared* g_shared = nullptr;

// The server connection of a call made for the logged-in user: the shared one, or its own.
class Remote {
public:
    Remote(QString* error, int timeoutSec = db::RemoteDb::kPictureTimeoutSec) {
        if (!KvoSqlKu::RemoteLoggedIn) {
            setError(error, QStringLiteral("没有远程登录。"));
            return;
        }
        db::RemoteDb* db = &m_own;
        if (g_shared) {
            db = &g_shared->remote;
            m_type = &g_shared->type;
            if (db->isOpen() && g_shared->remoteText != KvoBiaoZhun::RemoteConnectionString) db->close();
            if (db->isOpen()) {
                m_db = db;
                return;
            }
            g_shared->remoteText = KvoBiaoZhun::RemoteConnectionString;
            g_shared->type = {};
        }
        if (db->open(KvoBiaoZhun::RemoteConnectionString, timeoutSec))
            m_db = db;
        else
            setError(error, db->lastError());
    }
    bool ok() const { return m_db != nullptr; }
    db::RemoteDb& operator*() { return *m_db; }
    db::RemoteDb* operator->() { return m_db; }

    // The question type of this connection; zeros when it cannot be looked up.
    const QuestionType& questionType() {
        if (!m_type->looked) {
            m_type->looked = true;
            const db::Rows r =
                m_db->query(QStringLiteral("SELECT t.oid, t.typarray FROM pg_catalog.pg_type t"
                                           " WHERE t.oid = 'public.zv_question_in'::pg_catalog.regtype"));
            if (r.ok() && r.size() == 1) {
                m_type->row = static_cast<unsigned>(r[0].at(0).toLongLong());
                m_type->array = static_cast<unsigned>(r[0].at(1).toLongLong());
            }
        }
        return *m_type;
    }

private:
    db::RemoteDb m_own;
    db::RemoteDb* m_db = nullptr;
    QuestionType m_ownType;
    QuestionType* m_type = &m_ownType;
};

// The local database: the shared connection, or one of its own.
class Local {
public:
    Local() {
        if (g_shared) {
            if (!g_shared->local.isOpen()) g_shared->local = KvoBiaoZhun::OpenLocal();
            m_db = &g_shared->local;
        } else {
            m_own = KvoBiaoZhun::OpenLocal();
            m_db = &m_own;
        }
    }
    db::LocalDb& operator*() { return *m_db; }
    db::LocalDb* operator->() { return m_db; }

private:
    db::LocalDb m_own;
    db::LocalDb* m_db;
};

// One integer answer of a server function; fallback on failure, with the reason (and the
// server's SQLSTATE in state).
int remoteInt(const QString& sql, const db::Params& params, int fallback, QString* error, QString* state = nullptr) {
    Remote db(error);
    if (!db.ok()) return fallback;
    const db::Rows r = ask(*db, sql, params);
    if (state) *state = r.ok() ? QString() : (*db).lastSqlState();
    if (!r.ok() || r.empty()) {
        setError(error, r.ok() ? QStringLiteral("服务器没有应答。")
                               : KvoSqlKu::ServerErrorText((*db).lastSqlState(), r.error()));
        return fallback;
    }
    return r.scalar().toInt(fallback);
}

db::Value dateValue(const db::Value& v) {
    // Local dates are ISO texts; the server takes them as timestamps.
    return v.isNull() || v.toString().trimmed().isEmpty() ? db::Value() : db::Value(v.toString().trimmed());
}

bool isDateColumn(const QString& c) {
    return c == QStringLiteral("发表日期") || c == QStringLiteral("修改日期") || c == QStringLiteral("审核日期");
}

// A server timestamp as the local ISO date text.
db::Value localDate(const db::Value& v) {
    if (v.isNull()) return {};
    return db::Value(v.toString().left(10));
}

bool blankFormat(const db::Value& v) { return KvoJiaMiStr::IsBlank(v.toString()); }

// Reads a picture from the server in pieces of at most pieceBytes.
bool fetchPicture(db::RemoteDb& remote, const QString& paper, const QString& number, int which, int size,
                  QByteArray& out, QString* error) {
    constexpr int pieceBytes = 1 << 20;
    out.clear();
    out.reserve(size);
    while (out.size() < size) {
        const db::Rows r =
            read(remote, QStringLiteral("SELECT zv_download_picture(?, ?, ?, ?, ?, ?)"),
                 {KvoSqlKu::SessionToken(), paper, number, which, static_cast<int>(out.size()), pieceBytes});
        if (!r.ok() || r.empty()) {
            setError(error, r.ok() ? QStringLiteral("图片没有读全。") : r.error());
            return false;
        }
        const QByteArray piece = r.scalar().toBytes();
        if (piece.isEmpty()) {
            setError(error, QStringLiteral("图片没有读全。"));
            return false;
        }
        out.append(piece);
    }
    return true;
}

}  // namespace

SharedConnections::SharedConnections() {
    if (!g_shared) g_shared = new Shared;
}

SharedConnections::~SharedConnections() {
    delete g_shared;
    g_shared = nullptr;
}

bool ReloadRemoteUser(const QString& userId) {
    if (!g_shared) return KvoYongHu::ReloadRemoteUser(userId);
    Remote db(nullptr);
    if (!db.ok()) {
        KvoSqlKu::ResetRemoteUser();
        return false;
    }
    return KvoYongHu::ReloadRemoteUser(userId, *db);
}

// ---- Upload ----

int UploadPaperRecord(const QString& 编号, QString* error) {
    db::Params params;
    {
        Local local;
        if (!local->isOpen()) {
            setError(error, local->lastError());
            return PaperLocalFailed;
        }
        const db::Rows r = KvoPaperStore::LoadForUpload(*local, 编号);
        if (!r.ok() || r.empty()) {
            setError(error, r.ok() ? QStringLiteral("本地数据库中没有这套试卷。") : r.error());
            return PaperLocalFailed;
        }
        const db::Row& row = r[0];
        for (int i = 0; i < row.size(); ++i) {
            // A Null 备注 is an empty note; any other Null column is a damaged row.
            if (row.at(i).isNull() && row.columns()->names().at(i) != QStringLiteral("备注")) {
                setError(error, QStringLiteral("本地试卷的【%1】为空。").arg(row.columns()->names().at(i)));
                return PaperLocalFailed;
            }
        }
        // The local count of upload attempts goes up before the server is asked.
        if (!KvoPaperStore::CountUploadAttempt(*local, 编号, error)) return PaperLocalFailed;
        params = {KvoSqlKu::SessionToken(),
                  row["编号"],
                  row["名称"],
                  row["用户号"],
                  row["父关联"],
                  row["位置"],
                  row["阶段"],
                  row["类别"],
                  row["性质"],
                  row["难度"],
                  row["备注"].isNull() ? db::Value(QString()) : row["备注"],
                  row["位关联"],
                  row["总题数"].toInt(),
                  row["修改否"].toBool(),
                  row["信誉度"].toInt(),
                  row["虚拟金"].toInt()};
    }
    QString state;
    const int code = remoteInt(QStringLiteral("SELECT zv_upload_paper(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                               params, PaperRemoteFailed, error, &state);
    return state == QLatin1String(kBusyState) ? PaperBusy : code;
}

namespace {

// The fields of one question as the server's zv_question_in takes them, with their types.
const QStringList kQuestionInTypes = {QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("integer"),
                                      QStringLiteral("integer"),
                                      QStringLiteral("timestamp"),
                                      QStringLiteral("timestamp"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("integer"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("bytea"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("text"),
                                      QStringLiteral("bytea"),
                                      QStringLiteral("text"),
                                      QStringLiteral("integer"),
                                      QStringLiteral("integer"),
                                      QStringLiteral("double precision")};

// The same types as the server's type oids, for the binary form.
constexpr unsigned kText = 25, kInt4 = 23, kTimestamp = 1114, kBytea = 17, kFloat8 = 701;
const unsigned kQuestionInOids[] = {kText, kText, kInt4, kInt4, kTimestamp, kTimestamp, kText,  kText, kText,  kText,
                                    kText, kInt4, kText, kText, kText,      kText,      kBytea, kText, kText,  kText,
                                    kText, kText, kText, kText, kBytea,     kText,      kInt4,  kInt4, kFloat8};
constexpr int kQuestionFields = static_cast<int>(std::size(kQuestionInOids));

void putInt32(QByteArray& out, quint32 v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

void putInt64(QByteArray& out, quint64 v) {
    putInt32(out, quint32(v >> 32));
    putInt32(out, quint32(v));
}

void setInt32(QByteArray& out, qsizetype at, quint32 v) {
    char* p = out.data() + at;
    p[0] = char(v >> 24), p[1] = char(v >> 16), p[2] = char(v >> 8), p[3] = char(v);
}

// "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss" as microseconds from 2000-01-01, the server's binary
// timestamp; false for any other text (the server's own reading of it is then used).
bool isoMicroseconds(const QString& text, qint64& out) {
    const int n = static_cast<int>(text.size());
    if (n != 10 && n != 19) return false;
    int part[6] = {0, 0, 0, 0, 0, 0};
    static const char kShape[] = "dddd-dd-dd dd:dd:dd";
    int field = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (kShape[i] == 'd') {
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
            part[field] = part[field] * 10 + (c.unicode() - '0');
        } else {
            if (c != QLatin1Char(kShape[i])) return false;
            ++field;
        }
    }
    const QDate date(part[0], part[1], part[2]);
    const QTime time(part[3], part[4], part[5]);
    if (part[0] < 1 || !date.isValid() || !time.isValid()) return false;
    const qint64 days = date.toJulianDay() - QDate(2000, 1, 1).toJulianDay();
    out = (days * 86400 + time.msecsSinceStartOfDay() / 1000) * Q_INT64_C(1000000);
    return true;
}

// Appends one field of a question row in the server's binary form: false when the value
// cannot be carried exactly as the text form carries it.
bool putField(QByteArray& out, unsigned oid, const db::Value& v) {
    using T = db::Value::Type;
    if (v.isNull()) {
        putInt32(out, oid);
        putInt32(out, quint32(-1));
        return true;
    }
    switch (oid) {
    case kText: {
        if (v.type() == T::Bytes) return false;
        // As RemoteDb::send writes a text parameter.
        const QByteArray utf8 = v.type() == T::Real ? QByteArray::number(v.toDouble(), 'g', 17) : v.toString().toUtf8();
        if (utf8.contains('\0')) return false;
        putInt32(out, oid);
        putInt32(out, quint32(utf8.size()));
        out.append(utf8);
        return true;
    }
    case kInt4: {
        if (v.type() != T::Integer) return false;
        const qint64 n = v.toLongLong();
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) return false;
        putInt32(out, oid);
        putInt32(out, 4);
        putInt32(out, quint32(qint32(n)));
        return true;
    }
    case kTimestamp: {
        qint64 us = 0;
        if (v.type() != T::Text || !isoMicroseconds(v.toString(), us)) return false;
        putInt32(out, oid);
        putInt32(out, 8);
        putInt64(out, quint64(us));
        return true;
    }
    case kBytea: {
        if (v.type() != T::Bytes) return false;
        const QByteArray b = v.toBytes();
        putInt32(out, oid);
        putInt32(out, quint32(b.size()));
        out.append(b);
        return true;
    }
    case kFloat8: {
        double d = 0;
        if (v.type() == T::Real) {
            d = v.toDouble();
        } else if (v.type() == T::Integer && std::llabs(v.toLongLong()) <= (Q_INT64_C(1) << 53)) {
            d = static_cast<double>(v.toLongLong());
        } else {
            return false;
        }
        quint64 bits = 0;
        std::memcpy(&bits, &d, sizeof bits);
        putInt32(out, oid);
        putInt32(out, 8);
        putInt64(out, bits);
        return true;
    }
    default: return false;
    }
}

// One question's row constructor with typed placeholders.
QString questionRowSql() {
    QStringList marks;
    for (const QString& t : kQuestionInTypes) marks << QStringLiteral("?::") + t;
    return QStringLiteral("ROW(") + marks.join(QLatin1Char(',')) + QStringLiteral(")::zv_question_in");
}

// Reads one local question into the batch: its parameters appended to params, or a code
// answered here (QuestionMissing, QuestionRefused). False on a failed read. sendAs: the number
// under which it is sent, when not its own.
bool readQuestion(db::LocalDb& local, const QString& 发表号, QuestionResult& out, db::Params& params,
                  qint64& pictureBytes, QString* error, const QString& sendAs = QString()) {
    const db::Rows r = KvoQuestionStore::LoadForUpload(local, 发表号);
    if (!r.ok()) {
        setError(error, r.error());
        return false;
    }
    out.number = 发表号;
    out.pictures = 0;
    if (r.empty()) {
        out.code = QuestionMissing;
        return true;
    }
    const db::Row& q = r[0];
    const qint64 size1 = q["位图"].toBytes().size(), size2 = q["位图2"].toBytes().size();
    if (size1 > MaxPictureBytes || size2 > MaxPictureBytes) {
        setError(error, QStringLiteral("图片超过20MB。"));
        out.code = QuestionRefused;
        return true;
    }
    if (!blankFormat(q["图片"])) ++out.pictures;
    if (!blankFormat(q["图片2"])) ++out.pictures;
    pictureBytes += size1 + size2;
    auto bytes = [](const db::Value& v) { return v.isNull() ? db::Value() : db::Value(v.toBytes()); };
    const db::Params values = {sendAs.isEmpty() ? 发表号 : sendAs,
                               q["用户号"],
                               q["表情号"],
                               q["信誉度"],
                               dateValue(q["发表日期"]),
                               dateValue(q["修改日期"]),
                               q["位置"],
                               q["阶段"],
                               q["类别"],
                               q["性质"],
                               q["难度"],
                               q["排序"],
                               q["近关联"],
                               q["问题"],
                               q["问TXT"],
                               q["图片"],
                               bytes(q["位图"]),
                               q["选A"],
                               q["选B"],
                               q["选C"],
                               q["选D"],
                               q["选E"],
                               q["答案"],
                               q["图片2"],
                               bytes(q["位图2"]),
                               q["解答"],
                               q["答题秒数"],
                               q["修改数"],
                               q["得分数"]};
    params.insert(params.end(), values.begin(), values.end());
    out.code = QuestionFailed;  // sent: the server's answer replaces it
    return true;
}

// The integer codes of a server integer[] answer ("{1,0,2}").
QVector<int> intArray(const db::Value& v) {
    QVector<int> out;
    QString text = v.toString().trimmed();
    if (text.startsWith(QLatin1Char('{'))) text = text.mid(1);
    if (text.endsWith(QLatin1Char('}'))) text.chop(1);
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) out << part.trimmed().toInt();
    return out;
}

}  // namespace

namespace {

// A batch read from the local database: its results so far, and the call that sends it:
// one parameter holding the rows in the server's binary form of zv_question_in[] (the pictures
// as they are, nothing for the server to parse or fold while planning), or, when a value does
// not fit that form exactly, the rows as typed text parameters.
struct Batch {
    QVector<QuestionResult> results;
    db::Params params;
    QStringList rows;  // one row constructor per question sent
    bool binary = true;
    QByteArray wire;  // the array: its header (element type set when sent), then the rows
};

constexpr qsizetype kWireHeader = 20;

// Appends the question whose values end params to the binary form of the batch.
void appendWire(Batch& batch) {
    if (!batch.binary) return;
    if (batch.wire.isEmpty()) {
        putInt32(batch.wire, 1);  // dimensions
        putInt32(batch.wire, 0);  // no null elements
        putInt32(batch.wire, 0);  // element type, when sent
        putInt32(batch.wire, 0);  // count, when sent
        putInt32(batch.wire, 1);  // lower bound
    }
    const auto first = batch.params.end() - kQuestionFields;
    const qsizetype start = batch.wire.size();
    putInt32(batch.wire, 0);  // element length, below
    putInt32(batch.wire, kQuestionFields);
    for (int i = 0; i < kQuestionFields; ++i) {
        if (!putField(batch.wire, kQuestionInOids[i], first[i])) {
            batch.binary = false;
            batch.wire = QByteArray();
            return;
        }
    }
    setInt32(batch.wire, start, quint32(batch.wire.size() - start - 4));
}

bool readBatch(const QString& paper, const QStringList& numbers, int from, Batch& batch, QString* error,
               const QString& sendAs = QString()) {
    batch = {};
    batch.params = {KvoSqlKu::SessionToken(), paper};
    Local local;
    if (!local->isOpen()) {
        setError(error, local->lastError());
        return false;
    }
    qint64 pictureBytes = 0;
    for (int i = from;
         i < numbers.size() && batch.rows.size() < kBatchQuestions && pictureBytes < kUploadBatchPictureBytes; ++i) {
        QuestionResult result;
        const std::size_t before = batch.params.size();
        if (!readQuestion(*local, numbers[i], result, batch.params, pictureBytes, error, sendAs)) return false;
        if (batch.params.size() > before) {
            batch.rows << questionRowSql();
            appendWire(batch);
        }
        batch.results << result;
    }
    return true;
}

bool sendBatch(Remote& remote, Batch& batch, QString* error) {
    if (batch.rows.isEmpty()) return true;
    const QuestionType type = batch.binary ? remote.questionType() : QuestionType{};
    bool sent = false;
    if (type.row != 0 && type.array != 0) {
        setInt32(batch.wire, 8, type.row);
        setInt32(batch.wire, 12, quint32(batch.rows.size()));
        sent = remote->send(QStringLiteral("SELECT zv_upload_questions(?, ?, ?)"),
                            {batch.params[0], batch.params[1], db::Value(batch.wire)}, {0, 0, type.array});
    } else {
        sent = remote->send(
            QStringLiteral("SELECT zv_upload_questions(?, ?, ARRAY[%1])").arg(batch.rows.join(QLatin1Char(','))),
            batch.params);
    }
    if (!sent) setError(error, remote->lastError());
    return sent;
}

// The server's codes of a sent batch into its results; busy tells whether the server answered
// busy.
bool receiveBatch(db::RemoteDb& remote, Batch& batch, QString* error, bool* busy = nullptr) {
    if (batch.rows.isEmpty()) return true;
    const db::Rows r = remote.receive();
    if (!r.ok()) KvoSqlKu::DropRefusedSession(remote.lastSqlState());
    if (busy) *busy = !r.ok() && remote.lastSqlState() == QLatin1String(kBusyState);
    if (!r.ok() || r.empty()) {
        setError(error, r.ok()          ? QStringLiteral("服务器没有应答。")
                        : busy && *busy ? KvoSqlKu::ServerErrorText(remote.lastSqlState(), r.error())
                                        : r.error());
        return false;
    }
    const QVector<int> codes = intArray(r.scalar());
    if (codes.size() != batch.rows.size()) {
        setError(error, QStringLiteral("服务器的应答不完整。"));
        return false;
    }
    int k = 0;
    for (QuestionResult& result : batch.results)
        if (result.code == QuestionFailed) result.code = codes[k++];
    return true;
}

}  // namespace

namespace {

int sendQuestions(const QString& paper, const QStringList& numbers, int from, QVector<QuestionResult>& results,
                  QString* error, const QString& sendAs) {
    results.clear();
    Batch batch;
    if (!readBatch(paper, numbers, from, batch, error, sendAs)) return -1;
    if (!batch.rows.isEmpty()) {
        Remote remote(error);
        if (!remote.ok() || !sendBatch(remote, batch, error) || !receiveBatch(*remote, batch, error)) return -1;
    }
    results = batch.results;
    return static_cast<int>(results.size());
}

}  // namespace

int UploadQuestionBatch(const QString& paper, const QStringList& numbers, int from, QVector<QuestionResult>& results,
                        QString* error) {
    return sendQuestions(paper, numbers, from, results, error, QString());
}

struct QuestionUploader::State {
    QString paper;
    QStringList numbers;
    int from = 0;  // the first question of the next batch
    Batch next;    // read ahead, not sent yet
    bool nextRead = false;
    bool failed = false;
    bool busy = false;  // the last failed batch was answered busy
    std::unique_ptr<Remote> remote;
    bool generic = false;        // the session plans generically until the run ends
    Shared* sharedAt = nullptr;  // the shared connections it was set on

    // Gives a shared connection back with the session's own planning for the calls after the run.
    void endGeneric() {
        if (generic && sharedAt && g_shared == sharedAt && (*remote)->isOpen())
            (*remote)->exec(QStringLiteral("RESET plan_cache_mode"));
        generic = false;
    }
};

QuestionUploader::QuestionUploader(const QString& paper, const QStringList& numbers) : d(new State) {
    d->paper = paper;
    d->numbers = numbers;
}

QuestionUploader::~QuestionUploader() { d->endGeneric(); }

bool QuestionUploader::done() const { return d->failed || d->from >= d->numbers.size(); }

bool QuestionUploader::busy() const { return d->busy; }

bool QuestionUploader::next(QVector<QuestionResult>& results, QString* error) {
    results.clear();
    if (done()) return false;
    d->failed = true;  // until this batch is through
    d->busy = false;
    Batch current;
    if (d->nextRead) {
        current = std::move(d->next);
        d->nextRead = false;
    } else if (!readBatch(d->paper, d->numbers, d->from, current, error)) {
        return false;
    }
    if (!current.rows.isEmpty()) {
        if (!d->remote) {
            d->remote = std::make_unique<Remote>(error);
            // A batch call planned for its values would copy the whole batch, pictures and
            // all, into its plan first; a generic plan reads it where it arrived.
            d->generic =
                d->remote->ok() && (*d->remote)->exec(QStringLiteral("SET plan_cache_mode = force_generic_plan")) >= 0;
            d->sharedAt = g_shared;
        }
        if (!d->remote->ok() || !sendBatch(*d->remote, current, error)) return false;
    }
    // While the server writes this batch, the next one is read from the local database.
    const int after = d->from + static_cast<int>(current.results.size());
    QString aheadError;
    const bool aheadOk = after >= d->numbers.size() || readBatch(d->paper, d->numbers, after, d->next, &aheadError);
    if (!current.rows.isEmpty() && !receiveBatch(**d->remote, current, error, &d->busy)) return false;
    if (!aheadOk) {
        setError(error, aheadError);
        return false;
    }
    d->nextRead = after < d->numbers.size();
    d->from = after;
    d->failed = false;
    if (!d->nextRead) d->endGeneric();
    results = std::move(current.results);
    return true;
}

int UploadQuestion(const QString& paper, const QString& 发表号, int& pictures, QString* error) {
    return UploadQuestionAs(paper, 发表号, QString(), pictures, error);
}

int UploadQuestionAs(const QString& paper, const QString& 发表号, const QString& sendAs, int& pictures,
                     QString* error) {
    QVector<QuestionResult> results;
    pictures = 0;
    if (sendQuestions(paper, {发表号}, 0, results, error, sendAs) != 1) return QuestionFailed;
    pictures = results[0].pictures;
    return results[0].code;
}

int FinishUpload(const QString& paper, QString* error) {
    return remoteInt(QStringLiteral("SELECT zv_upload_finish(?, ?)"), {KvoSqlKu::SessionToken(), paper}, -1, error);
}

int LookUpRemotePaper(const QString& paper, RemotePaperInfo& out, QString* error) {
    out = {};
    Remote db(error);
    if (!db.ok()) return -1;
    const db::Rows r =
        read(*db, QStringLiteral("SELECT * FROM zv_paper_lookup(?, ?)"), {KvoSqlKu::SessionToken(), paper});
    if (!r.ok()) {
        setError(error, r.error());
        return -1;
    }
    if (r.empty()) return 0;
    out.owner = r[0]["用户号"].toString();
    out.questions = r[0]["总题数"].toInt();
    out.credit = r[0]["信誉度"].toInt();
    return 1;
}

int CountOwnRemotePapers(QString* error) {
    return remoteInt(QStringLiteral("SELECT zv_paper_count_own(?)"), {KvoSqlKu::SessionToken()}, -1, error);
}

bool LocalQuestionNumbers(const QString& paper, QStringList& out, QString* error) {
    Local local;
    return KvoQuestionStore::NumbersInPaper(*local, paper, out, error);
}

QString ProposeQuestionNumber(const QString& paper, const QSet<QString>& refused) {
    const QString stem = paper.trimmed();
    if (stem.size() < 9 || stem.size() > 16) return {};
    Local local;
    const int count = KvoQuestionStore::CountInPaper(*local, stem);
    if (count < 0) return {};
    for (int n = count + 1; n <= 9999; ++n) {
        const QString candidate = stem + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (refused.contains(candidate)) continue;
        QString readError;
        const bool taken = KvoQuestionStore::Exists(*local, candidate, &readError);
        if (!readError.isEmpty()) return {};
        if (!taken) return candidate;
    }
    return {};
}

bool RenumberLocalQuestion(const QString& from, const QString& to, QString* error) {
    Local local;
    return KvoQuestionStore::Renumber(*local, from, to, error);
}

db::Rows LocalUploadList(bool allPapers, const QString& userId) {
    Local localUse;
    db::LocalDb& local = *localUse;
    if (!local.isOpen()) return db::Rows::failure(local.lastError());
    return KvoPaperStore::UploadList(local, allPapers, userId);
}

// ---- Library ----

db::Rows RemotePaperList(const QString& categoryCode, bool ownPapers) {
    QString error;
    Remote db(&error);
    if (!db.ok()) return db::Rows::failure(error);
    return read(*db, QStringLiteral("SELECT * FROM zv_paper_list(?, ?, ?)"),
                {KvoSqlKu::SessionToken(), categoryCode, ownPapers});
}

int SetRemotePaperOrder(const QString& paper, int order, QString* error) {
    return remoteInt(QStringLiteral("SELECT zv_paper_set_order(?, ?, ?)"), {KvoSqlKu::SessionToken(), paper, order}, -1,
                     error);
}

// ---- Download ----

bool DownloadPaperRecord(const QString& paper, int held, db::Row& row, QString* error, bool* busy) {
    if (busy) *busy = false;
    Remote db(error);
    if (!db.ok()) return false;
    const db::Rows r =
        ask(*db, QStringLiteral("SELECT * FROM zv_download_paper(?, ?, ?)"), {KvoSqlKu::SessionToken(), paper, held});
    if (!r.ok() || r.empty()) {
        const bool refusedBusy = !r.ok() && (*db).lastSqlState() == QLatin1String(kBusyState);
        if (busy) *busy = refusedBusy;
        setError(error, r.ok()        ? QStringLiteral("服务器没有应答。")
                        : refusedBusy ? KvoSqlKu::ServerErrorText((*db).lastSqlState(), r.error())
                                      : r.error());
        return false;
    }
    row = r[0];
    return true;
}

struct PaperDownloader::State {
    db::Row paper;
    QString number;
    db::Rows questions;
    int next = 0;  // the first question of the next batch
    bool failed = false;
    std::unique_ptr<Remote> remote;
    std::unique_ptr<Local> local;
};

PaperDownloader::PaperDownloader(const db::Row& paper) : d(new State) {
    d->paper = paper;
    d->number = paper["编号"].toString();
}

PaperDownloader::~PaperDownloader() = default;

bool PaperDownloader::done() const { return d->failed || d->next >= static_cast<int>(d->questions.size()); }

bool PaperDownloader::start(DownloadCounters& counters, QString* error) {
    counters = {};
    d->failed = true;  // until the paper row is stored
    d->remote = std::make_unique<Remote>(error);
    if (!d->remote->ok()) return false;
    d->local = std::make_unique<Local>();
    db::LocalDb& local = **d->local;
    if (!local.isOpen()) {
        setError(error, local.lastError());
        return false;
    }
    // The questions are asked for first: a refused download writes nothing.
    if (d->paper["总题数"].toInt() > 0) {
        d->questions = ask(**d->remote, QStringLiteral("SELECT * FROM zv_download_questions(?, ?)"),
                           {KvoSqlKu::SessionToken(), d->number});
        if (!d->questions.ok()) {
            setError(error, d->questions.error());
            return false;
        }
    }
    // The paper row: an existing one keeps its 排序 and the columns outside the list.
    db::Transaction tx(local);
    if (!tx.active()) {
        setError(error, local.lastError());
        return false;
    }
    db::Params values;
    for (const QString& c : KvoPaperStore::DownloadColumns())
        values.push_back(c == QStringLiteral("审核日期") ? localDate(d->paper[c]) : d->paper[c]);
    if (!KvoPaperStore::SaveDownloaded(local, d->number, values, counters.paperAdded, error)) return false;
    if (!tx.commit()) {
        setError(error, local.lastError());
        return false;
    }
    counters.questions = static_cast<int>(d->questions.size());
    d->failed = false;
    return true;
}

bool PaperDownloader::next(DownloadCounters& counters, const std::function<void(int, int)>& progress, QString* error) {
    if (done()) return false;
    d->failed = true;  // until this batch is through
    const DownloadCounters before = counters;
    auto fail = [&](const QString& why) {
        setError(error, why);
        counters = before;
        return false;
    };
    db::RemoteDb& remote = **d->remote;
    db::LocalDb& local = **d->local;
    db::Transaction tx(local);
    if (!tx.active()) return fail(local.lastError());
    const int n = static_cast<int>(d->questions.size());
    int i = d->next, taken = 0;
    qint64 pictureBytes = 0;
    QString why;
    for (; i < n && taken < kBatchQuestions && pictureBytes < kBatchPictureBytes; ++i, ++taken) {
        const db::Row& q = d->questions[static_cast<std::size_t>(i)];
        const QString id = q["发表号"].toString();
        db::Params p;
        p.reserve(KvoQuestionStore::DownloadColumns().size() + 2);
        for (const QString& c : KvoQuestionStore::DownloadColumns())
            p.push_back(isDateColumn(c) ? localDate(q[c]) : q[c]);
        for (int which = 1; which <= 2; ++which) {
            const int size = q[which == 1 ? QStringLiteral("位图长度") : QStringLiteral("位图2长度")].toInt(-1);
            if (size < 0) {
                p.push_back(db::Value());
                continue;
            }
            QByteArray bytes;
            if (!fetchPicture(remote, d->number, id, which, size, bytes, &why)) return fail(why);
            pictureBytes += bytes.size();
            p.push_back(db::Value(std::move(bytes)));
        }
        bool added = false;
        if (!KvoQuestionStore::SaveDownloaded(local, id, p, added, &why)) return fail(why);
        ++(added ? counters.added : counters.changed);
        const bool pic1 = !blankFormat(q["图片"]), pic2 = !blankFormat(q["图片2"]);
        counters.pictures += int(pic1) + int(pic2);
        if (pic1 || pic2) ++counters.withPictures;
        if (progress) progress(i + 1, n);
    }
    if (!tx.commit()) return fail(local.lastError());
    d->next = i;
    d->failed = false;
    return true;
}

bool StoreDownloadedPaper(const db::Row& paper, DownloadCounters& counters,
                          const std::function<void(int, int)>& progress, QString* error) {
    PaperDownloader downloader(paper);
    if (!downloader.start(counters, error)) return false;
    while (!downloader.done())
        if (!downloader.next(counters, progress, error)) return false;
    return true;
}

int CountDownloadedPapers(const QString& userId) { return KvoPaperStore::CountOthers(userId); }

// ---- Recount and moderation ----

int RecountRemotePaper(const QString& paper, QString* error) {
    return remoteInt(QStringLiteral("SELECT zv_recount_paper(?, ?)"), {KvoSqlKu::SessionToken(), paper}, -1, error);
}

int Moderate(Moderation action, const QString& paper, int value, QString* error) {
    const QString& token = KvoSqlKu::SessionToken();
    switch (action) {
    case Moderation::Delete:
        return remoteInt(QStringLiteral("SELECT zv_paper_delete(?, ?)"), {token, paper}, ModerationFailed, error);
    case Moderation::SetCredit:
        return remoteInt(QStringLiteral("SELECT zv_paper_set_credit(?, ?, ?)"), {token, paper, value}, ModerationFailed,
                         error);
    case Moderation::SetPrice:
        return remoteInt(QStringLiteral("SELECT zv_paper_set_price(?, ?, ?)"), {token, paper, value}, ModerationFailed,
                         error);
    case Moderation::Approve:
        return remoteInt(QStringLiteral("SELECT zv_paper_review(?, ?, ?)"), {token, paper, true}, ModerationFailed,
                         error);
    case Moderation::SendBack:
        return remoteInt(QStringLiteral("SELECT zv_paper_review(?, ?, ?)"), {token, paper, false}, ModerationFailed,
                         error);
    }
    return ModerationFailed;
}

}  // namespace KvoMyShangXia
