// The data grid: columns by position over the rows of a query or a Recordset, the text of a
// cell of the current row, in-place edits written back through the owner's writer, and the
// row-change notification.
#include "widgets/DataGrid.h"

#include "PgFixture.h"
#include "core/db/LocalDb.h"
#include "core/db/Recordset.h"
#include "core/db/RemoteDb.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class DataGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_db.open(m_dir.filePath("grid.db"), "key", db::LocalDb::kDefaultTimeoutMs, true))
            << m_db.lastError().toStdString();
        ASSERT_GE(m_db.exec("CREATE TABLE t (编号 TEXT PRIMARY KEY, 名称 TEXT, 排序 INTEGER, 日期 DATETIME)"), 0);
        ASSERT_GE(m_db.exec("INSERT INTO t VALUES ('A', '甲', 3, '2026-01-02 00:00:00'), ('B', '乙', 1, NULL),"
                            " ('C', '丙', 2, '2026-03-04 05:06:07')"),
                  0);
        m_grid.setColumns({{"排序", "排序", true, true, Qt::AlignHCenter, 600},
                           {"编号", "编号", false, true, Qt::AlignLeft, 600},
                           {"名称", "名称", true, true, Qt::AlignLeft, 1500},
                           {"日期", "日期", true, true, Qt::AlignLeft, 1500}});
    }

    QTemporaryDir m_dir;
    db::LocalDb m_db;
    DataGrid m_grid;
};

TEST_F(DataGridTest, ShowsTheRowsOfAQueryByPositionWithTheFirstRowCurrent) {
    QSignalSpy changed(&m_grid, &DataGrid::currentRowChanged);
    m_grid.setRows(m_db.query("SELECT * FROM t ORDER BY 排序"));
    EXPECT_EQ(m_grid.rowCount(), 3);
    EXPECT_EQ(m_grid.currentRow(), 0);
    EXPECT_EQ(m_grid.cellText(1), "B");
    EXPECT_EQ(m_grid.cellText(3), "");  // Null
    EXPECT_TRUE(m_grid.isColumnHidden(1));
    EXPECT_EQ(m_grid.model()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "名称");
    m_grid.setCurrentRow(2);
    EXPECT_EQ(m_grid.cellText(1), "A");
    EXPECT_EQ(m_grid.cellText(3), "2026-01-02");  // a date without a time
    EXPECT_EQ(m_grid.cellText(1, 3), "2026-03-04 05:06:07");
    EXPECT_EQ(m_grid.cellText(9), "");  // no such position
    ASSERT_GE(changed.count(), 2);
    EXPECT_EQ(changed.last().at(0).toInt(), 2);
    m_grid.clear();
    EXPECT_EQ(m_grid.rowCount(), 0);
    EXPECT_EQ(m_grid.currentRow(), -1);
    EXPECT_EQ(m_grid.cellText(1), "");
    EXPECT_EQ(changed.last().at(0).toInt(), -1);
}

TEST_F(DataGridTest, ShowsARecordset) {
    db::Recordset rs;
    ASSERT_TRUE(rs.open(m_db, {"t", "编号", "*", "", "排序 DESC", {}}, db::Recordset::Lock::ReadOnly));
    m_grid.setRecordset(&rs);
    EXPECT_EQ(m_grid.rowCount(), 3);
    EXPECT_EQ(m_grid.cellText(2), "甲");
    m_grid.setCurrentRow(1);
    EXPECT_EQ(m_grid.cellText(2), "丙");
}

