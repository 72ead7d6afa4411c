/*
 * Reads dBASE and FoxPro tables as rows of text. open parses the 32-byte header and the field
 * descriptors from the table device and leaves it positioned at the first record; next then reads
 * one record at a time, skips those flagged deleted and decodes the selected fields into m_values.
 * Text goes through code page 1251 or 866, chosen from the header's language driver byte, and memo
 * fields are fetched from a second, random-access device whose block size is read once and kept
 * until close. Every failure goes through fail, which records the message and makes next return
 * false from then on.
 */
#include "DbfReader.h"

#include "Cp1251.h"
#include "Cp866.h"

#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace {

const QString kNotDbf = QStringLiteral("Файл не является таблицей dBASE.");
const QString kDamaged = QStringLiteral("Таблица dBASE повреждена: %1.");
const QString kNoField = QStringLiteral("В таблице dBASE нет поля %1.");
const QString kNoMemo = QStringLiteral("Поле %1 хранит текст в файле примечаний (.dbt или .fpt), "
                                       "а он не найден рядом с таблицей dBASE.");
const QString kMemoDamaged = QStringLiteral("Файл примечаний таблицы dBASE повреждён (поле %1, запись %2).");

// A memo longer than this is no name or bank detail; it is not read.
constexpr qint64 kMaxMemo = 1024 * 1024;

enum class MemoKind { None, Dbase3, Dbase4, Fox };

// Memo layout by version byte; a version with no kind here makes any nonzero memo reference fail
// as a missing memo file.
MemoKind memoKind(quint8 version)
{
    switch (version) {
    case 0x83: return MemoKind::Dbase3;
    case 0x8B:
    case 0x8E:
    case 0xCB: return MemoKind::Dbase4;
    case 0xF5:
    case 0xFB:
    case 0x30:
    case 0x31:
    case 0x32: return MemoKind::Fox;
    default: return MemoKind::None;
    }
}

// Versions outside this list are refused as no dBASE table before any other header field is
// trusted.
bool knownVersion(quint8 v)
{
    switch (v) {
    case 0x02: // FoxBASE
    case 0x03: // dBASE III / IV without memo
    case 0x43:
    case 0x63:
    case 0x83: // dBASE III with memo
    case 0x8B: // dBASE IV with memo
    case 0x8E:
    case 0xCB:
    case 0xF5: // FoxPro with memo
    case 0xFB:
    case 0x30: // Visual FoxPro
    case 0x31:
    case 0x32: return true;
    default: return false;
    }
}

QString trimmedRight(const QString &s)
{
    // Strips trailing spaces and NUL bytes only; leading blanks of a text field are kept.
    qsizetype n = s.size();
    while (n > 0 && (s[n - 1] == QLatin1Char(' ') || s[n - 1].unicode() == 0))
        --n;
    return s.left(n);
}

QString fixed4(qint64 scaled)
{
    // A currency value kept as an integer of ten-thousandths.
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic keeps even the most negative value in range.
    const quint64 a = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    // Example: 123450 gives "12.3450", trimmed to "12.345"; -50000 gives "5.0000", then "5." and
    // "5", returned as "-5".
    QString s = QString::number(a / 10000) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
    // The point always has four digits after it, so trimming stops at the point and never touches
    // zeros of the whole part.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return negative ? QLatin1Char('-') + s : s;
}

} // namespace

int DbfReader::codePageOf(quint8 languageDriver)
{
    // Codes not listed here, zero included, fall to 866.
    switch (languageDriver) {
    // Windows pages: a Russian table of them is 1251 ("ANSI" included).
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
    case 0x7D:
    case 0x7E:
    case 0xC8:
    case 0xC9:
    case 0xCA:
    case 0xCB:
    case 0xCC: return 1251;
    default: return 866; // DOS pages and unmarked tables
    }
}

// Returns false so that callers can end with a single return of fail.
bool DbfReader::fail(const QString &message)
{
    m_error = message;
    return false;
}

// Loops because a device may return fewer bytes than asked; a zero or negative read means the data
// ended or failed, and callers treat that as a truncated file.
bool DbfReader::readExactly(QIODevice *device, char *to, qint64 size)
{
    qint64 got = 0;
    while (got < size) {
        const qint64 n = device->read(to + got, size - got);
        if (n <= 0)
            return false;
        got += n;
    }
    return true;
}

