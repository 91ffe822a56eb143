// The remote login window: signs in to the server with a remote account's id and password.
// A successful login makes the program remotely logged in (RemoteLoggedIn holds the session
// token), makes the account the current user, stores it locally and loads its settings.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class FrmYcZhuCe final : public QDialog {
    Q_OBJECT

public:
    explicit FrmYcZhuCe(QWidget* parent = nullptr);

    // The message of a refused login, and of an id that must wait after too many failures.
    static QString NoSuchUserText();
    static QString LockedText(int seconds);
    // The message when another check of the same id kept the server busy.
    static QString BusyText();

    void SubmitRemoteLogin();

private:
    void buildControls();
    void load();
    void showRemoteFigures();
    // Shows the message for a failed LoginRemoteUser result and blocks the login button.
    void refuse(int result);

    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLabel* m_labUser = nullptr;
    QLabel* m_level = nullptr;
    QLabel* m_points = nullptr;
    QLabel* m_coins = nullptr;
    QPushButton* m_login = nullptr;
};
