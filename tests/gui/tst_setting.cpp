/*
 * Checks the settings dialog: its layout and tab order, how it loads its twelve values from the
 * settings store, what OK and Cancel do, the folder browse, and the handing out of payment-order
 * numbers. Each test opens a ScopedSettings, so it starts from an empty store that it can write to
 * and read back. Prompts and modal dialogs are answered through PromptScript and the Modal hook,
 * and the folder dialog through the static browseHook, which cleanup clears after each test. The
 * OK tests pair the dialog with a TDataBase1 and check that the database reopens on the new
 * folder, or that the old one stays open when that fails.
 */
#include "AppPaths.h"
#include "Clock.h"
#include "DataUnit.h"
#include "DbMaintenance.h"
#include "FolderCopy.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "RegWorksUnit.h"
#include "Setting.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QProcess>
#include <QtTest>
#include <climits>

namespace {

// Looks a control up by object name and stops the whole run with qFatal if it is missing, so a
// renamed control fails at once rather than through a null pointer.
template <class T> T *control(TSettingForm &form, const char *name)
{
    T *w = form.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Reads every key in Ziz.ini in the scoped folder, so a test can check that nothing was stored.
QStringList storedKeys(const ScopedSettings &s)
{
    return QSettings(s.folder() + QStringLiteral("/Ziz.ini"), QSettings::IniFormat).allKeys();
}

// Settings names are Latin-1 C strings; this builds the QString that the Reg functions take.
QString str(const char *name) { return QString::fromLatin1(name); }

} // namespace

class TestSetting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // browseHook is static, so without this a replacement would carry into the next test.
    void cleanup() { TSettingForm::browseHook = {}; }

    void windowAndTabOrder()
    {
        ScopedSettings s;
        TSettingForm form;
        // Constructing the form sets the SettingForm global to it.
        QCOMPARE(SettingForm, &form);
        QCOMPARE(form.windowTitle(), QStringLiteral("Настройки"));
        QCOMPARE(form.size(), QSize(482, 515));
        QCOMPARE(form.property("helpTopic").toInt(), 4000);
        QVERIFY(form.windowFlags() & Qt::Tool);
        // The escapes keep a Latin "OK" from passing the check.
        QCOMPARE(control<QPushButton>(form, "OkButton")->text(), QStringLiteral("\u041E\u041A")); // Cyrillic О, К
        QVERIFY(control<QPushButton>(form, "OkButton")->isDefault());
        auto *rub = control<QComboBox>(form, "SumWithRubSelect");
        QCOMPARE(rub->itemText(0), QStringLiteral("00-50")); // the item shown is the style printed
        QCOMPARE(rub->itemText(1), QStringLiteral("0-50"));
        // The two-line labels keep their line break as written.
        QStringList twoLine;
        for (const QLabel *l : form.findChildren<QLabel *>())
            if (l->text().contains(QLatin1Char('\n')))
                twoLine << l->text();
        // Sorted so the check does not depend on the order in which findChildren returns the
        // labels.
        twoLine.sort();
        // The breaks are \r\n; the filter above matched them by their \n.
        QCOMPARE(twoLine, QStringList({QStringLiteral("При отсутствии второй подписи\r\nуказывать:"),
                                       QStringLiteral("Следующий номер платежного\r\nпоручения:")}));

        const QStringList order = {"DataBasePathEdit", "BrowseButton", "UserNameEdit", "DateFormatSelect",
                                   "PayDateFormatSelect", "FrmSumRubAndKopCombo", "SumWithKopSelect", "SumWithRubSelect",
                                   "NoNDSEdit", "NoSecondSignature", "CheckBoxMP", "CheckBoxLittleFont",
                                   "EditPayNextNumber", "OkButton", "CancelButton"};
        QStringList chain;
        QWidget *w = control<QWidget>(form, "DataBasePathEdit");
        // Walks the focus chain from the path edit, keeping the first visit of each listed name
        // and skipping other widgets. The 200-step cap ends the loop if the chain cycles before
        // reaching them all.
        for (int i = 0; i < 200 && chain.size() < order.size(); ++i, w = w->nextInFocusChain())
            if (order.contains(w->objectName()) && !chain.contains(w->objectName()))
                chain << w->objectName();
        QCOMPARE(chain, order);
        // Every control in the tab order carries the dialog's help topic as well.
        for (const QString &name : order)
            QCOMPARE(form.findChild<QWidget *>(name)->property("helpTopic").toInt(), 4000);
    }

