/*
 * Builds and runs the RTF header dialog: a rich box above its RTF source box, with counts, font
 * and colour buttons, and load, convert, write and code-dump commands. The controls come from
 * constexpr tables of labels, boxes and three rows of commands, and every button calls a
 * captureless function that forwards to one of the window's methods. LoadFormatString fills both
 * boxes from the header loaded at start-up, and ShowRtfSource and ApplyRtfSource copy between the
 * two boxes. SaveFormatString checks the access code, then that the braces balance, then asks for
 * confirmation, and only then stores the source text. The character-count labels refresh from the
 * boxes' change signals.
 */
#include "admin/FrmGeShi.h"

#include "admin/AdminControls.h"
#include "core/KvoBanBen.h"
#include "core/KvoTextRTF.h"
#include "core/Prompts.h"
#include "core/Settings.h"
#include "core/TextConstants.h"
#include "widgets/PlainTextBox.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowNames.h"

#include <QCheckBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace AdminControls;

namespace {

// The tooltip of every command whose Command row has no tip of its own.
const QString kButtonTip = QStringLiteral("命 令 按 钮");
// One font name used in three places: the Roman button, the rich box's starting font, and what
// setDefaults restores.
const QString kRoman = QStringLiteral("Times New Roman");

// A label that reports a left click.
class ClickLabel : public QLabel {
public:
    // onClick runs on a left-button release inside the label; the label does not keep the
    // function's captures alive beyond itself.
    ClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), m_onClick(std::move(onClick)) {}

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Testing the release point against rect() means a press that is dragged off the label and
        // released outside it does nothing, while the base handler still sees every release.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) m_onClick();
        QLabel::mouseReleaseEvent(e);
    }

private:
    std::function<void()> m_onClick;
};

}  // namespace

// fixedDialog converts the 15240 × 10590 twip client size to pixels and fixes it, so the twip
// places in the tables below all fall inside it.
FrmGeShi::FrmGeShi(QWidget* parent) : QDialog(parent) {
    fixedDialog(this, WindowName::FrmGeShi, QStringLiteral(" 测试并设置：导出RTF试题时，所用标题的格式串"), 15240,
                10590);
    setModal(true);
    setFont(pointFont(10.5));
    buildControls();
}

// The window's tables, then the builder that reads them. Every label and button is 420 twips
// high.
namespace {

// The height shared by every label row and command button; only the boxes and the hint take their
// own heights.
constexpr int kRowHeight = 420;

// A heading or count label: its left, top and width are in twips, and its height is always
// kRowHeight.
struct LabelRow {
    const char* name;
    const char* text;
    double points;
    bool bold;
    int left, top, width;
};
// The two boxes' headings, each with its character count.
constexpr LabelRow kRichHeading = {"Label01", "RTF内容", 15.75, true, 120, 90, 1500};
constexpr LabelRow kRichCount = {"Label02", "RTF的字符数", 15, false, 1680, 90, 3000};
constexpr LabelRow kSourceHeading = {"Label03", "TXT内容", 15.75, true, 120, 4800, 1500};
constexpr LabelRow kSourceCount = {"Label04", "TXT的字符数", 15, false, 1680, 4800, 3000};

// CheckKongJian decides whether the font buttons act on the whole rich box or only on its
// selection (see wholeBox).
constexpr WindowServices::ControlRow kWholeBox = {"CheckKongJian", "全控件", nullptr, {4800, 90, 1200, kRowHeight}};
constexpr WindowServices::ControlRow kRichBox = {
    "RtxtBox1", nullptr, "RTF输入，可输入上标、下标、粗体、斜体等格式文本。", {120, 600, 14940, 4095}};
constexpr WindowServices::ControlRow kSourceBox = {"TextBox1", nullptr, nullptr, {120, 5340, 15015, 4215}};
// The hint spans the whole 15240-twip width under the bottom buttons; its text reaches the label
// through Apply, because the ClickLabel is created empty.
constexpr WindowServices::ControlRow kHint = {
    "LabelTiShi",
    "软件中设定：最大字体 28 号；大字体 24 号；常规字体 20 号；中字体 17 号；小字体 14号。上标及下标时，最小为 10 号字。",
    nullptr,
    {0, 10110, 15240, kRowHeight}};

// A command button: its name, caption, place and what a click does; a tip of its own
// (none: the common one).
struct Command {
    const char* name;
    const char* caption;
    int left, top, width;
    // A plain function pointer rather than std::function, so the table's captureless lambdas
    // convert to it and the arrays can stay constexpr.
    void (*onClick)(FrmGeShi&);
    const char* tip = nullptr;
};

// Height comes from kRowHeight, and the font is set after AddControl so the row's size and weight
// replace the dialog's 10.5-point font.
QLabel* addLabel(QWidget* parent, const LabelRow& row) {
    auto* l = WindowServices::AddControl<QLabel>(
        parent, {row.name, row.text, nullptr, {row.left, row.top, row.width, kRowHeight}});
    l->setFont(pointFont(row.points, row.bold));
    return l;
}

}  // namespace

