/*
 * Shows the local and remote versions of the program and of the parameter database, and uses them
 * to decide which download and update buttons work. The constructor builds the controls, then load
 * reads the four version figures once. After a sync, only the local parameter version label is
 * refreshed. SyncCommonParameters checks the network and the server, asks the user, runs the sync,
 * then reloads the version table. The seven test buttons stay hidden unless hasSpecialRights
 * holds, and the two parameter buttons check it again on each click.
 */
#include "exchange/FrmFar.h"

#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "exchange/ExchangeUi.h"
#include "exchange/KvoTongBu.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include <cmath>

using namespace ExchangeUi;
using KvoBanBen::VersionRecord;

namespace {
// Fixed notation with three decimals: 2.5 shows as "2.500" and 0 as "0.000".
QString version(double v) { return QString::number(v, 'f', 3); }
}  // namespace

FrmFar::FrmFar(QWidget* parent) : QDialog(parent) {
    SetUpDialog(this, WindowName::FrmFar,
                QStringLiteral("Zorvik  ---  远程连接服务器  ---  更新本地程序软件及基础参数数据库"), 9600, 7500);
    buildControls();
    load();
}

// The query is percent-encoded as UTF-8, so the Chinese words and the space become %XX sequences.
// The result is pure ASCII, which fromLatin1 keeps as it is.
QString FrmFar::SearchAddress() {
    return QStringLiteral("https://www.baidu.com/s?wd=") +
           QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Zorvik综合培训系统 软件下载")));
}

// The password is masked before the text is cut to 30 characters, so a password that starts within
// the first 30 never shows in clear.
QString FrmFar::TestedTextHead(const QString& conn) { return KvoBiaoZhun::MaskConnectionPassword(conn).left(30); }

