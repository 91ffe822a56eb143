#include "authoring/FrmShiJuanEdit.h"

#include "core/Background.h"
#include "core/BackgroundConnection.h"
#include "core/Clock.h"
#include "core/FailureText.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"
#include "core/TextConstants.h"
#include "widgets/LongWork.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>

#include <climits>
#include <cmath>
#include <optional>
#include <variant>

using KvoMain::CurrentUser;
using KvoMain::PaperRecord;
using WindowServices::Place;
using WindowServices::TwipsToPixels;

namespace {

const QString kFontName = QStringLiteral("宋体");
const QString kReadFailed = QStringLiteral("读取当前试卷数据时，出现未知错误！");

// Why a work's connection did not open, as the read's failure message says it.
QString openFailure(const Background::LocalConnection& connection) {
    return connection.error().isEmpty() ? QStringLiteral("无法打开本地数据库") : connection.error();
}
const QString kStoreFailed = QStringLiteral("存储当前试卷数据时，出现未知错误！");
const QString kPickerTip = QStringLiteral("点击下拉列表，输入相关信息。");

// The window's size and the places of its parts, in twips.
constexpr int kWidth = 11400;
constexpr int kHeight = 7560;
constexpr int kRowTop = 1260;
constexpr int kRowStep = 420;
constexpr int kBoxHeight = 330;
constexpr int kBarTop = 6840;

bool isBlank(const QString& s) { return s.trimmed().isEmpty(); }

// Whether the classification picker (1 to 5) offers an empty first entry.
bool hasEmptyEntry(int index) { return index == 1 || index == 4; }

// A box's text as a whole number: its leading number to the nearest whole number, halves to
// even; an empty or non-numeric text gives 0. Nothing when it lies outside [low, high].
std::optional<qint64> wholeNumber(const QString& text, qint64 low, qint64 high) {
    const QString lead = KvoJiaMiStr::ParseLeadingNumber(text);
    const double d = lead.isEmpty() ? 0.0 : lead.toDouble();
    if (!std::isfinite(d)) return std::nullopt;
    const double r = std::nearbyint(d);
    if (r < static_cast<double>(low) || r > static_cast<double>(high)) return std::nullopt;
    return static_cast<qint64>(r);
}

// The date a box's text denotes: year, month and day joined by "-" or "/".
std::optional<QDate> dateOf(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString dateText(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The boxes (txtFields(n)) that show a column of the paper, in the order the save checks them;
// a whole number holds what its column holds.
using Column = std::variant<QString PaperRecord::*, int PaperRecord::*, QDate PaperRecord::*, bool PaperRecord::*>;
struct ShownField {
    int box;
    Column column;
    qint64 low = INT_MIN, high = INT_MAX;
};
const ShownField kShownFields[] = {
    {0, &PaperRecord::排序},
    {1, &PaperRecord::编号},
    {3, &PaperRecord::用户号},
    {10, &PaperRecord::总题数},
    {11, &PaperRecord::知识题数},
    {12, &PaperRecord::判断题数},
    {13, &PaperRecord::单选题数},
    {14, &PaperRecord::多选题数},
    {15, &PaperRecord::填空题数},
    {16, &PaperRecord::解答题数},
    {18, &PaperRecord::未审题数},
    {25, &PaperRecord::图片题数},
    {28, &PaperRecord::上传数},
    {29, &PaperRecord::下载数},
    {19, &PaperRecord::信誉度, 0, 255},
    {20, &PaperRecord::虚拟金, 0, 255},
    {21, &PaperRecord::审核员},
    {22, &PaperRecord::审核日期},
    {23, &PaperRecord::修改否},
    {24, &PaperRecord::父关联},
    {26, &PaperRecord::新建日期},
    {27, &PaperRecord::修改日期},
};

const ShownField* shownField(int box) {
    for (const ShownField& f : kShownFields)
        if (f.box == box) return &f;
    return nullptr;
}

// The text a box shows for its column of p.
QString shownText(const PaperRecord& p, const ShownField& f) {
    struct {
        const PaperRecord& p;
        QString operator()(QString PaperRecord::*m) const { return (p.*m).trimmed(); }
        QString operator()(int PaperRecord::*m) const { return QString::number(p.*m); }
        QString operator()(QDate PaperRecord::*m) const { return dateText(p.*m); }
        QString operator()(bool PaperRecord::*m) const { return p.*m ? QStringLiteral("1") : QStringLiteral("0"); }
    } text{p};
    return std::visit(text, f.column);
}

// Writes a box's text into its column of p; false when the text is no value of the column.
bool takeText(PaperRecord& p, const ShownField& f, const QString& text) {
    struct {
        PaperRecord& p;
        const ShownField& f;
        const QString& text;
        bool operator()(QString PaperRecord::*m) const {
            p.*m = text.trimmed();
            return true;
        }
        bool operator()(int PaperRecord::*m) const {
            const auto v = wholeNumber(text, f.low, f.high);
            if (v) p.*m = static_cast<int>(*v);
            return v.has_value();
        }
        bool operator()(QDate PaperRecord::*m) const {
            const auto d = dateOf(text);
            if (d) p.*m = *d;
            return d.has_value();
        }
        bool operator()(bool PaperRecord::*m) const {
            const auto v = wholeNumber(text, f.low, f.high);
            if (v) p.*m = *v != 0;
            return v.has_value();
        }
    } take{p, f, text};
    return std::visit(take, f.column);
}

// ---- the window's tables of controls ----------------------------------------------------------

using WindowServices::AddControl;
using WindowServices::ControlRow;

constexpr int kLeft = 240;         // the left column
constexpr int kFieldWidth = 3015;  // a box of the left column, right of its caption
constexpr int kTextWidth = 4095;   // a rich-text box of the left column
constexpr int kBarButtonHeight = 480;
constexpr int rowTop(int i) { return kRowTop + i * kRowStep; }

constexpr ControlRow kTitle = {"LabelTop", "管 理 本 地 的 试 卷 集", nullptr, {0, 120, kWidth, 480}, {18, true}};

// The left column, a row each from the top: what the user gives the paper. A box shows a column
// (txtFields(index)), a rich-text box a text (RtxtBox(index)); the picker of classification
// index 1 to 5 keeps its code in the hidden box txtFields(3 + index).
enum class Left { Field, TextBox, Picker };
struct LeftRow {
    Left kind;
    int index;
    const char* caption;
    const char* tip = nullptr;
    int maxLength = 0;  // 0: the box's own
    int height = kBoxHeight;
};
constexpr LeftRow kLeftColumn[] = {
    {Left::Field, 0, "试卷排序:", "长整型数据", 15},
    {Left::Field, 1, "试卷编号:", "自动生成试卷编号", 20},
    {Left::TextBox, 2, "试卷名称:", "必须输入 ---- 试卷名称", 50},
    {Left::Field, 3, "用 户 号:", "自动生成", 8},
    {Left::TextBox, 9, "编制单位:", "请输入 ---- 单位名称", 20},
    {Left::Picker, 1, "地理位置:"},
    {Left::Picker, 2, "学习阶段:"},
    {Left::Picker, 3, "行业类别:"},
    {Left::Picker, 4, "主要题型:"},
    {Left::Picker, 5, "试题难度:"},
    {Left::TextBox, 17, "简单说明:", "简 短 说 明", 255, 1050},
};

// The two right columns, ten rows each: what the program keeps of the paper, shown read-only.
struct RightRow {
    int index;  // txtFields(index)
    const char* caption;
    const char* tip = nullptr;
    int maxLength = 0;
};
constexpr RightRow kRightColumns[] = {
    {10, "总 题 数:"},
    {11, "知识题数:"},
    {12, "判断题数:"},
    {13, "单选题数:"},
    {14, "多选题数:"},
    {15, "填空题数:"},
    {16, "解答题数:"},
    {18, "未审题数:"},
    {25, "图片题数:"},
    {19, "信 誉 度:"},
    {20, "虚 拟 金:", "浮点型数据 -- U币"},
    {23, "是否共享:", "是否共享给大家使用"},
    {28, "上 传 数:"},
    {29, "下 载 数:"},
    {21, "审 核 员:", "审核管理员", 8},
    {22, "审核日期:"},
    {26, "新建日期:"},
    {27, "修改日期:"},
    {24, "关 联 项:", "有关的关联信息"},
};

// The notes under the right columns, in their colours.
struct NoteRow {
    ControlRow entry;
    const char* style;
};
constexpr NoteRow kNotes[] = {
    {{"LabelTiShi",
      "用户可查看、删除任何试卷，亦可编辑、保存自己创建的试卷，但不能编辑、保存别人的试卷。",
      nullptr,
      {5760, rowTop(10) + 60, 5400, 480}},
     "color: #800000;"},
    {{"Label1",
      "位置、阶段、类别、性质、难度这五个参数，将影响试卷和试题的归类，必须仔细选择修改。",
      nullptr,
      {5760, rowTop(10) + 600, 5400, 480}},
     "color: #000080;"},
};

// The bottom bar, and what lies on it besides its buttons.
constexpr ControlRow kBar = {"picButtons", nullptr, nullptr, {0, kBarTop - 60, kWidth, 660}};
constexpr ControlRow kCountCaption = {"LabZong", "总：", nullptr, {5580, kBarTop + 90, 480, 330}};
constexpr ControlRow kCount = {"LabJiLu", "0000", "总记录数", {6030, kBarTop + 90, 1020, 330}};
constexpr ControlRow kPositionBox = {"TextJiLu", nullptr, "当前位置", {7080, kBarTop + 60, 840, 360}};

}  // namespace

// ---- opening and closing ---------------------------------------------------------------------

FrmShiJuanEdit::FrmShiJuanEdit(QWidget* parent) : QDialog(parent) {
    setObjectName(WindowName::FrmShiJuanEdit);
    setWindowTitle(QStringLiteral(" 管 理 试 卷"));
    setFont(QFont(kFontName, 10));
    setFixedSize(TwipsToPixels(kWidth), TwipsToPixels(kHeight));
    // The paper to show first is read on the pool while the window builds its controls: one row,
    // whatever the number of papers. Their order is read once the window is painted.
    struct Opening {
        PaperRecord paper;
        int found = -1;
        QString error;
    };
    const QString wanted = KvoJiaMiStr::IsBlank(KvoMain::EditPaperId) ? QString() : KvoMain::EditPaperId;
    auto connection = std::make_shared<Background::LocalConnection>();
    QFuture<Opening> reading = Background::InBackground([connection, wanted] {
        return connection->with(
            [&wanted](db::LocalDb& db) {
                Opening o;
                o.found = KvoPaperStore::LoadOpening(db, wanted, o.paper, &o.error);
                return o;
            },
            [&connection] { return Opening{{}, -1, openFailure(*connection)}; });
    });
    buildControls();
    // What is read once the window is painted comes here: the order of the papers (a failed read
    // is read again, and its failure told, by the next click that needs it) and the recount.
    m_order.whenRead(this, [this](const KvoPaperStore::NumberList& n) {
        if (n.ok) takeNumbers(n.numbers);
    });
    m_recount.whenDone(this, [this](bool ok) {
        if (ok) ShowStoredCounts();
    });

    WindowServices::HourglassGuard hourglass;
    m_position = 1;
    // The stand-alone user's items are counted once the window is painted.
    m_dcBut单机试题->setEnabled(false);
    if (CurrentUser.用户号 == KvoMain::StandaloneUserId) CountStandaloneItems();
    FillPaperClassLists();
    const Opening opening = reading.result();
    if (opening.found < 0) {
        hourglass.restore();
        Prompts::message(kReadFailed + TextConstants::LineBreak + FailureText::Reason(opening.error));
        KvoMain::EditPaperId.clear();
        KvoMain::OpenMode.clear();
        return;
    }
    m_open = true;
    if (opening.found == 0) {
        // No paper at all: the order is known to be empty.
        takeNumbers({});
        cmdAdd_Click();
    } else {
        // The paper asked for (the first without one, the last when it is not there); its
        // position and the count come with the order.
        showRecord(opening.paper);
        m_labJiLu->clear();
        m_textJiLu->clear();
        ShowPaperClassNames();
        SetPaperEditorButtons(false);
    }
    KvoMain::EditPaperId.clear();
    KvoMain::OpenMode.clear();
    // The counts stored are shown until the recount, which starts once the window is painted:
    // on a large bank it would otherwise take the machine from the window's first paint.
    m_startWhenPainted = true;
}

bool FrmShiJuanEdit::BackgroundIdle() const {
    return !m_startWhenPainted && !m_order.pending() && !m_standalone.pending() && !m_recount.pending();
}

void FrmShiJuanEdit::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Queued: the paint ends (and the window shows) before the works are started.
    if (m_startWhenPainted)
        QMetaObject::invokeMethod(this, &FrmShiJuanEdit::StartBackgroundReads, Qt::QueuedConnection);
}

void FrmShiJuanEdit::StartBackgroundReads() {
    if (!std::exchange(m_startWhenPainted, false)) return;  // started by an earlier paint
    // The order first (unless it is known already: no paper at all, or a click read it), which
    // the moves wait for.
    if (!m_numbers) m_order.read();
    if (CurrentUser.用户号 != KvoMain::StandaloneUserId) CountStandaloneItems();
    RecountInBackground();
}

bool FrmShiJuanEdit::haveNumbers() {
    if (m_numbers) return true;
    // The order read since the first paint when it is in, otherwise read now.
    const KvoPaperStore::NumberList n = m_order.take();
    if (!n.ok) {
        Prompts::message(kReadFailed + TextConstants::LineBreak + FailureText::Reason(n.error));
        return false;
    }
    takeNumbers(n.numbers);
    return true;
}

void FrmShiJuanEdit::takeNumbers(const QStringList& numbers) {
    m_numbers = numbers;
    if (m_adding || numbers.isEmpty()) return;
    const int i = static_cast<int>(numbers.indexOf(m_paper.编号));
    m_position = i >= 0 ? i + 1 : std::clamp(m_position, 1, PaperCount());
    m_labJiLu->setText(QString::number(PaperCount()) + QStringLiteral(" 套"));
    m_textJiLu->setText(QString::number(m_position));
    enableMoves();
}

void FrmShiJuanEdit::RecountInBackground() {
    // The window opens on the counts stored; on a large bank the recount of every paper takes
    // a while, and the shown paper's counts are filled in when it is done. The work opens its
    // own connection on the pool (opening waits while a long work holds the file); closing the
    // window stops it.
    m_recount.start();
}

// A recount still on its way is stopped by its owner (the batches it wrote stay; the next
// opening counts the rest), and so is a read of the order.
FrmShiJuanEdit::~FrmShiJuanEdit() = default;

void FrmShiJuanEdit::ShowStoredCounts() {
    if (m_adding || m_paper.编号.isEmpty()) return;
    PaperRecord p;
    if (!KvoPaperStore::Load(m_paper.编号, p)) return;
    // Only the counts (总题数 to 解答题数, 未审题数, 图片题数): what the user is typing in the
    // other boxes stays.
    for (const ShownField& f : kShownFields)
        if ((f.box >= 10 && f.box <= 16) || f.box == 18 || f.box == 25)
            m_fields[static_cast<std::size_t>(f.box)]->setText(shownText(p, f));
}

void FrmShiJuanEdit::ShowModal(QWidget* parent) {
    FrmShiJuanEdit window(parent);
    if (window.IsOpen()) window.exec();
}

void FrmShiJuanEdit::done(int result) {
    // A new paper that was not saved is dropped: nothing of it was written.
    KvoMain::EditPaperId.clear();
    KvoMain::OpenMode.clear();
    QDialog::done(result);
}

// ---- controls --------------------------------------------------------------------------------

QLineEdit* FrmShiJuanEdit::makeField(int index, const QString& caption, int left, int top, int width,
                                     const QString& tip, int maxLength) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("LabelFields(%1)").arg(index));
    Place(label, left, top + 30, 1080, kBoxHeight);
    m_captions[static_cast<std::size_t>(index)] = QString(caption).remove(u':').remove(u' ');
    auto* box = new QLineEdit(this);
    box->setObjectName(QStringLiteral("txtFields(%1)").arg(index));
    Place(box, left + 1080, top, width, kBoxHeight);
    if (!tip.isEmpty()) box->setToolTip(tip);
    if (maxLength > 0) box->setMaxLength(maxLength);
    if (index > 0) {
        // Only the order number is typed; the others are shown as they are stored.
        box->setReadOnly(true);
        box->setStyleSheet(QStringLiteral("QLineEdit { background: #e8e8e8; } QLineEdit:disabled { color: #303030; }"));
    }
    if (index >= 10) box->setEnabled(false);
    m_fields[static_cast<std::size_t>(index)] = box;
    if (shownField(index))
        connect(box, &QLineEdit::textChanged, this, [this, index](const QString& text) { takeField(index, text); });
    return box;
}

