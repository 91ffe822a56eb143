// The remote update window: compares the program and parameter versions with the server's,
// brings the five classification lists and the 版本表 row over from the server, points to the
// newest program, and gives the top administrator a row of connection test buttons.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class FrmFar final : public QDialog {
    Q_OBJECT

public:
    explicit FrmFar(QWidget* parent = nullptr);

    // The web search for the newest program.
    static QString SearchAddress();
    // What a test button shows for a tested text: its first 30 characters, the password masked.
    static QString TestedTextHead(const QString& conn);

    void SyncCommonParameters();

private:
    void buildControls();
    void load();
    void testConnection(const QString& conn);
    bool hasSpecialRights() const;
    void writeFourParameters();
    void uploadFourParameters();

    QLabel* m_prgVer = nullptr;
    QLabel* m_farPrgVer = nullptr;
    QLabel* m_sqlVer = nullptr;
    QLabel* m_farSqlVer = nullptr;
    QLabel* m_read1 = nullptr;
    QLabel* m_read2 = nullptr;
    QLabel* m_read3 = nullptr;
    QPushButton* m_baidu = nullptr;
    QPushButton* m_vosk = nullptr;
    QPushButton* m_update = nullptr;
    QPushButton* m_tests[7] = {};
};
