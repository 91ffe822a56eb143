#include "exams/ExamWindows.h"

#include "exams/FrmKaoShi.h"
#include "exams/FrmKsDengLu.h"
#include "exams/FrmKsKaoSheng.h"
#include "exams/FrmKsLeibie.h"
#include "widgets/WindowRegistry.h"

void RegisterExamWindows() {
    WindowRegistry::Register(QStringLiteral("FrmKaoShi"), [](QWidget* parent) { FrmKaoShi::Run(parent); });
    WindowRegistry::Register(QStringLiteral("FrmKsDengLu"), [](QWidget* parent) { FrmKsDengLu::Run(parent); });
    WindowRegistry::Register(QStringLiteral("FrmKsLeibie"), [](QWidget* parent) { FrmKsLeibie::Run(parent); });
    WindowRegistry::Register(QStringLiteral("FrmKsKaoSheng"), [](QWidget* parent) { FrmKsKaoSheng::Run(parent); });
}