TEST_F(DataGridTest, OnlyAnUnlockedColumnIsEditedAndTheWriterDecides) {
    m_grid.setRows(m_db.query("SELECT * FROM t ORDER BY 排序"));
    QStringList written;
    bool accept = true;
    m_grid.setWriter([&](int row, const QString& field, const QString& text, QString* error) {
        written << QStringLiteral("%1 %2 %3").arg(row).arg(field, text);
        if (!accept) *error = "refused";
        return accept;
    });
    QAbstractItemModel* m = m_grid.model();
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->setData(m->index(0, 0), "9"));
    m_grid.setColumnLocked(0, false);
    EXPECT_FALSE(m_grid.isColumnLocked(0));
    EXPECT_TRUE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->setData(m->index(0, 0), "9"));
    EXPECT_EQ(m_grid.cellText(0), "9");
    QSignalSpy failed(&m_grid, &DataGrid::writeFailed);
    accept = false;
    EXPECT_FALSE(m->setData(m->index(1, 0), "7"));
    EXPECT_EQ(m_grid.cellText(1, 0), "2");
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), "refused");
    EXPECT_EQ(written, QStringList({"0 排序 9", "1 排序 7"}));
}

TEST_F(DataGridTest, AddedAndRemovedRowsKeepTheEditedCellsWithTheirRows) {
    m_grid.setRows(m_db.query("SELECT * FROM t ORDER BY 排序"));
    m_grid.setColumnLocked(2, false);
    m_grid.setWriter([](int, const QString&, const QString&, QString*) { return true; });
    QAbstractItemModel* m = m_grid.model();
    ASSERT_TRUE(m->setData(m->index(2, 2), "甲改"));
    // The new-row line: empty, at the end, current.
    EXPECT_EQ(m_grid.appendEmptyRow(), 3);
    EXPECT_EQ(m_grid.currentRow(), 3);
    EXPECT_EQ(m_grid.cellText(2), "");
    ASSERT_TRUE(m->setData(m->index(3, 2), "丁"));
    // Removing a row above moves the edits up with their rows; the next row becomes current.
    QSignalSpy changed(&m_grid, &DataGrid::currentRowChanged);
    m_grid.removeRow(0);
    EXPECT_EQ(m_grid.rowCount(), 3);
    EXPECT_EQ(m_grid.currentRow(), 0);
    EXPECT_EQ(m_grid.cellText(1, 2), "甲改");
    EXPECT_EQ(m_grid.cellText(2, 2), "丁");
    EXPECT_EQ(m_grid.cellText(0, 1), "C");
    ASSERT_GE(changed.count(), 1);
    // Removing the last row leaves the new last row current.
    m_grid.removeRow(2);
    EXPECT_EQ(m_grid.currentRow(), 1);
    EXPECT_EQ(m_grid.cellText(2), "甲改");
    m_grid.removeRow(7);  // no such row: nothing changes
    EXPECT_EQ(m_grid.rowCount(), 2);
}

// The server's answer kept as it came: the cells read by position as from converted rows, and a
// removed row takes its edited and filled-in cells with it.
TEST_F(DataGridTest, ShowsTheServersAnswerAndRemovesItsRowsKeepingTheEditedCells) {
    ZV_REQUIRE_PG();
    db::RemoteDb remote(PgFixture::conninfo());
    ASSERT_TRUE(remote.isOpen()) << remote.lastError().toStdString();
    const char* const sql =
        "SELECT * FROM (VALUES (1, 'C', '丙', '2026-03-04 05:06:07'::timestamp), (2, 'A', '甲', '2026-01-02'), "
        "(3, 'B', '乙', NULL)) v(排序, 编号, 名称, 日期) ORDER BY 排序";
    m_grid.setTable(remote.queryTable(sql));
    ASSERT_EQ(m_grid.rowCount(), 3);
    EXPECT_EQ(m_grid.currentRow(), 0);
    DataGrid converted;
    converted.setColumns(m_grid.gridModel()->columns());
    converted.setRows(remote.query(sql));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(m_grid.cellText(r, c), converted.cellText(r, c)) << r << "," << c;
    EXPECT_EQ(m_grid.cellText(1, 3), "2026-01-02");
    EXPECT_EQ(m_grid.cellText(2, 3), "");

    m_grid.setColumnLocked(2, false);
    m_grid.setWriter([](int, const QString&, const QString&, QString*) { return true; });
    QAbstractItemModel* m = m_grid.model();
    ASSERT_TRUE(m->setData(m->index(2, 2), "乙改"));
    m_grid.gridModel()->setCellText(1, 1, "甲的");
    EXPECT_EQ(m_grid.appendEmptyRow(), -1);  // an answer has no new-row line
    m_grid.removeRow(0);
    ASSERT_EQ(m_grid.rowCount(), 2);
    EXPECT_EQ(m_grid.cellText(0, 1), "甲的");
    EXPECT_EQ(m_grid.cellText(0, 2), "甲");
    EXPECT_EQ(m_grid.cellText(1, 1), "B");
    EXPECT_EQ(m_grid.cellText(1, 2), "乙改");
    m_grid.removeRow(1);
    m_grid.removeRow(0);
    EXPECT_EQ(m_grid.rowCount(), 0);
    EXPECT_EQ(m_grid.currentRow(), -1);
    // A new answer shows all its rows again.
    m_grid.setTable(remote.queryTable(sql));
    EXPECT_EQ(m_grid.rowCount(), 3);
    EXPECT_EQ(m_grid.cellText(0, 2), "丙");
}

