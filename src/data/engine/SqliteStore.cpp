/*
 * Keeps one table per SQLite file. The table's definition is stored as JSON beside a format marker
 * in the side table kv_table, and the data table holds one column per field plus a row version
 * kv_ver. Opening a store reads and checks that marker; create writes the schema, indexes and
 * marker in one transaction. Reads go through ordered id lists, batched fetches and the SqliteScan
 * cursor, which adds columns only when they are first read. Writes reuse prepared statements
 * looked up by key and check the row version on update. SQLite result codes become DbError values
 * through errorFor. A store can join another store's transaction: its file is attached to the
 * host's connection, and its own handle and statements are set aside until leaveTransaction.
 */
#include "SqliteStore.h"

#include "DbError.h"

#include <algorithm>
#include <cmath>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sqlite3.h>

namespace {

// Marker stored under the "format" key. Both open and countRows accept a file only when its stored
// value equals this exactly.
const char *kFormat = "kviton-table/1";
// Day zero for stored dates. A Date is saved as whole days from it and a DateTime as fractional
// days, so 1900-01-01 is stored as 2 and noon that day as 2.5.
const QDate kEpoch(1899, 12, 30);
// Number of placeholders in the IN list used by the scattered fetch. Every batch binds exactly
// this many ids.
constexpr int kFetchBlock = 64;

// Quotes an identifier by wrapping it in double quotes and doubling any inner quote, so a"b
// becomes "a""b". Every table, field and alias name put into SQL text goes through it.
QString q(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// Name of each field type in the stored JSON definition. typeFromName reverses it, so the two must
// stay in step.
QString typeName(FieldType t)
{
    switch (t) {
    case FieldType::String: return QStringLiteral("string");
    case FieldType::Memo: return QStringLiteral("memo");
    case FieldType::Float: return QStringLiteral("float");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::AutoInc: return QStringLiteral("autoinc");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::DateTime: return QStringLiteral("datetime");
    case FieldType::Boolean: return QStringLiteral("boolean");
    }
    // A value outside the enumeration gets an empty name, which typeFromName matches to no type.
    return QString();
}

bool typeFromName(const QString &s, FieldType *t)
{
    // Tries every listed type through typeName. A type left out of this list could be written to a
    // file but never read back.
    static const FieldType all[] = {FieldType::String, FieldType::Memo, FieldType::Float, FieldType::Integer,
                                    FieldType::AutoInc, FieldType::Date, FieldType::DateTime, FieldType::Boolean};
    for (FieldType f : all)
        if (typeName(f) == s) {
            *t = f;
            return true;
        }
    return false;
}

// Column affinity per field type: TEXT for String and Memo, REAL for Float and DateTime
// (fractional days), and INTEGER for the rest, including Date day numbers and Boolean 0/1.
QString sqlType(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::Memo: return QStringLiteral("TEXT");
    case FieldType::Float:
    case FieldType::DateTime: return QStringLiteral("REAL");
    default: return QStringLiteral("INTEGER");
    }
}

// CREATE TABLE for a definition: the auto-increment field is the row id,
// and every row carries the version that tells a stale edit.
QString createTableSql(const TableDef &def)
{
    QStringList cols;
    for (const FieldDef &f : def.fields) {
        // An AutoInc field becomes an alias of rowid, so its value and the row id are the same
        // number. A definition without one keeps SQLite's hidden rowid.
        if (f.type == FieldType::AutoInc)
            cols << q(f.name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        else
            cols << q(f.name) + QLatin1Char(' ') + sqlType(f.type);
    }
    cols << QStringLiteral("kv_ver INTEGER NOT NULL DEFAULT 0");
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(q(def.name), cols.join(QStringLiteral(", ")));
}

// Serialises the definition into the object stored under the "definition" key. defFromJson reads
// the same keys back.
QJsonObject defToJson(const TableDef &def)
{
    QJsonArray fields;
    for (const FieldDef &f : def.fields)
        fields.append(QJsonObject{{QStringLiteral("name"), f.name},
                                  {QStringLiteral("type"), typeName(f.type)},
                                  {QStringLiteral("size"), f.size},
                                  {QStringLiteral("required"), f.required},
                                  {QStringLiteral("displayFormat"), f.displayFormat},
                                  {QStringLiteral("editMask"), f.editMask}});
    QJsonArray indexes;
    for (const IndexDef &i : def.indexes)
        indexes.append(QJsonObject{{QStringLiteral("name"), i.name},
                                   {QStringLiteral("fields"), QJsonArray::fromStringList(i.fields)},
                                   {QStringLiteral("unique"), i.unique},
                                   {QStringLiteral("ignoreEmpty"), i.ignoreEmpty}});
    return QJsonObject{{QStringLiteral("name"), def.name},
                       {QStringLiteral("fields"), fields},
                       {QStringLiteral("primaryKey"), QJsonArray::fromStringList(def.primaryKey)},
                       {QStringLiteral("indexes"), indexes}};
}

QStringList toStringList(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &e : v.toArray())
        out << e.toString();
    return out;
}

// Appends to def, so the caller passes a fresh one. Unparseable JSON gives an empty object and
// ends in false through the name check. A field with an unknown type or no name fails at once, and
// missing size, flags or formats default to 0, false and empty.
bool defFromJson(const QByteArray &json, TableDef *def)
{
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    def->name = o.value(QStringLiteral("name")).toString();
    for (const QJsonValue &fv : o.value(QStringLiteral("fields")).toArray()) {
        const QJsonObject f = fv.toObject();
        FieldDef fd;
        fd.name = f.value(QStringLiteral("name")).toString();
        if (!typeFromName(f.value(QStringLiteral("type")).toString(), &fd.type) || fd.name.isEmpty())
            return false;
        fd.size = f.value(QStringLiteral("size")).toInt();
        fd.required = f.value(QStringLiteral("required")).toBool();
        fd.displayFormat = f.value(QStringLiteral("displayFormat")).toString();
        fd.editMask = f.value(QStringLiteral("editMask")).toString();
        def->fields.append(fd);
    }
    def->primaryKey = toStringList(o.value(QStringLiteral("primaryKey")));
    for (const QJsonValue &iv : o.value(QStringLiteral("indexes")).toArray()) {
        const QJsonObject i = iv.toObject();
        def->indexes.append(IndexDef{i.value(QStringLiteral("name")).toString(), toStringList(i.value(QStringLiteral("fields"))),
                                     i.value(QStringLiteral("unique")).toBool(), i.value(QStringLiteral("ignoreEmpty")).toBool()});
    }
    // A usable definition needs a name and at least one field. The index list and primary key may
    // be empty.
    return !def->name.isEmpty() && !def->fields.isEmpty();
}

// Message used whenever a file lacks the marker or is damaged, with the path in native separators.
QString notATable(const QString &path)
{
    return QStringLiteral("Файл %1 не является таблицей программы или повреждён").arg(QDir::toNativeSeparators(path));
}

// Day numbers a date can have (1 January 1 to 31 December 9999); a file
// may hold anything, and QDate's arithmetic must not overflow on it.
constexpr qint64 kFirstDay = -693593;
constexpr qint64 kLastDay = 2958465;

// SQLite decodes every column a statement selects, so a pass selects only the
// fields asked for so far. In the file's order a field asked for the first
// time restarts the statement at the current row with that column added, and
// the set is kept for the next pass; in an index order every field is read.
class SqliteScan : public RowScan {
public:
    // A null field set means every column is selected, through m_all. A shared set of the wrong
    // size is reset to nothing selected, so the first pass selects only rowid. The first statement
    // is prepared here, so a bad table name throws from the constructor.
    SqliteScan(sqlite3 *db, const QString &path, const TableDef &def, const QString &orderBy, QVector<bool> *fields)
        : m_db(db), m_path(path), m_def(def), m_orderBy(orderBy), m_fields(fields)
    {
        if (!m_fields) {
            m_all.fill(true, def.fields.size());
            m_fields = &m_all;
        } else if (m_fields->size() != def.fields.size()) {
            m_fields->fill(false, def.fields.size());
        }
        m_st = prepare(false);
    }
    ~SqliteScan() override { sqlite3_finalize(m_st); }
    // Returns true on a row and false at the end. Any other step result is thrown as a DbError
    // carrying the file path.
    bool next() override
    {
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            throw SqliteStore::errorFor(sqlite3_extended_errcode(m_db), m_path);
        return false;
    }
    // Column 0 is rowid in every statement that prepare builds.
    qint64 id() const override { return sqlite3_column_int64(m_st, 0); }
    // A field not yet selected first rebuilds the statement with that column through take. That
    // changes the cursor's state, which is why this const reader casts away const.
    QVariant value(int field) const override
    {
        if (m_column[field] < 0)
            const_cast<SqliteScan *>(this)->take(field);
        return SqliteStore::columnValue(m_st, m_column[field], m_def.fields[field].type);
    }

private:
    // Builds the SELECT from the current field set and records in m_column the result column of
    // each selected field. For example, the set {false, true, true} gives "SELECT rowid, f1, f2"
    // with m_column {-1, 1, 2}. With fromCurrent, parameter 1 is the row id to start from.
    sqlite3_stmt *prepare(bool fromCurrent)
    {
        QStringList cols{QStringLiteral("rowid")};
        m_column.fill(-1, m_def.fields.size());
        for (int i = 0; i < m_def.fields.size(); ++i)
            if ((*m_fields)[i]) {
                m_column[i] = int(cols.size());
                cols << q(m_def.fields[i].name);
            }
        // m_orderBy starts with " ORDER BY" and ends in rowid, so the WHERE clause must come
        // before it. Resuming with rowid >= ? only matches the old position in the file's order.
        // In an index order every field is already selected, so take never runs.
        const QString sql = QStringLiteral("SELECT %1 FROM %2%3%4")
                                .arg(cols.join(QStringLiteral(", ")), q(m_def.name),
                                     fromCurrent ? QStringLiteral(" WHERE rowid >= ?") : QString(), m_orderBy);
        const QByteArray u = sql.toUtf8();
        sqlite3_stmt *st = nullptr;
        // The half-made statement is finalised before throwing, because no caller would ever own
        // it.
        if (sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK) {
            const int rc = sqlite3_extended_errcode(m_db);
            sqlite3_finalize(st);
            throw SqliteStore::errorFor(rc, m_path);
        }
        return st;
    }

