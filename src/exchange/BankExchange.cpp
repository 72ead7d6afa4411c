/*
 * Reads and writes the 1CClientBankExchange text format: a first line, header key=value lines,
 * document and account sections between their start and end markers, and a closing КонецФайла. The
 * reader loads at most kMaxSize bytes and drops a UTF-8 BOM. It ranks Windows-1251, UTF-8 and
 * CP866 by how many format words appear in each decoding of the first 64 KB, and keeps the first
 * encoding under which the whole text parses. Parsing is a line state machine that fills the
 * header list and each section's key list in file order, keeping repeated keys. The writer emits
 * CRLF lines in Windows-1251, and the BankExchange helpers convert dates, amounts in kopecks and
 * numbers to and from the file's text.
 */
#include "BankExchange.h"

#include "Cp1251.h"
#include "Cp866.h"

#include <QBuffer>
#include <QHash>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString kFirstLine = QStringLiteral("1CClientBankExchange");
const QString kEndOfFile = QStringLiteral("КонецФайла");
const QString kDocumentStart = QStringLiteral("СекцияДокумент");
const QString kDocumentEnd = QStringLiteral("КонецДокумента");
const QString kAccountStart = QStringLiteral("СекцияРасчСчет");
const QString kAccountEnd = QStringLiteral("КонецРасчСчет");

// The key of a line ("Номер=12" → "Номер"); the whole line when it has no "=".
QStringView keyOf(QStringView line, QStringView *value)
{
    // Only the first '=' splits, so "А=Б=В" gives key "А" and value "Б=В"; the key is trimmed but
    // the value is not. A line without '=' gets a null value, which parse uses to skip that line.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) {
        *value = QStringView();
        return line.trimmed();
    }
    *value = line.mid(eq + 1);
    return line.left(eq).trimmed();
}

QString native(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

} // namespace

// ---- ExchangeSection ----------------------------------------------------------

QString ExchangeSection::value(QStringView key) const
{
    // Returns the first match only; a missing key and an empty value both give an empty string,
    // which contains tells apart.
    for (const auto &[k, v] : values)
        if (k == key)
            return v;
    return QString();
}

bool ExchangeSection::contains(QStringView key) const
{
    for (const auto &kv : values)
        if (kv.first == key)
            return true;
    return false;
}

// ---- BankExchangeReader -------------------------------------------------------

bool BankExchangeReader::fail(const QString &message)
{
    // Clearing first means a failed read leaves no partial header or sections behind; the false
    // return lets callers write `return fail(...)`.
    clear();
    m_error = message;
    return false;
}

void BankExchangeReader::clear()
{
    m_error.clear();
    m_header.clear();
    m_accounts.clear();
    m_documents.clear();
}

QString BankExchangeReader::headerValue(QStringView key) const
{
    // The first value of a repeated header key; headerValues gives every value in file order, for
    // keys such as РасчСчет.
    for (const auto &[k, v] : m_header)
        if (k == key)
            return v;
    return QString();
}

QStringList BankExchangeReader::headerValues(QStringView key) const
{
    QStringList out;
    for (const auto &[k, v] : m_header)
        if (k == key)
            out << v;
    return out;
}

