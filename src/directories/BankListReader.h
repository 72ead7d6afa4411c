#pragma once
#include "BankCsv.h"

#include <QDate>

class QIODevice;

// A bank list of any kind the program takes, told by its content, not by
// its name: the BNKSEEK text list, the ED807 directory, or a zip archive
// holding one of them.
class BankListReader {
public:
    enum Kind { Unknown, Csv, Ed807, Zip };

    bool read(QIODevice *device);
    const QVector<BankRow> &rows() const { return m_rows; }
    Kind kind() const { return m_kind; }       // of the file itself
    Kind listKind() const { return m_listKind; } // of the list (inside the zip for a zip)
    QDate edDate() const { return m_edDate; }  // ED807 only
    int skipped() const { return m_skipped; }
    int excluded() const { return m_excluded; }
    QString errorString() const { return m_error; }

    static Kind sniff(const QByteArray &head);
    // The archive's limits: how much one list may unpack to, how many
    // entries are looked at.
    static constexpr qint64 kMaxUnpacked = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxPacked = 64LL * 1024 * 1024;
    static constexpr int kMaxEntries = 64;

    // Makes the bank texts unique (the table's key) as the table will hold
    // them, cut to `width`: a later bank whose text is taken gets its BIC
    // appended, "Банк г. Москва (БИК 044525225)". A row repeating an earlier
    // one in all three fields is dropped. Returns how many were renamed;
    // `repeated` gets how many were dropped.
    static int makeUnique(QVector<BankRow> &rows, int width, int *repeated = nullptr);

private:
    bool readList(const QByteArray &bytes, Kind kind);
    bool readZip(const QByteArray &bytes);
    bool fail(const QString &message);

    QVector<BankRow> m_rows;
    Kind m_kind = Unknown;
    Kind m_listKind = Unknown;
    QDate m_edDate;
    int m_skipped = 0;
    int m_excluded = 0;
    QString m_error;
};
