#include "core/KvoLieBiao5ID.h"

#include "core/Clock.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoJiaMiStr.h"
#include "core/Prompts.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"

#include <QHash>

#include <algorithm>

namespace KvoLieBiao5ID {

QString LastUniqueStem;
int UniqueCounter = 0;

namespace {

constexpr int kMaxPaperSequence = 99;
constexpr int kMaxQuestionSequence = 9999;
constexpr int kMaxUniqueCounter = 99;
// Unique numbers tried as the short form's replacement before giving up.
constexpr int kMaxUniqueTries = 10000;

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// The last unique number given to a user part: the second its stem names and its counter.
struct UniqueState {
    QDateTime second;
    int counter = 0;
};
QHash<QString, UniqueState> g_unique;

QDateTime wholeSecond(const QDateTime& t) {
    QDateTime s = t;
    s.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return s;
}

// User part, hour stamp, minute and second.
QString secondStem(const QString& userPart, const QDateTime& t) {
    return userPart + HourStamp(t) + t.toString(QStringLiteral("mmss"));
}

constexpr StoreLog::Reporter fail("KvoLieBiao5ID");

// The message stays the one the user knows; the reason the database gave goes to the store log.
void warnUnreadable(const QString& reason) {
    fail(nullptr, reason);
    Prompts::message(QStringLiteral("无法读取本地数据库的内容！请检查数据库！"), QStringLiteral("数据库错误："),
                     Prompts::Icon::Critical);
}

}  // namespace

int IndexOfListCode(const KvoMain::ClassificationList& list, const QString& code) {
    const int n = std::min<int>(list.count, static_cast<int>(list.编号.size()));
    for (int i = 0; i < n; ++i)
        if (list.编号.at(i) == code) return i;
    return -1;
}

int IndexOfListName(const KvoMain::ClassificationList& list, const QString& name) {
    const QString wanted = KvoJiaMiStr::TrimSpaces(name);
    const int n = std::min<int>(list.count, static_cast<int>(list.名称.size()));
    for (int i = 0; i < n; ++i)
        if (KvoJiaMiStr::TrimSpaces(list.名称.at(i)) == wanted) return i;
    return -1;
}

QString EncodeDateDigit(const QString& part) {
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    int value = -1;
    if (part.size() == 1 && isDigit(part.at(0)))
        value = part.at(0).unicode() - '0';
    else if (part.size() == 2 && isDigit(part.at(0)) && isDigit(part.at(1)))
        value = (part.at(0).unicode() - '0') * 10 + (part.at(1).unicode() - '0');
    if (value < 0 || value > 33) return QStringLiteral("Z");
    if (value <= 9) return QString(QChar(u'0' + value));
    if (value <= 23) return QString(QChar(u'A' + (value - 10)));
    return QString(QChar(u'P' + (value - 24)));  // 24 to 33: P to Y, skipping O
}

QString UserPart(const QString& userId) { return KvoJiaMiStr::TrimSpaces(userId).left(8); }

QString HourStamp(const QDateTime& t) {
    const QString s = t.toString(QStringLiteral("yyyyMMddhhmmss"));
    return EncodeDateDigit(s.mid(0, 2)) + s.mid(2, 2) + EncodeDateDigit(s.mid(4, 2)) + EncodeDateDigit(s.mid(6, 2)) +
           EncodeDateDigit(s.mid(8, 2));
}

int CountRowsOrWarn(db::Db& db, const db::Clause& query) {
    QString sql = query.text.trimmed();
    while (sql.endsWith(QLatin1Char(';'))) sql = sql.chopped(1).trimmed();
    QString reason = sql.isEmpty() ? QStringLiteral("empty query") : StoreLog::OpenFailure(db);
    if (db.isOpen() && !sql.isEmpty()) {
        // Counting in the database: the rows themselves are never fetched.
        const db::Rows r =
            db.query(QStringLiteral("SELECT count(*) FROM (") + sql + QStringLiteral(") AS q"), query.params);
        if (r.ok() && !r.empty()) return r.scalar().toInt(-1);
        reason = r.error();
    }
    warnUnreadable(reason);
    return -1;
}

QString NewPaperNumber(db::Db& db, const QString& userId) {
    const QString stem = UserPart(userId) + HourStamp(Clock::now());
    const int n = CountRowsOrWarn(db, KvoPaperStore::WithNumberPrefix(stem));
    if (n < 0) return QString();
    for (int k = n + 1; k <= kMaxPaperSequence; ++k) {
        const QString candidate = stem + twoDigits(k);
        const int c = CountRowsOrWarn(db, KvoPaperStore::WithNumber(candidate));
        if (c == 0) return candidate;
        // A failed read stops the search: one message, not one per remaining candidate.
        if (c < 0) return QString();
    }
    fail(nullptr, QStringLiteral("the paper numbers of the hour are used up: ") + stem);
    Prompts::message(QStringLiteral("每小时最多可发布99套试卷，请过后再发布！"), QStringLiteral("试卷数超标："),
                     Prompts::Icon::Warning);
    return QString();
}

QString NewQuestionNumber(db::Db& db, const QString& userId, const QString& paperNumber) {
    const QString p = KvoJiaMiStr::TrimSpaces(paperNumber);
    const auto questionCount = [&db](const QString& number) {
        return CountRowsOrWarn(db, KvoQuestionStore::WithNumber(number));
    };
    if (p.size() < 9 || p.size() > 16) {
        // The short form names only the second: it is handed out only while no question has it.
        const QString shortForm = ShortQuestionNumber(userId);
        const int c = questionCount(shortForm);
        if (c == 0) return shortForm;
        if (c < 0) return QString();
        // Taken: the next free unique number of the same user, which never repeats in a run.
        for (int tries = 0; tries < kMaxUniqueTries; ++tries) {
            const QString candidate = NewUniqueNumber(userId);
            const int u = questionCount(candidate);
            if (u == 0) return candidate;
            if (u < 0) return QString();
        }
        fail(nullptr, QStringLiteral("no free unique question number after %1 tries").arg(kMaxUniqueTries));
        return QString();
    }
    const int n = CountRowsOrWarn(db, KvoQuestionStore::InPaper(p));
    if (n < 0) return QString();
    for (int k = n + 1; k <= kMaxQuestionSequence; ++k) {
        const QString candidate = p + QStringLiteral("%1").arg(k, 4, 10, QLatin1Char('0'));
        const int c = questionCount(candidate);
        if (c == 0) return candidate;
        if (c < 0) return QString();
    }
    fail(nullptr, QStringLiteral("the question numbers of the paper are used up: ") + p);
    Prompts::message(QStringLiteral("每套试卷中最多可发布9999道试题，请更换试卷后再发布！"),
                     QStringLiteral("试题数超标："), Prompts::Icon::Warning);
    return QString();
}

QString ShortQuestionNumber(const QString& userId) { return secondStem(UserPart(userId), Clock::now()); }

QString NewUniqueNumber(const QString& userId) {
    const QString userPart = UserPart(userId);
    const QDateTime now = wholeSecond(Clock::now());
    UniqueState& state = g_unique[userPart];
    if (state.second.isValid() && state.second >= now) {
        // The same second again, or a clock set back: continue after the last number given.
        if (state.counter < kMaxUniqueCounter) {
            ++state.counter;
        } else {
            // The second's 100 numbers are used: borrow the next second's stem.
            state.second = state.second.addSecs(1);
            state.counter = 0;
        }
    } else {
        state.second = now;
        state.counter = 0;
    }
    LastUniqueStem = secondStem(userPart, state.second);
    UniqueCounter = state.counter;
    return LastUniqueStem + twoDigits(UniqueCounter);
}

void ResetUniqueNumbers() {
    g_unique.clear();
    LastUniqueStem.clear();
    UniqueCounter = 0;
}

}  // namespace KvoLieBiao5ID