RichTextBox* FrmShiJuanEdit::makeTextBox(int index, const QString& caption, int left, int top, int width, int height,
                                         const QString& tip, int maxLength) {
    auto* label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("LabelFields(%1)").arg(index));
    Place(label, left, top + 30, 1080, kBoxHeight);
    auto* box = new RichTextBox(this);
    box->setObjectName(QStringLiteral("RtxtBox(%1)").arg(index));
    box->setAcceptRichText(false);
    box->setToolTip(tip);
    box->setMaxLength(maxLength);
    box->setFontName(kFontName);
    box->setFontSize(10.5);
    box->setTabChangesFocus(true);
    Place(box, left + 1080, top, width, height);
    if (height <= kBoxHeight + 60) {
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setLineWrapMode(QTextEdit::NoWrap);
    }
    m_textBoxes[static_cast<std::size_t>(index)] = box;
    return box;
}

void FrmShiJuanEdit::makePicker(int index, const QString& caption, int top) {
    // The hidden code box; the name box lies over the text part of the list, whose arrow stays
    // visible beside it.
    makeField(3 + index, caption, kLeft, top, kFieldWidth)->setVisible(false);
    auto* list = new QComboBox(this);
    list->setObjectName(QStringLiteral("ComboDrop(%1)").arg(index));
    list->setEditable(false);
    list->setToolTip(kPickerTip);
    Place(list, kLeft + 1080, top, kFieldWidth, kBoxHeight);
    auto* shown = new QLineEdit(this);
    shown->setObjectName(QStringLiteral("TextDrop%1").arg(index));
    shown->setReadOnly(true);
    shown->setToolTip(kPickerTip);
    Place(shown, kLeft + 1080, top, 2775, kBoxHeight);
    shown->raise();
    connect(list, qOverload<int>(&QComboBox::activated), this,
            [this, index, list](int item) { StorePaperClass(index, list->itemText(item)); });
    auto* same = WindowServices::MakeButton(this, QStringLiteral("ComGuiYiHua(%1)").arg(index),
                                            QStringLiteral("归一化"), QStringLiteral("批量修改全部试题的参数"));
    Place(same, kLeft + 4200, top, 1035, kBoxHeight);
    connect(same, &QPushButton::clicked, this, [this, index] { ComGuiYiHua_Click(index); });
    const auto i = static_cast<std::size_t>(index);
    m_dropLists[i] = list;
    m_dropNames[i] = shown;
    m_guiYiHua[i] = same;
}

