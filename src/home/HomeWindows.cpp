#include "home/HomeWindows.h"

#include "core/Background.h"
#include "core/BackgroundConnection.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/db/LocalDb.h"
#include "core/KvoStudyRange.h"
#include "home/FrmHelp.h"
#include "home/FrmSetKS.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowNames.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QWidget>

void RegisterHomeWindows() {
    WindowRegistry::Register(WindowName::FrmHelp, [](QWidget* parent) {
        FrmHelp window(parent);
        window.exec();
    });
    WindowRegistry::Register(WindowName::FrmSetKS, FrmSetKS::ShowModal);
}

namespace {
// The list's property that numbers its openings.
constexpr char kChoicesAsked[] = "zvChoicesAsked";
}  // namespace

void TogglePaperChoices(QListWidget* list) {
    if (list->isVisible()) {
        list->hide();
        return;
    }
    list->clear();
    list->raise();
    list->show();
    // On a large bank the papers take a while to read: the list opens at once and fills (with
    // PaperList, which a pick reads) when they come; only for its last opening, while it is open.
    const int number = list->property(kChoicesAsked).toInt() + 1;
    list->setProperty(kChoicesAsked, number);
    auto connection = std::make_shared<Background::LocalConnection>();
    Background::InBackground(
        list,
        [connection] {
            return connection->with([](db::LocalDb& db) { return KvoPaperStore::ChoiceRows(db); },
                                    [&] { return db::Rows::failure(connection->error()); });
        },
        [list, number](const db::Rows& rows) {
            if (list->property(kChoicesAsked).toInt() != number || !list->isVisible()) return;
            KvoLocal::PaperList = KvoLocal::PaperListOf(rows);
            list->addItems(KvoStudyRange::PaperChoices(KvoLocal::PaperList));
        });
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    if (key->isAutoRepeat()) return true;
    // One help window at a time: F1 inside it does nothing more.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == WindowName::FrmHelp && w->isVisible()) return true;
    QWidget* window = QApplication::activeWindow();
    if (!window) window = static_cast<QWidget*>(watched)->window();
    return WindowRegistry::Open(WindowName::FrmHelp, window);
}
