#include "home/FrmLogin.h"

#include "core/Clock.h"
#include "core/KvoBanBen.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoStudyRange.h"
#include "home/PaperChoices.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/KvoPicGif.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowNames.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cmath>
#include <memory>
#include <utility>

// The pictures are compiled into this library; a static library needs them pulled in by name.
static void initHomePictures() { Q_INIT_RESOURCE(HomePictures); }

namespace {

using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;
using KvoSetWeiZhi::LayoutLevel;

const QString kFontName = QStringLiteral("宋体");

// Colours are written as the documents give them: &HBBGGRR.
QColor vbColor(quint32 bgr) { return QColor(int(bgr & 0xff), int((bgr >> 8) & 0xff), int((bgr >> 16) & 0xff)); }
constexpr quint32 kDarkRed = 0x0000C0;
constexpr quint32 kDarkBlue = 0xC00000;
constexpr quint32 kMaroon = 0x000080;
constexpr quint32 kNavy = 0x800000;
constexpr quint32 kMagenta = 0xC000C0;
constexpr quint32 kBlue = 0xFF0000;
constexpr quint32 kGrey = 0xC0C0C0;

using WindowServices::Place;
using WindowServices::TwipsToPixels;

// The colour of an enabled control; a disabled one keeps the style's grey.
void setTextColor(QWidget* w, quint32 bgr, QPalette::ColorRole role = QPalette::WindowText) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, role, vbColor(bgr));
    pal.setColor(QPalette::Inactive, role, vbColor(bgr));
    w->setPalette(pal);
}

QFont songTi(double points, bool bold = false) {
    QFont f(kFontName);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

using KvoJiaMiStr::IsBlank;

// The number at the front of a text, as the nearest whole number (" 60 秒" gives 60).
int leadingNumber(const QString& text) {
    static const QRegularExpression number(QStringLiteral("^\\s*([-+]?\\d*\\.?\\d+)"));
    const QRegularExpressionMatch m = number.match(text);
    return m.hasMatch() ? static_cast<int>(std::lround(m.captured(1).toDouble())) : 0;
}

// The window size each study-size option stands for (option 0 follows the screen).
constexpr LayoutLevel kOptionLevels[FrmLogin::OptionCount] = {
    LayoutLevel::Screen1024x768, LayoutLevel::Screen1024x768, LayoutLevel::Screen1280x720,
    LayoutLevel::Screen1280x768, LayoutLevel::Screen1366x768, LayoutLevel::Screen1440x810,
    LayoutLevel::Screen1600x900, LayoutLevel::Screen1920x1080};

std::optional<std::int32_t> screenDimension(int twips) {
    return twips > 0 ? std::optional<std::int32_t>(twips) : std::nullopt;
}

LayoutLevel detectLevel() {
    const QSize s = WindowServices::ScreenSizeTwips();
    return KvoSetWeiZhi::DetectLayoutLevel(screenDimension(s.width()), screenDimension(s.height()));
}

std::function<bool()>& onlineProbe() {
    static std::function<bool()> probe;
    return probe;
}

const QString kNoPaperTitle = QStringLiteral("* * * * * * * * * * 点击此处设置当前试卷\u3000\u3000\u3000");
const QString kOfflineText = QStringLiteral("无网络连接，请查看电脑的网络连接是否正常？");
const QString kNoCurrentPaperText = QStringLiteral("管理试题前，必须设置{当前试卷}，试题必须归属于试卷。") +
                                    TextConstants::TwoLineBreaks +
                                    QStringLiteral("---- 强烈建议您，设置{当前试卷}，之后再{管理试题}！");
const QString kNoCurrentPaperTitle = QStringLiteral("没有设置{当前试卷}！");
const QString kPaperUnreadableText = QStringLiteral("原设置的{当前试卷}无法读取，请重新设置{当前试卷}。");
const QString kPaperUnreadableTitle = QStringLiteral("读{当前试卷}错误！");
const QString kErrorTitle = QStringLiteral("出错了：");

// Without a current paper the window shows the counts of the user's range.
bool paperShown() { return !IsBlank(CurrentPaper.编号) && !IsBlank(CurrentPaper.名称); }

}  // namespace

void FrmLogin::StartRangeCounts(KvoStudyRange::RangeCount& rangeCount) {
    if (paperShown())
        rangeCount.drop();
    else
        rangeCount.countAhead(KvoLocal::BuildStudyFilter());
}

FrmLogin::FrmLogin(QWidget* parent) : FrmLogin(std::make_unique<KvoStudyRange::RangeCount>(), parent) {}

FrmLogin::FrmLogin(std::unique_ptr<KvoStudyRange::RangeCount> rangeCount, QWidget* parent)
    : QWidget(parent), m_rangeCount(std::move(rangeCount)) {
    if (!m_rangeCount) m_rangeCount = std::make_unique<KvoStudyRange::RangeCount>();
    initHomePictures();
    setObjectName(WindowName::FrmLogin);
    // A fixed dialog border: a title and a close box, no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(TwipsToPixels(11910), TwipsToPixels(8460));
    setFont(songTi(9));
    m_background.load(QStringLiteral(":/home/FrmLoginBack.jpg"));
    m_pointer = QCursor(QPixmap(QStringLiteral(":/home/Pointer.png")), 1, 1);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }

    // On a large bank the range's counts take longest to read: they start before the window is
    // built (or earlier, see StartRangeCounts), for the user start-up has loaded. The window
    // loads that user again below, and its first showing takes the count begun, on its way or
    // come, when the range is the same.
    StartRangeCounts(*m_rangeCount);

    buildControls();
    m_rangeCount->whenCounted(this, [this](const KvoStudyRange::RangeAnswer& a) { showRangeCounts(a); });
    m_motto.whenRead(this, [this](const QString& motto) { m_labMotto->setText(motto); });

    m_timerGY = new QTimer(this);
    m_timerGY->setObjectName(QStringLiteral("TimerGY"));
    m_timerGY->setInterval(60000);
    connect(m_timerGY, &QTimer::timeout, this, &FrmLogin::TimerGYTick);
    m_timerGY->start();

    // Load.
    m_comboJingSai->setCurrentIndex(2);
    EnableResolutionOptions();
    m_listTop->resize(m_listTop->width(), TwipsToPixels(6180));
    TimerGYTick();
    KvoSqlKu::RemoteLoggedIn = false;
    KvoYongHu::LoadUserSettings(KvoMain::StandaloneUserId);
    m_labVersion->setText(QString::number(static_cast<double>(KvoMain::ProgramVersion), 'f', 2));
    RefreshHomeCaption();
}

