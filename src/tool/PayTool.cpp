/*
 * Carries out paytool's commands. run parses the command line into m_call, applies --wait, --db
 * and --user for this run only, installs a Prompt handler that turns the work's messages into
 * standard error lines, and then hands off to one command method through runCommand. Each command
 * checks its own arguments first (a usage error returns ToolUsage) and only then calls
 * openDatabase, which creates m_data; folder() stays empty until that call succeeds. ToolOutput
 * sends results to standard output and messages to standard error, keeping at most one progress
 * line that is rewritten in place. A KvError from any command is written and turned into
 * ToolFailed in run.
 */
#include "PayTool.h"

#include "AppPaths.h"
#include "BankExchange.h"
#include "BankImport.h"
#include "BankUpdate.h"
#include "Clock.h"
#include "DataUnit.h"
#include "DbCheck.h"
#include "DbError.h"
#include "DbFiles.h"
#include "DbMaintenance.h"
#include "DbSession.h"
#include "DbTable.h"
#include "DbfReader.h"
#include "ExportChecks.h"
#include "APExcelTable.h"
#include "KvError.h"
#include "OrderExport.h"
#include "PayOrderForm.h"
#include "PayOrderTables.h"
#include "PayerImport.h"
#include "Plural.h"
#include "PrintSettings.h"
#include "Prompt.h"
#include "ReeRepReport.h"
#include "RegWorksUnit.h"
#include "Settings.h"
#include "StatementImport.h"
#include "Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <climits>
#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
// Tells whether a stream is a terminal; the Windows runtime spells the same two calls with leading
// underscores.
#define KV_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define KV_ISATTY(f) isatty(fileno(f))
#endif

namespace {

// Paths are shown to the user with the platform's own separators.
QString native(const QString &path) { return QDir::toNativeSeparators(path); }

QString numberText(double num) { return BankExchange::numberText(num); }

// A count followed by the noun in the form plural picks for n out of the three forms given, for
// use inside sentences.
QString orders(qsizetype n)
{
    return QStringLiteral("%1 %2").arg(n).arg(plural(n, "платежное поручение", "платежных поручения", "платежных поручений"));
}

// A table of the data module opened for this command; closed again at the end.
class OpenTable {
public:
    // Opening in the constructor ties the table's open span to the enclosing scope, so every
    // return path and every exception closes it again.
    explicit OpenTable(DbTable &table) : m_table(table) { m_table.open(); }
    // Switching the filter off first keeps a filter a command installed (register) from staying on
    // the module's table. Errors are swallowed because a destructor must not throw, least of all
    // while a KvError is already unwinding the command.
    ~OpenTable()
    {
        try {
            m_table.setFiltered(false);
            m_table.close();
        } catch (const KvError &) {
        }
    }
    // A copy would close the same table a second time.
    OpenTable(const OpenTable &) = delete;
    OpenTable &operator=(const OpenTable &) = delete;

private:
    DbTable &m_table;
};

} // namespace

// ---- Output ---------------------------------------------------------------------

ToolOutput::ToolOutput() : m_terminal(KV_ISATTY(stderr)) {}

