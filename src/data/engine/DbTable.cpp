/*
 * Keeps a cursor over one table file held by SqliteStore. For the current order and filter it
 * holds the ordered list of row ids (m_ids), a cache of fetched rows around the position, and the
 * position itself. DbField reads and writes the current row through its table, and every value it
 * writes is first brought to the field's type. Opening adds the table to the folder's lock file
 * through DbLockFile, and closing removes it. Edits go append or edit, then setFieldValue into
 * m_buf, then post; after post a pending id defers rebuilding the positions until the next look
 * (resolvePending). A transaction lets one host table's store carry joined tables, each restored
 * from its start snapshot on rollback, and DbDataSource passes a table's signals on while enabled.
 */
#include "DbTable.h"

#include "AppPaths.h"
#include "DbError.h"
#include "DbSession.h"
#include "SqliteStore.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// Once more rows than this are cached, rowAt empties the whole cache before it fetches a new
// window.
constexpr int kCacheLimit = 8192;
constexpr int kQuickWaitMs = 50; // the background refresh never waits longer for a lock
// Window of rowAt: for position 100 it fetches the uncached rows at positions 92 to 155 (from
// pos-8 up to, but not including, pos+56), clamped to the list.
constexpr int kBehind = 8;   // rows fetched before the wanted one
constexpr int kAhead = 56;   // and after it: walks go forward mostly

// Three-way comparison used by key searches. A null or invalid value sorts before any value, and
// two nulls are equal. Texts compare case-sensitively with QString::compare. Booleans compare as
// integers, and a type outside the switch compares equal.
int compareValues(const QVariant &a, const QVariant &b, FieldType type)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    switch (type) {
    case FieldType::String:
    case FieldType::Memo: {
        const int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case FieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
    case FieldType::Boolean: {
        const qint64 x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::Date: {
        const QDate x = a.toDate(), y = b.toDate();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case FieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
    return 0;
}

// A value brought to the type of its field (texts cut to the field's width;
// an empty text is an empty field).
QVariant normalise(const FieldDef &f, const QVariant &v)
{
    // A null or invalid input stays an empty field for every type.
    if (!v.isValid() || v.isNull())
        return QVariant();
    // Only text input is parsed, with the formats asString produces; other variants are converted
    // directly.
    const bool isText = v.typeId() == QMetaType::QString;
    switch (f.type) {
    case FieldType::String: {
        QString s = v.toString();
        // A size of zero or less means no limit; with size 5, "abcdefg" is stored as "abcde", and
        // a text that ends up empty is stored as null.
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Memo: {
        const QString s = v.toString();
        return s.isEmpty() ? QVariant() : QVariant(s);
    }
    case FieldType::Float: {
        if (isText) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            double d;
            // parseFloat takes a comma as the decimal separator and ignores spaces, so "1 234,5"
            // becomes 1234.5; anything else throws DbError with the text quoted.
            if (!DbField::parseFloat(s, &d))
                throw DbError(QStringLiteral("«%1» не является числом").arg(s));
            return d;
        }
        return v.toDouble();
    }
    case FieldType::Integer:
    case FieldType::AutoInc: {
        if (isText) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            bool ok = false;
            // Text such as "1,5" or a number beyond int range fails toInt and throws.
            const int n = s.toInt(&ok);
            if (!ok)
                throw DbError(QStringLiteral("«%1» не является целым числом").arg(s));
            return n;
        }
        // Doubles are rounded half away from zero by llround: 2.5 gives 3 and -2.5 gives -3.
        if (v.typeId() == QMetaType::Double)
            return static_cast<int>(std::llround(v.toDouble()));
        return v.toInt();
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().isValid() ? v : QVariant();
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().isValid() ? QVariant(v.toDateTime().date()) : QVariant();
        if (isText) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            QDate d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
            if (!d.isValid())
                d = QDate::fromString(s, QStringLiteral("d.M.yyyy"));
            if (!d.isValid())
                throw DbError(QStringLiteral("«%1» не является датой").arg(s));
            return d;
        }
        // Any other value counts as days after 30.12.1899 with the fraction dropped: 1.0 gives
        // 31.12.1899, and -0.5 floors to -1, giving 29.12.1899. asFloat converts back the same
        // way.
        return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(v.toDouble())));
    }
    case FieldType::DateTime: {
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        if (isText) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QVariant();
            // A full date and time is tried first, then a date alone at midnight. A date that does
            // not parse leaves the QDateTime invalid, which throws.
            QDateTime d = QDateTime::fromString(s, QStringLiteral("dd.MM.yyyy hh:mm:ss"));
            if (!d.isValid())
                d = QDateTime(QDate::fromString(s, QStringLiteral("dd.MM.yyyy")), QTime(0, 0));
            if (!d.isValid())
                throw DbError(QStringLiteral("«%1» не является датой").arg(s));
            return d;
        }
        return v.toDateTime();
    }
    case FieldType::Boolean:
        if (isText) {
            const QString s = v.toString().trimmed();
            // Only "true" (in any case) or "1" is true. Any other text, including an empty one,
            // gives false rather than an empty field, unlike the other types.
            return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1");
        }
        return v.toBool();
    }
    // Reached only for a type that the switch does not list; the value is kept unchanged.
    return v;
}

} // namespace

// ---- DbField ------------------------------------------------------------------

QVariant DbField::value() const { return m_table->fieldValue(m_index); }
// Normalising before storing keeps the edit buffer typed. If normalise throws, the buffer keeps
// its old value.
void DbField::setValue(const QVariant &v) { m_table->setFieldValue(m_index, normalise(m_def, v)); }
bool DbField::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

// Up to 15 significant digits with a comma as the decimal sign. When 'g' would use an exponent,
// two fixed decimals are used instead: 1e20 gives "100000000000000000000,00" and 1e-5 gives
// "0,00".
QString DbField::formatFloat(double v)
{
    QString s = QString::number(v, 'g', 15);
    if (s.contains(QLatin1Char('e')))
        s = QString::number(v, 'f', 2);
    return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Space and no-break space are removed as thousands separators before the comma becomes a dot. A
// result that parses but is not finite returns false, although *out has already been written.
bool DbField::parseFloat(const QString &text, double *out)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(' '));
    s.remove(QChar(0x00A0));
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (ok)
        *out = d;
    return ok && std::isfinite(d);
}

