// The database search: a tree of 100,000 files in 10,000 folders holding 20
// databases (ten of ours, ten older installations' Paradox tables, names in
// mixed letter case), searched and every found table counted, against
// `find <root> -iname PaysDB.DB` on the same tree in the same run. The
// search runs as the window runs it: progress text every eleventh file
// entry and a turn of the message loop.
// Usage: bench_dbsearch [files]
#include "BenchCommon.h"
#include "DbSearch.h"
#include "PxFixture.h"
#include "RegWorksUnit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace Bench;

namespace {

constexpr int kFolders = 10000;
constexpr int kDatabases = 20;

// root/aN/bN/cNN: 10 + 100 + 10,000 folders; the files spread over the
// deepest ones; every 500th of those holds a database.
int buildTree(const QString &root, int files, int *orders)
{
    const int perFolder = std::max(1, files / kFolders);
    int made = 0, databases = 0;
    *orders = 0;
    for (int f = 0; f < kFolders; ++f) {
        const QString dir = root + QStringLiteral("/a%1/b%2/c%3/").arg(f / 1000).arg(f / 100 % 10).arg(f % 100);
        QDir().mkpath(dir);
        for (int i = 0; i < perFolder && made < files; ++i, ++made) {
            QFile file(dir + QStringLiteral("doc%1.txt").arg(i));
            file.open(QIODevice::WriteOnly);
        }
        if (f % (kFolders / kDatabases) != 250)
            continue;
        if (databases % 2 == 0) {
            buildPaysDB(dir, 1000);
            buildPayerDB(dir);
            *orders += 1000;
        } else {
            PxFixture::writeSampleDatabase(dir, 500);
            *orders += 500;
        }
        // Names as older installations and copies from other disks wrote them.
        if (databases % 4 == 1)
            QFile::rename(dir + QStringLiteral("PaysDB.DB"), dir + QStringLiteral("PAYSDB.DB"));
        else if (databases % 4 == 2)
            QFile::rename(dir + QStringLiteral("PaysDB.DB"), dir + QStringLiteral("paysdb.db"));
        ++databases;
    }
    return databases;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    QTemporaryDir dir;
    RegStore::redirectTo(dir.filePath(QStringLiteral("settings")));
    const QString root = dir.filePath(QStringLiteral("tree"));
    QElapsedTimer timer;
    timer.start();
    int orders = 0;
    const int databases = buildTree(root, files, &orders);
    std::printf("tree of %d files in %d folders with %d databases (%d orders): built in %.0f ms\n", files, kFolders, databases,
                orders, ms(timer));

    // The reference first, once unmeasured, so that both find the tree in the cache.
    int found = 0;
    const auto runFind = [&] {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), DbSearch::mask()});
        p.waitForFinished(-1);
        const double took = ms(t);
        found = int(p.readAllStandardOutput().count('\n'));
        return took;
    };
    runFind();
    const double reference = bestOf3(runFind);

    DbSearch search;
    int statusTexts = 0;
    QString last;
    search.showStatus = [&](const QString &text) {
        last = text;
        ++statusTexts;
    };
    search.processMessages = [] { QCoreApplication::processEvents(); };
    int counted = 0;
    const double ours = bestOf3([&] {
        statusTexts = 0;
        QElapsedTimer t;
        t.start();
        search.run(QDir::toNativeSeparators(root));
        const double took = ms(t);
        counted = 0;
        for (search.FindDBTable.first(); !search.FindDBTable.eof(); search.FindDBTable.next())
            counted += search.FindDBTable.fieldByName(QStringLiteral("PayCount"))->asInteger();
        return took;
    });
    const int finds = search.finds();
    if (finds != found || found != databases || counted != orders)
        std::printf("warning: %d finds and %d orders counted; find found %d, the tree holds %d with %d orders\n", finds,
                    counted, found, databases, orders);
    // The walk alone: a name that no file has.
    const double walk = bestOf3([&] {
        search.reset();
        QElapsedTimer t;
        t.start();
        search.FindFiles(DbSearch::searchRoot(QDir::toNativeSeparators(root)), QStringLiteral("nothing.none"), true);
        return ms(t);
    });
    std::printf("search, %d tables found and counted (%d orders), %d progress texts: %8.1f ms\n", finds, counted,
                statusTexts, ours);
    std::printf("the walk alone (a name no file has):                             %8.1f ms\n", walk);
    std::printf("find -iname %s, %d found:                                %8.1f ms\n", qPrintable(DbSearch::mask()), found, reference);
    std::printf("ratio %.2f (target <= 1.5): %s\n", ours / reference, verdict(ours <= 1.5 * reference));
    std::printf("peak memory: %.1f MB\n", peakMemoryMb());
    return 0;
}
