/*
 * Parses a semicolon-separated bank list into BankRow entries. BankCsvReader::read first reads the
 * device up to a size cap with ReadBounded, cuts the bytes at a character 26 and decodes them,
 * then walks the text line by line, passing over the header. It rejects a line when it has too few
 * fields, when its BIC is not nine digits or when its name is empty. Otherwise it builds the bank
 * text from the name, the settlement word and the place, and drops quotes with StripQuotes.
 * Skipped lines are only counted; an error string is set only when the device cannot be read or is
 * too big.
 */
#include "BankCsv.h"

#include "Cp1251.h"

#include <QIODevice>
#include <QStringDecoder>

namespace {
// Every code point up to 0x20 counts, so tab, CR and NUL are trimmed along with spaces.
bool blank(QChar c) { return c.unicode() <= 0x20; }

// The list is Windows-1251; one saved again by a spreadsheet may come in
// UTF-8, which Windows-1251 Russian text practically never is by accident.
QString decodeList(const QByteArray &bytes)
{
    // A leading byte-order mark settles the question: its three bytes are dropped and the rest is
    // taken as UTF-8 without further checks.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    bool ascii = true;
    for (char c : bytes)
        if (uchar(c) >= 0x80) {
            ascii = false;
            break;
        }
    // Only text with bytes of 0x80 or above is tried as UTF-8. A stateless decoder reports any
    // invalid sequence through hasError, and that sends the text to Windows-1251. Pure ASCII goes
    // straight to Cp1251, which reads it the same way.
    if (!ascii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (!utf8.hasError())
            return text;
    }
    return Cp1251::decode(bytes);
}
}

QString ExtractCsvField(const QString &line, int number, QChar separator)
{
    if (number < 1)
        return QString();
    qsizetype start = 0;
    // Steps over number-1 separators. For example, number 3 on "a;b;c;d" moves start past two
    // separators to index 4. A line with fewer separators has no such field.
    for (int n = 1; n < number; ++n) {
        const qsizetype sep = line.indexOf(separator, start);
        if (sep < 0)
            return QString();
        start = sep + 1;
    }
    const qsizetype end = line.indexOf(separator, start);
    // An end of -1 marks the last field, so mid takes the rest of the line.
    QStringView v = QStringView(line).mid(start, end < 0 ? -1 : end - start);
    if (v.startsWith(u'"'))
        v = v.mid(1);
    // The last field of a line keeps a closing quote: no separator ends it.
    if (end >= 0 && v.endsWith(u'"'))
        v.chop(1);
    while (!v.isEmpty() && blank(v.front()))
        v = v.mid(1);
    while (!v.isEmpty() && blank(v.back()))
        v.chop(1);
    return v.toString();
}

QString StripQuotes(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // A quote is dropped and the next character is copied whatever it is. So a doubled quote gives
    // one quote, a"b gives ab, and a quote at the very end disappears.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'"') {
            if (++i < text.size())
                out += text[i];
        } else {
            out += text[i];
        }
    }
    return out;
}

QString SettlementAbbreviation(int code)
{
    static const char16_t *const words[] = {u"г.", u"п.", u"с.", u"пгт", u"ст-ца", u"аул", u"рп"};
    // A type that fails toInt gives 0 and so lands here too; the caller treats the empty result as
    // having no word.
    if (code < 1 || code > 7)
        return QString();
    return QString::fromUtf16(words[code - 1]);
}

int CsvFieldCount(const QString &line, QChar separator) { return int(line.count(separator)) + 1; }

QString BankText(const QString &name, const QString &settlement, const QString &place)
{
    if (settlement.isEmpty())
        return name;
    return name + QLatin1Char(' ') + settlement + QLatin1Char(' ') + place;
}

bool IsBik(const QString &text)
{
    if (text.size() != 9)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QByteArray ReadBounded(QIODevice *device, qint64 limit, bool *tooBig)
{
    *tooBig = false;
    QByteArray out;
    // For a device with a known size, the remaining bytes are checked up front, so an oversized
    // file is refused without reading it. Sequential devices are checked as the chunks arrive.
    if (!device->isSequential() && device->size() - device->pos() > limit) {
        *tooBig = true;
        return out;
    }
    char buf[64 * 1024];
    for (;;) {
        const qint64 n = device->read(buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, qsizetype(n));
        // Going over the limit discards everything read so far, so a caller never gets part of a
        // list.
        if (out.size() > limit) {
            *tooBig = true;
            out.clear();
            break;
        }
    }
    return out;
}

bool BankCsvReader::read(QIODevice *device)
{
    // Reset first so that a failed read leaves no rows from an earlier call.
    m_rows.clear();
    m_skipped = 0;
    m_error.clear();
    if (!device || !device->isReadable()) {
        m_error = QStringLiteral("Файл списка банков не открыт для чтения.");
        return false;
    }
    bool tooBig = false;
    QByteArray bytes = ReadBounded(device, kMaxBytes, &tooBig);
    if (tooBig) {
        m_error = QStringLiteral("Список банков больше %1 МБ: это не список банков.").arg(kMaxBytes / (1024 * 1024));
        return false;
    }
    // A character 26 is the old end-of-file mark: nothing after it counts.
    const qsizetype eof = bytes.indexOf('\x1a');
    if (eof >= 0)
        bytes.truncate(eof);
    const QString text = decodeList(bytes);

    qsizetype pos = 0;
    bool header = true;
    // A CR directly followed by an LF is consumed as one ending. A lone CR or LF ends a line too,
    // while LF then CR yields an empty line between them, which is counted as skipped.
    while (pos < text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QString line = text.mid(pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == u'\r')
            ++pos;
        if (pos < text.size() && text[pos] == u'\n')
            ++pos;
        // The first line, whatever it holds, is neither parsed nor counted as skipped.
        if (header) {
            header = false;
            continue;
        }
        // A line needs at least 23 separators to reach the account field, which is field 24.
        if (CsvFieldCount(line) < kAccountField) {
            ++m_skipped; // empty, cut short or not a list line at all
            continue;
        }
        BankRow row;
        row.bik = ExtractCsvField(line, kBikField);
        const QString name = ExtractCsvField(line, kNameField);
        if (!IsBik(row.bik) || name.isEmpty()) {
            ++m_skipped;
            continue;
        }
        row.cbill = ExtractCsvField(line, kAccountField);
        const QString type = ExtractCsvField(line, kTypeField);
        const QString place = ExtractCsvField(line, kPlaceField);
        // Example: name Банк, place Москва and type 1 give "Банк г. Москва"; type 9 gives "Банк
        // Москва"; no type gives "Банк".
        if (type.isEmpty()) {
            row.bank = StripQuotes(name);
        } else {
            bool ok = false;
            const QString word = SettlementAbbreviation(type.toInt(&ok));
            // A code without a word of its own keeps the place after one blank.
            row.bank = word.isEmpty() ? StripQuotes(name + QLatin1Char(' ') + place)
                                      : StripQuotes(BankText(name, word, place));
        }
        if (row.bank.trimmed().isEmpty()) {
            ++m_skipped; // a name of quotes only
            continue;
        }
        m_rows.append(row);
    }
    // The result is true even when every line was skipped; rows() and skipped() tell the caller
    // what came of it.
    return true;
}