    void creationLoadsTheTwelveSettings()
    {
        ScopedSettings s;
        {
            TSettingForm form; // an empty store: the defaults
            QCOMPARE(form.dataBasePath(), QStringLiteral("DATABASE\\"));
            QCOMPARE(form.userName(), QStringLiteral("User1"));
            QCOMPARE(form.noNds(), QStringLiteral("НДС не облагается."));
            QCOMPARE(form.dateFormat(), 0);
            QVERIFY(form.checkBoxMP());
            QVERIFY(!form.checkBoxLittleFont());
            QCOMPARE(form.payNextNumber(), 1);
        }
        RegWriteString(str(Settings::DataBasePath), QStringLiteral("D:\\Data\\"));
        RegWriteString(str(Settings::UserName), QStringLiteral("Бухгалтер"));
        RegWriteInteger(str(Settings::DateFormatSelect), 7);
        RegWriteInteger(str(Settings::PayDateFormatSelect), 3);
        RegWriteInteger(str(Settings::FrmSumRubAndKopCombo), 1);
        RegWriteInteger(str(Settings::SumWithKopSelect), 1);
        RegWriteInteger(str(Settings::SumWithRubSelect), 1);
        RegWriteString(str(Settings::NoNDSEdit), QStringLiteral("Без НДС"));
        RegWriteString(str(Settings::NoSecondSignature), QStringLiteral("Нет"));
        RegWriteBool(str(Settings::CheckBoxMP), false);
        RegWriteBool(str(Settings::CheckBoxLittleFont), true);
        // A negative next number is loaded as stored, with no clamping.
        RegWriteInteger(str(Settings::EditPayNextNumber), -5);
        TSettingForm form;
        QCOMPARE(form.dataBasePath(), QStringLiteral("D:\\Data\\"));
        QCOMPARE(form.userName(), QStringLiteral("Бухгалтер"));
        QCOMPARE(form.dateFormat(), 7);
        QCOMPARE(form.payDateFormat(), 3);
        QCOMPARE(form.sumRubAndKopFormat(), 1);
        QCOMPARE(form.sumWithKopFormat(), 1);
        QCOMPARE(form.sumWithRubFormat(), 1);
        QCOMPARE(form.noNds(), QStringLiteral("Без НДС"));
        QCOMPARE(form.noSecondSignature(), QStringLiteral("Нет"));
        QVERIFY(!form.checkBoxMP());
        QVERIFY(form.checkBoxLittleFont());
        QCOMPARE(form.payNextNumber(), -5);
    }

    void wrongTypeStopsTheLoading()
    {
        ScopedSettings s;
        PromptScript prompts;
        RegWriteString(str(Settings::UserName), QStringLiteral("Бухгалтер"));
        // Stored as raw text, so this key holds "abc" where an integer is read.
        RegStore::writeRawText(str(Settings::PayDateFormatSelect), QStringLiteral("abc"));
        // Keys written after the bad one show where loading stops. UserName and DateFormatSelect
        // load, while SumWithKopSelect and NoNDSEdit keep their design contents.
        RegWriteInteger(str(Settings::DateFormatSelect), 4);
        RegWriteInteger(str(Settings::SumWithKopSelect), 1);
        RegWriteString(str(Settings::NoNDSEdit), QStringLiteral("Без НДС"));
        TSettingForm form;
        // Exactly one prompt, and it names the key that failed.
        QCOMPARE(prompts.shown().size(), 1);
        QVERIFY(prompts.texts().at(0).contains(QStringLiteral("PayDateFormatSelect")));
        QCOMPARE(form.userName(), QStringLiteral("Бухгалтер"));
        QCOMPARE(form.dateFormat(), 4);
        // From the bad value on: the design contents.
        QCOMPARE(form.payDateFormat(), 0);
        QCOMPARE(form.sumWithKopFormat(), 0);
        QCOMPARE(form.noNds(), QStringLiteral("НДС не облагается."));
        // Called directly, load raises the error instead of showing it.
        QVERIFY_THROWS_EXCEPTION(KvError, form.load());
    }