// The progress line is wiped first so the text does not land after it on the same screen line;
// flushing keeps stdout and stderr lines in the order they were written.
void ToolOutput::out(const QString &text)
{
    clearProgress();
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void ToolOutput::err(const QString &text)
{
    clearProgress();
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Nothing is drawn unless stderr is a terminal. Pending stdout is flushed first so it appears
// before the line. The text is collapsed to one line and cut to 78 characters (77 plus an
// ellipsis) to fit 80 columns. It is padded to the width of the previous line so no old characters
// remain: shown 40, new 25 gives 15 trailing spaces. m_shown records the unpadded width, because
// the padding is already blank.
void ToolOutput::progress(const QString &text)
{
    if (!m_terminal)
        return;
    std::fflush(stdout);
    QString line = text.simplified();
    if (line.size() > 78)
        line = line.left(77) + QChar(0x2026);
    const int width = int(line.size());
    if (width < m_shown)
        line += QString(m_shown - width, QLatin1Char(' '));
    std::fputs((QLatin1Char('\r') + line).toUtf8().constData(), stderr);
    std::fflush(stderr);
    m_shown = width;
}

// Overwrites the shown characters with spaces and returns the cursor to the start, so the next
// output starts on a clean line; m_shown back to 0 makes a second call do nothing.
void ToolOutput::clearProgress()
{
    if (!m_terminal || m_shown == 0)
        return;
    std::fputs((QLatin1Char('\r') + QString(m_shown, QLatin1Char(' ')) + QLatin1Char('\r')).toUtf8().constData(), stderr);
    std::fflush(stderr);
    m_shown = 0;
}

// ---- The run --------------------------------------------------------------------

PayTool::PayTool() = default;

// The handler installed in run captures this; replacing it with an empty one keeps it from being
// reached after the tool is gone.
PayTool::~PayTool()
{
    Prompt::setHandler({});
}

QString PayTool::absolute(const QString &path) { return QFileInfo(path).absoluteFilePath(); }

// Empty until openDatabase has created m_data.
QString PayTool::folder() const { return m_data ? m_data->databaseFolder() : QString(); }

// Writes the message under the program's name and points to the help of the parsed command, or to
// the general help when none was parsed. Returns ToolUsage so callers can return it directly.
int PayTool::usageError(const QString &text)
{
    m_io.err(QStringLiteral("paytool: ") + text);
    m_io.err(m_call.command.isEmpty() ? QStringLiteral("Справка: paytool --help")
                                      : QStringLiteral("Справка: paytool %1 --help").arg(m_call.command));
    return ToolUsage;
}

// The two-digit form is tried first, then single-digit day and month. An absent option yields
// empty text, which fails both forms and is reported as a usage error.
bool PayTool::dateOption(const QString &name, QDate *date)
{
    const QString text = m_call.value(name).trimmed();
    *date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!date->isValid())
        *date = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    if (date->isValid())
        return true;
    usageError(QStringLiteral("неверная дата %1 «%2»: нужна дата ДД.ММ.ГГГГ.").arg(name, text));
    return false;
}

// The order matters: --version and --help are answered before the missing-command check, so they
// work without a command, and the run-only settings are in place before any command reads the
// settings.
int PayTool::run(const QStringList &arguments)
{
    QString error;
    if (!ToolArgs::parse(arguments, &m_call, &error))
        return usageError(error);
    if (m_call.version) {
        m_io.out(QStringLiteral("paytool (Квитон) " KV_VERSION_STRING));
        return ToolDone;
    }
    if (m_call.help) {
        const ToolArgs::Command *c = ToolArgs::command(m_call.command);
        m_io.out(c ? ToolArgs::usage(*c) : ToolArgs::usage());
        return ToolDone;
    }
    if (m_call.command.isEmpty()) {
        m_io.err(ToolArgs::usage());
        return ToolUsage;
    }
    // A comma is taken as the decimal separator. The value must lie between 0 and one day and is
    // handed on in milliseconds: "1,5" gives 1500. Without the option the wait is 5000
    // milliseconds.
    if (m_call.has(QStringLiteral("--wait"))) {
        bool ok = false;
        const double seconds = m_call.value(QStringLiteral("--wait")).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 24 * 3600)
            return usageError(QStringLiteral("неверное значение --wait «%1»: нужно число секунд.").arg(m_call.value(QStringLiteral("--wait"))));
        DbSession::instance().setExclusiveWait(int(seconds * 1000));
    } else {
        DbSession::instance().setExclusiveWait(5000);
    }
    // Given on the command line, they stand for the settings in this run
    // only: the work that reads the settings (a migration) sees them too.
    if (m_call.has(QStringLiteral("--db"))) {
        if (m_call.value(QStringLiteral("--db")).trimmed().isEmpty())
            return usageError(QStringLiteral("после --db нужна папка базы данных."));
        // The folder is stored absolute and with a trailing slash, because openDatabase appends
        // file names to it directly.
        Settings::setForThisRun(Settings::DataBasePath, absolute(m_call.value(QStringLiteral("--db"))) + QLatin1Char('/'));
    }
    if (m_call.has(QStringLiteral("--user"))) {
        if (m_call.value(QStringLiteral("--user")).trimmed().isEmpty())
            return usageError(QStringLiteral("после --user нужно имя пользователя."));
        Settings::setForThisRun(Settings::UserName, m_call.value(QStringLiteral("--user")));
    }

    // The work's messages come here instead of message boxes; a question is
    // answered the way the command says, else the safe way out.
    Prompt::setHandler([this](const Prompt::Request &r) {
        // Any request whose buttons are more than a plain Ok counts as a question.
        const bool question = r.buttons != Prompt::Ok;
        if (question && m_answer)
            return m_answer(r.buttons);
        m_io.err(r.text);
        if (!question)
            return int(Prompt::Ok);
        // With no m_answer, the text goes to standard error and the answer is the first of Cancel,
        // No, Ok that the buttons offer: Yes|No gives No.
        return (r.buttons & Prompt::Cancel) ? int(Prompt::Cancel) : (r.buttons & Prompt::No) ? int(Prompt::No) : int(Prompt::Ok);
    });

    // A KvError's message is written here; a KvAbort ends the run with ToolFailed and nothing more
    // is written.
    try {
        return runCommand();
    } catch (const KvError &e) {
        m_io.err(e.message());
    } catch (const KvAbort &) {
        // The reason was written by the work itself.
    }
    return ToolFailed;
}

