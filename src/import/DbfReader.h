#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class QIODevice;

// Reads a dBASE III/IV (and FoxPro) table from a device: the header, the
// field list, then the records one by one, each field as text. Texts are
// decoded by the table's language-driver byte: Windows pages as 1251,
// anything else (DOS pages, or no mark at all) as 866. Deleted records are
// skipped. Any fault ends reading with errorString() in Russian.
class DbfReader {
public:
    struct Field {
        QString name;
        char type = 'C';
        int length = 0;
        int decimals = 0;
        int offset = 0; // in the record, after the deletion flag
    };

    // The devices stay the caller's; the table's is read forwards only, the
    // memo file's (.dbt or .fpt, when the table has one) by position.
    bool open(QIODevice *table, QIODevice *memo = nullptr);
    void close();
    bool isOpen() const { return m_table != nullptr; }
    QString errorString() const { return m_error; }

    quint8 version() const { return m_version; }
    quint8 languageDriver() const { return m_languageDriver; }
    int codePage() const { return m_codePage; }
    // Records as the header counts them, deleted ones included.
    int recordCount() const { return m_recordCount; }
    const QVector<Field> &fields() const { return m_fields; }
    int indexOf(const QString &name) const; // case-insensitive, -1 when missing
    static int codePageOf(quint8 languageDriver);

    // The fields next() reads, in this order (all fields until chosen).
    // False, with the error, when one of them is missing.
    bool selectFields(const QStringList &names);
    // Moves to the next record that is not deleted; false at the end of the
    // table or on a fault (then errorString() is not empty).
    bool next();
    // A field of the current record, by its place among the selected ones.
    QString value(int selected) const { return m_values.value(selected); }
    int deletedSkipped() const { return m_deleted; }

private:
    bool fail(const QString &message);
    bool readExactly(QIODevice *device, char *to, qint64 size);
    bool decodeField(const Field &f, const char *raw, QString *out);
    bool readMemo(const Field &f, const char *raw, QString *out);
    QString decodeText(const char *bytes, qsizetype size) const;

    QIODevice *m_table = nullptr;
    QIODevice *m_memo = nullptr;
    QString m_error;
    quint8 m_version = 0;
    quint8 m_languageDriver = 0;
    int m_codePage = 866;
    int m_recordCount = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    QVector<Field> m_fields;
    QVector<int> m_selected;
    int m_read = 0; // records read so far, deleted ones included
    int m_deleted = 0;
    QByteArray m_record;
    QVector<QString> m_values;
    int m_memoBlock = 0; // block size of the memo file, 0 until read
};
