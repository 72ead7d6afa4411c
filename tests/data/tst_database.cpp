/*
 * Qt Test cases that drive the data module's start-up path, CreateDataBaseAndOpenAllTable, against
 * a temporary database folder. They check the prompts it shows, the settings it writes back, the
 * backup folders it leaves and the rows its tables hold. Each case builds an Env, whose recorders
 * and scripted answers stand in for the user, and calls fresh() between runs to get a new module
 * over the same folder. Several cases start a peer process from peerPath() to hold, lock or write
 * tables, or to be killed at a named step. Clock::setNow fixes the time that backup names and the
 * view filter see, and cleanup() resets it after every case.
 */
#include "Clock.h"
#include "DataUnit.h"
#include "DbError.h"
#include "DbFiles.h"
#include "DbMaintenance.h"
#include "FolderCopy.h"
#include "Mounts.h"
#include "RegWorksUnit.h"
#include "Settings.h"
#include "TableDefs.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Compared whole against the recorded prompt texts, so any change to the wording of the question
// shown when no database exists breaks several cases.
const QString kFirstRun = QStringLiteral("Загрузить данные из предыдущей версии программы? Ok - Загрузить. Cancel - Создать новую базу.");
// Text of the repair offer; killedAtEveryStep requires that it never appears after an interrupted
// piece of work.
const QString kDamaged = QStringLiteral("База данных платежных поручений повреждена. Попытаться восстановить ее ??");

// Settings, a database folder and a data module wired as the program wires it.
struct Env {
    // Members are destroyed in reverse order, so data goes first, before the prompts, waits,
    // folder and settings it may still use while being torn down.
    ScopedSettings settings;
    // The folder written into DataBasePath; QTemporaryDir removes it and everything in it, backups
    // included, when the Env goes.
    QTemporaryDir dir;
    // Its waits list records the delays the module asks for; cases check it for 1000 and 200.
    InstantWaits waits;
    // Answers queued with answer() are given in order to the prompts shown; texts() and shown()
    // report what was displayed, across every run of the same Env.
    PromptScript prompts;
    // Owned here and replaced by fresh(), so tests reach the module only through this pointer.
    std::unique_ptr<TDataBase1> data;

    Env()
    {
        // Written with a trailing slash, the same form folder() returns.
        RegWriteString(QStringLiteral("DataBasePath"), dir.path() + QLatin1Char('/'));
        fresh();
    }
    void fresh()
    {
        // Resetting first destroys the old module before the new one is built; assigning
        // make_unique directly would keep both alive over the same folder for a moment.
        data.reset();
        data = std::make_unique<TDataBase1>();
        // Every module a case uses comes from here, so each one has DbMaintenance installed before
        // its first opening.
        DbMaintenance::install(*data);
        // A terminate request left by the previous run would otherwise show up in the next run's
        // terminateRequested() check.
        Prompt::clearTerminate();
    }
    // Same string as the stored DataBasePath, slash included, so paths built from it match what
    // the module uses.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    // A database made from the template, without going through the question.
    void makeDatabase()
    {
        // If KV_BIN_DIR is unset, QDir of the empty string is the current folder, and EmptyDB is
        // looked for relative to it.
        FolderCopy::copyPlainFiles(QDir(qEnvironmentVariable("KV_BIN_DIR")).filePath(QStringLiteral("EmptyDB")), folder());
    }
    void addOrder(double num, const QDate &date)
    {
        // Works on the module's own PaysTable, so the tables must already be open; each row gets a
        // fresh GridKey.
        DbTable &t = data->PaysTable;
        t.append();
        t.fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        t.fieldByName(QStringLiteral("Date"))->setAsDate(date);
        t.fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        t.post();
    }
    // Backups are the only subfolders of the database folder. A QDir built from a path sorts by
    // name, which puts "X_2" after "X" as migrationRequestWithADueBackup expects.
    QStringList backups() const { return QDir(folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

// Orders numbered 1..orders and payers P1..P<payers>, written straight into the tables of a folder.
void fill(const QString &folder, int orders, int payers)
{
    // These tables are opened directly on the folder, not through the module, so the folder must
    // already hold the template's tables.
    DbTable pays, payer;
    pays.setDatabaseName(folder);
    pays.setTableName(QStringLiteral("PaysDB"));
    pays.open();
    // Order i is dated day i of May 2024; sameNumberOfAPayerInAYear relies on order 2 being dated
    // 2024-05-02.
    for (int i = 1; i <= orders; ++i) {
        pays.append();
        pays.fieldByName(QStringLiteral("Num"))->setAsFloat(i);
        // Every order goes to payer P1, whatever the payers count.
        pays.fieldByName(QStringLiteral("Payer"))->setAsString(QStringLiteral("P1"));
        pays.fieldByName(QStringLiteral("Date"))->setAsDate(QDate(2024, 5, i));
        pays.fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        pays.post();
    }
    payer.setDatabaseName(folder);
    payer.setTableName(QStringLiteral("PayerDB"));
    payer.open();
    // One value per record, filling the first field with the payer's name.
    for (int i = 1; i <= payers; ++i)
        payer.appendRecord({QStringLiteral("P%1").arg(i)});
}

// Rows of a table in a folder; -1 when it does not open.
int rows(const QString &folder, const QString &table)
{
    // A DbError while opening gives -1, so callers can test "opens at all" with >= 0 and "holds n
    // rows" with == n.
    try {
        DbTable t;
        t.setDatabaseName(folder);
        t.setTableName(table);
        t.open();
        return t.recordCount();
    } catch (const DbError &) {
        return -1;
    }
}

// The steps a piece of work passes, in order, from a run that is not stopped.
QStringList stepsOf(const QStringList &args)
{
    // Runs the peer with no stop step; it is expected to finish normally and print a "step NAME"
    // line as it passes each step.
    QProcess p;
    p.start(peerPath(), args);
    // Waits up to 60 s; after a timeout only the output written so far is parsed.
    p.waitForFinished(60000);
    // Example: output "step a\nstep a \nother\nstep b" yields a, a, b; the space after "step" and
    // surrounding blanks are cut.
    QStringList steps;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("step "))
            steps << QString::fromLatin1(line.mid(5).trimmed());
    return steps;
}

} // namespace

// Each private slot is one test case; Qt Test runs init() before and cleanup() after every one,
// data-driven rows included.
class TestDatabase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Restored before each case, because busyTableAtOpeningIsNoDamage lowers the timeout to 300
    // ms.
    void init() { DbSession::instance().setBusyTimeout(5000); }
    // Without this a fixed time set by one case would steer backup names and filters in the next.
    void cleanup() { Clock::reset(); }

