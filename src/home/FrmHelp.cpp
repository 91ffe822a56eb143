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

using WindowServices::Place;
using WindowServices::TwipsToPixels;

QFont songTi(double points) {
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    return f;
}

}  // namespace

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

    m_labelTop = new QLabel(QStringLiteral("《Zorvik》--- 开放的学习与培训平台"), this);
    m_labelTop->setObjectName(QStringLiteral("LabelTop"));
    m_labelTop->setAlignment(Qt::AlignCenter);
    QFont top = songTi(21.75);
    m_labelTop->setFont(top);
    QPalette red = m_labelTop->palette();
    red.setColor(QPalette::WindowText, QColor(0xC0, 0, 0));
    m_labelTop->setPalette(red);
    Place(m_labelTop, 0, 120, 8895, 615);

    m_button1 = new QPushButton(QStringLiteral("访问首页"), this);
    m_button1->setObjectName(QStringLiteral("dcButton1"));
    m_button1->setCursor(Qt::PointingHandCursor);
    Place(m_button1, 9120, 120, 1575, 450);
    connect(m_button1, &QPushButton::clicked, this, [] { KvoMain::OpenDocument(KvoBanBen::VersionRecord.链接域名); });

    m_button2 = new QPushButton(QStringLiteral("百度新版本"), this);
    m_button2->setObjectName(QStringLiteral("dcButton2"));
    m_button2->setCursor(Qt::PointingHandCursor);
    Place(m_button2, 10800, 120, 1575, 450);
    connect(m_button2, &QPushButton::clicked, this, [] { KvoMain::OpenDocument(SearchAddress()); });

    m_text = new RichTextBox(this);
    m_text->setObjectName(QStringLiteral("RichTextBox1"));
    m_text->setReadOnly(true);
    m_text->setFont(songTi(12));
    Place(m_text, 0, 720, 12495, 8535);

    loadHelpText();
    // The text opens at its beginning, with the focus in it for the arrow keys.
    m_text->moveCursor(QTextCursor::Start);
    m_text->setFocus();
}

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
