/*
 * Exercises the table engine end to end: tables are created in temporary folders and opened
 * through DbTable cursors, then checked for field conversion, index order, search, filtering, key
 * rules, multi-user conflicts, lock-file entries, joint transactions over two files, and error
 * kinds and texts. The Fixture and Joint helpers build the tables each test starts from, while sql
 * runs raw statements on a file through the SQLite library to produce content the engine itself
 * does not write. Several tests start a second process with startPeer or peerPath, passing the
 * folder, a user name, a mode word, a table and further arguments, so that locks and writes come
 * from another connection. init runs before each test and resets the session's user name and busy
 * timeout, which some tests change.
 */
#include "DbError.h"
#include "DbSession.h"
#include "DbTable.h"
#include "Mounts.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QtTest>
#include <sqlite3.h>

namespace {

// Six fields in a fixed order, which appendRecord fills by position: Name is 10 characters long
// and the primary key, Num carries the two-decimal display format, and Id, at index 5, is the
// auto-increment field. The non-unique ByNum index lets cursors order by Num.
TableDef peopleDef()
{
    TableDef d;
    d.name = QStringLiteral("People");
    d.fields = {{QStringLiteral("Name"), FieldType::String, 10, true, {}, {}},
                {QStringLiteral("Num"), FieldType::Float, 0, false, QStringLiteral("#0.00"), {}},
                {QStringLiteral("Born"), FieldType::Date, 0, false, {}, {}},
                {QStringLiteral("Ok"), FieldType::Boolean, 0, false, {}, {}},
                {QStringLiteral("Note"), FieldType::Memo, 0, false, {}, {}},
                {QStringLiteral("Id"), FieldType::AutoInc, 0, false, {}, {}}};
    // The primary key on Name is what makes a second "A" fail with a key violation.
    d.primaryKey = {QStringLiteral("Name")};
    d.indexes = {{QStringLiteral("ByNum"), {QStringLiteral("Num")}, false, false}};
    return d;
}

// A second table naming people by text, as orders name their payers.
TableDef ordersDef()
{
    TableDef d;
    d.name = QStringLiteral("Orders");
    d.fields = {{QStringLiteral("Who"), FieldType::String, 10, false, {}, {}},
                {QStringLiteral("Num"), FieldType::Float, 0, false, {}, {}}};
    // Orders has no primary key, so several rows may share a Who value, as three of Joint's four
    // rows do.
    d.indexes = {{QStringLiteral("ByWho"), {QStringLiteral("Who")}, false, false}};
    return d;
}

// A folder with an empty People table, and a cursor on it.
struct Fixture {
    // The QTemporaryDir is declared before the cursor, so it is built first and destroyed last,
    // after t is gone.
    QTemporaryDir dir;
    DbTable t;
    // order is the index field list the cursor sorts by; it defaults to Num and may carry DESC for
    // largest first.
    explicit Fixture(const QString &order = QStringLiteral("Num"))
    {
        DbTable::createTable(dir.path(), peopleDef());
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("People"));
        t.setIndexFieldNames(order);
        t.open();
    }
    void add(const QString &name, double num, const QDate &born = {})
    {
        // Only the first three fields are given; an invalid date becomes a null QVariant, so Born
        // stays empty.
        t.appendRecord({name, num, born.isValid() ? QVariant(born) : QVariant()});
    }
    QString names()
    {
        QStringList out;
        // The loop leaves the cursor at Eof, so callers that need a current row must move it
        // again.
        for (t.first(); !t.eof(); t.next())
            out << t.fieldByName(QStringLiteral("Name"))->asString();
        return out.join(QLatin1Char(','));
    }
};

// People A, B and orders of A (three, one hidden by the filter) and B,
// as a directory and a journal are.
struct Joint {
    // People are ordered by Name, so names() lists them alphabetically.
    Fixture f{QStringLiteral("Name")};
    DbTable orders;
    Joint()
    {
        f.add(QStringLiteral("A"), 1);
        f.add(QStringLiteral("B"), 2);
        DbTable::createTable(f.dir.path(), ordersDef());
        orders.setDatabaseName(f.dir.path());
        orders.setTableName(QStringLiteral("Orders"));
        orders.setIndexFieldNames(QStringLiteral("Num"));
        orders.open();
        int n = 0;
        // n runs 1 to 4, giving (A,1), (B,2), (A,3), (A,4); the filter below passes Num under 4,
        // so three rows show and (A,4) is hidden.
        for (const char *who : {"A", "B", "A", "A"})
            orders.appendRecord({QString::fromLatin1(who), ++n});
        // The filter is installed before it is switched on, which is when a callback gets applied.
        orders.setOnFilterRecord([](DbTable &t) { return t.fieldByName(QStringLiteral("Num"))->asFloat() < 4; });
        orders.setFiltered(true);
    }
    // What another copy reads from the files.
    QString onDisk()
    {
        // Fresh cursors with no filter, so hidden rows appear too; Orders is read by Num, so the
        // untouched data gives "A B | A B A A".
        DbTable people, other;
        people.setDatabaseName(f.dir.path());
        people.setTableName(QStringLiteral("People"));
        people.setIndexFieldNames(QStringLiteral("Name"));
        other.setDatabaseName(f.dir.path());
        other.setTableName(QStringLiteral("Orders"));
        other.setIndexFieldNames(QStringLiteral("Num"));
        people.open();
        other.open();
        QStringList out;
        for (people.first(); !people.eof(); people.next())
            out << people.fields(0)->asString();
        // The bar separates the People names from the Orders Who values in the joined text.
        out << QStringLiteral("|");
        for (other.first(); !other.eof(); other.next())
            out << other.fields(0)->asString();
        return out.join(QLatin1Char(' '));
    }
};

// An engine message the user may see: Russian, with none of SQLite's English words.
bool inWords(const QString &message)
{
    // Any of these words, in any letter case, means the message still carries engine wording and
    // fails the check.
    static const char *english[] = {"database", "locked", "readonly", "attempt", "disk is full", "transaction", "I/O", "unable"};
    for (const char *w : english)
        if (message.contains(QLatin1String(w), Qt::CaseInsensitive))
            return false;
    // At least four Cyrillic letters in a row must appear, so Latin text, digits or a user name
    // alone fail.
    return message.contains(QRegularExpression(QStringLiteral("[а-яА-Я]{4,}")));
}

// Runs raw SQL on a file, as a damaged or hand-made table would hold it.
void sql(const QString &path, const char *statements)
{
    // Opens an existing file read-write; without SQLITE_OPEN_CREATE a missing path fails instead
    // of creating an empty database.
    sqlite3 *db = nullptr;
    // On failure QCOMPARE records it and returns from sql only, not from the calling test.
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    char *err = nullptr;
    // sqlite3_exec runs each statement in the string in turn and stops at the first error, setting
    // err to its message.
    const int rc = sqlite3_exec(db, statements, nullptr, nullptr, &err);
    const QString message = err ? QString::fromUtf8(err) : QString();
    // The message is copied before sqlite3_free releases it; sqlite3_free accepts the null pointer
    // left when there was no error.
    sqlite3_free(err);
    sqlite3_close(db);
    // The connection is closed before the check, so a failed statement does not leave the file
    // open.
    QVERIFY2(rc == SQLITE_OK, qPrintable(message));
}

} // namespace