// The rows that name the window's members and slots.
struct FrmShiJuanEdit::Rows {
    using Button = WindowServices::ButtonRow<FrmShiJuanEdit>;
    // The operations on the shown paper and its questions, under the title.
    static constexpr Button kTools[] = {
        {&FrmShiJuanEdit::m_commYouHua,
         {"CommYouHua", "优化试卷内试题的顺序号", "将试卷内所有试题的顺序号按10的间隔排列", {240, 690, 3000, 420}},
         &FrmShiJuanEdit::CommYouHua_Click},
        {&FrmShiJuanEdit::m_com默认ID,
         {"Com默认ID", "设为默认试卷", "将此试卷设置为默认试卷", {3480, 690, 2160, 420}},
         &FrmShiJuanEdit::Com默认ID_Click},
        {&FrmShiJuanEdit::m_dcBut单机试题,
         {"dcBut单机试题",
          "把单机试题全归属给注册用户",
          "把[单机用户]创建的试卷和试题，归属给[注册用户]，以后可上传到服务器。",
          {5880, 690, 3600, 420}},
         &FrmShiJuanEdit::dcBut单机试题_Click},
    };
    // The bottom bar: the record buttons and the first moves left of the count and the position,
    // the jump, the last moves and the close right of them.
    static constexpr Button kRecordButtons[] = {
        {&FrmShiJuanEdit::m_cmdAdd,
         {"cmdAdd", "添加(&A)", "添加新记录", {120, kBarTop, 1020, kBarButtonHeight}},
         &FrmShiJuanEdit::cmdAdd_Click},
        {&FrmShiJuanEdit::m_cmdDelete,
         {"cmdDelete", "删除(&D)", "删除当前记录", {1200, kBarTop, 1020, kBarButtonHeight}},
         &FrmShiJuanEdit::cmdDelete_Click},
        {&FrmShiJuanEdit::m_cmdUpdate,
         {"cmdUpdate", "保存(&U)", "修改后，点此写入数据库。", {2280, kBarTop, 1020, kBarButtonHeight}},
         &FrmShiJuanEdit::cmdUpdate_Click},
        {&FrmShiJuanEdit::m_cmdCancel,
         {"cmdCancel", "刷新(&R)", "取消修改", {3360, kBarTop, 1020, kBarButtonHeight}},
         &FrmShiJuanEdit::cmdCancel_Click},
        {&FrmShiJuanEdit::m_cmdFirst,
         {"cmdFirst", "|◀", "首记录", {4500, kBarTop, 480, kBarButtonHeight}},
         &FrmShiJuanEdit::cmdFirst_Click},
        {&FrmShiJuanEdit::m_cmdPrevious,
         {"cmdPrevious", "◀", "上一记录", {5010, kBarTop, 480, kBarButtonHeight}},
         &FrmShiJuanEdit::cmdPrevious_Click},
    };
    static constexpr Button kMoveButtons[] = {
        {&FrmShiJuanEdit::m_cmdRefresh,
         {"cmdRefresh", "Go(&G)", "跳转到", {7950, kBarTop, 720, kBarButtonHeight}},
         &FrmShiJuanEdit::cmdRefresh_Click},
        {&FrmShiJuanEdit::m_cmdNext,
         {"cmdNext", "▶", "下一记录", {8760, kBarTop, 480, kBarButtonHeight}},
         &FrmShiJuanEdit::cmdNext_Click},
        {&FrmShiJuanEdit::m_cmdLast,
         {"cmdLast", "▶|", "最末记录", {9270, kBarTop, 480, kBarButtonHeight}},
         &FrmShiJuanEdit::cmdLast_Click},
        {&FrmShiJuanEdit::m_cmdClose,
         {"cmdClose", "关闭(&C)", "关闭窗体", {10020, kBarTop, 1140, kBarButtonHeight}},
         &FrmShiJuanEdit::reject},
    };
};