TEST_F(DataGridTest, CommitEditWritesTheOpenEditorAndSaysWhenItWasRefused) {
    m_grid.setRows(m_db.query("SELECT * FROM t ORDER BY 排序"));
    m_grid.setColumnLocked(2, false);
    bool accept = true;
    m_grid.setWriter([&](int, const QString&, const QString&, QString*) { return accept; });
    m_grid.show();
    for (const bool ok : {true, false}) {
        accept = ok;
        const QModelIndex index = m_grid.model()->index(0, 2);
        m_grid.setCurrentIndex(index);
        m_grid.edit(index);
        auto* editor = qobject_cast<QLineEdit*>(m_grid.indexWidget(index));
        ASSERT_NE(editor, nullptr);
        editor->setText(ok ? "乙改" : "拒绝");
        EXPECT_EQ(m_grid.commitEdit(), ok);
        EXPECT_EQ(m_grid.indexWidget(index), nullptr);  // the editor is closed
        EXPECT_EQ(m_grid.cellText(0, 2), "乙改");
    }
    EXPECT_TRUE(m_grid.commitEdit());  // nothing open
}

// The grid's headers keep a caption's measure; what they measure stays what Qt's own headers
// measure over the same model after each change of what a measure reads: the captions, the
// rows, the font, the style, the sort indicator, the state. Two grids that differ only in their
// font keep measures of their own.
TEST_F(DataGridTest, HeadersMeasureAsQtsOwnHeadersAfterEachChange) {
    DataGrid grid;
    grid.setColumns(
        {{"排序", "排序", true, true, Qt::AlignHCenter, 600}, {"名称", "名称", true, true, Qt::AlignLeft, 900}});
    QTableView plain;
    plain.setModel(grid.gridModel());
    QFont big = grid.font();
    big.setPointSizeF(big.pointSizeF() * 2);
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    ASSERT_TRUE(windows);
    // Each change, and whether the grid measures its columns anew after it (its captions, its
    // font): every column is then wide enough for its caption.
    const struct {
        const char* change;
        std::function<void(QTableView&)> both;
        std::function<void()> grid;
        bool remeasured;
    } changes[] = {
        {"as built", {}, {}, true},
        {"rows", {}, [&] { grid.setRows(m_db.query("SELECT * FROM t ORDER BY 排序")); }, true},
        {"longer captions",
         {},
         [&] {
             grid.setColumns({{"排序", "排序", true, true, Qt::AlignHCenter, 600},
                              {"一个长得多的试卷名称", "名称", true, true, Qt::AlignLeft, 900},
                              {"日期", "日期", false, true, Qt::AlignLeft, 900}});
             grid.setRows(m_db.query("SELECT * FROM t ORDER BY 排序"));
         },
         true},
        {"a larger font", [&](QTableView& v) { v.setFont(big); }, {}, true},
        {"another style",
         [&](QTableView& v) {
             v.horizontalHeader()->setStyle(windows.get());
             v.verticalHeader()->setStyle(windows.get());
         },
         {},
         false},
        {"sort indicator", [](QTableView& v) { v.setSortingEnabled(true); }, {}, false},
        {"disabled", [](QTableView& v) { v.setEnabled(false); }, {}, false},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        if (c.grid) c.grid();
        if (c.both) {
            c.both(grid);
            c.both(plain);
        }
        for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
            const QHeaderView* mine = o == Qt::Horizontal ? grid.horizontalHeader() : grid.verticalHeader();
            const QHeaderView* qts = o == Qt::Horizontal ? plain.horizontalHeader() : plain.verticalHeader();
            // Qt's header measures the sections it shows; the grid hides some of its columns.
            for (int i = 0; i < qts->count(); ++i)
                const_cast<QHeaderView*>(qts)->setSectionHidden(i, mine->isSectionHidden(i));
            EXPECT_EQ(mine->sizeHint(), qts->sizeHint()) << (o == Qt::Horizontal ? "horizontal" : "vertical");
        }
        for (int i = 0; c.remeasured && i < grid.gridModel()->columnCount(); ++i)
            EXPECT_GE(grid.horizontalHeader()->sectionSize(i), grid.isColumnHidden(i) ? 0 : grid.captionWidth(i)) << i;
    }
    // A second grid in the larger font measures in its own font.
    DataGrid other;
    other.setFont(big);
    other.setColumns({{"排序", "排序", true, true, Qt::AlignHCenter, 600}});
    DataGrid small;
    small.setColumns({{"排序", "排序", true, true, Qt::AlignHCenter, 600}});
    EXPECT_GT(other.horizontalHeader()->sizeHint().height(), small.horizontalHeader()->sizeHint().height());
    EXPECT_GT(other.captionWidth(0), small.captionWidth(0));
}