    void firstRunCreatesTheDatabaseFromTheTemplate()
    {
        Env e;
        // Set to 1 to show that the first run also clears the update request, as checked below.
        RegWriteString(QStringLiteral("UpdateFlag"), QStringLiteral("1"));
        // Cancel is the answer that makes the module build the database from the template, as the
        // checks that follow show.
        e.prompts.answer(Prompt::Cancel);
        e.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(e.prompts.texts(), QStringList{kFirstRun});
        QCOMPARE(e.prompts.shown().first().buttons, int(Prompt::Ok | Prompt::Cancel));
        QCOMPARE(e.prompts.shown().first().icon, Prompt::Information);
        QVERIFY(!Prompt::terminateRequested());
        QVERIFY(e.data->PaysTable.active() && e.data->PayerTable.active() && e.data->BankTable.active());
        QCOMPARE(RegReadString(QStringLiteral("UpdateFlag"), QString()), QStringLiteral("0"));
        // -1 is the default for an absent key, so the first run stores no counter at all.
        QCOMPARE(RegReadInteger(QStringLiteral("BCopyCnt"), -1), -1); // no counting on the first run
        QVERIFY(e.backups().isEmpty());
        QVERIFY(e.waits.waits.contains(1000));
        // The second run opens it and counts the opening.
        e.addOrder(1, QDate(2024, 1, 1));
        // A new module over the same folder; the recorder keeps earlier prompts, so a size of 1
        // afterwards means the second run asked nothing.
        e.fresh();
        e.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(e.prompts.shown().size(), 1);
        // The counter starts at 1 on the first counted opening.
        QCOMPARE(RegReadInteger(QStringLiteral("BCopyCnt"), -1), 1);
        QCOMPARE(e.data->PaysTable.recordCount(), 1);
    }

    // Answering Ok asks to load data from a previous version; showSearchWindow is left unset here,
    // and the run requests termination with the tables closed.
    void firstRunWithoutASearchWindowEnds()
    {
        Env e;
        e.prompts.answer(Prompt::Ok);
        e.data->CreateDataBaseAndOpenAllTable();
        QVERIFY(Prompt::terminateRequested());
        QVERIFY(!e.data->PaysTable.active());
        QVERIFY(e.waits.waits.contains(200));
        // No fresh() follows, so the flag is cleared by hand before the next case.
        Prompt::clearTerminate();
    }

    // Counter 5 becomes 6 with no backup; the next opening, the seventh, makes a backup and resets
    // the counter to 0.
    void everySeventhOpeningMakesABackup()
    {
        Env e;
        e.makeDatabase();
        RegWriteInteger(QStringLiteral("BCopyCnt"), 5);
        // The backup folder name below, 2015_08_01_14_05_09, is this time written as
        // yyyy_MM_dd_hh_mm_ss.
        Clock::setNow(QDateTime(QDate(2015, 8, 1), QTime(14, 5, 9)));
        e.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(RegReadInteger(QStringLiteral("BCopyCnt"), -1), 6);
        QVERIFY(e.backups().isEmpty());
        // One order, so the check below can tell an empty template from a real copy.
        e.addOrder(7, QDate(2015, 7, 1));
        // The same module is reopened here, so its tables are closed first instead of calling
        // fresh().
        e.data->CloseAllTable();
        e.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(RegReadInteger(QStringLiteral("BCopyCnt"), -1), 0);
        QCOMPARE(e.backups(), QStringList{QStringLiteral("2015_08_01_14_05_09")});
        const QDir backup(e.folder() + QStringLiteral("2015_08_01_14_05_09"));
        for (const QString &name : {QStringLiteral("PaysDB.DB"), QStringLiteral("PayerDB.DB"), QStringLiteral("bank.DB")}) {
            QVERIFY2(backup.exists(name), qPrintable(name));
            // Copies keep the source files' modification times.
            QCOMPARE(QFileInfo(backup.filePath(name)).lastModified(), QFileInfo(e.folder() + name).lastModified());
        }
        // The copy is a table that holds the order.
        DbTable copy;
        // The backup folder serves as a database folder of its own.
        copy.setDatabaseName(backup.path());
        copy.setTableName(QStringLiteral("PaysDB"));
        copy.open();
        QCOMPARE(copy.recordCount(), 1);
    }

