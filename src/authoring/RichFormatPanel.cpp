/*
 * Builds the question editor's formatting panel and carries out each of its actions on one
 * rich-text box, the FormatTarget. build lays out a grid of buttons and three lists in twips,
 * wiring each button to a size, style, baseline, colour or symbol action. Every action first asks
 * editableTarget, so nothing changes unless the panel is in editing mode and the target box is
 * enabled and unlocked. addTarget and addFieldBox track focus to choose that target. The two top
 * rows of buttons are shifted down below the group box title when the font or style changes, using
 * the design tops kept in m_topRows.
 */
#include "authoring/RichFormatPanel.h"

#include "core/Prompts.h"
#include "core/TextConstants.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowServices.h"

#include <QComboBox>
#include <QEvent>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The panel's grid: eight columns of 360 x 330 twips buttons.
constexpr int kColumns[] = {120, 480, 840, 1200, 1560, 1920, 2280, 2640};
// Each button is one cell of the grid, so each column in kColumns lies exactly one button width to
// the right of the previous one.
constexpr int kButtonWidth = 360;
constexpr int kButtonHeight = 330;
// The three lists share one row, between the fourth symbol row at 2160 and the fifth at 3000.
constexpr int kListTop = 2640;
// The two top rows (sizes and styles; baseline and colours) and the first symbol row.
constexpr int kFirstRowTop = 240;
// The second row's bottom edge, 600 + 330, leaves a gap of 150 twips above kSymbolTop, and
// TopRowsOffset may push both top rows down into that gap.
constexpr int kSecondRowTop = 600;
// addButton treats any top above this value as part of the two shiftable top rows, so it must
// equal the first symbol row's top.
constexpr int kSymbolTop = 1080;
constexpr int kListWidth = 975;

// Shown by InsertSymbol when the target box is already at its maximum length.
const QString kTooLong = QStringLiteral("插入的字符，将超出输入控件的最大长度限制！");

// One symbol button: its object name, the single UTF-16 unit it shows and inserts, and its
// tooltip.
struct SymbolButton {
    const char* name;
    char16_t symbol;
    QString tip;
};

// The symbol rows, top edge and buttons left to right.
struct SymbolRow {
    int top;
    std::vector<SymbolButton> buttons;
};

