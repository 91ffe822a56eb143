#include "authoring/FrmTianJia.h"

#include "authoring/ExplanationPanel.h"
#include "authoring/PicturePanel.h"
#include "authoring/RichFormatPanel.h"

#include "core/Clock.h"
#include "core/FailureText.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoGeShi.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoModImage.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoTextRTF.h"
#include "core/KvoTiXing.h"
#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/KvoPicGif.h"
#include "widgets/QuestionSheet.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

using KvoJiaMiStr::IsBlank;
using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;
using WindowServices::MakeButton;
using WindowServices::MakeLabel;
using WindowServices::TwipsToPixels;

namespace {

const QString kPaperEditor = WindowName::FrmShiJuanEdit;
const QString kNotYours = QStringLiteral("这是别人的试题，你无权修改此记录！");
const QString kNotYoursTitle = QStringLiteral("提示：");
// The leads of a failed read, save, delete or picture clearing; the reason follows them.
const QString kReadFailed = QStringLiteral("读取当前试题时出错了！");
const QString kStoreFailed = QStringLiteral("存储当前试题时出错了，试题没有保存！");
const QString kDeleteFailed = QStringLiteral("删除当前试题时出错了，试题没有删除！");
const QString kClearPictureFailed = QStringLiteral("清空图片时出错了，图片没有清空！");
const QString kNewQuestionText = QStringLiteral(" 新试题 -- 请从.Txt文件复制试题内容！");
constexpr qint64 kMaxLoadBytes = 512000;

// txtFields(n) by the column each shows. The codes 位置, 阶段, 类别, 性质 and 难度 have no box:
// the pickers write them into the shown record, which the save reads, and their names show in
// TextDrop1 to 5. The pictures' formats, (15) and (19), are their panels' (PicturePanel).
enum Box : int {
    kOwner = 0,
    kFace = 1,
    kLevel = 2,
    kPublished = 3,
    kModified = 4,
    kId = 5,
    kOrder = 6,
    kPaper = 12,
    kRelated = 13,
    kUploads = 16,
    kDownloads = 17,
    kSeconds = 24,
    kEdits = 25,
    kAnswers = 26,
    kRightAnswers = 27,
    kScore = 28,
    kReporter = 29,
    kReport = 30,
    kReviewer = 31,
    kReviewDate = 32,
    kCoins = 33,
    kPricer = 34,
};
// lblLabels(n) that the window places or reacts to; the pickers' captions are (7) to (11). The
// pictures' and the explanation's captions are their panels'.
enum Caption : int {
    kKeyCaption = 21,
    kFirstListCaption = 7,
};

// The classification code that picker k (1 位置, 2 阶段, 3 类别, 4 性质 the type, 5 难度) sets.
QString& codeOf(QuestionRecord& q, int k) {
    switch (k) {
    case 1: return q.位置;
    case 2: return q.阶段;
    case 3: return q.类别;
    case 4: return q.性质;
    default: return q.难度;
    }
}
const QString& codeOf(const QuestionRecord& q, int k) { return codeOf(const_cast<QuestionRecord&>(q), k); }

// A typed whole number as the save reads it: full-width digits and signs made plain, the
// leading number taken and rounded (halves to even). Nothing when the text leads with no number.
std::optional<long long> typedWholeNumber(const QString& text) {
    const QString number = KvoJiaMiStr::ParseLeadingNumber(KvoJiaMiStr::NormalizeAnswerText(text));
    if (number.isEmpty()) return std::nullopt;
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return static_cast<long long>(std::nearbyint(std::clamp(value, -1e15, 1e15)));
}

QString dateText(const QDate& d) { return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString(); }

// The picture format of a file as the load takes it: the true format read from the content
// for the picture endings ("jpeg" as "jpg"), the ending itself for anything else.
QString detectedFormat(const QString& path) {
    const QString ending = path.right(3).toLower();
    if (ending != u"jpg" && ending != u"gif" && ending != u"png") return ending;
    QString format = QString::fromLatin1(QImageReader::imageFormat(path)).toLower();
    if (format == u"jpeg") format = QStringLiteral("jpg");
    return format;
}

bool isLoadableFormat(const QString& f) { return f == u"jpg" || f == u"gif" || f == u"png" || f == u"swf"; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Loading and unloading

FrmTianJia::FrmTianJia(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(WindowName::FrmTianJia);
    // The question's boxes take it too: typed text is written in it.
    setFont(KvoTextRTF::QuestionTextFont());
    setWindowTitle(QStringLiteral("试题管理 --- 查看、修改或录入新试题"));
    setFixedSize(TwipsToPixels(18495), TwipsToPixels(10110));
    WindowServices::HourglassGuard hourglass;
    buildControls();
    buildFormatPanel();
    m_keyPreview = new WindowServices::KeyPreview(this, [this](QKeyEvent* e) { return onKeyDown(e); });

    // 2-3.
    FillQuestionClassLists();
    KvoGeShi::LoadDefaultScores();
    m_typeChanged = false;
    m_isAdding = false;

    // 4-7. The scope, the cursor, the first question or an add.
    m_singleId = !KvoJiaMiStr::IsBlank(KvoMain::EditQuestionId) ? KvoMain::EditQuestionId : QString();
    const bool opened = openScope();
    if (!m_singleId.isEmpty()) {
        m_cmdAdd->hide();
        m_cmdAdd->setEnabled(false);
        for (QPushButton* b : {m_cmdFirst, m_cmdPrevious, m_cmdNext, m_cmdLast}) b->hide();
    }
    SetQuestionEditorButtons(true);
    if (opened && m_rs.count() == 0) {
        // The new question goes into the current paper, whichever scope was asked for.
        if (!m_singleId.isEmpty()) KvoLocal::LoadCurrentPaper(CurrentUser.试卷号);
        m_labJiLu->setText(QStringLiteral("0"));
        ShowQuestionRecord();
        hourglass.restore();
        cmdAdd_Click();
    } else {
        updateCount();
        m_rs.moveFirst();
        ShowQuestionRecord();
    }
    // 8. The single question's paper is the current paper in memory.
    if (!m_singleId.isEmpty()) {
        KvoLocal::LoadCurrentPaper(m_record.试卷号);
        KvoMain::EditQuestionId.clear();
    }
    // 9. The price list is for the high levels only.
    const bool pricing = CurrentUser.信誉度 >= 8;
    m_comboPrice->setVisible(pricing);
    m_comboPrice->setEnabled(pricing);
}

FrmTianJia::~FrmTianJia() {
    if (!m_closed) {
        m_rs.close();
        m_db.close();
    }
}

void FrmTianJia::ShowModal(QWidget* parent) {
    bool handOver = false;
    {
        FrmTianJia window(parent);
        window.exec();
        handOver = window.HandOverRequested();
    }
    // The editor is gone before the paper editor opens on the question's paper.
    if (handOver) WindowRegistry::Open(kPaperEditor, parent);
}

bool FrmTianJia::openScope() {
    m_db = KvoBiaoZhun::OpenLocal();
    db::RecordsetQuery plan;
    plan.table = KvoQuestionStore::Table();
    plan.keyColumn = QStringLiteral("发表号");
    plan.columns = QStringLiteral("发表号");
    if (m_singleId.isEmpty()) {
        KvoLocal::LoadCurrentPaper(CurrentUser.试卷号);
        setWindowTitle(QStringLiteral("  《") + CurrentPaper.名称 + QStringLiteral("》"));
        plan.where = QStringLiteral("试卷号 = ?");
        plan.params = {CurrentUser.试卷号};
        plan.orderBy = QStringLiteral("排序, 发表号");
    } else {
        setWindowTitle(QStringLiteral("  管理【单条试题记录】"));
        plan.where = QStringLiteral("发表号 = ?");
        plan.params = {m_singleId};
    }
    if (!m_db.isOpen() || !m_rs.open(m_db, plan, db::Recordset::Lock::ReadOnly)) {
        const QString reason = m_db.isOpen() ? m_rs.lastError() : m_db.lastError();
        Prompts::message(
            FailureText::Explain(QStringLiteral("无法读取本地数据库的内容！请检查数据库！"), reason),
            QStringLiteral("数据库错误："), Prompts::Icon::Critical);
        return false;
    }
    return true;
}

void FrmTianJia::done(int result) {
    if (!m_closed) {
        m_closed = true;
        // The paper of the question shown; after the last question went, the paper it was in.
        const QString paper = m_record.试卷号.isEmpty() ? m_deletedFromPaper : m_record.试卷号;
        KvoLocal::RecountPaper(paper);
        KvoMain::EditQuestionId.clear();
        m_rs.close();
        m_db.close();
    }
    QDialog::done(result);
}

void FrmTianJia::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_placed) return;
    m_placed = true;
    // Centred on the screen; on a screen at most 768 pixels high, at its top edge.
    if (const QScreen* screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
    WindowServices::KeepOnLowScreen(this);
}

// ---------------------------------------------------------------------------------------------
// Controls: the window's tables, then the builder that reads them.

namespace {

using WindowServices::ControlRow;
using WindowServices::TwipsRect;

// The header: owner, level, dates, number and paper, shown and never typed; each box lies right
// of its caption, this wide.
struct HeaderRow {
    int box;  // txtFields(n)
    ControlRow caption;
    int width;
};
constexpr HeaderRow kHeaders[] = {
    {kOwner, {"lblLabels(0)", "用户号", nullptr, {120, 150, 660, 300}, {9}}, 1320},
    {kFace, {"lblLabels(1)", "表情号", nullptr, {2160, 150, 660, 300}, {9}}, 600},
    {kLevel, {"lblLabels(2)", "信誉度", nullptr, {3480, 150, 660, 300}, {9}}, 420},
    {kPublished, {"lblLabels(3)", "发表日期", nullptr, {4620, 150, 840, 300}, {9}}, 1440},
    {kModified, {"lblLabels(4)", "修改日期", nullptr, {6960, 150, 840, 300}, {9}}, 1440},
    {kId, {"lblLabels(5)", "发表号", nullptr, {9300, 150, 660, 300}, {9}}, 2880},
    {kPaper, {"lblLabels(12)", "试卷号", nullptr, {12900, 150, 660, 300}, {9}}, 2280},
};
constexpr const char* kHeaderTip = "自动生成，请勿修改";

// The right-hand column, below the formatting panel (Frame8, 720 to 4875 twips), in rows 300
// twips apart: a caption, a box 780 twips to its right and a picker right of the box.
constexpr int kColumnLeft = 15420, kBoxLeft = 16200, kBoxWidth = 1710, kPickerLeft = 17910, kPickerWidth = 480,
              kRowStep = 300;
constexpr TwipsRect boxBeside(const ControlRow& caption) {
    return {kBoxLeft, caption.place.top - 30, kBoxWidth, kRowStep};
}
constexpr TwipsRect pickerBeside(const ControlRow& caption) {
    return {kPickerLeft, caption.place.top - 30, kPickerWidth, kRowStep};
}

// The classification, picker k = 1 to 5: the name shown in a locked box (TextDrop<k>), picked
// from the list beside it (ComboDrop(<k>)); the code goes into the shown record.
constexpr ControlRow kListCaptions[] = {
    {"lblLabels(7)", "位置：", nullptr, {kColumnLeft, 4965, 780, 300}},
    {"lblLabels(8)", "阶段：", nullptr, {kColumnLeft, 5265, 780, 300}},
    {"lblLabels(9)", "类别：", nullptr, {kColumnLeft, 5565, 780, 300}},
    {"lblLabels(10)", "题型：", nullptr, {kColumnLeft, 5865, 780, 300}},
    {"lblLabels(11)", "难度：", nullptr, {kColumnLeft, 6165, 780, 300}},
};
constexpr const char* kListTip = "请点击下拉列表，输入相关数据";

// The counters, shown only, in the navigation bar right of its buttons, in two rows; each box
// right of its caption.
struct CounterRow {
    int box;
    ControlRow caption;
};
constexpr CounterRow kCounters[] = {
    {kEdits, {"Label修改数", "修改数", nullptr, {13980, 9495, 690, 270}, {9}}},
    {kAnswers, {"Label答题数", "答题数", nullptr, {15480, 9495, 690, 270}, {9}}},
    {kRightAnswers, {"Label答对数", "答对数", nullptr, {16980, 9495, 690, 270}, {9}}},
    {kUploads, {"Label上传数", "上传数", nullptr, {13980, 9795, 690, 270}, {9}}},
    {kDownloads, {"Label下载数", "下载数", nullptr, {15480, 9795, 690, 270}, {9}}},
};
constexpr const char* kCounterTip = "自动生成，用于统计管理。";

// The hidden columns of the row: never shown, kept in the record. 问TXT has no box: the save
// computes it from the texts (a box would lay out that long text on every question shown).
struct HiddenBox {
    int box;
    int maxLength;  // 0: QLineEdit's own
};
constexpr HiddenBox kHiddenBoxes[] = {{kRelated, 255}, {kReporter, 20},  {kReport, 20},
                                      {kReviewer, 0},  {kReviewDate, 0}, {kPricer, 0}};

constexpr ControlRow kCheckPic = {"CheckPic", "不用图片", nullptr, {kColumnLeft, 7935, 2400, kRowStep}};
constexpr int kPictureRowTop = 8235;

// The navigation bar along the bottom, and what it holds (places inside it).
constexpr ControlRow kNavigationBar = {"picButtons", nullptr, nullptr, {0, 9450, 18495, 660}};
constexpr ControlRow kPositionBox = {"TextJiLu", nullptr, "当前位置", {1800, 120, 840, 420}};
constexpr ControlRow kCountCaption = {"LabZong", "总：", nullptr, {2700, 180, 480, 330}};
constexpr ControlRow kCount = {"LabJiLu", "0000", nullptr, {3120, 180, 840, 330}};

}  // namespace

// The rows that name the window's members and slots.
struct FrmTianJia::Rows {
    using Button = WindowServices::ButtonRow<FrmTianJia>;

