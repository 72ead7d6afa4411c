// The bank directory import and update against a local HTTP server: the
// vendor's version file and list, the Bank of Russia's directory with its
// conditional request, servers that are down, silent, redirecting or
// answering garbage, and imports that fail or die half-way.
#include "BankDownload.h"
#include "BankImport.h"
#include "BankTestSupport.h"
#include "BankUpdate.h"
#include "Clock.h"
#include "DbTable.h"
#include "HttpTestServer.h"
#include "SqliteStore.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QtTest>

using namespace BankTest;

namespace {

// Progress and result lines that BankUpdate::run hands to Hooks::addLine. The tests compare them
// word for word, so any change of wording in BankUpdate must be copied here.
const QString kPrep = QStringLiteral("Подготовка к обновлению...");
const QString kInfo = QStringLiteral("Загрузка информации о версии справочника...");
const QString kNoNet = QStringLiteral("Ошибка загрузки. Проверьте подключение к интернету.");
const QString kLatest = QStringLiteral("Загружена уже самая последняя версия справочника.");
const QString kNew = QStringLiteral("Загрузка нового справочника...");
const QString kListFail = QStringLiteral("Ошибка загрузки. Повторите попытку еще раз.");
const QString kUpdating = QStringLiteral("Обновление справочника...");
const QString kImportFail = QStringLiteral("Ошибка обновления. Повторите попытку еще раз.");
const QString kSaving = QStringLiteral("Сохранение параметров.");
const QString kDone = QStringLiteral("Справочник банков успешно обновлен.");

// Builds a CSV list of two banks through BankTestSupport's csv and line. The quoted name doubles
// its inner quotes, and the second bank has an empty first column and an empty account.
QByteArray twoBanks()
{
    return csv({line(QStringLiteral("1"), QStringLiteral("Москва"), QStringLiteral("\"ПАО \"\"Сбербанк\"\"\""), QStringLiteral("044525225"),
                     QStringLiteral("30101810400000000225")),
                line(QString(), QStringLiteral("Москва"), QStringLiteral("Банк России"), QStringLiteral("044525000"), QString())});
}
// What db.banks() must return after twoBanks() is imported, as "BIC|account|name". The doubled
// quotes are undone, and the city is appended only to the row whose first column is "1".
const QStringList kTwoBanks = {QStringLiteral("044525000||Банк России"),
                               QStringLiteral("044525225|30101810400000000225|ПАО \"Сбербанк\" г. Москва")};

// Builds the vendor's version file: an INI section with CRLF line ends, the version number and the
// date. The date goes through toLatin1, so it must stay ASCII.
QByteArray versionFile(int version, const QString &date = QStringLiteral("01.09.2015"))
{
    return "[Main]\r\nBnkSprVer=" + QByteArray::number(version) + "\r\nBnkSprDate=" + date.toLatin1() + "\r\n";
}

// The update on a database with two old banks; progress lines collected.
struct Update {
    // A test database that starts with Database::oldBanks(), so a failed update can be checked
    // against those rows.
    Database db;
    HttpTestServer server;
    QTemporaryDir downloads;
    QStringList lines;
    // The version that the currentVersion hook reports. The applied hook overwrites it, so a
    // second run in the same test sees the version the first run installed.
    int current = 0;
    // Every (version, date) pair passed to the applied hook, in call order. An update that only
    // fails leaves it empty.
    QList<QPair<int, QString>> applied;

    // Points the vendor address setting at this test server's base URL. useCbr does the same for
    // the Bank of Russia address, with a path on the same server.
    void useServer() { RegWriteString(QStringLiteral("BnkSprServer"), server.base()); }
    void useCbr(const QByteArray &path = "/s/newbik") { RegWriteString(QStringLiteral("BnkSprCbrUrl"), server.url(path)); }

