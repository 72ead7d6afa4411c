// "Проверить реквизиты" at 100,000 orders, 5,000 directory entries and
// 5,000 banks: every entry and every order of the view ("Все поручения")
// read from the table files and checked. The yardstick is the sqlite3 shell reading
// the same columns of the orders and entries into a file, in this run.
// Usage: bench_checks [orders] [entries]
#include "BenchCommon.h"
#include "DbSession.h"
#include "DbTable.h"
#include "OrderChecks.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace Bench;

namespace {

QString digits(std::mt19937 &rng, int count)
{
    QString s;
    for (int i = 0; i < count; ++i)
        s += QLatin1Char(char('0' + rng() % 10));
    return s;
}

// A 10-digit INN with its control digit.
QString innOf(std::mt19937 &rng)
{
    const QString head = QString::number(1 + rng() % 9) + digits(rng, 8);
    static const int w[] = {2, 4, 10, 3, 5, 9, 4, 6, 8};
    int sum = 0;
    for (int i = 0; i < 9; ++i)
        sum += w[i] * head[i].digitValue();
    return head + QString::number(sum % 11 % 10);
}

// The account with its key (the 9th digit) set to fit the bank's three digits in front.
QString keyed(QString a, const QString &bank)
{
    const QString all = bank + a;
    static const int w[] = {7, 1, 3};
    int sum = 0;
    for (int i = 0; i < all.size(); ++i)
        sum += (all[i].digitValue() * w[i % 3]) % 10;
    // The key's weight is 3: the digit k adds 3k mod 10.
    for (int k = 0; k < 10; ++k)
        if ((sum + 3 * k) % 10 == 0) {
            a[8] = QLatin1Char(char('0' + k));
            break;
        }
    return a;
}

QString accountOf(std::mt19937 &rng, const QString &bic)
{
    return keyed(QStringLiteral("407028100") + digits(rng, 11), bic.right(3));
}

QString corrOf(const QString &bic) { return keyed(QStringLiteral("30101810000000000") + bic.right(3), QLatin1Char('0') + bic.mid(4, 2)); }

// Banks' BICs: numbers 100 to 999 at the end (000–002 are the Bank of Russia's).
QString bicOf(int i) { return QStringLiteral("0445%1%2").arg(i / 900, 2, 10, QLatin1Char('0')).arg(100 + i % 900); }

// Banks, and the entries the orders name plus more up to `entries`; one in
// ten has a mistyped digit in its account.
void buildDirectories(const QString &folder, int entries, int banks)
{
    std::mt19937 rng(20240401);
    DbTable::createTable(folder, TableDefs::bank());
    DbTable::createTable(folder, TableDefs::payerDB());
    DbTable b;
    b.setDatabaseName(folder);
    b.setTableName(QStringLiteral("bank"));
    b.open();
    b.startTransaction();
    for (int i = 0; i < banks; ++i)
        b.appendRecord({bicOf(i), corrOf(bicOf(i)),
                        QStringLiteral("БАНК %1 г Москва").arg(i, 4, 10, QLatin1Char('0'))});
    b.commit();

    // The names the orders bear come from a pass over a few orders.
    QStringList names;
    {
        auto pays = openPays(folder);
        for (pays->first(); !pays->eof() && names.size() < 200; pays->next())
            for (const char *f : {"Payer", "Getter"}) {
                const QString n = pays->fieldByName(QString::fromLatin1(f))->asString();
                if (!names.contains(n))
                    names << n;
            }
    }
    for (int i = int(names.size()); i < entries; ++i)
        names << QStringLiteral("ООО \"Контрагент %1\"").arg(i, 4, 10, QLatin1Char('0'));
    auto payers = openPayers(folder);
    payers->startTransaction();
    int i = 0;
    for (const QString &name : std::as_const(names)) {
        const QString bic = bicOf(int(rng() % unsigned(banks)));
        QString account = accountOf(rng, bic);
        if (++i % 10 == 0)
            account[19] = QLatin1Char(account[19] == QLatin1Char('1') ? '2' : '1');
        payers->appendRecord({name, name, innOf(rng), QStringLiteral("770101001"), QStringLiteral("БАНК"), bic, account, corrOf(bic), false});
    }
    payers->commit();
}

double shell(const QString &db, const QString &sql, const QString &output)
{
    QProcess p;
    p.setStandardOutputFile(output);
    QElapsedTimer timer;
    timer.start();
    p.start(QStringLiteral("sqlite3"), {db, sql});
    p.waitForFinished(-1);
    const double t = ms(timer);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::printf("warning: the sqlite3 shell failed (%d)\n", p.exitCode());
    return t;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    const int entries = argc > 2 ? std::max(20, QString::fromLocal8Bit(argv[2]).toInt()) : 5000;
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    DbSession::instance().setNetFileDir(folder);
    buildPaysDB(folder, count);
    buildDirectories(folder, entries, 5000);

    // The journal's view over all orders, as "Все поручения" shows it.
    int found = 0, readOrders = 0;
    double readTime = 0, checkTime = 0, total = 1e9;
    for (int run = 0; run < 3; ++run) { // the best of three, with its parts
        QElapsedTimer timer;
        timer.start();
        const OrderChecks::DirectorySnapshot directory(folder);
        const QVector<OrderChecks::Order> orders = OrderChecks::readOrders(folder);
        const double read = ms(timer);
        const QVector<OrderChecks::Item> items = OrderChecks::checkAll(directory, orders);
        const double all = ms(timer);
        if (all < total) {
            total = all;
            readTime = read;
            checkTime = all - read;
        }
        found = int(items.size());
        readOrders = int(orders.size());
    }
    const double reference = bestOf3([&] {
        return shell(folder + QStringLiteral("PaysDB.DB"),
                     QStringLiteral("SELECT Id, Num, Date, Payer, Getter, YState, CBC, OCATO, NPer, UIN FROM PaysDB ORDER BY Num"),
                     dir.filePath(QStringLiteral("orders.txt")))
               + shell(folder + QStringLiteral("PayerDB.DB"), QStringLiteral("SELECT PSName, INN, CPP, BIK, RBill, CBill FROM PayerDB"),
                       dir.filePath(QStringLiteral("entries.txt")))
               + shell(folder + QStringLiteral("bank.DB"), QStringLiteral("SELECT BIK FROM bank"), dir.filePath(QStringLiteral("banks.txt")));
    });

    std::printf("%d orders, %d entries, 5000 banks; %d problems found\n", readOrders, entries, found);
    std::printf("%-52s %8.1f ms (target <= 1000): %s\n", "check of every entry and order (read + check):", total, verdict(total <= 1000));
    std::printf("%-52s %8.1f ms\n", "  of which reading the tables:", readTime);
    std::printf("%-52s %8.1f ms\n", "  of which the checks:", checkTime);
    std::printf("%-52s %8.1f ms\n", "sqlite3 shell, the same columns to files:", reference);
    std::printf("ratio %.2f\n", total / reference);
    std::printf("peak memory %.0f MB\n", peakMemoryMb());
    return 0;
}