QVector<BankExchangeReader::Encoding> BankExchangeReader::likelyEncodings(const QByteArray &bytes)
{
    // The header and the first documents are enough to tell.
    const QByteArray head = bytes.left(64 * 1024);
    static const QString words[] = {QStringLiteral("ВерсияФормата"), QStringLiteral("Кодировка"), kDocumentStart,
                                    kDocumentEnd, kAccountStart, kEndOfFile, QStringLiteral("Отправитель"),
                                    QStringLiteral("Номер="), QStringLiteral("Сумма=")};
    // Each code page is scored by the number of format words found in its decoding, stored negated
    // so that the ascending sort puts the highest count first. stable_sort keeps the order 1251,
    // UTF-8, 866 on ties. For example, 40 hits under 1251 and 0 under the others gives 1251,
    // UTF-8, 866.
    QVector<std::pair<qsizetype, Encoding>> scored;
    for (Encoding e : {Windows1251, Utf8, Dos866}) {
        const QString text = decode(head, e);
        qsizetype n = 0;
        for (const QString &w : words)
            n += text.count(w);
        scored.append({-n, e});
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QVector<Encoding> out;
    for (const auto &[score, e] : scored)
        out << e;
    return out;
}

QString BankExchangeReader::decode(const QByteArray &bytes, Encoding encoding)
{
    switch (encoding) {
    case Utf8: {
        // A stateless decoder carries nothing over from an earlier call, so each decode of the
        // same bytes starts fresh.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return decoder.decode(bytes);
    }
    case Dos866: return Cp866::decode(bytes);
    // Windows1251 leaves the switch and decodes through Cp1251 below.
    case Windows1251: break;
    }
    return Cp1251::decode(bytes);
}

bool BankExchangeReader::read(QIODevice *device)
{
    clear();
    // A device that is not open yet is opened read-only here; one already open is read from its
    // current position.
    if (!device || (!device->isOpen() && !device->open(QIODevice::ReadOnly)))
        return fail(QStringLiteral("Файл не открывается для чтения."));
    // A random-access device is checked against the limit before reading; a sequential one is
    // checked chunk by chunk below.
    if (!device->isSequential() && device->size() - device->pos() > kMaxSize)
        return fail(QStringLiteral("Файл слишком велик для файла обмена с банком (больше 256 МБ)."));
    QByteArray bytes;
    char chunk[64 * 1024];
    for (;;) {
        // read returns -1 on an error and 0 at the end of the data.
        const qint64 n = device->read(chunk, sizeof chunk);
        if (n < 0)
            return fail(QStringLiteral("Файл не читается: ошибка чтения с диска или из сети."));
        if (n == 0)
            break;
        if (bytes.size() + n > kMaxSize)
            return fail(QStringLiteral("Файл слишком велик для файла обмена с банком (больше 256 МБ)."));
        bytes.append(chunk, n);
    }
    return read(bytes);
}

bool BankExchangeReader::read(const QByteArray &input)
{
    clear();
    QByteArray bytes = input;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Whitespace-only content counts as empty.
    if (bytes.trimmed().isEmpty())
        return fail(QStringLiteral("Файл пуст."));
    // The likeliest code page first; words of the format spelled in another
    // page inside the values cannot mislead it, because only a page under
    // which the whole file reads is taken.
    QString firstError;
    // Each parse clears what the previous attempt left. When every encoding fails, the error from
    // the likeliest one is reported, not the last one's.
    for (const Encoding e : likelyEncodings(bytes)) {
        if (parse(decode(bytes, e))) {
            m_encoding = e;
            return true;
        }
        if (firstError.isEmpty())
            firstError = m_error;
    }
    return fail(firstError);
}

bool BankExchangeReader::parse(const QString &text)
{
    clear();
    enum class In { Start, Header, Document, Account, End };
    In where = In::Start;
    // Every document repeats the same few dozen keys: one shared string each.
    QHash<QStringView, QString> keys;
    // Looking up by view allocates nothing for a key already seen; the QString returned shares the
    // stored text through implicit sharing.
    const auto keyText = [&keys](QStringView key) {
        auto it = keys.constFind(key);
        if (it == keys.constEnd()) {
            const QString k = key.toString();
            it = keys.insert(QStringView(k), k); // the view looks into the stored copy
        }
        return it.value();
    };
    ExchangeSection section;
    int lineNo = 0;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && where != In::End) {
        // Lines end with CR LF, LF or a lone CR.
        qsizetype end = pos;
        while (end < size && text[end] != QLatin1Char('\n') && text[end] != QLatin1Char('\r'))
            ++end;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        pos = end;
        // CR and LF are consumed together, so "A\r\nB" gives the lines "A" and "B", and so does
        // "A\rB".
        if (pos < size && text[pos] == QLatin1Char('\r'))
            ++pos;
        if (pos < size && text[pos] == QLatin1Char('\n'))
            ++pos;
        ++lineNo;
        // A NUL character anywhere in a line rejects the whole text under this encoding, and the
        // next candidate is tried.
        if (line.contains(QChar(0)))
            return fail(QStringLiteral("Строка %1 содержит двоичные данные: это не текстовый файл обмена с банком.").arg(lineNo));
        const QStringView trimmed = line.trimmed();
        // Blank lines before the first line are allowed; the first non-blank line, once trimmed,
        // must be exactly the format's first line.
        if (where == In::Start) {
            if (trimmed.isEmpty())
                continue;
            if (trimmed != kFirstLine)
                return fail(QStringLiteral("Это не файл обмена с банком: он должен начинаться строкой «1CClientBankExchange»."));
            where = In::Header;
            continue;
        }
        if (trimmed.isEmpty())
            continue;
        QStringView value;
        const QStringView key = keyOf(line, &value);
        if (key == kEndOfFile) {
            if (where == In::Document || where == In::Account)
                return fail(QStringLiteral("Строка %1: файл кончается внутри секции, начатой в строке %2. Файл повреждён.")
                                .arg(lineNo).arg(section.line));
            where = In::End;
            break;
        }
        // Sections do not nest. The value after СекцияДокумент is kept as the document type; the
        // value after СекцияРасчСчет is discarded.
        if (key == kDocumentStart || key == kAccountStart) {
            if (where == In::Document || where == In::Account)
                return fail(QStringLiteral("Строка %1: новая секция начинается раньше, чем закончилась секция из строки %2. "
                                           "Файл повреждён.")
                                .arg(lineNo).arg(section.line));
            section = ExchangeSection();
            section.line = lineNo;
            if (key == kDocumentStart) {
                section.type = value.trimmed().toString();
                where = In::Document;
            } else {
                where = In::Account;
            }
            continue;
        }
        if (key == kDocumentEnd || key == kAccountEnd) {
            // The end marker must match the open section's kind; КонецДокумента inside an account
            // section fails just as it does with no section open.
            const In wanted = key == kDocumentEnd ? In::Document : In::Account;
            if (where != wanted)
                return fail(QStringLiteral("Строка %1: «%2» без начала секции. Файл повреждён.").arg(lineNo).arg(key.toString()));
            (where == In::Document ? m_documents : m_accounts).append(std::move(section));
            section = ExchangeSection();
            where = In::Header;
            continue;
        }
        // A line with no '=' that is not a marker is ignored in every state.
        if (value.isNull())
            continue; // neither a key nor a border: not ours to understand
        if (where == In::Header)
            m_header.append({keyText(key), value.trimmed().toString()});
        else
            section.add(keyText(key), value.trimmed().toString());
    }
    if (where != In::End) {
        // Only reachable when the text held nothing but blank lines.
        if (where == In::Start)
            return fail(QStringLiteral("Это не файл обмена с банком: он должен начинаться строкой «1CClientBankExchange»."));
        return fail(QStringLiteral("Файл обмена оборван: нет последней строки «КонецФайла». Возможно, файл записан или "
                                   "скопирован не полностью."));
    }
    return true;
}

