#include "exchange/FrmXiaZaiSJ.h"

#include "core/FailureText.h"
#include "core/StoreLog.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoBiaoZhunRemote.h"
#include "exchange/ExchangeUi.h"
#include "exchange/KvoMyShangXia.h"
#include "exchange/KvoMyShangXiaDownload.h"
#include "exchange/PaperInfoFrame.h"
#include "widgets/DataGrid.h"
#include "widgets/LongWork.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include <cmath>
#include <memory>

using namespace ExchangeUi;
using KvoMain::CurrentUser;
using KvoMain::RemoteUser;
using KvoMyShangXia::Moderation;

namespace {
const QString kDownloadCaption = QStringLiteral("下 载 -- 该选中试卷的试题");
const QString kNothingDone = QStringLiteral("远程数据库中没有这套试卷，没有做任何修改。");
// A list query that failed: the list is left empty until the next one.
const QString kListFailed = QStringLiteral("无法读取远程数据库中的试卷列表，列表暂时为空！请稍后再【刷新】。");

// ---- The window's tables ----

using WindowServices::ControlRow;

constexpr const char* kQuotaTip = "单机最大试卷数，不包括自己的试卷";

// The category list above the grid and the value box of the credit and price buttons in the
// button bar.
constexpr ControlRow kCategoryList{"ComboDrop", nullptr, nullptr, {5040, 180, 2535, 420}, {15}};
constexpr ControlRow kNumberBox{"Combo数字", nullptr, nullptr, {3840, 0, 735, 405}};
constexpr ControlRow kButtonBar{"picButtons", nullptr, nullptr, {0, 10260, 15240, 430}};
// The grid fills the window between the lines above it and the rules below it.
constexpr ControlRow kGrid{"grdDataGrid", nullptr, nullptr, {0, 990, 15240, 8800}};

// The grid's columns by position (the list's columns bind to them by field; 图片题数 has none).
constexpr struct {
    const char* caption;
    const char* field;
    bool shown;
    Qt::Alignment alignment;
    int width;
} kColumns[] = {
    {"排序", "排序", true, Qt::AlignHCenter, 600},       {"编号", "编号", false, Qt::AlignHCenter, 600},
    {" 试 卷 名 称", "名称", true, Qt::AlignLeft, 4680}, {" 用 户 号", "用户号", true, Qt::AlignLeft, 1380},
    {"位置", "位置", false, Qt::AlignLeft, 600},         {" 阶 段", "阶段", true, Qt::AlignLeft, 1380},
    {" 类 别", "类别", true, Qt::AlignLeft, 1380},       {"难度", "难度", true, Qt::AlignHCenter, 360},
    {" 下载数", "下载数", true, Qt::AlignRight, 1005},   {"知识题数", "知识题数", false, Qt::AlignLeft, 600},
    {"判断题数", "判断题数", false, Qt::AlignLeft, 600}, {"单选题数", "单选题数", false, Qt::AlignLeft, 600},
    {"多选题数", "多选题数", false, Qt::AlignLeft, 600}, {"填空题数", "填空题数", false, Qt::AlignLeft, 600},
    {"解答题数", "解答题数", false, Qt::AlignLeft, 600}, {"总题数", "总题数", true, Qt::AlignRight, 825},
    {"未审题数", "未审题数", true, Qt::AlignRight, 615}, {"信誉", "信誉度", true, Qt::AlignHCenter, 600},
    {"U币", "虚拟金", true, Qt::AlignHCenter, 495},      {"审核日期", "审核日期", true, Qt::AlignHCenter, 1305},
};

// The labels of the download's information frame, LabXinXi1 to LabXinXi8: the text at design,
// the top in twips and what a run shows before its figure.
constexpr struct {
    const char* design;
    int top;
    const char* run;
} kInfoLabels[] = {
    {"成功新下载试卷数为： ", 960, "成功新下载试卷数为："},
    {"成功新修改试卷数为：", 1440, "成功新修改试卷数为："},
    {"新下载试题数为：", 1920, "新下载试题数为："},
    {"新修改试题数为：", 2400, "新修改试题数为："},
    {"更新带图片的试题数为：", 3840, "更新带图片的试题数为："},
    {"更新试题中图片总数为： ", 4320, "更新试题中图片总数为："},
    {"下载试题出错数为： ", 2880, "下载试题出错数为："},
    {"正处理的顺序号： ", 3360, "进度："},
};

}  // namespace

