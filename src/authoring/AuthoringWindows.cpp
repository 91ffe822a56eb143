#include "authoring/AuthoringWindows.h"

#include "authoring/FrmShiJuanEdit.h"
#include "authoring/FrmTianJia.h"
#include "widgets/WindowRegistry.h"

void RegisterAuthoringWindows() {
    WindowRegistry::Register(QStringLiteral("FrmTianJia"), FrmTianJia::ShowModal);
    WindowRegistry::Register(QStringLiteral("FrmShiJuanEdit"), FrmShiJuanEdit::ShowModal);
}
