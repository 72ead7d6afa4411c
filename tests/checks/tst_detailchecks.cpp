// The checks of the details with real numbers: the control key of accounts
// against the BIC, the INN's control digits, the KPP's shape, the tax
// fields; then the same applied to the tables, to the export and to the
// single tax payment template.
#include "DetailChecks.h"
#include "EnpTemplate.h"
#include "ExchangeFixture.h"
#include "ExportChecks.h"
#include "OrderChecks.h"
#include "OrderExport.h"
#include "TestSupport.h"

#include <QtTest>

using namespace DetailChecks;

// Lets Entry and TaxFields serve as columns of the data-driven tests below.
Q_DECLARE_METATYPE(DetailChecks::Entry)
Q_DECLARE_METATYPE(DetailChecks::TaxFields)

namespace {

// Every text of the findings with its field: "Расчетный счет: Контрольный ключ…".
QStringList described(const Findings &findings)
{
    // Each finding is prefixed with its field's caption, as in "Расчетный счет: …", so the tests
    // compare the field too.
    QStringList out;
    for (const Finding &f : findings)
        out << fieldCaption(f.field) + QStringLiteral(": ") + f.text;
    return out;
}

// Every string that differs from `text` in one digit.
QStringList oneDigitChanged(const QString &text, int from = 0, int to = -1)
{
    QStringList out;
    // Covers positions from `from` up to `to`, or to the end when `to` is negative; each position
    // yields nine variants, so "12" gives 18 strings.
    for (int i = from; i < (to < 0 ? text.size() : to); ++i)
        for (char d = '0'; d <= '9'; ++d)
            if (text[i] != QLatin1Char(d)) {
                QString s = text;
                s[i] = QLatin1Char(d);
                out << s;
            }
    return out;
}

// A bank's BIC with its correspondent account and a settlement account held there, then a treasury
// body's BIC and its single treasury account. All of them pass the key checks.
const QString kSberBic = QStringLiteral("044525225");
const QString kSberCorr = QStringLiteral("30101810400000000225");
const QString kSberAccount = QStringLiteral("40702810938000000001");
const QString kTreasuryBic = QStringLiteral("017003983");
const QString kTreasuryCorr = QStringLiteral("40102810445370000059");

Entry sberEntry()
{
    // The fields go in the order short name, INN, KPP, BIC, settlement account, correspondent
    // account; this entry has no findings and the rows below change one field of it at a time.
    return {QStringLiteral("Ромашка"), QStringLiteral("7707083893"), QStringLiteral("773601001"), kSberBic, kSberAccount, kSberCorr};
}

const FieldValues kEnpOrder = {
    {QStringLiteral("Payer"), QStringLiteral("Ромашка")},
    {QStringLiteral("Getter"), QStringLiteral("Казначейство России (ФНС России)")},
    {QStringLiteral("YState"), QStringLiteral("01")},
    {QStringLiteral("CBC"), QStringLiteral("18201061201010000510")},
    {QStringLiteral("OCATO"), QStringLiteral("0")},
    {QStringLiteral("NPer"), QStringLiteral("0")},
    {QStringLiteral("UIN"), QStringLiteral("0")},
};

} // namespace

class TestDetailChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The real pairs, and the rule's two ways of putting the bank in front.
    void accountKeyOfRealAccounts_data()
    {
        QTest::addColumn<QString>("bic");
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("correspondent");
        // The flag says whether the account is checked as the bank's own correspondent account or
        // as a settlement account held at the bank.
        QTest::newRow("bank's correspondent account") << kSberBic << kSberCorr << true;
        QTest::newRow("settlement account in a bank") << kSberBic << kSberAccount << false;
        QTest::newRow("single treasury account as the bank's account") << kTreasuryBic << kTreasuryCorr << true;
        // The same single treasury account passes under either flag.
        QTest::newRow("single treasury account typed as the settlement account") << kTreasuryBic << kTreasuryCorr << false;
        QTest::newRow("single treasury account of another treasury body") << QStringLiteral("004525988")
                                                                          << QStringLiteral("40102810545370000003") << true;
        // Accounts in the Bank of Russia's own divisions (numbers 000–002).
        QTest::newRow("account at a Bank of Russia division, 001") << QStringLiteral("044583001") << QStringLiteral("40101810800000010041") << false;
        // A BIC ending in 000 or 001 is also treated as a Bank of Russia division by the check at
        // the end of the test function.
        QTest::newRow("account at a Bank of Russia division, 000") << QStringLiteral("044525000") << QStringLiteral("40101810045250010041") << false;
    }
    void accountKeyOfRealAccounts()
    {
        QFETCH(QString, bic);
        QFETCH(QString, account);
        QFETCH(bool, correspondent);
        // Every row must pass as given before any changed copy is tried.
        QVERIFY(accountKeyValid(bic, account, correspondent));
        // One changed digit of the account, or of the BIC's digits that take
        // part, is always caught.
        for (const QString &wrong : oneDigitChanged(account))
            QVERIFY2(!accountKeyValid(bic, wrong, correspondent), qPrintable(wrong));
        // For correspondent accounts, single treasury accounts (40102…), BICs starting with 01 or
        // ending in 000 or 001, BIC digits 5–6 take part in the key; otherwise the last three do.
        // The loop changes only the digits that take part.
        const bool atBankOfRussia = correspondent || account.startsWith(QLatin1String("40102")) || bic.startsWith(QLatin1String("01"))
                                    || bic.endsWith(QLatin1String("000")) || bic.endsWith(QLatin1String("001"));
        // For 044525225 with a settlement account, the test changes positions 7–9 ("225"); for a
        // correspondent account it changes positions 5–6 ("25").
        for (const QString &wrong : atBankOfRussia ? oneDigitChanged(bic, 4, 6) : oneDigitChanged(bic, 6, 9))
            QVERIFY2(!accountKeyValid(wrong, account, correspondent), qPrintable(wrong));
    }

    void accountKeyRefusesWhatIsNoAccount()
    {
        // A settlement account is not keyed like the bank's own, and back.
        QVERIFY(!accountKeyValid(kSberBic, kSberCorr, false));
        // The settlement account checked as a correspondent account fails too.
        QVERIFY(!accountKeyValid(kSberBic, kSberAccount, true));
        // 19 digits, an 8-digit BIC and a letter O in place of a zero are all refused.
        QVERIFY(!accountKeyValid(kSberBic, kSberAccount.left(19), false));
        QVERIFY(!accountKeyValid(kSberBic.left(8), kSberAccount, false));
        QVERIFY(!accountKeyValid(kSberBic, QStringLiteral("4070281093800000000O"), false));
        // Treasury accounts carry no key: any digits of the right length pass.
        for (const QString &treasury : oneDigitChanged(QStringLiteral("03100643000000018500"), 2))
            QVERIFY(accountKeyValid(kTreasuryBic, treasury, false));
    }

    void inn_data()
    {
        QTest::addColumn<QString>("inn");
        QTest::addColumn<bool>("valid");
        // 7707083893 has 10 digits and its single key digit is the last one; 500100732259 has 12
        // digits and its last two are both key digits.
        QTest::newRow("organisation") << QStringLiteral("7707083893") << true;
        QTest::newRow("organisation whose key digit is 0") << QStringLiteral("7727406020") << true;
        QTest::newRow("person") << QStringLiteral("500100732259") << true;
        QTest::newRow("organisation, last digit changed") << QStringLiteral("7707083894") << false;
        QTest::newRow("person, 11th digit changed") << QStringLiteral("500100732269") << false;
        QTest::newRow("person, 12th digit changed") << QStringLiteral("500100732250") << false;
        // Only 10 or 12 digits are accepted, so 11 digits fail even with sound digits.
        QTest::newRow("11 digits") << QStringLiteral("77070838931") << false;
        QTest::newRow("letter") << QStringLiteral("77O7083893") << false;
    }
    void inn()
    {
        QFETCH(QString, inn);
        QFETCH(bool, valid);
        QCOMPARE(innValid(inn), valid);
    }

    // The sum mod 11, then mod 10, lets a change through where the sum
    // moves between 10 and 0 (mod 11): 7727406020's sum is 10, so the nine
    // changes that make it 0 keep the key digit 0. The others are caught.
    void innChangedDigits()
    {
        // The two sound INNs here catch every single-digit change.
        for (const QString &inn : {QStringLiteral("7707083893"), QStringLiteral("500100732259")})
            for (const QString &wrong : oneDigitChanged(inn))
                QVERIFY2(!innValid(wrong), qPrintable(wrong));
        // Collects the changes of 7727406020 that still pass; exactly the nine listed ones must,
        // no more and no fewer.
        QStringList uncaught;
        for (const QString &wrong : oneDigitChanged(QStringLiteral("7727406020")))
            if (innValid(wrong))
                uncaught << wrong;
        QCOMPARE(uncaught, (QStringList{"1727406020", "7427406020", "7737406020", "7723406020", "7727606020", "7727466020",
                                        "7727403020", "7727406920", "7727406060"}));
    }

    void entry_data()
    {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QStringList>("found");
        // Copies the sound entry and applies one change to it, so each row differs from sberEntry
        // in one field only.
        const auto with = [](auto change) {
            Entry e = sberEntry();
            change(e);
            return e;
        };
        QTest::newRow("sound") << sberEntry() << QStringList();
        // An entry with every field empty but the name has no findings: empty fields are not
        // faults.
        QTest::newRow("nothing filled but the name") << Entry{QStringLiteral("Частное лицо"), {}, {}, {}, {}, {}} << QStringList();
        // INN "0" and KPP "00" count as none given.
        QTest::newRow("no INN, no KPP") << with([](Entry &e) { e.inn = QStringLiteral("0"); e.kpp = QStringLiteral("00"); })
                                       << QStringList();
        QTest::newRow("treasury") << Entry{QStringLiteral("ФНС"), QStringLiteral("7727406020"), QStringLiteral("770801001"), kTreasuryBic,
                                           QStringLiteral("03100643000000018500"), kTreasuryCorr}
                                  << QStringList();
        // Capital Latin letters in positions 5–6 of a KPP are allowed; the rows further down
        // refuse lower-case, Cyrillic and misplaced letters.
        QTest::newRow("KPP with letters") << with([](Entry &e) { e.kpp = QStringLiteral("7736AB001"); }) << QStringList();
        QTest::newRow("account mistyped") << with([](Entry &e) { e.account = QStringLiteral("40702810938000000002"); })
                                          << QStringList{"Расчетный счет: Контрольный ключ счета не соответствует БИК"};
        QTest::newRow("correspondent account mistyped")
            << with([](Entry &e) { e.corrAccount = QStringLiteral("30101810400000000252"); })
            << QStringList{"Кор. счет: Контрольный ключ кор. счета не соответствует БИК"};
        // 044525225 → 044525252 keeps digits 5–6 ("25"), so the correspondent key still passes;
        // the last three change from 225 to 252, which only the settlement key uses.
        QTest::newRow("BIC mistyped: only the settlement key sees the last digits") << with([](Entry &e) { e.bik = QStringLiteral("044525252"); })
                                                 << QStringList{"Расчетный счет: Контрольный ключ счета не соответствует БИК"};
        // 044522525 changes digits 5–6 from 25 to 22 and the last three from 225 to 525, so both
        // keys fail. The correspondent finding comes first.
        QTest::newRow("BIC's digits swapped: both keys") << with([](Entry &e) { e.bik = QStringLiteral("044522525"); })
                                                 << QStringList{"Кор. счет: Контрольный ключ кор. счета не соответствует БИК",
                                                                "Расчетный счет: Контрольный ключ счета не соответствует БИК"};
        // A BIC of the wrong length gives only its own finding; neither account key is checked
        // against it.
        QTest::newRow("BIC short: no key looked at") << with([](Entry &e) { e.bik = QStringLiteral("04452522"); })
                                                     << QStringList{"БИК: БИК должен состоять из 9 цифр"};
        QTest::newRow("accounts without BIC") << with([](Entry &e) { e.bik.clear(); }) << QStringList{"БИК: Не указан БИК банка"};
        // A blank inside the number counts against its 20 digits, while blanks around it (the last
        // row) are trimmed and pass.
        QTest::newRow("account with a blank") << with([](Entry &e) { e.account = QStringLiteral("40702810 38000000001"); })
                                              << QStringList{"Расчетный счет: Расчетный счет должен состоять из 20 цифр"};
        QTest::newRow("correspondent account of 19 digits") << with([](Entry &e) { e.corrAccount.chop(1); })
                                                            << QStringList{"Кор. счет: Кор. счет должен состоять из 20 цифр"};
        QTest::newRow("INN's digit") << with([](Entry &e) { e.inn = QStringLiteral("7707083894"); })
                                     << QStringList{"ИНН: Неверная контрольная цифра ИНН"};
        QTest::newRow("INN's length") << with([](Entry &e) { e.inn = QStringLiteral("770708389"); })
                                      << QStringList{"ИНН: ИНН должен состоять из 10 или 12 цифр"};
        // One text covers every malformed KPP in the four rows below.
        const QString kppText = QStringLiteral("КПП: КПП должен состоять из 9 знаков: 4 цифры, 2 цифры или заглавные латинские буквы, 3 цифры");
        QTest::newRow("KPP short") << with([](Entry &e) { e.kpp = QStringLiteral("77360100"); }) << QStringList{kppText};
        QTest::newRow("KPP, small letters") << with([](Entry &e) { e.kpp = QStringLiteral("7736ab001"); }) << QStringList{kppText};
        QTest::newRow("KPP, Cyrillic letters") << with([](Entry &e) { e.kpp = QStringLiteral("7736АВ001"); }) << QStringList{kppText};
        QTest::newRow("KPP, letter at the end") << with([](Entry &e) { e.kpp = QStringLiteral("77360100A"); }) << QStringList{kppText};
        QTest::newRow("blanks around are no fault") << with([](Entry &e) { e.account = QLatin1Char(' ') + e.account + QLatin1Char(' '); })
                                                    << QStringList();
    }
    void entry()
    {
        QFETCH(Entry, entry);
        QFETCH(QStringList, found);
        // nullptr means no bank directory, so the BIC is not looked up.
        QCOMPARE(described(checkEntry(entry, nullptr)), found);
    }

    // The bank directory is asked only when it holds banks.
    void bicKnownToTheDirectory()
    {
        BankSet banks;
        // An empty BankSet is not consulted, so the entry passes.
        QVERIFY(checkEntry(sberEntry(), &banks).isEmpty());
        banks.add(QStringLiteral("044525593"));
        // Once the set holds any BIC, the entry's own BIC must be in it.
        QCOMPARE(described(checkEntry(sberEntry(), &banks)), QStringList{"БИК: БИК не найден в справочнике банков"});
        banks.add(kSberBic);
        QVERIFY(checkEntry(sberEntry(), &banks).isEmpty());
    }

    void tax_data()
    {
        QTest::addColumn<TaxFields>("tax");
        QTest::addColumn<QStringList>("found");
        // TaxFields go in the order status, KBK, OKTMO, period, UIN; "0" in the last three stands
        // for the value not applying.
        const TaxFields enp{QStringLiteral("01"), QStringLiteral("18201061201010000510"), QStringLiteral("0"), QStringLiteral("0"),
                            QStringLiteral("0")};
        const auto with = [&](auto change) {
            TaxFields t = enp;
            change(t);
            return t;
        };
        QTest::newRow("single tax payment") << enp << QStringList();
        // A blank status turns off every tax check, so the KBK "1" and the UIN "x" go unreported.
        QTest::newRow("no status: nothing looked at") << TaxFields{QStringLiteral(" "), QStringLiteral("1"), {}, {}, QStringLiteral("x")}
                                                      << QStringList();
        QTest::newRow("full fields") << TaxFields{QStringLiteral("02"), QStringLiteral("18210102010011000110"), QStringLiteral("45382000"),
                                                  QStringLiteral("МС.02.2024"), QStringLiteral("18201061200000012345")}
                                     << QStringList();
        QTest::newRow("11-digit OKTMO, 25-digit UIN, quarter")
            << with([](TaxFields &t) {
                   t.oktmo = QStringLiteral("45382000001");
                   // OKTMO may have 8 or 11 digits and UIN 20 or 25; these rows use the longer
                   // forms.
                   t.uin = QString(25, QLatin1Char('1'));
                   t.period = QStringLiteral("КВ.04.2023");
               })
            << QStringList();
        // An empty UIN is taken as 0, unlike an empty KBK or OKTMO, which are reported as missing.
        QTest::newRow("empty UIN goes as 0") << with([](TaxFields &t) { t.uin.clear(); }) << QStringList();
        QTest::newRow("half-year, year, date")
            << with([](TaxFields &t) { t.period = QStringLiteral("ПЛ.02.2024"); }) << QStringList();
        QTest::newRow("year") << with([](TaxFields &t) { t.period = QStringLiteral("ГД.00.2023"); }) << QStringList();
        QTest::newRow("due date") << with([](TaxFields &t) { t.period = QStringLiteral("29.02.2024"); }) << QStringList();
        // "0" typed into the period mask, with the mask's dots and blanks left, counts as 0; the
        // empty mask (" .  .    ") counts as missing.
        QTest::newRow("0 through the mask") << with([](TaxFields &t) { t.period = QStringLiteral("0 .  .    "); }) << QStringList();
        QTest::newRow("status not in the list") << with([](TaxFields &t) { t.status = QStringLiteral("32"); })
                                                << QStringList{"Статус юр. лица: Статус «32» не из списка"};
        QTest::newRow("status of one digit") << with([](TaxFields &t) { t.status = QStringLiteral("1"); })
                                             << QStringList{"Статус юр. лица: Статус «1» не из списка"};
        QTest::newRow("KBK of 19 digits") << with([](TaxFields &t) { t.cbc.chop(1); })
                                          << QStringList{"КБК: КБК должен состоять из 20 цифр или быть 0"};
        // Twenty zeros have the right length but are refused with their own text.
        QTest::newRow("KBK of zeros") << with([](TaxFields &t) { t.cbc = QString(20, QLatin1Char('0')); })
                                      << QStringList{"КБК: КБК не может состоять из одних нулей"};
        QTest::newRow("KBK missing") << with([](TaxFields &t) { t.cbc.clear(); })
                                     << QStringList{"КБК: Не указан КБК (20 цифр или 0)"};
        QTest::newRow("OKTMO of 9 digits") << with([](TaxFields &t) { t.oktmo = QStringLiteral("453820001"); })
                                           << QStringList{"ОКТМО: ОКТМО должен состоять из 8 или 11 цифр или быть 0"};
        QTest::newRow("OKTMO missing") << with([](TaxFields &t) { t.oktmo.clear(); })
                                       << QStringList{"ОКТМО: Не указан ОКТМО (8 или 11 цифр или 0)"};
        QTest::newRow("UIN of 21 digits") << with([](TaxFields &t) { t.uin = QString(21, QLatin1Char('1')); })
                                          << QStringList{"УИН: УИН должен состоять из 20 или 25 цифр или быть 0"};
        QTest::newRow("period missing") << with([](TaxFields &t) { t.period = QStringLiteral(" .  .    "); })
                                        << QStringList{"Налог. период: Не указан налоговый период (или 0)"};
        const auto periodText = [](const char *p) {
            return QStringLiteral("Налог. период: Налоговый период «%1» должен иметь вид МС.01.2024, КВ.01.2024, ПЛ.01.2024, "
                                  "ГД.00.2024, дату или 0")
                .arg(QString::fromUtf8(p));
        };
        // Refused periods: month 13, quarter 5, a year with month 01, lower case, Latin "MC", 31
        // February and a two-digit year. Each row is named after its period text.
        for (const char *p : {"МС.13.2024", "КВ.05.2024", "ГД.01.2024", "мс.03.2024", "MC.03.2024", "31.02.2024", "МС.03.24"})
            QTest::newRow(p) << with([p](TaxFields &t) { t.period = QString::fromUtf8(p); }) << QStringList{periodText(p)};
        // Findings follow the field order, KBK before UIN, and both are reported at once.
        QTest::newRow("several at once") << TaxFields{QStringLiteral("01"), QStringLiteral("1820106120"), QStringLiteral("0"),
                                                      QStringLiteral("0"), QStringLiteral("12")}
                                         << QStringList{"КБК: КБК должен состоять из 20 цифр или быть 0",
                                                        "УИН: УИН должен состоять из 20 или 25 цифр или быть 0"};
    }
    void tax()
    {
        QFETCH(TaxFields, tax);
        QFETCH(QStringList, found);
        QCOMPARE(described(checkTax(tax)), found);
    }

    // An order with its payer and recipient from the directory.
    void orderProblems()
    {
        // The recipient "Поставщик" gets the sound entry's details with a changed account, so only
        // its account key fails.
        OrderChecks::DirectorySnapshot directory;
        directory.add(sberEntry());
        Entry wrong = sberEntry();
        wrong.shortName = QStringLiteral("Поставщик");
        wrong.account = QStringLiteral("40702810938000000010");
        directory.add(wrong);
        // This entry has only a name and an INN, so its account and BIC are missing.
        directory.add(Entry{QStringLiteral("Без счета"), QStringLiteral("7707083893"), {}, {}, {}, {}});
        // The bank set holds the entry's BIC, so the directory lookup passes and only the key
        // finding remains.
        directory.bankSet().add(kSberBic);

        OrderChecks::Order o;
        o.payer = QStringLiteral("Ромашка");
        o.getter = QStringLiteral("Поставщик");
        // Order problems carry the party's name but no field caption, unlike the findings in
        // described().
        QCOMPARE(OrderChecks::orderProblems(o, directory),
                 QStringList{"Получатель «Поставщик»: контрольный ключ счета не соответствует БИК"});
        o.getter = QStringLiteral("Без счета");
        // Status 01 turns on the tax checks, and the empty KBK, OKTMO and period are reported
        // after the recipient's problems.
        o.tax.status = QStringLiteral("01");
        QCOMPARE(OrderChecks::orderProblems(o, directory),
                 (QStringList{"Получатель «Без счета»: не указан расчетный счет", "Получатель «Без счета»: не указан БИК банка",
                              "Не указан КБК (20 цифр или 0)", "Не указан ОКТМО (8 или 11 цифр или 0)",
                              "Не указан налоговый период (или 0)"}));
        // With the tax fields cleared, no tax line is reported; the empty payer and the unknown
        // recipient remain.
        o.tax = {};
        o.payer.clear();
        o.getter = QStringLiteral("Нет такого");
        QCOMPARE(OrderChecks::orderProblems(o, directory),
                 (QStringList{"Не указан плательщик", "Получатель «Нет такого» не найден в справочнике"}));
    }

    // "Проверить реквизиты": every entry, then every order the view shows,
    // read from the tables without changing them.
    void checkAllOverTables()
    {
        ExchangeDb db;
        // "Ромашка" is sound. "Поставщик" has a wrong INN key digit, a BIC missing from the bank
        // table and an account whose key does not match that BIC.
        db.addPayer({QStringLiteral("Ромашка"), QString(), QStringLiteral("7707083893"), QStringLiteral("773601001"), QStringLiteral("Сбербанк"),
                     kSberBic, kSberAccount, kSberCorr});
        db.addPayer({QStringLiteral("Поставщик"), QString(), QStringLiteral("7707083894"), QString(), QStringLiteral("Сбербанк"),
                     QStringLiteral("044525226"), kSberAccount, kSberCorr});
        db.addOrder(1, QDate(2024, 3, 1), 10, {{QStringLiteral("Payer"), QStringLiteral("Ромашка")},
                                               {QStringLiteral("Getter"), QStringLiteral("Поставщик")}});
        // Order 2 names an unknown recipient and a three-digit KBK, with status 01 so the tax
        // fields are checked.
        db.addOrder(2, QDate(2024, 3, 2), 10, {{QStringLiteral("Payer"), QStringLiteral("Ромашка")},
                                               {QStringLiteral("Getter"), QStringLiteral("Ушедший")},
                                               {QStringLiteral("YState"), QStringLiteral("01")},
                                               {QStringLiteral("CBC"), QStringLiteral("182")},
                                               {QStringLiteral("OCATO"), QStringLiteral("0")},
                                               {QStringLiteral("NPer"), QStringLiteral("0")}});
        // Order 3 is dated 2023, so the view filter below hides it.
        db.addOrder(3, QDate(2023, 1, 2), 10, {{QStringLiteral("Getter"), QStringLiteral("Ушедший")}});
        auto banks = db.table("bank");
        banks->appendRecord({kSberBic, kSberCorr, QStringLiteral("ПАО СБЕРБАНК")});
        // The journal's table, its view showing orders of 2024 only, with an edit in progress.
        auto pays = db.table("PaysDB");
        pays->setIndexFieldNames(QStringLiteral("Num"));
        // The same filter is given to checkAll, so the check sees only the orders this view shows.
        const auto view = [](DbTable &t) { return t.fieldByName(QStringLiteral("Date"))->asDate().year() == 2024; };
        pays->setOnFilterRecord(view);
        pays->setFiltered(true);
        // An edit is left open with a typed KBK; the checks below must not post, cancel or move
        // it.
        pays->edit();
        pays->fieldByName(QStringLiteral("CBC"))->setAsString(QStringLiteral("typed"));
        // A snapshot of every stored order, compared after the check to show the tables were only
        // read.
        const QList<QVariantList> before = db.allOrders();

        QStringList lines;
        // Each item gives the object, the problem, the field and, for an order, its id or
        // otherwise the entry's name.
        for (const OrderChecks::Item &i : OrderChecks::checkAll(db.folder, view))
            lines << QStringLiteral("%1 | %2 | %3 | %4").arg(i.which, i.what, i.where, i.kind == OrderChecks::Item::PaymentOrder
                                                                                        ? QString::number(i.orderId) : i.name);
        // Entry findings come before order findings. Order 1 adds no line of its own, and order 3
        // is outside the view.
        QCOMPARE(lines, (QStringList{
                            "«Поставщик» | Неверная контрольная цифра ИНН | ИНН | Поставщик",
                            "«Поставщик» | БИК не найден в справочнике банков | БИК | Поставщик",
                            "«Поставщик» | Контрольный ключ счета не соответствует БИК | Расчетный счет | Поставщик",
                            "Платежное поручение № 2 от 02.03.2024 | Получатель «Ушедший» не найден в справочнике | Получатель | 2",
                            "Платежное поручение № 2 от 02.03.2024 | КБК должен состоять из 20 цифр или быть 0 | КБК | 2",
                        }));
        QCOMPARE(db.allOrders(), before);
        // The journal's table is still in Edit, with the typed value and the first record current.
        QCOMPARE(pays->state(), DbTable::Edit); // nothing of the journal's table touched
        QCOMPARE(pays->fieldByName(QStringLiteral("CBC"))->asString(), QStringLiteral("typed"));
        QCOMPARE(pays->recNo(), 1);
    }

    // The export asks once about everything; orders whose details only look
    // wrong go when the user says so, those missing details never do.
    void exportWarnings()
    {
        ExportChecks::install();
        // A second install must not add a second round of questions: one question is asked below.
        ExportChecks::install(); // once only
        ExchangeDb db;
        db.addPayer({QStringLiteral("Ромашка"), QString(), QStringLiteral("7707083893"), QStringLiteral("773601001"), QStringLiteral("Сбербанк"),
                     kSberBic, kSberAccount, kSberCorr});
        // The bank table holds only the first BIC, so this recipient's BIC 044525593 is reported
        // as not found, and the account key fails for it.
        db.addPayer({QStringLiteral("Поставщик"), QString(), QStringLiteral("7707083893"), QString(), QStringLiteral("Банк"),
                     QStringLiteral("044525593"), QStringLiteral("40702810938000000001"), QStringLiteral("30101810200000000593")});
        db.addOrder(1, QDate(2024, 3, 1), 10, {{QStringLiteral("Payer"), QStringLiteral("Ромашка")},
                                               {QStringLiteral("Getter"), QStringLiteral("Ромашка")}});
        const qint64 second = db.addOrder(2, QDate(2024, 3, 1), 10, {{QStringLiteral("Payer"), QStringLiteral("Ромашка")},
                                                                      {QStringLiteral("Getter"), QStringLiteral("Поставщик")}});
        db.addOrder(3, QDate(2024, 3, 1), 10, {{QStringLiteral("Payer"), QStringLiteral("Ромашка")},
                                               {QStringLiteral("Getter"), QStringLiteral("Нет в справочнике")}});
        auto banks = db.table("bank");
        banks->appendRecord({kSberBic, kSberCorr, QStringLiteral("ПАО СБЕРБАНК")});
        OrderExport::Choice c;
        // Exports only orders dated 1 March 2024, which is all three orders.
        c.from = c.to = QDate(2024, 3, 1);
        const QString path = db.dir.filePath(QStringLiteral("1c_to_kl.txt"));
        // Orders with missing details are listed first and are never exported; orders whose
        // details only look wrong are listed second and go only with a Yes.
        const QString question = QStringLiteral(
            "Не хватает реквизитов в 1 из 3 платежных поручений:\n\n"
            "№ 3 от 01.03.2024: получатель «Нет в справочнике» не найден в справочнике\n\n"
            "Ошибки в реквизитах 1 из 3 платежных поручений:\n\n"
            "№ 2 от 01.03.2024: получатель «Поставщик»: БИК не найден в справочнике банков; "
            "получатель «Поставщик»: контрольный ключ счета не соответствует БИК\n\n"
            "Выгрузить остальные (2), в том числе с ошибками? Поручения из первого списка выгружены не будут.");
        {
            PromptScript prompts;
            prompts.answer(Prompt::No);
            // No exports nothing and writes no file.
            QCOMPARE(OrderExport::run(db.folder, c, path), 0);
            QCOMPARE(prompts.texts(), QStringList{question});
            QVERIFY(!QFile::exists(path));
        }
        {
            PromptScript prompts;
            prompts.answer(Prompt::Yes);
            // Yes exports orders 1 and 2 but still leaves out order 3.
            QCOMPARE(OrderExport::run(db.folder, c, path), 2); // 1 and 2
        }
        {   // Warnings alone.
            PromptScript prompts;
            prompts.answer(Prompt::No);
            // With only order 2 chosen there are warnings and nothing missing, so the question
            // asks about all chosen orders instead of "the rest".
            c.ids = {second};
            QCOMPARE(OrderExport::run(db.folder, c, path), 0);
            QVERIFY(prompts.texts().value(0).endsWith(QStringLiteral("\n\nВыгрузить все платежные поручения (1), в том числе с ошибками?")));
        }
        ExportChecks::uninstall();
        {
            PromptScript prompts;
            // After uninstall the export runs without checks and shows only the result message.
            QCOMPARE(OrderExport::run(db.folder, c, path), 1); // nothing asked, only told
            QCOMPARE(prompts.shown().size(), 1);
            QVERIFY(prompts.texts()[0].startsWith(QStringLiteral("Выгружено 1 платежное поручение")));
        }
    }

    // The template's values, the recipient added once and never overwritten,
    // and an order made from it passes every check.
    void singleTaxPayment()
    {
        ExchangeDb db;
        db.addPayer({QStringLiteral("Ромашка"), QString(), QStringLiteral("7707083893"), QStringLiteral("773601001"), QStringLiteral("Сбербанк"),
                     kSberBic, kSberAccount, kSberCorr});
        auto payers = db.table("PayerDB");
        payers->setIndexFieldNames(QStringLiteral("PSName"));
        // The first call adds the recipient and returns true; the second finds it and adds
        // nothing, leaving two entries.
        QVERIFY(EnpTemplate::ensureRecipient(*payers));
        QVERIFY(!EnpTemplate::ensureRecipient(*payers));
        QCOMPARE(payers->recordCount(), 2);
        // findKey searches on PSName, the index set above.
        QVERIFY(payers->findKey({QStringLiteral("Казначейство России (ФНС России)")}));
        const auto field = [&](const char *name) { return payers->fieldByName(QString::fromLatin1(name))->asString(); };
        QCOMPARE((QStringList{field("PName"), field("INN"), field("CPP"), field("RBill"), field("Bank"), field("BIK"), field("CBill")}),
                 (QStringList{"Казначейство России (ФНС России)", "7727406020", "770801001", "03100643000000018500",
                              "ОТДЕЛЕНИЕ ТУЛА БАНКА РОССИИ//УФК по Тульской области, г Тула", "017003983", "40102810445370000059"}));

        // An entry of that name with other details stays as it is.
        payers->edit();
        payers->fieldByName(QStringLiteral("INN"))->setAsString(QStringLiteral("7707083893"));
        payers->post();
        QVERIFY(!EnpTemplate::ensureRecipient(*payers));
        QCOMPARE(field("INN"), QStringLiteral("7707083893"));
        // Puts the INN back so the order made below passes every check.
        payers->edit();
        payers->fieldByName(QStringLiteral("INN"))->setAsString(QStringLiteral("7727406020"));
        payers->post();

        auto pays = db.table("PaysDB");
        pays->append();
        pays->fieldByName(QStringLiteral("Num"))->setAsFloat(1);
        pays->fieldByName(QStringLiteral("Payer"))->setAsString(QStringLiteral("Ромашка"));
        // Fills the template's fields into the new order, which keeps the number and payer set
        // above.
        EnpTemplate::fillOrder(*pays);
        pays->post();
        const auto order = [&](const char *name) { return pays->fieldByName(QString::fromLatin1(name))->asString(); };
        QCOMPARE((QStringList{order("Getter"), order("CBC"), order("YState"), order("OCATO"), order("OsnPe"), order("NPer"),
                              order("PNdoc"), order("UIN"), order("Dest"), order("OchPay")}),
                 (QStringList{"Казначейство России (ФНС России)", "18201061201010000510", "01", "0", "0", "0", "0", "0",
                              "Единый налоговый платеж", "5"}));
        // 12 December 2000 is day 36872 on Clock's scale; here it is the order's document date for
        // a "0".
        QCOMPARE(pays->fieldByName(QStringLiteral("PDate"))->asDate(), QDate(2000, 12, 12)); // the document date "0"

        auto banks = db.table("bank");
        // On an empty bank table nothing is added and the call returns false.
        QVERIFY(!EnpTemplate::ensureBank(*banks)); // an empty directory stays empty
        banks->appendRecord({kSberBic, kSberCorr, QStringLiteral("ПАО СБЕРБАНК")});
        // Once the table holds a bank, the call adds the treasury BIC once; the repeat returns
        // false and leaves two records.
        QVERIFY(EnpTemplate::ensureBank(*banks)); // its BIC then known to the checks
        QVERIFY(!EnpTemplate::ensureBank(*banks));
        QCOMPARE(banks->recordCount(), 2);
        // Checks the order against the live payer and bank tables rather than a snapshot.
        const OrderChecks::TableDirectory directory(*payers, *banks);
        QCOMPARE(OrderChecks::orderProblems(OrderChecks::currentOrder(*pays), directory), QStringList());
        QCOMPARE(EnpTemplate::orderValue(QStringLiteral("Getter")), EnpTemplate::recipientName());
        // orderValue and entryValue give single template fields by name, matching what was filled
        // in above.
        QCOMPARE(EnpTemplate::entryValue(QStringLiteral("BIK")), QStringLiteral("017003983"));
    }
};

QTEST_GUILESS_MAIN(TestDetailChecks)
#include "tst_detailchecks.moc"
