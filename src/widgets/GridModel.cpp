/*
 * Keeps the grid models' shared column list and in-place edits, laying edited text over the values
 * that subclasses supply through value and paintedValue. Edits are keyed by row and position: text
 * and EditRole read them first, and DisplayRole paints them over paintedValue. setData writes
 * through the owner's Writer before it records an edit. It calls keepRow first so a subclass can
 * hold the row, and forgetRow if the write is refused. removeRow lets the subclass drop the row
 * inside the removal and shifts later edits up one row.
 */
#include "widgets/GridModel.h"

// columnsChanged runs inside the reset, so a subclass can remap its fields before views ask again.
void GridModel::setColumns(QVector<GridColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    columnsChanged();
    endResetModel();
}

void GridModel::setLocked(int position, bool locked) {
    if (position < 0 || position >= m_columns.size()) return;
    m_columns[position].locked = locked;
}

// keepRow runs before the insert so a model that holds rows keeps this one as it was read; calls
// out of range do nothing.
void GridModel::setCellText(int row, int position, const QString& text) {
    if (row < 0 || row >= rowCount() || position < 0 || position >= m_columns.size()) return;
    keepRow(row);
    m_edited.insert({row, position}, text);
    emit dataChanged(index(row, position), index(row, position));
}

int GridModel::appendRow(db::Row) { return -1; }

// Example: with edits on rows 2, 3 and 5, removing row 3 keeps row 2's, moves row 5's to 4 and
// drops row 3's.
void GridModel::removeRow(int row) {
    if (!rowsRemovable() || row < 0 || row >= rowCount()) return;
    beginRemoveRows({}, row, row);
    dropRow(row);
    QHash<QPair<int, int>, QString> kept;
    for (auto e = m_edited.cbegin(); e != m_edited.cend(); ++e) {
        if (e.key().first < row)
            kept.insert(e.key(), e.value());
        else if (e.key().first > row)
            kept.insert({e.key().first - 1, e.key().second}, e.value());
    }
    m_edited = std::move(kept);
    endRemoveRows();
}

QString GridModel::text(int row, int position) const {
    // A row past those at hand so far is there once the rows on their way say so.
    if (row >= rowCount()) awaitRows();
    // awaitRows may raise rowCount, so the range check comes after it.
    if (position < 0 || position >= m_columns.size() || row < 0 || row >= rowCount()) return {};
    const auto e = m_edited.find({row, position});
    if (e != m_edited.end()) return *e;
    return shownText(value(row, position));
}

// A 19-character text with '-' at index 4 that ends in a midnight time loses its last nine
// characters, which leaves the ten-character date.
QString GridModel::shownText(const db::Value& value) {
    QString t = value.toString();
    // A date without a time shows as the date alone.
    if (t.size() == 19 && t.endsWith(QStringLiteral(" 00:00:00")) && t.at(4) == QLatin1Char('-')) t.chop(9);
    return t;
}

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_columns.size(); }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) {
        const int row = index.row(), position = index.column();
        // A cell out of range paints as an empty string, not as an invalid variant.
        if (position >= m_columns.size() || row >= rowCount()) return QString();
        // Painted as the model paints a value (a paged one never waits for the server).
        const auto e = m_edited.constFind({row, position});
        return e != m_edited.cend() ? *e : shownText(paintedValue(row, position));
    }
    if (role == Qt::EditRole) return text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[index.column()].alignment | Qt::AlignVCenter);
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return section < m_columns.size() ? m_columns[section].caption : QVariant();
    return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A cell is editable only when its column is unlocked and a writer has been set.
    if (!m_columns[index.column()].locked && m_writer) f |= Qt::ItemIsEditable;
    return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable)) return false;
    const QString typed = value.toString();
    // Unchanged text counts as success without calling the writer.
    if (typed == text(index.row(), index.column())) return true;
    m_writeError.clear();
    // Kept as it was read before the source holds the edit.
    const bool kept = keepRow(index.row());
    // On a refusal the held row is released and no edit is recorded, so the cell keeps its old
    // text.
    if (!m_writer(index.row(), m_columns[index.column()].field, typed, &m_writeError)) {
        if (kept) forgetRow(index.row());
        emit writeFailed(m_writeError);
        return false;
    }
    m_edited.insert({index.row(), index.column()}, typed);
    emit dataChanged(index, index);
    return true;
}
