#include "DataUnit.h"

#include "AppPaths.h"
#include "Clock.h"
#include "DbError.h"
#include "DbFiles.h"
#include "KvError.h"
#include "Prompt.h"
#include "RegWorksUnit.h"
#include "Settings.h"
#include "SourceTable.h"

#include <QDir>
#include <QFileInfo>

TDataBase1 *DataBase1 = nullptr;

namespace {
QString setting(const char *name) { return Settings::key(name); }
}

TDataBase1::TDataBase1(QObject *parent) : QObject(parent), SessionControl(DbSession::instance())
{
    PaysTable.setTableName(QStringLiteral("PaysDB"));
    PaysTable.setIndexFieldNames(QStringLiteral("Num"));
    PaysTable.setOnFilterRecord([this](DbTable &t) { return PaysTableFilterRecord(t); });
    PayerTable.setTableName(QStringLiteral("PayerDB"));
    PayerTable.setIndexFieldNames(QStringLiteral("PSName"));
    BankTable.setTableName(QStringLiteral("bank"));
    BankTable.setIndexFieldNames(QStringLiteral("Bank"));
    PaysSource.setDataSet(&PaysTable);
    PayerSource.setDataSet(&PayerTable);
    BankSource.setDataSet(&BankTable);
    DatabaseControl.setLoginPrompt(false);

    // Until the journal brings its view commands: set the mode, re-apply the filter.
    viewCommand = [this](int mode) {
        m_viewMode = mode;
        PaysTable.setFiltered(false);
        PaysTable.setFiltered(true);
    };
    showSearchWindow = [] { return false; };
    updateDataBase = [](const QString &) { return false; };
    createNewEmptyDb = [] { return false; };
    runBankUpdate = [] {};

    // Keeps this copy's entries in the lock file alive while it runs.
    m_heartbeat.setInterval(120 * 1000);
    connect(&m_heartbeat, &QTimer::timeout, this, [this] {
        if (PaysTable.active())
            DbLockFile::heartbeat(databaseFolder());
    });
    m_heartbeat.start();
    if (!DataBase1)
        DataBase1 = this;
}

TDataBase1::~TDataBase1()
{
    try {
        DataModuleDestroy();
    } catch (...) {
    }
    if (DataBase1 == this)
        DataBase1 = nullptr;
}

void TDataBase1::pointTablesAtFolder()
{
    const QString dir = SessionControl.netFileDir();
    DatabaseControl.setDatabaseName(dir);
    for (DbTable *t : {&PaysTable, &PayerTable, &BankTable})
        t->setDatabaseName(dir);
    SessionControl.open();
    DatabaseControl.open();
}

void TDataBase1::CreateDataBaseAndOpenAllTable()
{
    // The settings this sequence needs; one that cannot be read takes its
    // default (written back), and the user is told which.
    QStringList repaired;
    const QString path = Settings::readStringRepairing(Settings::DataBasePath, &repaired);
    const QString user = Settings::readStringRepairing(Settings::UserName, &repaired);
    const int mode = Settings::readIntegerRepairing(Settings::PayTableViewMode, &repaired);
    const QString updateFlag = Settings::readStringRepairing(Settings::UpdateFlag, &repaired);
    const int count = Settings::readIntegerRepairing(Settings::BCopyCnt, &repaired);
    if (!repaired.isEmpty())
        Prompt::messageBox(QStringLiteral("Квитон"), Settings::repairedText(repaired), Prompt::Ok, Prompt::Warning);

    if (!ensureFolder(path))
        return;

    // 1. The engine at the folder, with our user name.
    SessionControl.setNetFileDir(path);
    DatabaseControl.setDatabaseName(SessionControl.netFileDir());
    DatabaseControl.params().clear();
    DatabaseControl.params() << QStringLiteral("USER NAME=") + user;
    SessionControl.open();
    DatabaseControl.open();

    // 2. The stored view; an unknown mode is kept but applies nothing.
    if (mode >= 0 && mode <= 2)
        viewCommand(mode);
    else
        m_viewMode = mode;

    // Work that a crash interrupted is finished first: new tables half moved
    // in, or an abandoned build beside the old ones.
    const QString dir = SessionControl.netFileDir();
    finishInterruptedWork(dir);

    if (QFileInfo::exists(dir + QStringLiteral("PaysDB.DB"))) {
        // 3. An existing database.
        if (updateFlag == QLatin1String("1"))
            runRequestedUpdate(dir);
        if (count <= 5) {
            RegWriteInteger(setting(Settings::BCopyCnt), count + 1);
        } else {
            MakeFolderForBC();
            RegWriteInteger(setting(Settings::BCopyCnt), 0);
        }
        pointTablesAtFolder();
        runBankUpdate();
    } else {
        // 4. The very first run.
        const int answer = Prompt::messageBox(QStringLiteral("Квитон"),
            QStringLiteral("Загрузить данные из предыдущей версии программы? Ok - Загрузить. Cancel - Создать новую базу."),
            Prompt::Ok | Prompt::Cancel, Prompt::Information);
        if (answer == Prompt::Ok) {
            Clock::wait(200);
            if (!showSearchWindow()) {
                Prompt::requestTerminate();
                return;
            }
        } else if (!createNewEmptyDb()) {
            Prompt::requestTerminate();
            return;
        }
        Clock::wait(1000);
        RegWriteString(setting(Settings::UpdateFlag), QStringLiteral("0"));
        pointTablesAtFolder();
    }

    // 5. The tables, with the last order current.
    OpenAllTable();
    if (PaysTable.active())
        PaysTable.last();
}

