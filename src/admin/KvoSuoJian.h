// Compaction of the local database file, by either of two methods:
//  - CompactByCopy: the engine writes a compacted copy of the file ("TempOld.mdb" beside it,
//    encrypted with the same key through sqlcipher_export), the copy is checked (it opens with
//    the key, PRAGMA integrity_check answers ok, every table and the schema match the
//    original), flushed to disk, and then renamed over the database file in one atomic step;
//  - CompactInPlace: VACUUM of the file itself, which the engine makes atomic through its
//    journal.
// Both hold the database exclusively from start to end, so no other connection reads or
// writes it meanwhile. Any failure leaves the original file whole and in use.
#pragma once

#include "core/KvoMain.h"

#include <QString>

#include <functional>

class JobProgress;

namespace KvoSuoJian {

// The name of the compacted copy in the database file's folder.
inline const QString TempFileName = KvoMain::CompactionCopyName;
// The answer when the database file does not exist.
inline const QString MissingFileText = QStringLiteral("没有数据库文件？");
// The answer when the user stopped the compaction: the database file is as it was.
inline const QString StoppedText = QStringLiteral("压缩已停止");
// What the window says while the compacted copy takes the file's place, a step that cannot stop.
inline const QString SwapText = QStringLiteral("正在用压缩后的副本替换数据库文件，这一步不能停止。");

// Each returns the empty text on success, else a description of what failed.
// busyTimeoutMs: how long to wait for another connection to let go of the file.
QString CompactByCopy(const QString& dataFile, const QString& password, int busyTimeoutMs = 15000);
QString CompactInPlace(const QString& dataFile, const QString& password, int busyTimeoutMs = 15000);

// Either method by its name, telling progress how far it is (in thousandths: the copy's
// growth against the file's used size, for method one; the engine's steps against an estimate
// from the file's size, for method two). It runs on the caller's thread and touches no shared
// record, so a window may run it on a worker thread. A stop asked through progress ends it with
// StoppedText and the file as it was, up to the swap of method one, which cannot stop (progress
// says so while it runs); a stop during VACUUM's last write comes too late and it completes.
// A file made without the bank's kind index gets it first (KvoQuestionStore::AddKindIndex).
enum class Method { ByCopy, InPlace };
QString Compact(Method method, const QString& dataFile, const QString& password, JobProgress* progress,
                int busyTimeoutMs = 15000);

// Tests: called with the copy's path once the copy is written and closed, before it is
// checked and renamed (an empty function removes the hook).
void SetAfterCopyHook(std::function<void(const QString& copyFile)> hook);

}  // namespace KvoSuoJian