// The rows that name the window's members and slots.
struct FrmXiaZaiSJ::Rows {
    using Label = ExchangeUi::LabelRow<FrmXiaZaiSJ>;
    using Button = WindowServices::ButtonRow<FrmXiaZaiSJ>;

    // The labels of the window, top to bottom: the title, the countdown's caption, the quota
    // line, the hint, the user line and the rules.
    static constexpr Label kLabels[] = {
        {nullptr, {"LabBiaoTi", "远程下载试卷", nullptr, {120, 120, 3855, 675}, {26.25, true}}},
        {&FrmXiaZaiSJ::m_countdown, {"LabelS0", "类别：", nullptr, {4120, 240, 975, 375}}},
        {nullptr, {"Label01", "本机有", nullptr, {9930, 240, 900, 375}}},
        {&FrmXiaZaiSJ::m_held, {"LabelS1", "000", nullptr, {10830, 240, 700, 375}}},
        {nullptr, {"Label02", "套，还可下载", nullptr, {11530, 240, 1700, 375}}},
        {&FrmXiaZaiSJ::m_left, {"LabelS2", "000", nullptr, {13230, 240, 700, 375}}},
        {nullptr, {"Label03", "套试卷", nullptr, {13930, 240, 1130, 375}}},
        {nullptr,
         {"LabTiShi", "选择表中一套试卷，点击下部的命令按钮，进行相关操作。", kQuotaTip, {120, 720, 7395, 255}}},
        {&FrmXiaZaiSJ::m_user, {"LabelS3", "此处显示用户信息 。。。。。。", kQuotaTip, {7680, 720, 7515, 255}}},
        {nullptr,
         {"Label09",
          "为均衡服务器运行速度，规定：① 单机数据库的最大下载试卷数 = 自身信誉度 * 20。② "
          "多次操作远程数据库时，需间隔 10 秒。",
          kQuotaTip,
          {120, 9900, 15075, 255}}},
    };
    static constexpr Button kOwnPapers[] = {
        {&FrmXiaZaiSJ::m_own,
         {"CommandZiJi", "仅显示自己的试卷", nullptr, {7680, 160, 1980, 440}},
         &FrmXiaZaiSJ::listOwnPapers},
    };
    // The button bar, left of the value box and right of it.
    static constexpr Button kReviewButtons[] = {
        {&FrmXiaZaiSJ::m_refresh,
         {"cmdRefresh", "刷新(&R)", nullptr, {120, 0, 1035, 420}},
         &FrmXiaZaiSJ::RefreshPaperList},
        {&FrmXiaZaiSJ::m_approve,
         {"Com审核试卷", "审核试卷", nullptr, {1440, 0, 1140, 420}},
         &FrmXiaZaiSJ::ApproveRemotePaper},
        {&FrmXiaZaiSJ::m_sendBack,
         {"Com反向审核", "审核报错", nullptr, {2640, 0, 1140, 420}},
         &FrmXiaZaiSJ::SendBackRemotePaper},
    };
    static constexpr Button kValueButtons[] = {
        {&FrmXiaZaiSJ::m_credit,
         {"Com设置信誉度", "设置信誉度", nullptr, {4680, 0, 1380, 420}},
         &FrmXiaZaiSJ::SetRemotePaperCredit},
        {&FrmXiaZaiSJ::m_price,
         {"Com设置虚拟金", "设置虚拟金", nullptr, {6120, 0, 1380, 420}},
         &FrmXiaZaiSJ::SetRemotePaperPrice},
        {&FrmXiaZaiSJ::m_delete,
         {"cmdDelete", "删除(&D)", "删除当前记录", {7560, 0, 1215, 420}},
         &FrmXiaZaiSJ::ConfirmRemotePaperDelete},
        {&FrmXiaZaiSJ::m_download,
         {"Com下载数据", "下 载 -- 该选中试卷中的试题", nullptr, {9120, 0, 4500, 420}, {12, true}},
         &FrmXiaZaiSJ::DownloadSelectedPaper},
        {nullptr, {"cmdClose", "关闭(&C)", nullptr, {13800, 0, 1275, 420}, {12, true}}, &FrmXiaZaiSJ::reject},
    };
};

