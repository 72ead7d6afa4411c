// The migration into the current database and the new empty database:
// their sources, their messages, and that the old files survive them.
#include "Clock.h"
#include "DataUnit.h"
#include "DbFiles.h"
#include "DbMaintenance.h"
#include "KvError.h"
#include "PxFixture.h"
#include "RegWorksUnit.h"
#include "SearchFixture.h"
#include "TestSupport.h"

#include <QtTest>

using namespace SearchFixture;

namespace {

const QDateTime kMoment(QDate(2024, 5, 6), QTime(7, 8, 9));
const QString kKept = QStringLiteral("2024_05_06_07_08_09");

// Settings pointing at a database folder holding 5 orders and 2 payers, and a data module.
struct Current {
    ScopedSettings settings;
    PromptScript prompts;
    InstantWaits waits;
    QTemporaryDir dir;
    TDataBase1 data;
    Current(bool withDatabase = true)
    {
        RegWriteString(QStringLiteral("DataBasePath"), folder());
        if (withDatabase)
            ourDatabase(folder(), 5, 2);
        Clock::setNow(kMoment);
    }
    ~Current()
    {
        Clock::reset();
        DbMaintenance::setTemplateFolder(QString());
        DbFiles::setStepHook({});
    }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    int orders() const { return rows(folder(), QStringLiteral("PaysDB")); }
    int payers() const { return rows(folder(), QStringLiteral("PayerDB")); }
    int banks() const { return rows(folder(), QStringLiteral("bank")); }
};

int templateBanks() { return rows(templateFolder(), QStringLiteral("bank")); }

} // namespace

