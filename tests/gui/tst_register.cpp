/*
 * Drives the full and the short payment-order register dialogs through the journal window that
 * creates them. It checks their layout, the period kept in the settings, preview, printing,
 * failures and the directory picker. Each test builds a Rig, which points the settings at a copy
 * of the template database, fixes the clock, runs the journal's start-up and adds four orders. Rig
 * also routes each modal dialog through one hook that records it and hands preview and file
 * dialogs to replaceable callbacks, and it sends print jobs to numbered PDF files that allWords
 * reads back.
 */
#include "Clock.h"
#include "DataUnit.h"
#include "DbDateEdit.h"
#include "DbMaintenance.h"
#include "FolderCopy.h"
#include "GuiSeams.h"
#include "HelpForm.h"
#include "KvError.h"
#include "PaySelect.h"
#include "PrintFixture.h"
#include "ReeRep.h"
#include "ReeRepS.h"
#include "RegWorksUnit.h"
#include "TestSupport.h"
#include "report/ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Set as the clock's now in Rig, so every date here counts from it. The orders 26 and 11 days back
// fall on 2024-03-05 and 2024-03-20, and a month back gives the default start of 2024-02-29.
const QDate kToday(2024, 3, 31);

// The journal after its start-up step, in the view "last month", over a
// database made from the template: orders 101 and 102 in view, 103 and 104
// older.
struct Rig {
    // Declared first, so it is built before the form reads any setting and destroyed after every
    // other member.
    ScopedSettings settings;
    InstantWaits waits;
    // dir holds the database copy; out holds the PDF files written by print jobs and by the
    // preview's save.
    QTemporaryDir dir, out;
    std::unique_ptr<TPaySelectForm> form;
    std::unique_ptr<TDataBase1> data;
    // Paths of the PDF files, one per print job, in the order the jobs ran; beforeJob names each
    // after the count so far, job1.pdf, job2.pdf and so on.
    QStringList jobs;
    // Result for a print preview shown through the modal hook. By default it closes the preview as
    // rejected at once; tests replace it to look inside the preview.
    std::function<int(QPrintPreviewDialog &)> inPreview = [](QPrintPreviewDialog &) { return int(QDialog::Rejected); };
    std::function<int(QFileDialog &)> inFileDialog = [](QFileDialog &) { return int(QDialog::Rejected); };
    // Every dialog passed to the modal hook, in order, whether or not a callback handled it.
    QList<QDialog *> shown;
    // Taken when the Rig is built, so the destructor can put back the static payer hook that a
    // test replaces.
    const std::function<bool()> selectHook = TReeRepDialog::selectPayerHook;