    void migrationRequestWithADueBackup()
    {
        Env e;
        e.makeDatabase();
        // Every backup in this case is stamped with this same second.
        Clock::setNow(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        e.data->CreateDataBaseAndOpenAllTable();
        e.addOrder(1, QDate(2024, 5, 1));
        e.addOrder(2, QDate(2024, 5, 2));
        e.data->CloseAllTable();
        RegWriteString(QStringLiteral("UpdateFlag"), QStringLiteral("1"));
        // Counter 6 makes this opening a due backup as well as an update, so two backups are made.
        RegWriteInteger(QStringLiteral("BCopyCnt"), 6);
        e.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(RegReadString(QStringLiteral("UpdateFlag"), QString()), QStringLiteral("0"));
        QCOMPARE(RegReadInteger(QStringLiteral("BCopyCnt"), -1), 0);
        // Both copies were made within the same second: each has a folder of its own.
        QCOMPARE(e.backups(), (QStringList{QStringLiteral("2024_05_06_07_08_09"), QStringLiteral("2024_05_06_07_08_09_2")}));
        // The orders came back through the migration, numbered anew.
        QCOMPARE(e.data->PaysTable.recordCount(), 2);
        // The current row holds the highest Num after opening, as lastOrderIsCurrentAfterOpening
        // checks.
        QCOMPARE(e.data->PaysTable.fieldByName(QStringLiteral("Num"))->asFloat(), 2.0);
    }

    // Modes: 2 month, 1 year, 0 all, 5 unknown. The rows fit a cut-off of now minus one month or
    // one year, compared with the order's date at midnight. Example: 31 Mar 10:00 minus a month is
    // 29 Feb 10:00, so 29 Feb 00:00 is hidden; at 31 Mar 00:00 the cut-off is 29 Feb 00:00, so 29
    // Feb is shown. From 29 Feb 2024 a year back is 28 Feb 2023 09:00.
    void viewFilterThresholds_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("shown");
        const QDateTime march31(QDate(2024, 3, 31), QTime(10, 0));
        QTest::newRow("month: 29 Feb hidden") << 2 << march31 << QDate(2024, 2, 29) << false;
        QTest::newRow("month: 1 Mar shown") << 2 << march31 << QDate(2024, 3, 1) << true;
        // An order with no date falls outside the month view but inside the all view.
        QTest::newRow("month: empty date hidden") << 2 << march31 << QDate() << false;
        QTest::newRow("year: 31 Mar 2023 hidden") << 1 << march31 << QDate(2023, 3, 31) << false;
        QTest::newRow("year: 1 Apr 2023 shown") << 1 << march31 << QDate(2023, 4, 1) << true;
        QTest::newRow("year from 29 Feb: 28 Feb hidden") << 1 << QDateTime(QDate(2024, 2, 29), QTime(9, 0)) << QDate(2023, 2, 28) << false;
        QTest::newRow("year from 29 Feb: 1 Mar shown") << 1 << QDateTime(QDate(2024, 2, 29), QTime(9, 0)) << QDate(2023, 3, 1) << true;
        QTest::newRow("at midnight the day itself passes") << 2 << QDateTime(QDate(2024, 3, 31), QTime(0, 0)) << QDate(2024, 2, 29) << true;
        QTest::newRow("all: empty date shown") << 0 << march31 << QDate() << true;
        // A mode outside 0..2 shows no rows at all, even today's.
        QTest::newRow("unknown mode: nothing") << 5 << march31 << QDate(2024, 3, 31) << false;
    }
    void viewFilterThresholds()
    {
        QFETCH(int, mode);
        QFETCH(QDateTime, now);
        QFETCH(QDate, date);
        QFETCH(bool, shown);
        Env e;
        e.makeDatabase();
        e.data->CreateDataBaseAndOpenAllTable();
        e.addOrder(1, date);
        // Set after the opening and the insert, so only the filter sees this moment.
        Clock::setNow(now);
        e.data->setViewMode(mode);
        // Switching the filter off and on again makes the count below be taken with it applied
        // under the mode and clock just set.
        e.data->PaysTable.setFiltered(false);
        e.data->PaysTable.setFiltered(true);
        QCOMPARE(e.data->PaysTable.recordCount(), shown ? 1 : 0);
    }

    // Mode 7 stored in the settings is not applied: viewCommand is never called, the table stays
    // unfiltered, and the stored value survives DataModuleDestroy unchanged.
    void storedViewModeOutsideTheMenu()
    {
        Env e;
        e.makeDatabase();
        RegWriteInteger(QStringLiteral("PayTableViewMode"), 7);
        int applied = -1;
        // Replaces the module's handler; applied stays -1 unless the opening calls it.
        e.data->viewCommand = [&](int m) { applied = m; };
        e.data->CreateDataBaseAndOpenAllTable();
        e.addOrder(1, QDate(2001, 1, 1));
        QCOMPARE(applied, -1);
        QVERIFY(!e.data->PaysTable.filtered());
        QCOMPARE(e.data->PaysTable.recordCount(), 1);
        e.data->DataModuleDestroy();
        QCOMPARE(RegReadInteger(QStringLiteral("PayTableViewMode"), -1), 7);
    }

    void lastOrderIsCurrentAfterOpening()
    {
        Env e;
        e.makeDatabase();
        e.data->CreateDataBaseAndOpenAllTable();
        for (double n : {5.0, 9.0, 2.0})
            e.addOrder(n, QDate(2024, 1, 1));
        // Reopening on a new module shows which row it makes current.
        e.fresh();
        e.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(e.data->PaysTable.fieldByName(QStringLiteral("Num"))->asFloat(), 9.0);
        // Num 9 at record 3 of 3 means the reopened table is ordered by Num, not by insertion, and
        // recNo counts from 1.
        QCOMPARE(e.data->PaysTable.recNo(), 3);
    }

