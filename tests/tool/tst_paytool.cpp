// paytool run as a process on database folders made by the program's own
// libraries: exit statuses, messages, and the files it makes read back.
#include "../directories/HttpTestServer.h"

#include "BankExchange.h"
#include "DbTable.h"
#include "DbfWriter.h"
#include "FolderCopy.h"
#include "PxFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Folder of the built programs, from KV_BIN_DIR: the EmptyDB template, paytool and kv_peer are all
// looked up there.
QString bin() { return qEnvironmentVariable("KV_BIN_DIR"); }

// code stays -1 when paytool did not exit normally (see tool()); out and err are decoded as UTF-8.
struct Result {
    int code = -1;
    QString out, err;
};

// A database folder as the program makes it: the EmptyDB template, then
// payers and orders written through the engine.
struct Database {
    QString folder;

    // The folder always ends with '/', because callers append file names directly (folder +
    // "PaysDB.DB") and backup() compares paths with startsWith.
    explicit Database(const QString &path) : folder(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/')) {}
    // Creates the folder and copies the EmptyDB template's plain files into it; no records are
    // added, so the caller chooses fill() or its own rows.
    static Database make(const QString &path)
    {
        Database db(path);
        QDir().mkpath(db.folder);
        FolderCopy::copyPlainFiles(bin() + QStringLiteral("/EmptyDB"), db.folder);
        return db;
    }
    // Each call opens a fresh DbTable on this folder and hands ownership to the caller; in count()
    // the table is dropped at the end of the expression.
    std::unique_ptr<DbTable> table(const char *name) const
    {
        auto t = std::make_unique<DbTable>();
        t->setDatabaseName(folder);
        t->setTableName(QString::fromLatin1(name));
        t->open();
        return t;
    }
    // Appends one PayerDB record and posts it. The full name wraps the short one, so "Лютик"
    // becomes ООО «Лютик»; the bank details are fixed, and a test passes its own INN to get a
    // different one.
    void payer(const QString &shortName, const QString &account, const QString &inn = QStringLiteral("7701234560")) const
    {
        auto t = table("PayerDB");
        t->append();
        t->fieldByName(QStringLiteral("PSName"))->setAsString(shortName);
        t->fieldByName(QStringLiteral("PName"))->setAsString(QStringLiteral("ООО «%1»").arg(shortName));
        t->fieldByName(QStringLiteral("INN"))->setAsString(inn);
        t->fieldByName(QStringLiteral("CPP"))->setAsString(QStringLiteral("770101001"));
        t->fieldByName(QStringLiteral("Bank"))->setAsString(QStringLiteral("ПАО Сбербанк г. Москва"));
        t->fieldByName(QStringLiteral("BIK"))->setAsString(QStringLiteral("044525225"));
        t->fieldByName(QStringLiteral("RBill"))->setAsString(account);
        t->fieldByName(QStringLiteral("CBill"))->setAsString(QStringLiteral("30101810400000000225"));
        t->post();
    }
    // Appends one PaysDB record. GridKey joins the number and the Julian day, so the two orders
    // numbered 15 get different keys: 15 on 5 March 2024 gives "K15-2460375". Dest reads "Оплата
    // по счету 15".
    void order(double num, const QDate &date, double sum, const QString &payer, const QString &getter) const
    {
        auto t = table("PaysDB");
        t->append();
        t->fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        t->fieldByName(QStringLiteral("Date"))->setAsDate(date);
        t->fieldByName(QStringLiteral("Sum"))->setAsFloat(sum);
        t->fieldByName(QStringLiteral("Payer"))->setAsString(payer);
        t->fieldByName(QStringLiteral("Getter"))->setAsString(getter);
        t->fieldByName(QStringLiteral("OpType"))->setAsString(QStringLiteral("01"));
        t->fieldByName(QStringLiteral("Dest"))->setAsString(QStringLiteral("Оплата по счету %1").arg(num));
        t->fieldByName(QStringLiteral("GridKey"))->setAsString(QStringLiteral("K%1-%2").arg(num).arg(date.toJulianDay()));
        t->post();
    }
    // Opens the table only to read its record count.
    int count(const char *name) const { return table(name)->recordCount(); }
    // The debit dates of the orders by number.
    QMap<double, QDate> debited() const
    {
        // Keyed by number, so the two orders numbered 15 collapse and the later record in table
        // order wins. Tests therefore check only 16, 17 and 18; value() on an absent number also
        // yields a null QDate.
        auto t = table("PaysDB");
        QMap<double, QDate> out;
        for (t->first(); !t->eof(); t->next())
            out.insert(t->fieldByName(QStringLiteral("Num"))->asFloat(), t->fieldByName(QStringLiteral("SpisDate"))->asDate());
        return out;
    }

    // Two payers and a recipient; March 2024 has orders 15, 16, 17 (its
    // recipient is not in the directory) and 18 of the second payer; order 15
    // of 2023 shares its number with March's.
    void fill() const
    {
        // The first two accounts reappear as the statement header's accounts in
        // exportAndStatement. Five orders and three payers in all are the counts that info, check
        // and backup expect, and only the 2023 order lies outside March.
        payer(QStringLiteral("Ромашка"), QStringLiteral("40702810200000000001"));
        payer(QStringLiteral("Лютик"), QStringLiteral("40702810500000000002"));
        payer(QStringLiteral("УФК"), QStringLiteral("03100643000000017300"), QStringLiteral("7702345672"));
        order(15, QDate(2024, 3, 5), 1500, QStringLiteral("Ромашка"), QStringLiteral("УФК"));
        order(16, QDate(2024, 3, 6), 250.5, QStringLiteral("Ромашка"), QStringLiteral("УФК"));
        order(17, QDate(2024, 3, 7), 300, QStringLiteral("Ромашка"), QStringLiteral("Неизвестный"));
        order(18, QDate(2024, 3, 9), 900, QStringLiteral("Лютик"), QStringLiteral("УФК"));
        order(15, QDate(2023, 1, 10), 100, QStringLiteral("Ромашка"), QStringLiteral("УФК"));
    }
};

// Kept for looking at when KV_SHOT_DIR names a folder.
void keep(const QString &path)
{
    // Copies only when KV_SHOT_DIR is set; QFile::copy leaves an existing file of the same name in
    // place, and a failed copy is ignored.
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    if (!dir.isEmpty())
        QFile::copy(path, dir + QLatin1Char('/') + QFileInfo(path).fileName());
}

QString pdfText(const QString &path)
{
    keep(path);
    QProcess p;
    // -layout keeps columns where they stand on the page, and each page ends with a form feed,
    // which pdf() counts. If pdftotext is missing or times out, the text is empty and the content
    // checks fail.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A kv_peer holding a table open as another user, until it is killed.
struct Peer {
    QProcess process;
    Peer(const QString &folder, const QString &table, int ms = 60000)
    {
        // kv_peer arguments: the folder, the user name User2, the command "hold", the table and
        // how many milliseconds to hold it.
        process.start(bin() + QStringLiteral("/kv_peer"), {folder, QStringLiteral("User2"), QStringLiteral("hold"), table, QString::number(ms)});
        // Waits up to 20 s for the first output only; ready() then looks in what has arrived so
        // far.
        process.waitForReadyRead(20000);
    }
    ~Peer()
    {
        // Killed whether or not its hold time has run out, so the table is released when the Peer
        // leaves scope.
        process.kill();
        process.waitForFinished();
    }
    // readAll consumes the buffer, so a second call returns false, and "ready" arriving in a later
    // chunk is missed.
    bool ready() { return process.readAll().contains("ready"); }
};

// A BNKSEEK line: type, place, name, BIC and account in their fields.
QByteArray bankLine(const char *name, const char *bik)
{
    // Indices count from zero against bankHeader's names: 6 is TNP, 7 NNP, 10 NAMEP, 12 NEWNUM and
    // 23 KSNP. The line has no ending; callers append "\r\n".
    QStringList f(29, QString());
    f[6] = QStringLiteral("2");
    f[7] = QStringLiteral("Москва");
    f[10] = QString::fromUtf8(name);
    f[12] = QString::fromLatin1(bik);
    f[23] = QStringLiteral("30101810400000000225");
    return f.join(QLatin1Char(';')).toUtf8();
}

// The list's first line names its columns.
const QByteArray bankHeader = "VKEY;REAL;PZN;UER;RGN;IND;TNP;NNP;ADR;RKC;NAMEP;NAMEN;NEWNUM;NEWKS;PERMFO;SROK;AT1;AT2;TELEF;REGN;OKPO;DT_IZM;CKS;KSNP;DATE_IN;DATE_CH;VKEYDEL;DT_IZMR\r\n";

} // namespace

// Each slot runs paytool as a child process whose HOME and XDG folders point into m_home, so the
// settings file written by setting() is the one paytool reads.
class TestPayTool : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    // Built once in initTestCase and passed to every tool() run.
    QProcessEnvironment m_env;