    // Clears lines first, so after each call they hold only that run's progress. It then wires the
    // three hooks to this object and runs the update into the temporary downloads folder.
    BankUpdate::Outcome run(BankUpdate::Mode mode = BankUpdate::Mode::Window)
    {
        lines.clear();
        BankUpdate::Hooks h;
        h.addLine = [this](const QString &s) { lines << s; };
        h.currentVersion = [this] { return current; };
        h.applied = [this](int v, const QString &d) {
            applied.append({v, d});
            current = v;
        };
        return BankUpdate::run(*db.data, mode, h, downloads.path());
    }
    // The first n progress lines. QList::mid returns fewer lines when the run produced fewer, and
    // the comparison with the expected list then fails.
    QStringList head(int n) const { return lines.mid(0, n); }
};

// Rows of a bank table file read without the engine's lock file (a killed
// copy leaves its entries there).
QStringList rawRows(const QString &path)
{
    // Opens the bank table file straight through SqliteStore, reads the BANK ids in their stored
    // order and fetches their rows. It joins the first three values of each row with '|', the same
    // shape that Database::oldBanks() uses.
    auto store = SqliteStore::open(path, 5000);
    const QVector<qint64> ids = store->orderedIds({QStringLiteral("BANK")});
    QHash<qint64, StoredRow> rows;
    store->fetch(ids, rows);
    QStringList out;
    for (qint64 id : ids)
        out << rows[id].values[0].toString() + QLatin1Char('|') + rows[id].values[1].toString() + QLatin1Char('|')
                   + rows[id].values[2].toString();
    return out;
}

// An import closes the tables while it works. After success or failure, all three must be active
// again, or the rest of the program would work on closed tables.
bool tablesOpen(TDataBase1 &d) { return d.BankTable.active() && d.PayerTable.active() && d.PaysTable.active(); }

} // namespace