    void importDateCopiesByPosition()
    {
        Env e;
        QTemporaryDir src, dst;
        // Both folders get an empty PaysDB built from the table definition.
        DbTable::createTable(src.path(), TableDefs::paysDB());
        DbTable::createTable(dst.path(), TableDefs::paysDB());
        {
            DbTable t;
            t.setDatabaseName(src.path());
            t.setTableName(QStringLiteral("PaysDB"));
            t.open();
            // Auto-increment values 5 and 9 in the source; the second row's key is
            // already in the destination and must be refused.
            for (int id : {5, 9}) {
                t.append();
                t.fieldByName(QStringLiteral("Num"))->setAsFloat(id);
                t.fieldByName(QStringLiteral("Date"))->setAsDate(QDate(2024, 1, id));
                t.fieldByName(QStringLiteral("GridKey"))->setAsString(QStringLiteral("K%1").arg(id));
                t.post();
            }
            // The sqlite3 command-line tool must be on PATH; it moves the Id values from 1 and 2
            // to 5 and 9 so source Ids differ from anything in the destination. The exit code is
            // ignored.
            QProcess::execute(QStringLiteral("sqlite3"), {src.filePath(QStringLiteral("PaysDB.DB")),
                QStringLiteral("UPDATE PaysDB SET Id = 5 WHERE Id = 1; UPDATE PaysDB SET Id = 9 WHERE Id = 2;")});
        }
        {
            DbTable d;
            d.setDatabaseName(dst.path());
            d.setTableName(QStringLiteral("PaysDB"));
            d.open();
            // A destination row with key K9 and no date, so the source row with key K9 collides
            // with it.
            d.append();
            d.fieldByName(QStringLiteral("Num"))->setAsFloat(100);
            d.fieldByName(QStringLiteral("GridKey"))->setAsString(QStringLiteral("K9"));
            d.post();
        }
        // ImportDate takes the two table files, source first.
        e.data->ImportDate(src.filePath(QStringLiteral("PaysDB.DB")), dst.filePath(QStringLiteral("PaysDB.DB")));
        DbTable d;
        d.setDatabaseName(dst.path());
        d.setTableName(QStringLiteral("PaysDB"));
        // Indexed by Num so the first record is the imported row, Num 5, before the existing Num
        // 100.
        d.setIndexFieldNames(QStringLiteral("Num"));
        d.open();
        // The existing row stays; the refused row is dropped.
        QCOMPARE(d.recordCount(), 2);
        QCOMPARE(d.fieldByName(QStringLiteral("Num"))->asFloat(), 5.0);
        // Id 2 follows the existing row's Id 1 rather than the source's 5.
        QCOMPARE(d.fieldByName(QStringLiteral("Id"))->asInteger(), 2); // numbered by the destination
        QCOMPARE(d.fieldByName(QStringLiteral("Date"))->asDate(), QDate(2024, 1, 5));
        QCOMPARE(d.fieldByName(QStringLiteral("GridKey"))->asString(), QStringLiteral("K5"));
    }

    void damagedTableLeadsToTheRepairOffer_data()
    {
        QTest::addColumn<bool>("truncate");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("searchOk");
        QTest::addColumn<QStringList>("texts");
        const QString notRestored = QStringLiteral("База данных НЕ ВОССТАНОВЛЕНА. Переустановите программу.");
        const QString named = QStringLiteral("PaysDB.DB не является таблицей программы или повреждён");
        // Cancel skips the search; Ok with a cancelled search ends the program; Ok with a search
        // that returns true but leaves the table damaged adds a third message.
        QTest::newRow("not a table, Cancel") << false << int(Prompt::Cancel) << false << QStringList{named, kDamaged};
        QTest::newRow("truncated, OK, search cancelled") << true << int(Prompt::Ok) << false << QStringList{named, kDamaged};
        QTest::newRow("OK, search OK, still damaged") << false << int(Prompt::Ok) << true << QStringList{named, kDamaged, notRestored};
    }
    void damagedTableLeadsToTheRepairOffer()
    {
        QFETCH(bool, truncate);
        QFETCH(int, answer);
        QFETCH(bool, searchOk);
        QFETCH(QStringList, texts);
        Env e;
        e.makeDatabase();
        const QString pays = e.folder() + QStringLiteral("PaysDB.DB");
        // 3000 rows in one transaction make the file large enough that cutting it to a third
        // leaves a damaged table rather than an empty one.
        if (truncate) {
            e.data->CreateDataBaseAndOpenAllTable();
            e.data->PaysTable.startTransaction();
            for (int i = 0; i < 3000; ++i)
                e.addOrder(i, QDate(2024, 1, 1));
            e.data->PaysTable.commit();
            e.data->CloseAllTable();
            QFile f(pays);
            QVERIFY(f.resize(f.size() / 3));
        } else {
            QFile f(pays);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The file's content is replaced with plain text, so it is no SQLite database at all.
            f.write("это не таблица");
        }
        e.fresh();
        e.prompts.answer(Prompt::Ok); // the damaged file named, in a message of its own
        // The first queued answer dismisses the message naming the file, this one answers the
        // repair offer.
        e.prompts.answer(answer);
        bool searched = false;
        e.data->showSearchWindow = [&] { searched = true; return searchOk; };
        e.data->CreateDataBaseAndOpenAllTable();
        QStringList shown = e.prompts.texts();
        // The first message is matched by containment, then replaced with the bare text so the
        // whole list can be compared at once.
        QVERIFY2(shown.value(0).contains(texts.first()), qPrintable(shown.value(0)));
        shown[0] = texts.first();
        QCOMPARE(shown, texts);
        // The repair offer is the second prompt and carries this caption.
        QCOMPARE(e.prompts.shown().at(1).caption, QStringLiteral("Ошибка..."));
        QCOMPARE(searched, answer == Prompt::Ok);
        QCOMPARE(Prompt::terminateRequested(), answer == Prompt::Ok && !searchOk);
        QVERIFY(!e.data->PaysTable.active());
        Prompt::clearTerminate();
    }

