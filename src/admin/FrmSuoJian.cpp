#include "admin/FrmSuoJian.h"

#include "admin/AdminControls.h"
#include "admin/KvoSuoJian.h"
#include "core/KvoMain.h"
#include "core/Prompts.h"
#include "widgets/LongWork.h"
#include "widgets/WindowNames.h"

#include <QLabel>
#include <QPushButton>

using namespace AdminControls;

namespace {

constexpr WindowServices::ControlRow kTitle = {"LabTop01", "优化Zorvik数据库文件", nullptr, {120, 240, 9420, 735}};

// The two compaction buttons, one under the other, each running its method.
struct CompactButton {
    const char* name;
    const char* caption;
    int top;
    int method;
};
constexpr CompactButton kButtons[] = {
    {"dcButYa01", "优 化 数 据 库 文 件 --- 方 法 一", 1320, 1},
    {"dcButYa02", "优 化 数 据 库 文 件 --- 方 法 二", 2280, 2},
};
constexpr int kButtonLeft = 1200, kButtonWidth = 7260, kButtonHeight = 735;

// The notes under them, full width, each in its font and colour.
struct Note {
    const char* name;
    const char* text;
    double points;
    bool bold;
    Qt::GlobalColor color;
    int top, height;
};
constexpr Note kNotes[] = {
    {"Label00", "可用于压缩并优化数据库文件（PvnRiRe100.mdb），删除冗余数据，缩减数据库容量，提高运行效率。", 18, false,
     Qt::black, 3300, 1095},
    {"Label01", "提示：当多次删除或添加试卷、试题后，可执行一次。", 15.75, true, Qt::red, 4560, 495},
    {"Label1", "如总出现运行错误，请运行《优化数据库》独立程序。", 15.75, true, Qt::magenta, 5280, 495},
};
constexpr int kNoteLeft = 360, kNoteWidth = 8940;

}  // namespace

FrmSuoJian::FrmSuoJian(QWidget* parent) : QDialog(parent) {
    fixedDialog(this, WindowName::FrmSuoJian, QStringLiteral(" 优 化 数 据 库"), 9660, 6465);
    setModal(true);
    setFont(pointFont(12));

    auto* top = WindowServices::AddControl<QLabel>(this, kTitle);
    top->setAlignment(Qt::AlignCenter);
    top->setFont(pointFont(26.25, true));
    setTextColor(top, QColor(0, 0, 0x80));

    for (const CompactButton& c : kButtons) {
        auto* b = WindowServices::AddControl<QPushButton>(
            this, {c.name, c.caption, nullptr, {kButtonLeft, c.top, kButtonWidth, kButtonHeight}});
        b->setFont(pointFont(15.75, true));
        connect(b, &QPushButton::clicked, this, [this, method = c.method] { compact(method); });
    }
    for (const Note& n : kNotes) {
        auto* l = WindowServices::AddControl<QLabel>(
            this, {n.name, n.text, nullptr, {kNoteLeft, n.top, kNoteWidth, n.height}});
        l->setWordWrap(true);
        l->setFont(pointFont(n.points, n.bold));
        setTextColor(l, n.color);
    }

    // The program folder with one trailing separator, the database file in it and its key.
    m_folder = KvoMain::ProgramFolder.trimmed();
    if (!m_folder.endsWith(QLatin1Char('/')) && !m_folder.endsWith(QLatin1Char('\\'))) m_folder += QLatin1Char('/');
    m_file = m_folder + QStringLiteral("PvnRiRe100.mdb");
    m_password = KvoMain::DatabasePassword;
}

QString FrmSuoJian::PvnYaSuoAccessNew(const QString& dataFile, const QString& password, JobProgress* progress) {
    return KvoSuoJian::Compact(KvoSuoJian::Method::ByCopy, dataFile, password, progress);
}

QString FrmSuoJian::PvnYaSuoAccessOld(const QString& dataFile, const QString& password, JobProgress* progress) {
    return KvoSuoJian::Compact(KvoSuoJian::Method::InPlace, dataFile, password, progress);
}

void FrmSuoJian::compact(int method) {
    // The file is compacted on a worker thread, with its own connection, while the window
    // paints and shows how far the compaction is. It may stop until the copy takes the file's
    // place; a stopped compaction leaves the file as it was, as a failed one does.
    const QString file = m_file, password = m_password;
    QString r;
    LongWork::OnWorker(this, {windowTitle().trimmed(), QStringLiteral("正在压缩及优化数据库文件……"), true},
                       [&](JobProgress& progress) {
                           r = method == 1 ? PvnYaSuoAccessNew(file, password, &progress)
                                           : PvnYaSuoAccessOld(file, password, &progress);
                       });
    if (r == KvoSuoJian::StoppedText)
        Prompts::message(QStringLiteral("压缩及优化已停止：数据库文件保持原样，没有任何改动。"),
                         QStringLiteral("已停止压缩及优化！"));
    else if (r.trimmed().isEmpty())
        Prompts::message(method == 1 ? QStringLiteral("方法一：Ok Ok Ok ！") : QStringLiteral("方法二：Ok Ok Ok ！"),
                         QStringLiteral("已完成压缩及优化！"));
    else
        ShowCompactFailure();
}

void FrmSuoJian::ShowCompactFailure() {
    Prompts::message(QStringLiteral("要优化Zorvik数据库，需退出本程序，释放数据库的使用权。\r\n\r\n"
                                    "再启动Zorvik软件，直接进入[优化数据]模块，进行数据优化。\r\n\r\n"
                                    "如多次出现错误，请运行独立的《优化数据库》专用程序。"),
                     QStringLiteral("请注意：出错了！"));
}
