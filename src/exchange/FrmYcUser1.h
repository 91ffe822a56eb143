// The remote account editor: a user views and edits his own account row on the server
// (personal data, role, classification codes) and may fix his identity; an administrator
// reads any user's row by its id and also sets password, level, 排序, funds and coins. The
// server decides what each may read and change; the window maps the row to its boxes and back.
#pragma once

#include "exchange/KvoRemoteAccount.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class RichTextBox;

class FrmYcUser1 final : public QDialog {
    Q_OBJECT

public:
    explicit FrmYcUser1(QWidget* parent = nullptr);

    static bool IsRemoteUserAdministrator();

    void ReadAnyRemoteUser();
    void ToggleFixedIdentity();
    void SaveRemoteUserRow();
    void PickRemoteUserPosition(const QString& name);
    void PickRemoteUserStage(const QString& name);
    void PickRemoteUserCategory(const QString& name);
    // Normalises the boxes before a save; false when a date or a number cannot be converted.
    bool NormalizeRemoteUserFields();

private:
    struct Rows;  // the window's tables of controls
    void buildControls();
    void openHelp();
    void load();
    // Shows a row read into the boxes; the read-failure state when result is not 1.
    bool ShowRemoteUserRow(int result, const RemoteAccountRecord& account);
    void setReadFailure();
    void setFixedState(bool fixed);
    void FillRemoteUserListCombos();
    void ShowRemoteUserListNames();
    void pickListName(int i, const QString& name);
    RemoteAccountRecord readBoxes() const;
    QString box(int i) const;
    void setBox(int i, const QString& text);

    bool m_admin = false;
    QLineEdit* m_txt[30] = {};
    RichTextBox* m_name = nullptr;     // 姓名
    RichTextBox* m_address = nullptr;  // 地址
    RichTextBox* m_unit = nullptr;     // 位关联
    RichTextBox* m_bank = nullptr;     // 开户行
    RichTextBox* m_message = nullptr;  // 说明
    QLineEdit* m_textDrop[4] = {};
    QComboBox* m_comboDrop[4] = {};
    QComboBox* m_levelDrop = nullptr;
    QComboBox* m_roleDrop = nullptr;
    QComboBox* m_genderDrop = nullptr;
    QLineEdit* m_gender = nullptr;
    QPushButton* m_manage = nullptr;
    QPushButton* m_fix = nullptr;
    QPushButton* m_update = nullptr;
};
