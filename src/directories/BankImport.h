#pragma once
#include "BankListReader.h"

#include <functional>

class TDataBase1;

// Replacing the bank directory by a list: all or nothing, in one transaction
// of the table engine, so that a list without banks, a damaged file, a full
// disk or a crash half-way leaves the directory as it was.
namespace BankImport {

struct Result {
    bool ok = false;
    int rows = 0;        // banks in the table afterwards
    int skipped = 0;     // lines or entries that are not a bank
    int excluded = 0;    // ED807 entries of excluded participants
    int renamed = 0;     // banks whose text was taken by another: BIC appended
    int repeated = 0;    // exact repetitions left out
    BankListReader::Kind kind = BankListReader::Unknown;
    QDate edDate;        // ED807 only
    QString error;       // why it failed, for the user
};

// Reads a list file of any kind the program takes (told by content).
bool readFile(const QString &path, BankListReader &reader, QString *error);
// Takes the bank table exclusively, replaces its rows and opens all tables
// of the data module again, whatever happened (unless all were closed).
Result replace(TDataBase1 &data, QVector<BankRow> rows);
Result importFile(TDataBase1 &data, const QString &path);

// Tests: called after each row written, with the number of rows so far.
void setRowHook(std::function<void(int)> hook);
}

// The list file at `path` into the bank table of the data module; true when
// the table then holds banks. A failure changes nothing.
bool ImportBankCsv(const QString &path);
