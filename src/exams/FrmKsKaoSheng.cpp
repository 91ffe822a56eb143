/*
 * Shows the remote examinee roster in a paged grid that administrators edit in place, and runs the
 * work of the current row's category. The constructor lays out controls from constant rows, builds
 * the grid's columns from the roster's column names and gives the grid a writer that sends each
 * edited cell to the server by the row's key. showView records the view (all rows, or one category
 * by name or by rank) and gives the grid paged rows, wrapped by WithNewPasswords once this window
 * holds passwords the server has answered. Batch slots run under Busy, two of them through
 * LongWork, then report and call Reread, which reuses m_view and m_viewCategory and keeps the
 * current row.
 */
#include "exams/FrmKsKaoSheng.h"

#include "core/StoreLog.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoExamRoster.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoSqlKaoShi.h"
#include "core/KvoSqlKu.h"
#include "core/Prompts.h"
#include "core/RemoteResults.h"
#include "core/db/PagedRows.h"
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
// Positions in each row as the roster reads them: writeCell, currentCategory, currentExaminee,
// examineesOf and WithNewPasswords all index rows by these, so they assume the roster's columns
// come in this order.
constexpr int kKeyColumn = 0;       // 主键
constexpr int kCategoryColumn = 1;  // 考类
constexpr int kExamineeColumn = 2;  // 考试人
constexpr int kPasswordColumn = 3;  // 密码
// kLineFault leads BuildAllSets' refusals and partial results; kProgramFault is ScoreAndRank's
// single failure lead, followed by the counts of what failed.
const QString kLineFault = QStringLiteral("处理远程数据库时出现错误，可能远程连接线路已断开？");
const QString kProgramFault = QStringLiteral("程序出错了？");

using WindowServices::ControlRow;

// The top row: the category list and the new examinee's id with their captions (the buttons
// between and after them are in Rows).
constexpr ControlRow kTopLabels[] = {
    {"LabelKaoLei", "考类：", nullptr, {120, 120, 700, 300}},
    {"LabelKaoSheng", "考试人ID：", nullptr, {4680, 120, 1400, 300}},
};
constexpr ControlRow kCategory = {"Combo考类", nullptr, nullptr, {780, 60, 2400, 380}};
constexpr ControlRow kExaminee = {"Text考生", nullptr, "请输入[新考生ID]", {6060, 60, 1800, 380}};
// The record indicator in the strip, between the close button and the batch buttons.
constexpr ControlRow kPosition = {nullptr, nullptr, nullptr, {3840, 0, 1800, 300}};
// The busy notice over the middle of the grid, hidden until a batch runs.
constexpr ControlRow kBusy = {"FrameWork", " 正在忙碌中 ", nullptr, {4680, 3600, 5400, 2400}};
constexpr ControlRow kBusyLines[] = {
    {nullptr, "请耐心等待 。。。。。。", nullptr, {480, 480, 4600, 360}},
    {nullptr, "正自动处理远程的数据集；", nullptr, {480, 1020, 4600, 360}},
    {nullptr, "完成后，将自动隐藏提示。", nullptr, {480, 1560, 4600, 360}},
};

// Case folding makes "A01" and "a01" one key, matching m_newPasswords' rule that letter case is
// ignored; the newline keeps ("ab","c") apart from ("a","bc") while neither part holds a newline.
QString passwordKey(const QString& category, const QString& examinee) {
    return category.toCaseFolded() + QLatin1Char('\n') + examinee.toCaseFolded();
}
}  // namespace

// Shows the busy notice on construction and hides it in end(), which the destructor also calls, so
// a slot may end it early before a closing message and still have it ended on every return path.
class FrmKsKaoSheng::Busy {
public:
    explicit Busy(FrmKsKaoSheng* w) : m_window(w) {
        m_window->m_busy->show();
        m_window->m_busy->raise();
        // repaint paints now, so the notice is visible before work that runs on this thread
        // starts.
        m_window->repaint();
    }
    ~Busy() { end(); }
    Q_DISABLE_COPY(Busy)
    // Ends the busy state before the closing message.
    void end() {
        m_hourglass.restore();
        m_window->m_busy->hide();
    }

private:
    // Declared before m_window, so the hourglass is set before the constructor body shows the
    // notice.
    WindowServices::HourglassGuard m_hourglass;
    FrmKsKaoSheng* m_window;
};

