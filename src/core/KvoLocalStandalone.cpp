/*
 * Counts the stand-alone user's papers and questions on the pool through Background::Read. The
 * counts go either to done on context's thread or to take. A click calls take, which uses an
 * answer that has come and not yet been given, and otherwise counts again on its own thread.
 */
#include "core/KvoLocalStandalone.h"

#include "core/BackgroundRead.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"

#include <utility>

namespace KvoLocal {

StandaloneCount::StandaloneCount() : m_read(std::make_unique<Background::Read<StandaloneItems>>()) {}

StandaloneCount::~StandaloneCount() = default;

void StandaloneCount::count(QObject* context, std::function<void(const StandaloneItems&)> done) {
    m_read->whenReady(context, std::move(done));
    m_read->start(
        [](db::LocalDb& db) {
            return StandaloneItems{KvoPaperStore::CountOwnedBy(db, KvoMain::StandaloneUserId),
                                   KvoQuestionStore::CountOwnedBy(db, KvoMain::StandaloneUserId)};
        },
        [](const QString&) { return StandaloneItems{}; });
}

StandaloneItems StandaloneCount::take() {
    if (std::optional<StandaloneItems> taken = m_read->take()) return *taken;
    return {CountUserPapers(KvoMain::StandaloneUserId), CountUserQuestions(KvoMain::StandaloneUserId)};
}

bool StandaloneCount::pending() const { return m_read->pending(); }

}  // namespace KvoLocal
