#include "study/FrmKuanPing.h"

#include "core/FailureText.h"
#include "core/Clock.h"
#include "core/KvoAnswerRules.h"
#include "core/KvoGeShi.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLieBiao5ID.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoModImage.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoTextRTF.h"
#include "core/Prompts.h"
#include "layout/KvoSetWeiZhi.h"
#include "study/KvoKuanPing.h"
#include "widgets/KvoPicGif.h"
#include "widgets/QuestionSheet.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>

using KvoSetWeiZhi::TwipsToPixels;

using WindowServices::MakeButton;
using WindowServices::MakeLabel;

namespace {

// Holds the competition countdown while a message waits for the learner: time spent reading
// a message is not time spent on the question, and no answer is recorded behind it.
class CountdownHold {
public:
    explicit CountdownHold(QTimer* timer) : m_timer(timer), m_wasRunning(timer && timer->isActive()) {
        if (m_timer) m_timer->stop();
    }
    ~CountdownHold() {
        if (m_timer && m_wasRunning) m_timer->start();
    }
    Q_DISABLE_COPY(CountdownHold)

private:
    QPointer<QTimer> m_timer;
    bool m_wasRunning;
};

constexpr int kTwips = KvoSetWeiZhi::TwipsPerPixel;
// The part of the design height that the window's caption takes; the rest is the client area
// that the layout tables fill.
constexpr int kCaptionTwips = 450;

const QString kEndOfBankText = QStringLiteral("已经到达了数据库尾部！将自动跳转到第一题。");
const QString kRightCaption = QStringLiteral("你真棒！ =>  下一题");
const QString kWrongCaption = QStringLiteral("回答错误！ ==>  下一题");
const QString kEditTip = QStringLiteral("跳转 -- 修改此试题，等效于 F10 键。");  // as the table gives it
const QString kEditorName = WindowName::FrmTianJia;

using WindowServices::ControlRow;
using WindowServices::Move;
using WindowServices::SetTop;

// lblLabels(n) by what each shows: the row's values, the names of its five codes and the
// position.
enum Label : std::size_t {
    kOwner = 0,
    kFace = 1,
    kLevel = 2,
    kPositionName = 3,
    kStageName = 4,
    kCategoryName = 5,
    kTypeName = 6,
    kDifficultyName = 7,
    kOrder = 8,
    kId = 9,
    kPaper = 10,
    kNumber = 11,
    kRightAnswers = 12,
    kAnswers = 13,
    kScore = 14,
    kPicture = 17,
    kKey = 18,
    kPicture2 = 20,
    kCoins = 21,
};
int twipsOf(int pixels) { return pixels * kTwips; }

QString textOf(const db::Row& row, const char* column) { return row.value(QString::fromUtf8(column)).toString(); }

QFont songFont(double points, bool bold = false) { return QuestionSheet::SongFont(points, bold); }

// The pictures of the navigation buttons: a triangle, doubled or with a bar at its tip.
QIcon navigationIcon(bool forward, bool toEnd) {
    QPixmap pm(32, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 170));
    auto triangle = [&p, forward](double x) {
        QPainterPath path;
        if (forward) {
            path.moveTo(x, 4);
            path.lineTo(x + 12, 12);
            path.lineTo(x, 20);
        } else {
            path.moveTo(x + 12, 4);
            path.lineTo(x, 12);
            path.lineTo(x + 12, 20);
        }
        path.closeSubpath();
        p.drawPath(path);
    };
    if (toEnd) {
        triangle(forward ? 8 : 12);
        p.drawRect(forward ? QRectF(21, 4, 3, 16) : QRectF(8, 4, 3, 16));
    } else {
        triangle(forward ? 6 : 14);
        triangle(forward ? 14 : 6);
    }
    return QIcon(pm);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Opening and closing

FrmKuanPing::FrmKuanPing(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(WindowName::FrmKuanPing);
    setFont(songFont(12));
    if (!KvoSetWeiZhi::IsLayoutLevel(KvoSetWeiZhi::CurrentLayoutLevel())) {
        const QSize screen = WindowServices::ScreenSizeTwips();
        KvoSetWeiZhi::DetectLayoutLevel(screen.isValid() ? std::optional<std::int32_t>(screen.width()) : std::nullopt,
                                        screen.isValid() ? std::optional<std::int32_t>(screen.height()) : std::nullopt);
    }
    buildControls();
    m_keyPreview = new WindowServices::KeyPreview(this, [this](QKeyEvent* e) { return onKeyDown(e); });

    // 1-4: size, countdown label, caption, animations.
    setFixedSize(TwipsToPixels(KvoSetWeiZhi::DesignWidth()),
                 TwipsToPixels(KvoSetWeiZhi::DesignHeight() - kCaptionTwips));
    m_labJiShi->setVisible(KvoSetWeiZhi::CurrentLayoutLevel() == KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    setWindowTitle(KvoMain::StudyTitle);
    m_okAnimationPath = KvoMain::QuestionPictureFolder + QStringLiteral("PvnOk.gif");
    m_errorAnimationPath = KvoMain::QuestionPictureFolder + QStringLiteral("PvnErr.gif");

    // 5-8: the cursor, the count, the first question.
    if (!openStudy()) return;
    ShowStudyQuestion();
    // 9: the window's background shows through the question, choice and solution texts.
    for (RichTextBox* box : m_rich) WindowServices::MakeWindowTransparent(box);
}

FrmKuanPing::~FrmKuanPing() { closeStudy(); }

void FrmKuanPing::Run(QWidget* parent) {
    bool handOver = false;
    {
        FrmKuanPing view(parent);
        if (!view.IsOpen()) return;
        view.exec();
        handOver = view.HandOverRequested();
    }
    // The view is gone before the editor opens on the question it handed over.
    if (handOver) WindowRegistry::Open(kEditorName, parent);
}

bool FrmKuanPing::openStudy() {
    WindowServices::HourglassGuard hourglass;
    const KvoStudyRange::Cursor::Plan plan = KvoKuanPing::StudyCursorPlan(KvoMain::StudyQuery);
    // The count the home window has just taken serves once.
    KvoMain::StudyQuery.rows = -1;
    if (!m_rs.open(plan)) {
        m_rs.close();
        hourglass.restore();
        Prompts::message(QStringLiteral("无法读取本地数据库的内容！请检查数据库！"), QStringLiteral("数据库错误："),
                         Prompts::Icon::Critical);
        return false;
    }
    if (m_rs.count() == 0) {
        m_rs.close();
        hourglass.restore();
        Prompts::message(QStringLiteral("按你当前设定的选择条件，本地数据库中无对应记录，请重新设置你的选择条件！"));
        return false;
    }
    m_labJiLu->setText(QStringLiteral("/") + QString::number(m_rs.count()));
    m_rs.moveFirst();
    showPosition();
    return true;
}

void FrmKuanPing::closeStudy() {
    if (m_closed) return;
    m_closed = true;
    if (m_timerMiao) m_timerMiao->stop();
    m_rs.close();
    unsetCursor();
}

void FrmKuanPing::done(int result) {
    closeStudy();
    QDialog::done(result);
}

// ---------------------------------------------------------------------------------------------
// Controls: the window's tables, then the builder that reads them. The layout of each question
// places the controls of the window itself; the tables give their sizes. Places inside the
// solution frame are its own.

namespace {

constexpr ControlRow kNumberButton = {"dcButNum", "0000", "顺序号 -- 点此可显示下一题"};
constexpr ControlRow kPositionBox = {"TextJiLu", nullptr, "当前位置", {0, 0, 960, 390}};
constexpr ControlRow kCountLabel = {"LabJiLu", "/0000", "总题数 -- 跳转到下一题", {0, 0, 1320, 360}};
constexpr ControlRow kCountdown = {"LabJiShi", "秒数", "竞赛用计时秒数，点击可暂停", {0, 0, 1680, 450}, {14, true}};

// The solution frame's hints on zooming a picture.
constexpr ControlRow kHints[] = {
    {"LabelGaoZhi(0)", "如何缩放图片： （支持动画）", nullptr, {4800, 960, 5280, 540}, {10.5, true}},
    {"LabelGaoZhi(1)",
     "1、图片的右上角有加号按钮时，点击加号，可最大化图片。　",
     nullptr,
     {4800, 1560, 5280, 540},
     {9}},
    {"LabelGaoZhi(2)",
     "2、静态图片，多次点击加号，可显微放大，鼠标可拖动视野位置。",
     nullptr,
     {4800, 2160, 5280, 540},
     {9}},
    {"LabelGaoZhi(3)", "3、图片右上角的减号按钮，可缩小图片至默认位置。", nullptr, {4800, 2760, 5280, 540}, {9}},
};

// The solution frame's heading rows: the position, the names of three codes and, in grey, the
// values only an administrator sees.
constexpr ControlRow kPositionFirst = {"LabelDi", "第", nullptr, {240, 300, 300, 270}, {10.5, true}};
constexpr ControlRow kPositionLast = {"LabelTi", "题", nullptr, {1380, 300, 300, 270}, {10.5, true}};
constexpr ControlRow kPosition = {"lblLabels(11)", nullptr, "顺序号", {540, 300, 840, 270}, {10.5, true}};
struct HeadingRow {
    Label label;
    ControlRow entry;
    bool grey;
};
constexpr HeadingRow kHeadings[] = {
    {kPositionName, {"lblLabels(3)", nullptr, nullptr, {1920, 330, 2400, 255}, {9}}, false},
    {kStageName, {"lblLabels(4)", nullptr, nullptr, {4380, 330, 2400, 255}, {9}}, false},
    {kDifficultyName, {"lblLabels(7)", nullptr, nullptr, {6840, 330, 2400, 255}, {9}}, false},
    {kOwner, {"lblLabels(0)", nullptr, nullptr, {240, 570, 1560, 255}, {9}}, true},
    {kId, {"lblLabels(9)", nullptr, nullptr, {1920, 570, 3840, 255}, {9}}, true},
    {kPaper, {"lblLabels(10)", nullptr, nullptr, {5880, 570, 3960, 255}, {9}}, true},
};
// The key at the bottom of the solution frame.
constexpr ControlRow kKeyCaption = {"LabMyDaAn", "正确答案:", nullptr, {3360, 9060, 1200, 360}, {12}};
constexpr ControlRow kKeyLabel = {"lblLabels(18)", nullptr, "正确答案", {4560, 9060, 2280, 360}, {12, true}};
// lblLabels(n) of the row that are never shown.
constexpr Label kHiddenLabels[] = {kFace, kLevel, kOrder, kPicture, kPicture2, kCoins};

}  // namespace

// The rows that name the window's members and slots.
struct FrmKuanPing::Rows {
    // The moves, each with its picture: a triangle, doubled or with a bar at its tip.
    struct MoveButton {
        WindowServices::ButtonRow<FrmKuanPing> button;
        bool forward, toEnd;
    };
    static constexpr MoveButton kMoves[] = {
        {{&FrmKuanPing::m_cmdFirst, {"cmdFirst", nullptr, "第一题", {0, 0, 960, 450}}, &FrmKuanPing::MoveFirst},
         false,
         true},
        {{&FrmKuanPing::m_cmdPrevious,
          {"cmdPrevious", nullptr, "上一题 PageUp", {0, 0, 960, 450}},
          &FrmKuanPing::MovePrevious},
         false,
         false},
        {{&FrmKuanPing::m_cmdNext, {"cmdNext", nullptr, "下一题 PageDown", {0, 0, 960, 450}}, &FrmKuanPing::MoveNext},
         true,
         false},
        {{&FrmKuanPing::m_cmdLast, {"cmdLast", nullptr, "最末题", {0, 0, 960, 450}}, &FrmKuanPing::MoveLast},
         true,
         true},
    };

    // The counts, the score and the names of the codes; a click on any of them reaches the
    // window (see eventFilter). A row kept in lblLabels(n) names its label, the others their
    // member.
    struct Shown {
        int label;  // lblLabels(n), or -1
        QLabel* FrmKuanPing::*member;
        ControlRow entry;
        Qt::Alignment alignment;
    };
    static constexpr Shown kCounts[] = {
        {kRightAnswers,
         nullptr,
         {"lblLabels(12)", nullptr, nullptr, {0, 0, 810, 330}},
         Qt::AlignRight | Qt::AlignVCenter},
        {-1, &FrmKuanPing::m_labelXieGang, {"LabelXieGang", "/", nullptr, {0, 0, 240, 330}}, {}},
        {kAnswers, nullptr, {"lblLabels(13)", nullptr, nullptr, {0, 0, 1320, 330}}, {}},
        {-1, &FrmKuanPing::m_labelBenTi, {"LabelBenTi", "本题：", nullptr, {0, 0, 720, 330}}, {}},
        {kScore, nullptr, {"lblLabels(14)", nullptr, nullptr, {0, 0, 720, 330}}, Qt::AlignCenter},
        {-1, &FrmKuanPing::m_labelFenShu, {"LabelFenShu", "分", nullptr, {0, 0, 360, 330}}, {}},
        {kCategoryName, nullptr, {"lblLabels(5)", nullptr, "类别", {0, 0, 2760, 330}}, {}},
        {kTypeName, nullptr, {"lblLabels(6)", nullptr, "题型", {0, 0, 3840, 330}}, {}},
    };

    // The solution's buttons; LayoutSolutionFrame moves them up when there is no picture.
    static constexpr WindowServices::ButtonRow<FrmKuanPing> kSolutionButtons[] = {
        {&FrmKuanPing::m_butEdit,
         {"dcButEdit", "编辑此题", "跳转 -- 修改此试题，等效于 F10 键。", {360, 9000, 1320, 480}, {12}},
         &FrmKuanPing::editQuestion},
        {&FrmKuanPing::m_butClose,
         {"dcButClose", "隐 藏 ", "隐藏后，点击‘问题’或‘选项’可再次显示。", {1800, 9000, 1320, 480}, {12}},
         &FrmKuanPing::hideSolution},
        {&FrmKuanPing::m_butLeft,
         {"dcButLeft", "左 移", "向左移动此信息", {360, 9600, 1320, 480}, {12}},
         &FrmKuanPing::moveSolutionLeft},
        {&FrmKuanPing::m_butRight,
         {"dcButRight", "右 移", "向右移动此信息", {1800, 9600, 1320, 480}, {12}},
         &FrmKuanPing::moveSolutionRight},
        {&FrmKuanPing::m_butNext,
         {"dcButNext", "下 一 题", "转到下一题 PageDown", {6960, 9480, 2880, 600}, {12}},
         &FrmKuanPing::nextFromSolution},
    };
};

QLabel* FrmKuanPing::addClickableLabel(QWidget* parent, const ControlRow& entry) {
    QLabel* l = WindowServices::AddControl<QLabel>(parent, entry);
    l->installEventFilter(this);
    return l;
}

void FrmKuanPing::buildControls() {
    // The question, the choices and their letters and ticks, the question picture and the
    // answer frame: the shared question sheet.
    QuestionSheet::Options options;
    options.layout = QuestionSheet::LayoutKind::Study;
    options.answerButtonName = QStringLiteral("dcButHuiDa");
    m_sheet = new QuestionSheet(this, options);
    for (int i = 0; i < 6; ++i) {
        m_rich[static_cast<std::size_t>(i)] = i == 0 ? m_sheet->questionBox() : m_sheet->choiceBox(i - 1);
        m_rich[static_cast<std::size_t>(i)]->setToolTip(QString());
    }
    m_rich[6] = new RichTextBox(this);
    m_rich[6]->setObjectName(QStringLiteral("RichTextBox7"));
    m_rich[6]->setLocked(true);
    m_rich[6]->hide();
    // The view only shows: a text far longer than anyone reads in it shows its beginning, laid
    // out at once, instead of holding the window up while all of it is laid out.
    for (RichTextBox* box : m_rich) box->setShownLimit(kShownCharacters);
    for (int i = 0; i < 5; ++i) {
        m_letters[static_cast<std::size_t>(i)] = m_sheet->letter(i);
        m_ticks[static_cast<std::size_t>(i)] = m_sheet->tick(i);
    }
    m_pic1 = m_sheet->picture();
    m_lineB = m_sheet->lineB();
    // Pictures are read through the view's own connection: one read and one file each.
    m_sheet->setPictureSource([this](const QuestionRecord& q, int slot) {
        const QString format = (slot == KvoModImage::AnswerPicture ? q.图片2 : q.图片);
        const QString file =
            (slot == KvoModImage::AnswerPicture ? KvoMain::TempPictureFile2 : KvoMain::TempPictureFile1) +
            QLatin1Char('.') + format.right(3);
        extractPicture(file, slot);
        return file;
    });
    connect(m_sheet, &QuestionSheet::picturePlaced, this, &FrmKuanPing::placeQuestionPicture);
    connect(m_sheet, &QuestionSheet::choiceClicked, this, &FrmKuanPing::toggleChoice);
    connect(m_sheet, &QuestionSheet::questionClicked, this, &FrmKuanPing::questionClicked);

    m_gifOkErr = new AniGifView(this);
    m_gifOkErr->setObjectName(QStringLiteral("GifOkErr"));
    m_gifOkErr->hide();
    connect(m_gifOkErr, &AniGifView::clicked, this, &FrmKuanPing::questionClicked);

    // The answer frame, light green, which the learner may drag about.
    m_frameHuiDa = m_sheet->answerFrame();
    m_textHuiDa = m_sheet->answerBox();
    m_butHuiDa = m_sheet->answerButton();
    m_frameHuiDa->setCursor(Qt::OpenHandCursor);
    m_frameHuiDa->installEventFilter(this);
    connect(m_butHuiDa, &QPushButton::clicked, this, &FrmKuanPing::SubmitStudyAnswer);

    // Position, navigation, counts, names, countdown.
    m_butNum = MakeButton(this, kNumberButton);
    connect(m_butNum, &QPushButton::clicked, this, &FrmKuanPing::MoveNext);
    for (const Rows::MoveButton& m : Rows::kMoves) {
        QPushButton* b = MakeButton(this, m.button.entry);
        this->*m.button.member = b;
        b->setIcon(navigationIcon(m.forward, m.toEnd));
        b->setIconSize(QSize(32, 24));
        connect(b, &QPushButton::clicked, this, m.button.onClick);
    }
    m_textJiLu = WindowServices::AddControl<QLineEdit>(this, kPositionBox);
    m_textJiLu->setAlignment(Qt::AlignRight);
    m_textJiLu->installEventFilter(this);
    m_labJiLu = WindowServices::AddControl<QLabel>(this, kCountLabel);
    m_labJiLu->setCursor(Qt::PointingHandCursor);
    m_labJiLu->installEventFilter(this);
    m_labJiShi = WindowServices::AddControl<QLabel>(this, kCountdown);
    m_labJiShi->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    m_labJiShi->setCursor(Qt::PointingHandCursor);
    m_labJiShi->installEventFilter(this);

    for (const Rows::Shown& c : Rows::kCounts) {
        QLabel* l = addClickableLabel(this, c.entry);
        (c.member ? this->*c.member : m_lbl[static_cast<std::size_t>(c.label)]) = l;
        if (c.alignment) l->setAlignment(c.alignment);
    }

    m_lineA = new QFrame(this);
    m_lineA->setObjectName(QStringLiteral("LineA"));
    m_lineA->setFrameShadow(QFrame::Sunken);

    // The solution frame and what it holds.
    m_frameDaAn =
        new QGroupBox(QStringLiteral(" 解 答  ---  当隐藏解答后，再次点击[问题]或[选项]，可重现解答画面。"), this);
    m_frameDaAn->setObjectName(QStringLiteral("FrameDaAn"));
    // A smaller caption leaves room for the heading rows under it; the buttons keep the
    // window's font.
    m_frameDaAn->setFont(songFont(10.5));
    m_frameDaAn->setAutoFillBackground(true);
    {
        QPalette pal = m_frameDaAn->palette();
        pal.setColor(QPalette::Window, QColor(255, 252, 232));
        m_frameDaAn->setPalette(pal);
    }
    m_frameDaAn->hide();
    m_rich[6]->setParent(m_frameDaAn);
    m_rich[6]->hide();
    m_pic2 = new KvoPicGif(m_frameDaAn);
    m_pic2->setObjectName(QStringLiteral("KvoPicGif2"));
    m_pic2->setLabelFont(songFont(12));
    m_pic2->hide();
    connect(m_pic2, &KvoPicGif::PvnShowOk, this, &FrmKuanPing::placeAnswerPicture);
    for (std::size_t i = 0; i < std::size(kHints); ++i) {
        QLabel* hint = addClickableLabel(m_frameDaAn, kHints[i]);
        hint->setWordWrap(true);
        m_gaoZhi[i] = hint;
    }
    WindowServices::AddButtons(this, m_frameDaAn, Rows::kSolutionButtons);

    m_labelDi = addClickableLabel(m_frameDaAn, kPositionFirst);
    m_labelTi = addClickableLabel(m_frameDaAn, kPositionLast);
    m_lbl[kNumber] = addClickableLabel(m_frameDaAn, kPosition);
    m_lbl[kNumber]->setAlignment(Qt::AlignCenter);
    for (const HeadingRow& h : kHeadings) {
        m_lbl[h.label] = addClickableLabel(m_frameDaAn, h.entry);
        if (h.grey) m_lbl[h.label]->setStyleSheet(QStringLiteral("color: rgb(110, 110, 110);"));
    }
    m_labMyDaAn = addClickableLabel(m_frameDaAn, kKeyCaption);
    m_lbl[kKey] = addClickableLabel(m_frameDaAn, kKeyLabel);
    m_lbl[kKey]->setStyleSheet(QStringLiteral("color: rgb(0, 0, 200);"));
    auto* fixedLine = new QFrame(m_frameDaAn);
    fixedLine->setFrameShape(QFrame::HLine);
    fixedLine->setFrameShadow(QFrame::Sunken);
    WindowServices::Place(fixedLine, 120, 840 - 30, 10000, 30);
    fixedLine->lower();

    // The hidden controls of the row: the codes and the values that are never shown.
    for (int i = 3; i <= 7; ++i) {
        auto* t = new QLineEdit(m_frameDaAn);
        t->setObjectName(QStringLiteral("txtFields(%1)").arg(i));
        t->hide();
        m_txt[static_cast<std::size_t>(i)] = t;
    }
    for (Label i : kHiddenLabels) {
        m_lbl[i] = addClickableLabel(m_frameDaAn, {nullptr});
        m_lbl[i]->setObjectName(QStringLiteral("lblLabels(%1)").arg(int(i)));
        m_lbl[i]->hide();
    }

    m_timerMiao = new QTimer(m_frameDaAn);
    m_timerMiao->setObjectName(QStringLiteral("TimerMiao"));
    m_timerMiao->setInterval(500);
    connect(m_timerMiao, &QTimer::timeout, this, &FrmKuanPing::TimerMiao_Timer);

    // A click on the explanation.
    connect(m_rich[6], &RichTextBox::Click, this, &FrmKuanPing::FocusStudyButton);
}

// ---------------------------------------------------------------------------------------------
// Showing a question

int FrmKuanPing::Position() const {
    const int p = m_rs.position();
    return p >= 0 && p < m_rs.count() ? p + 1 : 0;
}

void FrmKuanPing::showPosition() {
    const QString position = QString::number(Position());
    m_textJiLu->setText(position);
    m_lbl[kNumber]->setText(position);
    m_butNum->setText(position);
}

int FrmKuanPing::shownType() const { return m_question.type(); }

void FrmKuanPing::ShowStudyQuestion() {
    // 1. Everything of the last question goes away; the countdown stops first.
    m_timerMiao->stop();
    m_sheet->clear();
    m_rich[6]->hide();
    m_frameHuiDa->hide();
    m_answerPictureShown = false;
    m_frameDaAn->hide();
    m_gifOkErr->hide();
    WindowServices::HourglassGuard hourglass;

    const db::Row row = m_rs.current();
    if (row.empty() && !m_rs.lastError().isEmpty()) {
        CountdownHold hold(m_timerMiao);
        Prompts::message(FailureText::Explain(QStringLiteral("读取当前试题时出错了！"), m_rs.lastError()));
    }
    m_question = KvoQuestionStore::FromRow(row);

    // The row's values into the labels that show them.
    const struct {
        Label index;
        const char* column;
    } boundLabels[] = {{kOwner, "用户号"}, {kFace, "表情号"},    {kLevel, "信誉度"}, {kOrder, "排序"},
                       {kId, "发表号"},    {kPaper, "试卷号"},   {kScore, "得分数"}, {kPicture, "图片"},
                       {kKey, "答案"},     {kPicture2, "图片2"}, {kCoins, "虚拟金"}};
    for (const auto& b : boundLabels) m_lbl[b.index]->setText(textOf(row, b.column));
    // The counts as read; a question answered in this view keeps the counts it showed before.
    m_counts = m_shownCounts.value(m_question.发表号, {textOf(row, "答对数"), textOf(row, "答题数")});
    m_lbl[kRightAnswers]->setText(m_counts.first);
    m_lbl[kAnswers]->setText(m_counts.second);
    const QString* codes[] = {&m_question.位置, &m_question.阶段, &m_question.类别, &m_question.性质, &m_question.难度};
    for (int i = 0; i < 5; ++i) m_txt[static_cast<std::size_t>(i + 3)]->setText(*codes[i]);

    // 2-4, 6, 10. The texts, the layout for the type, the question picture, and for the choice
    // types the empty choices C to E hidden with their letters: the sheet. The answer picture
    // waits for the answer.
    const int type = shownType();
    const bool hasPicture = !KvoJiaMiStr::IsBlank(m_question.图片);
    m_rich[6]->setTextRTF(m_question.解答);
    m_sheet->showQuestion(m_question, hasPicture);
    LayoutStudyControls(type);
    m_pic2->setVisible(false);
    m_pic2->setPvnPicFile(QString());

    // 5. The names of the five codes.
    const auto names = QuestionSheet::ClassificationNames(m_question);
    for (std::size_t i = 0; i < 5; ++i) m_lbl[kPositionName + i]->setText(names[i]);

    // 8-9. Typed answer, the answer frame in front.
    m_textHuiDa->clear();
    m_answered = false;
    if (!m_frameHuiDa->isHidden()) m_frameHuiDa->raise();

    // 11-12. The edit button, and owner, number and paper for administrators.
    refreshEditButton();
    const bool admin = KvoMain::IsAdministrator(KvoMain::CurrentUser.用户号) || KvoMain::CurrentUser.信誉度 >= 8;
    for (Label i : {kOwner, kId, kPaper}) m_lbl[i]->setVisible(admin);

    // 13. The countdown restarts (only where its label is shown).
    if (!m_labJiShi->isHidden()) {
        m_remainingSeconds = KvoSetWeiZhi::CompetitionSeconds();
        m_timerMiao->start();
        m_labJiShi->setText(KvoKuanPing::SecondsCaption(m_remainingSeconds));
    } else {
        m_remainingSeconds = 999999;
        m_timerMiao->stop();
    }

    // 14.
    hourglass.restore();
    FocusStudyButton();
}

void FrmKuanPing::LayoutStudyQuestion(int type, bool hasPicture) {
    m_sheet->applyLayout(type, hasPicture);
    LayoutStudyControls(type);
}

void FrmKuanPing::LayoutStudyControls(int type) {
    const KvoSetWeiZhi::QuestionLayout& L = m_sheet->layout();
    m_answered = false;
    m_timerMiao->stop();

    // The explanation box and the answer picture inside the solution frame; the question, the
    // choices, their letters and ticks and the question picture are the sheet's.
    m_rich[6]->setGeometry(KvoSetWeiZhi::PixelRect(L.SolutionBox));
    m_rich[6]->setVisible(L.SolutionBox.Visible);
    // A change of size makes the picture raise PvnShowOk, which places it.
    QuestionSheet::PlacePicture(m_pic2, L.AnswerPicture);

    m_frameDaAn->setGeometry(KvoSetWeiZhi::PixelRect(L.SolutionFrame));
    m_frameDaAn->hide();
    Move(m_frameHuiDa, L.AnswerFrame.Left, L.AnswerFrame.Top);
    m_frameHuiDa->resize(TwipsToPixels(L.AnswerFrame.Width), m_frameHuiDa->height());
    m_butNum->setGeometry(KvoSetWeiZhi::PixelRect(L.NumberButton));
    m_butNum->setVisible(L.NumberButton.Visible);
    const auto& s = L.StatusLabels;
    Move(m_lbl[kRightAnswers], s.CorrectLeft, s.CountsTop);
    Move(m_labelXieGang, s.SlashLeft, s.CountsTop);
    Move(m_lbl[kAnswers], s.AnsweredLeft, s.CountsTop);
    Move(m_labelBenTi, s.ScoreCaptionLeft, s.ScoreTop);
    Move(m_lbl[kScore], s.ScoreLeft, s.ScoreTop);
    Move(m_labelFenShu, s.PointsLeft, s.ScoreTop);
    Move(m_lbl[kCategoryName], L.NameLabels.CategoryLeft, L.NameLabels.CategoryTop);
    Move(m_lbl[kTypeName], L.NameLabels.TypeLeft, L.NameLabels.TypeTop);
    // Beside a large picture the type's name starts near the right edge: it ends there.
    m_lbl[kTypeName]->resize(std::min(TwipsToPixels(3840), width() - m_lbl[kTypeName]->x()),
                             m_lbl[kTypeName]->height());
    QuestionSheet::PlaceLine(m_lineA, L.LineA);
    const auto& nav = L.NavigationRow;
    Move(m_cmdFirst, nav.FirstLeft, nav.Top);
    Move(m_cmdPrevious, nav.PreviousLeft, nav.Top);
    Move(m_cmdNext, nav.NextLeft, nav.Top);
    Move(m_cmdLast, nav.LastLeft, nav.Top);
    Move(m_textJiLu, L.PositionBox.BoxLeft, L.PositionBox.BoxTop);
    Move(m_labJiLu, L.PositionBox.CountLeft, L.PositionBox.CountTop);
    m_gifOkErr->hide();
    m_gifOkErr->setGeometry(KvoSetWeiZhi::PixelRect(L.OkErrorAnimation));
    m_gifOkErr->lower();
    Move(m_labJiShi, nav.LastLeft + 1800, nav.Top - 30);

    // The answer frame: the submit button for several ticks, or the box for a typed answer.
    if (type < KvoGeShi::FillIn) {
        m_frameHuiDa->setTitle(QStringLiteral(" 选择多个选项后，提交答案 "));
        m_textHuiDa->hide();
        SetTop(m_butHuiDa, 720);
        m_frameHuiDa->hide();
        m_frameHuiDa->lower();
        m_frameHuiDa->resize(m_frameHuiDa->width(), TwipsToPixels(1860));
    } else {
        m_frameHuiDa->setTitle(QStringLiteral(" 请在文本框中输入你的回答 "));
        m_textHuiDa->show();
        SetTop(m_butHuiDa, 1380);
        m_frameHuiDa->show();
        m_frameHuiDa->raise();
        m_frameHuiDa->resize(m_frameHuiDa->width(), TwipsToPixels(L.AnswerFrame.Height));
    }
}

void FrmKuanPing::extractPicture(const QString& file, int mode) {
    // Through the view's own connection: one read of the picture and one file written.
    KvoModImage::ExtractPictureFrom(&m_rs.connection(), m_question.发表号, file, mode);
}

// After a zoom the sheet has put the question picture in its normal or its large place; the
// solution gives way and the answer frame stays in front.
void FrmKuanPing::placeQuestionPicture() {
    if (!m_frameDaAn->isHidden()) m_frameDaAn->hide();
    if (!m_frameHuiDa->isHidden()) m_frameHuiDa->raise();
    FocusStudyButton();
}

void FrmKuanPing::placeAnswerPicture() {
    m_pic2->raise();
    const auto& p = shownLayout().AnswerPicture;
    if (m_pic2->Gfd() < KvoPicGif::ZoomLarge)
        Move(m_pic2, p.Left, p.Top);
    else
        Move(m_pic2, p.LargeLeft, p.LargeTop);
    FocusStudyButton();
}

bool FrmKuanPing::canEditShown() const { return KvoLocal::CanEditRecord(db::Value(m_question.用户号.trimmed())); }

// The edit button is there for the questions the user may change; it works once the question
// editor exists and as long as the screen has not been found too small.
void FrmKuanPing::refreshEditButton() {
    m_butEdit->setVisible(canEditShown());
    const bool editorThere = WindowRegistry::IsAvailable(kEditorName);
    m_butEdit->setEnabled(editorThere && !m_editRefused);
    m_butEdit->setToolTip(editorThere ? kEditTip : WindowRegistry::NotAvailableTip);
}

void FrmKuanPing::FocusStudyButton() {
    if (!m_cmdNext->isHidden() && m_cmdNext->isEnabled())
        m_cmdNext->setFocus(Qt::OtherFocusReason);
    else if (!m_butNum->isHidden())
        m_butNum->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void FrmKuanPing::MoveFirst() {
    m_rs.moveFirst();
    showPosition();
    ShowStudyQuestion();
}

void FrmKuanPing::MoveLast() {
    m_rs.moveLast();
    showPosition();
    ShowStudyQuestion();
}

void FrmKuanPing::MoveNext() {
    const int target = KvoKuanPing::LeadingWholeNumber(m_textJiLu->text());
    const int position = Position();
    const int count = m_rs.count();
    if (target == position || target < 1 || target > count) {
        if (!m_rs.eof()) m_rs.moveNext();
    } else {
        m_rs.moveFirst();
        m_rs.moveTo(target - 1);
    }
    if (m_rs.eof() && count > 0) {
        WindowServices::Beep();
        {
            CountdownHold hold(m_timerMiao);
            Prompts::message(kEndOfBankText);
        }
        m_rs.moveFirst();
    }
    showPosition();
    ShowStudyQuestion();
    FocusStudyButton();
}

void FrmKuanPing::MovePrevious() {
    if (!m_rs.bof()) m_rs.movePrevious();
    if (m_rs.count() > 0 && m_rs.bof()) {
        WindowServices::Beep();
        m_rs.moveFirst();
    }
    showPosition();
    ShowStudyQuestion();
    FocusStudyButton();
}

// ---------------------------------------------------------------------------------------------
// Keys and mouse

bool FrmKuanPing::onKeyDown(QKeyEvent* event) {
    if (m_closed) return false;
    switch (event->key()) {
    case Qt::Key_F10:
        if (canEditShown()) editQuestion();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!m_frameHuiDa->isHidden())
            SubmitStudyAnswer();
        else
            MoveNext();
        break;
    default:
        // Esc, F12, F11 and the moves: the keys of every question viewer.
        m_sheet->handleViewerKey(event, {m_frameDaAn, m_pic2, [this] { MoveFirst(); }, [this] { MovePrevious(); },
                                         [this] { MoveNext(); }, [this] { MoveLast(); }});
        break;
    }
    // The key still goes on to the focused control.
    return false;
}

void FrmKuanPing::keyPressEvent(QKeyEvent* event) {
    // The key map has seen Esc and Enter already: they neither close the view nor press a button.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

bool FrmKuanPing::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate) FocusStudyButton();
    return QDialog::event(event);
}

void FrmKuanPing::mousePressEvent(QMouseEvent* event) {
    // A click on the background (or on a label that takes no click of its own).
    FocusStudyButton();
    QDialog::mousePressEvent(event);
}

bool FrmKuanPing::eventFilter(QObject* watched, QEvent* event) {
    // The answer frame is dragged by its own surface and dropped where the button comes up.
    if (watched == m_frameHuiDa) {
        // Only a press or a release is a mouse event: the frame sees other events too.
        if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease) return false;
        auto* me = static_cast<QMouseEvent*>(event);
        if (event->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            const QPoint at = me->position().toPoint();
            m_dragOffsetX = twipsOf(at.x());
            m_dragOffsetY = twipsOf(at.y());
            m_dragging = true;
            m_frameHuiDa->setCursor(Qt::ClosedHandCursor);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease && me->button() == Qt::LeftButton && m_dragging) {
            m_dragging = false;
            m_frameHuiDa->setCursor(Qt::OpenHandCursor);
            const QPoint inWindow = m_frameHuiDa->mapTo(this, me->position().toPoint());
            QWidget* target = childAt(inWindow);
            // The control that takes the drop is the window's own child under the point.
            while (target && target->parentWidget() != this) target = target->parentWidget();
            if (target)
                DropAnswerFrame(target, target->mapFrom(this, inWindow));
            else
                DropAnswerFrame(this, inWindow);
            return true;
        }
        return false;
    }
    if (watched == m_textJiLu) {
        if (event->type() == QEvent::FocusIn) setCursor(Qt::ArrowCursor);
        return false;
    }
    if (!WindowServices::IsLeftClick(event)) return false;
    if (watched == m_labJiLu) {
        MoveNext();
        return true;
    }
    if (watched == m_labJiShi) {
        toggleCountdown();
        return true;
    }
    // The remaining labels only give the focus back to the navigation.
    FocusStudyButton();
    return false;
}

