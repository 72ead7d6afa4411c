// The exchange with the internet bank at 10,000 orders: the export of all of
// them into one file (reading, checks, writing), and the import of a
// statement of 10,000 documents that match them (reading, matching, the
// debit dates written in one transaction). Each against the sqlite3 shell
// doing the plain part of the same work in the same run: dumping the rows
// to a file, and 10,000 UPDATEs in one transaction.
// Usage: bench_exchange [orders]
#include "BankExchange.h"
#include "BenchCommon.h"
#include "DbSession.h"
#include "DbTable.h"
#include "OrderExport.h"
#include "StatementImport.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Bench;

namespace {

// Orders without debit dates, and every payer and recipient they name in the directory.
void buildDatabase(const QString &folder, int count)
{
    // The order numbers are shuffled, so rows are not appended in Num order.
    std::mt19937 rng(20240317);
    std::vector<int> nums(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        nums[size_t(i)] = i + 1;
    std::shuffle(nums.begin(), nums.end(), rng);
    // Every table in TableDefs::all() is created, although only the orders and the directory get
    // rows here.
    for (const TableDef &d : TableDefs::all())
        DbTable::createTable(folder, d);
    auto pays = openPays(folder);
    const int spis = pays->fieldByName(QStringLiteral("SpisDate"))->index();
    const int payer = pays->fieldByName(QStringLiteral("Payer"))->index();
    const int getter = pays->fieldByName(QStringLiteral("Getter"))->index();
    QSet<QString> names;
    pays->startTransaction();
    for (int num : nums) {
        QVector<QVariant> o = order(rng, num);
        // The debit date is emptied, so the statement import has a date to write for every order.
        o[spis] = QVariant();
        // The QSet keeps each name once, so the directory holds one entry per distinct payer or
        // recipient.
        names << o[payer].toString() << o[getter].toString();
        pays->appendRecord(o);
    }
    pays->commit();

    DbTable payers;
    payers.setDatabaseName(folder);
    payers.setTableName(QStringLiteral("PayerDB"));
    payers.open();
    int i = 0;
    for (const QString &n : std::as_const(names)) {
        ++i;
        // i is padded to two digits, so the INN and the account grow longer once there are more
        // than 99 names.
        payers.appendRecord({n, n + QStringLiteral(" (полное наименование)"), QStringLiteral("77012345%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("770101001"), QStringLiteral("ПАО Сбербанк г. Москва"), QStringLiteral("044525225"),
                             QStringLiteral("407028109380000123%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("30101810400000000225"), false});
    }
}

void copyDatabase(const QString &from, const QString &to)
{
    // QFile::copy refuses to overwrite an existing file, so each timed run copies into a folder of
    // its own (run0/, run1/, …).
    QDir().mkpath(to);
    for (const QString &name : {QStringLiteral("PaysDB.DB"), QStringLiteral("PayerDB.DB"), QStringLiteral("bank.DB")})
        QFile::copy(from + name, to + name);
}

// Output and input are redirected only when a path is given; the time includes starting the
// process, and a non-zero exit code prints a warning without stopping the run.
double shell(const QString &db, const QStringList &args, const QString &output = {}, const QString &input = {})
{
    QProcess p;
    if (!output.isEmpty())
        p.setStandardOutputFile(output);
    if (!input.isEmpty())
        p.setStandardInputFile(input);
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral("sqlite3"), QStringList{db} + args);
    p.waitForFinished(-1);
    const double t = ms(timer);
    if (p.exitCode() != 0)
        std::printf("warning: the sqlite3 shell failed (%d)\n", p.exitCode());
    return t;
}

void report(const char *what, double ours, double reference, const char *referenceWhat)
{
    std::printf("%-44s %8.1f ms (target <= 1000): %s\n", what, ours, verdict(ours <= 1000));
    std::printf("%-44s %8.1f ms\n", referenceWhat, reference);
    // A ratio above 1 means our code took longer than the shell.
    std::printf("ratio %.2f\n", ours / reference);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("base/"));
    DbSession::instance().setNetFileDir(base);
    buildDatabase(base, count);

    // The export of every order.
    OrderExport::Choice all;
    all.from = kFirstDay;
    // The range runs kDays from kFirstDay; written is checked against count to show every order
    // fell inside it.
    all.to = kFirstDay.addDays(kDays);
    const QString exported = dir.filePath(QStringLiteral("1c_to_kl.txt"));
    int written = 0;
    const double exportTime = bestOf3([&] {
        QElapsedTimer timer;
        timer.start();
        written = OrderExport::run(base, all, exported);
        return ms(timer);
    });
    if (written != count)
        std::printf("warning: %d of %d orders exported\n", written, count);
    const double dumpTime = bestOf3([&] {
        return shell(base + QStringLiteral("PaysDB.DB"), {QStringLiteral("-csv"), QStringLiteral("SELECT * FROM PaysDB ORDER BY Num")},
                     dir.filePath(QStringLiteral("dump.csv")));
    });
    std::printf("%d orders, file of %lld bytes\n", count, static_cast<long long>(QFile(exported).size()));
    report("export (read, check, write):", exportTime, dumpTime, "sqlite3 shell, the rows to a CSV file:");

    // The bank's statement: the exported orders, each debited two days later.
    BankExchangeReader reader;
    {
        QFile f(exported);
        f.open(QIODevice::ReadOnly);
        reader.read(&f);
    }
    QVector<ExchangeSection> documents = reader.documents();
    // Each exported document gets a debit date two days after its own date, so the statement
    // matches the orders one to one.
    for (ExchangeSection &d : documents)
        d.add(QStringLiteral("ДатаСписано"), BankExchange::dateText(BankExchange::parseDate(d.value(QStringLiteral("Дата"))).addDays(2)));
    ExchangeHeader header;
    header.accounts = reader.headerValues(QStringLiteral("РасчСчет"));
    const QString statement = dir.filePath(QStringLiteral("kl_to_1c.txt"));
    BankExchangeWriter().writeFile(statement, header, documents);

    int run = 0;
    int marked = 0;
    // Each run imports into a fresh copy of base, so every run finds all debit dates empty; marked
    // is -1 when run returns nothing.
    const double importTime = bestOf3([&] {
        const QString folder = dir.filePath(QStringLiteral("run%1/").arg(run++));
        copyDatabase(base, folder);
        QElapsedTimer timer;
        timer.start();
        const auto r = StatementImport::run(folder, statement);
        const double t = ms(timer);
        marked = r ? int(r->plan.marks.size()) : -1;
        return t;
    });
    if (marked != count)
        std::printf("warning: %d of %d orders marked\n", marked, count);
    // Where the time goes, on a fresh copy.
    {
        // Read, match and write are timed one after another on another fresh copy, so the three
        // figures add up to one whole import.
        const QString folder = dir.filePath(QStringLiteral("run%1/").arg(run++));
        copyDatabase(base, folder);
        QElapsedTimer timer;
        timer.start();
        QFile f(statement);
        f.open(QIODevice::ReadOnly);
        BankExchangeReader r;
        r.read(&f);
        const double readTime = ms(timer);
        timer.restart();
        const StatementImport::Plan plan = StatementImport::plan(r, folder);
        const double matchTime = ms(timer);
        timer.restart();
        // The plan made just above from the read statement is written to the same folder.
        StatementImport::apply(folder, plan, false);
        std::printf("  of which: read %.1f ms, match %.1f ms, write %.1f ms\n", readTime, matchTime, ms(timer));
    }

    // The same dates by rowid, one transaction of UPDATEs.
    const QString sql = dir.filePath(QStringLiteral("updates.sql"));
    {
        QFile f(sql);
        f.open(QIODevice::WriteOnly);
        QByteArray out = "BEGIN;\n";
        for (int id = 1; id <= count; ++id)
            out += "UPDATE PaysDB SET SpisDate = " + QByteArray::number(45000 + id % 1000) + " WHERE rowid = " + QByteArray::number(id) + ";\n";
        out += "COMMIT;\n";
        f.write(out);
    }
    // The shell also gets a fresh copy for each run, so every transaction starts from the same
    // data.
    const double updateTime = bestOf3([&] {
        const QString folder = dir.filePath(QStringLiteral("run%1/").arg(run++));
        copyDatabase(base, folder);
        return shell(folder + QStringLiteral("PaysDB.DB"), {}, {}, sql);
    });
    std::printf("statement of %d documents, %lld bytes\n", int(documents.size()), static_cast<long long>(QFile(statement).size()));
    report("statement import (read, match, write):", importTime, updateTime, "sqlite3 shell, UPDATEs in one transaction:");
    std::printf("peak memory: %.1f MB\n", peakMemoryMb());
    return 0;
}
