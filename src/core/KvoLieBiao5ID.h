// Lookups in the five classification lists, and the generators of the record numbers:
// paper numbers (试卷库.编号), question numbers and unique numbers (总题库.发表号).
#pragma once

#include "core/KvoMainRecords.h"
#include "core/db/Db.h"

#include <QDateTime>
#include <QString>

namespace KvoLieBiao5ID {

// The index of the first entry whose code equals code exactly (letter case and blanks
// count), -1 when there is none.
int IndexOfListCode(const KvoMain::ClassificationList& list, const QString& code);
// The index of the first entry whose name, trimmed of spaces at both ends, equals name
// trimmed the same way (letter case counts), -1 when there is none.
int IndexOfListName(const KvoMain::ClassificationList& list, const QString& name);

// One character for a date part of one or two digits: "0"-"9" and "00"-"09" give the digit,
// "10"-"23" give "A"-"N", "24"-"33" give "P"-"Y" (no "O"), anything else "Z".
QString EncodeDateDigit(const QString& part);
// The user id with spaces trimmed at both ends, cut to its first 8 characters.
QString UserPart(const QString& userId);
// Six characters: the encoded century, the two-digit year, then month, day and hour encoded.
QString HourStamp(const QDateTime& t);

// The number of rows that query (a complete SELECT with its bound values) gives on the
// connection (the local file). On any failure it shows "无法读取本地数据库的内容！请检查数据库！" titled
// "数据库错误：" and returns -1.
int CountRowsOrWarn(db::Db& db, const db::Clause& query);

// A paper number not yet in 试卷库: user part, hour stamp, "01" to "99". "" after a message
// when the hour's 99 numbers are used up or a read fails (one message, the search stops).
QString NewPaperNumber(db::Db& db, const QString& userId);

// A question number not yet in 总题库: the trimmed paper number and "0001" to "9999". A paper
// number of fewer than 9 or more than 16 characters gets the short form (user part, hour
// stamp, minute and second) when that is free, else a free unique number. "" after a message
// when the paper's 9999 numbers are used up or a read fails.
QString NewQuestionNumber(db::Db& db, const QString& userId, const QString& paperNumber);

// The short form of a question number for a paper number of fewer than 9 or more than 16
// characters: user part, hour stamp, minute and second of now. It reads no database.
QString ShortQuestionNumber(const QString& userId);

// A unique number: user part, hour stamp, minute and second, and a counter "00" to "99".
// It reads no database (callers check it against 总题库) but never gives the same number
// twice in a run: each user part continues its own counter, and when the counter of a second
// is used up the number moves on to the next second's stem.
QString NewUniqueNumber(const QString& userId);

// The stem (user part, hour stamp, minute and second) and counter of the last unique number.
extern QString LastUniqueStem;
extern int UniqueCounter;
// Forgets every unique number given so far (start of a run; tests).
void ResetUniqueNumbers();

}  // namespace KvoLieBiao5ID