    // The old statement stays open until the new one stands on the same row,
    // so that both read the same state of the file.
    void take(int field)
    {
        // The new statement is bound to this id and must land on exactly this row.
        const qint64 at = id();
        (*m_fields)[field] = true;
        sqlite3_stmt *st = prepare(true);
        sqlite3_bind_int64(st, 1, at);
        const int rc = sqlite3_step(st);
        // A different first row, or none, means the row vanished between the two statements.
        if (rc != SQLITE_ROW || sqlite3_column_int64(st, 0) != at) {
            // A step error keeps its own extended code. A missing or different row is reported as
            // corruption.
            const int code = rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_CORRUPT : sqlite3_extended_errcode(m_db);
            sqlite3_finalize(st);
            // The row under the scan went away: the file changed under a read lock, or is damaged.
            throw SqliteStore::errorFor(code, m_path);
        }
        // The swap happens only after success, so the old statement is still valid if the throw
        // above fires.
        sqlite3_finalize(m_st);
        m_st = st;
    }

    sqlite3 *m_db;
    QString m_path;
    // Held by reference, not copied, so the definition must outlive the scan.
    const TableDef &m_def;
    QString m_orderBy;
    // Points either to the store's shared set (file order) or to m_all. Fields marked in the
    // shared set by take are remembered for later scans.
    QVector<bool> *m_fields;
    QVector<bool> m_all;
    QVector<int> m_column; // result column of each field, -1 when not selected
    sqlite3_stmt *m_st = nullptr;
};

// Reads a table file's marker and definition; returns the SQLite result code.
int readTableMarker(sqlite3 *db, QByteArray *format, QByteArray *json)
{
    sqlite3_stmt *st = nullptr;
    // A file without kv_table fails to prepare, and that error code is returned. Keys other than
    // format and definition are ignored, and a missing key leaves its output untouched.
    int rc = sqlite3_prepare_v2(db, "SELECT key, value FROM kv_table", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QByteArray key(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            // Read as bytes with an explicit length, so the stored JSON comes through unchanged
            // whether it was written as text or as a blob.
            const QByteArray value(reinterpret_cast<const char *>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1));
            if (key == "format")
                *format = value;
            else if (key == "definition")
                *json = value;
        }
    }
    // A clean end of rows becomes SQLITE_OK. A prepare or step failure is replaced by the
    // connection's extended code.
    rc = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db);
    sqlite3_finalize(st);
    return rc;
}

} // namespace