// parse accepts only names listed in ToolArgs::commands(), so the remaining case is import-payers.
int PayTool::runCommand()
{
    const QString &c = m_call.command;
    if (c == QLatin1String("info"))
        return info();
    if (c == QLatin1String("pdf"))
        return pdf();
    if (c == QLatin1String("register"))
        return registerPdf();
    if (c == QLatin1String("export"))
        return exportOrders();
    if (c == QLatin1String("statement"))
        return statement();
    if (c == QLatin1String("banks"))
        return banks();
    if (c == QLatin1String("check"))
        return check();
    if (c == QLatin1String("backup"))
        return backup();
    if (c == QLatin1String("migrate"))
        return migrate();
    return importPayers();
}

// The settings already carry any --db and --user values from run. A failure to read them means the
// folder or user is not configured, and the message says how to give them. m_data is created only
// after the folder checks pass. check and migrate pass false, because they must work on a folder
// without PaysDB.DB.
bool PayTool::openDatabase(bool needTables)
{
    QString path, user;
    try {
        path = Settings::readString(Settings::DataBasePath);
        user = Settings::readString(Settings::UserName);
    } catch (const KvError &e) {
        m_io.err(e.message() + QStringLiteral(". Укажите папку базы данных и пользователя параметрами --db и --user."));
        return false;
    }
    const QString dir = AppPaths::resolveFolder(path);
    if (!QFileInfo(dir).isDir()) {
        m_io.err(QStringLiteral("Папка базы данных %1 не найдена. Укажите ее параметром --db или проверьте настройку DataBasePath; "
                                "если база данных лежит на сетевом диске, проверьте, что он подключен.")
                     .arg(native(dir)));
        return false;
    }
    if (needTables && !QFileInfo::exists(dir + QStringLiteral("PaysDB.DB"))) {
        m_io.err(QStringLiteral("В папке %1 нет базы данных Квитон (файла PaysDB.DB).").arg(native(dir)));
        return false;
    }
    m_data = std::make_unique<TDataBase1>();
    m_data->pointAt(dir, user);
    return true;
}

// ---- info -----------------------------------------------------------------------

int PayTool::info()
{
    // Each table is opened and closed in turn. A table that cannot be read is named on standard
    // output, its error goes to standard error, and the exit status becomes ToolFailed, but the
    // remaining lines are still printed.
    if (!openDatabase(true))
        return ToolFailed;
    bool failed = false;
    m_io.out(QStringLiteral("База данных: %1").arg(native(folder())));
    m_io.out(QStringLiteral("Пользователь: %1").arg(DbSession::instance().userName()));
    const struct {
        DbTable *table;
        const char *what;
    } tables[] = {{&m_data->PaysTable, "Платежных поручений"},
                  {&m_data->PayerTable, "Плательщиков/получателей"},
                  {&m_data->BankTable, "Банков"}};
    for (const auto &t : tables) {
        try {
            OpenTable open(*t.table);
            m_io.out(QStringLiteral("%1: %2").arg(QString::fromUtf8(t.what)).arg(t.table->recordCount()));
        } catch (const KvError &e) {
            m_io.out(QStringLiteral("%1: не прочитано").arg(QString::fromUtf8(t.what)));
            m_io.err(e.message());
            failed = true;
        }
    }
    // Settings that cannot be read leave version at 0, which is reported as a bank directory that
    // was never updated.
    int version = 0;
    QString date;
    try {
        version = Settings::readInteger(Settings::BnkSprVer);
        date = Settings::readString(Settings::BnkSprDate);
    } catch (const KvError &) {
    }
    m_io.out(version > 0 ? QStringLiteral("Справочник банков: версия %1 от %2").arg(version).arg(date)
                         : QStringLiteral("Справочник банков: не обновлялся"));
    // The holders from the lock files of every table, each name kept once.
    QStringList users;
    for (const QString &t : DbFiles::tableNames())
        for (const QString &who : DbLockFile::holders(folder(), t))
            if (!users.contains(who))
                users << who;
    m_io.out(users.isEmpty() ? QStringLiteral("Базу данных сейчас не использует никто другой.")
                             : QStringLiteral("Базу данных используют: %1").arg(users.join(QStringLiteral(", "))));
    return failed ? ToolFailed : ToolDone;
}

