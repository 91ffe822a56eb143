#include "home/PaperChoices.h"

#include "core/BackgroundConnection.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoStudyRange.h"
#include "core/db/LocalDb.h"

#include <QListWidget>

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