FrmXiaZaiSJ::FrmXiaZaiSJ(QWidget* parent) : QDialog(parent) {
    WindowServices::HourglassGuard hourglass;
    // The opening list is asked for on a worker over a pooled connection of its own while this
    // thread builds the window: the server lists by its own row of the user, so the list does
    // not wait for the reload.
    auto links = std::make_shared<KvoMyShangXia::Connections>();
    QFuture<db::RemoteTable> opening = LongWork::InBackground([links] {
        db::RemoteTable list = KvoMyShangXia::RemotePaperTable(QString(), false, links.get());
        links->close();
        return list;
    });
    // The user's row is read again and kept locally, and the quota's papers counted, on a second
    // worker with connections of its own; the user is taken over here once the window is built.
    // The same worker asks whether the machine is online (the network interfaces, read from the
    // system on every opening), which gates the download button.
    struct Standing {
        int held = -1;
        bool online = false;
    };
    auto user = std::make_shared<KvoYongHu::UserReload>(CurrentUser.用户号);
    auto local = std::make_shared<KvoMyShangXia::Connections>();
    QFuture<Standing> standing = LongWork::InBackground(
        [user, local, userId = CurrentUser.用户号, remote = KvoSqlKu::SessionServer()] {
            Standing s;
            s.held = KvoMyShangXia::ReloadUserAndCountHeld(*user, userId, *local);
            s.online = KvoSqlKu::IsOnline(remote);
            return s;
        });

    SetUpDialog(this, WindowName::FrmXiaZaiSJ,
                QStringLiteral("远程下载试卷   ----- 可先选择你喜好的类别，再下载选中的试卷。"), 15240, 10695);
    buildControls();
    // The categories go into the list at once: the list and its view take one insertion.
    QStringList categories{QStringLiteral("所有类别")};
    for (int i = 0; i < KvoMain::CategoryList.count; ++i) categories << KvoMain::CategoryList.名称.value(i);
    m_category->addItems(categories);
    m_category->setCurrentIndex(-1);
    // Waiting runs the reload here when no worker has taken it yet.
    const Standing now = standing.result();
    user->take();
    showQuota(now.held);
    // Waiting runs the list here when no worker has taken it yet.
    showList(opening.result());
    links->endRefusedSession();
    hourglass.restore();
    applyRights(now.online);
}

void FrmXiaZaiSJ::buildControls() {
    ExchangeUi::AddLabels(this, this, Rows::kLabels);
    m_category = WindowServices::AddControl<QComboBox>(this, kCategoryList);
    connect(m_category, qOverload<int>(&QComboBox::activated), this, &FrmXiaZaiSJ::chooseCategory);
    WindowServices::AddButtons(this, this, Rows::kOwnPapers, &ExchangeUi::AddButton);

    m_grid = WindowServices::AddControl<DataGrid>(this, kGrid);
    QVector<GridColumn> columns;
    for (const auto& c : kColumns)
        columns.append({QString::fromUtf8(c.caption), QString::fromUtf8(c.field), c.shown, true, c.alignment, c.width});
    m_grid->setColumns(columns);
    m_grid->setWriter([this](int, const QString& field, const QString& text, QString* error) {
        bool ok = false;
        const int order = text.trimmed().toInt(&ok);
        if (field != QStringLiteral("排序") || !ok) {
            if (error) *error = QStringLiteral("排序必须是整数。");
            return false;
        }
        return KvoMyShangXia::SetRemotePaperOrder(m_grid->cellText(1), order, error) == 1;
    });
    connect(m_grid, &DataGrid::writeFailed, this, [](const QString& why) { Prompts::message(why); });
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int) {
        // The level may have changed since the opening (a download reloads the user).
        m_price->setEnabled(CurrentUser.信誉度 >= 9);
        m_delete->setEnabled(CurrentUser.信誉度 >= 9);
    });

    QWidget* bar = WindowServices::AddControl<QWidget>(this, kButtonBar);
    WindowServices::AddButtons(this, bar, Rows::kReviewButtons, &ExchangeUi::AddButton);
    m_number = WindowServices::AddControl<QComboBox>(bar, kNumberBox);
    m_number->setEditable(true);
    for (int i = 0; i <= 9; ++i) m_number->addItem(QString::number(i));
    m_number->setCurrentText(QStringLiteral("0"));
    WindowServices::AddButtons(this, bar, Rows::kValueButtons, &ExchangeUi::AddButton);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("TimerYanShi"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &FrmXiaZaiSJ::TickRemoteCoolDown);
}

