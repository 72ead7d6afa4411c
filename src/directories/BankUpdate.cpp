/*
 * Runs the bank directory update. `run` takes the source from the settings; a source is a server
 * base address or a BIC directory address, with its kind as the first word. It then deletes
 * earlier downloads from the folder and hands over to `Run`, which holds the data module, the
 * mode, the hooks and the folder for one pass. From a server, `Run` fetches the version file and
 * fetches and imports the list only when that version is newer. From a BIC directory address, it
 * fetches the directory itself with the stored validators and takes the directory's date as the
 * version. `apply` writes version, date, source and validators only after a successful import, so
 * any failed step leaves the stored version in place and the next run tries again.
 */
#include "BankUpdate.h"

#include "BankImport.h"
#include "Clock.h"
#include "IniWorksUnit.h"
#include "RegWorksUnit.h"
#include "Settings.h"

#include <QDir>
#include <QFile>

namespace BankUpdate {

namespace {

// The key under which the Reg* readers and writers store a setting, as Settings gives it for the
// setting's name.
QString key(const char *name) { return Settings::key(name); }

// The words that open a source id; `kindOf` and `run` tell the two kinds of source apart by them.
const QString kServer = QStringLiteral("server");
const QString kCbr = QStringLiteral("cbr");

// The first word of a source: what its version numbers are counted in.
// Versions stored before sources were told apart came from the vendor.
QString kindOf(const QString &source)
{
    // For "cbr X" this gives "cbr". A source with no blank gives the whole string. An empty stored
    // source gives "server".
    return source.isEmpty() ? kServer : source.section(QLatin1Char(' '), 0, 0);
}

} // namespace

// Only counters above zero get a note, so a clean import reads "Загружено банков: N.". For
// example, rows 120 with skipped 3 gives "Загружено банков: 120 (пропущено записей без банка: 3)."
QString summary(const BankImport::Result &r)
{
    QStringList notes;
    if (r.skipped)
        notes << QStringLiteral("пропущено записей без банка: %1").arg(r.skipped);
    if (r.excluded)
        notes << QStringLiteral("не включено исключённых участников: %1").arg(r.excluded);
    if (r.renamed)
        notes << QStringLiteral("к совпавшим названиям добавлен БИК: %1").arg(r.renamed);
    if (r.repeated)
        notes << QStringLiteral("повторов отброшено: %1").arg(r.repeated);
    QString s = QStringLiteral("Загружено банков: %1").arg(r.rows);
    if (!notes.isEmpty())
        s += QStringLiteral(" (") + notes.join(QStringLiteral("; ")) + QLatin1Char(')');
    return s + QLatin1Char('.');
}

namespace {

// One update pass. The references live only as long as the `run` call that builds it, and `folder`
// already ends with a slash by the time the fetch methods join file names to it.
struct Run {
    TDataBase1 &data;
    Mode mode;
    const Hooks &hooks;
    QString folder;

    void line(const QString &text) const
    {
        // With no `addLine` hook, progress lines go nowhere.
        if (hooks.addLine)
            hooks.addLine(text);
    }
    // The failure's line, then what happened, in words.
    Outcome failed(Outcome o, const QString &message, const QString &reason) const
    {
        line(message);
        if (!reason.isEmpty())
            line(reason);
        return o;
    }
    int current() const
    {
        // The hook's version when the hook is set, otherwise the stored BnkSprVer.
        return hooks.currentVersion ? hooks.currentVersion() : Settings::readInteger(Settings::BnkSprVer);
    }
    // Decides whether a fetched version replaces the one in effect. A stored source of another
    // kind always counts as newer. The same kind needs a strictly larger number, so an equal
    // version means up to date.
    bool newer(int version, const QString &source) const
    {
        const QString stored = Settings::readString(Settings::BnkSprSource);
        // Counters of one source say nothing about those of another.
        if (kindOf(stored) != kindOf(source))
            return true;
        return version > current();
    }
    // Writes the settings only after the table was replaced. A server source passes empty
    // validators, which clears any left over from a BIC directory source.
    Outcome apply(const BankImport::Result &r, int version, const QString &date, const QString &source,
                  const QByteArray &etag, const QByteArray &lastModified) const
    {
        line(summary(r));
        line(QStringLiteral("Сохранение параметров."));
        RegWriteInteger(key(Settings::BnkSprVer), version);
        RegWriteString(key(Settings::BnkSprDate), date);
        RegWriteString(key(Settings::BnkSprSource), source);
        RegWriteString(key(Settings::BnkSprEtag), QString::fromLatin1(etag));
        RegWriteString(key(Settings::BnkSprLastModified), QString::fromLatin1(lastModified));
        if (hooks.applied)
            hooks.applied(version, date);
        line(QStringLiteral("Справочник банков успешно обновлен."));
        return Outcome::Updated;
    }