// The window's buttons, each with its slot.
struct FrmKsKaoSheng::Rows {
    using Button = WindowServices::ButtonRow<FrmKsKaoSheng>;
    // The print button after the category list, then the category's own work after the new id.
    static constexpr Button kTop[] = {
        {nullptr, {"dcButPrint", "打印此页", nullptr, {3300, 40, 1200, 420}}, &FrmKsKaoSheng::PrintPage},
        {nullptr, {"Command添加考生", "添加新考生", nullptr, {7980, 40, 1500, 420}}, &FrmKsKaoSheng::AddExaminee},
        {nullptr,
         {"Command考类密码", "新生成该考类随机密码", nullptr, {9600, 40, 2700, 420}},
         &FrmKsKaoSheng::RegeneratePasswords},
        {nullptr, {"Command考类排名", "排名", nullptr, {12420, 40, 1000, 420}}, &FrmKsKaoSheng::ShowRank},
    };
    // The strip along the bottom; the add button is kept hidden (it only says it is not used),
    // the update button takes its place.
    static constexpr Button kStrip[] = {
        {nullptr, {"cmdAdd", "添加(&A)", nullptr, {60, 0, 900, 300}}, &FrmKsKaoSheng::refuseAdding},
        {nullptr, {"cmdUpdate", "更新(&U)", nullptr, {60, 0, 900, 300}}, &FrmKsKaoSheng::UpdateExaminees},
        {nullptr, {"cmdDelete", "删除(&D)", nullptr, {1000, 0, 900, 300}}, &FrmKsKaoSheng::DeleteExaminee},
        {nullptr, {"cmdRefresh", "刷新(&R)", nullptr, {1940, 0, 900, 300}}, &FrmKsKaoSheng::Reread},
        {nullptr, {"cmdClose", "关闭(&C)", nullptr, {2880, 0, 900, 300}}, &FrmKsKaoSheng::reject},
        {nullptr, {"Command考生", "生成该类下单人试题", nullptr, {5760, 0, 2200, 300}}, &FrmKsKaoSheng::BuildOneSet},
        {nullptr, {"Command整理", "生成该类下所有的试题", nullptr, {8040, 0, 2400, 300}}, &FrmKsKaoSheng::BuildAllSets},
        {nullptr, {"Command删除", "删除该类的所有试题", nullptr, {10520, 0, 2200, 300}}, &FrmKsKaoSheng::DeleteAllSets},
        {nullptr, {"Command成绩", "整理该类成绩排名", nullptr, {12800, 0, 2200, 300}}, &FrmKsKaoSheng::ScoreAndRank},
    };
};

