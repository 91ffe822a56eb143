// The doors between windows. A window opens another by its name (FrmKuanPing, FrmSetKS,
// FrmKaoShi ...); the program registers each window once it exists, so a door to a window
// that is not built yet can show itself disabled instead of failing.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace WindowRegistry {

// Shows the window modally over parent and returns when it has closed.
using Opener = std::function<void(QWidget* parent)>;

void Register(const QString& name, Opener opener);
void Unregister(const QString& name);
bool IsAvailable(const QString& name);
// False, without showing anything, when no window of that name is registered.
bool Open(const QString& name, QWidget* parent);
// The windows opened through Open so far (a caller learns whether a window it opened opened
// others).
int OpenedCount();

// The tooltip of a door whose window is not there yet.
inline const QString NotAvailableTip = QStringLiteral("尚未提供");

}  // namespace WindowRegistry
