/*
 * Builds and runs the database administrators' SQL dialog from one table of rows, where each row's
 * Kind picks the control type and, through a pointer to a member, the field that keeps it. The
 * dialog starts on the local connection with the question table chosen on both sides, and enables
 * the run and write buttons only for the top administrator. readField and takeEditedText set
 * m_copied, which writeField then writes into one field of every row matching the second
 * condition; runCommand runs the typed command. Both writes go through writeAllowed, which checks
 * the user, the typed access code and a confirmation, and showResult reports the row count or the
 * error, with a rights note for a remote connection.
 */
#include "admin/FrmKvoSQL.h"

#include "admin/AdminControls.h"
#include "admin/KvoSqlTool.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoMain.h"
#include "core/Prompts.h"
#include "core/Settings.h"
#include "core/TextConstants.h"
#include "widgets/PlainTextBox.h"
#include "widgets/WindowNames.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <variant>

using namespace AdminControls;
using WindowServices::AddControl;

namespace {

using WindowServices::ControlRow;

constexpr QRgb kDarkRed = qRgb(0x80, 0, 0);
constexpr QRgb kLightGreen = qRgb(0xC0, 0xFF, 0xC0);
// Shown in the value box after a failed read, instead of the field's contents.
const QString kReadError = QStringLiteral("PvnRtfA  Error!  Error！");

// The choices of the two editable table combos; both start at index 1.
const QStringList kTables = {QStringLiteral("试卷库"), QStringLiteral("总题库"), QStringLiteral("考题库"),
                             QStringLiteral("考生表"), QStringLiteral("考类表"), QStringLiteral("用户表"),
                             QStringLiteral("版本表"), QStringLiteral("历史表"), QStringLiteral("列位置"),
                             QStringLiteral("列阶段"), QStringLiteral("列类别"), QStringLiteral("列性质"),
                             QStringLiteral("列难度")};

// The place of reminder line i (0 to 11), one under the other.
constexpr WindowServices::TwipsRect reminder(int i) { return {120, 540 + i * 330, 11670, 330}; }

// Both must hold: the current user is the super administrator's id and their 信誉度 is at least 8.
bool isTopAdministrator() {
    return KvoMain::CurrentUser.用户号 == KvoMain::SuperAdminId() && KvoMain::CurrentUser.信誉度 >= 8;
}

}  // namespace

// Added under every error and shown on choosing a remote connection.
QString FrmKvoSQL::RemoteRightsNote() {
    return QStringLiteral(
        "远程数据库以共享登录的权限运行：只能调用服务器函数（例如 Select * From \"ReadRq7SqlVersion\"()），"
        "不能直接读写数据表。需要更多权限时，请使用数据库服务器自己的管理工具。");
}

FrmKvoSQL::FrmKvoSQL(QWidget* parent) : QDialog(parent) {
    fixedDialog(this, WindowName::FrmKvoSQL, QStringLiteral("Kvo 专用数据库管理界面"), 11910, 11040);
    setModal(true);
    setFont(pointFont(10.5));
    buildControls();

    // The load: the local database, the question table for both sides, nothing copied yet.
    m_cnn->setCurrentIndex(0);
    // Called directly because setCurrentIndex does not emit activated, the only signal connected
    // to chooseConnection.
    chooseConnection();
    m_table->setCurrentIndex(1);
    m_table2->setCurrentIndex(1);
    m_copied.clear();
    // Decided once here; writeAllowed checks the identity again on every click, so an enabled
    // button still needs the code and a confirmation.
    const bool allowed = isTopAdministrator();
    m_run->setEnabled(allowed);
    m_write->setEnabled(allowed);
}

