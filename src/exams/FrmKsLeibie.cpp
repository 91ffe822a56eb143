/*
 * Edits the server's exam categories in a grid. Each finished cell edit goes straight to the
 * server through writeCell, so there is no separate save step. On a row with no key, only a name
 * typed into 考类 is accepted, and it creates the category. On a row with a key, the edit updates
 * that field. Deleting asks first, then deletes on the server before the row leaves the grid.
 * TestFilter counts the remote questions that match the current row's filter.
 */
#include "exams/FrmKsLeibie.h"

#include "core/KvoExamRoster.h"
#include "core/KvoSqlKaoShi.h"
#include "core/Prompts.h"
#include "widgets/DataGrid.h"
#include "widgets/WindowServices.h"
#include "widgets/WindowNames.h"

#include <QLineEdit>

namespace {
// These grid column indices are read by position, so they must match the order of
// KvoExamRoster::CategoryColumns, which the constructor turns into columns one for one.
constexpr int kKeyColumn = 1;     // 考类
constexpr int kFilterColumn = 4;  // 条件串

// The record indicator in the strip, between the close button and the filter test.
constexpr WindowServices::ControlRow kPosition = {nullptr, nullptr, nullptr, {5880, 30, 2400, 340}};
}  // namespace

// The button strip along the bottom, left to right, each button with its slot.
struct FrmKsLeibie::Rows {
    using Button = WindowServices::ButtonRow<FrmKsLeibie>;
    // Each entry gives the button's name, its caption with an & shortcut, its geometry and the
    // slot that AddButtons connects to it. The close entry maps to reject.
    static constexpr Button kStrip[] = {
        {nullptr, {"cmdAdd", "添加(&A)", nullptr, {60, 30, 1095, 340}}, &FrmKsLeibie::AddCategory},
        {nullptr, {"cmdUpdate", "更新(&U)", nullptr, {1215, 30, 1095, 340}}, &FrmKsLeibie::UpdateCategories},
        {nullptr, {"cmdDelete", "删除(&D)", nullptr, {2370, 30, 1095, 340}}, &FrmKsLeibie::DeleteCategory},
        {nullptr, {"cmdRefresh", "刷新(&R)", nullptr, {3525, 30, 1095, 340}}, &FrmKsLeibie::RefreshGrid},
        {nullptr, {"cmdClose", "关闭(&C)", nullptr, {4680, 30, 1095, 340}}, &FrmKsLeibie::reject},
        {nullptr, {"Command测试", "测 试 连 接 串 正 确 否", nullptr, {8400, 30, 3600, 340}}, &FrmKsLeibie::TestFilter},
    };
};

FrmKsLeibie::FrmKsLeibie(QWidget* parent)
    : ExamGridWindow(parent, WindowName::FrmKsLeibie, QStringLiteral(" Zorvik -- 考试类别远程设置页"), 400, 0,
                     QStringLiteral("未知记录位置")) {
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    WindowServices::HourglassGuard hourglass;
    QVector<GridColumn> columns;
    for (const QString& field : KvoExamRoster::CategoryColumns()) {
        // Each field is its own key and title, 900 wide and left-aligned, before the overrides
        // below.
        GridColumn c{field, field, true, false, Qt::AlignLeft, 900};
        if (field == QStringLiteral("考类")) c.widthTwips = 1500;
        if (field == QStringLiteral("条件串")) c.widthTwips = 3200;
        if (field.endsWith(QStringLiteral("日"))) c.widthTwips = 2500;
        // The overrides run in order, so a field ending in 分 or 数 keeps its width and only changes
        // alignment. For example, 条件串 becomes 3200 wide and left-aligned.
        if (field.endsWith(QStringLiteral("分")) || field.endsWith(QStringLiteral("数"))) c.alignment = Qt::AlignRight;
        columns << c;
    }
    m_grid->setColumns(columns);
    // The grid hands every finished edit to writeCell, which stores one cell at a time; a false
    // return carries the server's reason in error.
    m_grid->setWriter([this](int row, const QString& field, const QString& text, QString* error) {
        return writeCell(row, field, text, error);
    });

    WindowServices::AddButtons(this, m_strip, Rows::kStrip);
    WindowServices::Apply(m_position, kPosition);

    // Rows load only when applyRights says so; otherwise the grid stays empty.
    if (applyRights({"cmdClose"})) loadRows();
}

