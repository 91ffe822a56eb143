/*
 * Builds and runs the question half of a test window. buildControls places every control from the
 * constant tables below, either on the window or in the hidden frame, and keeps the labels in
 * m_lbl by index and the code boxes in m_txt. SetRows and the Move methods change m_pos and emit
 * positionChanged; ShowQuestion then binds the current row to the labels, lays the question out
 * for its type and sets the answer controls by the host's mode. Ticks and Enter lead to
 * SubmitAnswer, which hands an ExamAnswer to the host's store and, only when it is stored, writes
 * the result back into the row, colours its number button and moves on. The mode pointer, legend
 * buttons and callbacks of the host are read at each use, so the window may switch its mode
 * between calls.
 */
#include "exams/TestSheet.h"

#include "core/KvoAnswerRules.h"
#include "core/KvoGeShi.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoModImage.h"
#include "core/Prompts.h"
#include "core/KvoJiaMiStr.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/QuestionSheet.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowServices.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include <vector>

using KvoSetWeiZhi::TwipsToPixels;

namespace {

// lblLabels(n) by what each shows. The points stand in (12) on the local sheet, in (22) on the
// remote one, whose (12) shows 标记人.
enum Lbl : std::size_t {
    // Indices into m_lbl, which holds 23 labels. Index 5 has no name of its own: it is reached as
    // kStageName + 1 (the category name) and as kPositionName + 2 in bindRow. Indices 3 to 7 must
    // stay in the order position, stage, category, type, difficulty, because bindRow fills them
    // from ClassificationNames by offset.
    kOwner = 0,
    kFace = 1,
    kLevel = 2,
    kPositionName = 3,
    kStageName = 4,
    kTypeName = 6,
    kDifficultyName = 7,
    kRowKey = 8,
    kQuestionId = 9,
    kPaperId = 10,
    kNumber = 11,
    kLocalPoints = 12,
    // Shares index 12 with kLocalPoints. Only the remote sheet uses it as the marker, and its
    // points move to kRemotePoints, so the two never hold the same label on one sheet.
    kMarker = 12,
    kCategory = 13,
    kGiven = 14,
    kTaker = 15,
    kScore = 16,
    kPicture = 17,
    kAnswerKey = 18,
    kTime = 19,
    kPicture2 = 20,
    kCoins = 21,
    kRemotePoints = 22,
};
// txtFields(n): the five classification codes 位置 .. 难度 from (3) on.
constexpr std::size_t kFirstCode = 3;

// Shown by MoveNext when it runs past the last row, just before it wraps to position 1.
const QString kEndOfTest = QStringLiteral("已经到达了数据库尾部！将自动跳转到第一题。");

// Administrators and users of level 8 and up see a question's number and paper and may open
// the hidden frame.
bool seesDetails() { return KvoMain::IsAdministrator(KvoMain::CurrentUser.用户号) || KvoMain::CurrentUser.信誉度 >= 8; }

// A number as the points label shows it: 2, 0.5, 1.25.
QString pointsText(float v) { return QString::number(static_cast<double>(v), 'g', 7); }

}  // namespace

// Reads the Button role of the palette, which is the role SetBackColor writes. The number buttons
// and ButHuiDa therefore copy a legend button's colour by this pair.
QColor TestSheet::BackColor(const QPushButton* button) { return button->palette().color(QPalette::Button); }

// Copies the palette and sets the Button role only, so the button's other palette roles stay as
// they were.
void TestSheet::SetBackColor(QPushButton* button, const QColor& color) {
    QPalette pal = button->palette();
    pal.setColor(QPalette::Button, color);
    button->setPalette(pal);
}

// The window is the QObject parent, so the sheet is deleted with the window. All controls are
// built here, before any rows are set.
TestSheet::TestSheet(QWidget* window, Host host) : QObject(window), m_host(std::move(host)) { buildControls(window); }

// ---------------------------------------------------------------------------------------------
// Controls: the sheet's tables, then the builder that reads them. Places are on the window,
// those of the hidden frame's controls inside the frame.

