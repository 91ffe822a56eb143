// Rows that a grid reads a page at a time as it scrolls, in an order their source keeps: a page
// starts after (or before) a row already read, or counted from the first (or last) row, so the
// source reads a page's rows and not the ones before it. A page and the count may be read on
// worker threads, the count beside a page: a source keeps what it reads with (the server, the
// token) from its making and changes nothing a call reads.
#pragma once

#include "core/db/Value.h"

namespace db {

class PagedRows {
public:
    virtual ~PagedRows() = default;
    // How many rows there are; -1 on failure, with the reason in error.
    virtual qint64 count(QString* error) = 0;
    // Up to limit rows that follow the row `from` in the order (backward: that precede it, the
    // nearest first), skipping the first `skip` of them; without a row, from the first row
    // (backward: from the last). A failed Rows on failure.
    virtual Rows page(const Row* from, bool backward, qint64 skip, int limit) = 0;
    // Whether two rows read are one row of the source, whatever values an edit changed.
    virtual bool sameRow(const Row& a, const Row& b) const = 0;
    // How many rows precede the row in the order now, the row given with its values as they
    // are now (before: -1 when the order no longer holds it). False on failure, with the reason.
    virtual bool position(const Row& row, qint64& before, QString* error) = 0;
};

}  // namespace db
