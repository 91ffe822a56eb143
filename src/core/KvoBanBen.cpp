/*
 * Loads the program's one parameter row of 版本表 (the row keyed by kKey) into VersionRecord, writes
 * single columns back, and moves the shared columns between the server and the local file. The
 * copy is split into three steps: ReadRemoteVersionRow fills a SharedVersionColumns,
 * WriteVersionRow writes it to the local file, and TakeVersionRow puts it into memory. The two
 * writers rely on the positional order of kSharedColumns. The text cipher pairs ApplyTextCipher
 * with EncipherForStorage: storage swaps quote characters for markers, and deciphering turns them
 * back before the XOR.
 */
#include "core/KvoBanBen.h"

#include "core/KvoBiaoZhun.h"

namespace KvoBanBen {

VersionRecordType VersionRecord;

namespace {
// The 软件ID that every query and update of 版本表 here selects on.
const QString kKey = QStringLiteral("PvnRiRe100");

// The program's own repeatable generator: a 24-bit linear congruential sequence. Its values
// must never change, or the stored connection texts could no longer be read.
class CipherRandom {
public:
    // The absolute value is taken in 64 bits so that the most negative int does not overflow
    // before the cast.
    explicit CipherRandom(int seed) {
        const quint32 s = static_cast<quint32>(seed < 0 ? -static_cast<qint64>(seed) : seed);
        m_state = (s * 2654435761u ^ 0x5DEECEu) & 0xFFFFFFu;
        next();  // the value of the seeding step is discarded
    }
    float next() {
        // The state stays within 24 bits, so next() returns state / 2^24, always in [0, 1).
        m_state = (m_state * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
        return static_cast<float>(m_state) / 16777216.0f;
    }

private:
    quint32 m_state;
};

// A Null or missing value reads as an empty text.
QString textOf(const db::Row& row, const char* column) {
    const db::Value& v = row.value(QString::fromUtf8(column));
    return v.isNull() ? QString() : v.toString();
}

// Takes the first ten characters as an ISO date, then falls back to the part before the first
// blank in the unpadded form. Example: "2021-3-5 10:00" fails as ISO (its first ten characters are
// "2021-3-5 1") but parses as 2021-03-05. Anything else gives def.
QDate dateOf(const db::Value& v, QDate def) {
    if (v.isNull()) return def;
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid()) d = QDate::fromString(s.section(QLatin1Char(' '), 0, 0), QStringLiteral("yyyy-M-d"));
    return d.isValid() ? d : def;
}

// Opens a connection of its own for each call. The column name goes into the statement text, so
// only the program's literal names are passed. The result is true only when exactly one row
// changed, so a missing row fails.
bool writeOneColumn(const char* column, const QString& value) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    return db.exec(QStringLiteral("UPDATE 版本表 SET %1 = ? WHERE 软件ID = ?").arg(QString::fromUtf8(column)),
                   {value, kKey}) == 1;
}

// Thirteen columns, read and written by position: index 5 must stay 新版日期, which
// ReadRemoteVersionRow parses, and TakeVersionRow reads indices 0 to 12 in this order.
const char* const kSharedColumns[] = {"软件名称", "英文名称", "版权人",    "下载次数",  "新版号",
                                      "新版日期", "新版说明", "SQL数据库", "Sql串地址", "链接域名",
                                      "链接页面", "升级地址", "备注"};
// Their order is the order of the four values after the session token in zv_upload_version.
const char* const kUploadColumns[] = {"新版说明", "SQL数据库", "Sql串地址", "备注"};

QString columnList(const char* const* cols, int n) {
    QStringList out;
    for (int i = 0; i < n; ++i) out << QString::fromUtf8(cols[i]);
    return out.join(QStringLiteral(", "));
}
}  // namespace

// VersionRecord is replaced only after the row is read, so on failure the previous record stays.
// Null columns give empty texts, 0 downloads, version 1.0 and the 2010-01-01 default dates.
bool LoadVersionTable() {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    const db::Rows r = db.query(QStringLiteral("SELECT * FROM 版本表 WHERE 软件ID = ? LIMIT 1"), {kKey});
    if (!r.ok() || r.empty()) return false;
    const db::Row& row = r[0];
    VersionRecordType v;
    v.软件ID = kKey;
    v.软件名称 = textOf(row, "软件名称");
    v.软件显示 = textOf(row, "软件显示");
    v.英文名称 = textOf(row, "英文名称");
    v.英文显示 = textOf(row, "英文显示");
    v.版权人 = textOf(row, "版权人");
    v.下载次数 = row["下载次数"].toInt(0);
    v.新版号 = static_cast<float>(row["新版号"].toDouble(1.0));
    v.新版日期 = dateOf(row["新版日期"], v.新版日期);
    v.新版说明 = textOf(row, "新版说明");
    v.原版号 = static_cast<float>(row["原版号"].toDouble(1.0));
    v.原版日期 = dateOf(row["原版日期"], v.原版日期);
    v.原版说明 = textOf(row, "原版说明");
    v.SQL数据库 = textOf(row, "SQL数据库");
    v.Sql串地址 = textOf(row, "Sql串地址");
    v.链接域名 = textOf(row, "链接域名");
    v.链接页面 = textOf(row, "链接页面");
    v.升级地址 = textOf(row, "升级地址");
    v.备注 = textOf(row, "备注");
    v.格式串 = textOf(row, "格式串");
    VersionRecord = v;
    return true;
}

