// The layers of src/, read from the tree itself: each folder includes only the folders below
// it. The build already refuses a header of a folder the library does not link; this test
// keeps the table of who may link whom, so that a new link upwards or sideways is a visible
// change here and not a quiet line in a CMakeLists.txt. Inside src/core the modules stand in
// layers of their own, read the same way.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <functional>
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

// The files of a folder of src/, by module (a file's name without its extension; a folder
// inside it, such as core/db, is one module), and the modules of the same folder each includes.
QHash<QString, QSet<QString>> moduleIncludes(const QString& folder) {
    const QString root = QStringLiteral(ZORVIK_SOURCE_DIR "/src/") + folder;
    const QRegularExpression include(QStringLiteral(R"(^\s*#\s*include\s*")") + folder +
                                     QStringLiteral(R"(/([A-Za-z0-9_/]+)\.h")"));
    auto moduleOf = [](const QString& name) { return name.section(QLatin1Char('/'), 0, 0); };
    QHash<QString, QSet<QString>> out;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        const QString module = moduleOf(relative.section(QLatin1Char('.'), 0, 0));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        QSet<QString>& targets = out[module];
        while (!file.atEnd()) {
            const QRegularExpressionMatch m = include.match(QString::fromUtf8(file.readLine()));
            if (m.hasMatch() && moduleOf(m.captured(1)) != module) targets.insert(moduleOf(m.captured(1)));
        }
    }
    return out;
}

// The files of src/core, by module, and the core headers each includes (the schema tool aside).
QHash<QString, QSet<QString>> coreIncludes() {
    QHash<QString, QSet<QString>> out = moduleIncludes(QStringLiteral("core"));
    out.remove(QStringLiteral("schema"));
    return out;
}

// Each include cycle among the modules, as "a -> b -> a" (depth-first: a module met again while
// it is still on the path closes one).
QStringList includeCycles(const QHash<QString, QSet<QString>>& includes) {
    QStringList cycles;
    QHash<QString, int> state;  // 1 on the path, 2 done
    QStringList path;
    std::function<void(const QString&)> visit = [&](const QString& module) {
        state[module] = 1;
        path << module;
        for (const QString& target : includes.value(module)) {
            if (state.value(target) == 1)
                cycles << (path.mid(path.indexOf(target)) << target).join(QStringLiteral(" -> "));
            else if (state.value(target) == 0)
                visit(target);
        }
        path.removeLast();
        state[module] = 2;
    };
    for (auto it = includes.cbegin(); it != includes.cend(); ++it)
        if (state.value(it.key()) == 0) visit(it.key());
    return cycles;
}

// The layers of src/core, lowest first. A module may include its own layer and those below.
// A module not named here must include nothing of core but the connection layer (it then
// stands with the foundation).
const QHash<QString, int>& coreLayers() {
    static const QHash<QString, int> layers = [] {
        const QList<QStringList> table{
            // 0: the connection layer, the records and the helpers every module may use.
            {"db",
             "Clock",
             "Settings",
             "Prompts",
             "JobProgress",
             "StoreLog",
             "TextConstants",
             "Twips",
             "RecordDates",
             "QuestionRecord",
             "PaperRecord",
             "UserRecord",
             "ExamQuestion",
             "KvoMainRecords",
             "RemoteResults",
             "KvoJiaMiStr",
             "KvoGeShi",
             "KvoAnswerRules",
             "KvoTiXing",
             "KvoTextRTF",
             "KvoExamSignIn",
             "Background",
             "BackgroundConnection",
             "BackgroundRead",
             "FailureText"},
            // 1: the local half of the connection hub: the local file, names, the rekey.
            {"KvoBiaoZhun"},
            // 2: the stores, one table each, and the picture files of the bank.
            {"KvoQuestionStore", "KvoPaperStore", "KvoUserStore", "KvoExamQuestionStore", "KvoModImage"},
            // 3: the shared local operations built on the stores.
            {"KvoLocal", "KvoLieBiao5ID", "KvoStudyRange", "KvoMockDraw", "KvoMain"},
            // 4: the version table and its cipher.
            {"KvoBanBen"},
            // 5: the remote half of the connection hub: the server texts, counting, execution;
            // the device tokens kept for each server.
            {"KvoBiaoZhunRemote", "KvoDeviceTokens"},
            // 6: the remote session.
            {"KvoSqlKu"},
            // 7: the remote operations.
            {"KvoSqlKaoShi", "KvoExamRoster", "KvoYongHu", "KvoBanBenRemote"},
            // 8: start-up and the server's schema.
            {"KvoMainStartup", "SchemaBuilder"},
        };
        QHash<QString, int> out;
        for (int layer = 0; layer < table.size(); ++layer)
            for (const QString& module : table[layer]) out.insert(module, layer);
        return out;
    }();
    return layers;
}

TEST(SourceTreeTest, CoreModulesIncludeOnlyTheirLayerAndBelow) {
    const auto includes = coreIncludes();
    ASSERT_GT(includes.size(), 40);  // the walk saw the folder
    int checked = 0;
    for (auto it = includes.cbegin(); it != includes.cend(); ++it) {
        const QString& module = it.key();
        const int layer = coreLayers().value(module, -1);
        for (const QString& target : it.value()) {
            ++checked;
            if (layer < 0) {
                EXPECT_EQ(target, QStringLiteral("db"))
                    << "core/" << module.toStdString() << " has no layer but includes core/" << target.toStdString();
                continue;
            }
            const int targetLayer = coreLayers().value(target, 0);
            EXPECT_LE(targetLayer, layer)
                << "core/" << module.toStdString() << " (layer " << layer << ") includes core/" << target.toStdString()
                << " (layer " << targetLayer << ")";
        }
    }
    EXPECT_GT(checked, 100);
    // The local half of the hub stands on the connection layer and the shared records alone.
    for (const QString& target : includes.value(QStringLiteral("KvoBiaoZhun")))
        EXPECT_TRUE(target == QLatin1String("db") || target == QLatin1String("KvoMainRecords")) << target.toStdString();
}

