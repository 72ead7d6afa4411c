/*
 * Reads Paradox tables (.DB) and their memo files (.MB) without writing, one record at a time.
 * open makes both devices seekable, copying sequential ones into memory buffers. readHeader then
 * validates the header and parses the field layout, names, code page and auto-increment value.
 * walkBlocks follows the chain of data blocks into a list of blocks, each with the index of its
 * first record. readRecord finds the block that holds a record, keeps that one block in memory and
 * decodes each field through value. For memo and blob types, value reaches into the memo file
 * through blobBytes and memoBytes. Failures store a Russian text in Private::error and return
 * false.
 */
#include "ParadoxTable.h"

#include "Cp1251.h"
#include "Cp866.h"

#include <QBuffer>
#include <QDateTime>
#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Data in the records is big-endian with the sign bit flipped, so that
// bytes sort as values; everything else in the files is little-endian.
quint16 le16(const uchar *p) { return quint16(p[0] | p[1] << 8); }
quint32 le32(const uchar *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }
quint16 be16(const uchar *p) { return quint16(p[0] << 8 | p[1]); }
quint32 be32(const uchar *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]); }
// The high half comes from the first four bytes, as in every big-endian helper here.
quint64 be64(const uchar *p) { return quint64(be32(p)) << 32 | be32(p + 4); }

// Day 1 of the file's dates is 1 January of the year 1.
constexpr qint64 kJulianDayZero = 1721425;
// The number of milliseconds in a day. It bounds Time values and splits a Timestamp into a date
// and a time.
constexpr qint64 kMsPerDay = 86400000;

// Header offsets.
constexpr int kRecordSize = 0x00, kHeaderSize = 0x02, kFileType = 0x04, kMaxTableSize = 0x05,
              kFirstBlock = 0x0E, kNumFields = 0x21, kEncryption1 = 0x25, kFileVersion = 0x39,
              kAutoInc = 0x49, kEncryption2 = 0x5C, kCodePage = 0x6A;
constexpr int kShortHeader = 0x58; // Paradox 3; from Paradox 4 on the header goes on to 0x78
// Field descriptors start here when the version id is 5 or more, and at kShortHeader below that.
constexpr int kLongHeader = 0x78;

// The memo file is made of 4 KB chunks; a block of sub-allocated memos has
// a 12-byte header and 64 five-byte slots.
constexpr int kChunk = 4096;
// The slot table ends at byte 12 + 64 × 5 = 332 of a shared block. A slot's data must start at or
// after that byte.
constexpr int kSlotTable = 12, kSlots = 64, kSlotSize = 5;
// The header of a block that holds one memo. Byte 0 is the type (2), bytes 1–2 are the size in
// chunks, and bytes 3–6 are a length that bounds the memo.
constexpr int kSingleHeader = 9;

// Maps the header's version id to a version number times ten: up to 3 gives 30, 4 gives 35, 5–9
// give 40, 10–11 give 50, and anything higher gives 70.
int versionOf(int id)
{
    if (id <= 3)
        return 30;
    if (id == 4)
        return 35;
    if (id <= 9)
        return 40;
    if (id <= 11)
        return 50;
    return 70;
}

// The header byte gives the block size in kilobytes. Only these seven values pass.
bool validBlockSize(int kb) { return kb == 1 || kb == 2 || kb == 3 || kb == 4 || kb == 8 || kb == 16 || kb == 32; }

// All zero bytes mean an empty field. A set top bit marks a stored non-negative value, and
// clearing it gives the double back. Otherwise every bit is complemented to recover a negative
// value. For example, 1.0 (0x3FF0…) is stored as 0xBFF0… and comes back as 0x3FF0…. A result that
// is not finite is also treated as empty.
QVariant sortableDouble(const uchar *p)
{
    quint64 raw = be64(p);
    if (raw == 0)
        return QVariant();
    raw = (raw & 0x8000000000000000ULL) ? (raw & 0x7FFFFFFFFFFFFFFFULL) : ~raw;
    double v;
    std::memcpy(&v, &raw, sizeof v);
    return std::isfinite(v) ? QVariant(v) : QVariant();
}