void FrmKuanPing::DropAnswerFrame(QWidget* target, const QPoint& at) {
    const int x = twipsOf(at.x());
    const int y = twipsOf(at.y());
    int left = 0;
    int top = 0;
    if (target == this) {
        left = x - m_dragOffsetX;
        top = y - m_dragOffsetY;
    } else {
        const bool takesDrop = target == m_pic1 || target == m_frameHuiDa ||
                               std::find(m_letters.begin(), m_letters.end(), target) != m_letters.end() ||
                               std::find(m_ticks.begin(), m_ticks.end(), target) != m_ticks.end() ||
                               std::find(m_rich.begin(), m_rich.begin() + 6, target) != m_rich.begin() + 6;
        if (!takesDrop) return;
        left = twipsOf(target->x()) + x - m_dragOffsetX;
        top = twipsOf(target->y()) + y - m_dragOffsetY;
    }
    Move(m_frameHuiDa, left, top);
    ClampAnswerFrame();
}

void FrmKuanPing::ClampAnswerFrame() {
    // The window's outer size is its design size.
    const int maxLeft = KvoSetWeiZhi::DesignWidth() - twipsOf(m_frameHuiDa->width()) - 60;
    const int maxTop = KvoSetWeiZhi::DesignHeight() - twipsOf(m_frameHuiDa->height()) - 600;
    int left = twipsOf(m_frameHuiDa->x());
    int top = twipsOf(m_frameHuiDa->y());
    if (left < 0) left = 0;
    if (left > maxLeft) left = maxLeft;
    if (top < 0) top = 0;
    if (top > maxTop) top = maxTop;
    Move(m_frameHuiDa, left, top);
}

