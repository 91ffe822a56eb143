/*
 * Binds each of the four exam window names to a factory that runs that window modally over the
 * given parent, so the window registry can open any of them by name.
 */
#include "exams/ExamWindows.h"

#include "exams/FrmKaoShi.h"
#include "exams/FrmKsDengLu.h"
#include "exams/FrmKsKaoSheng.h"
#include "exams/FrmKsLeibie.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowNames.h"

void RegisterExamWindows() {
    WindowRegistry::Register(WindowName::FrmKaoShi, [](QWidget* parent) { FrmKaoShi::Run(parent); });
    WindowRegistry::Register(WindowName::FrmKsDengLu, [](QWidget* parent) { FrmKsDengLu::Run(parent); });
    WindowRegistry::Register(WindowName::FrmKsLeibie, [](QWidget* parent) { FrmKsLeibie::Run(parent); });
    WindowRegistry::Register(WindowName::FrmKsKaoSheng, [](QWidget* parent) { FrmKsKaoSheng::Run(parent); });
}
