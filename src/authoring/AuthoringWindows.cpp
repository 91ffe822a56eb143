#include "authoring/AuthoringWindows.h"

#include "authoring/FrmShiJuanEdit.h"
#include "widgets/WindowRegistry.h"

void RegisterAuthoringWindows() {
    WindowRegistry::Register(QStringLiteral("FrmShiJuanEdit"), FrmShiJuanEdit::ShowModal);
}
