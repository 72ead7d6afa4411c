#include "DbSession.h"

#include "AppPaths.h"
#include "DbError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>
#include <QUuid>
#include <optional>
#include <sqlite3.h>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

DbSession &DbSession::instance()
{
    static DbSession s;
    return s;
}

DbSession::DbSession() : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

void DbSession::setNetFileDir(const QString &folder) { m_netFileDir = AppPaths::resolveFolder(folder); }

void DbSession::open() { m_active = true; }
void DbSession::close() { m_active = false; }

void DbDatabase::open()
{
    // The user name travels in the parameters, as the engine expects it.
    for (const QString &p : std::as_const(m_params))
        if (p.startsWith(QLatin1String("USER NAME="), Qt::CaseInsensitive))
            DbSession::instance().setUserName(p.mid(10));
    m_connected = true;
}

namespace {

QString hostName()
{
    static const QString h = QSysInfo::machineHostName();
    return h;
}

// Whether a process of this computer still runs: a copy that was killed
// cannot say goodbye in the lock file, and its entries must not keep others out.
bool processRuns(qint64 pid)
{
    if (pid <= 0)
        return false;
#ifdef Q_OS_WIN
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED; // someone else's process, alive
    DWORD code = 0;
    const bool running = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
#else
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

// A short-lived connection to the lock file; SQLite keeps the writers apart.
class LockDb {
public:
    explicit LockDb(const QString &folder, int waitMs = 5000)
        : m_path(AppPaths::join(folder, DbLockFile::fileName())), m_waitMs(waitMs)
    {
        if (!connect() && (m_failure == SQLITE_NOTADB || m_failure == SQLITE_CORRUPT)) {
            // Not a lock file of ours (or damaged): it holds nothing worth keeping.
            // A busy one is another copy's and is left alone.
            QFile::remove(m_path);
            connect();
        }
    }
    ~LockDb()
    {
        if (m_db)
            sqlite3_close(m_db);
    }
    bool ok() const { return m_db != nullptr; }

    // Why the lock file could not be used, in words for the user.
    DbError error(int code = -1) const
    {
        const int c = (code < 0 ? m_failure : code) & 0xff;
        const QString file = QDir::toNativeSeparators(m_path);
        if (c == SQLITE_BUSY || c == SQLITE_LOCKED)
            return DbError(DbError::Busy, QStringLiteral("Файл блокировок %1 занят другой копией программы. Повторите попытку позже.").arg(file));
        if (c == SQLITE_READONLY || c == SQLITE_PERM || c == SQLITE_AUTH || (c == SQLITE_CANTOPEN && QFileInfo::exists(QFileInfo(m_path).path())))
            return DbError(DbError::ReadOnly,
                           QStringLiteral("Нет права записи в файл блокировок %1 (файл или папка базы данных доступны только для чтения). "
                                          "Без него работу нескольких копий программы не согласовать, поэтому таблицы не открыты. "
                                          "Проверьте права доступа к папке базы данных.").arg(file));
        if (c == SQLITE_FULL)
            return DbError(DbError::DiskFull, QStringLiteral("На диске нет места для файла блокировок %1. Освободите место на диске и повторите.").arg(file));
        return DbError(DbError::Io, QStringLiteral("Не удалось открыть файл блокировок %1. Проверьте, что папка базы данных доступна.").arg(file));
    }
    [[noreturn]] void fail()
    {
        const int code = sqlite3_extended_errcode(m_db);
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw error(code);
    }

    // Opens the file and makes sure it holds our two tables. A link planted
    // under the name is not followed.
    bool connect()
    {
        const QByteArray p = m_path.toUtf8();
        const int rc = sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_busy_timeout(m_db, m_waitMs);
            if (exec("CREATE TABLE IF NOT EXISTS users (sid TEXT PRIMARY KEY, user TEXT, host TEXT, pid INTEGER, seen INTEGER);"
                     "CREATE TABLE IF NOT EXISTS opened (sid TEXT, tbl TEXT COLLATE NOCASE, exclusive INTEGER);"))
                return true;
        }
        m_failure = m_db ? sqlite3_errcode(m_db) & 0xff : rc;
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    bool exec(const char *sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
    void run(const char *sql)
    {
        if (!exec(sql))
            fail();
    }
    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr);
        return st;
    }
    // Steps a write statement to its end; a failure is raised.
    void step(sqlite3_stmt *st)
    {
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            fail();
    }
    static void bind(sqlite3_stmt *st, int i, const QString &s)
    {
        const QByteArray u = s.toUtf8();
        sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    static QString text(sqlite3_stmt *st, int i) { return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i))); }

    // Our entry seen now; entries of copies that ended without closing go:
    // on this computer at once when their process is gone, elsewhere after
    // they have not been refreshed for a while.
    void touch()
    {
        const DbSession &s = DbSession::instance();
        sqlite3_stmt *st = prepare("INSERT OR REPLACE INTO users VALUES (?, ?, ?, ?, ?)");
        bind(st, 1, s.sessionId());
        bind(st, 2, s.userName());
        bind(st, 3, hostName());
        sqlite3_bind_int64(st, 4, QCoreApplication::applicationPid());
        sqlite3_bind_int64(st, 5, QDateTime::currentSecsSinceEpoch());
        step(st);
        for (const QString &sid : deadHere()) {
            st = prepare("DELETE FROM opened WHERE sid = ?");
            bind(st, 1, sid);
            step(st);
            st = prepare("DELETE FROM users WHERE sid = ?");
            bind(st, 1, sid);
            step(st);
        }
        st = prepare("DELETE FROM opened WHERE sid IN (SELECT sid FROM users WHERE seen < ?)");
        sqlite3_bind_int64(st, 1, QDateTime::currentSecsSinceEpoch() - DbLockFile::kStaleSeconds);
        step(st);
        st = prepare("DELETE FROM users WHERE seen < ?");
        sqlite3_bind_int64(st, 1, QDateTime::currentSecsSinceEpoch() - DbLockFile::kStaleSeconds);
        step(st);
    }

    // Sessions of this computer whose process no longer runs.
    QStringList deadHere()
    {
        sqlite3_stmt *st = prepare("SELECT sid, pid FROM users WHERE host = ? AND sid <> ?");
        bind(st, 1, hostName());
        bind(st, 2, DbSession::instance().sessionId());
        QStringList out;
        while (sqlite3_step(st) == SQLITE_ROW)
            if (!processRuns(sqlite3_column_int64(st, 1)))
                out << text(st, 0);
        sqlite3_finalize(st);
        return out;
    }

    // Other live sessions holding the table, optionally only the exclusive ones.
    QStringList others(const QString &table, bool exclusiveOnly)
    {
        sqlite3_stmt *st = prepare("SELECT DISTINCT u.user, u.host, u.pid, u.seen FROM opened o JOIN users u ON u.sid = o.sid "
                                   "WHERE o.tbl = ? AND o.sid <> ? AND (? = 0 OR o.exclusive <> 0)");
        bind(st, 1, table);
        bind(st, 2, DbSession::instance().sessionId());
        sqlite3_bind_int(st, 3, exclusiveOnly ? 1 : 0);
        QStringList out;
        const qint64 stale = QDateTime::currentSecsSinceEpoch() - DbLockFile::kStaleSeconds;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString host = text(st, 1);
            if (sqlite3_column_int64(st, 3) < stale || (host == hostName() && !processRuns(sqlite3_column_int64(st, 2))))
                continue; // a copy that has ended, even if its entry could not be removed yet
            const QString who = QStringLiteral("%1 (%2)").arg(text(st, 0), host);
            if (!out.contains(who))
                out << who;
        }
        sqlite3_finalize(st);
        return out;
    }

    void insertOpened(const QString &table, bool exclusive)
    {
        sqlite3_stmt *st = prepare("INSERT INTO opened VALUES (?, ?, ?)");
        bind(st, 1, DbSession::instance().sessionId());
        bind(st, 2, table);
        sqlite3_bind_int(st, 3, exclusive ? 1 : 0);
        step(st);
    }

