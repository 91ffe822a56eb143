// The remote exam as the client sees it: the category and examinee records of the current
// sign-in or administrative action, the sign-in flag, and the calls of the server functions
// that hold the exam (remote_exam_examinee.sql, remote_exam_admin.sql). The server decides everything: passwords are
// checked there and never read here, the answer keys come only after the hand-in, the points, the minutes and the score
// are counted there by its own clock.
//
// Every call opens its own connection on the chosen server and releases it before it
// returns. A failure shows RemoteErrorText (with the server's reason, when it gave one) once.
#pragma once

#include "core/KvoExamSignIn.h"
#include "core/KvoMainRecords.h"
#include "core/RemoteResults.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

class JobProgress;
namespace db {
class RemoteDb;
}

namespace KvoSqlKaoShi {

// One 考类表 row: which questions an exam draws, how many of each type, their points, the minutes.
struct ExamCategory {
    QString 考类, 单位, 选择串, 条件串, 排序串, 说明;
    int 总题数 = 60, 知识题数 = 0, 判断题数 = 10, 单选题数 = 20, 多选题数 = 15, 填空题数 = 10, 解答题数 = 5;
    float 知识题分 = 0.5f, 判断题分 = 1, 单选题分 = 1, 多选题分 = 2, 多选半分 = 0.5f, 填空题分 = 2, 解答题分 = 5;
    int 总分钟数 = 90;
};

// One 考生表 row without its password, which never leaves the server.
struct Examinee {
    QString 考试人, 姓名, 部门, 电话;
    QDateTime 设置日 = KvoMain::DateTimeNotSet();
    QDateTime 考试日 = KvoMain::DateTimeNotSet();
    QDateTime 有效日 = KvoMain::DateTimeNotSet();
    bool 考毕否 = false;
    float 百分分 = 0, 总题分 = 0;
    int 登录次数 = 0, 考试分钟 = 0, 已用分钟 = 0, 考类排名 = 0;
    int 知识题数 = 0, 知识对数 = 0, 判断题数 = 0, 判断对数 = 0, 单选题数 = 0, 单选对数 = 0;
    int 多选题数 = 0, 多选对数 = 0, 填空题数 = 0, 填空对数 = 0, 解答题数 = 0, 解答对数 = 0;
    int 总题数 = 0, 总对数 = 0;
};

extern ExamCategory CurrentExamCategory;
extern Examinee CurrentExaminee;
// The sign-in flag and the exam token, kept with their reset in their own module
// (KvoExamSignIn), under the remote state's reset.
using KvoExamSignIn::ExamSignedIn;
using KvoExamSignIn::ExamToken;
using KvoExamSignIn::ExamServer;
using KvoExamSignIn::ResetExamSignIn;

void ResetExamCategory();
void ResetExaminee();

// Field by field from the server's row (a JSON object of column names); a Null or a stored
// -1 keeps the default, as the records are loaded.
void ReadExamCategory(const QJsonObject& row, ExamCategory& out);
void ReadExaminee(const QJsonObject& row, Examinee& out);

// ---- administrators (the remote login's token) ----
// 1 loaded into CurrentExamCategory, 0 no such category, -1 failure.
int LoadExamCategory(const QString& category);
// 1 loaded into CurrentExaminee (categories and ids are unique on the server), 0 none, -1 failure.
int LoadExaminee(const QString& category, const QString& examinee);
// The questions of 总题库 that a category's filter selects ("Where (...)" or the bare
// filter); -1 on failure, also when the server cannot read the filter.
int CountRemoteQuestions(const QString& condition);
int DrawExamQuestions(const QString& examinee, const QString& category, const QString& condition, int count);
// The questions of the new set, -1 (nothing changed) on any failure.
int BuildExamineeQuestionSet(const QString& examinee, const QString& category);
bool DeleteExamineeQuestions(const QString& examinee, const QString& category);
// RemoteErrorText once, with the server's own reason when the failure gave one.
void ShowRemoteFailure(const QString& error, const QString& sqlState = QString());
// New passwords for every examinee of the category, answered once in passwords (id, password)
// for showing and printing; the number of examinees, -1 when the run broke off (its failure
// shown; the examinees written before it are in passwords, the others keep their passwords).
int RegenerateExamPasswords(const QString& category, QVector<QPair<QString, QString>>* passwords = nullptr);
// Examinees hashed in one call of a password run: some 50 bcrypt hashes take about a second on a
// quiet server and stay well within the statement and transaction bounds on a loaded one.
constexpr int kPasswordBatch = 50;
// What a password run wrote: each examinee written with its new password, in the order of 考试人;
// complete when every examinee of the category was reached, else the reason it broke off. Every
// examinee not in passwords keeps its old password, except, when lastUncertain, those of the
// batch whose answer was lost twice with its connection (they may have a password nobody knows).
struct PasswordRun {
    QVector<QPair<QString, QString>> passwords;
    bool complete = false;
    bool lastUncertain = false;
    QString error;
};
// The same with the session's token, for a worker thread: it shows nothing and touches no shared
// record; progress hears how many of the category's examinees are done. Each batch of up to
// `batch` examinees is written and committed by a call of its own on a connection to server.
PasswordRun RegenerateExamPasswords(const QString& server, const QString& token, const QString& category,
                                    JobProgress* progress, int batch = kPasswordBatch);
// Examinees whose question sets one call of a delete takes: 100 sets of 120 questions are some
// 12,000 set rows, a fraction of a second even on a loaded server.
constexpr int kClearSetsBatch = 100;
// What a delete of a category's question sets did: how many examinees, in the order of 考试人 up
// to last, had their sets deleted and their rows started afresh, and the questions deleted;
// complete when every examinee was reached, else the reason it broke off in the user's words.
// Every examinee after last keeps its set and its row, except, when lastUncertain, those of the
// batch whose answer was lost twice with its connection (their sets may be gone).
struct ClearSetsRun {
    int examinees = 0;
    QString last;
    qint64 questions = 0;
    bool complete = false;
    bool lastUncertain = false;
    QString error;
};
// Deletes every question set of the category, for a worker thread (it shows nothing): each
// batch of up to `batch` examinees is deleted and committed by a call of its own on a connection
// to server; progress hears how many of the category's examinees are done.
ClearSetsRun ClearCategorySets(const QString& server, const QString& token, const QString& category,
                               JobProgress* progress, int batch = kClearSetsBatch);
QString ScoreExaminee(const QString& examinee, const QString& category);
bool RankExamCategory(const QString& category);

// ---- the sign-in (no login) ----
bool ListExamCategories(QStringList& out);
bool ListExaminees(const QString& category, QStringList& out);
// The codes of a sign-in answer: the server's (RemoteResults::ExamCheck for the password check,
// RemoteResults::ExamSignIn for the step on its ticket) and the client's own failure.
enum SignInCode {
    kSignInFailed = -1,                                                         // failure (reason shown)
    kSignInWrongPassword = RemoteResults::ExamSignIn::WrongPassword,            // or no such examinee
    kSignInDone = RemoteResults::ExamSignIn::Done,                              // right
    kSignInLocked = RemoteResults::ExamCheck::Wait,                             // too many failures: wait seconds
    kSignInExpired = RemoteResults::ExamSignIn::Expired,                        // the category or examinee expired
    kSignInIdentityIncomplete = RemoteResults::ExamSignIn::IdentityIncomplete,  // name, department, telephone
    kSignInBusy = RemoteResults::ExamSignIn::Wait,                    // other checks of the examinee came first
    kSignInTicketRefused = RemoteResults::ExamSignIn::TicketRefused,  // the check's ticket was refused
    kSignInNoCategory = RemoteResults::ExamSignIn::NoCategory,        // the category's row is gone
};
struct SignInAnswer {
    // A SignInCode. The password is checked first (counted for the lockout), then the step runs
    // on its ticket.
    int code = -1;
    int wait = 0;
    QString 姓名, 部门, 电话;
    bool 考毕否 = false;
    int 登录次数 = 0;
};
// The identity step: with the right password, the stored identity and the stage of the exam.
SignInAnswer CheckExamIdentity(const QString& category, const QString& examinee, const QString& password);
// The sign-in: on 1 ExamToken, CurrentExaminee, CurrentExamCategory and ServerTime are loaded.
SignInAnswer SignInExaminee(const QString& category, const QString& examinee, const QString& password,
                            const QString& name, const QString& department, const QString& telephone);
// Reads the signed-in examinee and category again (the minutes by the server's clock).
bool ReloadSignedIn();

// ---- the exam (ExamToken) ----
struct ExamClock {
    bool ok = false;
    int 已用分钟 = 0;
    int 考试分钟 = 0;
    bool 考毕否 = false;
    bool forced = false;  // this tick handed the exam in: the time is used up
    QString report;       // then its report, read once the tick has committed; empty when that failed
};
// The minute tick: the server counts the minutes by its clock and hands in when they are used up.
ExamClock TickExamMinutes();
// Seals the exam for later (the unfinished minute counts); the minutes used, -1 on failure.
int SealExam();
// The hand-in, committed on the server, then (a second call: the server releases the score only
// to a transaction after the one that handed in) its report and 百分分; false, with the reason in
// error (not shown), when either did not happen. A repeated hand-in answers the report at once.
bool HandInExam(QString* report, float* percent = nullptr, QString* error = nullptr);
// The report of a handed-in exam; empty on failure (shown unless show is false).
QString ExamReport(bool show = true);

// The server's reason in a failure text, in the user's words (KvoSqlKu::ServerErrorText).
QString ServerReason(const QString& error);

}  // namespace KvoSqlKaoShi
