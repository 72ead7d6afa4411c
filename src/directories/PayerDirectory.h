#pragma once
#include <QString>
#include <optional>

class DbTable;

// What the payer and recipient directory does with the data module's tables,
// apart from its windows. Orders name their payer and recipient by the
// entry's short name, as text (PaysDB.Payer and Getter), so renaming or
// deleting an entry has to look at every order, shown by the journal's view
// or not.
namespace PayerDirectory {

QString newEntryName(); // "Новый плательщик/получатель"
QString unnamedEntry(); // "Не указан"

// The commands that start the editor's work: the payer table is left in
// insert or edit state for it.
void beginAdd(DbTable &payers);
// A new entry like the current one, its short name followed by "#1";
// NoSecSign keeps the table's default.
void beginCopy(DbTable &payers);
// Returns the short name before the edit: empty when the directory is empty
// and the engine starts an insert instead.
QString beginEdit(DbTable &payers);

// The editor's OK. The bank box's text goes into Bank, an empty short name
// becomes "Не указан", and the entry is posted. After an edit (renamedFrom
// given) the journal's pending order is posted and every order bearing the
// old name as payer or recipient gets the new one, in one transaction with
// the entry; the order being edited stays in edit state afterwards.
// A failure is shown: a busy table keeps everything pending for another
// try; a duplicate name or any other error cancels the pending entry, and
// nothing is written. True when posted.
bool postEntry(DbTable &payers, DbTable &pays, const QString &bankText, const std::optional<QString> &renamedFrom);

// Whether an order, whatever the view, bears the name as payer or recipient;
// the order being entered or changed counts with what it holds now.
bool inUse(DbTable &pays, const QString &name);
// The name in every order, payer and recipient alike. Returns the fields changed.
int renameInOrders(DbTable &pays, const QString &from, const QString &to);

// Delete, with its question; an entry an order bears is refused with a
// message. The check and the deletion are one transaction, so that no other
// copy can give the entry an order in between. True when deleted.
bool deleteCurrent(DbTable &payers, DbTable &pays);
}
