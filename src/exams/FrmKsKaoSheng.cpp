#include "exams/FrmKsKaoSheng.h"

#include "core/StoreLog.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoExamRoster.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/RemoteResults.h"
#include "core/db/RemoteDb.h"
#include "core/TextConstants.h"
#include "widgets/DataGrid.h"
#include "widgets/LongWork.h"
#include "widgets/PrintWindow.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kKeyColumn = 0;       // 主键
constexpr int kCategoryColumn = 1;  // 考类
constexpr int kExamineeColumn = 2;  // 考试人
constexpr int kPasswordColumn = 3;  // 密码
const QString kLineFault = QStringLiteral("处理远程数据库时出现错误，可能远程连接线路已断开？");
const QString kProgramFault = QStringLiteral("程序出错了？");

QString passwordKey(const QString& category, const QString& examinee) {
    return category.toCaseFolded() + QLatin1Char('\n') + examinee.toCaseFolded();
}
}  // namespace

class FrmKsKaoSheng::Busy {
public:
    explicit Busy(FrmKsKaoSheng* w) : m_window(w) {
        m_window->m_busy->show();
        m_window->m_busy->raise();
        m_window->repaint();
    }
    ~Busy() { end(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    // Ends the busy state before the closing message.
    void end() {
        m_hourglass.restore();
        m_window->m_busy->hide();
    }

private:
    WindowServices::HourglassGuard m_hourglass;
    FrmKsKaoSheng* m_window;
};

FrmKsKaoSheng::FrmKsKaoSheng(QWidget* parent)
    : ExamGridWindow(parent, WindowName::FrmKsKaoSheng, QStringLiteral("《Zorvik》-- 设置考生表信息"), 300, 500,
                     QStringLiteral("记录未定位！")) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    WindowServices::HourglassGuard hourglass;

    auto* label = new QLabel(QStringLiteral("考类："), this);
    label->setObjectName(QStringLiteral("LabelKaoLei"));
    WindowServices::Place(label, 120, 120, 700, 300);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("Combo考类"));
    WindowServices::Place(m_category, 780, 60, 2400, 380);
    QPushButton* print = addButton(this, QStringLiteral("dcButPrint"), QStringLiteral("打印此页"), 3300, 40, 1200, 420);
    label = new QLabel(QStringLiteral("考试人ID："), this);
    label->setObjectName(QStringLiteral("LabelKaoSheng"));
    WindowServices::Place(label, 4680, 120, 1400, 300);
    m_examinee = new QLineEdit(this);
    m_examinee->setObjectName(QStringLiteral("Text考生"));
    m_examinee->setToolTip(QStringLiteral("请输入[新考生ID]"));
    WindowServices::Place(m_examinee, 6060, 60, 1800, 380);
    QPushButton* addExaminee =
        addButton(this, QStringLiteral("Command添加考生"), QStringLiteral("添加新考生"), 7980, 40, 1500, 420);
    QPushButton* passwords =
        addButton(this, QStringLiteral("Command考类密码"), QStringLiteral("新生成该考类随机密码"), 9600, 40, 2700, 420);
    QPushButton* rank =
        addButton(this, QStringLiteral("Command考类排名"), QStringLiteral("排名"), 12420, 40, 1000, 420);

    QVector<GridColumn> columns;
    for (const QString& field : KvoExamRoster::ExamineeColumns()) {
        GridColumn c{field, field, true, false, Qt::AlignLeft, 900};
        if (field.endsWith(QStringLiteral("日"))) c.widthTwips = 2500;
        if (field == QStringLiteral("考类") || field == QStringLiteral("考试人")) c.widthTwips = 1300;
        if (field == QStringLiteral("主键")) c.widthTwips = 700;
        c.locked = field == QStringLiteral("主键") || field == QStringLiteral("密码");
        if (field.endsWith(QStringLiteral("分")) || field.endsWith(QStringLiteral("数")) ||
            field == QStringLiteral("主键") || field.endsWith(QStringLiteral("分钟")) ||
            field == QStringLiteral("考类排名"))
            c.alignment = Qt::AlignRight;
        columns << c;
    }
    m_grid->setColumns(columns);
    m_grid->setWriter([this](int row, const QString& field, const QString& text, QString* error) {
        return writeCell(row, field, text, error);
    });

