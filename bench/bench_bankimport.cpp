// The bank directory import of a list of N banks (5,000 by default), as the
// BNKSEEK text list and as the ED807 directory, each read from its file and
// written into the bank table in one transaction, against the sqlite3 shell
// inserting the same rows into a copy of the same table in one transaction.
// Usage: bench_bankimport [banks]
#include "BankImport.h"
#include "BenchCommon.h"
#include "Cp1251.h"
#include "DataUnit.h"
#include "DbTable.h"
#include "RegWorksUnit.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace Bench;

namespace {

// One synthetic bank, each field already a string for the three formats written below.
struct Bank {
    QString bik, account, name, type, place, text;
};

// BIKs are "04" plus i padded to seven digits, so i = 42 gives "040000042". Accounts are "301018"
// plus 14 digits, 20 characters in all. The seed is fixed, so the list repeats from run to run.
QVector<Bank> banks(int count)
{
    static const char16_t *const places[] = {u"Москва", u"Санкт-Петербург", u"Новосибирск", u"Лесной", u"Ивановка", u"Каневская"};
    static const char16_t *const words[] = {u"г.", u"п.", u"с.", u"пгт", u"ст-ца", u"аул", u"рп"};
    std::mt19937 rng(5000);
    QVector<Bank> out;
    for (int i = 0; i < count; ++i) {
        Bank b;
        b.bik = QStringLiteral("04%1").arg(i, 7, 10, QLatin1Char('0'));
        b.account = QStringLiteral("301018%1").arg(i, 14, 10, QLatin1Char('0'));
        b.name = QStringLiteral("ПАО Коммерческий банк развития региона № %1").arg(i);
        // A single draw t sets both the type number t + 1 and the word placed before the town, so
        // the two stay consistent.
        const int t = int(rng() % 7);
        b.type = QString::number(t + 1);
        b.place = QString::fromUtf16(places[rng() % 6]);
        // This combined name, word and town is the value the shell script writes to the BANK
        // column.
        b.text = b.name + QLatin1Char(' ') + QString::fromUtf16(words[t]) + QLatin1Char(' ') + b.place;
        out << b;
    }
    return out;
}

QByteArray csv(const QVector<Bank> &list)
{
    QByteArray out = "REAL;PZN;UER;RGN;IND;TNP;NNP;ADR;RKC;NAMEP;NAMEN;NEWNUM;NEWKS;PERMFO;SROK;AT1;AT2;TELEF;REGN;OKPO;DT_IZM;CKS;KSNP;DATE_IN;DATE_CH\r\n";
    for (const Bank &b : list) {
        // Each row starts as 27 empty fields, and only the indices set below carry data.
        QStringList f(27, QString());
        f[3] = QStringLiteral("45");
        f[4] = QStringLiteral("101000");
        f[6] = b.type;
        f[7] = b.place;
        f[8] = QStringLiteral("ул. Примерная, 1");
        f[10] = QLatin1Char('"') + b.name + QLatin1Char('"');
        f[12] = b.bik;
        f[17] = QStringLiteral("(495) 000-00-00");
        f[23] = b.account;
        // Each line is encoded to CP1251 on its own and ends with CRLF, like the header.
        out += Cp1251::encode(f.join(QLatin1Char(';'))) + "\r\n";
    }
    return out;
}

QByteArray ed807(const QVector<Bank> &list)
{
    static const char16_t *const tnp[] = {u"г", u"п", u"с", u"пгт", u"ст-ца", u"аул", u"рп"};
    // The whole document is built as a QString and encoded once at the end, matching the
    // WINDOWS-1251 declaration.
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\r\n<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\" EDNo=\"1\" "
                               "EDDate=\"2024-03-15\" EDAuthor=\"4583001999\" CreationReason=\"FCBD\" InfoTypeCode=\"FIRR\" "
                               "BusinessDay=\"2024-03-15\" DirectoryVersion=\"1\">\r\n");
    for (const Bank &b : list) {
        x += QStringLiteral("\t<BICDirectoryEntry BIC=\"%1\">\r\n\t\t<ParticipantInfo NameP=\"%2\" RegN=\"1\" CntrCd=\"RU\" Rgn=\"45\" "
                            "Ind=\"101000\" Tnp=\"%3\" Nnp=\"%4\" Adr=\"ул. Примерная, 1\" DateIn=\"2000-01-01\" PtType=\"20\" "
                            "Srvcs=\"5\" XchType=\"1\" UID=\"1\" ParticipantStatus=\"PSAC\"/>\r\n"
                            "\t\t<Accounts Account=\"%5\" RegulationAccountType=\"CRSA\" CK=\"45\" AccountCBRBIC=\"044525000\" "
                            "DateIn=\"2000-01-01\" AccountStatus=\"ACAC\"/>\r\n\t</BICDirectoryEntry>\r\n")
                 .arg(b.bik, b.name, QString::fromUtf16(tnp[b.type.toInt() - 1]), b.place, b.account);
    }
    x += QStringLiteral("</ED807>\r\n");
    return Cp1251::encode(x);
}