TEST(SourceTreeTest, CoreModulesIncludeOneAnotherInNoCycle) {
    const auto includes = coreIncludes();
    ASSERT_GT(includes.size(), 40);  // the walk saw the folder
    for (const QString& cycle : includeCycles(includes)) ADD_FAILURE() << "an include cycle: " << cycle.toStdString();
}

// Inside every folder the files stand in layers too (modules below the windows that use them,
// a folder's registration of its windows above them): no file includes a header of the folder
// that, through its own includes, comes back to it. Such an upward include closes a cycle.
TEST(SourceTreeTest, NoFolderIncludesUpwardsWithinItself) {
    int folders = 0, modules = 0;
    for (auto it = allowed().cbegin(); it != allowed().cend(); ++it) {
        const auto includes = moduleIncludes(it.key());
        ++folders;
        modules += static_cast<int>(includes.size());
        for (const QString& cycle : includeCycles(includes))
            ADD_FAILURE() << "an upward include in src/" << it.key().toStdString() << ": " << cycle.toStdString();
    }
    EXPECT_EQ(folders, allowed().size());
    EXPECT_GT(modules, 100);  // the walk saw the tree
}

// A store offers each operation in one form: a name is not declared both with a connection
// (db::Db&, db::LocalDb& or db::RemoteDb&) and without one. So do the record numbers and the
// study range's counts built on the stores.
TEST(SourceTreeTest, NoStoreDeclaresAnOperationWithAndWithoutAConnection) {
    const QDir core(QStringLiteral(ZORVIK_SOURCE_DIR "/src/core"));
    const QStringList stores = core.entryList({QStringLiteral("Kvo*Store.h")}, QDir::Files) +
                               QStringList{QStringLiteral("KvoLieBiao5ID.h"), QStringLiteral("KvoStudyRange.h")};
    ASSERT_GE(stores.size(), 6);  // the question, paper, user and exam question stores, and the two above
    const QRegularExpression declaration(QStringLiteral(R"((\w+)\(([^;{}()]*(?:\([^()]*\)[^;{}()]*)*)\)\s*;)"));
    const QRegularExpression connection(QStringLiteral(R"(\bdb::(?:Db|LocalDb|RemoteDb)\s*&)"));
    for (const QString& name : stores) {
        QFile file(core.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        // Comments out, so that a prose line does not read as a declaration.
        QString text;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            text += line.section(QStringLiteral("//"), 0, 0) + QLatin1Char('\n');
        QHash<QString, int> forms;  // bit 1: without a connection, bit 2: with one
        int declarations = 0;
        for (auto it = declaration.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            ++declarations;
            forms[m.captured(1)] |= connection.match(m.captured(2)).hasMatch() ? 2 : 1;
        }
        EXPECT_GT(declarations, 3) << name.toStdString();
        for (auto f = forms.cbegin(); f != forms.cend(); ++f)
            EXPECT_NE(f.value(), 3) << name.toStdString() << " declares " << f.key().toStdString()
                                    << " with and without a connection";
    }
}

}  // namespace

// The program's operation names (tests/data/operation_names.txt) stay what a reader finds in
// the code: each is declared or defined as a function of that name somewhere in src/ (a free
// function, a member or a constructor), so a rename or a split that drops one is a visible
// change here.
TEST(SourceTreeTest, EveryOperationNameIsDefined) {
    QFile list(QStringLiteral(ZORVIK_SOURCE_DIR "/tests/data/operation_names.txt"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    QStringList names;
    for (const QString& line : QString::fromUtf8(list.readAll()).split(QLatin1Char('\n'))) {
        const QString name = line.trimmed();
        if (!name.isEmpty() && !name.startsWith(QLatin1Char('#'))) names << name;
    }
    ASSERT_GT(names.size(), 200) << "the list of operation names is missing or short";

    // A line that declares or defines a function: a type (with its qualifiers, templates, * or &;
    // not a statement's keyword), then the name, with a class or namespace before it, and its
    // opening parenthesis.
    const QRegularExpression definition(QStringLiteral(
        R"(^\s*(?:(?:static|inline|virtual|constexpr|explicit|friend|\[\[nodiscard\]\])\s+)*(?:const\s+)?)"
        R"((?!(?:return|else|new|delete|throw|case|goto|co_return|co_await)\b)[A-Za-z_][\w:<>,]*(?:\s*[*&]+\s*|\s+)(?:[A-Za-z_]\w*::)*([A-Za-z_]\w*)\s*\()"));
    QSet<QString> defined;
    const QString src = QStringLiteral(ZORVIK_SOURCE_DIR "/src");
    QDirIterator it(src, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (const QRegularExpressionMatch m = definition.match(line); m.hasMatch()) defined.insert(m.captured(1));
    }
    for (const QString& name : names)
        EXPECT_TRUE(defined.contains(name)) << name.toStdString() << " is not defined in src/";
}
