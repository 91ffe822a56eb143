/*
 * Signs in to a remote account. load() resets the figures and picks one of three starts. With the
 * standalone id, or with a stored value that is empty or only the remembered marker, the boxes are
 * left for typing and the server connection opens in advance. A real stored password logs in at
 * once and shows the figures. SubmitRemoteLogin checks the boxes, logs in, and on success switches
 * the program to that account and closes the window with accept(). refuse() turns a failed result
 * into one message and switches the login button off.
 */
#include "exchange/FrmYcZhuCe.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "exchange/ExchangeUi.h"
#include "widgets/LongWork.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QLabel>
#include <QLineEdit>

#include <QLocale>
#include <QPushButton>

using namespace ExchangeUi;
using KvoMain::CurrentUser;
using KvoMain::RemoteUser;

namespace {
QString shortest(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
}  // namespace

FrmYcZhuCe::FrmYcZhuCe(QWidget* parent) : QDialog(parent) {
    SetUpDialog(this, WindowName::FrmYcZhuCe, QStringLiteral(" Zorvik -- 远程用户登录"), 7200, 6150);
    buildControls();
    load();
}

QString FrmYcZhuCe::NoSuchUserText() { return QStringLiteral("没有此用户！可能你输入的注册信息有误?"); }

// The password window builds its locked-login message from this text too, so both windows read the
// same.
QString FrmYcZhuCe::LockedText(int seconds) {
    return QStringLiteral("此用户的密码已连续输错多次，暂时不能登录！") + TextConstants::TwoLineBreaks +
           QStringLiteral("请在%1秒后再试。").arg(seconds);
}

QString FrmYcZhuCe::BusyText() { return QStringLiteral("此用户正在别处登录或修改密码，请稍后再试。"); }

void FrmYcZhuCe::buildControls() {
    QLabel* title =
        AddLabel(this, QStringLiteral("Lab标题"), QStringLiteral("欢迎您进行远程用户登录"), 240, 180, 6720, 500);
    title->setFont(SongTi(18, true));
    title->setAlignment(Qt::AlignCenter);

    m_labUser = AddLabel(this, QStringLiteral("Lab用户"), QString(), 600, 960, 1500, 380);
    // The id box takes at most 8 characters and the password box at most 12.
    m_user = AddEdit(this, QStringLiteral("Text用户"), 8, 2160, 900, 2400, 420);
    AddLabel(this, QStringLiteral("Lab密码"), QStringLiteral("注册密码"), 600, 1560, 1500, 380);
    m_password = AddEdit(this, QStringLiteral("Text密码"), 12, 2160, 1500, 2400, 420);
    m_password->setEchoMode(QLineEdit::Password);

    AddLabel(this, QStringLiteral("LabTs1"), QStringLiteral("信誉:"), 4800, 900, 700, 380);
    m_level = AddLabel(this, QStringLiteral("LabXinYu"), QString(), 5520, 900, 1400, 380);
    AddLabel(this, QStringLiteral("LabTs2"), QStringLiteral("积分:"), 4800, 1300, 700, 380);
    m_points = AddLabel(this, QStringLiteral("LabJiFen"), QString(), 5520, 1300, 1400, 380);
    AddLabel(this, QStringLiteral("LabTs3"), QStringLiteral("U币:"), 4800, 1700, 700, 380);
    m_coins = AddLabel(this, QStringLiteral("LabUbi"), QString(), 5520, 1700, 1400, 380);

    m_login = AddButton(this, QStringLiteral("dcBut注册"), QStringLiteral("远 程 用户登录"), 2160, 2220, 2400, 520);
    m_login->setToolTip(QStringLiteral("连接到互联网数据库，注册新用户。"));
    m_login->setDefault(true);
    connect(m_login, &QPushButton::clicked, this, &FrmYcZhuCe::SubmitRemoteLogin);

    AddLabel(this, QStringLiteral("Label2"), QStringLiteral("备 注 ："), 360, 3000, 1500, 380);
    AddLabel(this, QStringLiteral("Lab05"),
             QStringLiteral("1、严禁输入违反法规、攻击他人的信息；管理员有权修编您上传的相关试题。"), 360, 3400, 6480,
             560);
    AddLabel(this, QStringLiteral("Lab06"),
             QStringLiteral("2、您编制试题集时，请勿侵犯他人的版权；如发生部分侵权行为，请版权人谅解。"), 360, 4000,
             6480, 560);
    AddLabel(this, QStringLiteral("Label1"),
             QStringLiteral("3、此为学生、技术人员共享的培训平台；企业用户组织考试、培训可联系管理员。"), 360, 4600,
             6480, 560);
    auto* contact = new ContactLabel(this, QStringLiteral("LabelRead"));
    Place(contact, 360, 5280, 6480, 700);
}

// The figures start at 0 so that nothing from an earlier account shows before a login succeeds.
void FrmYcZhuCe::load() {
    m_level->setText(QStringLiteral("0"));
    m_points->setText(QStringLiteral("0"));
    m_coins->setText(QStringLiteral("0"));
    m_labUser->setText(QStringLiteral("注册用户名"));
    m_login->setEnabled(true);
    // The standalone user has no remote id, so the box is opened and emptied for any id.
    if (CurrentUser.用户号 == KvoMain::StandaloneUserId) {
        m_user->setEnabled(true);
        m_user->clear();
        m_password->clear();
        // The login is coming: its connection opens while the id and the password are typed.
        LongWork::OpenRemoteAhead(KvoBiaoZhun::ChosenServer());
        return;
    }
    // Any other current user is fixed to his own id, and only the password can be typed.
    m_user->setEnabled(false);
    m_user->setText(CurrentUser.用户号);
    // Only the marker of a remembered password is stored: the password must be typed again.
    const QString& stored = CurrentUser.密码;
    if (stored.isEmpty() || stored == KvoYongHu::RememberedPasswordMarker) {
        m_password->clear();
        m_password->setFocus();
        LongWork::OpenRemoteAhead(KvoBiaoZhun::ChosenServer());
        return;
    }
    // A successful login here only fills the figures: RemoteLoggedIn, the adopted user and
    // accept() are left to a click on the button.
    m_password->setText(stored);
    WindowServices::HourglassGuard hourglass;
    const int result = KvoYongHu::LoginRemoteUser(m_user->text(), m_password->text());
    // The hourglass ends before refuse can open a message box.
    hourglass.restore();
    if (result > 0)
        showRemoteFigures();
    else
        refuse(result);
}

void FrmYcZhuCe::showRemoteFigures() {
    m_user->setText(RemoteUser.用户号);
    m_level->setText(QString::number(RemoteUser.信誉度));
    m_points->setText(shortest(RemoteUser.积分数));
    m_coins->setText(shortest(RemoteUser.虚拟金));
    m_login->setEnabled(true);
}

// Nothing in this window turns the button back on after a refusal except load() or
// showRemoteFigures(), so a refused user must reopen the window to try again.
void FrmYcZhuCe::refuse(int result) {
    if (result == KvoYongHu::LoginLocked)
        Prompts::message(LockedText(KvoYongHu::LoginWaitSeconds));
    else if (result == KvoYongHu::Busy)
        Prompts::message(BusyText());
    else if (result == 0)
        Prompts::message(NoSuchUserText());
    else
        Prompts::message(KvoSqlKu::RemoteErrorText);
    m_login->setEnabled(false);
}

void FrmYcZhuCe::SubmitRemoteLogin() {
    const QString id = KvoJiaMiStr::TrimSpaces(m_user->text());
    const QString password = KvoJiaMiStr::TrimSpaces(m_password->text());
    m_user->setText(id);
    m_password->setText(password);
    // Empty: not above a single blank (a leading tab or line break counts).
    if (KvoJiaMiStr::IsBlank(id)) {
        Prompts::message(QStringLiteral("用户名不能为空！"));
        return;
    }
    if (KvoJiaMiStr::IsBlank(password)) {
        Prompts::message(QStringLiteral("密码不能为空！"));
        return;
    }
    WindowServices::HourglassGuard hourglass;
    // The previous token and its server are read before the login, which may replace them, so the
    // old session can still be ended afterwards.
    const QString before = KvoSqlKu::SessionToken(), beforeServer = KvoSqlKu::SessionServer();
    const int result = KvoYongHu::LoginRemoteUser(id, password);
    // Zero (no such user) and every negative code go to refuse(); only a positive result counts as
    // success.
    if (result <= 0) {
        hourglass.restore();
        refuse(result);
        return;
    }
    showRemoteFigures();
    KvoSqlKu::RemoteLoggedIn = true;
    // The user changes: the session of the one before ends on the server too.
    if (!before.isEmpty() && before != KvoSqlKu::SessionToken()) KvoSqlKu::EndSession(beforeServer, before);
    // The account is adopted first; RemoteUser's id is then used to store the current user and
    // load that user's settings.
    KvoYongHu::AdoptRemoteUser();
    KvoYongHu::SaveCurrentUser(RemoteUser.用户号);
    KvoYongHu::LoadUserSettings(RemoteUser.用户号);
    // The cursor is restored before accept() closes the window.
    hourglass.restore();
    accept();
}