// An SQL NULL gives an invalid QVariant for every field type. Other values are taken through
// SQLite's own column conversions for the requested type.
QVariant SqliteStore::columnValue(sqlite3_stmt *st, int column, FieldType type)
{
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return QVariant();
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(st, column));
    }
    case FieldType::Float: return sqlite3_column_double(st, column);
    case FieldType::Integer:
    case FieldType::AutoInc: return static_cast<int>(sqlite3_column_int64(st, column));
    case FieldType::Date: {
        const qint64 day = sqlite3_column_int64(st, column);
        // A day number outside 1 January 1 to 31 December 9999 reads as empty.
        if (day < kFirstDay || day > kLastDay)
            return QVariant(); // no calendar date: read as empty
        return kEpoch.addDays(day);
    }
    case FieldType::DateTime: {
        const double d = sqlite3_column_double(st, column);
        // DateTime accepts up to kLastDay + 1, so the very end of the last day still maps. NaN,
        // infinities and values outside the range give an empty value.
        if (!std::isfinite(d) || d < double(kFirstDay) || d > double(kLastDay + 1))
            return QVariant();
        // Fractional days become milliseconds, rounded half away from zero. For example, 2.5 days
        // is 216000000 ms, which from kEpoch is 1 January 1900 at 12:00.
        const qint64 ms = qint64(d * 86400000.0 + (d >= 0 ? 0.5 : -0.5));
        return QDateTime(kEpoch, QTime(0, 0)).addMSecs(ms);
    }
    case FieldType::Boolean: return sqlite3_column_int64(st, column) != 0;
    }
    return QVariant();
}