void FrmShiJuanEdit::buildControls() {
    auto* title = AddControl<QLabel>(this, kTitle);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: #000080;"));
    WindowServices::AddButtons(this, this, Rows::kTools);

    for (std::size_t i = 0; i < std::size(kLeftColumn); ++i) {
        const LeftRow& r = kLeftColumn[i];
        const QString caption = QString::fromUtf8(r.caption), tip = QString::fromUtf8(r.tip);
        const int top = rowTop(static_cast<int>(i));
        switch (r.kind) {
        case Left::Field: makeField(r.index, caption, kLeft, top, kFieldWidth, tip, r.maxLength); break;
        case Left::TextBox: makeTextBox(r.index, caption, kLeft, top, kTextWidth, r.height, tip, r.maxLength); break;
        case Left::Picker: makePicker(r.index, caption, top); break;
        }
    }
    m_textBoxes[2]->setFontBold(true);

    for (std::size_t k = 0; k < std::size(kRightColumns); ++k) {
        const RightRow& r = kRightColumns[k];
        makeField(r.index, QString::fromUtf8(r.caption), k < 10 ? 5760 : 8520, rowTop(static_cast<int>(k % 10)), 1560,
                  QString::fromUtf8(r.tip), r.maxLength);
    }

    for (const NoteRow& n : kNotes) {
        auto* note = AddControl<QLabel>(this, n.entry);
        note->setStyleSheet(QString::fromUtf8(n.style));
        note->setWordWrap(true);
    }

    auto* bar = AddControl<QFrame>(this, kBar);
    bar->setFrameShape(QFrame::StyledPanel);
    bar->lower();
    WindowServices::AddButtons(this, this, Rows::kRecordButtons);
    AddControl<QLabel>(this, kCountCaption);
    m_labJiLu = AddControl<QLabel>(this, kCount);
    m_textJiLu = AddControl<QLineEdit>(this, kPositionBox);
    m_textJiLu->setMaxLength(10);
    m_textJiLu->setAlignment(Qt::AlignCenter);
    WindowServices::AddButtons(this, this, Rows::kMoveButtons);
}

