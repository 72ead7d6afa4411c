/*
 * Runs the payer import against a real payer table in a temporary folder, using spreadsheet text
 * pasted through a stubbed clipboard in two column layouts and dBASE files written on the spot.
 * Directory builds the table and the reader, puts text on the reader's clipboard, and turns a
 * thrown KvError or KvAbort into a returned string, so an empty string means the import finished.
 * Each test then checks which rows were appended or skipped and the boxes the prompt script
 * recorded. Refused imports must leave the table unchanged, in Browse state and outside a
 * transaction.
 */
#include "APExcelTable.h"
#include "DbError.h"
#include "DbSession.h"
#include "DbTable.h"
#include "DbfWriter.h"
#include "KvError.h"
#include "PayerImport.h"
#include "TableDefs.h"
#include "TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Always reports text, so every case reaches the reader's parsing; the tests set value before each
// import.
class FakeClipboard : public ExcelClipboard {
public:
    QString value;
    bool hasText() const override { return true; }
    QString text() const override { return value; }
};

const QString kHeaderA = QStringLiteral("Краткое\tПолное\tИНН\tКПП\tБанк\tБик\tСчет\tКоррСчет");
const QString kHeaderB = QStringLiteral("ИНН\tНаименование\tР. счет\tНаименование\tБИК\tКор. счет");

// Returns eight tab-separated cells in the order of kHeaderA, with the suffix ending every cell
// from the third on. For example, suffix "3" gives INN 773, KPP 77013, bank "Банк 3", BIK 04453,
// account 40703 and correspondent account 30103.
QString rowA(const QString &shortName, const QString &suffix = QString())
{
    return QStringList{shortName, "Полное " + shortName, "77" + suffix, "7701" + suffix, "Банк " + suffix, "0445" + suffix,
                       "4070" + suffix, "3010" + suffix}
        .join('\t');
}

// A directory of payers in a folder of its own, and the readers of both layouts.
struct Directory {
    QTemporaryDir dir;
    DbTable payers;
    TAPExcelTable reader;
    // Handed to the reader in the constructor, which owns it from then on; the raw pointer is kept
    // only so importText can change the text, and is usable while reader lives.
    FakeClipboard *clip = new FakeClipboard;
    PromptScript prompts;

    Directory()
    {
        // Set first, before the payer table is created and opened in this folder.
        DbSession::instance().setNetFileDir(dir.path());
        DbTable::createTable(dir.path(), TableDefs::payerDB());
        payers.setDatabaseName(dir.path());
        payers.setTableName(QStringLiteral("PayerDB"));
        // entry() looks entries up by short name through findKey, which relies on this index.
        payers.setIndexFieldNames(QStringLiteral("PSName"));
        payers.open();
        reader.setClipboard(std::unique_ptr<ExcelClipboard>(clip));
    }
    void add(const QString &shortName, const QString &inn)
    {
        payers.append();
        payers.fieldByName("PSName")->setAsString(shortName);
        payers.fieldByName("INN")->setAsString(inn);
        payers.post();
    }
    // Runs an import; its error, or empty.
    QString importText(const PayerImport::Layout &layout, const QString &text)
    {
        // The reader is set up for the layout first; the clipboard text is set after it.
        PayerImport::setupReader(reader, layout);
        clip->value = text;
        return run([&] { PayerImport::runSpreadsheet(reader, layout, payers); });
    }
    QString importDbf(const QString &path)
    {
        return run([&] { PayerImport::runBisnes(path, payers); });
    }
    // Only KvError and KvAbort become strings (the message, or "abort"); any other exception, such
    // as a DbError, passes on to the test.
    QString run(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const KvError &e) {
            return e.message();
        } catch (const KvAbort &) {
            return QStringLiteral("abort");
        }
        return QString();
    }
    int count() { return payers.recordCount(); }
    // The fields of the entry with this short name, or empty.
    QMap<QString, QString> entry(const QString &shortName)
    {
        QMap<QString, QString> out;
        // An absent key gives an empty map, so value() of any field is then empty.
        if (!payers.findKey({shortName}))
            return out;
        for (int i = 0; i < payers.fieldCount(); ++i)
            out.insert(payers.fields(i)->fieldName(), payers.fields(i)->asString());
        return out;
    }
    QString lastMessage() const { return prompts.shown().isEmpty() ? QString() : prompts.shown().last().text; }
};

QString writeDbf(const QString &folder, const DbfWriter &w, const QString &name = QStringLiteral("firm.dbf"))
{
    const QString path = folder + QLatin1Char('/') + name;
    w.write(path);
    return path;
}