class TestMigration : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every source the search can offer: one of our copies, the current
    // folder itself, a copy without orders, names in capitals.
    void migratesFrom_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("orders");
        QTest::addColumn<int>("payers");
        QTest::newRow("our own copy") << "copy" << 3 << 1;
        QTest::newRow("the current folder") << "current" << 5 << 2;
        QTest::newRow("a copy without orders") << "empty" << 0 << 4;
        QTest::newRow("names in capitals") << "capitals" << 3 << 1;
    }
    void migratesFrom()
    {
        QFETCH(QString, source);
        QFETCH(int, orders);
        QFETCH(int, payers);
        Current c;
        QTemporaryDir other;
        QString from = other.path() + QLatin1Char('/');
        if (source == QLatin1String("current")) {
            from = c.folder();
        } else {
            ourDatabase(other.path(), source == QLatin1String("empty") ? 0 : 3, source == QLatin1String("empty") ? 4 : 1);
            if (source == QLatin1String("capitals")) {
                QVERIFY(QFile::rename(from + QStringLiteral("PaysDB.DB"), from + QStringLiteral("PAYSDB.DB")));
                QVERIFY(QFile::rename(from + QStringLiteral("PayerDB.DB"), from + QStringLiteral("PAYERDB.DB")));
            }
        }
        c.data.CreateDataBaseAndOpenAllTable();
        QVERIFY(c.data.PaysTable.active());
        QStringList status;
        QVERIFY(DbMaintenance::UpdateDataBase(c.data, QDir::toNativeSeparators(from), [&](const QString &s) { status << s; }));
        QVERIFY2(c.prompts.texts().isEmpty(), qPrintable(c.prompts.texts().join(QLatin1Char('\n'))));
        QCOMPARE(status, (QStringList{QStringLiteral("Удаляем текущую БД"), QStringLiteral("Создаем новую БД"),
                                      QStringLiteral("Наполняем БД данными из ") + QDir::toNativeSeparators(from)}));
        QVERIFY(!c.data.PaysTable.active()); // reopening is the caller's
        QCOMPARE(c.orders(), orders);
        QCOMPARE(c.payers(), payers);
        QCOMPARE(c.banks(), templateBanks());
        // The files replaced are kept in a backup named after the moment.
        QCOMPARE(subfolders(c.folder()), QStringList{kKept});
        QCOMPARE(rows(c.folder() + kKept, QStringLiteral("PaysDB")), 5);
        QCOMPARE(rows(c.folder() + kKept, QStringLiteral("PayerDB")), 2);
    }

    // The old database's files go into the backup byte for byte, each with
    // the side files SQLite keeps beside it, and no side file stays beside
    // the new table to be played into it. The lock file is not data.
    void oldFilesAreKeptWithTheirSideFiles_data()
    {
        QTest::addColumn<bool>("update");
        QTest::newRow("migration") << true;
        QTest::newRow("new empty database") << false;
    }
    void oldFilesAreKeptWithTheirSideFiles()
    {
        QFETCH(bool, update);
        Current c;
        QTemporaryDir source;
        ourDatabase(source.path(), 3, 1);
        c.data.CreateDataBaseAndOpenAllTable();
        c.data.CloseAllTable();
        // What a crash of another copy may leave.
        writeFile(c.folder() + QStringLiteral("PaysDB.DB-journal"), QByteArray());
        writeFile(c.folder() + QStringLiteral("PayerDB.DB-wal"), "wal");
        writeFile(c.folder() + QStringLiteral("PayerDB.DB-shm"), "shm");
        writeFile(c.folder() + QStringLiteral("DBDWORK.INI"), "[work]");
        writeFile(c.folder() + QStringLiteral("notes.txt"), "mine");
        QVERIFY(QFileInfo::exists(c.folder() + QStringLiteral("PDOXUSRS.NET")));
        QStringList before;
        for (const QString &name : QDir(c.folder()).entryList(QDir::Files))
            if (name != QLatin1String("notes.txt") && name != QLatin1String("PDOXUSRS.NET"))
                before << name + QLatin1Char(' ') + QString::fromLatin1(fileBytes(c.folder() + name).toHex());

        QVERIFY(update ? DbMaintenance::UpdateDataBase(c.data, source.path() + QLatin1Char('/')) : DbMaintenance::CreateNewEmptyDb(c.data));
        QCOMPARE(subfolders(c.folder()), QStringList{kKept});
        const QString kept = c.folder() + kKept + QLatin1Char('/');
        QStringList copied;
        for (const QString &name : QDir(kept).entryList(QDir::Files))
            copied << name + QLatin1Char(' ') + QString::fromLatin1(fileBytes(kept + name).toHex());
        QCOMPARE(copied, before);
        for (const char *side : {"PaysDB.DB-journal", "PayerDB.DB-wal", "PayerDB.DB-shm", "DBDWORK.INI"})
            QVERIFY2(!QFileInfo::exists(c.folder() + QLatin1String(side)), side);
        QVERIFY(QFileInfo::exists(c.folder() + QStringLiteral("notes.txt")));
        QCOMPARE(c.orders(), update ? 3 : 0);
        QCOMPARE(c.payers(), update ? 1 : 0);
        QCOMPARE(rows(kept, QStringLiteral("PaysDB")), 5);
    }

    // A failure while the new tables move in names the backup that holds the
    // old ones; the next opening finishes the move.
    void aFailureWhileMovingInNamesTheOldFiles()
    {
        Current c;
        QTemporaryDir source;
        ourDatabase(source.path(), 3, 1);
        DbFiles::setStepHook([](const QString &step) {
            if (step == QLatin1String("install.removed"))
                throw DbError(DbError::Io, QStringLiteral("Сбой диска."));
        });
        try {
            DbMaintenance::UpdateDataBase(c.data, source.path() + QLatin1Char('/'));
            QFAIL("the failure went unreported");
        } catch (const KvError &e) {
            QCOMPARE(e.message(), QStringLiteral("Сбой диска.\nПрежние файлы базы данных сохранены в папке %1.")
                                      .arg(QDir::toNativeSeparators(c.folder() + kKept + QLatin1Char('/'))));
        }
        QCOMPARE(rows(c.folder() + kKept, QStringLiteral("PaysDB")), 5);
        DbFiles::setStepHook({});
        c.data.CreateDataBaseAndOpenAllTable();
        QCOMPARE(c.data.PaysTable.recordCount(), 3);
        QCOMPARE(c.data.PayerTable.recordCount(), 1);
    }

    // Without a template nothing changes: the message names the folder as
    // each operation writes it, "/" after the setting for the migration and
    // "\" for the new database.
    void failedCopyMessage_data()
    {
        QTest::addColumn<bool>("update");
        QTest::addColumn<QString>("separator");
        QTest::newRow("migration") << true << "/";
        QTest::newRow("new empty database") << false << "\\";
    }
    void failedCopyMessage()
    {
        QFETCH(bool, update);
        QFETCH(QString, separator);
        Current c;
        RegWriteString(QStringLiteral("DataBasePath"), c.dir.path()); // no separator at the end
        QTemporaryDir source, emptyTemplate;
        ourDatabase(source.path(), 3, 1);
        DbMaintenance::setTemplateFolder(emptyTemplate.path());
        const QStringList before = folderState(c.dir.path(), false);
        QVERIFY(!(update ? DbMaintenance::UpdateDataBase(c.data, source.path() + QLatin1Char('/')) : DbMaintenance::CreateNewEmptyDb(c.data)));
        QCOMPARE(c.prompts.shown().size(), 1);
        QCOMPARE(c.prompts.shown().first().caption, QStringLiteral("Ошибка обновления"));
        QCOMPARE(c.prompts.shown().first().text, QStringLiteral("Не удалось скопировать БД в ") + c.dir.path() + separator);
        QCOMPARE(c.prompts.shown().first().buttons, int(Prompt::Ok));
        QCOMPARE(folderState(c.dir.path(), false), before);
        QCOMPARE(c.orders(), 5);
    }

    // A source that cannot be read (a damaged older table, a foreign file
    // under the table's name, no tables at all) changes nothing and says why.
    void unreadableSourceChangesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("Paradox table cut short") << "paradox" << "Таблица Paradox";
        QTest::newRow("a foreign file") << "junk" << "не является таблицей программы или повреждён";
        QTest::newRow("no tables") << "none" << "не найдена";
    }
    void unreadableSourceChangesNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        Current c;
        QTemporaryDir source;
        const QString from = source.path() + QLatin1Char('/');
        if (kind == QLatin1String("paradox")) {
            PxFixture::writeSampleDatabase(source.path(), 40);
            writeFile(from + QStringLiteral("PaysDB.DB"), fileBytes(from + QStringLiteral("PaysDB.DB")).left(0x900));
        } else if (kind == QLatin1String("junk")) {
            ourDatabase(source.path(), 3, 1);
            writeFile(from + QStringLiteral("PaysDB.DB"), "это не таблица");
        }
        const QStringList before = folderState(c.dir.path(), false);
        try {
            DbMaintenance::UpdateDataBase(c.data, from);
            QFAIL("the migration went on");
        } catch (const KvError &e) {
            QVERIFY2(e.message().contains(said), qPrintable(e.message()));
        }
        QCOMPARE(folderState(c.dir.path(), false), before);
        QCOMPARE(c.orders(), 5);
    }

    // Nothing chosen, or no database folder set: told, nothing changed.
    void refusals_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("no source") << "" << "  " << "Импорта" << "Не выбран источник данных";
        QTest::newRow("no database folder") << "  " << "/x/" << "Ошибка установки" << "Выполните переустановку программы";
    }
    void refusals()
    {
        QFETCH(QString, setting);
        QFETCH(QString, source);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        Current c;
        if (!setting.isEmpty())
            RegWriteString(QStringLiteral("DataBasePath"), setting);
        const QStringList before = folderState(c.dir.path(), false);
        QVERIFY(!DbMaintenance::UpdateDataBase(c.data, source));
        QCOMPARE(c.prompts.shown().size(), 1);
        QCOMPARE(c.prompts.shown().first().caption, caption);
        QCOMPARE(c.prompts.shown().first().text, text);
        QCOMPARE(folderState(c.dir.path(), false), before);
    }
};

QTEST_GUILESS_MAIN(TestMigration)
#include "tst_migration.moc"
