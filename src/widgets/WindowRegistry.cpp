#include "widgets/WindowRegistry.h"

#include <QHash>

namespace WindowRegistry {

namespace {
QHash<QString, Opener>& openers() {
    static QHash<QString, Opener> map;
    return map;
}
int opened = 0;
}  // namespace

void Register(const QString& name, Opener opener) { openers().insert(name, std::move(opener)); }
void Unregister(const QString& name) { openers().remove(name); }
bool IsAvailable(const QString& name) { return openers().contains(name); }
int OpenedCount() { return opened; }

bool Open(const QString& name, QWidget* parent) {
    const auto it = openers().constFind(name);
    if (it == openers().constEnd() || !it.value()) return false;
    // A copy: the window may register or unregister others while it is shown.
    const Opener opener = it.value();
    ++opened;
    opener(parent);
    return true;
}

}  // namespace WindowRegistry