const KvoSetWeiZhi::QuestionLayout& FrmKuanPing::shownLayout() const { return m_sheet->layout(); }

void FrmKuanPing::hideSolution() {
    m_frameDaAn->hide();
    FocusStudyButton();
}

void FrmKuanPing::nextFromSolution() {
    m_timerMiao->stop();
    MoveNext();
}

void FrmKuanPing::moveSolutionFrame(bool right) {
    const double designWidth = KvoSetWeiZhi::DesignWidth();
    const double frameWidth = shownLayout().SolutionFrame.Width;
    double left = 0;
    if (designWidth >= 21000)
        left = designWidth * (right ? 0.75 : 0.25) - frameWidth / 2;
    else
        left = right ? designWidth - frameWidth : 0;
    m_frameDaAn->move(WindowServices::TwipsToPixels(left), m_frameDaAn->y());
    m_frameDaAn->raise();
    FocusStudyButton();
}

// ---------------------------------------------------------------------------------------------
// Hand-over to the question editor

void FrmKuanPing::editQuestion() {
    // The question editor is not part of the program yet: the door stays shut.
    if (!WindowRegistry::IsAvailable(kEditorName)) return;
    QSize screen = WindowServices::ScreenSizeTwips();
    if (!screen.isValid() || screen.isEmpty()) screen = QSize(28800, 16200);
    if (screen.width() < 18600 || screen.height() < 10800) {
        {
            CountdownHold hold(m_timerMiao);
            Prompts::message(QStringLiteral("编辑试题时，屏幕分辨率需大于1240*720。请调整屏幕分辨率！"),
                             QStringLiteral("注意屏幕分辨率："), Prompts::Icon::Warning);
        }
        m_editRefused = true;
        m_butEdit->setEnabled(false);
        FocusStudyButton();
        return;
    }
    if (!canEditShown()) {
        {
            CountdownHold hold(m_timerMiao);
            Prompts::message(QStringLiteral("权限不足，无法跳转！"), QStringLiteral("退出？"), Prompts::Icon::Warning);
        }
        m_butEdit->hide();
        FocusStudyButton();
        return;
    }
    bool leave = false;
    {
        CountdownHold hold(m_timerMiao);
        leave = Prompts::askYesNo(QStringLiteral("是否退出学习界面，跳转编辑此试题？"), QStringLiteral("退出？"));
    }
    if (!leave) return;
    KvoMain::EditQuestionId = m_question.发表号;
    m_handOver = true;
    done(QDialog::Accepted);
}

