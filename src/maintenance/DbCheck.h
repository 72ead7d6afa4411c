#pragma once
#include "JournalRows.h"
#include "OrderExport.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The check of a database: its table files are sound and of our making,
// every order names a payer and a recipient the directory has, and the
// details pass the checks joined per directory entry and per order. Only
// reads; works beside other copies of the program.
namespace DbCheck {

using Entry = JournalRows::Counterparty;
using Order = OrderExport::Order;
// Each adds to `problems` what is wrong, in words for the user.
using EntryCheck = std::function<void(const Entry &entry, QStringList &problems)>;
using OrderCheck = std::function<void(const Order &order, QStringList &problems)>;

// Checks run after those in place; the handle removes them again.
int addEntryCheck(EntryCheck check);
int addOrderCheck(OrderCheck check);
void removeCheck(int handle);

// The order check in place from the start: a payer and a recipient are
// named and the directory has them.
void counterpartiesKnown(const Order &order, QStringList &problems);

struct Finding {
    QString where; // "PaysDB.DB", "«Ромашка»", "№ 15 от 01.03.2024"
    QString what;
};

struct Result {
    QString folder;
    QVector<Finding> tables;  // missing, damaged, foreign or unreadable table files
    QVector<Finding> entries; // directory entries with faulty details
    QVector<Finding> orders;  // orders naming unknown payers or recipients, or with faulty details
    int entryCount = -1;      // -1: not read (the directory's file is not sound)
    int orderCount = -1;
    bool ok() const { return tables.isEmpty() && entries.isEmpty() && orders.isEmpty(); }
    int faults() const { return int(tables.size() + entries.size() + orders.size()); }
};

// One line per step, for a progress display.
using Progress = std::function<void(const QString &)>;
Result run(const QString &folder, const Progress &progress = {});

// The result as a report for the user, a line each.
QStringList report(const Result &result);
}