    // The values below the classification: order, key, seconds, score and price. The key's box is
    // RtxtBox14; the seconds, score and price are picked from their lists (the price from level
    // 8) into their read-only boxes. The order and the key are typed.
    struct Value {
        int box;  // txtFields(n), or -1 for the key
        ControlRow caption;
        const char* tip;
        int maxLength;
        QComboBox* FrmTianJia::*picker;
        const char* pickerName;
        QStringList (*items)();
    };
    static constexpr Value kValues[] = {
        {kOrder,
         {"Label排序", "排序：", nullptr, {kColumnLeft, 6465, 780, 300}, {9}},
         "自动以10为间隔顺序号，可手工修改试题排序",
         10,
         nullptr,
         nullptr,
         nullptr},
        {-1,
         {"lblLabels(21)", "正确答案", nullptr, {kColumnLeft, 6765, 780, 270}, {9}},
         "正确答案：请优先使用大写字母。",
         20,
         &FrmTianJia::m_comboDaAn,
         "ComboDaAn",
         nullptr},
        {kSeconds,
         {"Label答题秒数", "答题秒数", nullptr, {kColumnLeft, 7065, 780, 300}, {9}},
         "整数0-225，做本题应使用的秒数，一般可设置为 30 45 60 等。",
         3,
         &FrmTianJia::m_comboSeconds,
         "Combo答题秒数",
         &KvoTiXing::SecondsList},
        {kScore,
         {"Label得分数", "得分数", nullptr, {kColumnLeft, 7365, 780, 300}, {9}},
         "该题的考试得分数",
         0,
         &FrmTianJia::m_comboScore,
         "Combo得分数",
         &KvoTiXing::ScoreList},
        {kCoins,
         {"Label虚拟金", "虚拟金", nullptr, {kColumnLeft, 7665, 780, 300}, {9}},
         nullptr,
         0,
         &FrmTianJia::m_comboPrice,
         "Combo虚拟金",
         &KvoTiXing::PriceList},
    };