// ---------------------------------------------------------------------------------------------
// Answering

void FrmKuanPing::toggleChoice(int choice) {
    if (m_answered) {
        questionClicked();
        return;
    }
    m_sheet->toggleTick(choice);
    AutoAnswerStudyQuestion();
    FocusStudyButton();
}

void FrmKuanPing::questionClicked() {
    if (m_answered) {
        m_frameDaAn->move(TwipsToPixels(shownLayout().SolutionFrame.Left), m_frameDaAn->y());
        if (m_solutionShown) {
            m_frameDaAn->show();
            m_frameDaAn->raise();
        }
    }
    FocusStudyButton();
}

void FrmKuanPing::AutoAnswerStudyQuestion() {
    const int n = m_sheet->tickCount();
    const int t = shownType();
    if (n == 0) return;
    // Single answers submit on the first tick; several submit once every choice is ticked,
    // and show the submit button before that.
    if (KvoAnswerRules::SubmitsAtTicks(t, n)) {
        SubmitStudyAnswer();
    } else if (KvoGeShi::IsMultipleChoice(t)) {
        m_frameHuiDa->show();
        m_frameHuiDa->raise();
    }
}

void FrmKuanPing::SubmitStudyAnswer() {
    if (!m_pic1->isHidden()) m_pic1->PvnBegin();
    m_frameHuiDa->hide();
    m_answerPictureShown = false;
    m_solutionShown = false;
    m_answered = true;

    const int t = shownType();
    if (t >= KvoGeShi::FillIn) m_solutionShown = true;
    const KvoSetWeiZhi::QuestionLayout& L = shownLayout();

    // The answer picture, when the question has one.
    const QString answerFormat = m_question.图片2;
    if (L.AnswerPicture.Visible && answerFormat.trimmed() > QStringLiteral("  ")) {
        const QString file = KvoMain::TempPictureFile2 + QLatin1Char('.') + answerFormat.right(3);
        extractPicture(file, KvoModImage::AnswerPicture);
        m_pic2->setPvnBianDa(true);
        m_pic2->PvnBegin();
        m_pic2->showFile(file);
        m_answerPictureShown = true;
        m_solutionShown = true;
    } else {
        m_pic2->setPvnBianDa(false);
        m_pic2->setVisible(false);
        m_pic2->setPvnPicFile(QString());
    }

    // The explanation, when there is one.
    RichTextBox* explanation = m_rich[6];
    if (L.SolutionBox.Visible && KvoTextRTF::StripWhitespace(explanation->Text()) > QString(QChar(8))) {
        explanation->show();
        explanation->raise();
        m_solutionShown = true;
    } else {
        explanation->hide();
        explanation->lower();
    }
    if (m_solutionShown) {
        LayoutSolutionFrame(m_answerPictureShown);
        m_frameDaAn->show();
        m_frameDaAn->raise();
    }

    // The answer given: the ticked letters in A-E order, or the typed text.
    const QString given = KvoAnswerRules::IsTypedAnswerType(t) ? m_textHuiDa->Text() : m_sheet->tickedLetters();
    const QString key = m_question.答案;
    showVerdict(KvoAnswerRules::IsRightAnswer(t, given, key), t, key);

    setCursor(Qt::ArrowCursor);
    FocusStudyButton();
}