bool StoreFormatString(const QString& format) {
    // The record in memory keeps the header loaded last: exports use the new one after a restart.
    return writeOneColumn("格式串", format);
}

// Memory is updated only after the file accepts the value, so the two never disagree after a
// failed write.
bool SaveServerAddress(const QString& address) {
    if (!writeOneColumn("原版说明", address)) return false;
    VersionRecord.原版说明 = address;
    return true;
}

bool SaveDisplayTitle(const QString& title) {
    if (!writeOneColumn("软件显示", title)) return false;
    VersionRecord.软件显示 = title;
    return true;
}

// out is left untouched on any failure. The date is rewritten as ISO text (yyyy-MM-dd), so the
// local row gets one form whatever form the server sends.
bool ReadRemoteVersionRow(db::RemoteDb& remote, SharedVersionColumns& out) {
    constexpr int n = static_cast<int>(std::size(kSharedColumns));
    const db::Rows from = remote.query(QStringLiteral("SELECT ") + columnList(kSharedColumns, n) +
                                       QStringLiteral(" FROM zv_version_row()"));
    if (!from.ok() || from.size() != 1) return false;
    const db::Row& row = from[0];
    SharedVersionColumns v;
    for (int i = 0; i < n; ++i) {
        if (row.at(i).isNull()) return false;  // every value must be there before anything is written
        v.values.push_back(row.at(i));
    }
    v.date = dateOf(row.at(5), QDate());
    if (!v.date.isValid()) return false;
    v.values[5] = db::Value(v.date.toString(Qt::ISODate));
    out = v;
    return true;
}

// The parameters are the thirteen values in column order followed by the key for the WHERE clause.
bool WriteVersionRow(db::LocalDb& local, const SharedVersionColumns& v) {
    constexpr int n = static_cast<int>(std::size(kSharedColumns));
    QStringList sets;
    for (int i = 0; i < n; ++i) sets << QString::fromUtf8(kSharedColumns[i]) + QStringLiteral(" = ?");
    db::Params params = v.values;
    params.push_back(kKey);
    return local.exec(QStringLiteral("UPDATE 版本表 SET ") + sets.join(QStringLiteral(", ")) +
                          QStringLiteral(" WHERE 软件ID = ?"),
                      params) == 1;
}

// Expects the thirteen values of ReadRemoteVersionRow. The date comes from v.date rather than from
// the text at index 5.
void TakeVersionRow(const SharedVersionColumns& v) {
    const db::Params& c = v.values;
    VersionRecord.软件名称 = c[0].toString();
    VersionRecord.英文名称 = c[1].toString();
    VersionRecord.版权人 = c[2].toString();
    VersionRecord.下载次数 = c[3].toInt();
    VersionRecord.新版号 = static_cast<float>(c[4].toDouble());
    VersionRecord.新版日期 = v.date;
    VersionRecord.新版说明 = c[6].toString();
    VersionRecord.SQL数据库 = c[7].toString();
    VersionRecord.Sql串地址 = c[8].toString();
    VersionRecord.链接域名 = c[9].toString();
    VersionRecord.链接页面 = c[10].toString();
    VersionRecord.升级地址 = c[11].toString();
    VersionRecord.备注 = c[12].toString();
}

bool ReadUploadColumns(db::LocalDb& local, db::Params& out) {
    constexpr int n = static_cast<int>(std::size(kUploadColumns));
    const db::Rows from = local.query(QStringLiteral("SELECT ") + columnList(kUploadColumns, n) +
                                          QStringLiteral(" FROM 版本表 WHERE 软件ID = ? LIMIT 1"),
                                      {kKey});
    if (!from.ok() || from.empty()) return false;
    db::Params values;
    for (int i = 0; i < n; ++i) {
        if (from[0].at(i).isNull()) return false;
        values.push_back(from[0].at(i).toString());
    }
    out = values;
    return true;
}

QString ApplyTextCipher(const QString& text, int seed) {
    QString s = text;
    s.replace(ApostropheMarker, QStringLiteral("'"));
    s.replace(QuoteMarker, QStringLiteral("\""));
    CipherRandom rnd(seed);
    QString out;
    out.reserve(s.size());
    for (const QChar c : std::as_const(s)) {
        // next() in [0, 1) gives a key from 1 to 30. For example, 0.5 gives int(15.0) + 1 = 16, so
        // each character's code is XORed with 0x10. A key never 0 means every character changes.
        const auto key = static_cast<char16_t>(static_cast<int>(rnd.next() * CipherKeyWidth) + CipherKeyBase);
        out += QChar(static_cast<char16_t>(c.unicode() ^ key));
    }
    return out;
}

// The XOR can produce an apostrophe or a double quote, so they are stored as markers.
// ApplyTextCipher turns them back first when the text is read.
QString EncipherForStorage(const QString& plain, int seed) {
    QString s = ApplyTextCipher(plain, seed);
    s.replace(QLatin1Char('\''), ApostropheMarker);
    s.replace(QLatin1Char('"'), QuoteMarker);
    return s;
}

}  // namespace KvoBanBen