namespace {

// One row of the window's table: the control, its kind, a button's click and its colours.
// The kind of a control is that of the member that keeps it; a null member makes a line or a
// button the window does not keep.
template <class W>
using Keep = W* FrmKvoSQL::*;
// Makes a QLabel from the row; no member is set.
struct Label {};  // a caption; the window does not keep it
// A list of the table names with free typing, kept in its member.
struct TableList {
    // Unlike a plain Keep<QComboBox>, this kind also makes the combo editable and fills it with
    // kTables.
    Keep<QComboBox> member;
};
using Kind = std::variant<Label, Keep<QLineEdit>, Keep<QPlainTextEdit>, Keep<QComboBox>, TableList, Keep<QPushButton>>;
// Null members for rows whose line edit or button is made but not stored in the window.
constexpr Keep<QLineEdit> kLine = nullptr;
constexpr Keep<QPushButton> kButton = nullptr;
// The colours of a control's text and of its background; 0: the style's own.
struct Colours {
    QRgb text = 0;
    QRgb base = 0;
};
// A row's click and colours default to none, so most rows give only an entry and a kind.
struct Row {
    ControlRow entry;
    Kind kind;
    void (FrmKvoSQL::*onClick)() = nullptr;
    Colours colours = {};
};

// Stores the control only when the member is non-null, and returns it in either case for
// colouring.
template <class W>
W* keep(FrmKvoSQL* w, Keep<W> member, W* control) {
    if (member) w->*member = control;
    return control;
}

// Makes the control of a row on the window, of the kind its member gives.
QWidget* make(FrmKvoSQL* w, const Row& row, Label) { return AddControl<QLabel>(w, row.entry); }
QWidget* make(FrmKvoSQL* w, const Row& row, Keep<QLineEdit> member) {
    return keep(w, member, AddControl<QLineEdit>(w, row.entry));
}
QWidget* make(FrmKvoSQL* w, const Row& row, Keep<QPlainTextEdit> member) {
    // The caption becomes the box's starting text; the scroll bars are set after Apply.
    auto* box = new PlainTextBox(QString::fromUtf8(row.entry.caption), w);
    WindowServices::Apply(box, row.entry);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // W is named explicitly because the member deduces QPlainTextEdit while box is a
    // PlainTextBox*, and the two deductions would conflict.
    return keep<QPlainTextEdit>(w, member, box);
}
QWidget* make(FrmKvoSQL* w, const Row& row, Keep<QComboBox> member) {
    return keep(w, member, AddControl<QComboBox>(w, row.entry));
}
QWidget* make(FrmKvoSQL* w, const Row& row, TableList list) {
    QComboBox* tables = keep(w, list.member, AddControl<QComboBox>(w, row.entry));
    // Editable, so a table not in kTables can be typed; readField and writeField take currentText,
    // not the index.
    tables->setEditable(true);
    tables->addItems(kTables);
    return tables;
}
// The buttons keep Qt's dialog default (they are made with AddControl, not MakeButton).
QWidget* make(FrmKvoSQL* w, const Row& row, Keep<QPushButton> member) {
    auto* b = keep(w, member, AddControl<QPushButton>(w, row.entry));
    // Connects the clicked signal straight to the member function on the window, and only for rows
    // that give one.
    if (row.onClick) QObject::connect(b, &QPushButton::clicked, w, row.onClick);
    return b;
}

}  // namespace

