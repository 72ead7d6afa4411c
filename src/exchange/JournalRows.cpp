/*
 * Opens database tables on their own, apart from any window's table, and walks their rows through
 * the engine's record filter. scan() installs a filter callback that hands each row to a visitor
 * and rejects it, so switching filtering on makes the engine visit every row once. directory()
 * uses that walk to load every PayerDB entry into a hash keyed by short name.
 */
#include "JournalRows.h"

#include "DbTable.h"

namespace JournalRows {

// The table comes back already open, and the caller owns it through the unique_ptr.
std::unique_ptr<DbTable> open(const QString &folder, const QString &table)
{
    auto t = std::make_unique<DbTable>();
    t->setDatabaseName(folder);
    t->setTableName(table);
    t->open();
    return t;
}

void scan(DbTable &table, const std::function<void(DbTable &)> &visit, bool restore)
{
    // The engine's filter pass is the one walk that reads the file in its own
    // order and fetches a field only when it is asked for: the visitor rides
    // on it and lets no row through.
    const DbTable::FilterFn previous = table.onFilterRecord();
    const bool wasFiltered = table.filtered();
    table.setFiltered(false);
    // Returning false keeps every row out of the filtered view, so the pass serves only as a read.
    table.setOnFilterRecord([&visit](DbTable &t) {
        visit(t);
        return false;
    });
    // The visits happen inside setFiltered(true); if the visitor throws, the earlier callback is
    // put back and filtering switched off before the exception goes on.
    try {
        table.setFiltered(true);
    } catch (...) {
        table.setOnFilterRecord(previous);
        table.setFiltered(false);
        throw;
    }
    table.setOnFilterRecord(previous);
    // A table about to be discarded is closed instead of refiltered, which spares a second pass.
    if (!restore) {
        table.close();
        return;
    }
    // Filtering goes off first and then back to its earlier state, so a table that was filtered
    // applies its restored callback again.
    table.setFiltered(false);
    table.setFiltered(wasFiltered);
}

QHash<QString, Counterparty> directory(const QString &folder)
{
    QHash<QString, Counterparty> out;
    auto payers = open(folder, QStringLiteral("PayerDB"));
    DbField *f[] = {payers->fieldByName(QStringLiteral("PSName")), payers->fieldByName(QStringLiteral("PName")),
                    payers->fieldByName(QStringLiteral("INN")),    payers->fieldByName(QStringLiteral("CPP")),
                    payers->fieldByName(QStringLiteral("Bank")),   payers->fieldByName(QStringLiteral("BIK")),
                    payers->fieldByName(QStringLiteral("RBill")),  payers->fieldByName(QStringLiteral("CBill"))};
    scan(*payers, [&](DbTable &) {
        Counterparty c;
        c.found = true;
        c.shortName = f[0]->asString();
        c.name = f[1]->asString();
        c.inn = f[2]->asString().trimmed();
        c.kpp = f[3]->asString().trimmed();
        c.bank = f[4]->asString();
        c.bik = f[5]->asString().trimmed();
        c.account = f[6]->asString().trimmed();
        c.corrAccount = f[7]->asString().trimmed();
        // A later row with the same short name replaces the earlier one in the hash.
        out.insert(c.shortName, c);
    }, false);
    return out;
}
}