// A function-local static, so the rows are built once, on first use, after QString is usable.
const std::vector<SymbolRow>& symbolRows() {
    static const std::vector<SymbolRow> rows = {
        {1080,
         {{"Comman41", u'α', QStringLiteral("阿尔法：角度；系数")},
          {"Comman42", u'β',
           QStringLiteral("贝塔：角度；系数") + TextConstants::LineBreak + QStringLiteral("；磁通系数")},
          {"Comman43", u'γ', QStringLiteral("伽马：角度；电导系数")},
          {"Comman44", u'δ', QStringLiteral("德尔塔（小写）：变动；密度；屈光度") + TextConstants::LineBreak},
          {"Comman45", u'Δ', QStringLiteral("德尔塔（大写）：变动；密度；屈光度") + TextConstants::LineBreak},
          {"Comman46", u'ε', QStringLiteral("艾普西隆：对数之基数") + TextConstants::LineBreak},
          {"Comman47", u'ζ', QStringLiteral("截塔：系数；方位角；阻抗；相对粘度；原子序数") + TextConstants::LineBreak},
          {"Comman48", u'η', QStringLiteral("艾塔：磁滞系数；效率")}}},
        {1440,
         {{"Comman51", u'θ', QStringLiteral("西塔：温度；相位角") + TextConstants::LineBreak},
          {"Comman52", u'λ', QStringLiteral("兰布达（小写）：波长；体积")},
          {"Comman53", u'Λ', QStringLiteral("兰布达（大写字母）")},
          {"Comman54", u'μ', QStringLiteral("缪：磁导系数；微（千分之一）；放大因数")},
          {"Comman55", u'ν', QStringLiteral("纽：磁阻系数")},
          {"Comman56", u'ξ', QStringLiteral("克西：") + TextConstants::LineBreak + QStringLiteral("第14个希腊字母")},
          {"Comman57", u'Ξ', QStringLiteral("克西") + TextConstants::LineBreak + QStringLiteral("：（大写字母）")},
          {"Comman58", u'ρ', QStringLiteral("肉（小写）") + TextConstants::LineBreak + QStringLiteral("：电阻系数")}}},
        {1800,
         {{"Comman61", u'π',
           QStringLiteral("派（3.1415926535897932）") + TextConstants::LineBreak +
               QStringLiteral("：圆周常数；圆周率")},
          {"Comman62", u'∈', QStringLiteral("特殊符号--寒武纪地质时代符号")},
          {"Comman63", u'σ', QStringLiteral("西格马：表面密度；跨导（小写）")},
          {"Comman64", u'Σ', QStringLiteral("西格马：数学总和（大写）；表面密度")},
          {"Comman65", u'τ', QStringLiteral("套：时间常数")},
          {"Comman66", u'φ', QStringLiteral("Fai（小写）--磁通；角") + TextConstants::LineBreak},
          {"Comman67", u'Φ', QStringLiteral("Fai（大写）--直径；磁通")},
          {"Comman68", u'χ', QStringLiteral("西") + TextConstants::LineBreak + QStringLiteral("：第22个希腊字母")}}},
        {2160,
         {{"Comman71", u'ψ',
           QStringLiteral("普西（小写）：角速；介质电通量（静电力线）；角") + TextConstants::LineBreak},
          {"Comman72", u'Ψ',
           QStringLiteral("普西（大写）：角速；介质电通量（静电力线）；角") + TextConstants::LineBreak},
          {"Comman73", u'ω', QStringLiteral("欧米伽（小写）：角速；角")},
          {"Comman74", u'Ω', QStringLiteral("欧米伽（大写）：欧姆；角；商标")},
          {"Comman35", u'∫', QStringLiteral("积分符号")}}},
        {3000,
         {{"Comman11", u'∞', QStringLiteral("插入特殊字符--无穷大")},
          {"Comman12", u'∝', QStringLiteral("插入特殊字符--成正比例")},
          {"Comman13", u'∽', QStringLiteral("插入特殊字符--几何图形相似")},
          {"Comman14", u'≌', QStringLiteral("插入特殊字符--完全相等")},
          {"Comman15", u'≈', QStringLiteral("插入特殊字符--约等于")},
          {"Comman16", u'≠', QStringLiteral("插入特殊字符--不等于")},
          {"Comman17", u'≥', QStringLiteral("插入特殊字符--大于等于")},
          {"Comman18", u'≤', QStringLiteral("插入特殊字符--小于等于")}}},
        {3360,
         {{"Comman19", u'≡', QStringLiteral("插入特殊字符--恒等于")},
          {"Comman20", u'±', QStringLiteral("插入特殊字符--正负号")},
          {"Comman21", u'÷', QStringLiteral("在插入特殊字符--除以")},
          {"Comman22", u'‰', QStringLiteral("插入特殊字符--千分号")},
          {"Comman23", u'→', QStringLiteral("右箭头")},
          {"Comman24", u'←', QStringLiteral("左箭头")},
          {"Comman25", u'√', QStringLiteral("根号下")},
          {"Comman26", u'⊥', QStringLiteral("垂直")}}},
        {3720,
         {{"Comman27", u'∩', QStringLiteral("交集")},
          {"Comman28", u'∪', QStringLiteral("并集")},
          {"Comman29", u'∥', QStringLiteral("平行")},
          {"Comman30", u'∠', QStringLiteral("角度")},
          {"Comman31", u'℃', QStringLiteral("摄氏度")},
          {"Comman32", u'∮', QStringLiteral("曲线积分")},
          {"Comman33", u'※', QStringLiteral("分节符号")},
          {"Comman34", u'§', QStringLiteral("分节符号")}}},
    };
    // The rows hold 8, 8, 8, 5, 8, 8 and 8 buttons, which makes 53 in all, and each row fills its
    // columns from the left.
    return rows;
}