// ---- pdf ------------------------------------------------------------------------

int PayTool::pdf()
{
    // All numbers are validated before the database is touched, so a bad argument is a usage error
    // with no side effects. The numbers are parsed as floating point because findIds searches the
    // Num field with a double.
    QVector<double> numbers;
    for (const QString &a : std::as_const(m_call.arguments)) {
        double n = 0;
        if (!DbField::parseFloat(a.trimmed(), &n))
            return usageError(QStringLiteral("«%1» — не номер платежного поручения.").arg(a));
        numbers << n;
    }
    QDate date;
    const bool byDate = m_call.has(QStringLiteral("--date"));
    if (byDate && !dateOption(QStringLiteral("--date"), &date))
        return ToolUsage;
    // parse makes --output required, so the value is always present here.
    const QString path = absolute(m_call.value(QStringLiteral("--output")));
    if (!openDatabase(true))
        return ToolFailed;

    DbTable &pays = m_data->PaysTable;
    DbTable &payers = m_data->PayerTable;
    OpenTable openPayers(payers);
    OpenTable openPays(pays);
    const int dateField = pays.fieldByName(QStringLiteral("Date"))->index();
    const int payerField = pays.fieldByName(QStringLiteral("Payer"))->index();
    QVector<qint64> chosen;
    QStringList problems;
    // Every order carrying the number is collected; with --date, only those of that date are kept.
    for (const double n : std::as_const(numbers)) {
        QVector<std::pair<qint64, Row>> found;
        for (const qint64 id : pays.findIds(QStringLiteral("Num"), n)) {
            const Row row = pays.rowById(id);
            if (!byDate || row.value(dateField).toDate() == date)
                found.append({id, row});
        }
        const QString title = byDate ? QStringLiteral("№ %1 от %2").arg(numberText(n), BankExchange::dateText(date))
                                     : QStringLiteral("№ %1").arg(numberText(n));
        if (found.isEmpty()) {
            problems << QStringLiteral("Платежное поручение %1 не найдено.").arg(title);
            continue;
        }
        // Sorting by date orders the list in the message about several orders with the same
        // number. With --date, every order of that number and day is printed.
        std::sort(found.begin(), found.end(), [&](const auto &a, const auto &b) {
            return a.second.value(dateField).toDate() < b.second.value(dateField).toDate();
        });
        if (found.size() > 1 && !byDate) {
            QStringList which;
            for (const auto &f : found)
                which << QStringLiteral("от %1 (%2)").arg(BankExchange::dateText(f.second.value(dateField).toDate()),
                                                       f.second.value(payerField).toString());
            problems << QStringLiteral("Платежных поручений %1 несколько: %2. Укажите дату: --date ДД.ММ.ГГГГ.")
                            .arg(title, which.join(QStringLiteral(", ")));
            continue;
        }
        for (const auto &f : found)
            chosen << f.first;
    }
    // One unresolved number stops the whole file: every problem is listed and nothing is written.
    if (!problems.isEmpty()) {
        for (const QString &p : std::as_const(problems))
            m_io.err(p);
        m_io.err(QStringLiteral("Файл %1 не записан.").arg(native(path)));
        return ToolFailed;
    }

    // The print form's own report and reader, each order made the journal's
    // current one in turn, as the preview prints it.
    int current = 1;
    TablePayOrderReader reader(&pays, &payers, [&current] { return current; });
    const PrintSettings settings = PrintSettings::fromStore();
    Report report;
    PayForm::build(report, reader, [settings] { return settings; });
    // exportPdf gets the number of orders and a callback for each index i. The callback locates
    // that order by Id and copies its record number into current, so the reader's lambda yields
    // that order's row while it is rendered.
    const bool written = report.exportPdf(path, int(chosen.size()), [&](int i) {
        m_io.progress(QStringLiteral("Платежное поручение %1 из %2").arg(i + 1).arg(chosen.size()));
        pays.locate(QStringLiteral("Id"), chosen[i]);
        current = pays.recNo();
    });
    if (!written) {
        m_io.err(QStringLiteral("Не удалось записать файл %1. Проверьте, что папка существует и доступна для записи.").arg(native(path)));
        return ToolFailed;
    }
    m_io.out(QStringLiteral("Записано в файл %1: %2.").arg(native(path), orders(chosen.size())));
    return ToolDone;
}

