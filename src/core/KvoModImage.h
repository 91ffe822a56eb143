// Question pictures: the two pictures of a question (位图 and 位图2), stored from files and
// written back to files for showing, through KvoQuestionStore. Failures come back as false,
// with the reason in error when it is given.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <optional>

#include "core/db/Db.h"

namespace KvoModImage {

// The sizes a picture file may have to be stored, in bytes.
constexpr qint64 kMinPictureBytes = 10;
constexpr qint64 kMaxPictureBytes = 20971520;  // 20 MiB

// Picture modes: 1 the question picture (位图), 2 the answer picture (位图2), 3 both (only
// ClearPictures). The store and extract operations take every mode but 2 as the question picture.
enum PictureMode : int { QuestionPicture = 1, AnswerPicture = 2, BothPictures = 3 };

// Reads a whole file of 10 to 20971520 bytes into bytes. A missing file gives false silently;
// a file out of bounds gives false after the message path + " 此文件大于20M，已限制使用此文件！"
// or path + " 此文件太小了，可能无数据，已限制使用此文件！", titled "限制使用：".
bool ReadFileBytes(const QString& path, QByteArray& bytes);

// The same checks; then stream is reopened read-write, empty, loaded with the whole file and
// positioned at its start. A refused file leaves stream untouched; a failed read leaves it
// closed and empty.
bool LoadFileStream(const QString& path, QBuffer& stream);

// Empties the bytes column(s) of mode 1, 2 or 3 of the question's row; the format columns
// 图片 and 图片2 stay. False for a missing row, another mode or any failure.
bool ClearPictures(const QString& questionNumber, int mode, QString* error = nullptr);

// Stores a file's bytes in the question's row (位图2 for mode 2, else 位图). A missing row
// gives false after the message "数据库中没有 [" + number + "] 当前ID记录？必须先添加并保存记录，
// 之后再保存图片数据！"; a refused file or a failed save leaves the row unchanged.
bool StorePictureBytes(const QString& questionNumber, const QString& path, int mode, QString* error = nullptr);
// The same, reading the file through LoadFileStream.
bool StorePictureStream(const QString& questionNumber, const QString& path, int mode, QString* error = nullptr);

// Writes the question's picture (位图2 for mode 2, else 位图) to path and gives true. The
// file is replaced only when the new one is complete: a failed write never leaves part of a
// picture. Whenever it
// gives false (no row, no picture in the row, an unreadable database, a failed write) it
// removes the file at path, so an older picture is never shown in place of the one asked for.
bool ExtractPicture(const QString& questionNumber, const QString& path, int mode, QString* error = nullptr);
// The same on a database the caller opened; a closed or missing database counts as a failed read.
bool ExtractPictureFrom(db::Db* db, const QString& questionNumber, const QString& path, int mode,
                        QString* error = nullptr);
// The read step of ExtractPictureFrom: the stored bytes, or nothing (with the reason, logged
// as the extraction logs it) when the row, the picture or the database is missing.
std::optional<QByteArray> ReadPicture(db::Db* db, const QString& questionNumber, int mode, QString* error = nullptr);
// The file step of both: writes the bytes to path atomically and gives true; with no bytes
// (nullptr) or a failed write it removes the file at path and gives false.
bool WritePictureFile(const QByteArray* bytes, const QString& path);

}  // namespace KvoModImage
