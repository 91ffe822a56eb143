// The remote password change window. Only the built-in administrators at level 8 or more may
// use its button; the server checks the old password unless it holds the caller as an
// administrator, and stores the new one only as a hash.
#pragma once

#include "core/KvoYongHu.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;
class QTimer;

namespace WindowServices {
class HourglassGuard;
}

class FrmYcUserMM final : public QDialog {
    Q_OBJECT

public:
    explicit FrmYcUserMM(QWidget* parent = nullptr);
    ~FrmYcUserMM() override;

    void SubmitPasswordChange();

public slots:
    // One tick of RetryTimer: the change the server answered busy, tried again.
    void RetryTimer_Timer();

private:
    void answer(int result, WindowServices::HourglassGuard& hourglass);

    QLineEdit* m_user = nullptr;
    QLineEdit* m_old = nullptr;
    QLineEdit* m_new1 = nullptr;
    QLineEdit* m_new2 = nullptr;
    QPushButton* m_change = nullptr;
    // A busy server is asked again from this single-shot timer, never from a sleep: the window
    // keeps painting, with the hourglass (m_waiting) and the button off until the answer.
    QTimer* m_retryTimer = nullptr;
    KvoYongHu::PasswordRetry m_retry;
    std::unique_ptr<WindowServices::HourglassGuard> m_waiting;
};
