/*
 * Starts an add, copy or edit on the payer table, and finishes it with postEntry, which posts the
 * entry and, after a rename, carries the new name into every order in one transaction shared with
 * the payer table. inUse and renameInOrders look at both the Payer and Getter columns of the
 * orders, and deleteCurrent runs its inUse check and the deletion in one transaction. A caller
 * begins with one of the begin functions, then either calls postEntry or cancels the payer table.
 * postEntry shows a KvError in a message; it cancels the pending entry for every such error except
 * a busy table.
 */
#include "PayerDirectory.h"

#include "DbError.h"
#include "DbTable.h"
#include "Prompt.h"

#include <QCoreApplication>

namespace {

// The short-name column; orders refer to an entry by its value.
const QString kName = QStringLiteral("PSName");

// A plain message, as the program shows its own notes.
void tell(const QString &text) { Prompt::messageBox(QCoreApplication::applicationName(), text); }

} // namespace

namespace PayerDirectory {

QString newEntryName() { return QStringLiteral("Новый плательщик/получатель"); }
QString unnamedEntry() { return QStringLiteral("Не указан"); }

void beginAdd(DbTable &payers)
{
    payers.append();
    payers.fieldByName(kName)->setAsString(newEntryName());
}

void beginCopy(DbTable &payers)
{
    static const char *const fields[] = {"PSName", "PName", "INN", "CPP", "Bank", "BIK", "RBill", "CBill"};
    // The values are read before append, because once the table is in insert state its fields show
    // the new, empty row.
    QVector<QVariant> values;
    for (const char *f : fields)
        values << payers.fieldByName(QString::fromLatin1(f))->value();
    payers.append();
    try {
        // values[0] is the short name, so "Банк" becomes "Банк#1"; the loop starts at 1 so that
        // this name is not overwritten.
        payers.fieldByName(kName)->setAsString(values[0].toString() + QStringLiteral("#1"));
        for (int i = 1; i < values.size(); ++i)
            payers.fieldByName(QString::fromLatin1(fields[i]))->setValue(values[i]);
    } catch (...) {
        // Without the cancel, the table would stay in insert state with a half-filled row.
        payers.cancel();
        throw;
    }
}

QString beginEdit(DbTable &payers)
{
    // On an empty table there is no current name to return.
    const QString old = payers.recordCount() > 0 ? payers.fieldByName(kName)->asString() : QString();
    payers.edit();
    return old;
}

bool inUse(DbTable &pays, const QString &name)
{
    // The order being entered (the directory opened from the order editor) counts too.
    if (pays.editing()
        && (pays.fieldByName(QStringLiteral("Payer"))->asString() == name || pays.fieldByName(QStringLiteral("Getter"))->asString() == name))
        return true;
    // This finds stored rows; the check above covers the pending order, whose fields may not be
    // stored yet.
    return pays.anyRowWith(QStringLiteral("Payer"), name) || pays.anyRowWith(QStringLiteral("Getter"), name);
}

int renameInOrders(DbTable &pays, const QString &from, const QString &to)
{
    // An order that names the same entry as both payer and recipient adds 2 to the count.
    return pays.replaceValue(QStringLiteral("Payer"), from, to) + pays.replaceValue(QStringLiteral("Getter"), from, to);
}

bool postEntry(DbTable &payers, DbTable &pays, const QString &bankText, const std::optional<QString> &renamedFrom)
{
    if (!payers.editing())
        return false; // a failed post cancelled it: nothing left to post
    bool entryPosted = false;
    try {
        payers.fieldByName(QStringLiteral("Bank"))->setAsString(bankText);
        DbField *name = payers.fieldByName(kName);
        if (name->asString().isEmpty())
            name->setAsString(unnamedEntry());
        // Without a rename or an open orders table, the entry is posted alone, with no
        // transaction.
        if (!renamedFrom || !pays.active()) {
            payers.post();
            return true;
        }
        const QString newName = name->asString();
        // Read before the transaction, because posting the order ends its edit state and the order
        // must be put back into edit afterwards.
        const bool orderPending = pays.editing();
        // The payer table joins the transaction, so the entry and the orders are committed or
        // rolled back together.
        pays.startTransaction({&payers});
        try {
            payers.post();
            entryPosted = true;
            // The directory may have been opened from the order editor.
            if (orderPending)
                pays.post();
            // An empty old name or an unchanged name leaves the orders untouched.
            if (!renamedFrom->isEmpty() && *renamedFrom != newName)
                renameInOrders(pays, *renamedFrom, newName);
            pays.commit();
        } catch (...) {
            pays.rollback(); // both tables back where they were, the order still pending
            throw;
        }
        // This runs after the commit, so a failure here cannot undo what was written.
        if (orderPending)
            Prompt::guarded([&] { pays.edit(); }); // the order editor goes on editing it
        return true;
    } catch (const KvError &e) {
        // A busy table is told apart through DbError's kind; the payer table stays in edit state,
        // so OK can be tried again.
        const auto *db = dynamic_cast<const DbError *>(&e);
        if (db && db->kind() == DbError::Busy) {
            tell(e.message()); // what was typed waits for another try
            return false;
        }
        // A key violation means a duplicate short name only while the entry itself is unposted;
        // once it has posted, the violation came from the orders.
        if (!entryPosted && e.message() == DbError::keyViolationText())
            tell(QStringLiteral("Указанный плательщик/получатель уже есть в справочнике. Измените его краткое наименование и повторите попытку."));
        else
            tell(QStringLiteral("Обратитесь к разработчику.") + e.message());
        // After the cancel nothing is pending, which the editor's OK handler checks to switch to
        // read-only.
        payers.cancel();
        return false;
    }
}

bool deleteCurrent(DbTable &payers, DbTable &pays)
{
    // There is nothing to delete on an inactive or empty table.
    if (!payers.active() || payers.recordCount() == 0)
        return false;
    if (Prompt::messageBox(QStringLiteral("Удаление"), QStringLiteral("Вы действительно хотите удалить выбранного плетельщика/получателя? "),
                           Prompt::Yes | Prompt::No, Prompt::Warning)
        != Prompt::Yes)
        return false;
    const QString name = payers.fieldByName(kName)->asString();
    pays.startTransaction({&payers});
    try {
        if (inUse(pays, name)) {
            // The rollback comes before the message, so the transaction is not held open while the
            // message waits for the user.
            pays.rollback();
            Prompt::messageBox(QStringLiteral("Удаление..."),
                               QStringLiteral("Удалить данного плательщика/получателя невозможно, т.к. он используется в платежных "
                                              "поручениях. Удалите, вначале, платежные поручения с этим плетельщиком/получателем и "
                                              "повторите попытку."));
            return false;
        }
        payers.deleteRecord();
        pays.commit();
    } catch (...) {
        // The rollback happens only while a transaction is still open.
        if (pays.inTransaction())
            pays.rollback();
        throw;
    }
    return true;
}
}
