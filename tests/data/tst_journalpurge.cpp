// The purge of the journal's orders of a period, on the table engine alone.
#include "DbSession.h"
#include "DbTable.h"
#include "JournalPurge.h"
#include "KvError.h"
#include "TableDefs.h"

#include <QtTest>
#include <sqlite3.h>

namespace {

// A journal table with a view filter of its own (even numbers only when on),
// as the data module installs one.
struct Journal {
    QTemporaryDir dir;
    DbTable t;
    DbDataSource source;
    bool evenOnly = false;

    Journal()
    {
        DbTable::createTable(dir.path(), TableDefs::paysDB());
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("PaysDB"));
        t.setIndexFieldNames(QStringLiteral("Num"));
        t.setOnFilterRecord([this](DbTable &table) {
            return !evenOnly || int(table.fieldByName(QStringLiteral("Num"))->asFloat()) % 2 == 0;
        });
        t.open();
        t.setFiltered(true);
        source.setDataSet(&t);
    }
    void add(int num, const QDate &date)
    {
        t.append();
        t.fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        t.fieldByName(QStringLiteral("Date"))->setAsDate(date);
        t.fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        t.post();
    }
    // Numbers in the file, read by a connection of their own (another copy).
    QList<int> stored() const
    {
        DbTable other;
        other.setDatabaseName(dir.path());
        other.setTableName(QStringLiteral("PaysDB"));
        other.setIndexFieldNames(QStringLiteral("Num"));
        other.open();
        QList<int> nums;
        for (other.first(); !other.eof(); other.next())
            nums << int(other.fieldByName(QStringLiteral("Num"))->asFloat());
        return nums;
    }
    // Runs SQL on the file behind the engine's back.
    void sql(const char *text)
    {
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open((dir.path() + QStringLiteral("/PaysDB.DB")).toUtf8().constData(), &db), SQLITE_OK);
        char *err = nullptr;
        const int rc = sqlite3_exec(db, text, nullptr, nullptr, &err);
        const QByteArray message = err ? QByteArray(err) : QByteArray();
        sqlite3_free(err);
        sqlite3_close(db);
        QVERIFY2(rc == SQLITE_OK, message.constData());
    }
};

const QDate kFrom(2022, 3, 1), kTo(2022, 3, 31);

} // namespace

class TestJournalPurge : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { DbSession::instance().setBusyTimeout(2000); }

    void period_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QList<int>>("kept");
        // Orders: 1 the day before, 2 on the start, 3 inside, 4 on the end,
        // 5 the day after, 6 without a date.
        QTest::newRow("ends included, no date kept") << kFrom << kTo << QList<int>{1, 5, 6};
        QTest::newRow("one day") << kFrom << kFrom << QList<int>{1, 3, 4, 5, 6};
        QTest::newRow("start after end") << kTo << kFrom << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("empty period") << QDate(2030, 1, 1) << QDate(2030, 12, 31) << QList<int>{1, 2, 3, 4, 5, 6};
    }
    void period()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QList<int>, kept);
        Journal j;
        j.add(1, kFrom.addDays(-1));
        j.add(2, kFrom);
        j.add(3, kFrom.addDays(14));
        j.add(4, kTo);
        j.add(5, kTo.addDays(1));
        j.add(6, QDate());
        QCOMPARE(JournalPurge::purge(j.t, from, to, &j.source), 6 - int(kept.size()));
        QCOMPARE(j.stored(), kept);
        QCOMPARE(j.t.recordCount(), int(kept.size()));
        QVERIFY(!j.t.inTransaction());
    }

    // The period decides alone; the table's own view and its data source come back.
    void viewIsPutBack()
    {
        Journal j;
        for (int n = 1; n <= 6; ++n)
            j.add(n, n <= 3 ? kFrom : kTo.addDays(10));
        j.evenOnly = true;
        j.t.setFiltered(false);
        j.t.setFiltered(true);
        QCOMPARE(j.t.recordCount(), 3);
        bool followedDuring = false;
        QObject::connect(&j.source, &DbDataSource::recordChanged, &j.source, [&] { followedDuring |= j.t.inTransaction(); });
        // Odd orders of the period too, though the view hides them.
        QCOMPARE(JournalPurge::purge(j.t, kFrom, kTo, &j.source), 3);
        QVERIFY(!followedDuring);
        QVERIFY(j.source.enabled());
        QVERIFY(j.t.filtered());
        QCOMPARE(j.stored(), (QList<int>{4, 5, 6}));
        QCOMPARE(j.t.recordCount(), 2); // 4 and 6: the view again
        // A table that was not filtered stays unfiltered.
        j.t.setFiltered(false);
        QCOMPARE(JournalPurge::purge(j.t, kFrom, kTo), 0);
        QVERIFY(!j.t.filtered());
        QCOMPARE(j.t.recordCount(), 3);
    }

    // An error half-way deletes nothing, for this copy and for any other.
    void failureDeletesNothing()
    {
        Journal j;
        j.t.startTransaction();
        for (int n = 1; n <= 50; ++n)
            j.add(n, kFrom.addDays(n % 20));
        j.t.commit();
        j.sql("CREATE TRIGGER refuse BEFORE DELETE ON PaysDB WHEN old.Num = 20 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
        j.evenOnly = true;
        j.t.setFiltered(false);
        j.t.setFiltered(true);
        try {
            JournalPurge::purge(j.t, kFrom, kTo, &j.source);
            QFAIL("the purge went through");
        } catch (const KvError &e) {
            QVERIFY2(e.message().startsWith(QStringLiteral("Журнал не очищен: ")), qPrintable(e.message()));
            QVERIFY(e.message().endsWith(QStringLiteral("Ни одно платежное поручение не удалено.")));
        }
        QCOMPARE(j.stored().size(), 50);
        QVERIFY(!j.t.inTransaction());
        QVERIFY(j.source.enabled());
        QCOMPARE(j.t.recordCount(), 25); // the view is back
        // Once the fault is gone the same purge goes through.
        j.sql("DROP TRIGGER refuse");
        QCOMPARE(JournalPurge::purge(j.t, kFrom, kTo, &j.source), 50);
        QVERIFY(j.stored().isEmpty());
    }

    void closedJournalIsRefused()
    {
        DbTable t;
        QVERIFY_THROWS_EXCEPTION(KvError, JournalPurge::purge(t, kFrom, kTo));
    }
};

QTEST_MAIN(TestJournalPurge)
#include "tst_journalpurge.moc"