// A count or a motto still being read uses nothing of the window and is not waited for: its
// read (m_rangeCount, m_motto, m_paperChoices) is stopped, and its answer goes nowhere.
FrmLogin::~FrmLogin() = default;

void FrmLogin::SetOnlineProbe(std::function<bool()> probe) { onlineProbe() = std::move(probe); }

bool FrmLogin::isOnline() const {
    const auto& probe = onlineProbe();
    return probe ? probe() : KvoSqlKu::IsOnline();
}

// ---- building -----------------------------------------------------------------------------

namespace {

using WindowServices::ControlRow;

// The study-size choice, two rows of four captions: top row options 0, 1, 3, 4; bottom row 2,
// 5, 6, 7. Each option's button lies left of its caption.
constexpr ControlRow kSizeCaptions[FrmLogin::OptionCount] = {
    {"LabelXS(0)", " 自动最大化", nullptr, {870, 4800, 2100, 330}, {12}},
    {"LabelXS(1)", " 1024 * 768", nullptr, {3270, 4800, 2100, 330}, {12}},
    {"LabelXS(2)", " 1280 * 720", nullptr, {870, 5380, 2100, 330}, {12}},
    {"LabelXS(3)", " 1280 * 768", nullptr, {5670, 4800, 2100, 330}, {12}},
    {"LabelXS(4)", " 1366 * 768", nullptr, {8070, 4800, 2100, 330}, {12}},
    {"LabelXS(5)", " 1440 * 810", nullptr, {3270, 5380, 2100, 330}, {12}},
    {"LabelXS(6)", " 1600 * 900", nullptr, {5670, 5380, 2100, 330}, {12}},
    {"LabelXS(7)", " 1920 * 1080", nullptr, {8070, 5380, 2100, 330}, {12}},
};
constexpr int kOptionWidth = 270;

constexpr ControlRow kShape1 = {"Shape1", nullptr, nullptr, {1920, 6960, 7215, 540}};
constexpr ControlRow kComboJingSai = {"ComboJingSai", nullptr, nullptr, {4560, 6000, 1500, 390}, {12}};
constexpr const char* kCompetitionItems[] = {" 90 秒", " 75 秒", " 60 秒", " 45 秒",
                                             " 30 秒", " 20 秒", " 15 秒", " 10 秒"};
// The hidden paper list; made 6180 twips high at load.
constexpr ControlRow kListTop = {"ListTop", nullptr, "请选择当前试卷", {60, 2160, 11775, 1800}, {18}};

// A door's look beyond its row: its colour, the hand pointer, focus by Tab only, and its
// documented tip kept for when its window is there again.
void styleDoor(QPushButton* b, quint32 color) {
    b->setProperty("documentedTip", b->toolTip());
    setTextColor(b, color, QPalette::ButtonText);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::TabFocus);
}

}  // namespace

struct FrmLogin::Rows {
    using Door = WindowServices::ButtonRow<FrmLogin>;