    QPushButton* add = addButton(m_strip, QStringLiteral("cmdAdd"), QStringLiteral("添加(&A)"), 60, 0, 900, 300);
    add->hide();
    QPushButton* update = addButton(m_strip, QStringLiteral("cmdUpdate"), QStringLiteral("更新(&U)"), 60, 0, 900, 300);
    QPushButton* remove =
        addButton(m_strip, QStringLiteral("cmdDelete"), QStringLiteral("删除(&D)"), 1000, 0, 900, 300);
    QPushButton* refresh =
        addButton(m_strip, QStringLiteral("cmdRefresh"), QStringLiteral("刷新(&R)"), 1940, 0, 900, 300);
    QPushButton* close = addButton(m_strip, QStringLiteral("cmdClose"), QStringLiteral("关闭(&C)"), 2880, 0, 900, 300);
    WindowServices::Place(m_position, 3840, 0, 1800, 300);
    QPushButton* one =
        addButton(m_strip, QStringLiteral("Command考生"), QStringLiteral("生成该类下单人试题"), 5760, 0, 2200, 300);
    QPushButton* all =
        addButton(m_strip, QStringLiteral("Command整理"), QStringLiteral("生成该类下所有的试题"), 8040, 0, 2400, 300);
    QPushButton* clear =
        addButton(m_strip, QStringLiteral("Command删除"), QStringLiteral("删除该类的所有试题"), 10520, 0, 2200, 300);
    QPushButton* score =
        addButton(m_strip, QStringLiteral("Command成绩"), QStringLiteral("整理该类成绩排名"), 12800, 0, 2200, 300);

    m_busy = new QGroupBox(QStringLiteral(" 正在忙碌中 "), this);
    m_busy->setObjectName(QStringLiteral("FrameWork"));
    WindowServices::Place(m_busy, 4680, 3600, 5400, 2400);
    int top = 480;
    for (const char* line : {"请耐心等待 。。。。。。", "正自动处理远程的数据集；", "完成后，将自动隐藏提示。"}) {
        auto* l = new QLabel(QString::fromUtf8(line), m_busy);
        WindowServices::Place(l, 480, top, 4600, 360);
        top += 540;
    }
    m_busy->installEventFilter(this);
    m_busy->hide();

    connect(m_category, qOverload<int>(&QComboBox::activated), this, &FrmKsKaoSheng::CategoryChosen);
    connect(print, &QPushButton::clicked, this, &FrmKsKaoSheng::PrintPage);
    connect(addExaminee, &QPushButton::clicked, this, &FrmKsKaoSheng::AddExaminee);
    connect(passwords, &QPushButton::clicked, this, &FrmKsKaoSheng::RegeneratePasswords);
    connect(rank, &QPushButton::clicked, this, &FrmKsKaoSheng::ShowRank);
    connect(add, &QPushButton::clicked, this, [] { Prompts::message(QStringLiteral("程序中禁止此项，仅留为参考。")); });
    connect(update, &QPushButton::clicked, this, &FrmKsKaoSheng::UpdateExaminees);
    connect(remove, &QPushButton::clicked, this, &FrmKsKaoSheng::DeleteExaminee);
    connect(refresh, &QPushButton::clicked, this, &FrmKsKaoSheng::Reread);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(one, &QPushButton::clicked, this, &FrmKsKaoSheng::BuildOneSet);
    connect(all, &QPushButton::clicked, this, &FrmKsKaoSheng::BuildAllSets);
    connect(clear, &QPushButton::clicked, this, &FrmKsKaoSheng::DeleteAllSets);
    connect(score, &QPushButton::clicked, this, &FrmKsKaoSheng::ScoreAndRank);

    // The opening reads twice (the category list, the grid's rows) over one connection.
    db::RemoteDb opening;
    m_categoryListReady = false;
    fillCategories(opening);
    m_categoryListReady = true;
    if (applyRights({addExaminee, add, remove, refresh, update, one, clear, all, score, passwords, rank}))
        showView(View::All, QString(), &opening);
}

void FrmKsKaoSheng::Run(QWidget* parent) {
    FrmKsKaoSheng w(parent);
    w.setWindowState(Qt::WindowMaximized);
    w.exec();
}

bool FrmKsKaoSheng::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_busy && event->type() == QEvent::MouseButtonPress) m_busy->hide();
    return ExamGridWindow::eventFilter(watched, event);
}

