// The payer imports at 10,000 rows into an empty directory: the spreadsheet
// text of the general layout (opening, validation, import) and a firm.dbf of
// 10,000 records, each against the sqlite3 shell inserting the same rows in
// one transaction, in the same run.
// Usage: bench_import [rows]
#include "APExcelTable.h"
#include "BenchCommon.h"
#include "DbSession.h"
#include "DbTable.h"
#include "DbfWriter.h"
#include "PayerImport.h"
#include "TableDefs.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace Bench;

namespace {

// Serves a fixed text in place of the system clipboard; hasText is always true, so the reader
// always gets value.
class TextClipboard : public ExcelClipboard {
public:
    QString value;
    bool hasText() const override { return true; }
    QString text() const override { return value; }
};

// One firm: short name, full name, INN, KPP, bank, BIK, account, correspondent account.
QStringList firm(int i)
{
    // i is padded to five digits, e.g. 42 gives "00042", the INN "7700042123", the KPP "770100042"
    // and the BIK "044500042".
    const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
    return {QStringLiteral("ООО «Фирма %1»").arg(n),
            QStringLiteral("Общество с ограниченной ответственностью «Торгово-производственная фирма %1»").arg(n),
            QStringLiteral("77%1123").arg(n), QStringLiteral("7701%1").arg(n),
            QStringLiteral("ПАО Сбербанк России, г. Москва, отделение %1").arg(n), QStringLiteral("0445%1").arg(n),
            QStringLiteral("407028109000%1000").arg(n).left(20), QStringLiteral("301018104000%1000").arg(n).left(20)};
}

// Same order as the fields firm returns, so writeSql can pair each column with a value by
// position.
const QStringList kColumns = {"PSName", "PName", "INN", "CPP", "Bank", "BIK", "RBill", "CBill"};

QString sqlText(const QString &s)
{
    QString t = s;
    // Single quotes inside the text are doubled before the whole value is quoted, so names with
    // quotes stay valid literals.
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The same rows as one transaction of INSERTs for the shell.
void writeSql(const QString &path, int count)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    QStringList cols;
    for (const QString &c : kColumns)
        cols << QLatin1Char('"') + c + QLatin1Char('"');
    QByteArray out = "BEGIN;\n";
    for (int i = 1; i <= count; ++i) {
        QStringList values;
        const QStringList r = firm(i);
        for (const QString &v : r)
            values << sqlText(v.left(v == r[0] ? 40 : 250));
        out += QStringLiteral("INSERT INTO PayerDB (%1) VALUES (%2);\n").arg(cols.join(','), values.join(',')).toUtf8();
    }
    out += "COMMIT;\n";
    f.write(out);
}

// Times the shell on a fresh empty directory.
double shellRun(const QString &folder, const QString &sql, int count)
{
    // The table is created before the clock starts, so only the shell's reading of the INSERTs is
    // timed.
    DbTable::createTable(folder, TableDefs::payerDB());
    QElapsedTimer timer;
    timer.start();
    const int rc = QProcess::execute(QStringLiteral("sqlite3"), {folder + QStringLiteral("/PayerDB.DB"), QStringLiteral(".read ") + sql});
    const double t = ms(timer);
    // The row count is taken again for the warning text, so the printed count is read after the
    // check.
    if (rc != 0 || openPayers(folder)->recordCount() != count)
        std::printf("warning: the shell's copy is incomplete (rc %d, %d rows)\n", rc, openPayers(folder)->recordCount());
    return t;
}

void report(const char *what, double ours, double shell)
{
    std::printf("%-34s %8.1f ms (target <= 1000): %s\n", what, ours, verdict(ours <= 1000));
    std::printf("%-34s %8.1f ms\n", "sqlite3 shell, one transaction:", shell);
    std::printf("ratio %.2f\n", ours / shell);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10000;
    QTemporaryDir dir;
    int run = 0;
    // Every run gets a new folder with an empty PayerDB, and the session's network folder follows
    // it, so no run imports over rows left by another.
    const auto fresh = [&] {
        const QString folder = dir.filePath(QStringLiteral("run%1").arg(run++));
        DbSession::instance().setNetFileDir(folder);
        DbTable::createTable(folder, TableDefs::payerDB());
        return folder;
    };
    const QString sql = dir.filePath(QStringLiteral("rows.sql"));
    writeSql(sql, count);

    // Layout A from the clipboard.
    QStringList lines{QStringLiteral("Краткое\tПолное\tИНН\tКПП\tБанк\tБик\tСчет\tКоррСчет")};
    for (int i = 1; i <= count; ++i)
        lines << firm(i).join(QLatin1Char('\t'));
    // A header row and count data rows joined by CRLF, with a trailing CRLF after the last row.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const double sheet = bestOf3([&] {
        const QString folder = fresh();
        DbTable payers;
        payers.setDatabaseName(folder);
        payers.setTableName(QStringLiteral("PayerDB"));
        payers.setIndexFieldNames(QStringLiteral("PSName"));
        payers.open();
        TAPExcelTable reader;
        auto *clip = new TextClipboard;
        clip->value = text;
        // The raw pointer is handed to a unique_ptr here, so the reader owns the clipboard from
        // then on.
        reader.setClipboard(std::unique_ptr<ExcelClipboard>(clip));
        // The reader is set up before the timer starts, so the timed part is runSpreadsheet alone.
        PayerImport::setupReader(reader, PayerImport::layoutA());
        QElapsedTimer timer;
        timer.start();
        const int added = PayerImport::runSpreadsheet(reader, PayerImport::layoutA(), payers);
        const double t = ms(timer);
        if (added != count)
            std::printf("warning: %d of %d rows added\n", added, count);
        return t;
    });
    // Each shell run gets its own folder through run, sharing the counter with fresh so no folder
    // is used twice.
    const double sheetShell = bestOf3([&] { return shellRun(dir.filePath(QStringLiteral("shell%1").arg(run++)), sql, count); });
    std::printf("%d rows of the general layout\n", count);
    report("open, validate, import:", sheet, sheetShell);

    // firm.dbf in the DOS code page.
    DbfWriter w({{"CODE", 6, 'N'}, {"SHRTNAME", 60}, {"FULLNAME", 250}, {"INN", 12}, {"KPP", 9}, {"BANK", 120}, {"BIK", 9},
                 {"RASDEP", 20}, {"CORDEP", 20}, {"ADDRESS", 120}},
                0x26);
    for (int i = 1; i <= count; ++i) {
        const QStringList f = firm(i);
        // CODE holds the number as text; the address is the same for every record.
        w.addRecord({QString::number(i), f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], QStringLiteral("г. Москва, ул. Тверская, д. 1")});
    }
    const QString dbf = dir.filePath(QStringLiteral("firm.dbf"));
    w.write(dbf);
    const double bisnes = bestOf3([&] {
        const QString folder = fresh();
        DbTable payers;
        payers.setDatabaseName(folder);
        payers.setTableName(QStringLiteral("PayerDB"));
        payers.setIndexFieldNames(QStringLiteral("PSName"));
        payers.open();
        QElapsedTimer timer;
        timer.start();
        const int added = PayerImport::runBisnes(dbf, payers);
        const double t = ms(timer);
        if (added != count)
            std::printf("warning: %d of %d records added\n", added, count);
        return t;
    });
    // The shell reference uses the same SQL as the spreadsheet comparison, because both imports
    // add the same rows.
    const double bisnesShell = bestOf3([&] { return shellRun(dir.filePath(QStringLiteral("shell%1").arg(run++)), sql, count); });
    std::printf("firm.dbf of %d records (%lld bytes)\n", count, static_cast<long long>(QFile(dbf).size()));
    report("read, import:", bisnes, bisnesShell);
    std::printf("peak memory: %.1f MB\n", peakMemoryMb());
    return 0;
}