// The grid's own cell painter draws what the style's item painter draws, pixel for pixel: long
// texts elided the same way, every alignment, the current row selected, with and without focus,
// disabled, in an inactive window, in other fonts, texts of several lines, and
// the multi-length text it leaves to the style.
TEST_F(DataGridTest, CellsArePaintedAsTheStylesItemPainterPaintsThem) {
    const QString longName =
        QStringLiteral("一套名称很长很长的试卷，长过它的列宽，末尾被省略号代替 Long paper name 123456789");
    m_db.exec("DELETE FROM t");
    const QStringList names = {longName,
                               QStringLiteral("甲"),
                               QString(),
                               QStringLiteral("Mixed 中文 and ascii, also long enough to be cut off at the right end"),
                               QStringLiteral("两行\n文本"),
                               QStringLiteral("长的形式\x9c短"),
                               QStringLiteral("עברית and العربية mixed right to left text, long enough to elide"),
                               QStringLiteral("  leading blanks")};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_GE(m_db.exec("INSERT INTO t VALUES (?, ?, ?, ?)",
                            {QStringLiteral("K%1").arg(i), names[i], i * 1000, "2026-01-02 03:04:05"}),
                  0);
    DataGrid grid;
    grid.setColumns({{"排序", "排序", true, true, Qt::AlignHCenter, 600},
                     {"编号", "编号", true, true, Qt::AlignRight, 500},
                     {"名称", "名称", true, true, Qt::AlignLeft, 1800},
                     {"日期", "日期", true, true, Qt::AlignRight, 1200},
                     {"名称", "名称", true, true, Qt::AlignHCenter, 1200},
                     {"名称", "名称", true, true, Qt::AlignRight, 900}});
    grid.setRows(m_db.query("SELECT * FROM t ORDER BY 排序"));
    grid.resize(640, 260);
    grid.show();
    grid.setCurrentRow(1);
    // The comparison is made where the grid's painter draws the cells itself.
    ASSERT_STREQ(grid.style()->metaObject()->className(), "QFusionStyle");
    QStyledItemDelegate stylePainter;
    const auto both = [&grid, &stylePainter] {
        QAbstractItemDelegate* own = grid.itemDelegate();
        QApplication::processEvents();  // the scroll bars follow a change of the rows' sizes
        const QImage mine = grid.grab().toImage();
        grid.setItemDelegate(&stylePainter);
        const QImage theStyles = grid.grab().toImage();
        grid.setItemDelegate(own);
        return std::pair{mine, theStyles};
    };
    QFont songTi(QStringLiteral("宋体"));
    songTi.setPointSizeF(10.5);
    const struct {
        const char* state;
        std::function<void()> apply;
    } cases[] = {
        {"as shown", [] {}},
        {"focused",
         [&grid] {
             QApplication::setActiveWindow(&grid);
             grid.setFocus();
         }},
        {"another row current", [&grid] { grid.setCurrentRow(3); }},
        {"the window's font", [&grid, &songTi] { grid.setFont(songTi); }},
        {"a bold font",
         [&grid] {
             QFont f(QStringLiteral("Noto Sans CJK SC"));
             f.setPointSize(12);
             f.setBold(true);
             grid.setFont(f);
         }},
        {"disabled", [&grid] { grid.setEnabled(false); }},
        {"elided in the middle",
         [&grid] {
             grid.setEnabled(true);
             grid.setTextElideMode(Qt::ElideMiddle);
         }},
        {"tall rows: several lines show",
         [&grid] {
             grid.setTextElideMode(Qt::ElideRight);
             grid.verticalHeader()->setDefaultSectionSize(46);
         }},
        {"no word wrap", [&grid] { grid.setWordWrap(false); }},
        {"right to left", [&grid] { grid.setLayoutDirection(Qt::RightToLeft); }},
        {"inactive", [] { QApplication::setActiveWindow(nullptr); }},
    };
    for (const auto& c : cases) {
        c.apply();
        const auto [mine, theStyles] = both();
        ASSERT_FALSE(mine.isNull());
        EXPECT_EQ(mine, theStyles) << c.state;
    }
    // Texts of several lines aligned to the top or the bottom of tall cells, where lines fall
    // outside the cell (a model of the test's own: the grid's rows are always centred).
    QStandardItemModel aligned(3, 3);
    const Qt::Alignment alignments[] = {Qt::AlignTop | Qt::AlignLeft, Qt::AlignBottom | Qt::AlignHCenter,
                                        Qt::AlignTop | Qt::AlignRight};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            auto* item = new QStandardItem(r == 0 ? QStringLiteral("第一行\n第二行\n第三行\n第四行")
                                                  : names[(r * 3 + c) % names.size()] + QStringLiteral(" ") + longName);
            item->setTextAlignment(alignments[c]);
            aligned.setItem(r, c, item);
        }
    grid.setModel(&aligned);
    grid.setLayoutDirection(Qt::LeftToRight);
    grid.setWordWrap(true);
    for (const int height : {30, 46, 60}) {
        grid.verticalHeader()->setDefaultSectionSize(height);
        const auto [mine, theStyles] = both();
        EXPECT_EQ(mine, theStyles) << "rows of " << height << " pixels";
    }
}

