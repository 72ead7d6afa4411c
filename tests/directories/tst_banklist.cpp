// Readers of the bank lists: the BNKSEEK text list, the ED807 directory and
// archives holding either, told apart by content.
#include "BankListReader.h"
#include "BankTestSupport.h"
#include "Ed807Reader.h"

#include <QBuffer>
#include <QtTest>

using namespace BankTest;

namespace {
// Feeds the bytes through an in-memory QBuffer, so every reader test goes through the same read()
// call as a file would, and returns the reader so the test can inspect its rows, kinds and errors.
BankListReader readBytes(const QByteArray &bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    BankListReader r;
    r.read(&b);
    return r;
}

// Same "BIK|CBill|BANK" form as BankTest::rows, so expected lists read alike.
QStringList texts(const QVector<BankRow> &rows)
{
    QStringList out;
    for (const BankRow &r : rows)
        out << r.bik + QLatin1Char('|') + r.cbill + QLatin1Char('|') + r.bank;
    return out;
}
}

class TestBankList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void extractCsvField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("value");
        // Fields are numbered from 1; number 0 and a number past the last field both give an empty
        // string.
        QTest::newRow("first") << "a;b;c" << 1 << "a";
        QTest::newRow("last") << "a;b;c" << 3 << "c";
        QTest::newRow("empty between separators") << "a;;c" << 2 << "";
        QTest::newRow("past the end") << "a;b" << 5 << "";
        QTest::newRow("quotes around") << "x;\"Банк\";y" << 2 << "Банк";
        // A closing quote is removed only when a separator directly follows it; at the end of the
        // line, or before a blank, it stays.
        QTest::newRow("last field keeps its closing quote") << "x;\"Банк\"" << 2 << "Банк\"";
        // Quotes do not protect separators: the field ends at the first ';' and the opening quote
        // is dropped, so "a;b" gives "a".
        QTest::newRow("separator inside quotes ends the field") << "\"a;b\";c" << 1 << "a";
        QTest::newRow("blanks and tabs trimmed") << "x; \t Банк \t;y" << 2 << "Банк";
        QTest::newRow("quote then blank is not trimmed away") << "\" Банк\" ;y" << 1 << "Банк\"";
        QTest::newRow("a lone quote") << "\";y" << 1 << "";
        // Doubled quotes inside the field are left in place for StripQuotes to undo.
        QTest::newRow("doubled inner quotes stay for StripQuotes") << "\"ООО \"\"Банк\"\"\";y" << 1 << "ООО \"\"Банк\"\"";
        QTest::newRow("number 0") << "a;b" << 0 << "";
    }
    void extractCsvField()
    {
        QFETCH(QString, line);
        QFETCH(int, number);
        QFETCH(QString, value);
        QCOMPARE(ExtractCsvField(line, number), value);
    }

    void stripQuotes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("none") << "Банк" << "Банк";
        // A doubled quote becomes one quote, while a single quote is dropped.
        QTest::newRow("doubled") << "ООО \"\"Банк\"\"" << "ООО \"Банк\"";
        QTest::newRow("single disappears") << "ООО \"Банк" << "ООО Банк";
        QTest::newRow("single at the very end") << "Банк\"" << "Банк";
        // Tracing three quotes: the first takes the second as a literal quote, and the third, left
        // single, vanishes, giving one quote.
        QTest::newRow("quote takes the next character") << "\"\"\"" << "\"";
        QTest::newRow("empty") << "" << "";
    }
    void stripQuotes()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(StripQuotes(text), stripped);
    }

    // The bank text from fields 7, 8 and 11.
    void csvBankText_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bank");
        // Types 1 to 7 put a place abbreviation between the name and the place (type 3 gives "с.",
        // as csvLineEnds shows). Other types, numeric or not, join name and place with one blank,
        // and an empty type drops the place altogether.
        QTest::newRow("town") << "1" << "Москва" << "Банк Север" << "Банк Север г. Москва";
        QTest::newRow("empty type: the name alone") << "" << "Москва" << "Банк Север" << "Банк Север";
        // A type that is present still writes its abbreviation and trailing blank when the place
        // is empty.
        QTest::newRow("empty place keeps a trailing blank") << "1" << "" << "Банк Север" << "Банк Север г. ";
        QTest::newRow("quoted name, doubled inner quotes") << "2" << "Лесной" << "\"АО \"\"Банк\"\"\"" << "АО \"Банк\" п. Лесной";
        QTest::newRow("type 4") << "4" << "Безенчук" << "Банк" << "Банк пгт Безенчук";
        QTest::newRow("type 5") << "5" << "Каневская" << "Банк" << "Банк ст-ца Каневская";
        QTest::newRow("type 6") << "6" << "Хакуринохабль" << "Банк" << "Банк аул Хакуринохабль";
        QTest::newRow("type 7") << "7" << "Лотошино" << "Банк" << "Банк рп Лотошино";
        QTest::newRow("type outside 1-7: name, blank, place") << "9" << "Мирный" << "Банк" << "Банк Мирный";
        QTest::newRow("type not a number") << "x" << "Мирный" << "Банк" << "Банк Мирный";
    }
    void csvBankText()
    {
        QFETCH(QString, type);
        QFETCH(QString, place);
        QFETCH(QString, name);
        QFETCH(QString, bank);
        // The line is wrapped in a full list with its header, and the account passes through
        // unchanged as CBill.
        const BankListReader r = readBytes(csv({line(type, place, name, QStringLiteral("044525225"), QStringLiteral("30101810400000000225"))}));
        QCOMPARE(r.listKind(), BankListReader::Csv);
        QCOMPARE(texts(r.rows()), QStringList{QStringLiteral("044525225|30101810400000000225|") + bank});
    }

    // Lines the import cannot take are counted, the others read.
    void csvLinesSkipped()
    {
        const QString good = line(QStringLiteral("1"), QStringLiteral("Москва"), QStringLiteral("Банк"), QStringLiteral("044525225"),
                                  QStringLiteral("30101810400000000225"));
        // Six bad lines surround one good line. The third cuts the good line at the separator
        // before the account, leaving 23 of its 29 fields. Lines that have all their fields and an
        // empty account are read in csvLineEnds, so here it is the missing fields that make the
        // line fail.
        const BankListReader r = readBytes(csv({
            QString(),                                                                  // empty
            QStringLiteral("1;2;3"),                                                    // too few fields
            good.left(good.lastIndexOf(QLatin1Char(';'), good.indexOf(QStringLiteral("30101")))), // cut before the account
            line(QStringLiteral("1"), QStringLiteral("Москва"), QStringLiteral("Банк"), QStringLiteral("04452522"), {}),   // 8 digits
            line(QStringLiteral("1"), QStringLiteral("Москва"), QStringLiteral("Банк"), QStringLiteral("04452522X"), {}),  // not digits
            line(QStringLiteral("1"), QStringLiteral("Москва"), QString(), QStringLiteral("044525226"), {}),               // no name
            good,
        }));
        // One row is read and six skipped, so each bad line counts exactly once.
        QCOMPARE(r.rows().size(), 1);
        QCOMPARE(r.skipped(), 6);
    }

    // Line ends CR LF, LF or CR; a character 26 ends the list; the header
    // alone gives no banks.
    void csvLineEnds_data()
    {
        QTest::addColumn<QByteArray>("eol");
        QTest::addColumn<QByteArray>("tail");
        QTest::newRow("CR LF") << QByteArray("\r\n") << QByteArray();
        QTest::newRow("LF") << QByteArray("\n") << QByteArray();
        QTest::newRow("CR") << QByteArray("\r") << QByteArray();
        // Byte 26 ends the list; whatever follows it, even a line of separators, is neither read
        // nor counted as skipped.
        QTest::newRow("char 26 at the end") << QByteArray("\r\n") << QByteArray("\x1a");
        QTest::newRow("char 26 then rubbish") << QByteArray("\r\n") << QByteArray("\x1a\x01\x02;;;;;;;;;;;;;;;;;;;;;;;;;;\r\n");
    }
    void csvLineEnds()
    {
        QFETCH(QByteArray, eol);
        QFETCH(QByteArray, tail);
        const QStringList lines = {line(QStringLiteral("1"), QStringLiteral("Москва"), QStringLiteral("Банк 1"), QStringLiteral("044525225"), {}),
                                   line(QStringLiteral("3"), QStringLiteral("Ивановка"), QStringLiteral("Банк 2"), QStringLiteral("041012765"), {})};
        const BankListReader r = readBytes(csv(lines, eol) + tail);
        QCOMPARE(texts(r.rows()), (QStringList{QStringLiteral("044525225||Банк 1 г. Москва"), QStringLiteral("041012765||Банк 2 с. Ивановка")}));
        QCOMPARE(r.skipped(), 0);
        // A list holding only its header gives no rows.
        QVERIFY(readBytes(csv({}, eol)).rows().isEmpty());
    }

    // A list saved again in UTF-8 is read as such, with or without its mark.
    void csvInUtf8()
    {
        const QByteArray list = (header() + QStringLiteral("\r\n")
                                 + line(QStringLiteral("1"), QStringLiteral("Москва"), QStringLiteral("Банк"), QStringLiteral("044525225"), {}))
                                    .toUtf8();
        // The same UTF-8 bytes are tried bare and after the EF BB BF byte-order mark, and both
        // must give the Cyrillic text intact.
        for (const QByteArray &bytes : {list, QByteArray("\xEF\xBB\xBF") + list})
            QCOMPARE(texts(readBytes(bytes).rows()), QStringList{QStringLiteral("044525225||Банк г. Москва")});
    }

    // The directory of the Bank of Russia: namespace, Windows-1251, entries
    // without accounts, several accounts, an excluded participant.
    void ed807Fixture()
    {
        // The reader must report no error, read the directory date, and list five banks: entries
        // without accounts keep an empty CBill, and the excluded participant is only counted.
        const BankListReader r = readBytes(fixture(QStringLiteral("ed807.xml")));
        QVERIFY2(r.errorString().isEmpty(), qPrintable(r.errorString()));
        QCOMPARE(r.kind(), BankListReader::Ed807);
        QCOMPARE(r.edDate(), QDate(2024, 3, 15));
        QCOMPARE(texts(r.rows()), (QStringList{
                                      QStringLiteral("044525225|30101810400000000225|ПАО Сбербанк г. Москва"),
                                      QStringLiteral("044525000||ГУ Банка России по ЦФО г. Москва"),
                                      QStringLiteral("046311904|30101810200000000904|АО \"Экспобанк\" пгт Безенчук"),
                                      QStringLiteral("041012765||ОТДЕЛЕНИЕ БЛАГОВЕЩЕНСК с. Ивановка"),
                                      QStringLiteral("044030001||Федеральное казначейство"),
                                  }));
        QCOMPARE(r.excluded(), 1);
    }

    // A damaged directory is an error with a Russian text, never a half list.
    void ed807Broken_data()
    {
        const QByteArray good = fixture(QStringLiteral("ed807.xml"));
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Two thirds of the fixture leaves the XML unfinished. Each row checks only a fragment of
        // the Russian message.
        QTest::newRow("cut short") << good.left(good.size() * 2 / 3) << "не полностью";
        QTest::newRow("not XML after all") << QByteArray("<html><body>502 Bad Gateway</body>") << "ED807";
        QTest::newRow("another document") << QByteArray("<?xml version=\"1.0\"?><root><a/></root>") << "ED807";
        QTest::newRow("another namespace") << QByteArray("<ED807 xmlns=\"urn:other\" EDDate=\"2024-03-15\"/>") << "пространстве имён";
        QTest::newRow("changes only") << QByteArray("<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\" EDDate=\"2024-03-15\" InfoTypeCode=\"SIRR\"/>")
                                      << "только изменения";
        QTest::newRow("broken tag") << QByteArray("<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\"><BICDirectoryEntry BIC=\"1\"></ED807>") << "повреждён";
        QTest::newRow("unknown encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"x-nothing\"?><ED807/>") << "кодировке";
    }
    void ed807Broken()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QBuffer b(&bytes);
        b.open(QIODevice::ReadOnly);
        Ed807Reader r;
        // A failed read returns false and leaves no rows, so no partial list is handed on.
        QVERIFY(!r.read(&b));
        QVERIFY(r.rows().isEmpty());
        QVERIFY2(r.errorString().contains(error), qPrintable(r.errorString()));
    }

    // Archives: the list inside is found by its content, whatever its name.
    void zipArchives()
    {
        const QByteArray xml = fixture(QStringLiteral("ed807.xml"));
        const QByteArray list = csv({line(QStringLiteral("1"), QStringLiteral("Москва"), QStringLiteral("Банк"), QStringLiteral("044525225"), {})});
        // The list is found by its content: a .dat name holds the directory, a .xml name holds a
        // text list, and the unrelated readme.txt is passed over. kind() reports the archive,
        // while listKind() reports the list inside it.
        BankListReader r = readBytes(zipOf({{QStringLiteral("readme.txt"), QByteArray("hello")}, {QStringLiteral("20240315ED01OSBR.dat"), xml}}));
        QCOMPARE(r.kind(), BankListReader::Zip);
        QCOMPARE(r.listKind(), BankListReader::Ed807);
        QCOMPARE(r.rows().size(), 5);
        r = readBytes(zipOf({{QStringLiteral("bnkseek.xml"), list}}));
        QCOMPARE(r.listKind(), BankListReader::Csv);
        QCOMPARE(r.rows().size(), 1);

        const QByteArray whole = zipOf({{QStringLiteral("a.xml"), xml}});
        // Half an archive, one missing its last 10 bytes (where the zip end-of-central-directory
        // record lies), and an archive with no entries each give an error and no rows.
        for (const QByteArray &bad : {whole.left(whole.size() / 2), whole.left(whole.size() - 10), zipOf({})}) {
            r = readBytes(bad);
            QVERIFY(r.rows().isEmpty());
            QVERIFY(!r.errorString().isEmpty());
        }
        // A damaged entry (its checksum no longer matches) is not read as a list.
        QByteArray flipped = zipOf({{QStringLiteral("a.xml"), xml}});
        // XOR 0x55 changes one byte 400 past the first copy of the name, aimed at the entry's
        // stored data after its local header, so the entry's CRC no longer matches.
        flipped[flipped.indexOf("a.xml") + 400] = char(flipped[flipped.indexOf("a.xml") + 400] ^ 0x55);
        r = readBytes(flipped);
        QVERIFY(r.rows().isEmpty());
        QVERIFY(!r.errorString().isEmpty());
    }

    // The table's key is the bank text: every BIC stays, a later bank with a
    // taken text gets its BIC appended, within the field's width.
    void makeUnique()
    {
        // 210 characters plus ten more makes 220, which is over the width of 215 passed to
        // makeUnique.
        const QString long210 = QString(210, QChar(u'Б'));
        QVector<BankRow> rows = {
            {QStringLiteral("044525001"), QStringLiteral("1"), QStringLiteral("Банк г. Москва")},
            {QStringLiteral("044525002"), QStringLiteral("2"), QStringLiteral("Банк г. Москва")},
            {QStringLiteral("044525001"), QStringLiteral("1"), QStringLiteral("Банк г. Москва")}, // the first once more
            {QStringLiteral("044525003"), QString(), long210 + QStringLiteral("XXXXXXXXXX")},
            {QStringLiteral("044525004"), QString(), long210 + QStringLiteral("XXXXXYYYYY")}, // the same in the first 215
        };
        int repeated = 0;
        // The repeated first row, with the same BIC and text, is dropped and counted in repeated,
        // leaving four rows; two of the banks, rows[1] and rows[3], get a BIC suffix, and the call
        // returns 2.
        QCOMPARE(BankListReader::makeUnique(rows, 215, &repeated), 2);
        QCOMPARE(repeated, 1);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[1].bank, QStringLiteral("Банк г. Москва (БИК 044525002)"));
        // The over-long text is cut to 215 characters: long210 plus the first five X.
        QCOMPARE(rows[2].bank, long210 + QStringLiteral("XXXXX"));
        // Its first 215 characters match the previous bank, so it gets " (БИК 044525004)", 16
        // characters, after the first 199 characters of its text, which keeps it at exactly 215.
        QCOMPARE(rows[3].bank.size(), 215);
        QVERIFY(rows[3].bank.endsWith(QStringLiteral(" (БИК 044525004)")));
    }

    void sniffByContent_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("kind");
        // PK 03 04 is the zip local-file signature; XML text, even after a BOM and blanks, is
        // taken as ED807, and anything else as the text list.
        QTest::newRow("zip") << QByteArray("PK\x03\x04rest") << int(BankListReader::Zip);
        QTest::newRow("xml") << QByteArray("<?xml version") << int(BankListReader::Ed807);
        QTest::newRow("xml after BOM and blanks") << QByteArray("\xEF\xBB\xBF \r\n<ED807") << int(BankListReader::Ed807);
        QTest::newRow("text list") << QByteArray("REAL;PZN;UER") << int(BankListReader::Csv);
    }
    void sniffByContent()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, kind);
        QCOMPARE(int(BankListReader::sniff(head)), kind);
    }
};

QTEST_GUILESS_MAIN(TestBankList)
#include "tst_banklist.moc"
