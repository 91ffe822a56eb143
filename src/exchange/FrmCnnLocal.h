// The server choice: the default server that 版本表 describes, or a dedicated server (for an
// examination or downloads, usually on a local network) whose address the user types. The
// choice is tested before it takes effect and lasts until the program ends.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

class FrmCnnLocal final : public QDialog {
    Q_OBJECT

public:
    explicit FrmCnnLocal(QWidget* parent = nullptr);

    // The connection text of a dedicated server at the address (already checked).
    static QString DedicatedConnection(const QString& address);

    void ApplyServerChoice();

private:
    void chooseOption(int index);

    QRadioButton* m_options[2] = {};
    QLineEdit* m_address = nullptr;
    QPushButton* m_save = nullptr;
};
