// The exchange file: reading it in any of its code pages, refusing what is
// not one, writing it byte for byte, and the export of orders into it.
#include "BankExchange.h"
#include "Clock.h"
#include "Cp1251.h"
#include "ExchangeFixture.h"
#include "OrderExport.h"
#include "TestSupport.h"
#include "Version.h"

#include <QBuffer>
#include <QDir>
#include <QtTest>

namespace {

// A fixed moment for every test, so the header's creation date and time in the export come out as
// 15.03.2024 and 17:05:00.
const QDateTime kNow(QDate(2024, 3, 15), QTime(17, 5, 0));

// A small statement: an account summary, one payment order of ours, money
// that came in and a bank order.
QString statementText(const QString &encoding)
{
    return QStringLiteral(
               "1CClientBankExchange\r\n"
               "ВерсияФормата=1.02\r\n"
               "Кодировка=%1\r\n"
               "Отправитель=Интернет-банк\r\n"
               "ДатаНачала=01.03.2024\r\n"
               "ДатаКонца=05.03.2024\r\n"
               "РасчСчет=40702810938000012345\r\n"
               "СекцияРасчСчет\r\n"
               "ДатаНачала=01.03.2024\r\n"
               "РасчСчет=40702810938000012345\r\n"
               "НачальныйОстаток=10000.00\r\n"
               "КонецРасчСчет\r\n"
               "СекцияДокумент=Платежное поручение\r\n"
               "Номер=15\r\n"
               "Дата=01.03.2024\r\n"
               "Сумма=1500.00\r\n"
               "ПлательщикСчет=40702810938000012345\r\n"
               "Получатель1=ООО Канцтовары № 1\r\n"
               "ДатаСписано=04.03.2024\r\n"
               "НовыйКлючБанка=что-то свое\r\n"
               "КонецДокумента\r\n"
               "СекцияДокумент=Платежное поручение\r\n"
               "Номер=7\r\n"
               "Дата=02.03.2024\r\n"
               "Сумма=300.00\r\n"
               "ПлательщикСчет=40702810000000000999\r\n"
               "ДатаПоступило=04.03.2024\r\n"
               "КонецДокумента\r\n"
               "СекцияДокумент=Банковский ордер\r\n"
               "Номер=1\r\n"
               "КонецДокумента\r\n"
               "КонецФайла\r\n")
        .arg(encoding);
}

// Encodes text by hand in the DOS code page, without any codec. Characters below 0x80 pass through
// as the same byte. Three Cyrillic ranges are shifted by a fixed offset, and № gets its own byte.
// Anything else, including ё and Ё, becomes '?'. For example 'С' (U+0421) becomes 0x80 + 0x11 =
// 0x91, and 'р' (U+0440) becomes 0xE0.
QByteArray dosBytes(const QString &text)
{
    // 866: А-П 80-8F, Р-Я 90-9F, а-п A0-AF, р-я E0-EF, Ё F0, ё F1, № FC.
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            out += char(u);
        else if (u >= 0x0410 && u <= 0x042F)
            out += char(0x80 + (u - 0x0410));
        else if (u >= 0x0430 && u <= 0x043F)
            out += char(0xA0 + (u - 0x0430));
        else if (u >= 0x0440 && u <= 0x044F)
            out += char(0xE0 + (u - 0x0440));
        else if (u == 0x2116)
            out += char(0xFC);
        else
            out += '?';
    }
    return out;
}

// Reads bytes from memory as if they were a file. *ok receives read's result, and the reader is
// returned so a test can inspect its error, encoding and sections.
BankExchangeReader readBytes(const QByteArray &bytes, bool *ok)
{
    QBuffer buffer;
    buffer.setData(bytes);
    BankExchangeReader r;
    *ok = r.read(&buffer);
    return r;
}

