#pragma once
#include <QString>
#include <QVector>

class QIODevice;

// One row of the bank table as a list gives it.
struct BankRow {
    QString bik;
    QString cbill;
    QString bank;
};

// The value of field `number` (from 1) of a line: a quote at its start and a
// quote right before the separator that ends it are dropped, then blanks and
// control characters at both ends. A field past the end of the line is empty.
QString ExtractCsvField(const QString &line, int number, QChar separator = QLatin1Char(';'));
// Every double quote dropped, the character after it taken as it is: a
// doubled quote gives one quote.
QString StripQuotes(const QString &text);
// "г." for 1 up to "рп" for 7; empty for any other code.
QString SettlementAbbreviation(int code);
// Fields of a line, counting the empty ones between separators.
int CsvFieldCount(const QString &line, QChar separator = QLatin1Char(';'));
// Name, blank, settlement word, blank, place; the name alone without a word.
QString BankText(const QString &name, const QString &settlement, const QString &place);
// Nine digits.
bool IsBik(const QString &text);
// The rest of a device, at most `limit` bytes; more sets *tooBig and stops.
QByteArray ReadBounded(QIODevice *device, qint64 limit, bool *tooBig);

// The bank list in the column layout of the Bank of Russia's BNKSEEK table,
// as text in Windows-1251 (UTF-8 is recognised too): a header line, then one
// bank per line, fields separated by ";". Line ends CR LF, LF or CR; a
// character 26 ends the list.
class BankCsvReader {
public:
    // Lines that cannot be a bank (empty, too few fields, no name, a BIC that
    // is not nine digits) are skipped and counted.
    bool read(QIODevice *device);
    const QVector<BankRow> &rows() const { return m_rows; }
    int skipped() const { return m_skipped; }
    QString errorString() const { return m_error; }

    // The fields the import takes, by number.
    static constexpr int kTypeField = 7, kPlaceField = 8, kNameField = 11, kBikField = 13, kAccountField = 24;
    static constexpr qint64 kMaxBytes = 64LL * 1024 * 1024;

private:
    QVector<BankRow> m_rows;
    int m_skipped = 0;
    QString m_error;
};