// ---- record <-> controls ---------------------------------------------------------------------

QString FrmShiJuanEdit::paperNumber() const { return m_paper.编号.trimmed(); }

void FrmShiJuanEdit::showRecord(const PaperRecord& p) {
    m_paper = p;
    m_unreadable.clear();
    for (const ShownField& f : kShownFields) {
        const QString text = shownText(p, f);
        QLineEdit* box = m_fields[static_cast<std::size_t>(f.box)];
        {
            const QSignalBlocker quiet(box);
            box->setText(text);
        }
        takeField(f.box, text);
    }
    m_textBoxes[2]->setText(p.名称.trimmed());
    const QString codes[] = {QString(), p.位置, p.阶段, p.类别, p.性质, p.难度};
    for (int i = 1; i <= 5; ++i) {
        m_codes[static_cast<std::size_t>(i)] = codes[i].trimmed();
        m_fields[static_cast<std::size_t>(3 + i)]->setText(codes[i].trimmed());
    }
    m_textBoxes[9]->setText(p.位关联.trimmed());
    m_textBoxes[17]->setText(p.备注);
}

void FrmShiJuanEdit::takeField(int box, const QString& text) {
    const ShownField* f = shownField(box);
    if (!f) return;
    if (takeText(m_paper, *f, text))
        m_unreadable.erase(box);
    else
        m_unreadable[box] = text.trimmed();
}

bool FrmShiJuanEdit::readRecord(PaperRecord& p, QString* error) const {
    // The first box whose text is no value of its column refuses the save.
    for (const ShownField& f : kShownFields) {
        const auto it = m_unreadable.find(f.box);
        if (it == m_unreadable.end()) continue;
        const QString& caption = m_captions[static_cast<std::size_t>(f.box)];
        const bool isDate = std::holds_alternative<QDate PaperRecord::*>(f.column);
        if (error)
            *error =
                (isDate ? QStringLiteral("%1 %2 不是日期") : QStringLiteral("%1 %2 超出范围")).arg(caption, it->second);
        return false;
    }
    // The draft holds what the boxes show; the texts are taken as the user typed them.
    p = m_paper;
    p.备注 = m_textBoxes[17]->Text();
    p.名称 = m_textBoxes[2]->Text().trimmed();
    p.位关联 = m_textBoxes[9]->Text().trimmed();
    p.位置 = m_codes[1];
    p.阶段 = m_codes[2];
    p.类别 = m_codes[3];
    p.性质 = m_codes[4];
    p.难度 = m_codes[5];
    return true;
}