void FrmFar::buildControls() {
    QLabel* title = AddLabel(this, QStringLiteral("Lab标题"), QStringLiteral("Zorvik程序及基础数据库 远程更新"), 240,
                             180, 9120, 520);
    title->setFont(SongTi(18, true));
    title->setAlignment(Qt::AlignCenter);

    // The frame is made before the labels and buttons inside it, so those later siblings stack
    // above it and stay clickable.
    auto* shape1 = new QFrame(this);
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setFrameShape(QFrame::StyledPanel);
    Place(shape1, 240, 840, 9120, 2520);
    AddLabel(this, QStringLiteral("LabelAA"), QStringLiteral("本地程序代码版本："), 480, 1020, 2400, 380);
    m_prgVer = AddLabel(this, QStringLiteral("LabPrgVer"), QStringLiteral("000"), 2880, 1020, 1200, 380);
    AddLabel(this, QStringLiteral("LabelBB"), QStringLiteral("远程最新程序版本："), 4800, 1020, 2400, 380);
    m_farPrgVer = AddLabel(this, QStringLiteral("LabFarPrgVer"), QStringLiteral("000"), 7200, 1020, 1200, 380);
    m_read1 =
        AddLabel(this, QStringLiteral("LabelRead1"),
                 QStringLiteral("下载新程序包后，卸载本机Zorvik程序，再安装最新的程序包。当程序版本前面数字相同时，"
                                "可选择保留原数据库，否则必须覆盖旧数据库。"),
                 480, 1500, 8640, 900);
    m_baidu =
        AddButton(this, QStringLiteral("dcButWwwBaiDu"), QStringLiteral("去百度 - 搜索最新软件"), 960, 2580, 3360, 520);
    // Both web buttons go through KvoMain::OpenDocument. The official-site address is read from
    // VersionRecord.升级地址 at click time, so it follows a sync done while the window is open.
    connect(m_baidu, &QPushButton::clicked, this, [] { KvoMain::OpenDocument(SearchAddress()); });
    m_vosk =
        AddButton(this, QStringLiteral("dcButWwwVosk"), QStringLiteral("访问官网 - 下载新软件"), 5280, 2580, 3360, 520);
    connect(m_vosk, &QPushButton::clicked, this, [] { KvoMain::OpenDocument(VersionRecord.升级地址); });

    auto* shape2 = new QFrame(this);
    shape2->setObjectName(QStringLiteral("Shape2"));
    shape2->setFrameShape(QFrame::StyledPanel);
    Place(shape2, 240, 3480, 9120, 2280);
    AddLabel(this, QStringLiteral("LabelCC"), QStringLiteral("本地基础数据库版本："), 480, 3660, 2400, 380);
    m_sqlVer = AddLabel(this, QStringLiteral("LabSqlVer"), QStringLiteral("000"), 2880, 3660, 1200, 380);
    AddLabel(this, QStringLiteral("LabelDD"), QStringLiteral("远程基础数据库版本："), 4800, 3660, 2400, 380);
    m_farSqlVer = AddLabel(this, QStringLiteral("LabFarSqlVer"), QStringLiteral("000"), 7200, 3660, 1200, 380);
    m_update =
        AddButton(this, QStringLiteral("dcButUpdate"), QStringLiteral("升级 本地基础数据库"), 2880, 4200, 3840, 560);
    connect(m_update, &QPushButton::clicked, this, &FrmFar::SyncCommonParameters);
    m_read2 = AddLabel(this, QStringLiteral("LabelRead2"),
                       QStringLiteral("安装最新程序软件包后，再升级本地的基础数据库。"), 480, 4860, 8640, 820);

    const char* captions[] = {"测试Cnn0", "测试Cnn1", "测试Cnn2", "测试Cnn3", "当前连接", "写入四参", "上传四参"};
    // Seven buttons are placed 1305 twips apart, each 1245 wide, spanning 240 to 240 + 6 × 1305 +
    // 1245 = 9315, inside the 9600-wide dialog. They start hidden, and load shows them only for
    // special rights.
    for (int i = 0; i < 7; ++i) {
        m_tests[i] = AddButton(this, QStringLiteral("dcButTest%1").arg(i), QString::fromUtf8(captions[i]),
                               240 + i * 1305, 5880, 1245, 440);
        m_tests[i]->setVisible(false);
    }
    // Test buttons 0 to 3 each try one of the fixed remote strings and report only the masked head
    // of that string with OK or Error.
    connect(m_tests[0], &QPushButton::clicked, this, [this] { testConnection(KvoBiaoZhun::PrimaryRemoteString); });
    connect(m_tests[1], &QPushButton::clicked, this, [this] { testConnection(KvoBiaoZhun::BackupRemoteString); });
    connect(m_tests[2], &QPushButton::clicked, this, [this] { testConnection(KvoBiaoZhun::DefaultServerTemplate); });
    connect(m_tests[3], &QPushButton::clicked, this, [this] { testConnection(KvoBiaoZhun::BackupServerTemplate); });
    // m_read3 is still null at this point; the lambda reads it only on a click, after the
    // ContactLabel below has been made. The click replaces the contact text for as long as the
    // window stays open.
    connect(m_tests[4], &QPushButton::clicked, this, [this] {
        m_read3->setText(QStringLiteral("前导字串为：") + TestedTextHead(KvoBiaoZhun::ChosenServer()));
    });
    connect(m_tests[5], &QPushButton::clicked, this, &FrmFar::writeFourParameters);
    connect(m_tests[6], &QPushButton::clicked, this, &FrmFar::uploadFourParameters);

    m_read3 = new ContactLabel(this, QStringLiteral("LabelRead3"));
    Place(m_read3, 480, 6480, 8640, 800);
}

