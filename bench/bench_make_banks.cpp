// Makes the question banks the benchmarks use and keeps them in the cache folder
// (ZORVIK_BENCH_BANKS, by default build/bench-banks): 10,000, 100,000 and 1,000,000 questions
// with 2 KB question texts, 100 questions to a paper, in real SQLCipher files made from the
// program's schema. A bank already there is left as it is.
// Run: bench_make_banks [questions ...]   (default: 10000 100000 1000000)
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i) sizes << std::atoi(argv[i]);
    if (sizes.isEmpty())
        for (const int64_t n : bench::kBankSizes) sizes << int(n);
    int failed = 0;
    for (const int n : sizes) {
        const bench::Bank& bank = bench::bankOf(n);
        // A bank made is kept in the cache folder (wherever that is, a temporary folder too).
        const QString root = QDir(bench::Bank::cacheRoot()).absolutePath();
        if (!bank.ok() || root.isEmpty() || !QDir(bank.folder()).absolutePath().startsWith(root + QLatin1Char('/'))) {
            std::fprintf(stderr, "%d questions: %s\n", n,
                         qPrintable(bank.ok() ? QStringLiteral("no cache folder to keep it in") : bank.error()));
            ++failed;
            continue;
        }
        std::printf("%d questions: %s\n", n, qPrintable(bank.databaseFile()));
    }
    return failed == 0 ? 0 : 1;
}
