/*
 * Checks start-up behaviour through ZizStartup. modeFor picks bank-import batch mode only when
 * "-U", in that exact spelling, follows the program name. installQtTranslations searches its
 * folders in order and returns the one it loaded Qt's Russian catalogue from, or an empty string
 * if it found none. runBatch, on a database folder that has no database yet, asks the first-run
 * question once and still leaves a database file behind. The tests read and write stored settings
 * through RegWriteString and RegReadInteger, and answer prompts through PromptScript rather than
 * on screen.
 */
#include "DataUnit.h"
#include "DbMaintenance.h"
#include "RegWorksUnit.h"
#include "TestSupport.h"
#include "Ziz.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

namespace {
// Returns true at the first character in the Cyrillic script, and false for empty text, so
// translated widgets can be checked without pinning their exact wording.
bool cyrillic(const QString &text)
{
    for (const QChar c : text)
        if (c.script() == QChar::Script_Cyrillic)
            return true;
    return false;
}
}

class TestStartup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandLineModes_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("batch");
        QTest::newRow("none") << QStringList{QStringLiteral("pay")} << false;
        QTest::newRow("-U") << QStringList{QStringLiteral("pay"), QStringLiteral("-U"), QStringLiteral("bnkseek.csv")} << true;
        // "-U" picks batch mode even when no file name follows it.
        QTest::newRow("-U alone") << QStringList{QStringLiteral("pay"), QStringLiteral("-U")} << true;
        QTest::newRow("-u") << QStringList{QStringLiteral("pay"), QStringLiteral("-u"), QStringLiteral("x")} << false;
        QTest::newRow("/U") << QStringList{QStringLiteral("pay"), QStringLiteral("/U"), QStringLiteral("x")} << false;
        QTest::newRow("-I") << QStringList{QStringLiteral("pay"), QStringLiteral("-I")} << false;
        // The switch counts only in the first position after the program name; later on it leaves
        // the normal mode.
        QTest::newRow("-U second") << QStringList{QStringLiteral("pay"), QStringLiteral("x"), QStringLiteral("-U")} << false;
    }
    void commandLineModes()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, batch);
        QCOMPARE(ZizStartup::modeFor(args) == ZizStartup::Mode::BankImport, batch);
    }

    // Qt's standard dialogs, buttons and context menus read in Russian; the
    // translations beside the program come first.
    void qtDialogsSpeakRussian()
    {
        const QString qtFolder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        QVERIFY2(QFileInfo::exists(qtFolder + QStringLiteral("/qtbase_ru.qm")),
                 "Qt's Russian translations are missing: install qt6-translations-l10n");
        QTemporaryDir beside, empty;
        // A folder without the catalogue loads nothing and gives back an empty string.
        QCOMPARE(ZizStartup::installQtTranslations({empty.path()}), QString());
        QVERIFY(QFile::copy(qtFolder + QStringLiteral("/qtbase_ru.qm"), beside.filePath(QStringLiteral("qtbase_ru.qm"))));
        // Folders are tried in list order, so the copy in beside wins over Qt's own folder listed
        // after it, and beside.path() comes back.
        QCOMPARE(ZizStartup::installQtTranslations({empty.path(), beside.path(), qtFolder}), beside.path());
        // Qt's own translation folder is the last one searched.
        QCOMPARE(ZizStartup::translationFolders().constLast(), qtFolder);

        QDialogButtonBox buttons(QDialogButtonBox::Open | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Открыть"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
        QFileDialog files;
        // Only Qt's widget-based dialog has QLabel children with these object names; a native
        // dialog would make findChild return null.
        files.setOption(QFileDialog::DontUseNativeDialog);
        for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            const QString text = files.findChild<QLabel *>(QString::fromLatin1(name))->text();
            QVERIFY2(cyrillic(text), qPrintable(text));
        }
        QLineEdit edit;
        // createStandardContextMenu hands the menu to the caller, so unique_ptr deletes it.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QVERIFY2(cyrillic(menu->actions().constFirst()->text()), qPrintable(menu->actions().constFirst()->text()));
    }

    // "-U" on a folder without a database asks the first-run question first.
    void batchRunAsksTheFirstRunQuestion()
    {
        ScopedSettings settings;
        QTemporaryDir dir;
        RegWriteString(QStringLiteral("DataBasePath"), dir.path());
        PromptScript prompts;
        InstantWaits waits;
        // The first-run question is answered Cancel, yet the batch run still creates the database
        // and closes it.
        prompts.answer(Prompt::Cancel);
        TDataBase1 data;
        DbMaintenance::install(data);
        ZizStartup::runBatch(data, {QStringLiteral("pay"), QStringLiteral("-U")});
        // Exactly one prompt is shown, so no other question comes before or after the first-run
        // one.
        QCOMPARE(prompts.shown().size(), 1);
        QVERIFY(prompts.texts().first().startsWith(QStringLiteral("Загрузить данные")));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("PaysDB.DB"))));
        QVERIFY(!data.PaysTable.active()); // closed again at the end
        // The batch run leaves the stored table view mode at 0; the default of -1 would show that
        // nothing was written.
        QCOMPARE(RegReadInteger(QStringLiteral("PayTableViewMode"), -1), 0);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