// The whole build runs under an hourglass that is restored when the constructor returns.
FrmKsKaoSheng::FrmKsKaoSheng(QWidget* parent)
    : ExamGridWindow(parent, WindowName::FrmKsKaoSheng, QStringLiteral("《Zorvik》-- 设置考生表信息"), 300, 500,
                     QStringLiteral("记录未定位！")) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);
    WindowServices::HourglassGuard hourglass;

    for (const ControlRow& row : kTopLabels) WindowServices::AddControl<QLabel>(this, row);
    m_category = WindowServices::AddControl<QComboBox>(this, kCategory);
    m_examinee = WindowServices::AddControl<QLineEdit>(this, kExaminee);
    // Each button row is created and connected to its slot.
    WindowServices::AddButtons(this, this, Rows::kTop);
    // Tab goes from the category list to the print button, then to the new id.
    setTabOrder(m_category, findChild<QPushButton*>(QStringLiteral("dcButPrint")));

    QVector<GridColumn> columns;
    for (const QString& field : KvoExamRoster::ExamineeColumns()) {
        // Every column starts left-aligned and 900 twips wide. The tests below adjust that; e.g.
        // 主键 gets 700 twips, is locked and is right-aligned, while 考类排名 keeps 900 but is
        // right-aligned.
        GridColumn c{field, field, true, false, Qt::AlignLeft, 900};
        if (field.endsWith(QStringLiteral("日"))) c.widthTwips = 2500;
        if (field == QStringLiteral("考类") || field == QStringLiteral("考试人")) c.widthTwips = 1300;
        if (field == QStringLiteral("主键")) c.widthTwips = 700;
        // The key is what writeCell sends to find the server's row, and the password column only
        // shows passwords this window has received, so neither is editable.
        c.locked = field == QStringLiteral("主键") || field == QStringLiteral("密码");
        if (field.endsWith(QStringLiteral("分")) || field.endsWith(QStringLiteral("数")) ||
            field == QStringLiteral("主键") || field.endsWith(QStringLiteral("分钟")) ||
            field == QStringLiteral("考类排名"))
            c.alignment = Qt::AlignRight;
        columns << c;
    }
    m_grid->setColumns(columns);
    // Each edited cell goes to the server at once, by the row's key.
    m_grid->setWriter([this](int row, const QString& field, const QString& text, QString* error) {
        return writeCell(row, field, text, error);
    });

    WindowServices::AddButtons(this, m_strip, Rows::kStrip);
    // cmdAdd and cmdUpdate share the same place in the strip; hiding cmdAdd leaves cmdUpdate
    // visible there.
    m_strip->findChild<QPushButton*>(QStringLiteral("cmdAdd"))->hide();
    WindowServices::Apply(m_position, kPosition);

    m_busy = WindowServices::AddControl<QGroupBox>(this, kBusy);
    for (const ControlRow& row : kBusyLines) WindowServices::AddControl<QLabel>(m_busy, row);
    // The filter lets a click on the notice hide it.
    m_busy->installEventFilter(this);
    m_busy->hide();

    connect(m_category, qOverload<int>(&QComboBox::activated), this, &FrmKsKaoSheng::CategoryChosen);

    // CategoryChosen does nothing while the flag is false, so filling the list cannot open a view.
    m_categoryListReady = false;
    FillExamCategoryCombo();
    m_categoryListReady = true;
    // The full roster is shown only when applyRights answers true.
    if (applyRights({"dcButPrint", "cmdClose"})) showView(View::All, QString());
}

// The window lives on the stack: exec blocks until it closes, and it is destroyed on return.
void FrmKsKaoSheng::Run(QWidget* parent) {
    FrmKsKaoSheng w(parent);
    w.setWindowState(Qt::WindowMaximized);
    w.exec();
}

// The press still goes on to the base filter after hiding the notice.
bool FrmKsKaoSheng::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_busy && event->type() == QEvent::MouseButtonPress) m_busy->hide();
    return ExamGridWindow::eventFilter(watched, event);
}

void FrmKsKaoSheng::refuseAdding() { Prompts::message(QStringLiteral("程序中禁止此项，仅留为参考。")); }

// The list is cleared first so a second fill does not duplicate the names; after a failure it
// stays empty.
void FrmKsKaoSheng::FillExamCategoryCombo() {
    m_category->clear();
    QStringList names;
    // A failure ends the filling silently.
    if (KvoExamRoster::CategoryNames(names)) m_category->addItems(names);
}