void FrmKsKaoSheng::FillExamCategoryCombo() {
    db::RemoteDb db;
    fillCategories(db);
}

void FrmKsKaoSheng::fillCategories(db::RemoteDb& db) {
    m_category->clear();
    QStringList names;
    // A failure ends the filling silently.
    if (KvoExamRoster::CategoryNames(db, names)) m_category->addItems(names);
}

void FrmKsKaoSheng::showView(View view, const QString& category, db::RemoteDb* db) {
    m_view = view;
    m_viewCategory = category;
    QString error;
    const QString viewCategory = view == View::All ? QString() : category;
    // The rows as the server answered them: the grid converts only those it shows.
    db::RemoteTable rows = db ? KvoExamRoster::ExamineeTable(*db, viewCategory, view == View::ByRank, &error)
                              : KvoExamRoster::ExamineeTable(viewCategory, view == View::ByRank, &error);
    if (!rows.ok()) {
        // The grid empties; the window stays usable.
        showFailure(error);
        rows = db::RemoteTable();
    }
    m_grid->setTable(std::move(rows));
    // Only the passwords answered in this window are filled in; most openings have none.
    if (!m_newPasswords.isEmpty()) fillNewPasswords();
    showPosition(m_grid->currentRow());
}

void FrmKsKaoSheng::fillNewPasswords() {
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const auto known = m_newPasswords.constFind(
            passwordKey(m_grid->cellText(row, kCategoryColumn), m_grid->cellText(row, kExamineeColumn)));
        if (known != m_newPasswords.cend()) m_grid->gridModel()->setCellText(row, kPasswordColumn, *known);
    }
}

void FrmKsKaoSheng::ShowExamineesByName(const QString& category) { showView(View::ByName, category); }
void FrmKsKaoSheng::ShowExamineesByRank(const QString& category) { showView(View::ByRank, category); }

void FrmKsKaoSheng::Reread() {
    const int row = m_grid->currentRow();
    showView(m_view, m_viewCategory);
    if (row >= 0) m_grid->setCurrentRow(qMin(row, m_grid->rowCount() - 1));
}

bool FrmKsKaoSheng::writeCell(int row, const QString& field, const QString& text, QString* error) {
    return KvoExamRoster::UpdateExaminee(m_grid->cellText(row, kKeyColumn).toLongLong(), field, text, error);
}

QString FrmKsKaoSheng::currentCategory() const { return m_grid->cellText(kCategoryColumn); }
QString FrmKsKaoSheng::currentExaminee() const { return m_grid->cellText(kExamineeColumn); }

void FrmKsKaoSheng::CategoryChosen() {
    if (!m_category->currentText().isEmpty() && m_categoryListReady) ShowExamineesByName(m_category->currentText());
}

void FrmKsKaoSheng::AddExaminee() {
    const QString id = KvoJiaMiStr::SanitizeIdentifier(m_examinee->text());
    m_examinee->setText(id);
    const QString category = m_category->currentText();
    if (category.isEmpty()) {
        Prompts::message(QStringLiteral("考类不能为空！"));
        return;
    }
    if (id.isEmpty()) {
        Prompts::message(QStringLiteral("考生不能为空！"));
        return;
    }
    QString error;
    switch (KvoExamRoster::AddExaminee(category, id, &error)) {
    case RemoteResults::ExamineeAdd::Added:
        Prompts::message(QStringLiteral("已经顺利添加该考生ID号！"));
        // The grid shows the new examinee at once, as its current row.
        Reread();
        for (int r = 0; r < m_grid->rowCount(); ++r) {
            if (m_grid->cellText(r, kCategoryColumn).compare(category, Qt::CaseInsensitive) == 0 &&
                m_grid->cellText(r, kExamineeColumn).compare(id, Qt::CaseInsensitive) == 0) {
                m_grid->setCurrentRow(r);
                break;
            }
        }
        break;
    case RemoteResults::ExamineeAdd::AlreadyThere:
        Prompts::message(QStringLiteral("该考生已经存在，不用重复添加！"));
        break;
    default: Prompts::message(KvoSqlKu::RemoteErrorText + TextConstants::TwoLineBreaks + error); break;
    }
}

