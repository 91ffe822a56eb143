#include "admin/FrmKvoSQL.h"

#include "admin/AdminControls.h"
#include "admin/KvoSqlTool.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoMain.h"
#include "core/Prompts.h"
#include "core/Settings.h"
#include "core/TextConstants.h"
#include "widgets/PlainTextBox.h"
#include "widgets/WindowNames.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace AdminControls;

namespace {

const QColor kDarkRed(0x80, 0, 0);
const QColor kLightGreen(0xC0, 0xFF, 0xC0);
const QString kReadError = QStringLiteral("PvnRtfA  Error!  Error！");

const QStringList kTables = {QStringLiteral("试卷库"), QStringLiteral("总题库"), QStringLiteral("考题库"),
                             QStringLiteral("考生表"), QStringLiteral("考类表"), QStringLiteral("用户表"),
                             QStringLiteral("版本表"), QStringLiteral("历史表"), QStringLiteral("列位置"),
                             QStringLiteral("列阶段"), QStringLiteral("列类别"), QStringLiteral("列性质"),
                             QStringLiteral("列难度")};

const char* const kReminders[12] = {
    "更新：update table1 set field1=value1,field2=value2 where (范围)",
    "删除：delete from table1 where (范围)",
    "插入：insert into table1(field1,field2) values(value1,value2)",
    "总数：select count as totalcount from table1",
    "求和：select sum(field1) as sumvalue from table1",
    "平均：select avg(field1) as avgvalue from table1",
    "选择：select * from table1 where (范围)",
    "查找：select * from table1 where field1 like ’%value1%’ ---like语法很精妙",
    "排序：select * from table1 order by field1,field2 [desc]",
    "随机：select top 200 * form BM order by newid()",
    "update Biao set ZD1=replace(ZD1,'123','abc') where (ZD2='678')",
    "update Biao set RQ='2011-12-20' where (RQ2>'2012-1-16')",
};

bool isTopAdministrator() {
    return KvoMain::CurrentUser.用户号 == KvoMain::SuperAdminId() && KvoMain::CurrentUser.信誉度 >= 8;
}

}  // namespace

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
    chooseConnection();
    m_table->setCurrentIndex(1);
    m_table2->setCurrentIndex(1);
    m_copied.clear();
    const bool allowed = isTopAdministrator();
    m_run->setEnabled(allowed);
    m_write->setEnabled(allowed);
}

