#include "home/PaperChoices.h"

#include "core/KvoLocal.h"
#include "core/KvoStudyRange.h"

#include <QListWidget>

void TogglePaperChoices(QListWidget* list, KvoStudyRange::PaperChooser& papers) {
    if (list->isVisible()) {
        list->hide();
        papers.drop();
        return;
    }
    list->clear();
    list->raise();
    list->show();
    // On a large bank the papers take a while to read: the list opens at once and fills (with
    // PaperList, which a pick reads) when they come, if it is still open.
    papers.read(list, [list](const KvoLocal::PaperListTable& table) {
        if (!list->isVisible()) return;  // closed meanwhile
        KvoLocal::PaperList = table;
        list->addItems(KvoStudyRange::PaperChoices(KvoLocal::PaperList));
    });
}
