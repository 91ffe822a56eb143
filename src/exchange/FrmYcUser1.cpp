/*
 * Edits one remote user account in a dialog. The dialog is built from the field, list and command
 * tables, loads the signed-in user's account, shows it in the boxes and writes the boxes back to
 * the server when saved. buildControls must run before load, because load and ShowRemoteUserRow
 * use the buttons and choosers it creates. Administrators (IsRemoteUserAdministrator) also see the
 * code boxes and can read any user by id, type a password and edit level, order, funds and coins.
 * The three classification lists convert between the names shown in the TextDrop boxes and the
 * codes kept in the position, stage and category boxes.
 */
#include "exchange/FrmYcUser1.h"

#include "core/StoreLog.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoTextRTF.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "exchange/ExchangeUi.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <limits>

using namespace ExchangeUi;
using KvoJiaMiStr::CharacterCount;
using KvoJiaMiStr::TrimSpaces;
using KvoMain::CurrentUser;

namespace {
// Box indexes of the columns.
enum Box {
    // Indexes into m_txt; buildControls creates a box only for the indexes that appear in kFields.
    kId = 0,
    kPassword = 1,
    kLevel = 3,
    kPosition = 4,
    kStage = 5,
    kCategory = 6,
    kRole = 7,
    kIdCard = 9,
    kQQ = 10,
    kFixed = 11,
    kGenderCode = 12,
    kMail = 13,
    kPhone = 14,
    kPostCode = 15,
    kAccountNo = 19,
    kJoined = 21,
    kChanged = 22,
    kOrder = 24,
    kFunds = 25,
    kCoins = 26,
    kPoints = 27,
    kDownloads = 28,
    kUploads = 29
};

const QString kReadFailure = QStringLiteral("无 法 读 取 数 据 ！");
const QString kDropTip = QStringLiteral("请点击下拉列表，输入相关数据");

// Shortest decimal text without an exponent, e.g. 3.0 gives "3" and 2.5 gives "2.5".
QString plainNumber(double v) { return QString::number(v, 'f', QLocale::FloatingPointShortest); }
template <typename T>
QString optionalText(const std::optional<T>& v) {
    // An absent value shows as an empty box rather than 0.
    return v ? plainNumber(static_cast<double>(*v)) : QString();
}
QString dateText(const QDateTime& t) {
    if (!t.isValid()) return QString();
    // A midnight time is treated as a bare date, so dates saved by readBoxes (always at 00:00)
    // come back without a time part.
    return t.time() == QTime(0, 0) ? t.toString(QStringLiteral("yyyy-MM-dd"))
                                   : t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
// The date of a box: ISO dates with or without a time, or the year/month/day forms; an invalid
// date when the text is empty or no date.
QDate parseDate(const QString& text) {
    // Only the text before the first space is parsed, so a trailing time is ignored; the formats
    // are tried in order and the first valid date wins.
    const QString day = text.trimmed().section(QLatin1Char(' '), 0, 0);
    for (const QString& format :
         {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy-M-d"), QStringLiteral("yyyy/M/d")}) {
        const QDate d = QDate::fromString(day, format);
        if (d.isValid()) return d;
    }
    return {};
}
// The number at the start of a text; 0 when it does not begin with one.
double leadingNumber(const QString& text) {
    const QString n = KvoJiaMiStr::ParseLeadingNumber(text);
    // Text with no leading number counts as 0, so a blank numeric box normalizes to "0" instead of
    // failing.
    return n.isEmpty() ? 0.0 : n.toDouble();
}
// Rounded to a 32-bit integer, halves to the even neighbour; false outside the range.
bool toInt32(double v, int& out) {
    // nearbyint rounds with the default mode, to nearest with halves to even: 2.5 gives 2, 3.5
    // gives 4. The range is checked before the cast because converting an out-of-range double to
    // int is undefined.
    const double r = std::nearbyint(v);
    if (!std::isfinite(r) || r < std::numeric_limits<int>::min() || r > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(r);
    return true;
}
// Range code 1 maps to the position box and 2 to the stage box; every other value maps to the
// category box.
int codeBoxOf(int i) { return i == 1 ? kPosition : i == 2 ? kStage : kCategory; }
}  // namespace

FrmYcUser1::FrmYcUser1(QWidget* parent) : QDialog(parent) {
    SetUpDialog(this, WindowName::FrmYcUser1, QStringLiteral(" 远 程 管 理"), 13410, 9555);
    setFont(SongTi(12));
    // Controls are built before load, which shows, hides and fills them.
    buildControls();
    load();
}

bool FrmYcUser1::IsRemoteUserAdministrator() {
    // Both conditions are required: an administrator id alone is not enough without a 信誉度 above 8.
    return KvoMain::IsAdministrator(CurrentUser.用户号) && CurrentUser.信誉度 > 8;
}

// ---------------------------------------------------------------------------------------------
// Controls: the window's tables, then the builder that reads them.

namespace {

// The boxes, row by row as the window shows them, with their caption left of them (none for the
// codes in the top row); 14.25 pt in the upper rows, the window font below (from kLowerTop).
struct FieldRow {
    // Positions and sizes are in twips, the unit WindowServices converts with TwipsToPixels; the
    // caption label spans from captionLeft to the box's left edge.
    int box, maxLength, left, top, width;
    const char* caption;
    int captionLeft;
};
// Rows with a null caption (the code boxes in the top row) get no label.
constexpr FieldRow kFields[] = {
    {kPosition, 20, 6300, 240, 900, nullptr, 0},          {kStage, 4, 7260, 240, 900, nullptr, 0},
    {kCategory, 8, 8220, 240, 900, nullptr, 0},           {kFixed, 8, 9180, 240, 600, nullptr, 0},
    {kGenderCode, 8, 9840, 240, 600, nullptr, 0},         {kId, 8, 1260, 900, 1800, "用户号", 240},
    {kPassword, 50, 4260, 900, 2400, "密码:", 3300},      {kLevel, 8, 7860, 900, 840, "信誉度:", 6840},
    {kRole, 20, 10260, 1500, 1500, "身份:", 9540},        {kIdCard, 20, 4260, 2160, 2880, "身份证:", 3300},
    {kQQ, 20, 8160, 2160, 1800, "QQ号:", 7260},           {kMail, 50, 3540, 2820, 3360, "邮件:", 2760},
    {kPhone, 20, 7920, 2820, 1980, "电话:", 7080},        {kPostCode, 10, 11040, 2820, 1500, "邮编:", 10200},
    {kAccountNo, 20, 8280, 3960, 4560, "账号:", 7440},    {kJoined, 50, 1320, 6000, 2400, "加入日期", 240},
    {kChanged, 50, 5040, 6000, 2400, "修改日期", 3960},   {kOrder, 15, 8880, 6000, 1500, "自动排序", 7800},
    {kFunds, 15, 1320, 6600, 1200, "资 金 数", 240},      {kCoins, 15, 3780, 6600, 1200, "虚 拟 金", 2700},
    {kPoints, 15, 6240, 6600, 1200, "积 分 数", 5160},    {kDownloads, 15, 8700, 6600, 1200, "下 载 数", 7620},
    {kUploads, 15, 11160, 6600, 1200, "上 传 数", 10080},
};
// Rows whose top is at or below this value keep the window font for the box and use 10.5 pt
// captions.
constexpr int kLowerTop = 6000;
constexpr int kCentred[] = {kId,     kLevel,     kRole,    kOrder, kFunds,     kCoins,
                            kPoints, kDownloads, kUploads, kFixed, kGenderCode};
// These boxes are read-only; load additionally disables order, funds and coins for anyone who is
// not an administrator.
constexpr int kShownOnly[] = {kJoined,   kChanged, kPoints,   kDownloads, kUploads,   kLevel,
                              kPosition, kStage,   kCategory, kFixed,     kGenderCode};
constexpr struct {
    int box;
    const char* tip;
} kBoxTips[] = {{kPosition, "位置代码"},
                {kStage, "阶段代码"},
                {kCategory, "类别代码"},
                {kFixed, "远程固化"},
                {kGenderCode, "性别"}};

// The lists of the range codes 1 to 3: a caption, the name box and its list.
constexpr struct {
    const char* caption;
    int captionLeft, captionWidth, left, width;
} kRangeLists[4] = {
    {}, {"位 置:", 240, 960, 1260, 2040}, {"阶段:", 3600, 700, 4320, 1560}, {"类别:", 6360, 700, 7080, 1560}};
constexpr int kRangeTop = 1500;

// The items carry a leading space; the chooser callback strips whitespace before writing the level
// box.
const QStringList kLevels = {QStringLiteral(" 0"), QStringLiteral(" 1"), QStringLiteral(" 2"),
                             QStringLiteral(" 3"), QStringLiteral(" 4"), QStringLiteral(" 5"),
                             QStringLiteral(" 6"), QStringLiteral(" 7"), QStringLiteral(" 8")};
const QStringList kRoles = {QStringLiteral("学生"),   QStringLiteral("家长"),   QStringLiteral("教师"),
                            QStringLiteral("工人"),   QStringLiteral("工程师"), QStringLiteral("管理者"),
                            QStringLiteral("爱好者"), QStringLiteral("自由人")};

constexpr const char* kCommandTip = "命 令 按 钮";

}  // namespace

// The rows that name the window's members and slots.
struct FrmYcUser1::Rows {
    // The rich texts of the row, each with its caption left of it.
    struct RichRow {
        // A pointer to a member, so the builder can store each created box into its own field of
        // the window.
        RichTextBox* FrmYcUser1::*member;
        const char* name;
        const char* caption;
        int captionLeft, left, top, width, height;
    };
    static constexpr RichRow kRichTexts[] = {
        {&FrmYcUser1::m_name, "RtextBox8", "姓 名:", 240, 1260, 2160, 1800, 420},
        {&FrmYcUser1::m_address, "RtextBox16", "地 址:", 240, 1320, 3420, 5880, 420},
        {&FrmYcUser1::m_unit, "RtextBox17", "单位：", 7440, 8280, 3420, 4560, 420},
        {&FrmYcUser1::m_bank, "RtextBox18", "开户行", 240, 1320, 3960, 5880, 420},
        {&FrmYcUser1::m_message, "RtextBox20", "留 言:", 240, 1320, 4560, 11520, 1260},
    };

    // The commands (ExchangeUi::AddButton): the member that keeps one (none: not kept), its row
    // and its slot (none: connected by the builder).
    struct Command {
        QPushButton* FrmYcUser1::*member;
        const char* name;
        const char* caption;
        const char* tip;
        WindowServices::TwipsRect place;
        void (FrmYcUser1::*onClick)();
    };
    // Stored in m_manage and m_fix because load and setFixedState show, hide or enable them.
    static constexpr Command kTopCommands[] = {
        {&FrmYcUser1::m_manage,
         "cmdGuanLi",
         "管理读取用户",
         kCommandTip,
         {11160, 180, 2040, 480},
         &FrmYcUser1::ReadAnyRemoteUser},
        {&FrmYcUser1::m_fix,
         "cmdGuHua",
         "固化三参数",
         "{固化三参数}后，经审核可提高用户信誉度、获得增值服务。",
         {10200, 2160, 2640, 420},
         &FrmYcUser1::ToggleFixedIdentity},
    };
    static constexpr Command kBottomCommands[] = {
        {nullptr, "cmdHelp", "帮 助 文 档", kCommandTip, {240, 8280, 2400, 600}, &FrmYcUser1::openHelp},
        {&FrmYcUser1::m_update,
         "cmdUpdate",
         "保 存 用 户 的 远 程 数 据",
         kCommandTip,
         {3000, 8280, 7200, 600},
         &FrmYcUser1::SaveRemoteUserRow},
        {nullptr, "cmdClose", "退  出", kCommandTip, {10560, 8280, 2400, 600}, &FrmYcUser1::reject},
    };
    template <std::size_t N>
    static void addCommands(FrmYcUser1* window, const Command (&rows)[N]) {
        for (const Command& c : rows) {
            QPushButton* b = AddButton(window, QString::fromUtf8(c.name), QString::fromUtf8(c.caption), c.place.left,
                                       c.place.top, c.place.width, c.place.height);
            b->setToolTip(QString::fromUtf8(c.tip));
            if (c.member) window->*c.member = b;
            QObject::connect(b, &QPushButton::clicked, window, c.onClick);
        }
    }
};

void FrmYcUser1::openHelp() { WindowRegistry::Open(WindowName::FrmHelp, this); }

void FrmYcUser1::buildControls() {
    QLabel* title =
        AddLabel(this, QStringLiteral("LabBiaoTi"), QStringLiteral("管 理 用 户 的 远 程 信 息"), 120, 120, 6000, 600);
    title->setFont(SongTi(21.75, true));
    title->setAlignment(Qt::AlignCenter);

    for (const FieldRow& f : kFields) {
        // The choice of font depends only on the row's top compared with kLowerTop.
        const bool lower = f.top >= kLowerTop;
        m_txt[f.box] =
            AddEdit(this, QStringLiteral("txtFields(%1)").arg(f.box), f.maxLength, f.left, f.top, f.width, 420);
        if (!lower) m_txt[f.box]->setFont(SongTi(14.25));
        if (f.caption) {
            // The caption sits 40 twips lower than its box and fills the gap up to the box's left
            // edge.
            QLabel* l = AddLabel(this, QString(), QString::fromUtf8(f.caption), f.captionLeft, f.top + 40,
                                 f.left - f.captionLeft, 380);
            if (lower) l->setFont(SongTi(10.5));
        }
    }
    for (int i : kCentred) m_txt[i]->setAlignment(Qt::AlignCenter);
    QFont bold = m_txt[kId]->font();
    bold.setBold(true);
    m_txt[kId]->setFont(bold);
    m_txt[kLevel]->setFont(bold);
    for (const auto& t : kBoxTips) m_txt[t.box]->setToolTip(QString::fromUtf8(t.tip));
    m_txt[kRole]->setToolTip(kDropTip);
    for (int i : kShownOnly) m_txt[i]->setReadOnly(true);
    // Editing the id disables saving until a row has been read again, so the boxes shown are not
    // saved under an id they were not read for.
    connect(m_txt[kId], &QLineEdit::textChanged, this, [this] { m_update->setEnabled(false); });

    m_levelDrop = AddChooser(this, QStringLiteral("ComboDrop0"), m_txt[kLevel], kLevels, 7860, 900, 840, 420,
                             [this](const QString& item) {
                                 // The level chooser changes the box only for an administrator;
                                 // load hides it from everyone else.
                                 if (m_admin) setBox(kLevel, KvoTextRTF::StripWhitespace(item));
                             });
    m_roleDrop = AddChooser(this, QStringLiteral("ComboDrop4"), m_txt[kRole], kRoles, 10260, 1500, 1500, 420,
                            [this](const QString& item) { setBox(kRole, KvoTextRTF::StripWhitespace(item)); });

    for (int i = 1; i <= 3; ++i) {
        const auto& list = kRangeLists[i];
        AddLabel(this, QString(), QString::fromUtf8(list.caption), list.captionLeft, kRangeTop + 40, list.captionWidth,
                 380);
        m_textDrop[i] = AddEdit(this, QStringLiteral("TextDrop%1").arg(i), 255, 0, 0, 10, 10);
        m_textDrop[i]->setToolTip(kDropTip);
        m_textDrop[i]->setFont(SongTi(14.25));
        m_comboDrop[i] =
            AddChooser(this, QStringLiteral("ComboDrop(%1)").arg(i), m_textDrop[i], {}, list.left, kRangeTop,
                       list.width, 420, [this, i](const QString& name) { pickListName(i, name); });
    }
    AddLabel(this, QString(), QStringLiteral("性 别:"), 240, 2860, 960, 380);
    m_gender = AddEdit(this, QStringLiteral("txtXingBie"), 8, 0, 0, 10, 10);
    m_gender->setAlignment(Qt::AlignCenter);
    m_gender->setFont(SongTi(14.25));
    m_genderDrop = AddChooser(
        this, QStringLiteral("ComboDrop5"), m_gender, {QStringLiteral("男"), QStringLiteral("女")}, 1320, 2820, 900,
        420, [this](const QString& item) {
            m_gender->setText(KvoTextRTF::StripWhitespace(item));
            // The gender code box holds "-1" for 男 and "0" otherwise; readBoxes, however, takes
            // the gender from m_gender, not from this box.
            setBox(kGenderCode, m_gender->text() == QStringLiteral("男") ? QStringLiteral("-1") : QStringLiteral("0"));
        });

    for (const Rows::RichRow& r : Rows::kRichTexts) {
        AddLabel(this, QString(), QString::fromUtf8(r.caption), r.captionLeft, r.top + 40, r.left - r.captionLeft, 380);
        auto* box = new RichTextBox(this);
        box->setObjectName(QString::fromUtf8(r.name));
        box->setFont(SongTi(14.25));
        box->setAcceptRichText(false);
        // Single-line rich texts (height below 600) have no scroll bars; only the 1260-high
        // message box keeps them.
        if (r.height < 600) {
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        Place(box, r.left, r.top, r.width, r.height);
        this->*r.member = box;
    }

    // Top commands are created after the fields; bottom ones after the hint label, which keeps the
    // tab order top to bottom.
    Rows::addCommands(this, Rows::kTopCommands);
    QLabel* hint =
        AddLabel(this, QStringLiteral("Label1"),
                 QStringLiteral("您输入的真实信息，仅管理员可见，{固化三参数}后可提高用户信誉度、获得增值服务。"), 240,
                 7260, 12960, 700);
    hint->setFont(SongTi(15.75, true));
    Rows::addCommands(this, Rows::kBottomCommands);
}

void FrmYcUser1::load() {
    // The guard is restored by hand before any message, so the prompt does not appear under the
    // hourglass.
    WindowServices::HourglassGuard hourglass;
    m_admin = IsRemoteUserAdministrator();
    // The raw code boxes are visible only to administrators; other users see only the list names.
    for (int i : {kPosition, kStage, kCategory, kFixed, kGenderCode}) m_txt[i]->setVisible(m_admin);
    m_manage->setVisible(m_admin);
    m_txt[kId]->setEnabled(m_admin);
    m_txt[kPassword]->setEnabled(m_admin);
    m_txt[kPassword]->setEchoMode(m_admin ? QLineEdit::Normal : QLineEdit::Password);
    // For an administrator the box narrows to 615 twips, and the level chooser placed at the same
    // spot with width 840 becomes visible.
    m_txt[kLevel]->resize(WindowServices::TwipsToPixels(m_admin ? 615 : 840), m_txt[kLevel]->height());
    m_levelDrop->setVisible(m_admin);
    m_fix->setEnabled(m_admin);
    for (int i : {kOrder, kFunds, kCoins}) m_txt[i]->setEnabled(m_admin);
    // The code-to-name lists are filled before the row is shown.
    FillRemoteUserListCombos();

    RemoteAccountRecord account;
    QString error;
    // A negative result means the connection failed, 1 means the row was read, and any other value
    // is passed on and shown by ShowRemoteUserRow as a read failure.
    const int result = KvoRemoteAccount::Load(CurrentUser.用户号, account, &error);
    if (result < 0) {
        hourglass.restore();
        StoreLog::Failure("FrmYcUser1", error);  // the message names the connection only
        Prompts::message(QStringLiteral("连接服务器数据库时出现错误，请退出此窗体，检查网络状况！"));
        // Saving stays disabled for the rest of the window's life; only a later successful read
        // re-enables it.
        m_update->setEnabled(false);
        m_update->setText(QStringLiteral("无 法 连 接 服 务 器 ！"));
        return;
    }
    ShowRemoteUserRow(result, account);
}

QString FrmYcUser1::box(int i) const { return m_txt[i]->text(); }
void FrmYcUser1::setBox(int i, const QString& text) { m_txt[i]->setText(text); }

void FrmYcUser1::setReadFailure() {
    m_update->setEnabled(false);
    m_update->setText(kReadFailure);
    // The failure also replaces the message box text, so it cannot be saved by mistake.
    m_message->setText(QStringLiteral("\r\n -- ") + kReadFailure);
}

// Fixing locks exactly the three fields that ToggleFixedIdentity checks: name, ID card and QQ.
void FrmYcUser1::setFixedState(bool fixed) {
    m_fix->setEnabled(!fixed);
    m_fix->setText(fixed ? QStringLiteral("已经固化") : QStringLiteral("固化三参数"));
    m_name->setReadOnly(fixed);
    m_txt[kIdCard]->setEnabled(!fixed);
    m_txt[kQQ]->setEnabled(!fixed);
}

bool FrmYcUser1::ShowRemoteUserRow(int result, const RemoteAccountRecord& a) {
    if (result != 1) {
        setReadFailure();
        return false;
    }
    setBox(kId, a.用户号);
    // The server never answers a password: the box shows that one exists, or takes a new one.
    setBox(kPassword, m_admin ? QString() : KvoYongHu::RememberedPasswordMarker);
    setBox(kLevel, optionalText(a.信誉度));
    setBox(kPosition, a.位置);
    setBox(kStage, a.阶段);
    setBox(kCategory, a.类别);
    setBox(kRole, a.身份);
    setBox(kIdCard, a.身份证);
    setBox(kQQ, a.QQ号);
    // Booleans are shown as "-1" and "0"; readBoxes and ToggleFixedIdentity treat any value other
    // than "0" as true.
    setBox(kFixed, a.远程否 ? QStringLiteral("-1") : QStringLiteral("0"));
    setBox(kGenderCode, a.性别 ? QStringLiteral("-1") : QStringLiteral("0"));
    setBox(kMail, a.邮件);
    setBox(kPhone, a.电话);
    setBox(kPostCode, a.邮编);
    setBox(kAccountNo, a.账号);
    setBox(kJoined, dateText(a.加入日期));
    setBox(kChanged, dateText(a.修改日期));
    setBox(kOrder, optionalText(a.排序));
    setBox(kFunds, optionalText(a.资金数));
    setBox(kCoins, optionalText(a.虚拟金));
    setBox(kPoints, optionalText(a.积分数));
    setBox(kDownloads, optionalText(a.下载数));
    setBox(kUploads, optionalText(a.上传数));
    // Must run after the position, stage and category boxes are set, because it looks up the names
    // from their codes.
    ShowRemoteUserListNames();
    // A Null in a text column shows as an empty box: a new account can be edited too.
    m_name->setText(TrimSpaces(a.姓名));
    m_address->setText(TrimSpaces(a.地址));
    m_unit->setText(TrimSpaces(a.位关联));
    m_bank->setText(TrimSpaces(a.开户行));
    m_message->setText(TrimSpaces(a.说明));
    setFixedState(a.远程否);
    m_gender->setText(a.性别 ? QStringLiteral("男") : QStringLiteral("女"));
    // An administrator may always toggle fixing, even though setFixedState disabled the button for
    // a fixed row.
    if (m_admin) m_fix->setEnabled(true);
    // setBox(kId) above fired textChanged, which disabled saving; enabling it here, as the last
    // step, undoes that.
    m_update->setEnabled(true);
    m_update->setText(QStringLiteral("保 存 用 户 远 程 信 息"));
    return true;
}

void FrmYcUser1::FillRemoteUserListCombos() {
    for (int i = 1; i <= 3; ++i) {
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(i);
        m_comboDrop[i]->clear();
        // An empty first item lets the user clear a name; index -1 leaves nothing selected until
        // the user picks.
        m_comboDrop[i]->addItem(QString());
        for (int k = 0; k < list.count; ++k) m_comboDrop[i]->addItem(list.名称.value(k));
        m_comboDrop[i]->setCurrentIndex(-1);
    }
}

void FrmYcUser1::ShowRemoteUserListNames() {
    for (int i = 1; i <= 3; ++i) {
        // A code that is not in the list shows an empty name, and the code box itself is left
        // unchanged.
        const int k = KvoLieBiao5ID::IndexOfListCode(KvoMain::ClassificationListOf(i), box(codeBoxOf(i)));
        m_textDrop[i]->setText(k >= 0 ? KvoMain::ClassificationListOf(i).名称.value(k) : QString());
    }
}

void FrmYcUser1::pickListName(int i, const QString& name) {
    m_textDrop[i]->setText(name);
    const int k = KvoLieBiao5ID::IndexOfListName(KvoMain::ClassificationListOf(i), name);
    // A name that is not found, such as the empty first item, clears the code box.
    setBox(codeBoxOf(i), k >= 0 ? KvoMain::ClassificationListOf(i).编号.value(k) : QString());
}

void FrmYcUser1::PickRemoteUserPosition(const QString& name) { pickListName(1, name); }
void FrmYcUser1::PickRemoteUserStage(const QString& name) { pickListName(2, name); }
void FrmYcUser1::PickRemoteUserCategory(const QString& name) { pickListName(3, name); }

void FrmYcUser1::ReadAnyRemoteUser() {
    const QString id = TrimSpaces(box(kId));
    // The id check runs before the rights check, so a non-administrator still sees the message but
    // nothing is read.
    if (id.size() < 2) {
        Prompts::message(QStringLiteral("用户名字母少于2个！ Error！"));
        return;
    }
    if (!m_admin) return;
    WindowServices::HourglassGuard hourglass;
    RemoteAccountRecord account;
    // No error text is asked for; a negative result only marks the save button. A result other
    // than 1 is handled by ShowRemoteUserRow.
    const int result = KvoRemoteAccount::Load(id, account);
    hourglass.restore();
    if (result < 0) {
        m_update->setEnabled(false);
        m_update->setText(kReadFailure);
        return;
    }
    ShowRemoteUserRow(result, account);
}

void FrmYcUser1::ToggleFixedIdentity() {
    // "0" means not fixed, so the three fields are checked and then fixed; any other value, e.g.
    // "-1", unfixes without any check.
    if (KvoTextRTF::StripWhitespace(box(kFixed)) == QStringLiteral("0")) {
        // Counted in characters, as the server counts them.
        if (CharacterCount(TrimSpaces(m_name->Text())) < 2) {
            Prompts::message(QStringLiteral("姓名字段必须超过2个字母！"));
            return;
        }
        if (CharacterCount(TrimSpaces(box(kIdCard))) < 18) {
            Prompts::message(QStringLiteral("身份证字段必须超过18个字母！"));
            return;
        }
        if (CharacterCount(TrimSpaces(box(kQQ))) < 6) {
            Prompts::message(QStringLiteral("QQ号字段必须超过6个字母！"));
            return;
        }
        setFixedState(true);
        setBox(kFixed, QStringLiteral("-1"));
        return;
    }
    setFixedState(false);
    setBox(kFixed, QStringLiteral("0"));
}

bool FrmYcUser1::NormalizeRemoteUserFields() {
    // Code and text boxes are only trimmed; no length or format is checked here.
    for (int i : {kId, kPassword, kLevel, kPosition, kStage, kCategory, kRole, kIdCard, kQQ, kFixed, kGenderCode, kMail,
                  kPhone, kPostCode, kAccountNo})
        setBox(i, TrimSpaces(box(i)));
    for (RichTextBox* r : {m_name, m_address, m_unit, m_bank, m_message}) r->setText(TrimSpaces(r->Text()));
    // An empty date stays empty (Null): a row without one can still be saved.
    for (int i : {kJoined, kChanged}) {
        if (box(i).trimmed().isEmpty()) {
            setBox(i, QString());
            continue;
        }
        const QDate d = parseDate(box(i));
        if (!d.isValid()) return false;
        setBox(i, d.toString(QStringLiteral("yyyy-MM-dd")));
    }
    for (int i : {kOrder, kFunds, kCoins, kPoints, kDownloads, kUploads}) {
        const double v = leadingNumber(box(i));
        // Funds, coins and points keep fractions; order, downloads and uploads are rounded to int,
        // e.g. "3.5x" gives 4 and "2.5" gives 2. A value beyond the int range fails.
        if (i == kFunds || i == kCoins || i == kPoints) {
            setBox(i, plainNumber(v));
            continue;
        }
        int n = 0;
        if (!toInt32(v, n)) return false;
        setBox(i, QString::number(n));
    }
    return true;
}

// Level, password, points, downloads and uploads are not read here; SaveRemoteUserRow sets the
// level and passes the password separately.
RemoteAccountRecord FrmYcUser1::readBoxes() const {
    RemoteAccountRecord a;
    a.用户号 = box(kId);
    a.位置 = box(kPosition);
    a.阶段 = box(kStage);
    a.类别 = box(kCategory);
    a.身份 = box(kRole);
    a.姓名 = m_name->Text();
    a.身份证 = box(kIdCard);
    a.QQ号 = box(kQQ);
    a.远程否 = KvoTextRTF::StripWhitespace(box(kFixed)) != QStringLiteral("0");
    // Any gender text other than 女, including an empty one, counts as true.
    a.性别 = KvoTextRTF::StripWhitespace(m_gender->text()) != QStringLiteral("女");
    a.邮件 = box(kMail);
    a.电话 = box(kPhone);
    a.邮编 = box(kPostCode);
    a.地址 = m_address->Text();
    a.位关联 = m_unit->Text();
    a.开户行 = m_bank->Text();
    a.账号 = box(kAccountNo);
    a.说明 = m_message->Text();
    const QDate joined = parseDate(box(kJoined)), changed = parseDate(box(kChanged));
    a.加入日期 = joined.isValid() ? QDateTime(joined, QTime(0, 0)) : QDateTime();
    a.修改日期 = changed.isValid() ? QDateTime(changed, QTime(0, 0)) : QDateTime();
    a.排序 = box(kOrder).toInt();
    a.资金数 = box(kFunds).toDouble();
    a.虚拟金 = box(kCoins).toDouble();
    return a;
}

void FrmYcUser1::SaveRemoteUserRow() {
    // Normalization rewrites the boxes in place, and may leave them partly rewritten when it
    // fails.
    if (!NormalizeRemoteUserFields()) {
        Prompts::message(QStringLiteral("日期型数据或数字出现异常！请修改！"));
        return;
    }
    // The length is checked after trimming, so an id of spaces around one character is refused.
    if (box(kId).size() < 2) {
        Prompts::message(QStringLiteral("用户名字母少于2个！ Error！"));
        return;
    }
    WindowServices::HourglassGuard hourglass;
    // Each failure restores the cursor first, then shows the server error text, a blank line and
    // the cause.
    const auto failed = [&hourglass](const QString& description) {
        hourglass.restore();
        Prompts::message(KvoSqlKu::RemoteErrorText + TextConstants::TwoLineBreaks + description);
    };
    RemoteAccountRecord account = readBoxes();
    // The level is rounded and must lie within 0..255: "8.6" saves 9, "300" is refused, and text
    // without a leading number saves 0.
    const double level = std::nearbyint(leadingNumber(box(kLevel)));
    if (level < 0 || level > 255) return failed(QStringLiteral("信誉度必须在0到255之间。"));
    account.信誉度 = static_cast<int>(level);
    // Only an administrator's typed password is sent; the server keeps its hash.
    const QString password = box(kPassword);
    const QString newPassword =
        m_admin && password != KvoYongHu::RememberedPasswordMarker ? KvoTextRTF::StripWhitespace(password) : QString();
    QString error;
    // A negative result is a server error with text, 0 means the id does not exist, and any other
    // value means the row was saved.
    const int result = KvoRemoteAccount::Save(account, newPassword, &error);
    if (result < 0) return failed(error);
    hourglass.restore();
    if (result == 0) {
        Prompts::message(QStringLiteral("无此用户！"));
        return;
    }
    Prompts::message(QStringLiteral("网络正常，已经成功保存数据！"), QStringLiteral("Ok"));
}
