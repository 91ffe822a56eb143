#include "transfer/TransferWindows.h"

#include "transfer/FrmDaoRuChu.h"
#include "widgets/WindowRegistry.h"

void RegisterTransferWindows() {
    WindowRegistry::Register(QStringLiteral("FrmDaoRuChu"), [](QWidget* parent) {
        FrmDaoRuChu window(parent);
        window.exec();
    });
}
