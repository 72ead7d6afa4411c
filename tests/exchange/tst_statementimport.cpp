// The bank's statement read back into the journal: which orders match, what
// is written, what is only listed, and that it is all or nothing.
#include "BankExchange.h"
#include "Clock.h"
#include "Cp1251.h"
#include "DbSession.h"
#include "ExchangeFixture.h"
#include "KvError.h"
#include "OrderExport.h"
#include "StatementImport.h"
#include "TestSupport.h"

#include <QDir>
#include <QtTest>

namespace {

// The firm's own account: the account section names it and the payer Ромашка in Journal carries
// it, so documents paid from it are the ones the import looks at.
const QString kOurs = QStringLiteral("40702810938000012345");
const QString kOther = QStringLiteral("40702810000000000999");

// One document section of a statement. A debited left null (the default, or QString() as in
// mixedDocs and undatedDocuments) writes no ДатаСписано line at all, which is how a document
// without a debit date is made.
struct Doc {
    QString type; // empty: a payment order
    // Only payerAccount, debited and recipient differ between the documents below; the recipient
    // appears in the details list of unmatched documents.
    QString number, date, sum, payerAccount = kOurs, debited, recipient = QStringLiteral("ООО Канцтовары");
};

// Builds the text of an exchange file with CRLF line ends: the header, the account section when
// asked for, one section per Doc, and the closing КонецФайла line, without which the import
// refuses the file as truncated.
QString statement(const QList<Doc> &docs, bool withAccountSection = true)
{
    QString s = QStringLiteral("1CClientBankExchange\r\nВерсияФормата=1.03\r\nКодировка=Windows\r\nОтправитель=Банк\r\n"
                               "ДатаНачала=01.03.2024\r\nДатаКонца=05.03.2024\r\n");
    // Without this section the import can only tell our documents by the payers' accounts in the
    // journal, as oursByThePayersAccount checks.
    if (withAccountSection)
        s += QStringLiteral("СекцияРасчСчет\r\nДатаНачала=01.03.2024\r\nДатаКонца=05.03.2024\r\nРасчСчет=%1\r\n"
                            "НачальныйОстаток=0.00\r\nКонецРасчСчет\r\n").arg(kOurs);
    for (const Doc &d : docs) {
        // The multi-argument arg fills %1 to %6 in one pass, so a value holding a percent sign is
        // not substituted again.
        s += QStringLiteral("СекцияДокумент=%1\r\nНомер=%2\r\nДата=%3\r\nСумма=%4\r\nПлательщикСчет=%5\r\nПолучатель1=%6\r\n")
                 .arg(d.type.isEmpty() ? QStringLiteral("Платежное поручение") : d.type, d.number, d.date, d.sum, d.payerAccount, d.recipient);
        // isNull rather than isEmpty, so a null debited leaves the line out instead of writing it
        // with an empty value.
        if (!d.debited.isNull())
            s += QStringLiteral("ДатаСписано=%1\r\n").arg(d.debited);
        s += QStringLiteral("ДатаПоступило=05.03.2024\r\nКонецДокумента\r\n");
    }
    return s + QStringLiteral("КонецФайла\r\n");
}

// Our firm and a supplier, and the orders of the statements below.
struct Journal {
    // The journal tables in a folder of their own, reached by the tests through db.folder and
    // db.dir; a to e hold the ids of orders 15 to 19.
    ExchangeDb db;
    qint64 a = 0, b = 0, c = 0, d = 0, e = 0;
    Journal()
    {
        // Ромашка has the account kOurs, the supplier kOther; the orders below name Ромашка as
        // payer, which ties them to kOurs.
        db.addPayer({QStringLiteral("Ромашка"), QStringLiteral("ООО Ромашка"), QStringLiteral("7701234567"), QString(),
                     QStringLiteral("Банк"), QStringLiteral("044525225"), kOurs});
        db.addPayer({QStringLiteral("Поставщик"), QString(), QStringLiteral("5003012345"), QString(), QStringLiteral("Банк"),
                     QStringLiteral("044030001"), kOther});
        const FieldValues ours{{QStringLiteral("Payer"), QStringLiteral("Ромашка")}, {QStringLiteral("Getter"), QStringLiteral("Поставщик")}};
        // The amount is not exactly 1500: the statement's 1500.00 still matches, because amounts
        // are compared to the kopeck (see the check on a below).
        a = db.addOrder(15, QDate(2024, 3, 1), 1499.9999999, ours);
        b = db.addOrder(16, QDate(2024, 3, 1), 250, ours);
        FieldValues marked = ours;
        // c is already marked with 04.03.2024, the very date the statement gives, so it lands in
        // plan.already and is not written again.
        marked << std::pair{QStringLiteral("SpisDate"), QVariant(QDate(2024, 3, 4))};
        c = db.addOrder(17, QDate(2024, 3, 2), 99.99, marked);
        // last() is the SpisDate pair appended above; d gets 03.03.2024 while the statement says
        // 05.03.2024, which makes it the one conflict that is asked about.
        marked.last().second = QDate(2024, 3, 3);
        d = db.addOrder(18, QDate(2024, 3, 2), 10, marked);
        // e is unmarked and has the same date and amount as document № 44, so only the number
        // keeps them apart.
        e = db.addOrder(19, QDate(2024, 3, 2), 10, ours);
    }
    // Writes the statement into the journal's folder; empty bytes mean encode text as CP1251,
    // while non-empty bytes (UTF-8, truncated or foreign content) are written as they are.
    QString file(const QString &text, const QByteArray &bytes = {})
    {
        const QString path = db.dir.filePath(QStringLiteral("kl_to_1c.txt"));
        writeBytes(path, bytes.isEmpty() ? Cp1251::encode(text) : bytes);
        return path;
    }
    // A null QDate when the order has no SpisDate, which the checks use for "not marked".
    QDate spis(qint64 id) { return db.value(id, "SpisDate").toDate(); }
};

// Ours debited (two new, one already marked, one marked with another day),
// one of ours unknown to the journal, money that came in, a bank order.
QList<Doc> mixedDocs()
{
    // Traced through the plan: 000015 and 16 (its account written with spaces) are new marks; 17
    // is already marked; 18 conflicts; 44 is ours but unknown; 7, money that came in, and the bank
    // order are the 2 skipped.
    return {{{}, QStringLiteral("000015"), QStringLiteral("01.03.2024"), QStringLiteral("1500.00"), kOurs, QStringLiteral("04.03.2024")},
            {{}, QStringLiteral("16"), QStringLiteral("01.03.2024"), QStringLiteral("250"), QStringLiteral("40702 810 9 3800 0012345"),
             QStringLiteral("04.03.2024")},
            {{}, QStringLiteral("17"), QStringLiteral("02.03.2024"), QStringLiteral("99.99"), kOurs, QStringLiteral("04.03.2024")},
            {{}, QStringLiteral("18"), QStringLiteral("02.03.2024"), QStringLiteral("10.00"), kOurs, QStringLiteral("05.03.2024")},
            {{}, QStringLiteral("44"), QStringLiteral("02.03.2024"), QStringLiteral("10.00"), kOurs, QStringLiteral("05.03.2024"),
             QStringLiteral("ИП Иванов")},
            {{}, QStringLiteral("7"), QStringLiteral("02.03.2024"), QStringLiteral("300.00"), QStringLiteral("40817810000000000001"),
             QString(), QStringLiteral("ООО Ромашка")},
            {QStringLiteral("Банковский ордер"), QStringLiteral("1"), QStringLiteral("03.03.2024"), QStringLiteral("5.00"), kOurs,
             QStringLiteral("03.03.2024")}};
}

} // namespace

class TestStatementImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // busyTable lowers the busy timeout of the shared session to 100 ms; without restoring it the
    // next tests would fail on any brief lock.
    void cleanup() { DbSession::instance().setBusyTimeout(10000); }

    // The UTF-8 row keeps the header's Кодировка=Windows, so it checks that UTF-8 bytes are read
    // correctly all the same.
    void matchesAndMarks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("keep the other date") << int(Prompt::No) << false;
        QTest::newRow("replace it, UTF-8 file") << int(Prompt::Yes) << true;
    }
    void matchesAndMarks()
    {
        QFETCH(int, answer);
        QFETCH(bool, utf8);
        Journal j;
        const QString text = statement(mixedDocs());
        const QString path = j.file(text, utf8 ? text.toUtf8() : QByteArray());
        // Scripts the answer to the prompts shown while it lives and records them; it must exist
        // before run so the conflict question is answered.
        PromptScript prompts;
        prompts.answer(answer);
        const auto result = StatementImport::run(j.db.folder, path);
        QVERIFY(result);
        // Only the conflict of № 18 is asked about, with Yes, No and Cancel; amounts are shown
        // with a decimal comma.
        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(prompts.shown()[0].buttons, int(Prompt::Yes | Prompt::No | Prompt::Cancel));
        QCOMPARE(prompts.texts()[0], QStringLiteral("У 1 из найденных платежных поручений в журнале уже стоит другая дата списания:\n\n"
                                                    "№ 18 от 02.03.2024 на 10,00: в журнале 03.03.2024, в выписке 05.03.2024\n\n"
                                                    "Заменить ее датой из выписки?\nДа — заменить, Нет — оставить прежние даты, "
                                                    "Отмена — не загружать выписку."));
        QCOMPARE(j.spis(j.a), QDate(2024, 3, 4)); // 1499.9999999 is 1500.00 to the kopeck; leading zeros of the number
        QCOMPARE(j.spis(j.b), QDate(2024, 3, 4));
        QCOMPARE(j.spis(j.c), QDate(2024, 3, 4));
        QCOMPARE(j.spis(j.d), answer == Prompt::Yes ? QDate(2024, 3, 5) : QDate(2024, 3, 3));
        QCOMPARE(j.spis(j.e), QDate()); // same date and amount as № 44, another number

        // The plan keeps the conflict apart from marks whatever the answer; the summary's count of
        // marked orders adds it only after Yes: 2 + 1 = 3, otherwise 2.
        const StatementImport::Plan &p = result->plan;
        QCOMPARE(p.marks.size(), 2);
        QCOMPARE(p.already.size(), 1);
        QCOMPARE(p.conflicts.size(), 1);
        QCOMPARE(p.unmatched.size(), 1);
        QCOMPARE(p.skipped, 2);
        QCOMPARE(StatementImport::summary(*result),
                 (QStringList{QStringLiteral("Выписка: %1").arg(QDir::toNativeSeparators(path)),
                              QStringLiteral("Счет: %1, период с 01.03.2024 по 05.03.2024").arg(kOurs),
                              QStringLiteral("Отмечено списанными: %1").arg(answer == Prompt::Yes ? 3 : 2),
                              QStringLiteral("Уже были отмечены: 1"),
                              answer == Prompt::Yes ? QStringLiteral("Из них с заменой прежней даты списания: 1")
                                                    : QStringLiteral("Оставлена прежняя дата списания: 1"),
                              QStringLiteral("Не найдено в журнале: 1"), QStringLiteral("Пропущено прочих документов: 2")}));
        // Unmatched documents open the details, so they are checked by position; the conflict and
        // the marks are only checked to be present.
        const QStringList details = StatementImport::details(*result).split(QLatin1Char('\n'));
        QCOMPARE(details.mid(0, 2), (QStringList{QStringLiteral("Не найдены в журнале:"),
                                                 QStringLiteral("  № 44 от 02.03.2024 на 10,00, получатель ИП Иванов")}));
        QVERIFY(details.contains(QStringLiteral("  № 18 от 02.03.2024 на 10,00: в журнале было 03.03.2024, в выписке 05.03.2024")));
        QVERIFY(details.contains(QStringLiteral("  № 15 от 01.03.2024 на 1500,00 — 04.03.2024")));

        // The same statement again: all marked, nothing asked (the other date is asked about again when kept).
        PromptScript again;
        again.answer(Prompt::No);
        // After Yes, № 18 now has 05.03.2024 and counts as already marked (15, 16, 17, 18 = 4);
        // after No it still conflicts, so it is asked about again and 3 are already marked.
        const auto second = StatementImport::run(j.db.folder, path);
        QVERIFY(second);
        QCOMPARE(second->plan.marks.size(), 0);
        QCOMPARE(second->plan.already.size(), answer == Prompt::Yes ? 4 : 3);
        QCOMPARE(again.shown().size(), answer == Prompt::Yes ? 0 : 1);
    }

    // Cancel on the conflict question loads nothing, not even orders 15 and 16, which needed no
    // question: the question comes before anything is written.
    void cancelChangesNothing()
    {
        Journal j;
        const auto before = j.db.allOrders();
        PromptScript prompts;
        prompts.answer(Prompt::Cancel);
        QVERIFY(!StatementImport::run(j.db.folder, j.file(statement(mixedDocs()))));
        QCOMPARE(j.db.allOrders(), before);
    }

    // Without an account section the journal's payers tell which documents are ours.
    void oursByThePayersAccount()
    {
        Journal j;
        PromptScript prompts;
        // The date without leading zeros and the amount with a decimal comma still match order 19
        // (e), and with no conflict no prompt is shown.
        const auto r = StatementImport::run(
            j.db.folder, j.file(statement({{{}, QStringLiteral("19"), QStringLiteral("2.3.2024"), QStringLiteral("10,00"),
                                            QStringLiteral("40702810938000012345"), QStringLiteral("06.03.2024")}},
                                          false)));
        QVERIFY(r);
        QCOMPARE(prompts.shown().size(), 0);
        QCOMPARE(j.spis(j.e), QDate(2024, 3, 6));
        QCOMPARE(r->plan.marks.size(), 1);
    }

    // Two journal orders with the same number, date and amount; the statement repeats their
    // document three times.
    void twoOrdersAlike()
    {
        Journal j;
        const FieldValues ours{{QStringLiteral("Payer"), QStringLiteral("Ромашка")}};
        const qint64 twin1 = j.db.addOrder(50, QDate(2024, 3, 4), 7, ours);
        const qint64 twin2 = j.db.addOrder(50, QDate(2024, 3, 4), 7, ours);
        const Doc doc{{}, QStringLiteral("50"), QStringLiteral("04.03.2024"), QStringLiteral("7.00"), kOurs, QStringLiteral("05.03.2024")};
        PromptScript prompts;
        const auto r = StatementImport::run(j.db.folder, j.file(statement({doc, doc, doc})));
        QVERIFY(r);
        QCOMPARE(j.spis(twin1), QDate(2024, 3, 5));
        QCOMPARE(j.spis(twin2), QDate(2024, 3, 5));
        // Both twins get the date, and the plan counts 1 in repeated.
        QCOMPARE(r->plan.repeated, 1);
    }

    // A matching document without ДатаСписано is listed as undated and the order stays unmarked.
    void undatedDocuments()
    {
        Journal j;
        PromptScript prompts;
        const auto r = StatementImport::run(j.db.folder, j.file(statement({{{}, QStringLiteral("16"), QStringLiteral("01.03.2024"),
                                                                             QStringLiteral("250.00"), kOurs, QString()}})));
        QVERIFY(r);
        QCOMPARE(r->plan.undated.size(), 1);
        QCOMPARE(j.spis(j.b), QDate());
        QVERIFY(StatementImport::summary(*r).contains(QStringLiteral("Найдены, но в выписке нет даты списания: 1")));
    }

    void refusedFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // Truncated keeps the first half of a good file, so the closing КонецФайла line is
        // missing; foreign does not start with the 1CClientBankExchange line.
        const QByteArray good = Cp1251::encode(statement(mixedDocs()));
        QTest::newRow("truncated") << good.left(good.size() / 2)
                                   << QStringLiteral("Файл обмена оборван: нет последней строки «КонецФайла». "
                                                     "Возможно, файл записан или скопирован не полностью.");
        QTest::newRow("foreign") << QByteArray("<?xml version=\"1.0\"?><ED807/>")
                                 << QStringLiteral("Это не файл обмена с банком: он должен начинаться строкой «1CClientBankExchange».");
    }
    void refusedFilesChangeNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        Journal j;
        const auto before = j.db.allOrders();
        // Empty text with non-empty bytes: the bytes are written unchanged.
        const QString path = j.file(QString(), bytes);
        PromptScript prompts;
        // Each refusal shows one warning naming the file and the reason, and the orders stay as
        // they were.
        QVERIFY(!StatementImport::run(j.db.folder, path));
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Выписка из файла %1 не загружена.\n%2\nЖурнал не изменен.")
                                                  .arg(QDir::toNativeSeparators(path), reason)});
        QCOMPARE(prompts.shown()[0].icon, Prompt::Warning);
        QCOMPARE(j.db.allOrders(), before);
    }

    void ourOwnExportIsNoStatement()
    {
        Journal j;
        PromptScript prompts;
        const QString path = j.db.dir.filePath(QStringLiteral("1c_to_kl.txt"));
        OrderExport::Choice c;
        c.from = QDate(2024, 3, 1);
        c.to = QDate(2024, 3, 2);
        // The export of 01.03 to 02.03 writes all five orders of Journal; that file, read back as
        // a statement, is recognised as our own export and refused.
        QCOMPARE(OrderExport::run(j.db.folder, c, path), 5);
        QVERIFY(!StatementImport::run(j.db.folder, path));
        QVERIFY(prompts.texts().last().contains(QStringLiteral("Похоже, это файл выгрузки платежных поручений в банк.")));
    }

    // Another copy sets a date after the statement was read: nothing is written.
    void allOrNothing()
    {
        Journal j;
        BankExchangeReader reader;
        QVERIFY(reader.read(Cp1251::encode(statement(mixedDocs()))));
        // Plans from the reader without applying, so another user's change can be slipped in
        // between plan and apply.
        const StatementImport::Plan plan = StatementImport::plan(reader, j.db.folder);
        QCOMPARE(plan.marks.size(), 2);
        {
            // A second handle on PaysDB standing in for another copy of the program; the scope
            // closes it before apply runs.
            auto other = j.db.table("PaysDB");
            QVERIFY(other->locate(QStringLiteral("Id"), plan.marks.last().id));
            other->edit();
            other->fieldByName(QStringLiteral("SpisDate"))->setAsDate(QDate(2024, 3, 9));
            other->post();
        }
        // Taken after the other copy's change, so the comparison shows that apply wrote none of
        // the plan.
        const auto before = j.db.allOrders();
        try {
            StatementImport::apply(j.db.folder, plan, true);
            QFAIL("the changed order must stop the import");
        } catch (const KvError &e) {
            // The message names the changed order by its title and says the journal was not
            // changed.
            QCOMPARE(e.message(), QStringLiteral("Выписка не загружена: поручение %1 изменено другим пользователем, пока читалась "
                                                 "выписка. Загрузите выписку еще раз.\nЖурнал не изменен.")
                                      .arg(plan.marks.last().title()));
        }
        QCOMPARE(j.db.allOrders(), before);
        // The first mark, whose order nobody touched, is not written either: apply writes all
        // marks or none.
        QCOMPARE(j.spis(plan.marks.first().id), QDate());
    }

    // A table held by another copy: the Russian busy message, nothing written.
    void busyTable()
    {
        Journal j;
        // A short timeout so the import gives up on the held lock at once instead of waiting the
        // usual 10 seconds.
        DbSession::instance().setBusyTimeout(100);
        auto holder = j.db.table("PaysDB");
        holder->startTransaction();
        holder->edit();
        holder->post(); // the write lock is held until the transaction ends
        PromptScript prompts;
        // No to the conflict question lets the run go on to the writing, which then meets the held
        // lock.
        prompts.answer(Prompt::No);
        QVERIFY(!StatementImport::run(j.db.folder, j.file(statement(mixedDocs()))));
        QCOMPARE(prompts.shown().last().icon, Prompt::Error);
        QVERIFY2(prompts.texts().last().startsWith(QStringLiteral("Выписка не загружена: Таблица PaysDB занята")), qPrintable(prompts.texts().last()));
        QVERIFY(prompts.texts().last().endsWith(QStringLiteral("Журнал не изменен.")));
        // Once the lock is released, order 15 has still no date, so the failed run wrote nothing.
        holder->rollback();
        QCOMPARE(j.spis(j.a), QDate());
    }
};

QTEST_GUILESS_MAIN(TestStatementImport)
#include "tst_statementimport.moc"