private:
    QString m_path;
    int m_waitMs;
    sqlite3 *m_db = nullptr;
    int m_failure = SQLITE_OK;
};

} // namespace

namespace DbLockFile {

QString fileName() { return QStringLiteral("PDOXUSRS.NET"); }

namespace {
bool registerOpenOnce(const QString &folder, const QString &table, bool exclusive, const QString &tableFile)
{
    // A lock file that cannot be written is reported: two copies would
    // otherwise both believe they have a table to themselves. Only a table
    // that nobody can write either (a read-only folder or disk) is opened
    // without an entry, for reading.
    LockDb db(folder);
    const auto readOnlyUse = [&](const DbError &e) {
        if (exclusive || e.kind() != DbError::ReadOnly || tableFile.isEmpty() || QFileInfo(tableFile).isWritable())
            throw e;
        return false;
    };
    if (!db.ok())
        return readOnlyUse(db.error());
    try {
        db.run("BEGIN IMMEDIATE");
        db.touch();
    } catch (const DbError &e) {
        return readOnlyUse(e);
    }
    const QStringList blocking = db.others(table, !exclusive);
    if (!blocking.isEmpty()) {
        db.exec("ROLLBACK");
        if (exclusive)
            throw DbError(DbError::Locked, QStringLiteral("Таблица %1 открыта другим пользователем: %2. Монопольный доступ невозможен.")
                                               .arg(table, blocking.join(QStringLiteral(", "))));
        throw DbError(DbError::Locked, QStringLiteral("Таблица %1 открыта в монопольном режиме пользователем %2.")
                                           .arg(table, blocking.join(QStringLiteral(", "))));
    }
    db.insertOpened(table, exclusive);
    db.run("COMMIT");
    return true;
}

QStringList registerExclusiveOnce(const QString &folder, const QStringList &tables)
{
    LockDb db(folder);
    if (!db.ok())
        throw db.error();
    db.run("BEGIN IMMEDIATE");
    db.touch();
    QStringList blocking;
    for (const QString &t : tables)
        for (const QString &who : db.others(t, false))
            if (!blocking.contains(who))
                blocking << who;
    if (!blocking.isEmpty()) {
        db.exec("ROLLBACK");
        return blocking;
    }
    for (const QString &t : tables)
        db.insertOpened(t, true);
    db.run("COMMIT");
    return {};
}


// Tries `attempt` until it succeeds or the session's exclusive wait is over.
template <typename Attempt>
auto waitingForOthers(Attempt attempt)
{
    QDeadlineTimer deadline(DbSession::instance().exclusiveWait());
    for (;;) {
        auto result = attempt(deadline.hasExpired());
        if (result)
            return *result;
        QThread::msleep(quint64(qBound(qint64(1), deadline.remainingTime(), qint64(200))));
    }
}

} // namespace

bool registerOpen(const QString &folder, const QString &table, bool exclusive, const QString &tableFile)
{
    if (!exclusive)
        return registerOpenOnce(folder, table, exclusive, tableFile);
    return waitingForOthers([&](bool last) -> std::optional<bool> {
        try {
            return registerOpenOnce(folder, table, exclusive, tableFile);
        } catch (const DbError &e) {
            if (last || e.kind() != DbError::Locked)
                throw;
            return std::nullopt;
        }
    });
}

QStringList registerExclusive(const QString &folder, const QStringList &tables)
{
    return waitingForOthers([&](bool last) -> std::optional<QStringList> {
        QStringList blocking = registerExclusiveOnce(folder, tables);
        if (blocking.isEmpty() || last)
            return blocking;
        return std::nullopt;
    });
}

void unregisterOpen(const QString &folder, const QString &table)
{
    if (!QFileInfo::exists(AppPaths::join(folder, fileName())))
        return;
    LockDb db(folder);
    if (!db.ok())
        return;
    sqlite3_stmt *st = db.prepare("DELETE FROM opened WHERE rowid IN (SELECT rowid FROM opened WHERE sid = ? AND tbl = ? LIMIT 1)");
    LockDb::bind(st, 1, DbSession::instance().sessionId());
    LockDb::bind(st, 2, table);
    sqlite3_step(st);
    sqlite3_finalize(st);
    db.exec("DELETE FROM users WHERE sid NOT IN (SELECT sid FROM opened)");
}

QStringList holders(const QString &folder, const QString &table)
{
    if (!QFileInfo::exists(AppPaths::join(folder, fileName())))
        return {};
    LockDb db(folder);
    return db.ok() ? db.others(table, false) : QStringList();
}

QStringList users(const QString &folder)
{
    LockDb db(folder);
    QStringList out;
    if (!db.ok())
        return out;
    sqlite3_stmt *st = db.prepare("SELECT user, host FROM users ORDER BY user");
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QStringLiteral("%1 (%2)").arg(LockDb::text(st, 0), LockDb::text(st, 1));
    sqlite3_finalize(st);
    return out;
}

void heartbeat(const QString &folder)
{
    // From a timer: a busy lock file skips this beat rather than freeze the window.
    LockDb db(folder, 100);
    if (!db.ok() || !db.exec("BEGIN IMMEDIATE"))
        return;
    try {
        db.touch();
        db.run("COMMIT");
    } catch (const DbError &) {
        // The next open reports a lock file that cannot be written.
    }
}
}

// ---- DbExclusive ----------------------------------------------------------------

bool DbExclusive::acquire(const QString &folder, const QStringList &tables)
{
    release();
    m_holders = DbLockFile::registerExclusive(folder, tables);
    if (!m_holders.isEmpty())
        return false;
    m_folder = folder;
    m_tables = tables;
    return true;
}

void DbExclusive::release()
{
    for (const QString &t : std::as_const(m_tables))
        DbLockFile::unregisterOpen(m_folder, t);
    m_tables.clear();
}

QString DbExclusive::inUseText() const
{
    return QStringLiteral("Базу данных используют: %1.").arg(m_holders.join(QStringLiteral(", ")));
}