// The window's controls from top to bottom, in the order they take the focus.
struct FrmKvoSQL::Rows {
    // Each row gives its entry, its kind (what is made and which member keeps it), an optional
    // click and optional colours; {kDarkRed} sets only the text colour.
    static constexpr Row kControls[] = {
        {{"LabelCnn", "链接串", nullptr, {120, 120, 900, 330}, {10.5, true}}, Label{}, nullptr, {kDarkRed}},
        {{"ComboCnn", nullptr, nullptr, {1080, 90, 2280, 360}, {10.5, true}}, &FrmKvoSQL::m_cnn, nullptr, {kDarkRed}},
        {{"TextShowCnn", "管理员专用界面", nullptr, {3480, 90, 8310, 330}}, &FrmKvoSQL::m_showCnn},
        // Reminders of the SQL forms; nothing reads them.
        {{"Text1", "更新：update table1 set field1=value1,field2=value2 where (范围)", nullptr, reminder(0)}, kLine},
        {{"Text2", "删除：delete from table1 where (范围)", nullptr, reminder(1)}, kLine},
        {{"Text3", "插入：insert into table1(field1,field2) values(value1,value2)", nullptr, reminder(2)}, kLine},
        {{"Text4", "总数：select count as totalcount from table1", nullptr, reminder(3)}, kLine},
        {{"Text5", "求和：select sum(field1) as sumvalue from table1", nullptr, reminder(4)}, kLine},
        {{"Text6", "平均：select avg(field1) as avgvalue from table1", nullptr, reminder(5)}, kLine},
        {{"Text7", "选择：select * from table1 where (范围)", nullptr, reminder(6)}, kLine},
        {{"Text8", "查找：select * from table1 where field1 like ’%value1%’ ---like语法很精妙", nullptr, reminder(7)},
         kLine},
        {{"Text9", "排序：select * from table1 order by field1,field2 [desc]", nullptr, reminder(8)}, kLine},
        {{"Text10", "随机：select top 200 * form BM order by newid()", nullptr, reminder(9)}, kLine},
        {{"Text11", "update Biao set ZD1=replace(ZD1,'123','abc') where (ZD2='678')", nullptr, reminder(10)}, kLine},
        {{"Text12", "update Biao set RQ='2011-12-20' where (RQ2>'2012-1-16')", nullptr, reminder(11)}, kLine},
        // The typed command.
        {{"TextKvo",
          "Update 总题库 Set 得分数=1 Where ( 性质 = '1' and 试卷号 = '999999')\r\n",
          nullptr,
          {120, 4560, 8400, 1170}},
         &FrmKvoSQL::m_command,
         nullptr,
         {0, kLightGreen}},
        {{"LabelMm", "访问码：", nullptr, {8640, 4560, 3120, 330}}, Label{}},
        {{"TextMm", "Text", nullptr, {8640, 4860, 3150, 450}, {18}}, &FrmKvoSQL::m_code},
        {{"CommandKvo", "执 行 SQL 命 令", nullptr, {8640, 5340, 3150, 420}},
         &FrmKvoSQL::m_run,
         &FrmKvoSQL::runCommand,
         {0, kLightGreen}},
        {{"TextJieLun", "结论：此处显示运行结论", nullptr, {120, 5820, 11670, 780}}, &FrmKvoSQL::m_result},
        // The read: one field of one row.
        {{"LabelBiao", "表名集", nullptr, {120, 6750, 900, 330}}, Label{}},
        {{"ComboBiao", nullptr, nullptr, {1080, 6720, 1800, 330}}, TableList{&FrmKvoSQL::m_table}},
        {{"LabelZiDuan", "字段名", nullptr, {3000, 6750, 900, 330}}, Label{}},
        {{"TextZiDuan", "问题", nullptr, {3900, 6720, 1800, 330}}, &FrmKvoSQL::m_field},
        {{"Label1", "一般仅针对单个记录", nullptr, {5880, 6750, 2400, 330}}, Label{}},
        {{"LabelTiaoJian", "条件串", nullptr, {120, 7140, 900, 330}}, Label{}},
        {{"TextTiaoJian", "Where ( 发表号 = '12345' )", nullptr, {1080, 7110, 7200, 330}}, &FrmKvoSQL::m_condition},
        {{"CommandRead", "读取PvnRtfA", nullptr, {8640, 7080, 3150, 420}}, kButton, &FrmKvoSQL::readField},
        {{"TextStrA", "PvnRtfA串的内容", "PvnRtfA串的内容，可手工修改此内容", {120, 7530, 8400, 1560}},
         &FrmKvoSQL::m_value},
        {{"CommandRead2", "Read手输文本", nullptr, {8640, 7530, 3150, 420}}, kButton, &FrmKvoSQL::takeEditedText},
        // The write: one value into a field of every matching row.
        {{"LabelBiao2", "表名集", nullptr, {120, 9270, 900, 330}}, Label{}},
        {{"ComboBiao2", nullptr, nullptr, {1080, 9240, 1800, 330}}, TableList{&FrmKvoSQL::m_table2}},
        {{"LabelZiDuan2", "字段名", nullptr, {3000, 9270, 900, 330}}, Label{}},
        {{"TextZiDuan2", "问题", nullptr, {3900, 9240, 1800, 330}}, &FrmKvoSQL::m_field2},
        {{"Label2", "一般多对应 N 个记录", nullptr, {5880, 9270, 2400, 330}}, Label{}},
        {{"LabelTiaoJian2", "条件串", nullptr, {120, 9660, 900, 330}}, Label{}},
        {{"TextTiaoJian2", "Where ( 性质 = '5' and 试卷号 = '999999')", nullptr, {1080, 9630, 7200, 330}},
         &FrmKvoSQL::m_condition2},
        {{"CommandWrite", "写入PvnRtfA", nullptr, {8640, 9630, 3150, 420}},
         &FrmKvoSQL::m_write,
         &FrmKvoSQL::writeField},
    };
};

void FrmKvoSQL::buildControls() {
    for (const Row& row : Rows::kControls) {
        // The generic lambda receives the variant's current alternative by value, and overload
        // resolution on its type picks the make for that kind.
        QWidget* control = std::visit([&](auto kind) { return make(this, row, kind); }, row.kind);
        if (row.colours.text) setTextColor(control, QColor(row.colours.text));
        if (row.colours.base) setBaseColor(control, QColor(row.colours.base));
    }

    // Index 0 is the local string and index 1 the remote one, matching chooseConnection's test.
    m_cnn->addItems({QStringLiteral("本地链接串"), QStringLiteral("远程链接串")});
    // activated is emitted only on a user's choice, including reselecting the same item, which
    // also refreshes the shown connection after the code is typed.
    connect(m_cnn, &QComboBox::activated, this, [this] { chooseConnection(); });
    m_showCnn->setReadOnly(true);
    m_code->setEchoMode(QLineEdit::Password);
    m_result->setReadOnly(true);
    // Any edit of the command, even one character, replaces the previous result with the waiting
    // message.
    connect(m_command, &QPlainTextEdit::textChanged, this,
            [this] { m_result->setPlainText(QStringLiteral("正输入命令，等待执行......")); });
}