// Zero means empty. Flipping the sign bit gives the value, e.g. 0x80000005 gives 5 and 0x7FFFFFFF
// gives -1.
QVariant sortableLong(const uchar *p)
{
    const quint32 raw = be32(p);
    return raw == 0 ? QVariant() : QVariant(qint32(raw ^ 0x80000000U));
}

// Day numbers of 0 or less are empty, so a Date whose flipped value is negative reads as empty
// too.
QVariant dateOf(qint64 days)
{
    if (days <= 0)
        return QVariant();
    const QDate d = QDate::fromJulianDay(days + kJulianDayZero);
    return d.isValid() ? QVariant(d) : QVariant();
}

// 32 decimal digits, the last `decimals` of them after the point; the
// first byte carries the sign (set for positive), and a negative number has
// every digit complemented.
QVariant bcdValue(const uchar *p, int decimals)
{
    // All 17 bytes zero means an empty field. The digits come from bytes 1–16, high nibble first,
    // and byte 0 contributes only its sign bit. With decimals 2, the digits …0012345 give 12345 /
    // 100 = 123.45. A digit above 9, after complementing, makes the whole value empty.
    if (std::all_of(p, p + 17, [](uchar b) { return b == 0; }))
        return QVariant();
    const bool negative = !(p[0] & 0x80);
    double v = 0;
    for (int i = 0; i < 32; ++i) {
        int digit = (i % 2 == 0) ? p[1 + i / 2] >> 4 : p[1 + i / 2] & 0x0F;
        if (negative)
            digit = 0x0F - digit;
        if (digit > 9)
            return QVariant();
        v = v * 10 + digit;
    }
    v /= std::pow(10.0, decimals);
    return negative ? -v : v;
}

} // namespace

// Holds the devices, the parsed layout and the block index. It also keeps two caches: one data
// block in `data` and one shared memo block in `memoBlock`.
struct ParadoxTable::Private {
    struct Block {
        qint64 pos;   // of the block's first record
        int first;    // index of that record in the table
        int count;
    };

    QIODevice *table = nullptr;
    QIODevice *memo = nullptr;
    QBuffer tableCopy, memoCopy; // sequential devices, read whole
    qint64 tableSize = 0, memoSize = 0;
    QString error;
    bool isOpen = false;

    int version = 0, codePage = 0, recordSize = 0, autoInc = 0;
    QString tableName;
    QVector<Field> fields;
    QVector<Block> blocks;
    int records = 0;

    int current = -1; // the block in `data`
    QByteArray data;
    qint64 memoBlockPos = -1; // the sub-allocated memo block in `memoBlock`
    QByteArray memoBlock;