// Dates and date-times use the same dd.MM.yyyy forms that normalise parses, so
// setAsString(asString()) round-trips. "True" also reads back as true, and "False" reads back as
// false.
QString DbField::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return QString();
    switch (m_def.type) {
    case FieldType::Float: return formatFloat(v.toDouble());
    case FieldType::Date: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case FieldType::DateTime: return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    case FieldType::Boolean: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return v.toString();
    }
}

void DbField::setAsString(const QString &text) { setValue(text); }

// An empty field reads as 0. Text is parsed with parseFloat (throwing on bad text), and a date
// becomes its day count from 30.12.1899.
double DbField::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        double d;
        if (!parseFloat(v.toString(), &d))
            throw DbError(QStringLiteral("«%1» не является числом").arg(v.toString()));
        return d;
    }
    if (v.typeId() == QMetaType::QDate)
        return QDate(1899, 12, 30).daysTo(v.toDate());
    return v.toDouble();
}

// An empty field reads as 0. A double is rounded the same way normalise rounds it, and text that
// is not an integer throws.
int DbField::asInteger() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const int n = v.toString().trimmed().toInt(&ok);
        if (!ok)
            throw DbError(QStringLiteral("«%1» не является целым числом").arg(v.toString()));
        return n;
    }
    if (v.typeId() == QMetaType::Double)
        return static_cast<int>(std::llround(v.toDouble()));
    return v.toInt();
}

QDateTime DbField::asDateTime() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return QDateTime();
    // Dates become local midnight through the per-field cache instead of a new look-up each time.
    if (v.typeId() == QMetaType::QDate)
        return midnight(v.toDate());
    if (v.typeId() == QMetaType::QString)
        return normalise(FieldDef{m_def.name, FieldType::DateTime, 0, false, {}, {}}, v).toDateTime();
    return v.toDateTime();
}

// Local midnight costs a time-zone look-up (a system call with glibc), and a
// filter asks for it row after row among few distinct dates.
QDateTime DbField::midnight(const QDate &d) const
{
    // m_midnights is keyed by Julian day and is emptied as a whole once it reaches 4096 entries.
    const qint64 day = d.toJulianDay();
    const auto it = m_midnights.constFind(day);
    if (it != m_midnights.constEnd())
        return it.value();
    if (m_midnights.size() >= 4096)
        m_midnights.clear();
    return m_midnights.insert(day, QDateTime(d, QTime(0, 0))).value();
}

// An invalid date-time clears the field.
void DbField::setAsDateTime(const QDateTime &v) { setValue(v.isValid() ? QVariant(v) : QVariant()); }

bool DbField::asBoolean() const
{
    const QVariant v = value();
    // An empty field reads as false.
    return v.isValid() && !v.isNull() && v.toBool();
}

QString DbField::displayText() const
{
    // The decimal count is the number of characters after the first dot of the format: "#0.00" has
    // its dot at index 2 of 5 characters, giving 2, and "#0" gives 0. Other types and empty fields
    // use asString.
    if (m_def.type == FieldType::Float && !isNull() && !m_def.displayFormat.isEmpty()) {
        // "#0.00" and the like: a fixed number of decimals.
        const int dot = m_def.displayFormat.indexOf(QLatin1Char('.'));
        const int decimals = dot < 0 ? 0 : int(m_def.displayFormat.size()) - dot - 1;
        return QString::number(asFloat(), 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
    }
    return asString();
}

// ---- DbTable ------------------------------------------------------------------

DbTable::DbTable(QObject *parent) : QObject(parent) {}

// Errors from close (rollback, lock file) are swallowed, so nothing is thrown from the destructor.
DbTable::~DbTable()
{
    try {
        close();
    } catch (...) {
    }
}

// A table with no folder uses the session's netFileDir, and a name without a suffix gets ".DB". An
// absolute name is used as it stands. Otherwise the resolved folder is joined directly to the
// name, as createTable does.
QString DbTable::filePath() const
{
    QString folder = m_folder.isEmpty() ? DbSession::instance().netFileDir() : m_folder;
    QString name = m_tableName;
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".DB");
    if (QDir::isAbsolutePath(AppPaths::localSeparators(name)))
        return AppPaths::localSeparators(name);
    return AppPaths::resolveFolder(folder) + name;
}

const TableDef &DbTable::def() const
{
    // With no store open, an empty static definition is returned, so callers never get a dangling
    // reference.
    static const TableDef none;
    return m_store ? m_store->def() : none;
}

void DbTable::requireActive() const
{
    if (m_state == Inactive)
        throw DbError(QStringLiteral("Невозможно выполнить операцию при закрытой таблице %1").arg(m_tableName));
}

// Always throws. Only Busy errors are rewritten, naming the other live sessions that hold the
// table in the lock file, with a general message when none is listed. Every other error is thrown
// again unchanged.
void DbTable::rethrow(const DbError &e) const
{
    if (e.kind() == DbError::Busy) {
        const QString folder = QFileInfo(filePath()).absolutePath();
        const QStringList who = DbLockFile::holders(folder, QFileInfo(filePath()).completeBaseName());
        if (!who.isEmpty())
            throw DbError(DbError::Busy, QStringLiteral("Таблица %1 занята пользователем %2. Повторите попытку позже.")
                                             .arg(m_tableName, who.join(QStringLiteral(", "))));
        throw DbError(DbError::Busy, QStringLiteral("Таблица %1 занята другим пользователем. Повторите попытку позже.").arg(m_tableName));
    }
    throw e;
}