    // The explanation's doors under the picture frame, and the paper editor's beside the paper
    // number in the header row.
    static constexpr Button kDoors[] = {
        {&FrmTianJia::m_commXianShi,
         {"CommXianShi", "编 辑 解 答", nullptr, {kColumnLeft, kPictureRowTop + 840, 1230, 345}},
         &FrmTianJia::toggleExplanation},
        {&FrmTianJia::m_butShowAnswer,
         {"dcBut显示解答",
          "显 示 解 答 信 息",
          "当有解答信息时，出现此按钮，提示查看解答。",
          {kColumnLeft + 1260, kPictureRowTop + 840, 1800, 345},
          {9}},
         &FrmTianJia::showExplanation},
        {&FrmTianJia::m_comManSetup,
         {"ComManSetup", "管理试卷", "设置试卷号、行业类别等参数", {15960, 90, 2460, 390}},
         &FrmTianJia::handOverToPaperEditor},
    };

    // The moves, in the navigation bar, each with its picture.
    struct MoveButton {
        Button button;
        QStyle::StandardPixmap icon;
    };
    static constexpr MoveButton kMoves[] = {
        {{&FrmTianJia::m_cmdFirst, {"cmdFirst", nullptr, "第一题", {120, 90, 780, 480}}, &FrmTianJia::cmdFirst_Click},
         QStyle::SP_MediaSkipBackward},
        {{&FrmTianJia::m_cmdPrevious,
          {"cmdPrevious", nullptr, "上一题 PageUp", {960, 90, 780, 480}},
          &FrmTianJia::cmdPrevious_Click},
         QStyle::SP_MediaSeekBackward},
        {{&FrmTianJia::m_cmdNext,
          {"cmdNext", nullptr, "下一题 PageDown", {3960, 90, 780, 480}},
          &FrmTianJia::cmdNext_Click},
         QStyle::SP_MediaSeekForward},
        {{&FrmTianJia::m_cmdLast, {"cmdLast", nullptr, "最末题", {4800, 90, 780, 480}}, &FrmTianJia::cmdLast_Click},
         QStyle::SP_MediaSkipForward},
    };

    // The modes' buttons in the navigation bar; update and cancel lie over edit and delete while
    // a question is edited.
    static constexpr Button kModes[] = {
        {&FrmTianJia::m_cmdAdd,
         {"cmdAdd", "添加(&A)", "转入添加新记录状态", {6000, 90, 1380, 480}},
         &FrmTianJia::cmdAdd_Click},
        {&FrmTianJia::m_cmdEdit,
         {"cmdEdit", "编辑(&E)", "转入修改状态", {7500, 90, 1380, 480}},
         &FrmTianJia::cmdEdit_Click},
        {&FrmTianJia::m_cmdUpdate,
         {"cmdUpdate", "更新(&U)", "修改后，点此写入数据库。", {7500, 90, 1380, 480}},
         &FrmTianJia::cmdUpdate_Click},
        {&FrmTianJia::m_cmdCancel,
         {"cmdCancel", "取消(&C)", "撤销修改", {9000, 90, 1380, 480}},
         &FrmTianJia::cmdCancel_Click},
        {&FrmTianJia::m_cmdDelete,
         {"cmdDelete", "删除(&D)", "彻底删除数据，无法恢复", {9000, 90, 1380, 480}},
         &FrmTianJia::cmdDelete_Click},
        {&FrmTianJia::m_cmdRefresh,
         {"cmdRefresh", "Go(&G)", "跳转到", {10500, 90, 1380, 480}},
         &FrmTianJia::cmdRefresh_Click},
        {&FrmTianJia::m_cmdClose,
         {"cmdClose", "关 闭", "关闭此界面", {12600, 90, 1380, 480}},
         &FrmTianJia::closeEditor},
    };
};

QLabel* FrmTianJia::addCaption(QWidget* parent, const WindowServices::ControlRow& entry) {
    // A caption that answers a click: it says when the question is not the user's (see eventFilter).
    QLabel* l = WindowServices::AddControl<QLabel>(parent, entry);
    l->installEventFilter(this);
    return l;
}

void FrmTianJia::buildControls() {
    // The question, its choices, their letters and the question picture: the shared sheet.
    QuestionSheet::Options options;
    options.layout = QuestionSheet::LayoutKind::Editor;
    options.hideEmptyChoices = false;
    options.lockedTexts = true;
    m_sheet = new QuestionSheet(this, options);
    m_rich[0] = m_sheet->questionBox();
    for (int i = 0; i < 5; ++i) m_rich[static_cast<std::size_t>(i + 1)] = m_sheet->choiceBox(i);
    m_rich[0]->setMaxLength(500);
    for (int i = 1; i <= 5; ++i) m_rich[static_cast<std::size_t>(i)]->setMaxLength(100);
    m_pic1 = m_sheet->picture();
    m_pic1->setLabelFont(ExplanationPanel::PictureFont());
    // The pictures are read on the window's connection.
    m_sheet->setPictureBytes(
        [this](const QuestionRecord& q, int slot) { return KvoModImage::ReadPicture(&m_db, q.发表号, slot); });
    connect(m_sheet, &QuestionSheet::picturePlaced, this, [this] {
        if (!m_cmdNext->isHidden() && m_cmdNext->isEnabled()) m_cmdNext->setFocus(Qt::OtherFocusReason);
    });

    for (const HeaderRow& h : kHeaders) {
        m_lbl[h.box] = addCaption(this, h.caption);
        const TwipsRect& at = h.caption.place;
        auto* box = WindowServices::AddControl<QLineEdit>(
            this, {nullptr, nullptr, kHeaderTip, {at.left + at.width, 120, h.width, 330}, {9}});
        box->setObjectName(QStringLiteral("txtFields(%1)").arg(h.box));
        box->setAlignment(Qt::AlignCenter);
        box->setReadOnly(true);
        if (h.box != kPaper) box->setEnabled(false);
        m_txt[h.box] = box;
    }
    m_txt[kPaper]->setMaxLength(20);

    for (int k = 1; k <= 5; ++k) {
        const ControlRow& caption = kListCaptions[k - 1];
        m_lbl[kFirstListCaption + k - 1] = addCaption(this, caption);
        auto* name = WindowServices::AddControl<QLineEdit>(this, {nullptr, nullptr, kListTip, boxBeside(caption)});
        name->setObjectName(QStringLiteral("TextDrop%1").arg(k));
        name->setReadOnly(true);
        // The column is narrow for the longer names (单选题(学习大图五选项)): they show whole, smaller.
        WindowServices::ShrinkTextToFit(name, 7.5);
        m_textDrop[static_cast<std::size_t>(k)] = name;
        auto* picker = WindowServices::AddControl<QComboBox>(this, {nullptr, nullptr, nullptr, pickerBeside(caption)});
        picker->setObjectName(QStringLiteral("ComboDrop(%1)").arg(k));
        picker->view()->setMinimumWidth(TwipsToPixels(3000));
        connect(picker, &QComboBox::activated, this,
                [this, k, picker](int index) { StoreQuestionCode(k, picker->itemText(index)); });
        m_comboDrop[static_cast<std::size_t>(k)] = picker;
    }

    for (const Rows::Value& v : Rows::kValues) {
        QLabel* caption = v.box < 0 ? addCaption(this, v.caption) : WindowServices::AddControl<QLabel>(this, v.caption);
        QLineEdit* box = WindowServices::AddControl<QLineEdit>(this, {nullptr, nullptr, v.tip, boxBeside(v.caption)});
        if (v.maxLength > 0) box->setMaxLength(v.maxLength);
        if (v.box < 0) {
            m_lbl[kKeyCaption] = caption;
            box->setObjectName(QStringLiteral("RtxtBox14"));
            m_answer = box;
        } else {
            box->setObjectName(QStringLiteral("txtFields(%1)").arg(v.box));
            m_txt[v.box] = box;
            // Only the order is typed; the rest come from their lists.
            box->setReadOnly(v.box != kOrder);
        }
        if (!v.picker) continue;
        QComboBox* picker =
            WindowServices::AddControl<QComboBox>(this, {v.pickerName, nullptr, nullptr, pickerBeside(v.caption)});
        if (v.items) picker->addItems(v.items());
        picker->view()->setMinimumWidth(TwipsToPixels(1200));
        this->*v.picker = picker;
        const bool pricing = v.box == kCoins;
        connect(picker, &QComboBox::activated, this, [box, picker, pricing](int index) {
            if (pricing && CurrentUser.信誉度 < 8) return;
            box->setText(picker->itemText(index).trimmed());
        });
    }

    m_checkPic = WindowServices::AddControl<QCheckBox>(this, kCheckPic);
    connect(m_checkPic, &QCheckBox::toggled, this, &FrmTianJia::checkPicChanged);

    m_picturePanel = new PicturePanel(KvoModImage::QuestionPicture, this);
    m_picturePanel->hide();

    for (const CounterRow& c : kCounters) {
        WindowServices::AddControl<QLabel>(this, c.caption);
        const TwipsRect& at = c.caption.place;
        auto* box = WindowServices::AddControl<QLineEdit>(
            this, {nullptr, nullptr, kCounterTip, {at.left + 690, at.top - 15, 780, 285}, {9}});
        box->setObjectName(QStringLiteral("txtFields(%1)").arg(c.box));
        box->setEnabled(false);
        m_txt[c.box] = box;
    }

    for (const HiddenBox& h : kHiddenBoxes) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("txtFields(%1)").arg(h.box));
        box->hide();
        if (h.maxLength > 0) box->setMaxLength(h.maxLength);
        m_txt[h.box] = box;
    }

    WindowServices::AddButtons(this, this, Rows::kDoors);

    m_explanation = new ExplanationPanel(this);
    m_pic2 = m_explanation->picture();
    m_rich[6] = m_explanation->textBox();

    // The pictures' panels: loading, and clearing by a click on the format.
    for (PicturePanel* panel : {m_picturePanel, m_explanation->picturePanel()}) {
        const int slot = panel->slot();
        connect(panel, &PicturePanel::loadClicked, this, [this, slot] { LoadPicture(slot); });
        connect(panel, &PicturePanel::formatClicked, this, [this, slot] {
            if (refuseOthersQuestion()) return;
            ClearPicture(slot);
        });
    }
    connect(m_explanation, &ExplanationPanel::captionClicked, this, [this] { refuseOthersQuestion(); });
    connect(m_explanation, &ExplanationPanel::hideClicked, this, &FrmTianJia::hideExplanation);
    connect(m_pic2, &KvoPicGif::PvnShowOk, this, &FrmTianJia::placeAnswerPicture);

    m_picButtons = WindowServices::AddControl<QWidget>(this, kNavigationBar);
    m_picButtons->installEventFilter(this);
    for (const Rows::MoveButton& m : Rows::kMoves) {
        QPushButton* b = WindowServices::MakeButton(m_picButtons, m.button.entry);
        this->*m.button.member = b;
        b->setIcon(style()->standardIcon(m.icon));
        connect(b, &QPushButton::clicked, this, m.button.onClick);
    }
    m_textJiLu = WindowServices::AddControl<QLineEdit>(m_picButtons, kPositionBox);
    m_textJiLu->setAlignment(Qt::AlignCenter);
    m_textJiLu->setMaxLength(20);
    WindowServices::AddControl<QLabel>(m_picButtons, kCountCaption);
    m_labJiLu = WindowServices::AddControl<QLabel>(m_picButtons, kCount);
    WindowServices::AddButtons(this, m_picButtons, Rows::kModes);
    m_cmdUpdate->hide();
    m_cmdCancel->hide();

    // The lists are pickers: their button shows no item, the boxes beside them show the value.
    for (QComboBox* c : findChildren<QComboBox*>()) {
        c->setCurrentIndex(-1);
        connect(
            c, &QComboBox::activated, c, [c] { c->setCurrentIndex(-1); }, Qt::QueuedConnection);
    }

    // The paper editor is not part of the program yet: its door stays shut.
    if (!WindowRegistry::IsAvailable(kPaperEditor)) m_comManSetup->setToolTip(WindowRegistry::NotAvailableTip);
}

