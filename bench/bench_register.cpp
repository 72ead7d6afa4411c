// The full register of 1,000 and of 10,000 orders (purposes of about 200
// characters, counterparties of seven lines) filtered from the journal and
// rendered to PDF. The smaller run is the reference: the larger one's time
// per order should be no more than 1.3 times its. With --pdf DIR it also
// leaves both registers of the first 60 orders there, to look at.
#include "BenchCommon.h"
#include "DbTable.h"
#include "ReeRepReport.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Figures {
    double ms = 0;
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
Figures run(DbTable &pays, DbTable &payers, ReeRep::Kind kind, const ReeRep::Selection &selection, const QString &pdf,
            int limit = 0)
{
    ReeRep::TableSource source(&pays, &payers);
    Report report;
    ReeRep::build(report, kind, source, [selection] { return selection; });
    QElapsedTimer t;
    t.start();
    pays.setFiltered(false);
    pays.setOnFilterRecord([selection, limit](DbTable &table) {
        return ReeRep::PayTableFilter(selection, table)
            && (limit == 0 || table.fieldByName(QStringLiteral("Num"))->asFloat() <= limit);
    });
    pays.setFiltered(true);
    Figures f;
    f.listed = pays.recordCount();
    if (!report.exportPdf(pdf))
        std::fprintf(stderr, "could not write %s\n", qPrintable(pdf));
    pays.setFiltered(false);
    f.ms = Bench::ms(t);
    f.pages = report.pageCount();
    return f;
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
        run(*pays, *payers, ReeRep::Kind::Full, all, pdf);  // warms the font caches
        figures[i] = run(*pays, *payers, ReeRep::Kind::Full, all, pdf);
        std::printf("full register of %d orders to PDF: %.0f ms, %d pages, %.3f ms an order\n", figures[i].listed,
                    figures[i].ms, figures[i].pages, figures[i].ms / figures[i].listed);
        if (i == 0 && !keep.isEmpty()) {
            QDir().mkpath(keep);
            run(*pays, *payers, ReeRep::Kind::Full, all, QDir(keep).filePath(QStringLiteral("full60.pdf")), 60);
            run(*pays, *payers, ReeRep::Kind::Short, all, QDir(keep).filePath(QStringLiteral("short60.pdf")), 60);
            std::printf("registers of the first 60 orders kept in %s\n", qPrintable(keep));
        }
    }
    const double perSmall = figures[0].ms / figures[0].listed;
    const double perLarge = figures[1].ms / figures[1].listed;
    const double ratio = perLarge / perSmall;
    const double peak = Bench::peakMemoryMb();
    const bool timeMet = figures[1].ms <= 2000, linear = ratio <= 1.3, memoryMet = peak >= 0 && peak <= 300;
    std::printf("reference: the 1,000-order run; time per order of the 10,000-order run / the reference: %.2f "
                "(target <= 1.3, %s)\n", ratio, Bench::verdict(linear));
    std::printf("10,000 orders: %.0f ms (target <= 2000 ms, %s)\n", figures[1].ms, Bench::verdict(timeMet));
    std::printf("peak memory: %.0f MB (target <= 300 MB, %s)\n", peak, Bench::verdict(memoryMet));
    return timeMet && linear && memoryMet ? 0 : 1;
}
