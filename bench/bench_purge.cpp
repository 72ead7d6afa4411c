// The journal purge: half of 100,000 orders (those of the first year and a
// half) deleted with their view filter put back, against the sqlite3 shell's
// DELETE ... WHERE Date BETWEEN on a copy of the same file, in the same run.
// Usage: bench_purge [orders]
#include "BenchCommon.h"
#include "DbSession.h"
#include "DbTable.h"
#include "JournalPurge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace Bench;

namespace {

// Each timed run gets its own copy of the built table file, so every run deletes from the same
// rows; only PaysDB.DB is copied.
QString copyOf(const QString &built, const QString &folder)
{
    QDir().mkpath(folder);
    QFile::copy(built + QStringLiteral("/PaysDB.DB"), folder + QStringLiteral("/PaysDB.DB"));
    return folder;
}

// The table is opened afresh, so the count is read from the file as the shell left it.
int rowsIn(const QString &folder) { return openPays(folder)->recordCount(); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(2, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    QTemporaryDir dir;
    const QString built = dir.filePath(QStringLiteral("built"));
    buildPaysDB(built, count);
    // The period runs from kFirstDay to kDays / 2 days after it; the same bounds go to the purge
    // and to the shell.
    const QDate from = kFirstDay, to = kFirstDay.addDays(kDays / 2);
    // The same bounds as day numbers counted from the fixed base date, the form in which the SQL
    // compares Date: a date one day after the base gives 1.
    const qint64 a = from.toJulianDay() - QDate(1899, 12, 30).toJulianDay(), b = to.toJulianDay() - QDate(1899, 12, 30).toJulianDay();

    // run is shared by both timings, so no two runs use the same folder; deleted and left keep the
    // last run's figures.
    int run = 0, deleted = 0, left = 0;
    const double ours = bestOf3([&] {
        const QString folder = copyOf(built, dir.filePath(QStringLiteral("ours%1").arg(run++)));
        auto t = openPays(folder);
        // An always-true filter, switched on, stands for the view of all orders, so the purge
        // meets the table already filtered.
        t->setOnFilterRecord([](DbTable &) { return true; }); // the view "all orders"
        t->setFiltered(true);
        DbDataSource source;
        source.setDataSet(t.get());
        QElapsedTimer timer;
        timer.start();
        deleted = JournalPurge::purge(*t, from, to, &source);
        const double ms = Bench::ms(timer);
        left = t->recordCount();
        return ms;
    });
    const QString sql = QStringLiteral("DELETE FROM PaysDB WHERE Date BETWEEN %1 AND %2;").arg(a).arg(b);
    int shellLeft = 0;
    const double shell = bestOf3([&] {
        const QString folder = copyOf(built, dir.filePath(QStringLiteral("shell%1").arg(run++)));
        QElapsedTimer timer;
        timer.start();
        // QProcess::execute waits for the shell to exit, so this time includes starting the
        // process; the result is the exit code, negative if the shell did not run.
        const int rc = QProcess::execute(QStringLiteral("sqlite3"), {folder + QStringLiteral("/PaysDB.DB"), sql});
        const double ms = Bench::ms(timer);
        if (rc != 0)
            std::printf("warning: the shell failed (rc %d)\n", rc);
        shellLeft = rowsIn(folder);
        return ms;
    });
    if (shellLeft != left)
        std::printf("warning: %d orders left against the shell's %d\n", left, shellLeft);
    // For example, 600 ms against the shell's 250 ms gives 2.40, within the target of 3.
    const double ratio = ours / shell;
    std::printf("%d orders, %d of them from %s to %s purged, %d left\n", count, deleted,
                qPrintable(from.toString(QStringLiteral("dd.MM.yyyy"))), qPrintable(to.toString(QStringLiteral("dd.MM.yyyy"))), left);
    std::printf("purge (count, delete in one transaction, view back): %8.1f ms (target <= 2000): %s\n", ours, verdict(ours <= 2000));
    std::printf("sqlite3 shell, DELETE ... WHERE Date BETWEEN:         %8.1f ms\n", shell);
    std::printf("ratio %.2f (target <= 3): %s\n", ratio, verdict(ratio <= 3));
    std::printf("peak memory: %.1f MB\n", peakMemoryMb());
    return 0;
}