void FrmKvoSQL::buildControls() {
    const auto label = [this](const char* name, const QString& text, int left, int top, int width) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        Place(l, left, top, width, 330);
        return l;
    };
    const auto line = [this](const char* name, const QString& text, int left, int top, int width) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        Place(e, left, top, width, 330);
        return e;
    };
    const auto box = [this](const char* name, const QString& text, int left, int top, int width, int height) {
        auto* e = new PlainTextBox(text, this);
        e->setObjectName(QString::fromLatin1(name));
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Place(e, left, top, width, height);
        return e;
    };
    const auto button = [this](const char* name, const QString& caption, int left, int top, int width, auto onClick) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        Place(b, left, top, width, 420);
        connect(b, &QPushButton::clicked, this, onClick);
        return b;
    };
    const auto tables = [this](const char* name, int left, int top) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->addItems(kTables);
        Place(c, left, top, 1800, 330);
        return c;
    };

    QLabel* cnnLabel = label("LabelCnn", QStringLiteral("链接串"), 120, 120, 900);
    cnnLabel->setFont(pointFont(10.5, true));
    setTextColor(cnnLabel, kDarkRed);
    m_cnn = new QComboBox(this);
    m_cnn->setObjectName(QStringLiteral("ComboCnn"));
    m_cnn->addItems({QStringLiteral("本地链接串"), QStringLiteral("远程链接串")});
    m_cnn->setFont(pointFont(10.5, true));
    setTextColor(m_cnn, kDarkRed);
    Place(m_cnn, 1080, 90, 2280, 360);
    connect(m_cnn, &QComboBox::activated, this, [this] { chooseConnection(); });
    m_showCnn = line("TextShowCnn", QStringLiteral("管理员专用界面"), 3480, 90, 8310);
    m_showCnn->setReadOnly(true);

    for (int i = 0; i < 12; ++i) {
        const QByteArray name = "Text" + QByteArray::number(i + 1);
        line(name.constData(), QString::fromUtf8(kReminders[i]), 120, 540 + i * 330, 11670);
    }

    m_command =
        box("TextKvo", QStringLiteral("Update 总题库 Set 得分数=1 Where ( 性质 = '1' and 试卷号 = '999999')\r\n"), 120,
            4560, 8400, 1170);
    setBaseColor(m_command, kLightGreen);
    label("LabelMm", QStringLiteral("访问码："), 8640, 4560, 3120);
    m_code = new QLineEdit(QStringLiteral("Text"), this);
    m_code->setObjectName(QStringLiteral("TextMm"));
    m_code->setEchoMode(QLineEdit::Password);
    m_code->setFont(pointFont(18));
    Place(m_code, 8640, 4860, 3150, 450);
    m_run = button("CommandKvo", QStringLiteral("执 行 SQL 命 令"), 8640, 5340, 3150, [this] { runCommand(); });
    setBaseColor(m_run, kLightGreen);
    m_result = box("TextJieLun", QStringLiteral("结论：此处显示运行结论"), 120, 5820, 11670, 780);
    m_result->setReadOnly(true);

    // The read (one field of one row) and the write (one value into a field of every matching
    // row) each have a table, a field and a condition; the write's names end in "2".
    struct Target {
        QComboBox* table;
        QLineEdit* field;
        QLineEdit* condition;
    };
    const auto target = [&](const QString& suffix, const QString& note, const QString& condition, int top) {
        const auto name = [&suffix](const char* base) { return (QString::fromLatin1(base) + suffix).toLatin1(); };
        label(name("LabelBiao").constData(), QStringLiteral("表名集"), 120, top + 30, 900);
        Target t{tables(name("ComboBiao").constData(), 1080, top), nullptr, nullptr};
        label(name("LabelZiDuan").constData(), QStringLiteral("字段名"), 3000, top + 30, 900);
        t.field = line(name("TextZiDuan").constData(), QStringLiteral("问题"), 3900, top, 1800);
        label(suffix.isEmpty() ? "Label1" : "Label2", note, 5880, top + 30, 2400);
        label(name("LabelTiaoJian").constData(), QStringLiteral("条件串"), 120, top + 420, 900);
        t.condition = line(name("TextTiaoJian").constData(), condition, 1080, top + 390, 7200);
        return t;
    };
    const Target read =
        target(QString(), QStringLiteral("一般仅针对单个记录"), QStringLiteral("Where ( 发表号 = '12345' )"), 6720);
    m_table = read.table;
    m_field = read.field;
    m_condition = read.condition;
    button("CommandRead", QStringLiteral("读取PvnRtfA"), 8640, 7080, 3150, [this] { readField(); });
    m_value = box("TextStrA", QStringLiteral("PvnRtfA串的内容"), 120, 7530, 8400, 1560);
    m_value->setToolTip(QStringLiteral("PvnRtfA串的内容，可手工修改此内容"));
    button("CommandRead2", QStringLiteral("Read手输文本"), 8640, 7530, 3150, [this] { takeEditedText(); });

    const Target write = target(QStringLiteral("2"), QStringLiteral("一般多对应 N 个记录"),
                                QStringLiteral("Where ( 性质 = '5' and 试卷号 = '999999')"), 9240);
    m_table2 = write.table;
    m_field2 = write.field;
    m_condition2 = write.condition;
    m_write = button("CommandWrite", QStringLiteral("写入PvnRtfA"), 8640, 9630, 3150, [this] { writeField(); });

    connect(m_command, &QPlainTextEdit::textChanged, this,
            [this] { m_result->setPlainText(QStringLiteral("正输入命令，等待执行......")); });
}

bool FrmKvoSQL::remoteChosen() const { return !KvoBiaoZhun::IsLocalConnection(m_chosen); }

void FrmKvoSQL::chooseConnection() {
    m_chosen = m_cnn->currentIndex() == 1 ? KvoBiaoZhun::RemoteConnectionString : KvoBiaoZhun::LocalConnectionString;
    // The longer view only for the top administrator with the code typed at this moment; a
    // password in the text is never shown.
    const bool longView =
        KvoMain::CurrentUser.用户号 == KvoMain::SuperAdminId() && m_code->text() == Settings::adminAccessCode();
    m_showCnn->setText(KvoSqlTool::ShownConnectionText(m_chosen, longView ? 200 : 40));
    if (remoteChosen()) m_result->setPlainText(RemoteRightsNote());
}

void FrmKvoSQL::readField() {
    WindowServices::HourglassGuard busy;
    QString value, error;
    const auto r =
        KvoSqlTool::ReadField(m_chosen, m_table->currentText(), m_field->text(), m_condition->text(), value, &error);
    if (r == KvoSqlTool::ReadResult::Failed) {
        m_copied.clear();
        m_value->setPlainText(kReadError);
        if (remoteChosen()) m_result->setPlainText(error + TextConstants::LineBreak + RemoteRightsNote());
        return;
    }
    m_copied = value;
    m_value->setPlainText(m_copied);
}

void FrmKvoSQL::takeEditedText() {
    QString text = m_value->toPlainText();
    text.replace(QLatin1Char('\n'), TextConstants::LineBreak);
    m_copied = text;
    Prompts::message(QStringLiteral("仅在手工修改左侧文本后，使用此修改PvnRtfA的数据。"));
}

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

void FrmKvoSQL::showResult(qint64 rows, const QString& done, const QString& error) {
    if (rows >= 0) {
        m_result->setPlainText(done + QString::number(rows) + QStringLiteral(" 行数据！"));
        return;
    }
    m_result->setPlainText(remoteChosen() ? error + TextConstants::LineBreak + RemoteRightsNote() : error);
}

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
    const qint64 n = KvoSqlTool::RunCommand(m_chosen, m_command->toPlainText(), &error);
    showResult(n, QStringLiteral("顺利完成该操作命令。影响了 "), error);
}