// The directory and orders of the small export below.
void fillSmallExport(ExchangeDb &db)
{
    // Fields go in the fixture's order: short name, full name, INN, KPP, bank, BIC, account and
    // correspondent account. The short name is what the orders' Payer and Getter fields refer to.
    db.addPayer({QStringLiteral("Ромашка"), QStringLiteral("ООО \"Ромашка\""), QStringLiteral("7701234567"), QStringLiteral("770101001"),
                 QStringLiteral("ПАО Сбербанк г. Москва"), QStringLiteral("044525225"), QStringLiteral("40702810938000012345"),
                 QStringLiteral("30101810400000000225")});
    // The tax office. Its bank text ends in "г. Москва", which the export splits off into
    // ПолучательБанк2.
    db.addPayer({QStringLiteral("ИФНС 15"), QStringLiteral("УФК по г. Москве (ИФНС России № 15 по г. Москве)"),
                 QStringLiteral("7715012345"), QStringLiteral("771501001"),
                 QStringLiteral("ГУ Банка России по ЦФО//УФК по г. Москве г. Москва"), QStringLiteral("004525988"),
                 QStringLiteral("03100643000000017300"), QStringLiteral("40102810545370000003")});
    // No full name: the short one stands in; "00" is the directory's "no KPP".
    db.addPayer({QStringLiteral("Канцтовары"), QString(), QStringLiteral("5003012345"), QStringLiteral("00"),
                 QStringLiteral("АО «Банк Север»"), QStringLiteral("044030001"), QStringLiteral("40702810100000000001"),
                 QStringLiteral("30101810000000000001")});
    // Order 16 carries every tax field, with a payer status of 01. Its budget date of 12.12.2000
    // comes out in the export as ПоказательДаты=0, as the expected text shows.
    db.addOrder(16, QDate(2024, 3, 2), 12345.6,
                {{QStringLiteral("Payer"), QStringLiteral("Ромашка")},
                 {QStringLiteral("Getter"), QStringLiteral("ИФНС 15")},
                 {QStringLiteral("PayType"), QStringLiteral("электронно")},
                 {QStringLiteral("OchPay"), QStringLiteral("5")},
                 {QStringLiteral("PayDate"), QDate(2024, 3, 28)},
                 {QStringLiteral("YState"), QStringLiteral("01")},
                 {QStringLiteral("CBC"), QStringLiteral("18210102010011000110")},
                 {QStringLiteral("OCATO"), QStringLiteral("45382000")},
                 {QStringLiteral("OsnPe"), QStringLiteral("ТП")},
                 {QStringLiteral("NPer"), QStringLiteral("МС.02.2024")},
                 {QStringLiteral("PNdoc"), QStringLiteral("0")},
                 {QStringLiteral("PDate"), QDate(2000, 12, 12)},
                 {QStringLiteral("PType"), QStringLiteral("0")},
                 {QStringLiteral("UIN"), QStringLiteral("18210102010011000110")},
                 {QStringLiteral("Npl"), QStringLiteral("1")},
                 {QStringLiteral("Dest"), QStringLiteral("НДФЛ за февраль 2024 г.")},
                 {QStringLiteral("NDSStr"), QStringLiteral("НДС не облагается.")}});
    // Order 15 has a sum just under 1500 that must round to 1500.00. Its purpose holds CRLF, a
    // lone LF and a trailing CRLF; all are flattened to single spaces with no trailing space, and
    // the VAT text is appended after a space.
    db.addOrder(15, QDate(2024, 3, 1), 1499.9999999,
                {{QStringLiteral("Payer"), QStringLiteral("Ромашка")},
                 {QStringLiteral("Getter"), QStringLiteral("Канцтовары")},
                 {QStringLiteral("OchPay"), QStringLiteral("5")},
                 {QStringLiteral("Dest"), QStringLiteral("Оплата по счету № 12 от 28.02.2024\r\nза \"бумагу\"\nи «ручки»\r\n")},
                 {QStringLiteral("NDSStr"), QStringLiteral("в т.ч. НДС 20% - 250-00")},
                 // A tax field without the payer status is not written.
                 {QStringLiteral("CBC"), QStringLiteral("99999999999999999999")}});
}

} // namespace