// ---- register -------------------------------------------------------------------

int PayTool::registerPdf()
{
    ReeRep::Selection s;
    // --from and --to are both required by parse.
    if (!dateOption(QStringLiteral("--from"), &s.start) || !dateOption(QStringLiteral("--to"), &s.end))
        return ToolUsage;
    s.startText = s.start.toString(QStringLiteral("dd.MM.yyyy"));
    s.endText = s.end.toString(QStringLiteral("dd.MM.yyyy"));
    // "1-50" gives 1 and 50, and a single "7" gives 7 for both ends. "1-2-3" has three parts and
    // is rejected. "-5" splits into an empty first part, which fails toInt.
    if (m_call.has(QStringLiteral("--num"))) {
        const QString range = m_call.value(QStringLiteral("--num")).trimmed();
        const QStringList parts = range.split(QLatin1Char('-'));
        bool okFrom = false, okTo = false;
        s.fromNum = parts.value(0).trimmed().toInt(&okFrom);
        s.toNum = parts.size() == 1 ? s.fromNum : parts.value(1).trimmed().toInt(&okTo);
        if (parts.size() == 1)
            okTo = okFrom;
        if (!okFrom || !okTo || parts.size() > 2)
            return usageError(QStringLiteral("неверный диапазон номеров --num «%1»: нужно A-B, например 1-50.").arg(range));
        s.numbers = true;
    }
    if (m_call.has(QStringLiteral("--payer"))) {
        s.onlyOnePayer = true;
        s.payerText = m_call.value(QStringLiteral("--payer"));
    }
    if (m_call.has(QStringLiteral("--getter"))) {
        s.onlyOneGetter = true;
        s.getterText = m_call.value(QStringLiteral("--getter"));
    }
    const ReeRep::Kind kind = m_call.has(QStringLiteral("--short")) ? ReeRep::Kind::Short : ReeRep::Kind::Full;
    const QString path = absolute(m_call.value(QStringLiteral("--output")));
    if (!openDatabase(true))
        return ToolFailed;

    DbTable &pays = m_data->PaysTable;
    OpenTable openPayers(m_data->PayerTable);
    OpenTable openPays(pays);
    // The register's filter on the journal's table, as the dialog puts it.
    pays.setOnFilterRecord([s](DbTable &t) { return ReeRep::PayTableFilter(s, t); });
    pays.setFiltered(true);
    // Counted with the filter on, so count is the number of orders in the register.
    const int count = pays.recordCount();
    ReeRep::TableSource source(&pays, &m_data->PayerTable);
    Report report;
    ReeRep::build(report, kind, source, [s] { return s; });
    // Shown before the export, which renders every page and may take a while.
    m_io.progress(QStringLiteral("%1: %2...").arg(ReeRep::title(kind), orders(count)));
    if (!report.exportPdf(path)) {
        m_io.err(QStringLiteral("Не удалось записать файл %1. Проверьте, что папка существует и доступна для записи.").arg(native(path)));
        return ToolFailed;
    }
    m_io.out(QStringLiteral("%1 за период с %2 по %3 (%4, страниц: %5) записан в файл %6.")
                 .arg(ReeRep::title(kind), s.startText, s.endText, orders(count))
                 .arg(report.pageCount())
                 .arg(native(path)));
    return ToolDone;
}

// ---- export and statement ---------------------------------------------------------

