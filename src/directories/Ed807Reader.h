#pragma once
#include "BankCsv.h"

#include <QDate>

class QIODevice;

// The Bank of Russia's directory of BICs, electronic message ED807 (XML,
// namespace urn:cbr-ru:ed:v2.0, usually Windows-1251), read into bank rows
// of the same shape the list import gives: BIC, the correspondent account
// (type CRSA), and "name, settlement type, place".
class Ed807Reader {
public:
    bool read(QIODevice *device);
    const QVector<BankRow> &rows() const { return m_rows; }
    // The directory's date (EDDate); invalid when the file has none.
    QDate edDate() const { return m_edDate; }
    // Entries left out because the participant is excluded (status PSDL).
    int excluded() const { return m_excluded; }
    // Entries without a nine-digit BIC or a name.
    int skipped() const { return m_skipped; }
    QString errorString() const { return m_error; }

    // The start of an XML document (after a byte-order mark and blanks).
    static bool looksLikeXml(const QByteArray &head);
    static constexpr qint64 kMaxBytes = 256LL * 1024 * 1024;

private:
    bool fail(const QString &message);
    QVector<BankRow> m_rows;
    QDate m_edDate;
    int m_excluded = 0;
    int m_skipped = 0;
    QString m_error;
};
