#pragma once
#include <QString>

class DbTable;

// The single tax payment (ЕНП): one payment to the treasury with fixed
// details. Every value of the template, the recipient's directory entry and
// the order's fields alike, is in one table in EnpTemplate.cpp, so that a
// change of the rules is one edit there.
namespace EnpTemplate {

// "Казначейство России (ФНС России)": the recipient's short name.
QString recipientName();
// A field's value in the template: of the recipient's entry (PayerDB) or of
// the order (PaysDB); empty when the template does not set it.
QString entryValue(const QString &field);
QString orderValue(const QString &field);

// Adds the recipient to the directory when no entry bears its name; an
// entry of that name is left as it is. The table moves to the new row.
// True when added.
bool ensureRecipient(DbTable &payers);
// Adds the recipient's bank (name, BIC, correspondent account) to a filled
// bank directory when neither its BIC nor its name is there, so that the
// BIC is known to the checks. An empty directory stays empty: one bank in it
// would make every other BIC unknown. True when added.
bool ensureBank(DbTable &banks);
// Puts the template's values into the order being inserted: the recipient,
// the tax fields, the purpose and the priority (a document date of "0"
// is the date that stands for it).
void fillOrder(DbTable &pays);
}
