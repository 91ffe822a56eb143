// The data grid of the data windows: one QTableView over a table model whose rows come from a
// Recordset or from the rows a server function answered (converted rows, or the answer itself,
// whose values are converted only for the cells shown, or rows read a page at a time as they
// are shown, for a long list). Columns are set once, by position,
// each naming the field it shows; the windows read the current row's cells as text by
// position, unlock a column for in-place edits, and hand the grid the operation that writes an
// edited cell back (the function or store that owns the table). A change of the current row is
// signalled.
#pragma once

#include "core/db/RemoteDb.h"
#include "core/db/Value.h"

#include <QAbstractTableModel>
#include <QFuture>
#include <QTableView>
#include <QVector>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace db {
class PagedRows;
class Recordset;
}

struct GridColumn {
    QString caption;
    QString field;  // the row's column shown here (letter case ignored)
    bool visible = true;
    bool locked = true;  // an unlocked column can be edited in place
    Qt::Alignment alignment = Qt::AlignLeft;
    int widthTwips = 600;
};

class DataGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    // Writes an edited cell: the row (0-based), the field and the typed text. True when stored.
    using Writer = std::function<bool(int row, const QString& field, const QString& text, QString* error)>;

    explicit DataGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setColumns(QVector<GridColumn> columns);
    const QVector<GridColumn>& columns() const { return m_columns; }
    void setRows(db::Rows rows);
    void setTable(db::RemoteTable table);
    void setRecordset(db::Recordset* recordset);
    // Rows read a page at a time as they are shown, total of them. They stand as they were read
    // (a static recordset): an edit keeps its row, and every other row, in its place until the
    // rows are set again, wherever the edit moves the row in the source's order.
    void setPages(std::shared_ptr<db::PagedRows> pages, qint64 total);
    // The same, their number not known yet: the first page is read now and its rows are the
    // model's at once; when it is full the rows are counted in the background, and the model
    // grows (or shrinks) to the count when it comes. False when the first page cannot be read
    // (the reason in error; no rows).
    bool setPages(std::shared_ptr<db::PagedRows> pages, QString* error);
    // Whether the count of the paged source is still on its way.
    bool isCounting() const { return m_countOnItsWay; }
    // Waits for the count on its way, if any, and takes it in: what a read of the window's own
    // past the rows at hand so far needs.
    void awaitCount() const;
    void clear();
    void setLocked(int position, bool locked);
    // Shows text in a cell in place of its value, as an edit written back would (a value the
    // window knows better than the rows it was given).
    void setCellText(int row, int position, const QString& text);
    // Rows of a function's answer only: a new row at the end (the new-row line of an add; not
    // for a table) and the removal of a deleted row; the cells edited since keep their places.
    int appendRow(db::Row row);
    void removeRow(int row);
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    QString text(int row, int position) const;
    QString lastWriteError() const { return m_writeError; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void writeFailed(const QString& error);
    // A page or the count that could not be read (said once, after the painting that asked for it).
    void readFailed(const QString& error);
    // The count of the paged source came and was taken in: the rows there are now (-1: it failed).
    void counted(qint64 total);

private:
    db::Value value(int row, int position) const;
    static QString shownText(const db::Value& value);
    // The row of the paged source, read with its page when it is not at hand (after the page
    // on its way, if any, has come); null when it cannot be read.
    db::Row* pagedRow(int row) const;
    // The row of the paged source when it is at hand; else null, and its page is asked for in
    // the background (the view paints it when it comes): what painting reads.
    const db::Row* pagedRowAtHand(int row) const;
    // A row edited in place: where it stands, and its values as the source holds them now.
    struct Pin {
        qint64 at = 0;
        db::Row now;
    };
    // Where a page for row is read from: after the rows at hand, before them, or around the row.
    struct PageAsk {
        enum Kind { After, Before, Around } kind = Around;
        qint64 first = 0, last = 0;  // Around: the rows [first, last) asked for
        bool fromEnd = false;        // Around: counted from the last row
        std::vector<Pin> pins;       // Around: the rows edited (the source's order moved them)
    };
    PageAsk pageAskFor(int row) const;
    // Reads the page an ask is for (on any thread): the source's rows after or before the row
    // given, or those around, counted in the source's order now past the rows edited.
    static db::Rows readPage(db::PagedRows& pages, const PageAsk& ask, const db::Row* from, qint64 total);
    db::Rows readPage(const PageAsk& ask) const;
    // Takes a page in among the rows at hand as its ask says; a failure stops the reading.
    void placePage(const PageAsk& ask, db::Rows got) const;
    void readPageOf(int row) const;
    // Says a failed read once the painting that asked for it is over.
    void sayReadFailed(const QString& reason) const;
    // Counts the paged source in the background; a count on its way before is dropped.
    void startCount();
    // Makes the rows of the paged source total: rows past it go, new ones paint empty until read.
    void settleTotal(qint64 total) const;
    // The page on its way is waited for and placed (reads never run two at once on a source).
    void awaitPageOnItsWay() const;
    // Keeps a row of the paged source as it was read before its edit, so that it stays in its
    // place; true when it was not kept before. Whether a row of the source is one kept so.
    bool pinPagedRow(int row);
    bool isPinned(const db::Row& row) const;
    // Forgets the data source, whichever it was, and the cells edited on it.
    void dropSource();
    // Where each column's field sits in the table's answer (-1: not there).
    void mapTableColumns();

    QVector<GridColumn> m_columns;
    db::Rows m_rows;
    db::Recordset* m_recordset = nullptr;
    db::RemoteTable m_table;
    bool m_tableSource = false;
    std::vector<int> m_tableColumn;  // by position
    // The table's rows in the grid's order once a row was removed; empty while they are all there.
    std::vector<int> m_tableRows;
    bool m_tableRowsRemoved = false;
    // The paged source: the rows read, a run of the grid's rows from m_readFirst, and whether
    // reading stopped (a failure, or fewer rows than counted) until the next source.
    std::shared_ptr<db::PagedRows> m_pages;
    mutable qint64 m_pagedTotal = 0;
    mutable std::deque<db::Row> m_read;
    mutable qint64 m_readFirst = 0;
    mutable bool m_readStopped = false;
    // The rows edited in place, as they were read, by their place: the rows around them are read
    // on from these values, and the source's own row of each is left out of the pages read.
    mutable std::map<qint64, db::Row> m_pinned;
    // A page read in the background for painting: its answer, its ask, and the run of rows at
    // hand it was asked on (a page that comes after they changed is dropped).
    mutable QFuture<db::Rows> m_onItsWay;
    mutable bool m_pageOnItsWay = false;
    mutable PageAsk m_onItsWayAsk;
    mutable quint64 m_onItsWayRun = 0;
    mutable quint64 m_run = 0;  // counts each change of the rows at hand and of the source
    // The count of a paged source read in the background, and which count it is (one dropped for
    // a later one, or for a new source, is not taken in).
    struct CountAnswer {
        qint64 total = -1;
        QString error;
    };
    mutable QFuture<CountAnswer> m_count;
    mutable bool m_countOnItsWay = false;
    quint64 m_countRun = 0;
    QHash<QPair<int, int>, QString> m_edited;  // cells written back since the rows were set
    Writer m_writer;
    QString m_writeError;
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
    void setPages(std::shared_ptr<db::PagedRows> pages, qint64 total);
    // Rows read a page at a time whose number comes in the background (DataGridModel::setPages):
    // the first page shows at once. False when it cannot be read (the reason in error).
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
    void setWriter(DataGridModel::Writer writer) { m_model->setWriter(std::move(writer)); }
    DataGridModel* gridModel() const { return m_model; }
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
    DataGridModel* m_model;
    std::vector<int> m_widths;  // by position
};
