/*
 * Edits the current user's study range and mock-test parameters in a fixed dialog, in one of two
 * modes: save-and-close, or draw-a-new-test (with continue-old-test when one exists). The
 * constructor builds the controls from the tables, loads the user's settings row into read-only
 * boxes, and shows the range's statistics. Each box is paired with a drop-down that writes a text
 * with a unit into it, and every value is parsed back from the box's leading number. CurrentUser's
 * paper number and KvoMain::OpenMode are state shared with the rest of the program. ShowModal runs
 * the dialog and, once it is destroyed, may open the mock-test window.
 */
#include "home/FrmSetKS.h"

#include "core/KvoBanBen.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoLocal.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoMain.h"
#include "core/KvoMockDraw.h"
#include "core/KvoStudyRange.h"
#include "home/PaperChoices.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;

// KvoMain::OpenMode equal to this text selects the save mode; any other value, empty included,
// selects the mock-test mode.
const QString kSettingsMode = QStringLiteral("设置参数");
const QString kDefaultTitle = QStringLiteral("Zorvik综合培训系统");
const QString kErrorTitle = QStringLiteral("出错了：");
// Shown as the paper name whenever no paper is current; the trailing ideographic spaces pad the
// text.
const QString kNoPaperTitle = QStringLiteral("* * * * * * * * * * 点击此处设置当前试卷\u3000\u3000\u3000");
constexpr const char* kPaperTipText = "点击此标题 --- 设置我的当前试卷";
constexpr const char* kMockTestTipText = "模拟测试专用参数";
const QString kMockTestTip = QString::fromUtf8(kMockTestTipText);
// ShowModal opens this window after the dialog closes with HandOver::MockTest.
const QString kMockTestWindow = WindowName::FrmKaoShi;

const QString kLoadError = QStringLiteral("读取用户的基本信息时，出现异常！");
const QString kSaveError = QStringLiteral("存储用户的基本信息时，出现异常！");
const QString kRangeError = QStringLiteral("读取试卷的名称、题数、图片数等信息时，出现异常！");
// Appended to every draw failure to tell the user the earlier mock test is untouched.
const QString kTestKept = TextConstants::TwoLineBreaks + QStringLiteral("原有的模拟测试保持不变。");
const QString kRenameDone = QStringLiteral("已成功设置【软件标题名】，可退出软件再启动后查看显示效果！");
const QString kRenameToTyped = QStringLiteral("将软件名称改为[左侧文本框中的文字]");
const QString kRenameToDefault = QStringLiteral("将软件名称改回《Zorvik综合培训系统》");

// The points of the groups when the page's own are not used, or one of them is 0 or less.
constexpr float kFixedScores[4] = {1.0f, 2.0f, 2.0f, 5.0f};

// The range codes 1 to 3 in the settings record.
using Settings = KvoMockDraw::Settings;
// Indexed by range code 1 to 3 (位置, 阶段, 类别). Entry 0 is null, and every loop and caller here uses
// only 1 to 3.
constexpr db::Value Settings::*kRangeCodes[4] = {nullptr, &Settings::位置, &Settings::阶段, &Settings::类别};

using WindowServices::Place;
using WindowServices::TwipsToPixels;

using KvoJiaMiStr::IsBlank;

// The number a box shows: the number at the front of its text, which stops at the unit
// ("100 道" gives 100, "0.5 分" gives 0.5); 0 when the text does not begin with one.
double valueOf(const QString& text) { return KvoJiaMiStr::ParseLeadingNumber(text).toDouble(); }
double valueOf(const QLineEdit* box) { return valueOf(box->text()); }

// A value as a whole number (halves to even), within the range of int.
int wholeNumber(double v) {
    // NaN or infinity, for example from a huge parsed text, becomes 0 rather than an undefined
    // cast.
    if (!std::isfinite(v)) return 0;
    // In the default rounding mode nearbyint rounds halves to even, so 2.5 gives 2 and 3.5 gives
    // 4. The clamp keeps the cast defined, so 3e9 gives INT_MAX.
    return static_cast<int>(std::clamp(std::nearbyint(v), double(INT_MIN), double(INT_MAX)));
}

// A number by its shortest text (100, 0.5, 2).
QString shortest(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }
// Round-trips with valueOf: withUnit(100, "道") is "100 道", which parses back to 100.
QString withUnit(double v, const QString& unit) { return shortest(v) + QLatin1Char(' ') + unit; }
// Always one decimal, so 0.5 gives "0.5 分" and 2 gives "2.0 分".
QString optionScoreText(double v) { return QString::number(v, 'f', 1) + QStringLiteral(" 分"); }

// The items of the drop-down lists.
QStringList sizeItems() {
    QStringList items;
    // Test sizes from 5 to 120 in steps of 5, 24 items.
    for (int n = 5; n <= 120; n += 5) items << QStringLiteral("%1 道").arg(n);
    return items;
}
QStringList countItems() {
    QStringList items;
    // Per-type counts: every number 0 to 10, then 12 and 15, then 20 to 120 in steps of 5.
    for (int n = 0; n <= 10; ++n) items << QStringLiteral("%1 道").arg(n);
    items << QStringLiteral("12 道") << QStringLiteral("15 道");
    for (int n = 20; n <= 120; n += 5) items << QStringLiteral("%1 道").arg(n);
    return items;
}
QStringList minuteItems() {
    QStringList items;
    // The longest choice, 240 minutes, matches the upper clamp applied when the row is loaded.
    for (int n = 5; n <= 150; n += 5) items << QStringLiteral("%1 分钟").arg(n);
    items << QStringLiteral("180 分钟") << QStringLiteral("210 分钟") << QStringLiteral("240 分钟");
    return items;
}
QStringList scoreItems() {
    QStringList items = {QStringLiteral("0.5 分"), QStringLiteral("1 分"),   QStringLiteral("1.5 分"),
                         QStringLiteral("2 分"),   QStringLiteral("2.5 分"), QStringLiteral("3 分")};
    // Half points up to 3, then whole points 4 to 25, then 30.
    for (int n = 4; n <= 25; ++n) items << QStringLiteral("%1 分").arg(n);
    items << QStringLiteral("30 分");
    return items;
}
QStringList optionScoreItems() {
    QStringList items;
    // The points per right option: 0.0 to 1.0 in tenths, then 1.5 to 6.0.
    for (int n = 0; n <= 10; ++n) items << optionScoreText(n / 10.0);
    for (double v : {1.5, 2.0, 2.5, 3.0, 4.0, 5.0, 6.0}) items << optionScoreText(v);
    return items;
}

}  // namespace