void TDataBase1::pointAt(const QString &folder, const QString &user)
{
    SessionControl.setNetFileDir(folder);
    DatabaseControl.params().clear();
    DatabaseControl.params() << QStringLiteral("USER NAME=") + user;
    pointTablesAtFolder();
    finishInterruptedWork(SessionControl.netFileDir());
}

bool TDataBase1::ensureFolder(const QString &path)
{
    const QString dir = AppPaths::resolveFolder(path);
    if (QFileInfo(dir).isDir())
        return true;
    // The default folder beside the program is made without a word: a first
    // run follows. A folder the user chose that is gone may be a network
    // share not connected: a new empty database there would hide the real one.
    if (dir == AppPaths::resolveFolder(Settings::defaultString(Settings::DataBasePath))) {
        QDir().mkpath(dir);
        return true;
    }
    for (;;) {
        const bool canChoose = bool(showSettingsWindow);
        const QString text = QStringLiteral("Папка базы данных %1 не найдена. Если база данных лежит на сетевом диске, проверьте, что он подключён.\n\n"
                                            "Да - создать эту папку и в ней базу данных.\n%2Отмена - выйти из программы.")
                                 .arg(QDir::toNativeSeparators(dir),
                                      canChoose ? QStringLiteral("Нет - выбрать другую папку в настройках.\n") : QString());
        const int answer = Prompt::messageBox(QStringLiteral("Квитон"), text,
                                              Prompt::Yes | (canChoose ? int(Prompt::No) : 0) | Prompt::Cancel, Prompt::Warning);
        if (answer == Prompt::Yes) {
            if (QDir().mkpath(dir))
                return true;
            Prompt::messageBox(QStringLiteral("Квитон"),
                               QStringLiteral("Не удалось создать папку %1: нет доступа к месту, где она должна быть.").arg(QDir::toNativeSeparators(dir)),
                               Prompt::Ok, Prompt::Error);
        } else if (answer == Prompt::No && canChoose) {
            // The dialog's OK stores the new folder and opens the database there.
            if (showSettingsWindow())
                return false;
            if (QFileInfo(AppPaths::resolveFolder(Settings::readStringRepairing(Settings::DataBasePath, nullptr))).isDir())
                return true;
        } else {
            Prompt::requestTerminate();
            return false;
        }
    }
}

void TDataBase1::finishInterruptedWork(const QString &dir)
{
    if (!DbFiles::pendingWork(dir))
        return;
    DbExclusive hold;
    if (!hold.acquire(dir, DbFiles::tableNames())) {
        Prompt::messageBox(QStringLiteral("Квитон"),
                           hold.inUseText() + QStringLiteral(" Прерванное обновление базы данных будет завершено при запуске программы, "
                                                              "когда её не будут использовать другие."),
                           Prompt::Ok, Prompt::Warning);
        return;
    }
    DbFiles::finishPending(dir);
}

void TDataBase1::runRequestedUpdate(const QString &dir)
{
    // The tables are taken for the whole update: nobody writes between the
    // backup and the new tables, and no file is replaced under another copy.
    DbExclusive hold;
    if (!hold.acquire(dir, DbFiles::tableNames())) {
        Prompt::messageBox(QStringLiteral("Квитон"),
                           hold.inUseText() + QStringLiteral(" Обновление базы данных будет выполнено при запуске программы, "
                                                              "когда её не будут использовать другие."),
                           Prompt::Ok, Prompt::Warning);
        return;
    }
    // An update that a crash interrupted goes on from the copy it started
    // from, as long as nobody has written the tables since.
    QString backup = DbFiles::migrationSource(dir);
    if (backup.isEmpty()) {
        const QByteArray before = DbFiles::stamp(dir);
        backup = MakeFolderForBC();
        DbFiles::markMigrationSource(backup, before);
    }
    if (!updateDataBase(backup))
        return; // the request stays for the next start; the database is unchanged
    RegWriteString(setting(Settings::UpdateFlag), QStringLiteral("0"));
    DbFiles::step(QStringLiteral("migration.flag"));
    DbFiles::unmarkMigrationSources(dir);
}