// Opens an existing table file read-write and checks that it carries the marker. Throws NotFound
// when no regular file is at path. The definition and the AutoInc index come from the file, not
// from the caller.
std::unique_ptr<SqliteStore> SqliteStore::open(const QString &path, int busyTimeoutMs)
{
    if (!QFileInfo(path).isFile())
        throw DbError(DbError::NotFound, QStringLiteral("Таблица %1 не найдена").arg(QDir::toNativeSeparators(path)));
    std::unique_ptr<SqliteStore> s(new SqliteStore);
    s->m_path = path;
    const QByteArray p = path.toUtf8();
    int rc = sqlite3_open_v2(p.constData(), &s->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // No handle to read the file through: the file itself is unreachable,
        // which is no sign of damage.
        const int code = s->m_db ? sqlite3_extended_errcode(s->m_db) : rc;
        // The low byte of an extended code is its primary code, which is what these comparisons
        // test.
        throw errorFor((code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT ? code : SQLITE_CANTOPEN, path);
    }
    s->setBusyTimeout(busyTimeoutMs);
    // Extended codes are switched on before any reading, so errorFor can tell a unique-key
    // violation from other constraint failures.
    sqlite3_extended_result_codes(s->m_db, 1);
    // Read the definition; anything else than our marker means "not a table of ours".
    // A busy, unreadable or unwritable file is another matter and says so.
    const auto refuse = [&](int code) -> DbError {
        const int primary = code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN
            || primary == SQLITE_READONLY || primary == SQLITE_PERM || primary == SQLITE_FULL || primary == SQLITE_NOMEM)
            return errorFor(code, path);
        return DbError(DbError::NotATable, notATable(path));
    };
    QByteArray format, json;
    if (const int code = readTableMarker(s->m_db, &format, &json); code != SQLITE_OK)
        throw refuse(code);
    if (format != kFormat || !defFromJson(json, &s->m_def))
        throw DbError(DbError::NotATable, notATable(path));
    // m_autoInc is set only when the definition has an AutoInc field; with several, the last one
    // wins.
    for (int i = 0; i < s->m_def.fields.size(); ++i)
        if (s->m_def.fields[i].type == FieldType::AutoInc)
            s->m_autoInc = i;
    // Every open sets the rollback journal, which joinTransaction also expects of attached files.
    // A negative cache size is counted in KiB, here about 16 MB.
    for (const char *sql : {"PRAGMA journal_mode=DELETE", "PRAGMA cache_size=-16000"}) {
        if (sqlite3_exec(s->m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw refuse(sqlite3_extended_errcode(s->m_db));
    }
    // This call records the file's data version as the baseline for later changedElsewhere checks.
    s->changedElsewhere();
    return s;
}

// Counts a file's rows on its own short-lived read-only connection, without opening a store.
// Returns -1 when the file can't be opened, lacks the marker or definition, or the count fails.
// The count is clamped into 0..INT_MAX.
int SqliteStore::countRows(const QString &path, int busyTimeoutMs)
{
    sqlite3 *db = nullptr;
    const QByteArray p = path.toUtf8();
    if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return -1;
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    int count = -1;
    QByteArray format, json;
    // The return code is ignored: a failed read leaves format empty, which the marker check below
    // rejects.
    readTableMarker(db, &format, &json);
    TableDef def;
    if (format == kFormat && defFromJson(json, &def)) {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT count(*) FROM %1").arg(q(def.name)).toUtf8();
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            count = int(std::clamp<sqlite3_int64>(sqlite3_column_int64(st, 0), 0, INT_MAX));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

// Writes a new table file in one script inside a transaction: the data table, kv_table, the
// primary-key index, each defined index and the marker rows. Refuses a path that already exists.
// On any failure it removes the file and its journal, then throws with the creation message.
void SqliteStore::create(const QString &path, const TableDef &def)
{
    if (QFileInfo::exists(path))
        throw DbError(QStringLiteral("Таблица %1 уже существует").arg(QDir::toNativeSeparators(path)));
    sqlite3 *db = nullptr;
    const QByteArray p = path.toUtf8();
    // NOFOLLOW refuses a path that is a symbolic link.
    if (sqlite3_open_v2(p.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        const int code = db ? sqlite3_extended_errcode(db) : SQLITE_CANTOPEN;
        sqlite3_close(db);
        const DbError why = errorFor(code, path);
        throw DbError(why.kind(), QStringLiteral("Не удалось создать таблицу %1. %2").arg(QDir::toNativeSeparators(path), why.message()));
    }
    // Sets the same DELETE journal mode that open sets, before the transaction starts.
    QString sql = QStringLiteral("PRAGMA journal_mode=DELETE; BEGIN; %1;").arg(createTableSql(def));
    sql += QStringLiteral("CREATE TABLE kv_table (key TEXT PRIMARY KEY, value BLOB);");
    auto fieldList = [](const QStringList &fields) {
        QStringList out;
        for (const QString &f : fields)
            out << q(f);
        return out.join(QStringLiteral(", "));
    };
    if (!def.primaryKey.isEmpty())
        sql += QStringLiteral("CREATE UNIQUE INDEX kv_pk ON %1 (%2);").arg(q(def.name), fieldList(def.primaryKey));
    int n = 0;
    for (const IndexDef &i : def.indexes) {
        QString where;
        // ignoreEmpty makes a partial index that covers only rows whose first field is neither
        // NULL nor empty text. A unique index of that kind therefore lets many rows leave the
        // field empty.
        if (i.ignoreEmpty)
            where = QStringLiteral(" WHERE %1 IS NOT NULL AND %1 <> ''").arg(q(i.fields.first()));
        // Indexes are named kv_ix0, kv_ix1 and so on in definition order. The names given in the
        // definition survive only in the JSON.
        sql += QStringLiteral("CREATE %1INDEX kv_ix%2 ON %3 (%4)%5;")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString())
                   .arg(n++)
                   .arg(q(def.name), fieldList(i.fields), where);
    }
    const QByteArray json = QJsonDocument(defToJson(def)).toJson(QJsonDocument::Compact);
    // The marker and the compact JSON are inserted as SQL string literals, with every single quote
    // doubled.
    sql += QStringLiteral("INSERT INTO kv_table VALUES ('format', '%1'), ('definition', '%2'); COMMIT;")
               .arg(QString::fromLatin1(kFormat), QString::fromUtf8(json).replace(QLatin1Char('\''), QStringLiteral("''")));
    sqlite3_extended_result_codes(db, 1);
    const QByteArray s = sql.toUtf8();
    const int rc = sqlite3_exec(db, s.constData(), nullptr, nullptr, nullptr);
    const int code = rc == SQLITE_OK ? SQLITE_OK : sqlite3_extended_errcode(db);
    sqlite3_close(db);
    if (rc != SQLITE_OK) {
        // Removing the journal as well leaves nothing behind from the failed attempt.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        const DbError why = errorFor(code, path);
        throw DbError(why.kind(), QStringLiteral("Не удалось создать таблицу %1. %2").arg(QDir::toNativeSeparators(path), why.message()));
    }
}

// Builds a store on a private in-memory database with the caller's definition and no kv_table.
// joinTransaction refuses such a store because of its ":memory:" path.
std::unique_ptr<SqliteStore> SqliteStore::createInMemory(const TableDef &def)
{
    // Built through a temporary file name is not needed: SQLite's ":memory:".
    std::unique_ptr<SqliteStore> s(new SqliteStore);
    sqlite3_open_v2(":memory:", &s->m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    s->m_def = def;
    for (int i = 0; i < def.fields.size(); ++i)
        if (def.fields[i].type == FieldType::AutoInc)
            s->m_autoInc = i;
    s->exec(createTableSql(def).toUtf8().constData());
    s->m_path = QStringLiteral(":memory:");
    return s;
}

// The order matters. This store first gives back a host connection it joined, then each store
// joined to it leaves (each call removes itself from m_joined, so the loop ends). Only then are
// the statements finalised and the connection closed, after rolling back any open transaction.
SqliteStore::~SqliteStore()
{
    leaveTransaction();
    while (!m_joined.isEmpty())
        m_joined.first()->leaveTransaction();
    for (sqlite3_stmt *st : std::as_const(m_stmts))
        sqlite3_finalize(st);
    if (m_db) {
        if (m_inTransaction)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(m_db);
    }
}

int SqliteStore::integrityFaults(int limit)
{
    // Asks for at most limit messages, but never fewer than one.
    sqlite3_stmt *st = prepare(QStringLiteral("PRAGMA integrity_check(%1)").arg(qMax(1, limit)));
    int faults = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QByteArray line(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // Every message other than "ok" counts as one fault.
        if (line != "ok")
            ++faults;
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) {
        // A file damaged beyond the check's reach is as damaged as can be.
        if ((rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB)
            return qMax(1, faults);
        fail(rc);
    }
    return faults;
}

// Each call on the connection then waits up to ms for another connection's lock before giving up
// with BUSY.
void SqliteStore::setBusyTimeout(int ms)
{
    m_busyTimeout = ms;
    sqlite3_busy_timeout(m_db, ms);
}

// Dispatches on the primary code in the low byte. Table messages use the file's base name; file
// messages use its native path. For example, SQLITE_CONSTRAINT_UNIQUE gives KeyViolation, while a
// NOT NULL violation gets the general constraint message.
DbError SqliteStore::errorFor(int code, const QString &path)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString table = QFileInfo(path).completeBaseName();
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
            return DbError(DbError::KeyViolation, DbError::keyViolationText());
        return DbError(QStringLiteral("Запись не сохранена: таблица %1 не допускает такого значения.").arg(table));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbError(DbError::Busy, QStringLiteral("Таблица %1 занята другим пользователем. Повторите попытку позже.").arg(table));
    case SQLITE_READONLY:
        return DbError(DbError::ReadOnly, QStringLiteral("Файл %1 или его папка доступны только для чтения: изменения не сохранены. "
                                                         "Проверьте права на запись в папку базы данных.").arg(file));
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return DbError(DbError::ReadOnly, QStringLiteral("Нет доступа к файлу %1. Проверьте права на папку базы данных.").arg(file));
    case SQLITE_FULL:
        return DbError(DbError::DiskFull, QStringLiteral("На диске нет места для записи в файл %1: изменения не сохранены. "
                                                         "Освободите место на диске и повторите.").arg(file));
    case SQLITE_IOERR:
        return DbError(DbError::Io, QStringLiteral("Ошибка чтения или записи файла %1 (сбой диска или сети): изменения не сохранены. "
                                                   "Проверьте доступ к папке базы данных и повторите.").arg(file));
    case SQLITE_CANTOPEN:
        return DbError(DbError::Io, QStringLiteral("Не удалось открыть файл %1. Проверьте, что папка базы данных доступна.").arg(file));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbError(DbError::NotATable, notATable(path));
    case SQLITE_NOMEM:
        return DbError(QStringLiteral("Недостаточно памяти для работы с таблицей %1.").arg(table));
    case SQLITE_TOOBIG:
        return DbError(QStringLiteral("Значение слишком велико для таблицы %1.").arg(table));
    default:
        // Codes not listed above report the full extended code number.
        return DbError(QStringLiteral("Ошибка при работе с таблицей %1 (код %2).").arg(table).arg(code));
    }
}

void SqliteStore::fail(int rc)
{
    // The statement's own code can be the generic one; the connection knows the detail.
    int code = sqlite3_extended_errcode(m_db);
    // The connection's code is kept only when its primary code agrees with rc; otherwise it
    // belongs to an earlier call and rc is used.
    if ((code & 0xff) != (rc & 0xff))
        code = rc;
    // A failed write inside a transaction may have ended it (disk full, I/O).
    if (m_inTransaction && sqlite3_get_autocommit(m_db))
        m_inTransaction = false;
    throw errorFor(code, m_path);
}

// Runs SQL text that may hold several statements, throwing through fail on the first error.
void SqliteStore::exec(const char *sql)
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

// Compiles one statement or throws through fail. The caller owns the result and must finalise it.
sqlite3_stmt *SqliteStore::prepare(const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray s = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, s.constData(), int(s.size()), &st, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return st;
}

// Rewinds the statement and sets every parameter back to NULL before it is reused.
sqlite3_stmt *SqliteStore::resetStatement(sqlite3_stmt *st)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return st;
}

// Each name is split by orderField into a field and a direction, and an unknown field throws.
// rowid always comes last, so rows with equal keys keep file order and every order is total. An
// empty list gives " ORDER BY rowid", and a single descending Age gives ' ORDER BY "Age" DESC,
// rowid'.
QString SqliteStore::orderBy(const QStringList &order) const
{
    QStringList parts;
    for (const QString &name : order) {
        const OrderField f = orderField(name);
        const int i = m_def.indexOf(f.name);
        if (i < 0)
            throw DbError(QStringLiteral("Поле «%1» не найдено").arg(f.name));
        // Uses the definition's spelling of the name, whatever indexOf matched.
        parts << q(m_def.fields[i].name) + (f.descending ? QStringLiteral(" DESC") : QString());
    }
    parts << QStringLiteral("rowid");
    return QStringLiteral(" ORDER BY ") + parts.join(QStringLiteral(", "));
}

// All fields quoted, in definition order. readRow expects the columns in exactly this order.
QString SqliteStore::columnList() const
{
    QStringList cols;
    for (const FieldDef &f : m_def.fields)
        cols << q(f.name);
    return cols.join(QStringLiteral(", "));
}

// Reads one value per field from consecutive columns starting at first, after resizing out to the
// field count.
void SqliteStore::readRow(sqlite3_stmt *st, int first, Row &out) const
{
    const int n = int(m_def.fields.size());
    out.resize(n);
    for (int i = 0; i < n; ++i)
        out[i] = columnValue(st, first + i, m_def.fields[i].type);
}

QVector<qint64> SqliteStore::orderedIds(const QStringList &order)
{
    // One statement is kept per distinct order, keyed by the names joined with ';'.
    const QString key = QStringLiteral("ids:") + order.join(QLatin1Char(';'));
    sqlite3_stmt *st = cached(key, [&] { return QStringLiteral("SELECT rowid FROM %1%2").arg(q(m_def.name), orderBy(order)); });
    QVector<qint64> ids;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        ids.append(sqlite3_column_int64(st, 0));
    if (rc != SQLITE_DONE)
        fail(rc);
    // Reset after the walk so the kept statement can run again.
    sqlite3_reset(st);
    return ids;
}

std::unique_ptr<RowScan> SqliteStore::scan(const QStringList &order)
{
    // A scan in the file's order shares m_scanFields, so columns read in one pass are selected
    // from the start of the next. A scan in any other order selects every field.
    return std::make_unique<SqliteScan>(m_db, m_path, m_def, orderBy(order), order.isEmpty() ? &m_scanFields : nullptr);
}

// Rows land in out keyed by row id, with their version and values, and rows already in out are
// overwritten. An id with no row is simply absent from out.
void SqliteStore::fetch(const QVector<qint64> &ids, QHash<qint64, StoredRow> &out)
{
    if (ids.isEmpty())
        return;
    // Ids close together (a walk in the file's order) are one range scan,
    // which reads the pages in order instead of looking each row up.
    const auto [lo, hi] = std::minmax_element(ids.cbegin(), ids.cend());
    // The span in unsigned arithmetic: a file may hold row ids at both ends of the range.
    if (quint64(*hi) - quint64(*lo) < quint64(2 * ids.size())) {
        sqlite3_stmt *st = cached(QStringLiteral("range"), [&] {
            return QStringLiteral("SELECT rowid, kv_ver, %1 FROM %2 WHERE rowid BETWEEN ? AND ?").arg(columnList(), q(m_def.name));
        });
        sqlite3_bind_int64(st, 1, *lo);
        sqlite3_bind_int64(st, 2, *hi);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            StoredRow &r = out[sqlite3_column_int64(st, 0)];
            r.version = sqlite3_column_int64(st, 1);
            readRow(st, 2, r.values);
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE)
            fail(rc);
        return;
    }
    QString marks = QStringLiteral("?");
    // The IN list has kFetchBlock placeholders and is built once, so one prepared statement serves
    // every batch.
    for (int i = 1; i < kFetchBlock; ++i)
        marks += QStringLiteral(",?");
    sqlite3_stmt *st = cached(QStringLiteral("fetch"), [&] { return QStringLiteral("SELECT rowid, kv_ver, %1 FROM %2 WHERE rowid IN (%3)").arg(columnList(), q(m_def.name), marks); });
    for (int from = 0; from < ids.size(); from += kFetchBlock) {
        sqlite3_reset(st);
        // The last batch may be short, and its spare placeholders repeat the batch's first id. IN
        // matches each row once, so the copies add no rows. With 70 ids, the second batch binds 6
        // real ids and 58 copies of ids[64].
        const int n = int(qMin<qsizetype>(kFetchBlock, ids.size() - from));
        for (int i = 0; i < kFetchBlock; ++i)
            sqlite3_bind_int64(st, i + 1, ids[from + (i < n ? i : 0)]);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            StoredRow &r = out[sqlite3_column_int64(st, 0)];
            r.version = sqlite3_column_int64(st, 1);
            readRow(st, 2, r.values);
        }
        if (rc != SQLITE_DONE)
            fail(rc);
    }
    sqlite3_reset(st);
}

// Returns false when no row has that id. The statement is reset on both paths so it is ready for
// the next call.
bool SqliteStore::fetchOne(qint64 id, StoredRow &out)
{
    sqlite3_stmt *st = cached(QStringLiteral("one"), [&] { return QStringLiteral("SELECT kv_ver, %1 FROM %2 WHERE rowid = ?").arg(columnList(), q(m_def.name)); });
    sqlite3_bind_int64(st, 1, id);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        out.version = sqlite3_column_int64(st, 0);
        readRow(st, 1, out.values);
        sqlite3_reset(st);
        return true;
    }
    if (rc != SQLITE_DONE)
        fail(rc);
    sqlite3_reset(st);
    return false;
}