namespace {

using WindowServices::ControlRow;

// A label the sheet keeps as lblLabels(n): its tip, text and place; a font of its own (Song at
// these points, none: the window's) and a colour.
struct LabelRow {
    // The slot in m_lbl the label is stored under.
    std::size_t index;
    ControlRow entry;
    // Song font size in points; 0 keeps the window's font (see styled).
    double songPoints;
    // Style sheet text; null leaves the label's colour alone.
    const char* style;
};
constexpr const char* kBlue = "color: rgb(0, 0, 200);";
constexpr const char* kGrey = "color: rgb(110, 110, 110);";
// The answer given, under the question.
constexpr LabelRow kGivenLabel = {kGiven, {nullptr, nullptr, nullptr, {1800, 8880, 4200, 390}}, 12, kBlue};
// The top row: the position and three names (the points follow, the window adds the time).
constexpr LabelRow kTopLabels[] = {
    {kNumber, {nullptr, "0", "顺序号", {120, 0, 900, 330}}, 18, "color: rgb(220, 0, 0);"},
    {kStageName, {nullptr, nullptr, "阶段", {1080, 60, 2160, 270}}, 0, nullptr},
    {kStageName + 1, {nullptr, nullptr, "类别", {3360, 60, 2760, 270}}, 0, nullptr},
    {kTypeName, {nullptr, nullptr, "题型", {6240, 60, 2880, 270}}, 0, nullptr},
};
// Caption left of the points label; it has no lblLabels index and is not kept in m_lbl.
constexpr ControlRow kPointsCaption = {"Label本题", "该题：", nullptr, {9240, 60, 720, 270}};
constexpr ControlRow kPoints = {nullptr, nullptr, "本题的分数", {9960, 60, 720, 270}};
constexpr ControlRow kPointsUnit = {"Label分数", "分", nullptr, {10680, 60, 360, 270}};
// Width 15075 - 840 = 14235 twips, so the line runs from 840 to 15075.
constexpr ControlRow kTopLine = {"LineA", nullptr, nullptr, {840, 330, 15075 - 840, 30}};
// Number and paper of the question: administrators see them.
constexpr LabelRow kDetailLabels[] = {
    {kQuestionId, {nullptr, nullptr, "试题号", {6120, 8520, 2760, 270}}, 0, kGrey},
    {kPaperId, {nullptr, nullptr, "试卷号", {6120, 8880, 2760, 270}}, 0, kGrey},
};

// The answer box and its caption.
constexpr ControlRow kAnswerBox = {"TextHuiDa", nullptr, "在此输入你的答案", {1800, 8280, 3240, 450}};
// A bare place rather than a row, because ButHuiDa's caption depends on remoteLabels and is set in
// buildControls.
constexpr WindowServices::TwipsRect kAnswerButtonPlace = {11880, 8280, 3150, 585};
constexpr ControlRow kAnswerCaption = {"LabelHuiDa", "你的回答：", nullptr, {360, 8880, 1440, 390}};
// The caption "临时标记" is replaced by "标记 " plus the number on every ShowQuestion.
constexpr ControlRow kMarkButton = {"CmdBiaoJi", "临时标记", "给本题做标记，以便下次再检查", {11880, 8880, 1650, 390}};

// The hidden frame: the other moves, the codes and the values nobody reads on screen, in a grid
// of four columns; the remote sheet's four more at the end.
constexpr ControlRow kHiddenFrame = {"FrameYC", " 隐藏信息 ", nullptr, {3000, 2400, 9240, 3600}};
// A hidden-frame label: its m_lbl index and its tooltip. Its place comes from its order in the
// grid built in buildControls.
struct HiddenLabel {
    std::size_t index;
    const char* tip;
};
// Eleven labels, so the local sheet's grid has three rows of four, the last row holding three.
constexpr HiddenLabel kHiddenLabels[] = {{kPositionName, "位置"}, {kDifficultyName, "难度"}, {kTaker, "考试人"},
                                         {kPicture, "图片"},      {kAnswerKey, "正确答案"},  {kOwner, "用户号"},
                                         {kFace, "表情号"},       {kLevel, "信誉度"},        {kRowKey, "主键"},
                                         {kPicture2, "图片2"},    {kCoins, "虚拟金"}};
// Appended after kHiddenLabels on the remote sheet only: fifteen labels in four rows.
constexpr HiddenLabel kRemoteHiddenLabels[] = {
    {kMarker, "标记人"}, {kCategory, "考类"}, {kScore, "考试得分"}, {kTime, "考试时间"}};
// Caption inside the hidden frame, at the left of the first row of labels.
constexpr ControlRow kKeyCaption = {"LabMyDaAn", "正确答案：", nullptr, {120, 2700, 1440, 330}};

// A label's own font and colour.
QLabel* styled(QLabel* l, const LabelRow& row) {
    // A size of 0 keeps the inherited font. Only positive sizes get the bold Song font.
    if (row.songPoints > 0) l->setFont(QuestionSheet::SongFont(row.songPoints, true));
    if (row.style) l->setStyleSheet(QString::fromUtf8(row.style));
    return l;
}

}  // namespace

