// What the data grid's table models share, whatever their rows come from: the columns set once
// by position, each naming the field it shows; a cell's text; the cells edited in place since the
// rows were set, written back through the owner's writer; the header's captions. A model says
// only how many rows it has and what value a cell holds (DataGridModel: rows, a table, a
// Recordset; PagedGridModel: rows read a page at a time).
#pragma once

#include "core/db/Value.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QVector>

#include <functional>

struct GridColumn {
    QString caption;
    QString field;  // the row's column shown here (letter case ignored)
    bool visible = true;
    bool locked = true;  // an unlocked column can be edited in place
    Qt::Alignment alignment = Qt::AlignLeft;
    int widthTwips = 600;
};

class GridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Writes an edited cell: the row (0-based), the field and the typed text. True when stored.
    using Writer = std::function<bool(int row, const QString& field, const QString& text, QString* error)>;

    using QAbstractTableModel::QAbstractTableModel;
    void setColumns(QVector<GridColumn> columns);
    const QVector<GridColumn>& columns() const { return m_columns; }
    void setLocked(int position, bool locked);
    // Shows text in a cell in place of its value, as an edit written back would (a value the
    // window knows better than the rows it was given).
    void setCellText(int row, int position, const QString& text);
    // No rows, no source: whatever was on its way for the source is not taken in.
    virtual void clear() = 0;
    // A new row at the end (the new-row line of an add), where the rows take one: its place, else -1.
    virtual int appendRow(db::Row row);
    // Removes a row, where the rows let one go; the cells edited since keep their places.
    void removeRow(int row);
    // Waits for rows on their way, if any, and takes them in (the count of a paged source): what a
    // read of the window's own past the rows at hand so far needs.
    virtual void awaitRows() const {}
    void setWriter(Writer writer) { m_writer = std::move(writer); }
    QString text(int row, int position) const;
    QString lastWriteError() const { return m_writeError; }

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
    void writeFailed(const QString& error);

protected:
    // The value of a cell of a row in range, read if need be.
    virtual db::Value value(int row, int position) const = 0;
    // The value painted: by default the cell's value; a model whose reads wait may paint a row
    // not at hand empty meanwhile.
    virtual db::Value paintedValue(int row, int position) const { return value(row, position); }
    // Called before an edit of the row is written or shown: a model that must keep the row as it
    // was read does so and says true; forgetRow undoes it when the write is refused.
    virtual bool keepRow(int /*row*/) { return false; }
    virtual void forgetRow(int /*row*/) {}
    // Whether rows may be removed, and the removal itself in the model's rows (inside the
    // model's begin and end of the removal).
    virtual bool rowsRemovable() const { return true; }
    virtual void dropRow(int row) = 0;
    // The columns changed (inside the model's reset).
    virtual void columnsChanged() {}

    // The cells edited since the rows were set, by row and position.
    const QHash<QPair<int, int>, QString>& editedCells() const { return m_edited; }
    void forgetEdits() { m_edited.clear(); }

private:
    static QString shownText(const db::Value& value);

    QVector<GridColumn> m_columns;
    QHash<QPair<int, int>, QString> m_edited;
    Writer m_writer;
    QString m_writeError;
};