PaperInfoFrame* FrmXiaZaiSJ::frame() {
    if (m_frame) return m_frame;
    QStringList designTexts, runTexts;
    QList<int> tops;
    for (const auto& l : kInfoLabels) {
        designTexts << QString::fromUtf8(l.design);
        tops << l.top;
        runTexts << QString::fromUtf8(l.run);
    }
    // Made at the first download (or its first figure): a window that downloads nothing makes none.
    m_frame = new PaperInfoFrame(this, QStringLiteral("显示试卷的下载信息"), designTexts, tops, runTexts);
    return m_frame;
}

void FrmXiaZaiSJ::listOwnPapers() {
    WindowServices::HourglassGuard busy;
    StartRemoteCoolDown();
    openList(QString(), true);
}

void FrmXiaZaiSJ::applyRights(bool online) {
    const int level = CurrentUser.信誉度;
    m_download->setEnabled(online);
    m_approve->setEnabled(level >= 7);
    m_sendBack->setEnabled(level >= 7);
    m_credit->setEnabled(level >= 8);
    m_number->setEnabled(level >= 8);
    m_price->setEnabled(level >= 9);
    m_delete->setEnabled(level >= 9);
    m_grid->setColumnLocked(0, level < 9);
}

void FrmXiaZaiSJ::openList(const QString& category, bool own) {
    m_listCategory = category;
    m_listOwn = own;
    showList(KvoMyShangXia::RemotePaperTable(category, own));
}

void FrmXiaZaiSJ::showList(db::RemoteTable list) {
    if (!list.ok()) {
        // The list stays empty until the next list query, and the box says so.
        m_grid->clear();
        Prompts::message(FailureText::Compose(kListFailed, list.error()));
        return;
    }
    m_grid->setTable(std::move(list));
}

void FrmXiaZaiSJ::chooseCategory(int index) {
    WindowServices::HourglassGuard busy;
    StartRemoteCoolDown();
    const QString code = index > 0 ? KvoMain::CategoryList.编号.value(index - 1) : QString();
    openList(code, false);
}

void FrmXiaZaiSJ::RefreshPaperList() {
    StartRemoteCoolDown();
    m_grid->clear();
    openList(m_listCategory, m_listOwn);
}

void FrmXiaZaiSJ::ShowDownloadQuota() { showQuota(KvoMyShangXia::CountDownloadedPapers(CurrentUser.用户号)); }

void FrmXiaZaiSJ::showQuota(int held) {
    m_quotaKnown = held >= 0;
    // A failed count shows no figure and no remaining quota: the download gate then refuses.
    m_held->setText(m_quotaKnown ? QString::number(held) : QStringLiteral("?"));
    m_left->setText(m_quotaKnown ? QString::number(CurrentUser.信誉度 * 20 - held) : QStringLiteral("?"));
    m_user->setText(UserStanding());
}

void FrmXiaZaiSJ::StartRemoteCoolDown() {
    m_category->setEnabled(false);
    m_own->setEnabled(false);
    m_refresh->setEnabled(false);
    m_download->setEnabled(false);
    m_coolDown = 10;
    m_countdown->setText(QStringLiteral("10 秒"));
    m_timer->start();
}

void FrmXiaZaiSJ::TickRemoteCoolDown() {
    --m_coolDown;
    m_countdown->setText(QString::number(m_coolDown) + QStringLiteral(" 秒"));
    m_download->setText(QStringLiteral("请等待：") + m_countdown->text());
    if (m_coolDown > 0) return;
    m_category->setEnabled(true);
    m_own->setEnabled(true);
    m_refresh->setEnabled(true);
    m_download->setEnabled(true);
    m_timer->stop();
    m_countdown->setText(QStringLiteral("类别："));
    m_download->setText(kDownloadCaption);
}

// ---- Moderation ----

bool FrmXiaZaiSJ::comboValue(int& value) const {
    bool ok = false;
    const double v = m_number->currentText().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < -32768.5 || v > 32767.5) return false;
    value = std::clamp(static_cast<int>(std::nearbyint(v)), 0, 9);
    return true;
}

