// libFuzzer target of the question file reader. Any bytes must decode (or be refused), split
// and parse without a crash, within the reader's limits, keeping the promises that
// ImportChecks lists. A broken rule aborts, so libFuzzer keeps the input.
#include "ImportChecks.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const char* broken = ImportChecks::brokenRule(bytes)) {
        std::fprintf(stderr, "broken: %s\n", broken);
        std::abort();
    }
    return 0;
}