QVector<DbfWriter::Field> firmFields(bool withKpp = true)
{
    QVector<DbfWriter::Field> f = {{"CODE", 6, 'N'},  {"SHRTNAME", 60}, {"FULLNAME", 200}, {"INN", 12},
                                   {"BIK", 9},        {"BANK", 120},    {"CORDEP", 20},    {"RASDEP", 20}};
    if (withKpp)
        f.append({"KPP", 9});
    return f;
}

} // namespace

class TstPayerImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutA()
    {
        Directory d;
        d.add("Есть", "111");
        const QString name40(40, QChar(0x0424));
        QStringList rows{kHeaderA};
        for (int i = 1; i <= 6; ++i)
            rows << rowA(QStringLiteral("Фирма %1").arg(i), QString::number(i));
        // Neither row is added: the first has an empty short name, and the second repeats Есть,
        // whose INN 111 stays.
        rows << rowA("") << rowA("Есть", "9");       // refused: no short name, already there
        // Both names are 41 characters long and become the same key once cut to 40, so only the
        // first is added, keeping its full name ending in А. That makes 6 + 1 = 7 rows added and 1
        // + 7 = 8 in the table.
        rows << rowA(name40 + "А") << rowA(name40 + "Б"); // the second is the first after the cut to 40
        QCOMPARE(d.importText(PayerImport::layoutA(), rows.join("\r\n") + "\r\n"), QString());
        QCOMPARE(d.prompts.shown().size(), 1);
        QCOMPARE(d.prompts.shown()[0].caption, QStringLiteral("Импорт данных"));
        QCOMPARE(d.prompts.shown()[0].text, QStringLiteral("Импорт успешно завершен. Добавлено 7 записей"));
        // The success message comes as a single box with Ok and Cancel, and no box is shown for
        // the refused rows.
        QCOMPARE(d.prompts.shown()[0].buttons, Prompt::Ok | Prompt::Cancel);
        QCOMPARE(d.count(), 8);
        QCOMPARE(d.entry("Есть").value("INN"), QStringLiteral("111")); // unchanged
        const auto f = d.entry("Фирма 3");
        QCOMPARE(f.value("PName"), QStringLiteral("Полное Фирма 3"));
        QCOMPARE(f.value("INN"), QStringLiteral("773"));
        QCOMPARE(f.value("CPP"), QStringLiteral("77013"));
        QCOMPARE(f.value("Bank"), QStringLiteral("Банк 3"));
        QCOMPARE(f.value("BIK"), QStringLiteral("04453"));
        QCOMPARE(f.value("RBill"), QStringLiteral("40703"));
        QCOMPARE(f.value("CBill"), QStringLiteral("30103"));
        QCOMPARE(f.value("NoSecSign"), QString());
        QCOMPARE(d.entry(name40).value("PName"), "Полное " + name40 + "А");
        QCOMPARE(d.payers.state(), DbTable::Browse);
        QVERIFY(!d.payers.inTransaction());
    }

    void swappedColumnsLandInTheWrongFields()
    {
        Directory d;
        const QString full = QStringLiteral("Общество с ограниченной ответственностью «Ромашка и партнёры»");
        // Header names are accepted in any order, but cells go by position: the full name lands in
        // the short-name key, cut to 40 characters, and Ромашка lands in PName.
        QCOMPARE(d.importText(PayerImport::layoutA(), "Полное\tКраткое\tИНН\tКПП\tБанк\tБик\tСчет\tКоррСчет\n" + full
                                                          + "\tРомашка\t1\t2\t3\t4\t5\t6"),
                 QString());
        QCOMPARE(d.count(), 1);
        const auto f = d.entry(full.left(40));
        QCOMPARE(f.value("PName"), QStringLiteral("Ромашка"));
    }

    void layoutB()
    {
        Directory d;
        const QString name = QStringLiteral("Управление Федерального казначейства по городу Москве (ИФНС № 1)");
        // Layout B has no short-name column, so the key is the name cut to 40 characters and PName
        // keeps it whole. The second Наименование column fills Bank, and the empty last cell
        // leaves CBill empty.
        QCOMPARE(d.importText(PayerImport::layoutB(),
                              kHeaderB + "\n7701\t" + name + "\t40101\tГУ Банка России по ЦФО\t044525000\t\n"),
                 QString());
        QCOMPARE(d.lastMessage(), QStringLiteral("Импорт успешно завершен. Добавлено 1 записей"));
        const auto f = d.entry(name.left(40));
        QCOMPARE(f.value("PName"), name);
        QCOMPARE(f.value("INN"), QStringLiteral("7701"));
        QCOMPARE(f.value("RBill"), QStringLiteral("40101"));
        QCOMPARE(f.value("Bank"), QStringLiteral("ГУ Банка России по ЦФО"));
        QCOMPARE(f.value("BIK"), QStringLiteral("044525000"));
        QCOMPARE(f.value("CBill"), QString());
        QCOMPARE(f.value("CPP"), QString()); // not in this layout
    }

    void rejectedBeforeAnyRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QStringList rows{kHeaderA, rowA("Первая"), rowA("Вторая")};
        QStringList tooLong = rows;
        tooLong << rowA(QString(151, QLatin1Char('x'))) << rowA("Четвёртая");
        // Rows 1 and 2 are valid, yet the 151-character row, the third after the header, refuses
        // the whole text before anything is added; the two parts of the message are joined by a
        // carriage return.
        QTest::newRow("151 characters in row 3")
            << tooLong.join('\n') << "Ошибка в строке 3\rДлина строки " + QString(151, QLatin1Char('x')) + " превышает допустимую длину";
        QString lowerCase = rows.join('\n');
        lowerCase.replace("ИНН", "Инн");
        // Header names are compared with their letter case, so Инн does not match ИНН.
        QTest::newRow("header in another letter case") << lowerCase << QStringLiteral("Поле Инн не предусмотрено для загрузки");
        // Here 3 columns are given against layout A's 8, and the message lists the 8 expected
        // headers.
        QTest::newRow("fewer columns than the layout")
            << "Краткое\tПолное\tИНН\nПервая\tП\t1\nВторая\tВ\t2"
            << QStringLiteral("Загружено столбцов: 3, а нужно 8 (Краткое, Полное, ИНН, КПП, Банк, Бик, Счет, КоррСчет).\n"
                              "Скопируйте в буфер обмена все столбцы таблицы вместе с заголовками. Справочник не изменён.");
        // A header followed by a line break, with no data rows.
        QTest::newRow("header only") << kHeaderA + "\r\n" << QStringLiteral("Загружены только заголовки столбцов");
        QTest::newRow("nothing") << QString() << QStringLiteral("Буфер обмена не содержит данных для импорта");
    }
    void rejectedBeforeAnyRow()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        Directory d;
        d.add("Есть", "1");
        // Each refusal comes back as the thrown error's message, with no box shown, and the table
        // keeps only its one entry.
        QCOMPARE(d.importText(PayerImport::layoutA(), text), error);
        QCOMPARE(d.count(), 1);
        QCOMPARE(d.payers.state(), DbTable::Browse);
        QVERIFY(d.prompts.shown().isEmpty());
    }

    void aFailureMidwayLeavesNothing()
    {
        // A row refused for anything but its key undoes the rows before it.
        QTemporaryDir dir;
        DbSession::instance().setNetFileDir(dir.path());
        TableDef def;
        def.name = "Sums";
        def.fields = {{"Name", FieldType::String, 10, true, {}, {}}, {"Sum", FieldType::Float, 0, false, {}, {}}};
        def.primaryKey = {"Name"};
        DbTable::createTable(dir.path(), def);
        DbTable t;
        t.setDatabaseName(dir.path());
        t.setTableName("Sums");
        t.open();
        // The first list holds the column names. The empty key and the repeated a are skipped, and
        // 4,5 is taken as a number, but много is not; that failure throws and takes back the a and
        // b already appended.
        PayerImport::Rows rows{{"Name", "Sum"}, {{"a", "1"}, {"", "2"}, {"a", "3"}, {"b", "4,5"}, {"c", "много"}, {"d", "6"}}};
        // The DbError leaves no rows behind and returns the table to Browse state.
        QVERIFY_THROWS_EXCEPTION(DbError, PayerImport::appendRows(t, rows));
        QCOMPARE(t.recordCount(), 0);
        QCOMPARE(t.state(), DbTable::Browse);
        // Without the много row, a, b and d go in, 3 in all.
        rows.values.removeAt(4);
        QCOMPARE(PayerImport::appendRows(t, rows), 3);
        QCOMPARE(t.recordCount(), 3);
    }

    void busyDirectory()
    {
        // Kept short so the blocked import fails quickly; it is set before Directory opens the
        // table and put back to 10000 afterwards.
        DbSession::instance().setBusyTimeout(200); // taken when the table opens
        Directory d;
        QProcess peer;
        // The kv_peer program beside the test binary is started on this folder with the user name
        // Бухгалтер, write-hold and PayerDB; the test waits up to 10 s for its first output before
        // importing.
        peer.start(QCoreApplication::applicationDirPath() + "/kv_peer", {d.dir.path(), "Бухгалтер", "write-hold", "PayerDB", "5000"});
        QVERIFY(peer.waitForReadyRead(10000));
        const QString error = d.importText(PayerImport::layoutA(), kHeaderA + "\n" + rowA("Новая"));
        peer.kill();
        peer.waitForFinished();
        DbSession::instance().setBusyTimeout(10000);
        // The error names the busy table and the user holding it, and no box is shown.
        QVERIFY(error.contains("занята") && error.contains("Бухгалтер"));
        QVERIFY(d.prompts.shown().isEmpty());
        // The table is reread before looking for the row the blocked import would have added.
        d.payers.refresh();
        QVERIFY(!d.entry("Новая").size());
    }

    void firmDbf_data()
    {
        QTest::addColumn<int>("driver");
        // The same records must import the same way with either driver value given to DbfWriter.
        QTest::newRow("DOS") << 0x26;
        QTest::newRow("Windows") << 0xC9;
    }
    void firmDbf()
    {
        QFETCH(int, driver);
        Directory d;
        d.add("Есть", "111");
        DbfWriter w(firmFields(), quint8(driver));
        // Nine values in firmFields order: FULLNAME goes to PName, CORDEP to CBill, RASDEP to
        // RBill and KPP to CPP.
        w.addRecord({"1", "Ромашка", "ООО \"Ромашка\" №1", "7701234567", "044525225", "ПАО Сбербанк", "30101810400000000225",
                     "40702810900000000001", "770101001"});
        // Skipped are the deleted record, the empty and the blank short names, and the existing
        // Есть; only Ромашка and Лютик are added, 2 of 6.
        w.addRecord({"2", "Удалена", "", "", "", "", "", "", ""}, true);
        w.addRecord({"3", "", "Без краткого имени", "1", "", "", "", "", ""});
        w.addRecord({"4", "   ", "Только пробелы", "2", "", "", "", "", ""});
        w.addRecord({"5", "Есть", "Повтор", "3", "", "", "", "", ""});
        w.addRecord({"6", "Лютик", "", "", "", "", "", "", ""});
        QCOMPARE(d.importDbf(writeDbf(d.dir.path(), w)), QString());
        QCOMPARE(d.prompts.texts(), QStringList{"Импорт успешно завершен. Добавлено 2 записей"});
        QCOMPARE(d.count(), 3);
        const auto f = d.entry("Ромашка");
        QCOMPARE(f.value("PName"), QStringLiteral("ООО \"Ромашка\" №1"));
        QCOMPARE(f.value("INN"), QStringLiteral("7701234567"));
        QCOMPARE(f.value("BIK"), QStringLiteral("044525225"));
        QCOMPARE(f.value("Bank"), QStringLiteral("ПАО Сбербанк"));
        QCOMPARE(f.value("CBill"), QStringLiteral("30101810400000000225"));
        QCOMPARE(f.value("RBill"), QStringLiteral("40702810900000000001"));
        QCOMPARE(f.value("CPP"), QStringLiteral("770101001"));
        QCOMPARE(d.entry("Есть").value("INN"), QStringLiteral("111"));
        QCOMPARE(d.entry("Лютик").value("PName"), QString());
    }

    void firmDbfRefused()
    {
        Directory d;
        PromptScript prompts;
        // No such file: the wrong-path box, nothing else.
        QCOMPARE(d.importDbf(d.dir.path() + "/nothing/firm.dbf"), QString());
        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(prompts.shown()[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(prompts.shown()[0].text, QStringLiteral("Указан неверный путь к базе данных."));
        QCOMPARE(prompts.shown()[0].buttons, Prompt::Ok | Prompt::Cancel);
        QCOMPARE(d.importDbf(d.dir.path()), QString()); // a folder is no table either
        QCOMPARE(prompts.shown().size(), 2);

        // A table without KPP: stopped before the first record, the file closed again.
        DbfWriter noKpp(firmFields(false), 0x26);
        noKpp.addRecord({"1", "Ромашка", "", "", "", "", "", ""});
        const QString path = writeDbf(d.dir.path(), noKpp);
        // A missing KPP field throws an error naming the file, so no box is added.
        QVERIFY(d.importDbf(path).startsWith("В таблице dBASE нет поля KPP.\nФайл: "));
        // Cut short, and not a table at all.
        DbfWriter good(firmFields(), 0x26);
        for (int i = 0; i < 3; ++i)
            good.addRecord({"1", QStringLiteral("Фирма %1").arg(i), "", "", "", "", "", "", ""});
        QFile cut(path);
        QVERIFY(cut.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the failed import let go of it
        // The last 200 bytes of a three-record table are dropped, so the file ends early.
        cut.write(good.bytes().left(good.bytes().size() - 200));
        cut.close();
        QVERIFY(d.importDbf(path).startsWith("Таблица dBASE повреждена: файл короче"));
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly | QIODevice::Truncate));
        text.write("SHRTNAME;FULLNAME\nРомашка;ООО\n");
        text.close();
        QVERIFY(d.importDbf(path).startsWith("Файл не является таблицей dBASE."));
        // After all the refusals the table is still empty, and only the two wrong-path boxes were
        // shown.
        QCOMPARE(d.count(), 0);
        QCOMPARE(prompts.shown().size(), 2);
    }
};

QTEST_MAIN(TstPayerImport)
#include "tst_payerimport.moc"