namespace {
// The grid's rows with the passwords answered in this window filled in as each page is read.
class WithNewPasswords final : public db::PagedRows {
public:
    WithNewPasswords(std::shared_ptr<db::PagedRows> rows, QHash<QString, QString> passwords)
        : m_rows(std::move(rows)), m_passwords(std::move(passwords)) {}
    qint64 count(QString* error) override { return m_rows->count(error); }
    // Rows whose category and id match a received password get it in the password column; all
    // other rows pass through as read, e.g. a page of 50 rows with 3 regenerated examinees changes
    // only those 3 cells.
    db::Rows page(const db::Row* from, bool backward, qint64 skip, int limit) override {
        db::Rows got = m_rows->page(from, backward, skip, limit);
        for (db::Row& row : got.rows()) {
            const auto known = m_passwords.constFind(
                passwordKey(row.at(kCategoryColumn).toString(), row.at(kExamineeColumn).toString()));
            if (known != m_passwords.cend()) row.values()[kPasswordColumn] = *known;
        }
        return got;
    }
    // Row identity and position are left to the wrapped rows, so navigation is the same with or
    // without the overlay.
    bool sameRow(const db::Row& a, const db::Row& b) const override { return m_rows->sameRow(a, b); }
    bool position(const db::Row& row, qint64& before, QString* error) override {
        return m_rows->position(row, before, error);
    }

private:
    std::shared_ptr<db::PagedRows> m_rows;
    QHash<QString, QString> m_passwords;
};
}  // namespace

// The view and category are stored before reading, so Reread repeats this view even when the read
// fails.
void FrmKsKaoSheng::showView(View view, const QString& category) {
    m_view = view;
    m_viewCategory = category;
    // The rows a page at a time as the grid shows them: the first page now, shown at once, their
    // number read in the background meanwhile (a large roster takes longer to count than to show).
    std::shared_ptr<db::PagedRows> rows =
        KvoExamRoster::ExamineePages(view == View::All ? QString() : category, view == View::ByRank);
    // Most openings know no new password.
    if (!m_newPasswords.isEmpty()) rows = std::make_shared<WithNewPasswords>(std::move(rows), m_newPasswords);
    QString error;
    // On failure the error is shown and the grid cleared rather than left on stale rows.
    if (!m_grid->setPages(std::move(rows), &error)) {
        // The grid empties; the window stays usable.
        showFailure(error);
        m_grid->clear();
    }
    showPosition(m_grid->currentRow());
}

void FrmKsKaoSheng::ShowExamineesByName(const QString& category) { showView(View::ByName, category); }
void FrmKsKaoSheng::ShowExamineesByRank(const QString& category) { showView(View::ByRank, category); }

// The current row index is read before the view is replaced. E.g. the cursor on row 7 with only 5
// rows left: setCurrentRow(7) does not hold, so the cursor goes to row 4. With no current row (-1)
// nothing is selected.
void FrmKsKaoSheng::Reread() {
    const int row = m_grid->currentRow();
    showView(m_view, m_viewCategory);
    // The same row, or the last one when there are fewer now.
    if (row < 0) return;
    m_grid->setCurrentRow(row);
    if (m_grid->currentRow() != row) m_grid->setCurrentRow(m_grid->rowCount() - 1);
}

// The key column's text is converted with toLongLong, which gives 0 for a non-numeric cell.
bool FrmKsKaoSheng::writeCell(int row, const QString& field, const QString& text, QString* error) {
    return KvoExamRoster::UpdateExaminee(m_grid->cellText(row, kKeyColumn).toLongLong(), field, text, error);
}

// Both read the current row's cells and give whatever cellText answers when no row is current;
// callers that need a row test currentRow or emptiness.
QString FrmKsKaoSheng::currentCategory() const { return m_grid->cellText(kCategoryColumn); }
QString FrmKsKaoSheng::currentExaminee() const { return m_grid->cellText(kExamineeColumn); }

// Opens the by-name view of the chosen category, only once the list has been filled and only for a
// non-empty name.
void FrmKsKaoSheng::CategoryChosen() {
    if (!m_category->currentText().isEmpty() && m_categoryListReady) ShowExamineesByName(m_category->currentText());
}

