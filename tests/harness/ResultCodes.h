// The shared table of the server's result codes (tests/data/result_codes.tsv): read by the test
// of the program's enums and by the tests that drive the server to each code.
#pragma once

#include <QFile>
#include <QMap>
#include <QPair>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

// (call, name) -> value; empty when the file cannot be read.
inline QMap<QPair<QString, QString>, int> readResultCodes() {
    QMap<QPair<QString, QString>, int> codes;
    QFile file(QStringLiteral(ZORVIK_SOURCE_DIR "/tests/data/result_codes.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return codes;
    QTextStream in(&file);
    bool header = true;
    for (int line = 1; !in.atEnd(); ++line) {
        const QString text = in.readLine();
        if (text.startsWith(QLatin1Char('#')) || text.trimmed().isEmpty()) continue;
        if (header) {
            header = false;
            continue;
        }
        const QStringList f = text.split(QLatin1Char('\t'));
        bool number = false;
        const int value = f.size() == 3 ? f[2].toInt(&number) : 0;
        if (!number) {
            ADD_FAILURE() << "result_codes.tsv line " << line << ": " << text.toStdString();
            continue;
        }
        if (codes.contains({f[0], f[1]})) ADD_FAILURE() << "result_codes.tsv line " << line << " repeats its name";
        codes.insert({f[0], f[1]}, value);
    }
    return codes;
}

// The value of one code; a failure (and -100) when the table lacks it.
inline int resultCode(const char* call, const char* name) {
    static const QMap<QPair<QString, QString>, int> codes = readResultCodes();
    const auto it = codes.constFind({QString::fromUtf8(call), QString::fromUtf8(name)});
    if (it == codes.constEnd()) {
        ADD_FAILURE() << "result_codes.tsv has no " << call << " " << name;
        return -100;
    }
    return *it;
}

}  // namespace