// Binds a value under the storage rules that columnValue reads back; an invalid or null value
// binds SQL NULL. A Date binds as its day count from kEpoch, and a DateTime as fractional days, so
// 1900-01-01 12:00 binds 2.5.
static void bindValue(sqlite3_stmt *st, int param, const QVariant &v, FieldType type)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, param);
        return;
    }
    switch (type) {
    case FieldType::String:
    case FieldType::Memo:
        if (v.typeId() == QMetaType::QString) {
            // The row outlives the statement's step: SQLite may read the text in place.
            const QString *text = static_cast<const QString *>(v.constData());
            sqlite3_bind_text16(st, param, text->utf16(), int(text->size() * sizeof(char16_t)), SQLITE_STATIC);
        } else {
            // Other value types are converted to text and copied by SQLite (SQLITE_TRANSIENT),
            // because the byte array ends with this block.
            const QByteArray u = v.toString().toUtf8();
            sqlite3_bind_text(st, param, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        }
        break;
    case FieldType::Float: sqlite3_bind_double(st, param, v.toDouble()); break;
    case FieldType::Integer:
    case FieldType::AutoInc: sqlite3_bind_int64(st, param, v.toLongLong()); break;
    case FieldType::Boolean: sqlite3_bind_int(st, param, v.toBool() ? 1 : 0); break;
    case FieldType::Date: sqlite3_bind_int64(st, param, kEpoch.daysTo(v.toDate())); break;
    case FieldType::DateTime: {
        const QDateTime dt = v.toDateTime();
        sqlite3_bind_double(st, param, QDateTime(kEpoch, QTime(0, 0)).msecsTo(dt) / 86400000.0);
        break;
    }
    }
}