void FrmKsKaoSheng::RegeneratePasswords() {
    const QString category = currentCategory();
    if (category.isEmpty()) return;
    if (!Prompts::askYesNo(QStringLiteral("确定要重新生成此考类中全部考生的密码吗？"))) return;
    QVector<QPair<QString, QString>> answered;
    int n = -1;
    QString error;
    {
        Busy busy(this);
        // The server hashes one password after another on a worker's own connection, telling
        // how many are done, while the window paints.
        const QString server = KvoBiaoZhun::RemoteConnectionString, token = KvoSqlKu::SessionToken();
        LongWork::OnWorker(this, {QStringLiteral("新生成该考类随机密码"), QStringLiteral("正在生成该考类考生的密码……")},
                           [&](JobProgress& progress) {
                               db::RemoteDb db(server);
                               if (db.isOpen())
                                   n = KvoSqlKaoShi::RegenerateExamPasswords(db, token, category, &answered, &progress,
                                                                             &error);
                               else
                                   error = db.lastError();
                           });
    }
    if (n < 0) {
        // No count of -1 is reported as done.
        KvoSqlKaoShi::ShowRemoteFailure(error);
        Prompts::message(QStringLiteral("未能生成该考类考生的密码，原有密码不变！"));
        return;
    }
    for (const auto& p : answered) m_newPasswords.insert(passwordKey(category, p.first), p.second);
    Prompts::message(QStringLiteral("已生成该考类 %1 个考生的密码！").arg(n));
    Reread();
}

void FrmKsKaoSheng::ShowRank() {
    const QString category = currentCategory();
    if (category.isEmpty()) return;
    Busy busy(this);
    ShowExamineesByRank(category);
}

bool FrmKsKaoSheng::loadCategory(const QString& category, Busy& busy) {
    const int loaded = KvoSqlKaoShi::LoadExamCategory(category);
    if (loaded == 0) {
        busy.end();
        Prompts::message(QStringLiteral("远程数据库中，无对应记录！出错了"));
    }
    // -1: the server's reason has been shown.
    return loaded == 1;
}

void FrmKsKaoSheng::BuildOneSet() {
    const QString category = currentCategory();
    const QString examinee = currentExaminee();
    if (m_grid->currentRow() < 0) {
        Prompts::message(QStringLiteral("记录未定位！"));
        return;
    }
    if (!Prompts::askYesNo(QStringLiteral("确定要生成单个考生[ ") + examinee + QStringLiteral(" ] 、考类[ ") +
                           category + QStringLiteral(" ] 的试题集吗？") + TextConstants::TwoLineBreaks +
                           QStringLiteral("注意：这将删除以前的远程考试数据，生成新的试题集。")))
        return;
    Busy busy(this);
    if (!loadCategory(category, busy)) return;
    const int n = KvoSqlKaoShi::BuildExamineeQuestionSet(examinee, category);
    busy.end();
    if (n < 0) return;  // the server's reason has been shown
    Prompts::message(QStringLiteral("已成功生成该考生的 %1 道试题！").arg(n));
    Reread();
}

bool FrmKsKaoSheng::examineesOf(const QString& category, QStringList& out) {
    out.clear();
    QString error;
    const db::Rows rows = KvoExamRoster::ExamineeRows(category, false, &error);
    if (!rows.ok()) {
        showFailure(error);
        return false;
    }
    for (const db::Row& row : rows) out << row.at(kExamineeColumn).toString();
    return true;
}

void FrmKsKaoSheng::BuildAllSets() {
    const QString category = currentCategory();
    if (category.isEmpty()) {
        Prompts::message(kLineFault);
        return;
    }
    if (!Prompts::askYesNo(QStringLiteral("确定要生成考类[") + category +
                           QStringLiteral("]下所有考生的试题集吗？这将删除以前的远程考试数据，生成新的试题集。")))
        return;
    Busy busy(this);
    if (!loadCategory(category, busy)) return;
    QStringList examinees;
    if (!examineesOf(category, examinees)) {
        busy.end();
        Prompts::message(kLineFault);
        return;
    }
    if (examinees.isEmpty()) {
        busy.end();
        Prompts::message(QStringLiteral("该考类中无考生记录，无法完成处理？？？"));
        return;
    }
    // Failures are counted apart: a -1 never enters the sum of questions.
    int built = 0, failed = 0, sum = 0;
    for (const QString& e : examinees) {
        const int n = KvoSqlKaoShi::BuildExamineeQuestionSet(e, category);
        if (n < 0) {
            ++failed;
        } else {
            ++built;
            sum += n;
        }
    }
    busy.end();
    QString done = QStringLiteral("已成功生成 %1 个考生的共 %2 道试题！").arg(built).arg(sum);
    if (failed > 0)
        done = kLineFault + TextConstants::TwoLineBreaks + done + TextConstants::TwoLineBreaks +
               QStringLiteral("另有 %1 个考生的试题集未能生成。").arg(failed);
    Prompts::message(done);
    Reread();
}