void FrmKsLeibie::Run(QWidget* parent) {
    FrmKsLeibie w(parent);
    // exec blocks until the window closes, so the window can live on the stack.
    w.setWindowState(Qt::WindowMaximized);
    w.exec();
}

void FrmKsLeibie::showEvent(QShowEvent* event) {
    ExamGridWindow::showEvent(event);
    WindowServices::KeepOnLowScreen(this);
}

void FrmKsLeibie::loadRows() {
    QString error;
    db::Rows rows = KvoExamRoster::CategoryRows(&error);
    // An unreachable server leaves the window whole, with an empty grid.
    if (!rows.ok()) {
        showFailure(error);
        // The failed result is replaced by an empty set so the grid is never given an error
        // result.
        rows = db::Rows();
    }
    m_grid->setRows(std::move(rows));
    showPosition(m_grid->currentRow());
}

bool FrmKsLeibie::writeCell(int row, const QString& field, const QString& text, QString* error) {
    // An empty key marks the line added by AddCategory that the server does not know yet.
    const QString key = m_grid->cellText(row, kKeyColumn);
    if (key.isEmpty()) {
        // The new-row line: the row exists on the server once it has a name.
        if (field != QStringLiteral("考类")) {
            if (error) *error = QStringLiteral("请先输入新考类的名称（考类）。");
            return false;
        }
        return KvoExamRoster::AddCategory(text.trimmed(), error);
    }
    return KvoExamRoster::UpdateCategory(key, field, text, error);
}

void FrmKsLeibie::AddCategory() {
    // A negative row means none was added. Otherwise the editor opens in the key column, the only
    // one writeCell accepts on a new line.
    const int row = m_grid->appendEmptyRow();
    if (row < 0) return;
    m_grid->setFocus();
    m_grid->edit(m_grid->gridModel()->index(row, kKeyColumn));
}

void FrmKsLeibie::UpdateCategories() {
    // Every finished edit is already stored; this writes the one still open.
    m_grid->commitEdit();
}

void FrmKsLeibie::DeleteCategory() {
    const int row = m_grid->currentRow();
    if (row < 0) return;
    const QString key = m_grid->cellText(row, kKeyColumn);
    if (!Prompts::askYesNo(
            QStringLiteral("确信要删除你选中的[ ") + key + QStringLiteral(" ]考类信息吗？---但不删除考生及试题集"),
            QStringLiteral("请谨慎操作！")))
        return;
    QString error;
    // A row with an empty key was never stored, so it is only removed locally. A server failure
    // keeps the row in the grid.
    if (!key.isEmpty() && !KvoExamRoster::DeleteCategory(key, &error)) {
        showFailure(error);
        return;
    }
    m_grid->removeRow(row);
}

// This only repaints; it does not read the rows again from the server.
void FrmKsLeibie::RefreshGrid() { m_grid->viewport()->update(); }

void FrmKsLeibie::TestFilter() {
    WindowServices::HourglassGuard hourglass;
    const int row = m_grid->currentRow();
    if (row < 0) {
        // The busy cursor is restored before each message so the message does not show under it.
        hourglass.restore();
        Prompts::message(QStringLiteral("数据定位错误，请重新定位后，再进行测试！"));
        return;
    }
    const QString filter = m_grid->cellText(row, kFilterColumn);
    // Empty, or sorting at or below five blanks.
    if (filter <= QStringLiteral("     ")) {
        hourglass.restore();
        Prompts::message(QStringLiteral("条件串不能为空，请点击选择记录后，再进行测试！"));
        return;
    }
    // The row's text is used as a bare condition wrapped in a Where clause, so it must be a valid
    // condition on its own.
    const int n = KvoSqlKaoShi::CountRemoteQuestions(QStringLiteral(" Where (") + filter + QStringLiteral(") "));
    hourglass.restore();
    Prompts::message(QStringLiteral("本次测试共返回【 %1 】行记录！").arg(n));
}
