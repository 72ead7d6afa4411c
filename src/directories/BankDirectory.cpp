/*
 * Carries out the bank directory's commands on a DbTable cursor over the bank table. Adding and
 * editing only put the cursor into insert or edit state, and postBank finishes either one. The two
 * deletes ask the user first, and fillFromPayers copies missing bank names from the payer table.
 * Errors from posting are shown in a message box rather than thrown, while fillFromPayers rolls
 * back and rethrows.
 */
#include "BankDirectory.h"

#include "DbError.h"
#include "DbTable.h"
#include "PayerDirectory.h"
#include "Prompt.h"

#include <QCoreApplication>
#include <QSet>

namespace {
void tell(const QString &text) { Prompt::messageBox(QCoreApplication::applicationName(), text); }
}

namespace BankDirectory {

QString newBankName() { return QStringLiteral("Новый банк"); }

void beginAdd(DbTable &banks)
{
    banks.append();
    banks.fieldByName(QStringLiteral("BANK"))->setAsString(newBankName());
}

void beginEdit(DbTable &banks) { banks.edit(); }

bool postBank(DbTable &banks)
{
    // In any other state nothing is pending, so the function returns false without a message.
    if (banks.state() != DbTable::Insert && banks.state() != DbTable::Edit)
        return false;
    try {
        DbField *name = banks.fieldByName(QStringLiteral("BANK"));
        if (name->asString().isEmpty())
            name->setAsString(PayerDirectory::unnamedEntry());
        banks.post();
        return true;
    } catch (const KvError &e) {
        const auto *db = dynamic_cast<const DbError *>(&e);
        // A Busy error leaves the row in insert or edit state, so OK can be pressed again once the
        // lock is released; every other failure cancels the row.
        if (db && db->kind() == DbError::Busy) {
            tell(e.message());
            return false;
        }
        // A duplicate is recognised by comparing the message text with the store's key-violation
        // text.
        if (e.message() == DbError::keyViolationText())
            tell(QStringLiteral("Указанный банк уже есть в справочнике. Измените его наименование и повторите попытку."));
        else
            tell(QStringLiteral("Обратитесь к разработчику.") + e.message());
        banks.cancel();
        return false;
    }
}

bool deleteCurrent(DbTable &banks)
{
    if (!banks.active() || banks.recordCount() == 0)
        return false;
    if (Prompt::messageBox(QStringLiteral("Удаление"), QStringLiteral("Вы действительно хотите удалить из справочника выбранный банк? "),
                           Prompt::Yes | Prompt::No, Prompt::Warning)
        != Prompt::Yes)
        return false;
    banks.deleteRecord();
    return true;
}

bool deleteAll(DbTable &banks)
{
    if (Prompt::messageBox(QStringLiteral("Удаление"), QStringLiteral("Вы действительно хотите очистить справочник банков?"),
                           Prompt::Yes | Prompt::No, Prompt::Warning)
        != Prompt::Yes)
        return false;
    banks.emptyTable();
    return true;
}

int fillFromPayers(DbTable &payers, DbTable &banks)
{
    const int pBank = payers.fieldByName(QStringLiteral("Bank"))->index();
    const int pBik = payers.fieldByName(QStringLiteral("BIK"))->index();
    const int pCBill = payers.fieldByName(QStringLiteral("CBill"))->index();
    DbField *bank = banks.fieldByName(QStringLiteral("BANK"));
    DbField *bik = banks.fieldByName(QStringLiteral("BIK"));
    DbField *cbill = banks.fieldByName(QStringLiteral("CBill"));
    // Rows are read in place: neither table's current row moves.
    QSet<QString> known;
    const int banksNow = banks.recordCount();
    // Row positions run from 1 to recordCount.
    for (int i = 1; i <= banksNow; ++i)
        known.insert(banks.valueAt(i, bank->index()).toString());
    const int entries = payers.recordCount();
    int added = 0;
    banks.startTransaction();
    try {
        for (int i = 1; i <= entries; ++i) {
            QString name = payers.valueAt(i, pBank).toString();
            // Names are cut to the field's size before the lookup. Two payer names that differ
            // only past that length therefore add one bank, and a size of 0 leaves the name whole.
            if (bank->size() > 0)
                name.truncate(bank->size()); // as the table would store it
            if (name.isEmpty() || known.contains(name))
                continue;
            banks.append();
            bank->setAsString(name);
            bik->setValue(payers.valueAt(i, pBik));
            cbill->setValue(payers.valueAt(i, pCBill));
            banks.post();
            // Names added in this loop also go into known, so the first payer row with a given
            // name supplies the BIC and account.
            known.insert(name);
            ++added;
        }
        banks.commit();
    } catch (...) {
        // Any failure undoes every bank added in this call and rethrows, so the count is returned
        // only after a commit.
        banks.rollback();
        throw;
    }
    return added;
}
}
