// The purge window on a journal made from the template, as a user drives it.
#include "Clock.h"
#include "DataUnit.h"
#include "DbDateEdit.h"
#include "DbListView.h"
#include "DbMaintenance.h"
#include "ErasePay.h"
#include "FolderCopy.h"
#include "GuiSeams.h"
#include "PaySelect.h"
#include "RegWorksUnit.h"
#include "TableDefs.h"
#include "TemplateJournal.h"
#include "TestSupport.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <sqlite3.h>

#include <memory>

namespace {

// Fixed day that init() sets the clock to, so default periods and the journal's last-month view
// are the same on every run: rows dated kToday and kToday-3 fall inside the last month.
const QDate kToday(2024, 3, 31);

// Fixture for one journal in a temporary folder. The members are destroyed in reverse order, so
// the folder is removed only after the data and settings objects have gone.
struct Journal {
    ScopedSettings settings;
    InstantWaits waits;
    QTemporaryDir dir;
    std::unique_ptr<TDataBase1> data;
    std::unique_ptr<TPaySelectForm> form;
    TErasePayForm *erase = nullptr;

    // The template database must be in the folder, and the view mode written, before createJournal
    // builds the form and data, so the journal opens in that view. Pass withWindow false to get no
    // purge window.
    explicit Journal(int viewMode = 0, bool withWindow = true)
    {
        useTemplateDatabase(dir);
        RegWriteInteger(QStringLiteral("PayTableViewMode"), viewMode);
        createJournal(form, data);
        if (withWindow)
            erase = new TErasePayForm(form.get());
    }
    // Clears any modal hook a test installed so later dialogs are not intercepted. It then
    // destroys the form before the data object it was created with.
    ~Journal()
    {
        Modal::setHook({});
        form.reset();
        data.reset();
    }
    // Creates and opens every table; tests call it before add().
    void open() { data->CreateDataBaseAndOpenAllTable(); }
    DbTable &pays() { return data->PaysTable; }
    // Appends one posted payment row with a fresh grid key; an invalid QDate gives a row with no
    // date, as row 5 of purgeBehindTheView uses.
    void add(int num, const QDate &date)
    {
        pays().append();
        pays().fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        pays().fieldByName(QStringLiteral("Date"))->setAsDate(date);
        pays().fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        pays().post();
    }
    // Counts rows by opening a second table on the folder's PaysDB, so it shows what is in the
    // file whatever view the journal has, unlike listed().
    int stored() const
    {
        DbTable t;
        t.setDatabaseName(dir.path());
        t.setTableName(QStringLiteral("PaysDB"));
        t.open();
        return t.recordCount();
    }
    // Rows the journal grid currently shows, which depends on the view mode.
    int listed() { return form->PaySelectDBGrid1->tableModel()->rowCount(); }
    // Writes the box text directly, as if typed, so masks such as "  .  .    " (cleared) or
    // impossible dates like 31.02 can be set.
    void setPeriod(const QString &from, const QString &to)
    {
        erase->StartDateEdit->setText(from);
        erase->EndDateEdit->setText(to);
    }
    // The window shown as the menu shows it, without a loop of its own.
    void show()
    {
        // Shown non-modally so the test keeps control; waiting for exposure lets key clicks reach
        // the window.
        erase->show();
        QVERIFY(QTest::qWaitForWindowExposed(erase));
    }
};

// Reads the stored period bound as a day count through Clock::fromDays; an absent key reads as -1.
QDate storedDate(const char *name) { return Clock::fromDays(RegReadFloat(QString::fromLatin1(name), -1)).date(); }

// Confirmation question that is compared with the recorded prompts; kDone is the success notice
// that follows a confirmed purge.
const QString kQuestion = QStringLiteral("Вы действительно хотите очистить журнал платежных поручений за указанный период?");
const QString kDone = QStringLiteral("Журнал успешно очищен.");

} // namespace