// The three lists' items, one character each, in list order.
const QString kPinyinItems = QStringLiteral("āáǎàōóǒòēéěèīíǐìūúǔùǖǘǚǜüêɑḿńňǹɡ");
// makeList adds one item per QChar, so each item must be a single UTF-16 unit.
const QString kNumberItems = QStringLiteral("ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ①②③④⑤⑥⑦⑧⑨⑩㈠㈡㈢㈣㈤㈥㈦㈧㈨㈩");
const QString kSignItems = QStringLiteral("°′″℃℉㏒㏑№∵∴…─│┼⊥∠∥≦≧≒～∟⊿♀♂↑↓←→↖↗↙↘∣／＼≮≯⌒○⊙⊕●◎△▲☆★◇◆□■▽▼");

// A point size to whole points, halves to the even neighbour (the current rounding mode).
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The size a raised or lowered selection gets: its size / 1.6, at least 10; a mixed size 10.
int smallerSize(std::optional<double> size) {
    // Size 20 gives 12.5, which rounds to the even neighbour, 12. Size 28 gives 17.5, which rounds
    // to 18. A mixed selection has no size and gets 0 here.
    const int s = size ? roundEven(*size / 1.6) : 0;
    // This lower bound is what gives a mixed or very small size the value 10. For example, size 12
    // gives 7.5, which rounds to 8 and is then raised to 10.
    return std::max(s, 10);
}

}  // namespace

// The panel is placed and sized before build, so the buttons are laid out inside a panel of its
// final size.
RichFormatPanel::RichFormatPanel(QWidget* parent) : QGroupBox(QStringLiteral("编辑Rich文本"), parent) {
    setObjectName(QStringLiteral("Frame8"));
    WindowServices::Place(this, 0, 0, 3120, 4155);
    build();
}

QAbstractButton* RichFormatPanel::addButton(const char* name, const QString& caption, const QString& tip, int left,
                                            int top) {
    QPushButton* b = WindowServices::MakeButton(this, QString::fromUtf8(name), caption, tip);
    // The panel's buttons keep Qt's dialog default: the first of them takes the focus when the
    // editor opens.
    b->setAutoDefault(true);
    // Only buttons above the symbol rows are recorded, together with their design top, so that
    // placeTopRows can move them again later.
    WindowServices::Place(b, left, top, kButtonWidth, kButtonHeight);
    if (top < kSymbolTop) m_topRows.push_back({b, top});
    return b;
}

int RichFormatPanel::TopRowsOffset() const {
    QStyleOptionGroupBox opt;
    initStyleOption(&opt);
    // The rectangle of the group box title as the current style draws it; its bottom edge decides
    // how far the top rows must move.
    const QRect title = style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, this);
    // Below the title, at most down to the symbol rows (the design leaves a gap above them).
    const int wanted = title.bottom() + 2 - WindowServices::TwipsToPixels(kFirstRowTop);
    // The room is the 150-twip gap between the second row and the symbol rows, less two pixels.
    // The clamp keeps the shift between 0 and that room, so the top rows never overlap the symbol
    // rows.
    const int room = WindowServices::TwipsToPixels(kSymbolTop - kSecondRowTop - kButtonHeight) - 2;
    return std::clamp(wanted, 0, room);
}

void RichFormatPanel::placeTopRows() {
    const int offset = TopRowsOffset();
    // Each button keeps its x position and returns to its design top plus the same offset. The
    // offset is never added to a position that has already been moved.
    for (const auto& [button, top] : m_topRows) button->move(button->x(), WindowServices::TwipsToPixels(top) + offset);
}

void RichFormatPanel::changeEvent(QEvent* event) {
    QGroupBox::changeEvent(event);
    // The title's height follows its font.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) placeTopRows();
}