// The rows that name the sheet's members and slots.
struct TestSheet::Rows {
    // ButtonRow ties a member pointer to its control row and slot; AddButtons stores each button
    // into that member and connects it. That is why m_cmdNext is set after AddButtons runs.
    static constexpr WindowServices::ButtonRow<TestSheet> kNext[] = {
        {&TestSheet::m_cmdNext,
         {"cmdNext", "下一题", "下一题 PageDown", {13680, 8880, 1365, 390}},
         &TestSheet::MoveNext},
    };
    // The other moves, in the hidden frame.
    static constexpr WindowServices::ButtonRow<TestSheet> kHiddenMoves[] = {
        {&TestSheet::m_cmdFirst, {"cmdFirst", "第一题", "第一题", {120, 300, 1200, 390}}, &TestSheet::MoveFirst},
        {&TestSheet::m_cmdPrevious,
         {"cmdPrevious", "上一题", "上一题 PageUp", {1440, 300, 1200, 390}},
         &TestSheet::MovePrevious},
        {&TestSheet::m_cmdLast, {"cmdLast", "最末题", "最末题", {2760, 300, 1200, 390}}, &TestSheet::MoveLast},
    };
};

// Each kept label is named lblLabels(n), so both windows find it by the same name. It is plain
// text, so stored answers and codes show literally. It carries the sheet's event filter, so a left
// click on it sends the focus back to the buttons.
QLabel* TestSheet::addLabel(QWidget* parent, std::size_t index, const WindowServices::ControlRow& entry) {
    auto* l = new QLabel(parent);
    l->setObjectName(QStringLiteral("lblLabels(%1)").arg(index));
    l->setTextFormat(Qt::PlainText);
    WindowServices::Apply(l, entry);
    l->installEventFilter(this);
    m_lbl[index] = l;
    return l;
}

