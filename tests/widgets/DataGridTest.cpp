// The data grid: columns by position over the rows of a query or a Recordset, the text of a
// cell of the current row, in-place edits written back through the owner's writer, and the
// row-change notification.
#include "widgets/DataGrid.h"

#include "core/db/LocalDb.h"
#include "core/db/Recordset.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DataGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(db_.open(dir_.filePath("grid.db"), "key", db::LocalDb::kDefaultTimeoutMs, true)) << db_.lastError().toStdString();
        ASSERT_GE(db_.exec("CREATE TABLE t (编号 TEXT PRIMARY KEY, 名称 TEXT, 排序 INTEGER, 日期 DATETIME)"), 0);
        ASSERT_GE(db_.exec("INSERT INTO t VALUES ('A', '甲', 3, '2026-01-02 00:00:00'), ('B', '乙', 1, NULL),"
                           " ('C', '丙', 2, '2026-03-04 05:06:07')"),
                  0);
        grid_.setColumns({{"排序", "排序", true, true, Qt::AlignHCenter, 600},
                          {"编号", "编号", false, true, Qt::AlignLeft, 600},
                          {"名称", "名称", true, true, Qt::AlignLeft, 1500},
                          {"日期", "日期", true, true, Qt::AlignLeft, 1500}});
    }

    QTemporaryDir dir_;
    db::LocalDb db_;
    DataGrid grid_;
};

TEST_F(DataGridTest, ShowsTheRowsOfAQueryByPositionWithTheFirstRowCurrent) {
    QSignalSpy changed(&grid_, &DataGrid::currentRowChanged);
    grid_.setRows(db_.query("SELECT * FROM t ORDER BY 排序"));
    EXPECT_EQ(grid_.rowCount(), 3);
    EXPECT_EQ(grid_.currentRow(), 0);
    EXPECT_EQ(grid_.cellText(1), "B");
    EXPECT_EQ(grid_.cellText(3), "");  // Null
    EXPECT_TRUE(grid_.isColumnHidden(1));
    EXPECT_EQ(grid_.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "名称");
    grid_.setCurrentRow(2);
    EXPECT_EQ(grid_.cellText(1), "A");
    EXPECT_EQ(grid_.cellText(3), "2026-01-02");  // a date without a time
    EXPECT_EQ(grid_.cellText(1, 3), "2026-03-04 05:06:07");
    EXPECT_EQ(grid_.cellText(9), "");  // no such position
    ASSERT_GE(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toInt(), 2);
    grid_.clear();
    EXPECT_EQ(grid_.rowCount(), 0);
    EXPECT_EQ(grid_.currentRow(), -1);
    EXPECT_EQ(grid_.cellText(1), "");
    EXPECT_EQ(changed.last().at(0).toInt(), -1);
}

TEST_F(DataGridTest, ShowsARecordset) {
    db::Recordset rs;
    ASSERT_TRUE(rs.open(db_, {"t", "编号", "*", "", "排序 DESC", {}}, db::Recordset::Lock::ReadOnly));
    grid_.setRecordset(&rs);
    EXPECT_EQ(grid_.rowCount(), 3);
    EXPECT_EQ(grid_.cellText(2), "甲");
    grid_.setCurrentRow(1);
    EXPECT_EQ(grid_.cellText(2), "丙");
}

TEST_F(DataGridTest, OnlyAnUnlockedColumnIsEditedAndTheWriterDecides) {
    grid_.setRows(db_.query("SELECT * FROM t ORDER BY 排序"));
    QStringList written;
    bool accept = true;
    grid_.setWriter([&](int row, const QString& field, const QString& text, QString* error) {
        written << QStringLiteral("%1 %2 %3").arg(row).arg(field, text);
        if (!accept) *error = "refused";
        return accept;
    });
    QAbstractItemModel* m = grid_.model();
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(0, 0), "9"));
    grid_.setColumnLocked(0, false);
    EXPECT_FALSE(grid_.isColumnLocked(0));
    EXPECT_TRUE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->setData(m->index(0, 0), "9"));
    EXPECT_EQ(grid_.cellText(0), "9");
    QSignalSpy failed(&grid_, &DataGrid::writeFailed);
    accept = false;
    EXPECT_FALSE(m->setData(m->index(1, 0), "7"));
    EXPECT_EQ(grid_.cellText(1, 0), "2");
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "refused");
    EXPECT_EQ(written, QStringList({"0 排序 9", "1 排序 7"}));
}

TEST_F(DataGridTest, AddedAndRemovedRowsKeepTheEditedCellsWithTheirRows) {
    grid_.setRows(db_.query("SELECT * FROM t ORDER BY 排序"));
    grid_.setColumnLocked(2, false);
    grid_.setWriter([](int, const QString&, const QString&, QString*) { return true; });
    QAbstractItemModel* m = grid_.model();
    ASSERT_TRUE(m->setData(m->index(2, 2), "甲改"));
    // The new-row line: empty, at the end, current.
    EXPECT_EQ(grid_.appendEmptyRow(), 3);
    EXPECT_EQ(grid_.currentRow(), 3);
    EXPECT_EQ(grid_.cellText(2), "");
    ASSERT_TRUE(m->setData(m->index(3, 2), "丁"));
    // Removing a row above moves the edits up with their rows; the next row becomes current.
    QSignalSpy changed(&grid_, &DataGrid::currentRowChanged);
    grid_.removeRow(0);
    EXPECT_EQ(grid_.rowCount(), 3);
    EXPECT_EQ(grid_.currentRow(), 0);
    EXPECT_EQ(grid_.cellText(1, 2), "甲改");
    EXPECT_EQ(grid_.cellText(2, 2), "丁");
    EXPECT_EQ(grid_.cellText(0, 1), "C");
    ASSERT_GE(changed.count(), 1);
    // Removing the last row leaves the new last row current.
    grid_.removeRow(2);
    EXPECT_EQ(grid_.currentRow(), 1);
    EXPECT_EQ(grid_.cellText(2), "甲改");
    grid_.removeRow(7);  // no such row: nothing changes
    EXPECT_EQ(grid_.rowCount(), 2);
}

TEST_F(DataGridTest, CommitEditWritesTheOpenEditorAndSaysWhenItWasRefused) {
    grid_.setRows(db_.query("SELECT * FROM t ORDER BY 排序"));
    grid_.setColumnLocked(2, false);
    bool accept = true;
    grid_.setWriter([&](int, const QString&, const QString&, QString*) { return accept; });
    grid_.show();
    for (const bool ok : {true, false}) {
        accept = ok;
        const QModelIndex index = grid_.model()->index(0, 2);
        grid_.setCurrentIndex(index);
        grid_.edit(index);
        auto* editor = qobject_cast<QLineEdit*>(grid_.indexWidget(index));
        ASSERT_NE(editor, nullptr);
        editor->setText(ok ? "乙改" : "拒绝");
        EXPECT_EQ(grid_.commitEdit(), ok);
        EXPECT_EQ(grid_.indexWidget(index), nullptr);  // the editor is closed
        EXPECT_EQ(grid_.cellText(0, 2), "乙改");
    }
    EXPECT_TRUE(grid_.commitEdit());  // nothing open
}

}  // namespace
