#include "study/StudyWindows.h"

#include "study/FrmKuanPing.h"
#include "widgets/WindowRegistry.h"

void RegisterStudyWindows() {
    WindowRegistry::Register(QStringLiteral("FrmKuanPing"), [](QWidget* parent) { FrmKuanPing::Run(parent); });
}
