// Migration from an older installation: ImportDate of a Paradox PaysDB of
// 100,000 orders with memos, against ImportDate of the same rows from one of
// our own tables, in the same run.
// Usage: bench_paradox [orders]
#include "BenchCommon.h"
#include "DataUnit.h"
#include "DbTable.h"
#include "PxFixture.h"
#include "RegWorksUnit.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace Bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    QTemporaryDir dir;
    RegStore::redirectTo(dir.filePath(QStringLiteral("settings")));
    const QString ours = dir.filePath(QStringLiteral("ours")), old = dir.filePath(QStringLiteral("old"));
    QElapsedTimer timer;
    timer.start();
    buildPaysDB(ours, count);
    // The same rows, in the same order, as an older installation's table:
    // the purposes (about 200 characters) go to the memo file.
    {
        DbTable t;
        t.setDatabaseName(ours);
        t.setTableName(QStringLiteral("PaysDB"));
        t.open();
        PxFixture::Writer w(old + QStringLiteral("/PaysDB.DB"), PxFixture::paysFields(), 1251, 1024);
        QVector<QVariant> row(t.fieldCount());
        for (t.first(); !t.eof(); t.next()) {
            for (int i = 0; i < row.size(); ++i)
                row[i] = t.fields(i)->value();
            w.add(row);
        }
    }
    std::printf("PaysDB of %d orders, ours and Paradox: built in %.0f ms\n", count, ms(timer));

    TDataBase1 data;
    double fromOurs = 1e99, fromParadox = 1e99;
    for (int run = 0; run < 3; ++run) {
        const QString a = dir.filePath(QStringLiteral("a%1").arg(run)), b = dir.filePath(QStringLiteral("b%1").arg(run));
        DbTable::createTable(a, TableDefs::paysDB());
        DbTable::createTable(b, TableDefs::paysDB());
        timer.restart();
        data.ImportDate(ours + QStringLiteral("/PaysDB.DB"), a + QStringLiteral("/PaysDB.DB"));
        fromOurs = std::min(fromOurs, ms(timer));
        timer.restart();
        data.ImportDate(old + QStringLiteral("/PaysDB.DB"), b + QStringLiteral("/PaysDB.DB"));
        fromParadox = std::min(fromParadox, ms(timer));
        if (openPays(a)->recordCount() != count || openPays(b)->recordCount() != count)
            std::printf("warning: a copy is incomplete (%d and %d rows)\n", openPays(a)->recordCount(), openPays(b)->recordCount());
    }
    std::printf("ImportDate from our table:    %8.1f ms\n", fromOurs);
    std::printf("ImportDate from Paradox:      %8.1f ms\n", fromParadox);
    std::printf("ratio %.2f (target <= 3): %s\n", fromParadox / fromOurs, verdict(fromParadox <= 3 * fromOurs));
    std::printf("peak memory:                  %8.1f MB\n", peakMemoryMb());
    return 0;
}
