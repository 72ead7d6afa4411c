#pragma once
#include <QHash>
#include <QString>

// The version information of the program file: the entries the build
// attaches to it (on Windows also as the version resource of pay.exe).
// The journal's caption and the About window both read the version here.
namespace ProgramVersion {
using Entries = QHash<QString, QString>;

// The entries of the program file.
Entries entries();
// Its FileVersion entry; "n/a" when the information has none.
QString fileVersion();
QString fileVersionOf(const Entries &entries);

// Tests: the program file as having these entries (none at all when empty);
// reset() gives back the program's own.
void setEntries(const Entries &entries);
void reset();
}
