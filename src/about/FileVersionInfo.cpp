/*
 * Gives the program's version entries: the entries tests set, if any, else the built-in ones with
 * KV_VERSION_STRING from Version.h. fileVersion reads the FileVersion entry from whichever set is
 * in force.
 */
#include "FileVersionInfo.h"

#include "Version.h"

#include <optional>

namespace ProgramVersion {

namespace {
// A function-local static, so a replacement lasts until reset(). An empty optional means the
// built-in entries are used.
std::optional<Entries> &replaced()
{
    static std::optional<Entries> entries;
    return entries;
}
}

Entries entries()
{
    // An empty hash set by a test still counts as a replacement, so fileVersion() then gives
    // "n/a".
    if (replaced())
        return *replaced();
    // The same texts as the version resource made from pay.rc.in.
    return {{QStringLiteral("FileVersion"), QStringLiteral(KV_VERSION_STRING)},
            {QStringLiteral("ProductName"), QStringLiteral("Kviton")},
            {QStringLiteral("OriginalFilename"), QStringLiteral("pay.exe")}};
}

QString fileVersionOf(const Entries &entries)
{
    const QString v = entries.value(QStringLiteral("FileVersion"));
    return v.isEmpty() ? QStringLiteral("n/a") : v;
}

QString fileVersion() { return fileVersionOf(entries()); }

void setEntries(const Entries &entries) { replaced() = entries; }
void reset() { replaced().reset(); }
}