// The cleaned id is written back so the box shows what is sent to the server.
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
        // The grid shows the new examinee at once, as its current row, where the view holds it.
        Reread();
        // Looks the new examinee up in the view being shown; when that view is another category
        // the answer is negative and the row Reread chose stays current.
        if (const qint64 at = KvoExamRoster::ExamineePosition(m_view == View::All ? QString() : m_viewCategory,
                                                              m_view == View::ByRank, category, id);
            at >= 0)
            m_grid->setCurrentRow(static_cast<int>(at));
        break;
    case RemoteResults::ExamineeAdd::AlreadyThere:
        Prompts::message(QStringLiteral("该考生已经存在，不用重复添加！"));
        break;
    default: Prompts::message(KvoSqlKu::RemoteErrorText + TextConstants::TwoLineBreaks + error); break;
    }
}

// Acts on the current row's category, not on the combo's.
void FrmKsKaoSheng::RegeneratePasswords() {
    const QString category = currentCategory();
    if (category.isEmpty()) return;
    if (!Prompts::askYesNo(QStringLiteral("确定要重新生成此考类中全部考生的密码吗？"))) return;
    // run outlives the Busy block, so the results are read after the notice and hourglass are
    // gone.
    KvoSqlKaoShi::PasswordRun run;
    {
        Busy busy(this);
        // The server hashes one password after another on a worker's own connections, a batch
        // of examinees at a time, telling how many are done, while the window paints.
        const QString server = KvoSqlKu::SessionServer(), token = KvoSqlKu::SessionToken();
        LongWork::OnWorker(this, {QStringLiteral("新生成该考类随机密码"), QStringLiteral("正在生成该考类考生的密码……")},
                           [&](JobProgress& progress) {
                               run = KvoSqlKaoShi::RegenerateExamPasswords(server, token, category, &progress);
                           });
    }
    // The examinees written keep their new passwords, also when the run broke off after them.
    for (const auto& p : run.passwords) m_newPasswords.insert(passwordKey(category, p.first), p.second);
    const int n = static_cast<int>(run.passwords.size());
    if (run.complete) {
        Prompts::message(QStringLiteral("已生成该考类 %1 个考生的密码！").arg(n));
        Reread();
        return;
    }
    KvoSqlKaoShi::ShowRemoteFailure(run.error);
    // No count of -1 is reported as done.
    tellBrokenRun(n, run.lastUncertain, QStringLiteral("已生成该考类 %1 个考生的密码！"),
                  QStringLiteral("其余考生的原有密码不变。"),
                  QStringLiteral("最后一批考生的密码是否已更换无法确认，请重新生成该考类的密码。"),
                  QStringLiteral("未能生成该考类考生的密码，原有密码不变！"));
}

// E.g. done 3, uncertain: doneText with 3, then uncertainText, then a reread. Done 0, uncertain:
// uncertainText only. Done 0, not uncertain: nothingText when given, otherwise no further message.
void FrmKsKaoSheng::tellBrokenRun(int done, bool lastUncertain, const QString& doneText, const QString& keptText,
                                  const QString& uncertainText, const QString& nothingText) {
    const QString rest = lastUncertain ? uncertainText : keptText;
    if (done > 0)
        Prompts::message(doneText.arg(done) + TextConstants::TwoLineBreaks + rest);
    else if (lastUncertain)
        Prompts::message(rest);
    else if (!nothingText.isEmpty())
        Prompts::message(nothingText);
    if (done > 0) Reread();
}

// The ranked read runs under the busy notice.
void FrmKsKaoSheng::ShowRank() {
    const QString category = currentCategory();
    if (category.isEmpty()) return;
    Busy busy(this);
    ShowExamineesByRank(category);
}

// LoadExamCategory answers 1 when loaded and 0 when there is no such row. The busy state ends
// before the 0 message so the box is not under the hourglass; on any other value false is returned
// with nothing more said.
bool FrmKsKaoSheng::loadCategory(const QString& category, Busy& busy) {
    const int loaded = KvoSqlKaoShi::LoadExamCategory(category);
    if (loaded == 0) {
        busy.end();
        Prompts::message(QStringLiteral("远程数据库中，无对应记录！出错了"));
    }
    // -1: the server's reason has been shown.
    return loaded == 1;
}

