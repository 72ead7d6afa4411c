// The reader of older installations' Paradox tables, and the migration of
// their orders and payers through ImportDate.
#include "DataUnit.h"
#include "DbError.h"
#include "DbMaintenance.h"
#include "ParadoxTable.h"
#include "PxFixture.h"
#include "RegWorksUnit.h"
#include "SourceTable.h"
#include "TableDefs.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QtTest>

namespace {


// Writes v little-endian into two bytes that must already exist (b does not grow): 0x1234 becomes
// 34 12.
void put16(QByteArray &b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
// Low half first, so 0x12345678 lands as 78 56 34 12.
void put32(QByteArray &b, qsizetype at, quint32 v)
{
    put16(b, at, quint16(v & 0xFFFF));
    put16(b, at + 2, quint16(v >> 16));
}
// Each byte goes through uchar so bytes of 0x80 and above are not sign-extended before shifting;
// the four bytes at `at` must exist.
quint32 get32(const QByteArray &b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 | quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
}

// What a caller gets from a table's bytes: whether it opened, every record
// it could read, and the first error.
struct Reading {
    // Whatever open() returned; readTable reads records even when this is false.
    bool opened = false;
    // recordCount() right after open, so it may exceed rows.size() when a record fails.
    int count = 0;
    QVector<QVector<QVariant>> rows;
    // The error after open, replaced by the first failing record's error if any.
    QString error;
};

// Works on copies because QBuffer needs a non-const array and the callers pass const bytes. With
// withMemo false no memo device is given at all, as if the .MB file were absent. Records are read
// in order and reading stops at the first failure, so rows holds only the records before it;
// refusesDamagedFiles relies on that.
Reading readTable(const QByteArray &db, const QByteArray &mb = QByteArray(), bool withMemo = true)
{
    QByteArray dbCopy = db, mbCopy = mb;
    QBuffer table(&dbCopy), memo(&mbCopy);
    table.open(QIODevice::ReadOnly);
    memo.open(QIODevice::ReadOnly);
    ParadoxTable t;
    Reading r;
    r.opened = t.open(&table, withMemo ? &memo : nullptr);
    r.count = t.recordCount();
    // Taken before the loop so a failed open keeps its message when no record is read.
    r.error = t.errorString();
    QVector<QVariant> row;
    for (int i = 0; i < t.recordCount(); ++i) {
        if (!t.readRecord(i, row)) {
            r.error = t.errorString();
            break;
        }
        r.rows.append(row);
    }
    return r;
}

// Same values, field by field, naming the first difference.
bool sameRows(const QVector<QVector<QVariant>> &actual, const QVector<QVector<QVariant>> &expected)
{
    // A count mismatch is reported before any field, since the loop below indexes actual by
    // expected's rows.
    if (actual.size() != expected.size()) {
        qWarning() << "rows:" << actual.size() << "expected" << expected.size();
        return false;
    }
    // Only expected's fields are checked: actual[r].value(i) gives an invalid QVariant past the
    // row's end, which counts as null, and extra fields in actual are ignored.
    for (int r = 0; r < actual.size(); ++r)
        for (int i = 0; i < expected[r].size(); ++i) {
            const QVariant &a = actual[r].value(i), &e = expected[r][i];
            const bool aNull = a.isNull(), eNull = e.isNull();
            // Null must match null; values are compared only when expected has one, so two nulls
            // of different types are equal.
            if (aNull != eNull || (!eNull && a != e)) {
                // Record and field are given one-based.
                qWarning() << "record" << r + 1 << "field" << i + 1 << ":" << a << "expected" << e;
                return false;
            }
        }
    return true;
}

// A table laid out by hand after the file format, for headers and chains
// that pxlib does not write: Paradox 3 and 4 headers, a keyed table, data
// blocks whose chain runs in another order than they lie in the file.
struct Handmade {
    // Values of 5 and up get the long header (code page, fields at 0x78); lower values get the
    // short one.
    int versionId = 12;
    int codePage = 1251; // Paradox 4 and later only
    // Written as is at 0x04; the tests use 0 for the keyed table and 2 otherwise.
    int fileType = 2;
    QVector<int> chain; // block numbers in chain order; each block holds `perBlock` records
    // The last block in the chain gets what is left, possibly nothing.
    int perBlock = 3;
    QByteArray prefix;  // the texts' beginning, in the table's code page
    // Zero means 261 bytes for versionId 12 and up, 79 below.
    int nameRoom = 0;   // the table name's room when not the version's own

    // Fields: Name, an alpha of 20 (prefix, space, the record's number), and
    // Number, a long (the record's number).
    QByteArray build(int records) const
    {
        // 24 = 20 for Name plus 4 for Number; blockSize matches the 1 written at 0x05, and every
        // offset below is relative to a 0x800 header.
        const int recordSize = 24, blockSize = 1024, headerSize = 0x800;
        const bool longHeader = versionId >= 5;
        QByteArray h(headerSize, '\0');
        put16(h, 0x00, recordSize);
        put16(h, 0x02, headerSize);
        h[0x04] = char(fileType);
        h[0x05] = 1; // 1 KB blocks
        put32(h, 0x06, quint32(records));
        // The block count goes into both words.
        put16(h, 0x0A, quint16(chain.size()));
        put16(h, 0x0C, quint16(chain.size()));
        // First and last block numbers of the chain; value(0) makes both 0 when there are no
        // blocks.
        put16(h, 0x0E, quint16(chain.value(0)));
        put16(h, 0x10, quint16(chain.isEmpty() ? 0 : chain.last()));
        put16(h, 0x21, 2);
        put32(h, 0x25, longHeader ? 0xFF00FF00U : 0);
        h[0x39] = char(versionId);
        if (longHeader)
            put16(h, 0x6A, quint16(codePage));
        // Each field takes a type byte and a size byte: 0x01 with 20 for Name, 0x04 with 4 for
        // Number.
        int pos = longHeader ? 0x78 : 0x58;
        h[pos++] = 0x01;
        h[pos++] = 20;
        h[pos++] = 0x04;
        h[pos++] = 4;
        // Skips 4 bytes plus 4 per field (two fields) to reach the table name, which is read back
        // as "T".
        pos += 4 + 2 * 4;
        h.replace(pos, 1, "T");
        pos += nameRoom ? nameRoom : (versionId >= 12 ? 261 : 79);
        // Both names with their terminating NULs, 12 bytes in all, after the name's room.
        h.replace(pos, 12, QByteArray("Name\0Number\0", 12));

        // One 1 KB block per chain entry after the header; chain must hold the numbers 1 to
        // chain.size(), or writes would fall outside the array.
        QByteArray file = h + QByteArray(int(chain.size()) * blockSize, '\0');
        int record = 0;
        for (int k = 0; k < chain.size(); ++k) {
            // Block n lies at 0x800 + (n - 1) * 1024, so for chain {3, 1, 4, 2} the first block of
            // the chain starts at 0x1000.
            const int at = headerSize + (chain[k] - 1) * blockSize;
            // Records are numbered in chain order: 11 records over four blocks give 3, 3, 3 and 2,
            // and with chain {2, 1} and 3 records block 2 takes all three and block 1 none.
            const int count = qMin(perBlock, records - record);
            // Next and previous block numbers, 0 at the chain's ends.
            put16(file, at, quint16(k + 1 < chain.size() ? chain[k + 1] : 0));
            put16(file, at + 2, quint16(k > 0 ? chain[k - 1] : 0));
            // Offset of the block's last record: 48 for three records, and for an emptied block
            // -24, stored as 0xFFE8 through the qint16 cast.
            put16(file, at + 4, quint16(qint16((count - 1) * recordSize)));
            for (int i = 0; i < count; ++i, ++record) {
                const int r = at + 6 + i * recordSize;
                // For example "Запись 4" in code page 866; it must fit the 20 bytes of Name.
                const QByteArray text = prefix + ' ' + QByteArray::number(record);
                file.replace(r, text.size(), text);
                // Record 5 is stored as 80 00 00 05.
                const quint32 raw = quint32(record) ^ 0x80000000U; // big-endian, sign bit flipped
                for (int b = 0; b < 4; ++b)
                    file[r + 20 + b] = char(raw >> (24 - 8 * b));
            }
        }
        return file;
    }
};

// The returned path ends with a slash so callers can append file names directly.
QString sampleFolder(QTemporaryDir &dir, int orders = 40, int codePage = 1251)
{
    PxFixture::writeSampleDatabase(dir.path(), orders, codePage);
    return dir.path() + QLatin1Char('/');
}

// The rows as our PaysDB holds them after a copy by field position.
QVector<QVariant> asOurs(const QVector<QVariant> &row, const TableDef &def)
{
    // Every field starts null, so fields beyond the source row stay null.
    QVector<QVariant> out(def.fields.size());
    for (int i = 0; i < def.fields.size() && i < row.size(); ++i) {
        const QVariant &v = row[i];
        // AutoInc stays null to match rowsOf, which blanks those values; numbering is not
        // compared.
        if (v.isNull() || def.fields[i].type == FieldType::AutoInc)
            continue;
        switch (def.fields[i].type) {
        // Float and Boolean are converted to the types our table gives back; everything else is
        // kept as read.
        case FieldType::Float: out[i] = v.toDouble(); break;
        case FieldType::Boolean: out[i] = v.toBool(); break;
        default: out[i] = v; break;
        }
    }
    return out;
}

// An empty order opens the table without an index order; rows are read from first to eof.
QVector<QVector<QVariant>> rowsOf(const QString &folder, const QString &table, const QString &order)
{
    DbTable t;
    t.setDatabaseName(folder);
    t.setTableName(table);
    t.setIndexFieldNames(order);
    t.open();
    QVector<QVector<QVariant>> rows;
    for (t.first(); !t.eof(); t.next()) {
        QVector<QVariant> row;
        for (int i = 0; i < t.fieldCount(); ++i)
            row << (t.fields(i)->isAutoInc() ? QVariant() : t.fields(i)->value());
        rows << row;
    }
    return rows;
}

// One line per file with its name and the MD5 of its bytes, sorted by name and counting hidden and
// system files, so any change, added or removed file shows up in a comparison.
QStringList folderState(const QString &folder)
{
    QStringList out;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : files)
        out << f.fileName() + QLatin1Char(' ')
                   + QString::fromLatin1(QCryptographicHash::hash(fileBytes(f.filePath()), QCryptographicHash::Md5).toHex());
    return out;
}

} // namespace

