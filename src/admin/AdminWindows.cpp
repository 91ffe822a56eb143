/*
 * Binds each administrator window's name in WindowRegistry to a function that builds that window
 * on the given parent and runs it modally.
 */
#include "admin/AdminWindows.h"

#include "admin/FrmGeShi.h"
#include "admin/FrmKvoSQL.h"
#include "admin/FrmSuoJian.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowNames.h"

namespace {
template <typename Window>
void showModal(QWidget* parent) {
    // The window lives on this stack frame, so it is destroyed as soon as exec returns.
    Window window(parent);
    window.exec();
}
}  // namespace

void RegisterAdminWindows() {
    WindowRegistry::Register(WindowName::FrmGeShi, showModal<FrmGeShi>);
    WindowRegistry::Register(WindowName::FrmKvoSQL, showModal<FrmKvoSQL>);
    WindowRegistry::Register(WindowName::FrmSuoJian, showModal<FrmSuoJian>);
}
