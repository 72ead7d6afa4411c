// kv_peer <folder> <user> <command> <table> [args]: acts as another copy of
// the program on a database folder, so that tests can meet a real second
// process. Prints "ready" once it holds what it was asked to hold.
//
// Commands on the data module take the settings folder as <folder> (its
// DataBasePath names the database) and "-" as <table>:
//   open [step [n]]       the open sequence; with a step, the process kills
//                         itself (SIGKILL) the n-th time (default 1) the work
//                         reaches that step; without, it prints every step
//   create [step [n]]     a new empty database (the same with steps)
//   update <source> [step [n]]  the database rebuilt from a source folder
//   numbers <count>       takes that many order numbers, printing each
//   read <setting>        prints the setting as text ("error" when unreadable)
#include "DataUnit.h"
#include "DbFiles.h"
#include "DbMaintenance.h"
#include "DbSession.h"
#include "DbTable.h"
#include "KvError.h"
#include "PayNumber.h"
#include "RegWorksUnit.h"
#include "Settings.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <csignal>
#include <sqlite3.h>
#include <unistd.h>

namespace {

void say(const QString &line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

// Kills this process at the n-th time a step is reached, as kill -9 would.
void stopAt(const QString &step, int n)
{
    auto count = std::make_shared<int>(0);
    DbFiles::setStepHook([step, n, count](const QString &reached) {
        if (step.isEmpty()) {
            say(QStringLiteral("step ") + reached);
            return;
        }
        if (reached == step && ++*count == n)
            ::kill(::getpid(), SIGKILL);
    });
}

int dataModule(const QStringList &a)
{
    RegStore::redirectTo(a[1]);
    const QString command = a[3];
    const int stepArg = command == QLatin1String("update") ? 6 : 5;
    stopAt(a.value(stepArg), a.value(stepArg + 1, QStringLiteral("1")).toInt());
    TDataBase1 data;
    DbMaintenance::install(data);
    if (command == QLatin1String("open"))
        data.CreateDataBaseAndOpenAllTable();
    else if (command == QLatin1String("create"))
        return DbMaintenance::CreateNewEmptyDb(data) ? 0 : 1;
    else if (command == QLatin1String("update"))
        return DbMaintenance::UpdateDataBase(data, a.value(5)) ? 0 : 1;
    return data.PaysTable.active() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 5)
        return 2;
    DbSession::instance().setUserName(a[2]);
    const QString command = a[3];
    try {
        if (command == QLatin1String("open") || command == QLatin1String("create") || command == QLatin1String("update"))
            return dataModule(a);
        if (command == QLatin1String("numbers")) { // one user's copy taking order numbers
            RegStore::redirectTo(a[1]);
            PayNumberCounter counter;
            int inEffect = Settings::readInteger(Settings::EditPayNextNumber);
            counter.seen(inEffect);
            for (int i = 0, n = a.value(5).toInt(); i < n; ++i) {
                inEffect = counter.take(inEffect);
                say(QString::number(inEffect));
            }
            return 0;
        }
        if (command == QLatin1String("read")) {
            RegStore::redirectTo(a[1]);
            try {
                say(RegReadString(a.value(5), QStringLiteral("(missing)")));
            } catch (const KvError &) {
                say(QStringLiteral("error"));
            }
            return 0;
        }
    } catch (const KvError &e) {
        std::fprintf(stdout, "error %s\n", e.what());
        return 1;
    }

    DbSession::instance().setNetFileDir(a[1]);
    DbTable t;
    t.setDatabaseName(a[1]);
    t.setTableName(a[4]);
    try {
        if (command == QLatin1String("hold")) { // open and keep it open
            t.open();
            std::puts("ready");
            std::fflush(stdout);
            QThread::msleep(a.value(5).toULong());
        } else if (command == QLatin1String("write-hold")) { // hold the write lock
            t.open();
            t.startTransaction();
            t.append();
            t.fields(0)->setValue(t.fields(0)->dataType() == FieldType::String ? QVariant(QStringLiteral("peer")) : QVariant(1));
            if (DbField *key = t.findField(QStringLiteral("GridKey")))
                key->setAsString(TableDefs::newGridKey());
            t.post();
            std::puts("ready");
            std::fflush(stdout);
            QThread::msleep(a.value(5).toULong());
            t.commit();
        } else if (command == QLatin1String("lock-hold")) {
            // A row written, then the file locked as a writer does while it
            // commits: nobody can even read it meanwhile.
            t.open();
            t.append();
            t.fields(0)->setValue(t.fields(0)->dataType() == FieldType::String ? QVariant(QStringLiteral("peer")) : QVariant(1));
            if (DbField *key = t.findField(QStringLiteral("GridKey")))
                key->setAsString(TableDefs::newGridKey());
            t.post();
            sqlite3 *db = nullptr;
            sqlite3_open_v2(t.filePath().toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
                return 3;
            std::puts("ready");
            std::fflush(stdout);
            QThread::msleep(a.value(5).toULong());
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        } else if (command == QLatin1String("write-many")) { // many small writes, one after another
            t.open();
            std::puts("ready");
            std::fflush(stdout);
            const int n = a.value(5).toInt();
            for (int i = 0; i < n; ++i) {
                t.append();
                t.fields(0)->setValue(100000 + i);
                t.fieldByName(QStringLiteral("Dest"))->setAsString(QString(200, QChar(0x0416)));
                t.fieldByName(QStringLiteral("GridKey"))->setAsString(QStringLiteral("peer%1").arg(i));
                t.post();
            }
        } else if (command == QLatin1String("join-hold")) {
            // <joined table> <field> <from> <to> <ms>: in one transaction the
            // joined table's first row gets <to> in its first field and every
            // row of <table> holding <from> in <field> gets <to>; holds it
            // uncommitted for <ms>, then commits.
            DbTable joined;
            joined.setDatabaseName(a[1]);
            joined.setTableName(a.value(5));
            t.open();
            joined.open();
            t.startTransaction({&joined});
            joined.first();
            joined.edit();
            joined.fields(0)->setAsString(a.value(8));
            joined.post();
            t.replaceValue(a.value(6), a.value(7), a.value(8));
            std::puts("ready");
            std::fflush(stdout);
            QThread::msleep(a.value(9).toULong());
            t.commit();
            std::puts("committed");
            joined.close();
        } else if (command == QLatin1String("read-hold")) { // a reader that keeps the file from being written
            t.open();
            t.close();
            sqlite3 *db = nullptr;
            sqlite3_open_v2(t.filePath().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_exec(db, "BEGIN; SELECT count(*) FROM kv_table;", nullptr, nullptr, nullptr);
            std::puts("ready");
            std::fflush(stdout);
            QThread::msleep(a.value(5).toULong());
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        } else if (command == QLatin1String("edit-wait")) {
            // <field> <value> <other field> <other value>: edits the row
            // holding <value> in <field>, sets the other field, and posts
            // when a line arrives on the standard input.
            t.open();
            if (!t.locate(a.value(5), a.value(6)))
                throw KvError(QStringLiteral("no row"));
            t.edit();
            t.fieldByName(a.value(7))->setAsString(a.value(8));
            std::puts("ready");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 3;
            t.post();
            std::puts("posted");
        } else if (command == QLatin1String("set")) { // set a field of the first row
            t.open();
            t.first();
            t.edit();
            t.fieldByName(a.value(5))->setAsString(a.value(6));
            t.post();
            std::puts("ready");
        }
        t.close();
    } catch (const KvError &e) {
        std::fprintf(stdout, "error %s\n", e.what());
        return 1;
    }
    return 0;
}
