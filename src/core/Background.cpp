#include "core/Background.h"

#include <QThreadPool>

namespace Background {

QThreadPool& Pool() {
    static QThreadPool pool;
    return pool;
}

}  // namespace Background
