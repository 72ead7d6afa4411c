#pragma once
// Paradox tables for the tests and the benchmark, written with pxlib. Only
// its writing side is used, and only here: the program reads these files
// with its own reader.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace PxFixture {

struct Field {
    QByteArray name;
    int type = 0x01;  // the file's type codes (ParadoxTable::Type)
    int size = 0;     // bytes in the record; for BCD the number of decimals
};

// Texts in a code page, converted with the C library's iconv so that the
// reader's own tables are checked against an independent conversion.
QByteArray encode(const QString &text, int codePage);

// Writes a table and, when a field is a memo or BLOB, its memo file beside
// it (same name, ".MB"). Values: QString for texts and memos (converted to
// the code page), QDate, QTime, QDateTime, double, int, bool, QByteArray for
// BLOBs and bytes, a decimal text for BCD; a null QVariant leaves the field
// empty. The files are saved by close() (or the destructor); each may grow
// to `capacityMb`. Throws std::runtime_error when pxlib fails.
class Writer {
public:
    Writer(const QString &path, const QVector<Field> &fields, int codePage = 1251, int capacityMb = 64);
    ~Writer();
    void add(const QVector<QVariant> &row);
    void close();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// The layout of an older installation's tables, in our field order:
// Dest and PName are memos that keep 20 characters in the record.
QVector<Field> paysFields();
QVector<Field> payerFields();

// Writes PaysDB.DB/.MB and PayerDB.DB/.MB into a folder: `orders` orders
// with memos longer than the record, Cyrillic texts and some empty values,
// and three payers. Returns the orders' rows as written.
QVector<QVector<QVariant>> writeSampleDatabase(const QString &folder, int orders = 40, int codePage = 1251);
}