// ---------------------------------------------------------------------------------------------
// Modes

void FrmTianJia::SetQuestionEditorButtons(bool isBrowsing) {
    m_cmdAdd->setEnabled(isBrowsing && m_singleId.isEmpty());
    for (QPushButton* b : {m_cmdEdit, m_cmdDelete, m_cmdClose, m_cmdRefresh}) b->setVisible(isBrowsing);
    m_cmdUpdate->setVisible(!isBrowsing);
    m_cmdCancel->setVisible(!isBrowsing);
    for (QPushButton* b : {m_cmdFirst, m_cmdPrevious, m_cmdNext, m_cmdLast}) b->setEnabled(isBrowsing);
    const bool level = CurrentUser.信誉度 >= 1;
    m_picturePanel->loadButton()->setEnabled(isBrowsing && level);
    m_explanation->picturePanel()->loadButton()->setEnabled(isBrowsing && level);
    // With no question shown there is nothing to edit or delete.
    m_cmdEdit->setEnabled(m_rs.count() > 0);
    m_cmdDelete->setEnabled(m_rs.count() > 0);
    applyLocks();
}

void FrmTianJia::applyLocks() {
    const bool typing = !browsing() && CurrentUser.信誉度 >= 1;
    m_formatPanel->setEditing(typing);
    for (std::size_t i = 0; i < m_rich.size(); ++i) m_rich[i]->setLocked(!typing || m_ruleLocked[i]);
    m_txt[kOrder]->setReadOnly(!typing);
    for (int k = 1; k <= 5; ++k) m_comboDrop[static_cast<std::size_t>(k)]->setEnabled(typing);
    m_comboSeconds->setEnabled(typing);
    m_comboScore->setEnabled(typing);
    m_comboPrice->setEnabled(typing && CurrentUser.信誉度 >= 8);
    // The picture check box only makes room for a picture: it works while browsing too,
    // where the picture loads are.
    m_checkPic->setEnabled(CurrentUser.信誉度 >= 1);
    const int type = shownType();
    const bool typedKey = type == KvoGeShi::FillIn || type == KvoGeShi::WorkedProblem;
    m_comboDaAn->setEnabled(typing && !typedKey && KvoTiXing::IsKnownType(type));
    m_answer->setReadOnly(!typing || !typedKey);
}

int FrmTianJia::Position() const {
    const int p = m_rs.position();
    return p >= 0 && p < m_rs.count() ? p + 1 : 0;
}

int FrmTianJia::shownType() const { return KvoJiaMiStr::LeadingWholeNumber(m_record.性质.trimmed()); }

bool FrmTianJia::refuseOthersQuestion() {
    if (KvoLocal::CanEditRecord(db::Value(m_record.用户号))) return false;
    Prompts::message(kNotYours, kNotYoursTitle);
    return true;
}

void FrmTianJia::updateCount() { m_labJiLu->setText(QString::number(m_rs.count())); }

void FrmTianJia::showPosition() {
    if (Position() > 0) m_textJiLu->setText(QString::number(Position()));
}

void FrmTianJia::cmdEdit_Click() {
    if (refuseOthersQuestion()) return;
    m_isEditing = true;
    SetQuestionEditorButtons(false);
    m_rich[0]->setFocus(Qt::OtherFocusReason);
}