class TestParadox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The fixture returns the rows it wrote, so these are compared field by field with what the
    // reader gives back.
    void readsAnOlderInstallationsOrders()
    {
        QTemporaryDir dir;
        const auto written = PxFixture::writeSampleDatabase(dir.path(), 40);
        const Reading r = readTable(fileBytes(dir.filePath(QStringLiteral("PaysDB.DB"))),
                                    fileBytes(dir.filePath(QStringLiteral("PaysDB.MB"))));
        QVERIFY2(r.opened && r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.count, 40);
        QVERIFY(sameRows(r.rows, written));

        QFile db(dir.filePath(QStringLiteral("PaysDB.DB")));
        QVERIFY(db.open(QIODevice::ReadOnly));
        ParadoxTable t;
        QVERIFY(t.open(&db));
        QCOMPARE(t.fileVersion(), 70);
        QCOMPARE(t.codePage(), 1251);
        QCOMPARE(t.tableName(), QStringLiteral("PaysDB"));
        // The sample table has 28 fields named as the fixture's list; field 19, counted from zero,
        // is the memo that refusesDamagedFiles patches.
        QCOMPARE(t.fieldCount(), 28);
        const auto fields = PxFixture::paysFields();
        for (int i = 0; i < fields.size(); ++i)
            QCOMPARE(t.field(i).name, QString::fromLatin1(fields[i].name));
        QCOMPARE(t.field(19).type, ParadoxTable::Memo);
        QCOMPARE(t.field(19).size, 30);
    }

    // Zero is a value and empty is none: each type with both, and negatives.
    void readsEveryValueType()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("TYPES.DB"));
        const QVector<PxFixture::Field> fields = {
            {"L", ParadoxTable::Long, 4},   {"S", ParadoxTable::Short, 2},  {"N", ParadoxTable::Number, 8},
            {"M", ParadoxTable::Money, 8},  {"B", ParadoxTable::Logical, 1}, {"D", ParadoxTable::Date, 4},
            {"T", ParadoxTable::Time, 4},   {"TS", ParadoxTable::Timestamp, 8}, {"BCD", ParadoxTable::Bcd, 2},
            {"BY", ParadoxTable::Bytes, 3}, {"BL", ParadoxTable::Blob, 14}, {"FM", ParadoxTable::FormattedMemo, 14},
            {"A", ParadoxTable::AutoInc, 4}};
        // sizeof - 1 drops only the literal's final NUL and keeps the embedded one and the high
        // bytes.
        const char raw[] = "\x00\x01\xFF\x80 binary \x00 data, longer than the field";
        const QByteArray binary(raw, sizeof raw - 1);
        // The first row holds nonzero and negative values, the second zeros and false, which must
        // read back as values, and the third holds limits with every other field null.
        const QVector<QVector<QVariant>> rows = {
            {7, -300, -12.5, 1234.56, true, QDate(2024, 3, 1), QTime(13, 14, 15, 250),
             QDateTime(QDate(2024, 3, 1), QTime(13, 14, 15, 250)), QStringLiteral("-123.45"), QByteArray("\x01\x02\x03"),
             binary, QStringLiteral("Форматированное примечание"), 5},
            {0, 0, 0.0, 0.0, false, QDate(1, 1, 1), QTime(0, 0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
             QStringLiteral("7.5"), QByteArray("\x00\x00\x01", 3), QByteArray("short"), QStringLiteral("кратко"), 6},
            {-2147483647, 32767, 1e300, -0.01, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant()},
        };
        {
            // The block ends the writer's lifetime before the files are read back.
            PxFixture::Writer w(path, fields);
            for (const auto &row : rows)
                w.add(row);
        }
        const Reading r = readTable(fileBytes(path), fileBytes(dir.filePath(QStringLiteral("TYPES.MB"))));
        QVERIFY2(r.opened && r.error.isEmpty(), qPrintable(r.error));
        QVector<QVector<QVariant>> expected = rows;
        // Only the BCD column changes: it was written as text and is expected back as a double;
        // all other fields must equal what was written.
        expected[0][8] = -123.45; // BCD is read as a number
        expected[1][8] = 7.5;
        QVERIFY(sameRows(r.rows, expected));
    }

    void decodesTheHeadersCodePage_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::newRow("1251") << 1251;
        QTest::newRow("866, as in old files") << 866;
    }
    void decodesTheHeadersCodePage()
    {
        QFETCH(int, codePage);
        QTemporaryDir dir;
        const QString pangram = QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю! ЁЖ № 5");
        const QString path = dir.filePath(QStringLiteral("T.DB"));
        {
            // The Russian text goes in once in the alpha field and three times in the memo, and
            // both must come back equal to the Unicode string in either code page.
            PxFixture::Writer w(path, {{"Text", ParadoxTable::Alpha, 80}, {"Memo", ParadoxTable::Memo, 20}}, codePage);
            w.add({pangram, pangram.repeated(3)});
        }
        const Reading r = readTable(fileBytes(path), fileBytes(dir.filePath(QStringLiteral("T.MB"))));
        QVERIFY2(r.opened && r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.rows.value(0).value(0).toString(), pangram);
        QCOMPARE(r.rows.value(0).value(1).toString(), pangram.repeated(3));
    }

    void readsHeadersAndChainsOfEveryVersion_data()
    {
        QTest::addColumn<int>("versionId");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<QVector<int>>("chain");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("nameRoom");
        // The version column is the expected fileVersion(); nameRoom 0 lets Handmade pick the room
        // by versionId.
        QTest::newRow("Paradox 3, no code page: 866") << 3 << 2 << QVector<int>{1, 2} << 5 << 30 << 0;
        QTest::newRow("Paradox 4, keyed") << 9 << 0 << QVector<int>{1} << 3 << 40 << 0;
        QTest::newRow("Paradox 5") << 10 << 2 << QVector<int>{2, 1} << 4 << 50 << 0;
        QTest::newRow("Paradox 7, chain out of file order") << 12 << 2 << QVector<int>{3, 1, 4, 2} << 11 << 70 << 0;
        QTest::newRow("Paradox 7 with the old name room") << 12 << 2 << QVector<int>{1} << 2 << 70 << 79;
        QTest::newRow("Paradox 5 with the new name room") << 10 << 2 << QVector<int>{1} << 2 << 50 << 261;
        // No blocks and no records: both chain ends are written as 0.
        QTest::newRow("no data blocks") << 12 << 2 << QVector<int>{} << 0 << 70 << 0;
        // Three records all land in block 2, leaving block 1 in the chain with a last-record
        // offset of -24.
        QTest::newRow("an emptied block in the chain") << 12 << 2 << QVector<int>{2, 1} << 3 << 70 << 0;
    }
    void readsHeadersAndChainsOfEveryVersion()
    {
        QFETCH(int, versionId);
        QFETCH(int, fileType);
        QFETCH(QVector<int>, chain);
        QFETCH(int, records);
        QFETCH(int, version);
        QFETCH(int, nameRoom);
        Handmade m;
        m.nameRoom = nameRoom;
        m.versionId = versionId;
        m.fileType = fileType;
        m.chain = chain;
        // The code page only reaches long headers; the Paradox 3 row has none, yet its 866 text
        // must still decode.
        m.codePage = 866;
        m.prefix = PxFixture::encode(QStringLiteral("Запись"), 866);
        QByteArray db = m.build(records);
        const Reading r = readTable(db);
        QVERIFY2(r.opened && r.error.isEmpty(), qPrintable(r.error));
        QCOMPARE(r.count, records);
        for (int i = 0; i < records; ++i) {
            // Handmade numbers records along the chain, so row i must hold number i whatever the
            // blocks' file order.
            QCOMPARE(r.rows[i][1].toInt(), i); // chain order, not file order
            QCOMPARE(r.rows[i][0].toString(), QStringLiteral("Запись %1").arg(i));
        }
        // The reading above used a copy; this opens the built bytes again to check the header's
        // version, table name and field names.
        QBuffer buffer(&db);
        buffer.open(QIODevice::ReadOnly);
        ParadoxTable t;
        QVERIFY(t.open(&buffer));
        QCOMPARE(t.fileVersion(), version);
        QCOMPARE(t.tableName(), QStringLiteral("T"));
        QCOMPARE(t.field(0).name, QStringLiteral("Name"));
        QCOMPARE(t.field(1).name, QStringLiteral("Number"));
    }

    // Every damage ends in a message, never a crash; a file that does not
    // open counts no records.
    void refusesDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("db");
        QTest::addColumn<QByteArray>("mb");
        QTest::addColumn<bool>("withMemo");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("message");

        // One 40-order sample serves as the undamaged base of every row.
        QTemporaryDir dir;
        PxFixture::writeSampleDatabase(dir.path(), 40);
        const QByteArray db = fileBytes(dir.filePath(QStringLiteral("PaysDB.DB")));
        const QByteArray mb = fileBytes(dir.filePath(QStringLiteral("PaysDB.MB")));
        QBuffer buffer;
        buffer.setData(db);
        buffer.open(QIODevice::ReadOnly);
        ParadoxTable t;
        // Opened only to learn field 19's offset and size for the leader lambda.
        QVERIFY(t.open(&buffer));
        // Record size and header size are the first two little-endian words, and byte 5 counts
        // kilobytes per block.
        const int recordSize = int(uchar(db[0]) | uchar(db[1]) << 8);
        const int headerSize = int(uchar(db[2]) | uchar(db[3]) << 8);
        const int blockSize = uchar(db[5]) * 1024;
        // Record 2 has a memo in a shared block, record 3 one in a block of its own.
        const auto leader = [&](int record) { return headerSize + 6 + record * recordSize + t.field(19).offset + t.field(19).size - 10; };
        // leader() counts records from zero and assumes records 1 to 3 lie in the first block,
        // directly after the 6-byte block header; it points at the field's last 10 bytes.
        QVERIFY2(2 * recordSize + 6 < blockSize, "the first block holds records 1 to 3");
        // The low byte of each leader's first word is a slot, as the "memo slot unused" patch uses
        // it, or 0xFF for a block of its own; the rest is the block's offset in the memo file.
        const quint32 shared = get32(db, leader(1)), own = get32(db, leader(2));
        QVERIFY(shared & 0xFF && (own & 0xFF) == 0xFF);

        // b is taken by value, so each row damages its own copy.
        const auto patched = [](QByteArray b, qsizetype at, const QByteArray &bytes) { return b.replace(at, bytes.size(), bytes); };
        const auto le16 = [](quint16 v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8)); };
        const auto le32 = [&](quint32 v) { return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16)); };
        const QString truncated = QStringLiteral("файл обрезан");
        const QString memoDamaged = QStringLiteral("файл примечаний повреждён (запись");

        QTest::newRow("empty file") << QByteArray() << mb << true << false << QStringLiteral("слишком короток");
        QTest::newRow("foreign file") << QByteArray("PK\x03\x04").append(200, 'x') << mb << true << false
                                      << QStringLiteral("не является таблицей Paradox");
        QTest::newRow("header cut") << db.left(0x200) << mb << true << false << truncated;
        // Leaves only 16 bytes of the last block: its 6-byte header and 10 bytes of record.
        QTest::newRow("last block cut") << db.left(db.size() - blockSize + 6 + 10) << mb << true << false << truncated;
        // The first block's next-block word points back at block 1.
        QTest::newRow("chain in a ring") << patched(db, headerSize, le16(1)) << mb << true << false
                                         << QStringLiteral("кольцо");
        QTest::newRow("block beyond the file") << patched(db, headerSize, le16(500)) << mb << true << false << truncated;
        // The last-record offset is set far past the 1 KB block.
        QTest::newRow("more records than the block holds") << patched(db, headerSize + 4, le16(0x7FF0)) << mb << true
                                                           << false << QStringLiteral("блок данных 1 повреждён");
        // A nonzero word at 0x5C has to be refused with a password message.
        QTest::newRow("password") << patched(db, 0x5C, le32(0x1234)) << mb << true << false << QStringLiteral("паролем");
        // 0x7A is the second field's type byte, since each descriptor takes two bytes from 0x78;
        // 0x30 is type 48.
        QTest::newRow("unknown field type") << patched(db, 0x78 + 2, QByteArray(1, '\x30')) << mb << true << false
                                            << QStringLiteral("неизвестный тип поля 48 (поле 2)");
        QTest::newRow("fields and record size disagree") << patched(db, 0, le16(quint16(recordSize + 1))) << mb << true
                                                         << false << QStringLiteral("не складываются");
        // Without a memo device the table still opens, and reading stops at record 2, the first
        // one needing the memo.
        QTest::newRow("memo file missing") << db << QByteArray() << false << true
                                           << QStringLiteral("нет файла примечаний (.MB), а он нужен (запись 2, поле «Dest»)");
        QTest::newRow("memo file cut") << db << mb.left(0x1100) << true << true << memoDamaged;
        // Record 2's memo pointer is aimed into the memo file's header.
        QTest::newRow("memo pointer into the memo file's header") << patched(db, leader(1), le32(0x10)) << mb << true
                                                                  << true << memoDamaged + QStringLiteral(" 2");
        // The slot entry sits at the block's offset + 12 + slot * 5; zeroing its 5 bytes leaves
        // the slot unused.
        QTest::newRow("memo slot unused") << db << patched(mb, (shared & ~0xFFU) + 12 + (shared & 0xFF) * 5, QByteArray(5, '\0'))
                                          << true << true << memoDamaged + QStringLiteral(" 2");
        // The word after the pointer is the memo's length, here 4000.
        QTest::newRow("memo longer than its slot") << patched(db, leader(1) + 4, le32(4000)) << mb << true << true
                                                   << memoDamaged + QStringLiteral(" 2");
        // Overwrites the first byte of record 3's own block.
        QTest::newRow("memo block of another kind") << db << patched(mb, own & ~0xFFU, QByteArray(1, '\x05')) << true
                                                    << true << memoDamaged + QStringLiteral(" 3");
    }
    void refusesDamagedFiles()
    {
        QFETCH(QByteArray, db);
        QFETCH(QByteArray, mb);
        QFETCH(bool, withMemo);
        QFETCH(bool, opens);
        QFETCH(QString, message);
        const Reading r = readTable(db, mb, withMemo);
        QCOMPARE(r.opened, opens);
        QVERIFY2(r.error.contains(message), qPrintable(r.error));
        // A refused file counts nothing, while a file that opens but breaks reads fewer rows than
        // it counts, since readTable stops at the first failure.
        if (!opens)
            QCOMPARE(r.count, 0);
        else
            QVERIFY(r.rows.size() < r.count);
    }

    void tellsTablesApartByContent()
    {
        QTemporaryDir dir;
        const QString old = sampleFolder(dir, 12);
        const QString ours = old + QStringLiteral("Ours.DB");
        // KV_BIN_DIR must name the folder that holds EmptyDB/PaysDB.DB, a table of our own format
        // with no records.
        QVERIFY(QFile::copy(QDir(qEnvironmentVariable("KV_BIN_DIR")).filePath(QStringLiteral("EmptyDB/PaysDB.DB")), ours));
        // 300 bytes of 'j' make a file that is not a table; none.DB is never written.
        QVERIFY(writeBytes(old + QStringLiteral("junk.DB"), QByteArray(300, 'j')));
        QCOMPARE(SourceTable::kindOf(old + QStringLiteral("PaysDB.DB")), SourceTable::Paradox);
        QCOMPARE(SourceTable::kindOf(ours), SourceTable::Ours);
        QCOMPARE(SourceTable::kindOf(old + QStringLiteral("junk.DB")), SourceTable::Foreign);
        QCOMPARE(SourceTable::kindOf(old + QStringLiteral("none.DB")), SourceTable::Missing);

        QCOMPARE(SourceTable::countRecords(old + QStringLiteral("PaysDB.DB")), 12);
        // The sample holds 3 payers whatever the number of orders.
        QCOMPARE(SourceTable::countRecords(old + QStringLiteral("PayerDB.DB")), 3);
        QCOMPARE(SourceTable::countRecords(ours), 0);
        QVERIFY_THROWS_EXCEPTION(DbError, SourceTable::countRecords(old + QStringLiteral("junk.DB")));

        // A damaged table: a Russian message naming the file and what to do.
        const QString cut = old + QStringLiteral("Cut.DB");
        // 0x900 bytes cut the table inside its first data block, as the expected message says.
        QVERIFY(writeBytes(cut, fileBytes(old + QStringLiteral("PaysDB.DB")).left(0x900)));
        try {
            SourceTable::countRecords(cut);
            QFAIL("a cut table was counted");
        } catch (const KvError &e) {
            // The path appears with the platform's separators.
            QCOMPARE(e.message(), QStringLiteral("Таблица Paradox %1 не читается: файл обрезан: блок данных 1 неполон. "
                                                 "Выберите другую копию базы данных.")
                                      .arg(QDir::toNativeSeparators(cut)));
        }
    }

    // An older installation's folder as the source of the migration: every
    // order and payer arrives, memos and dates included, and the old folder
    // is only read.
    void migratesAnOlderInstallation_data()
    {
        QTest::addColumn<int>("codePage");
        QTest::addColumn<QString>("memoName");
        QTest::newRow("1251") << 1251 << QStringLiteral("PaysDB.MB");
        // The renamed memo file has to be found even though its name is in capitals.
        QTest::newRow("866, memo file named in capitals") << 866 << QStringLiteral("PAYSDB.MB");
    }
    void migratesAnOlderInstallation()
    {
        QFETCH(int, codePage);
        QFETCH(QString, memoName);
        ScopedSettings settings;
        InstantWaits waits;
        PromptScript prompts;
        QTemporaryDir database, old;
        // The migration's destination is this empty folder, given with a trailing slash.
        RegWriteString(QStringLiteral("DataBasePath"), database.path() + QLatin1Char('/'));
        const auto orders = PxFixture::writeSampleDatabase(old.path(), 40, codePage);
        if (memoName != QLatin1String("PaysDB.MB"))
            QVERIFY(QFile::rename(old.filePath(QStringLiteral("PaysDB.MB")), old.filePath(memoName)));
        // Snapshot of the old folder's names and contents, compared again at the end.
        const QStringList before = folderState(old.path());

        TDataBase1 data;
        // A prompt shown during the migration fails the test and its texts are printed.
        QVERIFY(DbMaintenance::UpdateDataBase(data, old.path() + QLatin1Char('/')));
        QVERIFY2(prompts.texts().isEmpty(), qPrintable(prompts.texts().join(QLatin1Char('\n'))));

        const TableDef pays = TableDefs::paysDB();
        // Expected orders are the written rows converted as our table stores them, compared in Num
        // order.
        QVector<QVector<QVariant>> expected;
        for (const auto &row : orders)
            expected << asOurs(row, pays);
        QVERIFY(sameRows(rowsOf(database.path(), QStringLiteral("PaysDB"), QStringLiteral("Num")), expected));

        // Payers sorted by PSName: the first has a null second field and the third's third field
        // holds the tax number.
        const QVector<QVector<QVariant>> payers = rowsOf(database.path(), QStringLiteral("PayerDB"), QStringLiteral("PSName"));
        QCOMPARE(payers.size(), 3);
        QCOMPARE(payers[0][0].toString(), QStringLiteral("ИП Ёлкин"));
        QVERIFY(payers[0][1].isNull());
        QCOMPARE(payers[1][1].toString(), QStringLiteral("Общество с ограниченной ответственностью \"Ромашка\", г. Тверь, ул. Советская, д. 1"));
        QCOMPARE(payers[1][8], QVariant(false));
        QCOMPARE(payers[2][2].toString(), QStringLiteral("6950000003"));

        QCOMPARE(folderState(old.path()), before);
    }

    // A table that breaks partway gives back every row copied from it.
    void aDamagedMemoCopiesNothing()
    {
        ScopedSettings settings;
        QTemporaryDir dest, old;
        DbTable::createTable(dest.path(), TableDefs::paysDB());
        PxFixture::writeSampleDatabase(old.path(), 40);
        // Memo blocks lie every 4096 bytes; every block whose first byte is 2 or 3 gets 7, so the
        // first long memo, record 2, cannot be read.
        QByteArray mb = fileBytes(old.filePath(QStringLiteral("PaysDB.MB")));
        // Every memo block loses its kind: the first long memo (record 2) fails.
        for (qsizetype at = 4096; at < mb.size(); at += 4096)
            if (mb[at] == 2 || mb[at] == 3)
                mb[at] = 7;
        QVERIFY(writeBytes(old.filePath(QStringLiteral("PaysDB.MB")), mb));

        TDataBase1 data;
        try {
            // ImportDate must throw on record 2 and name the record and the Dest field.
            data.ImportDate(old.filePath(QStringLiteral("PaysDB.DB")), dest.filePath(QStringLiteral("PaysDB.DB")));
            QFAIL("a damaged memo was copied");
        } catch (const KvError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("файл примечаний повреждён (запись 2, поле «Dest»)")), qPrintable(e.message()));
        }
        // Record 1 read fine, yet the destination stays empty.
        QCOMPARE(rowsOf(dest.path(), QStringLiteral("PaysDB"), QString()).size(), 0);
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// lives in this .cpp.
QTEST_GUILESS_MAIN(TestParadox)
#include "tst_paradox.moc"
