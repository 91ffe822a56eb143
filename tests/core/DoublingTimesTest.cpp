// The doubling check of the growth tests: a round that the machine slowed for one size is taken
// again, and work that grows too fast stays over the limit in every round. The timings here are
// scripted, so that the check itself is tested without timing anything.
#include "DoublingTimes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(DoublingTimesTest, ASlowedRoundIsTakenAgainAndFastGrowthFailsEveryRound) {
    const struct {
        const char* what;
        std::vector<double> twiceByRound;  // seconds at 2n in each round (n takes 1 s)
        int rounds;                        // rounds expected
        double ratio;                      // the ratio answered
    } cases[] = {
        {"linear", {2.0, 2.0, 2.0}, 1, 2.0},
        {"slowed in the first round only", {3.5, 2.1, 2.0}, 2, 2.1},
        {"slowed in two rounds", {3.5, 3.4, 2.2}, 3, 2.2},
        {"quadratic", {4.0, 4.0, 4.0}, 3, 4.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        const auto run = [&](int size) {
            const int round = calls++ / 10;  // five repetitions of each size a round
            return size == 100 ? 1.0 : c.twiceByRound.at(size_t(round));
        };
        const DoublingTimes t = timeDoublingWithin(3.0, 100, run);
        EXPECT_EQ(calls, 10 * c.rounds);
        EXPECT_DOUBLE_EQ(t.ratio(), c.ratio);
    }
}

}  // namespace
