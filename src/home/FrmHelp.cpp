#include "home/FrmHelp.h"

#include "core/KvoBanBen.h"
#include "core/KvoMain.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

using WindowServices::ControlRow;
using WindowServices::TwipsToPixels;

QFont songTi(double points) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    return f;
}

// The heading at the top left and the help text under it (the web buttons are in Rows).
constexpr ControlRow kTitle = {"LabelTop", "《Zorvik》--- 开放的学习与培训平台", nullptr, {0, 120, 8895, 615}, {21.75}};
constexpr ControlRow kText = {"RichTextBox1", nullptr, nullptr, {0, 720, 12495, 8535}, {12}};

}  // namespace

// The two web buttons at the top right, each with its slot.
struct FrmHelp::Rows {
    static constexpr WindowServices::ButtonRow<FrmHelp> kButtons[] = {
        {&FrmHelp::m_button1, {"dcButton1", "访问首页", nullptr, {9120, 120, 1575, 450}}, &FrmHelp::openHomePage},
        {&FrmHelp::m_button2,
         {"dcButton2", "百度新版本", nullptr, {10800, 120, 1575, 450}},
         &FrmHelp::searchNewVersion},
    };
};

FrmHelp::FrmHelp(QWidget* parent) : QDialog(parent) {
    setObjectName(WindowName::FrmHelp);
    setWindowTitle(QStringLiteral("帮助文件"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);
    setFixedSize(TwipsToPixels(12510), TwipsToPixels(9225));
    setFont(songTi(12));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    m_labelTop = WindowServices::AddControl<QLabel>(this, kTitle);
    m_labelTop->setAlignment(Qt::AlignCenter);
    QPalette red = m_labelTop->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    m_labelTop->setPalette(red);
    // The web buttons keep the dialog's default button behaviour.
    WindowServices::AddButtons(this, this, Rows::kButtons, &WindowServices::AddControl<QPushButton>);
    for (QPushButton* b : {m_button1, m_button2}) b->setCursor(Qt::PointingHandCursor);
    m_text = WindowServices::AddControl<RichTextBox>(this, kText);
    m_text->setReadOnly(true);

    loadHelpText();
    // The text opens at its beginning, with the focus in it for the arrow keys.
    m_text->moveCursor(QTextCursor::Start);
    m_text->setFocus();
}

void FrmHelp::openHomePage() { KvoMain::OpenDocument(KvoBanBen::VersionRecord.链接域名); }

void FrmHelp::searchNewVersion() { KvoMain::OpenDocument(SearchAddress()); }

QString FrmHelp::MissingFileText() {
    return QStringLiteral(
        "\r\n  程序目录下缺少《PVN帮助.RTF》，无法打开帮助文件!\r\n\r\n"
        "  请重新安装该软件，或拷入《PVN帮助.RTF》。");
}

QString FrmHelp::SearchAddress() {
    QUrl url(QStringLiteral("https://www.baidu.com/s"));
    url.setQuery(QStringLiteral("wd=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Zorvik 综合培训系统 下载"))));
    return url.toString(QUrl::FullyEncoded);
}

void FrmHelp::loadHelpText() {
    m_text->setText(MissingFileText());
    QFile file(KvoMain::ProgramFolder + QStringLiteral("PVN帮助.RTF"));
    if (!file.open(QIODevice::ReadOnly)) return;
    // RTF is 7-bit text: its Chinese characters come as \'hh (code page 936) or \uN escapes.
    const QString rtf = QString::fromLatin1(file.readAll());
    if (!rtf.trimmed().startsWith(QStringLiteral("{\\rtf"))) return;
    m_text->setTextRTF(rtf);
}
