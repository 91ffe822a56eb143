/*
 * Runs the window that imports questions from a text file into the current paper, or exports the
 * paper's questions to an RTF or text file. Constant tables list the controls, and buildControls
 * makes them in table order and keeps each in its member. The two option buttons switch captions,
 * defaults and the meaning of the shared check boxes between the modes. RunTransfer reads the
 * options and hands the work to KvoDaoRuChu on a worker through LongWork, then shows the last
 * question handled. Five hidden boxes hold classification codes under the visible name boxes, and
 * m_field maps column names to the field boxes.
 */
#include "transfer/FrmDaoRuChu.h"

#include "core/Clock.h"
#include "core/KvoGeShi.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoMain.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoTextRTF.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "transfer/KvoDaoRuChu.h"
#include "transfer/KvoDaoRuChuExport.h"
#include "transfer/KvoDaoRuChuImport.h"
#include "widgets/LongWork.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>

#include <type_traits>
#include <variant>

namespace {

using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;
using WindowServices::TwipsToPixels;

// Colours the option's text through a style sheet, which replaces any style sheet the button had;
// the chosen mode gets #C00000, the other #8080FF.
void setOptionColour(QRadioButton* b, const char* colour) {
    b->setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(colour)));
}

// A file in the user's documents folder, which is made when it is missing (a fresh account
// may have none); the home folder when it cannot be made.
QString documentsFile(const QString& name) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // mkpath also succeeds when the folder already exists, so the usual case returns the documents
    // path; only an empty location or a failed make falls back to the home folder.
    if (!dir.isEmpty() && QDir().mkpath(dir)) return QDir(dir).filePath(name);
    return QDir(QDir::homePath()).filePath(name);
}

// Prints up to 15 significant digits with trailing zeros dropped, so a score of 1 shows as 1 and
// 0.5 as 0.5, not with a fixed count of decimals.
QString decimal(double v) { return QString::number(v, 'g', 15); }

// The export sizes: the question counts every user is offered, then those of a rights level
// (CurrentUser.信誉度 at least level); the share of single-choice questions.
constexpr const char* kCountItems[] = {" 20题", " 40题", " 60题", " 80题", "100题", "120题", "150题"};
// Each item is added when CurrentUser.信誉度 reaches its level, after the seven base items: a level
// of 3 adds 200题 and 300题, giving nine items; level 8 adds all eight, the last being 全 部.
constexpr struct {
    const char* item;
    int level;
} kCountItemsByLevel[] = {{"200题", 2}, {"300题", 3}, {"400题", 4}, {"500题", 5},
                          {"600题", 6}, {"700题", 7}, {"800题", 8}, {"全 部", 8}};
// The leading blanks pad each item to the width of 100%, so the entries line up in the drop-down.
constexpr const char* kShareItems[] = {"100%", " 90%", " 80%", " 70%", " 60%", " 55%", " 50%", " 45%", " 40%",
                                       " 35%", " 30%", " 25%", " 20%", " 15%", " 10%", "  5%", "  0%"};

}  // namespace

