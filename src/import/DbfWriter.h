#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// Writes a small dBASE III table of text fields: what the tests, the fuzzer's
// seeds and the benchmark make their firm.dbf files with.
class DbfWriter {
public:
    struct Field {
        QString name;
        int length;
        char type = 'C';
    };
    explicit DbfWriter(QVector<Field> fields, quint8 languageDriver = 0x26, quint8 version = 0x03);

    // Texts are encoded in the code page of the language driver (866 or 1251).
    void addRecord(const QStringList &values, bool deleted = false);
    // Field bytes as given, padded with spaces.
    void addRawRecord(const QVector<QByteArray> &values, bool deleted = false);
    QByteArray bytes() const;
    bool write(const QString &path) const;

private:
    QVector<Field> m_fields;
    quint8 m_languageDriver;
    quint8 m_version;
    QVector<QByteArray> m_records;
};
