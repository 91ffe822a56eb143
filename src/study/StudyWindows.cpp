/*
 * Registers the study view's window name, so opening it through the registry calls
 * FrmKuanPing::Run.
 */
#include "study/StudyWindows.h"

#include "study/FrmKuanPing.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowNames.h"

void RegisterStudyWindows() {
    WindowRegistry::Register(WindowName::FrmKuanPing, [](QWidget* parent) { FrmKuanPing::Run(parent); });
}