    Rig()
    {
        // The clock is fixed before the form exists, so the journal's view and the registers'
        // default period are worked out from kToday.
        Clock::setNow(QDateTime(kToday, QTime(10, 0)));
        // Copies the template database from the EmptyDB folder in KV_BIN_DIR. The trailing
        // separator matches the form of the DataBasePath written on the next line.
        FolderCopy::copyPlainFiles(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/EmptyDB"), dir.path() + QLatin1Char('/'));
        RegWriteString(QStringLiteral("DataBasePath"), dir.path() + QLatin1Char('/'));
        // Written before the form is created, so the journal starts in the view the struct comment
        // names, the one listing 101 and 102.
        RegWriteInteger(QStringLiteral("PayTableViewMode"), 2);
        form = std::make_unique<TPaySelectForm>();
        data = std::make_unique<TDataBase1>();
        DbMaintenance::install(*data);
        form->bindData(*data);
        // Runs the journal's start-up step directly; journalOpensTheRegisters shows this creates
        // ReeRepForm and ReeRepSForm, which the loop below needs.
        form->DataBaseOpenTimerTimer();
        addCounterparties(data->PayerTable);
        // The four sums total 100 + 200.5 + 300 + 400 = 1000.50, the figure that the preview and
        // the unfiltered print expect.
        order(101, kToday.addDays(-26), QStringLiteral("Ромашка"), QStringLiteral("УФК"), 100);
        order(102, kToday.addDays(-11), QStringLiteral("УФК"), QStringLiteral("Ромашка"), 200.5);
        order(103, QDate(2023, 1, 10), QStringLiteral("Ромашка"), QStringLiteral("УФК"), 300);
        order(104, QDate(2024, 2, 10), QStringLiteral("Ромашка"), QStringLiteral("УФК"), 400);
        // Applied after the rows exist, so the listing starts as 101 and 102.
        data->viewCommand(2);
        for (TReeRepDialog *d : dialogs()) {
            // Each dialog keeps its own printer; PdfFormat together with beforeJob turns each
            // print into a numbered file that allWords can read.
            d->printer().setOutputFormat(QPrinter::PdfFormat);
            d->beforeJob = [this](QPrinter &p) {
                jobs << out.filePath(QStringLiteral("job%1.pdf").arg(jobs.size() + 1));
                p.setOutputFileName(jobs.last());
            };
        }
        // One hook for all modal dialogs. It records each one and returns the matching callback's
        // result as the dialog's result, or Rejected for any other kind, so every answer comes
        // from the test.
        Modal::setHook([this](QDialog *d) {
            shown << d;
            if (auto *p = qobject_cast<QPrintPreviewDialog *>(d))
                return inPreview(*p);
            if (auto *f = qobject_cast<QFileDialog *>(d))
                return inFileDialog(*f);
            return int(QDialog::Rejected);
        });
    }
    ~Rig()
    {
        // Hooks are cleared first, while form and data still exist; the form is then reset before
        // the data it was bound to.
        Modal::setHook({});
        TReeRepDialog::selectPayerHook = selectHook;
        form.reset();
        data.reset();
        Clock::reset();
    }
    // The two globals set by the journal's start-up, both reachable as TReeRepDialog.
    QList<TReeRepDialog *> dialogs() const { return {ReeRepForm, ReeRepSForm}; }
    DbTable &pays() { return data->PaysTable; }

    void order(double num, const QDate &date, const QString &payer, const QString &getter, double sum)
    {
        appendRow(pays(), {{"Num", num}, {"Date", date}, {"Sum", sum}, {"Payer", payer}, {"Getter", getter},
                           {"Dest", QStringLiteral("Оплата №%1").arg(num)}, {"NDSStr", QStringLiteral("НДС нет")},
                           {"GridKey", TableDefs::newGridKey()}});
    }
    // Order numbers in the journal's current view, in row order; rows are counted from 1 through
    // recordCount.
    QList<double> listed()
    {
        QList<double> nums;
        for (int r = 1; r <= pays().recordCount(); ++r)
            nums << pays().valueAt(r, pays().fieldByName(QStringLiteral("Num"))->index()).toDouble();
        return nums;
    }
    // The register's period: the whole of 2023 and 2024.
    static void widePeriod(TReeRepDialog &d)
    {
        // Reaches back to 2023-01-10, the oldest order, so all four orders fall inside the period.
        d.StartDateEdit->setDate(QDate(2023, 1, 1));
        d.EndDateEdit->setDate(QDate(2024, 12, 31));
    }
};

// Joins the words of all pages with single spaces, so a phrase such as "Итого: 400,00" matches
// only when its words come one after another.
QString allWords(const QString &pdf)
{
    QStringList words;
    for (const PdfPageWords &p : pdfPages(pdf))
        for (const PdfWord &w : p.words)
            words << w.text;
    return words.join(QLatin1Char(' '));
}

} // namespace

class TestRegisterWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs dialogs once for the full register and once for the short one.
    void dialogs_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("full") << true;
        QTest::newRow("short") << false;
    }

    void dialogs()
    {
        QFETCH(bool, full);
        Rig rig;
        // The cast gives both branches of the conditional the common base type TReeRepDialog.
        TReeRepDialog &d = full ? static_cast<TReeRepDialog &>(*ReeRepForm) : *ReeRepSForm;
        QCOMPARE(d.windowTitle(), full ? QStringLiteral("Формирование реестра платежных поручений")
                                       : QStringLiteral("Формирование сокращенного реестра платежных поручений"));
        QVERIFY(d.windowFlags() & Qt::Tool);
        QCOMPARE(d.property("helpTopic").toInt(), 1050);
        for (QWidget *w : {static_cast<QWidget *>(d.StartDateEdit), static_cast<QWidget *>(d.PayerQueryEdit),
                           static_cast<QWidget *>(d.PrintRepButton)})
            QCOMPARE(w->property("helpTopic").toInt(), 1050);
        QCOMPARE(d.Label2->text(), QStringLiteral("Период с:"));
        QCOMPARE(d.CheckBoxNumEnable->text(), QStringLiteral("c"));
        // The code-point check matters because a Cyrillic "с" looks identical in the source.
        QCOMPARE(d.CheckBoxNumEnable->text().at(0).unicode(), ushort('c'));  // Latin
        QVERIFY(!d.CheckBoxNumEnable->isChecked());
        for (QSpinBox *spin : {d.EditBeginNum, d.EditEndNum}) {
            QCOMPARE(spin->value(), 0);
            QVERIFY(!spin->isEnabled());
            // The boxes accept any int, so the number filter has no range of its own.
            QCOMPARE(spin->minimum(), INT_MIN);
            QCOMPARE(spin->maximum(), INT_MAX);
        }
        QVERIFY(d.PayerAllRB->isChecked() && d.GetterAllRB->isChecked());
        QCOMPARE(d.OnlyOnePayerRB->text(), QStringLiteral("Только по"));
        for (QLineEdit *e : {d.PayerQueryEdit, d.GetterQueryEdit}) {
            QCOMPARE(e->text(), QStringLiteral("Все"));
            QVERIFY(!e->isEnabled());
        }
        QVERIFY(!d.PayerSelectBtn->isEnabled() && !d.GetterSelectBtn->isEnabled());
        QCOMPARE(d.PayerSelectBtn->text(), QStringLiteral("Выбрать"));
        QVERIFY(d.ReportSeeButton->isDefault());
        QCOMPARE(d.ReportSeeButton->text(), QStringLiteral("Предпросмотр"));
        QCOMPARE(d.PrintRepButton->text(), QStringLiteral("Печать"));
        QCOMPARE(d.CancelButton->text(), QStringLiteral("Отмена"));
        // No period stored: a month back to today.
        QCOMPARE(d.StartDateEdit->date(), QDate(2024, 2, 29));
        QCOMPARE(d.EndDateEdit->date(), kToday);

        // The groups enable their controls; the edit keeps its text.
        d.show();
        QTest::mouseClick(d.OnlyOnePayerRB, Qt::LeftButton);
        QVERIFY(d.PayerQueryEdit->isEnabled() && d.PayerSelectBtn->isEnabled());
        QVERIFY(!d.GetterQueryEdit->isEnabled());
        d.PayerQueryEdit->setText(QStringLiteral("Ромашка"));
        QTest::mouseClick(d.PayerAllRB, Qt::LeftButton);
        QVERIFY(!d.PayerQueryEdit->isEnabled() && !d.PayerSelectBtn->isEnabled());
        QCOMPARE(d.PayerQueryEdit->text(), QStringLiteral("Ромашка"));
        QTest::mouseClick(d.OnlyOneGetterRB, Qt::LeftButton);
        QVERIFY(d.GetterQueryEdit->isEnabled() && d.GetterSelectBtn->isEnabled());
        QTest::mouseClick(d.GetterAllRB, Qt::LeftButton);
        QVERIFY(!d.GetterQueryEdit->isEnabled());

        d.CheckBoxNumEnable->click();
        QVERIFY(d.EditBeginNum->isEnabled() && d.EditEndNum->isEnabled());
        d.EditBeginNum->setValue(7);
        d.EditEndNum->setValue(9);
        // With the begin box emptied, selection reads 0 for it while the end box keeps 9.
        d.EditBeginNum->findChild<QLineEdit *>()->clear();  // not a number: 0
        const ReeRep::Selection s = d.selection();
        QVERIFY(s.numbers);
        QCOMPARE(s.fromNum, 0);
        QCOMPARE(s.toNum, 9);
        // payerText keeps the name typed earlier even with "all payers" chosen; onlyOnePayer is
        // what tells the two cases apart.
        QVERIFY(!s.onlyOnePayer);
        QCOMPARE(s.payerText, QStringLiteral("Ромашка"));
        d.CheckBoxNumEnable->click();
        QVERIFY(!d.EditBeginNum->isEnabled() && !d.EditEndNum->isEnabled());
        d.CancelButton->click();
        QVERIFY(!d.isVisible());
    }

    // The period comes from the settings both registers share and goes
    // back there however the dialog closes.
    void periodIsKeptInTheSettings()
    {
        ScopedSettings settings;
        Clock::setNow(QDateTime(kToday, QTime(10, 0)));
        // The extra half day shows that a fraction of a day in the stored value is dropped when it
        // becomes a date.
        RegWriteFloat(TReeRepDialog::startSetting(), Clock::toDays(QDate(2024, 1, 15)) + 0.5);
        RegWriteFloat(TReeRepDialog::endSetting(), Clock::toDays(QDate(2024, 2, 15)));
        TReeRepForm full;
        // Both forms read the shared keys when they are created, before either one is shown.
        TReeRepSForm brief;
        QCOMPARE(full.StartDateEdit->date(), QDate(2024, 1, 15));
        QCOMPARE(full.EndDateEdit->date(), QDate(2024, 2, 15));

        auto stored = [](const QString &name) { return Clock::fromDays(RegReadFloat(name, -1)).date(); };
        full.show();
        full.StartDateEdit->setDate(QDate(2023, 5, 1));
        full.close();  // the close box
        QCOMPARE(stored(TReeRepDialog::startSetting()), QDate(2023, 5, 1));
        QCOMPARE(brief.StartDateEdit->date(), QDate(2024, 1, 15));  // loaded once, at creation

        brief.show();
        brief.EndDateEdit->setDate(QDate(2024, 3, 3));
        brief.CancelButton->click();
        // Cancel on the short register writes both keys. Its start still holds the value it
        // loaded, so the full register's 2023-05-01 is overwritten with 2024-01-15.
        QCOMPARE(stored(TReeRepDialog::startSetting()), QDate(2024, 1, 15));
        QCOMPARE(stored(TReeRepDialog::endSetting()), QDate(2024, 3, 3));

        // A blank edit is kept as blank.
        brief.show();
        // A null QDate blanks the edit; reject stores it that way, and a newly made form reads it
        // back as blank.
        brief.StartDateEdit->setDate(QDate());
        brief.reject();
        TReeRepSForm again;
        QVERIFY(again.StartDateEdit->isBlank());
        // Reset by hand, as this test has no Rig to do it.
        Clock::reset();
    }

    // Preview: the journal shows the register's selection while the preview
    // is open; afterwards its own view, which still switches. The dialog
    // stays open; the preview saves a PDF file.
    void previewFiltersTheJournalAndGivesItBack()
    {
        // allWords needs the PDF text tools, so without them the test is skipped.
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        Rig rig;
        QCOMPARE(rig.listed(), QList<double>({101, 102}));
        // Record 2 is order 102, which must be the current record again after the preview.
        rig.pays().setRecNo(2);
        TReeRepForm &d = *ReeRepForm;
        Rig::widePeriod(d);
        d.show();
        QList<double> during;
        int pages = -1;
        // The file dialog is steered to this path; offered keeps the name the dialog proposed
        // first.
        const QString saved = rig.out.filePath(QStringLiteral("saved.pdf"));
        QString offered;
        rig.inFileDialog = [&](QFileDialog &f) {
            offered = f.selectedFiles().value(0);
            f.selectFile(saved);
            return int(QDialog::Accepted);
        };
        QString help;
        // Runs while the preview is open. It records the listing and the help target, renders the
        // pages, and triggers the save-as-PDF action, which opens the file dialog set up above.
        rig.inPreview = [&](QPrintPreviewDialog &p) {
            during = rig.listed();
            help = Help::targetFor(&p); // F1 in the preview: the registers' page
            auto *widget = p.findChild<QPrintPreviewWidget *>();
            // updatePreview renders the pages so that pageCount returns the real count.
            widget->updatePreview();
            pages = widget->pageCount();
            for (QAction *a : p.findChildren<QAction *>())
                if (a->text() == ReportPreview::savePdfText())
                    a->trigger();
            return int(QDialog::Rejected);
        };
        d.ReportSeeButton->click();
        // During the preview all four orders are listed, because the wide period takes in 2023 and
        // 2024.
        QCOMPARE(during, QList<double>({101, 102, 103, 104}));
        QCOMPARE(pages, 1);
        QCOMPARE(help, QStringLiteral("registers.html#preview"));
        QVERIFY2(offered.endsWith(QStringLiteral("Реестр платежных поручений 01.01.2023-31.12.2024.pdf")), qPrintable(offered));
        const QString words = allWords(saved);
        // 300,00 and 400,00 belong to orders outside the journal's own view, so finding them shows
        // the register printed its own selection; 1000,50 is the total of all four.
        for (const char *amount : {"100,00", "200,50", "300,00", "400,00", "1000,50"})
            QVERIFY2(words.contains(QLatin1String(amount)), amount);
        QVERIFY(d.isVisible());
        QCOMPARE(rig.listed(), QList<double>({101, 102}));
        QCOMPARE(rig.pays().fieldByName(QStringLiteral("Num"))->asFloat(), 102.0);  // the order shown before
        rig.form->setView(0);
        QCOMPARE(rig.listed().size(), 4);
        rig.form->setView(1);
        // Switching views after the preview still changes the listing, first to four orders, then
        // to three.
        QCOMPARE(rig.listed(), QList<double>({101, 102, 104}));
        d.reject();
    }

    // Print: one job of the chosen orders, the title with what the edits
    // hold, the journal's view back, the dialog closed.
    void printWritesTheSelectionAndCloses()
    {
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        Rig rig;
        TReeRepSForm &d = *ReeRepSForm;
        Rig::widePeriod(d);
        d.show();
        QTest::mouseClick(d.OnlyOnePayerRB, Qt::LeftButton);
        d.PayerQueryEdit->setText(QStringLiteral("Ромашка"));
        d.CheckBoxNumEnable->click();
        // Payer Ромашка with numbers 101 to 103 leaves orders 101 (100,00) and 103 (300,00), for a
        // total of 400,00.
        d.EditBeginNum->setValue(101);
        d.EditEndNum->setValue(103);
        d.PrintRepButton->click();
        QCOMPARE(rig.jobs.size(), 1);
        // Printing closes the dialog, unlike the preview.
        QVERIFY(!d.isVisible());
        const QString words = allWords(rig.jobs.first());
        QVERIFY(words.contains(QStringLiteral("Плательщики: Ромашка")));
        QVERIFY(words.contains(QStringLiteral("Оплата №101")));
        QVERIFY(words.contains(QStringLiteral("Оплата №103")));
        QVERIFY(!words.contains(QStringLiteral("Оплата №102")));  // another payer
        QVERIFY(!words.contains(QStringLiteral("Оплата №104")));  // outside the numbers
        QVERIFY(words.contains(QStringLiteral("Итого: 400,00")));
        // After the print the journal is back on its own view.
        QCOMPARE(rig.listed(), QList<double>({101, 102}));

        // Back to "Все": every payer listed, the chosen name still in the title.
        d.show();
        QTest::mouseClick(d.PayerAllRB, Qt::LeftButton);
        // Choosing all payers and unticking the numbers takes in all four orders, total 1000,50,
        // while the payer edit still reads Ромашка.
        d.CheckBoxNumEnable->click();
        d.PrintRepButton->click();
        const QString all = allWords(rig.jobs.last());
        QVERIFY(all.contains(QStringLiteral("Плательщики: Ромашка")));
        QVERIFY(all.contains(QStringLiteral("Итого: 1000,50")));
    }

    // A printer that refuses and an error in the preview both leave the
    // journal in its own view.
    void failuresGiveTheViewBack()
    {
        Rig rig;
        // Collects the prompts shown so their count and text can be checked.
        PromptScript prompts;
        TReeRepForm &d = *ReeRepForm;
        Rig::widePeriod(d);
        d.show();
        // Qt warns when the painter cannot open the target file; the test declares that warning as
        // expected.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        // Replaces the Rig's beforeJob for this dialog only, sending the job into a folder that
        // does not exist so the print fails.
        d.beforeJob = [&](QPrinter &p) { p.setOutputFileName(rig.out.filePath(QStringLiteral("no/such/folder/x.pdf"))); };
        d.PrintRepButton->click();
        QCOMPARE(prompts.shown().size(), 1);
        QVERIFY(prompts.shown().first().text.contains(QStringLiteral("no/such/folder/x.pdf")));
        // Even after a failed print the journal shows its own view again.
        QCOMPARE(rig.listed(), QList<double>({101, 102}));

        d.show();
        qsizetype during = 0;
        rig.inPreview = [&](QPrintPreviewDialog &) -> int {
            during = rig.listed().size();
            // Thrown from inside the preview, after the selection has been applied; the dialog
            // must show the error and still restore the view.
            throw KvError(QStringLiteral("Таблица занята другим пользователем."));
        };
        d.ReportSeeButton->click();
        // The throw happened while all four orders were listed.
        QCOMPARE(during, 4);
        QCOMPARE(prompts.shown().size(), 2);
        QCOMPARE(prompts.shown().last().text, QStringLiteral("Таблица занята другим пользователем."));
        QCOMPARE(rig.listed(), QList<double>({101, 102}));
        QVERIFY(d.isVisible());
        d.reject();
    }

    // "Выбрать" shows the directory; on OK its current entry is taken.
    void selectButtonsTakeTheDirectorysEntry()
    {
        Rig rig;
        TReeRepForm &d = *ReeRepForm;
        d.show();
        QTest::mouseClick(d.OnlyOnePayerRB, Qt::LeftButton);
        QTest::mouseClick(d.OnlyOneGetterRB, Qt::LeftButton);
        // The hook reads ok at each call, so one hook serves both the accepted pick and the
        // refused one.
        bool ok = true;
        int shown = 0;
        TReeRepDialog::selectPayerHook = [&] {
            ++shown;
            // Moves the directory to УФК as a user's pick would; on OK the button takes the
            // directory's current entry.
            rig.data->PayerTable.findKey({QStringLiteral("УФК")});
            return ok;
        };
        d.PayerSelectBtn->click();
        QCOMPARE(d.PayerQueryEdit->text(), QStringLiteral("УФК"));
        ok = false;
        d.GetterSelectBtn->click();
        // A refused pick leaves the edit at "Все".
        QCOMPARE(d.GetterQueryEdit->text(), QStringLiteral("Все"));
        ok = true;
        // With the cursor on the first record and a hook that moves nothing, the getter edit takes
        // that record, Ромашка.
        rig.data->PayerTable.first();
        TReeRepDialog::selectPayerHook = [&] { ++shown; return ok; };
        d.GetterSelectBtn->click();
        QCOMPARE(d.GetterQueryEdit->text(), QStringLiteral("Ромашка"));
        // Three clicks, three calls to the hook.
        QCOMPARE(shown, 3);
        d.reject();
    }

    // The journal's start-up creates both windows; its button and menu show them.
    void journalOpensTheRegisters()
    {
        Rig rig;
        QVERIFY(ReeRepForm && ReeRepSForm);
        QCOMPARE(ReeRepForm->parent(), rig.form.get());
        // Found by object name among the journal's children.
        QMenu *print = rig.form->findChild<QMenu *>(QStringLiteral("PrintMenu"));
        QStringList items;
        for (QAction *a : print->actions())
            items << a->text();
        QCOMPARE(items, QStringList({"Реестр платежных поручений", "Реестр платежных поручений сокр.",
                                     "Педпросмотр платежного поручения", "Печать платежного поручения"}));
        QCOMPARE(print->actions().first()->property("helpTopic").toInt(), 1050);

        auto *button = rig.form->findChild<QToolButton *>(QStringLiteral("ReportButton"));
        QVERIFY(button->isEnabled());
        // The button and the first menu item each open the full register and the second item opens
        // the short one, so the recorded list is full, full, short.
        button->click();
        print->actions().at(0)->trigger();
        print->actions().at(1)->trigger();
        QCOMPARE(rig.shown, (QList<QDialog *>{ReeRepForm, ReeRepForm, ReeRepSForm}));
    }
};

QTEST_MAIN(TestRegisterWindows)
#include "tst_register.moc"
