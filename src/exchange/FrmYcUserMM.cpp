/*
 * Changes a remote user's login password. The constructor builds the boxes and the retry timer,
 * and only a built-in administrator of level 8 or more gets an editable id box and a working
 * button. A click checks the boxes and the server, then hands the first answer to answer(). A busy
 * answer (TryAgain) keeps the hourglass, turns the button off and starts the single-shot timer,
 * whose tick asks again from the details kept in m_retry. Any other answer ends the wait, clears
 * m_retry and shows one message.
 */
#include "exchange/FrmYcUserMM.h"
#include "exchange/FrmYcZhuCe.h"

#include "core/KvoJiaMiStr.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "exchange/ExchangeUi.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace ExchangeUi;
using KvoMain::CurrentUser;

FrmYcUserMM::FrmYcUserMM(QWidget* parent) : QDialog(parent) {
    SetUpDialog(this, WindowName::FrmYcUserMM, QStringLiteral("修改远程用户的登陆密码："), 6000, 4500);
    QLabel* top = AddLabel(this, QStringLiteral("LabTop"), QStringLiteral("修 改 登 陆 密 码"), 240, 180, 5520, 500);
    top->setFont(SongTi(18, true));
    top->setAlignment(Qt::AlignCenter);
    AddLabel(this, QStringLiteral("Label1"), QStringLiteral("用户号"), 480, 900, 1000, 380);
    // The boxes take what is typed; the length checks of the click decide.
    m_user = AddEdit(this, QStringLiteral("TextUser"), 32767, 1560, 840, 2400, 420);
    AddLabel(this, QStringLiteral("Label2"), QStringLiteral("旧密码"), 480, 1500, 1000, 380);
    m_old = AddEdit(this, QStringLiteral("TextMiMa"), 32767, 1560, 1440, 2400, 420);
    m_old->setEchoMode(QLineEdit::Password);
    AddLabel(this, QStringLiteral("Label3"), QStringLiteral("新密码"), 480, 2100, 1000, 380);
    m_new1 = AddEdit(this, QStringLiteral("TextNew1"), 32767, 1560, 2040, 2400, 420);
    m_new1->setText(QStringLiteral("TextNew1"));
    AddLabel(this, QStringLiteral("Label5"), QStringLiteral("5 - 12 位字符"), 4080, 2100, 1700, 380);
    AddLabel(this, QStringLiteral("Label4"), QStringLiteral("新密码"), 480, 2700, 1000, 380);
    m_new2 = AddEdit(this, QStringLiteral("TextNew2"), 32767, 1560, 2640, 2400, 420);
    m_new2->setText(QStringLiteral("TextNew2"));
    AddLabel(this, QStringLiteral("Label6"), QStringLiteral("5 - 12 位字符"), 4080, 2700, 1700, 380);
    m_change =
        AddButton(this, QStringLiteral("CmdXiuGaiMM"), QStringLiteral("修 改 我 的 密 码"), 1560, 3420, 2400, 560);
    connect(m_change, &QPushButton::clicked, this, &FrmYcUserMM::SubmitPasswordChange);
    m_retryTimer = new QTimer(this);
    m_retryTimer->setObjectName(QStringLiteral("RetryTimer"));
    m_retryTimer->setSingleShot(true);
    m_retryTimer->setInterval(KvoYongHu::RetryMilliseconds);
    connect(m_retryTimer, &QTimer::timeout, this, &FrmYcUserMM::RetryTimer_Timer);

    // Both conditions are needed: an administrator id below level 8 gets the same locked window as
    // anyone else, which shows only his own id with the button off.
    const bool admin = KvoMain::IsAdministrator(CurrentUser.用户号) && CurrentUser.信誉度 >= 8;
    m_user->setEnabled(admin);
    m_user->setReadOnly(!admin);
    m_change->setEnabled(admin);
    m_user->setText(CurrentUser.用户号);
}