void FrmKsKaoSheng::DeleteAllSets() {
    const QString category = currentCategory();
    if (m_grid->currentRow() < 0) {
        Prompts::message(QStringLiteral("记录未定位！"));
        return;
    }
    if (!Prompts::askYesNo(QStringLiteral("真的要删除考类[") + category +
                           QStringLiteral("]下所有考生的试题集吗？这将删除以前的远程考试数据。")))
        return;
    bool ok;
    QString error;
    {
        Busy busy(this);
        ok = KvoExamRoster::ClearCategorySets(category, &error);
    }
    if (!ok) {
        Prompts::message(QStringLiteral("删除【考题库】数据时出现错误，可能远程连接线路已断开？") +
                         TextConstants::TwoLineBreaks + error);
        return;
    }
    Prompts::message(QStringLiteral("已成功删除[此考类下所有考生]的试题集！ 数据自动刷新。"));
    Reread();
}

void FrmKsKaoSheng::ScoreAndRank() {
    const QString category = currentCategory();
    if (category.isEmpty() || KvoSqlKaoShi::LoadExamCategory(category) != 1) {
        Prompts::message(kProgramFault);
        return;
    }
    int failed = 0;
    bool ranked = false;
    {
        Busy busy(this);
        QStringList examinees;
        if (!examineesOf(category, examinees)) {
            busy.end();
            Prompts::message(kProgramFault);
            return;
        }
        // The report is not needed here; an empty one means the scoring failed.
        for (const QString& e : examinees)
            if (KvoSqlKaoShi::ScoreExaminee(e, category).isEmpty()) ++failed;
        ranked = KvoSqlKaoShi::RankExamCategory(category);
    }
    Reread();
    if (failed > 0 || !ranked) {
        QString fault = kProgramFault;
        if (failed > 0)
            fault += TextConstants::TwoLineBreaks + QStringLiteral("有 %1 个考生的成绩未能整理。").arg(failed);
        if (!ranked) fault += TextConstants::TwoLineBreaks + QStringLiteral("该考类的排名未能完成。");
        Prompts::message(fault);
        return;
    }
    Prompts::message(QStringLiteral("已顺利完成：[") + category + QStringLiteral("]考类下所有考生的成绩整理任务。"));
}

void FrmKsKaoSheng::DeleteExaminee() {
    const int row = m_grid->currentRow();
    if (row < 0) {
        Prompts::message(QStringLiteral("记录未定位！"));
        return;
    }
    const QString category = currentCategory();
    const QString examinee = currentExaminee();
    if (!Prompts::askYesNo(QStringLiteral("确信要删除你选中的[ ") + examinee +
                               QStringLiteral(" ]考生在该考类下的信息及相关试题集吗？"),
                           QStringLiteral("请谨慎操作！")))
        return;
    QString error;
    if (KvoExamRoster::DeleteExaminee(examinee, category, &error)) {
        Prompts::message(QStringLiteral("已成功删除此人的考类试题集！"));
        m_grid->removeRow(row);
    } else {
        // Nothing was deleted: the row and the set stay together.
        Prompts::message(QStringLiteral("删除此人的考类试题集时，出现错误！") + TextConstants::TwoLineBreaks + error);
    }
    m_grid->viewport()->update();
}

void FrmKsKaoSheng::UpdateExaminees() { m_grid->commitEdit(); }

void FrmKsKaoSheng::PrintPage() {
    QString error;
    if (!PrintWindow::Print(this, &error)) {
        StoreLog::Failure("FrmKsKaoSheng", error);  // the message names the printer only
        Prompts::message(QStringLiteral("打印当前屏幕时，出现异常！请检查打印机状态？"));
    }
}
