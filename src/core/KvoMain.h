// KvoMain: the shared records (KvoMainRecords.h) with the start-up sequence and the reset
// that fill them. Windows and the program's entry include this header; the modules of core
// include only the records, so that nothing below the start-up includes it back.
#pragma once

#include "core/KvoMainRecords.h"

#include <QString>

#include <functional>

namespace KvoMain {

// Sets ProgramFolder (trimmed, one trailing "/") and every path made from it, the
// database file with its key, and the local connection text.
void SetProgramFolder(const QString& folder);

// The shared records in memory as start-up leaves them before it reads anything: the remote
// state and user, the examinee and exam category, CurrentUser, CurrentPaper, the paper list,
// the hand-over values, the study query and title, and the record numbers handed out. Reads
// no file; the lists and scores are loaded by their own operations.
void ResetSharedState();

// How start-up ended.
enum class StartResult { Started, SecondCopy, DatabaseDamaged };

// The start-up sequence: refuses a second copy running from the same program folder, sets
// the folders and files, resets the shared records, loads the stand-alone user, the version
// record, the remote connection texts and the five lists, then calls showHomeWindow.
// On the two failures it shows its message and returns without calling showHomeWindow.
// userLoaded, when given, is called as soon as the stand-alone user's settings are loaded, so
// that the home window can start reading in the background what it will show.
StartResult Main(const QString& programFolder, const std::function<void()>& showHomeWindow,
                 const std::function<void()>& userLoaded = {});
// The lock file that marks a copy running from that program folder: in the user's own
// runtime folder, so one user's crashed run never locks out another user.
QString InstanceLockPath(const QString& programFolder);
// Whether the run before this one left its lock behind (it did not end cleanly); start-up
// then checks every page of the database file.
bool LastRunEndedUncleanly();
// Appended to the database file's path (and to the lock's) for the mark that the next start
// reads every page of the file: left by a refusal, cleared when a start passes the full check.
inline const QString FullCheckMarkSuffix = QStringLiteral(".check");
// Gives up the lock that marks this copy as running (the program ends; tests start again).
void ReleaseInstanceLock();

// The message that the database file is damaged or missing, naming its full path.
QString DamagedDatabaseMessage();
// Tells the user once per run that a write they rely on (answer counts, settings) failed;
// says nothing when start-up already said that the file or folder cannot be written, or the
// file was found damaged.
void ReportFailedWrite();
// Whether the program folder and the database file can be written (tried, not guessed).
bool ProgramFolderWritable();
// The same for a given folder (with its trailing separator) and file: long work on a worker
// probes with copies of the shared names.
bool ProgramFolderWritable(const QString& programFolder, const QString& databaseFile);

// Opens a file or a web address with the desktop's opener: http, https and local files
// only; anything else is refused (false).
bool OpenDocument(const QString& target);

}  // namespace KvoMain
