#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class QIODevice;

// Reads a Paradox table file (.DB, Paradox 3 to 7) and its memo file (.MB),
// as older installations kept their data. Read-only. Every number taken from
// the files is checked before it is used, so a damaged, truncated or foreign
// file ends in errorString(), never in a read outside the bytes.
class ParadoxTable {
public:
    // Field types as the file stores them.
    enum Type : quint8 {
        Alpha = 0x01,
        Date = 0x02,
        Short = 0x03,
        Long = 0x04,
        Money = 0x05,
        Number = 0x06,
        Logical = 0x09,
        Memo = 0x0C,
        Blob = 0x0D,
        FormattedMemo = 0x0E,
        Ole = 0x0F,
        Graphic = 0x10,
        Time = 0x14,
        Timestamp = 0x15,
        AutoInc = 0x16,
        Bcd = 0x17,
        Bytes = 0x18,
    };

    struct Field {
        QString name;
        Type type = Alpha;
        int size = 0;     // bytes in the record; memos and BLOBs with their 10-byte leader
        int decimals = 0; // BCD only
        int offset = 0;   // from the start of the record
    };

    ParadoxTable();
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable &) = delete;
    ParadoxTable &operator=(const ParadoxTable &) = delete;

    // True when the first bytes of a file (128 are enough) are a Paradox
    // table header; says nothing about the rest of the file.
    static bool looksLikeTable(const QByteArray &head);

    // Reads the header and walks the chain of data blocks. The memo file is
    // needed only for memos and BLOBs longer than their field. Both devices
    // must stay open while the table is read; a sequential device is read
    // into memory first.
    bool open(QIODevice *table, QIODevice *memo = nullptr);
    void close();
    bool isOpen() const;
    QString errorString() const;

    int fileVersion() const; // 30, 35, 40, 50 or 70
    int codePage() const;    // as the header names it: 1251, 866, ...
    QString tableName() const;
    int recordCount() const;
    int fieldCount() const;
    const Field &field(int index) const;
    int nextAutoInc() const;

    // The values of record `index` (0-based, in the table's own order):
    // texts as QString, dates as QDate, whole numbers as int, amounts as
    // double, logicals as bool, times as QTime, timestamps as QDateTime,
    // BLOBs as QByteArray; an empty value is a null QVariant. False, with
    // errorString(), when the record or one of its memos cannot be read.
    bool readRecord(int index, QVector<QVariant> &values);

    // Text in a code page the header may name (866 and 1251; anything else
    // is read as 1251, the program's own page, which keeps ASCII intact).
    static QString decodeText(int codePage, const char *bytes, qsizetype size);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
