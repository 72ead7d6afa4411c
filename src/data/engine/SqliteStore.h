#pragma once
#include "DbError.h"
#include "TableStore.h"

struct sqlite3;
struct sqlite3_stmt;

// One table in one SQLite file <Name>.DB, in rollback-journal mode so that a
// closed table is exactly one file, safe on a shared network folder.
class SqliteStore : public TableStore {
public:
    // Opens an existing table file; throws DbError(NotATable) when the file is
    // not a table of ours or is damaged.
    static std::unique_ptr<SqliteStore> open(const QString &path, int busyTimeoutMs);
    // Creates a new empty table file (replacing nothing: the file must not exist).
    static void create(const QString &path, const TableDef &def);
    // A table that lives in memory only.
    static std::unique_ptr<SqliteStore> createInMemory(const TableDef &def);
    // The number of rows of a table file, read without writing anything
    // (no journal, no lock file): a search counts the tables it finds this
    // way. -1 when the file cannot be read so; opening it tells why.
    static int countRows(const QString &path, int busyTimeoutMs);

    ~SqliteStore() override;

    const TableDef &def() const override { return m_def; }
    QString path() const override { return m_path; }
    QVector<qint64> orderedIds(const QStringList &order) override;
    std::unique_ptr<RowScan> scan(const QStringList &order) override;
    void fetch(const QVector<qint64> &ids, QHash<qint64, StoredRow> &out) override;
    bool fetchOne(qint64 id, StoredRow &out) override;
    QVector<qint64> idsWhere(int field, const QVariant &value, bool caseInsensitive, bool partial,
                             const QStringList &order) override;
    qint64 insert(const Row &values) override;
    void update(qint64 id, qint64 version, const Row &values) override;
    void remove(qint64 id) override;
    void removeAll() override;
    int replaceValue(int field, const QVariant &from, const QVariant &to) override;
    bool changedElsewhere() override;
    void begin() override;
    void commit() override;
    void rollback() override;
    bool inTransaction() const override { return m_host ? m_host->m_inTransaction : m_inTransaction; }
    // The file is attached to host's connection and this store works through
    // it: SQLite then commits the files together (a super-journal makes that
    // atomic in rollback-journal mode).
    void joinTransaction(TableStore &host) override;
    void leaveTransaction() override;

    // SQLite's own check of every page and index of the file: how many
    // faults it finds (counted up to `limit`), 0 for a sound file.
    int integrityFaults(int limit = 100);

    void setBusyTimeout(int ms) override;
    int busyTimeout() const override { return m_busyTimeout; }

    // Helpers shared with the scan.
    static QVariant columnValue(sqlite3_stmt *st, int column, FieldType type);
    // The error for an SQLite result code on a file, in words for the user.
    static DbError errorFor(int extendedCode, const QString &path);

private:
    SqliteStore() = default;
    sqlite3_stmt *prepare(const QString &sql);
    // A prepared statement kept under a key; the SQL is only built the first time.
    template <typename MakeSql>
    sqlite3_stmt *cached(const QString &key, MakeSql makeSql)
    {
        sqlite3_stmt *&st = m_stmts[key];
        if (!st)
            st = prepare(makeSql());
        return resetStatement(st);
    }
    static sqlite3_stmt *resetStatement(sqlite3_stmt *st);
    void bindRow(sqlite3_stmt *st, const Row &values, int firstParam, bool skipAutoInc);
    void exec(const char *sql);
    [[noreturn]] void fail(int rc);
    QString orderBy(const QStringList &order) const;
    QString columnList() const;
    void readRow(sqlite3_stmt *st, int first, Row &out) const;

    sqlite3 *m_db = nullptr;
    QString m_path;
    TableDef m_def;
    int m_autoInc = -1;
    bool m_inTransaction = false;
    int m_busyTimeout = 0;
    qint64 m_dataVersion = -1;
    QHash<QString, sqlite3_stmt *> m_stmts;
    QVector<bool> m_scanFields; // fields read by passes in the file's order
    // While joined to another store's transaction: its connection stands in
    // m_db and our own waits here with its statements.
    SqliteStore *m_host = nullptr;
    sqlite3 *m_ownDb = nullptr;
    QHash<QString, sqlite3_stmt *> m_ownStmts;
    QString m_alias;
    QList<SqliteStore *> m_joined; // stores joined to our transaction
};
