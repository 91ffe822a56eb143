#include "core/KvoExamSignIn.h"

namespace KvoExamSignIn {

bool ExamSignedIn = false;
QString ExamToken;

void ResetExamSignIn() {
    ExamSignedIn = false;
    ExamToken.clear();
}

}  // namespace KvoExamSignIn