void FrmTianJia::cmdCancel_Click() {
    m_txt[kId]->setEnabled(false);
    m_isEditing = false;
    m_isAdding = false;
    SetQuestionEditorButtons(true);
    // The unsaved question is dropped: the window shows the stored one again.
    if (m_returnBookmark > 0) {
        if (!m_rs.moveTo(m_returnBookmark - 1)) m_rs.moveLast();
    } else {
        m_rs.moveFirst();
    }
    ShowQuestionRecord();
}

// ---------------------------------------------------------------------------------------------
// Navigation

void FrmTianJia::cmdFirst_Click() {
    m_rs.moveFirst();
    m_isAdding = false;
    ShowQuestionRecord();
}

void FrmTianJia::cmdLast_Click() {
    m_rs.moveLast();
    m_isAdding = false;
    ShowQuestionRecord();
}

void FrmTianJia::cmdNext_Click() {
    if (!m_rs.eof()) m_rs.moveNext();
    if (m_rs.count() > 0 && m_rs.eof()) {
        WindowServices::Beep();
        m_rs.moveLast();
    }
    ShowQuestionRecord();
    m_isAdding = false;
}

void FrmTianJia::cmdPrevious_Click() {
    if (!m_rs.bof()) m_rs.movePrevious();
    if (m_rs.count() > 0 && m_rs.bof()) {
        WindowServices::Beep();
        m_rs.moveFirst();
    }
    m_isAdding = false;
    ShowQuestionRecord();
}

void FrmTianJia::cmdRefresh_Click() {
    // The count is that of the rows the window holds now, so Go never passes the last one.
    const int count = m_rs.count();
    const QString typed = m_textJiLu->text().trimmed();
    if (IsBlank(typed)) {
        m_textJiLu->setText(QStringLiteral("1"));
    } else {
        const int n = std::clamp(KvoJiaMiStr::LeadingWholeNumber(typed), 1, std::max(1, count));
        m_textJiLu->setText(QString::number(count > 0 ? n : 0));
        if (count > 0) {
            m_rs.moveFirst();
            m_rs.moveTo(n - 1);
            ShowQuestionRecord();
        }
    }
    m_isAdding = false;
}

// ---------------------------------------------------------------------------------------------
// Showing a question

void FrmTianJia::fillControls(const QuestionRecord& q) {
    const std::pair<int, QString> fields[] = {
        {kOwner, q.用户号},
        {kFace, QString::number(q.表情号)},
        {kLevel, QString::number(q.信誉度)},
        {kPublished, dateText(q.发表日期)},
        {kModified, dateText(q.修改日期)},
        {kId, q.发表号},
        {kOrder, QString::number(q.排序)},
        {kPaper, q.试卷号},
        {kRelated, q.近关联},
        {kUploads, QString::number(q.上传数)},
        {kDownloads, QString::number(q.下载数)},
        {kSeconds, QString::number(q.答题秒数)},
        {kEdits, QString::number(q.修改数)},
        {kAnswers, QString::number(q.答题数)},
        {kRightAnswers, QString::number(q.答对数)},
        {kScore, QString::number(q.得分数, 'g', 15)},
        {kReporter, q.报错人},
        {kReport, q.报错信息},
        {kReviewer, q.审核员},
        {kReviewDate, dateText(q.审核日期)},
        {kCoins, QString::number(q.虚拟金)},
        {kPricer, q.评金员},
    };
    for (const auto& [box, text] : fields) WindowServices::ShowText(m_txt[box], text);
    m_picturePanel->showFormat(q.图片);
    WindowServices::ShowText(m_answer, q.答案.trimmed());
    m_sheet->setTexts(q);
    m_explanation->showRecord(q);
    ShowQuestionClassNames(q);
}

QuestionRecord FrmTianJia::readRecord() const {
    // What the window only shows (owner, dates, number, paper, counters, picture formats) and the
    // codes the pickers set come from the shown record; every value the user types or picks into
    // a box comes from its control. The codes are saved trimmed.
    QuestionRecord q = m_record;
    for (int k = 1; k <= 5; ++k) codeOf(q, k) = codeOf(q, k).trimmed();
    if (const auto order = typedWholeNumber(m_txt.at(kOrder)->text()))
        q.排序 = static_cast<int>(std::clamp<long long>(*order, 0, 999999));
    if (const auto seconds = typedWholeNumber(m_txt.at(kSeconds)->text()))
        q.答题秒数 = static_cast<int>(std::clamp<long long>(*seconds, INT_MIN, INT_MAX));
    q.得分数 = m_txt.at(kScore)->text().toDouble();
    q.虚拟金 = m_txt.at(kCoins)->text().toInt();
    q.答案 = m_answer->text().trimmed();
    // A box without any text is stored empty, not as a document with nothing in it.
    q.问题 = m_rich[0]->StoredRTF();
    for (int i = 0; i < 5; ++i) q.choice(i) = m_rich[static_cast<std::size_t>(i + 1)]->StoredRTF();
    m_explanation->writeRecord(q);
    // The plain text of all texts, without blanks and line breaks, at most 250 characters.
    QString plain;
    for (const RichTextBox* box : m_rich) plain += box->Text();
    plain.remove(QChar(0x3000)).remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    q.问TXT = plain.left(250);
    return q;
}

void FrmTianJia::ShowQuestionRecord() {
    // 1. The explanation panel goes first. The boxes and letters are shown or hidden by the
    // layout of step 3, which sets each of them: hiding them here would only make the window
    // paint the unchanged ones again.
    m_explanation->hide();

    // 2. The row, read without its picture bytes.
    int type = 0;
    bool hasPicture = false;
    const db::Value key = m_rs.key();
    QuestionRecord q;
    if (m_rs.count() > 0 && !key.isNull()) {
        QString error;
        if (!KvoQuestionStore::Load(m_db, key.toString(), q, &error)) {
            Prompts::message(FailureText::Explain(kReadFailed, error));
            q = QuestionRecord{};
        }
    }
    m_record = q;
    if (!q.发表号.isEmpty()) {
        type = KvoJiaMiStr::LeadingWholeNumber(q.性质);
        hasPicture = !KvoJiaMiStr::IsBlank(q.图片);
    }
    // The picture decodes on the thread pool while the texts and the layout are set and the
    // window is painted.
    m_sheet->preparePicture(q);

    // 3. The layout before the texts, the boxes emptied first, so that each text is laid out
    // once, at the width it is shown with.
    for (RichTextBox* box : m_rich) box->clearBeforeLoad();
    ApplyQuestionEditorLayout(type, hasPicture);
    fillControls(q);
    showPosition();

    // 4. The question picture: the sheet shows it when the question has one and the layout a place.
    m_sheet->showPicture(q);

    // 5-6. The explanation picture, and whether there is an explanation at all.
    showAnswerPicture();
    const bool explained = KvoTextRTF::StripWhitespace(m_rich[6]->Text()) > QString(QChar(8)) || !m_pic2->isHidden();
    m_butShowAnswer->setVisible(explained);
    m_commXianShi->setText(explained ? QStringLiteral("编辑解答") : QStringLiteral("添加解答"));
    QPalette pal = m_commXianShi->palette();
    pal.setColor(QPalette::Button, explained ? QColor(192, 255, 192) : QColor(0, 192, 192));
    m_commXianShi->setPalette(pal);

    // 7-8. The check box follows the picture; its own rule (normal size, caption, the type
    // rules) and the type rules of the record are the same steps, run once here.
    if (m_checkPic->isChecked() != hasPicture) {
        const QSignalBlocker quiet(m_checkPic);
        m_checkPic->setChecked(hasPicture);
        m_pic1->PvnBegin();
    }
    m_checkPic->setText(hasPicture ? QStringLiteral("插入图片") : QStringLiteral("不用图片"));
    // The layout of step 3 stands unless the rules read another type or picture flag.
    ApplyQuestionTypeRules(std::pair{type, hasPicture});

    // 9. Rights: from level 1 the editing controls are there (they take input while editing).
    // The picture loads and the lists take their state from SetQuestionEditorButtons and its
    // locks at the end, the paper editor's door from its availability too: each control is set
    // once, so that none is enabled and disabled again (and painted twice) on every move.
    const bool level = CurrentUser.信誉度 >= 1;
    m_picturePanel->setFormatEnabled(level);
    m_explanation->picturePanel()->setFormatEnabled(level);
    m_txt[kOrder]->setEnabled(level);
    for (RichTextBox* box : m_rich) box->setEnabled(level);
    m_comboScore->setVisible(level);
    m_comboSeconds->setVisible(level);
    m_comManSetup->setEnabled(level && WindowRegistry::IsAvailable(kPaperEditor));
    SetQuestionEditorButtons(browsing());
}