// Category and examinee are read before the row test; they are used only once a row is current.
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
    // Ended before either outcome so the result box stands alone.
    busy.end();
    if (n < 0) return;  // the server's reason has been shown
    Prompts::message(QStringLiteral("已成功生成该考生的 %1 道试题！").arg(n));
    Reread();
}

// out is cleared first, so after a failure it is empty; the error is shown here and the callers
// add their own message.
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

// An empty category is answered with the line-fault text, as a failed read is.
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
    // Each examinee is tried even after a failure.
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
    // With failures the message leads with the line fault and ends with their count.
    if (failed > 0)
        done = kLineFault + TextConstants::TwoLineBreaks + done + TextConstants::TwoLineBreaks +
               QStringLiteral("另有 %1 个考生的试题集未能生成。").arg(failed);
    Prompts::message(done);
    Reread();
}

// As in RegeneratePasswords, the session is read here and run is read only after Busy ends.
void FrmKsKaoSheng::DeleteAllSets() {
    const QString category = currentCategory();
    if (m_grid->currentRow() < 0) {
        Prompts::message(QStringLiteral("记录未定位！"));
        return;
    }
    if (!Prompts::askYesNo(QStringLiteral("真的要删除考类[") + category +
                           QStringLiteral("]下所有考生的试题集吗？这将删除以前的远程考试数据。")))
        return;
    KvoSqlKaoShi::ClearSetsRun run;
    {
        Busy busy(this);
        // The server deletes the sets a batch of examinees at a time, each batch committed on its
        // own, on a worker's own connections while the window paints.
        const QString server = KvoSqlKu::SessionServer(), token = KvoSqlKu::SessionToken();
        LongWork::OnWorker(this, {QStringLiteral("删除该类的所有试题"), QStringLiteral("正在删除该考类考生的试题集……")},
                           [&](JobProgress& progress) {
                               run = KvoSqlKaoShi::ClearCategorySets(server, token, category, &progress);
                           });
    }
    if (run.complete) {
        Prompts::message(QStringLiteral("已成功删除[此考类下所有考生]的试题集！ 数据自动刷新。"));
        Reread();
        return;
    }
    Prompts::message(QStringLiteral("删除【考题库】数据时出现错误，可能远程连接线路已断开？") +
                     TextConstants::TwoLineBreaks + run.error);
    // The batches deleted before the failure stay deleted: the window says which part that is.
    tellBrokenRun(run.examinees, run.lastUncertain, QStringLiteral("已删除该考类 %1 个考生的试题集！"),
                  QStringLiteral("其余考生的试题集不变。"),
                  QStringLiteral("最后一批考生的试题集是否已删除无法确认，请重新删除该考类的试题集。"));
}

// A LoadExamCategory answer of 0 and -1 both give the same message; this runs before the busy
// notice is shown.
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
    // Read again after Busy ends, whether or not anything failed, so the grid shows what did get
    // stored.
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
    // The row index is taken before the confirmation so the same row is removed afterwards.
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
        // The row is removed locally rather than reading the view again.
        m_grid->removeRow(row);
    } else {
        // Nothing was deleted: the row and the set stay together.
        Prompts::message(QStringLiteral("删除此人的考类试题集时，出现错误！") + TextConstants::TwoLineBreaks + error);
    }
    // Repaints the grid after either outcome.
    m_grid->viewport()->update();
}

// Sends a pending cell edit through the writer set in the constructor.
void FrmKsKaoSheng::UpdateExaminees() { m_grid->commitEdit(); }

void FrmKsKaoSheng::PrintPage() {
    QString error;
    if (!PrintWindow::Print(this, &error)) {
        // The logged text keeps the printer's error; the examiner sees only a general message.
        StoreLog::Failure("FrmKsKaoSheng", error);  // the message names the printer only
        Prompts::message(QStringLiteral("打印当前屏幕时，出现异常！请检查打印机状态？"));
    }
}