QComboBox* RichFormatPanel::makeList(const char* name, const QString& tip, const QString& items, int left) {
    // The list is a child of the panel, so the panel owns it and deletes it.
    auto* list = new QComboBox(this);
    list->setObjectName(QString::fromUtf8(name));
    list->setToolTip(tip);
    list->setEditable(false);
    for (const QChar ch : items) list->addItem(QString(ch));
    // Because nothing is selected at first, picking any item, the first one included, emits
    // activated.
    list->setCurrentIndex(-1);  // nothing shown until an item is picked
    WindowServices::Place(list, left, kListTop, kListWidth, 330);
    // Picking an item, also the one shown already, inserts it.
    connect(list, qOverload<int>(&QComboBox::activated), this, [this, list](int index) {
        if (index >= 0) InsertSymbol(list->itemText(index));
    });
    return list;
}

// Top row: columns 0 to 4 hold the five sizes, and columns 5 to 7 hold bold, italic and underline.
void RichFormatPanel::build() {
    // Sizes and styles, top row.
    const struct {
        const char* name;
        const char* caption;
        const char* tip;
        int points;
    } sizes[] = {{"Comman04", "特", "特大字号28 -- 选中文本的RTF格式", 28},
                 {"Comman05", "大", "大字号24 -- 选中文本的RTF格式", 24},
                 {"Comman06", "常", "常规字号20 -- 选中文本的RTF格式", 20},
                 {"Comman06b", "中", "中等字号17 -- 选中文本的RTF格式", 17},
                 {"Comman06a", "小", "小字号14 -- 选中文本的RTF格式", 14}};
    int column = 0;
    for (const auto& s : sizes) {
        // The point size is copied out of the loop variable so the lambda can capture it by value.
        const int points = s.points;
        connect(
            addButton(s.name, QString::fromUtf8(s.caption), QString::fromUtf8(s.tip), kColumns[column++], kFirstRowTop),
            &QAbstractButton::clicked, this, [this, points] { SetSize(points); });
    }
    auto* bold =
        addButton("Comman08", QStringLiteral("B"), QStringLiteral("粗体 -- RTF格式按钮"), kColumns[5], kFirstRowTop);
    auto* italic =
        addButton("Comman09", QStringLiteral("I"), QStringLiteral("斜体 -- RTF格式按钮"), kColumns[6], kFirstRowTop);
    auto* underline =
        addButton("Comman07", QStringLiteral("__"), QStringLiteral("下划线 -- RTF格式按钮"), kColumns[7], kFirstRowTop);
    // The bold and italic buttons show their own style in their captions. The underline button
    // uses the "__" caption instead.
    QFont f = bold->font();
    f.setBold(true);
    bold->setFont(f);
    f = italic->font();
    f.setItalic(true);
    italic->setFont(f);
    connect(bold, &QAbstractButton::clicked, this, &RichFormatPanel::ToggleBold);
    connect(italic, &QAbstractButton::clicked, this, &RichFormatPanel::ToggleItalic);
    connect(underline, &QAbstractButton::clicked, this, &RichFormatPanel::ToggleUnderline);

    // Baseline and colours, second row.
    connect(addButton("Comman01", QStringLiteral("↑"), QStringLiteral("上标 -- 选中文本的RTF格式"), kColumns[0],
                      kSecondRowTop),
            &QAbstractButton::clicked, this, &RichFormatPanel::Superscript);
    connect(addButton("Comman02", QStringLiteral("⊕"), QStringLiteral("字体居中 -- 选中文本的RTF格式"), kColumns[1],
                      kSecondRowTop),
            &QAbstractButton::clicked, this, &RichFormatPanel::Baseline);
    connect(addButton("Comman03", QStringLiteral("↓"), QStringLiteral("下标 -- 选中文本的RTF格式"), kColumns[2],
                      kSecondRowTop),
            &QAbstractButton::clicked, this, &RichFormatPanel::Subscript);
    // The face of each colour button, and the colour it gives the text.
    const struct {
        const char* name;
        const char* caption;
        const char* tip;
        QColor face;
        QColor color;
    } colours[] = {{"Comman10", "红", "红色--RTF格式按钮", QColor(255, 0, 0), QColor(255, 0, 0)},
                   {"Command10a", "绿", "绿色--RTF格式按钮", QColor(0, 192, 0), QColor(0, 255, 0)},
                   {"Command10b", "蓝", "蓝色--RTF格式按钮", QColor(0, 255, 255), QColor(0, 0, 255)},
                   {"Command10c", "紫", "紫色--RTF格式按钮", QColor(192, 0, 192), QColor(255, 0, 255)},
                   {"Command10d", "黑", "黑色--RTF格式按钮", QColor(0, 0, 0), QColor(0, 0, 0)}};
    // Second row: raise, baseline and lower take columns 0 to 2, and the five colours take columns
    // 3 to 7.
    column = 3;
    for (const auto& c : colours) {
        auto* b = addButton(c.name, QString::fromUtf8(c.caption), QString::fromUtf8(c.tip), kColumns[column++],
                            kSecondRowTop);
        // The caption is white on a dark face and black on a light one. Black (lightness 0), green
        // 0,192,0 (96) and purple 192,0,192 (96) get white text. Red (127) and 0,255,255 (127) get
        // black text.
        const QColor text = c.face.lightness() < 100 ? Qt::white : Qt::black;
        b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid gray; }")
                             .arg(c.face.name(), text.name()));
        const QColor color = c.color;
        connect(b, &QAbstractButton::clicked, this, [this, color] { SetColor(color); });
    }

    // Symbols.
    for (const SymbolRow& row : symbolRows()) {
        // Each symbol row starts again at column 0 and uses its own top, so these buttons never
        // enter m_topRows.
        column = 0;
        for (const SymbolButton& s : row.buttons) {
            const QString symbol(QChar(s.symbol));
            connect(addButton(s.name, symbol, s.tip, kColumns[column++], row.top), &QAbstractButton::clicked, this,
                    [this, symbol] { InsertSymbol(symbol); });
        }
    }
    makeList("Combo拼音", QStringLiteral("拼音字母"), kPinyinItems, 120);
    makeList("Combo序号", QStringLiteral("数学序号"), kNumberItems, 1080);
    makeList("Combo符号", QStringLiteral("图形符号"), kSignItems, 2040);
    // The top rows are placed once the panel is built; changeEvent moves them again after later
    // font or style changes.
    placeTopRows();
}

