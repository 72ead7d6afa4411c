#include "Ziz.h"

#include "About.h"
#include "BankEdit.h"
#include "BankExport.h"
#include "BankImport.h"
#include "BankSpr.h"
#include "BankStatement.h"
#include "Clock.h"
#include "DBSearthUnit.h"
#include "DataUnit.h"
#include "DbMaintenance.h"
#include "DetailCheck.h"
#include "ErasePay.h"
#include "ExportChecks.h"
#include "GuiSeams.h"
#include "HelpForm.h"
#include "ImportBisnes.h"
#include "ImportExcel.h"
#include "ImportPayExcel.h"
#include "KvError.h"
#include "PayEdit.h"
#include "PayerEdit.h"
#include "PayerSpr.h"
#include "PaySelect.h"
#include "PrintForm.h"
#include "Prompt.h"
#include "Setting.h"
#include "TableDefs.h"
#include "UnitBankSprUpdate.h"
#include "Version.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace ZizStartup {
Mode modeFor(const QStringList &arguments)
{
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("-U"))
        return Mode::BankImport;
    return Mode::Interactive; // "-I" and anything else
}
}

namespace {
// Errors that no handler caught are shown, and the run goes on.
class ZizApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const KvError &e) {
            Prompt::showError(e.message());
        } catch (const KvAbort &) {
        } catch (const std::exception &e) {
            Prompt::showError(QString::fromUtf8(e.what()));
        }
        return false;
    }
};

using Prompt::guarded;
}

namespace ZizStartup {
void runBatch(TDataBase1 &data, const QStringList &arguments)
{
    guarded([&] { data.CreateDataBaseAndOpenAllTable(); });
    // A failed import shows nothing and changes nothing.
    bool imported = false;
    if (arguments.size() > 2)
        guarded([&] { imported = BankImport::importFile(data, arguments.at(2)).ok; });
    if (imported)
        Prompt::messageBox(QString(), QStringLiteral("Справочник банков импортирован"), Prompt::Ok);
    guarded([&] { data.DataModuleDestroy(); });
}

QStringList translationFolders()
{
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

QString installQtTranslations(const QStringList &folders)
{
    // qtbase holds the texts of every standard dialog, button and context
    // menu; windeployqt ships them merged into qt_ru.
    for (const QString &folder : folders) {
        for (const QString &name : {QStringLiteral("qtbase_ru"), QStringLiteral("qt_ru")}) {
            if (!QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral(".qm")))
                continue;
            auto *translator = new QTranslator(QCoreApplication::instance());
            if (translator->load(name, folder)) {
                QCoreApplication::installTranslator(translator);
                return folder;
            }
            delete translator;
        }
    }
    return QString();
}

void prepareApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Квитон"));
    // No display name: Qt would append it to every window's caption. Each
    // window shows its own caption; the journal's is the program's title.
    QCoreApplication::setApplicationVersion(QStringLiteral(KV_VERSION_STRING));
    QCoreApplication::instance()->setProperty("helpFile", QStringLiteral("Ziz.hlp"));
    // F1 on every window opens the help book beside the program.
    Help::install();
    // The program speaks Russian whatever the system's language.
    installQtTranslations();
}
}

int Ziz(int argc, char *argv[])
{
    TPaySelectForm::processClock().start();
    ZizApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    ZizStartup::prepareApplication();
    TableDefs::seedRandom();
    installMessageBoxes();

    // 1-3: the journal (its caption is the program's title), the data module, the database search window.
    TPaySelectForm journal;
    TDataBase1 data;
    DbMaintenance::install(data);
    InstallBankSprUpdate(data);
    journal.bindData(data);
    new TDBSearthForm(&journal); // the open sequence shows it and has it replace the database

    if (ZizStartup::modeFor(QCoreApplication::arguments()) == ZizStartup::Mode::BankImport) {
        ZizStartup::runBatch(data, QCoreApplication::arguments());
        return 0;
    }

    // The windows of the interactive run, in their creation order; the
    // journal owns them, so the dialogs centre on it.
    new TPayerSprForm(&journal);
    new TBankEditForm(&journal);
    new TBankSprForm(&journal);
    new TPayerEditForm(&journal);
    new TPayEditForm(&journal);
    new TSettingForm(&journal);
    new TImportBisnesForm(&journal);
    new TImportPayExcelForm(&journal);
    new TImportExcelForm(&journal);
    new TPrintForm(&journal);
    new TAboutForm(&journal);
    new TErasePayForm(&journal);
    new TBankExportForm(&journal);
    new TBankStatementForm(&journal);
    new TDetailCheckForm(&journal);
    ExportChecks::install(); // the export asks about details that look wrong too

    // The journal's start-up timer opens the database once it is shown.
    journal.show();
    const int rc = app.exec();
    guarded([&] { data.DataModuleDestroy(); });
    return rc;
}