// Each slot runs between init and cleanup, so every test sees the fixed clock and none leaves it
// set for the next.
class TestBankExchange : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Clock::setNow(kNow); }
    void cleanup() { Clock::reset(); }

    // ---- Reader -----------------------------------------------------------

    void readsEveryCodePage_data()
    {
        // Each row holds the raw file bytes and the code page the reader must detect from them.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("encoding");
        QTest::newRow("windows-1251") << Cp1251::encode(statementText(QStringLiteral("Windows"))) << int(BankExchangeReader::Windows1251);
        // The DOS row is built with dosBytes because the encoding is produced by hand, not by a
        // codec.
        QTest::newRow("dos") << dosBytes(statementText(QStringLiteral("DOS"))) << int(BankExchangeReader::Dos866);
        // The UTF-8 row still says Кодировка=Windows, yet the expected result is Utf8: the bytes
        // decide, not the declared name.
        QTest::newRow("utf-8") << statementText(QStringLiteral("Windows")).toUtf8() << int(BankExchangeReader::Utf8);
        // The BOM row declares UTF-8 and must still read the first line as the
        // 1CClientBankExchange marker.
        QTest::newRow("utf-8 with BOM") << QByteArray("\xEF\xBB\xBF") + statementText(QStringLiteral("UTF-8")).toUtf8()
                                        << int(BankExchangeReader::Utf8);
        // Bare LF line ends must be accepted like CRLF.
        QTest::newRow("LF line ends") << Cp1251::encode(statementText(QStringLiteral("Windows")).replace(QStringLiteral("\r\n"), QStringLiteral("\n")))
                                      << int(BankExchangeReader::Windows1251);
        // DOS bytes with a Кодировка=Windows header must still be detected as Dos866, so detection
        // trusts the bytes over the header value.
        QTest::newRow("DOS bytes that claim Windows") << dosBytes(statementText(QStringLiteral("Windows")))
                                                      << int(BankExchangeReader::Dos866);
        // Values full of the format's words in another page do not mislead it.
        QByteArray misleading = Cp1251::encode(statementText(QStringLiteral("Windows")));
        misleading.insert(misleading.indexOf("\r\n") + 2,
                          QByteArray("X=") + dosBytes(QStringLiteral("СекцияДокумент КонецФайла ВерсияФормата ").repeated(10)) + "\r\n");
        QTest::newRow("Windows with DOS words in a value") << misleading << int(BankExchangeReader::Windows1251);
    }
    // Whatever the code page, the same values must come out, including the № in a recipient name
    // and an unknown key kept verbatim.
    void readsEveryCodePage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, encoding);
        bool ok = false;
        const BankExchangeReader r = readBytes(bytes, &ok);
        // On failure, the reader's own message is shown to explain why.
        QVERIFY2(ok, qPrintable(r.errorString()));
        QCOMPARE(int(r.encoding()), encoding);
        QCOMPARE(r.formatVersion(), QStringLiteral("1.02"));
        // headerValues returns a list because a header may repeat a key; here the key appears
        // once.
        QCOMPARE(r.headerValues(QStringLiteral("РасчСчет")), QStringList{QStringLiteral("40702810938000012345")});
        QCOMPARE(r.accounts().size(), 1);
        QCOMPARE(r.accounts()[0].value(QStringLiteral("НачальныйОстаток")), QStringLiteral("10000.00"));
        // Three documents: two payment orders and a bank order, kept in file order.
        QCOMPARE(r.documents().size(), 3);
        const ExchangeSection &d = r.documents()[0];
        QCOMPARE(d.type, QStringLiteral("Платежное поручение"));
        QCOMPARE(d.value(QStringLiteral("ДатаСписано")), QStringLiteral("04.03.2024"));
        QCOMPARE(d.value(QStringLiteral("Получатель1")), QStringLiteral("ООО Канцтовары № 1"));
        QCOMPARE(d.value(QStringLiteral("НовыйКлючБанка")), QStringLiteral("что-то свое")); // kept, not understood
        QCOMPARE(r.documents()[2].type, QStringLiteral("Банковский ордер"));
    }

    void refusesWhatIsNotAnExchangeFile_data()
    {
        // Each row holds the bytes and the exact message the reader must give.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        const QByteArray good = Cp1251::encode(statementText(QStringLiteral("Windows")));
        // An empty file and one of only blank lines are both reported as empty.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Файл пуст.");
        QTest::newRow("blank lines") << QByteArray("\r\n\r\n") << QStringLiteral("Файл пуст.");
        // Text whose first line is not the marker is refused, even though it ends with КонецФайла.
        QTest::newRow("other text") << Cp1251::encode(QStringLiteral("Счет на оплату № 5\r\nКонецФайла\r\n"))
                                    << QStringLiteral("Это не файл обмена с банком: он должен начинаться строкой «1CClientBankExchange».");
        // The length is passed explicitly because the literal contains NUL bytes, which a plain
        // C-string constructor would stop at.
        QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                   << QStringLiteral("Это не файл обмена с банком: он должен начинаться строкой «1CClientBankExchange».");
        // Keeps everything up to the start of КонецФайла, so all sections are closed and only the
        // last line is missing.
        QTest::newRow("cut before its last line") << good.left(good.indexOf(Cp1251::encode(QStringLiteral("КонецФайла"))))
                                                  << QStringLiteral("Файл обмена оборван: нет последней строки «КонецФайла». "
                                                                    "Возможно, файл записан или скопирован не полностью.");
        // Cuts after the second document's Номер=7 and appends a stray line. A document is left
        // open, yet the expected message is the truncation one: a missing КонецФайла is reported
        // before an open section.
        QTest::newRow("cut inside a document") << good.left(good.indexOf("\r\n", good.indexOf(Cp1251::encode(QStringLiteral("Номер=7"))))) + "\r\nКонец"
                                               << QStringLiteral("Файл обмена оборван: нет последней строки «КонецФайла». "
                                                                 "Возможно, файл записан или скопирован не полностью.");
        QByteArray unclosed = good;
        unclosed.replace(Cp1251::encode(QStringLiteral("НовыйКлючБанка=что-то свое\r\nКонецДокумента\r\n")), QByteArray());
        QTest::newRow("a document not closed") << unclosed
                                               << QStringLiteral("Строка 20: новая секция начинается раньше, чем закончилась секция из строки 13. Файл повреждён.");
        QByteArray endInside = good;
        endInside.replace(Cp1251::encode(QStringLiteral("КонецДокумента\r\nКонецФайла")), Cp1251::encode(QStringLiteral("КонецФайла")));
        QTest::newRow("file ends inside a document") << endInside
                                                     << QStringLiteral("Строка 31: файл кончается внутри секции, начатой в строке 29. Файл повреждён.");
        QByteArray stray = good;
        stray.replace(Cp1251::encode(QStringLiteral("КонецРасчСчет")), Cp1251::encode(QStringLiteral("КонецДокумента")));
        QTest::newRow("border of another section") << stray << QStringLiteral("Строка 12: «КонецДокумента» без начала секции. Файл повреждён.");
        QByteArray binary = good;
        binary.insert(binary.indexOf("15\r\n"), QByteArray("\0\1", 2));
        QTest::newRow("binary inside") << binary
                                       << QStringLiteral("Строка 14 содержит двоичные данные: это не текстовый файл обмена с банком.");
    }
    // ok starts true so the test proves read itself reports failure.
    void refusesWhatIsNotAnExchangeFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        bool ok = true;
        const BankExchangeReader r = readBytes(bytes, &ok);
        QVERIFY(!ok);
        QCOMPARE(r.errorString(), error);
        // A refused file must leave no partial result: no documents and no header values.
        QVERIFY(r.documents().isEmpty());
        QVERIFY(r.header().isEmpty());
    }

    void values()
    {
        using namespace BankExchange;
        // Each pair is the bank text and its expected split into bank name and place. The examples
        // show a comma before the place being dropped, upper case "Г.МОСКВА" with no space still
        // splitting, "пгт" glued to a word not splitting, and a place alone not splitting.
        const QList<std::pair<QString, std::pair<QString, QString>>> banks = {
            {QStringLiteral("ПАО Сбербанк г. Москва"), {QStringLiteral("ПАО Сбербанк"), QStringLiteral("г. Москва")}},
            {QStringLiteral("Банк Север, г. Санкт-Петербург"), {QStringLiteral("Банк Север"), QStringLiteral("г. Санкт-Петербург")}},
            {QStringLiteral("ПАО СБЕРБАНК Г.МОСКВА"), {QStringLiteral("ПАО СБЕРБАНК"), QStringLiteral("Г.МОСКВА")}},
            {QStringLiteral("КБ Кубань пгт Ильский"), {QStringLiteral("КБ Кубань"), QStringLiteral("пгт Ильский")}},
            {QStringLiteral("Банк Север г. "), {QStringLiteral("Банк Север г."), QString()}}, // the list's empty place
            {QStringLiteral("АО «Банк Север»"), {QStringLiteral("АО «Банк Север»"), QString()}},
            {QStringLiteral("Альфа-Банк пгтЮг"), {QStringLiteral("Альфа-Банк пгтЮг"), QString()}},
            {QStringLiteral("г. Москва"), {QStringLiteral("г. Москва"), QString()}},
        };
        for (const auto &[bank, split] : banks)
            QCOMPARE(splitBankPlace(bank), split);

        // Amounts become whole kopecks. A comma counts as the decimal point, spaces are ignored, a
        // leading point is allowed, and 0.005 rounds up to 1 kopeck.
        const QList<std::pair<QString, qint64>> amounts = {
            {QStringLiteral("1500.00"), 150000}, {QStringLiteral("1500,5"), 150050}, {QStringLiteral("1 500"), 150000},
            {QStringLiteral(".07"), 7}, {QStringLiteral("0.005"), 1}, {QStringLiteral("-3.10"), -310}};
        for (const auto &[text, kop] : amounts) {
            qint64 k = 0;
            QVERIFY2(parseAmount(text, &k), qPrintable(text));
            QCOMPARE(k, kop);
        }
        // An empty string, a lone point, letters, two points and exponent notation must all be
        // rejected.
        for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("12a"), QStringLiteral("1.2.3"), QStringLiteral("1e5")}) {
            qint64 k = 0;
            QVERIFY2(!parseAmount(bad, &k), qPrintable(bad));
        }
        // kopecks rounds a floating sum to the nearest kopeck before formatting, so 1499.9999999
        // gives 1500.00 and 0.1 + 0.2 gives exactly 0.30.
        QCOMPARE(amountText(kopecks(1499.9999999)), QStringLiteral("1500.00"));
        QCOMPARE(amountText(kopecks(0.1 + 0.2)), QStringLiteral("0.30"));
        QCOMPARE(amountText(kopecks(-2.5)), QStringLiteral("-2.50"));
        // Each of CRLF, LF, CR and tab becomes one space; CRLF counts as a single break, not two.
        QCOMPARE(oneLine(QStringLiteral("а\r\nб\nв\rг\tд")), QStringLiteral("а б в г д"));
        // Leading zeros are dropped from a document number, but a lone zero stays "0".
        QCOMPARE(numberKey(QStringLiteral("00015")), QStringLiteral("15"));
        QCOMPARE(numberKey(QStringLiteral("0")), QStringLiteral("0"));
        // The document type check tolerates ё, leading spaces and doubled spaces, but not a
        // different document kind.
        QVERIFY(isPaymentOrder(QStringLiteral(" Платёжное  поручение")));
        QVERIFY(!isPaymentOrder(QStringLiteral("Платежное требование")));
    }

    // ---- Writer and export ------------------------------------------------

    void exactBytesOfASmallExport()
    {
        // Records the messages the export shows instead of displaying them.
        PromptScript prompts;
        ExchangeDb db;
        fillSmallExport(db);
        // The target sits in the temporary folder, so it vanishes with the fixture.
        const QString path = db.dir.filePath(QStringLiteral("1c_to_kl.txt"));
        OrderExport::Choice choice;
        choice.from = QDate(2024, 3, 1);
        choice.to = QDate(2024, 3, 2);
        // run returns how many orders it wrote: 15 and 16, both inside 1 to 2 March.
        QCOMPARE(OrderExport::run(db.folder, choice, path), 2);
        // Two gives the plural form "поручения"; the path is shown with native separators.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Выгружено 2 платежных поручения в файл %1").arg(QDir::toNativeSeparators(path))});

        // The expected file. The header takes its version from KV_VERSION_STRING and its date and
        // time from the fixed clock. Documents come in number order. Канцтовары has no full name,
        // so its short name is used; its KPP "00" is written empty and its bank text has no place.
        // Order 15 has a CBC but no payer status, so it has no tax keys and Код=0; order 16 writes
        // its UIN as Код and all its tax keys.
        const QString expected = QStringLiteral(
            "1CClientBankExchange\r\n"
            "ВерсияФормата=1.03\r\n"
            "Кодировка=Windows\r\n"
            "Отправитель=Квитон " KV_VERSION_STRING "\r\n"
            "Получатель=\r\n"
            "ДатаСоздания=15.03.2024\r\n"
            "ВремяСоздания=17:05:00\r\n"
            "ДатаНачала=01.03.2024\r\n"
            "ДатаКонца=02.03.2024\r\n"
            "РасчСчет=40702810938000012345\r\n"
            "Документ=Платежное поручение\r\n"
            "СекцияДокумент=Платежное поручение\r\n"
            "Номер=15\r\n"
            "Дата=01.03.2024\r\n"
            "Сумма=1500.00\r\n"
            "ПлательщикСчет=40702810938000012345\r\n"
            "Плательщик=ИНН 7701234567 ООО \"Ромашка\"\r\n"
            "ПлательщикИНН=7701234567\r\n"
            "ПлательщикКПП=770101001\r\n"
            "Плательщик1=ООО \"Ромашка\"\r\n"
            "ПлательщикРасчСчет=40702810938000012345\r\n"
            "ПлательщикБанк1=ПАО Сбербанк\r\n"
            "ПлательщикБанк2=г. Москва\r\n"
            "ПлательщикБИК=044525225\r\n"
            "ПлательщикКорсчет=30101810400000000225\r\n"
            "ПолучательСчет=40702810100000000001\r\n"
            "Получатель=ИНН 5003012345 Канцтовары\r\n"
            "ПолучательИНН=5003012345\r\n"
            "ПолучательКПП=\r\n"
            "Получатель1=Канцтовары\r\n"
            "ПолучательРасчСчет=40702810100000000001\r\n"
            "ПолучательБанк1=АО «Банк Север»\r\n"
            "ПолучательБанк2=\r\n"
            "ПолучательБИК=044030001\r\n"
            "ПолучательКорсчет=30101810000000000001\r\n"
            "ВидПлатежа=\r\n"
            "ВидОплаты=01\r\n"
            "Код=0\r\n"
            "КодНазПлатежа=\r\n"
            "СрокПлатежа=\r\n"
            "Очередность=5\r\n"
            "НазначениеПлатежа=Оплата по счету № 12 от 28.02.2024 за \"бумагу\" и «ручки» в т.ч. НДС 20% - 250-00\r\n"
            "КонецДокумента\r\n"
            "СекцияДокумент=Платежное поручение\r\n"
            "Номер=16\r\n"
            "Дата=02.03.2024\r\n"
            "Сумма=12345.60\r\n"
            "ПлательщикСчет=40702810938000012345\r\n"
            "Плательщик=ИНН 7701234567 ООО \"Ромашка\"\r\n"
            "ПлательщикИНН=7701234567\r\n"
            "ПлательщикКПП=770101001\r\n"
            "Плательщик1=ООО \"Ромашка\"\r\n"
            "ПлательщикРасчСчет=40702810938000012345\r\n"
            "ПлательщикБанк1=ПАО Сбербанк\r\n"
            "ПлательщикБанк2=г. Москва\r\n"
            "ПлательщикБИК=044525225\r\n"
            "ПлательщикКорсчет=30101810400000000225\r\n"
            "ПолучательСчет=03100643000000017300\r\n"
            "Получатель=ИНН 7715012345 УФК по г. Москве (ИФНС России № 15 по г. Москве)\r\n"
            "ПолучательИНН=7715012345\r\n"
            "ПолучательКПП=771501001\r\n"
            "Получатель1=УФК по г. Москве (ИФНС России № 15 по г. Москве)\r\n"
            "ПолучательРасчСчет=03100643000000017300\r\n"
            "ПолучательБанк1=ГУ Банка России по ЦФО//УФК по г. Москве\r\n"
            "ПолучательБанк2=г. Москва\r\n"
            "ПолучательБИК=004525988\r\n"
            "ПолучательКорсчет=40102810545370000003\r\n"
            "ВидПлатежа=электронно\r\n"
            "ВидОплаты=01\r\n"
            "Код=18210102010011000110\r\n"
            "КодНазПлатежа=1\r\n"
            "СрокПлатежа=28.03.2024\r\n"
            "Очередность=5\r\n"
            "НазначениеПлатежа=НДФЛ за февраль 2024 г. НДС не облагается.\r\n"
            "СтатусСоставителя=01\r\n"
            "ПоказательКБК=18210102010011000110\r\n"
            "ОКАТО=45382000\r\n"
            "ПоказательОснования=ТП\r\n"
            "ПоказательПериода=МС.02.2024\r\n"
            "ПоказательНомера=0\r\n"
            "ПоказательДаты=0\r\n"
            "ПоказательТипа=0\r\n"
            "КонецДокумента\r\n"
            "КонецФайла\r\n");
        // The file is checked both ways: decoding must give the text, and encoding the text must
        // give the same bytes.
        const QByteArray bytes = fileBytes(path);
        QCOMPARE(Cp1251::decode(bytes), expected);
        QCOMPARE(bytes, Cp1251::encode(expected));
        // № is encoded as its single Windows-1251 byte, not as '?' or UTF-8.
        QVERIFY(bytes.contains("\xb9 12")); // "№" in Windows-1251
        // Every LF must follow a CR, and no line may be blank: the multi-line purpose must not
        // leak raw breaks.
        QVERIFY(!bytes.contains("\n\n") && bytes.count('\n') == bytes.count("\r\n"));
        // Hidden files are included, so a hidden temporary copy left by the write would also show
        // up.
        QCOMPARE(QDir(db.dir.path()).entryList(QStringList{QStringLiteral("1c_to_kl*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("1c_to_kl.txt")}); // no temporary file left beside it
    }

    // Export, then read back: every key of every order as written, and the orders untouched.
    void roundTrip()
    {
        PromptScript prompts;
        ExchangeDb db;
        fillSmallExport(db);
        // Adds orders 100 to 129. Dates cycle over 1 to 5 March, and payers alternate, with even i
        // for Канцтовары. The payer status is 02 only when i is divisible by 3. The period is "0 .
        // .    " when i is divisible by 4 and a blank mask otherwise. The budget date is null when
        // i is divisible by 5. Each purpose has a line break and an " = " inside.
        for (int i = 0; i < 30; ++i)
            db.addOrder(100 + i, QDate(2024, 3, 1).addDays(i % 5), 10.01 * i + 0.005,
                        {{QStringLiteral("Payer"), i % 2 ? QStringLiteral("Ромашка") : QStringLiteral("Канцтовары")},
                         {QStringLiteral("Getter"), QStringLiteral("ИФНС 15")},
                         {QStringLiteral("YState"), i % 3 ? QString() : QStringLiteral("02")},
                         {QStringLiteral("NPer"), i % 4 ? QStringLiteral("  .  .    ") : QStringLiteral("0 .  .    ")},
                         {QStringLiteral("PDate"), i % 5 ? QVariant(QDate(2024, 2, i % 28 + 1)) : QVariant()},
                         {QStringLiteral("Dest"), QStringLiteral("Строка %1\r\nвторая = строка").arg(i)}});
        // A snapshot of every order's fields, to prove that exporting changes nothing in the
        // table.
        const auto before = db.allOrders();
        const QString path = db.dir.filePath(QStringLiteral("out.txt"));
        OrderExport::Choice choice;
        choice.from = QDate(2024, 1, 1);
        choice.to = QDate(2024, 12, 31);
        // 2 orders from fillSmallExport plus 30 added, all inside the year.
        QCOMPARE(OrderExport::run(db.folder, choice, path), 32);
        QCOMPARE(db.allOrders(), before);

        // read returns orders in the same order the export writes them, so orders[i] matches
        // documents[i].
        const QVector<OrderExport::Order> orders = OrderExport::read(db.folder, choice);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        BankExchangeReader r;
        QVERIFY2(r.read(&file), qPrintable(r.errorString()));
        QCOMPARE(r.headerValue(QStringLiteral("ВерсияФормата")), QStringLiteral("1.03"));
        // The header lists each payer account once: Ромашка's first, then Канцтовары's.
        QCOMPARE(r.headerValues(QStringLiteral("РасчСчет")),
                 (QStringList{QStringLiteral("40702810938000012345"), QStringLiteral("40702810100000000001")}));
        QCOMPARE(r.documents().size(), orders.size());
        for (int i = 0; i < orders.size(); ++i) {
            const ExchangeSection written = OrderExport::documentOf(orders[i]);
            QCOMPARE(r.documents()[i].type, written.type);
            // documentOf builds the section the export writes. Comparing values proves that every
            // key, including a purpose containing '=', comes back exactly as written.
            QCOMPARE(r.documents()[i].values, written.values);
        }
        // Tax keys only with a payer status; "0" periods and empty ones as the bank wants them.
        const ExchangeSection &taxed = r.documents()[2]; // № 100
        QCOMPARE(taxed.value(QStringLiteral("Номер")), QStringLiteral("100"));
        QCOMPARE(taxed.value(QStringLiteral("ПоказательПериода")), QStringLiteral("0"));
        QCOMPARE(taxed.value(QStringLiteral("ПоказательДаты")), QString());
        QCOMPARE(taxed.value(QStringLiteral("Сумма")), QStringLiteral("0.01"));
        // Order 101 (i = 1) has no payer status, so its tax keys are absent, not empty.
        QCOMPARE(r.documents()[3].contains(QStringLiteral("СтатусСоставителя")), false);
        // Order 103 (i = 3) has status 02 but a blank period mask, which is written as an empty
        // value.
        QCOMPARE(r.documents()[5].value(QStringLiteral("ПоказательПериода")), QString());
    }

    void choiceOfOrders()
    {
        PromptScript prompts;
        ExchangeDb db;
        fillSmallExport(db);
        // Order 3 falls just before the period and order 2 on its last day; order 1 has no date at
        // all and never falls in a period.
        const qint64 early = db.addOrder(3, QDate(2024, 2, 29), 1, {{QStringLiteral("Payer"), QStringLiteral("Канцтовары")}});
        const qint64 late = db.addOrder(2, QDate(2024, 3, 3), 1, {{QStringLiteral("Payer"), QStringLiteral("Канцтовары")}});
        db.addOrder(1, QDate(), 1, {{QStringLiteral("Payer"), QStringLiteral("Ромашка")}});
        // Lists the numbers of the selected orders in the order read returns them.
        const auto numbers = [&](const OrderExport::Choice &c) {
            QStringList out;
            for (const OrderExport::Order &o : OrderExport::read(db.folder, c))
                out << o.numberText();
            return out.join(QLatin1Char(' '));
        };
        OrderExport::Choice c;
        c.from = QDate(2024, 3, 1);
        c.to = QDate(2024, 3, 3);
        // Both 1 and 3 March are included, and the result is sorted by number, not by date or id.
        QCOMPARE(numbers(c), QStringLiteral("2 15 16")); // both ends of the period, in number order
        c.payer = QStringLiteral("Ромашка");
        QCOMPARE(numbers(c), QStringLiteral("15 16"));
        c.from = QDate(2020, 1, 1);
        c.payer = QStringLiteral("Канцтовары");
        // A wider period with a payer filter now picks up the February order 3.
        QCOMPARE(numbers(c), QStringLiteral("2 3"));
        // ids are given late first, yet the result is still in number order. With ids set, the
        // period and payer are ignored.
        c.ids = {late, early};
        c.payer.clear();
        c.from = c.to = QDate(1999, 1, 1); // the chosen orders, whatever the period
        QCOMPARE(numbers(c), QStringLiteral("2 3"));
        // payers returns each payer name once, in alphabetical order.
        QCOMPARE(OrderExport::payers(db.folder), (QStringList{QStringLiteral("Канцтовары"), QStringLiteral("Ромашка")}));

        c.ids.clear();
        c.payer = QStringLiteral("Ромашка");
        // With no ids and no order in 1999, nothing is written. The message names the empty period
        // and the payer, and no file is created.
        QCOMPARE(OrderExport::run(db.folder, c, db.dir.filePath(QStringLiteral("none.txt"))), 0);
        QCOMPARE(prompts.texts().last(), QStringLiteral("Нет платежных поручений для выгрузки за период с 01.01.1999 по 01.01.1999 у плательщика «Ромашка»."));
        QVERIFY(!QFile::exists(db.dir.filePath(QStringLiteral("none.txt"))));
    }

    void missingDetails_data()
    {
        // Each row sets the payer and recipient of a faulty order 40 and the problem line expected
        // for it.
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("getter");
        QTest::addColumn<QString>("problem");
        QTest::newRow("payer not in the directory") << QStringLiteral("Лютик") << QStringLiteral("ИФНС 15")
                                                    << QStringLiteral("№ 40 от 01.03.2024: плательщик «Лютик» не найден в справочнике");
        QTest::newRow("no payer at all") << QString() << QStringLiteral("ИФНС 15") << QStringLiteral("№ 40 от 01.03.2024: не указан плательщик");
        QTest::newRow("recipient without account") << QStringLiteral("Ромашка") << QStringLiteral("Без счета")
                                                   << QStringLiteral("№ 40 от 01.03.2024: у получателя «Без счета» не заполнен счет");
        // Problems of one order are joined with "; ", and missing fields of one party with ", ".
        // The payer's problems come before the recipient's.
        QTest::newRow("payer without BIC and INN, recipient unknown")
            << QStringLiteral("Без БИК и ИНН") << QStringLiteral("Никто")
            << QStringLiteral("№ 40 от 01.03.2024: у плательщика «Без БИК и ИНН» не заполнены БИК, ИНН; получатель «Никто» не найден в справочнике");
    }
    void missingDetails()
    {
        QFETCH(QString, payer);
        QFETCH(QString, getter);
        QFETCH(QString, problem);
        ExchangeDb db;
        fillSmallExport(db);
        // Only six values are given, so account and correspondent account stay unset. "Без БИК и
        // ИНН" lacks INN and BIC but has an account.
        db.addPayer({QStringLiteral("Без счета"), QString(), QStringLiteral("1"), QString(), QStringLiteral("Банк"), QStringLiteral("2")});
        db.addPayer({QStringLiteral("Без БИК и ИНН"), QString(), QString(), QString(), QStringLiteral("Банк"), QString(), QStringLiteral("3")});
        // Order 40 is dated inside the period, so the question covers 3 orders with 2 good ones.
        const qint64 faulty = db.addOrder(40, QDate(2024, 3, 1), 5, {{QStringLiteral("Payer"), payer}, {QStringLiteral("Getter"), getter}});
        OrderExport::Choice c;
        c.from = QDate(2024, 3, 1);
        c.to = QDate(2024, 3, 2);
        const QString path = db.dir.filePath(QStringLiteral("1c_to_kl.txt"));
        // An existing file at the target shows whether a refused export leaves it as it was.
        writeBytes(path, "old file");

        {   // No: nothing is written, the old file stays.
            PromptScript prompts;
            // The scripted answer to the Yes/No question is No.
            prompts.answer(Prompt::No);
            QCOMPARE(OrderExport::run(db.folder, c, path), 0);
            QCOMPARE(prompts.shown().size(), 1);
            QCOMPARE(prompts.shown()[0].buttons, int(Prompt::Yes | Prompt::No));
            // The question counts faulty and total orders, lists the problems and offers to export
            // the remaining two.
            QCOMPARE(prompts.texts()[0], QStringLiteral("Не хватает реквизитов в 1 из 3 платежных поручений:\n\n%1\n\n"
                                                        "Выгрузить остальные (2)? Поручения из списка выгружены не будут.")
                                             .arg(problem));
            QCOMPARE(fileBytes(path), QByteArray("old file"));
        }
        {   // Yes: the rest go.
            PromptScript prompts;
            prompts.answer(Prompt::Yes);
            // Yes exports the good orders, overwriting the old file, and skips order 40.
            QCOMPARE(OrderExport::run(db.folder, c, path), 2);
            bool ok = false;
            const BankExchangeReader r = readBytes(fileBytes(path), &ok);
            QVERIFY(ok);
            QCOMPARE(r.documents().size(), 2);
            QCOMPARE(r.documents()[0].value(QStringLiteral("Номер")), QStringLiteral("15"));
            QCOMPARE(r.documents()[1].value(QStringLiteral("Номер")), QStringLiteral("16"));
        }
        {   // Only the faulty order chosen: nothing to ask, nothing written.
            PromptScript prompts;
            QFile::remove(path);
            // The file is removed first, so the check that it is absent means the export created
            // nothing.
            c.ids = {faulty};
            QCOMPARE(OrderExport::run(db.folder, c, path), 0);
            QCOMPARE(prompts.shown().size(), 1);
            // With no good order left there is nothing to ask, so only an Ok notice is shown.
            QCOMPARE(prompts.shown()[0].buttons, int(Prompt::Ok));
            QVERIFY(prompts.texts()[0].startsWith(QStringLiteral("Ни одно платежное поручение не выгружено: не хватает реквизитов.\n\n") + problem));
            QVERIFY(!QFile::exists(path));
        }
    }

    // A later check joins the same question.
    void checksCanBeAdded()
    {
        ExchangeDb db;
        fillSmallExport(db);
        // addCheck returns a handle for removeCheck. The check adds a problem only for order 16.
        const int added = OrderExport::addCheck([](const OrderExport::Order &o, QStringList &problems) {
            if (o.num == 16)
                problems << QStringLiteral("проверка для теста");
        });
        OrderExport::Choice c;
        c.from = QDate(2024, 3, 1);
        c.to = QDate(2024, 3, 2);
        const QVector<OrderExport::Problem> found = OrderExport::check(OrderExport::read(db.folder, c));
        // The check is removed before the comparisons, since a failing QCOMPARE returns early and
        // would leave it in place for later tests.
        OrderExport::removeCheck(added);
        QCOMPARE(found.size(), 1);
        QCOMPARE(OrderExport::problemList(found), QStringLiteral("№ 16 от 02.03.2024: проверка для теста"));
        QVector<OrderExport::Problem> many(30, found[0]);
        // Thirty copies of one problem: the last line reports 5 more, so the list shows 25 of
        // them.
        QCOMPARE(OrderExport::problemList(many).split(QLatin1Char('\n')).last(), QStringLiteral("… и еще 5 поручений"));
    }

    void unwritableTarget()
    {
        PromptScript prompts;
        ExchangeDb db;
        fillSmallExport(db);
        OrderExport::Choice c;
        c.from = QDate(2024, 3, 1);
        c.to = QDate(2024, 3, 2);
        // The parent folder does not exist, so creating the file fails.
        const QString path = db.dir.filePath(QStringLiteral("no such folder/1c_to_kl.txt"));
        QCOMPARE(OrderExport::run(db.folder, c, path), 0);
        QCOMPARE(prompts.shown().size(), 1);
        // The failure is reported once, with an error icon, and nothing is counted as exported.
        QCOMPARE(prompts.shown()[0].icon, Prompt::Error);
        QCOMPARE(prompts.texts()[0], QStringLiteral("Не удалось создать файл %1. Проверьте, что папка есть и в неё можно писать.")
                                         .arg(QDir::toNativeSeparators(path)));
    }

    // Russian plural forms: 1 takes the singular, 22 the "поручения" form, and 11 the "поручений"
    // form even though it ends in 1.
    void pluralOfTheSummary()
    {
        QCOMPARE(OrderExport::doneText(1, QStringLiteral("/a.txt")), QStringLiteral("Выгружено 1 платежное поручение в файл %1").arg(QDir::toNativeSeparators(QStringLiteral("/a.txt"))));
        QVERIFY(OrderExport::doneText(22, QStringLiteral("/a")).startsWith(QStringLiteral("Выгружено 22 платежных поручения ")));
        QVERIFY(OrderExport::doneText(11, QStringLiteral("/a")).startsWith(QStringLiteral("Выгружено 11 платежных поручений ")));
    }
};

// Runs the tests without a GUI application. The moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestBankExchange)
#include "tst_bankexchange.moc"