// ---- the window's operations -----------------------------------------------------------------

bool FrmShiJuanEdit::ShowPaperRecord() {
    if (!haveNumbers() || m_numbers->isEmpty()) return false;
    m_position = std::clamp(m_position, 1, PaperCount());
    PaperRecord p;
    QString error;
    if (!KvoPaperStore::Load((*m_numbers)[m_position - 1], p, &error)) {
        Prompts::message(kReadFailed + TextConstants::LineBreak + FailureText::Reason(error));
        return false;
    }
    showRecord(p);
    m_labJiLu->setText(QString::number(PaperCount()) + QStringLiteral(" 套"));
    m_textJiLu->setText(QString::number(m_position));
    ShowPaperClassNames();
    return true;
}

bool FrmShiJuanEdit::StorePaperRecord() {
    PaperRecord p;
    QString error;
    m_textBoxes[2]->setText(m_textBoxes[2]->Text().trimmed());
    m_textBoxes[9]->setText(m_textBoxes[9]->Text().trimmed());
    if (!readRecord(p, &error) || !KvoPaperStore::Save(p, m_adding, &error)) {
        Prompts::message(kStoreFailed + TextConstants::LineBreak + FailureText::Reason(error));
        return false;
    }
    m_paper = p;
    return true;
}

void FrmShiJuanEdit::SetNewPaperDefaults() {
    PaperRecord p;
    p.排序 = m_position;
    p.编号 = KvoLieBiao5ID::NewPaperNumber(KvoBiaoZhun::LocalCall(), CurrentUser.用户号);
    p.用户号 = CurrentUser.用户号;
    p.位置 = CurrentUser.位置.trimmed();
    p.阶段 = CurrentUser.阶段.trimmed();
    p.类别 = CurrentUser.类别.trimmed();
    p.性质 = CurrentUser.性质.trimmed();
    p.难度 = CurrentUser.难度.trimmed();
    p.信誉度 = std::min(CurrentUser.信誉度, 6);
    p.新建日期 = Clock::today();
    p.修改日期 = Clock::today();
    showRecord(p);
    m_fields[22]->setText(QStringLiteral("2000-1-1"));
    ShowPaperClassNames();
}

void FrmShiJuanEdit::SetPaperEditorButtons(bool adding) {
    const QString& id = CurrentUser.用户号;
    const bool admin = id == KvoMain::SuperAdminId() || CurrentUser.信誉度 >= 8;
    for (int i = 1; i <= 5; ++i) m_guiYiHua[static_cast<std::size_t>(i)]->setEnabled(admin);
    const bool mine = KvoLocal::CanEditRecord(db::Value(m_paper.用户号.trimmed()));
    m_cmdUpdate->setEnabled(mine);
    m_commYouHua->setEnabled(mine);
    if (adding) m_textJiLu->setText(QStringLiteral("-1"));
    QWidget* browsing[] = {m_commYouHua, m_com默认ID, m_cmdRefresh, m_cmdFirst,  m_cmdPrevious,  m_cmdNext,
                           m_cmdLast,    m_cmdAdd,    m_cmdDelete,  m_cmdCancel, m_dcBut单机试题};
    for (QWidget* w : browsing) w->setVisible(!adding);
    for (int i = 1; i <= 5; ++i) m_guiYiHua[static_cast<std::size_t>(i)]->setVisible(!adding);
    enableMoves();
}

void FrmShiJuanEdit::enableMoves() {
    // Until the order is in, the position is not known: no move yet.
    const bool known = m_numbers.has_value();
    m_cmdFirst->setEnabled(known && m_position > 1);
    m_cmdPrevious->setEnabled(known && m_position > 1);
    m_cmdNext->setEnabled(known && m_position < PaperCount());
    m_cmdLast->setEnabled(known && m_position < PaperCount());
    m_cmdRefresh->setEnabled(known);
}

void FrmShiJuanEdit::CountStandaloneItems() {
    if (CurrentUser.用户号 == KvoMain::StandaloneUserId)
        showStandaloneCounts(0, 0);
    else
        m_standalone.count(this, [this](const KvoLocal::StandaloneItems& items) {
            showStandaloneCounts(items.papers, items.questions);
        });
}

void FrmShiJuanEdit::showStandaloneCounts(int papers, int questions) {
    // A count of -1 (a failed query) counts as none.
    m_standalonePapers = papers;
    m_standaloneQuestions = questions;
    m_dcBut单机试题->setEnabled(CurrentUser.用户号 != KvoMain::StandaloneUserId && (papers > 0 || questions > 0));
}

void FrmShiJuanEdit::FillPaperClassLists() {
    for (int i = 1; i <= 5; ++i) {
        QComboBox* list = m_dropLists[static_cast<std::size_t>(i)];
        list->clear();
        if (hasEmptyEntry(i)) list->addItem(QString());
        const KvoMain::ClassificationList& l = KvoMain::ClassificationListOf(i);
        for (int k = 0; k < l.count && k < l.名称.size(); ++k) list->addItem(l.名称[k]);
        list->setCurrentIndex(-1);
    }
}

void FrmShiJuanEdit::ShowPaperClassNames() {
    for (int i = 1; i <= 5; ++i) {
        const KvoMain::ClassificationList& l = KvoMain::ClassificationListOf(i);
        const int k = KvoLieBiao5ID::IndexOfListCode(l, m_codes[static_cast<std::size_t>(i)]);
        StorePaperClass(i, k >= 0 && k < l.名称.size() ? l.名称[k] : QString());
    }
}

