#include "exams/ExamWindows.h"

#include "exams/FrmKaoShi.h"
#include "widgets/WindowRegistry.h"

void RegisterExamWindows() {
    WindowRegistry::Register(QStringLiteral("FrmKaoShi"), [](QWidget* parent) { FrmKaoShi::Run(parent); });
}