int PayTool::exportOrders()
{
    OrderExport::Choice choice;
    if (!dateOption(QStringLiteral("--from"), &choice.from) || !dateOption(QStringLiteral("--to"), &choice.to))
        return ToolUsage;
    // An absent --payer gives an empty value.
    choice.payer = m_call.value(QStringLiteral("--payer"));
    const QString path = absolute(m_call.value(QStringLiteral("--output")));
    if (!openDatabase(true))
        return ToolFailed;

    QVector<OrderExport::Order> chosen = OrderExport::read(folder(), choice);
    if (chosen.isEmpty()) {
        m_io.err(OrderExport::nothingText(choice));
        return ToolFailed;
    }
    // The checks the window's export runs. Where it would ask, the orders
    // with problems are named and left out; errors in the details go only
    // when the command says so, as the window's Yes.
    ExportChecks::install();
    OrderExport::prepareChecks(folder());
    const QVector<OrderExport::Problem> problems = OrderExport::check(chosen);
    const bool withErrors = m_call.has(QStringLiteral("--with-errors"));
    QVector<OrderExport::Problem> blocked, warned;
    // Blocking problems always keep their orders out; the others are warnings, which leave their
    // orders out unless --with-errors is given.
    for (const OrderExport::Problem &p : problems)
        (p.blocks() ? blocked : warned).append(p);
    // left collects the problems whose orders are left out of the file.
    QVector<OrderExport::Problem> left = blocked;
    if (!blocked.isEmpty()) {
        m_io.err(QStringLiteral("Не хватает реквизитов в %1 из %2, они не выгружены:").arg(blocked.size()).arg(orders(chosen.size())));
        m_io.err(OrderExport::problemList(blocked, INT_MAX));
    }
    if (!warned.isEmpty()) {
        m_io.err(withErrors ? QStringLiteral("Ошибки в реквизитах %1 из %2, они выгружены (--with-errors):")
                                  .arg(warned.size())
                                  .arg(orders(chosen.size()))
                            : QStringLiteral("Ошибки в реквизитах %1 из %2, они не выгружены (выгрузить их: --with-errors):")
                                  .arg(warned.size())
                                  .arg(orders(chosen.size())));
        m_io.err(OrderExport::problemList(warned, INT_MAX));
        if (!withErrors)
            left += warned;
    }
    // When the left-out list is as long as the chosen list, no file is written at all.
    if (left.size() == chosen.size()) {
        m_io.err(QStringLiteral("Ни одно платежное поручение не выгружено. Исправьте реквизиты в справочнике "
                                "плательщиков/получателей и в поручениях."));
        return ToolFailed;
    }
    OrderExport::leaveOut(chosen, left);
    QString error;
    if (!OrderExport::write(path, chosen, &error)) {
        m_io.err(error);
        return ToolFailed;
    }
    m_io.out(OrderExport::doneText(int(chosen.size()), path));
    return ToolDone;
}

int PayTool::statement()
{
    // parse requires exactly one argument for statement, so value(0) is the file.
    const QString path = absolute(m_call.arguments.value(0));
    if (!openDatabase(true))
        return ToolFailed;
    // The question about debit dates that differ: the option answers it.
    const bool replace = m_call.has(QStringLiteral("--replace-dates"));
    // Set before the import so that the Prompt handler from run consults it. A question offering
    // Yes gets Yes with --replace-dates and No without; any other question is cancelled.
    m_answer = [replace](int buttons) {
        if (buttons & Prompt::Yes)
            return int(replace ? Prompt::Yes : Prompt::No);
        return int(Prompt::Cancel);
    };
    // No result means the import stopped; only the exit status is added here.
    const std::optional<StatementImport::Result> r = StatementImport::run(folder(), path);
    if (!r)
        return ToolFailed;
    m_io.out(StatementImport::summary(*r).join(QLatin1Char('\n')));
    const QString details = StatementImport::details(*r);
    if (!details.isEmpty())
        m_io.out(QLatin1Char('\n') + details);
    return ToolDone;
}

// ---- banks ----------------------------------------------------------------------

