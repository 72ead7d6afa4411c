#pragma once
#include <QString>
#include <functional>

class TDataBase1;

// Replacing the database files: a new empty database from the EmptyDB
// template, and the migration of another database's payers and orders.
// Both take the tables exclusively first (when other users have them open
// nothing is changed and the user is told who), build the new tables in a
// folder beside the old ones and move them in only when complete: a crash
// at any moment leaves the old database or the new one, never a mixture.
// The old files are kept in a new backup sub-folder before they are
// replaced; a failure after that names it.
namespace DbMaintenance {

// The template folder beside the program.
QString templateFolder();
// Tests: another template folder (empty: the one beside the program again).
void setTemplateFolder(const QString &folder);

using Status = std::function<void(const QString &)>;

// Replaces the current database files by the template's.
bool CreateNewEmptyDb(TDataBase1 &data, const Status &status = {});
// The same, loading PayerDB and PaysDB of the source folder into the new
// tables before they replace the current ones. The source may be the
// current database folder itself. keptFolder, when given, receives the
// backup sub-folder that holds the replaced files.
bool UpdateDataBase(TDataBase1 &data, const QString &sourceFolder, const Status &status = {}, QString *keptFolder = nullptr);

// Wires both into the data module's open sequence.
void install(TDataBase1 &data);
}