    // The doors, all 1590 twips wide. The bottom row: bold 15-point, dark red.
    static constexpr Door kBottomRow[] = {
        {&FrmLogin::m_butEditPaper,
         {"dcBut编辑试卷", "编辑试卷", "多谢您支持，新建、修改试卷与大家分享", {120, 7680, 1590, 630}, {15, true}},
         &FrmLogin::OnEditPaper},
        {&FrmLogin::m_butImport,
         {"dcBut导入试题", "导入导出", "智能导入或导出试题", {1800, 7680, 1590, 630}, {15, true}},
         &FrmLogin::OnImportExport},
        {&FrmLogin::m_butEditQuestions,
         {"dcBut录入试题", "编辑试题", "多谢您支持，录入、修改试题与大家分享", {3480, 7680, 1590, 630}, {15, true}},
         &FrmLogin::OnEditQuestions},
        {&FrmLogin::m_butSequential,
         {"dcBut顺序学习", "顺序学习", "根据系统设置，顺序地出题进行学习", {5160, 7680, 1590, 630}, {15, true}},
         &FrmLogin::OnSequentialStudy},
        {&FrmLogin::m_butDifficult,
         {"dcBut难点学习", "难点学习", "根据回答情况，按答错的次数（难度）排序", {6840, 7680, 1590, 630}, {15, true}},
         &FrmLogin::OnDifficultStudy},
        {&FrmLogin::m_butRandom,
         {"dcBut随机学习", "随机学习", "根据系统设置，电脑随机地出题", {8520, 7680, 1590, 630}, {15, true}},
         &FrmLogin::OnRandomStudy},
        {&FrmLogin::m_butMockTest,
         {"dcBut模拟测试", "模拟测试", "在本机上，进行自我模拟测试。", {10200, 7680, 1590, 630}, {15, true}},
         &FrmLogin::OnMockTestButton},
    };
    // Settings, help and compaction: 14.25-point, maroon.
    static constexpr Door kTools[] = {
        {&FrmLogin::m_butSettings,
         {"dcBut设置", "设置参数", "设置本机用户的基本参数", {120, 6960, 1590, 540}, {14.25}},
         &FrmLogin::OnSettingsButton},
        {&FrmLogin::m_butHelp,
         {"dcBut帮助", "帮助文档", "F1按键 -- 帮助文档", {10200, 6960, 1590, 540}, {14.25}},
         &FrmLogin::OnHelp},
        {&FrmLogin::m_butCompact,
         {"dcButYaSuo", "优化数据", "优化数据库，缩减文件大小。", {10200, 6240, 1590, 540}, {14.25}},
         &FrmLogin::OnCompact},
    };
    // The six network doors, open only while the computer is online: 12-point, dark blue.
    static constexpr Door kNetwork[] = {
        {&FrmLogin::m_butOnlineExam,
         {"dcBut在线考试", "在线考试", "连接网络上的服务器，进行在线考试。", {10200, 5520, 1590, 540}, {12}},
         &FrmLogin::OnOnlineExam},
        {&FrmLogin::m_butUpload,
         {"dcBut上传试题", "上传试卷", "连接网络上的服务器，上传相关试卷。", {10200, 4800, 1590, 540}, {12}},
         &FrmLogin::OnUpload},
        {&FrmLogin::m_butDownload,
         {"dcBut下载试题", "下载试卷", "连接网络上的服务器，下载相关试卷。", {10200, 4080, 1590, 540}, {12}},
         &FrmLogin::OnDownload},
        {&FrmLogin::m_butRemote,
         {"dcBut注册", "远程登录", "连接到互联网数据库，进行用户远程管理。", {10200, 3360, 1590, 540}, {12}},
         &FrmLogin::OnRemoteAccount},
        {&FrmLogin::m_butServer,
         {"dcBut服务器", "指定服务器", "指定专用服务器的网络地址。", {10200, 2640, 1590, 540}, {12}},
         &FrmLogin::OnServerChoice},
        {&FrmLogin::m_butWeb,
         {"dcBut联机服务", "访问 官网", "访问【Zorvik】官方网站，了解、下载相关信息。", {10200, 720, 1590, 420}, {12}},
         &FrmLogin::OnWebSite},
    };
    // Makes a row of doors in their colour.
    template <std::size_t N>
    static void addDoors(FrmLogin* window, const Door (&rows)[N], quint32 color) {
        WindowServices::AddButtons(window, window, rows);
        for (const Door& row : rows) styleDoor(window->*row.member, color);
    }

    // The decorative animations and the busy indicator's.
    struct Animation {
        AniGifView* FrmLogin::*member;
        ControlRow entry;
        const char* file;
    };
    static constexpr Animation kAnimations[] = {
        {&FrmLogin::m_aniGif1, {"AniGIF1", nullptr, nullptr, {240, 120, 600, 600}}, ":/home/AniGIF1.gif"},
        {&FrmLogin::m_aniGif2, {"AniGIF2", nullptr, nullptr, {10740, 150, 540, 540}}, ":/home/AniGIF2.gif"},
        {&FrmLogin::m_aniGif3, {"AniGIF3", nullptr, nullptr, {6300, 5980, 480, 480}}, ":/home/AniGIF3.gif"},
    };

    // The labels: the member that keeps one, or for the paper line its slot of m_labelLx.
    struct Label {
        QLabel* FrmLogin::*member;
        int lx;
        ControlRow entry;
        quint32 color;
    };
    static constexpr const char* kPaperTip = "点击此标题 --- 设置我的当前试卷";
    static constexpr Label kLabels[] = {
        // The title, the version and the current paper.
        {&FrmLogin::m_labTop01,
         0,
         {"LabTop01", "", "点击此标题 --- 设置我的默认试卷", {960, 90, 9120, 600}, {26.25, true}},
         kNavy},
        {&FrmLogin::m_labVersion,
         0,
         {"Lab版本", "程序版本：", "有关软件版本的说明", {10200, 1200, 1590, 300}, {10.5}},
         0x808080},
        {&FrmLogin::m_labTop02,
         0,
         {"LabTop02", "设置当前试卷：", kPaperTip, {240, 1080, 2700, 420}, {14.25, true}},
         kMaroon},
        {&FrmLogin::m_labTitle, 0, {"Lab标题", "", kPaperTip, {240, 1560, 11415, 540}, {21.75, true}}, kDarkRed},
        {nullptr, 1, {"LabelLx01", "试卷类别：", nullptr, {360, 2220, 1500, 360}, {12, true}}, 0},
        {nullptr, 2, {"LabelLx02", "", nullptr, {1860, 2220, 3300, 360}, {12}}, kMaroon},
        {nullptr, 3, {"LabelLx03", "题数：", nullptr, {5280, 2220, 900, 360}, {12, true}}, 0},
        {nullptr, 4, {"LabelLx04", "", nullptr, {6180, 2220, 1200, 360}, {12}}, kMaroon},
        {nullptr, 5, {"LabelLx05", "图片：", nullptr, {7500, 2220, 900, 360}, {12, true}}, 0},
        {nullptr, 6, {"LabelLx06", "", nullptr, {8400, 2220, 1200, 360}, {12}}, kMaroon},
        // The motto.
        {&FrmLogin::m_labMotto, 0, {"LabGeYan", "", "治 学 格 言", {360, 2880, 9600, 1200}, {18}}, kMagenta},
        // The headings of the study-size choice and of the competition seconds.
        {&FrmLogin::m_labelTiShi,
         0,
         {"LabelTiShi", "设定学习界面的显示参数：", nullptr, {360, 4320, 4200, 360}, {12, true}},
         kMaroon},
        {&FrmLogin::m_labelJingSai,
         0,
         {"LabelJingSai",
          "1024 * 768 分辨率竞赛计时：",
          "此分辨率适合投影，供团队进行知识竞赛。",
          {600, 6060, 3900, 330},
          {12, true}},
         kMaroon},
        // The user line inside Shape1.
        {&FrmLogin::m_labUserCaption, 0, {"Lab用户", "当前用户：", nullptr, {2100, 7080, 1500, 330}, {12, true}}, 0},
        {&FrmLogin::m_labUser, 0, {"LabUser", "", nullptr, {3600, 7080, 2460, 330}, {12}}, kMaroon},
        {&FrmLogin::m_labLevelCaption, 0, {"Lab信誉", "信誉度：", nullptr, {6120, 7080, 1080, 330}, {12, true}}, 0},
        {&FrmLogin::m_labLevel, 0, {"LabXYD", "", nullptr, {7200, 7080, 480, 330}, {12, true}}, kMaroon},
        {&FrmLogin::m_labNet, 0, {"LabNet", "", nullptr, {7740, 7080, 1320, 330}, {12}}, kMaroon},
        // The busy indicator's text, hidden until a remote door runs.
        {&FrmLogin::m_labelJiaZai, 0, {"LabelJiaZai", "", nullptr, {6840, 6060, 3300, 360}, {15, true}}, kBlue},
    };
};

