#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

// Work on the files of a database folder that must survive a crash at any
// moment and other copies of the program:
// - a backup copy is written under a temporary name and renamed when it is
//   complete, into a folder created new (never one that exists or a link);
// - new tables are built in a folder of their own beside the old ones and
//   moved in only when complete; a move interrupted half-way is finished by
//   finishPending() at the next opening;
// - a migration remembers the backup it reads from, so that an interrupted
//   one is finished from the same copy.
// Work that replaces table files holds them exclusively (DbExclusive) first.
namespace DbFiles {

// The tables of a database, as the lock file knows them.
QStringList tableNames();
// The files of a database, deleted when a new one replaces it (the lock
// file PDOXUSRS.NET among them; it is never deleted while in use).
const QStringList &fileSet();

// Named points of the work below. Tests install a hook to stop a process at
// one of them; without a hook nothing happens.
using StepHook = std::function<void(const QString &step)>;
void setStepHook(StepHook hook);
void step(const QString &name);

// A complete backup copy of the regular files directly in the folder, in a
// new sub-folder named after the moment ("yyyy_MM_dd_HH_mm_ss", "_2", "_3"…
// when the name is taken). Returns its path with a trailing '/'. A failure
// leaves no folder that looks like a backup and raises DbError. The new
// folder goes into `intoFolder` instead when one is given.
QString makeBackup(const QString &dbFolder, const QDateTime &moment, const QString &intoFolder = QString());
// The files of the database set that are there (the lock file left out),
// each with its side files (-journal, -wal, -shm), copied byte for byte into
// a new backup folder as makeBackup names it, before a new database replaces
// them. Returns its path with a trailing '/', or empty when there was nothing to keep.
QString keepFileSet(const QString &dbFolder, const QDateTime &moment);
// The side files SQLite may keep beside a table file, which belong to it:
// "-journal", "-wal", "-shm" (and "" for the table itself when `withTable`).
QStringList sideFileSuffixes(bool withTable);
// True for a folder name of a backup still being written (or abandoned).
bool isUnfinishedBackup(const QString &folderName);
// True for the folders this program writes before they are complete: new
// tables being built or moved in, and unfinished backups. A search for
// databases passes them by.
bool isWorkInProgress(const QString &folderName);

// A new, empty folder for building tables in (trailing '/').
QString newBuildFolder(const QString &dbFolder);
// Removes a build folder that will not be moved in (a failed build).
void discard(const QString &buildFolder);
// Moves the tables of a complete build folder into the database folder,
// replacing the database's file set; the caller holds the tables exclusively.
void install(const QString &dbFolder, const QString &buildFolder);
// True when an interrupted move or an abandoned build lies in the folder.
bool pendingWork(const QString &dbFolder);
// Finishes an interrupted move and removes abandoned builds (tables held exclusively).
void finishPending(const QString &dbFolder);

// What the tables of the folder look like now (sizes, times, change counters):
// equal stamps mean nobody wrote them in between.
QByteArray stamp(const QString &dbFolder);
// The migration's source: the backup is marked with the stamp of the
// database it was taken from; an interrupted migration finds it again.
void markMigrationSource(const QString &backupFolder, const QByteArray &stamp);
// The marked backup whose stamp matches the folder's tables now, or empty.
QString migrationSource(const QString &dbFolder);
void unmarkMigrationSources(const QString &dbFolder);
}
