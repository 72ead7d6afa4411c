#include "DbFiles.h"

#include "AppPaths.h"
#include "DbError.h"
#include "DbSession.h"
#include "FolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>

namespace {

DbFiles::StepHook g_stepHook;

const QString kReady = QStringLiteral("~kv_ready.tmp");
const QString kBuildPrefix = QStringLiteral("~kv_new_");
const QString kTemporary = QStringLiteral(".tmp");
const QString kMigrationMark = QStringLiteral("~kv_migration_source");
const QString kManifest = QStringLiteral("~kv_tables.lst"); // in a build folder: the files it brings

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

QString folderOf(const QString &folder) { return AppPaths::resolveFolder(folder); }

// A name in the folder is taken by anything: a file, a folder or a link (even a dangling one).
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

DbError cannotCreate(const QString &path)
{
    const QString parent = QFileInfo(path).absolutePath();
    if (!QFileInfo(parent).isWritable())
        return DbError(DbError::ReadOnly, QStringLiteral("Не удалось создать папку %1: папка %2 доступна только для чтения.")
                                              .arg(native(path), native(parent)));
    return DbError(DbError::Io, QStringLiteral("Не удалось создать папку %1: возможно, на диске нет места.").arg(native(path)));
}

// Creates a folder that did not exist; false when the name is taken.
bool createNew(const QString &path)
{
    if (QDir().mkdir(path))
        return true;
    if (taken(path))
        return false;
    throw cannotCreate(path);
}

// Removes a folder of ours with its contents; links inside are removed, not followed.
void removeTree(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        QFile::remove(path);
        return;
    }
    if (info.isDir())
        QDir(path).removeRecursively();
}

// Regular files of a folder (links and sub-folders left out).
QStringList regularFiles(const QString &folder)
{
    QStringList out;
    const auto entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &f : entries)
        if (!f.isSymLink() && f.isFile())
            out << f.fileName();
    return out;
}

void removeFile(const QString &path)
{
    if (taken(path) && !QFile::remove(path))
        throw DbError(DbError::ReadOnly, QStringLiteral("Не удалось удалить файл %1. Проверьте права на запись в папку базы данных.").arg(native(path)));
}

// The files a build brings: its regular files but the lock file, journals and our own notes.
QStringList brought(const QString &folder)
{
    const QStringList sideFiles = DbFiles::sideFileSuffixes(false);
    const auto isSideFile = [&sideFiles](const QString &name) {
        return std::any_of(sideFiles.begin(), sideFiles.end(),
                           [&name](const QString &suffix) { return name.endsWith(suffix, Qt::CaseInsensitive); });
    };
    QStringList out;
    for (const QString &name : regularFiles(folder))
        if (name.compare(DbLockFile::fileName(), Qt::CaseInsensitive) != 0 && !isSideFile(name) && !name.startsWith(QLatin1String("~kv_")))
            out << name;
    return out;
}