void RichFormatPanel::addTarget(RichTextBox* box) {
    // A null box is ignored, so it can never become the default target.
    if (!box) return;
    m_boxes << box;
    if (!m_target) m_target = box;
    box->setToolTip(QStringLiteral("RTF输入，可输入上标、下标、粗体、斜体等格式文本。"));
    // The target is set when a box loses focus. Clicking a panel button takes focus from the box,
    // so the box the user was editing becomes the target just before the action runs.
    connect(box, &RichTextBox::LostFocus, this, [this, box] { m_target = box; });
    // Focus on any registered box shows the panel again.
    connect(box, &RichTextBox::GotFocus, this, [this] { setVisible(true); });
}

void RichFormatPanel::addFieldBox(QWidget* field) {
    if (field) field->installEventFilter(this);
}

bool RichFormatPanel::eventFilter(QObject* watched, QEvent* event) {
    // Any watched field losing focus sends the target back to the first registered box. The event
    // is still passed on to the base filter, so it is not consumed.
    if (event->type() == QEvent::FocusOut && !m_boxes.isEmpty()) m_target = m_boxes.first();
    return QGroupBox::eventFilter(watched, event);
}

RichTextBox* RichFormatPanel::editableTarget() const {
    RichTextBox* box = m_target;
    // Three cases give null: browsing mode, a target that is gone (m_target is a QPointer), or a
    // box that does not take input. Every action treats null as "do nothing".
    if (!m_editing || !box || !box->isEnabled() || box->Locked()) return nullptr;
    return box;
}

// ---- formatting ----------------------------------------------------------------------------

void RichFormatPanel::SetSize(int points) {
    RichTextBox* box = editableTarget();
    if (!box) return;
    // A size button also sets the panel's face on the selection.
    box->setSelFontName(FaceName);
    box->setSelFontSize(points);
}

