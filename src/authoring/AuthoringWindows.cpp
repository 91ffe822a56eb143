/*
 * Registers the authoring windows' show functions by name with the window registry, so other
 * windows open them.
 */
#include "authoring/AuthoringWindows.h"

#include "authoring/FrmShiJuanEdit.h"
#include "authoring/FrmTianJia.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowNames.h"

void RegisterAuthoringWindows() {
    WindowRegistry::Register(WindowName::FrmTianJia, FrmTianJia::ShowModal);
    WindowRegistry::Register(WindowName::FrmShiJuanEdit, FrmShiJuanEdit::ShowModal);
}