void FrmShiJuanEdit::StorePaperClass(int index, const QString& name) {
    const auto i = static_cast<std::size_t>(index);
    const KvoMain::ClassificationList& l = KvoMain::ClassificationListOf(index);
    m_dropNames[i]->setText(name);
    const int k = KvoLieBiao5ID::IndexOfListName(l, name);
    m_codes[i] = k >= 0 && k < l.编号.size() ? l.编号[k] : QString();
    m_fields[3 + i]->setText(m_codes[i]);
}

// ---- buttons ---------------------------------------------------------------------------------

void FrmShiJuanEdit::cmdAdd_Click() {
    if (!haveNumbers()) return;
    m_position = PaperCount() + 1;
    m_adding = true;
    SetNewPaperDefaults();
    SetPaperEditorButtons(true);
}

void FrmShiJuanEdit::cmdUpdate_Click() {
    if (paperNumber().size() < 8) {
        Prompts::message(QStringLiteral("自动生成的试卷编号至少需要八个字符！"));
        return;
    }
    RichTextBox* name = m_textBoxes[2];
    name->setText(name->Text().trimmed());
    if (name->Text().size() < 5) {
        Prompts::message(QStringLiteral("试卷名称至少需要输入五个字符！"));
        return;
    }
    m_fields[27]->setText(dateText(Clock::today()));
    // A failed save keeps what the user typed (and a new paper) on the screen.
    if (!StorePaperRecord()) return;
    if (m_adding) {
        if (m_numbers) *m_numbers << m_paper.编号;
        m_position = PaperCount();
        m_adding = false;
    }
    Prompts::message(QStringLiteral("已经成功保存数据！"));
    SetPaperEditorButtons(false);
    ShowPaperRecord();
}

void FrmShiJuanEdit::cmdCancel_Click() {
    ShowPaperRecord();
    SetPaperEditorButtons(false);
}

void FrmShiJuanEdit::moveTo(int position) {
    if (!haveNumbers() || m_numbers->isEmpty()) return;
    m_position = position;
    ShowPaperRecord();
    SetPaperEditorButtons(false);
}

void FrmShiJuanEdit::cmdFirst_Click() { moveTo(1); }

void FrmShiJuanEdit::cmdLast_Click() {
    if (haveNumbers()) moveTo(PaperCount());
}

void FrmShiJuanEdit::cmdNext_Click() {
    if (!haveNumbers()) return;
    if (m_position >= PaperCount()) {
        WindowServices::Beep();
        moveTo(PaperCount());
        return;
    }
    moveTo(m_position + 1);
}

void FrmShiJuanEdit::cmdPrevious_Click() {
    if (!haveNumbers()) return;
    if (m_position <= 1) {
        WindowServices::Beep();
        moveTo(1);
        return;
    }
    moveTo(m_position - 1);
}

void FrmShiJuanEdit::cmdRefresh_Click() {
    if (!haveNumbers()) return;
    const QString typed = KvoJiaMiStr::NormalizeAnswerText(m_textJiLu->text());
    int n = 1;
    if (!isBlank(typed)) n = static_cast<int>(wholeNumber(typed, INT_MIN, INT_MAX).value_or(1));
    n = std::clamp(n, 1, std::max(PaperCount(), 1));
    m_textJiLu->setText(QString::number(n));
    moveTo(n);
}

void FrmShiJuanEdit::Com默认ID_Click() {
    const QString number = paperNumber();
    if (!KvoYongHu::SetUserCurrentPaper(KvoMain::DatabaseFile, KvoMain::DatabasePassword, CurrentUser.用户号, number)) {
        Prompts::message(QStringLiteral("[设置当前试卷]时出错了，请联系程序员！"));
        return;
    }
    CurrentUser.试卷号 = number;
    KvoLocal::LoadCurrentPaper(number);
    accept();
}

// ---- operations on the paper's questions -----------------------------------------------------

void FrmShiJuanEdit::cmdDelete_Click() {
    WindowServices::HourglassGuard hourglass;
    const std::pair<const char*, const char*> questions[] = {
        {"请谨慎操作 -- 确定要删除当前试卷及其关联的所有试题吗？", "删除试卷！"},
        {"再次确定要删除当前试卷集吗？--删除之后将无法恢复这些数据！", "第二次确认！"},
        {"最后确认要删除当前试卷的所有试题吗？--删除后将无法恢复了！", "最后一次确认！"}};
    for (const auto& [text, title] : questions)
        if (!Prompts::askYesNo(QString::fromUtf8(text), QString::fromUtf8(title), Prompts::Icon::None)) return;
    // The rows go on a worker's own connection while the window paints and shows how far it
    // is; the records in memory follow once the deletion is committed. The deletion is one
    // transaction: a stop before its commit leaves the paper and its questions as they were.
    const QString number = paperNumber(), file = KvoMain::DatabaseFile, key = KvoMain::DatabasePassword;
    QString error;
    bool deleted = false, stopped = false;
    QStringList closedTests;
    LongWork::OnWorker(this, {QStringLiteral("删除试卷"), QStringLiteral("正在删除当前试卷及其试题……"), true},
                       [&](JobProgress& progress) {
                           db::LocalDb db(file, key);
                           if (db.isOpen())
                               deleted = KvoPaperStore::DeletePaperRows(db, number, closedTests, &progress, &error);
                           else
                               error = StoreLog::OpenFailure(db);
                           stopped = !deleted && progress.stopRequested();
                       });
    if (deleted) KvoPaperStore::ForgetDeletedPaper(number, closedTests);
    hourglass.restore();
    if (deleted)
        Prompts::message(QStringLiteral("已成功删除当前试卷及有关试题！提示：可用压缩数据库功能缩减存储空间！"));
    else if (stopped)
        Prompts::message(QStringLiteral("删除已停止：当前试卷及其所有试题保持原样，没有删除任何数据。"));
    else
        Prompts::message(QStringLiteral("删除当前试卷时出现错误，请将详细情况通知管理员！") + TextConstants::LineBreak +
                         FailureText::Reason(error));
    accept();
}

