/*
 * Builds dBASE tables in memory with DbfWriter and reads them back with DbfReader. The tests cover
 * the code page chosen from the header byte, fields selected by name in any case, value formatting
 * per field type, skipped deleted records, the error text for each kind of damage, and text held
 * in dBASE III and FoxPro memo files. readAll follows the reader's call order: open, then
 * optionally selectFields, then next() and value(i) until next() fails. It collects the error
 * string after the loop, because a cut file only shows up as next() stopping early.
 */
#include "DbfReader.h"
#include "DbfWriter.h"

#include <QBuffer>
#include <QtEndian>
#include <QtTest>

namespace {

// "ООО Ромашка" in the two code pages.
const QByteArray kRomashka866("\x8E\x8E\x8E \x90\xAE\xAC\xA0\xE8\xAA\xA0");
// The same text as kRomashka866 in the other code page, so every code-page row can expect
// kRomashka after decoding.
const QByteArray kRomashka1251("\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0");
const QString kRomashka = QStringLiteral("ООО Ромашка");

// Each entry is a name, a width and an optional type letter; INN is the only numeric field, 12
// wide.
QVector<DbfWriter::Field> firmFields()
{
    return {{"SHRTNAME", 40}, {"FULLNAME", 120}, {"INN", 12, 'N'}, {"KPP", 9}};
}

// The error is empty on success; codePage and deleted stay 0 when opening failed.
struct Read {
    QString error;
    QList<QStringList> records;
    int codePage = 0;
    int deleted = 0;
};

// With a selection, value(i) follows the order of select rather than the table's field order; a
// failed open or selection returns only the error text, with no records.
Read readAll(const QByteArray &bytes, const QStringList &select = {}, QIODevice *memo = nullptr)
{
    QBuffer buffer;
    buffer.setData(bytes);
    DbfReader r;
    Read out;
    if (!r.open(&buffer, memo) || (!select.isEmpty() && !r.selectFields(select))) {
        out.error = r.errorString();
        return out;
    }
    out.codePage = r.codePage();
    const int n = select.isEmpty() ? int(r.fields().size()) : int(select.size());
    while (r.next()) {
        QStringList rec;
        for (int i = 0; i < n; ++i)
            rec << r.value(i);
        out.records << rec;
    }
    // Read after the loop: it stays empty when next() ran out cleanly and holds the message when
    // the data ended early.
    out.error = r.errorString();
    out.deleted = r.deletedSkipped();
    return out;
}

} // namespace

class TstDbfReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codePages_data()
    {
        QTest::addColumn<int>("driver");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("codePage");
        QTest::newRow("866 (DOS Russian)") << 0x26 << kRomashka866 << 866;
        QTest::newRow("866 (FoxPro Russian)") << 0x65 << kRomashka866 << 866;
        // A driver byte of 0 still decodes as 866.
        QTest::newRow("unmarked: DOS") << 0x00 << kRomashka866 << 866;
        QTest::newRow("1251 (Windows Russian)") << 0xC9 << kRomashka1251 << 1251;
        QTest::newRow("ANSI of a Russian system") << 0x57 << kRomashka1251 << 1251;
    }
    void codePages()
    {
        QFETCH(int, driver);
        QFETCH(QByteArray, bytes);
        QFETCH(int, codePage);
        DbfWriter w(firmFields(), quint8(driver));
        // Raw records are stored byte for byte, so the text reaches the reader in the code page
        // the row chose; INN's 10 digits sit in a 12-wide field.
        w.addRawRecord({bytes, bytes + " (полное)", "7701234567", "770101001"});
        const Read r = readAll(w.bytes());
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.codePage, codePage);
        QCOMPARE(r.records.size(), 1);
        QCOMPARE(r.records[0][0], kRomashka); // the padding trimmed
        QVERIFY(r.records[0][1].startsWith(kRomashka));
        // Numbers are right-aligned, so the reader trims left padding here: "  7701234567" becomes
        // "7701234567".
        QCOMPARE(r.records[0][2], QStringLiteral("7701234567")); // a number, padded on the left
    }

    void recordsByName()
    {
        DbfWriter w(firmFields(), 0x26);
        w.addRecord({"Первая", "Первая фирма", "1", "  ведущий"});
        // The true flag marks the record deleted; the reader skips it and counts it, so three
        // records come back and deleted is 1.
        w.addRecord({"Удалённая", "", "2", ""}, true);
        w.addRecord({"", "Без краткого", "3", ""});
        w.addRecord({"Третья", "", "", ""});
        // Fields in the order asked for, in any letter case; the rest ignored.
        const Read r = readAll(w.bytes(), {"kpp", "ShrtName"});
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // Leading spaces inside a value are kept while the padding is trimmed; the record with an
        // empty SHRTNAME still comes back as empty strings.
        QCOMPARE(r.records, (QList<QStringList>{{"  ведущий", "Первая"}, {"", ""}, {"", "Третья"}}));
        QCOMPARE(r.deleted, 1);
        // An unknown field name makes selectFields fail, so the message returns before any record
        // is read.
        QCOMPARE(readAll(w.bytes(), {"SHRTNAME", "RASDEP"}).error, QStringLiteral("В таблице dBASE нет поля RASDEP."));
    }

    void otherTypes()
    {
        DbfWriter w({{"D", 8, 'D'}, {"L", 1, 'L'}, {"N", 10, 'N'}, {"E", 8, 'D'}}, 0x26);
        // A valid YYYYMMDD date is shown as DD.MM.YYYY, "  -12.50" loses its padding, and an
        // all-blank date becomes empty.
        w.addRawRecord({"20240331", "T", "  -12.50", "        "});
        // An impossible date comes back as stored, "?" in a logical field gives empty, and empty
        // numeric and date fields stay empty.
        w.addRawRecord({"20241399", "?", "", ""});
        const Read r = readAll(w.bytes());
        QCOMPARE(r.records, (QList<QStringList>{{"31.03.2024", "True", "-12.50", ""}, {"20241399", "", "", ""}}));
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // Five good records give the base that each damaged row cuts or edits.
        DbfWriter w(firmFields(), 0x26);
        for (int i = 0; i < 5; ++i)
            w.addRecord({QStringLiteral("Фирма %1").arg(i), "", "", ""});
        const QByteArray good = w.bytes();
        const QString notDbf = QStringLiteral("Файл не является таблицей dBASE.");
        QTest::newRow("empty") << QByteArray() << notDbf;
        QTest::newRow("text") << QByteArray("Краткое\tПолное\nфирма\tфирма\n").repeated(4) << notDbf;
        QTest::newRow("picture") << QByteArray("\x89PNG\r\n\x1a\n").leftJustified(200, '\0') << notDbf;
        // The header needs 32 bytes plus 32 per field plus a terminator, 161 bytes for four
        // fields, so 80 bytes stop inside it.
        QTest::newRow("cut in the header") << good.left(80) << QStringLiteral("Таблица dBASE повреждена: файл обрывается в заголовке.");
        // Dropping 100 bytes on a device that knows its size is caught before reading; the message
        // quotes the record count from the header.
        QTest::newRow("cut in the records") << good.left(good.size() - 100)
                                            << QStringLiteral("Таблица dBASE повреждена: файл короче, чем указано в его заголовке (записей: 5).");
        QByteArray longer = good;
        // Offset 10 is the low byte of the header's record length; 20 is far below the 1 + 40 +
        // 120 + 12 + 9 = 182 bytes the fields need.
        longer[10] = 20; // record length shorter than the fields
        QTest::newRow("fields beyond the record")
            << longer << QStringLiteral("Таблица dBASE повреждена: описание полей не сходится с длиной записи.");
        QByteArray noFields = good;
        // Offset 32 starts the first field descriptor; a terminator there leaves no fields, which
        // counts as not a dBASE table.
        noFields[32] = '\r';
        QTest::newRow("no fields") << noFields << notDbf;
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QCOMPARE(readAll(bytes).error, error);
    }

    void cutOnASequentialDevice()
    {
        // A device that cannot tell its size finds the cut while reading.
        class Pipe : public QIODevice {
        public:
            explicit Pipe(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
            // Sequential, so the reader cannot compare the device size with the header and only
            // meets the cut on the record it lacks.
            bool isSequential() const override { return true; }

        protected:
            qint64 readData(char *to, qint64 max) override
            {
                // Returns at most what is left and 0 at the end, which the reader sees as a short
                // record.
                const qint64 n = qMin(max, qint64(m_data.size() - m_at));
                memcpy(to, m_data.constData() + m_at, size_t(n));
                m_at += n;
                return n;
            }
            qint64 writeData(const char *, qint64) override { return -1; }

        private:
            QByteArray m_data;
            qsizetype m_at = 0;
        };
        DbfWriter w(firmFields(), 0x26);
        for (int i = 0; i < 3; ++i)
            w.addRecord({QStringLiteral("Фирма %1").arg(i), "", "", ""});
        // With 182-byte records, removing the last 50 bytes leaves records 1 and 2 whole and
        // record 3 cut short.
        Pipe pipe(w.bytes().left(w.bytes().size() - 50));
        DbfReader r;
        QVERIFY(r.open(&pipe));
        QVERIFY(r.next());
        QVERIFY(r.next());
        QVERIFY(!r.next());
        QCOMPARE(r.errorString(), QStringLiteral("Таблица dBASE повреждена: файл обрывается на записи 3 из 3."));
    }

    void memoTexts()
    {
        // dBASE III: blocks of 512 bytes, a text ends at the end-of-file mark.
        DbfWriter w({{"SHRTNAME", 20}, {"FULLNAME", 10, 'M'}}, 0x26, 0x83);
        // A memo field stores its block number as right-aligned text: record 1 points to block 1,
        // the blank one in record 2 means no text, and 9 lies past the two-block file.
        w.addRawRecord({"\x8F\xA5\xE0\xA2\xA0\xEF", "         1"});
        w.addRawRecord({"Second", "          "});
        w.addRawRecord({"Third", "         9"});
        // Block 0 is left as 512 zero bytes; the text starts at offset 512, which is block 1.
        QByteArray dbt(512, '\0');
        dbt += QByteArray("\x8E\x8E\x8E \x90\xAE\xAC\xA0\xE8\xAA\xA0 \xAF\xAE\xAB\xAD\xAE\xA5\x1A\x1A").leftJustified(512, '\0');
        QBuffer memo;
        memo.setData(dbt);
        const Read r = readAll(w.bytes(), {}, &memo);
        // Reading stops at the bad third record, so only two records come back before the error.
        QCOMPARE(r.records.size(), 2);
        QCOMPARE(r.records[0], (QStringList{"Первая", "ООО Ромашка полное"}));
        QCOMPARE(r.records[1], (QStringList{"Second", ""}));
        // The third points past the memo file.
        QCOMPARE(r.error, QStringLiteral("Файл примечаний таблицы dBASE повреждён (поле FULLNAME, запись 3)."));
        // Without the memo file the reader says which field needs it.
        QVERIFY(readAll(w.bytes()).error.startsWith(QStringLiteral("Поле FULLNAME хранит текст в файле примечаний")));
    }

    void foxProMemo()
    {
        // FoxPro: the block size in the memo header, each block with its type and length.
        DbfWriter w({{"SHRTNAME", 20}, {"FULLNAME", 10, 'M'}}, 0xC9, 0xF5);
        w.addRawRecord({"A", "         2"});
        QByteArray fpt(64, '\0');
        // Big-endian block size 32 at offset 6 of the memo header, so the 64-byte header fills
        // blocks 0 and 1 and the record's block 2 starts right after it.
        qToBigEndian<quint16>(32, reinterpret_cast<uchar *>(fpt.data()) + 6);
        QByteArray block(8, '\0');
        // Each block starts with a big-endian type word, here 1, and a big-endian text length; the
        // text needs no end mark because its length is given.
        qToBigEndian<quint32>(1, reinterpret_cast<uchar *>(block.data()));
        qToBigEndian<quint32>(quint32(kRomashka1251.size()), reinterpret_cast<uchar *>(block.data()) + 4);
        fpt += block + kRomashka1251;
        QBuffer memo;
        memo.setData(fpt);
        const Read r = readAll(w.bytes(), {}, &memo);
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        // The memo text is decoded in the table's code page, 1251 for driver 0xC9, so it matches
        // kRomashka.
        QCOMPARE(r.records, (QList<QStringList>{{"A", kRomashka}}));
    }
};

QTEST_MAIN(TstDbfReader)
#include "tst_dbfreader.moc"
