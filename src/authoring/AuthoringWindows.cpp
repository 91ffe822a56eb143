#include "authoring/AuthoringWindows.h"

#include "authoring/FrmTianJia.h"
#include "widgets/WindowRegistry.h"

void RegisterAuthoringWindows() {
    WindowRegistry::Register(QStringLiteral("FrmTianJia"), FrmTianJia::ShowModal);
}