void TDataBase1::OpenAllTable()
{
    try {
        BankTable.open();
        PayerTable.open();
        PaysTable.open();
    } catch (const KvError &error) {
        const auto *e = dynamic_cast<const DbError *>(&error);
        // Busy, in use, read-only, a disk or network failure: the file is
        // fine and a repair would only replace a good database.
        Prompt::messageBox(QStringLiteral("Ошибка..."), error.message(), Prompt::Ok, Prompt::Error);
        if (!e || !e->damaged())
            return;
        if (Prompt::messageBox(QStringLiteral("Ошибка..."),
                               QStringLiteral("База данных платежных поручений повреждена. Попытаться восстановить ее ??"),
                               Prompt::Ok | Prompt::Cancel, Prompt::Error) != Prompt::Ok)
            return;
        try {
            CloseAllTable();
            if (showSearchWindow()) {
                Clock::wait(1000);
                BankTable.open();
                PayerTable.open();
                PaysTable.open();
            } else {
                Prompt::requestTerminate();
            }
        } catch (const KvError &) {
            Prompt::messageBox(QStringLiteral("Ошибка..."), QStringLiteral("База данных НЕ ВОССТАНОВЛЕНА. Переустановите программу."),
                               Prompt::Ok, Prompt::Error);
        }
    }
}

void TDataBase1::CloseAllTable()
{
    BankTable.close();
    PaysTable.close();
    PayerTable.close();
}

QString TDataBase1::MakeFolderForBC()
{
    return DbFiles::makeBackup(SessionControl.netFileDir(), Clock::now());
}

QDate TDataBase1::sameNumberOrder(double number, const QString &payer, const QDate &date, qint64 exceptId)
{
    if (!PaysTable.active() || payer.isEmpty() || !date.isValid())
        return QDate();
    const int payerField = PaysTable.fieldByName(QStringLiteral("Payer"))->index();
    const int dateField = PaysTable.fieldByName(QStringLiteral("Date"))->index();
    for (const qint64 id : PaysTable.findIds(QStringLiteral("Num"), number)) {
        if (id == exceptId)
            continue;
        const Row row = PaysTable.rowById(id);
        if (row.size() <= qMax(payerField, dateField))
            continue;
        const QDate other = row[dateField].toDate();
        if (row[payerField].toString() == payer && other.isValid() && other.year() == date.year())
            return other;
    }
    return QDate();
}

bool TDataBase1::PaysTableFilterRecord(DbTable &table)
{
    if (m_viewMode == 0)
        return true;
    if (m_viewMode != 1 && m_viewMode != 2)
        return false;
    // One threshold per pass over the table: now, a year or a month back.
    if (m_thresholdPass != table.filterPass()) {
        m_thresholdPass = table.filterPass();
        const QDateTime t = Clock::addMonthsClamped(Clock::now(), m_viewMode == 1 ? -12 : -1);
        m_thresholdDate = t.date();
        m_thresholdMidnight = t.time().msecsSinceStartOfDay() == 0;
        m_dateField = table.fieldByName(QStringLiteral("Date"));
    }
    const QVariant v = m_dateField->value();
    if (!v.isValid() || v.isNull())
        return false;
    const QDate d = v.toDate();
    // The row's date at midnight must not be earlier than the threshold.
    return d > m_thresholdDate || (d == m_thresholdDate && m_thresholdMidnight);
}

DbTable::FilterFn TDataBase1::viewFilter() const
{
    const int mode = m_viewMode;
    if (mode != 1 && mode != 2)
        return [mode](DbTable &) { return mode == 0; };
    const QDateTime t = Clock::addMonthsClamped(Clock::now(), mode == 1 ? -12 : -1);
    const QDate threshold = t.date();
    const bool midnight = t.time().msecsSinceStartOfDay() == 0;
    // The field by its number: the predicate may outlive a table object.
    return [threshold, midnight, date = -1](DbTable &table) mutable {
        if (date < 0)
            date = table.fieldByName(QStringLiteral("Date"))->index();
        const QVariant v = table.fields(date)->value();
        if (!v.isValid() || v.isNull())
            return false;
        const QDate d = v.toDate();
        return d > threshold || (d == threshold && midnight);
    };
}

void TDataBase1::ImportDate(const QString &sourcePath, const QString &destPath)
{
    const QFileInfo dst(AppPaths::localSeparators(destPath));
    DestT.close();
    DestT.setDatabaseName(dst.absolutePath());
    DestT.setTableName(dst.fileName());
    // Our own files are read through SourceT, an older installation's
    // Paradox table by its own reader: the file's content decides.
    SourceTable source(SourceT);
    source.open(AppPaths::localSeparators(sourcePath));
    DestT.open();
    const int n = source.recordCount();
    const int f = qMin(source.fieldCount(), DestT.fieldCount());
    QVector<QVariant> row;
    // One transaction: a migration of many orders is one write. A source
    // that cannot be read gives back everything copied so far.
    DestT.startTransaction();
    try {
        for (int r = 0; r < n && source.next(row); ++r) {
            DestT.append();
            try {
                for (int i = 0; i < f; ++i)
                    if (!DestT.fields(i)->isAutoInc())
                        DestT.fields(i)->setValue(row[i]);
                DestT.post();
            } catch (const KvError &) {
                DestT.cancel(); // a refused record is dropped
            }
        }
        DestT.commit();
    } catch (...) {
        DestT.rollback();
        source.close();
        DestT.close();
        throw;
    }
    source.close();
    DestT.close();
}

void TDataBase1::DataModuleDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    CloseAllTable();
    DatabaseControl.close();
    SessionControl.close();
    RegWriteInteger(setting(Settings::PayTableViewMode), m_viewMode);
}
