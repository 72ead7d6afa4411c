#include "FolderCopy.h"

#include "DbError.h"
#include "SqliteStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString failed(const QString &from, const QString &to)
{
    return QStringLiteral("Не удалось скопировать файл %1 в %2")
        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to));
}

// The reason of a failed file operation in words; the system's own text is English.
DbError fileError(const QString &from, const QString &to, QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::ResourceError:
        return DbError(DbError::DiskFull, failed(from, to) + QStringLiteral(": на диске нет места. Освободите место на диске и повторите."));
    case QFileDevice::OpenError:
    case QFileDevice::PermissionsError:
        return DbError(DbError::ReadOnly, failed(from, to) + QStringLiteral(": нет доступа к файлу или папке (возможно, они доступны только для чтения)."));
    case QFileDevice::ReadError:
    case QFileDevice::WriteError:
        return DbError(DbError::Io, failed(from, to) + QStringLiteral(": ошибка чтения или записи (сбой диска или сети)."));
    default:
        return DbError(DbError::Io, failed(from, to) + QLatin1Char('.'));
    }
}

// Opens a regular file for reading without following a link under its name.
bool openSource(QFile &in, const QString &path)
{
#ifdef Q_OS_UNIX
    // Non-blocking, so that a pipe planted under the name cannot hang us.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    return in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
#else
    if (QFileInfo(path).isSymLink() || !QFileInfo(path).isFile())
        return false;
    in.setFileName(path);
    return in.open(QIODevice::ReadOnly);
#endif
}

// Removes what lies under the destination's name (a link itself, never its
// target), so that the copy is always a new file of ours.
void clearDestination(const QString &from, const QString &to)
{
    const QFileInfo info(to);
    if ((info.exists() || info.isSymLink()) && !QFile::remove(to))
        throw DbError(DbError::ReadOnly, failed(from, to) + QStringLiteral(": файл назначения не удаётся заменить."));
}

void copyBytes(const QString &from, const QString &to, const QDateTime &modified)
{
    QFile in;
    if (!openSource(in, from))
        throw fileError(from, to, QFileDevice::OpenError);
    clearDestination(from, to);
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw fileError(from, to, out.error());
    QByteArray buffer;
    for (;;) {
        buffer = in.read(1 << 16);
        if (buffer.isEmpty()) {
            if (in.error() != QFileDevice::NoError) {
                out.close();
                QFile::remove(to);
                throw fileError(from, to, QFileDevice::ReadError);
            }
            break;
        }
        if (out.write(buffer) != buffer.size()) {
            const auto error = out.error();
            out.close();
            QFile::remove(to);
            throw fileError(from, to, error);
        }
    }
    if (!out.flush()) {
        const auto error = out.error();
        out.close();
        QFile::remove(to);
        throw fileError(from, to, error);
    }
    out.setFileTime(modified, QFileDevice::FileModificationTime);
    out.close();
    if (out.error() != QFileDevice::NoError) {
        QFile::remove(to);
        throw fileError(from, to, out.error());
    }
}

// SQLite's online backup: one step over all pages under one read lock.
// Returns false when the file is not a database, so that it is copied as bytes.
bool backupTable(const QString &from, const QString &to)
{
    sqlite3 *src = nullptr, *dst = nullptr;
    const QByteArray f = from.toUtf8(), t = to.toUtf8();
    // Read-write, so that a journal left by a crashed writer is rolled back first.
    if (sqlite3_open_v2(f.constData(), &src, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        sqlite3_close(src);
        src = nullptr;
        if (sqlite3_open_v2(f.constData(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
            sqlite3_close(src);
            return false;
        }
    }
    sqlite3_extended_result_codes(src, 1);
    sqlite3_busy_timeout(src, 10000);
    // A file that is not a database is copied byte for byte.
    if (sqlite3_exec(src, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(src);
        sqlite3_close(src);
        const int primary = code & 0xff;
        if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            throw DbError(DbError::Busy, failed(from, to) + QStringLiteral(": таблица занята другим пользователем. Повторите попытку позже."));
        if (primary == SQLITE_IOERR || primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN)
            throw DbError(SqliteStore::errorFor(code, from).kind(), failed(from, to) + QStringLiteral(". ") + SqliteStore::errorFor(code, from).message());
        return false;
    }
    clearDestination(from, to);
    if (sqlite3_open_v2(t.constData(), &dst, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        const int code = dst ? sqlite3_extended_errcode(dst) : SQLITE_CANTOPEN;
        sqlite3_close(src);
        sqlite3_close(dst);
        const DbError why = SqliteStore::errorFor(code, to);
        throw DbError(why.kind(), failed(from, to) + QStringLiteral(". ") + why.message());
    }
    sqlite3_extended_result_codes(dst, 1);
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    int rc = SQLITE_ERROR;
    if (b) {
        // A writer holding the lock makes the step busy: wait for it a while.
        for (int attempt = 0; attempt < 200; ++attempt) {
            rc = sqlite3_backup_step(b, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            QThread::msleep(50);
        }
        sqlite3_backup_finish(b);
    }
    if (rc == SQLITE_DONE) {
        // The copy is a plain rollback-journal file like its source.
        if (sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            rc = sqlite3_extended_errcode(dst);
    } else if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) {
        rc = sqlite3_extended_errcode(dst) != SQLITE_OK ? sqlite3_extended_errcode(dst) : rc;
    }
    sqlite3_close(src);
    sqlite3_close(dst);
    if (rc != SQLITE_DONE) {
        QFile::remove(to);
        QFile::remove(to + QStringLiteral("-journal"));
        if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
            throw DbError(DbError::Busy, failed(from, to) + QStringLiteral(": таблица занята другим пользователем. Повторите попытку позже."));
        const DbError why = SqliteStore::errorFor(rc, to);
        throw DbError(why.kind(), failed(from, to) + QStringLiteral(". ") + why.message());
    }
    return true;
}

} // namespace

namespace FolderCopy {

void copyFile(const QString &from, const QString &to, bool consistent)
{
    const QFileInfo info(from);
    if (info.isSymLink() || !info.isFile())
        throw fileError(from, to, QFileDevice::OpenError);
    if (consistent && backupTable(from, to)) {
        QFile out(to);
        if (out.open(QIODevice::ReadWrite)) {
            out.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
            out.close();
        }
        return;
    }
    copyBytes(from, to, info.lastModified());
}

void copyPlainFiles(const QString &fromFolder, const QString &toFolder)
{
    const QDir from(fromFolder);
    if (!from.exists())
        throw DbError(DbError::NotFound, QStringLiteral("Папка %1 не найдена").arg(QDir::toNativeSeparators(fromFolder)));
    if (!QDir().mkpath(toFolder))
        throw DbError(DbError::ReadOnly, QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(toFolder)));
    const QDir to(toFolder);
    const auto files = from.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : files) {
        // Only regular files: a link may point anywhere, a device or pipe is no data.
        if (f.isSymLink() || !f.isFile())
            continue;
        // A rollback journal belongs to its table and is copied with it.
        if (f.fileName().endsWith(QLatin1String("-journal"), Qt::CaseInsensitive))
            continue;
        const bool table = f.suffix().compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0;
        copyFile(f.absoluteFilePath(), to.filePath(f.fileName()), table);
    }
}
}