// Moves the files of the ready folder in; every step can be repeated after a
// crash, so a start that finds the ready folder simply runs this again. The
// list written before the build became ready tells which files are new, also
// when some of them have been moved already.
void finishReady(const QString &dir)
{
    const QString ready = dir + kReady + QLatin1Char('/');
    QStringList incoming;
    QFile manifest(ready + kManifest);
    if (manifest.open(QIODevice::ReadOnly))
        incoming = QString::fromUtf8(manifest.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    else
        incoming = brought(ready);
    manifest.close();
    // The old database's files that the new one does not bring go first.
    for (const QString &name : DbFiles::fileSet()) {
        if (name == DbLockFile::fileName() || incoming.contains(name, Qt::CaseInsensitive))
            continue;
        for (const QString &suffix : DbFiles::sideFileSuffixes(true))
            removeFile(dir + name + suffix);
    }
    DbFiles::step(QStringLiteral("install.removed"));
    for (const QString &name : std::as_const(incoming)) {
        if (!QFileInfo(ready + name).isFile() || QFileInfo(ready + name).isSymLink())
            continue; // moved in before the crash
        // A journal left beside the old table would be played into the new one.
        for (const QString &suffix : DbFiles::sideFileSuffixes(false))
            removeFile(dir + name + suffix);
        removeFile(dir + name);
        if (!QFile::rename(ready + name, dir + name))
            throw DbError(DbError::Io, QStringLiteral("Не удалось перенести файл %1 в папку %2.").arg(native(ready + name), native(dir)));
        DbFiles::step(QStringLiteral("install.file"));
    }
    removeTree(dir + kReady);
    DbFiles::step(QStringLiteral("install.done"));
}

QByteArray header(const QString &path)
{
    QFile f(path);
    if (QFileInfo(path).isSymLink() || !f.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray head = f.read(100);
    return head.size() >= 28 ? head.mid(24, 4) : head;
}

} // namespace

namespace DbFiles {

QStringList tableNames() { return {QStringLiteral("bank"), QStringLiteral("PayerDB"), QStringLiteral("PaysDB")}; }

const QStringList &fileSet()
{
    static const QStringList names = {
        QStringLiteral("bank.DB"), QStringLiteral("bank.PX"), QStringLiteral("DBDWORK.INI"),
        QStringLiteral("PayerDB.DB"), QStringLiteral("PayerDB.MB"), QStringLiteral("PayerDB.PX"), QStringLiteral("PayerDB.VAL"),
        QStringLiteral("PaysDB.DB"), QStringLiteral("PaysDB.MB"), QStringLiteral("PaysDB.PX"), QStringLiteral("PaysDB.VAL"),
        QStringLiteral("PaysDB.XG0"), QStringLiteral("PaysDB.XG1"), QStringLiteral("PaysDB.XG2"), QStringLiteral("PaysDB.XG3"),
        QStringLiteral("PaysDB.YG0"), QStringLiteral("PaysDB.YG1"), QStringLiteral("PaysDB.YG2"), QStringLiteral("PaysDB.YG3"),
        QStringLiteral("PDOXUSRS.NET")};
    return names;
}

void setStepHook(StepHook hook) { g_stepHook = std::move(hook); }

void step(const QString &name)
{
    if (g_stepHook)
        g_stepHook(name);
}

// ---- backups --------------------------------------------------------------------

namespace {

// A backup folder written by `copy` (given the folder without a trailing
// separator), under a temporary name in a folder made new, renamed when complete.
QString writeBackup(const QString &dir, const QDateTime &moment, const std::function<void(const QString &)> &copy)
{
    const QString base = moment.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    const auto named = [&](int n) { return n == 1 ? base : base + QStringLiteral("_%1").arg(n); };
    // Written under a temporary name, in a folder made new: an existing
    // folder or a link under the name is never written into.
    QString temporary; // without a trailing separator, for the rename
    for (int n = 1; temporary.isEmpty(); ++n) {
        if (n > 1000)
            throw cannotCreate(dir + named(n) + kTemporary);
        if (createNew(dir + named(n) + kTemporary))
            temporary = dir + named(n) + kTemporary;
    }
    DbFiles::step(QStringLiteral("backup.folder"));
    try {
        copy(temporary);
    } catch (...) {
        removeTree(temporary);
        throw;
    }
    DbFiles::step(QStringLiteral("backup.copied"));
    for (int n = 1;; ++n) {
        const QString final = dir + named(n);
        if (!taken(final) && QDir().rename(temporary, final)) {
            DbFiles::step(QStringLiteral("backup.done"));
            return final + QLatin1Char('/');
        }
        if (!taken(final) || n > 1000) {
            removeTree(temporary);
            throw cannotCreate(final);
        }
    }
}

} // namespace

QString makeBackup(const QString &dbFolder, const QDateTime &moment, const QString &intoFolder)
{
    const QString dir = folderOf(dbFolder);
    return writeBackup(intoFolder.isEmpty() ? dir : folderOf(intoFolder), moment, [&dir](const QString &to) {
        const QDir from(dir);
        for (const QFileInfo &f : from.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            // The lock file is who works now, not data: a copy of it would
            // only hold stale entries against whoever opens the backup.
            if (f.isSymLink() || !f.isFile() || f.fileName().endsWith(QLatin1String("-journal"), Qt::CaseInsensitive)
                || f.fileName().compare(DbLockFile::fileName(), Qt::CaseInsensitive) == 0)
                continue;
            FolderCopy::copyFile(f.absoluteFilePath(), to + QLatin1Char('/') + f.fileName(),
                                 f.suffix().compare(QLatin1String("DB"), Qt::CaseInsensitive) == 0);
            step(QStringLiteral("backup.file"));
        }
    });
}

QString keepFileSet(const QString &dbFolder, const QDateTime &moment)
{
    const QString dir = folderOf(dbFolder);
    QStringList kept;
    for (const QString &name : fileSet()) {
        if (name == DbLockFile::fileName())
            continue;
        for (const QString &suffix : sideFileSuffixes(true))
            if (QFileInfo(dir + name + suffix).isFile() && !QFileInfo(dir + name + suffix).isSymLink())
                kept << name + suffix;
    }
    if (kept.isEmpty())
        return QString();
    // Byte for byte, side files included: a damaged table is kept as it is,
    // and a table with the journal of an unfinished write is whole again
    // when the copy is opened.
    return writeBackup(dir, moment, [&](const QString &to) {
        for (const QString &name : std::as_const(kept)) {
            FolderCopy::copyFile(dir + name, to + QLatin1Char('/') + name, false);
            step(QStringLiteral("backup.file"));
        }
    });
}

QStringList sideFileSuffixes(bool withTable)
{
    QStringList out{QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
    if (withTable)
        out.prepend(QString());
    return out;
}

bool isUnfinishedBackup(const QString &folderName)
{
    // The moment's name, perhaps with "_2", "_3"…, and the temporary ending.
    static const QRegularExpression name(QStringLiteral("^\\d{4}(_\\d\\d){5}(_\\d+)?\\.tmp$"));
    return name.match(folderName).hasMatch();
}

bool isWorkInProgress(const QString &folderName)
{
    return folderName.startsWith(QLatin1String("~kv_")) || isUnfinishedBackup(folderName);
}

// ---- building and moving in -------------------------------------------------------

QString newBuildFolder(const QString &dbFolder)
{
    const QString dir = folderOf(dbFolder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString path = dir + kBuildPrefix + QString::number(QRandomGenerator::system()->generate(), 16) + kTemporary;
        if (createNew(path)) {
            step(QStringLiteral("build.folder"));
            return path + QLatin1Char('/');
        }
    }
    throw cannotCreate(dir + kBuildPrefix);
}

void discard(const QString &buildFolder)
{
    QString path = buildFolder;
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (QFileInfo(path).fileName().startsWith(kBuildPrefix))
        removeTree(path);
}

void install(const QString &dbFolder, const QString &buildFolder)
{
    const QString dir = folderOf(dbFolder);
    if (taken(dir + kReady))
        finishReady(dir);
    QString build = buildFolder;
    while (build.endsWith(QLatin1Char('/')))
        build.chop(1);
    QSaveFile manifest(build + QLatin1Char('/') + kManifest);
    const QByteArray names = brought(build).join(QLatin1Char('\n')).toUtf8();
    if (!manifest.open(QIODevice::WriteOnly) || manifest.write(names) != names.size() || !manifest.commit())
        throw DbError(DbError::Io, QStringLiteral("Не удалось записать файл в папку %1.").arg(native(build)));
    // The rename is the moment the new database exists: from here on a
    // crash is finished by the next start, before it the old one stays.
    if (!QDir().rename(build, dir + kReady))
        throw DbError(DbError::Io, QStringLiteral("Не удалось переименовать папку %1.").arg(native(build)));
    step(QStringLiteral("install.ready"));
    finishReady(dir);
}

bool pendingWork(const QString &dbFolder)
{
    const QString dir = folderOf(dbFolder);
    if (taken(dir + kReady))
        return true;
    return !QDir(dir).entryList({kBuildPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
}

void finishPending(const QString &dbFolder)
{
    const QString dir = folderOf(dbFolder);
    if (QFileInfo(dir + kReady).isDir() && !QFileInfo(dir + kReady).isSymLink())
        finishReady(dir);
    else if (taken(dir + kReady))
        QFile::remove(dir + kReady); // a link planted under our name: not ours to follow
    for (const QString &name : QDir(dir).entryList({kBuildPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        removeTree(dir + name);
}

// ---- the migration's source ----------------------------------------------------------

QByteArray stamp(const QString &dbFolder)
{
    const QString dir = folderOf(dbFolder);
    QByteArray out;
    for (const QString &t : tableNames()) {
        const QFileInfo f(dir + t + QStringLiteral(".DB"));
        out += t.toLatin1() + ':' + QByteArray::number(f.size()) + ':'
               + QByteArray::number(f.lastModified().toMSecsSinceEpoch()) + ':' + header(f.filePath()).toHex() + ';';
    }
    return out;
}

void markMigrationSource(const QString &backupFolder, const QByteArray &stamp)
{
    QSaveFile f(folderOf(backupFolder) + kMigrationMark);
    if (!f.open(QIODevice::WriteOnly) || f.write(stamp) != stamp.size() || !f.commit())
        throw DbError(DbError::Io, QStringLiteral("Не удалось записать файл в папку %1.").arg(native(backupFolder)));
    step(QStringLiteral("migration.marked"));
}

QString migrationSource(const QString &dbFolder)
{
    const QString dir = folderOf(dbFolder);
    const QByteArray now = stamp(dir);
    QStringList folders = QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    for (const QString &name : std::as_const(folders)) {
        if (isUnfinishedBackup(name) || QFileInfo(dir + name).isSymLink())
            continue;
        QFile mark(dir + name + QLatin1Char('/') + kMigrationMark);
        if (mark.open(QIODevice::ReadOnly) && mark.readAll() == now)
            return dir + name + QLatin1Char('/');
    }
    return QString();
}

void unmarkMigrationSources(const QString &dbFolder)
{
    const QString dir = folderOf(dbFolder);
    for (const QString &name : QDir(dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString mark = dir + name + QLatin1Char('/') + kMigrationMark;
        if (!QFileInfo(dir + name).isSymLink() && QFileInfo::exists(mark))
            QFile::remove(mark);
    }
}
}