// Creates the folder and the file def.name + ".DB". It adds no lock-file entry and does not open
// the table.
void DbTable::createTable(const QString &folder, const TableDef &def)
{
    const QString dir = AppPaths::resolveFolder(folder);
    QDir().mkpath(dir);
    SqliteStore::create(dir + def.name + QStringLiteral(".DB"), def);
}

void DbTable::open() { openStore(false); }
void DbTable::openExclusive() { openStore(true); }

// Does nothing if the table is already open. The store opens first, with the session's busy wait,
// and only then is the lock-file entry made. If registerOpen throws Locked or ReadOnly, the local
// store is destroyed and the table stays closed.
void DbTable::openStore(bool exclusive)
{
    if (m_state != Inactive)
        return;
    const QString path = filePath();
    const QString folder = QFileInfo(path).absolutePath();
    const QString table = QFileInfo(path).completeBaseName();
    std::unique_ptr<TableStore> store;
    try {
        store = SqliteStore::open(path, DbSession::instance().busyTimeout());
    } catch (const DbError &e) {
        rethrow(e);
    }
    // False means no lock-file entry was written, so close and a failed open must not remove one.
    m_registered = DbLockFile::registerOpen(folder, table, exclusive, path);
    m_store = std::move(store);
    m_exclusive = exclusive;
    // Strict order resolution throws for an unknown order field, and reload may meet a busy or
    // damaged file. Any DbError here undoes the open: state, store and lock-file entry.
    try {
        m_fields.clear();
        const TableDef &d = m_store->def();
        for (int i = 0; i < d.fields.size(); ++i)
            m_fields.push_back(std::make_unique<DbField>(this, i, d.fields[i]));
        resolveOrder(d, m_order, true, &m_orderFields, &m_orderDesc);
        m_state = Browse;
        reload(0);
    } catch (const DbError &e) {
        m_state = Inactive;
        m_store.reset();
        if (m_registered)
            DbLockFile::unregisterOpen(folder, table);
        m_registered = false;
        // A busy, unreadable or full disk is no damage of the file.
        if (e.passing())
            rethrow(e);
        // Other failures are reported as NotATable with the native path. A message that is already
        // NotATable is kept as it is.
        throw DbError(DbError::NotATable, e.kind() == DbError::NotATable ? e.message()
                          : QStringLiteral("Таблица %1 не открывается: %2").arg(QDir::toNativeSeparators(path), e.message()));
    }
    // Positions on the first row; first also checks for changes made by another copy.
    first();
    Q_EMIT stateChanged();
}

// Has no file and no lock-file entry. Order names the definition lacks are dropped silently
// (non-strict), where openStore would throw.
void DbTable::openInMemory(const TableDef &def)
{
    close();
    m_store = SqliteStore::createInMemory(def);
    m_fields.clear();
    for (int i = 0; i < def.fields.size(); ++i)
        m_fields.push_back(std::make_unique<DbField>(this, i, def.fields[i]));
    resolveOrder(def, m_order, false, &m_orderFields, &m_orderDesc);
    m_state = Browse;
    reload(0);
    first();
    Q_EMIT stateChanged();
}

void DbTable::close()
{
    if (m_state == Inactive)
        return;
    // A table that is a transaction's host or one of its joined tables rolls back the whole
    // transaction, with errors ignored. Otherwise any transaction of its own store is rolled back.
    if (m_txHost || !m_txJoined.isEmpty()) {
        try {
            rollback(); // the whole transaction: it cannot go on without this table
        } catch (...) {
        }
    } else if (m_store && m_store->inTransaction()) {
        m_store->rollback();
    }
    // The path is taken before the store is reset, because the lock-file entry is found by folder
    // and base name.
    const QString path = m_store ? m_store->path() : QString();
    m_store.reset();
    if (m_registered) {
        DbLockFile::unregisterOpen(QFileInfo(path).absolutePath(), QFileInfo(path).completeBaseName());
        m_registered = false;
    }
    m_state = Inactive;
    m_exclusive = false;
    m_ids.clear();
    m_cache.clear();
    m_buf.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    m_pending = false;
    // The signals come only after every field is cleared, so handlers see a closed table.
    Q_EMIT stateChanged();
    notifyRecord();
}

// Throws for an index outside 0..fieldCount()-1 instead of returning null.
DbField *DbTable::fields(int index) const
{
    if (index < 0 || index >= int(m_fields.size()))
        throw DbError(QStringLiteral("Поле номер %1 не существует в таблице %2").arg(index).arg(m_tableName));
    return m_fields[size_t(index)].get();
}

// The match is case-insensitive, and the first field that matches wins. Null when none matches;
// fieldByName throws instead.
DbField *DbTable::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

DbField *DbTable::fieldByName(const QString &name) const
{
    DbField *f = findField(name);
    if (!f)
        throw DbError(QStringLiteral("%1: поле «%2» не найдено").arg(m_tableName, name));
    return f;
}

// ---- positions ----------------------------------------------------------------

void DbTable::reload(qint64 keepId)
{
    // The new position is the keepId row if it is still listed. Failing that, it is the old
    // position clamped to the new last row: at old position 10 with 5 rows left, it becomes 4. eof
    // and bof are set here only for an empty list; callers set them otherwise.
    const int oldPos = m_pos;
    // Nothing changes until the new rows are all read: a busy table leaves
    // the cursor as it was.
    QVector<qint64> ids;
    if (m_filtered && m_filter) {
        // The filter sees the rows in the file's own order, which reads each
        // page once; an index order jumps about the file at every row. The
        // rows that pass then take their places in the index order.
        const QVector<qint64> ordered = m_store->orderedIds(m_order);
        // Each pass of a filter bumps m_filterPass. m_scan makes fieldValue answer from the
        // scanned row, so the filter reads the row being tested; it is reset even when the filter
        // throws.
        std::vector<qint64> passed; // ascending: the scan goes by row id
        auto scan = m_store->scan({});
        ++m_filterPass;
        m_scan = scan.get();
        try {
            while (scan->next())
                if (m_filter(*this))
                    passed.push_back(scan->id());
        } catch (...) {
            m_scan = nullptr;
            throw;
        }
        m_scan = nullptr;
        ids.reserve(qsizetype(passed.size()));
        // binary_search relies on passed being ascending, which the scan by row id gives. Walking
        // ordered keeps the index order for the rows that pass.
        for (const qint64 id : ordered)
            if (std::binary_search(passed.begin(), passed.end(), id))
                ids.append(id);
    } else {
        ids = m_store->orderedIds(m_order);
    }
    // The cache is emptied only after the new list is complete, because it may hold rows that are
    // gone or changed.
    m_cache.clear();
    m_pending = false;
    m_ids = std::move(ids);
    const int n = int(m_ids.size());
    int pos = keepId ? int(m_ids.indexOf(keepId)) : -1;
    if (pos < 0)
        pos = qMin(oldPos, n - 1);
    if (pos < 0 && n > 0)
        pos = 0;
    m_pos = n == 0 ? -1 : pos;
    if (n == 0)
        m_eof = m_bof = true;
}