    void backupWhileAnotherCopyWrites()
    {
        Env e;
        e.makeDatabase();
        e.data->CreateDataBaseAndOpenAllTable();
        e.data->CloseAllTable();
        QProcess peer;
        // Arguments: database folder, user, command, table, and row count; the peer keeps writing
        // up to 400 rows.
        peer.start(peerPath(), {e.folder(), QStringLiteral("User2"), QStringLiteral("write-many"), QStringLiteral("PaysDB"), QStringLiteral("400")});
        // Some output from the peer shows it is running before the copies start.
        QVERIFY(peer.waitForReadyRead(10000));
        // Copies taken while the other copy keeps writing are whole tables every time.
        for (int i = 0; i < 5; ++i) {
            const QString backup = e.folder() + QStringLiteral("copy%1/").arg(i);
            // Each copy goes into copyN/ inside the database folder itself.
            FolderCopy::copyPlainFiles(e.folder(), backup);
            sqlite3 *db = nullptr;
            QCOMPARE(sqlite3_open_v2((backup + QStringLiteral("PaysDB.DB")).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            QCOMPARE(QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0))), QByteArray("ok"));
            sqlite3_finalize(st);
            sqlite3_close(db);
            DbTable copy;
            copy.setDatabaseName(backup);
            copy.setTableName(QStringLiteral("PaysDB"));
            copy.open();
            // A copy may hold any number of the peer's rows up to the 400 it writes.
            QVERIFY(copy.recordCount() <= 400);
        }
        // The peer must end on its own with code 0, showing the copies did not disturb its writes.
        QVERIFY(peer.waitForFinished(60000));
        QCOMPARE(peer.exitCode(), 0);
    }

    void newEmptyDatabaseMessages()
    {
        Env e;
        // An empty setting: nothing is touched.
        RegWriteString(QStringLiteral("DataBasePath"), QStringLiteral("  "));
        // A setting of blanks counts as empty: the call returns false with an install-error
        // message.
        QVERIFY(!DbMaintenance::CreateNewEmptyDb(*e.data));
        QCOMPARE(e.prompts.shown().last().caption, QStringLiteral("Ошибка установки"));
        QCOMPARE(e.prompts.shown().last().text, QStringLiteral("Выполните переустановку программы"));
        // A setting without a separator works in the setting plus a backslash.
        RegWriteString(QStringLiteral("DataBasePath"), e.dir.path());
        QVERIFY(DbMaintenance::CreateNewEmptyDb(*e.data));
        QVERIFY(QFileInfo::exists(e.folder() + QStringLiteral("PaysDB.DB")));
    }

    // kill -9 at every step of the work that replaces or copies the
    // database, then a normal start: it finds the old database or the new
    // one, whole, and every backup that bears a backup's name is complete.
    void killedAtEveryStep_data()
    {
        QTest::addColumn<QString>("work");
        QTest::newRow("update asked by UpdateFlag") << "update-flag";
        QTest::newRow("automatic backup") << "backup";
        QTest::newRow("new database at the first run") << "first-run";
        QTest::newRow("database rebuilt from a copy") << "restore";
    }
    void killedAtEveryStep()
    {
        QFETCH(QString, work);
        // Holds 3 orders and 1 payer, so a restored database is told apart from the old one's 5
        // and 2.
        QTemporaryDir source; // the copy a restore reads: 3 orders, 1 payer
        FolderCopy::copyPlainFiles(QDir(qEnvironmentVariable("KV_BIN_DIR")).filePath(QStringLiteral("EmptyDB")), source.path());
        fill(source.path(), 3, 1);
        // Except for the first run, the folder starts as the template with 5 orders and 2 payers;
        // the two settings select the work the opening will do.
        const auto prepare = [&](Env &e) {
            if (work != QLatin1String("first-run")) {
                e.makeDatabase();
                fill(e.folder(), 5, 2);
            }
            RegWriteString(QStringLiteral("UpdateFlag"), work == QLatin1String("update-flag") ? QStringLiteral("1") : QStringLiteral("0"));
            RegWriteInteger(QStringLiteral("BCopyCnt"), work == QLatin1String("backup") ? 6 : 0);
        };
        // Arguments: settings folder, user, then "update - source/" for a restore or "open -",
        // then an optional step name and its occurrence number.
        const auto args = [&](Env &e, const QStringList &stop) {
            QStringList a{e.settings.folder(), QStringLiteral("User1")};
            if (work == QLatin1String("restore"))
                a << QStringLiteral("update") << QStringLiteral("-") << source.path() + QLatin1Char('/');
            else
                a << QStringLiteral("open") << QStringLiteral("-");
            return a + stop;
        };
        QStringList steps;
        {
            Env e;
            prepare(e);
            // An unstopped run lists every step the work passes, repeats included.
            steps = stepsOf(args(e, {}));
        }
        // More than five steps show the peer really went through the work.
        QVERIFY2(steps.size() > 5, qPrintable(steps.join(QLatin1Char(','))));
        QHash<QString, int> seen;
        for (const QString &step : std::as_const(steps)) {
            // seen counts repeats, so steps a, a, b give stops "a 1", "a 2" and "b 1", and each
            // occurrence is killed once.
            const QString at = QStringLiteral("%1 #%2").arg(step).arg(++seen[step]);
            // Each kill runs in a new Env, so its folder and settings start from scratch.
            Env e;
            prepare(e);
            QProcess peer;
            peer.start(peerPath(), args(e, {step, QString::number(seen[step])}));
            QVERIFY(peer.waitForFinished(60000));
            // CrashExit shows the peer died at the step; a normal exit means the stop was never
            // reached.
            QVERIFY2(peer.exitStatus() == QProcess::CrashExit, qPrintable(QStringLiteral("not stopped at ") + at));

            e.fresh();
            // A KvError from the normal start fails the row with the step it was killed at.
            try {
                e.data->CreateDataBaseAndOpenAllTable();
            } catch (const KvError &err) {
                QFAIL(qPrintable(at + QStringLiteral(": ") + err.message()));
            }
            QVERIFY2(e.data->PaysTable.active() && e.data->PayerTable.active() && e.data->BankTable.active(),
                     qPrintable(at + QStringLiteral(": ") + e.prompts.texts().join(QLatin1Char('|'))));
            QVERIFY2(!e.prompts.texts().contains(kDamaged), qPrintable(at));
            const int orders = e.data->PaysTable.recordCount(), payers = e.data->PayerTable.recordCount();
            // A restore leaves either the old database or the new one, never a mix; the first run
            // leaves an empty database; other work leaves the data as it was.
            if (work == QLatin1String("restore"))
                QVERIFY2((orders == 5 && payers == 2) || (orders == 3 && payers == 1), qPrintable(at));
            else if (work == QLatin1String("first-run"))
                QVERIFY2(orders == 0 && payers == 0, qPrintable(at));
            else
                QVERIFY2(orders == 5 && payers == 2, qPrintable(at));
            // After recovery the update request is cleared whatever the work was.
            QCOMPARE(RegReadString(QStringLiteral("UpdateFlag"), QString()), QStringLiteral("0"));
            for (const QString &name : e.backups()) {
                // No "~kv_" folder may survive the restart.
                QVERIFY2(!name.startsWith(QStringLiteral("~kv_")), qPrintable(at + QStringLiteral(": ") + name));
                // A finished backup must hold all 5 orders and a bank table that opens.
                if (!DbFiles::isUnfinishedBackup(name))
                    QVERIFY2(rows(e.folder() + name, QStringLiteral("PaysDB")) == 5 && rows(e.folder() + name, QStringLiteral("bank")) >= 0,
                             qPrintable(at + QStringLiteral(": backup ") + name));
            }
            if (work == QLatin1String("backup"))
                QVERIFY2(e.backups().size() >= 1 && RegReadInteger(QStringLiteral("BCopyCnt"), -1) <= 1, qPrintable(at));
        }
    }

    // Links planted by another local user under the names a backup is about
    // to take, or among the database's files, are neither written through nor read.
    void backupNeverFollowsLinks()
    {
        Env e;
        e.makeDatabase();
        QTemporaryDir outside;
        QFile secret(outside.filePath(QStringLiteral("secret.txt")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("not for the backup");
        secret.close();
        const QString name = QStringLiteral("2015_08_01_14_05_09");
        // Links to an outside folder sit on the exact backup name and on that name plus ".tmp"; a
        // third links a file into the database folder.
        QVERIFY(QFile::link(outside.path(), e.folder() + name));
        QVERIFY(QFile::link(outside.path(), e.folder() + name + QStringLiteral(".tmp")));
        QVERIFY(QFile::link(secret.fileName(), e.folder() + QStringLiteral("secret.txt")));
        Clock::setNow(QDateTime(QDate(2015, 8, 1), QTime(14, 5, 9)));
        // Counter 6 with the clock above makes a backup due under the linked name.
        RegWriteInteger(QStringLiteral("BCopyCnt"), 6);
        e.fresh();
        e.data->CreateDataBaseAndOpenAllTable();
        // Nothing was written into the outside folder.
        QCOMPARE(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{QStringLiteral("secret.txt")});
        QVERIFY(QFileInfo(e.folder() + name).isSymLink());
        // The backup was made as a real folder under the next free name, with "_2" added.
        const QDir made(e.folder() + name + QStringLiteral("_2"));
        QVERIFY2(made.exists() && !QFileInfo(made.path()).isSymLink(), qPrintable(e.backups().join(QLatin1Char(','))));
        QVERIFY(made.exists(QStringLiteral("PaysDB.DB")));
        // The linked file was not copied into the backup.
        QVERIFY(!made.exists(QStringLiteral("secret.txt")));
    }

    // While another copy has the tables open, nothing replaces their files:
    // the user is told who uses them, and the update waits for a later start.
    void maintenanceWaitsForOtherUsers()
    {
        Env e;
        e.makeDatabase();
        fill(e.folder(), 3, 1);
        QProcess peer;
        // The peer holds PaysDB open for 4000 ms; startPeer returns false if it does not get
        // going.
        QVERIFY(startPeer(peer, {e.folder(), QStringLiteral("User2"), QStringLiteral("hold"), QStringLiteral("PaysDB"), QStringLiteral("4000")}));
        // Taken before and compared after, to show no database file changed while the peer held
        // the tables.
        const QByteArray before = DbFiles::stamp(e.folder());
        RegWriteString(QStringLiteral("UpdateFlag"), QStringLiteral("1"));
        e.data->CreateDataBaseAndOpenAllTable();
        // Message prefix naming the other user and this machine's host name.
        const QString inUse = QStringLiteral("Базу данных используют: User2 (%1).").arg(QSysInfo::machineHostName());
        QCOMPARE(e.prompts.texts().size(), 1);
        QVERIFY2(e.prompts.texts().first().startsWith(inUse), qPrintable(e.prompts.texts().first()));
        // The request stays set so the update runs at a later start.
        QCOMPARE(RegReadString(QStringLiteral("UpdateFlag"), QString()), QStringLiteral("1"));
        QCOMPARE(e.data->PaysTable.recordCount(), 3);
        QVERIFY(e.backups().isEmpty());
        QVERIFY(!DbMaintenance::CreateNewEmptyDb(*e.data));
        QVERIFY(!DbMaintenance::UpdateDataBase(*e.data, e.folder()));
        // Each refused call adds one message, three in all with the opening's.
        QCOMPARE(e.prompts.texts().size(), 3);
        QVERIFY(e.prompts.texts().at(2).startsWith(inUse));
        QCOMPARE(DbFiles::stamp(e.folder()), before);
        // Once the peer ends, its hold is released.
        QVERIFY(peer.waitForFinished(10000));
        QCOMPARE(peer.exitCode(), 0);
        // Alone again: the update runs.
        e.fresh();
        e.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(RegReadString(QStringLiteral("UpdateFlag"), QString()), QStringLiteral("0"));
        QCOMPARE(e.data->PaysTable.recordCount(), 3);
        // The update runs and leaves exactly one backup.
        QCOMPARE(e.backups().size(), 1);
    }

    // Another copy in the middle of a commit while the tables open: the user
    // learns who holds the table; no repair is offered for a good database.
    void busyTableAtOpeningIsNoDamage()
    {
        Env e;
        e.makeDatabase();
        e.data->CreateDataBaseAndOpenAllTable();
        e.data->CloseAllTable();
        // 300 ms is far shorter than the peer's 3000 ms lock, so the opening gives up while the
        // lock is held; init() restores 5000 for the next case.
        DbSession::instance().setBusyTimeout(300);
        QProcess peer;
        QVERIFY(startPeer(peer, {e.folder(), QStringLiteral("User2"), QStringLiteral("lock-hold"), QStringLiteral("PaysDB"), QStringLiteral("3000")}));
        bool searched = false;
        e.data->showSearchWindow = [&] { searched = true; return true; };
        // Opens the tables without the start-up checks that CreateDataBaseAndOpenAllTable runs
        // first.
        e.data->OpenAllTable();
        QCOMPARE(e.prompts.texts().size(), 1);
        QVERIFY2(e.prompts.texts().first().contains(QStringLiteral("занята пользователем User2")), qPrintable(e.prompts.texts().first()));
        QVERIFY(!searched);
        QVERIFY(!Prompt::terminateRequested());
        QVERIFY(!e.data->PaysTable.active());
        QVERIFY(peer.waitForFinished(10000));
        // The same module opens once the lock is gone.
        e.data->OpenAllTable();
        QVERIFY(e.data->PaysTable.active());
    }

    // Settings the opening needs, stored with the wrong type: each takes its
    // default, is written back, and the user hears of them once.
    void garbageSettingsAreRepaired()
    {
        Env e;
        e.makeDatabase();
        // Text where an integer is expected, and below, numbers where strings are expected.
        RegStore::writeRawText(QStringLiteral("BCopyCnt"), QStringLiteral("abc"));
        RegStore::writeRawText(QStringLiteral("PayTableViewMode"), QStringLiteral("два"));
        RegWriteFloat(QStringLiteral("UpdateFlag"), 1.0);
        RegWriteFloat(QStringLiteral("UserName"), 2.0);
        e.data->CreateDataBaseAndOpenAllTable();
        QVERIFY(e.data->PaysTable.active());
        // One message lists every repaired setting by name.
        QCOMPARE(e.prompts.texts().size(), 1);
        for (const char *name : {"BCopyCnt", "PayTableViewMode", "UpdateFlag", "UserName"})
            QVERIFY2(e.prompts.texts().first().contains(QLatin1String(name)), name);
        // DataBasePath holds a good value, so it is left out of the message.
        QVERIFY(!e.prompts.texts().first().contains(QStringLiteral("DataBasePath")));
        // The counter reads 1 after this opening.
        QCOMPARE(RegReadInteger(QStringLiteral("BCopyCnt"), -1), 1);
        QCOMPARE(RegReadInteger(QStringLiteral("PayTableViewMode"), -1), 0);
        QCOMPARE(RegReadString(QStringLiteral("UpdateFlag"), QString()), QStringLiteral("0"));
        QCOMPARE(RegReadString(QStringLiteral("UserName"), QString()), QStringLiteral("User1"));
        // The helpers of other callers still refuse a wrong type.
        RegStore::writeRawText(QStringLiteral("BCopyCnt"), QStringLiteral("abc"));
        // Settings::readInteger still throws KvError on a value of the wrong type.
        QVERIFY_THROWS_EXCEPTION(KvError, Settings::readInteger(Settings::BCopyCnt));
        e.fresh();
        e.data->CreateDataBaseAndOpenAllTable();
        // Writing the bad counter again brings one more message at the next opening.
        QCOMPARE(e.prompts.texts().size(), 2);
        e.fresh();
        e.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(e.prompts.texts().size(), 2); // told once
    }

    // A database folder set in the settings that is not there (a network
    // share not connected) is no first run.
    void missingDatabaseFolder_data()
    {
        // Answers are queued in order: Yes creates the folder, No opens the settings window,
        // Cancel quits.
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("dialogOk");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("opened");
        QTest::newRow("quit") << QList<int>{Prompt::Cancel} << false << false << false;
        // Yes makes the folder, then the first-run question follows and its Cancel builds the
        // database.
        QTest::newRow("create it: the first-run question follows") << QList<int>{Prompt::Yes, Prompt::Cancel} << false << true << true;
        QTest::newRow("settings, cancelled, then quit") << QList<int>{Prompt::No, Prompt::Cancel} << false << false << false;
        QTest::newRow("settings, another folder") << QList<int>{Prompt::No} << true << false << false;
    }
    void missingDatabaseFolder()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, dialogOk);
        QFETCH(bool, created);
        QFETCH(bool, opened);
        Env e;
        const QString missing = e.folder() + QStringLiteral("share/db/");
        RegWriteString(QStringLiteral("DataBasePath"), missing);
        for (int a : answers)
            e.prompts.answer(a);
        int dialogs = 0;
        // Counts settings windows; dialogOk is what each returns.
        e.data->showSettingsWindow = [&] { ++dialogs; return dialogOk; };
        e.data->CreateDataBaseAndOpenAllTable();
        // The missing folder is shown with native separators.
        QVERIFY(e.prompts.texts().first().startsWith(QStringLiteral("Папка базы данных %1 не найдена.").arg(QDir::toNativeSeparators(missing))));
        QCOMPARE(e.prompts.shown().first().buttons, int(Prompt::Yes | Prompt::No | Prompt::Cancel));
        // One settings window is opened per No answer.
        QCOMPARE(dialogs, int(answers.count(Prompt::No)));
        QCOMPARE(QFileInfo(missing).isDir(), created);
        QCOMPARE(e.prompts.texts().contains(kFirstRun), created);
        QCOMPARE(e.data->PaysTable.active(), opened);
        // Termination follows only when the last answer is Cancel and no folder was made.
        QCOMPARE(Prompt::terminateRequested(), answers.last() == Prompt::Cancel && !created);
        Prompt::clearTerminate();
    }

    void defaultDatabaseFolderIsMadeSilently()
    {
        Env e;
        // With no stored path the module falls back to a DATABASE folder under the current folder.
        RegStore::remove(QStringLiteral("DataBasePath"));
        const QString was = QDir::currentPath();
        QDir::setCurrent(e.dir.path()); // the program's folder
        e.data->CreateDataBaseAndOpenAllTable();
        // Restored before the checks so a failing check does not leave the process in the
        // temporary folder.
        QDir::setCurrent(was);
        // The folder is made without a prompt of its own; only the first-run question is asked.
        QCOMPARE(e.prompts.texts(), QStringList{kFirstRun});
        QVERIFY(QFileInfo::exists(e.folder() + QStringLiteral("DATABASE/PaysDB.DB")));
        QVERIFY(e.data->PaysTable.active());
    }

    // A full disk stops a backup or an update with a message in words; no
    // half copy bears a backup's name and the database stays as it was.
    void fullDiskDuringBackupAndUpdate()
    {
        // A small mounted file system; the case is skipped with TmpMount's reason when it cannot
        // be made.
        TmpMount disk(QStringLiteral("1m"));
        if (!disk.ok())
            QSKIP(qPrintable(TmpMount::why()));
        Env e;
        RegWriteString(QStringLiteral("DataBasePath"), disk.path());
        FolderCopy::copyPlainFiles(QDir(qEnvironmentVariable("KV_BIN_DIR")).filePath(QStringLiteral("EmptyDB")), disk.path());
        fill(disk.path(), 200, 2);
        // Takes up space on the mount so neither a backup nor an update can finish.
        disk.fill(24 * 1024);
        // The backup request runs first, then the update request, each from a new module.
        for (const char *request : {"backup", "update"}) {
            const bool update = QLatin1String(request) == QLatin1String("update");
            RegWriteInteger(QStringLiteral("BCopyCnt"), update ? 0 : 6);
            RegWriteString(QStringLiteral("UpdateFlag"), update ? QStringLiteral("1") : QStringLiteral("0"));
            e.fresh();
            try {
                e.data->CreateDataBaseAndOpenAllTable();
                // Reached only if the opening did not throw.
                QFAIL(request);
            } catch (const DbError &err) {
                QCOMPARE(err.kind(), DbError::DiskFull);
                QVERIFY2(err.message().contains(QStringLiteral("нет места")), qPrintable(err.message()));
            }
            // No folder remains, so no partial copy is left under a backup's name.
            QCOMPARE(QDir(disk.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
            QCOMPARE(rows(disk.path(), QStringLiteral("PaysDB")), 200);
        }
        // The failed update leaves its request standing.
        QCOMPARE(RegReadString(QStringLiteral("UpdateFlag"), QString()), QStringLiteral("1"));
        // Frees the space, so the next start carries out the update and clears the request.
        disk.unfill();
        e.fresh();
        e.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(RegReadString(QStringLiteral("UpdateFlag"), QString()), QStringLiteral("0"));
        QCOMPARE(e.data->PaysTable.recordCount(), 200);
        e.data->CloseAllTable();
    }

    // Keys of copies started in the same millisecond differ.
    void keysDoNotDependOnTheStartMoment()
    {
        // The clock is fixed to the millisecond, so a seed drawn from it alone would repeat.
        Clock::setNow(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10)));
        TableDefs::seedRandom();
        const QString first = TableDefs::newGridKey();
        TableDefs::seedRandom();
        QVERIFY(TableDefs::newGridKey() != first);
    }

    void sameNumberOfAPayerInAYear()
    {
        Env e;
        e.makeDatabase();
        // Orders 1, 2 and 3 of payer P1, dated the 1st to the 3rd of May 2024.
        fill(e.folder(), 3, 1); // numbers 1..3 of P1 in May 2024
        e.data->CreateDataBaseAndOpenAllTable();
        DbTable &t = e.data->PaysTable;
        // Arguments: number, payer, date, and an Id to leave out, 0 for none; the result is the
        // date of an order of that payer with that number in the same year, or an invalid date.
        QCOMPARE(e.data->sameNumberOrder(2, QStringLiteral("P1"), QDate(2024, 12, 1), 0), QDate(2024, 5, 2));
        QVERIFY(!e.data->sameNumberOrder(2, QStringLiteral("P1"), QDate(2025, 1, 1), 0).isValid());
        QVERIFY(!e.data->sameNumberOrder(2, QStringLiteral("P2"), QDate(2024, 1, 1), 0).isValid());
        QVERIFY(!e.data->sameNumberOrder(4, QStringLiteral("P1"), QDate(2024, 1, 1), 0).isValid());
        // The order itself does not count, and the view filter hides nothing from the check.
        QVERIFY(t.locate(QStringLiteral("Num"), 2));
        // Passing the current order's Id leaves that order out of the search.
        QVERIFY(!e.data->sameNumberOrder(2, QStringLiteral("P1"), QDate(2024, 5, 2), t.currentId()).isValid());
        Clock::setNow(QDateTime(QDate(2026, 1, 1), QTime(10, 0)));
        // The module's own handler, left in place here, sets the month view; in 2026 it hides
        // every row.
        e.data->viewCommand(2);
        QCOMPARE(t.recordCount(), 0);
        // The search still finds order 3 although the view shows no rows.
        QVERIFY(e.data->sameNumberOrder(3, QStringLiteral("P1"), QDate(2024, 1, 1), 0).isValid());
    }
};

// A test main with a non-GUI application object; the moc include is needed because TestDatabase is
// declared with Q_OBJECT in this .cpp.
QTEST_GUILESS_MAIN(TestDatabase)
#include "tst_database.moc"
