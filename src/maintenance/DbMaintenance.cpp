#include "DbMaintenance.h"

#include "AppPaths.h"
#include "Clock.h"
#include "DataUnit.h"
#include "DbError.h"
#include "DbFiles.h"
#include "DbSession.h"
#include "FolderCopy.h"
#include "Prompt.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString g_templateFolder;

bool sameFolder(const QString &a, const QString &b)
{
    return !b.isEmpty() && QFileInfo(AppPaths::resolveFolder(a)).canonicalFilePath() == QFileInfo(AppPaths::resolveFolder(b)).canonicalFilePath();
}

// A table file of a source folder, whatever the letter case of its name:
// older installations copied from other disks may hold "PAYSDB.DB".
QString tableFile(const QString &folder, const QString &name)
{
    if (QFileInfo::exists(folder + name))
        return folder + name;
    const QStringList names = QDir(folder).entryList({name}, QDir::Files | QDir::Hidden | QDir::System);
    return names.isEmpty() ? folder + name : folder + names.constFirst();
}

void say(const DbMaintenance::Status &status, const QString &text)
{
    if (status)
        status(text);
    QCoreApplication::processEvents();
}

// Shared by both operations: the template and, from a source, the payers
// and orders go into new tables beside the current ones, which are replaced
// only when all is there. `shown` is the folder as the messages name it.
bool replaceDatabase(TDataBase1 &data, const QString &shown, const QString &source, const QString &sourceShown,
                     const DbMaintenance::Status &status, QString *keptFolder = nullptr)
{
    const QString dir = AppPaths::resolveFolder(shown);
    say(status, QStringLiteral("Удаляем текущую БД"));
    data.CloseAllTable();
    if (!QDir().mkpath(dir))
        throw DbError(DbError::ReadOnly, QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(dir)));
    DbExclusive hold;
    if (!hold.acquire(dir, DbFiles::tableNames())) {
        Prompt::messageBox(QStringLiteral("Ошибка обновления"),
                           hold.inUseText() + QStringLiteral(" Попросите их закрыть программу и повторите. База данных не изменена."),
                           Prompt::Ok, Prompt::Warning);
        return false;
    }
    DbFiles::finishPending(dir);
    say(status, QStringLiteral("Создаем новую БД"));
    const QString build = DbFiles::newBuildFolder(dir);
    try {
        if (QDir(DbMaintenance::templateFolder()).exists()) // a missing template is reported as a failed copy
            FolderCopy::copyPlainFiles(DbMaintenance::templateFolder(), build);
        DbFiles::step(QStringLiteral("build.template"));
        for (const QString &table : DbFiles::tableNames()) {
            if (!QFileInfo::exists(build + table + QStringLiteral(".DB"))) {
                DbFiles::discard(build);
                Prompt::messageBox(QStringLiteral("Ошибка обновления"), QStringLiteral("Не удалось скопировать БД в ") + shown, Prompt::Ok);
                return false;
            }
        }
        if (!source.isEmpty()) {
            say(status, QStringLiteral("Наполняем БД данными из ") + sourceShown);
            data.ImportDate(tableFile(source, QStringLiteral("PayerDB.DB")), build + QStringLiteral("PayerDB.DB"));
            DbFiles::step(QStringLiteral("build.payers"));
            data.ImportDate(tableFile(source, QStringLiteral("PaysDB.DB")), build + QStringLiteral("PaysDB.DB"));
            DbFiles::step(QStringLiteral("build.orders"));
        }
    } catch (...) {
        DbFiles::discard(build);
        throw;
    }
    // The files about to be replaced are kept first, unless the source is
    // the copy of them that the requested update has just made.
    const QString copy = DbFiles::migrationSource(dir);
    QString kept;
    try {
        kept = !copy.isEmpty() && sameFolder(copy, source) ? copy : DbFiles::keepFileSet(dir, Clock::now());
    } catch (const DbError &e) {
        DbFiles::discard(build);
        throw DbError(e.kind(), e.message() + QStringLiteral("\nБаза данных не изменена."));
    }
    try {
        DbFiles::install(dir, build);
    } catch (const DbError &e) {
        if (kept.isEmpty())
            throw;
        throw DbError(e.kind(), e.message() + QStringLiteral("\nПрежние файлы базы данных сохранены в папке %1.").arg(QDir::toNativeSeparators(kept)));
    }
    if (keptFolder)
        *keptFolder = kept;
    return true;
}

QString databaseSetting() { return Settings::readString(Settings::DataBasePath); }

bool settingMissing(const QString &setting)
{
    if (!setting.trimmed().isEmpty())
        return false;
    Prompt::messageBox(QStringLiteral("Ошибка установки"), QStringLiteral("Выполните переустановку программы"), Prompt::Ok);
    return true;
}

} // namespace

namespace DbMaintenance {

QString templateFolder()
{
    return g_templateFolder.isEmpty() ? AppPaths::programFolder() + QStringLiteral("/EmptyDB") : g_templateFolder;
}

void setTemplateFolder(const QString &folder) { g_templateFolder = folder; }

bool CreateNewEmptyDb(TDataBase1 &data, const Status &status)
{
    const QString setting = databaseSetting();
    if (settingMissing(setting))
        return false;
    return replaceDatabase(data, setting + QLatin1Char('\\'), QString(), QString(), status);
}

bool UpdateDataBase(TDataBase1 &data, const QString &sourceFolder, const Status &status, QString *keptFolder)
{
    if (sourceFolder.trimmed().isEmpty()) {
        Prompt::messageBox(QStringLiteral("Импорта"), QStringLiteral("Не выбран источник данных"), Prompt::Ok);
        return false;
    }
    const QString setting = databaseSetting();
    if (settingMissing(setting))
        return false;
    const QString shown = setting.endsWith(QLatin1Char('/')) ? setting : setting + QLatin1Char('/');
    // Nothing is deleted before the new tables are complete, so the current
    // database can be its own source.
    return replaceDatabase(data, shown, AppPaths::resolveFolder(sourceFolder), sourceFolder, status, keptFolder);
}

void install(TDataBase1 &data)
{
    data.createNewEmptyDb = [&data] { return CreateNewEmptyDb(data); };
    data.updateDataBase = [&data](const QString &source) { return UpdateDataBase(data, source); };
}
}
