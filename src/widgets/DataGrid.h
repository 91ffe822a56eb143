// The data grid of the data windows: one QTableView over a table model whose rows come from a
// Recordset or from the rows a server function answered (converted rows, or the answer itself,
// whose values are converted only for the cells shown: DataGridModel), or from rows read a page
// at a time as they are shown, for a long list (PagedGridModel). Columns are set once, by
// position, each naming the field it shows; the windows read the current row's cells as text by
// position, unlock a column for in-place edits, and hand the grid the operation that writes an
// edited cell back (the function or store that owns the table). A change of the current row is
// signalled.
#pragma once

#include "core/db/RemoteDb.h"
#include "widgets/GridModel.h"

#include <QTableView>

#include <memory>
#include <vector>

namespace db {
class PagedRows;
class Recordset;
}
class PagedGridModel;

// The rows of a function or query (converted, or the server's answer itself), or a Recordset.
class DataGridModel final : public GridModel {
    Q_OBJECT
public:
    using GridModel::GridModel;
    void setRows(db::Rows rows);
    void setTable(db::RemoteTable table);
    void setRecordset(db::Recordset* recordset);
    void clear() override;
    // Rows of a function's answer only: a new row at the end (not for a table).
    int appendRow(db::Row row) override;

    int rowCount(const QModelIndex& parent = {}) const override;

protected:
    db::Value value(int row, int position) const override;
    // A Recordset's rows stay; a removed row of a table or of converted rows goes.
    bool rowsRemovable() const override { return !m_recordset; }
    void dropRow(int row) override;
    void columnsChanged() override { mapTableColumns(); }

private:
    // Forgets the data source, whichever it was, and the cells edited on it.
    void dropSource();
    // Where each column's field sits in the table's answer (-1: not there).
    void mapTableColumns();

    db::Rows m_rows;
    db::Recordset* m_recordset = nullptr;
    db::RemoteTable m_table;
    bool m_tableSource = false;
    std::vector<int> m_tableColumn;  // by position
    // The table's rows in the grid's order once a row was removed; empty while they are all there.
    std::vector<int> m_tableRows;
    bool m_tableRowsRemoved = false;
};

class DataGrid final : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);

    // The design-time columns, by position from 0.
    void setColumns(const QVector<GridColumn>& columns);
    // The data source: the rows of a function or query (converted, or as the server answered
    // them), or a Recordset (not owned; it must outlive the grid's use of it). The first row
    // becomes current.
    void setRows(db::Rows rows);
    void setTable(db::RemoteTable table);
    void setRecordset(db::Recordset* recordset);
    // Rows read a page at a time as they are shown (PagedGridModel), total of them.
    void setPages(std::shared_ptr<db::PagedRows> pages, qint64 total);
    // The same, their number coming in the background: the first page shows at once. False when
    // it cannot be read (the reason in error).
    bool setPages(std::shared_ptr<db::PagedRows> pages, QString* error);
    // Clears the data source: the grid is empty.
    void clear();

    // The rows of the data source; a count on its way is waited for (the rows shown meanwhile:
    // gridModel()->rowCount()).
    int rowCount() const;
    // The current row, -1 when there is none.
    int currentRow() const;
    // Makes the row current (a row past those shown so far waits for the count on its way);
    // nothing is current when there is no such row.
    void setCurrentRow(int row);
    // The text of the column at position in the current row; empty without a current row.
    QString cellText(int position) const;
    QString cellText(int row, int position) const { return m_model->text(row, position); }
    void setColumnLocked(int position, bool locked);
    bool isColumnLocked(int position) const;
    void setWriter(const GridModel::Writer& writer);
    // The model the grid shows now: of rows, or of pages after setPages.
    GridModel* gridModel() const { return m_model; }
    // The model of pages (shown after setPages; empty otherwise).
    PagedGridModel* pagedModel() const { return m_paged; }
    // Adds an empty row of the current columns at the end and makes it current (function rows).
    int appendEmptyRow();
    // Removes a row; the next row becomes current, the last one when it was the last.
    void removeRow(int row);
    // Writes the cell being edited, if any, as leaving it would. False when the write was refused.
    bool commitEdit();
    // The width in pixels the header needs to show a column's caption whole; a column is never
    // narrower than that.
    int captionWidth(int position) const;

signals:
    void currentRowChanged(int row);
    // An edit that the writer refused; the cell keeps its old value.
    void writeFailed(const QString& error);
    // Rows of a paged source that could not be read (they show empty).
    void readFailed(const QString& error);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The columns' widths in pixels, measured once for the captions and the font.
    void measureColumns();
    void applyColumns();
    // Shows model; the one shown before lets its source go.
    void showModel(GridModel* model);
    DataGridModel* m_rows;
    PagedGridModel* m_paged;
    GridModel* m_model;         // the one shown
    std::vector<int> m_widths;  // by position
};
