#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <utility>

class QIODevice;

// The text exchange file of Russian internet banks (1CClientBankExchange):
// payment orders go to the bank in it, statements come back in it.

// One section of the file: a document or an account's summary, its keys and
// values in the order of the file.
struct ExchangeSection {
    QString type; // the document's kind ("Платежное поручение"); empty for an account summary
    int line = 0; // where the section begins, for messages
    QVector<std::pair<QString, QString>> values;

    // The first value of the key; empty when the key is missing.
    QString value(QStringView key) const;
    bool contains(QStringView key) const;
    void add(const QString &key, const QString &value) { values.append({key, value}); }
};

// What comes before the first section.
struct ExchangeHeader {
    QString version = QStringLiteral("1.03");
    QString sender;
    QString receiver;
    QDateTime created;
    QDate first, last;      // the period the file covers
    QStringList accounts;   // one line РасчСчет= each
    QString documentType = QStringLiteral("Платежное поручение");
};

// Reads an exchange file: header, account summaries, documents. The code
// page is told by the bytes (UTF-8, Windows-1251 or DOS 866), whatever the
// header says. Keys not known are kept, lines that are neither a key nor a
// section's border are skipped. A file that is not an exchange file, or
// ends before its last line, is refused with errorString() in Russian.
class BankExchangeReader {
public:
    enum Encoding { Windows1251, Dos866, Utf8 };
    static constexpr qint64 kMaxSize = 256 * 1024 * 1024;

    bool read(QIODevice *device);
    bool read(const QByteArray &bytes);
    QString errorString() const { return m_error; }

    Encoding encoding() const { return m_encoding; }
    QString formatVersion() const { return headerValue(QStringLiteral("ВерсияФормата")); }
    const QVector<std::pair<QString, QString>> &header() const { return m_header; }
    QString headerValue(QStringView key) const;
    QStringList headerValues(QStringView key) const;
    const QVector<ExchangeSection> &accounts() const { return m_accounts; }
    const QVector<ExchangeSection> &documents() const { return m_documents; }

    // The code pages of the bytes, the one under which the format's own
    // words are found most often first.
    static QVector<Encoding> likelyEncodings(const QByteArray &bytes);
    static QString decode(const QByteArray &bytes, Encoding encoding);

private:
    bool fail(const QString &message);
    void clear();
    bool parse(const QString &text);

    QString m_error;
    Encoding m_encoding = Windows1251;
    QVector<std::pair<QString, QString>> m_header;
    QVector<ExchangeSection> m_accounts;
    QVector<ExchangeSection> m_documents;
};

// Writes an exchange file in Windows-1251 with CR LF line ends. The file is
// written beside the target under another name and then put in its place,
// so that the old file or the new one is there, never half of one.
class BankExchangeWriter {
public:
    static QByteArray toBytes(const ExchangeHeader &header, const QVector<ExchangeSection> &documents);
    bool write(QIODevice *device, const ExchangeHeader &header, const QVector<ExchangeSection> &documents);
    bool writeFile(const QString &path, const ExchangeHeader &header, const QVector<ExchangeSection> &documents);
    QString errorString() const { return m_error; }

private:
    QString m_error;
};

// The format's ways with values.
namespace BankExchange {
QString dateText(const QDate &date);        // dd.mm.yyyy; empty for no date
QDate parseDate(const QString &text);       // dd.mm.yyyy, d.m.yyyy; invalid otherwise
QString amountText(qint64 kopecks);         // 1500.00
qint64 kopecks(double amount);              // the stored amount rounded to whole kopecks
bool parseAmount(const QString &text, qint64 *kopecks); // "1500.00", "1500,5", "1 500"
// A value on one line: line breaks and other control characters become blanks.
QString oneLine(const QString &text);
// "ПАО Банк Север г. Москва" → {"ПАО Банк Север", "г. Москва"}: the place the
// bank text ends with, when it ends with one, goes apart.
std::pair<QString, QString> splitBankPlace(const QString &bank);
// Account numbers compared without the blanks people type into them.
QString accountKey(const QString &account);
// An order's number as the file writes it: whole numbers without a fraction.
QString numberText(double number);
// A document number compared without leading zeros.
QString numberKey(const QString &number);
// The kind of a document, compared without case and ё.
bool isPaymentOrder(const QString &type);
}
