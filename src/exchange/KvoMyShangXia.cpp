#include "exchange/KvoMyShangXia.h"

#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoMain.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"
#include "core/db/RemoteDb.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>

namespace KvoMyShangXia {

namespace {

// Every failure is logged once, where it arises, and its reason handed to the caller. Of a
// failed server call the log gets the SQLSTATE only (StoreLog): a failed connection's text can
// repeat words of the connection text, a password's among them, and the server's texts may
// repeat what a user sent.
constexpr StoreLog::Reporter fail("KvoMyShangXia");

// The server's type of one uploaded question (zv_question_in) and of its array, looked up
// once a connection: a batch in binary form names it.
struct QuestionType {
    bool looked = false;
    unsigned row = 0, array = 0;  // 0: unknown, the batch goes in text form
};

}  // namespace

struct Connections::State {
    QString localPath, localKey;  // the local file and its key
    QString remoteText;           // the server's connection text
    QString token;                // empty: no remote login
    db::LocalDb local;
    db::RemoteDb remote;
    QuestionType type;  // of the remote connection
    bool refused = false;
};

// What the calls below use of a Connections beyond its public face.
struct ConnectionsAccess {
    static QuestionType& type(Connections& c) { return c.d->type; }
};

Connections::Connections() : d(new State) {
    d->localPath = KvoMain::DatabaseFile;
    d->localKey = KvoMain::DatabasePassword;
    d->remoteText = KvoSqlKu::SessionServer();
    if (KvoSqlKu::RemoteLoggedIn) d->token = KvoSqlKu::SessionToken();
}

Connections::~Connections() = default;

db::LocalDb* Connections::local(QString* error) {
    if (!d->local.isOpen() && !d->local.open(d->localPath, d->localKey)) {
        fail(error, StoreLog::OpenFailure(d->local));
        return nullptr;
    }
    return &d->local;
}

db::RemoteDb* Connections::remote(QString* error) {
    if (d->token.isEmpty() || d->refused) {
        fail(error, QStringLiteral("没有远程登录。"));
        return nullptr;
    }
    if (!d->remote.isOpen()) {
        d->type = {};
        if (!d->remote.open(d->remoteText, db::RemoteDb::kPictureTimeoutSec)) {
            fail.remote(error, d->remote.lastError(), d->remote.lastSqlState());
            return nullptr;
        }
    }
    return &d->remote;
}

const QString& Connections::token() const { return d->token; }

void Connections::noteFailure(const QString& sqlState) {
    if (sqlState == KvoSqlKu::SessionRefusedState) d->refused = true;
}

void Connections::endRefusedSession() {
    if (d->refused) KvoSqlKu::DropRefusedSession(KvoSqlKu::SessionRefusedState);
}

void Connections::close() {
    d->local.close();
    d->remote.close();
}

namespace {

// The connections of one call: those passed to it, or its own for this call alone, whose
// refused session ends the program's remote login at once.
class Use {
public:
    explicit Use(Connections* via) : m_c(via ? via : &m_own.emplace()) {}
    ~Use() {
        if (m_own) m_own->endRefusedSession();
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    Connections& operator*() { return *m_c; }
    Connections* operator->() { return m_c; }
    // Whether these are the call's own connections (not passed in).
    bool owned() const { return m_own.has_value(); }

private:
    std::optional<Connections> m_own;
    Connections* m_c;
};

// A call of a server function for the session's user; a token the server refuses is noted.
db::Rows ask(Connections& c, db::RemoteDb& db, const QString& sql, const db::Params& params) {
    db::Rows r = db.query(sql, params);
    if (!r.ok()) c.noteFailure(db.lastSqlState());
    return r;
}

// A read (it changes nothing on the server): sent a second time on a new connection when the
// one taken from the pool turns out broken. The mark goes with this statement only.
db::Rows read(Connections& c, db::RemoteDb& db, const QString& sql, const db::Params& params) {
    const db::RemoteDb::Repeatable read(db);
    return ask(c, db, sql, params);
}

// The question type of the connections' server connection; zeros when it cannot be looked up.
const QuestionType& questionType(Connections& c, db::RemoteDb& db) {
    QuestionType& type = ConnectionsAccess::type(c);
    if (!type.looked) {
        type.looked = true;
        const db::Rows r =
            db.query(QStringLiteral("SELECT t.oid, t.typarray FROM pg_catalog.pg_type t"
                                    " WHERE t.oid = 'public.zv_question_in'::pg_catalog.regtype"));
        if (r.ok() && r.size() == 1) {
            type.row = static_cast<unsigned>(r[0].at(0).toLongLong());
            type.array = static_cast<unsigned>(r[0].at(1).toLongLong());
        }
    }
    return type;
}

// One integer answer of a server function; fallback on failure, with the reason (and the
// server's SQLSTATE in state). The session token goes first, before args.
int remoteInt(Connections* via, const QString& sql, const db::Params& args, int fallback, QString* error,
              QString* state = nullptr) {
    Use c(via);
    db::RemoteDb* db = c->remote(error);
    if (!db) return fallback;
    db::Params params{c->token()};
    params.insert(params.end(), args.begin(), args.end());
    const db::Rows r = ask(*c, *db, sql, params);
    if (state) *state = r.ok() ? QString() : db->lastSqlState();
    if (!r.ok()) {
        fail.remote(error, KvoSqlKu::ServerErrorText(db->lastSqlState(), r.error()), db->lastSqlState());
        return fallback;
    }
    if (r.empty()) {
        fail(error, QStringLiteral("服务器没有应答。"));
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
bool fetchPicture(Connections& c, db::RemoteDb& remote, const QString& paper, const QString& number, int which,
                  int size, QByteArray& out, QString* error) {
    constexpr int pieceBytes = 1 << 20;
    out.clear();
    out.reserve(size);
    while (out.size() < size) {
        const db::Rows r = read(c, remote, QStringLiteral("SELECT zv_download_picture(?, ?, ?, ?, ?, ?)"),
                                {c.token(), paper, number, which, static_cast<int>(out.size()), pieceBytes});
        if (!r.ok()) return fail.remote(error, r.error(), remote.lastSqlState());
        const QByteArray piece = r.empty() ? QByteArray() : r.scalar().toBytes();
        if (piece.isEmpty()) return fail(error, QStringLiteral("图片没有读全。"));
        out.append(piece);
    }
    return true;
}

}  // namespace

// ---- Upload ----

int UploadPaperRecord(const QString& 编号, QString* error, Connections* via) {
    Use c(via);
    db::Params params;
    {
        db::LocalDb* local = c->local(error);
        if (!local) return PaperLocalFailed;
        const db::Rows r = KvoPaperStore::LoadForUpload(*local, 编号);
        if (!r.ok() || r.empty()) {
            fail(error, r.ok() ? QStringLiteral("本地数据库中没有这套试卷。") : r.error());
            return PaperLocalFailed;
        }
        const db::Row& row = r[0];
        for (int i = 0; i < row.size(); ++i) {
            // A Null 备注 is an empty note; any other Null column is a damaged row.
            if (row.at(i).isNull() && row.columns()->names().at(i) != QStringLiteral("备注")) {
                fail(error, QStringLiteral("本地试卷的【%1】为空。").arg(row.columns()->names().at(i)));
                return PaperLocalFailed;
            }
        }
        // The local count of upload attempts goes up before the server is asked.
        if (!KvoPaperStore::CountUploadAttempt(*local, 编号, error)) return PaperLocalFailed;
        params = {row["编号"],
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
    const int code =
        remoteInt(&*c, QStringLiteral("SELECT zv_upload_paper(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), params,
                  PaperRemoteFailed, error, &state);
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

// The bytes a value takes in a call, near enough to cut batches by: a text as UTF-8.
qint64 callBytes(const db::Value& v) {
    switch (v.type()) {
    case db::Value::Type::Null: return 0;
    case db::Value::Type::Bytes: return v.toBytes().size();
    case db::Value::Type::Text: {
        qint64 n = 0;
        for (const QChar c : v.toString()) n += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
        return n;
    }
    default: return 8;
    }
}

// Reads one local question into the batch: its parameters appended to params and their bytes
// added to bytes, or a code answered here (QuestionMissing, QuestionRefused). False on a failed
// read. sendAs: the number under which it is sent, when not its own.
bool readQuestion(db::LocalDb& local, const QString& 发表号, QuestionResult& out, db::Params& params, qint64& bytes,
                  QString* error, const QString& sendAs = QString()) {
    const db::Rows r = KvoQuestionStore::LoadForUpload(local, 发表号);
    if (!r.ok()) return fail(error, r.error());
    out.number = 发表号;
    out.pictures = 0;
    if (r.empty()) {
        out.code = QuestionMissing;
        return true;
    }
    const db::Row& q = r[0];
    const qint64 size1 = q["位图"].toBytes().size(), size2 = q["位图2"].toBytes().size();
    if (size1 > MaxPictureBytes || size2 > MaxPictureBytes) {
        // An answer for this question, as the server's refusals are; the read goes on.
        if (error) *error = QStringLiteral("图片超过20MB。");
        out.code = QuestionRefused;
        return true;
    }
    if (!blankFormat(q["图片"])) ++out.pictures;
    if (!blankFormat(q["图片2"])) ++out.pictures;
    auto asBytes = [](const db::Value& v) { return v.isNull() ? db::Value() : db::Value(v.toBytes()); };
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
                               asBytes(q["位图"]),
                               q["选A"],
                               q["选B"],
                               q["选C"],
                               q["选D"],
                               q["选E"],
                               q["答案"],
                               q["图片2"],
                               asBytes(q["位图2"]),
                               q["解答"],
                               q["答题秒数"],
                               q["修改数"],
                               q["得分数"]};
    // Each value travels with a length and a type beside its bytes.
    for (const db::Value& v : values) bytes += 8 + callBytes(v);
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
    QByteArray wire;   // the array: its header (element type set when sent), then the rows
    qint64 bytes = 0;  // of the questions sent, texts and pictures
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

// Reads the questions numbers[from], ... into a batch until it holds kBatchQuestions or its
// bytes pass maxBytes (a question larger than that travels alone).
bool readBatch(Connections& c, const QString& paper, const QStringList& numbers, int from, Batch& batch, QString* error,
               const QString& sendAs = QString(), qint64 maxBytes = kUploadBatchBytes) {
    batch = {};
    batch.params = {c.token(), paper};
    db::LocalDb* local = c.local(error);
    if (!local) return false;
    for (int i = from; i < numbers.size() && batch.rows.size() < kBatchQuestions && batch.bytes < maxBytes; ++i) {
        QuestionResult result;
        const std::size_t before = batch.params.size();
        if (!readQuestion(*local, numbers[i], result, batch.params, batch.bytes, error, sendAs)) return false;
        if (batch.params.size() > before) {
            batch.rows << questionRowSql();
            appendWire(batch);
        }
        batch.results << result;
    }
    return true;
}

bool sendBatch(Connections& c, db::RemoteDb& remote, Batch& batch, QString* error) {
    if (batch.rows.isEmpty()) return true;
    const QuestionType type = batch.binary ? questionType(c, remote) : QuestionType{};
    bool sent = false;
    if (type.row != 0 && type.array != 0) {
        setInt32(batch.wire, 8, type.row);
        setInt32(batch.wire, 12, quint32(batch.rows.size()));
        sent = remote.send(QStringLiteral("SELECT zv_upload_questions(?, ?, ?)"),
                           {batch.params[0], batch.params[1], db::Value(batch.wire)}, {0, 0, type.array});
    } else {
        sent = remote.send(
            QStringLiteral("SELECT zv_upload_questions(?, ?, ARRAY[%1])").arg(batch.rows.join(QLatin1Char(','))),
            batch.params);
    }
    return sent || fail.remote(error, remote.lastError(), remote.lastSqlState());
}

// The server's codes of a sent batch into its results; busy tells whether the server answered
// busy.
bool receiveBatch(Connections& c, db::RemoteDb& remote, Batch& batch, QString* error, bool* busy = nullptr) {
    if (batch.rows.isEmpty()) return true;
    const db::Rows r = remote.receive();
    if (!r.ok()) c.noteFailure(remote.lastSqlState());
    if (busy) *busy = !r.ok() && remote.lastSqlState() == QLatin1String(kBusyState);
    if (!r.ok()) {
        const bool refusedBusy = busy && *busy;
        return fail.remote(error, refusedBusy ? KvoSqlKu::ServerErrorText(remote.lastSqlState(), r.error()) : r.error(),
                           remote.lastSqlState());
    }
    if (r.empty()) return fail(error, QStringLiteral("服务器没有应答。"));
    const QVector<int> codes = intArray(r.scalar());
    if (codes.size() != batch.rows.size()) return fail(error, QStringLiteral("服务器的应答不完整。"));
    int k = 0;
    for (QuestionResult& result : batch.results)
        if (result.code == QuestionFailed) result.code = codes[k++];
    return true;
}

}  // namespace

namespace {

int sendQuestions(Connections* via, const QString& paper, const QStringList& numbers, int from,
                  QVector<QuestionResult>& results, QString* error, const QString& sendAs) {
    results.clear();
    Use c(via);
    Batch batch;
    if (!readBatch(*c, paper, numbers, from, batch, error, sendAs)) return -1;
    if (!batch.rows.isEmpty()) {
        db::RemoteDb* remote = c->remote(error);
        if (!remote || !sendBatch(*c, *remote, batch, error) || !receiveBatch(*c, *remote, batch, error)) return -1;
    }
    results = batch.results;
    return static_cast<int>(results.size());
}

}  // namespace

int UploadQuestionBatch(const QString& paper, const QStringList& numbers, int from, QVector<QuestionResult>& results,
                        QString* error, Connections* via) {
    return sendQuestions(via, paper, numbers, from, results, error, QString());
}

struct QuestionUploader::State {
    QString paper;
    QStringList numbers;
    int from = 0;  // the first question of the next batch
    Batch next;    // read ahead, not sent yet
    bool nextRead = false;
    bool failed = false;
    bool busy = false;                    // the last failed batch was answered busy
    bool localFailed = false;             // the last failure was the local read
    QString failedState;                  // the server's SQLSTATE of the last failed batch
    int failedCount = 0;                  // the questions of the last failed batch
    qint64 failedBytes = 0;               // and their bytes
    qint64 maxBytes = kUploadBatchBytes;  // where a batch stops taking questions
    std::optional<QString> aheadFailure;  // reading the batch after the last one failed
    Use c;
    db::RemoteDb* remote = nullptr;  // once a batch was sent
    bool generic = false;            // the session plans generically until the run ends

    explicit State(Connections* via) : c(via) {}
    // Gives connections passed in back with the session's own planning for the calls after the
    // run (its own go back to the pool, which resets them).
    void endGeneric() {
        if (generic && !c.owned() && remote->isOpen()) remote->exec(QStringLiteral("RESET plan_cache_mode"));
        generic = false;
    }
};

QuestionUploader::QuestionUploader(const QString& paper, const QStringList& numbers, Connections* via)
    : d(new State(via)) {
    d->paper = paper;
    d->numbers = numbers;
}

QuestionUploader::~QuestionUploader() { d->endGeneric(); }

bool QuestionUploader::done() const { return d->failed || d->from >= d->numbers.size(); }

bool QuestionUploader::busy() const { return d->busy; }

bool QuestionUploader::localFailed() const { return d->localFailed; }

bool QuestionUploader::refused() const {
    const QString klass = d->failedState.left(2);
    return klass == QLatin1String("22") || klass == QLatin1String("23") || klass == QLatin1String("54");
}

bool QuestionUploader::isolateRefused(QVector<QuestionResult>& results, QString* error) {
    results.clear();
    if (!d->failed || !refused()) return false;
    d->endGeneric();
    Connections& c = *d->c;
    const int end = std::min(static_cast<int>(d->numbers.size()), d->from + std::max(d->failedCount, 1));
    for (int i = d->from; i < end; ++i) {
        Batch one;
        if (!readBatch(c, d->paper, {d->numbers[i]}, 0, one, error)) {
            d->localFailed = true;
            return false;
        }
        if (!sendBatch(c, *d->remote, one, error) || !receiveBatch(c, *d->remote, one, error, &d->busy)) {
            d->failedState = d->remote->lastSqlState();
            if (!refused()) return false;
            // The server does not take this question for what it holds: it is named here.
            QuestionResult refusedOne;
            refusedOne.number = d->numbers[i];
            refusedOne.code = QuestionFailed;
            results << refusedOne;
            return true;
        }
        results << one.results;
    }
    // Each went through alone: the batch was refused as a whole, for its bytes. The run goes on
    // after it, its next batches cut at half of those bytes.
    d->maxBytes = std::max<qint64>(1, std::min(d->maxBytes, d->failedBytes) / 2);
    d->from = end;
    d->nextRead = false;
    d->failed = false;
    d->failedState.clear();
    return true;
}

bool QuestionUploader::next(QVector<QuestionResult>& results, QString* error) {
    results.clear();
    if (done()) return false;
    d->failed = true;  // until this batch is through
    d->busy = false;
    d->localFailed = false;
    d->failedState.clear();
    d->failedCount = 0;
    d->failedBytes = 0;
    Connections& c = *d->c;
    if (d->aheadFailure) {
        d->localFailed = true;
        if (error) *error = *d->aheadFailure;  // logged where it arose
        return false;
    }
    Batch current;
    if (d->nextRead) {
        current = std::move(d->next);
        d->nextRead = false;
    } else if (!readBatch(c, d->paper, d->numbers, d->from, current, error, QString(), d->maxBytes)) {
        d->localFailed = true;
        return false;
    }
    d->failedCount = static_cast<int>(current.results.size());
    d->failedBytes = current.bytes;
    if (!current.rows.isEmpty()) {
        if (!d->remote) {
            d->remote = c.remote(error);
            if (!d->remote) return false;
        }
        // A batch call planned for its values would copy the whole batch, pictures and all,
        // into its plan first; a generic plan reads it where it arrived.
        if (!d->generic) d->generic = d->remote->exec(QStringLiteral("SET plan_cache_mode = force_generic_plan")) >= 0;
        if (!sendBatch(c, *d->remote, current, error)) {
            d->failedState = d->remote->lastSqlState();
            return false;
        }
    }
    // While the server writes this batch, the next one is read from the local database.
    const int after = d->from + static_cast<int>(current.results.size());
    QString aheadError;
    const bool aheadOk = after >= d->numbers.size() ||
                         readBatch(c, d->paper, d->numbers, after, d->next, &aheadError, QString(), d->maxBytes);
    if (!current.rows.isEmpty() && !receiveBatch(c, *d->remote, current, error, &d->busy)) {
        d->failedState = d->remote->lastSqlState();
        return false;
    }
    // The server has committed this batch: it is answered, and a failed read of the next one
    // is the answer of the next call.
    if (!aheadOk) d->aheadFailure = aheadError;
    d->nextRead = aheadOk && after < d->numbers.size();
    d->from = after;
    d->failed = false;
    if (!d->nextRead) d->endGeneric();
    results = std::move(current.results);
    return true;
}

int UploadQuestion(const QString& paper, const QString& 发表号, int& pictures, QString* error, Connections* via) {
    return UploadQuestionAs(paper, 发表号, QString(), pictures, error, via);
}

int UploadQuestionAs(const QString& paper, const QString& 发表号, const QString& sendAs, int& pictures, QString* error,
                     Connections* via) {
    QVector<QuestionResult> results;
    pictures = 0;
    if (sendQuestions(via, paper, {发表号}, 0, results, error, sendAs) != 1) return QuestionFailed;
    pictures = results[0].pictures;
    return results[0].code;
}

int FinishUpload(const QString& paper, QString* error, Connections* via, bool* busy) {
    QString state;
    const int n = remoteInt(via, QStringLiteral("SELECT zv_upload_finish(?, ?)"), {paper}, -1, error, &state);
    if (busy) *busy = state == QLatin1String(kBusyState);
    return n;
}

int LookUpRemotePaper(const QString& paper, RemotePaperInfo& out, QString* error, Connections* via) {
    out = {};
    Use c(via);
    db::RemoteDb* db = c->remote(error);
    if (!db) return -1;
    const db::Rows r = read(*c, *db, QStringLiteral("SELECT * FROM zv_paper_lookup(?, ?)"), {c->token(), paper});
    if (!r.ok()) {
        fail.remote(error, r.error(), db->lastSqlState());
        return -1;
    }
    if (r.empty()) return 0;
    out.owner = r[0]["用户号"].toString();
    out.questions = r[0]["总题数"].toInt();
    out.credit = r[0]["信誉度"].toInt();
    return 1;
}

int CountOwnRemotePapers(QString* error, Connections* via) {
    return remoteInt(via, QStringLiteral("SELECT zv_paper_count_own(?)"), {}, -1, error);
}

bool LocalQuestionNumbers(const QString& paper, QStringList& out, QString* error, Connections* via) {
    Use c(via);
    db::LocalDb* local = c->local(error);
    return local && KvoQuestionStore::NumbersInPaper(*local, paper, out, error);
}

QString ProposeQuestionNumber(const QString& paper, const QSet<QString>& refused, Connections* via) {
    const QString stem = paper.trimmed();
    if (stem.size() < 9 || stem.size() > 16) return {};
    Use c(via);
    db::LocalDb* local = c->local();
    if (!local) return {};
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

bool RenumberLocalQuestion(const QString& from, const QString& to, QString* error, Connections* via) {
    Use c(via);
    db::LocalDb* local = c->local(error);
    return local && KvoQuestionStore::Renumber(*local, from, to, error);
}

db::Rows LocalUploadList(db::LocalDb& local, bool allPapers, const QString& userId) {
    db::Rows list = KvoPaperStore::UploadList(local, allPapers, userId);
    if (!list.ok()) fail(nullptr, list.error());
    return list;
}

// ---- Library ----

namespace {
const QString kPaperListCall = QStringLiteral("SELECT * FROM zv_paper_list(?, ?, ?)");
}  // namespace

db::Rows RemotePaperList(const QString& categoryCode, bool ownPapers) {
    QString error;
    Use c(nullptr);
    db::RemoteDb* db = c->remote(&error);
    if (!db) return db::Rows::failure(error);
    db::Rows list = read(*c, *db, kPaperListCall, {c->token(), categoryCode, ownPapers});
    if (!list.ok()) fail.remote(nullptr, list.error(), db->lastSqlState());
    return list;
}

db::RemoteTable RemotePaperTable(const QString& categoryCode, bool ownPapers, Connections* via) {
    QString error;
    Use c(via);
    db::RemoteDb* db = c->remote(&error);
    if (!db) return db::RemoteTable::failure(KvoSqlKu::ServerErrorText(QString(), error));
    const db::RemoteDb::Repeatable read(*db);
    db::RemoteTable list = db->queryTable(kPaperListCall, {c->token(), categoryCode, ownPapers});
    if (!list.ok()) {
        c->noteFailure(db->lastSqlState());
        fail.remote(nullptr, list.error(), db->lastSqlState());
        return db::RemoteTable::failure(KvoSqlKu::ServerErrorText(db->lastSqlState(), list.error()));
    }
    return list;
}

int ReloadUserAndCountHeld(KvoYongHu::UserReload& user, const QString& userId, Connections& via) {
    const bool read = user.read();
    db::LocalDb* local = via.local();
    if (read && local) user.save(*local);
    const int held = local ? KvoPaperStore::CountOthers(*local, userId) : -1;
    via.close();
    return held;
}

int SetRemotePaperOrder(const QString& paper, int order, QString* error) {
    return remoteInt(nullptr, QStringLiteral("SELECT zv_paper_set_order(?, ?, ?)"), {paper, order}, -1, error);
}

// ---- Download ----

bool DownloadPaperRecord(const QString& paper, int held, db::Row& row, QString* error, bool* busy, Connections* via) {
    if (busy) *busy = false;
    Use c(via);
    db::RemoteDb* db = c->remote(error);
    if (!db) return false;
    const db::Rows r =
        ask(*c, *db, QStringLiteral("SELECT * FROM zv_download_paper(?, ?, ?)"), {c->token(), paper, held});
    if (!r.ok()) {
        const bool refusedBusy = db->lastSqlState() == QLatin1String(kBusyState);
        if (busy) *busy = refusedBusy;
        return fail.remote(error, refusedBusy ? KvoSqlKu::ServerErrorText(db->lastSqlState(), r.error()) : r.error(),
                           db->lastSqlState());
    }
    if (r.empty()) return fail(error, QStringLiteral("服务器没有应答。"));
    row = r[0];
    return true;
}

struct PaperDownloader::State {
    db::Row paper;
    QString number;
    db::Rows questions;
    int next = 0;  // the first question of the next batch
    bool failed = false;
    Use c;
    db::RemoteDb* remote = nullptr;
    db::LocalDb* local = nullptr;

    explicit State(Connections* via) : c(via) {}
};

PaperDownloader::PaperDownloader(const db::Row& paper, Connections* via) : d(new State(via)) {
    d->paper = paper;
    d->number = paper["编号"].toString();
}

PaperDownloader::~PaperDownloader() = default;

bool PaperDownloader::done() const { return d->failed || d->next >= static_cast<int>(d->questions.size()); }

bool PaperDownloader::start(DownloadCounters& counters, QString* error) {
    counters = {};
    d->failed = true;  // until the paper row is stored
    d->remote = d->c->remote(error);
    if (!d->remote) return false;
    d->local = d->c->local(error);
    if (!d->local) return false;
    db::LocalDb& local = *d->local;
    // The questions are asked for first: a refused download writes nothing.
    if (d->paper["总题数"].toInt() > 0) {
        d->questions = ask(*d->c, *d->remote, QStringLiteral("SELECT * FROM zv_download_questions(?, ?)"),
                           {d->c->token(), d->number});
        if (!d->questions.ok()) return fail.remote(error, d->questions.error(), d->remote->lastSqlState());
    }
    // The paper row: an existing one keeps its 排序 and the columns outside the list.
    db::Transaction tx(local);
    if (!tx.active()) return fail(error, local.lastError());
    db::Params values;
    for (const QString& c : KvoPaperStore::DownloadColumns())
        values.push_back(c == QStringLiteral("审核日期") ? localDate(d->paper[c]) : d->paper[c]);
    if (!KvoPaperStore::SaveDownloaded(local, d->number, values, counters.paperAdded, error)) return false;
    if (!tx.commit()) return fail(error, local.lastError());
    counters.questions = static_cast<int>(d->questions.size());
    d->failed = false;
    return true;
}

bool PaperDownloader::next(DownloadCounters& counters, const std::function<void(int, int)>& progress, QString* error) {
    if (done()) return false;
    d->failed = true;  // until this batch is through
    const DownloadCounters before = counters;
    // A batch that fails keeps nothing, its counts neither.
    const auto abandon = [&] {
        counters = before;
        return false;
    };
    db::RemoteDb& remote = *d->remote;
    db::LocalDb& local = *d->local;
    db::Transaction tx(local);
    if (!tx.active()) {
        fail(error, local.lastError());
        return abandon();
    }
    const int n = static_cast<int>(d->questions.size());
    int i = d->next, taken = 0;
    qint64 pictureBytes = 0;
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
            if (!fetchPicture(*d->c, remote, d->number, id, which, size, bytes, error)) return abandon();
            pictureBytes += bytes.size();
            p.push_back(db::Value(std::move(bytes)));
        }
        bool added = false;
        if (!KvoQuestionStore::SaveDownloaded(local, id, p, added, error)) return abandon();
        ++(added ? counters.added : counters.changed);
        const bool pic1 = !blankFormat(q["图片"]), pic2 = !blankFormat(q["图片2"]);
        counters.pictures += int(pic1) + int(pic2);
        if (pic1 || pic2) ++counters.withPictures;
        if (progress) progress(i + 1, n);
    }
    if (!tx.commit()) {
        fail(error, local.lastError());
        return abandon();
    }
    d->next = i;
    d->failed = false;
    return true;
}

bool StoreDownloadedPaper(const db::Row& paper, DownloadCounters& counters,
                          const std::function<void(int, int)>& progress, QString* error, Connections* via) {
    PaperDownloader downloader(paper, via);
    if (!downloader.start(counters, error)) return false;
    while (!downloader.done())
        if (!downloader.next(counters, progress, error)) return false;
    return true;
}

int CountDownloadedPapers(const QString& userId) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    return KvoPaperStore::CountOthers(db, userId);
}

// ---- Recount and moderation ----

int RecountRemotePaper(const QString& paper, QString* error) {
    return remoteInt(nullptr, QStringLiteral("SELECT zv_recount_paper(?, ?)"), {paper}, -1, error);
}

int Moderate(Moderation action, const QString& paper, int value, QString* error) {
    switch (action) {
    case Moderation::Delete:
        return remoteInt(nullptr, QStringLiteral("SELECT zv_paper_delete(?, ?)"), {paper}, ModerationFailed, error);
    case Moderation::SetCredit:
        return remoteInt(nullptr, QStringLiteral("SELECT zv_paper_set_credit(?, ?, ?)"), {paper, value},
                         ModerationFailed, error);
    case Moderation::SetPrice:
        return remoteInt(nullptr, QStringLiteral("SELECT zv_paper_set_price(?, ?, ?)"), {paper, value},
                         ModerationFailed, error);
    case Moderation::Approve:
        return remoteInt(nullptr, QStringLiteral("SELECT zv_paper_review(?, ?, ?)"), {paper, true}, ModerationFailed,
                         error);
    case Moderation::SendBack:
        return remoteInt(nullptr, QStringLiteral("SELECT zv_paper_review(?, ?, ?)"), {paper, false}, ModerationFailed,
                         error);
    }
    return ModerationFailed;
}

}  // namespace KvoMyShangXia
