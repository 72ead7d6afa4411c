// The full register of 1,000 and of 10,000 orders (purposes of about 200
// characters, counterparties of seven lines) filtered from the journal and
// rendered to PDF, as the dialog's preview saves it. The smaller run is the
// reference: the larger one's time per order should be no more than 1.3
// times its. Times are the best of three runs, wall clock, with the CPU
// time of the process beside them (the fair figure on a machine shared with
// other work). With --pdf DIR it also leaves both registers of the first
// 60 orders there, to look at.
#include "BenchCommon.h"
#include "DbTable.h"
#include "ReeRepReport.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace {

struct Figures {
    double ms = 1e300;   // wall clock, best run
    double cpu = 1e300;  // CPU time of the process, best run
    int pages = 0;
    int listed = 0;
};

ReeRep::Selection wholePeriod()
{
    ReeRep::Selection s;
    s.start = Bench::kFirstDay;
    s.end = Bench::kFirstDay.addDays(Bench::kDays);
    s.startText = s.start.toString(QStringLiteral("dd.MM.yyyy"));
    s.endText = s.end.toString(QStringLiteral("dd.MM.yyyy"));
    return s;
}

// One register run as the dialog makes it: the filter on the journal's
// table, the report to a PDF file, the filter off again.
void run(DbTable &pays, DbTable &payers, ReeRep::Kind kind, const ReeRep::Selection &selection, const QString &pdf,
         Figures &f, int limit = 0)
{
    ReeRep::TableSource source(&pays, &payers);
    Report report;
    ReeRep::build(report, kind, source, [selection] { return selection; });
    QElapsedTimer t;
    t.start();
    const std::clock_t cpu = std::clock();
    pays.setFiltered(false);
    pays.setOnFilterRecord([selection, limit](DbTable &table) {
        return ReeRep::PayTableFilter(selection, table)
            && (limit == 0 || table.fieldByName(QStringLiteral("Num"))->asFloat() <= limit);
    });
    pays.setFiltered(true);
    f.listed = pays.recordCount();
    if (!report.exportPdf(pdf))
        std::fprintf(stderr, "could not write %s\n", qPrintable(pdf));
    pays.setFiltered(false);
    f.ms = std::min(f.ms, Bench::ms(t));
    f.cpu = std::min(f.cpu, double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
    f.pages = report.pageCount();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QString keep;
    for (int i = 1; i + 1 < argc; ++i)
        if (qstrcmp(argv[i], "--pdf") == 0)
            keep = QString::fromLocal8Bit(argv[i + 1]);

    const ReeRep::Selection all = wholePeriod();
    const int sizes[] = {1000, 10000};
    Figures figures[2];
    for (int i = 0; i < 2; ++i) {
        QTemporaryDir dir;
        Bench::buildPaysDB(dir.path(), sizes[i]);
        Bench::buildPayerDB(dir.path());
        auto pays = Bench::openPays(dir.path());
        auto payers = Bench::openPayers(dir.path());
        const QString pdf = dir.filePath(QStringLiteral("register.pdf"));
        Figures warm;
        run(*pays, *payers, ReeRep::Kind::Full, all, pdf, warm);  // the font caches
        for (int r = 0; r < 3; ++r)
            run(*pays, *payers, ReeRep::Kind::Full, all, pdf, figures[i]);
        const Figures &f = figures[i];
        std::printf("full register of %d orders to PDF: %.0f ms (CPU %.0f ms), %d pages, %.3f ms an order, "
                    "%.1f MB\n", f.listed, f.ms, f.cpu, f.pages, f.ms / f.listed,
                    double(QFileInfo(pdf).size()) / (1024 * 1024));
        if (i == 0 && !keep.isEmpty()) {
            QDir().mkpath(keep);
            Figures sample;
            run(*pays, *payers, ReeRep::Kind::Full, all, QDir(keep).filePath(QStringLiteral("full60.pdf")), sample, 60);
            run(*pays, *payers, ReeRep::Kind::Short, all, QDir(keep).filePath(QStringLiteral("short60.pdf")), sample, 60);
            std::printf("registers of the first 60 orders kept in %s\n", qPrintable(keep));
        }
    }
    const double ratio = (figures[1].ms / figures[1].listed) / (figures[0].ms / figures[0].listed);
    const double cpuRatio = (figures[1].cpu / figures[1].listed) / (figures[0].cpu / figures[0].listed);
    const double peak = Bench::peakMemoryMb();
    const bool timeMet = figures[1].ms <= 2000, linear = ratio <= 1.3, memoryMet = peak >= 0 && peak <= 300;
    std::printf("reference: the 1,000-order run; time per order of the 10,000-order run / the reference: %.2f "
                "(CPU %.2f; target <= 1.3, %s)\n", ratio, cpuRatio, Bench::verdict(linear));
    std::printf("10,000 orders: %.0f ms (CPU %.0f ms; target <= 2000 ms, %s)\n", figures[1].ms, figures[1].cpu,
                Bench::verdict(timeMet));
    std::printf("peak memory: %.0f MB (target <= 300 MB, %s)\n", peak, Bench::verdict(memoryMet));
    return timeMet && linear && memoryMet ? 0 : 1;
}