void FrmTianJia::showAnswerPicture() {
    if (!KvoJiaMiStr::IsBlank(m_record.图片2) && m_sheet->layout().AnswerPicture.Visible &&
        !m_record.发表号.isEmpty()) {
        const QString file = m_sheet->pictureFile(m_record, KvoModImage::AnswerPicture);
        m_pic2->PvnBegin();
        m_pic2->showFile(file);
    } else {
        m_pic2->setVisible(false);
        m_pic2->setPvnPicFile(QString());
    }
}

// ---------------------------------------------------------------------------------------------
// Adding, saving, deleting

void FrmTianJia::cmdAdd_Click() {
    if (!m_cmdUpdate->isHidden()) {
        Prompts::message(QStringLiteral("请脱离编辑状态后，再添加试题！"));
        return;
    }
    if (IsBlank(CurrentUser.试卷号)) {
        Prompts::message(QStringLiteral("添加{试题}前，必须设置{当前试卷}，{试题}必须归属于{试卷}。") +
                             TextConstants::TwoLineBreaks +
                             QStringLiteral("------ 强烈建议您，设置{当前试卷}，之后再添加{试题}！"),
                         QStringLiteral("没有设置{当前试卷}！"));
        return;
    }
    if (!KvoLocal::CanEditRecord(db::Value(CurrentPaper.用户号))) {
        Prompts::message(kNotYours, kNotYoursTitle);
        return;
    }
    const QString id = KvoLieBiao5ID::NewQuestionNumber(m_db, CurrentUser.用户号, CurrentUser.试卷号);
    if (id.isEmpty()) return;
    if (KvoLocal::RowExists(KvoQuestionStore::Table(), QStringLiteral("发表号"), id)) {
        Prompts::message(QStringLiteral("在一套试卷中，最多可发表9999道试题！"));
        return;
    }
    if (m_rs.count() == 0) {
        m_txt[kSeconds]->setText(QStringLiteral("90"));
        m_isAdding = true;
        SetQuestionEditorButtons(false);
        SetFirstQuestionDefaults(id);
        ApplyQuestionTypeRules();
    } else {
        m_returnBookmark = Position();
        m_isAdding = true;
        SetQuestionEditorButtons(false);
        SetNextQuestionDefaults(id);
    }
    applyLocks();
    m_rich[0]->setFocus(Qt::OtherFocusReason);
}

namespace {
// What every new question starts with: its owner and level, today's dates, its number and
// paper, no review.
QuestionRecord newQuestion(const QString& id, int order) {
    QuestionRecord q;
    q.用户号 = CurrentUser.用户号;
    q.表情号 = 100;
    q.信誉度 = std::min(CurrentUser.信誉度, 6);
    q.发表日期 = q.修改日期 = Clock::today();
    q.发表号 = id;
    q.排序 = order;
    q.试卷号 = CurrentUser.试卷号;
    q.审核日期 = KvoMain::DateNotSet();
    return q;
}
}  // namespace

// The boxes of a new row; the pictures hidden, the value lists by the user's level.
void FrmTianJia::showNewQuestion(const QuestionRecord& q) {
    m_record = q;
    fillControls(q);
    m_rich[0]->setText(kNewQuestionText);
    m_sheet->hidePicture();
    m_pic2->setVisible(false);
    m_pic2->setPvnPicFile(QString());
    const bool level = CurrentUser.信誉度 >= 1;
    m_comboScore->setVisible(level);
    m_comboSeconds->setVisible(level);
}

bool FrmTianJia::SetFirstQuestionDefaults(const QString& id) {
    QuestionRecord q = newQuestion(id, 10);
    q.位置 = CurrentPaper.位置;
    q.阶段 = CurrentPaper.阶段;
    q.类别 = CurrentPaper.类别;
    q.性质 = CurrentPaper.性质;
    q.难度 = CurrentPaper.难度;
    q.答题秒数 = 90;
    const int type = KvoJiaMiStr::LeadingWholeNumber(q.性质);
    const bool known = KvoTiXing::IsKnownType(type);
    if (known) q.得分数 = KvoGeShi::DefaultScores[static_cast<std::size_t>(type)];
    showNewQuestion(q);
    return known;
}

bool FrmTianJia::SetNextQuestionDefaults(const QString& id) {
    // The shown question's codes, seconds and score stay; its choices A to D stay as plain text.
    QStringList keptChoices;
    for (int i = 1; i <= 4; ++i) keptChoices << m_rich[static_cast<std::size_t>(i)]->Text();
    const int order = KvoJiaMiStr::LeadingWholeNumber(m_textJiLu->text());

    const QuestionRecord shown = readRecord();
    QuestionRecord q = newQuestion(id, 10 * order);
    for (int k = 1; k <= 5; ++k) codeOf(q, k) = codeOf(shown, k);
    q.答题秒数 = shown.答题秒数;
    q.得分数 = shown.得分数;
    showNewQuestion(q);
    for (int i = 1; i <= 4; ++i) m_rich[static_cast<std::size_t>(i)]->setText(keptChoices[i - 1]);
    return true;
}

void FrmTianJia::cmdUpdate_Click() {
    if (CurrentUser.信誉度 == 0) {
        Prompts::message(QStringLiteral("由于你的{信誉度}等级较低，不能修改当前记录！"));
        return;
    }
    if (m_record.试卷号 < QStringLiteral(" ")) {
        Prompts::message(
            QStringLiteral("输入试题前，强烈建议设置【当前试卷号】，这是重要的归属参数。输入试题后将无法修改此参数。"),
            QStringLiteral("设置【当前试卷】"));
        return;
    }
    if (refuseOthersQuestion()) return;
    if (KvoTextRTF::IsEmptyText(m_rich[0]->Text())) {
        Prompts::message(QStringLiteral("必须输入问题的相关内容！"));
        return;
    }
    // 5. Choices C to E and the explanation holding only blanks are stored empty.
    for (std::size_t i : {3u, 4u, 5u, 6u})
        if (KvoTextRTF::IsEmptyText(m_rich[i]->Text())) m_rich[i]->setText(QString());
    m_txt[kId]->setEnabled(false);

    // 7. The order is typed: it must be a number.
    if (!typedWholeNumber(m_txt.at(kOrder)->text())) {
        Prompts::message(QStringLiteral("类型不匹配：排序必须是数字。"));
        return;
    }
    // 10. The key in the form its type stores.
    m_answer->setText(KvoTiXing::SavedKey(shownType(), m_answer->text()));

    // 8-9, 12-13. The question as the controls give it (the order within its range, the plain
    // text), the seconds within theirs and today's date; the boxes show what is stored.
    QuestionRecord q = readRecord();
    q.答题秒数 = std::clamp(q.答题秒数, 5, 210);
    q.修改日期 = Clock::today();
    m_txt[kOrder]->setText(QString::number(q.排序));
    m_txt[kSeconds]->setText(QString::number(q.答题秒数));
    m_txt[kModified]->setText(dateText(q.修改日期));
    QString error;
    const bool saved = m_isAdding ? KvoQuestionStore::Insert(m_db, q, &error) : KvoQuestionStore::Save(m_db, q, &error);
    if (!saved) {
        Prompts::message(FailureText::Explain(kStoreFailed, error));
        return;
    }
    m_record = q;
    const bool added = m_isAdding;
    m_isEditing = false;
    m_isAdding = false;
    afterSave(q.发表号, added);
    SetQuestionEditorButtons(true);
}