bool DbfReader::open(QIODevice *table, QIODevice *memo)
{
    close();
    // Accepts a device that is already open or opens it read-only.
    if (!table || (!table->isOpen() && !table->open(QIODevice::ReadOnly)) || !table->isReadable())
        return fail(QStringLiteral("Таблицу dBASE не удалось открыть для чтения."));
    unsigned char head[32];
    if (!readExactly(table, reinterpret_cast<char *>(head), 32))
        return fail(kNotDbf);
    m_version = head[0];
    if (!knownVersion(m_version))
        return fail(kNotDbf);
    // The header fields are little-endian: record count at offset 4, header length at 8, record
    // length at 10 and language driver at 29.
    const quint32 count = qFromLittleEndian<quint32>(head + 4);
    m_headerLength = qFromLittleEndian<quint16>(head + 8);
    m_recordLength = qFromLittleEndian<quint16>(head + 10);
    m_languageDriver = head[29];
    m_codePage = codePageOf(m_languageDriver);
    // The header must hold at least one 32-byte descriptor and a terminator byte, a record at
    // least its deletion flag and one byte, and the count must fit an int.
    const int month = head[2], day = head[3];
    // The date of the last change is a quick sign of some other file.
    if (month > 12 || day > 31 || m_headerLength < 32 + 32 + 1 || m_recordLength < 2 || count > 0x7FFFFFFFu)
        return fail(kNotDbf);
    m_recordCount = int(count);

    // Reading exactly the rest of the header leaves the table positioned at the first record,
    // which next relies on.
    QByteArray desc(m_headerLength - 32, Qt::Uninitialized);
    if (!readExactly(table, desc.data(), desc.size()))
        return fail(kDamaged.arg(QStringLiteral("файл обрывается в заголовке")));
    // Offsets start at 1 because byte 0 of each record is the deletion flag tested in next.
    int offset = 1;
    // Descriptors are 32 bytes each and end at a CR byte or at the end of the header, whichever
    // comes first.
    for (qsizetype at = 0; at + 32 <= desc.size() && desc[at] != '\r'; at += 32) {
        const auto *d = reinterpret_cast<const unsigned char *>(desc.constData() + at);
        Field f;
        int nameLength = 0;
        // A name takes up to 11 bytes and stops at the first NUL.
        while (nameLength < 11 && d[nameLength] != 0)
            ++nameLength;
        f.name = QString::fromLatin1(reinterpret_cast<const char *>(d), nameLength).trimmed();
        // Lower-case type letters are folded to upper case, so the switch in decodeField sees one
        // form.
        f.type = char(d[11] >= 'a' && d[11] <= 'z' ? d[11] - 'a' + 'A' : d[11]);
        f.length = d[16];
        f.decimals = d[17];
        if (f.type == 'C') { // long texts keep the high byte of their length there
            // Example: a length byte of 44 with 1 in the decimals byte gives 300 characters.
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        // Empty names, control-character types and zero lengths mark the file as no table.
        if (f.name.isEmpty() || f.type < ' ' || f.length == 0)
            return fail(kNotDbf);
        f.offset = offset;
        offset += f.length;
        // The fields laid end to end must fit the record; a record longer than its fields is
        // accepted.
        if (offset > m_recordLength)
            return fail(kDamaged.arg(QStringLiteral("описание полей не сходится с длиной записи")));
        m_fields.append(f);
    }
    if (m_fields.isEmpty())
        return fail(kNotDbf);
    if (!table->isSequential()) {
        // Checked only on random-access devices; a sequential one is caught later, when next
        // reaches the end of the data.
        const qint64 need = qint64(m_recordLength) * m_recordCount;
        if (table->size() - table->pos() < need)
            return fail(kDamaged.arg(QStringLiteral("файл короче, чем указано в его заголовке (записей: %1)").arg(m_recordCount)));
    }
    m_table = table;
    m_memo = memo;
    // m_record is reused, each record being read over the last.
    m_record.resize(m_recordLength);
    m_selected.clear();
    // Until selectFields is called, every field is selected in table order.
    for (int i = 0; i < m_fields.size(); ++i)
        m_selected.append(i);
    return true;
}

void DbfReader::close()
{
    // The devices are only forgotten here, neither closed nor deleted; resetting m_memoBlock makes
    // the next table read its own block size.
    m_table = nullptr;
    m_memo = nullptr;
    m_error.clear();
    m_fields.clear();
    m_selected.clear();
    m_values.clear();
    m_recordCount = 0;
    m_read = 0;
    m_deleted = 0;
    m_memoBlock = 0;
}

int DbfReader::indexOf(const QString &name) const
{
    // Names compare without case, and the first of two equal names wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}


bool DbfReader::selectFields(const QStringList &names)
{
    // Built apart and assigned only when every name exists, so a missing name keeps the previous
    // selection while the error it sets stops next; names may repeat, and their order sets the
    // order of m_values.
    QVector<int> chosen;
    for (const QString &n : names) {
        const int i = indexOf(n);
        if (i < 0)
            return fail(kNoField.arg(n));
        chosen.append(i);
    }
    m_selected = chosen;
    return true;
}

QString DbfReader::decodeText(const char *bytes, qsizetype size) const
{
    return m_codePage == 1251 ? Cp1251::decode(QByteArray::fromRawData(bytes, size)) : Cp866::decode(bytes, size);
}

bool DbfReader::next()
{
    // An earlier error, from open, selectFields or a damaged record, blocks reading until the next
    // open.
    if (!m_table || !m_error.isEmpty())
        return false;
    // At the end of the table this returns false with no error, so callers tell the end from a
    // failure by the error string.
    while (m_read < m_recordCount) {
        if (!readExactly(m_table, m_record.data(), m_recordLength))
            return fail(kDamaged.arg(QStringLiteral("файл обрывается на записи %1 из %2").arg(m_read + 1).arg(m_recordCount)));
        // m_read counts physical records, deleted ones included, and gives the record number in
        // memo messages.
        ++m_read;
        if (m_record[0] == '*') {
            ++m_deleted;
            continue;
        }
        // m_values holds one string per selected field in selection order and is overwritten by
        // each record.
        m_values.resize(m_selected.size());
        for (int k = 0; k < m_selected.size(); ++k) {
            const Field &f = m_fields[m_selected[k]];
            // A field that fails stops reading with the record half decoded.
            if (!decodeField(f, m_record.constData() + f.offset, &m_values[k]))
                return false;
        }
        return true;
    }
    return false;
}

bool DbfReader::decodeField(const Field &f, const char *raw, QString *out)
{
    const auto *u = reinterpret_cast<const unsigned char *>(raw);
    switch (f.type) {
    // Text is decoded in the table's code page and loses only its trailing padding.
    case 'C':
        *out = trimmedRight(decodeText(raw, f.length));
        return true;
    case 'D': {
        // Dates are stored as eight ASCII digits in year, month, day order; valid ones become
        // day.month.year text, others pass through trimmed, so a blank date yields an empty
        // string.
        const QString s = QString::fromLatin1(raw, f.length).trimmed();
        const QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
        *out = d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : s;
        return true;
    }
    case 'L': {
        // Any byte but the listed letters, such as a space or '?', yields an empty string.
        const char c = raw[0];
        *out = (c == 'T' || c == 't' || c == 'Y' || c == 'y') ? QStringLiteral("True")
               : (c == 'F' || c == 'f' || c == 'N' || c == 'n') ? QStringLiteral("False")
                                                                 : QString();
        return true;
    }
    case 'M':
        return readMemo(f, raw, out);
    // Only a four-byte field is decoded, as a little-endian signed integer; other lengths give
    // empty text.
    case 'I':
        *out = f.length == 4 ? QString::number(qFromLittleEndian<qint32>(u)) : QString();
        return true;
    // Currency is a little-endian 64-bit count of ten-thousandths, formatted by fixed4.
    case 'Y':
        *out = f.length == 8 ? fixed4(qFromLittleEndian<qint64>(u)) : QString();
        return true;
    case 'B':
        if (f.length == 8) { // a double; in dBASE IV 'B' is a binary memo, not text
            double v;
            // The eight bytes are copied as they stand into a double and printed with 15
            // significant digits.
            std::memcpy(&v, raw, 8);
            *out = QString::number(v, 'g', 15);
        } else {
            out->clear();
        }
        return true;
    case 'T':
        if (f.length == 8) {
            // A day number taken as a Julian day, then milliseconds after midnight; a zero or
            // invalid day, or milliseconds outside one day, give empty text.
            const qint32 day = qFromLittleEndian<qint32>(u), ms = qFromLittleEndian<qint32>(u + 4);
            const QDate d = day > 0 ? QDate::fromJulianDay(day) : QDate();
            *out = d.isValid() && ms >= 0 && ms < 86400000
                       ? QDateTime(d, QTime(0, 0).addMSecs(ms)).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                       : QString();
        } else {
            out->clear();
        }
        return true;
    case 'G':
    case 'P':
    case '0': // pictures, OLE objects, the null-flags column: no text
        out->clear();
        return true;
    // Numbers keep their text form, with padding trimmed from both ends.
    default: // numbers (N, F) and anything else, with their padding
        *out = decodeText(raw, f.length).trimmed();
        return true;
    }
}

bool DbfReader::readMemo(const Field &f, const char *raw, QString *out)
{
    out->clear();
    qint64 block = 0;
    if (f.length == 4) { // Visual FoxPro: a binary block number
        block = qFromLittleEndian<quint32>(reinterpret_cast<const unsigned char *>(raw));
    } else {
        // Other lengths hold the block number as ASCII digits; a blank field means no memo.
        const QString digits = QString::fromLatin1(raw, f.length).trimmed();
        if (digits.isEmpty())
            return true;
        bool ok = false;
        block = digits.toLongLong(&ok);
        // The upper bound keeps the later multiplication by the block size within range.
        if (!ok || block < 0 || block > (qint64(1) << 40))
            return fail(kMemoDamaged.arg(f.name).arg(m_read));
    }
    if (block == 0)
        return true; // no text
    const MemoKind kind = memoKind(m_version);
    if (!m_memo || kind == MemoKind::None)
        return fail(kNoMemo.arg(f.name));
    // Reading by block needs seek, so a sequential memo device is refused.
    if (m_memo->isSequential() || (!m_memo->isOpen() && !m_memo->open(QIODevice::ReadOnly)))
        return fail(kMemoDamaged.arg(f.name).arg(m_read));
    const auto damaged = [&] { return fail(kMemoDamaged.arg(f.name).arg(m_read)); };
    // The block size is read from the memo header on first use only. Fox headers keep it
    // big-endian at offset 6, dBASE IV little-endian at offset 20; dBASE III and a zero value fall
    // back to 512.
    if (m_memoBlock == 0) {
        unsigned char head[22];
        if (!m_memo->seek(0) || !readExactly(m_memo, reinterpret_cast<char *>(head), sizeof head))
            return damaged();
        if (kind == MemoKind::Fox)
            m_memoBlock = qFromBigEndian<quint16>(head + 6);
        else if (kind == MemoKind::Dbase4)
            m_memoBlock = qFromLittleEndian<quint16>(head + 20);
        if (m_memoBlock <= 0)
            m_memoBlock = 512;
    }
    // Example: block 3 with 512-byte blocks starts at byte 1536. The division check catches a
    // product that overflowed, and a start at or past the end counts as damage.
    const qint64 at = block * m_memoBlock;
    if (at / m_memoBlock != block || at >= m_memo->size() || !m_memo->seek(at))
        return damaged();
    const qint64 left = m_memo->size() - at;
    QByteArray text;
    if (kind == MemoKind::Dbase3) {
        // Ends at the end-of-file mark.
        const QByteArray bytes = m_memo->read(qMin(left, kMaxMemo));
        // Reads at most kMaxMemo bytes and cuts at the first 0x1A byte; without one, the whole
        // read is the text.
        const qsizetype end = bytes.indexOf('\x1A');
        text = end < 0 ? bytes : bytes.left(end);
    } else {
        // The other memo kinds begin each entry with an 8-byte header whose bytes 4 to 7 hold the
        // length.
        unsigned char head[8];
        if (!readExactly(m_memo, reinterpret_cast<char *>(head), 8))
            return damaged();
        qint64 length;
        if (kind == MemoKind::Fox) {
            length = qFromBigEndian<quint32>(head + 4);
        } else {
            // A dBASE IV entry must start with the four marker bytes checked here.
            if (head[0] != 0xFF || head[1] != 0xFF || head[2] != 0x08 || head[3] != 0x00)
                return damaged();
            // Example: a stored count of 20 gives 12 bytes of text.
            length = qint64(qFromLittleEndian<quint32>(head + 4)) - 8; // the count includes these 8 bytes
        }
        // The length must fit in the file after the 8-byte header and stay within kMaxMemo; a
        // longer memo fails rather than being cut.
        if (length < 0 || length > left - 8 || length > kMaxMemo)
            return damaged();
        text.resize(length);
        if (!readExactly(m_memo, text.data(), length))
            return damaged();
    }
    *out = decodeText(text.constData(), text.size());
    return true;
}