QLabel* FrmLogin::makeLabel(const WindowServices::ControlRow& entry, quint32 color) {
    auto* l = WindowServices::AddControl<QLabel>(this, entry);
    l->setTextFormat(Qt::PlainText);
    setTextColor(l, color);
    l->installEventFilter(this);
    return l;
}

void FrmLogin::buildControls() {
    // The frame about the user line lies below its labels.
    m_shape1 = WindowServices::AddControl<QFrame>(this, kShape1);
    m_shape1->setStyleSheet(
        QStringLiteral("#Shape1 { border: 1px solid %1; border-radius: 6px; }").arg(vbColor(kGrey).name()));

    Rows::addDoors(this, Rows::kBottomRow, kDarkRed);
    Rows::addDoors(this, Rows::kTools, kMaroon);
    Rows::addDoors(this, Rows::kNetwork, kDarkBlue);
    for (const Rows::Door& row : Rows::kNetwork) m_networkButtons << this->*row.member;

    for (const Rows::Animation& row : Rows::kAnimations) {
        AniGifView* view = WindowServices::AddControl<AniGifView>(this, row.entry);
        view->loadAnimation(QString::fromUtf8(row.file));
        this->*row.member = view;
    }
    m_aniGif1->start();
    m_aniGif2->start();
    m_aniGif3->hide();

    for (const Rows::Label& row : Rows::kLabels)
        (row.member ? this->*row.member : m_labelLx[row.lx]) = makeLabel(row.entry, row.color);
    for (QLabel* l : {m_labTop01, m_labVersion, m_labMotto}) l->setAlignment(Qt::AlignCenter);
    m_labMotto->setWordWrap(true);
    m_labelJiaZai->hide();

    // The study-size choice: an option button left of each caption.
    m_optionGroup = new QButtonGroup(this);
    m_optionGroup->setExclusive(true);
    for (int i = 0; i < OptionCount; ++i) {
        const WindowServices::TwipsRect& at = kSizeCaptions[i].place;
        auto* option = new QRadioButton(this);
        option->setObjectName(QStringLiteral("OptionXS(%1)").arg(i));
        Place(option, at.left - kOptionWidth, at.top, kOptionWidth, at.height);
        m_optionGroup->addButton(option, i);
        connect(option, &QRadioButton::clicked, this, &FrmLogin::ApplyResolutionOption);
        m_options[i] = option;
        m_optionLabels[i] = makeLabel(kSizeCaptions[i]);
        // Option 0 alone is open until the screen's level is known.
        for (QWidget* w : std::initializer_list<QWidget*>{option, m_optionLabels[i]}) {
            w->setCursor(m_pointer);
            w->setEnabled(i == 0);
        }
    }
    m_options[0]->setChecked(true);

    m_comboJingSai = WindowServices::AddControl<QComboBox>(this, kComboJingSai);
    for (const char* item : kCompetitionItems) m_comboJingSai->addItem(QString::fromUtf8(item));
    connect(m_comboJingSai, &QComboBox::currentIndexChanged, this,
            [this] { KvoSetWeiZhi::SetCompetitionSeconds(leadingNumber(m_comboJingSai->currentText())); });

    // The paper list, in front of everything when shown.
    m_listTop = WindowServices::AddControl<QListWidget>(this, kListTop);
    m_listTop->hide();
    for (const auto signal : {&QListWidget::itemClicked, &QListWidget::itemActivated})
        connect(m_listTop, signal, this, [this](QListWidgetItem* item) {
            if (m_listTop->isVisible()) ChoosePaper(m_listTop->row(item));
        });

    // The custom pointer of the title, the paper line and the choices.
    for (QWidget* w : std::initializer_list<QWidget*>{m_labTop01, m_labTop02, m_labTitle, m_labelLx[1], m_labelLx[2],
                                                      m_labVersion, m_comboJingSai, m_listTop})
        w->setCursor(m_pointer);
}

// ---- events -------------------------------------------------------------------------------

bool FrmLogin::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) RefreshDisplays();
    return QWidget::event(e);
}

void FrmLogin::showEvent(QShowEvent* event) {
    // Shown is as good as activated: without a window manager no activation may come.
    QWidget::showEvent(event);
    if (!event->spontaneous()) RefreshDisplays();
}

void FrmLogin::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_background.isNull()) return;
    QPainter painter(this);
    painter.drawPixmap(rect(), m_background);
}

