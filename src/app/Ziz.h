#pragma once
#include <QStringList>

class TDataBase1;

// The program's entry: start-up, the long-lived windows, the command line.
int Ziz(int argc, char *argv[]);

namespace ZizStartup {
enum class Mode { Interactive, BankImport };
// Only the first argument chooses, compared exactly, case included.
Mode modeFor(const QStringList &arguments);
// The batch run of "-U <bank list file>": open sequence, import, close.
void runBatch(TDataBase1 &data, const QStringList &arguments);

// The application's name and Qt's own Russian texts, before any window.
void prepareApplication();
// Where Qt's translations are looked for: a "translations" folder beside
// the program (as shipped on Windows), then Qt's own folder.
QStringList translationFolders();
// Loads Qt's Russian texts from the first folder that has them; returns
// that folder, or an empty text when none has them.
QString installQtTranslations(const QStringList &folders = translationFolders());
}