bool FrmXiaZaiSJ::mayModerate(int level, QPushButton* button, const QString& refusal, const QString& title) {
    if (CurrentUser.信誉度 >= level) return true;
    Prompts::message(refusal, title);
    button->setEnabled(false);
    return false;
}

bool FrmXiaZaiSJ::moderate(Moderation action, int value, const QString& done, const QString& failed) {
    const QString paper = m_grid->cellText(1);
    if (paper.trimmed().isEmpty()) {
        Prompts::message(QStringLiteral("你没有选择试卷，请选择【单个试卷】后再操作！"));
        return false;
    }
    QString why;
    const int r = KvoMyShangXia::Moderate(action, paper, value, &why);
    if (r == KvoMyShangXia::ModerationFailed) {
        StoreLog::Failure("FrmXiaZaiSJ", why);  // the message says only that it failed
        Prompts::message(failed);
        return false;
    }
    const bool approve = action == Moderation::Approve;
    const bool review = approve || action == Moderation::SendBack;
    if (r < 0 || (!review && r == 0)) {
        Prompts::message(kNothingDone);
        return false;
    }
    Prompts::message(approve ? done + QString::number(r) : done);
    RefreshPaperList();
    return true;
}

void FrmXiaZaiSJ::ConfirmRemotePaperDelete() {
    if (!mayModerate(9, m_delete, QStringLiteral("你无权删除此【试卷集】！"), QStringLiteral("取消删除操作"))) return;
    if (m_grid->currentRow() < 0) return;
    const int n = m_grid->cellText(15).toInt();
    const QString title = QStringLiteral("请谨慎操作");
    if (n > 0) {
        if (!Prompts::askYesNo(QStringLiteral("确定要删除远程数据库中的当前试卷及其关联的") + QString::number(n) +
                                   QStringLiteral("道试题吗？"),
                               title))
            return;
        if (!Prompts::askYesNo(QStringLiteral("再次确定要删除远程数据库中的当前试卷集吗？--删除之后将无法恢复数据！"),
                               QStringLiteral("再次确定")))
            return;
    } else if (!Prompts::askYesNo(QStringLiteral("真的要删除远程数据库中的当前试卷吗？"), title)) {
        return;
    }
    moderate(Moderation::Delete, 0, QStringLiteral("已成功删除远程数据库中的当前试卷集。"),
             QStringLiteral("删除当前试卷集时出现错误，请将详细情况通知管理员！"));
}

void FrmXiaZaiSJ::setPaperNumber(Moderation action) {
    const QString failed = QStringLiteral("设置当前试卷集时出现错误，请将详细情况通知管理员！");
    int v = 0;
    if (!comboValue(v)) return (void)Prompts::message(failed);
    moderate(action, v, QStringLiteral("已成功修改远程数据库中的试卷集。"), failed);
}

void FrmXiaZaiSJ::SetRemotePaperCredit() {
    if (mayModerate(8, m_credit, QStringLiteral("你的权限不足于进行此操作！"))) setPaperNumber(Moderation::SetCredit);
}

void FrmXiaZaiSJ::SetRemotePaperPrice() {
    if (mayModerate(9, m_price, QStringLiteral("你的权限不足于进行此操作！"))) setPaperNumber(Moderation::SetPrice);
}

void FrmXiaZaiSJ::ApproveRemotePaper() {
    if (!mayModerate(7, m_approve, QStringLiteral("你的权限不足于审核试卷集！"))) return;
    moderate(Moderation::Approve, 0, QStringLiteral("已成功审核远程数据库中的当前试卷集。--- "),
             QStringLiteral("审核当前试卷集时出现错误，请将详细情况通知管理员！"));
}

void FrmXiaZaiSJ::SendBackRemotePaper() {
    if (!mayModerate(7, m_sendBack, QStringLiteral("你的权限不足于审核试卷集！"))) return;
    moderate(Moderation::SendBack, 0, QStringLiteral("已成功反向审核远程数据库中的当前试卷集。"),
             QStringLiteral("审核当前试卷集时出现错误，请将详细情况通知管理员！"));
}

// ---- Download ----

namespace {
// The title of the download's phases in the long-work door, and the message of a download that
// failed on the way.
const QString kRunTitle = QStringLiteral("下载试卷");
const QString kRunFailed = QStringLiteral("程序运行错误，有可能是断线了或远程数据库没有启用，请仔细检查网络状态！");
}  // namespace

