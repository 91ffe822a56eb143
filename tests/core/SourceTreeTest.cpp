// The layers of src/, read from the tree itself: each folder includes only the folders below
// it. The build already refuses a header of a folder the library does not link; this test
// keeps the table of who may link whom, so that a new link upwards or sideways is a visible
// change here and not a quiet line in a CMakeLists.txt.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The folders each folder may include, besides its own. core/db counts as core (the pool reads
// the program's clock and settings); the program's main() may include every folder.
const QHash<QString, QSet<QString>>& allowed() {
    static const QSet<QString> windows{"core", "layout", "rtf", "widgets"};
    static const QHash<QString, QSet<QString>> table{
        {"codec", {}},
        {"core", {"codec"}},
        {"rtf", {"codec"}},
        {"layout", {"core"}},
        {"widgets", {"core", "layout", "rtf"}},
        {"study", windows},
        {"home", windows},
        {"authoring", windows},
        {"exams", windows},
        {"exchange", windows},
        {"transfer", windows},
        {"admin", windows},
        {"app",
         {"core", "layout", "rtf", "widgets", "study", "home", "authoring", "exams", "exchange", "transfer", "admin"}},
    };
    return table;
}

TEST(SourceTreeTest, EveryFolderIncludesOnlyTheFoldersBelowIt) {
    const QString src = QStringLiteral(ZORVIK_SOURCE_DIR "/src");
    const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"([a-z]+)/)"));
    int files = 0, includes = 0;
    QDirIterator it(src, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString folder = QDir(src).relativeFilePath(path).section(QLatin1Char('/'), 0, 0);
        ASSERT_TRUE(allowed().contains(folder)) << "a folder without a place in the layers: " << folder.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            const QString text = QString::fromUtf8(file.readLine());
            const QRegularExpressionMatch m = include.match(text);
            if (!m.hasMatch()) continue;
            ++includes;
            const QString target = m.captured(1);
            EXPECT_TRUE(target == folder || allowed()[folder].contains(target))
                << QDir(src).relativeFilePath(path).toStdString() << ":" << line << " includes " << target.toStdString()
                << "/";
        }
    }
    // The walk saw the tree (a wrong source path would pass an empty walk).
    EXPECT_GT(files, 100);
    EXPECT_GT(includes, 500);
}

// Modules (Kvo*) are tested without any window: outside src/widgets none of them includes a
// widgets header (the door's thread half they use lives in core/Background).
TEST(SourceTreeTest, NoModuleIncludesAWidgetsHeader) {
    const QString src = QStringLiteral(ZORVIK_SOURCE_DIR "/src");
    const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*"widgets/)"));
    int modules = 0;
    QDirIterator it(src, {QStringLiteral("Kvo*.h"), QStringLiteral("Kvo*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(src).relativeFilePath(path);
        if (relative.startsWith(QStringLiteral("widgets/"))) continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++modules;
        int line = 0;
        while (!file.atEnd()) {
            ++line;
            EXPECT_FALSE(include.match(QString::fromUtf8(file.readLine())).hasMatch())
                << relative.toStdString() << ":" << line;
        }
    }
    EXPECT_GT(modules, 30);
}

}  // namespace
