// The remote exam's sign-in as the program holds it: the flag and the exam token of the
// signed-in examinee, and their reset. Its own module, under both the remote state
// (KvoSqlKu, whose reset clears it) and the exam's calls (KvoSqlKaoShi, which names these
// values as its own).
#pragma once

#include <QString>

namespace KvoExamSignIn {

extern bool ExamSignedIn;
// The exam token of the signed-in examinee; empty when none.
extern QString ExamToken;
// The server the examinee signed in on: the connection text the exam's calls go to.
extern QString ExamServer;

// What a call of the running exam takes: the server and the token, as one value.
struct ExamSession {
    QString server;
    QString token;
};
// ExamServer and ExamToken.
ExamSession CurrentExam();

// ExamSignedIn False, no exam token and no server held.
void ResetExamSignIn();

}  // namespace KvoExamSignIn