// Only in Browse: rebuilds the positions after a post, keeping the posted row current. eof and bof
// follow only from emptiness. During an edit the pending state waits.
void DbTable::resolvePending()
{
    if (m_pending && m_state == Browse) {
        reload(m_pendingId);
        m_eof = m_bof = m_ids.isEmpty();
    }
}

// Only in Browse: when the store reports a change made by another copy, the list is rebuilt around
// the current row. Busy errors name the holder.
void DbTable::checkExternal()
{
    try {
        if (m_state == Browse && m_store->changedElsewhere())
            reload(currentId());
    } catch (const DbError &e) {
        rethrow(e);
    }
}

// While editing this is the row being edited; after a post, the posted row; otherwise the row at
// the position. With no rows it is 0.
qint64 DbTable::currentId() const
{
    if (m_state == Edit)
        return m_editId;
    if (m_pending)
        return m_pendingId;
    return (m_pos >= 0 && m_pos < m_ids.size()) ? m_ids[m_pos] : 0;
}

// Null for a position outside the list. The returned pointer points into m_cache and stays valid
// only until the cache next changes.
const StoredRow *DbTable::rowAt(int pos) const
{
    if (pos < 0 || pos >= m_ids.size())
        return nullptr;
    const qint64 id = m_ids[pos];
    auto it = m_cache.constFind(id);
    if (it != m_cache.constEnd())
        return &it.value();
    if (m_cache.size() > kCacheLimit)
        m_cache.clear();
    QVector<qint64> want;
    const int from = qMax(0, pos - kBehind), to = int(qMin<qsizetype>(m_ids.size(), pos + kAhead));
    for (int i = from; i < to; ++i)
        if (!m_cache.contains(m_ids[i]))
            want.append(m_ids[i]);
    try {
        m_store->fetch(want, m_cache);
    } catch (const DbError &e) {
        rethrow(e);
    }
    it = m_cache.constFind(id);
    return it != m_cache.constEnd() ? &it.value() : nullptr; // gone: another copy deleted it
}

const StoredRow *DbTable::currentRow() const
{
    // While a post is pending, m_pos may not point at the posted row, so the row is read by id and
    // cached.
    if (m_pending) {
        auto it = m_cache.constFind(m_pendingId);
        if (it != m_cache.constEnd())
            return &it.value();
        StoredRow r;
        try {
            if (m_store->fetchOne(m_pendingId, r))
                return &m_cache.insert(m_pendingId, r).value();
        } catch (const DbError &e) {
            rethrow(e);
        }
        return nullptr;
    }
    return rowAt(m_pos);
}

QVariant DbTable::fieldValue(int index) const
{
    // Priority: the row under a filter scan, then the edit buffer, then the current row. A missing
    // row or field reads as an invalid QVariant.
    if (m_scan)
        return m_scan->value(index);
    if (editing())
        return index < m_buf.size() ? m_buf[index] : QVariant();
    // Throws the closed-table error.
    if (m_state == Inactive)
        requireActive();
    const StoredRow *r = currentRow();
    return (r && index < r->values.size()) ? r->values[index] : QVariant();
}

void DbTable::setFieldValue(int index, const QVariant &value)
{
    // Values arrive already normalised by DbField::setValue. The buffer index is checked, because
    // the buffer is sized only by append or edit.
    if (m_state != Insert && m_state != Edit)
        throw DbError(QStringLiteral("Таблица %1 не находится в режиме правки").arg(m_tableName));
    if (index < 0 || index >= m_buf.size())
        throw DbError(QStringLiteral("Поле номер %1 не существует в таблице %2").arg(index).arg(m_tableName));
    if (m_fields[size_t(index)]->isAutoInc())
        throw DbError(QStringLiteral("Поле «%1» нельзя изменить").arg(m_fields[size_t(index)]->fieldName()));
    m_buf[index] = value;
    // While controls are disabled, the change is stored but fieldChanged is not sent.
    if (!m_controlsDisabled)
        Q_EMIT fieldChanged(index);
}

void DbTable::notifyRecord()
{
    if (!m_controlsDisabled)
        Q_EMIT recordChanged();
}

// Disables nest as a counter; only the call that brings it back to zero sends recordChanged, and
// calls at zero are ignored.
void DbTable::enableControls()
{
    if (m_controlsDisabled > 0 && --m_controlsDisabled == 0)
        Q_EMIT recordChanged();
}

// Used for jumps (setRecNo, findKey, findNearest, locate); a jump clears both eof and bof.
void DbTable::setPos(int pos)
{
    m_pos = pos;
    m_eof = m_bof = false;
    notifyRecord();
}

int DbTable::recordCount()
{
    requireActive();
    // A pending post is resolved first, so a newly inserted row is counted.
    resolvePending();
    return int(m_ids.size());
}

// The number is 1-based. It is 0 during an insert and 0 for an empty table (position -1).
int DbTable::recNo()
{
    requireActive();
    if (m_state == Insert)
        return 0;
    resolvePending();
    return m_pos + 1;
}