// The rows that name the window's actions.
struct FrmGeShi::Rows {
    // Top row: sizes and font names.
    static constexpr Command kTop[] = {
        {"dcButB1", "特大字体", 6120, 90, 1400, [](FrmGeShi& w) { w.setFontSize(28); }},
        {"dcButB2", "大字体", 7620, 90, 1400, [](FrmGeShi& w) { w.setFontSize(24); }},
        {"dcButA3", "宋体字体", 9120, 90, 1400, [](FrmGeShi& w) { w.setFontName(QStringLiteral("宋体")); }},
        {"dcButA4", "仿宋字体", 10620, 90, 1400, [](FrmGeShi& w) { w.setFontName(QStringLiteral("仿宋_GB2312")); }},
        {"dcButA5", "Roman字体", 12120, 90, 1400, [](FrmGeShi& w) { w.setFontName(kRoman); }},
        {"dcButA6", "楷体字体", 13620, 90, 1400, [](FrmGeShi& w) { w.setFontName(QStringLiteral("楷体_GB2312")); }},
    };
    // Middle row: bold, italic, defaults and colours.
    static constexpr Command kMiddle[] = {
        {"dcButA1", "黑体字", 4800, 4800, 1400, [](FrmGeShi& w) { w.setBold(); },
         "通常针对选定字符；不选定字符时，就针对全文。"},
        {"dcButA2", "斜体字", 6300, 4800, 1400, [](FrmGeShi& w) { w.setItalic(); }},
        {"dcButB3", "全为默认", 7800, 4800, 1400, [](FrmGeShi& w) { w.setDefaults(); }},
        {"dcButB4", "红色字", 9300, 4800, 1400, [](FrmGeShi& w) { w.setColor(QColor(0xFF, 0, 0)); }},
        {"dcButB5", "蓝色字", 10800, 4800, 1400, [](FrmGeShi& w) { w.setColor(QColor(0, 0, 0xFF)); }},
        {"dcButB6", "黑色字", 12300, 4800, 1400, [](FrmGeShi& w) { w.setColor(QColor(0, 0, 0)); }},
    };
    // Bottom row: load, convert, write, character codes.
    static constexpr Command kBottom[] = {
        {"dcBut01", "读入 -- 格式串", 120, 9630, 2700, [](FrmGeShi& w) { w.LoadFormatString(); }},
        {"dcBut02", "RTF --> TXT", 3180, 9630, 2700, [](FrmGeShi& w) { w.ShowRtfSource(); }},
        {"dcBut03", "TXT --> RTF", 6240, 9630, 2700, [](FrmGeShi& w) { w.ApplyRtfSource(); }},
        {"dcBut04", "写入 -- 格式串", 9300, 9630, 2700, [](FrmGeShi& w) { w.SaveFormatString(); }},
        {"dcBut05", "TXT --> ASC", 12360, 9630, 2700, [](FrmGeShi& w) { w.ShowCharacterCodes(); }},
    };
    // N is deduced from the array, so each of the three rows is passed whole and walked in table
    // order.
    template <std::size_t N>
    static void addCommands(FrmGeShi* window, const Command (&rows)[N]) {
        for (const Command& c : rows) {
            auto* b = WindowServices::AddControl<QPushButton>(
                window, {c.name, c.caption, nullptr, {c.left, c.top, c.width, kRowHeight}});
            b->setToolTip(c.tip ? QString::fromUtf8(c.tip) : kButtonTip);
            // The lambda copies the window pointer and the function pointer, not the Command, and
            // the window is the connection's context, so the connection ends with the window.
            QObject::connect(b, &QPushButton::clicked, window, [window, onClick = c.onClick] { onClick(*window); });
        }
    }
};

