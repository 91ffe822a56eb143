#include "core/KvoSqlKaoShi.h"

namespace KvoSqlKaoShi {

ExamineeRecord CurrentExaminee;
QString CurrentExamCategory;
bool ExamSignedIn = false;

void ResetExaminee() { CurrentExaminee = ExamineeRecord(); }

}  // namespace KvoSqlKaoShi