std::pair<int, int> RichFormatPanel::RaisedFormat(std::optional<double> size, std::optional<int> offset) {
    const int s = smallerSize(size);
    const int o = offset.value_or(0);
    // Size 20 with no offset gives s = 12 and n = 8 × 12 = 96. Raising text already at offset 40
    // gives 5 × 12 + 40 = 100. A mixed selection gives s = 10 and n = 80. Any result is capped at
    // 260.
    const int n = o > 0 ? 5 * s + o : 8 * s;
    return {s, std::min(n, 260)};
}

std::pair<int, int> RichFormatPanel::LoweredFormat(std::optional<double> size, std::optional<int> offset) {
    const int s = smallerSize(size);
    const int o = offset.value_or(0);
    // Size 20 with no offset gives s = 12 and n = −36. Lowering again gives −36 − 30 = −66, then
    // −96, which is raised to the floor of −90.
    const int n = o < 0 ? o - 30 : -3 * s;
    return {s, std::max(n, -90)};
}

void RichFormatPanel::Superscript() {
    RichTextBox* box = editableTarget();
    if (!box) return;
    // The size and offset of the current selection decide the new pair, so pressing raise again
    // moves the text further up.
    const auto [size, offset] = RaisedFormat(box->SelFontSize(), box->SelCharOffset());
    box->setSelFontSize(size);
    box->setSelCharOffset(offset);
}

void RichFormatPanel::Subscript() {
    RichTextBox* box = editableTarget();
    if (!box) return;
    const auto [size, offset] = LoweredFormat(box->SelFontSize(), box->SelCharOffset());
    box->setSelFontSize(size);
    box->setSelCharOffset(offset);
}

void RichFormatPanel::Baseline() {
    RichTextBox* box = editableTarget();
    if (!box) return;
    // Baseline resets the selection to the regular size 20, offset 0 and the panel's face,
    // whatever it was before.
    box->setSelFontSize(20);
    box->setSelCharOffset(0);
    box->setSelFontName(FaceName);
}

// A style that the whole selection has is turned off; otherwise it is turned on for all of it.
void RichFormatPanel::ToggleBold() {
    // A mixed selection reports no value, which is not true, so bold is turned on for all of it.
    if (RichTextBox* box = editableTarget()) box->setSelBold(box->SelBold() != std::optional<bool>(true));
}

void RichFormatPanel::ToggleItalic() {
    if (RichTextBox* box = editableTarget()) box->setSelItalic(box->SelItalic() != std::optional<bool>(true));
}

void RichFormatPanel::ToggleUnderline() {
    if (RichTextBox* box = editableTarget()) box->setSelUnderline(box->SelUnderline() != std::optional<bool>(true));
}

void RichFormatPanel::SetColor(const QColor& color) {
    if (RichTextBox* box = editableTarget()) box->setSelColor(color);
}

// ---- symbols --------------------------------------------------------------------------------

void RichFormatPanel::InsertSymbol(const QString& symbol) {
    RichTextBox* box = editableTarget();
    // An empty symbol is ignored, since there would be nothing to insert.
    if (!box || symbol.isEmpty()) return;
    // The whole text counts, so a full box refuses even when a selection would be replaced.
    const int max = box->MaxLength();
    // A MaxLength of 0 or less sets no limit here.
    if (max > 0 && box->TextLength() >= max) {
        Prompts::message(kTooLong);
        return;
    }
    // The symbol replaces the current selection, or is placed at the caret when nothing is
    // selected.
    box->setSelText(symbol);
    // The whole text takes the face; sizes, colours, styles and offsets stay.
    box->setSelStart(0);
    // Half of INT_MAX is used as a length that reaches past any text, so the whole text is
    // selected.
    box->setSelLength(std::numeric_limits<int>::max() / 2);
    box->setSelFontName(FaceName);
    // The same large value, used as the start, moves the selection away from the start of the
    // text.
    box->setSelStart(std::numeric_limits<int>::max() / 2);
    // The box takes back the focus that the panel's button or list took, so typing can carry on
    // straight away.
    box->setFocus(Qt::OtherFocusReason);
}
