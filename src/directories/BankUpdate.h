#pragma once
#include "BankDownload.h"
#include "BankImport.h"

#include <QString>
#include <functional>

class TDataBase1;

// The bank directory update: fetch the published version, and only when it
// is newer fetch the list, replace the bank table with it, store the new
// version and date. Two sources: the vendor's server (a version file and a
// BNKSEEK list), or, when no server is set, the Bank of Russia's BIC
// directory (ED807), whose date is its version and which is fetched with a
// conditional request so that an unchanged directory costs one short answer.
namespace BankUpdate {

enum class Mode { Window, Silent };
enum class Outcome { Disabled, DownloadFailed, UpToDate, ListFailed, ImportFailed, Updated };

struct Hooks {
    std::function<void(const QString &)> addLine;      // one progress line
    std::function<int()> currentVersion;               // the version now in effect
    std::function<void(int, const QString &)> applied; // a new version and date are in effect
};

// The whole sequence, one progress line per step. `folder` is where the
// files go (the user's private download folder when empty).
Outcome run(TDataBase1 &data, Mode mode, const Hooks &hooks, const QString &folder = QString());
// The same from the source given (see sourceId) instead of the settings' one.
Outcome run(TDataBase1 &data, Mode mode, const Hooks &hooks, const QString &folder, const QString &source);

// The source in effect: "server <base address>", "cbr <address>", or empty
// when both addresses are empty (the update is off).
QString sourceId();
// The source of an address: a vendor's server (its base address) or the
// address of a BIC directory file.
QString sourceOf(const QString &address, bool server);
// The import's result in a line: "Загружено банков: N (…)."
QString summary(const BankImport::Result &result);
// Limits of the two downloads: the user waiting at the window, or the start-up.
BankDownload::Limits versionLimits(Mode mode);
BankDownload::Limits listLimits(Mode mode);

// The silent check runs at most once a calendar day.
bool silentCheckDue();
void markChecked();

// The file names in the download folder.
QString versionFileName(); // bnkspr.ini
QString listFileName();    // bnkseek.csv
QString directoryFileName(); // the Bank of Russia's directory as it came
}
