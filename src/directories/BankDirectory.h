#pragma once
#include <QString>

class DbTable;

// What the bank directory does with the bank table (bank), apart from its
// windows. Payer entries hold copies of a bank's name, BIC and
// correspondent account, so nothing here touches them.
namespace BankDirectory {

QString newBankName(); // "Новый банк"

// The commands that leave the bank table in insert or edit state for the editor.
void beginAdd(DbTable &banks);
void beginEdit(DbTable &banks);

// The editor's OK: an empty name becomes "Не указан" and the row is posted.
// A failure is shown: a busy table keeps the row pending for another try; a
// duplicate name or any other error cancels it. True when posted.
bool postBank(DbTable &banks);

// Delete and Delete all, each with its question. True when something was deleted.
bool deleteCurrent(DbTable &banks);
bool deleteAll(DbTable &banks);

// Adds a bank for every bank name of the payer entries the bank table does
// not hold yet (the first entry in short-name order gives BIC and
// correspondent account; entries without a bank name add nothing), in one
// transaction. Existing banks stay as they are. Returns the banks added.
int fillFromPayers(DbTable &payers, DbTable &banks);
}