class TestBankUpdate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The static QTemporaryDir lives until the process ends, so XDG_CACHE_HOME points at an
    // existing folder for every test in this class.
    void initTestCase()
    {
        // The private download folder lives in the cache location: a temporary one here.
        static QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    }
    // Runs after every test, even a failed one, so a row hook or a fixed clock from one test
    // cannot reach the next.
    void cleanup()
    {
        BankImport::setRowHook({});
        Clock::reset();
    }

    // ---- import --------------------------------------------------------------------

    void importReplacesTheDirectory()
    {
        // Database gives a fresh folder with the old banks in it. ImportBankCsv is the boolean
        // wrapper around BankImport::importFile.
        Database db;
        const QString file = db.dir.filePath(QStringLiteral("list.txt"));
        QVERIFY(write(file, twoBanks()));
        QVERIFY(ImportBankCsv(file));
        QCOMPARE(db.banks(), kTwoBanks);
        QVERIFY(tablesOpen(*db.data));
    }

    // Nothing that goes wrong empties the directory.
    void failedImportKeepsTheDirectory_data()
    {
        // Each row pairs the bytes written as the list with a piece of text that the error message
        // must contain. The bytes "-" mean that no file is written and a missing path is used
        // instead.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        // A valid zip of the two-bank list. The "zip cut short" row drops its last 30 bytes, which
        // corrupts the archive.
        const QByteArray z = zipOf({{QStringLiteral("bnkseek.csv"), twoBanks()}});
        QTest::newRow("header only") << csv({}) << "нет ни одного банка";
        QTest::newRow("empty file") << QByteArray() << "пуст";
        QTest::newRow("HTML page") << QByteArray("<html><head><title>Вход</title></head><body>login</body></html>") << "ED807";
        QTest::newRow("zip cut short") << z.left(z.size() - 30) << "Архив";
        QTest::newRow("no such file") << QByteArray("-") << "не найден";
    }
    void failedImportKeepsTheDirectory()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        Database db;
        QString file = db.dir.filePath(QStringLiteral("list"));
        // For the "-" row, the name is changed so that it points at a file that does not exist.
        if (bytes == "-")
            file += QStringLiteral("-missing");
        else
            QVERIFY(write(file, bytes));
        const BankImport::Result r = BankImport::importFile(*db.data, file);
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(error), qPrintable(r.error));
        QCOMPARE(db.banks(), Database::oldBanks());
        QVERIFY(tablesOpen(*db.data));
        // The boolean wrapper must refuse the same file, not just the Result-returning call.
        QVERIFY(!ImportBankCsv(file));
    }

    // Another copy holding the bank table: the import names it, changes nothing.
    void tableHeldByAnotherCopy()
    {
        Database db;
        const QString file = db.dir.filePath(QStringLiteral("list.txt"));
        QVERIFY(write(file, twoBanks()));
        // Starts a helper process that holds the bank table as user Бухгалтер2. The arguments are
        // the database folder, the user, "hold", "bank" and 20000.
        QProcess peer;
        peer.start(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv_peer"),
                   {db.dir.path(), QStringLiteral("Бухгалтер2"), QStringLiteral("hold"), QStringLiteral("bank"), QStringLiteral("20000")});
        // Waits for the helper's first output before importing, so the table is already held when
        // importFile runs.
        QVERIFY(peer.waitForReadyRead(10000));
        const BankImport::Result r = BankImport::importFile(*db.data, file);
        // The helper is killed only after the import has returned, so the table stays held for the
        // whole attempt.
        peer.kill();
        peer.waitForFinished();
        QVERIFY(!r.ok);
        QVERIFY2(r.error.contains(QStringLiteral("Бухгалтер2")), qPrintable(r.error));
        QCOMPARE(db.banks(), Database::oldBanks());
        QVERIFY(tablesOpen(*db.data));
    }

    // A copy killed in the middle of an import leaves the old directory.
    void crashHalfWayKeepsTheOldDirectory()
    {
        Database db;
        QStringList lines;
        // 3000 rows with distinct BICs, each "04" followed by i padded to seven digits. For
        // example, i = 42 gives "040000042".
        for (int i = 0; i < 3000; ++i)
            lines << line(QStringLiteral("1"), QStringLiteral("Город %1").arg(i), QStringLiteral("Банк %1").arg(i),
                          QStringLiteral("04%1").arg(i, 7, 10, QLatin1Char('0')), QString());
        const QString file = db.dir.filePath(QStringLiteral("big.csv"));
        QVERIFY(write(file, csv(lines)));
        // Closes this process's tables so that the helper can open them.
        db.data->CloseAllTable();
        QProcess peer;
        // The helper imports the big file from the same folder and is told 1500. It must print
        // exactly "ready", and only then is it killed while the import is still going.
        peer.start(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/kv_bankimport_peer"),
                   {db.settings.folder(), file, QStringLiteral("1500")});
        QVERIFY(peer.waitForReadyRead(20000));
        QCOMPARE(peer.readAllStandardOutput().trimmed(), QByteArray("ready"));
        peer.kill();
        QVERIFY(peer.waitForFinished(10000));
        // Reads the file directly with rawRows. The expected rows are the old banks, so nothing
        // from the half-done import may show.
        QCOMPARE(rawRows(db.folder() + QStringLiteral("bank.DB")), Database::oldBanks());
    }

    // ---- the vendor's server -------------------------------------------------------

    void serverProtocol_data()
    {
        // The "-" markers make serverProtocol leave that file off the server, so the client gets a
        // missing-file answer for it.
        QTest::addColumn<QByteArray>("ini");   // "-": no version file on the server
        QTest::addColumn<int>("current");
        QTest::addColumn<QByteArray>("list");  // "-": no list on the server
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("lines"); // the first lines, in order
        // Every run begins with the preparing and version-info lines. A run that downloads the
        // list also adds the new-list and updating lines.
        const QStringList ask = {kPrep, kInfo};
        const QStringList fetched = ask + QStringList{kNew, kUpdating};
        // A version file without BnkSprVer counts as version 0. With current also 0, the run
        // reports UpToDate and never asks for the list.
        QTest::newRow("no BnkSprVer: version 0") << QByteArray("[Main]\r\nBnkSprDate=01.09.2015\r\n") << 0 << twoBanks()
                                                << int(BankUpdate::Outcome::UpToDate) << ask + QStringList{kLatest};
        QTest::newRow("equal versions") << versionFile(5) << 5 << twoBanks() << int(BankUpdate::Outcome::UpToDate)
                                        << ask + QStringList{kLatest};
        QTest::newRow("older published") << versionFile(4) << 5 << twoBanks() << int(BankUpdate::Outcome::UpToDate)
                                         << ask + QStringList{kLatest};
        QTest::newRow("no version file") << QByteArray("-") << 5 << twoBanks() << int(BankUpdate::Outcome::DownloadFailed)
                                         << ask + QStringList{kNoNet};
        QTest::newRow("no list") << versionFile(6) << 5 << QByteArray("-") << int(BankUpdate::Outcome::ListFailed)
                                 << ask + QStringList{kNew, kListFail};
        QTest::newRow("header-only list") << versionFile(6) << 5 << csv({}) << int(BankUpdate::Outcome::ImportFailed)
                                          << fetched + QStringList{kImportFail};
        QTest::newRow("HTML for the list") << versionFile(6) << 5 << QByteArray("<html><body>Сайт на обслуживании</body></html>")
                                           << int(BankUpdate::Outcome::ImportFailed) << fetched + QStringList{kImportFail};
        QTest::newRow("newer") << versionFile(6) << 5 << twoBanks() << int(BankUpdate::Outcome::Updated)
                               << fetched + QStringList{QStringLiteral("Загружено банков: 2."), kSaving, kDone};
    }
    void serverProtocol()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, current);
        QFETCH(QByteArray, list);
        QFETCH(int, outcome);
        QFETCH(QStringList, lines);
        Update u;
        u.useServer();
        // The same version goes both into the setting and into the hook value, so neither source
        // suggests an update on its own.
        RegWriteInteger(QStringLiteral("BnkSprVer"), current);
        u.current = current;
        if (ini != "-")
            u.server.file("/paynew/bnkspr/bnkspr.ini", ini);
        if (list != "-")
            u.server.file("/paynew/bnkspr/bnkseek.csv", list);
        QCOMPARE(int(u.run()), outcome);
        QCOMPARE(u.head(int(lines.size())), lines);
        const bool updated = outcome == int(BankUpdate::Outcome::Updated);
        // After a failure, one more line follows the expected head, giving the reason. For
        // example, "no list" expects four head lines and five lines in all. Updated and UpToDate
        // runs end exactly at the expected lines.
        QCOMPARE(u.lines.size(), lines.size() + (updated || outcome == int(BankUpdate::Outcome::UpToDate) ? 0 : 1)); // the reason follows a failure
        QCOMPARE(u.db.banks(), updated ? kTwoBanks : Database::oldBanks());
        // Only a successful update stores version 6 and the date from the version file. Otherwise
        // the setting keeps current, and the date stays unset, so the "none" default comes back.
        QCOMPARE(RegReadInteger(QStringLiteral("BnkSprVer"), -1), updated ? 6 : current);
        QCOMPARE(RegReadString(QStringLiteral("BnkSprDate"), QStringLiteral("none")), updated ? QStringLiteral("01.09.2015") : QStringLiteral("none"));
        QCOMPARE(u.applied.size(), updated ? 1 : 0);
        // The list may be requested only when the published version beats current. In this table
        // that is the version-6 rows, found by the "=6" in the INI text. For "older published" the
        // file says 4, so no request is expected.
        QCOMPARE(u.server.count("/paynew/bnkspr/bnkseek.csv"), current < 6 && ini != "-" && ini.contains("=6") ? 1 : 0);
        QVERIFY(tablesOpen(*u.db.data));
    }

    void serverDown()
    {
        // No useServer here: the vendor address is written by hand below, to a port with nothing
        // behind it.
        Update u;
        quint16 port;
        {
            // Listening on port 0 gets a free port from the system. The server closes when this
            // block ends, so connecting to that port is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
            port = closed.serverPort();
        }
        RegWriteString(QStringLiteral("BnkSprServer"), QStringLiteral("http://127.0.0.1:%1").arg(port));
        QCOMPARE(u.run(), BankUpdate::Outcome::DownloadFailed);
        // After the general no-connection line, the reason names the host and says that it refuses
        // connections.
        QCOMPARE(u.lines, (QStringList{kPrep, kInfo, kNoNet, QStringLiteral("Сервер 127.0.0.1 не принимает соединений.")}));
        QCOMPARE(u.db.banks(), Database::oldBanks());
    }

    // The start-up's check gives up within its short limit on a server that
    // accepts and never answers.
    void serverNeverAnswers()
    {
        Update u;
        u.useServer();
        // The test server accepts the connection for the version file but never answers it.
        u.server.silent("/paynew/bnkspr/bnkspr.ini");
        QElapsedTimer t;
        t.start();
        QCOMPARE(u.run(BankUpdate::Mode::Silent), BankUpdate::Outcome::DownloadFailed);
        const qint64 ms = t.elapsed();
        qInfo("silent check against a server that never answers gave up after %lld ms (limit %d ms)", ms,
              BankUpdate::versionLimits(BankUpdate::Mode::Silent).noAnswerMs);
        // The run must wait at least 90% of the silent mode's no-answer limit and stop well before
        // 8 s. The reason line must quote a 3-second wait.
        QVERIFY(ms >= BankUpdate::versionLimits(BankUpdate::Mode::Silent).noAnswerMs * 9 / 10);
        QVERIFY(ms < 8000);
        QCOMPARE(u.lines.value(2), kNoNet);
        QVERIFY2(u.lines.value(3).contains(QStringLiteral("не отвечает 3 с")), qPrintable(u.lines.value(3)));
    }

    void redirectsAreFollowed()
    {
        Update u;
        u.useServer();
        u.current = 5;
        // The version file moves with an absolute 301 redirect, and the list with a relative one.
        // Both must be followed to reach the files under /moved.
        u.server.redirect("/paynew/bnkspr/bnkspr.ini", u.server.url("/moved/bnkspr.ini"), 301);
        u.server.redirect("/paynew/bnkspr/bnkseek.csv", QStringLiteral("/moved/bnkseek.csv")); // relative
        u.server.file("/moved/bnkspr.ini", versionFile(6));
        u.server.file("/moved/bnkseek.csv", twoBanks());
        QCOMPARE(u.run(), BankUpdate::Outcome::Updated);
        QCOMPARE(u.db.banks(), kTwoBanks);
    }

    void redirectPolicy_data()
    {
        // Each row pairs the URL of a request with the URL it is redirected to, and says whether
        // redirectAllowed must accept the pair.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("http to http") << "http://a/x" << "http://b/y" << true;
        // Moving to https, or staying on the same scheme, is accepted. Going from https down to
        // http, or to file or ftp, is refused.
        QTest::newRow("http to https") << "http://a/x" << "https://a/x" << true;
        QTest::newRow("https to https") << "https://a/x" << "https://b/y" << true;
        QTest::newRow("https to http") << "https://a/x" << "http://a/x" << false;
        QTest::newRow("to a file") << "http://a/x" << "file:///etc/passwd" << false;
        QTest::newRow("to ftp") << "https://a/x" << "ftp://a/x" << false;
    }
    void redirectPolicy()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(BankDownload::redirectAllowed(QUrl(from), QUrl(to)), allowed);
    }

    // Downloads are bounded in size, and a body cut short is not a file.
    void downloadLimits()
    {
        // Three paths: a 5000-byte body, a body cut off after sending 3000 bytes, and a redirect
        // to a file URL.
        HttpTestServer server;
        server.file("/big", QByteArray(5000, 'x'));
        server.truncated("/cut", QByteArray(3000, 'x'));
        server.redirect("/to-file", QStringLiteral("file:///etc/hostname"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("got"));
        // With these limits, the 5000-byte body is refused as too large, and no file may be left
        // at path.
        BankDownload::Request rq{QUrl(server.url("/big")), path, {3000, 10000, 4000}, {}, {}, false};
        BankDownload::Outcome o = BankDownload::fetch(rq);
        QVERIFY(!o.ok);
        QVERIFY2(o.error.contains(QStringLiteral("больше")), qPrintable(o.error));
        QVERIFY(!QFile::exists(path));
        rq.url = QUrl(server.url("/cut"));
        o = BankDownload::fetch(rq);
        // A body cut short must fail with a message and must not leave a partial file behind.
        QVERIFY2(!o.ok && !o.error.isEmpty(), qPrintable(o.error));
        QVERIFY(!QFile::exists(path));
        rq.url = QUrl(server.url("/to-file"));
        o = BankDownload::fetch(rq);
        QVERIFY2(!o.ok && o.error.contains(QStringLiteral("не принимается")), qPrintable(o.error));
        rq.url = QUrl(QStringLiteral("ftp://127.0.0.1/x"));
        QVERIFY(!BankDownload::fetch(rq).ok);
        rq.url = QUrl(server.url("/big"));
        // Raising maxBytes to 1 << 20, which is 1048576 bytes, lets the same 5000-byte body
        // through whole.
        rq.limits.maxBytes = 1 << 20;
        o = BankDownload::fetch(rq);
        QVERIFY(o.ok);
        QCOMPARE(QFileInfo(path).size(), 5000);
        // DownloadFile is the boolean wrapper. The path /none was never registered on the server,
        // so the second call must fail.
        QVERIFY(DownloadFile(server.url("/big"), path));
        QVERIFY(!DownloadFile(server.url("/none"), path));
    }

    // HTTPS through Qt's TLS backend: a trusted server gives the file, an
    // untrusted one an error, and a redirect from https to http is refused.
    void httpsDownload()
    {
        QVERIFY(QSslSocket::supportsSsl());
        // The server presents a certificate and key loaded from the fixtures. That certificate is
        // not among the default CA certificates, so the first fetch must fail the TLS handshake.
        const QSslCertificate cert(fixture(QStringLiteral("tls-cert.pem")));
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(cert);
        tls.setPrivateKey(QSslKey(fixture(QStringLiteral("tls-key.pem")), QSsl::Rsa));
        HttpTestServer server(&tls);
        HttpTestServer plain;
        server.file("/newbik", "directory");
        // The TLS server redirects /down to the plain-HTTP server's copy of the same file.
        server.redirect("/down", plain.url("/newbik"));
        plain.file("/newbik", "directory");
        QTemporaryDir dir;
        BankDownload::Request rq{QUrl(server.url("/newbik")), dir.filePath(QStringLiteral("got")), {5000, 10000, 4096}, {}, {}, false};

        BankDownload::Outcome o = BankDownload::fetch(rq); // our test certificate is nobody's
        QVERIFY2(!o.ok && o.error.contains(QStringLiteral("защищённое соединение")), qPrintable(o.error));

        // Trusting the test certificate changes the whole process's default configuration. The old
        // default is kept so that it can be put back.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificate(cert);
        QSslConfiguration::setDefaultConfiguration(trusting);
        o = BankDownload::fetch(rq);
        const bool fetched = o.ok;
        rq.url = QUrl(server.url("/down"));
        const BankDownload::Outcome down = BankDownload::fetch(rq);
        // The old default is put back before any QVERIFY. A failing check returns at once and
        // would otherwise leave the trusting default in place for later tests.
        QSslConfiguration::setDefaultConfiguration(before);
        QVERIFY2(fetched, qPrintable(o.error));
        QVERIFY2(!down.ok && down.error.contains(QStringLiteral("не принимается")), qPrintable(down.error));
        // No request reached the plain server, so the https-to-http redirect was refused before it
        // was followed.
        QCOMPARE(plain.count("/newbik"), 0);
    }

    // ---- the Bank of Russia's directory ------------------------------------------

    void cbrDirectory()
    {
        Update u;
        u.useCbr();
        u.current = 7; // a vendor's counter from before
        RegWriteInteger(QStringLiteral("BnkSprVer"), 7);
        // The Bank of Russia address redirects to a zip whose name starts with the date 20240315.
        // The zip is served with an ETag.
        u.server.redirect("/s/newbik", u.server.url("/vfs/20240315ED01OSBR.zip"));
        u.server.file("/vfs/20240315ED01OSBR.zip", zipOf({{QStringLiteral("20240315_ED807_full.xml"), fixture(QStringLiteral("ed807.xml"))}}),
                      "\"e807-1\"");
        QCOMPARE(u.run(), BankUpdate::Outcome::Updated);
        QCOMPARE(u.lines, (QStringList{kPrep, kInfo, kNew, kUpdating,
                                       QStringLiteral("Загружено банков: 5 (не включено исключённых участников: 1)."), kSaving, kDone}));
        QCOMPARE(u.db.banks().size(), 5);
        QVERIFY(u.db.banks().contains(QStringLiteral("044525225|30101810400000000225|ПАО Сбербанк г. Москва")));
        // The stored version becomes the directory's date written as the number 20240315. It
        // replaces the vendor counter 7, and BnkSprSource records "cbr" followed by the configured
        // address.
        QCOMPARE(RegReadInteger(QStringLiteral("BnkSprVer"), -1), 20240315);
        QCOMPARE(RegReadString(QStringLiteral("BnkSprDate"), QString()), QStringLiteral("15.03.2024"));
        QCOMPARE(RegReadString(QStringLiteral("BnkSprSource"), QString()), QStringLiteral("cbr ") + u.server.url("/s/newbik"));
        QCOMPARE(u.applied, (QList<QPair<int, QString>>{{20240315, QStringLiteral("15.03.2024")}}));

        // Unchanged: one short answer, nothing downloaded again.
        QCOMPARE(u.run(), BankUpdate::Outcome::UpToDate);
        QCOMPARE(u.lines, (QStringList{kPrep, kInfo, kLatest}));
        // The second run sends the stored ETag in If-None-Match. It gets no new download, only the
        // short up-to-date result.
        QCOMPARE(u.server.requests().last().headers.value("if-none-match"), QByteArray("\"e807-1\""));
        // Two requests for the zip: the first download and the conditional check.
        QCOMPARE(u.server.count("/vfs/20240315ED01OSBR.zip"), 2);

        // Published anew with the same date: still the latest.
        u.server.file("/vfs/20240315ED01OSBR.zip", zipOf({{QStringLiteral("x.xml"), fixture(QStringLiteral("ed807.xml"))}}), "\"e807-2\"");
        QCOMPARE(u.run(), BankUpdate::Outcome::UpToDate);
        QCOMPARE(RegReadString(QStringLiteral("BnkSprEtag"), QString()), QStringLiteral("\"e807-2\""));
    }

    // A version counted by another source is no measure: the next list counts as newer.
    void changeOfSourceCountsAsNewer()
    {
        Update u;
        // A high version counted by the Bank of Russia source. The vendor's version 3 is lower,
        // and the run must still update because the stored source differs.
        u.current = 20991231; // a date of the Bank of Russia's directory
        RegWriteInteger(QStringLiteral("BnkSprVer"), u.current);
        RegWriteString(QStringLiteral("BnkSprSource"), QStringLiteral("cbr https://example.invalid/x"));
        u.useServer();
        u.server.file("/paynew/bnkspr/bnkspr.ini", versionFile(3));
        u.server.file("/paynew/bnkspr/bnkseek.csv", twoBanks());
        QCOMPARE(u.run(), BankUpdate::Outcome::Updated);
        QCOMPARE(RegReadInteger(QStringLiteral("BnkSprVer"), -1), 3);
        // After the update, the source reads "server" followed by the vendor base URL, and the
        // version is the vendor's 3.
        QCOMPARE(RegReadString(QStringLiteral("BnkSprSource"), QString()), QStringLiteral("server ") + u.server.base());
        // And back: the directory's date beats the vendor's counter whatever it is.
        RegWriteString(QStringLiteral("BnkSprServer"), QString());
        // With the vendor address cleared, the Bank of Russia address is used. Here it serves the
        // XML directly, not zipped.
        u.useCbr("/ed807.xml");
        u.current = 99999999;
        u.server.file("/ed807.xml", fixture(QStringLiteral("ed807.xml")));
        QCOMPARE(u.run(), BankUpdate::Outcome::Updated);
        QCOMPARE(RegReadInteger(QStringLiteral("BnkSprVer"), -1), 20240315);
    }

    void cbrGarbage_data()
    {
        // Bodies that are not a usable directory. cut makes the server close the connection after
        // sending only part of the body.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cut"); // the connection closes before the body's end
        const QByteArray z = zipOf({{QStringLiteral("a.xml"), fixture(QStringLiteral("ed807.xml"))}});
        QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html><html><body>Доступ ограничен</body></html>") << false;
        QTest::newRow("zip cut short") << z.left(z.size() / 2) << false;
        QTest::newRow("connection closed half-way") << z << true;
        // A well-formed directory with one entry but no date. Without a date there is no version,
        // so the run must fail.
        QTest::newRow("directory without a date") << QByteArray("<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\"><BICDirectoryEntry BIC=\"044525225\">"
                                                                "<ParticipantInfo NameP=\"Банк\"/></BICDirectoryEntry></ED807>")
                                                  << false;
    }
    void cbrGarbage()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, cut);
        Update u;
        u.useCbr("/newbik.zip");
        if (cut)
            u.server.truncated("/newbik.zip", body);
        else
            u.server.file("/newbik.zip", body);
        const BankUpdate::Outcome o = u.run();
        // Whether the fault counts as a download failure or a list failure depends on where it
        // shows. Both kinds give four lines, the third starting with the download-error text.
        QVERIFY(o == BankUpdate::Outcome::ListFailed || o == BankUpdate::Outcome::DownloadFailed);
        QCOMPARE(u.lines.size(), 4);
        QVERIFY(u.lines[2].startsWith(QStringLiteral("Ошибка загрузки.")));
        QCOMPARE(u.db.banks(), Database::oldBanks());
        // No version or ETag may be stored. The defaults -1 and "none" come back because the keys
        // were never written.
        QCOMPARE(RegReadInteger(QStringLiteral("BnkSprVer"), -1), -1);
        QCOMPARE(RegReadString(QStringLiteral("BnkSprEtag"), QStringLiteral("none")), QStringLiteral("none"));
    }

    void bothAddressesEmptyTurnTheUpdateOff()
    {
        Update u;
        // This test writes no vendor address, and it blanks the Bank of Russia address. sourceId
        // is then empty, and run stops at its second line without a single request.
        RegWriteString(QStringLiteral("BnkSprCbrUrl"), QString());
        QVERIFY(BankUpdate::sourceId().isEmpty());
        QCOMPARE(u.run(), BankUpdate::Outcome::Disabled);
        QCOMPARE(u.lines.size(), 2);
        QVERIFY(u.lines[1].contains(QStringLiteral("отключено")));
        QVERIFY(u.server.requests().isEmpty());
    }

    void silentCheckOnceADay()
    {
        ScopedSettings s;
        // markChecked at 23:50. A check at 23:59 the same day is not due, but 00:05 the next day
        // is, only 15 minutes later. So the rule goes by calendar day, not by 24 hours.
        Clock::setNow(QDateTime(QDate(2024, 3, 15), QTime(23, 50)));
        QVERIFY(BankUpdate::silentCheckDue());
        BankUpdate::markChecked();
        Clock::setNow(QDateTime(QDate(2024, 3, 15), QTime(23, 59)));
        QVERIFY(!BankUpdate::silentCheckDue());
        Clock::setNow(QDateTime(QDate(2024, 3, 16), QTime(0, 5)));
        QVERIFY(BankUpdate::silentCheckDue());
        // A clock set back to the day before the mark also makes the check due, so a wrong clock
        // cannot block it.
        Clock::setNow(QDateTime(QDate(2024, 3, 14), QTime(12, 0))); // the clock went back
        QVERIFY(BankUpdate::silentCheckDue());
    }

    // The download folder is the user's own: a link planted at its name is
    // replaced by a real folder that only the owner may enter.
    void privateFolder()
    {
        QTemporaryDir cache, elsewhere;
        const QByteArray before = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
        const QString expected = cache.path() + QStringLiteral("/Tarvik/Ziz/bnkspr");
        // Creates the parent folders and plants a symbolic link to another temporary folder where
        // the download folder should be.
        QVERIFY(QDir().mkpath(cache.path() + QStringLiteral("/Tarvik/Ziz")));
        QVERIFY(QFile::link(elsewhere.path(), expected));
        const QString folder = BankDownload::privateFolder();
        // XDG_CACHE_HOME is put back before the checks, so a failing check cannot leave this
        // test's cache path in place.
        qputenv("XDG_CACHE_HOME", before);
        QCOMPARE(folder, expected + QLatin1Char('/'));
        const QFileInfo info(expected);
        QVERIFY(info.isDir() && !info.isSymLink());
        // After the user bits are masked out, what remains must be exactly the owner's read, write
        // and execute, so group and others have no access.
        QCOMPARE(info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

// Runs the tests under a QCoreApplication, with no GUI needed.
QTEST_GUILESS_MAIN(TestBankUpdate)
#include "tst_bankupdate.moc"