// The controls must exist before showPaper and the mode switch write into them; import mode is the
// starting state, which also fills the question area and the field boxes with their defaults.
FrmDaoRuChu::FrmDaoRuChu(QWidget* parent) : QDialog(parent) {
    setObjectName(WindowName::FrmDaoRuChu);
    setWindowTitle(QStringLiteral("《Zorvik》 智能导入或导出试题"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The size is fixed in twips (15270 by 10470), the unit every table below uses, and converted
    // to pixels.
    setFixedSize(TwipsToPixels(15270), TwipsToPixels(10470));
    buildControls();
    // The load.
    KvoGeShi::LoadDefaultScores();
    showPaper();
    FillTransferDropDowns();
    switchToImport();
    for (const auto& [item, level] : kCountItemsByLevel)
        if (CurrentUser.信誉度 >= level) m_combo题数->addItem(QString::fromUtf8(item));
    // Index 4 is 100题 whatever the level, since the level items are appended after the seven base
    // items; in the share list index 4 is 60%.
    m_combo题数->setCurrentIndex(4);
    m_combo比例->setCurrentIndex(4);
}

FrmDaoRuChu::~FrmDaoRuChu() = default;

// The example of the question text format that the program folder ships: a file that exists,
// with one question of every type the import makes.
QString FrmDaoRuChu::DefaultImportFile() { return KvoMain::ProgramFolder + QStringLiteral("TK100A.txt"); }
QString FrmDaoRuChu::DefaultExportFile() { return documentsFile(QStringLiteral("TK100B.rtf")); }

// ---------------------------------------------------------------------------------------------
// Controls: the window's tables, then the builder that reads them. The tables list the controls
// in the order they are made, which is the order the Tab key follows.

namespace {

using WindowServices::ControlRow;

constexpr const char* kShareTip = "单选题在试题总数中的比例";
constexpr const char* kAnswerTip = "正确答案：优先使用大写字母。";
constexpr const char* kListTip = "设置此参数，将应用于所有操作的试题中。";
constexpr const char* kAutoTip = "自动生成，请勿修改";
constexpr const char* kStatsTip = "自动生成，用于统计管理。";

// The classification row: five groups of a caption, a drop-down and over it a read-only name
// box that leaves the drop button reachable, 3030 twips apart; the codes sit in hidden boxes.
constexpr const char* kListCaptions[6] = {nullptr, "位置：", "阶段：", "类别：", "性质：", "难度："};
// Each group is a 720-twip caption and a 2220-twip drop-down plus a 90-twip gap, which is the 3030
// step: group 5 starts at 120 + 4 × 3030 = 12240 and its drop-down ends at 15180.
constexpr int kListLeft = 120, kListStep = 3030, kListTop = 1740;

// The question area: the question box, then each choice box with its letter, the explanation
// box with its caption, and the hidden box the RTF export converts plain text in.
struct RichRow {
    ControlRow caption;  // none for the question and the scratch box
    ControlRow box;
};
// Row i becomes m_rtxtBox[i + 1], so RtxtBox1 to RtxtBox8 sit at indexes 1 to 8; the explanation
// box is narrowed to 11400 so it ends at 11880, before the answer caption at 12000.
constexpr RichRow kQuestionArea[] = {
    {{}, {"RtxtBox1", nullptr, nullptr, {120, 2220, 15030, 2400}}},
    {{"LabA", "Ａ", nullptr, {120, 4700, 360, 540}}, {"RtxtBox2", nullptr, nullptr, {480, 4700, 14670, 540}}},
    {{"LabB", "Ｂ", nullptr, {120, 5300, 360, 540}}, {"RtxtBox3", nullptr, nullptr, {480, 5300, 14670, 540}}},
    {{"LabC", "Ｃ", nullptr, {120, 5900, 360, 540}}, {"RtxtBox4", nullptr, nullptr, {480, 5900, 14670, 540}}},
    {{"LabD", "Ｄ", nullptr, {120, 6500, 360, 540}}, {"RtxtBox5", nullptr, nullptr, {480, 6500, 14670, 540}}},
    {{"LabE", "Ｅ", nullptr, {120, 7100, 360, 540}}, {"RtxtBox6", nullptr, nullptr, {480, 7100, 14670, 540}}},
    {{"LabJieDa", "解答", nullptr, {120, 7720, 360, 900}}, {"RtxtBox7", nullptr, nullptr, {480, 7720, 11400, 900}}},
    {{}, {"RtxtBox8"}},
};

// The field boxes, grey and locked, each after its caption: two rows, the first sized for what
// each box holds (an id, a date ...), the second evenly.
struct FieldRow {
    // column is the key the box is kept under in m_field, the name ResetTransferFields,
    // showQuestion and the export's fields reach it by.
    const char* box;
    const char* label;
    const char* caption;
    const char* column;
    const char* boxTip;
    const char* labelTip;
    int width;
    int maxLength;  // 0: no limit
};
// The first row's widths sum to 8460, so with eight 780-twip captions and 60-twip gaps it ends at
// 120 + 8460 + 6720 − 60 = 15240; the second row's seven boxes of 1200 end at 14340.
constexpr FieldRow kFields[] = {
    {"txtUser", "LabUser", "用 户 号", "用户号", kAutoTip, kStatsTip, 1080, 0},
    {"txtFaBiaoID", "LabFaBiaoID", "发表号", "发表号", kAutoTip, kStatsTip, 2580, 0},
    {"txtBiaoQing", "LabBiaoQing", "表情", "表情号", kAutoTip, kStatsTip, 540, 0},
    {"txtXinYu", "LabXinYu", "信誉", "信誉度", kAutoTip, kStatsTip, 480, 0},
    {"txtFaBiaoRi", "LabFaBiaoRi", "发表日", "发表日期", kAutoTip, kStatsTip, 1260, 0},
    {"txtXiuGaiRi", "LabXiuGaiRi", "修改日", "修改日期", kAutoTip, kStatsTip, 1260, 0},
    {"txtMiaoShu", "LabMiaoShu", "答题秒数", "答题秒数", kAutoTip, kStatsTip, 540, 3},
    {"txtShunXu", "LabShuXu", "顺序", "排序", kAutoTip, "自动以10为间隔顺序号", 720, 10},
    {"txtDeFenShu", "LabDeFenShu", "得分数", "得分数", "该题的考试得分数", kStatsTip, 1200, 0},
    {"txtXuNiJin", "LabXuNiJin", "虚拟金", "虚拟金", kStatsTip, kStatsTip, 1200, 0},
    {"txtXiuGaiShu", "LabXiuGaiShu", "修改数:", "修改数", kStatsTip, kStatsTip, 1200, 0},
    {"txtDaTiShu", "LabDaTiShu", "答题数:", "答题数", kStatsTip, kStatsTip, 1200, 0},
    {"txtDaDuiShu", "LabDaDuiShu", "答对数:", "答对数", kStatsTip, kStatsTip, 1200, 0},
    {"txtShangChuShu", "LabShangChuShu", "上传数", "上传数", kStatsTip, kStatsTip, 1200, 0},
    {"txtXiaZaiShu", "LabXiaZaiShu", "下载数", "下载数", kStatsTip, kStatsTip, 1200, 0},
};
// Entries from index 8 (得分数) on go to the second row, at top 9240, and restart at the left edge.
constexpr std::size_t kFirstFieldRow = 8;  // boxes on the first row
constexpr int kFieldTops[2] = {8760, 9240};
constexpr int kFieldLeft = 120, kFieldCaptionWidth = 780, kFieldGap = 60;

// Where the window keeps a control: a member of the control's kind, null when it keeps none.
template <class W>
using Keep = W* FrmDaoRuChu::*;
using Member = std::variant<Keep<QPushButton>, Keep<QLineEdit>, Keep<QLabel>, Keep<QRadioButton>, Keep<QCheckBox>,
                            Keep<QComboBox>>;
// One control of a table: its kind and member, its row, and the slot a click runs.
struct Control {
    // The variant's alternative fixes which kind of control is made; a null member of a kind still
    // makes that kind but keeps it nowhere.
    Member member;
    ControlRow row;
    // Null for controls without a click; otherwise the row's control must be a button, since
    // makeAll casts it without a check.
    void (FrmDaoRuChu::*onClick)() = nullptr;
};

// Makes a control of its member's kind (a box locked, a label's text plain) and keeps it there.
template <class W>
W* make(FrmDaoRuChu* window, Keep<W> keep, const ControlRow& row) {
    W* control = WindowServices::AddControl<W>(window, row);
    // The compile-time checks add only what the kind needs: line edits become read-only, and
    // labels show their captions as plain text, so a caption is never read as markup.
    if constexpr (std::is_same_v<W, QLineEdit>) control->setReadOnly(true);
    if constexpr (std::is_same_v<W, QLabel>) control->setTextFormat(Qt::PlainText);
    // A null member, as for the unkept buttons and captions, leaves the control stored nowhere; it
    // is still returned for further setup.
    if (keep) window->*keep = control;
    return control;
}
// Makes the controls of a table in its order and connects each click to its slot.
template <std::size_t N>
void makeAll(FrmDaoRuChu* window, const Control (&rows)[N]) {
    for (const Control& c : rows) {
        // std::visit calls make with the alternative the row holds, so each row is built as its
        // own widget kind; rows are taken in table order, which sets the Tab order.
        QWidget* control = std::visit([&](auto keep) -> QWidget* { return make(window, keep, c.row); }, c.member);
        if (c.onClick)
            QObject::connect(static_cast<QAbstractButton*>(control), &QAbstractButton::clicked, window, c.onClick);
    }
}

}  // namespace

// The rows that name the window's members and slots.
struct FrmDaoRuChu::Rows {
    // The file and the modes, the paper; the option row and the export sizes beside it.
    static constexpr Control kHead[] = {
        {&FrmDaoRuChu::m_comWenJian,
         {"ComWenJian", "设置文件", "设置导入或导出试题的对应文件", {120, 120, 1200, 420}},
         &FrmDaoRuChu::chooseFile},
        {&FrmDaoRuChu::m_txtWenJian, {"TxtWenJian", nullptr, "导入或导出试题的对应文件", {1380, 120, 6900, 420}}},
        {&FrmDaoRuChu::m_optionDaoRu,
         {"OptionDaoRu", "从Txt文件导入试题", nullptr, {8520, 120, 3300, 420}, {14.25, true}},
         &FrmDaoRuChu::switchToImport},
        {&FrmDaoRuChu::m_optionDaoChu,
         {"OptionDaoChu", "导出试题至格式文件", nullptr, {11880, 120, 3300, 420}, {14.25}},
         &FrmDaoRuChu::switchToExport},
        {Keep<QPushButton>{}, {"ComShiJuan", "当前试卷", "当前试卷，显示其标题及题数", {120, 660, 1200, 420}}},
        {&FrmDaoRuChu::m_txtShiJuan, {"TxtShiJuan", nullptr, nullptr, {1380, 660, 6900, 420}}},
        {&FrmDaoRuChu::m_labShiJuan, {"LabShiJuan", nullptr, "试卷内现有的试题数", {8520, 660, 2400, 420}, {15, true}}},
        {&FrmDaoRuChu::m_checkKongHang, {"CheckKongHang", nullptr, nullptr, {120, 1200, 1800, 360}}},
        {&FrmDaoRuChu::m_checkBianHao, {"CheckBianHao", "附带试题编号", nullptr, {1980, 1200, 1800, 360}}},
        {&FrmDaoRuChu::m_checkJieDa, {"CheckJieDa", "附带解答", nullptr, {3840, 1200, 1800, 360}}},
        {&FrmDaoRuChu::m_checkGeShi, {"CheckGeShi", nullptr, nullptr, {5700, 1200, 1800, 360}}},
        {&FrmDaoRuChu::m_checkKongGe,
         {"CheckKongGe", "删除连续空格", "导入试题时，必须把连续的空格缩减为一个小空格。", {7560, 1200, 1800, 360}}},
        {&FrmDaoRuChu::m_checkHanZi,
         {"CheckHanZi", "清除汉字空格", "导入试题时，所有汉字大空格，必须转换为英文小空格。", {9420, 1200, 1800, 360}}},
        {&FrmDaoRuChu::m_labelYou1, {"LabelYou1", nullptr, "提示信息", {11280, 1200, 3900, 360}}},
        {&FrmDaoRuChu::m_combo题数, {"Combo题数", nullptr, "导出试题的总数", {11880, 1200, 1080, 360}}},
        {&FrmDaoRuChu::m_labelYou2, {"LabelYou2", "单选题占", kShareTip, {13020, 1200, 1000, 360}}},
        {&FrmDaoRuChu::m_combo比例, {"Combo比例", nullptr, kShareTip, {14040, 1200, 1140, 360}}},
    };
    // The answer beside the explanation, and the hidden digest.
    static constexpr Control kAnswer[] = {
        {Keep<QLabel>{}, {"LabDaAn", "答案", kAnswerTip, {12000, 7720, 720, 420}}},
        {&FrmDaoRuChu::m_txtDaAn, {"txtDaAn", nullptr, kAnswerTip, {12720, 7720, 2430, 420}}},
        {&FrmDaoRuChu::m_textNeiRong, {"TextNeiRong", nullptr, nullptr, {0, 0, 10, 10}}},
    };
    // Made last, so the help and run buttons end the Tab order; help opens FrmHelp and run starts
    // RunTransfer.
    static constexpr Control kBottom[] = {
        {Keep<QPushButton>{},
         {"dcBut帮助", "帮助文档", "打开帮助文档", {120, 9840, 2000, 480}},
         &FrmDaoRuChu::ShowTransferHelp},
        {&FrmDaoRuChu::m_butRun,
         {"dcBut执行", nullptr, "命 令 按 钮", {12600, 9840, 2550, 480}},
         &FrmDaoRuChu::RunTransfer},
    };
};

// The tables are made in a fixed order (head, classification groups, question area, answer, field
// boxes, bottom buttons); a member named by a table holds its control only after that table's
// makeAll.
void FrmDaoRuChu::buildControls() {
    makeAll(this, Rows::kHead);
    // Connected once the file box exists; from then on every change of it, the mode switches' own
    // setText included, passes through guardFileName.
    connect(m_txtWenJian, &QLineEdit::textChanged, this, &FrmDaoRuChu::guardFileName);
    // The group makes the two mode options exclusive; it is a child of the window, so no member
    // keeps it.
    auto* modes = new QButtonGroup(this);
    modes->addButton(m_optionDaoRu);
    modes->addButton(m_optionDaoChu);
    m_optionDaoRu->setChecked(true);
    // These two are shown checked and locked, so the user cannot switch them off.
    for (QCheckBox* c : {m_checkKongGe, m_checkHanZi}) {
        c->setChecked(true);
        c->setEnabled(false);
    }
    // The base items go in first; the constructor appends those of the user's level after them.
    for (const char* item : kCountItems) m_combo题数->addItem(QString::fromUtf8(item));
    for (const char* item : kShareItems) m_combo比例->addItem(QString::fromUtf8(item));

    // The lists are numbered 1 to 5 and k is used as the list number in every array; index 0 of
    // m_comboDrop, m_textDrop and m_txtFields is not made here.
    for (int k = 1; k <= 5; ++k) {
        const int left = kListLeft + (k - 1) * kListStep;
        make(this, Keep<QLabel>{}, {nullptr, kListCaptions[k], kListTip, {left, kListTop, 720, 360}})
            ->setObjectName(QStringLiteral("lblLabels(%1)").arg(k));
        // The name box over the drop-down is 1920 wide against the drop-down's 2220 and is raised
        // above it, so the rightmost 300 twips, the drop button, stay clickable while the bold
        // name shows.
        m_comboDrop[k] = WindowServices::AddControl<QComboBox>(
            this, {nullptr, nullptr, kListTip, {left + 720, kListTop, 2220, 360}});
        m_comboDrop[k]->setObjectName(QStringLiteral("ComboDrop(%1)").arg(k));
        m_textDrop[k] = make(this, Keep<QLineEdit>{},
                             {nullptr, nullptr, "请点击下拉列表，输入相关数据", {left + 720, kListTop, 1920, 360}});
        m_textDrop[k]->setObjectName(QStringLiteral("TextDrop%1").arg(k));
        QFont bold = m_textDrop[k]->font();
        bold.setBold(true);
        m_textDrop[k]->setFont(bold);
        m_textDrop[k]->raise();
        // The hidden box holds the list's code for the shown name; its place does not matter, as
        // it is never shown.
        m_txtFields[k] = make(this, Keep<QLineEdit>{}, {nullptr, nullptr, nullptr, {0, 0, 10, 10}});
        m_txtFields[k]->setObjectName(QStringLiteral("txtFields(%1)").arg(k));
        m_txtFields[k]->setEnabled(false);
        m_txtFields[k]->hide();
        // activated fires only on the user's choice, not on setCurrentIndex, so refilling the
        // lists in FillTransferDropDowns leaves the codes alone; k is captured by value, so each
        // lambda keeps its own list number.
        connect(m_comboDrop[k], &QComboBox::activated, this,
                [this, k](int index) { SetTransferList(k, m_comboDrop[k]->itemText(index)); });
    }

    for (std::size_t i = 0; i < std::size(kQuestionArea); ++i) {
        const RichRow& r = kQuestionArea[i];
        // A row whose caption has no name gets no label.
        if (r.caption.name) make(this, Keep<QLabel>{}, r.caption);
        m_rtxtBox[i + 1] = WindowServices::AddControl<RichTextBox>(this, r.box);
        // Every question box is locked: the window only shows text here, written by the mode
        // switches and showQuestion.
        m_rtxtBox[i + 1]->setLocked(true);
    }
    m_rtxtBox[8]->hide();
    makeAll(this, Rows::kAnswer);
    m_txtDaAn->setMaxLength(KvoDaoRuChu::MaxAnswerLength);
    m_textNeiRong->setMaxLength(KvoDaoRuChu::MaxDigestLength);
    // The digest box receives the question's plain text (问TXT) in showQuestion but is never shown
    // or edited.
    m_textNeiRong->setEnabled(false);
    m_textNeiRong->hide();

    // left runs across a row: the caption starts there, its box 780 twips later, and the next
    // caption after the box and a 60-twip gap, e.g. 用 户 号 at 120, its box at 900, 发表号 at 900 +
    // 1080 + 60 = 2040.
    int left = kFieldLeft;
    for (std::size_t i = 0; i < std::size(kFields); ++i) {
        const FieldRow& f = kFields[i];
        const int top = kFieldTops[i < kFirstFieldRow ? 0 : 1];
        if (i == 0 || i == kFirstFieldRow) left = kFieldLeft;
        make(this, Keep<QLabel>{}, {f.label, f.caption, f.labelTip, {left, top, kFieldCaptionWidth, 360}});
        QLineEdit* box =
            make(this, Keep<QLineEdit>{}, {f.box, nullptr, f.boxTip, {left + kFieldCaptionWidth, top, f.width, 360}});
        left += kFieldCaptionWidth + f.width + kFieldGap;
        box->setEnabled(false);
        if (f.maxLength > 0) box->setMaxLength(f.maxLength);
        // The box is kept under its database column name, the key every later lookup uses.
        m_field.insert(QString::fromUtf8(f.column), box);
    }

    makeAll(this, Rows::kBottom);
}

// Here the four shared check boxes mean a blank line before the content, keeping the file's
// numbers, importing explanations and preferring the 2×2 layout, as RunTransfer reads them into
// ImportOptions; checking the option is needed when the constructor, not a click, enters the mode.
void FrmDaoRuChu::switchToImport() {
    m_optionDaoRu->setChecked(true);
    setOptionColour(m_optionDaoRu, "#C00000");
    setOptionColour(m_optionDaoChu, "#8080FF");
    m_checkKongHang->setChecked(true);
    m_checkKongHang->setText(QStringLiteral("内容前加空行"));
    m_checkKongHang->setToolTip(QStringLiteral("试卷内容较少时，为了美观，建议在前面增加一空行。"));
    m_checkBianHao->setChecked(false);
    m_checkBianHao->setToolTip(QStringLiteral("原Txt编号可能与软件编号冲突，建议忽略原编号。"));
    m_checkJieDa->setChecked(true);
    m_checkJieDa->setToolTip(QStringLiteral("导入试卷过程中，建议也导入解答信息。"));
    m_checkGeShi->setChecked(false);
    m_checkGeShi->setText(QStringLiteral("优先2*2格式"));
    m_checkGeShi->setToolTip(QStringLiteral("对于四个选项的短选择题，可优先采用2*2排列格式。"));
    m_labelYou1->setText(QStringLiteral("可向当前试卷中智能追加新试题。"));
    for (QWidget* w :
         {static_cast<QWidget*>(m_combo题数), static_cast<QWidget*>(m_labelYou2), static_cast<QWidget*>(m_combo比例)})
        w->hide();
    m_txtWenJian->setText(QStringLiteral(" ") + DefaultImportFile());
    m_rtxtBox[1]->setText(QStringLiteral("《Zorvik》软件可管理判断题、单选题、多选题、填空题等各类专业试题。") +
                          TextConstants::LineBreak +
                          QStringLiteral(" 虽可人工逐条录入试题，更推荐采用从Txt格式文件中智能导入专业试题。") +
                          TextConstants::LineBreak +
                          QStringLiteral(" 录入试题后，可进行单机学习、模拟测试；可智能导出、打印纸质试卷。") +
                          TextConstants::LineBreak + QStringLiteral(" 智能导入试题的过程，如下所示："));
    m_rtxtBox[2]->setText(QStringLiteral(" 试题必须归属于试卷，先在[编辑试卷]页中，创建一套专业试卷。"));
    m_rtxtBox[3]->setText(QStringLiteral(" 设置此试卷的专业及类别等参数，并将此试卷设置为当前试卷。"));
    m_rtxtBox[4]->setText(QStringLiteral(" 打开Txt格式文件，按软件要求的格式，逐条输入专业试题集。"));
    m_rtxtBox[5]->setText(QStringLiteral(" 在本页面中，设置Txt导入源文件；设置本页顶部的相关参数。"));
    m_rtxtBox[6]->setText(QStringLiteral(" 点击右下角命令按钮，智能导入试题，追加、保存到数据库中。"));
    m_rtxtBox[7]->setText(QStringLiteral(" 完成后，应返回[编辑试题]页面，仔细检查、修改每道试题。"));
    m_txtDaAn->clear();
    m_butRun->setText(QStringLiteral("执行 -- 智能导入"));
    // Called last so the codes and field boxes return to the current paper and user and to the
    // defaults, replacing whatever question a previous run showed.
    ResetTransferFields();
}

// Here the shared check boxes mean random order, question numbers, explanations and answers, in
// the order RunTransfer copies them into ExportOptions; the count and share drop-downs are shown
// only in this mode.
void FrmDaoRuChu::switchToExport() {
    m_optionDaoChu->setChecked(true);
    setOptionColour(m_optionDaoChu, "#C00000");
    setOptionColour(m_optionDaoRu, "#8080FF");
    m_checkKongHang->setChecked(true);
    m_checkKongHang->setText(QStringLiteral("随机导出试题"));
    m_checkKongHang->setToolTip(QStringLiteral("建议优先采用随机出题模式。"));
    m_checkBianHao->setChecked(true);
    m_checkBianHao->setToolTip(QStringLiteral("选择是否输出试题编号。"));
    m_checkJieDa->setChecked(true);
    m_checkJieDa->setToolTip(QStringLiteral("选择是否输出解答信息。"));
    m_checkGeShi->setChecked(true);
    m_checkGeShi->setText(QStringLiteral("输出答案项"));
    m_checkGeShi->setToolTip(QStringLiteral("选择是否输出正确答案。"));
    m_labelYou1->setText(QStringLiteral("导出"));
    for (QWidget* w :
         {static_cast<QWidget*>(m_combo题数), static_cast<QWidget*>(m_labelYou2), static_cast<QWidget*>(m_combo比例)})
        w->show();
    m_txtWenJian->setText(QStringLiteral(" ") + DefaultExportFile());
    m_rtxtBox[1]->setText(TextConstants::LineBreak +
                          QStringLiteral("《Zorvik》软件可管理判断题、单选题、多选题、填空题等各类专业试题。") +
                          TextConstants::LineBreak +
                          QStringLiteral(" 可智能导出 .rtf 与 .txt 两种格式的文件，方便编辑、打印输出。"));
    // Boxes 2 and 3 carry no text in export mode; emptying them removes the import steps they
    // held.
    m_rtxtBox[2]->setText(QString());
    m_rtxtBox[3]->setText(QString());
    m_rtxtBox[4]->setText(QStringLiteral(" 导出Txt格式文件时，将忽略颜色、字体、上标等格式信息。"));
    m_rtxtBox[5]->setText(QStringLiteral(" 导出Rtf格式文件时，将最大程度保存试题的原始格式。"));
    m_rtxtBox[6]->setText(QStringLiteral(" 如不勾选[随机导出试题]，将按顺序导出指定的试题数。"));
    m_rtxtBox[7]->setText(QStringLiteral(" 导出试题后，应用时应注意版权问题！"));
    m_txtDaAn->clear();
    m_butRun->setText(QStringLiteral("执行 -- 智能导出"));
    ResetTransferFields();
}

void FrmDaoRuChu::ResetTransferFields() {
    // Index 0 is empty so codes[k] matches list k, as the loop starts at 1.
    const QString codes[] = {
        {}, CurrentPaper.位置, CurrentPaper.阶段, CurrentPaper.类别, CurrentPaper.性质, CurrentPaper.难度};
    for (int k = 1; k <= 5; ++k) m_txtFields[k]->setText(codes[k]);
    ShowTransferListNames();
    m_textNeiRong->clear();
    // Each key used with m_field's operator[] here is a column in kFields, so each lookup finds
    // its box; an unknown key would insert a null entry.
    m_field[QStringLiteral("用户号")]->setText(CurrentUser.用户号);
    m_field[QStringLiteral("发表号")]->clear();
    // Both dates default to today from Clock, in the yyyy-MM-dd form showQuestion also writes.
    const QString today = Clock::today().toString(QStringLiteral("yyyy-MM-dd"));
    const std::pair<const char16_t*, QString> defaults[] = {
        {u"表情号", QStringLiteral("102")},
        {u"信誉度", QStringLiteral("1")},
        {u"发表日期", today},
        {u"修改日期", today},
        {u"答题秒数", QStringLiteral("60")},
        {u"排序", QStringLiteral("10")},
        {u"得分数", QStringLiteral("1")},
        {u"虚拟金", QStringLiteral("0")},
        {u"修改数", QStringLiteral("0")},
        {u"答题数", QStringLiteral("0")},
        {u"答对数", QStringLiteral("0")},
        {u"上传数", QStringLiteral("0")},
        {u"下载数", QStringLiteral("0")},
    };
    for (const auto& [column, value] : defaults) m_field[QString::fromUtf16(column)]->setText(value);
}

// List 1 alone gets an empty first item, so a position can be chosen as none, which sends an empty
// name to SetTransferList; index -1 leaves each drop-down blank while the name box over it shows
// the name.
void FrmDaoRuChu::FillTransferDropDowns() {
    for (int k = 1; k <= 5; ++k) {
        m_comboDrop[k]->clear();
        if (k == 1) m_comboDrop[k]->addItem(QString());
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
        for (int i = 0; i < list.count; ++i) m_comboDrop[k]->addItem(list.名称.value(i));
        m_comboDrop[k]->setCurrentIndex(-1);
    }
}

// Goes from each hidden code to its name in the list; a code the lookup does not find (index below
// 0) shows an empty name.
void FrmDaoRuChu::ShowTransferListNames() {
    for (int k = 1; k <= 5; ++k) {
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
        const int i = KvoLieBiao5ID::IndexOfListCode(list, m_txtFields[k]->text());
        m_textDrop[k]->setText(i >= 0 ? list.名称.value(i) : QString());
    }
}

// The reverse of ShowTransferListNames: the chosen name shows, and its code goes into the hidden
// box; a name the lookup does not find clears the code.
void FrmDaoRuChu::SetTransferList(int k, const QString& name) {
    const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
    m_textDrop[k]->setText(name);
    const int i = KvoLieBiao5ID::IndexOfListName(list, name);
    m_txtFields[k]->setText(i >= 0 ? list.编号.value(i) : QString());
}

void FrmDaoRuChu::chooseFile() {
    // One dialog for both modes: it starts in the documents folder, where the user's own files
    // are, then where the last choice was made.
    if (m_dialogPath.isEmpty()) m_dialogPath = QFileInfo(DefaultExportFile()).absolutePath();
    QString name;
    if (m_optionDaoRu->isChecked()) {
        name =
            KvoJiaMiStr::TrimSpaces(Prompts::openFile(QStringLiteral("加载文件 --- 提取文本文件的内容"), m_dialogPath,
                                                      QStringLiteral("所有（*.txt）文本文件 (*.txt)")));
    } else {
        name =
            KvoJiaMiStr::TrimSpaces(Prompts::saveFile(QStringLiteral("存储文件 --- 保存为Rtf或Txt文件"), m_dialogPath,
                                                      QStringLiteral("所有（.rtf及.txt）文本文件 (*.rtf *.txt)")));
    }
    // m_dialogPath keeps the whole chosen file name, so the next dialog opens at that file; an
    // empty answer keeps the previous place.
    if (!name.isEmpty()) m_dialogPath = name;
    const QString ext = KvoTextRTF::GetFileExtension(name);
    // Import accepts only a TXT name and export an RTF or TXT one; a name with any other extension
    // leaves the box as it was.
    if (m_optionDaoRu->isChecked()) {
        if (ext == QStringLiteral("TXT")) m_txtWenJian->setText(name);
        return;
    }
    if (ext == QStringLiteral("RTF") || ext == QStringLiteral("TXT")) m_txtWenJian->setText(name);
}

void FrmDaoRuChu::guardFileName() {
    // setText below emits textChanged again and would re-enter this slot; m_guarding makes that
    // inner call return at once.
    if (m_guarding) return;
    const QString ext = KvoTextRTF::GetFileExtension(m_txtWenJian->text());
    m_guarding = true;
    // For example, a name ending in .doc in import mode is replaced by DefaultImportFile(), and in
    // export mode by DefaultExportFile().
    if (m_optionDaoRu->isChecked()) {
        if (ext != QStringLiteral("TXT")) m_txtWenJian->setText(DefaultImportFile());
    } else if (ext != QStringLiteral("RTF") && ext != QStringLiteral("TXT")) {
        m_txtWenJian->setText(DefaultExportFile());
    }
    m_guarding = false;
}

void FrmDaoRuChu::ShowTransferHelp() { WindowRegistry::Open(WindowName::FrmHelp, this); }

void FrmDaoRuChu::showPaper() {
    // The tooltip carries the paper's code, the box its name.
    m_txtShiJuan->setText(CurrentPaper.名称);
    m_txtShiJuan->setToolTip(CurrentPaper.编号);
    // One form wherever the count is shown: the number and 道 without a blank (35道).
    m_labShiJuan->setText(QString::number(CurrentPaper.总题数) + QStringLiteral("道"));
}

void FrmDaoRuChu::showQuestion(const QuestionRecord& q) {
    m_rtxtBox[1]->setTextRTF(q.问题);
    // Choices 0 to 4 go to boxes 2 to 6, the question to box 1 and the explanation to box 7, all
    // as RTF.
    for (int i = 0; i < 5; ++i) m_rtxtBox[i + 2]->setTextRTF(q.choice(i));
    m_rtxtBox[7]->setTextRTF(q.解答);
    m_txtDaAn->setText(q.答案);
    m_textNeiRong->setText(q.问TXT);
    const QString codes[] = {{}, q.位置, q.阶段, q.类别, q.性质, q.难度};
    for (int k = 1; k <= 5; ++k) m_txtFields[k]->setText(codes[k]);
    ShowTransferListNames();
    const std::pair<const char16_t*, QString> values[] = {
        {u"用户号", q.用户号},
        {u"发表号", q.发表号},
        {u"表情号", QString::number(q.表情号)},
        {u"信誉度", QString::number(q.信誉度)},
        {u"答题秒数", QString::number(q.答题秒数)},
        {u"排序", QString::number(q.排序)},
        {u"得分数", decimal(q.得分数)},
        {u"虚拟金", QString::number(q.虚拟金)},
        {u"修改数", QString::number(q.修改数)},
        {u"答题数", QString::number(q.答题数)},
        {u"答对数", QString::number(q.答对数)},
        {u"上传数", QString::number(q.上传数)},
        {u"下载数", QString::number(q.下载数)},
    };
    for (const auto& [column, value] : values) m_field[QString::fromUtf16(column)]->setText(value);
    // A date is written only when valid; otherwise its box keeps its earlier text, the default
    // date or the previous question's.
    if (q.发表日期.isValid())
        m_field[QStringLiteral("发表日期")]->setText(q.发表日期.toString(QStringLiteral("yyyy-MM-dd")));
    if (q.修改日期.isValid())
        m_field[QStringLiteral("修改日期")]->setText(q.修改日期.toString(QStringLiteral("yyyy-MM-dd")));
}

void FrmDaoRuChu::RunTransfer() {
    // The trim removes the blank the mode switches put before the default file name.
    const QString path = KvoJiaMiStr::TrimSpaces(m_txtWenJian->text());
    if (m_optionDaoChu->isChecked()) {
        // Export first reloads the current paper; when that fails nothing is exported, otherwise
        // showPaper shows the fresh title and count.
        if (!KvoDaoRuChu::ReloadCurrentPaper()) return;
        showPaper();
        KvoDaoRuChu::ExportOptions o;
        o.random = m_checkKongHang->isChecked();
        o.numbered = m_checkBianHao->isChecked();
        o.withExplanations = m_checkJieDa->isChecked();
        o.withAnswers = m_checkGeShi->isChecked();
        // The count and share go over as the drop-downs' texts, padding included, such as " 60%"
        // or "全 部".
        o.countText = m_combo题数->currentText();
        o.shareText = m_combo比例->currentText();
        KvoDaoRuChu::ExportedQuestion last;
        int exported = 0;
        // The reading, the layout and the file run on a worker while the window paints and shows
        // how many questions are done, with the hourglass (never over a message) and a stop.
        const auto onWorker = [this](const QString& doing, const std::function<void(JobProgress&)>& work) {
            LongWork::OnWorker(this, {QStringLiteral("导出试题"), doing, true}, work);
        };
        KvoDaoRuChu::ExportPaperQuestions(CurrentUser.试卷号, path, o, &last, &exported, {}, onWorker);
        // The last question is shown only when at least one was exported; QHash::value returns
        // null for a column without a box, so such fields are skipped rather than added to
        // m_field.
        if (exported > 0) {
            showQuestion(last.question);
            // The field boxes as the row holds them: a column without a value shows its default.
            for (auto it = last.fields.cbegin(); it != last.fields.cend(); ++it)
                if (QLineEdit* box = m_field.value(it.key())) box->setText(it.value());
        }
        return;
    }
    // The import options come from the shared check boxes in their import meanings and from the
    // hidden code boxes of the classification row.
    KvoDaoRuChu::ImportOptions o;
    o.blankLineFirst = m_checkKongHang->isChecked();
    o.keepNumbers = m_checkBianHao->isChecked();
    o.withExplanations = m_checkJieDa->isChecked();
    o.prefer2x2 = m_checkGeShi->isChecked();
    o.位置 = m_txtFields[1]->text();
    o.阶段 = m_txtFields[2]->text();
    o.类别 = m_txtFields[3]->text();
    o.难度 = m_txtFields[5]->text();
    // The count label follows the saved questions (painted at most once a frame of the long work,
    // and before its messages), so the final message stands over the new count.
    const auto saved = [this](int total) {
        LongWork::PaintInFrames(m_labShiJuan,
                                [this, total] { m_labShiJuan->setText(QString::number(total) + QStringLiteral("道")); });
    };
    // The file is read and its questions saved on a worker while the window paints and shows
    // how far the run is, with the hourglass (never over a message) and a stop.
    const auto door = [this](const QString& doing, const std::function<void(JobProgress&)>& work) {
        LongWork::OnWorker(this, {QStringLiteral("智能导入试题"), doing, true}, work);
    };
    const KvoDaoRuChu::ImportResult r = KvoDaoRuChu::RunImport(path, o, {}, saved, door);
    // The paper's labels are refreshed from CurrentPaper only when it has a code; the last
    // question is shown only when the import ran.
    if (!CurrentPaper.编号.isEmpty()) showPaper();
    if (r.ran) showQuestion(r.last);
}
