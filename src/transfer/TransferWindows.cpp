/*
 * Registers FrmDaoRuChu: each open builds the window over the given parent and runs exec.
 */
#include "transfer/TransferWindows.h"

#include "transfer/FrmDaoRuChu.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowNames.h"

void RegisterTransferWindows() {
    WindowRegistry::Register(WindowName::FrmDaoRuChu, [](QWidget* parent) {
        FrmDaoRuChu window(parent);
        window.exec();
    });
}
