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

void TogglePaperChoices(QListWidget* list, Background::LatestRead& read) {
    if (list->isVisible()) {
        list->hide();
        read.drop();
        return;
    }
    list->clear();
    list->raise();
    list->show();
    // On a large bank the papers take a while to read: the list opens at once and fills (with
    // PaperList, which a pick reads) when they come, if it is still open.
    read.start(
        list, [](db::LocalDb& db) { return KvoPaperStore::ChoiceRows(db); },
        [](const QString& why) { return db::Rows::failure(why); },
        [list](const db::Rows& rows) {
            if (!list->isVisible()) return;  // closed meanwhile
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
