#pragma once
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

class DbTable;

// The records of a table file to be copied or counted, read by the reader
// its content calls for: one of our tables through the engine, or an older
// installation's Paradox table (with its memo file beside it) by
// ParadoxTable. The file's first bytes decide, not its name. A Paradox file
// is only read: nothing is written into its folder.
class SourceTable {
public:
    enum Kind {
        Missing, // no such file
        Ours,    // one of our table files
        Paradox, // a Paradox table
        Foreign, // anything else; the engine says what is wrong with it
    };
    static Kind kindOf(const QString &path);

    // The number of records of a table file of either kind (the count of
    // orders of a found database). Throws KvError with a Russian message when
    // the file cannot be read.
    static int countRecords(const QString &path);

    // `engine` reads our own files (the data module's SourceT).
    explicit SourceTable(DbTable &engine);
    ~SourceTable();

    // Throws KvError with a Russian message when the file cannot be read.
    void open(const QString &path);
    void close();
    Kind kind() const { return m_kind; }
    int recordCount() const;
    int fieldCount() const;
    // The values of the next record, the first one after open(); false after
    // the last. Throws KvError when a record cannot be read.
    bool next(QVector<QVariant> &values);

private:
    struct ParadoxFiles;
    DbTable &m_engine;
    Kind m_kind = Missing;
    bool m_open = false;
    std::unique_ptr<ParadoxFiles> m_paradox;
    int m_next = 0;
    int m_count = 0;
};