    bool fail(const QString &text)
    {
        error = text;
        return false;
    }
    // Seeks, then loops on read until `size` bytes have arrived. A negative position, a failed
    // seek or a read returning 0 or less gives false, never a partial success.
    static bool readAt(QIODevice *dev, qint64 pos, char *to, qint64 size)
    {
        if (pos < 0 || !dev->seek(pos))
            return false;
        qint64 done = 0;
        while (done < size) {
            const qint64 n = dev->read(to + done, size - done);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }
    // A sequential device is read to its end once, into `copy`, and the buffer is read in its
    // place. A random-access device is used as it is. The buffer is closed first, so a second open
    // replaces its old contents.
    static QIODevice *randomAccess(QIODevice *dev, QBuffer &copy)
    {
        if (!dev || !dev->isSequential())
            return dev;
        copy.close();
        copy.setData(dev->readAll());
        copy.open(QIODevice::ReadOnly);
        return &copy;
    }

    bool readHeader();
    bool readNames(const QByteArray &head, qsizetype pos, int nameSize);
    bool walkBlocks(int firstBlock, int blockSize, qint64 headerSize);
    bool loadBlock(int block);
    bool blobBytes(const uchar *field, const Field &f, int record, QByteArray &out);
    bool memoBytes(quint32 pointer, quint32 length, int record, const Field &f, QByteArray &out);
    QVariant value(const uchar *rec, const Field &f, int record, bool &ok);
};

ParadoxTable::ParadoxTable() : d(std::make_unique<Private>()) {}
ParadoxTable::~ParadoxTable() = default;

// Looks at the first 0x58 bytes only. The header size must leave 2 bytes per field after the fixed
// part. For example, version id 12 with 20 fields needs a header of at least 0x78 + 40 = 160
// bytes.
bool ParadoxTable::looksLikeTable(const QByteArray &head)
{
    if (head.size() < kShortHeader)
        return false;
    const auto *h = reinterpret_cast<const uchar *>(head.constData());
    const int fileType = h[kFileType];
    const int id = h[kFileVersion];
    const int fields = le16(h + kNumFields);
    const int info = id >= 5 ? kLongHeader : kShortHeader;
    return le16(h + kRecordSize) > 0 && (fileType == 0 || fileType == 2) && validBlockSize(h[kMaxTableSize])
           && id >= 3 && id <= 12 && fields > 0 && fields <= 255 && le16(h + kHeaderSize) >= info + 2 * fields;
}

// close runs first, so a second open starts from empty state. An unreadable memo device is treated
// as absent; only a record that needs the memo file then fails.
bool ParadoxTable::open(QIODevice *table, QIODevice *memo)
{
    close();
    if (!table || !table->isReadable())
        return d->fail(QStringLiteral("файл таблицы не открыт для чтения"));
    if (memo && !memo->isReadable())
        memo = nullptr;
    d->table = Private::randomAccess(table, d->tableCopy);
    d->memo = Private::randomAccess(memo, d->memoCopy);
    d->tableSize = d->table->size();
    d->memoSize = d->memo ? d->memo->size() : 0;
    // close clears the error text, so it is saved before close and set again afterwards.
    if (!d->readHeader()) {
        const QString error = d->error;
        close();
        d->error = error;
        return false;
    }
    d->isOpen = true;
    d->error.clear();
    return true;
}

// The short header is checked before its header-size field is trusted. Only then is the whole
// header read again at its declared size.
bool ParadoxTable::Private::readHeader()
{
    QByteArray head(kShortHeader, Qt::Uninitialized);
    if (tableSize < kShortHeader || !readAt(table, 0, head.data(), kShortHeader))
        return fail(QStringLiteral("файл слишком короток для таблицы Paradox"));
    if (!looksLikeTable(head))
        return fail(QStringLiteral("файл не является таблицей Paradox"));
    const auto *h0 = reinterpret_cast<const uchar *>(head.constData());
    const qint64 headerSize = le16(h0 + kHeaderSize);
    if (headerSize > tableSize)
        return fail(QStringLiteral("файл обрезан: заголовок таблицы неполон"));
    head.resize(headerSize);
    if (!readAt(table, 0, head.data(), headerSize))
        return fail(QStringLiteral("заголовок таблицы не читается"));
    const auto *h = reinterpret_cast<const uchar *>(head.constData());

    const int id = h[kFileVersion];
    version = versionOf(id);
    const bool longHeader = id >= 5;
    recordSize = le16(h + kRecordSize);
    const int blockSize = h[kMaxTableSize] * 1024;
    const int fieldCount = le16(h + kNumFields);
    // Paradox 4 and later write 0xFF00FF00 in the old place and keep the
    // real mark in the extended header.
    const quint32 enc1 = le32(h + kEncryption1);
    const bool encrypted = longHeader ? le32(h + kEncryption2) != 0 : (enc1 != 0 && enc1 != 0xFF00FF00U);
    if (encrypted)
        return fail(QStringLiteral("таблица защищена паролем"));
    // A version 3 header has no code-page field, so 866 is assumed.
    codePage = longHeader ? le16(h + kCodePage) : 866;
    autoInc = qint32(le32(h + kAutoInc));

    // Field types and sizes, then the names after the table name.
    int pos = longHeader ? kLongHeader : kShortHeader;
    int offset = 0;
    fields.reserve(fieldCount);
    // Each descriptor is two bytes, a type and a size. Types of fixed width must state exactly
    // that size. Offsets accumulate in order, e.g. Alpha 10, Date, Long give offsets 0, 10 and 14
    // and a record of 18 bytes.
    for (int i = 0; i < fieldCount; ++i, pos += 2) {
        Field f;
        f.type = Type(h[pos]);
        const int size = h[pos + 1];
        bool sizeOk = true;
        switch (f.type) {
        case Alpha:
        case Bytes: sizeOk = size >= 1; f.size = size; break;
        case Date:
        case Long:
        case AutoInc:
        case Time: sizeOk = size == 4; f.size = 4; break;
        case Short: sizeOk = size == 2; f.size = 2; break;
        case Money:
        case Number:
        case Timestamp: sizeOk = size == 8; f.size = 8; break;
        case Logical: sizeOk = size == 1; f.size = 1; break;
        case Memo:
        case Blob:
        case FormattedMemo:
        case Ole:
        case Graphic: sizeOk = size >= 10; f.size = size; break;
        // For Bcd the size byte is the number of decimals; the field always takes 17 bytes in the
        // record.
        case Bcd: sizeOk = size <= 32; f.size = 17; f.decimals = size; break;
        default: return fail(QStringLiteral("неизвестный тип поля %1 (поле %2)").arg(h[pos]).arg(i + 1));
        }
        if (!sizeOk)
            return fail(QStringLiteral("заголовок таблицы повреждён: неверный размер поля %1").arg(i + 1));
        f.offset = offset;
        offset += f.size;
        fields.append(f);
    }
    // The field sizes must add up exactly to the record size given in the header.
    if (offset != recordSize)
        return fail(QStringLiteral("заголовок таблицы повреждён: поля не складываются в запись"));
    // Each block starts with a 6-byte prefix, and at least one record must fit after it.
    if (recordSize + 6 > blockSize)
        return fail(QStringLiteral("заголовок таблицы повреждён: запись больше блока"));

    // The names are not needed to read the records, so a header whose names
    // cannot be found is still read, with empty names.
    pos += 4 + 4 * fieldCount; // pointers that matter only in memory
    // Tries the name room expected for this version first, then the other size. The result is
    // ignored: when both tries fail, the table and field names stay empty.
    readNames(head, pos, id >= 12 ? 261 : 79) || readNames(head, pos, id >= 12 ? 79 : 261);
    return walkBlocks(le16(h + kFirstBlock), blockSize, headerSize);
}

// The table name has a fixed room, 261 bytes from Paradox 7 on and 79
// before, padded with zeros; the field names follow, each ending in a zero
// byte. A room of the wrong size shows: too long, it holds names; too
// short, an empty name follows it.
bool ParadoxTable::Private::readNames(const QByteArray &head, qsizetype pos, int nameSize)
{
    if (pos + nameSize > head.size())
        return false;
    QStringList names;
    const char *name = head.constData() + pos;
    const qsizetype nameLength = qsizetype(strnlen(name, size_t(nameSize)));
    if (std::any_of(name + nameLength, name + nameSize, [](char c) { return c != 0; }))
        return false;
    const QString table = ParadoxTable::decodeText(codePage, name, nameLength);
    pos += nameSize;
    for (int i = 0; i < fields.size(); ++i) {
        // A name with no terminating zero inside the header gets length 0, and the attempt fails.
        const void *end = std::memchr(head.constData() + pos, 0, size_t(head.size() - pos));
        const qsizetype length = end ? static_cast<const char *>(end) - (head.constData() + pos) : 0;
        if (length == 0)
            return false;
        names << ParadoxTable::decodeText(codePage, head.constData() + pos, length);
        pos += length + 1;
    }
    tableName = table;
    for (int i = 0; i < fields.size(); ++i)
        fields[i].name = names[i];
    return true;
}

// The data blocks form a chain from the header's first block; a block holds
// 6 bytes of links and count, then its records. A table that was edited has
// its chain in another order than the blocks lie in the file.
bool ParadoxTable::Private::walkBlocks(int firstBlock, int blockSize, qint64 headerSize)
{
    // perBlock is the number of records a block can hold, e.g. (2048 − 6) / 100 = 20. The `seen`
    // table has 65536 entries because block numbers are 16-bit, so every loop in the chain is
    // caught. Block n starts at headerSize + (n − 1) × blockSize.
    const int perBlock = (blockSize - 6) / recordSize;
    QVector<bool> seen(65536, false);
    int block = firstBlock;
    qint64 total = 0;
    while (block != 0) {
        if (seen[block])
            return fail(QStringLiteral("цепочка блоков данных замкнута в кольцо (блок %1)").arg(block));
        seen[block] = true;
        const qint64 at = headerSize + qint64(block - 1) * blockSize;
        uchar link[6];
        if (at + 6 > tableSize || !readAt(table, at, reinterpret_cast<char *>(link), 6))
            return fail(QStringLiteral("файл обрезан: блок данных %1 за концом файла").arg(block));
        // This word is the byte offset of the block's last record, read as a signed number. 300
        // with 100-byte records means 4 records, and a negative value means an empty block.
        const int added = qint16(le16(link + 4));
        int count = 0;
        if (added >= 0) {
            if (added % recordSize != 0 || added / recordSize + 1 > perBlock)
                return fail(QStringLiteral("блок данных %1 повреждён").arg(block));
            count = added / recordSize + 1;
        }
        if (at + 6 + qint64(count) * recordSize > tableSize)
            return fail(QStringLiteral("файл обрезан: блок данных %1 неполон").arg(block));
        // Empty blocks are left out of the list. The `first` indices of the list therefore run
        // from 0 upward without gaps, which readRecord's search relies on.
        if (count > 0) {
            blocks.append(Block{at + 6, int(total), count});
            total += count;
        }
        // The next block's number is in the first two bytes; 0 ends the chain.
        block = le16(link);
    }
    records = int(total);
    return true;
}

// Only one block is kept in memory. After a failed read, current is -1, so the next call reads the
// block again.
bool ParadoxTable::Private::loadBlock(int block)
{
    if (block == current)
        return true;
    const Block &b = blocks[block];
    data.resize(qsizetype(b.count) * recordSize);
    if (!readAt(table, b.pos, data.data(), data.size())) {
        current = -1;
        return fail(QStringLiteral("блок данных не читается (запись %1)").arg(b.first + 1));
    }
    current = block;
    return true;
}

// Resets every piece of state, including the error text and both memory copies.
void ParadoxTable::close()
{
    d->isOpen = false;
    d->table = d->memo = nullptr;
    d->tableCopy.close();
    d->tableCopy.setData(QByteArray());
    d->memoCopy.close();
    d->memoCopy.setData(QByteArray());
    d->fields.clear();
    d->blocks.clear();
    d->records = 0;
    d->current = -1;
    d->data.clear();
    d->memoBlockPos = -1;
    d->memoBlock.clear();
    d->tableName.clear();
    d->version = d->codePage = d->recordSize = d->autoInc = 0;
    d->error.clear();
}

bool ParadoxTable::isOpen() const { return d->isOpen; }
QString ParadoxTable::errorString() const { return d->error; }
int ParadoxTable::fileVersion() const { return d->version; }
int ParadoxTable::codePage() const { return d->codePage; }
QString ParadoxTable::tableName() const { return d->tableName; }
int ParadoxTable::recordCount() const { return d->records; }
int ParadoxTable::fieldCount() const { return int(d->fields.size()); }
const ParadoxTable::Field &ParadoxTable::field(int index) const { return d->fields.at(index); }
int ParadoxTable::nextAutoInc() const { return d->autoInc; }

bool ParadoxTable::readRecord(int index, QVector<QVariant> &values)
{
    if (!d->isOpen)
        return d->fail(QStringLiteral("таблица не открыта"));
    if (index < 0 || index >= d->records)
        return d->fail(QStringLiteral("нет записи %1").arg(index + 1));
    // Reading goes forward mostly: the current block, then the next one.
    int block = d->current;
    // The block already in memory is tried first, then the block after it. Otherwise upper_bound
    // finds the first block that starts after `index`, and the block before it holds the record.
    if (block < 0 || index < d->blocks[block].first || index >= d->blocks[block].first + d->blocks[block].count) {
        if (block >= 0 && block + 1 < d->blocks.size() && index >= d->blocks[block + 1].first
            && index < d->blocks[block + 1].first + d->blocks[block + 1].count) {
            ++block;
        } else {
            const auto it = std::upper_bound(d->blocks.cbegin(), d->blocks.cend(), index,
                                             [](int i, const Private::Block &b) { return i < b.first; });
            block = int(it - d->blocks.cbegin()) - 1;
        }
    }
    if (!d->loadBlock(block))
        return false;
    const auto *rec = reinterpret_cast<const uchar *>(d->data.constData())
                      + qsizetype(index - d->blocks[block].first) * d->recordSize;
    // The loop stops at the first field that cannot be read. `values` is then only partly filled,
    // and the error text says why.
    values.resize(d->fields.size());
    for (int i = 0; i < d->fields.size(); ++i) {
        bool ok = true;
        values[i] = d->value(rec, d->fields[i], index, ok);
        if (!ok)
            return false;
    }
    return true;
}

QVariant ParadoxTable::Private::value(const uchar *rec, const Field &f, int record, bool &ok)
{
    const uchar *p = rec + f.offset;
    switch (f.type) {
    // The text runs to the first zero byte or to the full field width. An empty text reads as
    // null.
    case Alpha: {
        const void *end = std::memchr(p, 0, size_t(f.size));
        const int length = end ? int(static_cast<const uchar *>(end) - p) : f.size;
        if (length == 0)
            return QVariant();
        return ParadoxTable::decodeText(codePage, reinterpret_cast<const char *>(p), length);
    }
    case Date: {
        const quint32 raw = be32(p);
        return raw == 0 ? QVariant() : dateOf(qint32(raw ^ 0x80000000U));
    }
    case Short: {
        const quint16 raw = be16(p);
        return raw == 0 ? QVariant() : QVariant(int(qint16(raw ^ 0x8000U)));
    }
    case Long:
    case AutoInc: return sortableLong(p);
    case Money:
    case Number: return sortableDouble(p);
    // Zero means empty. Otherwise the low seven bits decide, so 0x81 reads as true and 0x80 as
    // false.
    case Logical: return p[0] == 0 ? QVariant() : QVariant((p[0] & 0x7F) != 0);
    case Time: {
        const QVariant ms = sortableLong(p);
        // Milliseconds since midnight. A value outside one day reads as empty.
        if (ms.isNull() || ms.toInt() < 0 || ms.toInt() >= kMsPerDay)
            return QVariant();
        return QTime::fromMSecsSinceStartOfDay(ms.toInt());
    }
    case Timestamp: {
        // Milliseconds from the same day 1 as the dates.
        const QVariant v = sortableDouble(p);
        // Values below one day or above 1e16 read as empty. The milliseconds divided by kMsPerDay
        // give the day, and the remainder gives the time of day.
        if (v.isNull() || v.toDouble() < kMsPerDay || v.toDouble() > 1e16)
            return QVariant();
        const auto ms = qint64(v.toDouble());
        const QVariant day = dateOf(ms / kMsPerDay);
        if (day.isNull())
            return QVariant();
        return QDateTime(day.toDate(), QTime::fromMSecsSinceStartOfDay(int(ms % kMsPerDay)));
    }
    case Bcd: return bcdValue(p, f.decimals);
    case Bytes:
        // A bytes field that is all zeros reads as empty.
        if (std::all_of(p, p + f.size, [](uchar b) { return b == 0; }))
            return QVariant();
        return QByteArray(reinterpret_cast<const char *>(p), f.size);
    case Memo:
    case FormattedMemo:
    case Blob:
    case Ole:
    case Graphic: {
        QByteArray bytes;
        if (!blobBytes(p, f, record, bytes)) {
            ok = false;
            return QVariant();
        }
        if (f.type == Memo || f.type == FormattedMemo) {
            // A plain memo may end in zeros; a formatted one keeps its
            // formatting after the text's terminating zero.
            qsizetype length = bytes.size();
            if (f.type == FormattedMemo) {
                const qsizetype zero = bytes.indexOf('\0');
                if (zero >= 0)
                    length = zero;
            }
            while (length > 0 && bytes[length - 1] == '\0')
                --length;
            if (length == 0)
                return QVariant();
            return ParadoxTable::decodeText(codePage, bytes.constData(), length);
        }
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    }
    return QVariant();
}

// The last 10 bytes of a memo field are its leader: where the memo lies in
// the memo file, its length, and a change count. The bytes before the
// leader hold the memo's beginning, and all of it when it is that short.
bool ParadoxTable::Private::blobBytes(const uchar *p, const Field &f, int record, QByteArray &out)
{
    // The field's bytes before its 10-byte leader hold the memo's start. With a 20-byte field, a
    // memo of up to 10 bytes comes wholly from the record, without the memo file; a 25-byte memo
    // is read from the memo file. A length of 0 leaves `out` empty, which value turns into an
    // empty field.
    const int inRecord = f.size - 10;
    const uchar *leader = p + inRecord;
    const quint32 pointer = le32(leader);
    const quint32 length = le32(leader + 4);
    if (length == 0)
        return true;
    if (length <= quint32(inRecord)) {
        out = QByteArray(reinterpret_cast<const char *>(p), qsizetype(length));
        return true;
    }
    return memoBytes(pointer, length, record, f, out);
}

// In the memo file a long memo has a block of its own (slot byte 0xFF), a
// short one a slot in a shared block: offset in 16-byte units, capacity in
// 16-byte units, change count, length modulo 16.
bool ParadoxTable::Private::memoBytes(quint32 pointer, quint32 length, int record, const Field &f, QByteArray &out)
{
    const QString where = QStringLiteral("запись %1, поле «%2»").arg(record + 1).arg(f.name);
    if (!memo)
        return fail(QStringLiteral("нет файла примечаний (.MB), а он нужен (%1)").arg(where));
    const auto damaged = [&] { return fail(QStringLiteral("файл примечаний повреждён (%1)").arg(where)); };
    // The pointer's low byte is the slot, and the rest is the block's offset in the file. Offsets
    // below kChunk are rejected, so the file's first 4 KB is never read as a memo block.
    const qint64 at = pointer & 0xFFFFFF00U;
    const int slot = int(pointer & 0xFFU);
    if (at < kChunk || at + kSingleHeader > memoSize)
        return damaged();
    if (slot == 0xFF) {
        uchar head[kSingleHeader];
        if (!readAt(memo, at, reinterpret_cast<char *>(head), kSingleHeader) || head[0] != 2)
            return damaged();
        // The room is the block's chunk count times 4096, less its header. The length must fit
        // this room, the header's own length field and the file.
        const qint64 room = qint64(le16(head + 1)) * kChunk - kSingleHeader;
        if (length > le32(head + 3) || qint64(length) > room || at + kSingleHeader + qint64(length) > memoSize)
            return damaged();
        out.resize(qsizetype(length));
        // A failed read sets the damaged-file message, and the function returns false.
        return readAt(memo, at + kSingleHeader, out.data(), out.size()) || damaged();
    }
    if (slot >= kSlots)
        return damaged();
    // One shared block is cached by its position. memoBlockPos is set to -1 before the read, so a
    // failed read never leaves a stale key pointing at wrong contents.
    if (at != memoBlockPos) {
        uchar head[3];
        if (!readAt(memo, at, reinterpret_cast<char *>(head), 3) || head[0] != 3)
            return damaged();
        // The block size is its chunk count, at least 1, times 4096, cut off at the end of the
        // file. It must still hold the whole slot table.
        const qint64 size = std::min<qint64>(qint64(std::max<int>(le16(head + 1), 1)) * kChunk, memoSize - at);
        if (size < kSlotTable + kSlots * kSlotSize)
            return damaged();
        memoBlock.resize(size);
        memoBlockPos = -1;
        if (!readAt(memo, at, memoBlock.data(), size))
            return damaged();
        memoBlockPos = at;
    }
    const auto *entry = reinterpret_cast<const uchar *>(memoBlock.constData()) + kSlotTable + slot * kSlotSize;
    // entry[0] is the data offset and entry[1] the capacity, both in 16-byte units. For example,
    // entry[0] = 21 gives a start of 336, just past the slot table's end at 332.
    const qint64 start = qint64(entry[0]) * 16;
    if (entry[0] == 0 || qint64(length) > qint64(entry[1]) * 16 || start < kSlotTable + kSlots * kSlotSize
        || start + qint64(length) > memoBlock.size())
        return damaged();
    out = memoBlock.mid(start, qsizetype(length));
    return true;
}

// Pure ASCII is taken as Latin-1 without a table lookup. Otherwise code page 866 goes through
// Cp866, and any other code-page number through Cp1251.
QString ParadoxTable::decodeText(int codePage, const char *bytes, qsizetype size)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    if (std::all_of(b, b + size, [](uchar c) { return c < 0x80; }))
        return QString::fromLatin1(bytes, size);
    return codePage == 866 ? Cp866::decode(bytes, size) : Cp1251::decode(QByteArray::fromRawData(bytes, size));
}
