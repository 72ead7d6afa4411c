#pragma once
// Databases in folders, as the search finds them and the migration reads them.
#include "DbError.h"
#include "DbTable.h"
#include "FolderCopy.h"
#include "TableDefs.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace SearchFixture {

inline QString templateFolder() { return QDir(qEnvironmentVariable("KV_BIN_DIR")).filePath(QStringLiteral("EmptyDB")); }

// One of our databases: the template's tables with orders numbered 1..orders
// (payer P1, dated in May 2024) and payers P1..P<payers>.
inline void ourDatabase(const QString &folder, int orders, int payers)
{
    QDir().mkpath(folder);
    FolderCopy::copyPlainFiles(templateFolder(), folder);
    DbTable pays, payer;
    pays.setDatabaseName(folder);
    pays.setTableName(QStringLiteral("PaysDB"));
    pays.open();
    pays.startTransaction();
    for (int i = 1; i <= orders; ++i) {
        pays.append();
        pays.fieldByName(QStringLiteral("Num"))->setAsFloat(i);
        pays.fieldByName(QStringLiteral("Payer"))->setAsString(QStringLiteral("P1"));
        pays.fieldByName(QStringLiteral("Date"))->setAsDate(QDate(2024, 5, 1 + i % 28));
        pays.fieldByName(QStringLiteral("Sum"))->setAsFloat(100.5 * i);
        pays.fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        pays.post();
    }
    pays.commit();
    payer.setDatabaseName(folder);
    payer.setTableName(QStringLiteral("PayerDB"));
    payer.open();
    for (int i = 1; i <= payers; ++i)
        payer.appendRecord({QStringLiteral("P%1").arg(i)});
}

// The last-write time of a file, on a day at noon.
inline bool dated(const QString &path, const QDate &day)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime);
}

// Rows of a table in a folder; -1 when it does not open.
inline int rows(const QString &folder, const QString &table)
{
    try {
        DbTable t;
        t.setDatabaseName(folder);
        t.setTableName(table);
        t.open();
        return t.recordCount();
    } catch (const DbError &) {
        return -1;
    }
}

// Every file under a folder with its size and time: equal states mean
// nothing was written. The lock file tells who works now, not what data there is.
inline QStringList folderState(const QString &folder, bool withLockFile = true)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo f = it.fileInfo();
        if (!withLockFile && f.fileName() == QLatin1String("PDOXUSRS.NET"))
            continue;
        out << QStringLiteral("%1 %2 %3").arg(f.filePath()).arg(f.isSymLink() ? -1 : f.size()).arg(f.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

// Sub-folders of a folder, sorted.
inline QStringList subfolders(const QString &folder)
{
    return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

} // namespace SearchFixture