// ---- building ------------------------------------------------------------------------------

FrmSetKS::FrmSetKS(QWidget* parent) : QDialog(parent) {
    setObjectName(WindowName::FrmSetKS);
    setWindowTitle(QStringLiteral("《Zorvik》设置基础参数"));
    // A fixed dialog: a title and a close box, no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The mode is fixed for the dialog's lifetime. OpenMode is cleared again when the dialog
    // closes.
    m_settingsMode = KvoMain::OpenMode == kSettingsMode;
    buildControls();
    // Registered before the load below, so that an answer from a count started by
    // ShowRangeStatistics has somewhere to go.
    m_rangeCount.whenCounted(this, [this](const KvoStudyRange::RangeAnswer& a) { showRangeCounts(a); });

    // Load.
    WindowServices::HourglassGuard hourglass;
    // The order matters. The drop-downs are filled before LoadStudySettings maps codes to names,
    // and the settings row sets CurrentUser's paper number before ShowRangeStatistics reads it.
    showTitleControls();
    FillRangeDropDowns();
    LoadStudySettings();
    KvoYongHu::LoadUserSettings(CurrentUser.用户号);
    ShowRangeStatistics();
    m_recount.start();

    // The mode. The heights are the documented window heights less the caption and the
    // borders: in the mock-test mode the bottom row (title and reset) lies below the window.
    int height = 0;
    if (m_settingsMode) {
        m_butOldTest->hide();
        m_butNewTest->hide();
        m_butSave->show();
        height = 9000;
        m_listTop->resize(m_listTop->width(), TwipsToPixels(6930));
    } else {
        // Continuing is offered only when a drawn test exists.
        m_butOldTest->setVisible(KvoMockDraw::HasDrawnTest());
        m_butSave->hide();
        m_butNewTest->show();
        height = 8510;
        m_listTop->resize(m_listTop->width(), TwipsToPixels(6180));
        // The title and reset row belongs to the save mode only.
        for (QWidget* w : std::initializer_list<QWidget*>{m_txtSoftName, m_butRename, m_butReset}) w->hide();
    }
    // The window height is the mode's height less 480 twips. In the mock-test mode this is 8510 -
    // 480 = 8030 twips, which cuts the window just above the bottom row at 8025 to 8040 twips, so
    // that row lies outside it.
    setFixedSize(TwipsToPixels(11910), TwipsToPixels(height - 480));
    // Centres the dialog on the primary screen's available area. With no primary screen, Qt's
    // default placement is kept.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// A count or a recount still on its way is stopped by its owner.
FrmSetKS::~FrmSetKS() { KvoMain::OpenMode.clear(); }

// Every close path (accept, reject, close box) clears OpenMode, so the next opener does not
// inherit this dialog's mode.
void FrmSetKS::done(int result) {
    KvoMain::OpenMode.clear();
    QDialog::done(result);
}

void FrmSetKS::ShowModal(QWidget* parent) {
    // HandOver::None unless a mode button set it before accepting.
    HandOver next = HandOver::None;
    {
        FrmSetKS window(parent);
        window.exec();
        // The hand-over is read while the dialog still exists. The inner scope then destroys the
        // dialog before the mock test opens.
        next = window.handOver();
    }
    // The settings window is gone before the mock test shows.
    if (next == HandOver::MockTest) WindowRegistry::Open(kMockTestWindow, parent);
}

// Plain text keeps captions that come from data from being read as rich text.
QLabel* FrmSetKS::makeLabel(const WindowServices::ControlRow& entry) {
    auto* l = WindowServices::AddControl<QLabel>(this, entry);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Builds a picker in two parts. The combo box holds the items, and a read-only line edit of the
// given width lies over its left side. The line edit, not the combo, holds the value that the rest
// of the window reads.
QComboBox* FrmSetKS::makeChooser(const QString& listName, QLineEdit* box, const QStringList& items, int left, int top,
                                 int width, const std::function<void()>& onPicked) {
    auto* list = new QComboBox(this);
    list->setObjectName(listName);
    list->addItems(items);
    // No item is selected at first, so the box's own text stands until the user picks.
    list->setCurrentIndex(-1);
    list->setMaxVisibleItems(20);
    // The combo is 300 twips wider than the box, so its arrow shows to the right of the box.
    Place(list, left, top, width + 300, 360);
    box->setParent(this);
    box->setReadOnly(true);
    Place(box, left, top, width, 360);
    // Raised so the box covers the combo's own current-item text.
    box->raise();
    // activated fires only on a user's pick. The pick's text goes into the box first, so onPicked
    // reads the new value.
    connect(list, &QComboBox::activated, this, [list, box, onPicked](int index) {
        box->setText(list->itemText(index));
        if (onPicked) onPicked();
    });
    return list;
}

// ---------------------------------------------------------------------------------------------
// Controls: the window's tables, then the builder that reads them.

namespace {

using WindowServices::ControlRow;

// The title and the current paper (a click on any of them opens the paper list), then the note
// on the range.
enum Heading : std::size_t { kTitle, kPaperCaption, kPaperName, kPaperNote, kRangeCaption, kRangeNote };
// The four paper rows share one tip, because a click on any of them toggles the paper list.
constexpr ControlRow kHeadings[] = {
    {"LabBiaoTi", "设置学习及模拟测试的相关参数", kPaperTipText, {0, 120, 11910, 480}, {15.75, true}},
    {"LabTop1", "设置当前试卷：", kPaperTipText, {240, 720, 1800, 360}},
    {"LabTop3", " * * * * * * * * * * 点击此处选择当前试卷", kPaperTipText, {2040, 720, 9600, 360}, {12, true}},
    {"LabTop2", "选定当前试卷后，仅在此试卷范围内进行学习测试。", kPaperTipText, {2040, 1110, 9600, 300}},
    {"LabMid1", "设置三项参数：", nullptr, {240, 1560, 1800, 360}},
    {"LabMid2", "未设置当前试卷时，就按位置、阶段及类别进行学习测试。", nullptr, {2040, 1560, 9600, 360}},
};
// Keeps the Heading enum and the table in step. Adding a row without an enum name fails to
// compile.
static_assert(std::size(kHeadings) == kRangeNote + 1);

// The range codes 1 to 3: a caption, then the picker of names (its list 1080 twips to the
// right); the codes themselves go into the settings record.
constexpr ControlRow kRangeCaptions[4] = {
    {},
    {"LabDrop1", "地理位置", "建议不设置此参数", {240, 2070, 1080, 330}},
    {"LabDrop2", "学习阶段", "请点击下拉列表，输入学习阶段", {4080, 2070, 1080, 330}},
    {"LabDrop3", "行业类别", "请点击下拉列表，输入行业类别", {7920, 2070, 1080, 330}},
};
// The range's statistics: captions, and the values LabelLx02, 04 and 06 beside them.
constexpr ControlRow kStatistics[] = {
    {"LabelLx01", "出题范围：", nullptr, {240, 2520, 1200, 330}},  {"LabelLx02", "", nullptr, {1440, 2520, 3600, 330}},
    {"LabelLx03", "试题数：", nullptr, {5160, 2520, 1080, 330}},   {"LabelLx04", "", nullptr, {6240, 2520, 1920, 330}},
    {"LabelLx05", "图片题数：", nullptr, {8280, 2520, 1320, 330}}, {"LabelLx06", "", nullptr, {9600, 2520, 2100, 330}},
};

// The size and the counts on the left, the minutes and the scores on the right: a caption, then
// a picker 2160 twips to the right of it, in rows 480 twips apart.
constexpr ControlRow kCountCaptions[5] = {
    {"LabTiShu(0)", "模拟测试总题数:", kMockTestTipText, {600, 3150, 2160, 330}},
    {"LabTiShu(1)", "判断及单选题数:", kMockTestTipText, {600, 3630, 2160, 330}},
    {"LabTiShu(2)", "多项选择试题数:", kMockTestTipText, {600, 4110, 2160, 330}},
    {"LabTiShu(3)", "设置 填空题数:", kMockTestTipText, {600, 4590, 2160, 330}},
    {"LabTiShu(4)", "设置 解答题数:", kMockTestTipText, {600, 5070, 2160, 330}},
};
constexpr ControlRow kScoreCaptions[5] = {
    {"LabFen(0)", "模拟测试分钟数:", kMockTestTipText, {6240, 3150, 2160, 330}},
    {"LabFen(1)", "单选题 得分数:", kMockTestTipText, {6240, 3630, 2160, 330}},
    {"LabFen(2)", "多选题 得分数:", kMockTestTipText, {6240, 4110, 2160, 330}},
    {"LabFen(3)", "填空题 得分数:", kMockTestTipText, {6240, 4590, 2160, 330}},
    {"LabFen(4)", "解答题 得分数:", kMockTestTipText, {6240, 5070, 2160, 330}},
};
// Each picker starts right where its caption ends: 600 + 2160 = 2760 and 6240 + 2160 = 8400.
constexpr int kCountPickerLeft = 2760, kScorePickerLeft = 8400, kPickerWidth = 1680;

// The score source 1 to 3: an option and, under it, what it means.
constexpr ControlRow kSources[4] = {
    {},
    {"OptionF1", " 使用本页的得分数", kMockTestTipText, {240, 5580, 3600, 330}},
    {"OptionF2", " 使用默认的得分数", kMockTestTipText, {4080, 5580, 3600, 330}},
    {"OptionF3", " 采用题库中的得分数", kMockTestTipText, {7920, 5580, 3600, 330}},
};
// The notes act as part of their options: a left click on one checks the option (see eventFilter).
constexpr ControlRow kSourceNotes[4] = {
    {},
    {"LabelF1", "（各题型的得分数在上面选择）", nullptr, {480, 5910, 3600, 300}},
    {"LabelF2", "（单选1分，多选2分，填空2分，解答5分）", nullptr, {4320, 5910, 3600, 300}},
    {"LabelF3", "（各题保留题库中设定的得分数）", nullptr, {8160, 5910, 3600, 300}},
};

// The points per right option of a partly answered multiple-choice question.
constexpr const char* kOptionTip = "多选题漏选时，每个正确项的得分数，错选不得分。";
// The two captions around the points-per-right-option picker, m_textFen[5].
constexpr ControlRow kOptionCaptions[] = {
    {"LabFen多选", "多选题中漏选正确答案时，", kOptionTip, {600, 6450, 3360, 330}},
    {"LabFen每项", "每个正确项", kOptionTip, {3960, 6450, 1440, 330}},
};

// Under the three buttons of the modes, the lines that show where one is hidden.
constexpr ControlRow kMottos[3] = {
    {"LabMotto1", "性 痴 则 其 志 凝", nullptr, {240, 7080, 3540, 480}},
    {"LabMotto2", "书 痴 者 文 必 工", nullptr, {4140, 7080, 3540, 480}},
    {"LabMotto3", "艺 痴 者 技 必 良", nullptr, {8040, 7080, 3540, 480}},
};

// The bottom row: the displayed title and the reset of the answer counters.
constexpr ControlRow kSoftName = {"txtSoftName", nullptr, "设置本软件的显示名称", {240, 8040, 3000, 390}};

// The paper list lies over everything below the paper row while it is shown.
constexpr ControlRow kPaperList = {"ListTop", nullptr, nullptr, {60, 1080, 11775, 6180}};

}  // namespace

// The rows that name the window's members and slots.
struct FrmSetKS::Rows {
    // The buttons keep Qt's dialog default (they are made with AddControl, not MakeButton).
    static constexpr WindowServices::ButtonRow<FrmSetKS> kModes[] = {
        {&FrmSetKS::m_butOldTest,
         {"dcBut旧测试", "继 续 原 模 拟 测 试", nullptr, {240, 7020, 3540, 600}, {12, true}},
         &FrmSetKS::continueMockTest},
        {&FrmSetKS::m_butSave,
         {"dcBut保存", "保 存 信 息 并 退 出", nullptr, {4140, 7020, 3540, 600}, {12, true}},
         &FrmSetKS::saveAndClose},
        {&FrmSetKS::m_butNewTest,
         {"dcBut新模拟", "创 建 新 模 拟 测 试", nullptr, {8040, 7020, 3540, 600}, {12, true}},
         &FrmSetKS::CreateMockTest},
    };
    // The rename button has no caption here. showTitleControls sets it from the stored title.
    static constexpr WindowServices::ButtonRow<FrmSetKS> kBottom[] = {
        {&FrmSetKS::m_butRename, {"ComBut改名", nullptr, nullptr, {3360, 8025, 4200, 420}}, &FrmSetKS::renameTitle},
        {&FrmSetKS::m_butReset,
         {"dcBut初始化",
          "将学习记录全部清零",
          "将本机的学习记录（答题数、答对数）清零，影响难点学习。",
          {7800, 8025, 3840, 420}},
         &FrmSetKS::resetAnswerCounters},
    };
};

void FrmSetKS::buildControls() {
    QLabel* headings[std::size(kHeadings)];
    // Made in table order, then picked out by the Heading names. Note that m_labTop[2] is the note
    // row and m_labTop[3] is the paper name.
    for (std::size_t i = 0; i < std::size(kHeadings); ++i) headings[i] = makeLabel(kHeadings[i]);
    m_labBiaoTi = headings[kTitle];
    m_labTop[1] = headings[kPaperCaption];
    m_labTop[3] = headings[kPaperName];
    m_labTop[2] = headings[kPaperNote];
    m_labBiaoTi->setAlignment(Qt::AlignCenter);
    // The title and the three paper rows all toggle the paper list, through eventFilter.
    for (QLabel* l : {m_labBiaoTi, m_labTop[1], m_labTop[2], m_labTop[3]}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    for (int i = 1; i <= 3; ++i) {
        const ControlRow& row = kRangeCaptions[i];
        makeLabel({row.name, row.caption, nullptr, row.place});
        m_textDrop[i] = new QLineEdit(this);
        m_textDrop[i]->setObjectName(QStringLiteral("TextDrop%1").arg(i));
        // Each range picker's list starts 1080 twips right of its caption and 30 twips above it
        // (2070 - 30 = 2040).
        m_comboDrop[i] = makeChooser(QStringLiteral("ComboDrop(%1)").arg(i), m_textDrop[i], {}, row.place.left + 1080,
                                     2040, 2280, [this, i] {
                                         StoreRangeCode(i, m_textDrop[i]->text());
                                         // With a paper current, the statistics describe that
                                         // paper, so a change of range codes does not recount
                                         // them.
                                         if (IsBlank(CurrentUser.试卷号)) ShowRangeStatistics();
                                     });
        const QString tip = QString::fromUtf8(row.tip);
        m_textDrop[i]->setToolTip(tip);
        m_comboDrop[i]->setToolTip(tip);
    }
    for (std::size_t i = 0; i < std::size(kStatistics); ++i) {
        QLabel* l = makeLabel(kStatistics[i]);
        // The odd rows of kStatistics are the value labels. i + 1 maps them to m_labelLx[2], [4]
        // and [6], the indices that ShowRangeStatistics and showRangeCounts fill.
        if (i % 2 == 1) m_labelLx[i + 1] = l;
    }

    for (int i = 0; i < 5; ++i) {
        // Pickers sit 30 twips above their captions, for example 3150 - 30 = 3120 for the first
        // row.
        const int top = kCountCaptions[i].place.top - 30;
        makeLabel(kCountCaptions[i]);
        m_textTiShu[i] = new QLineEdit(this);
        m_textTiShu[i]->setObjectName(QStringLiteral("TextTiShu(%1)").arg(i));
        m_dropTiShu[i] =
            makeChooser(QStringLiteral("DropTiShu(%1)").arg(i), m_textTiShu[i], i == 0 ? sizeItems() : countItems(),
                        kCountPickerLeft, top, kPickerWidth, [this, i] { BalanceTypeCounts(i); });
        makeLabel(kScoreCaptions[i]);
        m_textFen[i] = new QLineEdit(this);
        m_textFen[i]->setObjectName(QStringLiteral("TextFen(%1)").arg(i));
        m_dropFen[i] =
            makeChooser(QStringLiteral("DropFen(%1)").arg(i), m_textFen[i], i == 0 ? minuteItems() : scoreItems(),
                        kScorePickerLeft, top, kPickerWidth, [this] { capOptionScore(); });
        for (QWidget* w : std::initializer_list<QWidget*>{m_textTiShu[i], m_dropTiShu[i], m_textFen[i], m_dropFen[i]})
            w->setToolTip(kMockTestTip);
    }

    m_sourceGroup = new QButtonGroup(this);
    for (int i = 1; i <= 3; ++i) {
        m_optionF[i] = WindowServices::AddControl<QRadioButton>(this, kSources[i]);
        // The group ids 1 to 3 match the indices of m_optionF and m_labelF.
        m_sourceGroup->addButton(m_optionF[i], i);
        connect(m_optionF[i], &QRadioButton::clicked, this, [this] { ApplyScoreSource(); });
        m_labelF[i] = makeLabel(kSourceNotes[i]);
        m_labelF[i]->installEventFilter(this);
    }
    // Page scores are the default until a settings row says otherwise.
    m_optionF[1]->setChecked(true);

    for (const ControlRow& caption : kOptionCaptions) makeLabel(caption);
    m_textFen[5] = new QLineEdit(this);
    m_textFen[5]->setObjectName(QStringLiteral("TextFen(5)"));
    // The points per right option of a partly answered multiple-choice question. It is always
    // capped at the multiple-choice score.
    m_dropFen[5] = makeChooser(QStringLiteral("DropFen(5)"), m_textFen[5], optionScoreItems(), 5400, 6420, kPickerWidth,
                               [this] { capOptionScore(); });
    for (QWidget* w : std::initializer_list<QWidget*>{m_textFen[5], m_dropFen[5]})
        w->setToolTip(QString::fromUtf8(kOptionTip));

    for (int i = 0; i < 3; ++i) {
        m_mottos[i] = makeLabel(kMottos[i]);
        m_mottos[i]->setAlignment(Qt::AlignCenter);
    }
    WindowServices::AddButtons(this, this, Rows::kModes, &WindowServices::AddControl<QPushButton>);
    for (QPushButton* b : {m_butOldTest, m_butSave, m_butNewTest}) b->setCursor(Qt::PointingHandCursor);

    m_txtSoftName = WindowServices::AddControl<QLineEdit>(this, kSoftName);
    // The box accepts up to 20 characters, but renameTitle takes only 4 to 12 after trimming.
    m_txtSoftName->setMaxLength(20);
    WindowServices::AddButtons(this, this, Rows::kBottom, &WindowServices::AddControl<QPushButton>);

    // Made last, so it is stacked above the controls it covers while shown.
    m_listTop = WindowServices::AddControl<QListWidget>(this, kPaperList);
    m_listTop->hide();

    // What the boxes show until the user's row is read.
    showCounts({100, 80, 20, 0, 0});
    // Defaults shown when the user has no settings row; LoadStudySettings overwrites them when one
    // is found.
    m_textFen[0]->setText(QStringLiteral("90 分钟"));
    for (int g = 0; g < 4; ++g) m_textFen[g + 1]->setText(withUnit(kFixedScores[g], QStringLiteral("分")));
    m_textFen[5]->setText(optionScoreText(0.5));
    // A null item gives row -1. choosePaper treats that like row 0 and clears the current paper.
    connect(m_listTop, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choosePaper(item ? m_listTop->row(item) : -1); });
}

bool FrmSetKS::eventFilter(QObject* watched, QEvent* event) {
    const bool heading =
        watched == m_labBiaoTi || watched == m_labTop[1] || watched == m_labTop[2] || watched == m_labTop[3];
    // A heading's press is its own: passed on to the window it would hide the list that the
    // release then shows again.
    if (heading && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        return true;
    // A left click on a heading toggles the paper list. A left click on a score note checks its
    // option and applies it, as a click on the option would.
    if (WindowServices::IsLeftClick(event)) {
        if (watched == m_labBiaoTi || watched == m_labTop[1] || watched == m_labTop[2] || watched == m_labTop[3]) {
            togglePaperList();
            return true;
        }
        for (int i = 1; i <= 3; ++i) {
            if (watched == m_labelF[i]) {
                m_optionF[i]->setChecked(true);
                ApplyScoreSource();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A press that reaches the dialog itself closes an open paper list.
void FrmSetKS::mousePressEvent(QMouseEvent* event) {
    m_listTop->hide();
    QDialog::mousePressEvent(event);
}

// ---- the window's values -------------------------------------------------------------------

FrmSetKS::TypeCounts FrmSetKS::shownCounts() const {
    // Each count is the box's leading number rounded to a whole number, so "100 道" gives 100 and a
    // text without a number gives 0.
    return {wholeNumber(valueOf(m_textTiShu[0])), wholeNumber(valueOf(m_textTiShu[1])),
            wholeNumber(valueOf(m_textTiShu[2])), wholeNumber(valueOf(m_textTiShu[3])),
            wholeNumber(valueOf(m_textTiShu[4]))};
}

void FrmSetKS::showCounts(const TypeCounts& c) {
    const int values[5] = {c.考题数, c.单选题数, c.多选题数, c.填空题数, c.解答题数};
    for (int i = 0; i < 5; ++i) m_textTiShu[i]->setText(withUnit(values[i], QStringLiteral("道")));
}

FrmSetKS::ScoreSource FrmSetKS::scoreSource() const {
    // Option 1 means page scores, option 2 fixed scores, and anything else, including nothing
    // checked, means the question bank's scores.
    if (m_optionF[1]->isChecked()) return ScoreSource::PageScores;
    if (m_optionF[2]->isChecked()) return ScoreSource::FixedScores;
    return ScoreSource::QuestionScores;
}

QVector<float> FrmSetKS::groupScores() const {
    switch (scoreSource()) {
    case ScoreSource::PageScores: {
        QVector<float> scores;
        for (int g = 0; g < 4; ++g) {
            // Each page score must be positive, or its group falls back to the fixed score. For
            // example, boxes 1.5, 0, 2 and 5 give {1.5, 2, 2, 5}.
            const double v = valueOf(m_textFen[g + 1]);
            scores << (v > 0 ? static_cast<float>(v) : kFixedScores[g]);
        }
        return scores;
    }
    case ScoreSource::FixedScores: return {kFixedScores[0], kFixedScores[1], kFixedScores[2], kFixedScores[3]};
    case ScoreSource::QuestionScores: break;
    }
    // For question scores the vector is empty, and draw receives it as such.
    return {};
}

// The rebalance is computed by KvoMockDraw from the counts as shown. Index 0 means the total size
// changed.
void FrmSetKS::BalanceTypeCounts(int changed) { showCounts(KvoMockDraw::BalanceTypeCounts(shownCounts(), changed)); }

// ---- settings ------------------------------------------------------------------------------

bool FrmSetKS::LoadStudySettings() {
    KvoMockDraw::Settings row;
    // A negative result is a read error and is reported. Zero means the user has no row, so the
    // built-in defaults stay and nothing is reported.
    const int found = KvoMockDraw::LoadSettings(CurrentUser.用户号, row);
    if (found < 0) {
        Prompts::message(kLoadError, kErrorTitle);
        return false;
    }
    if (found == 0) return false;
    auto text = [](const db::Value& v) { return v.toString(); };
    auto number = [](const db::Value& v, double def) { return v.toDouble(def); };
    auto whole = [](const db::Value& v, int def) { return v.isNull() ? def : wholeNumber(v.toDouble(def)); };

    m_settings = row;
    // The three range codes are kept as strings in m_settings, which StoreRangeCode and
    // readSettings use.
    for (int i = 1; i <= 3; ++i) m_settings.*kRangeCodes[i] = text(row.*kRangeCodes[i]);
    // Sets the shared current paper number, which ShowRangeStatistics reads next in the
    // constructor.
    CurrentUser.试卷号 = text(row.试卷号).trimmed();

    // The size and the minutes within their limits; the counts in balance with the size.
    int minutes = whole(row.考试分钟, 90);
    // An out-of-range time is corrected: 3 minutes becomes 90, and 300 becomes 240.
    if (minutes < 5) minutes = 90;
    if (minutes > 240) minutes = 240;
    m_textFen[0]->setText(withUnit(minutes, QStringLiteral("分钟")));
    // Counts are balanced against the total (changed index 0) as loaded, so a stored row whose
    // counts disagree with its size is shown consistently.
    showCounts(KvoMockDraw::BalanceTypeCounts({whole(row.考题数, 100), whole(row.单选题数, 80), whole(row.多选题数, 20),
                                               whole(row.填空题数, 0), whole(row.解答题数, 0)},
                                              0));

    const db::Value* scores[4] = {&row.单选得分, &row.多选得分, &row.填空得分, &row.解答得分};
    for (int g = 0; g < 4; ++g)
        m_textFen[g + 1]->setText(withUnit(number(*scores[g], kFixedScores[g]), QStringLiteral("分")));

    const int source = whole(row.得分来源, 1);
    // Any stored source other than 1 or 2, for example 0 or 7, selects question scores.
    m_optionF[source == 1 ? 1 : source == 2 ? 2 : 3]->setChecked(true);
    // Runs after the multiple-choice box is set above, so the cap uses the loaded score. A stored
    // 1.0 with a multiple-choice score of 0.5 shows "0.5 分".
    m_textFen[5]->setText(optionScoreText(std::min(number(row.得分选项, 0.5), valueOf(m_textFen[2]))));

    // Names are looked up from the codes just copied into m_settings.
    ShowRangeNames();
    // When the source is not page scores, this hides the score pickers and replaces the loaded
    // scores with the fixed ones.
    ApplyScoreSource();
    return true;
}

QString FrmSetKS::rangeCode(int i) const { return (m_settings.*kRangeCodes[i]).toString(); }

KvoMockDraw::Settings FrmSetKS::readSettings() const {
    const TypeCounts counts = shownCounts();
    // Starts from the loaded row, so fields this page does not show are saved unchanged.
    Settings row = m_settings;
    for (int i = 1; i <= 3; ++i) row.*kRangeCodes[i] = rangeCode(i).trimmed();
    row.试卷号 = CurrentUser.试卷号;
    row.考题数 = counts.考题数;
    // The time is rounded to whole minutes, like the counts.
    row.考试分钟 = wholeNumber(valueOf(m_textFen[0]));
    row.单选题数 = counts.单选题数;
    row.多选题数 = counts.多选题数;
    row.填空题数 = counts.填空题数;
    row.解答题数 = counts.解答题数;
    row.单选得分 = valueOf(m_textFen[1]);
    row.多选得分 = valueOf(m_textFen[2]);
    row.填空得分 = valueOf(m_textFen[3]);
    row.解答得分 = valueOf(m_textFen[4]);
    row.得分来源 = static_cast<int>(scoreSource());
    row.得分选项 = valueOf(m_textFen[5]);
    return row;
}

bool FrmSetKS::SaveStudySettings() {
    const Settings row = readSettings();
    // The row is saved through m_newTest, the same object that later draws the test.
    return m_newTest.save(CurrentUser.用户号, row);
}

void FrmSetKS::saveAndClose() {
    // The counts are rebalanced and the score source reapplied first, so the saved row matches
    // what the window shows.
    BalanceTypeCounts(0);
    ApplyScoreSource();
    if (!SaveStudySettings()) {
        Prompts::message(
            kSaveError + TextConstants::TwoLineBreaks + QStringLiteral("设置没有保存，本窗口保持打开，请稍后再试。"),
            kErrorTitle);
        // On failure the dialog stays open and keeps the user's edits.
        return;
    }
    // Reloads the user's settings from the saved row before closing.
    KvoYongHu::LoadUserSettings(CurrentUser.用户号);
    accept();
}

// ---- range and paper -----------------------------------------------------------------------

void FrmSetKS::ShowRangeStatistics() {
    // Any count still in flight is dropped first on both paths: the paper path fills the labels
    // itself, and the range path starts a new count.
    m_rangeCount.drop();
    const QString paper = CurrentUser.试卷号.trimmed();
    const bool hasPaper = !IsBlank(CurrentUser.试卷号);
    // The paper path needs both the recount and the load to succeed. For example, a paper number
    // no longer in the bank falls through to the range path, and the current paper is cleared
    // there.
    if (hasPaper && KvoLocal::RecountPaper(paper) && KvoLocal::LoadCurrentPaper(paper)) {
        m_labTop[3]->setText(CurrentPaper.名称);
        m_labelLx[2]->setText(KvoLocal::LookupListName(QStringLiteral("列类别"), CurrentPaper.类别).trimmed());
        m_labelLx[4]->setText(QString::number(CurrentPaper.总题数) + QStringLiteral(" 道"));
        m_labelLx[6]->setText(QString::number(CurrentPaper.图片题数) + QStringLiteral(" 个"));
        return;
    }
    // Clears the shared paper number, so the rest of the program also sees no current paper.
    CurrentUser.试卷号.clear();
    m_labTop[3]->setText(kNoPaperTitle);

    // The range: the record's codes, each as a prefix. It is counted on the thread pool and
    // filled in when the counts come: on a large bank a count of the whole range takes a while.
    for (const int i : {2, 4, 6}) m_labelLx[i]->clear();
    // The labels stay empty until the answer arrives through the callback registered in the
    // constructor.
    m_rangeCount.count(KvoLocal::CodeRangeFilter(rangeCode(1), rangeCode(2), rangeCode(3)));
}

void FrmSetKS::showRangeCounts(const KvoStudyRange::RangeAnswer& a) {
    // On a failed count the error is shown and the labels keep the empty state set in
    // ShowRangeStatistics.
    if (!a.ok) {
        Prompts::message(kRangeError, kErrorTitle);
        return;
    }
    m_labelLx[2]->setText(QString::number(a.counts.papers) + QStringLiteral(" 个试卷"));
    m_labelLx[4]->setText(QString::number(a.counts.questions) + QStringLiteral(" 道试题"));
    m_labelLx[6]->setText(QString::number(a.counts.pictures) + QStringLiteral(" 个图片"));
}

void FrmSetKS::FillRangeDropDowns() {
    for (int i = 1; i <= 3; ++i) {
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(i);
        m_comboDrop[i]->clear();
        // A leading empty item lets the user pick no name. StoreRangeCode then stores an empty
        // code unless a list entry has an empty name.
        m_comboDrop[i]->addItem(QString());
        // Bounded by both the list's count and the names actually present, so a count larger than
        // the names cannot index past them.
        for (int k = 0; k < list.count && k < list.名称.size(); ++k) m_comboDrop[i]->addItem(list.名称[k]);
    }
}

void FrmSetKS::ShowRangeNames() {
    for (int i = 1; i <= 3; ++i) {
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(i);
        const int k = KvoLieBiao5ID::IndexOfListCode(list, rangeCode(i));
        // A code with no entry in the list shows an empty box.
        m_textDrop[i]->setText(k >= 0 ? list.名称.value(k) : QString());
    }
}

void FrmSetKS::StoreRangeCode(int i, const QString& pickedName) {
    const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(i);
    m_textDrop[i]->setText(pickedName);
    const int k = KvoLieBiao5ID::IndexOfListName(list, pickedName);
    // The code goes into the settings record, from which the save reads it.
    m_settings.*kRangeCodes[i] = k >= 0 ? list.编号.value(k) : QString();
}

void FrmSetKS::togglePaperList() { TogglePaperChoices(m_listTop, m_paperChoices); }

// Row i selects the paper at index i of PaperList's numbers. Row 0, -1 and rows past the count
// give an empty number, which makes no paper current.
void FrmSetKS::choosePaper(int row) {
    m_listTop->hide();
    const QString paper =
        row >= 1 && row <= KvoLocal::PaperList.count ? KvoLocal::PaperList.编号.value(row) : QString();
    // The choice is stored in the database first. CurrentUser takes it only when the write
    // succeeds; otherwise every trace of the current paper is cleared.
    if (KvoYongHu::SetUserCurrentPaper(KvoMain::DatabaseFile, KvoMain::DatabasePassword, CurrentUser.用户号, paper)) {
        CurrentUser.试卷号 = paper;
    } else {
        CurrentUser.试卷号.clear();
        CurrentPaper.编号.clear();
        CurrentPaper.名称.clear();
        Prompts::message(QStringLiteral("[向数据库中写入试卷号]时出错了！"));
    }
    KvoYongHu::LoadUserSettings(CurrentUser.用户号);
    // The statistics switch to the paper or back to the range, according to the outcome above.
    ShowRangeStatistics();
}

// ---- scores --------------------------------------------------------------------------------

void FrmSetKS::capOptionScore() {
    // The per-option score may not exceed the multiple-choice score. With multiple choice at 0.5,
    // a per-option score of "1.0 分" becomes "0.5 分".
    const double multiple = valueOf(m_textFen[2]);
    if (valueOf(m_textFen[5]) > multiple) m_textFen[5]->setText(optionScoreText(multiple));
}

void FrmSetKS::ApplyScoreSource() {
    const bool own = scoreSource() == ScoreSource::PageScores;
    for (int g = 1; g <= 4; ++g) {
        // The score pickers are shown only for page scores. For the other sources the boxes show
        // the fixed scores and cannot be changed.
        m_dropFen[g]->setVisible(own);
        if (!own) m_textFen[g]->setText(withUnit(kFixedScores[g - 1], QStringLiteral("分")));
    }
    // The fixed multiple-choice score may be below the score per right option.
    if (!own) capOptionScore();
}

// ---- title and counters --------------------------------------------------------------------

void FrmSetKS::showTitleControls() {
    // When a custom title is stored, the box shows it and the button offers the default title.
    // Otherwise the button offers the typed text.
    if (KvoBanBen::VersionRecord.软件显示 != kDefaultTitle) {
        m_txtSoftName->setText(KvoBanBen::VersionRecord.软件显示);
        m_butRename->setText(QStringLiteral("将软件名称改为《Zorvik综合培训系统》"));
    } else {
        m_butRename->setText(kRenameToTyped);
    }
}

void FrmSetKS::renameTitle() {
    bool saved = false;
    // Restores the default title after a confirmation. Declining returns with no further message.
    if (KvoBanBen::VersionRecord.软件显示 != kDefaultTitle) {
        if (!Prompts::askYesNo(QStringLiteral("要将软件的标题名称改回《Zorvik综合培训系统》吗？") +
                                   TextConstants::TwoLineBreaks +
                                   QStringLiteral("点击确定按钮，将写入软件默认的显示名称！"),
                               QStringLiteral("更改软件的标题名称")))
            return;
        saved = KvoBanBen::SaveDisplayTitle(kDefaultTitle);
        if (saved) {
            Prompts::message(kRenameDone);
            m_butRename->setText(kRenameToTyped);
        }
    } else {
        const QString title = m_txtSoftName->text().trimmed();
        // The length is counted in UTF-16 code units after trimming, so a four-character Chinese
        // title is accepted.
        if (title.size() < 4 || title.size() > 12) {
            Prompts::message(QStringLiteral("修改【软件标题名】，要求{文本框}中的文本长度必须在 4-12 之间！"));
            return;
        }
        saved = KvoBanBen::SaveDisplayTitle(title);
        if (saved) {
            Prompts::message(kRenameDone);
            m_butRename->setText(kRenameToDefault);
        }
    }
    // Reached when either direction's save fails; the button caption then stays as it was.
    if (!saved) Prompts::message(QStringLiteral("程序代码或数据库出现错误，无法修改【软件标题名】！"));
}

void FrmSetKS::resetAnswerCounters() {
    if (!Prompts::askYesNo(QStringLiteral("要{初始化答题信息}吗？---即清空[难点学习]记录。") +
                           TextConstants::TwoLineBreaks +
                           QStringLiteral("点击【是】将本机所有试题的答题数、答对数重置为零！")))
        return;
    // A false result here can mean either an empty bank or a failure. The bank's question count
    // below tells the two apart.
    if (KvoLocal::ResetAnswerCounts(KvoQuestionStore::Table())) {
        Prompts::message(QStringLiteral("已完成【初始化答题信息】，已将答题数、答对数重置为零！"));
        return;
    }
    // No row changed: an empty bank has nothing to reset, anything else is a failure.
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (KvoQuestionStore::Count(db, {}) == 0)
        Prompts::message(QStringLiteral("本机题库中没有试题，无须重置答题数、答对数。"));
    else
        Prompts::message(QStringLiteral("初始化答题信息时出现异常，答题数、答对数没有重置！"), kErrorTitle);
}

// ---- mock test -----------------------------------------------------------------------------

void FrmSetKS::continueMockTest() {
    // Hands over to the existing mock test. ShowModal opens it once this dialog is destroyed.
    m_handOver = HandOver::MockTest;
    accept();
}

void FrmSetKS::CreateMockTest() {
    // The same rebalance and score application as saving, so that the draw uses exactly the values
    // just saved.
    BalanceTypeCounts(0);
    ApplyScoreSource();
    // Only counts saved just now are drawn: without a save the old test stays.
    if (!SaveStudySettings()) {
        Prompts::message(kSaveError + TextConstants::TwoLineBreaks +
                             QStringLiteral("设置没有保存，没有生成新的模拟测试。") + kTestKept,
                         kErrorTitle);
        return;
    }
    KvoYongHu::LoadUserSettings(CurrentUser.用户号);

    using KvoMockDraw::DrawResult;
    KvoMockDraw::DrawOutcome drawn;
    {
        // The hourglass covers only the draw itself.
        WindowServices::HourglassGuard hourglass;
        // The questions come from the study filter, with the scores chosen on this page (empty for
        // the question bank's own scores).
        drawn = m_newTest.draw(KvoLocal::BuildStudyFilter(), groupScores());
    }
    // Every result other than Drawn reports its cause and returns, leaving the dialog open.
    switch (drawn.result) {
    case DrawResult::Drawn: break;
    case DrawResult::Busy:
        Prompts::message(QStringLiteral("本地数据库暂时无法写入，没有生成新的模拟测试。") + kTestKept);
        return;
    case DrawResult::RangeEmpty: Prompts::message(QStringLiteral("设定的学习范围中，无试题。请重新设置！")); return;
    case DrawResult::RangeUnreadable:
        Prompts::message(QStringLiteral("读取学习范围中的试题时出现异常！") + kTestKept);
        return;
    case DrawResult::ClearFailed:
        Prompts::message(QStringLiteral("清除原有的模拟考题时出现异常！") + kTestKept);
        return;
    case DrawResult::GroupFailed:
        Prompts::message(
            QStringLiteral("生成模拟考试试卷（%1）时出现异常！").arg(KvoMockDraw::GroupName(drawn.failedGroup)) + kTestKept);
        return;
    case DrawResult::NothingDrawn:
        Prompts::message(QStringLiteral("按你设定的题型条件，无对应考试数据。") + TextConstants::TwoLineBreaks +
                         QStringLiteral("请重新设置各题型的试题数！") + kTestKept);
        return;
    case DrawResult::ScoresFailed:
        Prompts::message(QStringLiteral("设置模拟考题的得分数时出现异常！") + kTestKept);
        return;
    case DrawResult::CommitFailed: Prompts::message(QStringLiteral("保存新的模拟考题时出现异常！") + kTestKept); return;
    }

    // Only a successful draw reaches this point. The new test opens after the dialog is destroyed.
    m_handOver = HandOver::MockTest;
    accept();
}
