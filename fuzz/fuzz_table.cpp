// Opens arbitrary bytes as a table file the way the program meets one: the
// store read directly, then the journal's cursor (index order, view filter,
// moves, every field as the list shows it, an edit), the count a search
// makes, the consistent copy a backup makes, and the same bytes as the
// folder's lock file. A damaged or
// foreign file must end in DbError, never in a crash or undefined behaviour.
#include "DbError.h"
#include "DbSession.h"
#include "DbTable.h"
#include "FolderCopy.h"
#include "SqliteStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

void write(const QString &path, const uint8_t *data, size_t size)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(reinterpret_cast<const char *>(data), qint64(size));
}

void readStore(const QString &path)
{
    auto store = SqliteStore::open(path, 0);
    QStringList order;
    if (!store->def().fields.isEmpty())
        order << store->def().fields.first().name;
    const QVector<qint64> ids = store->orderedIds(order);
    QHash<qint64, StoredRow> rows;
    store->fetch(ids.mid(0, 256), rows);
    auto scan = store->scan(order);
    for (int n = 0; n < 256 && scan->next(); ++n)
        for (int i = 0; i < store->def().fields.size(); ++i)
            (void)scan->value(i);
}

// As the journal works with PaysDB: ordered by Num, filtered by date.
void useAsJournal(const QString &folder)
{
    DbTable t;
    t.setDatabaseName(folder);
    t.setTableName(QStringLiteral("PaysDB"));
    t.setIndexFieldNames(QStringLiteral("Num"));
    t.setOnFilterRecord([](DbTable &row) {
        const DbField *date = row.findField(QStringLiteral("Date"));
        return date && date->asDateTime().isValid();
    });
    t.open();
    t.setFiltered(true);
    t.setFiltered(false);
    t.last();
    for (int n = 0; n < 64 && !t.bof(); ++n) {
        for (int i = 0; i < t.fieldCount(); ++i) {
            DbField *f = t.fields(i);
            (void)f->displayText();
            try {
                (void)f->asFloat();
                (void)f->asInteger();
            } catch (const DbError &) {
            }
            (void)f->asDateTime();
        }
        t.prior();
    }
    (void)t.findIds(QStringLiteral("Num"), 1);
    t.refreshIfChanged();
    if (t.recordCount() > 0) {
        t.edit();
        t.fields(0)->setValue(t.fields(0)->value());
        t.post();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // In memory where the system has it: the engine syncs every commit to disk.
    static QTemporaryDir dir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/kv_fuzz_XXXXXX")
                                                                        : QDir::tempPath() + QStringLiteral("/kv_fuzz_XXXXXX"));
    static const bool once = [] {
        DbSession::instance().setBusyTimeout(0);
        QDir(dir.path()).mkpath(QStringLiteral("lock"));
        return true;
    }();
    (void)once;
    const QString path = dir.path() + QStringLiteral("/PaysDB.DB");
    write(path, data, size);
    // As the database search counts a table it finds: read-only, never raising.
    (void)SqliteStore::countRows(path, 0);
    try {
        readStore(path);
    } catch (const DbError &) {
    }
    try {
        useAsJournal(dir.path());
    } catch (const DbError &) {
    }
    try {
        FolderCopy::copyFile(path, dir.path() + QStringLiteral("/copy.DB"), true);
    } catch (const DbError &) {
    }
    // The same bytes as the lock file of a folder.
    const QString lockFolder = dir.path() + QStringLiteral("/lock");
    write(lockFolder + QLatin1Char('/') + DbLockFile::fileName(), data, size);
    try {
        DbLockFile::registerOpen(lockFolder, QStringLiteral("PaysDB"), false);
        (void)DbLockFile::holders(lockFolder, QStringLiteral("PaysDB"));
        DbLockFile::unregisterOpen(lockFolder, QStringLiteral("PaysDB"));
    } catch (const DbError &) {
    }
    return 0;
}