void FrmFar::load() {
    // The versions are compared as float. A remote value of exactly 0 is taken as no answer from
    // the server.
    const float program = KvoMain::ProgramVersion;
    const float remoteProgram = KvoSqlKu::RemoteProgramVersion;
    const float local = VersionRecord.新版号;
    const float remoteParameters = KvoSqlKu::RemoteParameterVersion;
    m_prgVer->setText(version(program));
    m_farPrgVer->setText(version(remoteProgram));
    m_sqlVer->setText(version(local));
    m_farSqlVer->setText(version(remoteParameters));

    // When the remote program is newer, both web buttons are enabled. Otherwise only the search
    // button stays on, and the text says whether the two versions are equal or the local one is
    // newer.
    if (remoteProgram > program) {
        m_baidu->setEnabled(true);
        m_vosk->setEnabled(true);
    } else {
        m_vosk->setEnabled(false);
        m_baidu->setEnabled(true);
        m_read1->setText(remoteProgram == program ? QStringLiteral("本地主程序已是最新的版本了， OK！")
                                                  : QStringLiteral("请留意：本地主程序版本比远程的还要新！！！"));
    }
    // The database can be updated only when the program versions match exactly and the remote
    // parameters are newer with the same whole-number part. For example, a local 3.120 with a
    // remote 3.150 enables the update, but a remote 4.010 does not, since the floors are 3 and 4.
    if (remoteProgram != program) {
        m_update->setEnabled(false);
        m_read2->setText(QStringLiteral("无法升级本地基础数据库。请先升级主程序文件，再升级本地数据库！"));
    } else if (remoteParameters > local && std::floor(remoteParameters) == std::floor(local)) {
        m_update->setEnabled(true);
        m_read2->setText(QStringLiteral("远程数据库中有较新版本了，可以升级本地基础参数数据库。"));
    } else if (remoteParameters > local) {
        m_update->setEnabled(false);
        m_read2->setText(QStringLiteral("无法升级：因本地数据库版本与远程版本相差太大了！数据库格式不同？") +
                         TextConstants::LineBreak +
                         QStringLiteral("请先升级主程序文件，必须覆盖旧的数据库文件后，再来升级本地数据库！"));
    } else {
        m_update->setEnabled(false);
        m_read2->setText(QStringLiteral("本地基础数据库已经是最新的版本了，OK！"));
    }
    // Because these checks come last, their texts and button states replace whatever the
    // comparisons above set.
    if (remoteProgram == 0.0f) {
        m_read1->setText(QStringLiteral("未能连接远程服务器，无法获知主程序的最新版本！"));
        m_baidu->setEnabled(true);
        m_vosk->setEnabled(true);
    }
    if (remoteParameters == 0.0f) {
        m_read2->setText(QStringLiteral("未能连接远程服务器，无法升级本地基础参数数据库！"));
        m_update->setEnabled(false);
    }
    const bool top = hasSpecialRights();
    // The test buttons are shown or hidden once, when the window opens.
    for (QPushButton* b : m_tests) b->setVisible(top);
}

bool FrmFar::hasSpecialRights() const {
    // Both conditions must hold: the user id equals SuperAdminId, and the level is exactly 9.
    return KvoMain::CurrentUser.用户号 == KvoMain::SuperAdminId() && KvoMain::CurrentUser.信誉度 == 9;
}

