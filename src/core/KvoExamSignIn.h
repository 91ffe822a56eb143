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

// ExamSignedIn False and no exam token held.
void ResetExamSignIn();

}  // namespace KvoExamSignIn
