#pragma once
#include "DbDefs.h"
#include "TableStore.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class DbTable;
class DbError;

// One column of a table object, reached by name or position.
class DbField {
public:
    DbField(DbTable *table, int index, const FieldDef &def) : m_table(table), m_index(index), m_def(def) {}

    const QString &fieldName() const { return m_def.name; }
    int index() const { return m_index; }
    FieldType dataType() const { return m_def.type; }
    bool isAutoInc() const { return m_def.type == FieldType::AutoInc; }
    int size() const { return m_def.size; }
    bool required() const { return m_def.required; }
    const QString &displayFormat() const { return m_def.displayFormat; }
    const QString &editMask() const { return m_def.editMask; }
    const FieldDef &def() const { return m_def; }

    QVariant value() const;
    void setValue(const QVariant &v);
    bool isNull() const;
    void clear() { setValue(QVariant()); }

    QString asString() const;
    void setAsString(const QString &text);
    double asFloat() const;
    void setAsFloat(double v) { setValue(v); }
    int asInteger() const;
    void setAsInteger(int v) { setValue(v); }
    QDateTime asDateTime() const;
    QDate asDate() const { return asDateTime().date(); }
    void setAsDateTime(const QDateTime &v);
    void setAsDate(const QDate &d) { setValue(d.isValid() ? QVariant(d) : QVariant()); }
    bool asBoolean() const;
    void setAsBoolean(bool v) { setValue(v); }
    // The text shown in lists: the display format applied.
    QString displayText() const;

    // Number texts in the program's locale: decimal comma, point accepted.
    static QString formatFloat(double v);
    static bool parseFloat(const QString &text, double *out);

private:
    QDateTime midnight(const QDate &d) const;

    DbTable *m_table;
    int m_index;
    FieldDef m_def;
    mutable QHash<qint64, QDateTime> m_midnights; // by Julian day
};

// A cursor over one table file: current record, order by an index, filter,
// editing states. Several windows share one object and so its current record.
class DbTable : public QObject {
    Q_OBJECT
public:
    enum State { Inactive, Browse, Insert, Edit };

    explicit DbTable(QObject *parent = nullptr);
    ~DbTable() override;

    // Folder of the table file and its name ("PaysDB" or "PaysDB.DB").
    void setDatabaseName(const QString &folder) { m_folder = folder; }
    QString databaseName() const { return m_folder; }
    void setTableName(const QString &name) { m_tableName = name; }
    QString tableName() const { return m_tableName; }
    QString filePath() const;

    void open();
    void openExclusive();
    void close();
    void setActive(bool on) { on ? open() : close(); }
    bool active() const { return m_state != Inactive; }
    // A row being inserted or edited and not yet posted.
    bool editing() const { return m_state == Insert || m_state == Edit; }
    bool exclusive() const { return m_exclusive; }
    State state() const { return m_state; }

    // A new empty table file from a definition (the table stays closed).
    static void createTable(const QString &folder, const TableDef &def);
    // A table kept in memory only, open at once.
    void openInMemory(const TableDef &def);

    // Navigation.
    int recordCount();
    int recNo();               // 1-based position in the current order among visible rows; 0 when none
    void setRecNo(int recNo);
    void first();
    void next();
    void prior();
    void last();
    void moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() { return recordCount() == 0; }
    // A field of the visible row at recNo (1-based, current order) read
    // without moving the cursor, so lists and look-ups can show rows while a
    // row is being edited. Null outside the rows.
    QVariant valueAt(int recNo, int fieldIndex);

    // Editing.
    void append();
    void insert() { append(); }
    void edit();
    void post();
    void cancel();
    void deleteRecord();
    void appendRecord(const QVector<QVariant> &values);
    void emptyTable();
    // Changes rows by id without moving the cursor, for bulk work inside the
    // caller's transaction: `change` gets each row's values as stored now and
    // returns false to leave the row as it is. A row deleted meanwhile is a
    // conflict. An edit in progress is posted first.
    void updateRows(const QVector<qint64> &ids, const std::function<bool(qint64 id, Row &values)> &change);
    void checkBrowseMode(); // posts a pending edit, as a move would

    // Fields.
    int fieldCount() const { return int(m_fields.size()); }
    DbField *fields(int index) const;
    DbField *fieldByName(const QString &name) const;
    DbField *findField(const QString &name) const;
    const TableDef &def() const;

    // Order and search.
    void setIndexFieldNames(const QString &names); // "Num", "Payer;Num", "ModifyDate DESC"
    QString indexFieldNames() const { return m_order.join(QLatin1Char(';')); }
    bool findKey(const QVector<QVariant> &keyValues);
    void findNearest(const QVector<QVariant> &keyValues);
    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    bool locate(const QString &field, const QVariant &value, int options = 0);

