/*
 * Lets the user choose between a dedicated server, whose address is typed in and kept in
 * VersionRecord.原版说明, and the default remote server. The constructor builds the controls and
 * selects the dedicated option with the stored address. The radio buttons call chooseOption, which
 * swaps the box between that address and a locked placeholder text. The save button runs
 * ApplyServerChoice, which tests the chosen server, switches the remote connection strings and, on
 * success, closes the dialog with accept.
 */
#include "exchange/FrmCnnLocal.h"

#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoSqlKu.h"
#include "core/TextConstants.h"
#include "exchange/ExchangeUi.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace ExchangeUi;
using KvoBanBen::VersionRecord;

namespace {}

FrmCnnLocal::FrmCnnLocal(QWidget* parent) : QDialog(parent) {
    SetUpDialog(this, WindowName::FrmCnnLocal, QStringLiteral(" Zorvik  ---  设置专用服务器的网络地址"), 8700, 5700);
    QLabel* title = AddLabel(this, QStringLiteral("Lab标题"), QStringLiteral("设置网络考试或下载时专用的服务器地址"),
                             240, 180, 8220, 500);
    title->setFont(SongTi(15.75, true));
    title->setAlignment(Qt::AlignCenter);
    const char* captions[] = {"采用考试或下载专用服务器", "使用互联网上默认服务器"};
    // The two options sit 4000 twips apart, index 0 at left 600 and index 1 at 4600; the index
    // each lambda captures is what chooseOption receives.
    for (int i = 0; i < 2; ++i) {
        m_options[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
        m_options[i]->setObjectName(QStringLiteral("OptionFwq(%1)").arg(i));
        Place(m_options[i], 600 + i * 4000, 900, 3800, 400);
        connect(m_options[i], &QRadioButton::clicked, this, [this, i] { chooseOption(i); });
    }
    AddLabel(this, QStringLiteral("Label0"), QStringLiteral("在此输入服务器的网络地址："), 600, 1560, 3000, 400);
    m_address = AddEdit(this, QStringLiteral("TextFwq"), 16, 3600, 1500, 3600, 440);
    m_save = AddButton(this, QStringLiteral("dcButSave"), QStringLiteral("用指定网址测试服务器，存储参数以备下次调用"),
                       600, 2160, 7500, 560);
    connect(m_save, &QPushButton::clicked, this, &FrmCnnLocal::ApplyServerChoice);
    AddLabel(this, QStringLiteral("Label1"),
             QStringLiteral("为提高网络运行速度，正式考试时，一般采用局域网架设考试专用服务器。"), 600, 2940, 7500,
             440);
    AddLabel(this, QStringLiteral("Label2"),
             QStringLiteral("从监考老师处获知专用服务器的网络地址，测试后，自动存入本地数据库。"), 600, 3420, 7500,
             440);
    AddLabel(this, QStringLiteral("Label3"),
             QStringLiteral("请注意：每次重新启动程序后，自动采用默认值，需人工再次指定此地址。"), 600, 3900, 7500,
             440);
    auto* contact = new ContactLabel(this, QStringLiteral("LabelRead"));
    Place(contact, 600, 4560, 7500, 760);

    // Option 0 is checked directly, and setChecked does not emit clicked, so chooseOption does not
    // run here; the box is filled by hand instead.
    m_address->setText(VersionRecord.原版说明);
    m_address->setEnabled(true);
    m_options[0]->setChecked(true);
}

// The method is static because the text depends only on the address and the version record, so it
// can be built without a dialog.
QString FrmCnnLocal::DedicatedConnection(const QString& address) {
    // The dedicated server's password is deciphered here and never kept or shown.
    return KvoBiaoZhun::ServerConnectionText(address,
                                             KvoBanBen::ApplyTextCipher(VersionRecord.新版说明, KvoBanBen::CipherSeed));
}

void FrmCnnLocal::chooseOption(int index) {
    // ApplyServerChoice looks at the radio buttons, not the box, so the placeholder text is never
    // tested as an address. Index 0 restores the stored address, not whatever the user last typed.
    if (index == 1) {
        m_address->setText(QStringLiteral("使用互联网默认服务器网址"));
        m_address->setEnabled(false);
    } else {
        m_address->setText(VersionRecord.原版说明);
        m_address->setEnabled(true);
    }
}

void FrmCnnLocal::ApplyServerChoice() {
    // The guard shows the busy cursor for the whole test, and every exit goes through Tell, which
    // gives the pointer back before its message.
    WindowServices::HourglassGuard hourglass;
    if (m_options[0]->isChecked()) {
        const QString address = KvoJiaMiStr::TrimSpaces(m_address->text());
        // The trimmed address is written back, so the box shows exactly what is checked, tested
        // and saved.
        m_address->setText(address);
        if (KvoJiaMiStr::IsBlank(address)) return Tell(hourglass, QStringLiteral("服务器地址不能为空，请正确设置！"));
        // Only an address or a host name ever reaches the connection text.
        if (!KvoBiaoZhun::IsServerAddress(address))
            return Tell(hourglass,
                        QStringLiteral("服务器地址只能是IP地址或主机名（字母、数字、连字符和点），请正确设置！"));
        const QString conn = DedicatedConnection(address);
        // Only a passing test switches to the dedicated server, keeps the address in memory, saves
        // it for later and accepts. The message comes first, so the dialog stays open behind the
        // box until the user answers.
        if (KvoSqlKu::TestConnectionString(conn)) {
            Tell(hourglass,
                 QStringLiteral("专用网络连接正常，专用服务器运行正常，已存储该网址。") + TextConstants::TwoLineBreaks +
                     QStringLiteral("请进行其他网络操作......"),
                 QStringLiteral("OK.OK.OK"));
            KvoBiaoZhun::UseDedicatedServer(conn);
            VersionRecord.原版说明 = address;
            KvoBanBen::SaveServerAddress(address);
            accept();
            return;
        }
        Tell(hourglass, QStringLiteral("专用网络连接出现异常，无法登陆专用服务器？请修改网络地址！"),
             QStringLiteral("Error!"));
        // A failed dedicated test falls back to the default strings, so any earlier dedicated
        // choice no longer applies; the dialog stays open for another address.
        KvoBiaoZhun::UseDefaultRemoteStrings();
        return;
    }
    // The default strings are set before the test, so even a failed test leaves the default server
    // in use.
    KvoBiaoZhun::UseDefaultRemoteStrings();
    if (KvoSqlKu::CheckRemoteServer()) {
        Tell(hourglass,
             QStringLiteral("默认网络连接正常，互联网默认服务器运行正常！") + TextConstants::TwoLineBreaks +
                 QStringLiteral("请进行其他网络操作......"),
             QStringLiteral("OK.OK.OK"));
        accept();
        return;
    }
    Tell(hourglass, QStringLiteral("默认网络连接出现异常，无法登陆互联网默认服务器？"), QStringLiteral("Error!"));
}