void TestSheet::buildControls(QWidget* window) {
    QuestionSheet::Options options;
    options.layout = QuestionSheet::LayoutKind::Exam;
    // QuestionSheet in the exam layout owns the question text, the five choices, their ticks and
    // the picture. The sheet only reacts to its signals.
    m_question = new QuestionSheet(window, options);
    // The window's background shows through the question and choice boxes.
    WindowServices::MakeWindowTransparent(m_question->questionBox());
    for (int i = 0; i < 5; ++i) WindowServices::MakeWindowTransparent(m_question->choiceBox(i));
    for (int i = 0; i < 5; ++i) m_question->choiceBox(i)->setToolTip(QStringLiteral("点击选择此条目"));
    // Clicks on the choices toggle ticks. A click on the question text, or the placing of a
    // picture, only returns the focus to cmdNext or ButHuiDa.
    connect(m_question, &QuestionSheet::choiceClicked, this, &TestSheet::ToggleChoice);
    connect(m_question, &QuestionSheet::questionClicked, this, &TestSheet::FocusButton);
    connect(m_question, &QuestionSheet::picturePlaced, this, &TestSheet::FocusButton);
    // A picture that cannot be written to its file is not shown: the file of the question
    // before is never shown in its place.
    m_question->setPictureSource([this](const QuestionRecord& q, int slot) {
        // With a host store of pictures, the path comes from the row the sheet stands on, not from
        // q. An empty path, or no current row, counts as a missing picture.
        if (m_host.pictureFile) {
            // The sheet shows its current row; the row's key asks for its picture.
            const ExamSheetRow* row = Current();
            const QString file = row ? m_host.pictureFile(*row, slot) : QString();
            m_pictureMissing = file.isEmpty();
            return file;
        }
        // Slot AnswerPicture uses 图片2 and the second temporary file; any other slot uses 图片 and
        // the first. The extension is the last three characters of the trimmed name, so "a.gif"
        // gives the temporary name plus ".gif".
        const QString format = (slot == KvoModImage::AnswerPicture ? q.图片2 : q.图片).trimmed();
        const QString file =
            (slot == KvoModImage::AnswerPicture ? KvoMain::TempPictureFile2 : KvoMain::TempPictureFile1) +
            QLatin1Char('.') + format.right(3);
        // When ExtractPicture fails, the lambda returns an empty path and sets m_pictureMissing.
        // ShowQuestion then hides the picture box rather than show an older file.
        const bool written = KvoModImage::ExtractPicture(q.发表号, file, slot);
        m_pictureMissing = !written;
        return written ? file : QString();
    });

    m_textHuiDa = WindowServices::AddControl<QLineEdit>(window, kAnswerBox);
    // Hidden until layoutAnswerControls decides whether the question type needs typed text.
    m_textHuiDa->hide();
    // The design caption, shown until the first question sets "提交此回答".
    m_butHuiDa = WindowServices::MakeButton(
        window, QStringLiteral("ButHuiDa"),
        m_host.remoteLabels ? QStringLiteral(" 回  答 ") : QStringLiteral("提 交 回 答"), QString());
    WindowServices::Place(m_butHuiDa, kAnswerButtonPlace);
    m_butHuiDa->hide();
    connect(m_butHuiDa, &QPushButton::clicked, this, &TestSheet::SubmitAnswer);
    m_labelHuiDa = WindowServices::AddControl<QLabel>(window, kAnswerCaption);
    m_labelHuiDa->installEventFilter(this);
    styled(addLabel(window, kGivenLabel.index, kGivenLabel.entry), kGivenLabel);

    for (const LabelRow& row : kTopLabels) styled(addLabel(window, row.index, row.entry), row);
    WindowServices::AddControl<QLabel>(window, kPointsCaption)->installEventFilter(this);
    // Local points go to lblLabels(12), remote points to lblLabels(22), because the remote sheet
    // uses (12) for the marker.
    QLabel* points = addLabel(window, m_host.remoteLabels ? kRemotePoints : kLocalPoints, kPoints);
    points->setAlignment(Qt::AlignCenter);
    points->setStyleSheet(QString::fromUtf8(kBlue));
    WindowServices::AddControl<QLabel>(window, kPointsUnit)->installEventFilter(this);
    auto* topLine = WindowServices::AddControl<QFrame>(window, kTopLine);
    topLine->setFrameShape(QFrame::HLine);
    topLine->setFrameShadow(QFrame::Sunken);

    // The question and paper numbers start hidden; ShowQuestion shows them only to users who pass
    // seesDetails.
    for (const LabelRow& row : kDetailLabels) styled(addLabel(window, row.index, row.entry), row)->hide();
    // The question number is the label whose click opens the hidden frame (see eventFilter), hence
    // the hand cursor.
    m_lbl[kQuestionId]->setCursor(Qt::PointingHandCursor);

    WindowServices::AddButtons(this, window, Rows::kNext);
    m_cmdBiaoJi = WindowServices::MakeButton(window, kMarkButton);

    m_frameYC = WindowServices::AddControl<QGroupBox>(window, kHiddenFrame);
    // The frame fills its background, so the question behind it does not show through when it is
    // raised.
    m_frameYC->setAutoFillBackground(true);
    m_frameYC->hide();
    WindowServices::AddButtons(this, m_frameYC, Rows::kHiddenMoves);
    // The five code boxes sit in one row, 1800 twips apart: i = 4 gives x = 120 + 7200 = 7320.
    // They fill txtFields(3) to (7) in the order position, stage, category, type, difficulty, as
    // bindRow writes them.
    for (std::size_t i = 0; i < 5; ++i) {
        auto* t = WindowServices::AddControl<QLineEdit>(
            m_frameYC, {nullptr, nullptr, nullptr, {120 + static_cast<int>(i) * 1800, 840, 1680, 330}});
        t->setObjectName(QStringLiteral("txtFields(%1)").arg(kFirstCode + i));
        t->setReadOnly(true);
        m_txt[kFirstCode + i] = t;
    }
    std::vector<HiddenLabel> hidden(std::begin(kHiddenLabels), std::end(kHiddenLabels));
    if (m_host.remoteLabels)
        hidden.insert(hidden.end(), std::begin(kRemoteHiddenLabels), std::end(kRemoteHiddenLabels));
    // k % 4 picks the column and k / 4 the row. For k = 5 that is column 1 at x = 120 + 2280 =
    // 2400 and row 1 at y = 1320 + 420 = 1740.
    int k = 0;
    for (const HiddenLabel& h : hidden) {
        addLabel(m_frameYC, h.index,
                 {nullptr, nullptr, h.tip, {120 + (k % 4) * 2280, 1320 + (k / 4) * 420, 2160, 330}});
        ++k;
    }
    m_labMyDaAn = WindowServices::AddControl<QLabel>(m_frameYC, kKeyCaption);
}

