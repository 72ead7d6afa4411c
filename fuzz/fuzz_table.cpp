// Opens arbitrary bytes as a table file and reads every row and field: a
// damaged or foreign file must end in DbError, never in a crash.
#include "DbError.h"
#include "SqliteStore.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/PaysDB.DB");
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    try {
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
    } catch (const DbError &) {
    }
    return 0;
}
