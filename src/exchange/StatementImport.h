#pragma once
#include "BankExchange.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The bank's statement read back: each payment order of ours that the bank
// debited gets its debit date (SpisDate). Only that field changes, all
// orders in one transaction, and a date already set to another day is
// never replaced without the user being told.
namespace StatementImport {

// A payment order of the statement, and the order of ours it matched.
struct Entry {
    QString number;
    QDate date;
    qint64 kopecks = 0;
    bool amountRead = false;
    QString payerAccount;
    QString recipient;
    QDate debited;   // ДатаСписано
    qint64 id = 0;   // the matching order; 0 when none
    QDate before;    // the order's debit date before the import

    QString title() const; // "№ 15 от 01.03.2024 на 1500,00"
};

struct Plan {
    QVector<Entry> marks;     // orders without a debit date: the statement's is set
    QVector<Entry> already;   // orders that carry the statement's date already
    QVector<Entry> conflicts; // orders that carry another date
    QVector<Entry> unmatched; // payment orders from our accounts that match no order
    QVector<Entry> undated;   // matched, but the statement gives no debit date
    int repeated = 0;         // documents met twice in the statement
    int skipped = 0;          // documents that are not payment orders of ours
    QStringList accounts;     // the accounts the statement is for
    QDate from, to;           // its period, when it says
};

// Matches the statement's payment orders with the journal: same number, date,
// amount in whole kopecks and payer account. A document is ours when its
// payer account is one of the statement's accounts or the account of a payer
// the journal's orders name.
Plan plan(const BankExchangeReader &statement, const QString &folder);
// Writes the debit dates of `marks` (and of `conflicts` when asked to) in
// one transaction. An order changed meanwhile by another copy stops it all.
void apply(const QString &folder, const Plan &plan, bool replaceConflicts);

struct Result {
    QString path;
    Plan plan;
    bool replaced = false; // the conflicts took the statement's dates
};
// The whole command after the file is chosen: reads it, asks about dates
// that differ, writes. Empty when nothing was changed because the file is
// not a statement, the user cancelled, or the write failed (a message said so).
std::optional<Result> run(const QString &folder, const QString &path);

QString caption();
// The result in a few lines, and the lists behind it.
QStringList summary(const Result &result);
QString details(const Result &result);
}
