#pragma once
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

class DbTable;

// Reading the database's tables apart from the windows: a table opened on its
// own moves no window's current row and sees every order, whatever the
// journal's view shows.
namespace JournalRows {

std::unique_ptr<DbTable> open(const QString &folder, const QString &table);

// Calls `visit` for every row, in the file's order. While it runs, the
// table's fields read the row being visited, and only the fields asked for
// are read from the file. A table that is closed right after need not get
// its rows back (`restore` false).
void scan(DbTable &table, const std::function<void(DbTable &)> &visit, bool restore = true);

// A payer or recipient as the directory has it.
struct Counterparty {
    bool found = false; // false: no directory entry has the short name
    QString shortName, name, inn, kpp, bank, bik, account, corrAccount;
};
// The whole directory by short name (exact).
QHash<QString, Counterparty> directory(const QString &folder);
}
