// Building and joining db::Clause values: the where part of a statement, two conditions
// joined with AND, a clause without its WHERE, and a column's IN list. The text of a clause
// is always written by the program (a column name comes from the code, never from the user);
// every value stays a bound parameter.
#pragma once

#include "core/db/Db.h"

#include <QString>
#include <QStringList>

namespace db {

// The where part of a statement, with a leading space: "" for an empty clause, the clause
// itself when it begins with WHERE, else the condition wrapped in " WHERE (...)".
QString WhereText(const Clause& c);

// "(a) AND (b)"; an empty side is left out.
Clause AndCondition(const Clause& a, const Clause& b);

// The condition of a clause without its leading WHERE, for joining it with another.
Clause BareCondition(const Clause& c);

// "column IN (?, ?, ...)" with one bound value for each of values; no values give a
// condition that matches nothing ("0 = 1"), as an empty IN list would.
Clause In(const QString& column, const QStringList& values);

}  // namespace db