void FrmLogin::mousePressEvent(QMouseEvent* event) {
    hidePaperList();
    QWidget::mousePressEvent(event);
}

void FrmLogin::closeEvent(QCloseEvent* event) {
    // Closing the home window unloads every other window; the program then ends, and its
    // remote session with it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible()) w->close();
    KvoSqlKu::Logout();
    event->accept();
}

bool FrmLogin::eventFilter(QObject* watched, QEvent* event) {
    auto* label = qobject_cast<QLabel*>(watched);
    if (!label || label->parent() != this) return QWidget::eventFilter(watched, event);
    // A label's press is its own: it neither hides the paper list nor reaches the window.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) return true;
    if (event->type() != QEvent::MouseButtonRelease) return QWidget::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !label->rect().contains(mouse->position().toPoint()) ||
        !label->isEnabled())
        return true;

    if (label == m_labTop01 || label == m_labTop02 || label == m_labTitle) {
        TogglePaperList();
    } else if (label == m_labelLx[1] || label == m_labelLx[2]) {
        OnSettingsButton();
    } else if (label == m_labelJingSai || label == m_labUserCaption || label == m_labUser ||
               label == m_labLevelCaption || label == m_labLevel) {
        OnAdminLabel(label);
    } else {
        for (int i = 0; i < OptionCount; ++i) {
            if (label == m_optionLabels[i] && m_options[i]->isEnabled()) {
                m_options[i]->setChecked(true);
                ApplyResolutionOption();
            }
        }
    }
    return true;
}

// ---- displays -----------------------------------------------------------------------------

void FrmLogin::RefreshDisplays() {
    if (m_refreshing) return;
    m_refreshing = true;
    ShowPaperSummary();
    RefreshHomeCaption();
    m_labUser->setText(CurrentUser.用户号);
    m_labLevel->setText(QString::number(CurrentUser.信誉度));
    if (KvoSqlKu::RemoteLoggedIn) {
        m_labNet->setText(QStringLiteral("( 远程 )"));
        setTextColor(m_labNet, kNavy);
        setTextColor(m_labLevel, kNavy);
        m_butRemote->setText(QStringLiteral("远程编辑"));
    } else {
        m_labNet->setText(QStringLiteral("( 本地 )"));
        setTextColor(m_labNet, kMaroon);
        setTextColor(m_labLevel, kMaroon);
        m_butRemote->setText(QStringLiteral("远程登录"));
    }
    // The doors of the remote buttons follow the login state.
    UpdateDoors();
    m_refreshing = false;
}

void FrmLogin::RefreshHomeCaption() {
    UpdateDoors();
    const QString display = KvoBanBen::VersionRecord.软件显示;
    setWindowTitle(QStringLiteral(" Zorvik\u3000----\u3000") + display);
    m_labTop01->setText(display);
}

void FrmLogin::UpdateDoors() {
    const bool online = isOnline();
    const bool loggedIn = KvoSqlKu::RemoteLoggedIn;
    const QString login = WindowName::FrmYcZhuCe;
    const std::pair<QPushButton*, QString> doors[] = {
        {m_butEditPaper, WindowName::FrmShiJuanEdit},
        {m_butImport, WindowName::FrmDaoRuChu},
        {m_butEditQuestions, WindowName::FrmTianJia},
        {m_butSequential, WindowName::FrmKuanPing},
        {m_butDifficult, WindowName::FrmKuanPing},
        {m_butRandom, WindowName::FrmKuanPing},
        {m_butMockTest, WindowName::FrmSetKS},
        {m_butSettings, WindowName::FrmSetKS},
        {m_butHelp, WindowName::FrmHelp},
        {m_butCompact, WindowName::FrmSuoJian},
        {m_butOnlineExam, WindowName::FrmKsDengLu},
        {m_butUpload, loggedIn ? WindowName::FrmShiJuanUp : login},
        {m_butDownload, loggedIn ? WindowName::FrmXiaZaiSJ : login},
        {m_butRemote, loggedIn ? WindowName::FrmYcUser1 : login},
        {m_butServer, WindowName::FrmCnnLocal},
        {m_butWeb, QString()},
    };
    for (const auto& [button, window] : doors) {
        const bool there = window.isEmpty() || WindowRegistry::IsAvailable(window);
        const bool network = m_networkButtons.contains(button);
        button->setEnabled(there && (!network || online));
        button->setToolTip(there ? button->property("documentedTip").toString() : WindowRegistry::NotAvailableTip);
    }
}

void FrmLogin::ShowPaperSummary() {
    if (!paperShown()) {
        m_labTitle->setText(kNoPaperTitle);
        m_labelLx[2]->setText(CurrentUser.类别名称.trimmed());
        m_labelLx[3]->setText(QStringLiteral("题数："));
        m_labelLx[5]->setText(QStringLiteral("图片："));
        ShowRangeCounts();
        return;
    }
    // The paper's own counts are shown: a range's on its way are not.
    m_rangeCount->drop();
    m_labTitle->setText(CurrentPaper.名称);
    m_labelLx[2]->setText(KvoLocal::LookupListName(QStringLiteral("列类别"), CurrentPaper.类别).trimmed());
    m_labelLx[3]->setText(QStringLiteral("题数："));
    m_labelLx[4]->setText(QString::number(CurrentPaper.总题数) + QStringLiteral(" 道"));
    m_labelLx[5]->setText(QStringLiteral("图片："));
    m_labelLx[6]->setText(QString::number(CurrentPaper.图片题数) + QStringLiteral(" 个"));
}

