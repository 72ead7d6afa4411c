// The payer and bank directories at 100,000 orders, 5,000 directory entries
// and 5,000 banks:
//  - renaming an entry that 10,000 orders bear (as payer or recipient): the
//    editor's OK, which posts the entry and renames it in every order in one
//    transaction over both files; the yardstick is the sqlite3 shell's two
//    UPDATEs (Payer, then Getter) on a copy of the same file, in this run;
//  - the in-use check of Delete, for an entry in use and one in no order;
//  - the payer editor's BIC look-up and one step of the bank name completion;
//  - opening the directory windows (first painting) where windows are built.
// Usage: bench_directories [orders]
#include "BenchCommon.h"
#include "BankDirectory.h"
#include "DbTable.h"
#include "PayerBankLookup.h"
#include "PayerDirectory.h"
#include "Prompt.h"
#include "TableDefs.h"

#ifdef KV_BENCH_WINDOWS
#include "BankSpr.h"
#include "DataUnit.h"
#include "PayerEdit.h"
#include "PayerSpr.h"
#include <QApplication>
#else
#include <QCoreApplication>
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace Bench;

namespace {

// Every tenth order bears this entry, so at the default 100,000 orders this is the 10,000 orders
// in the printed label; at another count the label stays while the real number is count / 10.
constexpr int kEntries = 5000;
constexpr int kBanks = 5000;
constexpr int kUses = 10000;

// Starting name of directory entry 0 and of the renamed orders; the rename swaps it with kSecond
// and back on each timed run.
const QString kFirst = QStringLiteral("ООО \"Ромашка\"");
const QString kSecond = QStringLiteral("ООО \"Ромашка и партнёры\"");

// The number is zero-padded to four digits, e.g. 37 gives "Контрагент 0037"; kEntries of 5000
// keeps every index within four digits.
QString entryName(int i) { return QStringLiteral("ООО \"Контрагент %1\"").arg(i, 4, 10, QLatin1Char('0')); }

// Cycles through 6 kinds and 5 towns independently, e.g. i = 7 takes kinds[1] and places[2], so
// names differ in number as well as in prefix.
QString bankName(int i)
{
    static const char *const kinds[] = {"ПАО", "АО", "КБ", "АКБ", "ООО КБ", "ФИЛИАЛ ПАО БАНК"};
    static const char *const places[] = {"г Москва", "г Санкт-Петербург", "г Екатеринбург", "г Новосибирск", "г Ростов-на-Дону"};
    return QStringLiteral("%1 \"БАНК %2\" %3").arg(QString::fromUtf8(kinds[i % 6])).arg(i, 4, 10, QLatin1Char('0')).arg(QString::fromUtf8(places[i % 5]));
}
// "04" followed by 4500000 + i padded to seven digits, e.g. i = 12 gives "044500012"; every i
// below kBanks yields a distinct nine-character code.
QString bic(int i) { return QStringLiteral("04%1").arg(4500000 + i, 7, 10, QLatin1Char('0')); }

// The index field names given here set the table's order; makeDatabase passes an empty string when
// it only appends rows.
void open(DbTable &t, const QString &folder, const char *name, const char *order)
{
    t.setDatabaseName(folder);
    t.setTableName(QString::fromLatin1(name));
    t.setIndexFieldNames(QString::fromLatin1(order));
    t.open();
}

// Orders as the other benchmarks make them; every tenth bears kFirst (half
// as payer, half as recipient), the others name entries of the directory.
void makeDatabase(const QString &folder, int count)
{
    for (const TableDef &d : {TableDefs::paysDB(), TableDefs::payerDB(), TableDefs::bank()})
        DbTable::createTable(folder, d);
    // A fixed seed makes the orders and their random entry names the same on every run.
    std::mt19937 rng(20240317);
    DbTable pays, payers, banks;
    open(pays, folder, "PaysDB", "");
    pays.startTransaction();
    for (int num = 1; num <= count; ++num) {
        QVector<QVariant> o = order(rng, num);
        o[7] = entryName(int(rng() % kEntries));
        o[8] = entryName(int(rng() % kEntries));
        // num % 20 == 0 puts kFirst in column 7, the other multiples of 10 put it in column 8,
        // e.g. 20 as payer and 10 as recipient.
        if (num % 10 == 0)
            o[num % 20 == 0 ? 7 : 8] = kFirst;
        pays.appendRecord(o);
    }
    pays.commit();
    open(payers, folder, "PayerDB", "");
    payers.startTransaction();
    // Entry 0 is kFirst rather than entryName(0), so the renamed entry exists in the directory;
    // entry i gets bank i because kEntries equals kBanks.
    for (int i = 0; i < kEntries; ++i)
        payers.appendRecord({i == 0 ? kFirst : entryName(i), QStringLiteral("Общество с ограниченной ответственностью"),
                             QStringLiteral("7701234567"), QStringLiteral("770101001"), bankName(i % kBanks), bic(i % kBanks),
                             QStringLiteral("40702810938000012345"), QStringLiteral("30101810400000000225"), false});
    payers.commit();
    open(banks, folder, "bank", "");
    banks.startTransaction();
    // The correspondent account is "301018100" plus eleven padded digits, twenty characters for
    // every i.
    for (int i = 0; i < kBanks; ++i)
        banks.appendRecord({bic(i), QStringLiteral("301018100%1").arg(i, 11, 10, QLatin1Char('0')), bankName(i)});
    banks.commit();
}

// Both UPDATEs run in one shell invocation, and the timer includes starting the process. Single
// quotes are doubled so the names stay valid SQL literals. *ok is only ANDed, so a single failed
// run clears it for all later runs.
double shellRun(const QString &shell, const QString &file, const QString &from, const QString &to, bool *ok)
{
    const QString sql = QStringLiteral("UPDATE PaysDB SET Payer='%2' WHERE Payer='%1'; UPDATE PaysDB SET Getter='%2' WHERE Getter='%1';")
                            .arg(QString(from).replace(QLatin1Char('\''), QStringLiteral("''")),
                                 QString(to).replace(QLatin1Char('\''), QStringLiteral("''")));
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(shell, {file, sql});
    p.waitForFinished(-1);
    const double took = ms(timer);
    *ok = *ok && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return took;
}

void line(const char *what, double took, double target, const char *extra = "")
{
    std::printf("%-34s %9.2f ms  target <= %.0f ms  %s%s\n", what, took, target, verdict(took <= target), extra);
}

} // namespace