    // Two downloads: the small version file first, and the list only when its version is newer. A
    // version file without BnkSprVer reads as 0, which counts as newer only over a smaller stored
    // version or over a stored source of another kind.
    Outcome fromServer(const QString &base, const QString &source) const
    {
        const QString ini = folder + versionFileName();
        BankDownload::Request rq;
        rq.url = QUrl(base + QStringLiteral("/paynew/bnkspr/bnkspr.ini"));
        rq.path = ini;
        rq.limits = versionLimits(mode);
        // `fresh` stays set for the list request too, because `rq` is reused with only a new
        // address, path and limits.
        rq.fresh = true;
        const BankDownload::Outcome got = BankDownload::fetch(rq);
        if (!got.ok)
            return failed(Outcome::DownloadFailed, QStringLiteral("Ошибка загрузки. Проверьте подключение к интернету."), got.error);
        const QString date = IniFileReadStringDef(ini, QStringLiteral("Main"), QStringLiteral("BnkSprDate"), QStringLiteral("01.08.2015"));
        const int version = IniFileReadIntegerDef(ini, QStringLiteral("Main"), QStringLiteral("BnkSprVer"), 0);
        if (!newer(version, source)) {
            line(QStringLiteral("Загружена уже самая последняя версия справочника."));
            return Outcome::UpToDate;
        }
        line(QStringLiteral("Загрузка нового справочника..."));
        // Cleared again before the second download, as `run` does before the first.
        ClearUrlCache();
        const QString list = folder + listFileName();
        rq.url = QUrl(base + QStringLiteral("/paynew/bnkspr/bnkseek.csv"));
        rq.path = list;
        rq.limits = listLimits(mode);
        const BankDownload::Outcome listGot = BankDownload::fetch(rq);
        if (!listGot.ok)
            return failed(Outcome::ListFailed, QStringLiteral("Ошибка загрузки. Повторите попытку еще раз."), listGot.error);
        line(QStringLiteral("Обновление справочника..."));
        const BankImport::Result r = BankImport::importFile(data, list);
        if (!r.ok)
            return failed(Outcome::ImportFailed, QStringLiteral("Ошибка обновления. Повторите попытку еще раз."), r.error);
        // No validators are stored: a server source is checked through its version file, not
        // through a conditional request.
        return apply(r, version, date, source, {}, {});
    }