void FrmLogin::ShowRangeCounts() {
    // The user's range: without a current paper, the study range is the user's codes. They are
    // counted on the thread pool, at load and at every activation alike, and filled in when they
    // come: the window keeps painting meanwhile, whatever the size of the bank. Until then the
    // counts shown stay when they are the same range's; another range's (or a paper's) go. The
    // count the load began serves the window's first showing, whether it is still on its way or
    // has landed: counting the range again at once would make the user wait for a second count
    // of a large bank.
    const db::Clause filter = KvoLocal::BuildStudyFilter();
    if (!m_rangeCount->counted(filter)) {
        m_labelLx[4]->clear();
        m_labelLx[6]->clear();
    }
    m_rangeCount->count(filter);
}

void FrmLogin::showRangeCounts(const KvoStudyRange::RangeAnswer& a) {
    if (a.ok) {
        m_labelLx[4]->setText(QString::number(a.counts.questions) + QStringLiteral(" 道"));
        m_labelLx[6]->setText(QString::number(a.counts.pictures) + QStringLiteral(" 个"));
        m_rangeErrorTold = false;
    } else if (!m_rangeErrorTold) {
        m_rangeErrorTold = true;
        Prompts::message(QStringLiteral("读取试卷的题数、图片数等信息时，出现异常！"), kErrorTitle);
    }
}

void FrmLogin::TimerGYTick() {
    // The motto is read on the thread pool and shown when it comes; ticks while a read is on
    // its way ask for the row of the last one.
    m_motto.ask();
}

void FrmLogin::ShowBusyIndicator(bool on) {
    if (on) {
        hidePaperList();
        m_busyPointer.emplace();
        m_aniGif3->show();
        m_aniGif3->raise();
        m_aniGif3->start();
        m_labelJiaZai->setText(QStringLiteral("正跑呢，请稍等 ..."));
        m_labelJiaZai->show();
        m_labelJiaZai->raise();
        repaint();
    } else {
        m_aniGif3->stop();
        m_aniGif3->hide();
        m_labelJiaZai->setText(QStringLiteral("加载完毕了！"));
        m_labelJiaZai->hide();
        m_busyPointer.reset();
    }
}

// ---- the study-size choice ----------------------------------------------------------------

void FrmLogin::EnableResolutionOptions() {
    const LayoutLevel level = detectLevel();
    int from = 1, to = 1;
    switch (level) {
    case LayoutLevel::Screen1280x720: from = to = 2; break;
    case LayoutLevel::Screen1280x768: to = 3; break;
    case LayoutLevel::Screen1366x768: to = 4; break;
    case LayoutLevel::Screen1440x810: to = 5; break;
    case LayoutLevel::Screen1600x900: to = 6; break;
    case LayoutLevel::Screen1920x1080: to = 7; break;
    default: break;
    }
    for (int i = from; i <= to; ++i) {
        m_options[i]->setEnabled(true);
        m_optionLabels[i]->setEnabled(true);
    }
    ApplyResolutionOption();
}

void FrmLogin::ApplyResolutionOption() {
    for (int i = OptionCount - 1; i >= 1; --i) {
        if (m_options[i]->isChecked() && m_options[i]->isEnabled()) {
            KvoSetWeiZhi::SetLayoutLevel(kOptionLevels[i]);
            return;
        }
    }
    detectLevel();
}

// ---- the paper list -----------------------------------------------------------------------

void FrmLogin::hidePaperList() { m_listTop->hide(); }

bool FrmLogin::currentPaperMissing() const { return CurrentUser.试卷号 < QStringLiteral("  "); }

void FrmLogin::TogglePaperList() { TogglePaperChoices(m_listTop, m_paperChoices); }

void FrmLogin::ChoosePaper(int row) {
    const auto& list = KvoLocal::PaperList;
    if (row < 0 || row > list.count) return;
    const QString chosen = row == 0 ? QString() : list.编号.value(row);
    hidePaperList();

    // The choice is taken only when it is stored and its paper loads: the window must never
    // show one paper while the study filters on another.
    const QString oldNumber = CurrentUser.试卷号;
    const KvoMain::PaperRecord oldPaper = CurrentPaper;
    const QString user = CurrentUser.用户号;
    if (!KvoYongHu::SetUserCurrentPaper(KvoMain::DatabaseFile, KvoMain::DatabasePassword, user, chosen)) {
        Prompts::message(QStringLiteral("[设置当前试卷]时出错了，请联系程序员！"));
        ShowPaperSummary();
        return;
    }
    bool loaded = true;
    CurrentUser.试卷号 = chosen;
    if (IsBlank(chosen)) {
        KvoLocal::LoadCurrentPaper(chosen);  // resets the paper and empties the number
    } else {
        loaded = KvoLocal::RecountPaper(chosen) && KvoLocal::LoadCurrentPaper(chosen);
    }
    if (!loaded) {
        CurrentUser.试卷号 = oldNumber;
        CurrentPaper = oldPaper;
        KvoYongHu::SetUserCurrentPaper(KvoMain::DatabaseFile, KvoMain::DatabasePassword, user, oldNumber);
        Prompts::message(QStringLiteral("读取试卷的信息时，出现异常！"), kErrorTitle);
    }
    ShowPaperSummary();
}

// ---- doors --------------------------------------------------------------------------------

void FrmLogin::openDoor(const QString& name) {
    // The window opened gets the ordinary pointer; the busy animation stays beneath it.
    m_busyPointer.reset();
    // A study view reads the range the count is reading and takes the count held: a count still
    // on its way is stopped before the view opens, so that on a large bank it does not read the
    // file beside the view's first reads. Its answer would not be taken anyway: what a window
    // changes is counted afresh when it closes. Under any other window the count goes on and
    // fills in the window's labels.
    if (name == WindowName::FrmKuanPing) m_rangeCount->stop();
    const int before = WindowRegistry::OpenedCount();
    WindowRegistry::Open(name, this);
    // A study view that opened no other window added or removed no question: the range's count
    // held stays right. After any other window it is taken again before a study uses it.
    if (name != WindowName::FrmKuanPing || WindowRegistry::OpenedCount() != before + 1) m_rangeCount->outdate();
    // What the window may have changed is counted afresh: a count begun before is not taken.
    m_rangeCount->stop();
    RefreshDisplays();
}

