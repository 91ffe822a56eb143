// Where the window's thread is while its loop does not turn: with ZORVIK_BENCH_STALL_TRACE=ms
// set, a watching thread samples the window's thread's stack every few milliseconds once its
// loop has not turned for that long, and at the end of the watch prints, for every such stall,
// its length, how much of it the thread waited for a processor (the kernel's run delay) and ran on
// one, and the stacks seen. Without the setting it does nothing. For finding a stall, not for figures:
// the sampling itself costs the thread a little.
#pragma once

#include <memory>

namespace bench {

class StallTrace {
public:
    StallTrace();  // on the window's thread
    ~StallTrace();
    StallTrace(const StallTrace&) = delete;
    StallTrace& operator=(const StallTrace&) = delete;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace bench