    // Path of a file or folder under the temporary home.
    QString path(const QString &name) const { return m_home.filePath(name); }

    void setting(const QString &name, const QVariant &value)
    {
        // This file lies under the XDG_CONFIG_HOME set in initTestCase. QSettings writes when it
        // is destroyed, so the value is on disk before the next tool() call.
        QSettings s(path(QStringLiteral("config/Tarvik/Ziz.conf")), QSettings::IniFormat);
        s.setValue(name, value);
    }

    // Runs paytool; the test's own event loop goes on meanwhile (a local
    // server answers from it).
    Result tool(const QStringList &args, const QString &program = QString())
    {
        // program lets a test run another executable, such as script(1), with the same environment
        // and output capture.
        QProcess p;
        p.setProcessEnvironment(m_env);
        if (program.isEmpty())
            p.start(bin() + QStringLiteral("/paytool"), args);
        else
            p.start(program, args);
        p.waitForStarted();
        QElapsedTimer t;
        t.start();
        // Polling with 20 ms waits and processEvents lets HttpTestServer, which lives in this
        // process, answer paytool's download. A blocking wait would stall the server and the
        // download with it. After 120 s the loop stops without killing the process.
        while (p.state() != QProcess::NotRunning && t.elapsed() < 120000) {
            p.waitForFinished(20);
            QCoreApplication::processEvents();
        }
        Result r;
        // A crash or kill gives -1. Otherwise the exit code passes through: in these tests 0 is
        // success, 1 is a failure on data and 2 is a usage error.
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // A fresh database folder for one test, filled with the fixture.
    QString filled(const QString &name)
    {
        // Each test names its own folder under m_home, so no test sees another's records.
        const Database db = Database::make(path(name));
        db.fill();
        return db.folder;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Starts from the system environment, then moves HOME, config and cache into the temporary
        // home, so the user's real settings are neither read nor changed.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        m_env.remove(QStringLiteral("QT_QPA_PLATFORM")); // paytool must manage without a display by itself
        m_env.remove(QStringLiteral("DISPLAY"));
        // Nothing here may reach beyond this computer.
        setting(QStringLiteral("BnkSprCbrUrl"), QString());
        // An empty server setting joins the empty URL above, so "banks" with no address reports
        // the update as off instead of going online.
        setting(QStringLiteral("BnkSprServer"), QString());
    }

    void wrongCalls_data()
    {
        // Each row is a command line and a fragment that must appear on stderr.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no command") << QStringList() << "Использование: paytool";
        QTest::newRow("unknown command") << QStringList{"print"} << "неизвестная команда «print»";
        QTest::newRow("unknown option") << QStringList{"info", "--fast"} << "у команды info нет параметра --fast";
        QTest::newRow("command option first") << QStringList{"--short", "register"} << "ставится после команды";
        QTest::newRow("no value") << QStringList{"info", "--db"} << "после --db нужно значение";
        QTest::newRow("no output") << QStringList{"pdf", "15"} << "нужен параметр -o ФАЙЛ";
        QTest::newRow("no number") << QStringList{"pdf", "-o", "x.pdf"} << "не хватает аргумента: НОМЕР...";
        QTest::newRow("not a number") << QStringList{"pdf", "пятнадцать", "-o", "x.pdf"} << "не номер платежного поручения";
        QTest::newRow("bad date") << QStringList{"export", "--from", "2024-03-01", "--to", "31.03.2024", "-o", "x"}
                                  << "неверная дата --from «2024-03-01»";
        QTest::newRow("bad range") << QStringList{"register", "--from", "1.3.2024", "--to", "31.03.2024", "--num", "5..9", "-o", "x"}
                                   << "неверный диапазон номеров";
        QTest::newRow("bad layout") << QStringList{"import-payers", "f.txt", "--layout", "C"} << "нужно A, B или dbf";
        QTest::newRow("extra argument") << QStringList{"check", "now"} << "лишний аргумент команды check";
        QTest::newRow("switch with a value") << QStringList{"statement", "f", "--replace-dates=1"} << "не принимает значения";
        QTest::newRow("server for a file") << QStringList{"banks", "bnkseek.csv", "--server"} << "--server относится к адресу";
    }
    void wrongCalls()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Result r = tool(args);
        // Status 2 marks a usage error, apart from status 1 for failures on data; stdout must stay
        // empty.
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    void help()
    {
        const Result all = tool({QStringLiteral("--help")});
        QCOMPARE(all.code, 0);
        // The general help lists each command on its own line, indented two spaces and followed by
        // a space, which "\n  name " matches.
        for (const char *c : {"info", "pdf", "register", "export", "statement", "banks", "check", "backup", "migrate", "import-payers"})
            QVERIFY2(all.out.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(c))), c);
        // -h after a command prints that command's usage on stdout with status 0.
        const Result one = tool({QStringLiteral("register"), QStringLiteral("-h")});
        QCOMPARE(one.code, 0);
        QVERIFY(one.out.startsWith(QStringLiteral("Использование: paytool register --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--short]")));
    }

    // A folder that is not there, one without a database, damaged tables:
    // a Russian message, status 1, and no English of the engine.
    void missingOrDamagedFolder_data()
    {
        // damage is "missing" (no folder), "empty" (a folder without files), or a kind of harm
        // done to a filled database: garbage, index or swapped.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing folder") << "info" << "missing" << "не найдена";
        QTest::newRow("no database") << "info" << "empty" << "нет базы данных Квитон (файла PaysDB.DB)";
        QTest::newRow("garbage orders") << "info" << "garbage" << "PaysDB";
        QTest::newRow("garbage, check") << "check" << "garbage" << "PaysDB.DB: ";
        QTest::newRow("broken index, check") << "check" << "index" << "PaysDB.DB: файл поврежден";
        QTest::newRow("directory of another table") << "check" << "swapped" << "PayerDB.DB: в файле другая таблица (bank)";
        QTest::newRow("backup of nothing") << "backup" << "empty" << "нет базы данных";
    }
    void missingOrDamagedFolder()
    {
        QFETCH(QString, command);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        // The static counter gives every data row its own folder (damaged1, damaged2, ...), since
        // the counter lives across rows.
        static int n = 0;
        const QString dir = path(QStringLiteral("damaged%1").arg(++n));
        // "missing" creates nothing; "empty" creates only the folder; every other kind first
        // builds and fills a full database.
        if (damage == QLatin1String("empty")) {
            QDir().mkpath(dir);
        } else if (damage != QLatin1String("missing")) {
            const Database db = Database::make(dir);
            db.fill();
            if (damage == QLatin1String("garbage")) {
                QFile f(db.folder + QStringLiteral("PaysDB.DB"));
                QVERIFY(f.open(QIODevice::WriteOnly));
                // WriteOnly truncates, so PaysDB.DB becomes 8192 'x' bytes and is no longer an
                // SQLite file.
                f.write(QByteArray(8192, 'x'));
            } else if (damage == QLatin1String("index")) {
                // The Num index declared on another column: SQLite's check finds its entries wrong.
                sqlite3 *s = nullptr;
                // writable_schema lets the statement edit sqlite_master. Renaming "Num" to "Sum"
                // in the index's CREATE text makes the stored entries disagree with the declared
                // column, while the table rows stay intact.
                QCOMPARE(sqlite3_open((db.folder + QStringLiteral("PaysDB.DB")).toUtf8().constData(), &s), SQLITE_OK);
                QCOMPARE(sqlite3_exec(s, "PRAGMA writable_schema=1; UPDATE sqlite_master SET sql=replace(sql,'\"Num\"','\"Sum\"') "
                                         "WHERE sql LIKE 'CREATE INDEX%\"Num\"%'", nullptr, nullptr, nullptr), SQLITE_OK);
                sqlite3_close(s);
            } else {
                // PayerDB.DB becomes a copy of bank.DB, so the file holds another table; the
                // expected message names that table, (bank).
                QFile::remove(db.folder + QStringLiteral("PayerDB.DB"));
                QVERIFY(QFile::copy(db.folder + QStringLiteral("bank.DB"), db.folder + QStringLiteral("PayerDB.DB")));
            }
        }
        const Result r = tool({command, QStringLiteral("--db"), dir});
        QCOMPARE(r.code, 1);
        QVERIFY2((r.out + r.err).contains(message), qPrintable(r.out + r.err));
        // No English text from the storage engine may leak into either stream, in any letter case.
        for (const char *english : {"SQLite", "disk image", "is not a", "malformed", "unable to", "no such"})
            QVERIFY2(!(r.out + r.err).contains(QLatin1String(english), Qt::CaseInsensitive), qPrintable(r.out + r.err));
    }

    void info()
    {
        const QString db = filled(QStringLiteral("info"));
        // The peer holds PaysDB as User2, so info must list User2 among those using the database.
        Peer peer(db, QStringLiteral("PaysDB"));
        QVERIFY(peer.ready());
        // The common options go before or after the command.
        for (const QStringList &args : {QStringList{"--db", db, "--user", "Кассир", "info"}, QStringList{"info", "--user=Кассир", "--db", db}}) {
            const Result r = tool(args);
            QCOMPARE(r.code, 0);
            // Five orders and three payers come from fill().
            QVERIFY2(r.out.contains(QStringLiteral("Платежных поручений: 5\nПлательщиков/получателей: 3\nБанков: ")), qPrintable(r.out));
            QVERIFY(r.out.contains(QStringLiteral("Пользователь: Кассир")));
            QVERIFY2(r.out.contains(QStringLiteral("Базу данных используют: User2 (")), qPrintable(r.out));
            QVERIFY(r.err.isEmpty());
        }
    }

    void pdf()
    {
        const QString db = filled(QStringLiteral("pdf"));
        const QString out = path(QStringLiteral("orders.pdf"));
        // Orders 16 and 18 each have a single number, so no --date is needed.
        Result r = tool({QStringLiteral("pdf"), QStringLiteral("16"), QStringLiteral("18"), QStringLiteral("-o"), out, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("2 платежных поручения")), qPrintable(r.out));
        QString text = pdfText(out);
        // pdftotext ends each page with a form feed: two pages give two, and split() then yields
        // three parts, the last one empty.
        QCOMPARE(text.count(QLatin1Char('\f')), 2); // one page each
        const QStringList pages = text.split(QLatin1Char('\f'));
        const QRegularExpression title(QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ №\\s+(\\d+)"));
        QCOMPARE(title.match(pages[0]).captured(1), QStringLiteral("16"));
        // 250.5 is printed as rubles and kopecks joined by a dash.
        QVERIFY(pages[0].contains(QStringLiteral("250-50")));
        QCOMPARE(title.match(pages[1]).captured(1), QStringLiteral("18"));
        QVERIFY(pages[1].contains(QStringLiteral("ООО «Лютик»")));

        // Number 15 is in two years: the date tells which; without it nothing is written.
        QFile::remove(out);
        // Number 15 alone is ambiguous. The error lists both orders by date, the earlier first,
        // with their payers; it fails with status 1 and creates no file.
        r = tool({QStringLiteral("pdf"), QStringLiteral("15"), QStringLiteral("-o"), out, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Платежных поручений № 15 несколько: от 10.01.2023 (Ромашка), от 05.03.2024 (Ромашка)")),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
        // With the date, 15 is found but 99 is not, and the whole command fails: no file even for
        // the order that exists.
        r = tool({QStringLiteral("pdf"), QStringLiteral("15"), QStringLiteral("99"), QStringLiteral("-o"), out, QStringLiteral("--date"),
                  QStringLiteral("05.03.2024"), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("Платежное поручение № 99 от 05.03.2024 не найдено.")));
        QVERIFY(!QFile::exists(out));

        // The print settings of the program: whole rubles as "1500=".
        setting(QStringLiteral("SumWithKopSelect"), 1);
        // A date without leading zeros is accepted too.
        r = tool({QStringLiteral("pdf"), QStringLiteral("15"), QStringLiteral("--date"), QStringLiteral("5.3.2024"), QStringLiteral("-o"), out,
                  QStringLiteral("--db"), db});
        // The setting is reset before the checks, so a failing check cannot leave later tests
        // printing whole rubles.
        setting(QStringLiteral("SumWithKopSelect"), 0);
        QCOMPARE(r.code, 0);
        text = pdfText(out);
        QVERIFY2(text.contains(QStringLiteral("1500=")), qPrintable(text));
        QCOMPARE(text.count(QLatin1Char('\f')), 1);
    }

    void registerPdf()
    {
        const QString db = filled(QStringLiteral("register"));
        const QString out = path(QStringLiteral("register.pdf"));
        // Payer Ромашка in March gives orders 15, 16 and 17; Лютик's 18 and the 2023 order 15 are
        // left out, so neither 900,00 nor 100,00 may appear.
        Result r = tool({QStringLiteral("register"), QStringLiteral("--from"), QStringLiteral("01.03.2024"), QStringLiteral("--to"),
                         QStringLiteral("31.03.2024"), QStringLiteral("--payer"), QStringLiteral("Ромашка"), QStringLiteral("-o"), out,
                         QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("3 платежных поручения")), qPrintable(r.out));
        QString text = pdfText(out);
        QVERIFY(text.contains(QStringLiteral("Реестр платежных поручений")));
        QVERIFY(text.contains(QStringLiteral("2050,50"))); // 1500 + 250.50 + 300
        QVERIFY(!text.contains(QStringLiteral("900,00")));
        QVERIFY(!text.contains(QStringLiteral("100,00")));

        // --num 17-18 is an inclusive range over both payers: 300 + 900 = 1200,00, without 15's
        // 1500,00. The "5..9" form is rejected in wrongCalls.
        r = tool({QStringLiteral("register"), QStringLiteral("--short"), QStringLiteral("--from"), QStringLiteral("01.03.2024"),
                  QStringLiteral("--to"), QStringLiteral("31.03.2024"), QStringLiteral("--num"), QStringLiteral("17-18"), QStringLiteral("-o"),
                  out, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        text = pdfText(out);
        QVERIFY(text.contains(QStringLiteral("1200,00"))); // 300 + 900
        QVERIFY(!text.contains(QStringLiteral("1500,00")));
    }

    void exportAndStatement()
    {
        const QString db = filled(QStringLiteral("exchange"));
        // An order whose payer's INN is mistyped: the window asks about it.
        Database(db).payer(QStringLiteral("Опечатка"), QStringLiteral("40702810800000000003"), QStringLiteral("7701234567"));
        Database(db).order(19, QDate(2024, 3, 20), 10, QStringLiteral("Опечатка"), QStringLiteral("УФК"));
        const QString file = path(QStringLiteral("1c_to_kl.txt"));
        // The shared arguments end with -o, so each call appends its output file.
        const QStringList march{QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("01.03.2024"), QStringLiteral("--to"),
                                QStringLiteral("31.03.2024"), QStringLiteral("--db"), db, QStringLiteral("-o")};
        // --with-errors writes 15, 16, 18 and 19: four orders. Order 17 stays out even then,
        // because its recipient is not in the directory.
        Result r = tool(march + QStringList{path(QStringLiteral("all.txt")), QStringLiteral("--with-errors")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Выгружено 4 платежных поручения")), qPrintable(r.out + r.err));
        // The order with an unknown recipient and the one with errors are named and left out; the rest are written.
        r = tool(march + QStringList{file});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains(QStringLiteral("№ 17 от 07.03.2024: получатель «Неизвестный» не найден в справочнике")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Ошибки в реквизитах 1 из 5 платежных поручений, они не выгружены (выгрузить их: --with-errors):\n"
                                               "№ 19 от 20.03.2024: плательщик «Опечатка»: ")),
                 qPrintable(r.err));
        QVERIFY(r.out.contains(QStringLiteral("Выгружено 3 платежных поручения")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file is read back with the program's own exchange reader; numbers come in document
        // order.
        BankExchangeReader exported;
        QVERIFY2(exported.read(&f), qPrintable(exported.errorString()));
        f.close();
        QStringList numbers;
        for (const ExchangeSection &d : exported.documents())
            numbers << d.value(u"Номер");
        QCOMPARE(numbers, (QStringList{"15", "16", "18"}));

        // A period without orders writes nothing.
        r = tool({QStringLiteral("export"), QStringLiteral("--from"), QStringLiteral("01.05.2024"), QStringLiteral("--to"),
                  QStringLiteral("31.05.2024"), QStringLiteral("-o"), path(QStringLiteral("may.txt")), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("Нет платежных поручений для выгрузки за период с 01.05.2024 по 31.05.2024")));
        QVERIFY(!QFile::exists(path(QStringLiteral("may.txt"))));

        // The bank's statement of those documents, debited on a day.
        const auto statement = [&](const QString &day) {
            ExchangeHeader h;
            h.accounts = {QStringLiteral("40702810200000000001"), QStringLiteral("40702810500000000002")};
            h.first = QDate(2024, 3, 1);
            h.last = QDate(2024, 3, 31);
            QVector<ExchangeSection> docs = exported.documents();
            for (ExchangeSection &d : docs)
                d.add(QStringLiteral("ДатаСписано"), day);
            const QString name = path(QStringLiteral("kl_to_1c_%1.txt").arg(day));
            BankExchangeWriter w;
            w.writeFile(name, h, docs);
            return name;
        };
        Database check(db);
        // Three orders were exported, so three are marked. Order 17 was never exported and keeps
        // no debit date.
        r = tool({QStringLiteral("statement"), statement(QStringLiteral("12.03.2024")), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Отмечено списанными: 3")), qPrintable(r.out));
        QCOMPARE(check.debited().value(16), QDate(2024, 3, 12));
        QCOMPARE(check.debited().value(17), QDate());

        // Another day for the same orders: kept unless asked to replace.
        const QString later = statement(QStringLiteral("13.03.2024"));
        r = tool({QStringLiteral("statement"), later, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("Оставлена прежняя дата списания: 3")));
        QCOMPARE(check.debited().value(16), QDate(2024, 3, 12));
        r = tool({QStringLiteral("statement"), later, QStringLiteral("--replace-dates"), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.contains(QStringLiteral("Из них с заменой прежней даты списания: 3")));
        QCOMPARE(check.debited().value(18), QDate(2024, 3, 13));

        // Our own export is no statement.
        r = tool({QStringLiteral("statement"), file, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("нет выписки")));
    }

    void banksFromFile()
    {
        const QString db = filled(QStringLiteral("banks"));
        const QString csv = path(QStringLiteral("bnkseek.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Header first, then two banks with CRLF line endings.
        f.write(bankHeader + bankLine("Банк Один", "044525001") + "\r\n" + bankLine("Банк Два", "044525002") + "\r\n");
        f.close();
        Result r = tool({QStringLiteral("banks"), csv, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Загружено банков: 2.")), qPrintable(r.out));
        QCOMPARE(Database(db).count("bank"), 2);

        // A file without banks changes nothing.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Reopening with WriteOnly truncates the file. A file with no banks must fail without
        // touching the two banks already loaded.
        f.write("<html>нет</html>");
        f.close();
        r = tool({QStringLiteral("banks"), csv, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.startsWith(QStringLiteral("Справочник банков не загружен")));
        QCOMPARE(Database(db).count("bank"), 2);
    }

    void banksFromAddress()
    {
        const QString db = filled(QStringLiteral("update"));
        // KV_ED807_FILE is a compile-time path to an ED807 fixture. HttpTestServer serves it at
        // /newbik, which works only because tool() keeps this process's event loop running.
        QFile ed807(QStringLiteral(KV_ED807_FILE));
        QVERIFY(ed807.open(QIODevice::ReadOnly));
        HttpTestServer server;
        server.file("/newbik", ed807.readAll());
        Result r = tool({QStringLiteral("banks"), server.url("/newbik"), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Справочник банков успешно обновлен.")), qPrintable(r.out + r.err));
        QVERIFY(Database(db).count("bank") > 0);
        QSettings s(path(QStringLiteral("config/Tarvik/Ziz.conf")), QSettings::IniFormat);
        // After a successful update paytool stores the directory's version in the settings; the
        // test requires only that it exceed this bound.
        QVERIFY(s.value(QStringLiteral("BnkSprVer")).toInt() > 20000000);

        // No address given and none in the settings: the update is off.
        r = tool({QStringLiteral("banks"), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("Обновление справочника банков отключено")));
        // A server that is not there.
        r = tool({QStringLiteral("banks"), QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("--server"), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("Ошибка загрузки")));
    }

    // The tables another copy holds: paytool waits, then names who holds
    // them and changes nothing; a copy that closes within the wait is waited for.
    void exclusiveWorkWaitsForOthers_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("table");
        QTest::newRow("banks") << "banks" << "bank";
        QTest::newRow("migrate") << "migrate" << "PaysDB";
    }
    void exclusiveWorkWaitsForOthers()
    {
        QFETCH(QString, command);
        QFETCH(QString, table);
        // Two filled folders: the one the peer holds, and a source that only migrate reads.
        const QString db = filled(QStringLiteral("held-") + command);
        const QString source = filled(QStringLiteral("source-") + command);
        const QString csv = path(QStringLiteral("one.csv"));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bankHeader + bankLine("Банк Один", "044525001") + "\r\n");
        f.close();
        // banks takes the CSV file and migrate the source folder; the seconds for --wait are
        // appended per call.
        const QStringList args{command, command == QLatin1String("banks") ? csv : source, QStringLiteral("--db"), db, QStringLiteral("--wait")};
        // The bank count before any run, to show that the refused run changed nothing.
        const int banks = Database(db).count("bank");
        {
            // Held for the default 60 s, while paytool waits only 1 s. It must fail after at least
            // a second, name User2, leave the banks as they were and create no backup subfolder.
            // The peer is killed when the block ends.
            Peer peer(db, table);
            QVERIFY(peer.ready());
            QElapsedTimer t;
            t.start();
            const Result r = tool(args + QStringList{QStringLiteral("1")});
            QCOMPARE(r.code, 1);
            QVERIFY(t.elapsed() >= 1000);
            QVERIFY2(r.err.contains(QStringLiteral("User2 (")), qPrintable(r.err));
            QCOMPARE(Database(db).count("bank"), banks);
            QCOMPARE(QDir(db).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList()); // no backup either
        }
        // This peer releases the table after 1.5 s, well within the 30 s wait, so paytool waits it
        // out and succeeds with nothing on stderr.
        Peer brief(db, table, 1500);
        QVERIFY(brief.ready());
        const Result r = tool(args + QStringList{QStringLiteral("30")});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    void check()
    {
        const QString db = filled(QStringLiteral("check"));
        // check exits with 1 when it finds any remark. Here the only one is order 17's unknown
        // recipient, and the table files pass.
        Result r = tool({QStringLiteral("check"), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY(r.out.contains(QStringLiteral("Файлы таблиц: в порядке.")));
        QVERIFY2(r.out.contains(QStringLiteral("Платежные поручения: 5, замечаний 1:\n"
                                               "  Платежное поручение № 17 от 07.03.2024: Получатель «Неизвестный» не найден в справочнике\n")),
                 qPrintable(r.out));
        QVERIFY(r.err.isEmpty());
        // The checks of the details: a mistyped INN in the directory.
        const QString typo = filled(QStringLiteral("check-typo"));
        // A fourth directory record with the mistyped INN adds a remark there, so the total
        // becomes two.
        Database(typo).payer(QStringLiteral("Опечатка"), QStringLiteral("40702810200000000001"), QStringLiteral("7701234567"));
        r = tool({QStringLiteral("check"), QStringLiteral("--db"), typo});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains(QStringLiteral("записей 4, замечаний 1:\n  «Опечатка»: ")), qPrintable(r.out));
        QVERIFY(r.out.contains(QStringLiteral("Итог: найдено замечаний: 2.")));
        // Putting the missing recipient into the directory clears the one remark, so check exits
        // with 0.
        Database(db).payer(QStringLiteral("Неизвестный"), QStringLiteral("40702810800000000003"));
        r = tool({QStringLiteral("check"), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.endsWith(QStringLiteral("Итог: нарушений не найдено.\n")));
    }

    void backup()
    {
        const QString db = filled(QStringLiteral("backup"));
        Result r = tool({QStringLiteral("backup"), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        // paytool prints the copy's path after ": "; section() takes the text after the first such
        // separator.
        const QString copy = r.out.section(QStringLiteral(": "), 1).trimmed();
        QVERIFY2(QFileInfo(copy).isDir() && copy.startsWith(db), qPrintable(r.out));
        // The copy is a subfolder named by a timestamp in the form YYYY_MM_DD_hh_mm_ss, with a
        // trailing slash.
        QVERIFY(QRegularExpression(QStringLiteral("/\\d{4}_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d/$")).match(copy).hasMatch());
        // PDOXUSRS.NET is not carried into the copy.
        QVERIFY(!QFile::exists(copy + QStringLiteral("PDOXUSRS.NET")));
        QCOMPARE(Database(copy).count("PaysDB"), 5);

        const QString elsewhere = path(QStringLiteral("backups"));
        QDir().mkpath(elsewhere);
        // With a target folder given, exactly one subfolder appears there, holding all three
        // payers.
        r = tool({QStringLiteral("backup"), elsewhere, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QCOMPARE(QDir(elsewhere).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        QCOMPARE(Database(r.out.section(QStringLiteral(": "), 1).trimmed()).count("PayerDB"), 3);

        // A target whose parent does not exist fails, and paytool must not create that parent.
        r = tool({QStringLiteral("backup"), path(QStringLiteral("unplugged/share")), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains(QStringLiteral("не найдена")));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("unplugged"))));
    }

    void migrate_data()
    {
        QTest::addColumn<bool>("paradox");
        QTest::newRow("ours") << false;
        QTest::newRow("Paradox") << true;
    }
    void migrate()
    {
        QFETCH(bool, paradox);
        // The data tag names the folders, so the two rows never share a target.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        const Database target = Database::make(path(QStringLiteral("target-") + tag));
        // The target starts with one payer, Старый. The migrated data replaces it, and the backup
        // subfolder must still hold it.
        target.payer(QStringLiteral("Старый"), QStringLiteral("1"));
        QString source;
        int orders = 5, payers = 3;
        if (paradox) {
            source = path(QStringLiteral("paradox"));
            QDir().mkpath(source);
            // A Paradox-format database with 12 orders; it brings 3 payers, like fill().
            PxFixture::writeSampleDatabase(source, 12);
            orders = 12;
            payers = 3;
        } else {
            source = filled(QStringLiteral("from-") + tag);
        }
        // --db comes before the command here, the other accepted order.
        const Result r = tool({QStringLiteral("--db"), target.folder, QStringLiteral("migrate"), source});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Прежние файлы базы данных сохранены в папке ")), qPrintable(r.out + r.err));
        QCOMPARE(target.count("PaysDB"), orders);
        QCOMPARE(target.count("PayerDB"), payers);
        // The only subfolder is the saved copy of the target's former files, with its single
        // payer.
        const QStringList copies = QDir(target.folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(copies.size(), 1);
        QCOMPARE(Database(target.folder + copies[0]).count("PayerDB"), 1); // the old directory is kept there

        // A source folder that does not exist fails with status 1.
        const Result none = tool({QStringLiteral("--db"), target.folder, QStringLiteral("migrate"), path(QStringLiteral("nowhere"))});
        QCOMPARE(none.code, 1);
        QVERIFY(none.err.contains(QStringLiteral("не найдена")));
    }

    void importPayers()
    {
        const QString db = filled(QStringLiteral("import"));
        // Writes the bytes into a file under the home, ignoring open failures, and returns the
        // file's path.
        const auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(path(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return path(name);
        };
        // The general layout; "Ромашка" is in the directory already.
        const QString a = write(QStringLiteral("a.txt"),
                                "Краткое\tПолное\tИНН\tКПП\tБанк\tБик\tСчет\tКоррСчет\r\n"
                                "Астра\tООО Астра\t7701000001\t770101001\tБанк\t044525225\t40702810000000000011\t30101810400000000225\r\n"
                                "Ромашка\tдругая\t1\t\t\t\t\t\r\n"
                                "Вереск\tООО Вереск\t7701000002\t\t\t\t\t\r\n");
        // Layout A is tab-separated with a header row. Ромашка is already in the directory and is
        // skipped, so only Астра and Вереск are added.
        Result r = tool({QStringLiteral("import-payers"), a, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QStringLiteral("Добавлено 2 записей")), qPrintable(r.out + r.err));
        // Layout B told by its first column.
        const QString b = write(QStringLiteral("b.txt"), "ИНН\tНаименование\tР. счет\tНаименование\tБИК\tКор. счет\n"
                                                         "7701000003\tОльха\t40702810000000000013\tБанк\t044525225\t30101810400000000225\n");
        // Layout B is recognised from its header; Ольха is added.
        r = tool({QStringLiteral("import-payers"), b, QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        // firm.dbf told by its bytes.
        DbfWriter dbf({{"SHRTNAME", 60}, {"FULLNAME", 100}, {"INN", 12}, {"BIK", 9}, {"BANK", 60}, {"CORDEP", 20}, {"RASDEP", 20}, {"KPP", 9}});
        dbf.addRecord({"Клён", "ООО Клён", "7701000004", "044525225", "Банк", "30101810400000000225", "40702810000000000014", ""});
        QVERIFY(dbf.write(path(QStringLiteral("firm.dbf"))));
        r = tool({QStringLiteral("import-payers"), path(QStringLiteral("firm.dbf")), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 0);
        // 3 from fill(), 2 from layout A, 1 from B and 1 from the dbf: 7.
        QCOMPARE(Database(db).count("PayerDB"), 3 + 2 + 1 + 1);

        // A header the layout does not know: nothing is added.
        const QString bad = write(QStringLiteral("bad.txt"), "Имя\tИНН\r\nX\t1\r\n");
        // With --layout A forced, the unknown header fails with status 1, names the column "Имя"
        // on stderr and adds nothing.
        r = tool({QStringLiteral("import-payers"), bad, QStringLiteral("--layout"), QStringLiteral("A"), QStringLiteral("--db"), db});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Имя")), qPrintable(r.err));
        QCOMPARE(Database(db).count("PayerDB"), 7);
    }

    // The progress line goes to a terminal only: a pipe gets the report alone.
    void progressOnATerminalOnly()
    {
        const QString db = filled(QStringLiteral("progress"));
        // With a pipe for stderr, no progress line may appear.
        const Result piped = tool({QStringLiteral("check"), QStringLiteral("--db"), db});
        QVERIFY(!piped.err.contains(QStringLiteral("Проверка таблицы")));
        if (QStandardPaths::findExecutable(QStringLiteral("script")).isEmpty())
            QSKIP("no script(1) to give paytool a terminal");
        // Paths are quoted with single quotes because script passes the command to a shell.
        const QString command = QStringLiteral("'%1/paytool' check --db '%2'").arg(bin(), db);
        // script -qec runs the command on a pseudo-terminal and sends its own log to /dev/null;
        // what paytool wrote to that terminal comes back on script's stdout, carriage-return
        // progress included.
        const Result tty = tool({QStringLiteral("-qec"), command, QStringLiteral("/dev/null")}, QStringLiteral("script"));
        QVERIFY2(tty.out.contains(QStringLiteral("\rПроверка таблицы PaysDB.DB...")), qPrintable(tty.out));
        QVERIFY(tty.out.contains(QStringLiteral("Итог: найдено замечаний: 1.")));
    }
};

// Builds a QCoreApplication with no GUI, matching the display variables removed from paytool's
// environment.
QTEST_GUILESS_MAIN(TestPayTool)
#include "tst_paytool.moc"
