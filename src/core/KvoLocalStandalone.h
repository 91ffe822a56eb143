// The stand-alone user's papers and questions, which the hand-over gives to a registered user:
// counted on the program's pool on a connection of its own once the paper editor is painted (on a
// large bank they may be a million questions), the hand-over's button following when they come.
// The hand-over's click takes them here, which counts them on the spot when they are not in.
#pragma once

#include <functional>
#include <memory>

class QObject;
namespace Background {
template <typename Result>
class Read;
}

namespace KvoLocal {

// The stand-alone user's rows; -1 where the count failed.
struct StandaloneItems {
    int papers = -1;
    int questions = -1;
};

class StandaloneCount {
public:
    StandaloneCount();
    ~StandaloneCount();  // a count on its way is stopped and answers no one

    // Starts the count on the pool, whose answer goes to done on context's thread while context
    // lives; a count still on its way is stopped and never answered.
    void count(QObject* context, std::function<void(const StandaloneItems&)> done);
    bool pending() const;
    // For a click that needs the counts now: the count's answer when it has come and not been
    // given yet, otherwise the counts taken on the caller's thread (the count on its way stopped).
    StandaloneItems take();

private:
    std::unique_ptr<Background::Read<StandaloneItems>> m_read;
};

}  // namespace KvoLocal