int PayTool::banks()
{
    // An http or https URL is an address to update from. Any other non-empty argument is a file to
    // load. No argument means the source in the settings.
    const QString arg = m_call.arguments.value(0);
    const QUrl url(arg);
    const bool address = !arg.isEmpty() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    const bool server = m_call.has(QStringLiteral("--server"));
    // --server only makes sense with an address.
    if (server && !address)
        return usageError(QStringLiteral("--server относится к адресу http(s) сервера поставщика."));
    if (!arg.isEmpty() && !address) {
        const QString path = absolute(arg);
        if (!openDatabase(true))
            return ToolFailed;
        m_io.progress(QStringLiteral("Загрузка справочника банков из %1...").arg(native(path)));
        const BankImport::Result r = BankImport::importFile(*m_data, path);
        if (!r.ok) {
            m_io.err(QStringLiteral("Справочник банков не загружен: %1").arg(r.error));
            return ToolFailed;
        }
        m_io.out(QStringLiteral("Справочник банков загружен из файла %1. %2").arg(native(path), BankUpdate::summary(r)));
        return ToolDone;
    }

    const QString source = address ? BankUpdate::sourceOf(arg, server) : BankUpdate::sourceId();
    if (!openDatabase(true))
        return ToolFailed;
    QStringList lines;
    BankUpdate::Hooks hooks;
    // Lines are shown as progress while the update runs and kept, then printed together
    // afterwards: on standard output on success, on standard error otherwise.
    hooks.addLine = [&](const QString &line) {
        lines << line;
        m_io.progress(line);
    };
    const BankUpdate::Outcome outcome = BankUpdate::run(*m_data, BankUpdate::Mode::Window, hooks, QString(), source);
    // Being already up to date also counts as success.
    const bool ok = outcome == BankUpdate::Outcome::Updated || outcome == BankUpdate::Outcome::UpToDate;
    for (const QString &line : std::as_const(lines))
        ok ? m_io.out(line) : m_io.err(line);
    return ok ? ToolDone : ToolFailed;
}

// ---- check, backup, migrate -------------------------------------------------------

int PayTool::check()
{
    // Passing false lets the check run and report on a folder whose PaysDB.DB is missing.
    if (!openDatabase(false))
        return ToolFailed;
    const DbCheck::Result r = DbCheck::run(folder(), [this](const QString &step) { m_io.progress(step); });
    m_io.out(DbCheck::report(r).join(QLatin1Char('\n')));
    return r.ok() ? ToolDone : ToolFailed;
}

int PayTool::backup()
{
    // An empty into is passed to makeBackup when no folder is given; the command's help says the
    // copy then goes into the database folder.
    QString into;
    if (!m_call.arguments.isEmpty()) {
        into = absolute(m_call.arguments.first());
        // A share that is not connected must not turn into a local folder of that name.
        if (!QFileInfo(into).isDir()) {
            m_io.err(QStringLiteral("Папка %1 не найдена: резервная копия не сделана.").arg(native(into)));
            return ToolFailed;
        }
    }
    if (!openDatabase(true))
        return ToolFailed;
    m_io.progress(QStringLiteral("Резервная копия базы данных..."));
    // The current time is passed for the new folder's name.
    const QString copy = DbFiles::makeBackup(folder(), Clock::now(), into);
    m_io.out(QStringLiteral("Резервная копия базы данных: %1").arg(native(copy)));
    return ToolDone;
}

int PayTool::migrate()
{
    // A trailing slash is added because the files checked and copied are named relative to this
    // folder.
    QString source = absolute(m_call.arguments.value(0));
    if (!source.endsWith(QLatin1Char('/')))
        source += QLatin1Char('/');
    if (!QFileInfo(source).isDir()) {
        m_io.err(QStringLiteral("Папка %1 не найдена.").arg(native(source)));
        return ToolFailed;
    }
    // Older installations' names may differ in case (PAYSDB.DB).
    if (QDir(source).entryList({QStringLiteral("PaysDB.DB")}, QDir::Files).isEmpty()) {
        m_io.err(QStringLiteral("В папке %1 нет базы данных (файла PaysDB.DB). База данных не изменена.").arg(native(source)));
        return ToolFailed;
    }
    // False because the current folder may hold no tables yet; it is rebuilt from the source.
    if (!openDatabase(false))
        return ToolFailed;
    const QString dir = folder();
    // Taken for the whole work: nobody writes between the copy and the new tables.
    DbExclusive hold;
    m_io.progress(QStringLiteral("Ожидание монопольного доступа к таблицам..."));
    // How long acquire waits for other users is the value run passed to setExclusiveWait.
    if (!hold.acquire(dir, DbFiles::tableNames())) {
        m_io.err(hold.inUseText() + QStringLiteral(" Попросите их закрыть программу и повторите. База данных не изменена."));
        return ToolFailed;
    }
    // The migration keeps the files it replaces in a new backup folder
    // first, as from the window.
    QString kept;
    // Failure ends the command with ToolFailed; the reason is not written here.
    if (!DbMaintenance::UpdateDataBase(*m_data, source, [this](const QString &step) { m_io.progress(step); }, &kept))
        return ToolFailed;
    if (!kept.isEmpty())
        m_io.out(QStringLiteral("Прежние файлы базы данных сохранены в папке %1").arg(native(kept)));
    // The counts are read in an inner scope so both tables are closed again before the summary is
    // printed, while hold is still held.
    int pays = 0, payers = 0;
    {
        OpenTable p(m_data->PaysTable);
        OpenTable r(m_data->PayerTable);
        pays = m_data->PaysTable.recordCount();
        payers = m_data->PayerTable.recordCount();
    }
    m_io.out(QStringLiteral("База данных %1 загружена из %2: %3, плательщиков/получателей: %4.")
                 .arg(native(dir), native(source), orders(pays))
                 .arg(payers));
    return ToolDone;
}