    // One download carries both the directory and its version. The reader parses the file, its
    // EDDate becomes the version, and the parsed rows replace the table directly, with no list
    // file in between.
    Outcome fromCbr(const QString &url, const QString &source) const
    {
        const QString path = folder + directoryFileName();
        BankDownload::Request rq;
        rq.url = QUrl(url);
        rq.path = path;
        rq.limits = listLimits(mode);
        rq.fresh = true;
        // Validators hold only for the address they came from.
        const bool sameSource = Settings::readString(Settings::BnkSprSource) == source;
        // A source that differs only in its address still counts as another source here, so the
        // full directory is requested.
        if (sameSource) {
            rq.ifNoneMatch = Settings::readString(Settings::BnkSprEtag).toLatin1();
            rq.ifModifiedSince = Settings::readString(Settings::BnkSprLastModified).toLatin1();
        }
        const BankDownload::Outcome got = BankDownload::fetch(rq);
        // When the server reports the copy unchanged, the run ends before `got.ok` is looked at,
        // and the stored version and validators stay as they are.
        if (got.notModified) {
            line(QStringLiteral("Загружена уже самая последняя версия справочника."));
            return Outcome::UpToDate;
        }
        if (!got.ok)
            return failed(Outcome::DownloadFailed, QStringLiteral("Ошибка загрузки. Проверьте подключение к интернету."), got.error);
        BankListReader reader;
        QString error;
        if (!BankImport::readFile(path, reader, &error))
            return failed(Outcome::ListFailed, QStringLiteral("Ошибка загрузки. Повторите попытку еще раз."), error);
        // A file without a valid EDDate has no version to compare, so it is refused rather than
        // imported.
        if (!reader.edDate().isValid())
            return failed(Outcome::ListFailed, QStringLiteral("Ошибка загрузки. Повторите попытку еще раз."),
                          QStringLiteral("По адресу %1 не справочник БИК Банка России с датой (EDDate).").arg(url));
        // The date as a yyyymmdd number: for example, day 5 of month 3 of year Y gives Y*10000 +
        // 305, so a later date always gives a larger version.
        const int version = reader.edDate().year() * 10000 + reader.edDate().month() * 100 + reader.edDate().day();
        const QString date = reader.edDate().toString(QStringLiteral("dd.MM.yyyy"));
        if (!newer(version, source)) {
            if (sameSource) {
                // The next check asks the server whether this copy changed.
                RegWriteString(key(Settings::BnkSprEtag), QString::fromLatin1(got.etag));
                RegWriteString(key(Settings::BnkSprLastModified), QString::fromLatin1(got.lastModified));
            }
            line(QStringLiteral("Загружена уже самая последняя версия справочника."));
            return Outcome::UpToDate;
        }
        // The directory came whole with its version: nothing more to fetch.
        line(QStringLiteral("Загрузка нового справочника..."));
        ClearUrlCache();
        line(QStringLiteral("Обновление справочника..."));
        // `replace` gets the rows parsed above. Its result cannot know what the reader dropped, so
        // `skipped` and `excluded` are copied from the reader before the summary is written.
        BankImport::Result r = BankImport::replace(data, reader.rows());
        if (!r.ok)
            return failed(Outcome::ImportFailed, QStringLiteral("Ошибка обновления. Повторите попытку еще раз."), r.error);
        r.skipped = reader.skipped();
        r.excluded = reader.excluded();
        return apply(r, version, date, source, got.etag, got.lastModified);
    }
};

} // namespace

// Fixed names. `run` deletes all three before each pass, so a file left by an earlier run is not
// read as this one's.
QString versionFileName() { return QStringLiteral("bnkspr.ini"); }
QString listFileName() { return QStringLiteral("bnkseek.csv"); }
QString directoryFileName() { return QStringLiteral("newbik"); }

// Trims the address. A server address also loses trailing slashes, so "base//" and "base" give the
// same "server base" and the request paths join with a single slash. An empty address gives an
// empty source, which means the update is off.
QString sourceOf(const QString &address, bool server)
{
    QString a = address.trimmed();
    if (a.isEmpty())
        return QString();
    if (!server)
        return kCbr + QLatin1Char(' ') + a;
    while (a.endsWith(QLatin1Char('/')))
        a.chop(1);
    return kServer + QLatin1Char(' ') + a;
}

// The server address wins when both are set. The BIC directory address is used only when the
// server address is empty after trimming.
QString sourceId()
{
    const QString server = sourceOf(Settings::readString(Settings::BnkSprServer), true);
    if (!server.isEmpty())
        return server;
    return sourceOf(Settings::readString(Settings::BnkSprCbrUrl), false);
}

// Silent mode gets smaller first and second values than the window; the third value is the same in
// both modes.
BankDownload::Limits versionLimits(Mode mode)
{
    if (mode == Mode::Silent)
        return {3000, 10 * 1000, 64 * 1024};
    return {20 * 1000, 60 * 1000, 64 * 1024};
}

BankDownload::Limits listLimits(Mode mode)
{
    // The list's limits are far larger than the version file's in both modes.
    if (mode == Mode::Silent)
        return {3000, 60 * 1000, 64LL * 1024 * 1024};
    return {30 * 1000, 10 * 60 * 1000, 64LL * 1024 * 1024};
}

bool silentCheckDue()
{
    // Due when nothing was stored (a value of zero or less) or when the stored moment falls on any
    // calendar day other than today, so a clock set back also makes it due.
    const double last = RegReadFloat(key(Settings::BnkSprChecked), Settings::defaultDate(Settings::BnkSprChecked));
    return last <= 0 || Clock::fromDays(last).date() != Clock::today();
}

// Stores the moment itself; `silentCheckDue` compares only its calendar date.
void markChecked() { RegWriteFloat(key(Settings::BnkSprChecked), Clock::toDays(Clock::now())); }

Outcome run(TDataBase1 &data, Mode mode, const Hooks &hooks, const QString &folder)
{
    // The source is read from the settings at each call, so a changed address takes effect on the
    // next run.
    return run(data, mode, hooks, folder, sourceId());
}

// The steps run in a set order. The source is checked before any folder is made, the folder gets
// its trailing slash before names are joined to it, and the old files are removed before any
// download, so a failed fetch cannot leave an earlier file to be read.
Outcome run(TDataBase1 &data, Mode mode, const Hooks &hooks, const QString &folder, const QString &source)
{
    Run r{data, mode, hooks, folder};
    r.line(QStringLiteral("Подготовка к обновлению..."));
    if (source.isEmpty()) {
        r.line(QStringLiteral("Обновление справочника банков отключено: в настройках не задан ни адрес сервера "
                              "(BnkSprServer), ни адрес справочника БИК Банка России (BnkSprCbrUrl)."));
        return Outcome::Disabled;
    }
    if (r.folder.isEmpty()) {
        QString error;
        r.folder = BankDownload::privateFolder(&error);
        if (r.folder.isEmpty())
            return r.failed(Outcome::DownloadFailed, QStringLiteral("Ошибка загрузки. Повторите попытку еще раз."), error);
    }
    if (!r.folder.endsWith(QLatin1Char('/')))
        r.folder += QLatin1Char('/');
    for (const QString &name : {versionFileName(), listFileName(), directoryFileName()})
        QFile::remove(r.folder + name);

    r.line(QStringLiteral("Загрузка информации о версии справочника..."));
    ClearUrlCache();
    // Everything after the first blank is the address: "server base" gives "base". Any kind other
    // than server goes down the BIC directory path.
    const QString address = source.section(QLatin1Char(' '), 1);
    if (kindOf(source) == kServer)
        return r.fromServer(address, source);
    return r.fromCbr(address, source);
}

} // namespace BankUpdate