void FrmShiJuanEdit::CommYouHua_Click() {
    if (!Prompts::askYesNo(QStringLiteral("是否将本试卷内所有试题的顺序号进行优化处理？") + TextConstants::LineBreak +
                               TextConstants::LineBreak +
                               QStringLiteral("即：顺序号以10为间隔规整排列，此后在试题修改时可内插顺序号。"),
                           QStringLiteral("优化顺序号"), Prompts::Icon::None))
        return;
    WindowServices::HourglassGuard hourglass;
    QString error;
    const int n = KvoLocal::RenumberPaperQuestions(paperNumber(), &error);
    hourglass.restore();
    if (n < 0) {
        Prompts::message(QStringLiteral("优化试题的顺序号时出错了，试题的顺序号没有改变。") + TextConstants::LineBreak +
                         FailureText::Reason(error));
        return;
    }
    Prompts::message(QStringLiteral("已经成功优化 %1 道试题，此后在试题修改时可内插顺序号。").arg(n));
}

void FrmShiJuanEdit::ComGuiYiHua_Click(int index) {
    if (CurrentUser.信誉度 < 6) {
        Prompts::message(QStringLiteral("权力不足！无法操作。"));
        return;
    }
    const QString code = m_codes[static_cast<std::size_t>(index)].trimmed();
    const QString title = QStringLiteral("是否将参数归一化？");
    if (!Prompts::askYesNo(
            QStringLiteral("确定要将该试卷内所有试题的此参数归一化吗？") + TextConstants::LineBreak +
                TextConstants::LineBreak +
                QStringLiteral("【归一化】也就是将所有试题的参数设置为试卷的参数，请慎重选择，无法回撤此操作！"),
            title, Prompts::Icon::None))
        return;
    if (!Prompts::askYesNo(QStringLiteral("再次回答：是否要将该试卷内所有试题的参数归一化？"), title,
                           Prompts::Icon::None))
        return;
    QString error;
    int n = -1;
    const QString number = paperNumber(), file = KvoMain::DatabaseFile, key = KvoMain::DatabasePassword;
    LongWork::OnWorker(this,
                       {QStringLiteral("参数归一化"), QStringLiteral("正在修改试卷内所有试题的参数……"), false, false},
                       [&](JobProgress& progress) {
                           db::LocalDb db(file, key);
                           if (db.isOpen())
                               n = KvoPaperStore::CopyCodeToQuestions(db, number, index, code, &progress, &error);
                           else
                               error = StoreLog::OpenFailure(db);
                       });
    if (n < 0) {
        Prompts::message(QStringLiteral("[参数归一化]时出错了，试题的参数没有改变。") + TextConstants::LineBreak +
                         FailureText::Reason(error));
        return;
    }
    Prompts::message(QStringLiteral("已完成 %1 道试题的[参数归一化]。").arg(n));
}

void FrmShiJuanEdit::dcBut单机试题_Click() {
    const QString user = CurrentUser.用户号;
    if (user == KvoMain::StandaloneUserId) return;
    const QString question = QStringLiteral("要把本地[单机用户]的所有试题，都划归给注册用户[%1]吗？").arg(user);
    if (!Prompts::askYesNo(question, QStringLiteral("单机试题归属?"), Prompts::Icon::None)) return;
    if (!Prompts::askYesNo(question, QStringLiteral("再次确定："), Prompts::Icon::None)) return;
    // The order read before the numbers change: the shown paper is found in it afterwards.
    if (!haveNumbers()) return;
    // The counts made since the first paint when they are just in, otherwise counted now.
    const KvoLocal::StandaloneItems items = m_standalone.take();
    m_standalonePapers = items.papers;
    m_standaloneQuestions = items.questions;
    // All five steps in one transaction: the papers and their questions change hands together.
    KvoLocal::HandOverCounts counts;
    WindowServices::HourglassGuard hourglass;
    const bool handed = KvoLocal::HandOverStandaloneRecords(user, &counts);
    hourglass.restore();
    if (handed && counts.papersRekeyed > 0) {
        // The papers keep their places; their numbers are the new ones, so the shown paper
        // and every move after this read the rows that are there now.
        for (QString& number : *m_numbers)
            if (number.startsWith(KvoMain::StandaloneUserId)) number.replace(KvoMain::StandaloneUserId, user);
        ShowPaperRecord();
        SetPaperEditorButtons(false);
    }
    auto word = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    Prompts::message(QStringLiteral("单机用户的试卷数为：%1 套；　　试题数为：%2 道")
                         .arg(m_standalonePapers)
                         .arg(m_standaloneQuestions) +
                     TextConstants::LineBreak + TextConstants::LineBreak +
                     QStringLiteral("改变试卷权属：%1 -- %2 ；　改变试题权属：%3 -- %4")
                         .arg(counts.papersChanged)
                         .arg(word(counts.papersAssigned))
                         .arg(counts.questionsChanged)
                         .arg(word(counts.questionsAssigned)));
}