// ---- import-payers ----------------------------------------------------------------

int PayTool::importPayers()
{
    const QString path = absolute(m_call.arguments.value(0));
    // Lowercasing lets A, B and DBF be given in any case.
    QString layout = m_call.value(QStringLiteral("--layout")).toLower();
    if (!layout.isEmpty() && layout != QLatin1String("a") && layout != QLatin1String("b") && layout != QLatin1String("dbf"))
        return usageError(QStringLiteral("неверный вид файла --layout «%1»: нужно A, B или dbf.").arg(m_call.value(QStringLiteral("--layout"))));
    if (!QFileInfo(path).isFile()) {
        m_io.err(QStringLiteral("Файл %1 не найден.").arg(native(path)));
        return ToolFailed;
    }
    if (layout.isEmpty()) {
        // The file tells: a dBASE table, or the spreadsheet text whose first
        // column is the recipient's INN (pay184.xls), or the general layout.
        QFile table(path), text(path);
        DbfReader dbf;
        if (table.open(QIODevice::ReadOnly) && dbf.open(&table)) {
            layout = QStringLiteral("dbf");
        } else {
            // Only the first 4096 bytes are decoded. If the first tab-separated heading is the INN
            // column, the layout is B; anything else, including a file that cannot be opened
            // (empty head), is A.
            const QString head = text.open(QIODevice::ReadOnly) ? TAPExcelTable::decodeText(text.read(4096)) : QString();
            layout = head.section(QLatin1Char('\t'), 0, 0).trimmed() == QStringLiteral("ИНН") ? QStringLiteral("b") : QStringLiteral("a");
        }
    }
    if (!openDatabase(true))
        return ToolFailed;
    PayerImport::Rows rows;
    // Declared outside the branch so the spreadsheet reader outlives readSpreadsheet and stays
    // alive until the rows are added.
    TAPExcelTable reader;
    if (layout == QLatin1String("dbf")) {
        m_io.progress(QStringLiteral("Чтение %1...").arg(native(path)));
        rows = PayerImport::readBisnes(path);
    } else {
        const PayerImport::Layout &columns = layout == QLatin1String("b") ? PayerImport::layoutB() : PayerImport::layoutA();
        PayerImport::setupReader(reader, columns);
        reader.setLoadType(ltTextFile);
        reader.setFileName(path);
        reader.ProcessMessages = nullptr;
        // Progress every 100 rows keeps terminal output cheap on large files.
        reader.OnValidityProgerss = [this](TAPExcelTable *t) {
            if (t->RecNo() % 100 == 0)
                m_io.progress(QStringLiteral("Проверено строк: %1").arg(t->RecNo()));
        };
        rows = PayerImport::readSpreadsheet(reader, columns);
    }
    m_io.progress(QStringLiteral("Добавление %1 записей в справочник...").arg(rows.values.size()));
    OpenTable open(m_data->PayerTable);
    // count is the number actually added; the difference from the rows read is reported as
    // skipped.
    const int count = PayerImport::appendRows(m_data->PayerTable, rows);
    m_io.out(PayerImport::doneText(count) + QStringLiteral(" (прочитано записей: %1, уже были в справочнике или без краткого наименования: %2).")
                                                .arg(rows.values.size())
                                                .arg(rows.values.size() - count));
    return ToolDone;
}