void FrmTianJia::afterSave(const QString& id, bool added) {
    // The cursor is read again and stands on the saved question, wherever its order put it.
    if (added && !m_singleId.isEmpty()) {
        reopenOn(id);
    } else if (m_rs.requery()) {
        m_rs.moveFirst();
        if (!m_rs.find(QStringLiteral("发表号"), db::Value(id))) m_rs.moveLast();
    }
    if (added) updateCount();
    ShowQuestionRecord();
}

void FrmTianJia::reopenOn(const QString& id) {
    // The one-question scope follows the question just saved.
    m_singleId = id;
    db::RecordsetQuery plan;
    plan.table = KvoQuestionStore::Table();
    plan.keyColumn = QStringLiteral("发表号");
    plan.columns = QStringLiteral("发表号");
    plan.where = QStringLiteral("发表号 = ?");
    plan.params = {id};
    m_rs.open(m_db, plan, db::Recordset::Lock::ReadOnly);
    m_rs.moveFirst();
}

void FrmTianJia::cmdDelete_Click() {
    if (refuseOthersQuestion()) return;
    const bool sure =
        Prompts::askYesNo(QStringLiteral("真的要删除这道试题吗？---删除后将无法恢复！"),
                          QStringLiteral("请谨慎操作")) &&
        Prompts::askYesNo(QStringLiteral("再次确认删除这道试题吗？---删除后将无法恢复！"), QStringLiteral("确认操作"));
    if (sure) {
        const int at = m_rs.position();
        m_deletedFromPaper = m_record.试卷号;
        QString error;
        if (!KvoQuestionStore::Remove(m_db, m_record.发表号, &error)) {
            Prompts::message(FailureText::Explain(kDeleteFailed, error));
        } else {
            // The next question takes its place; after the last, the one before; none: an
            // empty view. The count and Go follow the rows left.
            m_rs.requery();
            if (!m_rs.moveTo(std::max(0, at))) m_rs.moveLast();
            updateCount();
            ShowQuestionRecord();
        }
    }
    m_isAdding = false;
}

// ---------------------------------------------------------------------------------------------
// Classification, type rules, answer keys, layout

void FrmTianJia::FillQuestionClassLists() {
    for (int k = 1; k <= 5; ++k) {
        QComboBox* picker = m_comboDrop[static_cast<std::size_t>(k)];
        picker->clear();
        if (k == 1) picker->addItem(QString());
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
        for (int i = 0; i < list.count && i < list.名称.size(); ++i) picker->addItem(list.名称.at(i));
        picker->setCurrentIndex(-1);
    }
}

void FrmTianJia::ShowQuestionClassNames(const QuestionRecord& q) {
    for (int k = 1; k <= 5; ++k) {
        const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
        const int index = KvoLieBiao5ID::IndexOfListCode(list, codeOf(q, k).trimmed());
        QLineEdit* name = m_textDrop[static_cast<std::size_t>(k)];
        WindowServices::ShowText(name, index >= 0 && index < list.名称.size() ? list.名称.at(index) : QString(), true);
    }
}

void FrmTianJia::StoreQuestionCode(int k, const QString& name) {
    const KvoMain::ClassificationList& list = KvoMain::ClassificationListOf(k);
    m_textDrop[static_cast<std::size_t>(k)]->setText(name);
    m_textDrop[static_cast<std::size_t>(k)]->setCursorPosition(0);
    const int index = KvoLieBiao5ID::IndexOfListName(list, name);
    // The code goes into the shown record, from which the save reads it.
    codeOf(m_record, k) = index >= 0 && index < list.编号.size() ? list.编号.at(index) : QString();
    if (k == 4) {
        m_typeChanged = true;
        ApplyQuestionTypeRules();
        m_typeChanged = false;
    }
}

void FrmTianJia::ApplyQuestionTypeRules(std::optional<std::pair<int, bool>> laidOut) {
    // 1-3. The picture flag, the frame of the picture load, the layout.
    const bool flag = m_record.图片 > QStringLiteral("  ") || m_checkPic->isChecked();
    m_picturePanel->setVisible(flag);
    const int type = shownType();
    if (laidOut != std::pair{type, flag}) ApplyQuestionEditorLayout(type, flag);
    // 4.
    FillAnswerCombo(type);
    // 5. Each picture control is shown exactly when its format is stored.
    if (!KvoJiaMiStr::IsBlank(m_record.图片)) {
        m_pic1->PvnBegin();
        m_pic1->show();
        m_pic1->raise();
    } else {
        m_pic1->hide();
    }
    if (!KvoJiaMiStr::IsBlank(m_record.图片2)) {
        m_pic2->PvnBegin();
        m_pic2->show();
        m_pic2->raise();
    } else {
        m_pic2->hide();
    }
    // 6. Choice presets and locks.
    const QString code8(QChar(8));
    const auto rules = KvoTiXing::ChoiceRules(type, m_isAdding || m_typeChanged, m_rich[1]->Text() <= code8,
                                              m_rich[2]->Text() <= code8);
    for (int i = 0; i < 5; ++i) {
        RichTextBox* box = m_rich[static_cast<std::size_t>(i + 1)];
        bool& locked = m_ruleLocked[static_cast<std::size_t>(i + 1)];
        const KvoTiXing::ChoiceRule& rule = rules[static_cast<std::size_t>(i)];
        switch (rule.action) {
        case KvoTiXing::ChoiceAction::Keep: break;
        case KvoTiXing::ChoiceAction::Editable: locked = false; break;
        case KvoTiXing::ChoiceAction::Empty: box->setText(QString()); break;
        case KvoTiXing::ChoiceAction::EmptyLocked:
            box->setText(QString());
            locked = true;
            break;
        case KvoTiXing::ChoiceAction::SetEditable:
            box->setText(rule.text);
            locked = false;
            break;
        }
    }
    if (type == KvoGeShi::Knowledge) m_answer->setText(QStringLiteral("E"));
    // 7. A type just picked brings its default score.
    if (m_typeChanged) m_txt[kScore]->setText(KvoTiXing::DefaultScoreText(type));
    applyLocks();
}

void FrmTianJia::FillAnswerCombo(int type) {
    // The list depends only on the type: it is filled again only when the type changes.
    if (type != m_answerListType) {
        m_comboDaAn->clear();
        if (KvoTiXing::IsKnownType(type)) m_comboDaAn->addItems(KvoTiXing::AnswerList(type));
        m_answerListType = type;
    }
    if (!KvoTiXing::IsKnownType(type)) return;
    m_comboDaAn->setCurrentIndex(-1);
    const QString shown = KvoTiXing::ShownKey(type, m_answer->text());
    if (shown != m_answer->text()) m_answer->setText(shown);
}

void FrmTianJia::ApplyQuestionEditorLayout(int type, bool hasPicture) {
    // 1-4. The question, the choices, their letters and the question picture: the sheet.
    m_sheet->applyLayout(type, hasPicture);
    m_pic1->setPvnWidth9(1020);
    m_pic1->setPvnHeight9(690);
    // 5-6. The explanation panel and its picture.
    m_explanation->layOut();
}

void FrmTianJia::checkPicChanged() {
    m_pic1->PvnBegin();
    m_checkPic->setText(m_checkPic->isChecked() ? QStringLiteral("插入图片") : QStringLiteral("不用图片"));
    ApplyQuestionTypeRules();
}

