/*
 * Exercises the payer directory, its bank look-ups and the bank directory against tables created
 * fresh in a temporary folder for each test. The Db helper creates every defined table, opens the
 * journal, payer and bank tables in fixed index orders and filters the journal to orders numbered
 * below 100. Tests seed rows through entry, order and bank, then read results back through
 * separately opened tables so they check what is stored rather than the first tables' buffers.
 * Prompts are captured by PromptScript, with answers queued in advance, and two tests start a peer
 * process that holds or edits the journal as another user would.
 */
#include "BankDirectory.h"
#include "DbError.h"
#include "DbSession.h"
#include "DbTable.h"
#include "PayerBankLookup.h"
#include "PayerDirectory.h"
#include "TableDefs.h"
#include "TestSupport.h"

#include <QProcess>
#include <QtTest>

namespace {

// The busy message is only checked for containing this word, so its exact wording is not pinned.
const QString kBusyHint = QStringLiteral("занята");

// The three tables in a folder, opened in the data module's orders; the
// journal shows only orders numbered below 100, as a view would hide some.
struct Db {
    // Members are destroyed in reverse order, so the folder outlives the three tables declared
    // after it and is removed only once they are gone; it is also already created when the
    // constructor uses its path.
    QTemporaryDir dir;
    DbTable pays, payers, banks;

    Db()
    {
        // All tables are created before the first open, so each open below finds its table in the
        // folder.
        for (const TableDef &d : TableDefs::all())
            DbTable::createTable(dir.path(), d);
        open(pays, "PaysDB", "Num");
        open(payers, "PayerDB", "PSName");
        open(banks, "bank", "Bank");
        // Order 150 in the rename tests and order 200 in the delete tests fall outside this
        // filter, which lets those tests show that renames and in-use checks reach rows the
        // journal's view hides.
        pays.setOnFilterRecord([](DbTable &t) { return t.fieldByName(QStringLiteral("Num"))->asFloat() < 100; });
        pays.setFiltered(true);
    }
    // Shared by the member tables, by the reader in onDisk and by the second copy in the rename
    // test, so every copy is set up the same way before open.
    void open(DbTable &t, const char *name, const char *order)
    {
        t.setDatabaseName(dir.path());
        t.setTableName(QString::fromLatin1(name));
        t.setIndexFieldNames(QString::fromLatin1(order));
        t.open();
    }
    // Writes each pair into the named field of the current record; the table must already be
    // appending or editing, as every caller arranges first.
    static void set(DbTable &t, const QList<QPair<const char *, QVariant>> &values)
    {
        for (const auto &[field, value] : values)
            t.fieldByName(QString::fromLatin1(field))->setValue(value);
    }
    // Appends and posts one payer entry; bank, BIC and account default to empty and the INN is
    // always the same fixed text.
    void entry(const QString &name, const QString &bank = {}, const QString &bik = {}, const QString &cbill = {})
    {
        payers.append();
        set(payers, {{"PSName", name}, {"Bank", bank}, {"BIK", bik}, {"CBill", cbill}, {"INN", QStringLiteral("7701")}});
        payers.post();
    }
    // A fresh grid key is generated unless one is given, which lets a test reuse a key on purpose
    // to make a later post fail.
    void order(double num, const QString &payer, const QString &getter, const QString &gridKey = {})
    {
        pays.append();
        set(pays, {{"Num", num}, {"Payer", payer}, {"Getter", getter},
                   {"GridKey", gridKey.isEmpty() ? TableDefs::newGridKey() : gridKey}});
        pays.post();
    }
    void bank(const QString &name, const QString &bik, const QString &cbill)
    {
        banks.append();
        set(banks, {{"BANK", name}, {"BIK", bik}, {"CBill", cbill}});
        banks.post();
    }
    // What another copy reads: "num payer>getter" in Num order, all orders.
    QString ordersOnDisk() { return onDisk("PaysDB", "Num", [](DbTable &t) {
        // Each row reads as number, space, payer, '>' and recipient, so an order with an empty
        // payer shows as "4 >В".
        return t.fieldByName(QStringLiteral("Num"))->asString() + QLatin1Char(' ') + t.fieldByName(QStringLiteral("Payer"))->asString()
               + QLatin1Char('>') + t.fieldByName(QStringLiteral("Getter"))->asString();
    }); }
    // Short names only, in short-name order.
    QString entriesOnDisk() { return onDisk("PayerDB", "PSName", [](DbTable &t) { return t.fieldByName(QStringLiteral("PSName"))->asString(); }); }
    QString banksOnDisk()
    {
        // Name and BIC joined by a space; a bank saved with an empty BIC therefore ends in a
        // trailing space.
        return onDisk("bank", "Bank", [](DbTable &t) {
            return t.fieldByName(QStringLiteral("BANK"))->asString() + QLatin1Char(' ') + t.fieldByName(QStringLiteral("BIK"))->asString();
        });
    }
    // Opens a new table on each call, without the journal's filter, walks it from first to eof and
    // joins the rows with ", "; an empty table yields an empty string.
    QString onDisk(const char *table, const char *order, const std::function<QString(DbTable &)> &row)
    {
        DbTable t;
        open(t, table, order);
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << row(t);
        return out.join(QStringLiteral(", "));
    }
    // Reads a field of the table's current record, whether posted or still being edited.
    QString field(DbTable &t, const char *name) { return t.fieldByName(QString::fromLatin1(name))->asString(); }
};

// Expected when a posted short name already exists in the payer directory.
const QString kDuplicate = QStringLiteral("Указанный плательщик/получатель уже есть в справочнике. Измените его краткое наименование и повторите попытку.");
// Expected after a confirmed delete of an entry that some order names as payer or recipient.
const QString kInUse = QStringLiteral("Удалить данного плательщика/получателя невозможно, т.к. он используется в платежных поручениях. "
                                      "Удалите, вначале, платежные поручения с этим плетельщиком/получателем и повторите попытку.");

} // namespace