// The checks run in box order and stop at the first failure, so only one message is shown per
// click.
void FrmYcUserMM::SubmitPasswordChange() {
    WindowServices::HourglassGuard hourglass;
    const QString id = KvoJiaMiStr::TrimSpaces(m_user->text());
    m_user->setText(id);
    // The length is counted after trimming, so "  ab " is 2 characters and is refused, while "abc"
    // passes.
    if (id.size() < 3 || id.size() > 8)
        return Tell(hourglass, QStringLiteral("要求用户名由3-8位汉字、数字或字母组成，请重新输入。"));
    const QString old = KvoJiaMiStr::TrimSpaces(m_old->text());
    m_old->setText(old);
    if (old.size() < 5 || old.size() > 20)
        return Tell(hourglass, QStringLiteral("必须输入原始密码！要求密码由5-20位字符组成，严格区分大小写。"));
    // Unlike the id and the old password, which are only trimmed, the new ones are sanitized, and
    // the cleaned text is written back so the user sees what was compared and sent.
    const QString new1 = KvoJiaMiStr::SanitizeIdentifier(m_new1->text());
    const QString new2 = KvoJiaMiStr::SanitizeIdentifier(m_new2->text());
    m_new1->setText(new1);
    m_new2->setText(new2);
    if (new1 != new2) return Tell(hourglass, QStringLiteral("两次输入的新密码不同，请重新输入密码！"));
    if (new1.size() < 5 || new1.size() > 12)
        return Tell(hourglass,
                    QStringLiteral("必须输入新密码！要求新密码由5-12位汉字、数字或字母组成，严格区分大小写。"));
    // No password request is made while the server check fails, and that check's own error text is
    // what the user sees.
    if (!KvoSqlKu::CheckRemoteServer()) return Tell(hourglass, KvoSqlKu::RemoteErrorText);
    // m_retry is handed to the call, so a busy answer leaves there what RetryRemotePasswordChange
    // needs to repeat the request without the boxes.
    answer(KvoYongHu::ChangeRemotePassword(id, old, new1, &m_retry), hourglass);
}

FrmYcUserMM::~FrmYcUserMM() = default;

// Stopping first keeps a retry started from this tick from overlapping a pending one.
void FrmYcUserMM::RetryTimer_Timer() {
    m_retryTimer->stop();
    // m_waiting is reset by every final answer, so a tick that comes after one does nothing.
    if (!m_waiting) return;  // nothing waits for a try
    WindowServices::HourglassGuard hourglass;
    answer(KvoYongHu::RetryRemotePasswordChange(m_retry), hourglass);
}

// hourglass is the caller's cursor guard. Tell receives it with every message, while a pending
// retry holds its own guard in m_waiting, so the cursor outlives this call.
void FrmYcUserMM::answer(int result, WindowServices::HourglassGuard& hourglass) {
    if (result == KvoYongHu::TryAgain) {
        // A second TryAgain reuses the guard it already holds rather than stacking another.
        if (!m_waiting) m_waiting = std::make_unique<WindowServices::HourglassGuard>();
        m_change->setEnabled(false);
        m_retryTimer->start();
        return;
    }
    m_waiting.reset();
    m_change->setEnabled(true);
    // The typed passwords are kept only while a try is to come.
    const QString id = m_retry.userId;
    const QString newPassword = m_retry.newPassword;
    m_retry = KvoYongHu::PasswordRetry();
    switch (result) {
    case 0: return Tell(hourglass, QStringLiteral("出错了！远程用户不存在了，你输入了错误的用户名！"));
    case 1: return Tell(hourglass, QStringLiteral("远程用户已经存在，但原始密码错误，未能完成修改？"));
    case 2:
        // Only the user's own password concerns the current user, and only its marker is kept.
        if (id.compare(CurrentUser.用户号, Qt::CaseInsensitive) == 0)
            CurrentUser.密码 = KvoYongHu::RememberedPasswordMarker;
        // The local copy of the password is updated for whichever id was changed, even one that is
        // not the current user.
        KvoYongHu::SetLocalPassword(id, newPassword);
        return Tell(hourglass, QStringLiteral("远程用户已经存在，您成功修改了用户的远程登陆密码。"));
    case KvoYongHu::LoginLocked: return Tell(hourglass, FrmYcZhuCe::LockedText(KvoYongHu::LoginWaitSeconds));
    case KvoYongHu::Busy: return Tell(hourglass, FrmYcZhuCe::BusyText());
    default: return Tell(hourglass, KvoSqlKu::RemoteErrorText);
    }
}
