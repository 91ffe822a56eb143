// A temporary program folder with a fresh database made from the schema and the seed data.
#pragma once

#include <QString>
#include <QTemporaryDir>

class TempProgramFolder {
public:
    // withSeed false gives the bare schema without any row; withDemoPaper gives the database
    // as it is shipped, with the demo paper as the stand-alone user's current paper.
    explicit TempProgramFolder(bool withSeed = true, bool withDemoPaper = false);
    bool ok() const { return m_ok; }
    // The folder with a trailing "/".
    QString path() const;
    QString databaseFile() const;
    static QString schemaDir();
    static QString sourceDir();
    static QString key();

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};
