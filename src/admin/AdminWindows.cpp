#include "admin/AdminWindows.h"

#include "admin/FrmGeShi.h"
#include "admin/FrmKvoSQL.h"
#include "admin/FrmSuoJian.h"
#include "widgets/WindowRegistry.h"

namespace {
template <typename Window>
void showModal(QWidget* parent) {
    Window window(parent);
    window.exec();
}
}  // namespace

void RegisterAdminWindows() {
    WindowRegistry::Register(QStringLiteral("FrmGeShi"), showModal<FrmGeShi>);
    WindowRegistry::Register(QStringLiteral("FrmKvoSQL"), showModal<FrmKvoSQL>);
    WindowRegistry::Register(QStringLiteral("FrmSuoJian"), showModal<FrmSuoJian>);
}