// ---- BankExchangeWriter -------------------------------------------------------

QByteArray BankExchangeWriter::toBytes(const ExchangeHeader &h, const QVector<ExchangeSection> &documents)
{
    QString text;
    text.reserve(256 + documents.size() * 1200);
    // Every value goes through oneLine, so a value holding a line break cannot split into a second
    // line that would be read back as another key.
    const auto line = [&text](const QString &key, const QString &value) {
        text += key;
        text += QLatin1Char('=');
        text += BankExchange::oneLine(value);
        text += QLatin1String("\r\n");
    };
    text += kFirstLine + QLatin1String("\r\n");
    line(QStringLiteral("ВерсияФормата"), h.version);
    // Always "Windows", matching the Cp1251 encoding of the whole text at the end.
    line(QStringLiteral("Кодировка"), QStringLiteral("Windows"));
    line(QStringLiteral("Отправитель"), h.sender);
    line(QStringLiteral("Получатель"), h.receiver);
    line(QStringLiteral("ДатаСоздания"), h.created.date().toString(QStringLiteral("dd.MM.yyyy")));
    line(QStringLiteral("ВремяСоздания"), h.created.time().toString(QStringLiteral("HH:mm:ss")));
    line(QStringLiteral("ДатаНачала"), BankExchange::dateText(h.first));
    line(QStringLiteral("ДатаКонца"), BankExchange::dateText(h.last));
    for (const QString &a : h.accounts)
        line(QStringLiteral("РасчСчет"), a);
    line(QStringLiteral("Документ"), h.documentType);
    for (const ExchangeSection &d : documents) {
        // Only document sections are written; each writes its type on the start line, then its
        // keys in stored order.
        line(kDocumentStart, d.type);
        for (const auto &[k, v] : d.values)
            line(k, v);
        text += kDocumentEnd + QLatin1String("\r\n");
    }
    text += kEndOfFile + QLatin1String("\r\n");
    return Cp1251::encode(text);
}

