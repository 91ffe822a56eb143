// The exam sign-in: the examinee picks the category and the examinee id, types the password
// from the invigilator, completes the identity and enters the remote exam window. The server
// checks the password (the client never reads it), counts failed attempts, and answers the
// exam token with which the exam window works. Administrators see the doors to the category
// and examinee windows and the SQL tool here.
#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

class FrmKsDengLu : public QDialog {
    Q_OBJECT

public:
    explicit FrmKsDengLu(QWidget* parent = nullptr);
    // Shows the sign-in modally over parent and, after a sign-in, the exam window.
    static void Run(QWidget* parent);
    // The exam-administrator test: a built-in administrator id at level 8 or more.
    static bool IsExamAdministrator();

public slots:
    void CategoryChosen();
    void ExamineeChosen();
    void ExtractIdentity();
    void SignIn();

private:
    struct Rows;  // the window's tables of controls
    void buildControls();
    // Fills the category list from the server.
    void loadCategories();
    void resetAfterExaminee();
    void adminDoor(const QString& window, bool allowed, const QString& refusal);
    // The doors along the bottom edge.
    void openSqlTool();
    void openCategories();
    void openExaminees();
    void openHelp();
    // Says why the server refused a password check.
    void refusal(int code, int wait, const QString& wrongPassword);

    QComboBox* m_category = nullptr;        // Combo考类
    QComboBox* m_examinee = nullptr;        // Combo考试人
    QLineEdit* m_password = nullptr;        // Text密码
    QPushButton* m_extract = nullptr;       // Command提取
    QLineEdit* m_name = nullptr;            // Text姓名
    QLineEdit* m_department = nullptr;      // Text部门
    QLineEdit* m_telephone = nullptr;       // Text电话
    QPushButton* m_signIn = nullptr;        // Command登录
    QPushButton* m_sqlDoor = nullptr;       // dcBut管理
    QPushButton* m_categoryDoor = nullptr;  // dcBut考类
    QPushButton* m_examineeDoor = nullptr;  // dcBut考生
    QPushButton* m_queryDoor = nullptr;     // dcBu查询
};
