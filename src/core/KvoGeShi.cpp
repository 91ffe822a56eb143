/*
 * DefaultScores holds zeros until LoadDefaultScores fills it; GetDefaultSeconds needs no setup and
 * gives 90 seconds to any code outside the named bands.
 */
#include "core/KvoGeShi.h"

namespace KvoGeShi {

std::array<float, 16> DefaultScores{};

bool LoadDefaultScores() {
    for (int t = 0; t < 16; ++t) {
        // 2 is the fallback, which leaves types 8 to 14 at 2.
        float s = 2.0f;
        if (t == Knowledge)
            s = 0.5f;
        else if (t <= SingleOfFourPictureStudy)
            s = 1.0f;
        else if (t == WorkedProblem)
            s = 5.0f;
        DefaultScores[static_cast<std::size_t>(t)] = s;
    }
    return true;
}

int GetDefaultSeconds(int type) {
    if (type == Knowledge) return 120;
    if (type >= TrueFalse && type <= SingleOfFourPictureStudy) return 60;
    if (type == WorkedProblem) return 180;
    return 90;
}

}  // namespace KvoGeShi
