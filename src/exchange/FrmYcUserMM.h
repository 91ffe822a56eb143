// The remote password change window. Only the built-in administrators at level 8 or more may
// use its button; the server checks the old password unless it holds the caller as an
// administrator, and stores the new one only as a hash.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class FrmYcUserMM final : public QDialog {
    Q_OBJECT

public:
    explicit FrmYcUserMM(QWidget* parent = nullptr);

    void SubmitPasswordChange();

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new1 = nullptr;
    QLineEdit* m_new2 = nullptr;
    QPushButton* m_change = nullptr;
};
