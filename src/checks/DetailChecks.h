#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

// Checks of the details a payment needs: the bank's BIC, the accounts'
// control key against it, the INN's control digits, the KPP's shape and the
// tax fields of an order. They only say what looks wrong; the caller
// decides whether to warn, ask or go on, and nothing is ever changed.
namespace DetailChecks {

// Where a problem is, as the editors name the field.
enum class Field { Inn, Kpp, Bic, CorrAccount, Account, Status, Cbc, Oktmo, Period, Uin, Payer, Getter };
QString fieldCaption(Field field); // "ИНН", "Расчетный счет", "КБК", …

struct Finding {
    Field field;
    QString text; // "Контрольный ключ счета не соответствует БИК"
};
using Findings = QVector<Finding>;
QStringList texts(const Findings &findings);

// Digits only, and exactly `length` of them when it is given.
bool isDigits(QStringView text, qsizetype length = -1);

// The control key of a 20-digit account against a 9-digit BIC. The key is
// taken over 23 digits: the bank's number in front of the account (the BIC's
// last three digits for an account in a bank; "0" and the BIC's 5th and 6th
// digits for a correspondent account, the single treasury account 40102… and
// other accounts at the Bank of Russia: its own divisions, BICs …000 to
// …002, and the treasury's, BICs 00… and 01…), multiplied by 7, 1, 3, …;
// the last digits of the products sum to a multiple of 10. Treasury
// accounts (03…) carry no such key: true for any of them.
bool accountKeyValid(QStringView bic, QStringView account, bool correspondent);
// The control digits of a 10-digit (organisation) or 12-digit (person) INN.
bool innValid(QStringView inn);

// The banks the bank directory knows, for "БИК не найден в справочнике банков".
class Banks {
public:
    virtual ~Banks() = default;
    // An empty directory knows no bank, and is not asked.
    virtual bool filled() const = 0;
    virtual bool knows(const QString &bic) const = 0;
};
// The BICs held in memory.
class BankSet : public Banks {
public:
    void add(const QString &bic) { m_bics.insert(bic.trimmed()); }
    bool filled() const override { return !m_bics.isEmpty(); }
    bool knows(const QString &bic) const override { return m_bics.contains(bic); }
    qsizetype size() const { return m_bics.size(); }

private:
    QSet<QString> m_bics;
};

// A payer or recipient's details as the directory holds them.
struct Entry {
    QString shortName, inn, kpp, bik, account, corrAccount;
};
// What is wrong with the entry's filled details (an empty one is not
// checked; an account without a BIC is). `banks` may be null.
Findings checkEntry(const Entry &entry, const Banks *banks);

// The tax fields of an order; checked when the status is filled.
struct TaxFields {
    QString status, cbc, oktmo, period, uin;
    bool filled() const; // the status is neither empty nor blank
};
Findings checkTax(const TaxFields &tax);
// The status list of the order editor.
const QStringList &payerStatuses();

// The tax period as stored through the mask "aa.##.####": "" when nothing
// is typed, "0" for the value 0, otherwise the text without blanks.
QString periodValue(const QString &stored);

// "Контрольный ключ…" → "контрольный ключ…", but "БИК …" stays: for texts
// that follow a name in a longer sentence.
QString lowerFirst(const QString &text);
}
