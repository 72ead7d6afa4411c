/*
 * Holds the single tax payment's fixed values in one table, kTemplate, and serves them by table
 * and field name. Lookups scan the table and give an empty string for a field it does not set. An
 * order's Getter is answered with the entry's short name instead. ensureRecipient and ensureBank
 * write the entry's values into the payer and bank tables only when no matching row exists.
 * fillOrder copies the order's values into the row being inserted.
 */
#include "EnpTemplate.h"

#include "DbTable.h"

#include <QDate>

namespace EnpTemplate {

namespace {

// Which table a template value belongs to: Entry for the payer directory row, Order for the
// payment order.
enum Table { Entry, Order };

struct Value {
    Table table;
    const char *field;
    const char *value;
};

// The template. The order's recipient (Getter) is the entry's short name.
const Value kTemplate[] = {
    {Entry, "PSName", "Казначейство России (ФНС России)"},
    {Entry, "PName", "Казначейство России (ФНС России)"},
    {Entry, "INN", "7727406020"},
    {Entry, "CPP", "770801001"},
    {Entry, "RBill", "03100643000000018500"},
    {Entry, "Bank", "ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула"},
    {Entry, "BIK", "017003983"},
    {Entry, "CBill", "40102810445370000059"},
    {Order, "CBC", "18201061201010000510"},
    {Order, "YState", "01"},
    {Order, "OCATO", "0"},
    {Order, "OsnPe", "0"},
    {Order, "NPer", "0"},
    {Order, "PNdoc", "0"},
    {Order, "PDate", "0"},
    {Order, "UIN", "0"},
    {Order, "Dest", "Единый налоговый платеж"},
    {Order, "OchPay", "5"},
};

// The document date "0" is stored as this date.
const QDate kZeroDocDate(2000, 12, 12);

// A linear search where the first match of table and field wins, so a field listed twice yields
// its first value; names compare exactly against the Latin-1 field text.
QString valueOf(Table table, const QString &field)
{
    for (const Value &v : kTemplate)
        if (v.table == table && field == QLatin1String(v.field))
            return QString::fromUtf8(v.value);
    return QString();
}

} // namespace

QString recipientName() { return valueOf(Entry, QStringLiteral("PSName")); }
QString entryValue(const QString &field) { return valueOf(Entry, field); }
QString orderValue(const QString &field)
{
    if (field == QLatin1String("Getter"))
        return recipientName();
    return valueOf(Order, field);
}

bool ensureRecipient(DbTable &payers)
{
    if (!payers.findIds(QStringLiteral("PSName"), recipientName()).isEmpty())
        return false;
    payers.append();
    try {
        for (const Value &v : kTemplate)
            if (v.table == Entry)
                payers.fieldByName(QString::fromLatin1(v.field))->setAsString(QString::fromUtf8(v.value));
        // On any exception a still-pending insert is cancelled, so the table is not left in insert
        // state, and the error goes on to the caller.
        payers.post();
    } catch (...) {
        if (payers.state() == DbTable::Insert)
            payers.cancel();
        throw;
    }
    return true;
}

bool ensureBank(DbTable &banks)
{
    const QString bic = entryValue(QStringLiteral("BIK")), name = entryValue(QStringLiteral("Bank"));
    if (banks.recordCount() == 0 || !banks.findIds(QStringLiteral("BIK"), bic).isEmpty()
        || !banks.findIds(QStringLiteral("BANK"), name).isEmpty())
        return false;
    banks.appendRecord({bic, entryValue(QStringLiteral("CBill")), name});
    return true;
}

void fillOrder(DbTable &pays)
{
    pays.fieldByName(QStringLiteral("Getter"))->setAsString(recipientName());
    for (const Value &v : kTemplate) {
        if (v.table != Order)
            continue;
        DbField *f = pays.fieldByName(QString::fromLatin1(v.field));
        // A date field takes kZeroDocDate for "0" and otherwise parses the text as dd.MM.yyyy;
        // every other field takes the text as it is.
        if (f->dataType() == FieldType::Date)
            f->setAsDate(QString::fromUtf8(v.value) == QLatin1String("0") ? kZeroDocDate : QDate::fromString(QString::fromUtf8(v.value), QStringLiteral("dd.MM.yyyy")));
        else
            f->setAsString(QString::fromUtf8(v.value));
    }
}
}