// The grid's scroll bars look as the style draws them: drawn the first time and laid down again
// from what was kept, at either end, in the middle, pressed, disabled and in another palette.
TEST_F(DataGridTest, ScrollBarsLookAsTheStyleDrawsThem) {
    QStringList values;
    for (int i = 0; i < 300; ++i) values << QStringLiteral("('K%1', '名称%1', %1, NULL)").arg(i);
    ASSERT_GE(m_db.exec("DELETE FROM t"), 0);
    ASSERT_GE(m_db.exec("INSERT INTO t VALUES " + values.join(',')), 0);
    DataGrid grid;
    QVector<GridColumn> columns;
    for (int i = 0; i < 12; ++i)
        columns.append({QStringLiteral("列%1").arg(i), "名称", true, true, Qt::AlignLeft, 1500});
    grid.setColumns(columns);
    grid.setRows(m_db.query("SELECT * FROM t ORDER BY 排序"));
    grid.resize(700, 400);
    grid.show();
    QApplication::processEvents();
    QScrollBar* bars[] = {grid.verticalScrollBar(), grid.horizontalScrollBar()};
    ASSERT_TRUE(bars[0]->isVisible() && bars[1]->isVisible());
    ASSERT_NE(bars[0]->style(), QApplication::style());  // the grid's own drawing of its bars
    QStyle* own = bars[0]->style();
    const auto compare = [&](const char* state) {
        for (QScrollBar* bar : bars) {
            const QImage drawn = bar->grab().toImage();
            const QImage kept = bar->grab().toImage();
            bar->setStyle(QApplication::style());
            const QImage theStyles = bar->grab().toImage();
            bar->setStyle(own);
            EXPECT_EQ(drawn, theStyles) << state << (bar == bars[0] ? " vertical" : " horizontal");
            EXPECT_EQ(kept, theStyles) << state << (bar == bars[0] ? " vertical" : " horizontal") << ", kept";
        }
    };
    compare("at the start");
    for (QScrollBar* bar : bars) bar->setValue(bar->maximum() / 2);
    compare("in the middle");
    for (QScrollBar* bar : bars) bar->setValue(bar->maximum());
    compare("at the end");
    for (QScrollBar* bar : bars) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QPoint slider =
            bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar).center();
        QTest::mousePress(bar, Qt::LeftButton, {}, slider);
        EXPECT_TRUE(bar->isSliderDown());
        const QImage pressed = bar->grab().toImage();
        bar->setStyle(QApplication::style());
        QTest::mousePress(bar, Qt::LeftButton, {}, slider);
        EXPECT_EQ(pressed, bar->grab().toImage()) << "pressed";
        QTest::mouseRelease(bar, Qt::LeftButton, {}, slider);
        bar->setStyle(own);
    }
    grid.setEnabled(false);
    compare("disabled");
    grid.setEnabled(true);
    QPalette palette = grid.palette();
    palette.setColor(QPalette::Button, QColor(0xc0, 0xe0, 0xff));
    grid.setPalette(palette);
    compare("another palette");
}

