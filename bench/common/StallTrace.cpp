/*
 * Finds where the window's thread stops turning its event loop, when ZORVIK_BENCH_STALL_TRACE
 * gives a positive threshold in ms. A 1 ms timer on that thread stamps each turn, and a watcher
 * thread polls every 2 ms. Once the last turn is older than the threshold, the watcher opens a
 * stall record, notes the thread's scheduler times and state letters, and sends SIGPROF so the
 * handler stores a backtrace. The destructor stops the watcher and prints each stall with its
 * samples grouped by stack.
 */
#include "StallTrace.h"

#include <QByteArray>
#include <QTimer>

#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace bench {

namespace {

constexpr int kFrames = 48;
// Slots are never reused: after 8192 samples, g_next keeps counting but later signals store
// nothing.
constexpr int kSlots = 8192;

struct Sample {
    qint64 atNs = 0;
    int frames = 0;
    void* pc[kFrames];
};

Sample g_samples[kSlots];
std::atomic<int> g_next{0};

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Runs on the window's thread, sent there by the watcher. fetch_add gives each signal its own
// slot.
void onSample(int) {
    const int i = g_next.fetch_add(1);
    if (i >= kSlots) return;
    Sample& s = g_samples[i];
    s.atNs = nowNs();
    s.frames = backtrace(s.pc, kFrames);
}

// The thread's time on a processor and spent waiting for one so far (ns), from the kernel's
// schedstat.
struct SchedTimes {
    qint64 onCpu = 0, waited = 0;
};
// schedstat's first two numbers are the ns spent on a processor and the ns spent waiting in the
// run queue; an unreadable file leaves both 0.
SchedTimes schedTimes(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    SchedTimes t;
    in >> t.onCpu >> t.waited;
    return t;
}

// The command name in parentheses may itself hold ')', so the state letter is taken two characters
// past the last one. Returns '?' when the line is too short.
char threadState(pid_t tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(in, line);
    const auto close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

}  // namespace

struct StallTrace::State {
    int thresholdMs = 0;
    pid_t tid = 0;
    pthread_t thread{};
    QTimer turn;
    std::atomic<qint64> lastTurnNs{0};
    qint64 longestNs = 0;  // the longest gap between two turns (window's thread only)
    std::atomic<bool> stopping{false};
    std::thread watcher;

    struct Stall {
        qint64 fromNs = 0, toNs = 0;
        SchedTimes from, to;
        std::string states;
    };
    std::vector<Stall> stalls;

    void watch() {
        // The watch itself is raised where the system allows it (it only reads), so that a loaded
        // machine does not blur when it looks.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), -10);
        std::vector<std::pair<qint64, SchedTimes>> delays;  // (time, scheduler times), the last few
        qint64 current = -1;
        qint64 lastSignal = 0;
        while (!stopping.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const qint64 now = nowNs(), last = lastTurnNs.load();
            const SchedTimes delay = schedTimes(tid);
            delays.emplace_back(now, delay);
            if (delays.size() > 200) delays.erase(delays.begin());
            // A turn came within the threshold, so any open stall ends at that turn.
            if (now - last < qint64(thresholdMs) * 1000000) {
                if (current >= 0 && stalls.back().toNs == 0) {
                    stalls.back().toNs = last;
                    stalls.back().to = delay;
                }
                current = -1;
                continue;
            }
            // A new stall starts at the last turn. Its starting scheduler times are the latest
            // reading taken at or before that turn, from the last 200 polls (about 400 ms).
            if (current != last) {
                current = last;
                Stall s;
                s.fromNs = last;
                s.from = delays.front().second;
                for (const auto& [t, d] : delays)
                    if (t <= last) s.from = d;
                stalls.push_back(s);
            }
            stalls.back().states += threadState(tid);
            // At most one sample every 5 ms, so a 100 ms stall collects some 15 to 20 backtraces.
            if (now - lastSignal >= 5000000) {
                lastSignal = now;
                pthread_kill(thread, SIGPROF);
            }
        }
    }

    void print() {
        // Each watch's longest stall as it ends, so that a run cut short still shows its figures.
        std::fprintf(stderr, "watch ended: longest stall %.1f ms, %zu over %d ms\n",
                     std::max(longestNs, nowNs() - lastTurnNs.load()) / 1e6, stalls.size(), thresholdMs);
        const int n = std::min(g_next.load(), kSlots);
        for (const Stall& s : stalls) {
            // A stall still open when the watch ends runs up to now.
            const qint64 to = s.toNs ? s.toNs : nowNs();
            std::fprintf(stderr, "stall %.1f ms, waited for a processor %.1f ms, on a processor %.1f ms, states %s\n",
                         (to - s.fromNs) / 1e6, (s.to.waited - s.from.waited) / 1e6,
                         (s.to.onCpu - s.from.onCpu) / 1e6, s.states.c_str());
            std::map<std::vector<void*>, int> stacks;
            for (int i = 0; i < n; ++i)
                if (g_samples[i].atNs >= s.fromNs && g_samples[i].atNs <= to)
                    ++stacks[std::vector<void*>(g_samples[i].pc + 2, g_samples[i].pc + g_samples[i].frames)];
            for (const auto& [pcs, count] : stacks) {
                std::fprintf(stderr, "  %d sample(s):\n", count);
                char** names = backtrace_symbols(pcs.data(), static_cast<int>(pcs.size()));
                for (std::size_t k = 0; k < pcs.size() && names; ++k) std::fprintf(stderr, "    %s\n", names[k]);
                std::free(names);
            }
        }
        std::fflush(stderr);
    }
};

// Must be made on the window's thread: the thread id, pthread handle and timer all come from the
// calling thread.
StallTrace::StallTrace() {
    const int ms = qEnvironmentVariableIntValue("ZORVIK_BENCH_STALL_TRACE");
    if (ms <= 0) return;
    m_state = std::make_unique<State>();
    State& s = *m_state;
    s.thresholdMs = ms;
    s.tid = static_cast<pid_t>(syscall(SYS_gettid));
    s.thread = pthread_self();
    void* warm[4];
    backtrace(warm, 4);  // loads what backtrace needs outside the signal handler
    struct sigaction sa {};
    sa.sa_handler = onSample;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGPROF, &sa, nullptr);
    // Starts the sample array afresh for this watch.
    g_next = 0;
    s.lastTurnNs = nowNs();
    s.turn.setTimerType(Qt::PreciseTimer);
    s.turn.setInterval(1);
    QObject::connect(&s.turn, &QTimer::timeout, [&s] {
        const qint64 now = nowNs();
        s.longestNs = std::max(s.longestNs, now - s.lastTurnNs.load());
        s.lastTurnNs = now;
    });
    s.turn.start();
    s.watcher = std::thread([&s] { s.watch(); });
}

StallTrace::~StallTrace() {
    if (!m_state) return;
    // The watcher is joined before stalls is read, since only the watcher writes it.
    m_state->stopping = true;
    m_state->watcher.join();
    m_state->turn.stop();
    m_state->print();
}

}  // namespace bench