QVariant DbTable::valueAt(int recNo, int fieldIndex)
{
    requireActive();
    resolvePending();
    const StoredRow *r = rowAt(recNo - 1);
    return (r && fieldIndex >= 0 && fieldIndex < r->values.size()) ? r->values[fieldIndex] : QVariant();
}

void DbTable::setRecNo(int recNo)
{
    requireActive();
    checkBrowseMode();
    resolvePending();
    if (m_ids.isEmpty())
        return;
    // Clamped: 0 goes to the first row, and 1000 on 10 rows goes to row 10. An unfinished edit is
    // posted first and may throw.
    setPos(qBound(1, recNo, int(m_ids.size())) - 1);
}

// bof is set even when there are rows, and eof only for an empty table. first and last also take
// in changes made by another copy.
void DbTable::first()
{
    requireActive();
    checkBrowseMode();
    checkExternal();
    resolvePending();
    m_pos = m_ids.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_ids.isEmpty();
    notifyRecord();
}

void DbTable::last()
{
    requireActive();
    checkBrowseMode();
    checkExternal();
    resolvePending();
    m_pos = int(m_ids.size()) - 1;
    m_eof = true;
    m_bof = m_ids.isEmpty();
    notifyRecord();
}

// At the last row this sets eof without moving and without notifying.
void DbTable::next()
{
    requireActive();
    checkBrowseMode();
    resolvePending();
    m_bof = false;
    if (m_pos + 1 < m_ids.size()) {
        ++m_pos;
        m_eof = false;
        notifyRecord();
    } else {
        m_eof = true;
    }
}

void DbTable::prior()
{
    requireActive();
    checkBrowseMode();
    resolvePending();
    m_eof = false;
    if (m_pos > 0) {
        --m_pos;
        m_bof = false;
        notifyRecord();
    } else {
        m_bof = true;
    }
}

// eof and bof come from the unclamped target: with 5 rows at position 3, a distance of 4 gives
// target 7, sets eof, and lands on position 4.
void DbTable::moveBy(int distance)
{
    requireActive();
    checkBrowseMode();
    resolvePending();
    if (m_ids.isEmpty())
        return;
    const int target = m_pos + distance;
    m_eof = target >= m_ids.size();
    m_bof = target < 0;
    m_pos = qBound(0, target, int(m_ids.size()) - 1);
    notifyRecord();
}

// ---- editing ------------------------------------------------------------------

void DbTable::checkBrowseMode()
{
    if (editing())
        post();
}

// The position is not moved. m_editId 0 marks a row with no id yet.
void DbTable::append()
{
    requireActive();
    checkBrowseMode();
    // The buffer keeps its storage from one append to the next.
    m_buf.resize(fieldCount());
    m_buf.fill(QVariant());
    m_editId = 0;
    m_state = Insert;
    Q_EMIT stateChanged();
    notifyRecord();
}

// On an empty table an edit becomes an insert.
void DbTable::edit()
{
    requireActive();
    if (editing())
        return;
    checkExternal();
    resolvePending();
    if (m_ids.isEmpty()) {
        append();
        return;
    }
    // The row is read afresh for its current values and version. post sends that version to
    // update, which detects a change made by another copy since then.
    const qint64 id = currentId();
    StoredRow fresh;
    bool found = false;
    try {
        found = m_store->fetchOne(id, fresh);
    } catch (const DbError &e) {
        rethrow(e);
    }
    // A row deleted elsewhere: the positions are rebuilt and Conflict is thrown, with the table
    // still in Browse.
    if (!found) {
        reload(0);
        notifyRecord();
        throw DbError(DbError::Conflict, QStringLiteral("Запись удалена другим пользователем."));
    }
    m_cache.insert(id, fresh);
    m_buf = fresh.values;
    m_editId = id;
    m_editVersion = fresh.version;
    m_state = Edit;
    Q_EMIT stateChanged();
    notifyRecord();
}

void DbTable::post()
{
    requireActive();
    if (m_state != Insert && m_state != Edit)
        return;
    // AutoInc fields are exempt because the store gives them their value on insert.
    for (int i = 0; i < fieldCount(); ++i) {
        const FieldDef &f = m_fields[size_t(i)]->def();
        if (f.required && f.type != FieldType::AutoInc && (!m_buf[i].isValid() || m_buf[i].isNull()))
            throw DbError(DbError::Required, QStringLiteral("Поле «%1» должно быть заполнено").arg(f.name));
    }
    try {
        if (m_state == Insert) {
            // Every AutoInc field of the buffer receives the id returned by insert.
            const qint64 id = m_store->insert(m_buf);
            for (int i = 0; i < fieldCount(); ++i)
                if (m_fields[size_t(i)]->isAutoInc())
                    m_buf[i] = static_cast<int>(id);
            // Not cached: a long run of appends would only churn the cache; the
            // new row is read back from the table when it is looked at.
            m_cache.remove(id);
            m_pendingId = id;
        } else {
            try {
                m_store->update(m_editId, m_editVersion, m_buf);
            } catch (const DbError &e) {
                // The state stays Edit because the throw comes before the switch to Browse. The
                // refreshed version makes a second post pass the version check.
                if (e.kind() == DbError::Conflict) {
                    // A deliberate second Post writes over the other change.
                    StoredRow now;
                    if (m_store->fetchOne(m_editId, now))
                        m_editVersion = now.version;
                }
                throw;
            }
            // The cached copy carries the version one above the one just written over.
            m_cache.insert(m_editId, StoredRow{m_buf, m_editVersion + 1});
            m_pendingId = m_editId;
        }
    } catch (const DbError &e) {
        rethrow(e);
    }
    // Positions are not rebuilt here; resolvePending does that on the next look, around
    // m_pendingId.
    m_pending = true;
    m_txWrote = true;
    m_state = Browse;
    Q_EMIT stateChanged();
    notifyRecord();
}