void FrmFar::SyncCommonParameters() {
    WindowServices::HourglassGuard hourglass;
    // The checks run from cheapest to most costly, no network first and then no answer from the
    // server, and each one stops with a message before the user is asked anything.
    if (!KvoSqlKu::IsOnline())
        return Tell(hourglass, QStringLiteral("请检查网络连接是否正常？等网络恢复正常后再操作！"));
    if (!KvoSqlKu::CheckRemoteServer()) return Tell(hourglass, KvoSqlKu::RemoteErrorText);
    // The pointer is given back for the question, and a new guard covers only the sync itself.
    hourglass.restore();
    if (!Prompts::askYesNo(QStringLiteral(" 是否要连接远程服务器，来同步本地的基础参数数据库？") +
                               TextConstants::TwoLineBreaks +
                               QStringLiteral(" 参数同步后，如本地试卷运行出错，需删除此试卷后重新下载。") +
                               TextConstants::TwoLineBreaks +
                               QStringLiteral(" 这需花费几分钟时间，请耐心等待，期间不要操作或中断程序！"),
                           QStringLiteral("同步公用参数？")))
        return;
    WindowServices::HourglassGuard working;
    // The lists and the parameter row are read first and replaced together, or not at all.
    switch (KvoTongBu::SyncCommonParameters()) {
    case KvoTongBu::SyncResult::ListsFailed:
        return Tell(working, QStringLiteral("进行【同步五个列表参数】过程中出现错误？") + TextConstants::TwoLineBreaks +
                                 QStringLiteral("-- 请过会儿再进行该项操作？"));
    case KvoTongBu::SyncResult::VersionFailed:
        return Tell(working, QStringLiteral("进行【同步版本参数】过程中出现错误？") + TextConstants::TwoLineBreaks +
                                 QStringLiteral("-- 请过会儿再进行该项操作？"));
    case KvoTongBu::SyncResult::Done: break;
    }
    Tell(working,
         QStringLiteral("已顺利完成【同步公用参数】任务！（包括五个列表及版本表数据）") + TextConstants::TwoLineBreaks +
             QStringLiteral("如本地某试卷运行出错，需删除此试卷后，重新下载此试卷。"),
         QStringLiteral("提示："));
    // Reloading refreshes VersionRecord from the local database. Only if that succeeds are the
    // default remote strings rebuilt and the local version label updated. The update button turns
    // off only once the local version has reached RemoteParameterVersion.
    if (KvoBanBen::LoadVersionTable()) {
        KvoBiaoZhun::UseDefaultRemoteStrings();
        m_sqlVer->setText(version(VersionRecord.新版号));
        if (KvoSqlKu::RemoteParameterVersion <= VersionRecord.新版号) {
            m_update->setEnabled(false);
            m_read2->setText(QStringLiteral("OK OK OK !"));
        }
    }
}

void FrmFar::testConnection(const QString& conn) {
    WindowServices::HourglassGuard hourglass;
    // The message shows only the masked head of the tested text, so the password in it never
    // appears.
    const bool ok = KvoSqlKu::TestConnectionString(conn);
    hourglass.restore();
    Prompts::message(TestedTextHead(conn) + TextConstants::TwoLineBreaks +
                     (ok ? QStringLiteral("OK OK OK OK") : QStringLiteral("Error  Error")));
}

void FrmFar::writeFourParameters() {
    // Rights are checked again on each click, even though the button is shown only to a user who
    // has them.
    if (!hasSpecialRights()) {
        Prompts::message(QStringLiteral("需要特殊权限！"));
        return;
    }
    if (!Prompts::askYesNo(QStringLiteral("是否将几个参数（程序代码中单独定制）写入本地版本表中？"),
                           QStringLiteral("程序员：写入本地版本表?")))
        return;
    // No parameters are built into this program: nothing is written.
    Prompts::message(QStringLiteral("已写入本地版本表几个参数： False"));
}

void FrmFar::uploadFourParameters() {
    // Rights are checked again on each click, as in writeFourParameters.
    if (!hasSpecialRights()) {
        Prompts::message(QStringLiteral("需要特殊权限！"));
        return;
    }
    if (!Prompts::askYesNo(QStringLiteral("是否将本地版本表的几个主要参数，上传同步到服务器？"),
                           QStringLiteral("程序员：上传版本表的主要信息？")))
        return;
    WindowServices::HourglassGuard hourglass;
    // The server writes its row only for the top administrator of the session.
    const bool ok = KvoBanBen::UploadVersionTable();
    // The pointer is given back before the result box, which shows True or False as the upload
    // reports.
    hourglass.restore();
    Prompts::message(QStringLiteral("上传版本表的四个主要信息： ") +
                     (ok ? QStringLiteral("True") : QStringLiteral("False")));
}
