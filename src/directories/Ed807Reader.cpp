/*
 * Reads a Bank of Russia ED807 BIC directory into BankRow values. `read` takes at most kMaxBytes
 * from the device and picks a decoding from the XML declaration. It then finds the ED807 element,
 * checks its namespace and that it is a full directory, and walks its BICDirectoryEntry children.
 * Each entry gives one row, or raises the excluded or skipped counter. `read` resets all state
 * first, and `fail` empties the rows, so a false result never leaves a partial list behind.
 */
#include "Ed807Reader.h"

#include "Cp1251.h"

#include <QIODevice>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

const QString kNamespacePrefix = QStringLiteral("urn:cbr-ru:ed:");

QByteArray skipBomAndBlanks(const QByteArray &bytes)
{
    // Skips only the three-byte UTF-8 mark and ASCII blanks; UTF-16 text is left for
    // `looksLikeXml` to recognise by its own mark.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.mid(i);
}

// The encoding named in the XML declaration, lower case; empty when none.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    // Matches only a declaration at the very start; for example, encoding="windows-1251" captures
    // windows-1251. The first 512 bytes are read as Latin-1 for the match.
    static const QRegularExpression re(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"']"));
    const QByteArray head = skipBomAndBlanks(bytes.left(512));
    const auto m = re.match(QString::fromLatin1(head));
    return m.hasMatch() ? m.captured(1).toLatin1().toLower() : QByteArray();
}

// The settlement word as the list's table writes it.
QString settlementWord(const QString &tnp)
{
    // Only the one-letter types get a dot, so "г" becomes "г."; longer words stay as they are.
    if (tnp == u"г" || tnp == u"п" || tnp == u"с")
        return tnp + QLatin1Char('.');
    return tnp;
}

} // namespace

bool Ed807Reader::looksLikeXml(const QByteArray &head)
{
    // UTF-16 is taken as XML on its mark alone, since its '<' is not a single byte at the start.
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return true; // UTF-16 with its mark
    return skipBomAndBlanks(head).startsWith('<');
}

bool Ed807Reader::fail(const QString &message)
{
    m_rows.clear();
    m_error = message;
    return false;
}

bool Ed807Reader::read(QIODevice *device)
{
    m_rows.clear();
    m_edDate = QDate();
    m_excluded = m_skipped = 0;
    m_error.clear();
    if (!device || !device->isReadable())
        return fail(QStringLiteral("Файл справочника БИК не открыт для чтения."));
    bool tooBig = false;
    const QByteArray bytes = ReadBounded(device, kMaxBytes, &tooBig);
    if (tooBig)
        return fail(QStringLiteral("Файл справочника БИК больше %1 МБ.").arg(kMaxBytes / (1024 * 1024)));

    QXmlStreamReader xml;
    // Our own Windows-1251 table: Qt builds without ICU do not know the page.
    const QByteArray encoding = declaredEncoding(bytes);
    if (encoding == "windows-1251" || encoding == "cp1251" || encoding == "x-cp1251") {
        xml.addData(Cp1251::decode(bytes));
    } else if (encoding.isEmpty() || encoding == "utf-8" || encoding.startsWith("utf-16") || encoding == "iso-8859-1"
               || encoding == "us-ascii") {
        // Passed as raw bytes; QXmlStreamReader works out these encodings itself from the
        // declaration or the byte-order mark.
        xml.addData(bytes);
    } else {
        // Any other declared encoding is decoded here. A name Qt does not know, or a byte outside
        // the encoding, stops the read instead of being guessed at.
        QStringDecoder decoder(encoding.constData());
        if (!decoder.isValid())
            return fail(QStringLiteral("Справочник БИК записан в неизвестной кодировке «%1».").arg(QString::fromLatin1(encoding)));
        const QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return fail(QStringLiteral("Справочник БИК содержит символы вне кодировки «%1».").arg(QString::fromLatin1(encoding)));
        xml.addData(text);
    }

    // The directory is the element ED807, possibly inside an envelope.
    bool found = false;
    while (!found && !xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"ED807")
            found = true;
    }
    // Running out of input is reported as not being a BIC directory; other XML errors are reported
    // with their line and column.
    if (!found) {
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return fail(QStringLiteral("Файл не является документом XML (ошибка в строке %1, позиция %2).")
                            .arg(xml.lineNumber())
                            .arg(xml.columnNumber()));
        return fail(QStringLiteral("Файл не является справочником БИК Банка России (в нём нет сообщения ED807)."));
    }
    // Only the prefix is checked, so any version of the namespace is accepted.
    if (!xml.namespaceUri().startsWith(kNamespacePrefix))
        return fail(QStringLiteral("Сообщение ED807 не в пространстве имён Банка России (%1...).").arg(kNamespacePrefix));
    const QXmlStreamAttributes root = xml.attributes();
    // An absent or malformed EDDate leaves the date invalid. The read still succeeds, and the
    // caller decides what to do with it.
    m_edDate = QDate::fromString(root.value(QLatin1String("EDDate")).toString(), Qt::ISODate);
    // A list of changes would replace the whole directory by a handful of banks.
    if (root.value(QLatin1String("InfoTypeCode")) == u"SIRR")
        return fail(QStringLiteral("Файл содержит только изменения справочника БИК, а не полный справочник."));

    // Each child start element of ED807 is a candidate entry; anything else is skipped whole,
    // nested elements included.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"BICDirectoryEntry") {
            xml.skipCurrentElement();
            continue;
        }
        BankRow row;
        row.bik = xml.attributes().value(QLatin1String("BIC")).toString().trimmed();
        QString name, tnp, nnp;
        bool excluded = false;
        // Each child of an entry is skipped right after its attributes are read, so only the
        // attributes of direct children count. A second ParticipantInfo overwrites the first.
        while (xml.readNextStartElement()) {
            const QXmlStreamAttributes a = xml.attributes();
            if (xml.name() == u"ParticipantInfo") {
                name = a.value(QLatin1String("NameP")).toString().trimmed();
                tnp = a.value(QLatin1String("Tnp")).toString().trimmed();
                nnp = a.value(QLatin1String("Nnp")).toString().trimmed();
                excluded = a.value(QLatin1String("ParticipantStatus")) == u"PSDL";
            } else if (xml.name() == u"Accounts") {
                // The first correspondent account that is not closed.
                if (row.cbill.isEmpty() && a.value(QLatin1String("RegulationAccountType")) == u"CRSA"
                    && a.value(QLatin1String("AccountStatus")) != u"ACDL")
                    row.cbill = a.value(QLatin1String("Account")).toString().trimmed();
            }
            xml.skipCurrentElement();
        }
        // After an XML error in the middle of an entry, that entry is dropped and the error is
        // reported after the loop.
        if (xml.hasError())
            break;
        // Exclusion is checked first, so an excluded entry is counted as excluded even when its
        // BIC or name is missing.
        if (excluded) {
            ++m_excluded;
            continue;
        }
        if (!IsBik(row.bik) || name.isEmpty()) {
            ++m_skipped;
            continue;
        }
        row.bank = BankText(name, settlementWord(tnp), nnp);
        m_rows.append(row);
    }
    if (xml.hasError())
        return fail(xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                        ? QStringLiteral("Справочник БИК обрывается на строке %1: файл загружен не полностью.").arg(xml.lineNumber())
                        : QStringLiteral("Справочник БИК повреждён: ошибка XML в строке %1, позиция %2.")
                              .arg(xml.lineNumber())
                              .arg(xml.columnNumber()));
    // Success can still come with zero rows when ED807 holds no usable entry.
    return true;
}