// Discards the buffer without writing. The position is unchanged, including after an insert.
void DbTable::cancel()
{
    if (m_state != Insert && m_state != Edit)
        return;
    m_state = Browse;
    m_buf.clear();
    Q_EMIT stateChanged();
    notifyRecord();
}

void DbTable::deleteRecord()
{
    requireActive();
    // An unposted insert is simply dropped.
    if (m_state == Insert) {
        cancel();
        return;
    }
    // An edit in progress is discarded, not posted, before the current row is deleted.
    cancel();
    resolvePending();
    if (m_ids.isEmpty())
        throw DbError(QStringLiteral("Таблица %1 пуста: удалять нечего").arg(m_tableName));
    const qint64 id = m_ids[m_pos];
    try {
        m_store->remove(id);
    } catch (const DbError &e) {
        rethrow(e);
    }
    m_txWrote = true;
    // The list is updated in place instead of reloaded: the next row moves into the position, and
    // deleting the last row moves to the new last.
    m_ids.remove(m_pos);
    m_cache.remove(id);
    if (m_pos >= m_ids.size())
        m_pos = int(m_ids.size()) - 1;
    m_eof = m_bof = m_ids.isEmpty();
    notifyRecord();
}

// Values are taken by field position. AutoInc fields and invalid values are skipped, and any
// failure in setting or posting cancels the insert.
void DbTable::appendRecord(const QVector<QVariant> &values)
{
    append();
    try {
        for (int i = 0; i < values.size() && i < fieldCount(); ++i)
            if (!m_fields[size_t(i)]->isAutoInc() && values[i].isValid())
                m_fields[size_t(i)]->setValue(values[i]);
        post();
    } catch (...) {
        cancel();
        throw;
    }
}

void DbTable::emptyTable()
{
    // An unfinished edit is discarded before every row is removed.
    requireActive();
    cancel();
    try {
        m_store->removeAll();
    } catch (const DbError &e) {
        rethrow(e);
    }
    m_txWrote = true;
    m_ids.clear();
    m_cache.clear();
    m_pending = false;
    m_pos = -1;
    m_eof = m_bof = true;
    notifyRecord();
}

// change gets each row's values and returns false to leave the row untouched. Changed values are
// normalised, then written against the version just read.
void DbTable::updateRows(const QVector<qint64> &ids, const std::function<bool(qint64, Row &)> &change)
{
    requireActive();
    checkBrowseMode();
    // One look-up and one write per row: going through edit() and post()
    // would rebuild the row positions after every row.
    try {
        for (const qint64 id : ids) {
            StoredRow row;
            if (!m_store->fetchOne(id, row))
                throw DbError(DbError::Conflict, QStringLiteral("Запись удалена другим пользователем."));
            if (!change(id, row.values))
                continue;
            for (int i = 0; i < fieldCount() && i < row.values.size(); ++i)
                row.values[i] = normalise(m_fields[size_t(i)]->def(), row.values[i]);
            // Rows written before an error stay written unless a transaction rolls them back.
            // m_ids is not rebuilt by this method.
            m_store->update(id, row.version, row.values);
            m_cache.remove(id);
        }
    } catch (const DbError &e) {
        // Cached rows may predate the writes made so far, so the whole cache is dropped.
        m_cache.clear();
        notifyRecord();
        rethrow(e);
    }
    notifyRecord();
}

// ---- order, search, filter ----------------------------------------------------

void DbTable::setIndexFieldNames(const QString &names)
{
    // Names are separated by ';', trimmed, and empty parts are skipped; each part passes through
    // orderField, which gives a field name and a descending flag.
    QStringList order;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        order << n.trimmed();
    // While closed, the order is only recorded; openStore resolves it strictly.
    if (m_state == Inactive) {
        m_order = order;
        return;
    }
    checkBrowseMode();
    QVector<int> fieldsOf;
    QVector<bool> descending;
    // Resolving first means an unknown field throws with the old order still in place.
    resolveOrder(def(), order, true, &fieldsOf, &descending);
    const qint64 keep = currentId();
    m_order = order;
    m_orderFields = fieldsOf;
    m_orderDesc = descending;
    reload(keep);
    notifyRecord();
}

// Strict resolution throws for a name the definition lacks; otherwise the name is skipped. Both
// output vectors are rebuilt in step.
void DbTable::resolveOrder(const TableDef &def, const QStringList &order, bool strict, QVector<int> *fields,
                           QVector<bool> *descending) const
{
    fields->clear();
    descending->clear();
    for (const QString &name : order) {
        const OrderField f = orderField(name);
        const int i = def.indexOf(f.name);
        if (i < 0) {
            if (strict)
                throw DbError(QStringLiteral("В таблице %1 нет поля «%2»").arg(m_tableName, f.name));
            continue;
        }
        *fields << i;
        *descending << f.descending;
    }
}

// Compares the key with the row at pos over the first min(key size, order fields) fields, so a
// shorter key matches a prefix. Key values are normalised to each field's type. A descending field
// flips the sign, so the result follows m_ids order. A missing row compares as null.
int DbTable::compareKey(int pos, const QVector<QVariant> &key) const
{
    const StoredRow *r = rowAt(pos);
    for (int i = 0; i < key.size() && i < m_orderFields.size(); ++i) {
        const int f = m_orderFields[i];
        const FieldDef &fd = m_fields[size_t(f)]->def();
        const int c = compareValues(r ? r->values[f] : QVariant(), normalise(fd, key[i]), fd.type);
        if (c != 0)
            return m_orderDesc.value(i) ? -c : c;
    }
    return 0;
}

