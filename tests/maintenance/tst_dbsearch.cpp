// The search for databases in a folder tree, without the window.
#include "DbSearch.h"
#include "KvError.h"
#include "PxFixture.h"
#include "SearchFixture.h"
#include "TestSupport.h"

#include <QtTest>

using namespace SearchFixture;

namespace {

struct Find {
    QString path;
    QDate date;
    int count;
    int id;
};

QVector<Find> rowsOf(DbSearch &s)
{
    QVector<Find> out;
    DbTable &t = s.FindDBTable;
    for (t.first(); !t.eof(); t.next())
        out << Find{t.fieldByName(QStringLiteral("DBPath"))->asString(), t.fieldByName(QStringLiteral("ModifyDate"))->asDate(),
                   t.fieldByName(QStringLiteral("PayCount"))->asInteger(), t.fieldByName(QStringLiteral("id"))->asInteger()};
    t.first();
    return out;
}

QString shown(const QString &folder) { return QDir::toNativeSeparators(folder + QLatin1Char('/')); }

} // namespace

class TestDbSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Ours and older installations' tables, in any letter case, newest on
    // top; links to folders, our unfinished copies and builds, and names
    // that only resemble the table's are passed by; nothing is written
    // into the folders looked at.
    void findsEveryDatabaseNewestFirst()
    {
        ScopedSettings settings;
        QTemporaryDir root;
        const QString r = root.path();
        ourDatabase(r + QStringLiteral("/old"), 2, 1);
        QVERIFY(dated(r + QStringLiteral("/old/PaysDB.DB"), QDate(2015, 3, 1)));
        ourDatabase(r + QStringLiteral("/a/b/new"), 3, 1);
        QVERIFY(QFile::rename(r + QStringLiteral("/a/b/new/PaysDB.DB"), r + QStringLiteral("/a/b/new/paysdb.db")));
        QVERIFY(dated(r + QStringLiteral("/a/b/new/paysdb.db"), QDate(2019, 6, 1)));
        QDir().mkpath(r + QStringLiteral("/mid"));
        PxFixture::writeSampleDatabase(r + QStringLiteral("/mid"), 7);
        QVERIFY(QFile::rename(r + QStringLiteral("/mid/PaysDB.DB"), r + QStringLiteral("/mid/PAYSDB.DB")));
        QVERIFY(dated(r + QStringLiteral("/mid/PAYSDB.DB"), QDate(2017, 9, 1)));
        QVERIFY(QFile::link(r + QStringLiteral("/a"), r + QStringLiteral("/link-to-a")));
        QVERIFY(QFile::link(r, r + QStringLiteral("/a/b/loop")));
        for (const char *work : {"/~kv_new_1f.tmp", "/~kv_ready.tmp", "/old/2024_01_02_03_04_05.tmp", "/old/2024_01_02_03_04_05_2.tmp"})
            ourDatabase(r + QLatin1String(work), 1, 1);
        writeFile(r + QStringLiteral("/notes/PaysDB.DB.bak"), "x");
        writeFile(r + QStringLiteral("/notes/PaysDB.DBF"), "x");
        writeFile(r + QStringLiteral("/notes/PaysDB"), "x");
        ourDatabase(r + QStringLiteral("/kept.tmp"), 4, 1); // a folder of the user's, not ours
        QVERIFY(dated(r + QStringLiteral("/kept.tmp/PaysDB.DB"), QDate(2010, 1, 1)));
        const QStringList before = folderState(r);

        DbSearch s;
        s.run(r);
        const QVector<Find> found = rowsOf(s);
        QCOMPARE(s.finds(), 4);
        QCOMPARE(found.size(), 4);
        QCOMPARE(found[0].path, shown(r + QStringLiteral("/a/b/new")));
        QCOMPARE(found[0].date, QDate(2019, 6, 1));
        QCOMPARE(found[0].count, 3);
        QCOMPARE(found[1].path, shown(r + QStringLiteral("/mid")));
        QCOMPARE(found[1].date, QDate(2017, 9, 1));
        QCOMPARE(found[1].count, 7);
        QCOMPARE(found[2].path, shown(r + QStringLiteral("/old")));
        QCOMPARE(found[2].date, QDate(2015, 3, 1));
        QCOMPARE(found[2].count, 2);
        QCOMPARE(found[3].path, shown(r + QStringLiteral("/kept.tmp")));
        QSet<int> ids;
        for (const Find &row : found)
            ids << row.id;
        QCOMPARE(ids, (QSet<int>{1, 2, 3, 4}));
        QCOMPARE(s.FindDBTable.recNo(), 1); // the newest is current
        QCOMPARE(s.currentFolder(), found[0].path);
        QCOMPARE(folderState(r), before);

        // A new search starts afresh.
        s.run(r + QStringLiteral("/old"));
        QCOMPARE(s.finds(), 1);
        QCOMPARE(rowsOf(s).size(), 1);
        QCOMPARE(rowsOf(s).first().id, 1);
    }

    // The folder a search starts from: the text and a backslash, which a
    // trailing separator of the text doubles harmlessly.
    void startFolder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("root");
        const QString dir = QDir::tempPath();
        QTest::newRow("plain") << dir << dir + QLatin1Char('/');
        QTest::newRow("trailing backslash") << dir + QLatin1Char('\\') << dir + QLatin1Char('/');
        QTest::newRow("trailing slash") << dir + QLatin1Char('/') << dir + QLatin1Char('/');
        QTest::newRow("backslashes inside") << QString(dir).replace(QLatin1Char('/'), QLatin1Char('\\')) << dir + QLatin1Char('/');
        QTest::newRow("empty: the root") << QString() << QStringLiteral("/");
    }
    void startFolder()
    {
        QFETCH(QString, text);
        QFETCH(QString, root);
        QCOMPARE(DbSearch::searchRoot(text), root);
        QCOMPARE(DbSearch::initialStartFolder(), QDir::toNativeSeparators(QDir::homePath()));
    }

    // The progress at every eleventh file entry of a folder, the counter
    // starting afresh in every folder; folder entries are not counted.
    void progressAtEveryEleventhFileEntry()
    {
        QTemporaryDir root;
        for (int i = 0; i < 25; ++i)
            writeFile(root.filePath(QStringLiteral("f%1").arg(i)), "");
        for (int i = 0; i < 10; ++i)
            writeFile(root.filePath(QStringLiteral("sub%1/f").arg(i)), "");
        DbSearch s;
        QStringList texts;
        int turns = 0;
        s.showStatus = [&](const QString &t) { texts << t; };
        s.processMessages = [&] { ++turns; };
        s.run(root.path());
        const QString text = QStringLiteral("0Идет поиск данных ПП... ") + shown(root.path());
        QCOMPARE(texts, (QStringList{text, text}));
        QCOMPARE(turns, 2);
    }

    // A cancel ends every folder at its next file entry and enters no more
    // folders; what was found stays in the table.
    void cancelMidwayKeepsTheFinds()
    {
        ScopedSettings settings;
        QTemporaryDir root;
        for (int i = 0; i < 6; ++i) {
            const QString dir = root.filePath(QStringLiteral("d%1").arg(i));
            ourDatabase(dir, i + 1, 1);
            for (int f = 0; f < 30; ++f)
                writeFile(dir + QStringLiteral("/f%1").arg(f), "");
        }
        DbSearch s;
        int turns = 0;
        s.processMessages = [&] { ++turns; };
        s.run(root.path());
        const int wholeSearch = turns;
        QCOMPARE(s.finds(), 6);
        // "Отмена" arrives with the first turn after a find.
        turns = 0;
        s.processMessages = [&] {
            ++turns;
            if (s.finds() > 0)
                s.cancel();
        };
        s.run(root.path());
        QVERIFY(s.cancelled());
        QVERIFY2(s.finds() >= 1 && s.finds() <= 2, qPrintable(QString::number(s.finds())));
        QCOMPARE(rowsOf(s).size(), s.finds());
        QVERIFY(QFileInfo::exists(s.currentFolder() + QStringLiteral("PaysDB.DB")));
        QVERIFY2(turns < wholeSearch, qPrintable(QStringLiteral("%1 of %2").arg(turns).arg(wholeSearch)));
        // The next search clears the flag.
        s.processMessages = {};
        s.run(root.path());
        QVERIFY(!s.cancelled());
        QCOMPARE(s.finds(), 6);
    }

    // A found table that cannot be read keeps its row with 0 orders, and its
    // error, in words, ends the search.
    void unreadableTableEndsTheSearch_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("not a table") << "junk" << "не является таблицей программы или повреждён";
        QTest::newRow("Paradox table cut short") << "paradox" << "Таблица Paradox";
        QTest::newRow("our table cut short") << "ours" << "не является таблицей программы или повреждён";
    }
    void unreadableTableEndsTheSearch()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        ScopedSettings settings;
        QTemporaryDir root;
        const QString bad = root.filePath(QStringLiteral("bad"));
        if (kind == QLatin1String("junk")) {
            writeFile(bad + QStringLiteral("/PaysDB.DB"), "это не таблица");
        } else if (kind == QLatin1String("paradox")) {
            QDir().mkpath(bad);
            PxFixture::writeSampleDatabase(bad, 40);
            writeFile(bad + QStringLiteral("/PaysDB.DB"), fileBytes(bad + QStringLiteral("/PaysDB.DB")).left(0x900));
        } else {
            ourDatabase(bad, 3000, 1);
            QFile f(bad + QStringLiteral("/PaysDB.DB"));
            QVERIFY(f.resize(f.size() / 3));
        }
        DbSearch s;
        try {
            s.run(root.path());
            QFAIL("the search went on");
        } catch (const KvError &e) {
            QVERIFY2(e.message().contains(said), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(bad)), qPrintable(e.message()));
        }
        const QVector<Find> found = rowsOf(s);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].path, shown(bad));
        QCOMPARE(found[0].count, 0);
    }

    // A folder deeper than the list's 200 characters is shown cut, and
    // chosen whole.
    void longFoldersAreShownCutButChosenWhole()
    {
        ScopedSettings settings;
        QTemporaryDir root;
        QString deep = root.path();
        while (deep.size() < 260)
            deep += QStringLiteral("/папка_с_длинным_именем");
        ourDatabase(deep, 2, 1);
        DbSearch s;
        s.run(root.path());
        const QVector<Find> found = rowsOf(s);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found[0].path, shown(deep).left(DbSearch::kPathLength));
        QCOMPARE(s.currentFolder(), shown(deep));
        QCOMPARE(found[0].count, 2);
    }
};

QTEST_GUILESS_MAIN(TestDbSearch)
#include "tst_dbsearch.moc"