    void storedIndexOutsideList_data()
    {
        QTest::addColumn<int>("stored");
        // 8 is one past the last date format; 7 loads fine in creationLoadsTheTwelveSettings.
        QTest::newRow("one past the end") << 8;
        QTest::newRow("negative") << -1;
        QTest::newRow("far off") << 1000;
    }
    void storedIndexOutsideList()
    {
        QFETCH(int, stored);
        ScopedSettings s;
        RegWriteInteger(str(Settings::DateFormatSelect), stored);
        // For SumWithRubSelect, whose items 0 and 1 windowAndTabOrder checks, the same row stores
        // 2.
        RegWriteInteger(str(Settings::SumWithRubSelect), stored == 8 ? 2 : stored);
        TSettingForm form;
        // A stored index outside the list leaves no item selected and the text empty.
        QCOMPARE(control<QComboBox>(form, "DateFormatSelect")->currentIndex(), -1);
        QCOMPARE(control<QComboBox>(form, "DateFormatSelect")->currentText(), QString());
        QCOMPARE(form.sumWithRubFormat(), -1);
        // No TDataBase1 exists in this test, yet OK still stores the values.
        QVERIFY(DataBase1 == nullptr);
        control<QPushButton>(form, "OkButton")->click();
        // The -1 of a combo box with nothing selected is stored back unchanged.
        QCOMPARE(RegReadInteger(str(Settings::DateFormatSelect), 0), -1);
        QCOMPARE(RegReadInteger(str(Settings::SumWithRubSelect), 0), -1);
    }