// QTest runs each private slot as a test case; a slot ending in _data supplies rows for the slot
// of the same name.
class TestEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // This name is what other processes read from the lock entries; a refused peer's output is
        // expected to contain User1.
        DbSession::instance().setUserName(QStringLiteral("User1"));
        // A blocked write or open waits 300 ms before failing with Busy, so tests that expect Busy
        // look for a wait of at least 250 ms.
        DbSession::instance().setBusyTimeout(300);
    }

    void postsAndReadsEveryType()
    {
        Fixture f;
        f.t.append();
        f.t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("Иванов Пётр Сергеевич")); // cut to 10
        // The text uses a comma as the decimal separator and reads back as 1180.5.
        f.t.fieldByName(QStringLiteral("Num"))->setAsString(QStringLiteral("1180,5"));
        f.t.fieldByName(QStringLiteral("Born"))->setAsDate(QDate(2000, 12, 12));
        f.t.fieldByName(QStringLiteral("Ok"))->setAsBoolean(true);
        f.t.fieldByName(QStringLiteral("Note"))->setAsString(QString(300, QLatin1Char('x')));
        f.t.post();
        // Closing and reopening makes the checks below read what the file holds.
        f.t.close();
        f.t.open();
        QCOMPARE(f.t.recordCount(), 1);
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("Иванов Пёт"));
        QCOMPARE(f.t.fieldByName(QStringLiteral("Num"))->asFloat(), 1180.5);
        // The "#0.00" format gives two decimals, shown with a comma, so 1180.5 displays as
        // 1180,50.
        QCOMPARE(f.t.fieldByName(QStringLiteral("Num"))->displayText(), QStringLiteral("1180,50"));
        // A date's asString is day.month.year with dots.
        QCOMPARE(f.t.fieldByName(QStringLiteral("Born"))->asString(), QStringLiteral("12.12.2000"));
        QVERIFY(f.t.fieldByName(QStringLiteral("Ok"))->asBoolean());
        QCOMPARE(f.t.fieldByName(QStringLiteral("Note"))->asString().size(), 300);
        QVERIFY(f.t.fields(5)->isAutoInc());
        // The first row gets Id 1 without the field being set.
        QCOMPARE(f.t.fields(5)->asInteger(), 1);
        // Null passes through, an empty text is an empty field.
        f.t.edit();
        f.t.fieldByName(QStringLiteral("Num"))->setValue(QVariant());
        f.t.fieldByName(QStringLiteral("Note"))->setAsString(QString());
        f.t.post();
        QVERIFY(f.t.fieldByName(QStringLiteral("Num"))->isNull());
        // An empty string posted to Memo reads back as null.
        QVERIFY(f.t.fieldByName(QStringLiteral("Note"))->isNull());
    }

    void refusesDuplicatesAndEmptyRequiredFields()
    {
        Fixture f;
        f.add(QStringLiteral("A"), 1);
        f.t.append();
        f.t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("A"));
        try {
            f.t.post();
            QFAIL("duplicate posted");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("Key violation."));
        }
        QCOMPARE(f.t.state(), DbTable::Insert); // the pending row stays for the caller to cancel
        f.t.cancel();
        f.t.append();
        // A row with Num but no Name is refused on post; cancel then drops it, so the count stays
        // at 1.
        f.t.fieldByName(QStringLiteral("Num"))->setAsFloat(2);
        QVERIFY_THROWS_EXCEPTION(DbError, f.t.post());
        f.t.cancel();
        QCOMPARE(f.t.recordCount(), 1);
    }

    void autoIncrementNumbersItself()
    {
        Fixture f;
        // Values given for the auto-increment field by AppendRecord are left to the engine.
        f.t.appendRecord({QStringLiteral("A"), 1, QVariant(), QVariant(), QVariant(), 5});
        f.t.appendRecord({QStringLiteral("B"), 2, QVariant(), QVariant(), QVariant(), 9});
        f.t.first();
        // Ids 1 and 2 show that the given 5 and 9 were dropped.
        QCOMPARE(f.t.fieldByName(QStringLiteral("Id"))->asInteger(), 1);
        f.t.next();
        QCOMPARE(f.t.fieldByName(QStringLiteral("Id"))->asInteger(), 2);
        f.t.edit();
        // Setting the auto-increment field throws at once, before any post.
        QVERIFY_THROWS_EXCEPTION(DbError, f.t.fieldByName(QStringLiteral("Id"))->setAsInteger(7));
        f.t.cancel();
    }

    void navigatesInIndexOrder()
    {
        Fixture f;
        // Added out of order, C 30, A 10, B 20, so the Num index lists A, B, C.
        f.add(QStringLiteral("C"), 30);
        f.add(QStringLiteral("A"), 10);
        f.add(QStringLiteral("B"), 20);
        QCOMPARE(f.names(), QStringLiteral("A,B,C"));
        QVERIFY(f.t.eof());
        f.t.first();
        QVERIFY(f.t.bof());
        QCOMPARE(f.t.recNo(), 1);
        // prior on the first row stays there, with Bof set and recNo 1.
        f.t.prior();
        QVERIFY(f.t.bof());
        QCOMPARE(f.t.recNo(), 1);
        f.t.last();
        QCOMPARE(f.t.recNo(), 3);
        f.t.setRecNo(2);
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("B"));
        // After a post the new row is current, at its place in the order.
        f.add(QStringLiteral("D"), 15);
        // D with Num 15 falls between A 10 and B 20, so its place in Num order is 2.
        QCOMPARE(f.t.recNo(), 2);
        QCOMPARE(f.t.recordCount(), 4);
        // Another order keeps the current row.
        f.t.setIndexFieldNames(QStringLiteral("Name"));
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("D"));
        // By Name the rows are A, B, C, D, so D is now fourth.
        QCOMPARE(f.t.recNo(), 4);
        QCOMPARE(f.t.indexFieldNames(), QStringLiteral("Name"));
        // Largest first; rows of equal value keep the order they were added in.
        f.add(QStringLiteral("E"), 20);
        f.t.setIndexFieldNames(QStringLiteral("Num DESC"));
        // Num DESC gives C 30, then B and E at 20 with B first because it was added first, then D
        // 15 and A 10.
        QCOMPARE(f.names(), QStringLiteral("C,B,E,D,A"));
        f.t.setIndexFieldNames(QStringLiteral("Name"));
        // Delete leaves the next row current; deleting everything leaves Eof and Bof.
        f.t.first();
        f.t.deleteRecord();
        // In Name order A, B, C, D, E, deleting A leaves B current.
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("B"));
        f.t.emptyTable();
        QCOMPARE(f.t.recordCount(), 0);
        QVERIFY(f.t.eof() && f.t.bof());
        // With no rows recNo is 0, not 1.
        QCOMPARE(f.t.recNo(), 0);
    }

    void searchesOnTheChosenIndex_data()
    {
        // order is the index fields, how picks the search call, key the value sought, found the
        // expected result and current the Name expected afterwards.
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("current");
        QTest::newRow("findKey hit") << "Name" << "key" << QVariant(QStringLiteral("Борис")) << true << "Борис";
        // "Бор" is not a whole Name, so findKey fails and the cursor stays on Яков, where the test
        // placed it.
        QTest::newRow("findKey miss keeps row") << "Name" << "key" << QVariant(QStringLiteral("Бор")) << false << "Яков";
        QTest::newRow("findKey on number") << "Num" << "key" << QVariant(20.0) << true << "Борис";
        // findNearest lands on the first row at or after the key in index order: by Name the rows
        // are Анна, Борис, Яков, so "Бор" lands on Борис.
        QTest::newRow("nearest between") << "Name" << "nearest" << QVariant(QStringLiteral("Бор")) << true << "Борис";
        QTest::newRow("nearest past end") << "Name" << "nearest" << QVariant(QStringLiteral("Юрий")) << true << "Яков";
        // By Num the values are 10, 20, 30, so 11 lands on 20, Борис.
        QTest::newRow("nearest number") << "Num" << "nearest" << QVariant(11.0) << true << "Борис";
        QTest::newRow("findKey largest first") << "Num DESC" << "key" << QVariant(20.0) << true << "Борис";
        // With Num DESC the order is 30, 20, 10, and the first row at or after 11 in that order is
        // 10, Анна.
        QTest::newRow("nearest largest first") << "Num DESC" << "nearest" << QVariant(11.0) << true << "Анна";
        QTest::newRow("locate") << "Num" << "locate" << QVariant(QStringLiteral("Анна")) << true << "Анна";
        // CaseInsensitive lets "анна" match "Анна"; PartialKey in the next row matches a Name
        // starting with "Як".
        QTest::newRow("locate case-insensitive") << "Num" << "locate-ci" << QVariant(QStringLiteral("анна")) << true << "Анна";
        QTest::newRow("locate partial") << "Num" << "locate-partial" << QVariant(QStringLiteral("Як")) << true << "Яков";
        // A failed locate also leaves Яков current.
        QTest::newRow("locate miss") << "Num" << "locate" << QVariant(QStringLiteral("Нет")) << false << "Яков";
    }
    void searchesOnTheChosenIndex()
    {
        QFETCH(QString, order);
        QFETCH(QString, how);
        QFETCH(QVariant, key);
        QFETCH(bool, found);
        QFETCH(QString, current);
        // Each data row builds its own table, sorted by the row's order.
        Fixture f(order);
        f.add(QStringLiteral("Яков"), 30);
        f.add(QStringLiteral("Анна"), 10);
        f.add(QStringLiteral("Борис"), 20);
        // Every row starts on Яков, so a miss can be told apart from a move to the first row.
        f.t.locate(QStringLiteral("Name"), QStringLiteral("Яков"));
        // result starts true because findNearest gives no result; its rows check only where the
        // cursor went.
        bool result = true;
        if (how == QLatin1String("key"))
            result = f.t.findKey({key});
        else if (how == QLatin1String("nearest"))
            f.t.findNearest({key});
        else if (how == QLatin1String("locate"))
            result = f.t.locate(QStringLiteral("Name"), key);
        else if (how == QLatin1String("locate-ci"))
            result = f.t.locate(QStringLiteral("Name"), key, DbTable::CaseInsensitive);
        else
            result = f.t.locate(QStringLiteral("Name"), key, DbTable::PartialKey);
        QCOMPARE(result, found);
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), current);
    }

    void filterIsReappliedWhenSwitchedOffAndOn()
    {
        Fixture f;
        // Ten rows N1 to N10 with Num 1 to 10.
        for (int i = 1; i <= 10; ++i)
            f.add(QStringLiteral("N%1").arg(i), i);
        int limit = 5;
        int calls = 0;
        // The callback reads limit by reference and counts its calls, so the test sees when and
        // how often it runs.
        f.t.setOnFilterRecord([&](DbTable &t) {
            ++calls;
            return t.fieldByName(QStringLiteral("Num"))->asFloat() <= limit;
        });
        f.t.setFiltered(true);
        // Switching the flag on runs the callback once per row: 10 calls for 10 rows.
        QCOMPARE(calls, 10);
        QCOMPARE(f.t.recordCount(), 5);
        f.t.last();
        // recNo counts passing rows only, so the last of the five is 5.
        QCOMPARE(f.t.recNo(), 5);
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("N5"));
        // A new callback takes effect when the flag goes off and on again.
        f.t.setOnFilterRecord([](DbTable &t) { return int(t.fieldByName(QStringLiteral("Num"))->asFloat()) % 2 == 0; });
        // Still 5: the new callback has not been applied yet.
        QCOMPARE(f.t.recordCount(), 5);
        f.t.setFiltered(false);
        // With the flag off all 10 rows count again.
        QCOMPARE(f.t.recordCount(), 10);
        f.t.setFiltered(true);
        QCOMPARE(f.names(), QStringLiteral("N2,N4,N6,N8,N10"));
        // setRecNo counts passing rows: the third even number is 6, so N6.
        f.t.setRecNo(3);
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("N6"));
        // Search sees only the rows that pass.
        QVERIFY(!f.t.locate(QStringLiteral("Name"), QStringLiteral("N3")));
        // 3 is odd and hidden, so findKey on Num fails although the row is in the file.
        QVERIFY(!f.t.findKey({3.0}));
        f.t.findNearest({3.0});
        // The nearest passing row at or after 3 is 4, N4.
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("N4"));
    }

    void dataSourceFollowsTheTable()
    {
        Fixture f;
        f.add(QStringLiteral("A"), 1);
        f.add(QStringLiteral("B"), 2);
        DbDataSource src;
        // The source watches f.t; the spies below count its three signals.
        src.setDataSet(&f.t);
        QSignalSpy record(&src, &DbDataSource::recordChanged);
        QSignalSpy state(&src, &DbDataSource::stateChanged);
        QSignalSpy field(&src, &DbDataSource::fieldChanged);
        f.t.first();
        // Moving to the first row emits at least one recordChanged; the exact count is not fixed.
        QVERIFY(record.count() >= 1);
        f.t.edit();
        f.t.fieldByName(QStringLiteral("Num"))->setAsFloat(3);
        // One field change, whose first argument is 1, the position of Num in peopleDef.
        QCOMPARE(field.count(), 1);
        QCOMPARE(field.first().first().toInt(), 1);
        f.t.cancel();
        // Two state changes: into Edit, then back on cancel.
        QCOMPARE(state.count(), 2);
        src.setEnabled(false);
        record.clear();
        f.t.next();
        // A disabled source passes on no record change.
        QCOMPARE(record.count(), 0);
        src.setEnabled(true);
        // Enabling it again emits exactly one recordChanged, for the row reached while it was off.
        QCOMPARE(record.count(), 1);
    }

    void twoConnectionsSeeEachOthersPosts()
    {
        Fixture f;
        f.add(QStringLiteral("A"), 1);
        DbTable other;
        other.setDatabaseName(f.dir.path());
        other.setTableName(QStringLiteral("People"));
        other.setIndexFieldNames(QStringLiteral("Num"));
        other.open();
        QCOMPARE(f.t.recordCount(), 1);
        // refreshIfChanged returns false when the file has not changed since this cursor last read
        // it.
        QVERIFY(!f.t.refreshIfChanged());
        other.appendRecord({QStringLiteral("B"), 2});
        QCOMPARE(f.t.recordCount(), 1); // not before the next refresh
        // After the other cursor's post it returns true and reloads, so the count becomes 2.
        QVERIFY(f.t.refreshIfChanged());
        QCOMPARE(f.t.recordCount(), 2);
        // A second call finds nothing new.
        QVERIFY(!f.t.refreshIfChanged());
        other.first();
        other.deleteRecord();
        f.t.last();
        // last() and recordCount see the other cursor's delete of A here without a refresh call.
        QCOMPARE(f.t.recordCount(), 1);
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("B"));
    }

    void concurrentEditsAreNotLost()
    {
        Fixture f;
        f.add(QStringLiteral("A"), 1);
        DbTable other;
        other.setDatabaseName(f.dir.path());
        other.setTableName(QStringLiteral("People"));
        // other sets no index fields.
        other.open();
        f.t.first();
        f.t.edit();
        f.t.fieldByName(QStringLiteral("Num"))->setAsFloat(100);
        other.first();
        other.edit();
        other.fieldByName(QStringLiteral("Num"))->setAsFloat(200);
        // other stores 200 first, so f.t's pending edit was made against a row that has since
        // changed.
        other.post();
        try {
            f.t.post();
            QFAIL("a stale edit overwrote another copy's change");
        } catch (const DbError &e) {
            // The failure is a Conflict, and its Russian text says another user changed the row.
            QCOMPARE(e.kind(), DbError::Conflict);
            QVERIFY(e.message().contains(QStringLiteral("изменена другим пользователем")));
        }
        // Our values are still pending; the other change is stored.
        QCOMPARE(f.t.state(), DbTable::Edit);
        QCOMPARE(f.t.fieldByName(QStringLiteral("Num"))->asFloat(), 100.0);
        other.refresh();
        QCOMPARE(other.fieldByName(QStringLiteral("Num"))->asFloat(), 200.0);
        // A second, deliberate post wins.
        f.t.post();
        // other now reads 100, so the retried post replaced the 200.
        other.refresh();
        QCOMPARE(other.fieldByName(QStringLiteral("Num"))->asFloat(), 100.0);
        // A row deleted by the other copy is reported as such.
        f.t.edit();
        // other still sits on the only row, so this deletes the row f.t is editing.
        other.deleteRecord();
        try {
            f.t.post();
            QFAIL("posted into a deleted row");
        } catch (const DbError &e) {
            // The message says the row was deleted.
            QVERIFY(e.message().contains(QStringLiteral("удалена")));
        }
        // Cancel drops the pending edit, as the row no longer exists.
        f.t.cancel();
    }

    void busyTableNamesItsHolder()
    {
        Fixture f;
        QProcess peer;
        // As User2 the peer holds a write on People for 1500 ms, well past the 300 ms timeout set
        // in init.
        QVERIFY(startPeer(peer, {f.dir.path(), QStringLiteral("User2"), QStringLiteral("write-hold"), QStringLiteral("People"), QStringLiteral("1500")}));
        QElapsedTimer waited;
        waited.start();
        try {
            // add posts at once, so this is the write that waits and then throws Busy.
            f.add(QStringLiteral("A"), 1);
            QFAIL("a write went through a held lock");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Busy);
            QVERIFY2(e.message().contains(QStringLiteral("User2")), qPrintable(e.message()));
        }
        QVERIFY(waited.elapsed() >= 250); // it waited before giving up
        // The failed append leaves a pending row, cancelled before the next add.
        f.t.cancel();
        QVERIFY(peer.waitForFinished(10000));
        QCOMPARE(peer.exitCode(), 0);
        // Once the other copy is done, the write goes through and its row is seen.
        f.add(QStringLiteral("A"), 1);
        // The count of 2 is our A plus the row the peer leaves behind.
        QCOMPARE(f.t.recordCount(), 2);
    }

    void exclusiveOpenIsRefusedWhileOthersHaveTheTable()
    {
        Fixture f;
        // Closed first so openExclusive is tried on a closed cursor.
        f.t.close();
        QProcess peer;
        // In hold mode the peer keeps People open as User2 for 1000 ms.
        QVERIFY(startPeer(peer, {f.dir.path(), QStringLiteral("User2"), QStringLiteral("hold"), QStringLiteral("People"), QStringLiteral("1000")}));
        try {
            f.t.openExclusive();
            QFAIL("exclusive open while another copy has the table");
        } catch (const DbError &e) {
            // An exclusive refusal is Locked rather than Busy, and names the user holding the
            // table.
            QCOMPARE(e.kind(), DbError::Locked);
            QVERIFY2(e.message().contains(QStringLiteral("User2")), qPrintable(e.message()));
        }
        // A refused exclusive open leaves the cursor closed.
        QVERIFY(!f.t.active());
        QVERIFY(peer.waitForFinished(10000));
        f.t.openExclusive();
        QVERIFY(f.t.exclusive());
        // While we hold it exclusively, the other copy cannot open it.
        QProcess second;
        // With a duration of 0 the peer only tries to open and ends; its exit code 1 and User1 in
        // its output show the refusal and who holds the table.
        second.start(peerPath(), {f.dir.path(), QStringLiteral("User2"), QStringLiteral("hold"), QStringLiteral("People"), QStringLiteral("0")});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(second.readAllStandardOutput().contains("User1"));
    }

    void peerChangesAreSeenAtRefresh()
    {
        Fixture f;
        f.add(QStringLiteral("A"), 1);
        QProcess peer;
        // In set mode the peer writes 42 into Num of People from another process.
        peer.start(peerPath(), {f.dir.path(), QStringLiteral("User2"), QStringLiteral("set"), QStringLiteral("People"), QStringLiteral("Num"), QStringLiteral("42")});
        QVERIFY(peer.waitForFinished(10000));
        QCOMPARE(peer.exitCode(), 0);
        // refresh reloads the current row, so the peer's value shows.
        f.t.refresh();
        QCOMPARE(f.t.fieldByName(QStringLiteral("Num"))->asFloat(), 42.0);
    }

    void refusesFilesThatAreNotOurTables_data()
    {
        // content is what the file holds, unless truncate asks for a cut real table or content is
        // the word "foreign".
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("truncate");
        QTest::newRow("text file") << QByteArray("Num;Date\n1;2024\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // "foreign" selects the branch below; it is not written as file content.
        QTest::newRow("foreign SQLite") << QByteArray("foreign") << false;
        QTest::newRow("truncated table") << QByteArray() << true;
    }
    void refusesFilesThatAreNotOurTables()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, truncate);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("People.DB"));
        if (truncate) {
            Fixture f;
            for (int i = 0; i < 2000; ++i)
                f.add(QStringLiteral("N%1").arg(i), i);
            f.t.close();
            QFile src(f.dir.filePath(QStringLiteral("People.DB")));
            QVERIFY(src.open(QIODevice::ReadOnly));
            const QByteArray all = src.readAll();
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            // Only the first third of the bytes is written, so the file starts like a table made
            // by the engine and breaks off.
            out.write(all.left(all.size() / 3));
        } else if (content == "foreign") {
            QTemporaryDir other;
            TableDef d = peopleDef();
            DbTable::createTable(other.path(), d);
            // The copy is a table made by createTable, placed under the People.DB name in the test
            // folder.
            QFile::copy(other.filePath(QStringLiteral("People.DB")), path);
            // Same SQLite format, without our marker.
            QProcess::execute(QStringLiteral("sqlite3"), {path, QStringLiteral("DELETE FROM kv_table")});
        } else {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(content);
        }
        DbTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("People"));
        t.setIndexFieldNames(QStringLiteral("Num"));
        try {
            // last() is inside the try too, so a fault found only when reading rows also counts.
            t.open();
            t.last();
            QFAIL("opened a file that is not a table");
        } catch (const DbError &e) {
            // Every kind of bad file is reported as NotATable and names the file.
            QCOMPARE(e.kind(), DbError::NotATable);
            QVERIFY2(e.message().contains(QStringLiteral("People.DB")), qPrintable(e.message()));
        }
        // The failed open leaves the cursor inactive.
        QVERIFY(!t.active());
    }

    void wholeFileLookAndReplaceIgnoreTheFilter()
    {
        Joint j;
        // The filter hides (A,4), so three of four rows count.
        QCOMPARE(j.orders.recordCount(), 3);
        j.orders.last();
        // at records the position, to show that the whole-file calls below do not move the cursor.
        const int at = j.orders.recNo();
        QVERIFY(j.orders.anyRowWith(QStringLiteral("Who"), QStringLiteral("A")));
        QVERIFY(!j.orders.anyRowWith(QStringLiteral("Who"), QStringLiteral("a"))); // letter case counts
        QVERIFY(!j.orders.anyRowWith(QStringLiteral("Who"), QStringLiteral("")));
        // A is in rows 1, 3 and 4, so all three change, row 4 included though filtered out.
        QCOMPARE(j.orders.replaceValue(QStringLiteral("Who"), QStringLiteral("A"), QStringLiteral("Z")), 3); // the hidden one too
        QCOMPARE(j.orders.replaceValue(QStringLiteral("Who"), QString(), QStringLiteral("Q")), 0); // empty fields are no value
        QCOMPARE(j.orders.recNo(), at);
        // The current row, (A,3), the last visible one, now reads Z through the cursor itself.
        QCOMPARE(j.orders.fields(0)->asString(), QStringLiteral("Z"));
        // People are untouched; Orders by Num read Z, B, Z, Z.
        QCOMPARE(j.onDisk(), QStringLiteral("A B | Z B Z Z"));
    }

    void replacedRowsRefuseAStaleEditOfAnotherCopy()
    {
        Joint j;
        DbTable other;
        other.setDatabaseName(j.f.dir.path());
        other.setTableName(QStringLiteral("Orders"));
        other.open();
        // Both locates must succeed, and other ends on a row with Who A.
        QVERIFY(other.locate(QStringLiteral("Who"), QStringLiteral("B")) && other.locate(QStringLiteral("Who"), QStringLiteral("A")));
        other.edit();
        other.fieldByName(QStringLiteral("Num"))->setAsFloat(10);
        // The replacement renames that row's Who while other still holds its old values.
        j.orders.replaceValue(QStringLiteral("Who"), QStringLiteral("A"), QStringLiteral("Z"));
        try {
            other.post();
            QFAIL("a stale row overwrote the replaced name");
        } catch (const DbError &e) {
            // other's post is refused as a Conflict because the row changed under it.
            QCOMPARE(e.kind(), DbError::Conflict);
        }
        // The replacement stays and Num 10 is never written.
        QCOMPARE(j.onDisk(), QStringLiteral("A B | Z B Z Z"));
    }

    void jointTransactionWritesBothFilesOrNeither()
    {
        Joint j;
        // people is the Fixture's cursor, sorted by Name.
        DbTable &people = j.f.t;
        QVERIFY(people.findKey({QStringLiteral("A")}));
        people.edit();
        people.fields(0)->setAsString(QStringLiteral("Z")); // typed before the transaction
        // Orders gets a pending new row (A, 0), whose Num 0 sorts before all others.
        j.orders.append();
        j.orders.fields(0)->setAsString(QStringLiteral("A"));
        j.orders.fields(1)->setAsFloat(0);

        // Rolled back after every write: both files as before, both tables
        // back in their pending states with what was typed.
        j.orders.startTransaction({&people});
        // Starting on orders with people in the list joins both tables, so people reports the
        // transaction too.
        QVERIFY(people.inTransaction());
        people.post();
        j.orders.post();
        // With (A,0) posted, A is in Num 0, 1, 3 and 4, so 4 rows change, the hidden one included.
        QCOMPARE(j.orders.replaceValue(QStringLiteral("Who"), QStringLiteral("A"), QStringLiteral("Z")), 4);
        people.rollback(); // through either table
        QVERIFY(!people.inTransaction() && !j.orders.inTransaction());
        QCOMPARE(people.state(), DbTable::Edit);
        QCOMPARE(people.fields(0)->asString(), QStringLiteral("Z"));
        QCOMPARE(j.orders.state(), DbTable::Insert);
        QCOMPARE(j.orders.fields(0)->asString(), QStringLiteral("A"));
        // Both files still hold what Joint wrote.
        QCOMPARE(j.onDisk(), QStringLiteral("A B | A B A A"));

        // A failure half-way (a duplicate name) is rolled back the same way.
        people.fields(0)->setAsString(QStringLiteral("B"));
        // people's pending Name is now B, already taken, so its post fails after the orders post
        // went through.
        j.orders.startTransaction({&people});
        j.orders.post();
        try {
            people.post();
            QFAIL("duplicate posted");
        } catch (const DbError &e) {
            // The message is compared with DbError::keyViolationText rather than a literal.
            QCOMPARE(e.message(), DbError::keyViolationText());
        }
        // Rolling back through orders also ends people's part; orders returns to Insert with its
        // pending row.
        j.orders.rollback();
        QCOMPARE(j.orders.state(), DbTable::Insert);
        // The orders post made before the failure is undone too.
        QCOMPARE(j.onDisk(), QStringLiteral("A B | A B A A"));

        // Committed: both files, and both cursors see it.
        people.fields(0)->setAsString(QStringLiteral("Z"));
        // A third round: people renames A to Z, orders adds (A,0) and renames every A.
        j.orders.startTransaction({&people});
        people.post();
        j.orders.post();
        j.orders.replaceValue(QStringLiteral("Who"), QStringLiteral("A"), QStringLiteral("Z"));
        j.orders.commit();
        // People by Name are B, Z; Orders by Num 0 to 4 read Z, Z, B, Z, Z.
        QCOMPARE(j.onDisk(), QStringLiteral("B Z | Z Z B Z Z"));
        QCOMPARE(people.fields(0)->asString(), QStringLiteral("Z"));
        QCOMPARE(j.f.names(), QStringLiteral("B,Z"));
        QCOMPARE(j.orders.recordCount(), 4); // 0 to 3 pass, 4 is hidden
        QVERIFY(!people.inTransaction());
        // Each table writes on its own again.
        people.findKey({QStringLiteral("B")});
        people.edit();
        people.fields(0)->setAsString(QStringLiteral("C"));
        // After commit the post writes straight to the file; B becomes C, which sorts before Z.
        people.post();
        QCOMPARE(j.onDisk(), QStringLiteral("C Z | Z Z B Z Z"));
    }

    void jointTransactionIsRefusedWhereItCannotHold()
    {
        Joint j;
        DbTable same;
        same.setDatabaseName(j.f.dir.path());
        same.setTableName(QStringLiteral("Orders"));
        // same opens the Orders file a second time.
        same.open();
        QVERIFY_THROWS_EXCEPTION(DbError, j.orders.startTransaction({&same})); // one name, two files
        // The refused start leaves neither cursor in a transaction.
        QVERIFY(!j.orders.inTransaction() && !same.inTransaction());
        j.orders.startTransaction({&j.f.t});
        QVERIFY_THROWS_EXCEPTION(DbError, same.startTransaction({&j.f.t})); // already in one
        // Closing a member ends the whole transaction.
        j.f.t.close();
        // Closing people ended the transaction for orders too.
        QVERIFY(!j.orders.inTransaction());
        // Without a list startTransaction covers orders alone, and commit ends it with nothing
        // written.
        j.orders.startTransaction();
        j.orders.commit();
    }

    void jointTransactionSurvivesAKilledCopy()
    {
        Joint j;
        const QString dir = j.f.dir.path();
        j.orders.close();
        // Both cursors close so only the peer holds the files.
        j.f.t.close();
        QProcess peer;
        // In join-hold mode the peer, as User2, is given both tables, the field Who, the values A
        // and Z and a hold of 20000 ms.
        QVERIFY(startPeer(peer, {dir, QStringLiteral("User2"), QStringLiteral("join-hold"), QStringLiteral("Orders"),
                                 QStringLiteral("People"), QStringLiteral("Who"), QStringLiteral("A"), QStringLiteral("Z"),
                                 QStringLiteral("20000")}));
        QCOMPARE(j.onDisk(), QStringLiteral("A B | A B A A")); // not yet committed
        // The peer is killed while it still holds its transaction.
        peer.kill();
        QVERIFY(peer.waitForFinished(10000));
        // The kill leaves no part of the peer's writes in either file.
        QCOMPARE(j.onDisk(), QStringLiteral("A B | A B A A"));
        QProcess again;
        // The same run with a hold of 0 completes and must exit 0.
        QVERIFY(startPeer(again, {dir, QStringLiteral("User2"), QStringLiteral("join-hold"), QStringLiteral("Orders"),
                                  QStringLiteral("People"), QStringLiteral("Who"), QStringLiteral("A"), QStringLiteral("Z"),
                                  QStringLiteral("0")}));
        QVERIFY(again.waitForFinished(10000));
        QCOMPARE(again.exitCode(), 0);
        // Committed this time: A became Z in People, and each Who A in Orders became Z.
        QCOMPARE(j.onDisk(), QStringLiteral("B Z | Z B Z Z"));
    }

    void transactionWritesManyRowsAtOnce()
    {
        Fixture f;
        f.t.startTransaction();
        for (int i = 0; i < 100; ++i)
            f.add(QStringLiteral("N%1").arg(i), i);
        // All 100 rows are written by this one commit.
        f.t.commit();
        DbTable other;
        other.setDatabaseName(f.dir.path());
        other.setTableName(QStringLiteral("People"));
        other.open();
        // A separate cursor sees all 100 after commit.
        QCOMPARE(other.recordCount(), 100);
        f.t.startTransaction();
        f.add(QStringLiteral("X"), 1000);
        // Rolling back drops X, so the count stays 100.
        f.t.rollback();
        QCOMPARE(f.t.recordCount(), 100);
    }

    // Another copy in the middle of its commit locks even readers out: an
    // open waits, then says who holds the table; it is no damage.
    void openingABusyTableIsNoDamage()
    {
        Fixture f;
        // Closed so the peer takes its lock before this cursor opens.
        f.t.close();
        QProcess peer;
        // In lock-hold mode the peer locks People as User2 for 3000 ms, past the 300 ms timeout.
        QVERIFY(startPeer(peer, {f.dir.path(), QStringLiteral("User2"), QStringLiteral("lock-hold"), QStringLiteral("People"), QStringLiteral("3000")}));
        QElapsedTimer waited;
        waited.start();
        try {
            f.t.open();
            QFAIL("opened a table locked by another copy");
        } catch (const DbError &e) {
            QCOMPARE(e.kind(), DbError::Busy);
            // A Busy open is not reported as damage.
            QVERIFY(!e.damaged());
            QVERIFY2(e.message().contains(QStringLiteral("User2")), qPrintable(e.message()));
            QVERIFY2(inWords(e.message()), qPrintable(e.message()));
        }
        QVERIFY(waited.elapsed() >= 250);
        QVERIFY(!f.t.active());
        QVERIFY(peer.waitForFinished(10000));
        f.t.open();
        // The table was empty, so the one row is the one the lock-holding peer leaves.
        QCOMPARE(f.t.recordCount(), 1);
    }

    // The journal's timer calls this every few seconds: a locked table skips
    // the round at once, and the change is read at the next round.
    void backgroundRefreshSkipsABusyRound()
    {
        // A 5000 ms timeout, longer than the peer's 2500 ms hold, so a fast return below can only
        // come from skipping the round.
        DbSession::instance().setBusyTimeout(5000);
        Fixture f;
        f.add(QStringLiteral("A"), 1);
        QProcess peer;
        QVERIFY(startPeer(peer, {f.dir.path(), QStringLiteral("User2"), QStringLiteral("lock-hold"), QStringLiteral("People"), QStringLiteral("2500")}));
        QElapsedTimer waited;
        waited.start();
        // With the table locked, refreshIfChanged returns false instead of waiting.
        QVERIFY(!f.t.refreshIfChanged());
        QVERIFY2(waited.elapsed() < 2000, qPrintable(QString::number(waited.elapsed())));
        // The row read before stays current.
        QCOMPARE(f.t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("A"));
        QVERIFY(peer.waitForFinished(10000));
        // After the peer ends its change is seen: its row plus A makes 2.
        QVERIFY(f.t.refreshIfChanged());
        QCOMPARE(f.t.recordCount(), 2);
        QVERIFY(!f.t.refreshIfChanged());
    }

    void writeFailuresSpeakRussian_data()
    {
        QTest::addColumn<QString>("cause");
        // kind is stored as int so QFETCH can read it.
        QTest::addColumn<int>("kind");
        QTest::newRow("another copy writes") << "busy" << int(DbError::Busy);
        QTest::newRow("read-only folder") << "read-only" << int(DbError::ReadOnly);
        QTest::newRow("full disk") << "full" << int(DbError::DiskFull);
    }
    void writeFailuresSpeakRussian()
    {
        QFETCH(QString, cause);
        QFETCH(int, kind);
        // Only the read-only and full cases use a small mounted disk; busy uses a local temporary
        // folder.
        std::unique_ptr<TmpMount> disk;
        QString folder;
        QTemporaryDir local;
        if (cause == QLatin1String("busy")) {
            folder = local.path();
        } else {
            // A 384k disk; if it cannot be mounted the row is skipped with the reason TmpMount
            // gives.
            disk = std::make_unique<TmpMount>(QStringLiteral("384k"));
            if (!disk->ok())
                QSKIP(qPrintable(TmpMount::why()));
            folder = disk->path();
        }
        DbTable::createTable(folder, peopleDef());
        DbTable t;
        t.setDatabaseName(folder);
        t.setTableName(QStringLiteral("People"));
        t.open();
        // The one row written before the failure; the checks after the try expect it to be the
        // only row.
        t.appendRecord({QStringLiteral("Kept"), 1});
        QProcess peer;
        if (cause == QLatin1String("busy")) {
            // The peer holds a write lock for 1500 ms, far past the 300 ms timeout.
            QVERIFY(startPeer(peer, {folder, QStringLiteral("User2"), QStringLiteral("write-hold"), QStringLiteral("People"), QStringLiteral("1500")}));
        } else if (cause == QLatin1String("read-only")) {
            t.close();
            QVERIFY(disk->setReadOnly(true));
            t.open(); // nobody can write the folder: reading needs no lock entry
        } else {
            // fill is given 48 * 1024 = 49152.
            disk->fill(48 * 1024);
        }
        try {
            // Many rows in one transaction, as an import writes them.
            t.startTransaction();
            // 2000 rows of 300 characters give 600,000 characters of Note alone, more than the
            // 384k disk holds.
            for (int i = 0; i < 2000; ++i) {
                t.append();
                t.fieldByName(QStringLiteral("Name"))->setAsString(QStringLiteral("N%1").arg(i));
                t.fieldByName(QStringLiteral("Note"))->setAsString(QString(300, QChar(0x0416)));
                t.post();
            }
            t.commit();
            QFAIL("the writes went through");
        } catch (const DbError &e) {
            QCOMPARE(int(e.kind()), kind);
            // passing() must be true for each of the three causes.
            QVERIFY(e.passing());
            QVERIFY2(inWords(e.message()), qPrintable(e.message()));
            // The failed transaction is undone without an error of its own.
            t.rollback();
        }
        // Only Kept remains.
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldByName(QStringLiteral("Name"))->asString(), QStringLiteral("Kept"));
        t.close();
        // The busy peer may still run; it is waited for before the folder goes away.
        if (peer.state() != QProcess::NotRunning)
            QVERIFY(peer.waitForFinished(10000));
        // The disk is made writable again at the end.
        if (disk)
            disk->setReadOnly(false);
    }

    // A copy killed on this computer cannot say goodbye in the lock file;
    // its entry goes at once. Another computer's entry lasts until it is stale.
    void lockEntriesOfEndedCopies_data()
    {
        QTest::addColumn<QString>("holder");
        // holder picks how a foreign lock entry arises; blocks says whether it must stop an
        // exclusive open.
        QTest::addColumn<bool>("blocks");
        QTest::newRow("killed copy here") << "killed" << false;
        QTest::newRow("live copy elsewhere") << "remote" << true;
        QTest::newRow("silent copy elsewhere") << "stale" << false;
    }
    void lockEntriesOfEndedCopies()
    {
        QFETCH(QString, holder);
        QFETCH(bool, blocks);
        Fixture f;
        f.t.close();
        QProcess peer;
        if (holder == QLatin1String("killed")) {
            // The peer holds People for 60000 ms, and its User2 entry must show in holders before
            // it is killed.
            QVERIFY(startPeer(peer, {f.dir.path(), QStringLiteral("User2"), QStringLiteral("hold"), QStringLiteral("People"), QStringLiteral("60000")}));
            QVERIFY(DbLockFile::holders(f.dir.path(), QStringLiteral("People")).join(QString()).contains(QStringLiteral("User2")));
            // kill ends the peer at once, without running any of its own closing code.
            peer.kill();
            QVERIFY(peer.waitForFinished(5000));
        } else {
            // heartbeat is called for the folder before its lock file is edited directly.
            DbLockFile::heartbeat(f.dir.path());
            // seen is now for a live remote entry, or kStaleSeconds + 60 seconds back for a stale
            // one, so only the second is old enough to drop.
            const qint64 seen = QDateTime::currentSecsSinceEpoch() - (holder == QLatin1String("stale") ? DbLockFile::kStaleSeconds + 60 : 0);
            // Adds a users row for User9 on OTHER-PC and an opened row for People under the same
            // key 'other', as another computer's copy would.
            sql(f.dir.filePath(DbLockFile::fileName()),
                QStringLiteral("INSERT INTO users VALUES ('other', 'User9', 'OTHER-PC', 1, %1);"
                               "INSERT INTO opened VALUES ('other', 'People', 0);").arg(seen).toUtf8().constData());
        }
        const QStringList who = DbLockFile::holders(f.dir.path(), QStringLiteral("People"));
        // Holders read "user (host)"; only the live remote entry is listed.
        QCOMPARE(who, blocks ? QStringList{QStringLiteral("User9 (OTHER-PC)")} : QStringList());
        try {
            // Where nothing blocks the open succeeds; otherwise it throws Locked naming the
            // holder.
            f.t.openExclusive();
            QVERIFY(!blocks);
            QVERIFY(f.t.exclusive());
        } catch (const DbError &e) {
            QVERIFY2(blocks, qPrintable(e.message()));
            QCOMPARE(e.kind(), DbError::Locked);
            QVERIFY(e.message().contains(QStringLiteral("User9 (OTHER-PC)")));
        }
    }

    // A lock file nobody can write would let two copies both believe they
    // have a table to themselves: it is reported, not ignored.
    void unwritableLockFileIsReported()
    {
        Fixture f;
        f.t.close();
        const QString lock = f.dir.filePath(DbLockFile::fileName());
        // The lock file stays in the folder after the fixture opened and closed People.
        QVERIFY(QFileInfo::exists(lock));
        // If ReadOnlyFile cannot make the lock file read-only, the test is skipped.
        ReadOnlyFile readOnly(lock);
        if (!readOnly.ok())
            QSKIP("a read-only bind mount needs root and mount(8); not possible on this machine");
        // A shared and an exclusive open must both fail the same way.
        for (bool exclusive : {false, true}) {
            try {
                exclusive ? f.t.openExclusive() : f.t.open();
                QFAIL("opened a table without a lock entry");
            } catch (const DbError &e) {
                QCOMPARE(e.kind(), DbError::ReadOnly);
                QVERIFY2(e.message().contains(DbLockFile::fileName()) && inWords(e.message()), qPrintable(e.message()));
            }
        }
        DbExclusive hold;
        // DbExclusive cannot take the table either and throws.
        QVERIFY_THROWS_EXCEPTION(DbError, hold.acquire(f.dir.path(), {QStringLiteral("People")}));
        QVERIFY(!f.t.active());
    }

    // Work that replaces table files takes them all at once, or none, and
    // names the users holding any of them.
    void exclusiveHoldOfADatabase()
    {
        Fixture f;
        // A second table, Other, with People's fields, in the same folder.
        DbTable::createTable(f.dir.path(), [] { TableDef d = peopleDef(); d.name = QStringLiteral("Other"); return d; }());
        f.t.close();
        QProcess peer;
        // The peer holds only Other, for 1500 ms.
        QVERIFY(startPeer(peer, {f.dir.path(), QStringLiteral("User2"), QStringLiteral("hold"), QStringLiteral("Other"), QStringLiteral("1500")}));
        DbExclusive hold;
        // acquire returns false when any listed table is held, here Other.
        QVERIFY(!hold.acquire(f.dir.path(), {QStringLiteral("People"), QStringLiteral("Other")}));
        // The holder shows this machine's host name, as the peer runs here.
        QCOMPARE(hold.holders(), QStringList{QStringLiteral("User2 (%1)").arg(QSysInfo::machineHostName())});
        // inUseText starts with a fixed Russian phrase, then the holder list.
        QVERIFY(hold.inUseText().startsWith(QStringLiteral("Базу данных используют: User2 (")));
        // Nothing was taken: People opens for another copy all the same.
        QProcess second;
        // User3 can still open People, showing the failed acquire took nothing.
        QVERIFY(startPeer(second, {f.dir.path(), QStringLiteral("User3"), QStringLiteral("hold"), QStringLiteral("People"), QStringLiteral("0")}));
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(peer.waitForFinished(10000));
        // Once the peer ends, acquire takes both tables.
        QVERIFY(hold.acquire(f.dir.path(), {QStringLiteral("People"), QStringLiteral("Other")}));
        second.start(peerPath(), {f.dir.path(), QStringLiteral("User3"), QStringLiteral("hold"), QStringLiteral("People"), QStringLiteral("0")});
        QVERIFY(second.waitForFinished(10000));
        // Now a peer trying People exits with 1.
        QCOMPARE(second.exitCode(), 1);
        hold.release();
        // After release this cursor can open People exclusively.
        f.t.openExclusive();
    }

    // Values no program writes, as a damaged or crafted file may hold them:
    // dates far outside the calendar, row ids at both ends of the range.
    void craftedValuesAreReadSafely()
    {
        QTemporaryDir dir;
        TableDef d;
        d.name = QStringLiteral("Odd");
        // Day, At, Num and Count: a date, a date-time, a float and an integer.
        d.fields = {{QStringLiteral("Day"), FieldType::Date, 0, false, {}, {}},
                    {QStringLiteral("At"), FieldType::DateTime, 0, false, {}, {}},
                    {QStringLiteral("Num"), FieldType::Float, 0, false, QStringLiteral("#0.00"), {}},
                    {QStringLiteral("Count"), FieldType::Integer, 0, false, {}, {}}};
        DbTable::createTable(dir.path(), d);
        // Two rows with rowid at the int64 maximum and minimum and values at or near the ends of
        // their ranges, and one with ordinary values whose At is then overwritten with text.
        sql(dir.filePath(QStringLiteral("Odd.DB")),
            "INSERT INTO Odd (rowid, Day, At, Num, Count) VALUES (9223372036854775807, 9223372036854775807, 1e308, 1e308, 9223372036854775807);"
            "INSERT INTO Odd (rowid, Day, At, Num, Count) VALUES (-9223372036854775808, -9223372036854775807, -1e308, -1e308, -9223372036854775808);"
            "INSERT INTO Odd (rowid, Day, At, Num, Count) VALUES (1, 45000, 45000.5, 1.5, 7);"
            "UPDATE Odd SET At = 'x' WHERE rowid = 1;");
        DbTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("Odd"));
        t.setIndexFieldNames(QStringLiteral("Day"));
        t.open();
        // All three rows load despite the extreme rowids.
        QCOMPARE(t.recordCount(), 3);
        int emptyDays = 0;
        for (t.first(); !t.eof(); t.next()) {
            // Each conversion is called on each field; the test only needs these calls to return.
            for (int i = 0; i < t.fieldCount(); ++i) {
                (void)t.fields(i)->displayText();
                (void)t.fields(i)->asDateTime();
                (void)t.fields(i)->asFloat();
                (void)t.fields(i)->asInteger();
            }
            emptyDays += t.fieldByName(QStringLiteral("Day"))->isNull() ? 1 : 0;
        }
        // Both extreme Day values read as null, the ordinary 45000 does not.
        QCOMPARE(emptyDays, 2);
        t.setFiltered(true); // a pass in the file's order
        // A callback set while filtered takes effect only when the flag goes off and on again.
        t.setOnFilterRecord([](DbTable &x) { return x.fieldByName(QStringLiteral("At"))->asDateTime().isValid(); });
        t.setFiltered(false);
        // The ±1e308 rows give no valid date-time, so only the row with text in At passes.
        t.setFiltered(true);
        QCOMPARE(t.recordCount(), 1); // a text where a number belongs reads as 0: 30.12.1899
    }
};

// QTEST_GUILESS_MAIN builds main around a QCoreApplication, so processes and signals work without
// a GUI.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
