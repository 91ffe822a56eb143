// The compaction window: compacts the local database file by either method of KvoSuoJian and
// says whether it worked. The home window's compact button opens it.
#pragma once

#include <QDialog>

class JobProgress;
class QLabel;
class QPushButton;

class FrmSuoJian : public QDialog {
    Q_OBJECT

public:
    explicit FrmSuoJian(QWidget* parent = nullptr);

    // Method one (a checked copy renamed over the file) and method two (VACUUM in place): the
    // empty text on success, else what failed (never shown to the user). They touch nothing of
    // the window, so the click runs them on a worker thread, telling progress how far they are.
    QString PvnYaSuoAccessNew(const QString& dataFile, const QString& password, JobProgress* progress = nullptr);
    QString PvnYaSuoAccessOld(const QString& dataFile, const QString& password, JobProgress* progress = nullptr);

    // The folder, file and key the window works on, computed when it loads.
    const QString& programFolder() const { return m_folder; }
    const QString& databaseFile() const { return m_file; }

private:
    void compact(int method);
    void ShowCompactFailure();

    QString m_folder;
    QString m_file;
    QString m_password;
};