// Controls are made from the top of the window down, which also gives Qt's default focus order;
// every m_ member is set here before the connections at the end use it.
void FrmGeShi::buildControls() {
    addLabel(this, kRichHeading);
    m_richCount = addLabel(this, kRichCount);
    m_wholeBox = WindowServices::AddControl<QCheckBox>(this, kWholeBox);
    Rows::addCommands(this, Rows::kTop);

    m_rich = WindowServices::AddControl<RichTextBox>(this, kRichBox);
    m_rich->setFontName(kRoman);
    m_rich->setFontSize(20.5);
    // The rich box starts in Times New Roman at 20.5 points holding its own object name as
    // placeholder text.
    m_rich->setText(QStringLiteral("RtxtBox1"));

    addLabel(this, kSourceHeading);
    m_sourceCount = addLabel(this, kSourceCount);
    Rows::addCommands(this, Rows::kMiddle);

    m_source = WindowServices::AddControl<PlainTextBox>(this, kSourceBox);
    m_source->setFont(pointFont(14.25));
    m_source->setPlainText(QStringLiteral("TextBox1") + TextConstants::LineBreak);

    Rows::addCommands(this, Rows::kBottom);
    // Clicking the hint label compacts the source box's RTF (tidySource).
    auto* hint = new ClickLabel(QString(), this, [this] { tidySource(); });
    WindowServices::Apply(hint, kHint);
    hint->setAlignment(Qt::AlignCenter);
    hint->setFont(pointFont(12, true));

    // Connected only after both boxes got their starting text, so the count labels keep their
    // table captions until the first edit.
    connect(m_rich, &RichTextBox::Change, this, [this] { recountRich(); });
    connect(m_source, &QPlainTextEdit::textChanged, this, [this] { recountSource(); });
}

// toPlainText separates lines with '\n'; each becomes TextConstants::LineBreak, so "a\nb" comes
// back as "a", LineBreak, "b", and the source count includes the longer break.
QString FrmGeShi::sourceText() const {
    QString text = m_source->toPlainText();
    text.replace(QLatin1Char('\n'), TextConstants::LineBreak);
    return text;
}

void FrmGeShi::setSourceText(const QString& text) { m_source->setPlainText(text); }

bool FrmGeShi::wholeBox() const { return m_wholeBox->isChecked(); }

void FrmGeShi::LoadFormatString() {
    // The header as loaded at start-up: a write made since shows after the next start.
    const QString header = KvoBanBen::VersionRecord.格式串;
    m_rich->setTextRTF(header);
    setSourceText(header);
}

// Puts the rich box's RTF into the source box, where it can be edited and later applied back or
// saved.
void FrmGeShi::ShowRtfSource() { setSourceText(m_rich->TextRTF()); }

// Applies the edited source, with its line breaks converted by sourceText, as the rich box's RTF.
void FrmGeShi::ApplyRtfSource() { m_rich->setTextRTF(sourceText()); }

