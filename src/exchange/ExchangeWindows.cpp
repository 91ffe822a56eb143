/*
 * Registers each exchange window under its class name. Opening one by name builds it as a child of
 * the given parent and runs it modally until it closes.
 */
#include "exchange/ExchangeWindows.h"

#include "exchange/FrmCnnLocal.h"
#include "exchange/FrmFar.h"
#include "exchange/FrmShiJuanUp.h"
#include "exchange/FrmXiaZaiSJ.h"
#include "exchange/FrmYcUser1.h"
#include "exchange/FrmYcUserMM.h"
#include "exchange/FrmYcZhuCe.h"
#include "widgets/WindowRegistry.h"

namespace {
// Each opening makes a fresh window on the stack, so no state carries over between openings, and
// the window is destroyed as soon as exec returns.
template <typename Window>
void registerWindow(const char* name) {
    WindowRegistry::Register(QString::fromLatin1(name), [](QWidget* parent) {
        Window window(parent);
        window.exec();
    });
}
}  // namespace

void RegisterExchangeWindows() {
    registerWindow<FrmYcZhuCe>("FrmYcZhuCe");
    registerWindow<FrmYcUser1>("FrmYcUser1");
    registerWindow<FrmYcUserMM>("FrmYcUserMM");
    registerWindow<FrmCnnLocal>("FrmCnnLocal");
    registerWindow<FrmFar>("FrmFar");
    registerWindow<FrmShiJuanUp>("FrmShiJuanUp");
    registerWindow<FrmXiaZaiSJ>("FrmXiaZaiSJ");
}