QString sql(const QVector<Bank> &list)
{
    // The DELETE makes each shell run replace the table's rows, as each timed import does.
    QString s = QStringLiteral("BEGIN;\nDELETE FROM bank;\n");
    for (const Bank &b : list)
        s += QStringLiteral("INSERT INTO bank (BIK, CBill, BANK) VALUES ('%1', '%2', '%3');\n").arg(b.bik, b.account, b.text);
    return s + QStringLiteral("COMMIT;\n");
}

// Best of five: the figures are a few tens of milliseconds, the disk's
// flushes vary from run to run.
double bestOf5(const std::function<double()> &run)
{
    // Each run is called exactly five times, and the minimum is kept.
    double best = run();
    for (int i = 1; i < 5; ++i)
        best = std::min(best, run());
    return best;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // This is true only if the file opens and every byte is written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The count is at least 1; a non-numeric argument gives 0, which becomes 1.
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5000;
    QTemporaryDir dir;
    RegStore::redirectTo(dir.path());
    // The trailing slash lets file names be appended directly, as with "bank.DB" later.
    const QString db = dir.filePath(QStringLiteral("database")) + QLatin1Char('/');
    for (const TableDef &d : TableDefs::all())
        DbTable::createTable(db, d);
    RegWriteString(QStringLiteral("DataBasePath"), db);
    TDataBase1 data;
    data.CreateDataBaseAndOpenAllTable();

    const QVector<Bank> list = banks(count);
    const QString csvPath = dir.filePath(QStringLiteral("bnkseek.csv")), xmlPath = dir.filePath(QStringLiteral("ed807.xml"));
    write(csvPath, csv(list));
    write(xmlPath, ed807(list));
    std::printf("%d banks: bnkseek.csv %lld KB, ED807 %lld KB\n", count, QFileInfo(csvPath).size() / 1024,
                QFileInfo(xmlPath).size() / 1024);

    const auto import = [&](const QString &path) {
        return bestOf5([&] {
            QElapsedTimer t;
            t.start();
            const BankImport::Result r = BankImport::importFile(data, path);
            const double elapsed = ms(t);
            // A short or failed import prints a warning but still returns its time.
            if (!r.ok || r.rows != count)
                std::printf("warning: import of %s gave %d rows (%s)\n", qPrintable(path), r.rows, qPrintable(r.error));
            return elapsed;
        });
    };
    // The reading alone, for the record.
    const auto readOnly = [&](const QString &path) {
        return bestOf5([&] {
            QElapsedTimer t;
            t.start();
            BankListReader reader;
            QString error;
            // The rows are only read into the reader and never written to a table; any error is
            // ignored.
            BankImport::readFile(path, reader, &error);
            return ms(t);
        });
    };
    const double readCsv = readOnly(csvPath), readXml = readOnly(xmlPath);
    // Every timed import replaces 5,000 banks, as the shell's run below does.
    BankImport::importFile(data, csvPath);
    const double ours = import(csvPath);
    const double oursXml = import(xmlPath);

    // The reference: the same rows into a copy of the same table file.
    const QString script = dir.filePath(QStringLiteral("insert.sql"));
    write(script, sql(list).toUtf8());
    const QString copy = dir.filePath(QStringLiteral("shell-bank.DB"));
    // The copy is taken after the imports, so it already holds rows, which the script's DELETE
    // clears.
    QFile::copy(db + QStringLiteral("bank.DB"), copy);
    const double shell = bestOf5([&] {
        QProcess p;
        p.setStandardInputFile(script);
        QElapsedTimer t;
        t.start();
        // sqlite3 reads the script from standard input; the timed span includes starting the
        // process.
        p.start(QStringLiteral("sqlite3"), {copy});
        p.waitForFinished(60000);
        const double elapsed = ms(t);
        // Only the exit code is checked, and the time is kept even on failure.
        if (p.exitCode() != 0)
            std::printf("warning: sqlite3 failed: %s\n", p.readAllStandardError().constData());
        return elapsed;
    });

    std::printf("import bnkseek.csv:          %8.1f ms (target <= 300): %s; reading alone %.1f ms\n", ours, verdict(ours <= 300), readCsv);
    std::printf("import ED807 XML:            %8.1f ms (target <= 300): %s; reading alone %.1f ms\n", oursXml, verdict(oursXml <= 300), readXml);
    std::printf("sqlite3 shell, one INSERT transaction: %8.1f ms\n", shell);
    // Both imports must finish within three times the shell's time for the target to count as met.
    std::printf("ratio bnkseek.csv %.2f, ED807 %.2f (target <= 3): %s\n", ours / shell, oursXml / shell,
                verdict(ours <= 3 * shell && oursXml <= 3 * shell));
    return 0;
}
