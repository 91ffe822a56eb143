// The top administrator's database window: on the local or the remote database it reads one
// field of one row into an editable box, writes that text into one field of every row that
// matches a condition, and runs a typed SQL command. The writes ask for the administrators'
// access code. On the remote database it has the shared login's rights and no more.
#pragma once

#include <QDialog>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FrmKvoSQL : public QDialog {
    Q_OBJECT

public:
    explicit FrmKvoSQL(QWidget* parent = nullptr);

    // The note shown for the remote database: the shared login may only call server functions.
    static QString RemoteRightsNote();

    const QString& chosenConnection() const { return m_chosen; }
    const QString& copiedValue() const { return m_copied; }

protected:
    // Enter presses a button only where the focus is on it: in a box it would press the
    // dialog's default button, 执行SQL命令, and run the typed command.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Rows;  // the window's table of controls
    void buildControls();
    void chooseConnection();
    void readField();
    void takeEditedText();
    void writeField();
    void runCommand();
    // Steps shared by the write and the command: identity, access code, confirmation.
    bool writeAllowed();
    bool remoteChosen() const;
    void showResult(qint64 rows, const QString& done, const QString& error);

    QComboBox* m_cnn = nullptr;
    QLineEdit* m_showCnn = nullptr;
    QPlainTextEdit* m_command = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_run = nullptr;
    QPlainTextEdit* m_result = nullptr;
    QComboBox* m_table = nullptr;
    QLineEdit* m_field = nullptr;
    QLineEdit* m_condition = nullptr;
    QPlainTextEdit* m_value = nullptr;
    QComboBox* m_table2 = nullptr;
    QLineEdit* m_field2 = nullptr;
    QLineEdit* m_condition2 = nullptr;
    QPushButton* m_write = nullptr;

    QString m_chosen;  // ChosenConnection
    QString m_copied;  // CopiedValue
};