bool FrmLogin::remoteDoorReady() {
    if (!isOnline()) {
        ShowBusyIndicator(false);
        Prompts::message(kOfflineText);
        return false;
    }
    if (!KvoSqlKu::CheckRemoteServer()) {
        ShowBusyIndicator(false);
        Prompts::message(KvoSqlKu::RemoteErrorText);
        return false;
    }
    return true;
}

void FrmLogin::OnSettingsButton() { OnSettings(QStringLiteral("设置参数")); }
void FrmLogin::OnMockTestButton() { OnSettings(QStringLiteral("模拟测试")); }
void FrmLogin::OnSequentialStudy() { StartStudySession(KvoLocal::StudyOrder::Sequential); }
void FrmLogin::OnDifficultStudy() { StartStudySession(KvoLocal::StudyOrder::Difficult); }
void FrmLogin::OnRandomStudy() { StartStudySession(KvoLocal::StudyOrder::Random); }

void FrmLogin::OnSettings(const QString& mode) {
    hidePaperList();
    KvoMain::OpenMode = mode;
    openDoor(WindowName::FrmSetKS);
}

void FrmLogin::OnEditPaper() {
    hidePaperList();
    WindowServices::HourglassGuard hourglass;
    KvoMain::OpenMode.clear();
    KvoMain::EditPaperId = currentPaperMissing() ? QString() : CurrentUser.试卷号;
    // The editor recounts the papers itself once it is open.
    hourglass.restore();
    openDoor(WindowName::FrmShiJuanEdit);
}

void FrmLogin::OnImportExport() {
    hidePaperList();
    WindowServices::HourglassGuard hourglass;
    if (currentPaperMissing()) {
        hourglass.restore();
        Prompts::message(kNoCurrentPaperText, kNoCurrentPaperTitle);
        return;
    }
    const QString number = CurrentUser.试卷号;
    KvoLocal::RecountPaper(number);
    const bool loaded = KvoLocal::LoadCurrentPaper(number);
    hourglass.restore();
    if (!loaded) {
        Prompts::message(kPaperUnreadableText, kPaperUnreadableTitle);
        ShowPaperSummary();
        return;
    }
    openDoor(WindowName::FrmDaoRuChu);
}

void FrmLogin::OnEditQuestions() {
    // The editor needs a screen of at least 1240 x 720 pixels.
    const QSize screen = WindowServices::ScreenSizeTwips();
    const int width = screen.width() > 0 ? screen.width() : 28800;
    const int height = screen.height() > 0 ? screen.height() : 16200;
    if (width < 18600 || height < 10800) {
        Prompts::message(QStringLiteral("编辑试题时，屏幕分辨率需大于1240*720。") + TextConstants::TwoLineBreaks +
                             QStringLiteral("请调整屏幕分辨率！"),
                         QStringLiteral("注意屏幕分辨率："));
        return;
    }
    hidePaperList();
    WindowServices::HourglassGuard hourglass;
    if (currentPaperMissing()) {
        hourglass.restore();
        Prompts::message(kNoCurrentPaperText, kNoCurrentPaperTitle);
        return;
    }
    KvoMain::EditQuestionId.clear();
    if (!KvoLocal::LoadCurrentPaper(CurrentUser.试卷号)) {
        hourglass.restore();
        Prompts::message(kPaperUnreadableText, kPaperUnreadableTitle);
        ShowPaperSummary();
        return;
    }
    hourglass.restore();
    if (CurrentPaper.用户号 != CurrentUser.用户号)
        Prompts::message(QStringLiteral("你欲查看并修改他人的已有试卷。") + TextConstants::TwoLineBreaks +
                             QStringLiteral("如要新录入自己的试题，需要先创建自己的试卷。"),
                         QStringLiteral("提示:"));
    openDoor(WindowName::FrmTianJia);
}

