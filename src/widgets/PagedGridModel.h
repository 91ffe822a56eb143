// The data grid's model of a long list read a page at a time as it is shown (db::PagedRows): a
// run of rows kept around the rows last shown, pages read on from the rows at either end of it
// or around a row jumped to, and the count of the rows. Painting never waits for the server: a
// row not at hand paints empty while its page is read in the background (a jump into a long
// roster takes longer than a frame to read), and the first page shows before the rows are
// counted. The window's own reads (the current row, a cell a button reads) wait for what they
// need. The rows stand as they were read (a static recordset): an edit keeps its row, and every
// other row, in its place until the rows are set again, wherever the edit moves the row in the
// source's order.
#pragma once

#include "widgets/GridModel.h"

#include <QFuture>

#include <deque>
#include <map>
#include <memory>
#include <vector>

namespace db {
class PagedRows;
}

class PagedGridModel final : public GridModel {
    Q_OBJECT
public:
    using GridModel::GridModel;
    // The rows of pages, total of them.
    void setPages(std::shared_ptr<db::PagedRows> pages, qint64 total);
    // The same, their number not known yet: the first page is read now and its rows are the
    // model's at once; when it is full the rows are counted in the background, and the model
    // grows (or shrinks) to the count when it comes. False when the first page cannot be read
    // (the reason in error; no rows).
    bool setPages(std::shared_ptr<db::PagedRows> pages, QString* error);
    void clear() override;
    // Whether the count of the source is still on its way.
    bool isCounting() const { return m_count.onItsWay; }
    // Waits for the count on its way, if any, and takes it in.
    void awaitRows() const override;

    int rowCount(const QModelIndex& parent = {}) const override;

signals:
    // A page or the count that could not be read (said once, after the painting that asked for it).
    void readFailed(const QString& error);
    // The count came and was taken in: the rows there are now (-1: it failed).
    void counted(qint64 total);

protected:
    db::Value value(int row, int position) const override;
    db::Value paintedValue(int row, int position) const override;
    bool keepRow(int row) override;
    void forgetRow(int row) override { m_cache.pinned.erase(row); }
    void dropRow(int row) override;

private:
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
    // The rows read: a run of the model's rows from `first`, and whether reading stopped (a
    // failure, or fewer rows than counted) until the next source. The rows edited in place, as
    // they were read, by their place: the rows around them are read on from these values, and the
    // source's own row of each is left out of the pages read. `run` counts each change of the
    // rows at hand and of the source (a page asked for before one is dropped).
    struct Cache {
        qint64 total = 0;
        std::deque<db::Row> rows;
        qint64 first = 0;
        bool stopped = false;
        std::map<qint64, db::Row> pinned;
        quint64 run = 0;
        qint64 end() const { return first + static_cast<qint64>(rows.size()); }
        bool holds(qint64 row) const { return row >= first && row < end(); }
    };
    // A page read in the background for painting: its answer, its ask, and the run of rows at
    // hand it was asked on (a page that comes after they changed is dropped).
    struct PageOnItsWay {
        QFuture<db::Rows> answer;
        bool onItsWay = false;
        PageAsk ask;
        quint64 run = 0;
    };
    // The count read in the background, and which count it is (one dropped for a later one, or
    // for a new source, is not taken in).
    struct CountAnswer {
        qint64 total = -1;
        QString error;
    };
    struct CountOnItsWay {
        QFuture<CountAnswer> answer;
        bool onItsWay = false;
        quint64 run = 0;
    };

    // The row, read with its page when it is not at hand (after the page on its way, if any, has
    // come); null when it cannot be read.
    const db::Row* rowRead(int row) const;
    // The row when it is at hand; else null, and its page is asked for in the background (the
    // view paints it when it comes): what painting reads.
    const db::Row* rowAtHand(int row) const;
    PageAsk pageAskFor(int row) const;
    // Reads the page an ask is for (on any thread): the source's rows after or before the row
    // given, or those around, counted in the source's order now past the rows edited.
    static db::Rows readPage(db::PagedRows& pages, const PageAsk& ask, const db::Row* from, qint64 total);
    // Takes a page in among the rows at hand as its ask says; a failure stops the reading.
    void placePage(const PageAsk& ask, db::Rows got) const;
    // The page on its way is waited for and placed (reads never run two at once on a source).
    void awaitPageOnItsWay() const;
    // Says a failed read once the painting that asked for it is over.
    void sayReadFailed(const QString& reason) const;
    // Counts the source in the background; a count on its way before is dropped.
    void startCount();
    // Makes the rows total: rows past it go, new ones paint empty until read.
    void settleTotal(qint64 total) const;
    // Whether a row of the source is one kept as it was before its edit.
    bool isPinned(const db::Row& row) const;
    // Forgets the source, the rows read, the cells edited on them and whatever is on its way.
    void dropSource();

    std::shared_ptr<db::PagedRows> m_pages;
    // Painting reads them: they change as pages come.
    mutable Cache m_cache;
    mutable PageOnItsWay m_page;
    mutable CountOnItsWay m_count;
};
