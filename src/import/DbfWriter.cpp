/*
 * Builds a dBASE table in memory and can save it to a file. The constructor fixes the field list
 * and the language-driver byte. Each added record is encoded, padded to its fields' lengths and
 * kept as bytes. bytes() then lays out the 32-byte header, one 32-byte descriptor per field, the
 * header terminator, the records and the end-of-file mark. write() saves exactly what bytes()
 * returns.
 */
#include "DbfWriter.h"

#include "Cp1251.h"
#include "DbfReader.h"

#include <QFile>
#include <QtEndian>

namespace {
// Maps Cyrillic to code page 866: А…п go to 0x80…0xAF and р…я to 0xE0…0xEF, so 'Б' (U+0411)
// becomes 0x81. Ё, ё and № get their single bytes, ASCII passes through unchanged, and any other
// character becomes '?'.
QByteArray encode866(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            out.append(char(u));
        else if (u >= 0x0410 && u <= 0x043F)
            out.append(char(0x80 + (u - 0x0410)));
        else if (u >= 0x0440 && u <= 0x044F)
            out.append(char(0xE0 + (u - 0x0440)));
        else if (u == 0x0401)
            out.append(char(0xF0));
        else if (u == 0x0451)
            out.append(char(0xF1));
        else if (u == 0x2116)
            out.append(char(0xFC));
        else
            out.append('?');
    }
    return out;
}
}

DbfWriter::DbfWriter(QVector<Field> fields, quint8 languageDriver, quint8 version)
    : m_fields(std::move(fields)), m_languageDriver(languageDriver), m_version(version)
{
}

void DbfWriter::addRecord(const QStringList &values, bool deleted)
{
    QVector<QByteArray> raw;
    for (const QString &v : values)
        raw << (DbfReader::codePageOf(m_languageDriver) == 1251 ? Cp1251::encode(v) : encode866(v));
    addRawRecord(raw, deleted);
}

void DbfWriter::addRawRecord(const QVector<QByteArray> &values, bool deleted)
{
    // The first byte of each record is its deletion flag, '*' for deleted and a space otherwise,
    // which is why the record length starts at 1.
    QByteArray rec(1, deleted ? '*' : ' ');
    for (int i = 0; i < m_fields.size(); ++i) {
        // A missing value reads as empty and so becomes all spaces, and values beyond the field
        // count are dropped. The truncate flag cuts a longer value to the field length, so every
        // record has exactly the record length.
        QByteArray b = values.value(i);
        // Numeric fields are right-aligned and all others left-aligned: "42" in an N field of
        // length 5 becomes "   42".
        if (m_fields[i].type == 'N')
            b = b.rightJustified(m_fields[i].length, ' ', true);
        else
            b = b.leftJustified(m_fields[i].length, ' ', true);
        rec += b;
    }
    m_records.append(rec);
}

QByteArray DbfWriter::bytes() const
{
    int recordLength = 1;
    for (const Field &f : m_fields)
        recordLength += f.length;
    // The fixed header, one descriptor per field and the 0x0D terminator: with 8 fields this gives
    // 32 + 256 + 1 = 289.
    const int headerLength = 32 + 32 * int(m_fields.size()) + 1;
    QByteArray out(32, '\0');
    auto *h = reinterpret_cast<uchar *>(out.data());
    h[0] = m_version;
    // Bytes 1 to 3 hold the last-update stamp (year after 1900, month, day). They are constants,
    // so equal input always gives equal bytes.
    h[1] = 124; // 2024
    h[2] = 3;
    h[3] = 31;
    // The record count goes in bytes 4–7 and the header and record lengths in bytes 8–11, all
    // little-endian as the format requires.
    qToLittleEndian<quint32>(quint32(m_records.size()), h + 4);
    qToLittleEndian<quint16>(quint16(headerLength), h + 8);
    qToLittleEndian<quint16>(quint16(recordLength), h + 10);
    h[29] = m_languageDriver;
    for (const Field &f : m_fields) {
        QByteArray d(32, '\0');
        // Names are cut to 10 bytes, so byte 10 of each descriptor stays zero and ends the name.
        const QByteArray name = f.name.toLatin1().left(10);
        d.replace(0, name.size(), name);
        d[11] = f.type;
        d[16] = char(f.length & 0xFF);
        // For C fields, the high byte of a length over 255 goes where other types keep their
        // decimal count, which is always 0 here.
        d[17] = f.type == 'C' ? char(f.length >> 8) : '\0';
        out += d;
    }
    out += '\r';
    for (const QByteArray &r : m_records)
        out += r;
    out += '\x1A';
    return out;
}

bool DbfWriter::write(const QString &path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The result is true only when the write reported no error and the flush succeeded. The file
    // closes when f leaves scope.
    return f.write(bytes()) >= 0 && f.flush();
}