    void okWritesAndReopensTheDatabase_data()
    {
        QTest::addColumn<bool>("withDatabase");
        QTest::newRow("a database in the folder") << true;
        QTest::newRow("an empty folder: a new database") << false;
    }
    void okWritesAndReopensTheDatabase()
    {
        QFETCH(bool, withDatabase);
        ScopedSettings s;
        InstantWaits waits;
        PromptScript prompts;
        prompts.answer(Prompt::Cancel); // the first-run question: create a new database
        QTemporaryDir dir;
        // Only the first row copies the template database; the second leaves the folder empty,
        // which brings up the first-run question.
        if (withDatabase)
            FolderCopy::copyPlainFiles(DbMaintenance::templateFolder(), dir.path() + QLatin1Char('/'));
        {
            TDataBase1 data;
            DbMaintenance::install(data);
            TSettingForm form;
            control<QLineEdit>(form, "DataBasePathEdit")->setText(dir.path() + QLatin1Char('/'));
            control<QLineEdit>(form, "UserNameEdit")->setText(QStringLiteral("Кассир"));
            control<QComboBox>(form, "DateFormatSelect")->setCurrentIndex(5);
            control<QComboBox>(form, "SumWithRubSelect")->setCurrentIndex(1);
            control<QLineEdit>(form, "NoNDSEdit")->setText(QStringLiteral("Без НДС"));
            control<QCheckBox>(form, "CheckBoxLittleFont")->setChecked(true);
            control<QSpinBox>(form, "EditPayNextNumber")->setValue(100);
            control<QPushButton>(form, "OkButton")->click();

            QCOMPARE(form.result(), int(QDialog::Accepted));
            QCOMPARE(prompts.shown().size(), withDatabase ? 0 : 1);
            // Reopened on the folder and with the user name just stored.
            QVERIFY(data.PaysTable.active());
            QVERIFY(data.PayerTable.active());
            QVERIFY(data.BankTable.active());
            QCOMPARE(data.databaseFolder(), AppPaths::resolveFolder(dir.path()));
            // The connection is opened with the user name just typed as its only parameter.
            QCOMPARE(data.DatabaseControl.params(), QStringList{QStringLiteral("USER NAME=Кассир")});
            QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("PaysDB.DB"))));
            // The open sequence ran: openings are counted for the backup copy.
            QCOMPARE(RegReadInteger(str(Settings::BCopyCnt), 0), withDatabase ? 1 : 0);
        }
        // Read after the block, once the form and database are gone, so these are the stored
        // values; the -9 default tells a missing key from a stored 0.
        QCOMPARE(RegReadString(str(Settings::DataBasePath), {}), dir.path() + QLatin1Char('/'));
        QCOMPARE(RegReadString(str(Settings::UserName), {}), QStringLiteral("Кассир"));
        QCOMPARE(RegReadInteger(str(Settings::DateFormatSelect), -9), 5);
        QCOMPARE(RegReadInteger(str(Settings::PayDateFormatSelect), -9), 0);
        QCOMPARE(RegReadInteger(str(Settings::FrmSumRubAndKopCombo), -9), 0);
        QCOMPARE(RegReadInteger(str(Settings::SumWithKopSelect), -9), 0);
        QCOMPARE(RegReadInteger(str(Settings::SumWithRubSelect), -9), 1);
        QCOMPARE(RegReadString(str(Settings::NoNDSEdit), {}), QStringLiteral("Без НДС"));
        // Keys the test left alone are written too, with what the form holds; both of these are
        // defaults.
        QCOMPARE(RegReadString(str(Settings::NoSecondSignature), {}), QStringLiteral("Вторая подпись не предусмотрена"));
        QCOMPARE(RegReadBool(str(Settings::CheckBoxMP), false), true);
        QCOMPARE(RegReadBool(str(Settings::CheckBoxLittleFont), false), true);
        QCOMPARE(RegReadInteger(str(Settings::EditPayNextNumber), 0), 100);
    }

    void okOnAnEmptyFolderWithTheSearchRefused()
    {
        ScopedSettings s;
        InstantWaits waits;
        PromptScript prompts;
        prompts.answer(Prompt::Ok); // load an older database: the search window closes without OK
        QTemporaryDir dir;
        TDataBase1 data;
        TSettingForm form;
        control<QLineEdit>(form, "DataBasePathEdit")->setText(dir.path() + QLatin1Char('/'));
        control<QPushButton>(form, "OkButton")->click();
        // Refusing the search asks the program to end; the flag is cleared so later tests do not
        // inherit it.
        QVERIFY(Prompt::terminateRequested());
        Prompt::clearTerminate();
        QCOMPARE(prompts.shown().size(), 1); // no question about a damaged database after it
        // The tables stay closed.
        QVERIFY(!data.PaysTable.active());
    }

    // A folder that cannot be opened: the error is shown, the folder in use
    // before is stored and open again, the dialog stays open; Cancel then
    // leaves the journal with its tables.
    void failedReopenKeepsTheTablesOpen_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<QString>("message");
        QTest::newRow("tables locked by another copy") << false << QStringLiteral("Не удалось открыть базу данных в папке");
        QTest::newRow("a damaged database, repair refused") << true << QStringLiteral("Не удалось открыть базу данных в папке");
    }
    void failedReopenKeepsTheTablesOpen()
    {
        QFETCH(bool, damaged);
        QFETCH(QString, message);
        ScopedSettings s;
        InstantWaits waits;
        Clock::setNow(QDateTime(QDate(2024, 3, 31), QTime(10, 0)));
        QTemporaryDir before, after;
        // Both folders get a working database; before is opened first and serves as the fallback.
        FolderCopy::copyPlainFiles(DbMaintenance::templateFolder(), before.path() + QLatin1Char('/'));
        FolderCopy::copyPlainFiles(DbMaintenance::templateFolder(), after.path() + QLatin1Char('/'));
        RegWriteString(str(Settings::DataBasePath), before.path() + QLatin1Char('/'));
        TDataBase1 data;
        DbMaintenance::install(data);
        data.CreateDataBaseAndOpenAllTable();
        QVERIFY(data.PaysTable.active());
        if (damaged) {
            // Overwritten with 4096 bytes of 'x', so the journal table's file cannot be read as a
            // database.
            QFile f(after.filePath(QStringLiteral("PaysDB.DB")));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(4096, 'x'));
        }
        // Another copy in the middle of a commit: the journal table cannot even be read.
        QProcess peer;
        // In the locked case the shared session's busy timeout is lowered to 200 so the open gives
        // up sooner; the guard below puts it back.
        const int busyTimeout = DbSession::instance().busyTimeout();
        if (!damaged) {
            DbSession::instance().setBusyTimeout(200);
            // A second process holds a lock on PaysDB in the new folder while OK tries to open it.
            QVERIFY(startPeer(peer, {after.path(), QStringLiteral("User2"), QStringLiteral("lock-hold"), QStringLiteral("PaysDB"),
                                     QStringLiteral("4000")}));
        }
        // Runs on every exit from the test, including a failed check, so the timeout is restored
        // and the peer stopped.
        const auto restore = qScopeGuard([&] {
            DbSession::instance().setBusyTimeout(busyTimeout);
            peer.kill();
            peer.waitForFinished();
        });
        PromptScript prompts; // the repair offer is refused
        TSettingForm form;
        control<QLineEdit>(form, "DataBasePathEdit")->setText(after.path() + QLatin1Char('/'));
        form.show();
        control<QPushButton>(form, "OkButton")->click();
        QVERIFY(form.isVisible());
        // The dialog stays open and is not accepted, leaving the path to be corrected.
        QVERIFY(form.result() != QDialog::Accepted);
        QVERIFY2(prompts.texts().constLast().startsWith(message), qPrintable(prompts.texts().constLast()));
        QVERIFY(prompts.texts().constLast().contains(QStringLiteral("Открыта прежняя база данных")));
        QVERIFY(data.PaysTable.active());
        // The database is back on the old folder and the stored path is the old one, while the
        // edit keeps the new text.
        QCOMPARE(data.databaseFolder(), AppPaths::resolveFolder(before.path()));
        QCOMPARE(RegReadString(str(Settings::DataBasePath), {}), before.path() + QLatin1Char('/'));
        QCOMPARE(control<QLineEdit>(form, "DataBasePathEdit")->text(), after.path() + QLatin1Char('/')); // to put right
        // Cancel after the failure does not close the tables.
        control<QPushButton>(form, "CancelButton")->click();
        QVERIFY(data.PaysTable.active());
        // Reset by hand, as this test set the clock itself.
        Clock::reset();
    }

    void cancelKeepsTheChangesInEffectAndStoresNothing()
    {
        ScopedSettings s;
        TSettingForm form;
        control<QComboBox>(form, "DateFormatSelect")->setCurrentIndex(2);
        control<QCheckBox>(form, "CheckBoxLittleFont")->setChecked(true);
        control<QLineEdit>(form, "DataBasePathEdit")->setText(QStringLiteral("elsewhere/"));
        control<QPushButton>(form, "CancelButton")->click();
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // Cancel leaves the edited values readable from the form, but storedKeys finds no key in
        // the file.
        QCOMPARE(form.dateFormat(), 2);
        QVERIFY(form.checkBoxLittleFont());
        QCOMPARE(form.dataBasePath(), QStringLiteral("elsewhere/"));
        QVERIFY(storedKeys(s).isEmpty());
    }

    void browseSetsTheFolderWithItsSeparator()
    {
        ScopedSettings s;
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("Data"));
        const QString file = dir.path() + QStringLiteral("/Data/PaysDB.DB");
        QString startedIn;
        QString answer = file;
        // Takes the file dialog's place: it records the folder it was started in and returns
        // answer, a file path at first and an empty string later.
        TSettingForm::browseHook = [&](QWidget *, const QString &start) {
            startedIn = start;
            return answer;
        };
        TSettingForm form;
        auto *path = control<QLineEdit>(form, "DataBasePathEdit");
        // A trailing backslash, as in a Windows-style setting, still resolves to the folder.
        path->setText(dir.path() + QStringLiteral("\\"));
        control<QPushButton>(form, "BrowseButton")->click();
        QCOMPARE(startedIn, AppPaths::resolveFolder(dir.path()));