int main(int argc, char **argv)
{
#ifdef KV_BENCH_WINDOWS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    // The floor of 20 orders guarantees order 10 (recipient) and order 20 (payer) both exist, so
    // both columns bear kFirst; a non-numeric argument gives 0 and so 20.
    const int count = argc > 1 ? std::max(20, QString::fromLocal8Bit(argv[1]).toInt()) : 100000;
    // Every question the code under test asks is answered Yes, so Delete runs to the end without
    // waiting for input.
    Prompt::setHandler([](const Prompt::Request &) { return int(Prompt::Yes); });
    QTemporaryDir dir, copy;
    const QString folder = dir.path() + QLatin1Char('/');
    {
        QElapsedTimer timer;
        timer.start();
        makeDatabase(folder, count);
        std::printf("%d orders (%d bear the renamed entry), %d entries, %d banks; built in %.0f ms in %s\n", count, count / 10,
                    kEntries, kBanks, ms(timer), qPrintable(folder));
    }
    // The copy is taken before any rename, so the shell starts from the same data, and its UPDATEs
    // never touch the file our code renames.
    QFile::copy(folder + QStringLiteral("PaysDB.DB"), copy.path() + QStringLiteral("/PaysDB.DB"));

    DbTable pays, payers, banks;
    open(pays, folder, "PaysDB", "Num");
    open(payers, folder, "PayerDB", "PSName");
    open(banks, folder, "bank", "Bank");
    pays.last();

    // 1. Rename: the yardstick first, then ours, each renaming back and forth.
    const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    double shellMs = -1;
    if (shell.isEmpty()) {
        std::printf("sqlite3 shell not found: no ratio\n");
    } else {
        bool ok = true;
        int run = 0;
        // Runs alternate direction with run: even calls rename kFirst to kSecond, odd calls rename
        // back, so each call finds orders bearing its from-name.
        shellMs = bestOf3([&] {
            const bool forth = run++ % 2 == 0;
            return shellRun(shell, copy.path() + QStringLiteral("/PaysDB.DB"), forth ? kFirst : kSecond, forth ? kSecond : kFirst, &ok);
        });
        if (!ok) {
            std::printf("sqlite3 shell failed: no ratio\n");
            shellMs = -1;
        } else {
            std::printf("sqlite3 shell, two UPDATEs:        %9.2f ms  (best of 3)\n", shellMs);
        }
    }
    int run = 0;
    int renamedOk = 0;
    double reloadMs = 1e9;
    // Only postEntry is timed; recordCount is timed apart and the smallest of its times is kept,
    // which is why reloadMs starts at 1e9.
    const double renameMs = bestOf3([&] {
        const bool forth = run++ % 2 == 0;
        const QString from = forth ? kFirst : kSecond, to = forth ? kSecond : kFirst;
        // The entry must be current before beginEdit, whose returned old name tells postEntry
        // which orders to rename.
        payers.findKey({from});
        const QString old = PayerDirectory::beginEdit(payers);
        payers.fieldByName(QStringLiteral("PSName"))->setAsString(to);
        QElapsedTimer timer;
        timer.start();
        renamedOk += PayerDirectory::postEntry(payers, pays, payers.fieldByName(QStringLiteral("Bank"))->asString(), old);
        const double took = ms(timer);
        timer.restart();
        pays.recordCount(); // the journal rebuilt for showing
        reloadMs = std::min(reloadMs, ms(timer));
        return took;
    });
    // With three runs, run ends at 3: forth, back, forth leave the orders bearing kSecond, so run
    // % 2 == 1 selects kSecond as now.
    const QString now = run % 2 ? kSecond : kFirst, before = run % 2 ? kFirst : kSecond;
    // renamedOk sums postEntry's results; 3 means each of the three runs reported success, and
    // then only the new name may still be in use.
    if (renamedOk != 3 || !PayerDirectory::inUse(pays, now) || PayerDirectory::inUse(pays, before))
        std::printf("  the rename did not reach every order\n");
    if (shellMs > 0) {
        // Both limits must hold, e.g. a 50 ms shell allows at most 150 ms, and a slow shell cannot
        // lift the target above 1000 ms.
        const double ratio = renameMs / shellMs;
        std::printf("%-34s %9.2f ms  target <= 3x shell (%.1f ms) and <= 1000 ms  ratio %.2f  %s\n", "rename in 10,000 orders:", renameMs,
                    3 * shellMs, ratio, verdict(ratio <= 3 && renameMs <= 1000));
    } else {
        line("rename in 10,000 orders:", renameMs, 1000);
    }
    std::printf("%-34s %9.2f ms  (the journal's rows again, after the rename)\n", "  journal rebuilt:", reloadMs);

    // 2. The in-use check of Delete.
    const auto perCall = [](const std::function<void()> &f) {
        // Twenty calls per timed sample, divided by 20, so each figure is the mean time of one
        // call.
        return bestOf3([&] {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < 20; ++i)
                f();
            return ms(timer) / 20;
        });
    };
    // Stays true only if the used entry is found in use and the unknown name is found in no order
    // on every call.
    bool seen = true;
    line("in-use check, entry in use:", perCall([&] { seen = seen && PayerDirectory::inUse(pays, now); }), 20);
    line("in-use check, entry in no order:", perCall([&] { seen = seen && !PayerDirectory::inUse(pays, QStringLiteral("ООО \"Нигде\"")); }), 20);
    if (!seen)
        std::printf("  wrong answer\n");
    {
        // The whole Delete of an unused entry: question, check and deletion in one transaction.
        payers.appendRecord({QStringLiteral("ООО \"Нигде\"")});
        // The appended entry must be made current, because deleteCurrent deletes the current
        // record.
        payers.findKey({QStringLiteral("ООО \"Нигде\"")});
        QElapsedTimer timer;
        timer.start();
        const bool deleted = PayerDirectory::deleteCurrent(payers, pays);
        std::printf("%-34s %9.2f ms  (%s)\n", "  whole Delete of an unused entry:", ms(timer), deleted ? "deleted" : "NOT deleted");
    }

    // 3. The payer editor's look-ups over 5,000 banks.
    payers.append();
    // A new payer record is appended before the look-up is built over it; payers.cancel() further
    // down discards it.
    PayerBankLookup lookup(banks, payers);
    QElapsedTimer timer;
    timer.start();
    lookup.activate();
    std::printf("%-34s %9.2f ms  (the banks read once per showing of the editor)\n", "editor activation, 5,000 banks:", ms(timer));
    lookup.bicBoxEntered();
    std::mt19937 rng(5);
    int found = 0;
    // The fixed seed picks the same BICs each run, and every one is below kBanks, so each look-up
    // targets an existing bank; found counts non-empty results.
    line("BIC look-up:", perCall([&] { found += !lookup.bicChanged(bic(int(rng() % kBanks)))->text.isEmpty(); }), 5);
    lookup.bicBoxLeft();
    lookup.bankBoxEntered();
    // Typing a name letter by letter: every step is a completion.
    double worstStep = 0, allSteps = 0;
    int steps = 0;
    // 23 characters, so 23 prefixes per round and 69 completion steps over the three rounds.
    const QString text = QStringLiteral("филиал пао банк \"банк 1");
    for (int r = 0; r < 3; ++r) {
        // Each round re-activates the look-up and re-enters the box, so every round starts the
        // same way.
        lookup.activate();
        lookup.bankBoxEntered();
        for (int i = 1; i <= text.size(); ++i) {
            timer.restart();
            const bool completed = lookup.bankTextChanged(text.left(i)).has_value();
            const double took = ms(timer);
            worstStep = std::max(worstStep, took);
            allSteps += took;
            ++steps;
            if (!completed)
                std::printf("  \"%s\" was not completed\n", qPrintable(text.left(i)));
        }
    }
    char mean[64];
    // The mean is printed beside the worst step, which alone is held to the 5 ms target.
    std::snprintf(mean, sizeof mean, "  (mean %.3f ms over %d steps)", allSteps / steps, steps);
    line("completion step (worst):", worstStep, 5, mean);
    payers.cancel();
    if (found == 0)
        std::printf("  the BIC look-up found nothing\n");

