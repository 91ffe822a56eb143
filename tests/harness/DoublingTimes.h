// Guards against work that grows faster than its input without bounding any time: the best of
// several timings of the work on n and on factor * n, taken in turn. Doubling linear work
// doubles the time, quadratic work quadruples it; tests require no more than three times a
// doubling (with a factor of 4, two doublings: no more than nine times, where quadratic work
// takes sixteen, so that a timing slowed by half again cannot decide the check). The timings are
// of the processor time of the calling thread, which a busy machine hardly changes (waiting
// for a processor is not counted), not of the wall clock. Two things a busy machine still
// changes are kept out: fresh pages from the kernel (freed memory stays in the heap, so only the
// first repetition pays for it) and a sibling core slowing one timing (five repetitions each,
// taken in turn, and the best of each kept); timeDoublingWithin also takes a whole round again
// when it is over the limit.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>

// Processor seconds the calling thread has used so far.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct DoublingTimes {
    double once = std::numeric_limits<double>::max();   // best seconds at n
    double twice = std::numeric_limits<double>::max();  // best seconds at factor * n
    double ratio() const { return once > 0 ? twice / once : 0; }
};

// run(size) does the work once on `size` and answers the processor seconds it measured itself
// (with threadCpuSeconds, so that what it prepares and checks stays outside).
inline DoublingTimes timeDoubling(int n, const std::function<double(int)>& run, int repetitions = 5, int factor = 2) {
    static const bool heapKept = [] {
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        return true;
    }();
    (void)heapKept;
    DoublingTimes best;
    for (int i = 0; i < repetitions; ++i) {
        best.once = std::min(best.once, run(n));
        best.twice = std::min(best.twice, run(factor * n));
    }
    return best;
}

// timeDoubling, taken again while the ratio is above `limit` (at most `rounds` times in all),
// keeping the best timing of each size. A busy machine can slow one size through a whole round
// (programs running beside it that fill the caches its larger input needs); work that grows
// faster than its input is above the limit in every round.
inline DoublingTimes timeDoublingWithin(double limit, int n, const std::function<double(int)>& run, int repetitions = 5,
                                        int factor = 2, int rounds = 3) {
    DoublingTimes best = timeDoubling(n, run, repetitions, factor);
    for (int round = 1; round < rounds && best.ratio() > limit; ++round) {
        const DoublingTimes again = timeDoubling(n, run, repetitions, factor);
        best.once = std::min(best.once, again.once);
        best.twice = std::min(best.twice, again.twice);
    }
    return best;
}