    // Filter: the callback decides for each row while the flag is on.
    using FilterFn = std::function<bool(DbTable &)>;
    void setOnFilterRecord(FilterFn fn) { m_filter = std::move(fn); }
    const FilterFn &onFilterRecord() const { return m_filter; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    // Counts the passes of the filter over the table, so that a callback can
    // work out what it needs once per pass.
    int filterPass() const { return m_filterPass; }

    // Sees changes made by other copies of the program.
    void refresh();
    // Rebuilds the rows only when another copy changed the table; cheap
    // enough to call from a timer. Waits for another copy's lock only
    // briefly: a busy table skips the round (false) and is looked at again
    // next time. True when the rows were rebuilt.
    bool refreshIfChanged();
    // Ids of all rows (filter or not) whose field equals the value, and a
    // row's values by id; neither moves the cursor nor touches an edit.
    QVector<qint64> findIds(const QString &field, const QVariant &value);
    Row rowById(qint64 id);
    // Many rows at once, one write. The tables given join this table's
    // transaction: they are written with it, all files or none. Rolling back
    // returns every table of the transaction to where it was when it began,
    // a pending insert or edit with the values typed into it included.
    // Commit and rollback go through any table of the transaction.
    void startTransaction(const QList<DbTable *> &joined = {});
    void commit();
    void rollback();
    bool inTransaction() const;

    // Every row of the file, whatever the filter, by the field's index where
    // it has one, moving no cursor: whether a row holds the value (exactly,
    // letter case counting), and putting another value in all such rows in
    // one statement. Replaced rows get new versions, so that an edit another
    // copy began before is refused when it is posted. Returns the rows changed.
    bool anyRowWith(const QString &field, const QVariant &value);
    int replaceValue(const QString &field, const QVariant &from, const QVariant &to);

    // The id of the current row (the engine's row identity), 0 when none.
    qint64 currentId() const;

    // For the fields.
    QVariant fieldValue(int index) const;
    void setFieldValue(int index, const QVariant &value);
    void disableControls() { ++m_controlsDisabled; }
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

Q_SIGNALS:
    void recordChanged();     // another row is current, or rows changed
    void stateChanged();
    void fieldChanged(int index);

private:
    void openStore(bool exclusive);
    void requireActive() const;
    void reload(qint64 keepId);
    void resolvePending();
    const StoredRow *currentRow() const;
    const StoredRow *rowAt(int pos) const;
    void setPos(int pos);
    void notifyRecord();
    int compareKey(int pos, const QVector<QVariant> &key) const;
    // The field indexes and directions of an order ("Name" or "Name DESC").
    // An unknown field raises DbError when strict and is passed over otherwise.
    void resolveOrder(const TableDef &def, const QStringList &order, bool strict, QVector<int> *fields,
                      QVector<bool> *descending) const;
    int lowerBound(const QVector<QVariant> &key) const;
    [[noreturn]] void rethrow(const DbError &e) const;
    void checkExternal();

    QString m_folder;
    QString m_tableName;
    std::unique_ptr<TableStore> m_store;
    std::vector<std::unique_ptr<DbField>> m_fields;
    State m_state = Inactive;
    bool m_exclusive = false;
    bool m_registered = false;
    QStringList m_order;
    QVector<int> m_orderFields;
    QVector<bool> m_orderDesc; // per order field: newest or largest first
    QVector<qint64> m_ids;     // visible rows in the current order
    int m_pos = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_pending = false;    // our own writes: positions must be rebuilt
    qint64 m_pendingId = 0;
    mutable QHash<qint64, StoredRow> m_cache;
    Row m_buf;                 // the row being inserted or edited
    qint64 m_editId = 0;
    qint64 m_editVersion = 0;
    RowScan *m_scan = nullptr; // set while the filter looks at each row
    FilterFn m_filter;
    bool m_filtered = false;
    int m_filterPass = 0;
    bool m_refreshOwed = false; // another copy's change seen but not yet read
    int m_controlsDisabled = 0;
    // Where a table stood when its transaction began, for a rollback.
    struct Snapshot {
        State state = Browse;
        Row buf;
        qint64 editId = 0;
        qint64 editVersion = 0;
        qint64 currentId = 0;
    };
    Snapshot snapshot() const;
    void restore(const Snapshot &s);
    void endTransaction(bool committed);
    Snapshot m_txStart;
    bool m_txWrote = false;          // this table wrote since its transaction began
    DbTable *m_txHost = nullptr;     // set on a table joined to another's transaction
    QList<DbTable *> m_txJoined;     // on the host: the tables joined to it
};

// Binds data-aware controls to a table and tells them when to show another
// row, another state or a changed field. Disabled, it stops them following.
class DbDataSource : public QObject {
    Q_OBJECT
public:
    explicit DbDataSource(QObject *parent = nullptr) : QObject(parent) {}
    void setDataSet(DbTable *table);
    DbTable *dataSet() const { return m_table; }
    void setEnabled(bool on);
    bool enabled() const { return m_enabled; }

Q_SIGNALS:
    void recordChanged();
    void stateChanged();
    void fieldChanged(int index);

private:
    DbTable *m_table = nullptr;
    bool m_enabled = true;
    QList<QMetaObject::Connection> m_links;
};
