// The store of the local question bank (总题库): every statement the editors, the study view
// and the test windows need on that table. No widgets.
//
// Each operation without a connection argument opens the local database, works and closes
// it again; the forms with a db::Db& work on a connection the caller holds (a window that
// moves through many questions keeps one). Values always travel as bound parameters.
// Failures come back as false, with the reason in error when it is given.
#pragma once

#include "core/QuestionRecord.h"
#include "core/db/Db.h"

#include <QByteArray>
#include <QString>

namespace KvoQuestionStore {

// The select list of a QuestionRecord: every column but 位图, 位图2 and 随机数.
QString Columns();
// A record from a row of any query on 总题库 (a join too): the columns the row holds are
// read, letter case ignored; missing and Null columns give the record's defaults.
QuestionRecord FromRow(const db::Row& row);

// Loads one question without its picture bytes. False, with the reason, when it is missing
// or cannot be read.
bool Load(const QString& 发表号, QuestionRecord& out, QString* error = nullptr);
bool Load(db::Db& db, const QString& 发表号, QuestionRecord& out, QString* error = nullptr);

// Whether a question with this number exists; false also on failure (with the reason).
bool Exists(db::Db& db, const QString& 发表号, QString* error = nullptr);

// Inserts or updates by 发表号, in one transaction: all of it or nothing. An update writes
// what an author may change (owner, level, dates, codes, order, paper, texts, key, seconds,
// score, review date, price) and leaves the counters (修改数, 答题数, 答对数, 上传数, 下载数,
// 评价数, 评价分) and the reports (报错人, 报错信息, 审核员, 评金员) as they are. An insert writes
// every field but 评价数 and 评价分. Neither touches the pictures: a picture's format and bytes
// change only together, through SavePicture and ClearPicture (an insert leaves both empty).
// A blank 发表号 is refused.
bool Save(const QuestionRecord& q, QString* error = nullptr);
bool Save(db::Db& db, const QuestionRecord& q, QString* error = nullptr);

// Inserts a new question on a connection the caller holds, inside the caller's transaction
// when one is open (a run of imports saves many in one): every field as Save writes it on an
// insert. False, with the reason, when the number is blank or taken, or the insert fails.
bool Insert(db::Db& db, const QuestionRecord& q, QString* error = nullptr);

// Deletes the question, its picture bytes with it. False when there is no such question.
bool Remove(const QString& 发表号, QString* error = nullptr);
bool Remove(db::Db& db, const QString& 发表号, QString* error = nullptr);

// The two pictures of a question: 1 the question picture (图片, 位图), 2 the explanation
// picture (图片2, 位图2).
enum PictureSlot : int { QuestionPicture = 1, AnswerPicture = 2 };

// Writes a picture's format and bytes together, in one transaction: both or neither. False
// for a missing question, a blank format, an unknown slot or a failed write; the stored
// picture is then as it was.
bool SavePicture(const QString& 发表号, int slot, const QString& format, const QByteArray& bytes,
                 QString* error = nullptr);
bool SavePicture(db::Db& db, const QString& 发表号, int slot, const QString& format, const QByteArray& bytes,
                 QString* error = nullptr);
// Empties a picture's format and bytes in one step. False for a missing question or an
// unknown slot.
bool ClearPicture(const QString& 发表号, int slot, QString* error = nullptr);
bool ClearPicture(db::Db& db, const QString& 发表号, int slot, QString* error = nullptr);
// The stored bytes of a picture (empty when there are none). False for a missing question,
// an unknown slot or a failed read.
bool LoadPictureBytes(db::Db& db, const QString& 发表号, int slot, QByteArray& out, QString* error = nullptr);

}  // namespace KvoQuestionStore
