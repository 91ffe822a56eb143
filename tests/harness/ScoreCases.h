// The shared table of scoring cases (tests/data/score_cases.tsv): read by the tests of the
// program's scoring and of the server's.
#pragma once

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <vector>

namespace {

// line is the row's line in the file, counting comment and blank lines, so a failing case can name
// the row it came from.
struct ScoreCase {
    int line = 0;
    int type = 0;
    QString key, given;
    float full = 0, perOption = 0, points = 0;
    bool right = false;
    QString name;
};

// Strips one pair of enclosing double quotes, so a lone quote stays as it is and a pair of quotes
// gives an empty text.
inline QString field(const QString& f) {
    if (f.size() >= 2 && f.startsWith(QLatin1Char('"')) && f.endsWith(QLatin1Char('"'))) return f.mid(1, f.size() - 2);
    return f;
}

// Lines starting with # and blank lines are skipped, and the first remaining line is taken as the
// header. A row without exactly eight tab-separated fields fails the test and is left out, and an
// unreadable file gives no cases.
inline std::vector<ScoreCase> readCases() {
    std::vector<ScoreCase> cases;
    QFile file(QStringLiteral(ZORVIK_SOURCE_DIR "/tests/data/score_cases.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return cases;
    QTextStream in(&file);
    int line = 0;
    bool header = true;
    while (!in.atEnd()) {
        const QString text = in.readLine();
        ++line;
        if (text.startsWith(QLatin1Char('#')) || text.trimmed().isEmpty()) continue;
        if (header) {
            header = false;
            continue;
        }
        const QStringList f = text.split(QLatin1Char('\t'));
        if (f.size() != 8) {
            ADD_FAILURE() << "line " << line << " has " << f.size() << " fields";
            continue;
        }
        ScoreCase c;
        c.line = line;
        c.type = f[0].toInt();
        c.key = field(f[1]);
        c.given = field(f[2]);
        c.full = f[3].toFloat();
        c.perOption = f[4].toFloat();
        c.points = f[5].toFloat();
        // Only the exact text 1 counts as right. Numbers that do not parse read as 0.
        c.right = f[6] == QLatin1String("1");
        c.name = f[7];
        cases.push_back(c);
    }
    return cases;
}

}  // namespace