// Binds values to consecutive parameters from firstParam in field order, skipping the AutoInc
// field when asked. Fields beyond the length of values bind NULL. update relies on the count of
// parameters used here to place its own.
void SqliteStore::bindRow(sqlite3_stmt *st, const Row &values, int firstParam, bool skipAutoInc)
{
    int p = firstParam;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (skipAutoInc && i == m_autoInc)
            continue;
        bindValue(st, p++, i < values.size() ? values[i] : QVariant(), m_def.fields[i].type);
    }
}

qint64 SqliteStore::insert(const Row &values)
{
    // The auto-increment field is numbered by the engine unless a value is given.
    const bool giveId = m_autoInc >= 0 && m_autoInc < values.size() && values[m_autoInc].isValid() && !values[m_autoInc].isNull();
    // Two statements are kept, with and without the AutoInc column, because their column lists
    // differ.
    static const QString withId = QStringLiteral("insert-id"), withoutId = QStringLiteral("insert");
    sqlite3_stmt *st = cached(giveId ? withId : withoutId, [&] {
        QStringList cols, marks;
        for (int i = 0; i < m_def.fields.size(); ++i) {
            if (i == m_autoInc && !giveId)
                continue;
            cols << q(m_def.fields[i].name);
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(q(m_def.name), cols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    });
    bindRow(st, values, 1, !giveId);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        fail(rc);
    // When the table has an AutoInc field, this id is also that field's value.
    return sqlite3_last_insert_rowid(m_db);
}

// The row changes only while its stored kv_ver still equals version, and kv_ver then goes up by
// one. When nothing changed, a lookup tells a deleted row from one edited elsewhere; both throw
// Conflict.
void SqliteStore::update(qint64 id, qint64 version, const Row &values)
{
    // n is the number of SET parameters, and id and version follow at n+1 and n+2. With four
    // fields, one of them AutoInc, parameters 1-3 take values, 4 the id and 5 the version.
    const int n = int(m_def.fields.size()) - (m_autoInc >= 0 ? 1 : 0);
    // The statement is built once; bulk updates call this for every row.
    sqlite3_stmt *st = cached(QStringLiteral("update"), [&] {
        QStringList sets;
        for (int i = 0; i < m_def.fields.size(); ++i)
            if (i != m_autoInc)
                sets << q(m_def.fields[i].name) + QStringLiteral("=?");
        return QStringLiteral("UPDATE %1 SET %2, kv_ver = kv_ver + 1 WHERE rowid = ? AND kv_ver = ?").arg(q(m_def.name), sets.join(QLatin1Char(',')));
    });
    bindRow(st, values, 1, true);
    sqlite3_bind_int64(st, n + 1, id);
    sqlite3_bind_int64(st, n + 2, version);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        fail(rc);
    // The change count of the last statement; 0 means the WHERE clause matched no row.
    if (sqlite3_changes(m_db) == 0) {
        StoredRow now;
        if (!fetchOne(id, now))
            throw DbError(DbError::Conflict, QStringLiteral("Запись удалена другим пользователем. Изменения не сохранены."));
        throw DbError(DbError::Conflict,
                      QStringLiteral("Запись изменена другим пользователем после начала правки. Изменения не сохранены: "
                                     "отмените правку и внесите её заново."));
    }
}

// Deleting an id with no row is not an error.
void SqliteStore::remove(qint64 id)
{
    sqlite3_stmt *st = cached(QStringLiteral("delete"), [&] { return QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(q(m_def.name)); });
    sqlite3_bind_int64(st, 1, id);
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    if (rc != SQLITE_DONE)
        fail(rc);
}

// Removes every row in one statement. AUTOINCREMENT keeps its sequence, so new ids continue after
// the old ones.
void SqliteStore::removeAll()
{
    exec(QStringLiteral("DELETE FROM %1").arg(q(m_def.name)).toUtf8().constData());
}

// Returns, in the given order, the ids of rows whose field matches value. An invalid or null
// value, or empty text, matches only NULL; otherwise an exact match binds value. A
// case-insensitive or prefix text search selects every non-NULL row and filters here, so "ab" with
// both flags keeps "Abc" and "AB".
QVector<qint64> SqliteStore::idsWhere(int field, const QVariant &value, bool caseInsensitive, bool partial, const QStringList &order)
{
    const FieldDef &f = m_def.fields[field];
    const bool text = f.type == FieldType::String || f.type == FieldType::Memo;
    QString cond;
    if (!value.isValid() || value.isNull() || (text && value.toString().isEmpty()))
        cond = QStringLiteral("%1 IS NULL").arg(q(f.name));
    else if (text && (caseInsensitive || partial))
        // Compared in C++ below: SQLite's NOCASE knows only ASCII letters.
        cond = QStringLiteral("%1 IS NOT NULL").arg(q(f.name));
    else
        cond = QStringLiteral("%1 = ?").arg(q(f.name));
    sqlite3_stmt *st = prepare(QStringLiteral("SELECT rowid, %1 FROM %2 WHERE %3%4").arg(q(f.name), q(m_def.name), cond, orderBy(order)));
    // Only the exact-match condition carries a parameter.
    if (cond.endsWith(QLatin1Char('?')))
        bindValue(st, 1, value, f.type);
    QVector<qint64> out;
    const QString wanted = value.toString();
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (text && (caseInsensitive || partial)) {
            const QString have = columnValue(st, 1, f.type).toString();
            if (partial ? !have.startsWith(wanted, cs) : have.compare(wanted, cs) != 0)
                continue;
        }
        out.append(sqlite3_column_int64(st, 0));
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(rc);
    return out;
}

// Sets the field to `to` wherever it equals `from`, raises each changed row's version and returns
// the number of rows changed. With a null `from` the condition is "= NULL", which SQL matches for
// no row.
int SqliteStore::replaceValue(int field, const QVariant &from, const QVariant &to)
{
    const FieldDef &f = m_def.fields[field];
    // Numbered parameters: ?1 is the new value and ?2 the old one.
    sqlite3_stmt *st = prepare(QStringLiteral("UPDATE %1 SET %2 = ?1, kv_ver = kv_ver + 1 WHERE %2 = ?2").arg(q(m_def.name), q(f.name)));
    bindValue(st, 1, to, f.type);
    bindValue(st, 2, from, f.type);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        fail(rc);
    return sqlite3_changes(m_db);
}

bool SqliteStore::changedElsewhere()
{
    if (m_host)
        return false; // our own connection is not looking meanwhile
    sqlite3_stmt *st = cached(QStringLiteral("dv"), [&] { return QStringLiteral("PRAGMA data_version"); });
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW)
        fail(rc);
    const qint64 v = sqlite3_column_int64(st, 0);
    sqlite3_reset(st);
    const bool changed = m_dataVersion >= 0 && v != m_dataVersion;
    m_dataVersion = v;
    return changed;
}

void SqliteStore::joinTransaction(TableStore &hostStore)
{
    // Refuses a host of another kind, the store itself, any nesting in either direction, and an
    // in-memory store.
    auto *host = dynamic_cast<SqliteStore *>(&hostStore);
    if (!host || host == this || m_host || host->m_host || !m_joined.isEmpty() || m_path == QLatin1String(":memory:"))
        throw DbError(QStringLiteral("Таблицу %1 нельзя включить в общую транзакцию").arg(m_def.name));
    if (inTransaction() || host->inTransaction())
        throw DbError(QStringLiteral("Таблица %1 уже записывается в другой транзакции").arg(m_def.name));
    // The statements name tables without their file: names must differ.
    bool clash = host->m_def.name.compare(m_def.name, Qt::CaseInsensitive) == 0;
    for (const SqliteStore *j : std::as_const(host->m_joined))
        clash = clash || j->m_def.name.compare(m_def.name, Qt::CaseInsensitive) == 0;
    if (clash)
        throw DbError(QStringLiteral("Две таблицы %1 не могут записываться в одной транзакции").arg(m_def.name));
    static int serial = 0;
    // A counter shared by all stores keeps aliases distinct across every host.
    const QString alias = QStringLiteral("kv_join%1").arg(++serial);
    sqlite3_stmt *st = host->prepare(QStringLiteral("ATTACH DATABASE ?1 AS %1").arg(q(alias)));
    const QByteArray path = m_path.toUtf8();
    // The path is bound as a parameter, not pasted into the SQL text.
    sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        host->fail(rc);
    m_alias = alias;
    m_ownDb = m_db;
    m_db = host->m_db;
    // The own statements move to m_ownStmts, leaving m_stmts empty so statements are prepared anew
    // on the host's connection.
    m_ownStmts.swap(m_stmts);
    m_host = host;
    host->m_joined.append(this);
    try {
        // A file left in another journal mode would not commit together with the host's.
        exec(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(q(alias)).toUtf8().constData());
    } catch (...) {
        // Undoes the join when the attached file's journal mode cannot be set.
        leaveTransaction();
        throw;
    }
}

// Reverses joinTransaction: statements prepared on the host's connection are finalised, the own
// connection and statements come back, and the alias is detached. Does nothing when not joined.
void SqliteStore::leaveTransaction()
{
    if (!m_host)
        return;
    SqliteStore *host = m_host;
    for (sqlite3_stmt *st : std::as_const(m_stmts))
        sqlite3_finalize(st);
    m_stmts.clear();
    m_stmts.swap(m_ownStmts);
    m_db = m_ownDb;
    m_ownDb = nullptr;
    m_host = nullptr;
    host->m_joined.removeOne(this);
    // Leaving half-way spoils the whole transaction.
    if (host->m_inTransaction) {
        host->m_inTransaction = false;
        sqlite3_exec(host->m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // Runs after the rollback, since SQLite does not detach a database while a transaction is
    // open.
    sqlite3_exec(host->m_db, QStringLiteral("DETACH DATABASE %1").arg(q(m_alias)).toUtf8().constData(), nullptr, nullptr, nullptr);
    m_alias.clear();
}

// IMMEDIATE takes the write lock at once, so a busy file fails here rather than at the first
// write. A joined store must leave beginning to its host.
void SqliteStore::begin()
{
    if (m_host)
        throw DbError(QStringLiteral("Таблица %1 уже записывается в общей транзакции").arg(m_def.name));
    exec("BEGIN IMMEDIATE");
    m_inTransaction = true;
}

// m_inTransaction is cleared only when COMMIT succeeds; on failure fail decides from the
// connection's autocommit state.
void SqliteStore::commit()
{
    if (m_host)
        throw DbError(QStringLiteral("Общую транзакцию записывает таблица %1").arg(m_host->m_def.name));
    exec("COMMIT");
    m_inTransaction = false;
}

void SqliteStore::rollback()
{
    // A joined store rolls back the host's whole transaction, including the writes of every other
    // joined store.
    if (m_host) {
        m_host->rollback();
        return;
    }
    // Never throws: it runs while another error is on its way to the user,
    // and a transaction the engine already ended has nothing to undo.
    m_inTransaction = false;
    // Autocommit on means no transaction is open, for instance after the engine rolled one back on
    // its own.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}