void FrmKuanPing::showVerdict(bool right, int type, const QString& key) {
    m_gifOkErr->loadAnimation(right ? m_okAnimationPath : m_errorAnimationPath);
    m_gifOkErr->show();
    m_gifOkErr->start();
    // Behind the transparent question and choice texts.
    m_gifOkErr->lower();

    if (!right && type < KvoGeShi::FillIn) {
        // The correct choices get their tick, the wrong picks a cross.
        m_sheet->showResult(KvoAnswerRules::ChoiceAnswerForm(key), m_sheet->tickedLetters());
    }
    m_butNext->setText(right ? kRightCaption : kWrongCaption);
    QPalette pal = m_butNext->palette();
    pal.setColor(QPalette::Button, right ? QColor(64, 255, 64) : QColor(255, 128, 128));
    m_butNext->setPalette(pal);

    // The counts shown stay those read when the view opened.
    if (!m_shownCounts.contains(m_question.发表号)) m_shownCounts.insert(m_question.发表号, m_counts);
    // The counts are columns of some orders: the question keeps its place in this view's walk.
    m_rs.keepPlaceOfCurrent();
    if (!KvoLocal::AddAnswerCount(KvoMain::DatabaseFile, KvoMain::DatabasePassword, KvoQuestionStore::Table(),
                                  m_question.发表号, right))
        KvoMain::ReportFailedWrite();
}