#ifdef Q_OS_WIN
        // The chosen file's folder is set with a trailing separator, in native form on Windows.
        QCOMPARE(path->text(), QDir::toNativeSeparators(dir.path() + QStringLiteral("/Data")) + QLatin1Char('\\'));
#else
        QCOMPARE(path->text(), dir.path() + QStringLiteral("/Data/"));
#endif
        // Usable as the database folder, and the same as a "...\Data\" setting.
        QCOMPARE(AppPaths::resolveFolder(path->text()), AppPaths::resolveFolder(dir.path() + QStringLiteral("\\Data\\")));
        answer.clear(); // the file dialog cancelled
        control<QPushButton>(form, "BrowseButton")->click();
        // An empty answer leaves the path as it was.
        QCOMPARE(AppPaths::resolveFolder(path->text()), dir.path() + QStringLiteral("/Data/"));
    }

    void newPayNumberIsStoredAtOnce()
    {
        ScopedSettings s;
        RegWriteInteger(str(Settings::EditPayNextNumber), 41);
        TSettingForm form;
        // With 41 stored the next number is 42, and the new value is written at once.
        QCOMPARE(form.takeNewPayNumber(), 42);
        QCOMPARE(RegReadInteger(str(Settings::EditPayNextNumber), 0), 42);
        QCOMPARE(form.takeNewPayNumber(), 43);
        QCOMPARE(RegReadInteger(str(Settings::EditPayNextNumber), 0), 43);
        QCOMPARE(form.payNextNumber(), 43);
        // The box has no upper limit, an int has: no number past it.
        control<QSpinBox>(form, "EditPayNextNumber")->setValue(INT_MAX);
        // INT_MAX + 1 would overflow, so taking a number throws and the box keeps INT_MAX.
        QVERIFY_THROWS_EXCEPTION(KvError, form.takeNewPayNumber());
        QCOMPARE(form.payNextNumber(), INT_MAX);
        control<QSpinBox>(form, "EditPayNextNumber")->setValue(INT_MIN);
        // The box accepts INT_MIN as well.
        QCOMPARE(form.payNextNumber(), INT_MIN);
    }

    // Another copy of the same user took numbers since this one loaded the
    // settings: this copy goes on after them instead of repeating them.
    void numbersTakenByAnotherCopyAreNotRepeated()
    {
        ScopedSettings s;
        RegWriteInteger(str(Settings::EditPayNextNumber), 100);
        TSettingForm form;
        RegWriteInteger(str(Settings::EditPayNextNumber), 110); // the other copy's last number
        // The stored 110 is above the box's 100, so the next number is 111.
        QCOMPARE(form.takeNewPayNumber(), 111);
        QCOMPARE(form.payNextNumber(), 111);
        // A number typed into the dialog and cancelled holds while nobody else takes one.
        control<QSpinBox>(form, "EditPayNextNumber")->setValue(200);
        // The box's 200 is now above the stored 111, so 201 is taken and written.
        QCOMPARE(form.takeNewPayNumber(), 201);
        QCOMPARE(RegReadInteger(str(Settings::EditPayNextNumber), 0), 201);
    }

    // A folder typed into the dialog that does not exist: "Нет" (choose
    // another) keeps the dialog open to put it right; no database is made.
    void okWithAMissingFolderStaysToPutItRight()
    {
        ScopedSettings s;
        InstantWaits waits;
        PromptScript prompts;
        // Answers the missing-folder question with "Нет".
        prompts.answer(Prompt::No);
        QTemporaryDir dir;
        TDataBase1 data;
        TSettingForm form;
        int nested = 0;
        // Counts any nested modal dialog; none may open.
        Modal::setHook([&](QDialog *) { ++nested; return int(QDialog::Rejected); });
        const QString missing = dir.path() + QStringLiteral("/share/");
        control<QLineEdit>(form, "DataBasePathEdit")->setText(missing);
        // Set beforehand, so a result still Rejected after OK shows the dialog did not accept.
        form.setResult(QDialog::Rejected);
        control<QPushButton>(form, "OkButton")->click();
        Modal::setHook({});
        QCOMPARE(prompts.texts().size(), 1);
        QVERIFY(prompts.texts().first().startsWith(QStringLiteral("Папка базы данных ")));
        QCOMPARE(nested, 0);
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // The missing folder is not created, and no end of the program is requested.
        QVERIFY(!QFileInfo::exists(missing));
        QVERIFY(!Prompt::terminateRequested());
    }
};

QTEST_MAIN(TestSetting)
#include "tst_setting.moc"
