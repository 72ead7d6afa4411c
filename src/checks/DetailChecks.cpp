/*
 * Checks the bank and tax details of payers and payment orders. Each check returns Findings, pairs
 * of a Field and a message, empty when nothing is wrong: checkEntry covers INN, KPP, BIC and both
 * accounts, and checkTax covers status, KBK, OKTMO, period and UIN, only when a status is filled.
 * Values are trimmed first, and a plain "0" is accepted wherever a field may be left without a
 * value. The digit test and both checksums are public, so other code can use them directly.
 */
#include "DetailChecks.h"

#include <QDate>

namespace DetailChecks {

namespace {

// Only exactly "0" counts; "00" or "0 " does not.
bool isZero(const QString &text) { return text == QLatin1String("0"); }

// An empty text counts as all zeros; the callers test it only after a length check.
bool allZeros(QStringView text)
{
    for (const QChar c : text)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// The weights 7, 1, 3 repeated, over the bank's three digits and the account.
bool keySumsToTen(QStringView bank, QStringView account)
{
    static const int weights[] = {7, 1, 3};
    // The index runs on from the bank part into the account, so with a three-digit bank the
    // account's first digit again gets weight 7.
    int sum = 0, i = 0;
    for (const QStringView part : {bank, account})
        for (const QChar c : part)
            sum += (c.digitValue() * weights[i++ % 3]) % 10;
    return sum % 10 == 0;
}

int innSum(QStringView inn, std::initializer_list<int> weights)
{
    // The weights are applied in turn to the leading digits, so inn must be at least as long as
    // the list; the callers pass 10- or 12-digit texts.
    int sum = 0, i = 0;
    for (const int w : weights)
        sum += w * inn[i++].digitValue();
    // Taking the remainder by 11 and then by 10 makes a remainder of 10 count as 0: a sum of 98
    // gives 0.
    return sum % 11 % 10;
}

void accountProblem(const QString &account, const QString &bic, bool correspondent, Findings &out)
{
    const Field field = correspondent ? Field::CorrAccount : Field::Account;
    // An account of the wrong shape gets only the shape finding; its key is not looked at.
    if (!isDigits(account, 20)) {
        out.append({field, correspondent ? QStringLiteral("Кор. счет должен состоять из 20 цифр")
                                         : QStringLiteral("Расчетный счет должен состоять из 20 цифр")});
        return;
    }
    // Without a sound BIC the key cannot be looked at: the BIC's own finding says why.
    if (isDigits(bic, 9) && !accountKeyValid(bic, account, correspondent))
        out.append({field, correspondent ? QStringLiteral("Контрольный ключ кор. счета не соответствует БИК")
                                         : QStringLiteral("Контрольный ключ счета не соответствует БИК")});
}

bool periodShapeValid(const QString &p)
{
    // Two letters or digits, a point, two digits, a point, four digits.
    if (p.size() != 10 || p[2] != QLatin1Char('.') || p[5] != QLatin1Char('.') || !isDigits(QStringView(p).mid(3, 2))
        || !isDigits(QStringView(p).mid(6, 4)))
        return false;
    // The first two characters choose how the number after them is read.
    const QStringView kind = QStringView(p).left(2);
    const int n = QStringView(p).mid(3, 2).toInt();
    // An all-digit prefix means the whole text is a date, which QDate also checks against the
    // calendar, so 31.02.2024 fails.
    if (isDigits(kind)) // a date: the day a payment is due
        return QDate::fromString(p, QStringLiteral("dd.MM.yyyy")).isValid();
    // МС takes 01–12, КВ 01–04, ПЛ 01–02 and ГД only 00.
    if (kind == u"МС")
        return n >= 1 && n <= 12;
    if (kind == u"КВ")
        return n >= 1 && n <= 4;
    if (kind == u"ПЛ")
        return n >= 1 && n <= 2;
    if (kind == u"ГД")
        return n == 0;
    // Any other two-character prefix fails.
    return false;
}

} // namespace

QString fieldCaption(Field field)
{
    switch (field) {
    case Field::Inn: return QStringLiteral("ИНН");
    case Field::Kpp: return QStringLiteral("КПП");
    case Field::Bic: return QStringLiteral("БИК");
    case Field::CorrAccount: return QStringLiteral("Кор. счет");
    case Field::Account: return QStringLiteral("Расчетный счет");
    case Field::Status: return QStringLiteral("Статус юр. лица");
    case Field::Cbc: return QStringLiteral("КБК");
    case Field::Oktmo: return QStringLiteral("ОКТМО");
    case Field::Period: return QStringLiteral("Налог. период");
    case Field::Uin: return QStringLiteral("УИН");
    case Field::Payer: return QStringLiteral("Плательщик");
    case Field::Getter: return QStringLiteral("Получатель");
    }
    // Reached only for a value outside the enum.
    return QString();
}

QStringList texts(const Findings &findings)
{
    QStringList out;
    out.reserve(findings.size());
    // The texts keep the findings' order.
    for (const Finding &f : findings)
        out << f.text;
    return out;
}

bool isDigits(QStringView text, qsizetype length)
{
    // A negative length accepts any length; an empty text always fails. isDigits("123", 4) is
    // false.
    if (text.isEmpty() || (length >= 0 && text.size() != length))
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool accountKeyValid(QStringView bic, QStringView account, bool correspondent)
{
    if (!isDigits(bic, 9) || !isDigits(account, 20))
        return false;
    // Accounts starting with 03 pass without a key check.
    if (account.startsWith(QLatin1String("03")))
        return true; // treasury accounts: no key
    // Accounts at the Bank of Russia: in its own divisions (numbers 000–002
    // in the BIC), in the treasury's bodies (BICs 00… and 01…), and the
    // single treasury account.
    const QStringView tail = bic.right(3);
    // A correspondent account always takes this branch, whatever the BIC.
    const bool atBankOfRussia = correspondent || account.startsWith(QLatin1String("40102")) || bic.startsWith(QLatin1String("00"))
                                || bic.startsWith(QLatin1String("01")) || tail == QLatin1String("000") || tail == QLatin1String("001")
                                || tail == QLatin1String("002");
    if (atBankOfRussia) {
        // The bank part is "0" plus the BIC's fifth and sixth digits: BIC 123456789 gives "056".
        const QString bank = QLatin1Char('0') + bic.mid(4, 2).toString();
        return keySumsToTen(bank, account);
    }
    // Otherwise the bank part is the BIC's last three digits, 789 for BIC 123456789.
    return keySumsToTen(tail, account);
}

bool innValid(QStringView inn)
{
    // Ten digits: the first nine weighted give the tenth. Twelve digits: the first ten give the
    // eleventh, then the first eleven give the twelfth, and both must match.
    if (isDigits(inn, 10))
        return innSum(inn, {2, 4, 10, 3, 5, 9, 4, 6, 8}) == inn[9].digitValue();
    if (isDigits(inn, 12))
        return innSum(inn, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == inn[10].digitValue()
               && innSum(inn, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == inn[11].digitValue();
    return false;
}

Findings checkEntry(const Entry &e, const Banks *banks)
{
    Findings out;
    // Trimming lets surrounding spaces pass; spaces inside a value still fail the digit tests.
    const QString inn = e.inn.trimmed(), kpp = e.kpp.trimmed(), bic = e.bik.trimmed();
    const QString account = e.account.trimmed(), corr = e.corrAccount.trimmed();
    // "0" stands for no INN.
    if (!inn.isEmpty() && !isZero(inn)) {
        if (!isDigits(inn, 10) && !isDigits(inn, 12))
            out.append({Field::Inn, QStringLiteral("ИНН должен состоять из 10 или 12 цифр")});
        else if (!innValid(inn))
            out.append({Field::Inn, QStringLiteral("Неверная контрольная цифра ИНН")});
    }
    // An empty KPP, "0" and "00" are all taken as no KPP.
    if (!kpp.isEmpty() && !isZero(kpp) && kpp != QLatin1String("00")) {
        // Nine characters: four digits, two that are digits or uppercase Latin letters, three
        // digits. "7701AB001" passes and "7701ab001" fails.
        bool shaped = kpp.size() == 9 && isDigits(QStringView(kpp).left(4)) && isDigits(QStringView(kpp).right(3));
        for (int i = 4; shaped && i < 6; ++i)
            shaped = (kpp[i] >= QLatin1Char('0') && kpp[i] <= QLatin1Char('9')) || (kpp[i] >= QLatin1Char('A') && kpp[i] <= QLatin1Char('Z'));
        if (!shaped)
            out.append({Field::Kpp, QStringLiteral("КПП должен состоять из 9 знаков: 4 цифры, 2 цифры или заглавные латинские буквы, 3 цифры")});
    }
    if (!bic.isEmpty()) {
        if (!isDigits(bic, 9))
            out.append({Field::Bic, QStringLiteral("БИК должен состоять из 9 цифр")});
        else if (banks && banks->filled() && !banks->knows(bic))
            out.append({Field::Bic, QStringLiteral("БИК не найден в справочнике банков")});
    } else if (!account.isEmpty() || !corr.isEmpty()) {
        // A missing BIC is reported once even when both accounts are filled; the accounts then get
        // shape checks only, since their keys need a nine-digit BIC.
        out.append({Field::Bic, QStringLiteral("Не указан БИК банка")});
    }
    // The correspondent account's findings come before the account's.
    if (!corr.isEmpty())
        accountProblem(corr, bic, true, out);
    if (!account.isEmpty())
        accountProblem(account, bic, false, out);
    return out;
}

// Only a non-blank status counts; checkTax returns no findings otherwise.
bool TaxFields::filled() const { return !status.trimmed().isEmpty(); }

const QStringList &payerStatuses()
{
    // Built once on first use: a space, "0", then 01 to 31 padded to two digits, 33 entries, so
    // "1" is not in the list but "01" is.
    static const QStringList list = [] {
        QStringList l = {QStringLiteral(" "), QStringLiteral("0")};
        for (int i = 1; i <= 31; ++i)
            l << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        return l;
    }();
    return list;
}

QString periodValue(const QString &stored)
{
    QString p = stored;
    // All spaces are removed, not only the outer ones: "МС. 01.2024" becomes "МС.01.2024".
    p.remove(QLatin1Char(' '));
    // A stored value made only of points means no period, and "0" followed by points means "0".
    if (p == QLatin1String("..") || p == QLatin1String("."))
        return QString();
    if (p == QLatin1String("0..") || p == QLatin1String("0."))
        return QStringLiteral("0");
    return p;
}

Findings checkTax(const TaxFields &t)
{
    Findings out;
    if (!t.filled())
        return out;
    const QString status = t.status.trimmed(), cbc = t.cbc.trimmed(), oktmo = t.oktmo.trimmed(), uin = t.uin.trimmed();
    // Statuses are compared as text, so "1" is reported while "01" passes.
    if (!payerStatuses().contains(status))
        out.append({Field::Status, QStringLiteral("Статус «%1» не из списка").arg(status)});
    // Each field gets one finding at most, the first failing test: missing, then wrong shape, then
    // all zeros.
    if (cbc.isEmpty())
        out.append({Field::Cbc, QStringLiteral("Не указан КБК (20 цифр или 0)")});
    else if (!isZero(cbc) && !isDigits(cbc, 20))
        out.append({Field::Cbc, QStringLiteral("КБК должен состоять из 20 цифр или быть 0")});
    else if (!isZero(cbc) && allZeros(cbc))
        out.append({Field::Cbc, QStringLiteral("КБК не может состоять из одних нулей")});
    if (oktmo.isEmpty())
        out.append({Field::Oktmo, QStringLiteral("Не указан ОКТМО (8 или 11 цифр или 0)")});
    else if (!isZero(oktmo) && !isDigits(oktmo, 8) && !isDigits(oktmo, 11))
        out.append({Field::Oktmo, QStringLiteral("ОКТМО должен состоять из 8 или 11 цифр или быть 0")});
    else if (!isZero(oktmo) && allZeros(oktmo))
        out.append({Field::Oktmo, QStringLiteral("ОКТМО не может состоять из одних нулей")});
    // The period is normalised first, so spaces or empty points do not fail the shape test.
    const QString period = periodValue(t.period);
    if (period.isEmpty())
        out.append({Field::Period, QStringLiteral("Не указан налоговый период (или 0)")});
    else if (!isZero(period) && !periodShapeValid(period))
        out.append({Field::Period, QStringLiteral("Налоговый период «%1» должен иметь вид МС.01.2024, КВ.01.2024, ПЛ.01.2024, "
                                                  "ГД.00.2024, дату или 0")
                                       .arg(period)});
    // An order without a UIN goes with "0".
    if (!uin.isEmpty() && !isZero(uin) && !isDigits(uin, 20) && !isDigits(uin, 25))
        out.append({Field::Uin, QStringLiteral("УИН должен состоять из 20 или 25 цифр или быть 0")});
    return out;
}

QString lowerFirst(const QString &text)
{
    // Only a capital followed by a small letter is lowered, so "Неверная" becomes "неверная" while
    // "КБК" and one-letter texts stay as they are.
    if (text.size() < 2 || !text[0].isUpper() || !text[1].isLower())
        return text;
    return text[0].toLower() + text.mid(1);
}

} // namespace DetailChecks