// Binary search for the first position whose row is not below the key, or the row count when all
// rows are below. It relies on m_ids being sorted by m_orderFields, which orderedIds(m_order)
// gives. Each step may fetch a window through rowAt.
int DbTable::lowerBound(const QVector<QVariant> &key) const
{
    int lo = 0, hi = int(m_ids.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareKey(mid, key) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool DbTable::findKey(const QVector<QVariant> &keyValues)
{
    requireActive();
    checkBrowseMode();
    checkExternal();
    resolvePending();
    if (m_orderFields.isEmpty())
        throw DbError(QStringLiteral("У таблицы %1 не выбран индекс для поиска").arg(m_tableName));
    const int pos = lowerBound(keyValues);
    // Only an equal row at the lower bound counts as found; otherwise the position is unchanged.
    if (pos < m_ids.size() && compareKey(pos, keyValues) == 0) {
        setPos(pos);
        return true;
    }
    return false;
}

void DbTable::findNearest(const QVector<QVariant> &keyValues)
{
    requireActive();
    checkBrowseMode();
    checkExternal();
    resolvePending();
    if (m_ids.isEmpty())
        return;
    if (m_orderFields.isEmpty())
        throw DbError(QStringLiteral("У таблицы %1 не выбран индекс для поиска").arg(m_tableName));
    // Goes to the first row not below the key, or to the last row when the key lies past every
    // row.
    setPos(qMin(lowerBound(keyValues), int(m_ids.size()) - 1));
}

bool DbTable::locate(const QString &field, const QVariant &value, int options)
{
    requireActive();
    checkBrowseMode();
    checkExternal();
    resolvePending();
    DbField *f = fieldByName(field);
    QVector<qint64> found;
    try {
        // The store returns matches in index order. The first one that is still in m_ids wins, so
        // rows hidden by a filter are passed over.
        found = m_store->idsWhere(f->index(), normalise(f->def(), value), options & CaseInsensitive, options & PartialKey, m_order);
    } catch (const DbError &e) {
        rethrow(e);
    }
    if (found.isEmpty())
        return false;
    // A few matches are looked up one by one. For more, an id-to-position hash is built once
    // instead of scanning the list for each match.
    if (found.size() <= 4) {
        for (qint64 id : std::as_const(found)) {
            const int pos = int(m_ids.indexOf(id));
            if (pos >= 0) {
                setPos(pos);
                return true;
            }
        }
        return false;
    }
    QHash<qint64, int> where;
    where.reserve(m_ids.size());
    for (int i = 0; i < m_ids.size(); ++i)
        where.insert(m_ids[i], i);
    for (qint64 id : std::as_const(found)) {
        auto it = where.constFind(id);
        if (it != where.constEnd()) {
            setPos(it.value());
            return true;
        }
    }
    return false;
}

// Switching filtering rebuilds the list and moves to the first row. While the table is closed, the
// flag is only recorded.
void DbTable::setFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (m_state == Inactive)
        return;
    checkBrowseMode();
    reload(0);
    first();
}

void DbTable::refresh()
{
    requireActive();
    if (m_state != Browse)
        return;
    const qint64 keep = currentId();
    // A full rebuild is needed only after another copy's change or a pending post. Otherwise
    // emptying the cache is enough to read the rows again.
    if (m_store->changedElsewhere() || m_pending) {
        reload(keep);
        m_eof = m_bof = m_ids.isEmpty();
    } else {
        m_cache.clear();
    }
    notifyRecord();
}

bool DbTable::refreshIfChanged()
{
    // Skipped during a transaction and while editing.
    if (m_state != Browse || m_store->inTransaction())
        return false;
    // A timer calls this: another copy's lock makes it skip the round, never wait.
    const int wait = m_store->busyTimeout();
    // The store's wait is lowered to at most kQuickWaitMs and put back on every way out.
    m_store->setBusyTimeout(qMin(wait, kQuickWaitMs));
    bool reloaded = false;
    try {
        // m_refreshOwed keeps a detected change across a Busy failure, so a later round reloads
        // even if the store does not report it again.
        if (m_store->changedElsewhere())
            m_refreshOwed = true;
        if (m_refreshOwed) {
            reload(currentId());
            m_refreshOwed = false;
            reloaded = true;
        }
    } catch (const DbError &e) {
        m_store->setBusyTimeout(wait);
        if (e.kind() == DbError::Busy)
            return false; // the change is still owed: the next round tries again
        throw;
    }
    if (!reloaded) {
        m_store->setBusyTimeout(wait);
        return false;
    }
    // Fetches the window around the new position while the short wait is in force; errors are
    // ignored, and the rows are read again when shown.
    try {
        // The rows about the current one, while the short wait holds, so
        // that showing them does not wait either.
        rowAt(m_pos);
    } catch (const DbError &) {
    }
    m_store->setBusyTimeout(wait);
    m_eof = m_bof = m_ids.isEmpty();
    notifyRecord();
    // True only when the list was rebuilt.
    return true;
}

QVector<qint64> DbTable::findIds(const QString &field, const QVariant &value)
{
    requireActive();
    DbField *f = fieldByName(field);
    try {
        // An exact, case-sensitive match in no particular order. It ignores the filter and the
        // position.
        return m_store->idsWhere(f->index(), normalise(f->def(), value), false, false, {});
    } catch (const DbError &e) {
        rethrow(e);
    }
}

Row DbTable::rowById(qint64 id)
{
    requireActive();
    StoredRow r;
    try {
        // An unknown id gives an empty Row rather than an error.
        if (!m_store->fetchOne(id, r))
            return {};
    } catch (const DbError &e) {
        rethrow(e);
    }
    return r.values;
}

void DbTable::startTransaction(const QList<DbTable *> &joined)
{
    requireActive();
    for (DbTable *t : joined)
        t->requireActive();
    QList<DbTable *> in;
    try {
        for (DbTable *t : joined) {
            // Refuses this table itself and any table already in a transaction. Each joined store
            // is attached to the host store before the host begins.
            if (t == this || t->m_txHost || !t->m_txJoined.isEmpty())
                throw DbError(QStringLiteral("Таблица %1 уже участвует в транзакции").arg(t->m_tableName));
            t->m_store->joinTransaction(*m_store);
            in << t;
        }
        m_store->begin();
    } catch (const DbError &e) {
        // On failure the stores attached so far are detached again before the error is thrown.
        for (DbTable *t : std::as_const(in))
            t->m_store->leaveTransaction();
        rethrow(e);
    }
    // Snapshots are taken after begin, for restore on rollback.
    m_txStart = snapshot();
    m_txWrote = false;
    m_txJoined = in;
    for (DbTable *t : std::as_const(in)) {
        t->m_txStart = t->snapshot();
        t->m_txWrote = false;
        t->m_txHost = this;
    }
}

void DbTable::commit()
{
    // A joined table hands over to its host, so the transaction is committed once for all.
    if (m_txHost) {
        m_txHost->commit();
        return;
    }
    requireActive();
    try {
        m_store->commit();
    } catch (const DbError &e) {
        // A failed commit leaves the transaction open for the caller.
        rethrow(e); // still open: the caller rolls back
    }
    endTransaction(true);
}

void DbTable::rollback()
{
    // Runs while another error is on its way: it must not replace it.
    if (m_txHost) {
        m_txHost->rollback();
        return;
    }
    requireActive();
    m_store->rollback(); // never throws
    endTransaction(false);
}

void DbTable::endTransaction(bool committed)
{
    // The joined stores are detached before the per-table work.
    const QList<DbTable *> joined = m_txJoined;
    m_txJoined.clear();
    for (DbTable *t : joined) {
        t->m_store->leaveTransaction();
        t->m_txHost = nullptr;
    }
    // The host is handled along with the joined tables. After a commit, only tables that wrote are
    // touched: the positions rebuild on the next look, and the cache is dropped.
    for (DbTable *t : joined + QList<DbTable *>{this}) {
        if (committed) {
            if (!t->m_txWrote)
                continue;
            // Rows are read again and positions rebuilt on the next look;
            // the joined table's own connection saw the host write its file,
            // which was no other copy.
            if (t != this)
                t->m_store->changedElsewhere();
            if (!t->m_pending) {
                t->m_pendingId = t->currentId();
                t->m_pending = true;
            }
            t->m_cache.clear();
        } else {
            // After a rollback, every table returns to its start snapshot.
            t->restore(t->m_txStart);
        }
        t->m_txWrote = false;
    }
}

// Records the state, edit buffer, edit id and version, and the current row, which is all that
// restore puts back.
DbTable::Snapshot DbTable::snapshot() const
{
    Snapshot s;
    s.state = m_state;
    s.buf = m_buf;
    s.editId = m_editId;
    s.editVersion = m_editVersion;
    s.currentId = currentId();
    return s;
}

void DbTable::restore(const Snapshot &s)
{
    if (m_state == Inactive)
        return;
    const bool stateChanges = m_state != s.state;
    // Nothing happens when nothing was written and the table is still browsing as it was.
    if (!m_txWrote && !stateChanges && m_state == Browse)
        return; // nothing to undo
    m_state = Browse;
    if (m_txWrote) {
        try {
            // The list is rebuilt around the row that was current at the start.
            reload(s.currentId);
            m_eof = m_bof = m_ids.isEmpty();
        } catch (const DbError &) {
            // A rollback must not replace the error that caused it: the rows
            // are read again at the next access.
            m_pending = true;
            m_pendingId = s.currentId;
            m_cache.clear();
        }
    }
    // A transaction started mid-edit gets its unposted buffer and edit state back.
    if (s.state == Insert || s.state == Edit) {
        m_buf = s.buf;
        m_editId = s.editId;
        m_editVersion = s.editVersion;
        m_state = s.state;
    } else {
        m_buf.clear();
    }
    if (stateChanges)
        Q_EMIT stateChanged();
    notifyRecord();
}

bool DbTable::inTransaction() const { return m_store && m_store->inTransaction(); }

bool DbTable::anyRowWith(const QString &field, const QVariant &value)
{
    requireActive();
    const DbField *f = fieldByName(field);
    // A value that normalises to empty matches nothing, and the store is not asked.
    const QVariant v = normalise(f->def(), value);
    if (!v.isValid())
        return false;
    try {
        return !m_store->idsWhere(f->index(), v, false, false, {}).isEmpty();
    } catch (const DbError &e) {
        rethrow(e);
    }
}

int DbTable::replaceValue(const QString &field, const QVariant &from, const QVariant &to)
{
    requireActive();
    const DbField *f = fieldByName(field);
    if (f->isAutoInc())
        throw DbError(QStringLiteral("Поле «%1» нельзя изменить").arg(f->fieldName()));
    const QVariant a = normalise(f->def(), from), b = normalise(f->def(), to);
    // An empty target value clears the field in every matching row. The return value is the number
    // of rows changed.
    if (!a.isValid())
        return 0; // an empty field is no value to replace
    int n = 0;
    try {
        n = m_store->replaceValue(f->index(), a, b);
    } catch (const DbError &e) {
        rethrow(e);
    }
    if (n > 0) {
        m_txWrote = true;
        // The positions and rows are read again on the next look, because the changed field may be
        // part of the order.
        if (!m_pending) {
            m_pendingId = currentId();
            m_pending = true;
        }
        m_cache.clear();
        notifyRecord();
    }
    return n;
}

// ---- DbDataSource -------------------------------------------------------------

void DbDataSource::setDataSet(DbTable *table)
{
    // The old table's connections are dropped. A null table leaves none, and the signals are
    // passed on only while enabled.
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_table = table;
    if (!table)
        return;
    m_links << connect(table, &DbTable::recordChanged, this, [this] {
        if (m_enabled)
            Q_EMIT recordChanged();
    });
    m_links << connect(table, &DbTable::stateChanged, this, [this] {
        if (m_enabled)
            Q_EMIT stateChanged();
    });
    m_links << connect(table, &DbTable::fieldChanged, this, [this](int i) {
        if (m_enabled)
            Q_EMIT fieldChanged(i);
    });
}

void DbDataSource::setEnabled(bool on)
{
    if (on == m_enabled)
        return;
    m_enabled = on;
    // Re-enabling sends stateChanged and recordChanged so that views catch up with anything
    // missed; disabling sends nothing.
    if (on) {
        Q_EMIT stateChanged();
        Q_EMIT recordChanged();
    }
}
