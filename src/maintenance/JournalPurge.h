#pragma once
#include "DbTable.h"

#include <QDate>

// Removal of the journal's orders of a period, without widgets: the window
// asks and reports, this does the work.
namespace JournalPurge {

// An order belongs to the period when it has a date and from <= date <= to
// (days, both ends included). A period whose start is after its end holds
// nothing.
bool inPeriod(const QVariant &date, const QDate &from, const QDate &to);

// Deletes every order of the period from the journal table, all or nothing:
// one transaction, so an error half-way (or a crash) deletes nothing and
// other copies sharing the folder see either every deletion or none.
// While it runs the period decides alone: the table's own filter (the
// journal's view) is put aside and always put back, with the filtering
// state it had; the data source, when given, stops the controls following
// the deletions meanwhile. Returns the number of orders deleted; a failure
// is raised as KvError with a Russian text saying that nothing was deleted.
int purge(DbTable &pays, const QDate &from, const QDate &to, DbDataSource *source = nullptr);

}