// Out of range, or an index that was never built, gives null. Index 5 is built; unused slots stay
// null from the value initialisation of m_lbl.
QLabel* TestSheet::Label(int index) const {
    return index >= 0 && index < static_cast<int>(m_lbl.size()) ? m_lbl[static_cast<std::size_t>(index)] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Rows and mode

void TestSheet::SetRows(QVector<ExamSheetRow> rows) {
    // Position 1 when there are rows, 0 when there are none. The signal fires in both cases, but
    // nothing is shown until ShowQuestion.
    m_rows = std::move(rows);
    m_pos = m_rows.isEmpty() ? 0 : 1;
    emit positionChanged(m_pos);
}

bool TestSheet::MoveTo(int position) {
    // Only 1 to SheetRowCount() is accepted. With no rows every position fails and m_pos is left
    // as it was.
    if (position < 1 || position > SheetRowCount()) return false;
    m_pos = position;
    emit positionChanged(m_pos);
    return true;
}

// The pointer points into m_rows and is valid only until the next SetRows.
ExamSheetRow* TestSheet::Current() { return m_pos >= 1 && m_pos <= SheetRowCount() ? &m_rows[m_pos - 1] : nullptr; }

const ExamSheetRow* TestSheet::RowAt(int position) const {
    return position >= 1 && position <= SheetRowCount() ? &m_rows[position - 1] : nullptr;
}

// With no mode pointer the sheet counts as not answering, so ticks and submits are ignored.
bool TestSheet::Answering() const { return m_host.mode && *m_host.mode == SheetMode::Answering; }

void TestSheet::SetCurrentMark(const QString& userId) {
    // Changes the row in memory only; with no current row it does nothing.
    if (ExamSheetRow* row = Current()) row->exam.标记人 = userId;
}

QString TestSheet::numberText(const ExamSheetRow* row) const {
    // With a null row, or on the local sheet, this gives the position, such as 3. With a row on
    // the remote sheet it gives the row's 顺序号.
    return QString::number(row && m_host.remoteLabels ? row->exam.顺序号 : m_pos);
}

// ---------------------------------------------------------------------------------------------
// Showing a row

void TestSheet::bindRow(const ExamSheetRow& row) {
    // Copies a row into the labels and code boxes. The answer controls, ticks and picture are set
    // by ShowQuestion, not here.
    const ExamQuestion& e = row.exam;
    const QuestionRecord& q = row.question;
    const struct {
        std::size_t index;
        QString text;
    } labels[] = {{kOwner, q.用户号},
                  {kFace, QString::number(q.表情号)},
                  {kLevel, QString::number(q.信誉度)},
                  {kRowKey, QString::number(e.主键)},
                  {kQuestionId, q.发表号},
                  {kPaperId, q.试卷号},
                  {m_host.remoteLabels ? kRemotePoints : kLocalPoints, pointsText(e.得分数)},
                  {kGiven, e.考试回答},
                  {kTaker, e.考试人},
                  {kPicture, q.图片},
                  {kAnswerKey, q.答案},
                  {kPicture2, q.图片2},
                  {kCoins, QString::number(q.虚拟金)}};
    // Every index in the table is built on both sheets; only the points index depends on
    // remoteLabels.
    for (const auto& l : labels) m_lbl[l.index]->setText(l.text);
    // The remote sheet's extra labels exist only when remoteLabels is set, so they are written
    // only then. The number label switches here from the position to 顺序号.
    if (m_host.remoteLabels) {
        m_lbl[kMarker]->setText(e.标记人);
        m_lbl[kCategory]->setText(e.考类);
        m_lbl[kScore]->setText(pointsText(e.考试得分));
        m_lbl[kTime]->setText(e.考试时间.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        m_lbl[kNumber]->setText(numberText(&row));
    }
    const QString codes[] = {q.位置, q.阶段, q.类别, q.性质, q.难度};
    for (std::size_t i = 0; i < 5; ++i) m_txt[kFirstCode + i]->setText(codes[i]);
    // ClassificationNames gives the five names in the same order as the codes, written from
    // kPositionName on.
    const std::array<QString, 5> names = QuestionSheet::ClassificationNames(q);
    for (std::size_t i = 0; i < 5; ++i) m_lbl[kPositionName + i]->setText(names[i]);
}

void TestSheet::ShowQuestion() {
    // The hourglass is restored explicitly before FocusButton, and on the early return by the
    // guard itself.
    WindowServices::HourglassGuard hourglass;
    m_textHuiDa->hide();
    m_butHuiDa->hide();
    // Set before the row check, so an empty sheet or a position past the rows still shows its
    // number and clears the question.
    m_lbl[kNumber]->setText(numberText(nullptr));
    m_cmdBiaoJi->setText(QStringLiteral("标记 ") + numberText(nullptr));

    const ExamSheetRow* row = Current();
    if (!row) {
        m_question->clear();
        return;
    }
    bindRow(*row);
    m_cmdBiaoJi->setText(QStringLiteral("标记 ") + numberText(row));
    // Texts, layout for the type, picture, ticks cleared, empty choices C to E hidden.
    m_pictureMissing = false;
    // By default only 图片 reserves picture room. The remote sheet also reserves it for 图片2 alone.
    const bool hasPicture = !KvoJiaMiStr::IsBlank(row->question.图片) ||
                            (m_host.pictureFromEither && !KvoJiaMiStr::IsBlank(row->question.图片2));
    m_question->showQuestion(row->question, hasPicture);
    if (m_pictureMissing) m_question->hidePicture();
    const int type = row->question.type();
    layoutAnswerControls(type);

    // Ticks and the typed answer.
    const QString& given = row->exam.考试回答;
    // While answering, the stored answer is shown as ticks or text. In the result view, only
    // choice types show the key against the given letters; typed types rely on ButHuiDa's caption.
    if (Answering()) {
        showStoredAnswer(*row);
    } else if (type < KvoGeShi::FillIn) {
        m_question->showResult(KvoAnswerRules::ChoiceAnswerForm(row->question.答案),
                               KvoAnswerRules::ChoiceAnswerForm(given));
    }

    // The edit button follows the rights test for the question's owner on every row shown.
    if (m_host.editButton) m_host.editButton->setVisible(KvoLocal::CanEditRecord(db::Value(row->question.用户号)));
    const bool admin = seesDetails();
    m_lbl[kQuestionId]->setVisible(admin);
    m_lbl[kPaperId]->setVisible(admin);

    hourglass.restore();
    FocusButton();
}

// A blank stored answer clears both the text box and the ticks. A typed type fills only the box, a
// choice type only the ticks.
void TestSheet::showStoredAnswer(const ExamSheetRow& row) {
    const QString& given = row.exam.考试回答;
    const bool typed = row.question.type() >= KvoGeShi::FillIn;
    m_textHuiDa->setText(typed && !KvoJiaMiStr::IsBlank(given) ? given : QString());
    m_question->setTickedLetters(!typed && !KvoJiaMiStr::IsBlank(given) ? given : QString());
}

// Lets a window apply a layout without binding a row. The answer controls still follow the current
// mode.
void TestSheet::LayoutQuestion(int type, bool hasPicture) {
    m_question->applyLayout(type, hasPicture);
    layoutAnswerControls(type);
}

void TestSheet::layoutAnswerControls(int type) {
    // Raises the ticks above the choice texts that the layout may have placed over them.
    for (int i = 0; i < 5; ++i) m_question->tick(i)->raise();
    WindowServices::Move(m_textHuiDa, 1800, 8280);
    if (Answering()) {
        const bool typed = type >= KvoGeShi::FillIn;
        m_textHuiDa->setVisible(typed);
        // For typed types the button sits beside the text box (x 5160); for choice types it sits
        // at the right (x 11880).
        WindowServices::Move(m_butHuiDa, typed ? 5160 : 11880, 8280);
        SetBackColor(m_butHuiDa, BackColor(m_cmdNext));
        m_butHuiDa->setText(QStringLiteral("提交此回答"));
        // Shown for the answers that ticks alone do not always submit.
        m_butHuiDa->setVisible(type >= KvoGeShi::MultipleOfFive);
        m_cmdNext->show();
        m_cmdBiaoJi->show();
    } else {
        m_cmdNext->hide();
        m_cmdBiaoJi->hide();
        m_textHuiDa->hide();
        WindowServices::Move(m_butHuiDa, 11880, 8580);
        m_butHuiDa->show();
        const ExamSheetRow* row = Current();
        // With no current row the answer counts as wrong. The button then copies legend 4 (Wrong),
        // or legend 3 (Correct) when right, and its caption shows the key in brackets only when
        // wrong.
        const bool right = row && KvoAnswerRules::IsRightAnswer(type, row->exam.考试回答, row->question.答案);
        if (QPushButton* sample = m_host.legend[static_cast<std::size_t>(right ? 3 : 4)])
            SetBackColor(m_butHuiDa, BackColor(sample));
        m_butHuiDa->setText(right ? QStringLiteral("OK! ==> 下一题")
                                  : QStringLiteral("[") + (row ? row->question.答案 : QString()) +
                                        QStringLiteral("]  下一题"));
    }
}

void TestSheet::FocusButton() {
    // When neither button is visible and enabled, the focus stays where it was.
    if (m_cmdNext->isVisible() && m_cmdNext->isEnabled())
        m_cmdNext->setFocus();
    else if (m_butHuiDa->isVisible() && m_butHuiDa->isEnabled())
        m_butHuiDa->setFocus();
}

// ---------------------------------------------------------------------------------------------
// Navigation and keys

void TestSheet::MoveFirst() {
    // On an empty sheet there is no move, but ShowQuestion still runs and clears the question.
    if (SheetRowCount() > 0) MoveTo(1);
    ShowQuestion();
}

void TestSheet::MoveLast() {
    if (SheetRowCount() > 0) MoveTo(SheetRowCount());
    ShowQuestion();
}

void TestSheet::MoveNext() {
    // Past the last row, say position 4 of 3, the beep and message fire and the position wraps to
    // 1. With no rows the position steps from 0 to 1 once and then stays; Current stays null.
    if (m_pos <= SheetRowCount()) ++m_pos;
    if (SheetRowCount() > 0 && m_pos > SheetRowCount()) {
        WindowServices::Beep();
        Prompts::message(kEndOfTest);
        m_pos = 1;
    }
    emit positionChanged(m_pos);
    ShowQuestion();
}

void TestSheet::MovePrevious() {
    // Before the first row the position stays at 1 with a beep. On an empty sheet it can fall to
    // 0.
    if (m_pos >= 1) --m_pos;
    if (SheetRowCount() > 0 && m_pos < 1) {
        WindowServices::Beep();
        m_pos = 1;
    }
    emit positionChanged(m_pos);
    ShowQuestion();
}

bool TestSheet::KeyDown(QKeyEvent* event) {
    // Enter submits or moves on; the other keys are the question viewers' own. Esc, F12 and
    // Enter are used up here; the moves let the key go on to the focused control.
    const int key = event->key();
    // Enter submits while ButHuiDa is enabled and not hidden; otherwise it moves on. Either way
    // the key is used up.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (m_butHuiDa->isEnabled() && !m_butHuiDa->isHidden())
            SubmitAnswer();
        else
            MoveNext();
        return true;
    }
    const bool viewerKey =
        m_question->handleViewerKey(event, {nullptr, nullptr, [this] { MoveFirst(); }, [this] { MovePrevious(); },
                                            [this] { MoveNext(); }, [this] { MoveLast(); }});
    // The moves run through the viewer's handling but report the key as unused, so the focused
    // control still gets it. Only Esc and F12 are used up.
    return viewerKey && (key == Qt::Key_Escape || key == Qt::Key_F12);
}

bool TestSheet::eventFilter(QObject* watched, QEvent* event) {
    // Returns false in every case, so the watched label still gets the click.
    if (!WindowServices::IsLeftClick(event)) return false;
    if (watched == m_lbl[kQuestionId]) toggleHiddenFrame();
    FocusButton();
    return false;
}

void TestSheet::toggleHiddenFrame() {
    // For other users a click on the question number does nothing. raise keeps the frame above the
    // question boxes once it is shown.
    if (!seesDetails()) return;
    m_frameYC->setVisible(m_frameYC->isHidden());
    if (!m_frameYC->isHidden()) m_frameYC->raise();
}

// ---------------------------------------------------------------------------------------------
// Answering

void TestSheet::ToggleChoice(int choice) {
    // In the result view, or with no row or a choice outside 0 to 4, the tick is left alone, but
    // the focus still returns to the buttons.
    if (Answering() && choice >= 0 && choice < 5 && Current()) {
        m_question->toggleTick(choice);
        AutoAnswer();
    }
    FocusButton();
}

void TestSheet::AutoAnswer() {
    const ExamSheetRow* row = Current();
    // SubmitsAtTicks decides from the type and the number of ticks set whether this tick completes
    // the answer.
    if (row && KvoAnswerRules::SubmitsAtTicks(row->question.type(), m_question->tickCount())) SubmitAnswer();
}

void TestSheet::SubmitAnswer() {
    // In the result view ButHuiDa and Enter mean next question.
    if (!Answering()) {
        MoveNext();
        return;
    }
    ExamSheetRow* row = Current();
    if (!row) return;
    // Rows of another test taker, compared without case, are refused with the host's message and
    // never reach the store.
    if (row->exam.考试人.compare(m_host.testTaker, Qt::CaseInsensitive) != 0) {
        Prompts::message(m_host.otherTakerMessage);
        FocusButton();
        return;
    }
    const int type = row->question.type();
    const QString given = KvoAnswerRules::IsTypedAnswerType(type) ? KvoAnswerRules::TypedAnswer(m_textHuiDa->text())
                                                                  : m_question->tickedLetters();

    ExamAnswer answer;
    answer.主键 = row->exam.主键;
    answer.考试人 = m_host.testTaker;
    // The question's own 发表号 wins; the exam row's is used when the question record has none.
    answer.发表号 = row->question.发表号.isEmpty() ? row->exam.发表号 : row->question.发表号;
    answer.考试回答 = given;

    StoreOutcome outcome;
    {
        WindowServices::HourglassGuard hourglass;
        // Without a store callback the outcome stays not stored, so the row is shown again as it
        // was.
        if (m_host.storeAnswer) outcome = m_host.storeAnswer(answer);
    }
    if (!outcome.stored) {
        // The row stays, shown as it was stored: no tick or text of this try is left on it, so
        // nothing on the sheet looks answered that the store did not take.
        if (Current() == row) showStoredAnswer(*row);
        if (outcome.afterwards) outcome.afterwards();
        FocusButton();
        return;
    }
    // Only a stored answer reaches the row: the mark is dropped, and the score, time and right
    // flag come from what the store put into answer. The counts rise by one answered and, when
    // right, one correct.
    row->exam.考试回答 = given;
    row->exam.标记人.clear();
    row->exam.考试得分 = answer.考试得分;
    row->exam.考试时间 = answer.考试时间;
    row->question.答题数 += 1;
    if (answer.right) row->question.答对数 += 1;
    m_lbl[kGiven]->setText(given);
    if (m_host.remoteLabels) {
        m_lbl[kMarker]->clear();
        m_lbl[kScore]->setText(pointsText(answer.考试得分));
        m_lbl[kTime]->setText(answer.考试时间.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    // Colours the number button of the position just answered, before MoveNext changes m_pos.
    if (m_host.colourButton) m_host.colourButton(m_pos, SheetButtonState::Answered);
    MoveNext();
    FocusButton();
}