void FrmLogin::StartStudySession(KvoLocal::StudyOrder order) {
    using KvoMain::StudyQuery;
    using KvoMain::StudyTitle;
    hidePaperList();
    WindowServices::HourglassGuard hourglass;
    const db::Clause where = KvoLocal::BuildStudyWhere();
    StudyQuery.where = where;
    const QString orderWord = KvoLocal::StudyOrderWord(order);
    StudyQuery.orderBy = KvoLocal::BuildStudyOrder(orderWord);
    // The random study: the view draws a fresh random order of the range each time it opens,
    // whatever 随机数 holds, and keeps it while it is open; no question row is rewritten for it.
    StudyQuery.shuffled = order == KvoLocal::StudyOrder::Random;

    QString scope;
    if (!KvoJiaMiStr::IsBlank(CurrentUser.试卷号)) {
        const KvoMain::PaperRecord before = CurrentPaper;
        if (!KvoLocal::LoadCurrentPaper(CurrentUser.试卷号) && !KvoJiaMiStr::IsBlank(CurrentUser.试卷号))
            CurrentPaper = before;  // unreadable, not missing: the paper in memory stays
        scope = CurrentPaper.编号 == CurrentUser.试卷号 ? CurrentPaper.名称 : QString();
    } else {
        auto part = [](const QString& caption, const KvoMain::ClassificationList& list, const QString& code) {
            if (IsBlank(code)) return QString();
            const int i = KvoLieBiao5ID::IndexOfListCode(list, code);
            // A code no longer in the list is shown as it is.
            const QString name = i >= 0 ? list.名称.value(i) : code.trimmed();
            return caption + QStringLiteral("[") + name + QStringLiteral("]");
        };
        const QString stage = part(QStringLiteral("学习阶段为："), KvoMain::StageList, CurrentUser.阶段);
        const QString category = part(QStringLiteral("专业类别为："), KvoMain::CategoryList, CurrentUser.类别);
        if (!stage.isEmpty() && !category.isEmpty())
            scope = stage + QStringLiteral(" + ") + category;
        else if (!stage.isEmpty() || !category.isEmpty())
            scope = stage + category;
        else
            scope = QStringLiteral("综合学习本地数据库中的相关试题");
    }
    StudyTitle = orderWord + QStringLiteral("学习  ---  ") + scope;

    // The range's count: the one the window holds for it (a count of the whole bank takes
    // longest), else counted here (a paper's is one seek of its index).
    const std::optional<int> held = KvoJiaMiStr::IsBlank(CurrentUser.试卷号)
                                        ? m_rangeCount->questions(KvoLocal::BuildStudyFilter())
                                        : std::nullopt;
    const int rows = held ? *held : KvoQuestionStore::Count(KvoBiaoZhun::LocalCall(), where);
    StudyQuery.rows = rows;
    hourglass.restore();
    if (rows > 0) {
        openDoor(WindowName::FrmKuanPing);
    } else if (rows == 0) {
        Prompts::message(QStringLiteral("按你当前设定的选择条件，本地数据库中无对应记录，请重新设置你的选择条件！"));
    } else {
        // A failed count is no empty selection: the database could not be read.
        Prompts::message(QStringLiteral("读取本地数据库的试题时出错，无法统计所选的试题！") +
                             TextConstants::TwoLineBreaks +
                             QStringLiteral("请检查程序目录下的数据库文件，或稍后再试。"),
                         kErrorTitle);
    }
}

void FrmLogin::OnHelp() {
    hidePaperList();
    openDoor(WindowName::FrmHelp);
}

void FrmLogin::OnCompact() {
    hidePaperList();
    // The compaction window shows its own progress; it gets the ordinary pointer.
    openDoor(WindowName::FrmSuoJian);
}

void FrmLogin::OnWebSite() {
    hidePaperList();
    KvoMain::OpenDocument(KvoBanBen::VersionRecord.链接域名);
}

void FrmLogin::OnServerChoice() {
    hidePaperList();
    ShowBusyIndicator(true);
    if (!isOnline()) {
        ShowBusyIndicator(false);
        Prompts::message(kOfflineText);
        return;
    }
    openDoor(WindowName::FrmCnnLocal);
    ShowBusyIndicator(false);
}

void FrmLogin::OnRemoteAccount() {
    ShowBusyIndicator(true);
    if (!remoteDoorReady()) return;
    openDoor(KvoSqlKu::RemoteLoggedIn ? WindowName::FrmYcUser1 : WindowName::FrmYcZhuCe);
    ShowBusyIndicator(false);
}

void FrmLogin::OnUpload() {
    ShowBusyIndicator(true);
    if (!remoteDoorReady()) return;
    if (!KvoSqlKu::RemoteLoggedIn) {
        // Logged in first; the upload window opens on a later click.
        openDoor(WindowName::FrmYcZhuCe);
        ShowBusyIndicator(false);
        return;
    }
    db::Clause papers;
    if (!KvoMain::IsAdministrator(CurrentUser.用户号) && CurrentUser.信誉度 < 8)
        papers = {QStringLiteral("用户号 = ?"), {CurrentUser.用户号}};
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    const int n = KvoPaperStore::Count(db, papers);
    if (n > 0) {
        // The upload window recounts the papers itself, in the background.
        openDoor(WindowName::FrmShiJuanUp);
        ShowBusyIndicator(false);
        return;
    }
    ShowBusyIndicator(false);
    if (n < 0) {
        Prompts::message(QStringLiteral("读取本地[试卷库]时出错，无法查找你可上传的试卷！"), kErrorTitle);
        return;
    }
    Prompts::message(QStringLiteral("本地[试卷库]中没有你可上传的试卷，请进行其它操作！") +
                     TextConstants::TwoLineBreaks +
                     QStringLiteral("请尝试执行{编辑试卷}--[把单机试题全归属给注册用户]命令！"));
}

void FrmLogin::OnDownload() {
    ShowBusyIndicator(true);
    if (!remoteDoorReady()) return;
    openDoor(KvoSqlKu::RemoteLoggedIn ? WindowName::FrmXiaZaiSJ : WindowName::FrmYcZhuCe);
    ShowBusyIndicator(false);
}

void FrmLogin::OnOnlineExam() {
    ShowBusyIndicator(true);
    if (!remoteDoorReady()) return;
    openDoor(WindowName::FrmKsDengLu);
    ShowBusyIndicator(false);
}

void FrmLogin::OnAdminLabel(QLabel* label) {
    // Hidden doors of the built-in administrators; ids compare exactly, case included.
    if (label == m_labelJingSai) {
        if (CurrentUser.用户号 == KvoMain::SuperAdminId() && CurrentUser.信誉度 >= 8) openDoor(WindowName::FrmKvoSQL);
        return;
    }
    if (!KvoMain::IsAdministrator(CurrentUser.用户号)) return;
    if (label == m_labUserCaption)
        openDoor(WindowName::FrmGeShi);
    else if (label == m_labUser)
        openDoor(WindowName::FrmYcZhuCe);
    else if (label == m_labLevelCaption)
        openDoor(WindowName::FrmFar);
    else if (label == m_labLevel)
        openDoor(WindowName::FrmHelp);
}