void FrmXiaZaiSJ::DownloadSelectedPaper() {
    WindowServices::HourglassGuard hourglass;
    if (CurrentUser.用户号 == KvoMain::StandaloneUserId || !KvoSqlKu::RemoteLoggedIn)
        return Tell(hourglass, QStringLiteral("当前用户不能进行下载试卷集的操作，请更换其他用户身份登录后再操作！"));
    if (!KvoSqlKu::IsOnline()) return Tell(hourglass, QStringLiteral("当前无任何网络连接，请检查后再执行此操作！"));
    ShowDownloadQuota();
    if (!m_quotaKnown)
        return Tell(hourglass, QStringLiteral("无法统计本机已下载的试卷数，请检查本机数据库后再执行此操作！"));
    if (m_left->text().toInt() <= 0)
        return Tell(hourglass, QStringLiteral("你的下载数已满，不能再下载试卷了。请删除部分试卷，再来下载！"));
    if (!KvoSqlKu::CheckRemoteServer()) {
        m_download->setEnabled(false);
        return Tell(hourglass, KvoSqlKu::RemoteErrorText);
    }
    hourglass.restore();
    download();
}

void FrmXiaZaiSJ::download() {
    const QString paper = m_grid->cellText(1);
    bool ok = false;
    const int price = std::min(m_grid->cellText(18).trimmed().toInt(&ok), 255);
    // A blank date converts to none and takes the failure path, as any text that is not a date.
    const QString dateText = m_grid->cellText(19).trimmed().left(10);
    const QDate remoteDate = QDate::fromString(dateText, QStringLiteral("yyyy-MM-dd"));
    if (m_grid->currentRow() < 0 || !ok || !remoteDate.isValid()) {
        Prompts::message(kRunFailed);
        return closeRun({}, 1);
    }
    if (!(paper > QStringLiteral("  ")))
        return (void)Prompts::message(QStringLiteral("你没有选择试卷，请选择【单个试卷】后再进行操作！"));
    // The read phase: whether the paper is held here, and how new, read on a worker.
    KvoMyShangXia::HeldPaper local;
    RunPhase(
        this, kRunTitle, QStringLiteral("正在读取本机的试卷……"), false,
        [&](JobProgress&, KvoMyShangXia::Connections& links) { local = KvoMyShangXia::ReadHeldPaper(paper, links); });
    if (local.held) {
        if (local.reviewDate >= remoteDate &&
            !Prompts::askYesNo(
                QStringLiteral(
                    "本地数据库中的【试卷版本】高于或等于远程数据库，点击【是】将重新下载此试卷集，覆盖原有数据！") +
                    TextConstants::TwoLineBreaks +
                    QStringLiteral("程序员建议您：点击【否】，将取消本次操作，不下载任何信息。"),
                QStringLiteral("是否下载该试卷的【原有版本】？")))
            return;
        if (!Prompts::askYesNo(
                QStringLiteral("在本地数据库中，该试卷已存在，如选择【是】按钮，将重新下载此试卷集，覆盖原有数据！") +
                    TextConstants::TwoLineBreaks + QStringLiteral("点击【否】，将取消本次操作，不下载任何信息。"),
                QStringLiteral("是否下载该试卷的所有试题？")))
            return;
    }
    if (price > 0 && !confirmCharge(price, local.held ? 1 : price)) return;
    fetch(paper, local.held ? 1 : 0);
}

bool FrmXiaZaiSJ::confirmCharge(int price, int charge) {
    // The user's coins as the server holds them now, read on a worker and taken over here.
    KvoYongHu::UserReload user(CurrentUser.用户号);
    RunPhase(this, kRunTitle, QStringLiteral("正在读取你的虚拟金……"), false,
             [&](JobProgress&, KvoMyShangXia::Connections& links) { KvoMyShangXia::ReadBuyer(user, links); });
    user.take();
    if (RemoteUser.虚拟金 < price) {
        Prompts::message(QStringLiteral("由于虚拟金不足，无法下载此试题集，已取消当前操作！") +
                             TextConstants::TwoLineBreaks +
                             QStringLiteral("要增加虚拟金，你必须编辑并上传试题集，管理员审核后给予U币！"),
                         QStringLiteral("你的虚拟金为：") + FigureText(RemoteUser.虚拟金) + QStringLiteral(" 个 U 币"));
        return false;
    }
    return Prompts::askYesNo(QStringLiteral("下载该试卷将扣减你") + QString::number(charge) +
                                 QStringLiteral("个 U 币！") + TextConstants::TwoLineBreaks +
                                 QStringLiteral("点击【是】将继续下载；点击【否】将取消本次操作。"),
                             QStringLiteral("是否下载U币试卷？"));
}

