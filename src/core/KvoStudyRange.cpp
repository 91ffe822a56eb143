#include "core/KvoStudyRange.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"

#include <QRandomGenerator>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace KvoStudyRange {

bool CountRange(const db::Clause& filter, Counts& out, bool withPapers) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    return db.isOpen() && CountRange(db, filter, out, withPapers);
}

bool CountRange(db::Db& db, const db::Clause& filter, Counts& out, bool withPapers) {
    const db::Clause pictures = KvoLocal::AndCondition(filter, KvoLocal::PictureCondition());
    Counts c;
    c.papers = withPapers ? KvoPaperStore::Count(db, filter) : 0;
    c.questions = KvoQuestionStore::Count(db, filter);
    c.pictures = KvoQuestionStore::Count(db, pictures);
    if (c.papers < 0 || c.questions < 0 || c.pictures < 0) return false;
    out = c;
    return true;
}

QStringList PaperChoices() {
    KvoLocal::LoadPaperList();
    const KvoLocal::PaperListTable& list = KvoLocal::PaperList;
    QStringList rows{QStringLiteral(" -").repeated(20)};
    for (int i = 1; i <= list.count; ++i)
        rows << QStringLiteral("%1道 - ").arg(list.总题数.value(i), 3, 10, QLatin1Char('0')) + list.名称.value(i);
    return rows;
}

// ---------------------------------------------------------------------------------------------
// The study cursor