class TestDirectories : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs init before each test function, so every test starts as the same user with the
    // same busy timeout, and a write blocked by the peer fails within the test instead of waiting
    // on.
    void init()
    {
        DbSession::instance().setUserName(QStringLiteral("User1"));
        DbSession::instance().setBusyTimeout(300);
    }

    // ---- Payer directory: add, copy, names -----------------------------------

    void addingTwiceReportsTheDuplicateAndDropsTheSecond()
    {
        // Both adds start from the same default short name, so the second post must collide with
        // the first.
        Db db;
        PromptScript prompts;
        PayerDirectory::beginAdd(db.payers);
        QCOMPARE(db.field(db.payers, "PSName"), QStringLiteral("Новый плательщик/получатель"));
        // The bank box's text passed here is what ends up in the entry's Bank field.
        QVERIFY(PayerDirectory::postEntry(db.payers, db.pays, QStringLiteral("ПАО СБЕРБАНК"), std::nullopt));
        QCOMPARE(db.field(db.payers, "Bank"), QStringLiteral("ПАО СБЕРБАНК")); // the bank box's text
        PayerDirectory::beginAdd(db.payers);
        QVERIFY(!PayerDirectory::postEntry(db.payers, db.pays, QString(), std::nullopt));
        QCOMPARE(prompts.texts(), QStringList{kDuplicate});
        // A failed duplicate post cancels the pending entry.
        QCOMPARE(db.payers.state(), DbTable::Browse); // cancelled: nothing left to post
        // With nothing pending, a further post returns false without showing the duplicate prompt
        // again.
        QVERIFY(!PayerDirectory::postEntry(db.payers, db.pays, QString(), std::nullopt));
        QCOMPARE(prompts.texts().size(), 1);
        QCOMPARE(db.entriesOnDisk(), QStringLiteral("Новый плательщик/получатель"));
    }

    // An empty short name is stored as a fixed placeholder, so a second empty name collides with
    // the first: the post succeeds only when i is 0.
    void emptyShortNameIsSavedAsNotGiven()
    {
        Db db;
        PromptScript prompts;
        for (int i = 0; i < 2; ++i) {
            PayerDirectory::beginAdd(db.payers);
            db.payers.fieldByName(QStringLiteral("PSName"))->setAsString(QString());
            QCOMPARE(PayerDirectory::postEntry(db.payers, db.pays, QString(), std::nullopt), i == 0);
        }
        QCOMPARE(prompts.texts(), QStringList{kDuplicate});
        QCOMPARE(db.entriesOnDisk(), QStringLiteral("Не указан"));
    }

    void copyTakesEverythingButTheSecondSignatureFlag()
    {
        Db db;
        PromptScript prompts;
        db.payers.append();
        Db::set(db.payers, {{"PSName", QStringLiteral("ООО Ромашка")}, {"PName", QStringLiteral("Общество\r\nРомашка")},
                            {"INN", QStringLiteral("7701234567")}, {"CPP", QStringLiteral("770101001")},
                            {"Bank", QStringLiteral("ПАО СБЕРБАНК")}, {"BIK", QStringLiteral("044525225")},
                            {"RBill", QStringLiteral("40702810900000000001")}, {"CBill", QStringLiteral("30101810400000000225")},
                            {"NoSecSign", true}});
        db.payers.post();
        PayerDirectory::beginCopy(db.payers);
        QCOMPARE(db.field(db.payers, "PSName"), QStringLiteral("ООО Ромашка#1"));
        for (const char *f : {"PName", "INN", "CPP", "Bank", "BIK", "RBill", "CBill"})
            QVERIFY2(!db.field(db.payers, f).isEmpty(), f);
        QVERIFY(db.payers.fieldByName(QStringLiteral("NoSecSign"))->isNull());
        QVERIFY(PayerDirectory::postEntry(db.payers, db.pays, db.field(db.payers, "Bank"), std::nullopt));
        QCOMPARE(db.field(db.payers, "PName"), QStringLiteral("Общество\r\nРомашка"));
        // A copy of the original again meets the copy made before.
        QVERIFY(db.payers.findKey({QStringLiteral("ООО Ромашка")}));
        PayerDirectory::beginCopy(db.payers);
        // The second copy gets the same "#1" name rather than a higher number, so it collides with
        // the first copy.
        QVERIFY(!PayerDirectory::postEntry(db.payers, db.pays, QString(), std::nullopt));
        QCOMPARE(prompts.texts(), QStringList{kDuplicate});
        QCOMPARE(db.entriesOnDisk(), QStringLiteral("ООО Ромашка, ООО Ромашка#1"));
    }

    // ---- Payer directory: rename ----------------------------------------------

    void renameReachesEveryOrder_data()
    {
        // Columns: the entry's old name, the name typed over it, and the orders expected on disk
        // afterwards.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("orders");
        // Orders: 1 А>Б, 2 Б>А, 3 А>А, 150 А>В (hidden by the view), 4 empty payer.
        QTest::newRow("payer and recipient, hidden too") << "А" << "Я"
                                                         << "1 Я>Б, 2 Б>Я, 3 Я>Я, 4 >В, 150 Я>В";
        QTest::newRow("same text") << "А" << "А" << "1 А>Б, 2 Б>А, 3 А>А, 4 >В, 150 А>В";
        QTest::newRow("letter case counts") << "А" << "а" << "1 а>Б, 2 Б>а, 3 а>а, 4 >В, 150 а>В";
        QTest::newRow("only as recipient") << "В" << "Г" << "1 А>Б, 2 Б>А, 3 А>А, 4 >Г, 150 А>Г";
    }
    // A rename rewrites the payer and the recipient of every order that names the old text
    // exactly, letter case included, whether or not the journal's filter hides the order. An order
    // with an empty payer is never touched, and a rename to the same text writes nothing, so
    // another copy's pending edit still posts.
    void renameReachesEveryOrder()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, orders);
        Db db;
        PromptScript prompts;
        for (const char *n : {"А", "Б", "В"})
            db.entry(QString::fromUtf8(n));
        db.order(1, QStringLiteral("А"), QStringLiteral("Б"));
        db.order(2, QStringLiteral("Б"), QStringLiteral("А"));
        db.order(3, QStringLiteral("А"), QStringLiteral("А"));
        db.order(150, QStringLiteral("А"), QStringLiteral("В"));
        db.order(4, QString(), QStringLiteral("В"));
        // Another copy is editing order 2 meanwhile: a rename that changes
        // nothing must not make its post fail.
        DbTable other;
        // The second copy puts order 2 into edit and leaves it unposted until the end of the test.
        db.open(other, "PaysDB", "Num");
        QVERIFY(other.findKey({2}));
        other.edit();
        other.fieldByName(QStringLiteral("Sum"))->setAsFloat(10);

        QVERIFY(db.payers.findKey({from}));
        // beginEdit returns the entry's current short name, which postEntry needs as the old name
        // to find the orders to rename.
        QCOMPARE(PayerDirectory::beginEdit(db.payers), from);
        db.payers.fieldByName(QStringLiteral("PSName"))->setAsString(to);
        QVERIFY(PayerDirectory::postEntry(db.payers, db.pays, QString(), from));
        QVERIFY(prompts.texts().isEmpty());
        QCOMPARE(db.ordersOnDisk(), orders);
        QCOMPARE(db.field(db.payers, "PSName"), to);
        // Orders 1, 2, 3 and 4 pass the filter; 150 stays hidden after the rename.
        QCOMPARE(db.pays.recordCount(), 4); // the journal's view is kept
        // The rename's transaction is always finished by the time postEntry returns.
        QVERIFY(!db.pays.inTransaction());
        // Order 2 bears А as recipient: renamed, its stale edit is refused.
        if (from == QStringLiteral("А") && to != from) {
            // Order 2 names А as recipient, so a real rename rewrote it and the second copy's
            // earlier edit no longer matches the stored row.
            QVERIFY_THROWS_EXCEPTION(DbError, other.post());
        } else {
            other.post();
        }
    }

    // With no entries, beginEdit has no current row: it returns an empty old name and leaves the
    // table inserting. An empty old name must not rename order 1, whose payer and recipient are
    // empty.
    void editOfAnEmptyDirectoryRenamesNoEmptyOrder()
    {
        Db db;
        db.order(1, QString(), QString());
        const QString old = PayerDirectory::beginEdit(db.payers);
        QVERIFY(old.isEmpty());
        QCOMPARE(db.payers.state(), DbTable::Insert);
        db.payers.fieldByName(QStringLiteral("PSName"))->setAsString(QStringLiteral("ООО Первое"));
        QVERIFY(PayerDirectory::postEntry(db.payers, db.pays, QString(), old));
        QCOMPARE(db.ordersOnDisk(), QStringLiteral("1 >"));
        QCOMPARE(db.entriesOnDisk(), QStringLiteral("ООО Первое"));
    }

    // Runs once with an existing order being edited and once with a new order being appended.
    void renameFromTheOrderEditorPostsThePendingOrder_data()
    {
        QTest::addColumn<bool>("newOrder");
        QTest::newRow("order being changed") << false;
        QTest::newRow("new order") << true;
    }
    // An order pending in the order editor is posted inside the rename, so it carries the new
    // name. The journal is then put back into edit on that order, and a cancel keeps the typed
    // Dest because it was already posted.
    void renameFromTheOrderEditorPostsThePendingOrder()
    {
        QFETCH(bool, newOrder);
        Db db;
        db.entry(QStringLiteral("А"));
        db.order(1, QStringLiteral("А"), QString());
        if (newOrder) {
            db.pays.append();
            Db::set(db.pays, {{"Num", 2}, {"GridKey", TableDefs::newGridKey()}, {"Payer", QStringLiteral("А")}});
        } else {
            db.pays.first();
            db.pays.edit();
        }
        // Typed into the pending order before the rename, to show it is posted rather than lost.
        db.pays.fieldByName(QStringLiteral("Dest"))->setAsString(QStringLiteral("typed"));
        QVERIFY(db.payers.findKey({QStringLiteral("А")}));
        const QString old = PayerDirectory::beginEdit(db.payers);
        db.payers.fieldByName(QStringLiteral("PSName"))->setAsString(QStringLiteral("Я"));
        QVERIFY(PayerDirectory::postEntry(db.payers, db.pays, QString(), old));
        // With a new order, order 2 is on disk too, with its payer renamed.
        QCOMPARE(db.ordersOnDisk(), newOrder ? QStringLiteral("1 Я>, 2 Я>") : QStringLiteral("1 Я>"));
        // Posted, and being edited again for the order editor, showing the new name.
        QCOMPARE(db.pays.state(), DbTable::Edit);
        QCOMPARE(db.field(db.pays, "Payer"), QStringLiteral("Я"));
        QCOMPARE(db.field(db.pays, "Dest"), QStringLiteral("typed"));
        db.pays.cancel();
        QCOMPARE(db.field(db.pays, "Dest"), QStringLiteral("typed"));
    }

    // The entry's post and the pending order's post share one transaction, so the order's key
    // clash rolls back the entry's rename as well. The entry is cancelled while the order keeps
    // being entered with its old payer, ready for another try.
    void failedRenameLeavesEverythingAsBefore()
    {
        Db db;
        PromptScript prompts;
        db.entry(QStringLiteral("А"));
        db.entry(QStringLiteral("Б"));
        // KEY1 is reused by the order appended below, which makes that order's post fail.
        db.order(1, QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("KEY1"));
        // The order being entered cannot be posted (its key is taken), which
        // comes after the entry's post in the transaction.
        db.pays.append();
        Db::set(db.pays, {{"Num", 2}, {"GridKey", QStringLiteral("KEY1")}, {"Payer", QStringLiteral("А")}});
        QVERIFY(db.payers.findKey({QStringLiteral("А")}));
        const QString old = PayerDirectory::beginEdit(db.payers);
        db.payers.fieldByName(QStringLiteral("PSName"))->setAsString(QStringLiteral("Я"));
        QVERIFY(!PayerDirectory::postEntry(db.payers, db.pays, QString(), old));
        // The prompt is a fixed lead text followed directly by the database's error text, with no
        // space between them.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Обратитесь к разработчику.Key violation.")});
        QCOMPARE(db.entriesOnDisk(), QStringLiteral("А, Б"));
        QCOMPARE(db.ordersOnDisk(), QStringLiteral("1 А>Б"));
        QCOMPARE(db.payers.state(), DbTable::Browse); // the entry's change is cancelled
        QCOMPARE(db.pays.state(), DbTable::Insert);   // the order is still being entered
        QCOMPARE(db.field(db.pays, "Payer"), QStringLiteral("А"));

        // A duplicate name is the entry's own failure.
        QVERIFY(db.payers.findKey({QStringLiteral("А")}));
        // The second part renames А to Б, a name already in the directory.
        PayerDirectory::beginEdit(db.payers);
        db.payers.fieldByName(QStringLiteral("PSName"))->setAsString(QStringLiteral("Б"));
        // The entry's own post fails first, so no order is rewritten and the duplicate prompt is
        // the latest one shown.
        QVERIFY(!PayerDirectory::postEntry(db.payers, db.pays, QString(), QStringLiteral("А")));
        QCOMPARE(prompts.texts().last(), kDuplicate);
        QCOMPARE(db.ordersOnDisk(), QStringLiteral("1 А>Б"));
    }

    // While another process holds a read on the journal, the rename cannot write. postEntry
    // reports the busy message once, rolls back both tables and leaves the entry in edit with the
    // typed name, so calling postEntry again after the peer ends completes the rename.
    void renameBlockedByAnotherCopyWaitsForAnotherTry()
    {
        Db db;
        PromptScript prompts;
        db.entry(QStringLiteral("А"));
        db.order(1, QStringLiteral("А"), QStringLiteral("А"));
        // Another copy reading the journal keeps it from being written until it ends.
        QProcess peer;
        // Arguments for the peer: folder, user, mode, table and a number handed on to it as it
        // stands.
        QVERIFY(startPeer(peer, {db.dir.path(), QStringLiteral("User2"), QStringLiteral("read-hold"), QStringLiteral("PaysDB"),
                                 QStringLiteral("1500")}));
        QVERIFY(db.payers.findKey({QStringLiteral("А")}));
        const QString old = PayerDirectory::beginEdit(db.payers);
        db.payers.fieldByName(QStringLiteral("PSName"))->setAsString(QStringLiteral("Я"));
        QVERIFY(!PayerDirectory::postEntry(db.payers, db.pays, QString(), old));
        QCOMPARE(prompts.texts().size(), 1);
        QVERIFY2(prompts.texts().first().contains(kBusyHint), qPrintable(prompts.texts().first()));
        // The busy message must be the program's own text, without the database engine's English
        // wording.
        QVERIFY(!prompts.texts().first().contains(QLatin1String("database"))); // no English of SQLite
        QCOMPARE(db.entriesOnDisk(), QStringLiteral("А"));
        QCOMPARE(db.ordersOnDisk(), QStringLiteral("1 А>А"));
        QCOMPARE(db.payers.state(), DbTable::Edit); // what was typed is kept
        QCOMPARE(db.field(db.payers, "PSName"), QStringLiteral("Я"));
        // The peer ends by itself; only then can the retry write.
        QVERIFY(peer.waitForFinished(10000));
        QVERIFY(PayerDirectory::postEntry(db.payers, db.pays, QString(), old));
        QCOMPARE(db.entriesOnDisk(), QStringLiteral("Я"));
        QCOMPARE(db.ordersOnDisk(), QStringLiteral("1 Я>Я"));
    }

    // The peer starts editing order 1 before the rename, which then commits with the new name.
    // Only afterwards is the peer told to post, and its post must fail with a
    // changed-by-another-user error, leaving the renamed order as it is.
    void orderEditedByAnotherCopyDuringARenameKeepsTheNewName()
    {
        Db db;
        db.entry(QStringLiteral("А"));
        db.order(1, QStringLiteral("А"), QStringLiteral("Б"));
        QProcess peer;
        QVERIFY(startPeer(peer, {db.dir.path(), QStringLiteral("User2"), QStringLiteral("edit-wait"), QStringLiteral("PaysDB"),
                                 QStringLiteral("Payer"), QStringLiteral("А"), QStringLiteral("Dest"), QStringLiteral("peer")}));
        QVERIFY(db.payers.findKey({QStringLiteral("А")}));
        const QString old = PayerDirectory::beginEdit(db.payers);
        db.payers.fieldByName(QStringLiteral("PSName"))->setAsString(QStringLiteral("Я"));
        QVERIFY(PayerDirectory::postEntry(db.payers, db.pays, QString(), old));
        // A "post" line on the peer's input triggers its post; closing the channel ends its input.
        peer.write("post\n");
        peer.closeWriteChannel();
        QVERIFY(peer.waitForFinished(10000));
        // The peer's whole output is read after it has finished.
        const QString said = QString::fromUtf8(peer.readAll());
        QVERIFY2(said.contains(QLatin1String("error")) && said.contains(QStringLiteral("изменена другим пользователем")), qPrintable(said));
        QCOMPARE(db.ordersOnDisk(), QStringLiteral("1 Я>Б"));
    }

    // ---- Payer directory: delete ----------------------------------------------

    void deleteIsRefusedForAnEntryInUse_data()
    {
        // Columns: the entry to delete, the answer to the confirmation, whether it is deleted, and
        // whether the in-use prompt follows.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("refused");
        QTest::newRow("payer") << "А" << int(Prompt::Yes) << false << true;
        QTest::newRow("recipient only") << "Б" << int(Prompt::Yes) << false << true;
        QTest::newRow("in a hidden order only") << "В" << int(Prompt::Yes) << false << true;
        QTest::newRow("unused") << "Г" << int(Prompt::Yes) << true << false;
        QTest::newRow("unused, answered No") << "Г" << int(Prompt::No) << false << false;
        QTest::newRow("letter case counts") << "д" << int(Prompt::Yes) << true << false;
    }
    // Delete first asks for confirmation. After a Yes it checks whether any order names the entry
    // as payer or recipient, hidden orders included, and if one does it shows the in-use prompt
    // and keeps the entry. Matching is case-sensitive: order 200 names Д, so the entry д is still
    // deletable.
    void deleteIsRefusedForAnEntryInUse()
    {
        QFETCH(QString, name);
        QFETCH(int, answer);
        QFETCH(bool, deleted);
        QFETCH(bool, refused);
        Db db;
        for (const char *n : {"А", "Б", "В", "Г", "д"})
            db.entry(QString::fromUtf8(n));
        db.order(1, QStringLiteral("А"), QString());
        db.order(2, QString(), QStringLiteral("Б"));
        db.order(200, QStringLiteral("В"), QStringLiteral("Д"));
        PromptScript prompts;
        prompts.answer(answer);
        QVERIFY(db.payers.findKey({name}));
        // deleteCurrent returns true only when the entry was actually deleted.
        QCOMPARE(PayerDirectory::deleteCurrent(db.payers, db.pays), deleted);
        QCOMPARE(prompts.shown().first().caption, QStringLiteral("Удаление"));
        QCOMPARE(prompts.shown().first().text, QStringLiteral("Вы действительно хотите удалить выбранного плетельщика/получателя? "));
        QCOMPARE(prompts.shown().first().buttons, int(Prompt::Yes | Prompt::No));
        QCOMPARE(prompts.shown().first().icon, Prompt::Warning);
        // A refusal adds exactly one Ok prompt after the confirmation; a No or a successful delete
        // shows only the confirmation.
        QCOMPARE(prompts.shown().size(), refused ? 2 : 1);
        if (refused) {
            QCOMPARE(prompts.shown().last().caption, QStringLiteral("Удаление..."));
            QCOMPARE(prompts.shown().last().text, kInUse);
            QCOMPARE(prompts.shown().last().buttons, int(Prompt::Ok));
        }
        QCOMPARE(db.entriesOnDisk().contains(name), !deleted);
        // The use check leaves no transaction open whatever the outcome.
        QVERIFY(!db.pays.inTransaction());
    }

    // An order still being appended names А as recipient; the use check sees it although it is not
    // posted, and leaves it pending rather than posting or cancelling it.
    void orderBeingEnteredCountsAsAUse()
    {
        Db db;
        db.entry(QStringLiteral("А"));
        db.pays.append();
        Db::set(db.pays, {{"Num", 1}, {"GridKey", TableDefs::newGridKey()}, {"Getter", QStringLiteral("А")}});
        PromptScript prompts;
        prompts.answer(Prompt::Yes);
        QVERIFY(!PayerDirectory::deleteCurrent(db.payers, db.pays));
        QCOMPARE(prompts.shown().last().text, kInUse);
        QCOMPARE(db.pays.state(), DbTable::Insert); // the order is still being entered
        QCOMPARE(db.entriesOnDisk(), QStringLiteral("А"));
    }

    // With no entries there is nothing to confirm, so no prompt is shown and false is returned.
    void deleteOnAnEmptyDirectoryAsksNothing()
    {
        Db db;
        PromptScript prompts;
        QVERIFY(!PayerDirectory::deleteCurrent(db.payers, db.pays));
        QVERIFY(prompts.shown().isEmpty());
    }

    // ---- The payer editor's bank look-ups ------------------------------------

    void bicLooksUpExactlyNineCharacters_data()
    {
        // Columns: the typed BIC, whether the BIC box has focus, what the box then shows, and the
        // entry's Bank and CBill afterwards.
        QTest::addColumn<QString>("bic");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<QString>("box");   // "-" when the box is left alone
        QTest::addColumn<QString>("bank");  // the entry's Bank and CBill afterwards
        QTest::addColumn<QString>("cbill");
        QTest::newRow("found") << "044525225" << true << "ПАО СБЕРБАНК г Москва" << "ПАО СБЕРБАНК г Москва" << "30101810400000000225";
        QTest::newRow("8 digits") << "04452522" << true << "-" << "старый банк" << "старый счет";
        QTest::newRow("10 digits") << "0445252250" << true << "-" << "старый банк" << "старый счет";
        QTest::newRow("absent") << "049999999" << true << "" << "" << "";
        QTest::newRow("not focused") << "044525225" << false << "-" << "старый банк" << "старый счет";
    }
    // A BIC is looked up only while its box has focus and only when exactly nine characters are
    // typed. A found bank returns its name for the box and fills Bank and CBill; an unknown
    // nine-character BIC returns empty text and clears both; any other case returns nothing and
    // leaves the fields as they were.
    void bicLooksUpExactlyNineCharacters()
    {
        QFETCH(QString, bic);
        QFETCH(bool, focused);
        QFETCH(QString, box);
        QFETCH(QString, bank);
        QFETCH(QString, cbill);
        Db db;
        db.bank(QStringLiteral("ПАО СБЕРБАНК г Москва"), QStringLiteral("044525225"), QStringLiteral("30101810400000000225"));
        db.bank(QStringLiteral("АО АЛЬФА-БАНК г Москва"), QStringLiteral("044525593"), QStringLiteral("30101810200000000593"));
        db.payers.append();
        Db::set(db.payers, {{"PSName", QStringLiteral("А")}, {"Bank", QStringLiteral("старый банк")}, {"CBill", QStringLiteral("старый счет")}});
        // The look-up works on the bank table and the pending payer entry; activate is called
        // before any event.
        PayerBankLookup lookup(db.banks, db.payers);
        lookup.activate();
        if (focused)
            lookup.bicBoxEntered();
        const auto shown = lookup.bicChanged(bic);
        QCOMPARE(shown ? shown->text : QStringLiteral("-"), box);
        QCOMPARE(db.field(db.payers, "Bank"), bank);
        QCOMPARE(db.field(db.payers, "CBill"), cbill);
    }

    // Typed text is matched case-insensitively against the start of the bank names in name order.
    // A match fills the box with the stored name, selected from one past the previously typed
    // length, and copies Bank, BIK and CBill into the entry. The typed length is then remembered
    // for the next change.
    void completionOfTheBankName()
    {
        Db db;
        db.bank(QStringLiteral("ПАО СБЕРБАНК г Москва"), QStringLiteral("044525225"), QStringLiteral("30101810400000000225"));
        db.bank(QStringLiteral("ПАО СБЕРБАНК г Новосибирск"), QStringLiteral("045004641"), QStringLiteral("30101810500000000641"));
        db.bank(QStringLiteral("АО АЛЬФА-БАНК г Москва"), QStringLiteral("044525593"), QStringLiteral("30101810200000000593"));
        db.bank(QStringLiteral("Банк Левобережный"), QStringLiteral("045004850"), QStringLiteral("30101810100000000850"));
        db.payers.append();
        Db::set(db.payers, {{"PSName", QStringLiteral("А")}, {"BIK", QStringLiteral("111111111")}}); // a BIC typed before
        PayerBankLookup lookup(db.banks, db.payers);
        lookup.activate();
        // bankNames lists every bank in the table, four here.
        QCOMPARE(lookup.bankNames().size(), 4);

        // Without focus the change returns nothing and the remembered length stays 0.
        QVERIFY(!lookup.bankTextChanged(QStringLiteral("п"))); // not focused: nothing
        QCOMPARE(lookup.previousLength(), 0);
        lookup.bankBoxEntered();
        // Typed in lower case letter by letter, completed with the name as stored.
        struct Step { const char *typed; const char *shown; int selectFrom; };
        // selectFrom is the previous length plus one: 0+1, then 1+1 for "па", then 2+1 for the
        // long text, since the length remembered after "па" is 2.
        const Step steps[] = {{"п", "ПАО СБЕРБАНК г Москва", 1}, {"па", "ПАО СБЕРБАНК г Москва", 2},
                              {"пао сбербанк г н", "ПАО СБЕРБАНК г Новосибирск", 3}};
        for (const Step &s : steps) {
            const auto box = lookup.bankTextChanged(QString::fromUtf8(s.typed));
            QVERIFY2(box.has_value(), s.typed);
            QCOMPARE(box->text, QString::fromUtf8(s.shown));
            QCOMPARE(box->selectFrom, s.selectFrom);
            QCOMPARE(lookup.previousLength(), int(QString::fromUtf8(s.typed).size()));
        }
        QCOMPARE(db.field(db.payers, "Bank"), QStringLiteral("ПАО СБЕРБАНК г Новосибирск"));
        QCOMPARE(db.field(db.payers, "BIK"), QStringLiteral("045004641"));
        QCOMPARE(db.field(db.payers, "CBill"), QStringLiteral("30101810500000000641"));

        // Shortening the text only stores its length.
        QVERIFY(!lookup.bankTextChanged(QStringLiteral("пао сб")));
        QCOMPARE(lookup.previousLength(), 6);
        QCOMPARE(db.field(db.payers, "BIK"), QStringLiteral("045004641"));
        QCOMPARE(db.field(db.payers, "Bank"), QStringLiteral("ПАО СБЕРБАНК г Новосибирск"));

        // A name no bank starts with is the entry's bank, BIC and account stay.
        QVERIFY(!lookup.bankTextChanged(QStringLiteral("пао сбх")));
        QCOMPARE(db.field(db.payers, "Bank"), QStringLiteral("пао сбх"));
        QCOMPARE(db.field(db.payers, "BIK"), QStringLiteral("045004641"));

        // Mixed case in the table is found whatever the letter case typed.
        lookup.activate();
        QVERIFY(!lookup.bankBoxFocused()); // activation clears the focus flag
        lookup.bankBoxEntered();
        const auto box = lookup.bankTextChanged(QStringLiteral("БАНК Л"));
        QVERIFY(box.has_value());
        QCOMPARE(box->text, QStringLiteral("Банк Левобережный"));
        QCOMPARE(box->selectFrom, 1); // previous length 0 after activation, plus one
        // Past the last name: nothing starts with it.
        QVERIFY(!lookup.bankTextChanged(QStringLiteral("ЯЯЯЯЯЯЯ")));
        QCOMPARE(db.field(db.payers, "Bank"), QStringLiteral("ЯЯЯЯЯЯЯ"));
    }

    // bankNames is sorted by name. Closing the list over a bank's exact name copies its BIC and
    // account into the entry; closing it over any other text makes that text the bank and keeps
    // the BIC.
    void choosingFromTheBankList()
    {
        Db db;
        db.bank(QStringLiteral("ПАО СБЕРБАНК г Москва"), QStringLiteral("044525225"), QStringLiteral("30101810400000000225"));
        db.bank(QStringLiteral("АО АЛЬФА-БАНК г Москва"), QStringLiteral("044525593"), QStringLiteral("30101810200000000593"));
        db.payers.append();
        Db::set(db.payers, {{"PSName", QStringLiteral("А")}, {"BIK", QStringLiteral("111111111")}, {"CBill", QStringLiteral("1")}});
        PayerBankLookup lookup(db.banks, db.payers);
        lookup.activate();
        QCOMPARE(lookup.bankNames(), QStringList({QStringLiteral("АО АЛЬФА-БАНК г Москва"), QStringLiteral("ПАО СБЕРБАНК г Москва")}));
        // Closed over text that names no bank: the text is the bank, the BIC stays.
        lookup.bankListClosed(QStringLiteral("Мой банк"));
        QCOMPARE(db.field(db.payers, "Bank"), QStringLiteral("Мой банк"));
        QCOMPARE(db.field(db.payers, "BIK"), QStringLiteral("111111111"));
        lookup.bankListClosed(QStringLiteral("АО АЛЬФА-БАНК г Москва"));
        QCOMPARE(db.field(db.payers, "BIK"), QStringLiteral("044525593"));
        QCOMPARE(db.field(db.payers, "CBill"), QStringLiteral("30101810200000000593"));
        // After a failed post the entry is not pending: the look-ups write nothing.
        db.payers.cancel();
        lookup.bankBoxEntered();
        // The box is still completed, though nothing is written into the entry that is no longer
        // being edited.
        QVERIFY(lookup.bankTextChanged(QStringLiteral("п")).has_value());
        lookup.bankListClosed(QStringLiteral("x"));
    }

    // ---- Bank directory -------------------------------------------------------

    void bankEditorNamesAndDuplicates()
    {
        // beginAdd fills in a default bank name, so a second add without changes collides with the
        // first. A failed duplicate post cancels the insert, and an empty name is stored as the
        // same placeholder used for payers.
        Db db;
        PromptScript prompts;
        BankDirectory::beginAdd(db.banks);
        QCOMPARE(db.field(db.banks, "BANK"), QStringLiteral("Новый банк"));
        QVERIFY(BankDirectory::postBank(db.banks));
        BankDirectory::beginAdd(db.banks);
        QVERIFY(!BankDirectory::postBank(db.banks));
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Указанный банк уже есть в справочнике. Измените его наименование и повторите попытку.")});
        QCOMPARE(db.banks.state(), DbTable::Browse);
        BankDirectory::beginEdit(db.banks);
        db.banks.fieldByName(QStringLiteral("BANK"))->setAsString(QString());
        QVERIFY(BankDirectory::postBank(db.banks));
        // The trailing space is the empty BIC after the placeholder name.
        QCOMPARE(db.banksOnDisk(), QStringLiteral("Не указан "));
    }

    // With an empty table, deleting the current bank asks nothing and returns false, while
    // clearing the directory still asks and returns true after a Yes. Queued answers are used in
    // order: No refuses the first delete, Yes allows the second.
    void deletingBanks()
    {
        Db db;
        db.entry(QStringLiteral("А"), QStringLiteral("ПАО СБЕРБАНК"), QStringLiteral("044525225"));
        {
            PromptScript prompts; // an empty table: Delete asks nothing, Delete all does
            QVERIFY(!BankDirectory::deleteCurrent(db.banks));
            QVERIFY(prompts.shown().isEmpty());
            prompts.answer(Prompt::Yes);
            QVERIFY(BankDirectory::deleteAll(db.banks));
            QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Вы действительно хотите очистить справочник банков?")});
            QCOMPARE(prompts.shown().first().icon, Prompt::Warning);
        }
        // The first bank shares its name and BIC with entry А's bank, which shows that clearing
        // the banks does not touch payer entries.
        db.bank(QStringLiteral("ПАО СБЕРБАНК"), QStringLiteral("044525225"), QString());
        db.bank(QStringLiteral("Б"), QStringLiteral("1"), QString());
        PromptScript prompts;
        prompts.answer(Prompt::No);
        prompts.answer(Prompt::Yes);
        db.banks.first();
        QVERIFY(!BankDirectory::deleteCurrent(db.banks));
        QVERIFY(BankDirectory::deleteCurrent(db.banks));
        QCOMPARE(prompts.texts().first(), QStringLiteral("Вы действительно хотите удалить из справочника выбранный банк? "));
        QCOMPARE(prompts.shown().first().caption, QStringLiteral("Удаление"));
        QCOMPARE(db.banksOnDisk(), QStringLiteral("ПАО СБЕРБАНК 044525225")); // "Б" sorts first, it went
        prompts.answer(Prompt::No);
        QVERIFY(!BankDirectory::deleteAll(db.banks));
        prompts.answer(Prompt::Yes);
        QVERIFY(BankDirectory::deleteAll(db.banks));
        QCOMPARE(db.banksOnDisk(), QString());
        QCOMPARE(db.entriesOnDisk(), QStringLiteral("А")); // payer entries keep their copies
        QCOMPARE(db.field(db.payers, "Bank"), QStringLiteral("ПАО СБЕРБАНК"));
    }

    // Adds a bank for each bank name in the payer directory that is not yet in the bank table,
    // taking the BIC and account of the first entry in short-name order. Entries without a bank
    // name add nothing. Names are cut to the bank table's width, 215 characters here since the
    // stored name is the 214 Ж letters plus "a", so the two long names collapse into one bank.
    void fillFromThePayerDirectory()
    {
        Db db;
        const QString longName = QString(214, QChar(0x0416));
        // Entries in short-name order: А and Б name one bank with other BICs.
        db.entry(QStringLiteral("Б"), QStringLiteral("ПАО СБЕРБАНК"), QStringLiteral("222222222"), QStringLiteral("2"));
        db.entry(QStringLiteral("А"), QStringLiteral("ПАО СБЕРБАНК"), QStringLiteral("111111111"), QStringLiteral("1"));
        db.entry(QStringLiteral("В"), QStringLiteral("АО Банк"), QStringLiteral("333333333"), QStringLiteral("3"));
        db.entry(QStringLiteral("Г"), QString(), QStringLiteral("444444444")); // no bank name: adds nothing
        db.entry(QStringLiteral("Д"), longName + QStringLiteral("ab"), QStringLiteral("555555555")); // cut to the bank table's width
        db.entry(QStringLiteral("Е"), longName + QStringLiteral("ac"), QStringLiteral("666666666")); // same once cut
        db.bank(QStringLiteral("АО Банк"), QStringLiteral("999999999"), QStringLiteral("9")); // present: untouched
        QVERIFY(db.payers.findKey({QStringLiteral("В")}));
        // Returns the count of banks added: the cut long name and the one named by А and Б; АО
        // Банк already exists.
        QCOMPARE(BankDirectory::fillFromPayers(db.payers, db.banks), 2);
        const QString cut = longName + QStringLiteral("a 555555555, ");
        const QString expected = QStringLiteral("АО Банк 999999999, ") + cut + QStringLiteral("ПАО СБЕРБАНК 111111111");
        QCOMPARE(db.banksOnDisk(), expected);
        QCOMPARE(db.field(db.payers, "PSName"), QStringLiteral("В")); // the directory's current row stays
        // A second run finds every name present and adds none.
        QCOMPARE(BankDirectory::fillFromPayers(db.payers, db.banks), 0); // twice: nothing new
        PromptScript prompts;
        prompts.answer(Prompt::Yes);
        BankDirectory::deleteAll(db.banks);
        // After clearing, АО Банк is added too, this time with entry В's BIC.
        QCOMPARE(BankDirectory::fillFromPayers(db.payers, db.banks), 3);
        QCOMPARE(db.banksOnDisk(), QStringLiteral("АО Банк 333333333, ") + cut + QStringLiteral("ПАО СБЕРБАНК 111111111"));
        QVERIFY(!db.banks.inTransaction());
    }
};

// Runs the tests with a core application and no GUI; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDirectories)
#include "tst_directories.moc"