bool BankExchangeWriter::write(QIODevice *device, const ExchangeHeader &header, const QVector<ExchangeSection> &documents)
{
    m_error.clear();
    const QByteArray bytes = toBytes(header, documents);
    // A null device or a short write counts as a failure.
    if (!device || device->write(bytes) != bytes.size()) {
        m_error = QStringLiteral("Файл обмена не записан: нет места на диске или диск недоступен.");
        return false;
    }
    return true;
}

bool BankExchangeWriter::writeFile(const QString &path, const ExchangeHeader &header, const QVector<ExchangeSection> &documents)
{
    m_error.clear();
    const QByteArray bytes = toBytes(header, documents);
    // QSaveFile writes to a temporary file and replaces the target only on commit; cancelWriting
    // discards it, so on any failure the existing file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Не удалось создать файл %1. Проверьте, что папка есть и в неё можно писать.").arg(native(path));
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        m_error = QStringLiteral("Не удалось записать файл %1: нет места на диске или диск недоступен. Прежний файл не изменён.")
                      .arg(native(path));
        return false;
    }
    if (!file.commit()) {
        m_error = QStringLiteral("Не удалось сохранить файл %1. Возможно, он открыт другой программой или папка доступна "
                                 "только для чтения. Прежний файл не изменён.")
                      .arg(native(path));
        return false;
    }
    return true;
}

// ---- Values -------------------------------------------------------------------

namespace BankExchange {

// An invalid date gives an empty value, so the line is written as "ДатаНачала=".
QString dateText(const QDate &date) { return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString(); }

QDate parseDate(const QString &text)
{
    const QString t = text.trimmed();
    // The zero-padded form is tried first, then the form without leading zeros.
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return d;
}

QString amountText(qint64 kopecks)
{
    const bool negative = kopecks < 0;
    // The magnitude is taken in unsigned arithmetic so the most negative qint64 does not overflow
    // when negated. For example, -12345 gives "-123.45" and 5 gives "0.05".
    const quint64 k = negative ? quint64(0) - quint64(kopecks) : quint64(kopecks);
    return QStringLiteral("%1%2.%3").arg(negative ? QStringLiteral("-") : QString()).arg(k / 100).arg(k % 100, 2, 10, QLatin1Char('0'));
}

qint64 kopecks(double amount)
{
    // Non-finite values and values beyond 9e15 give 0; the bound keeps amount*100 inside qint64.
    // llround rounds halves away from zero: 1.5 becomes 150.
    if (!std::isfinite(amount) || std::fabs(amount) > 9e15)
        return 0;
    return std::llround(amount * 100.0);
}

bool parseAmount(const QString &text, qint64 *out)
{
    // Spaces and no-break spaces are dropped as group separators and a comma counts as the decimal
    // point. For example, "1 234,567" gives whole "1234" and fraction "567"; the third digit, 7,
    // rounds up, so the result is 123400 + 56 + 1 = 123457.
    QString t = text.trimmed();
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return false;
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t.remove(0, 1);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    QString fraction = dot < 0 ? QString() : t.mid(dot + 1);
    // "-" or "." alone is rejected. A second dot stays inside the fraction and fails the digit
    // check, so "1.2.3" is refused.
    if (whole.isEmpty() && fraction.isEmpty())
        return false;
    for (const QString &part : {whole, fraction})
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
    // At most 15 whole digits, so whole*100 plus the kopecks stays inside qint64.
    if (whole.size() > 15)
        return false;
    // Exact to the kopeck; a third decimal rounds.
    const bool roundUp = fraction.size() > 2 && fraction[2] >= QLatin1Char('5');
    fraction = (fraction + QStringLiteral("00")).left(2);
    qint64 k = (whole.isEmpty() ? 0 : whole.toLongLong()) * 100 + fraction.toInt() + (roundUp ? 1 : 0);
    *out = negative ? -k : k;
    return true;
}

QString oneLine(const QString &text)
{
    // Characters below 0x20 and DEL become spaces, and CR LF becomes a single space: "a\r\nb"
    // gives "a b".
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; };
    if (std::none_of(text.cbegin(), text.cend(), isControl))
        return text; // the common case: shared, not copied
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
            continue; // CR LF is one break
        out += isControl(c) ? QLatin1Char(' ') : c;
    }
    return out;
}

