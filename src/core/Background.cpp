#include "core/Background.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace Background {

QThreadPool& Pool() {
    static QThreadPool pool;
    // The works still running when the program ends finish while the application is taken down,
    // before the program's static values go: a work must never use one after its end (the pool
    // itself would wait for them only once it goes, after values made later than it).
    static const bool drainedAtExit = [] {
        qAddPostRoutine([] { pool.waitForDone(); });
        return true;
    }();
    Q_UNUSED(drainedAtExit);
    return pool;
}

}  // namespace Background
