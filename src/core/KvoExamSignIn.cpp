/*
 * Keeps the exam sign-in as three globals; CurrentExam copies server and token, and
 * ResetExamSignIn clears all three.
 */
#include "core/KvoExamSignIn.h"

namespace KvoExamSignIn {

bool ExamSignedIn = false;
QString ExamToken;
QString ExamServer;

ExamSession CurrentExam() { return {ExamServer, ExamToken}; }

void ResetExamSignIn() {
    ExamSignedIn = false;
    ExamToken.clear();
    ExamServer.clear();
}

}  // namespace KvoExamSignIn