// A Return or Enter that reaches the dialog while a control other than a push button has the focus
// is accepted and dropped, so it never activates the default button.
void FrmKvoSQL::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !qobject_cast<QPushButton*>(focusWidget())) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Decided by the chosen connection string, not by the combo's index.
bool FrmKvoSQL::remoteChosen() const { return !KvoBiaoZhun::IsLocalConnection(m_chosen); }

// Index 1 takes the server chosen elsewhere; every other index takes the local string.
void FrmKvoSQL::chooseConnection() {
    m_chosen = m_cnn->currentIndex() == 1 ? KvoBiaoZhun::ChosenServer() : KvoBiaoZhun::LocalConnectionString;
    // The longer view only for the top administrator with the code typed at this moment; a
    // password in the text is never shown.
    const bool longView =
        KvoMain::CurrentUser.用户号 == KvoMain::SuperAdminId() && m_code->text() == Settings::adminAccessCode();
    // The longer view passes 200 rather than 40; the code is read only at this moment, so typing
    // it later changes nothing until the connection is chosen again.
    m_showCnn->setText(KvoSqlTool::ShownConnectionText(m_chosen, longView ? 200 : 40));
    // A local choice leaves the result box as it was.
    if (remoteChosen()) m_result->setPlainText(RemoteRightsNote());
}

void FrmKvoSQL::readField() {
    // The guard lasts for the whole function, the early return included.
    WindowServices::HourglassGuard busy;
    QString value, error;
    const auto r =
        KvoSqlTool::ReadField(m_chosen, m_table->currentText(), m_field->text(), m_condition->text(), value, &error);
    // Only Failed counts as an error; any other result stores the value, even an empty one.
    if (r == KvoSqlTool::ReadResult::Failed) {
        // Cleared so that a later write sends an empty value rather than the previous read's.
        m_copied.clear();
        m_value->setPlainText(kReadError);
        // The error text is shown only for a remote connection; for a local one the result box
        // keeps its earlier text.
        if (remoteChosen()) m_result->setPlainText(error + TextConstants::LineBreak + RemoteRightsNote());
        return;
    }
    m_copied = value;
    m_value->setPlainText(m_copied);
}

// Converts '\n' to LineBreak, as FrmGeShi's sourceText does, so the edited value is written with
// the same breaks a read gives.
void FrmKvoSQL::takeEditedText() {
    QString text = m_value->toPlainText();
    text.replace(QLatin1Char('\n'), TextConstants::LineBreak);
    m_copied = text;
    Prompts::message(QStringLiteral("仅在手工修改左侧文本后，使用此修改PvnRtfA的数据。"));
}

// The checks run at click time in this order, each writing its own refusal into the result box;
// the box is cleared only when all three pass.
bool FrmKvoSQL::writeAllowed() {
    if (!isTopAdministrator()) {
        m_result->setPlainText(QStringLiteral("身份Err！"));
        return false;
    }
    if (m_code->text() != Settings::adminAccessCode()) {
        m_result->setPlainText(QStringLiteral("权力不足！"));
        return false;
    }
    if (!Prompts::askYesNo(QStringLiteral("确定要执行此语句吗？"), QStringLiteral("确认操作"))) return false;
    m_result->setPlainText(QString());
    return true;
}

// Any count of zero or more is success; for 3 it shows done, then "3", then " 行数据！". A negative
// count shows the error.
void FrmKvoSQL::showResult(qint64 rows, const QString& done, const QString& error) {
    if (rows >= 0) {
        m_result->setPlainText(done + QString::number(rows) + QStringLiteral(" 行数据！"));
        return;
    }
    m_result->setPlainText(remoteChosen() ? error + TextConstants::LineBreak + RemoteRightsNote() : error);
}

// Writes m_copied, which holds the last read or hand edit, or is empty after the constructor or a
// failed read.
void FrmKvoSQL::writeField() {
    if (!writeAllowed()) return;
    WindowServices::HourglassGuard busy;
    QString error;
    const qint64 n = KvoSqlTool::WriteField(m_chosen, m_table2->currentText(), m_field2->text(), m_condition2->text(),
                                            m_copied, &error);
    showResult(n, QStringLiteral("顺利完成写入替换命令。影响了 "), error);
}

void FrmKvoSQL::runCommand() {
    if (!writeAllowed()) return;
    WindowServices::HourglassGuard busy;
    QString error;
    // Unlike takeEditedText, the command is sent with the '\n' breaks toPlainText gives.
    const qint64 n = KvoSqlTool::RunCommand(m_chosen, m_command->toPlainText(), &error);
    showResult(n, QStringLiteral("顺利完成该操作命令。影响了 "), error);
}