void FrmKuanPing::LayoutSolutionFrame(bool withPicture) {
    m_pic2->setVisible(withPicture);
    for (QLabel* hint : m_gaoZhi) hint->setVisible(withPicture);
    const int shift = withPicture ? 0 : 3270;
    const auto& f = shownLayout().SolutionFrame;
    m_frameDaAn->setGeometry(m_frameDaAn->x(), TwipsToPixels(f.Top + shift), m_frameDaAn->width(),
                             TwipsToPixels(f.Height - shift));
    SetTop(m_rich[6], withPicture ? 4110 : 840);
    for (QWidget* w : {static_cast<QWidget*>(m_butEdit), static_cast<QWidget*>(m_butClose)}) SetTop(w, 9000 - shift);
    for (QWidget* w : {static_cast<QWidget*>(m_butLeft), static_cast<QWidget*>(m_butRight)}) SetTop(w, 9600 - shift);
    SetTop(m_labMyDaAn, 9060 - shift);
    SetTop(m_lbl[kKey], 9060 - shift);
    SetTop(m_butNext, 9480 - shift);
}

// ---------------------------------------------------------------------------------------------
// Competition countdown

void FrmKuanPing::TimerMiao_Timer() {
    if (m_answered || m_labJiShi->isHidden()) return;
    m_remainingSeconds -= 0.5;
    // While the question picture is shown large the label keeps its text; the count goes on.
    const bool pictureLarge = !m_pic1->isHidden() && twipsOf(m_pic1->height()) > 14 * m_pic1->PvnHeight9();
    if (!pictureLarge) m_labJiShi->setText(KvoKuanPing::SecondsCaption(m_remainingSeconds));
    if (m_remainingSeconds <= 0) SubmitStudyAnswer();
}

void FrmKuanPing::toggleCountdown() {
    if (m_answered) return;
    if (m_timerMiao->isActive()) {
        m_labJiShi->setText(QStringLiteral("---秒"));
        m_timerMiao->stop();
    } else {
        m_labJiShi->setText(KvoKuanPing::SecondsCaption(m_remainingSeconds));
        m_timerMiao->start();
    }
}

// ---------------------------------------------------------------------------------------------
// Painting

void FrmKuanPing::paintEvent(QPaintEvent* event) {
    // The background behind the transparent texts: a quiet wash from pale blue to white,
    // drawn once for the window's size.
    if (m_background.size() != size()) {
        m_background = QPixmap(size());
        QPainter p(&m_background);
        QLinearGradient wash(0, 0, 0, height());
        wash.setColorAt(0, QColor(226, 238, 250));
        wash.setColorAt(0.45, QColor(246, 250, 255));
        wash.setColorAt(1, QColor(232, 242, 236));
        p.fillRect(rect(), wash);
    }
    QPainter p(this);
    p.drawPixmap(event->rect(), m_background, event->rect());
}

void FrmKuanPing::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_centred) return;
    m_centred = true;
    if (const QScreen* screen = this->screen()) {
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}