namespace {

const QString kRowidAlias = QStringLiteral("zv_rowid");

// The hold of the tests (HoldBackgroundReading) and its wake-up.
std::mutex holdMutex;
std::condition_variable holdChanged;
bool backgroundHeld = false;

quint64 mix(quint64 x) {
    // splitmix64's finaliser: every bit of the input moves every bit of the output.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

QString whereOf(const db::Clause& filter) {
    return filter.isEmpty() ? QString() : QStringLiteral(" WHERE (") + filter.text + QLatin1Char(')');
}

bool bindRaw(sqlite3_stmt* st, const db::Params& params, std::vector<QByteArray>& keep) {
    if (sqlite3_bind_parameter_count(st) != static_cast<int>(params.size())) return false;
    for (int i = 0; i < static_cast<int>(params.size()); ++i) {
        const db::Value& v = params[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.type()) {
        case db::Value::Type::Null: rc = sqlite3_bind_null(st, i + 1); break;
        case db::Value::Type::Integer: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
        case db::Value::Type::Real: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
        case db::Value::Type::Text: {
            const QByteArray& t = keep.emplace_back(v.toString().toUtf8());
            rc = sqlite3_bind_text(st, i + 1, t.constData(), static_cast<int>(t.size()), SQLITE_STATIC);
            break;
        }
        case db::Value::Type::Bytes: {
            const QByteArray& b = keep.emplace_back(v.toBytes());
            rc = sqlite3_bind_blob(st, i + 1, b.isEmpty() ? "" : b.constData(), static_cast<int>(b.size()),
                                   SQLITE_STATIC);
            break;
        }
        }
        if (rc != SQLITE_OK) return false;
    }
    return true;
}

}  // namespace

void Cursor::HoldBackgroundReading(bool hold) {
    {
        std::lock_guard<std::mutex> lock(holdMutex);
        backgroundHeld = hold;
    }
    holdChanged.notify_all();
}

Cursor::~Cursor() { close(); }

QString Cursor::selectKeys(bool backwards) const {
    // The random order maps its positions onto the narrowest index of the table; the other
    // orders end with the rowid so that the order of the keys is total.
    if (backwards) return KvoQuestionStore::KeysSelect(whereOf(plan_.filter), QStringLiteral("随机数 DESC, rowid DESC"));
    QString order = plan_.shuffled ? QStringLiteral("随机数, rowid")
                                   : (plan_.orderBy.trimmed().isEmpty() ? QStringLiteral("rowid")
                                                                        : plan_.orderBy + QStringLiteral(", rowid"));
    return KvoQuestionStore::KeysSelect(whereOf(plan_.filter), order);
}

bool Cursor::open(const Plan& plan) {
    close();
    plan_ = plan;
    // An order left to chance reads differently each time: the cursor gives it its own.
    if (plan_.orderBy.contains(QStringLiteral("random("), Qt::CaseInsensitive)) plan_.shuffled = true;
    stop_ = false;
    released_ = false;
    done_ = false;
    loaded_ = 0;
    error_.clear();
    workerError_.clear();
    db_ = KvoBiaoZhun::OpenLocal();
    if (!db_.isOpen()) {
        error_ = db_.lastError();
        db_.close();
        return false;
    }
    count_ = plan_.count;
    if (count_ < 0) {
        const db::Rows r =
            db_.query(KvoQuestionStore::CountSelect(whereOf(plan_.filter)), plan_.filter.params);
        if (!r.ok() || r.size() != 1) {
            error_ = r.ok() ? QStringLiteral("no count") : r.error();
            db_.close();
            return false;
        }
        count_ = static_cast<int>(r.scalar().toLongLong());
    }
    pos_ = count_ > 0 ? 0 : -1;
    if (count_ <= 0) {
        count_ = 0;
        done_ = true;
        return true;
    }
    keys_.assign(static_cast<std::size_t>(count_), 0);
    if (plan_.shuffled) {
        halfBits_ = 0;
        while ((quint64{1} << (2 * halfBits_)) < static_cast<quint64>(count_)) ++halfBits_;
        domain_ = quint64{1} << (2 * halfBits_);
        for (quint64& k : roundKeys_) k = QRandomGenerator::system()->generate64();
        upFront_ = 0;
    } else {
        // The first keys of the order, so that the first questions show at once.
        db::Params params = plan_.filter.params;
        params.push_back(kFirstKeys);
        const db::Rows r = db_.query(selectKeys() + QStringLiteral(" LIMIT ?"), params);
        if (!r.ok()) {
            error_ = r.error();
            db_.close();
            return false;
        }
        upFront_ = std::min(static_cast<int>(r.size()), count_);
        for (int i = 0; i < upFront_; ++i) keys_[static_cast<std::size_t>(i)] = r[static_cast<std::size_t>(i)].at(0).toLongLong();
        loaded_ = upFront_;
        if (upFront_ < kFirstKeys) {
            // All of the range: nothing left for a worker.
            done_ = true;
            return true;
        }
    }
    // The worker's connection is opened here, on the window's thread, and only used by the
    // worker until it is joined.
    worker_ = KvoBiaoZhun::OpenLocal();
    if (!worker_.isOpen()) {
        error_ = worker_.lastError();
        close();
        return false;
    }
    thread_ = std::thread(&Cursor::readInBackground, this);
    return true;
}

void Cursor::close() {
    stop_ = true;
    releaseHold();
    if (thread_.joinable()) thread_.join();
    worker_.close();
    db_.close();
    std::vector<qint64>().swap(keys_);
    cache_.clear();
    lru_.clear();
    count_ = 0;
    pos_ = -1;
    upFront_ = 0;
    loaded_ = 0;
}

void Cursor::releaseHold() {
    {
        // Under the lock: the worker cannot miss it between its check and its wait.
        std::lock_guard<std::mutex> lock(holdMutex);
        released_ = true;
    }
    holdChanged.notify_all();
}

void Cursor::readInBackground() {
    {
        std::unique_lock<std::mutex> lock(holdMutex);
        holdChanged.wait(lock, [this] { return !backgroundHeld || released_.load(); });
    }
    // One statement over the index (about a second for a million keys): it reads one snapshot
    // of the order; a write of the view meanwhile (an answer counted) waits for it within the
    // busy timeout.
    sqlite3* h = worker_.handle();
    const QByteArray sql = selectKeys().toUtf8();
    sqlite3_stmt* st = nullptr;
    std::vector<QByteArray> keep;
    int rc = sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    if (rc == SQLITE_OK && !bindRaw(st, plan_.filter.params, keep)) rc = SQLITE_MISUSE;
    int n = 0;
    while (rc == SQLITE_OK && !stop_.load(std::memory_order_relaxed)) {
        const int step = sqlite3_step(st);
        if (step == SQLITE_DONE) break;
        if (step != SQLITE_ROW) {
            rc = step;
            break;
        }
        // More rows than were counted: the range grew since; the count stays as shown.
        if (n >= count_) break;
        if (n >= upFront_) keys_[static_cast<std::size_t>(n)] = sqlite3_column_int64(st, 0);
        ++n;
        if ((n & 1023) == 0) loaded_.store(n, std::memory_order_release);
    }
    if (rc != SQLITE_OK) workerError_ = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    loaded_.store(std::max(n, upFront_), std::memory_order_release);
    done_.store(true, std::memory_order_release);
}

void Cursor::waitForKeys() {
    releaseHold();
    if (thread_.joinable()) thread_.join();
    if (!workerError_.isEmpty()) error_ = workerError_;
}

quint64 Cursor::permute(quint64 position) const {
    // A balanced Feistel network is a bijection of [0, domain); walking its cycle until the
    // value falls below count keeps it a bijection of [0, count).
    const quint64 mask = (quint64{1} << halfBits_) - 1;
    quint64 x = position;
    do {
        quint64 left = x >> halfBits_, right = x & mask;
        for (const quint64 k : roundKeys_) {
            const quint64 next = left ^ (mix(right ^ k) & mask);
            left = right;
            right = next;
        }
        x = (left << halfBits_) | right;
    } while (x >= static_cast<quint64>(count_));
    return x;
}

qint64 Cursor::keyAt(int position) {
    const int index = plan_.shuffled ? static_cast<int>(permute(static_cast<quint64>(position))) : position;
    if (index < loaded_.load(std::memory_order_acquire)) return keys_[static_cast<std::size_t>(index)];
    if (done_.load(std::memory_order_acquire)) return 0;  // fewer rows than were counted
    if (!plan_.shuffled) {
        // An order the view may change as it writes answers (难点) is read once, by the worker:
        // a jump past its progress waits for it.
        waitForKeys();
        return index < loaded_.load() ? keys_[static_cast<std::size_t>(index)] : 0;
    }
    // The index order of the random study is one the view never writes: the key alone, counted
    // from the nearer end of the index.
    db::Params params = plan_.filter.params;
    const bool fromEnd = index >= count_ / 2;
    params.push_back(fromEnd ? count_ - 1 - index : index);
    const db::Rows r = db_.query(selectKeys(fromEnd) + QStringLiteral(" LIMIT 1 OFFSET ?"), params);
    if (!r.ok()) error_ = r.error();
    return r.ok() && r.size() == 1 ? r.scalar().toLongLong() : 0;
}

bool Cursor::moveTo(int position) {
    if (count_ == 0) {
        pos_ = position < 0 ? -1 : 0;
        return false;
    }
    if (position < 0) {
        pos_ = -1;
        return false;
    }
    if (position >= count_) {
        pos_ = count_;
        return false;
    }
    pos_ = position;
    return true;
}

bool Cursor::fetchAround(int position) {
    // The row asked for and the next few (a few before it too) whose keys are there already.
    QHash<qint64, QList<int>> wanted;
    db::Params keys;
    auto want = [&](int p, bool mustRead) {
        if (p < 0 || p >= count_ || (p != position && cache_.contains(p))) return;
        qint64 key = 0;
        if (mustRead) {
            key = keyAt(p);
        } else {
            const int index = plan_.shuffled ? static_cast<int>(permute(static_cast<quint64>(p))) : p;
            if (index >= loaded_.load(std::memory_order_acquire)) return;
            key = keys_[static_cast<std::size_t>(index)];
        }
        if (key == 0) return;
        if (!wanted.contains(key)) keys.push_back(key);
        wanted[key].push_back(p);
    };
    want(position, true);
    if (keys.empty()) return error_.isEmpty();
    for (int p = position + 1; p < position + kPageRows; ++p) want(p, false);
    for (int p = position - 1; p >= position - kPageRows / 4; --p) want(p, false);
    db::Rows r =
        db_.query(KvoQuestionStore::RowsWithIds(plan_.columns, kRowidAlias, static_cast<int>(keys.size())), keys);
    if (!r.ok()) {
        error_ = r.error();
        return false;
    }
    QStringList names = r.columns()->names();
    names.removeLast();
    auto cols = std::make_shared<const db::Columns>(names);
    for (db::Row& row : r.rows()) {
        const auto it = wanted.constFind(row.at(row.size() - 1).toLongLong());
        if (it == wanted.constEnd()) continue;
        std::vector<db::Value> values = std::move(row.values());
        values.pop_back();
        for (const int p : it.value()) {
            cache_.insert(p, db::Row(cols, values));
            lru_.push_back(p);
        }
    }
    while (cache_.size() > kCacheRows && !lru_.empty()) {
        const int old = lru_.front();
        lru_.pop_front();
        if (old != position) cache_.remove(old);
    }
    return true;
}

const db::Row& Cursor::current() {
    if (!db_.isOpen() || pos_ < 0 || pos_ >= count_) return empty_;
    auto it = cache_.constFind(pos_);
    if (it == cache_.constEnd()) {
        if (!fetchAround(pos_)) return empty_;
        it = cache_.constFind(pos_);
        // A row deleted since the keys were read reads as empty.
        if (it == cache_.constEnd()) return empty_;
    }
    return it.value();
}

}  // namespace KvoStudyRange