class TestErasePay : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts at 10:00 on kToday, and cleanup() hands the real clock back.
    void init() { Clock::setNow(QDateTime(kToday, QTime(10, 0))); }
    void cleanup() { Clock::reset(); }

    void windowAndControls()
    {
        Journal j;
        TErasePayForm *w = j.erase;
        QCOMPARE(w->windowTitle(), QStringLiteral("Очистка журнала платежных поручений"));
        QCOMPARE(w->PeriodGroupBox->title(), QStringLiteral("Удалить платежные поручения, которые созданы за период"));
        QCOMPARE(w->StartLabel->text(), QStringLiteral("с:"));
        QCOMPARE(w->EndLabel->text(), QStringLiteral("по"));
        QCOMPARE(w->PurgButton->text(), QStringLiteral("&Удалить"));
        QCOMPARE(w->CancelButton->text(), QStringLiteral("Отмена"));
        // Cancel is the default button, so Enter in a date box closes the window without purging,
        // as closingStoresThePeriod checks.
        QVERIFY(w->CancelButton->isDefault());
        QVERIFY(!w->PurgButton->isDefault() && !w->PurgButton->autoDefault());
        QVERIFY(w->windowFlags() & Qt::Tool);
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        // Every control, and the window itself, carries help topic 1050, which the help table maps
        // to this window's page.
        for (QWidget *c : {static_cast<QWidget *>(w), static_cast<QWidget *>(w->PeriodGroupBox), static_cast<QWidget *>(w->StartDateEdit),
                           static_cast<QWidget *>(w->EndDateEdit), static_cast<QWidget *>(w->PurgButton),
                           static_cast<QWidget *>(w->CancelButton)})
            QCOMPARE(c->property("helpTopic").toInt(), 1050);
        QVERIFY(!w->StartDateEdit->isReadOnly() && !w->EndDateEdit->isReadOnly());

        // The menu item shows it modally.
        QDialog *shown = nullptr;
        // The hook stands in for the modal loop: it records the dialog and returns Rejected at
        // once, so no event loop runs.
        Modal::setHook([&](QDialog *d) {
            shown = d;
            return int(QDialog::Rejected);
        });
        j.form->findChild<QAction *>(QStringLiteral("ErasePaysMenu"))->trigger();
        // The menu item shows the same window the fixture created rather than a new one.
        QCOMPARE(shown, static_cast<QDialog *>(w));
        QCOMPARE(j.form->findChild<QAction *>(QStringLiteral("ErasePaysMenu"))->text(), QStringLiteral("Очистка журнала поручений"));
    }

    // The period offered: two years and one year back on a first run (29
    // February to 28), the dates last stored afterwards.
    void periodLoaded_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("storedFrom");
        QTest::addColumn<QDate>("storedTo");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // First run on 31 March 2024: 2022-03-31 to 2023-03-31. The stored row shows that saved
        // dates win over the clock.
        QTest::newRow("first run") << kToday << QDate() << QDate() << QDate(2022, 3, 31) << QDate(2023, 3, 31);
        QTest::newRow("first run on 29 February") << QDate(2024, 2, 29) << QDate() << QDate() << QDate(2022, 2, 28) << QDate(2023, 2, 28);
        QTest::newRow("stored") << kToday << QDate(2019, 1, 1) << QDate(2019, 12, 31) << QDate(2019, 1, 1) << QDate(2019, 12, 31);
    }
    void periodLoaded()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, storedFrom);
        QFETCH(QDate, storedTo);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // The clock is set before the window is built, because the window reads the period when it
        // is constructed.
        Clock::setNow(QDateTime(today, QTime(9, 0)));
        ScopedSettings s;
        if (storedFrom.isValid()) {
            // Dates are stored as day counts through Clock::toDays, the same encoding storedDate
            // reads back.
            RegWriteFloat(QStringLiteral("EraseSDate"), Clock::toDays(storedFrom));
            RegWriteFloat(QStringLiteral("EraseEDate"), Clock::toDays(storedTo));
        }
        // Built without a journal: loading the period needs only the settings and the clock.
        TErasePayForm w;
        QCOMPARE(w.StartDateEdit->date(), from);
        QCOMPARE(w.EndDateEdit->date(), to);
    }

    // Enter and Esc close the window without purging; every close stores
    // the dates shown, and a box without a date keeps the stored one.
    void closingStoresThePeriod_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void closingStoresThePeriod()
    {
        QFETCH(int, key);
        Journal j;
        j.open();
        j.add(1, QDate(2020, 6, 1));
        PromptScript prompts;
        j.show();
        j.setPeriod(QStringLiteral("01.01.2020"), QStringLiteral("31.12.2020"));
        j.erase->StartDateEdit->setFocus();
        // The key goes to the line edit inside the date box, where the user types.
        QTest::keyClick(j.erase->StartDateEdit->lineEdit(), Qt::Key(key));
        // QTRY waits, because the window may close after the key event returns.
        QTRY_VERIFY(!j.erase->isVisible());
        QCOMPARE(j.erase->result(), int(QDialog::Rejected));
        QVERIFY(prompts.shown().isEmpty());
        // The 1 June 2020 row lies inside the period and is still stored, so nothing was purged.
        QCOMPARE(j.stored(), 1);
        QCOMPARE(storedDate("EraseSDate"), QDate(2020, 1, 1));
        QCOMPARE(storedDate("EraseEDate"), QDate(2020, 12, 31));

        // Cleared, or no date: the last date stays stored; the box keeps what it shows.
        j.setPeriod(QStringLiteral("  .  .    "), QStringLiteral("31.02.2021"));
        j.erase->reject();
        QCOMPARE(storedDate("EraseSDate"), QDate(2020, 1, 1));
        QCOMPARE(storedDate("EraseEDate"), QDate(2020, 12, 31));
        QCOMPARE(j.erase->EndDateEdit->text(), QStringLiteral("31.02.2021"));
        // A two-digit year is taken whole.
        j.setPeriod(QStringLiteral("05.03.21  "), QStringLiteral("06.03.21  "));
        j.erase->reject();
        QCOMPARE(storedDate("EraseSDate"), QDate(2021, 3, 5));
    }

    // No keeps the window open with its dates; a period whose start is
    // after its end deletes nothing and still reports success.
    void noThenAnEmptyPeriod()
    {
        Journal j;
        j.open();
        j.add(1, QDate(2023, 6, 15));
        j.show();
        // The start, 31.12.2023, is after the end, 01.01.2023.
        j.setPeriod(QStringLiteral("31.12.2023"), QStringLiteral("01.01.2023"));
        PromptScript prompts;
        // Answers are consumed in order, one per prompt.
        prompts.answer(Prompt::No);
        j.erase->PurgButton->click();
        QCOMPARE(prompts.texts(), QStringList{kQuestion});
        QCOMPARE(prompts.shown().first().caption, QStringLiteral("Удаление"));
        QCOMPARE(prompts.shown().first().buttons, int(Prompt::Yes | Prompt::No));
        QCOMPARE(prompts.shown().first().icon, Prompt::Warning);
        QVERIFY(j.erase->isVisible());
        QCOMPARE(j.erase->StartDateEdit->text(), QStringLiteral("31.12.2023"));
        QCOMPARE(j.stored(), 1);

        // Yes confirms the purge and Ok dismisses the success notice; texts() keeps the earlier
        // click's question too.
        prompts.answer(Prompt::Yes);
        prompts.answer(Prompt::Ok);
        j.erase->PurgButton->click();
        QCOMPARE(prompts.texts(), (QStringList{kQuestion, kQuestion, kDone}));
        // The 15 June 2023 row is outside the reversed period, so the success notice appears with
        // nothing deleted.
        QCOMPARE(j.stored(), 1);
        QVERIFY(!j.erase->isVisible());
    }

    // With the journal showing the last month, an older period is purged
    // and the journal shows the last month again; the window closes.
    void purgeBehindTheView()
    {
        // View mode 2 is the last-month view, so only rows 6 and 7 are listed at first.
        Journal j(2);
        j.open();
        j.add(1, QDate(2022, 12, 31)); // before the period
        j.add(2, QDate(2023, 1, 1));   // on its start
        j.add(3, QDate(2023, 6, 15));
        j.add(4, QDate(2023, 12, 31)); // on its end
        j.add(5, QDate());             // no date
        j.add(6, kToday.addDays(-3));  // the last month
        j.add(7, kToday);
        QCOMPARE(j.listed(), 2);
        j.show();
        j.setPeriod(QStringLiteral("01.01.2023"), QStringLiteral("31.12.2023"));
        PromptScript prompts;
        prompts.answer(Prompt::Yes);
        prompts.answer(Prompt::Ok);
        j.erase->PurgButton->click();
        QCOMPARE(prompts.texts(), (QStringList{kQuestion, kDone}));
        QCOMPARE(prompts.shown().last().caption, QStringLiteral("Удаление"));
        QCOMPARE(prompts.shown().last().buttons, int(Prompt::Ok));
        QVERIFY(!j.erase->isVisible());
        QCOMPARE(j.erase->result(), int(QDialog::Accepted));
        // Rows 2, 3 and 4 are deleted, both bounds inclusive; rows 1, 5 (no date), 6 and 7 remain,
        // which makes 4.
        QCOMPARE(j.stored(), 4);
        QCOMPARE(j.listed(), 2);
        QCOMPARE(j.data->viewMode(), 2);
        QCOMPARE(storedDate("EraseEDate"), QDate(2023, 12, 31));
        // Switching to all rows shows the survivors the last-month view hides.
        j.form->ViewAllClick();
        QCOMPARE(j.listed(), 4); // 1, 5 (no date), 6, 7
    }

    // A box that holds no date refuses the purge before the question.
    void periodWithoutADateIsRefused_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        // Cases are a cleared start, an impossible end day, and a half-typed end.
        QTest::newRow("cleared start") << QStringLiteral("  .  .    ") << QStringLiteral("31.12.2023")
                                       << QStringLiteral("Не указана дата начала периода.");
        QTest::newRow("end no date") << QStringLiteral("01.01.2023") << QStringLiteral("31.02.2023")
                                     << QStringLiteral("Дата конца периода «31.02.2023» не является датой.");
        QTest::newRow("end half typed") << QStringLiteral("01.01.2023") << QStringLiteral("31.1")
                                        << QStringLiteral("Дата конца периода «31.1» не является датой.");
    }
    void periodWithoutADateIsRefused()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        Journal j;
        j.open();
        j.add(1, QDate(2023, 6, 15));
        j.show();
        j.setPeriod(from, to);
        PromptScript prompts;
        j.erase->PurgButton->click();
        QCOMPARE(prompts.shown().size(), 1);
        // The message has two parts, the reason and then "Журнал не очищен."; the full text is
        // printed on failure.
        QVERIFY2(prompts.texts().first().startsWith(message), qPrintable(prompts.texts().first()));
        QVERIFY(prompts.texts().first().endsWith(QStringLiteral("Журнал не очищен.")));
        QCOMPARE(prompts.shown().first().icon, Prompt::Warning);
        QVERIFY(j.erase->isVisible());
        QCOMPARE(j.stored(), 1);
    }

    // An error half-way: told, nothing deleted, the window stays, the journal shows its view.
    void failureDeletesNothing()
    {
        Journal j;
        j.open();
        // Ten rows dated 1 to 10 January 2023, all inside the period set below.
        for (int n = 1; n <= 10; ++n)
            j.add(n, QDate(2023, 1, n));
        j.data->CloseAllTable();
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open((j.dir.path() + QStringLiteral("/PaysDB.DB")).toUtf8().constData(), &db), SQLITE_OK);
        // The trigger aborts only the delete of the row with Num 4, so the purge fails partway
        // through the period's ten rows.
        QCOMPARE(sqlite3_exec(db, "CREATE TRIGGER refuse BEFORE DELETE ON PaysDB WHEN old.Num = 4 "
                                  "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        sqlite3_close(db);
        j.data->OpenAllTable();
        j.show();
        j.setPeriod(QStringLiteral("01.01.2023"), QStringLiteral("31.01.2023"));
        PromptScript prompts;
        prompts.answer(Prompt::Yes);
        j.erase->PurgButton->click();
        // Two prompts are recorded: the question and the error. No answer is scripted for the
        // error.
        QCOMPARE(prompts.shown().size(), 2);
        QVERIFY2(prompts.texts().last().startsWith(QStringLiteral("Журнал не очищен: ")), qPrintable(prompts.texts().last()));
        QCOMPARE(prompts.shown().last().icon, Prompt::Error);
        QVERIFY(j.erase->isVisible());
        // All ten rows remain in the file and in the grid.
        QCOMPARE(j.stored(), 10);
        QCOMPARE(j.listed(), 10);
        // The failed purge leaves no transaction open on the table.
        QVERIFY(!j.pays().inTransaction());
    }
};

QTEST_MAIN(TestErasePay)
#include "tst_erasepay.moc"