// Each check returns before the next one is asked: a wrong code returns with no message at all,
// unbalanced braces warn, and a No at the confirmation writes nothing.
void FrmGeShi::SaveFormatString() {
    const QString code = Prompts::inputSecret(QStringLiteral("必须输入[写入操作]的密码。"), QStringLiteral("输入密码"))
                             .value_or(QString());
    if (code != Settings::adminAccessCode()) return;
    const QString header = sourceText();
    // The header is joined into every exported document: an open or stray brace breaks them all.
    if (!KvoTextRTF::RtfBracesBalanced(header)) {
        Prompts::message(QStringLiteral("格式串中的花括号“{”和“}”不成对，会使导出的RTF文件无法打开。") +
                             TextConstants::LineBreak + QStringLiteral("请改正后再写入！"),
                         QStringLiteral("格式串有误："), Prompts::Icon::Warning);
        return;
    }
    if (!Prompts::askYesNo(QStringLiteral("是否将TXT信息存为数据库的Psys格式串？"), QStringLiteral("是否保存？")))
        return;
    // The outcome message depends only on StoreFormatString's result; on failure the stored header
    // is left as it was.
    if (KvoBanBen::StoreFormatString(header))
        Prompts::message(QStringLiteral("写入[Psys格式串] OK！"));
    else
        Prompts::message(QStringLiteral("写入[Psys格式串]时出错，数据库中的格式串没有改变！"),
                         QStringLiteral("出错了："), Prompts::Icon::Critical);
}

// Dumps both code listings of the source, line breaks included, and replaces whatever the rich box
// held, so ShowRtfSource afterwards shows the dump, not the header.
void FrmGeShi::ShowCharacterCodes() {
    const QString text = sourceText();
    m_rich->setText(QStringLiteral("Asc值：") + KvoTextRTF::DumpAnsiCodes(text) + TextConstants::LineBreak +
                    QStringLiteral("AscW值：") + KvoTextRTF::DumpUnicodeCodes(text));
}

// Each font method chooses the whole-box setter when CheckKongJian is ticked and the selection
// setter otherwise.
void FrmGeShi::setBold() {
    if (wholeBox())
        m_rich->setFontBold(true);
    else
        m_rich->setSelBold(true);
}

void FrmGeShi::setItalic() {
    if (wholeBox())
        m_rich->setFontItalic(true);
    else
        m_rich->setSelItalic(true);
}

void FrmGeShi::setFontName(const QString& name) {
    if (wholeBox())
        m_rich->setFontName(name);
    else
        m_rich->setSelFontName(name);
}

void FrmGeShi::setFontSize(double points) {
    if (wholeBox())
        m_rich->setFontSize(points);
    else
        m_rich->setSelFontSize(points);
}

// Only the whole-box branch also clears underline; colour and character offset are reset through
// the selection setters in both cases, so they do not follow CheckKongJian.
void FrmGeShi::setDefaults() {
    if (wholeBox()) {
        m_rich->setFontBold(false);
        m_rich->setFontItalic(false);
        m_rich->setFontName(kRoman);
        m_rich->setFontSize(20);
        m_rich->setFontUnderline(false);
    } else {
        m_rich->setSelBold(false);
        m_rich->setSelItalic(false);
        m_rich->setSelFontName(kRoman);
        m_rich->setSelFontSize(20);
    }
    m_rich->setSelColor(Qt::black);
    m_rich->setSelCharOffset(0);
}

// Colour always goes to the selection, whatever CheckKongJian says.
void FrmGeShi::setColor(const QColor& color) { m_rich->setSelColor(color); }

// Works on the CR LF form of the source and puts the compacted text back in the same box.
void FrmGeShi::tidySource() { setSourceText(KvoTextRTF::CompactRtfParagraphs(sourceText())); }

// Counts what the rich box reports as its text length, not the length of its RTF.
void FrmGeShi::recountRich() {
    m_richCount->setText(QStringLiteral("有效txt字符：") + QString::number(m_rich->TextLength()) +
                         QStringLiteral(" 个"));
}

// Counts sourceText, so each line break counts with its full LineBreak length rather than as one
// '\n'.
void FrmGeShi::recountSource() {
    m_sourceCount->setText(QStringLiteral("所有字符数：") + QString::number(sourceText().size()) +
                           QStringLiteral(" 个"));
}