std::pair<QString, QString> splitBankPlace(const QString &bank)
{
    // The settlement kinds of the bank list, written before the place.
    // Hand-typed texts write the town in capitals ("Г.МОСКВА") as well.
    static const QStringList kinds = {QStringLiteral("г."), QStringLiteral("Г."), QStringLiteral("п."), QStringLiteral("с."),
                                      QStringLiteral("пгт"), QStringLiteral("ст-ца"), QStringLiteral("аул"), QStringLiteral("рп")};
    // For each kind the rightmost usable occurrence is taken, and across kinds the rightmost of
    // those wins. An occurrence counts only if a space or comma comes before it, it is not at
    // position 0, and some text follows it. Kinds ending in '.' may touch the town; the others
    // need a space after them. For example, "ПАО БАНК, Г.МОСКВА" gives the name "ПАО БАНК" and the
    // place "Г.МОСКВА".
    const QString text = bank.simplified();
    qsizetype best = -1;
    for (const QString &kind : kinds) {
        qsizetype from = text.size();
        while (from > 0) {
            const qsizetype at = text.lastIndexOf(kind, from - 1);
            if (at <= 0)
                break;
            from = at;
            const QChar before = text[at - 1];
            if (before != QLatin1Char(' ') && before != QLatin1Char(','))
                continue;
            const qsizetype after = at + kind.size();
            // "г.Москва" is a place; "пгт" must stand as a word.
            if (after >= text.size() || (!kind.endsWith(QLatin1Char('.')) && text[after] != QLatin1Char(' ')))
                continue;
            if (text.mid(after).trimmed().isEmpty())
                continue;
            best = qMax(best, at);
            break;
        }
    }
    if (best < 0)
        return {text, QString()};
    QString name = text.left(best).trimmed();
    while (name.endsWith(QLatin1Char(',')))
        name = name.chopped(1).trimmed();
    // When nothing but commas comes before the marker, the whole text stays as the name with no
    // place.
    if (name.isEmpty())
        return {text, QString()};
    return {name, text.mid(best).trimmed()};
}

QString accountKey(const QString &account)
{
    // All whitespace is removed, so "4070 2810" and "40702810" give the same key.
    QString out;
    for (const QChar c : account)
        if (!c.isSpace())
            out += c;
    return out;
}

QString numberText(double number)
{
    // Whole values below 1e15 print as integers: 123.0 gives "123". Other values print with 15
    // significant digits: 0.5 gives "0.5".
    if (std::isfinite(number) && number == std::floor(number) && std::fabs(number) < 1e15)
        return QString::number(qint64(number));
    return QString::number(number, 'g', 15);
}

QString numberKey(const QString &number)
{
    QString t = number.trimmed();
    qsizetype zeros = 0;
    // Leading zeros are dropped but one character always stays: "007" gives "7", "000" gives "0",
    // and "" stays "".
    while (zeros + 1 < t.size() && t[zeros] == QLatin1Char('0'))
        ++zeros;
    return t.mid(zeros);
}

bool isPaymentOrder(const QString &type)
{
    // The comparison ignores case and repeated spaces, and ё counts as е, so "Платёжное
    // поручение" matches.
    QString t = type.simplified().toLower();
    t.replace(QChar(0x0451), QChar(0x0435)); // ё
    return t == QStringLiteral("платежное поручение");
}
}