#ifdef KV_BENCH_WINDOWS
    // 4. The windows over the data module's tables.
    TDataBase1 data;
    // The data module's tables open the same folder with the same orders as main's own tables.
    for (auto [t, name, order] : {std::tuple{&data.PaysTable, "PaysDB", "Num"}, std::tuple{&data.PayerTable, "PayerDB", "PSName"},
                                  std::tuple{&data.BankTable, "bank", "Bank"}})
        open(*t, folder, name, order);
    TPayerSprForm payerSpr;
    TBankSprForm bankSpr;
    TPayerEditForm payerEdit;
    // show and processEvents put the window on screen, and grab renders it fully, so the time
    // covers first painting; hiding lets the next call start from a hidden window.
    const auto firstPaint = [](QWidget &w) {
        QElapsedTimer t;
        t.start();
        w.show();
        QCoreApplication::processEvents();
        w.grab(); // everything painted once
        const double took = ms(t);
        w.hide();
        QCoreApplication::processEvents();
        return took;
    };
    line("payer directory opened, 5,000:", firstPaint(payerSpr), 100, "  (first showing)");
    line("  again:", bestOf3([&] { return firstPaint(payerSpr); }), 100);
    line("bank directory opened, 5,000:", firstPaint(bankSpr), 100, "  (first showing)");
    data.PayerTable.first();
    // The payer editor is opened while the first payer is in edit, and cancel then leaves that
    // record unchanged.
    data.PayerTable.edit();
    line("payer editor opened, 5,000 banks:", firstPaint(payerEdit), 100, "  (first showing)");
    data.PayerTable.cancel();
#endif
    const double peak = peakMemoryMb();
    // Printed only when a positive figure comes back.
    if (peak > 0)
        std::printf("peak memory:                        %9.1f MB\n", peak);
    return 0;
}