void FrmXiaZaiSJ::fetch(const QString& paper, int held) {
    PaperInfoFrame* const info = frame();
    info->startRun();
    WindowServices::HourglassGuard hourglass;
    // The grant, the paper row and the questions go on a worker with connections of its own
    // while the window paints and shows how far it is; what the frame shows (the frame itself,
    // the counters and the progress line) is queued here from the worker.
    KvoMyShangXia::DownloadShown shown;
    shown.granted = [this, info] {
        QMetaObject::invokeMethod(
            this,
            [info] {
                info->show();
                info->raise();
            },
            Qt::QueuedConnection);
    };
    shown.stored = [this, info](const KvoMyShangXia::DownloadCounters& counters, int i, int n) {
        QMetaObject::invokeMethod(
            this,
            [info, added = counters.added, changed = counters.changed, i, n] {
                info->count(3, added);
                info->count(4, changed);
                info->showProgress(i, n, ProgressStep(n));
            },
            Qt::QueuedConnection);
    };
    KvoMyShangXia::DownloadRun run;
    RunPhase(this, kRunTitle, QStringLiteral("正在下载试卷内的试题……"), true,
             [&](JobProgress& progress, KvoMyShangXia::Connections& links) {
                 run = KvoMyShangXia::FetchPaper(progress, links, paper, held, shown);
             });
    tellFetched(hourglass, run);
}

void FrmXiaZaiSJ::tellFetched(WindowServices::HourglassGuard& hourglass, const KvoMyShangXia::DownloadRun& run) {
    using End = KvoMyShangXia::DownloadRun::End;
    if (run.end == End::Failed)
        // Held by another call on the server: its own message says to try again later.
        return Tell(hourglass,
                    run.busy ? run.why : QStringLiteral("你没能下载此试卷集，出现未知错误或网络连接出现问题！"));
    if (run.end == End::Refused) {
        // The server's refusal says why (no such paper, the quota, the coins, an open exam).
        const QString reason = run.row["名称"].toString().trimmed();
        return Tell(hourglass, QStringLiteral("你没能下载此试卷集，出现未知错误或你的权限不足！") +
                                   (reason.isEmpty() ? QString() : TextConstants::TwoLineBreaks + reason));
    }
    const bool stored = run.end == End::Stored;
    if (!stored) StoreLog::Failure("FrmXiaZaiSJ", run.why);  // the counters tell the user what was kept
    // The paper labels say whether the paper row was stored, also when a later batch failed.
    const KvoMyShangXia::DownloadCounters& counters = run.counters;
    frame()->showFigure(1, run.paperStored && counters.paperAdded ? QStringLiteral("1") : QStringLiteral("0"));
    frame()->showFigure(2, run.paperStored && !counters.paperAdded ? QStringLiteral("1") : QStringLiteral("0"));
    hourglass.restore();
    if (!stored) Prompts::message(kRunFailed);
    closeRun(counters, stored ? 0 : 1);
    // A stop ends as an interrupted download, then says what it kept.
    if (run.stopped)
        Prompts::message(QStringLiteral("下载已停止：本机保存了此试卷和它的 ") +
                         QString::number(counters.added + counters.changed) + QStringLiteral(" 道试题（共 ") +
                         QString::number(counters.questions) + QStringLiteral(" 道）。"));
}

void FrmXiaZaiSJ::closeRun(const KvoMyShangXia::DownloadCounters& counters, int errors) {
    PaperInfoFrame* const info = frame();
    info->count(3, counters.added);
    info->count(4, counters.changed);
    info->count(5, counters.withPictures);
    info->count(6, counters.pictures);
    info->count(7, errors);
    info->showTotal(counters.questions);
    ShowDownloadQuota();
    StartRemoteCoolDown();
}

void FrmXiaZaiSJ::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) WindowServices::KeepOnLowScreen(this);
}