// ---------------------------------------------------------------------------------------------
// Pictures

void FrmTianJia::LoadPicture(int slot) {
    const bool answer = slot == KvoModImage::AnswerPicture;
    const QString id = m_record.发表号;
    if (id.isEmpty()) {
        Prompts::message(QStringLiteral("试题的发表ID号不能为空！请修改ID号！"));
        return;
    }
    if (refuseOthersQuestion()) return;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QString path = Prompts::openFile(QStringLiteral("请选择 .gif 或 .jpg 格式的图片"), folder,
                                           QStringLiteral("图片文件( .jpg .swf .png .gif) (*.jpg *.swf *.png *.gif)"));
    if (path.isEmpty() || !QFileInfo(path).isFile()) return;
    if (QFileInfo(path).size() > kMaxLoadBytes) {
        Prompts::message(QStringLiteral("图片文件不要大于500K，宽高比最好4:3附近，宽度像素最好在1600点以下。"),
                         QStringLiteral("图片说明"));
        return;
    }
    const QString format = detectedFormat(path);
    if (!isLoadableFormat(format)) {
        Prompts::message(answer ? QStringLiteral("文件类型有误，系统仅可上传 .gif .jpg .png .swf 型图型文件！")
                                : QStringLiteral("文件类型有误，系统仅可上传 .jpg .gif .png .swf 型图型文件！"),
                         QStringLiteral("文件类型有误？"));
        return;
    }
    const QString refused = QStringLiteral("无法将当前图片文件存入数据库！或你取消了存储操作？");
    QString error;
    if (!KvoQuestionStore::Exists(m_db, id, &error)) {
        // A question that cannot be looked up says why; a missing one says so.
        if (!error.isEmpty()) {
            Prompts::message(FailureText::Explain(refused, error));
            return;
        }
        Prompts::message(QStringLiteral("数据库中没有 [") + id +
                         QStringLiteral("] 当前ID记录？必须先添加并保存记录，之后再保存图片数据！"));
        Prompts::message(refused);
        return;
    }
    // The format and the bytes are written together; a refused file or a failed write leaves
    // the stored picture as it was.
    QByteArray bytes;
    if (!KvoModImage::ReadFileBytes(path, bytes) ||
        !KvoQuestionStore::SavePicture(m_db, id, slot, format, bytes, &error)) {
        Prompts::message(FailureText::Explain(refused, error));
        return;
    }
    // The picture is stored already: the record and its panel follow the store.
    (answer ? m_record.图片2 : m_record.图片) = format;
    pictureFrame(slot)->showFormat(format);
    KvoPicGif* pic = answer ? m_pic2 : m_pic1;
    const QString file = m_sheet->pictureFile(m_record, slot);
    pic->PvnBegin();
    pic->showFile(file);
}

void FrmTianJia::ClearPicture(int slot) {
    const bool answer = slot == KvoModImage::AnswerPicture;
    if (IsBlank(answer ? m_record.图片2 : m_record.图片)) return;
    if (!Prompts::askYesNo(QStringLiteral("确实要清空数据库中的当前图片吗？ ") + TextConstants::TwoLineBreaks +
                           QStringLiteral("  是 -- 清空图片；否 -- 不清空！"))) {
        return;
    }
    QString error;
    if (!KvoQuestionStore::ClearPicture(m_db, m_record.发表号, slot, &error)) {
        Prompts::message(FailureText::Explain(kClearPictureFailed, error));
        return;
    }
    (answer ? m_record.图片2 : m_record.图片).clear();
    pictureFrame(slot)->showFormat(QString());
    KvoPicGif* pic = answer ? m_pic2 : m_pic1;
    pic->hide();
}

PicturePanel* FrmTianJia::pictureFrame(int slot) const {
    return slot == KvoModImage::AnswerPicture ? m_explanation->picturePanel() : m_picturePanel;
}

void FrmTianJia::placeAnswerPicture() {
    m_explanation->placePicture();
    if (!m_cmdNext->isHidden() && m_cmdNext->isEnabled()) m_cmdNext->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// The explanation panel and the hand-over

void FrmTianJia::toggleExplanation() {
    m_pic1->PvnBegin();
    if (!m_explanation->isHidden()) {
        m_explanation->conceal();
        m_commXianShi->setText(QStringLiteral("重 现 解 答"));
    } else {
        m_explanation->reveal();
        m_commXianShi->setText(QStringLiteral("隐 藏 解 答"));
    }
}

void FrmTianJia::showExplanation() {
    m_pic1->PvnBegin();
    m_commXianShi->setText(QStringLiteral("隐 藏 解 答"));
    m_explanation->reveal();
}

void FrmTianJia::hideExplanation() {
    m_explanation->conceal();
    m_commXianShi->setText(QStringLiteral("重 现 解 答"));
}

void FrmTianJia::handOverToPaperEditor() {
    if (!WindowRegistry::IsAvailable(kPaperEditor)) return;
    KvoMain::OpenMode.clear();
    KvoMain::EditPaperId = m_record.试卷号.trimmed();
    m_handOver = true;
    done(QDialog::Accepted);
}

// The formatting panel beside the texts: it acts on the rich-text box left last, or on the
// question box after one of the plain field boxes.
void FrmTianJia::buildFormatPanel() {
    m_formatPanel = new RichFormatPanel(this);
    WindowServices::Place(m_formatPanel, 15368, 720, 3120, 4155);
    for (RichTextBox* box : m_rich) m_formatPanel->addTarget(box);
    for (const auto& [index, box] : m_txt) m_formatPanel->addFieldBox(box);
    for (PicturePanel* panel : {m_picturePanel, m_explanation->picturePanel()})
        m_formatPanel->addFieldBox(panel->formatBox());
    m_formatPanel->show();
    // The counters stand in the navigation bar, over its background.
    for (int i : {kUploads, kDownloads, kEdits, kAnswers, kRightAnswers}) m_txt[i]->raise();
    for (const char* name : {"Label修改数", "Label答题数", "Label答对数", "Label上传数", "Label下载数"})
        if (QWidget* label = findChild<QWidget*>(QString::fromUtf8(name))) label->raise();
}

// ---------------------------------------------------------------------------------------------
// Keys and clicks

bool FrmTianJia::onKeyDown(QKeyEvent* event) {
    if (m_closed || m_isEditing || m_isAdding) return false;
    m_sheet->handleViewerKey(event,
                             {m_explanation, m_pic2, [this] { cmdFirst_Click(); }, [this] { cmdPrevious_Click(); },
                              [this] { cmdNext_Click(); }, [this] { cmdLast_Click(); }});
    return false;
}

void FrmTianJia::keyPressEvent(QKeyEvent* event) {
    // Esc belongs to the key map (the picture and the panel), never closes the window.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmTianJia::RestoreEditorFocus() {
    if (!m_cmdNext->isHidden() && m_cmdNext->isEnabled()) m_cmdNext->setFocus(Qt::OtherFocusReason);
    if (!m_pic1->isHidden()) m_pic1->PvnBegin();
    if (!m_pic2->isHidden()) m_pic2->PvnBegin();
}

void FrmTianJia::mousePressEvent(QMouseEvent* event) {
    RestoreEditorFocus();
    if (!m_rich[0]->isHidden()) m_rich[0]->setFocus(Qt::OtherFocusReason);
    QDialog::mousePressEvent(event);
}

bool FrmTianJia::eventFilter(QObject* watched, QEvent* event) {
    if (!WindowServices::IsLeftClick(event)) return QDialog::eventFilter(watched, event);
    if (watched == m_picButtons) {
        RestoreEditorFocus();
        if (!m_rich[0]->isHidden()) m_rich[0]->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // Any caption of a question the user may not change says so (the pictures' panels clear
    // their picture after the same check).
    for (const auto& [index, label] : m_lbl) {
        if (watched != label) continue;
        refuseOthersQuestion();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