// The style sizes a bar's arrows and buttons by the dots per inch of the screen it is on (the
// option's font metrics): a bar kept from one screen is not laid down for the same bar on a
// screen of other dots per inch.
TEST_F(DataGridTest, AScrollBarKeptAtOneDpiIsNotLaidDownAtAnother) {
    DataGrid grid;
    grid.resize(300, 200);
    grid.show();
    QScrollBar* bar = grid.verticalScrollBar();
    QStyle* own = bar->style();
    ASSERT_NE(own, QApplication::style());
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.rect = QRect(0, 0, 16, 180);
    option.orientation = Qt::Vertical;
    option.maximum = 100;
    option.pageStep = 10;
    option.singleStep = 1;
    option.subControls = QStyle::SC_All;
    const auto draw = [&](QStyle* style, int dpi) {
        QImage screen(1, 1, QImage::Format_ARGB32_Premultiplied);
        screen.setDotsPerMeterX(qRound(dpi / 0.0254));
        screen.setDotsPerMeterY(qRound(dpi / 0.0254));
        QStyleOptionSlider o = option;
        o.fontMetrics = QFontMetrics(bar->font(), &screen);
        QImage image(o.rect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        style->drawComplexControl(QStyle::CC_ScrollBar, &o, &p, bar);
        p.end();
        return image;
    };
    ASSERT_NE(draw(QApplication::style(), 96), draw(QApplication::style(), 192));
    for (const int dpi : {96, 192, 96}) EXPECT_EQ(draw(own, dpi), draw(QApplication::style(), dpi)) << dpi << " dpi";
}

}  // namespace
