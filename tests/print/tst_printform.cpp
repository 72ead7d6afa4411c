/*
 * Tests the print dialog TPrintForm together with the report form TPayReportForm. PrintRig builds
 * a temporary database with three orders and sends each print job to its own PDF through
 * report.beforeJob. It answers every modal window through a Modal hook that dispatches by dialog
 * type to replaceable lambdas. Each test scripts the dialog, opens it through PrintRig::open, and
 * then checks the job files, the number printed in each, the print count stored for the order and
 * the journal cursor.
 */
#include "DataUnit.h"
#include "DbSession.h"
#include "GuiSeams.h"
#include "PayRep.h"
#include "PrintFixture.h"
#include "PrintForm.h"
#include "TestSupport.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// The journal with three orders, the print form printing to PDF files (one
// file per job) and the print dialog, all on a temporary database.
struct PrintRig {
    TempDatabase db;
    QTemporaryDir out;
    TDataBase1 data;
    TPayReportForm report;
    TPrintForm dialog;
    // Paths of the PDFs in job order. Its size numbers the next file.
    QStringList jobs;
    // The spin edit's value when the print dialog was last shown, or -1 until then.
    int shownCopies = -1;
    // What the stand-in user does in each kind of window.
    std::function<int(TPrintForm &)> inDialog = [](TPrintForm &d) { return d.result(); };
    // Unless a test replaces them, the printer set-up, preview and file dialogs are all refused.
    std::function<int(QPrintDialog &)> inPrinterSetup = [](QPrintDialog &) { return int(QDialog::Rejected); };
    std::function<int(QPrintPreviewDialog &)> inPreview = [](QPrintPreviewDialog &) { return int(QDialog::Rejected); };
    std::function<int(QFileDialog &)> inFileDialog = [](QFileDialog &) { return int(QDialog::Rejected); };

    PrintRig()
    {
        // The short busy timeout serves refusedPostPrintsNothing, where another cursor holds a
        // transaction open during the post.
        DbSession::instance().setBusyTimeout(200);
        db.open(data.PaysTable, QStringLiteral("PaysDB"), QStringLiteral("Num"));
        db.open(data.PayerTable, QStringLiteral("PayerDB"), QStringLiteral("PSName"));
        addCounterparties(data.PayerTable);
        addOrder(data.PaysTable, 101, 1500);
        addOrder(data.PaysTable, 102, 2500.5);
        addOrder(data.PaysTable, 103, 3500);
        // In Num order, record 2 is order 102, which the print tests expect to find on every page.
        data.PaysTable.setRecNo(2);
        report.setTables(&data.PaysTable, &data.PayerTable);
        dialog.setTargets(&data.PaysTable, &report);
        report.printer().setOutputFormat(QPrinter::PdfFormat);
        // Each job gets the next numbered file before it starts, so copies sent as separate jobs
        // leave separate PDFs.
        report.beforeJob = [this](QPrinter &p) {
            jobs << out.filePath(QStringLiteral("job%1.pdf").arg(jobs.size() + 1));
            p.setOutputFileName(jobs.last());
        };
        // Records the spin edit's value before the test acts, so the count the dialog opened with
        // can be checked. Any dialog type not listed is refused.
        Modal::setHook([this](QDialog *d) {
            if (auto *f = qobject_cast<TPrintForm *>(d)) {
                shownCopies = f->CopySpinEdit->value();
                return inDialog(*f);
            }
            if (auto *p = qobject_cast<QPrintDialog *>(d))
                return inPrinterSetup(*p);
            if (auto *p = qobject_cast<QPrintPreviewDialog *>(d))
                return inPreview(*p);
            if (auto *f = qobject_cast<QFileDialog *>(d))
                return inFileDialog(*f);
            return int(QDialog::Rejected);
        });
    }
    // The hook captures this rig, so it is cleared before the rig is destroyed.
    ~PrintRig() { Modal::setHook({}); }

    // The order as stored, read through a cursor of its own.
    QVariant stored(double num, const char *name)
    {
        // A separate cursor reads the stored record without moving the rig's journal, which keeps
        // the cursor checks meaningful.
        DbTable other;
        db.open(other, QStringLiteral("PaysDB"), QStringLiteral("Num"));
        // Gives a null QVariant when no order has that number.
        return other.findKey({num}) ? other.fieldByName(QLatin1String(name))->value() : QVariant();
    }
    // Opens the dialog and lets the stand-in user act in it.
    int open(std::function<int(TPrintForm &)> act)
    {
        inDialog = std::move(act);
        // reject() first resets the result, so an action that never closes the dialog reads
        // Rejected rather than the previous run's result.
        dialog.reject();
        return dialog.ShowModal();
    }
    // The order number each job printed, read from its PDF.
    QStringList printedNumbers() const
    {
        QStringList numbers;
        // The NumText box grows by 0.3 on each side so that glyphs slightly past its edge still
        // count. The words inside are joined into one number.
        const QRectF box = PayForm::element(u"NumText")->sheetRect().adjusted(-0.3, -0.3, 0.3, 0.3);
        for (const QString &job : jobs) {
            // A job without exactly one page records its page count instead, so the comparison
            // shows what went wrong.
            if (pdfPageCount(job) != 1) {
                numbers << QStringLiteral("pages: %1").arg(pdfPageCount(job));
                continue;
            }
            QString n;
            for (const PdfWord &w : pdfWords(job))
                if (box.contains(w.rect))
                    n += w.text;
            numbers << n;
        }
        return numbers;
    }
};

class TestPrintForm : public QObject {
    Q_OBJECT
private:
    ScopedSettings m_settings;

private Q_SLOTS:
    void printsOneJobPerCopyAndRecordsItFirst()
    {
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        PrintRig rig;
        QVariant countWhenPrinting;
        auto beforeJob = rig.report.beforeJob;
        // Wraps the rig's hook to read the stored count just before the first job. This shows the
        // count is saved before anything prints.
        rig.report.beforeJob = [&](QPrinter &p) {
            if (rig.jobs.isEmpty())
                countWhenPrinting = rig.stored(102, "PrintCount");
            beforeJob(p);
        };
        // Starting from 0, the run must set PrintRecNo to the journal's current record, 2.
        PrintRecNo = 0;

        const int result = rig.open([](TPrintForm &d) {
            d.CopySpinEdit->setValue(3);
            d.PrintButton->click();
            return d.result();
        });
        QCOMPARE(rig.shownCopies, 1);  // never printed
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(countWhenPrinting, QVariant(3.0));
        QCOMPARE(rig.printedNumbers(), QStringList({"102", "102", "102"}));
        QCOMPARE(rig.stored(102, "PrintCount"), QVariant(3.0));
        QCOMPARE(rig.stored(102, "Print"), QVariant(true));
        QVERIFY(rig.stored(101, "PrintCount").isNull());
        QCOMPARE(PrintRecNo, 2);
        QCOMPARE(rig.data.PaysTable.recNo(), 2);
        // The report's copy count is back to 1, since the three copies went out as separate jobs.
        QCOMPARE(rig.report.copies(), 1);

        // The next opening starts from the recorded count.
        rig.open([](TPrintForm &d) { return d.result(); });
        QCOMPARE(rig.shownCopies, 3);
    }

    void printerSetupCopiesBecomeSeparateJobs()
    {
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        PrintRig rig;
        int copiesOffered = -1;
        QPair<int, int> pagesOffered;
        // The set-up dialog is offered one copy and the range 1 to 1, and it answers with 2
        // copies.
        rig.inPrinterSetup = [&](QPrintDialog &p) {
            copiesOffered = p.printer()->copyCount();
            pagesOffered = {p.minPage(), p.maxPage()}; // a range can name only the one page
            p.printer()->setCopyCount(2);
            return int(QDialog::Accepted);
        };
        int spinAfterSetup = -1, printerCopies = -1;
        rig.open([&](TPrintForm &d) {
            d.PrinterSettingButton->click();
            spinAfterSetup = d.CopySpinEdit->value();
            // The chosen copies move to the spin edit while the printer stays at 1, so each copy
            // is its own job.
            printerCopies = rig.report.copies();
            d.PrintButton->click();
            return d.result();
        });
        QCOMPARE(copiesOffered, 1);
        QCOMPARE(pagesOffered, qMakePair(1, 1));
        QCOMPARE(spinAfterSetup, 2);
        QCOMPARE(printerCopies, 1);
        QCOMPARE(rig.printedNumbers(), QStringList({"102", "102"}));
        QCOMPARE(rig.stored(102, "PrintCount"), QVariant(2.0));

        // The range chosen is honoured: the page when it names it; nothing,
        // and a word why, when it does not (as another dialog could leave it).
        PromptScript prompts;
        // Sets a page range on the printer, deletes the earlier job files and list, and prints one
        // copy.
        const auto printWithRange = [&](int from, int to) {
            rig.report.printer().setPrintRange(QPrinter::PageRange);
            rig.report.printer().setFromTo(from, to);
            for (const QString &job : std::as_const(rig.jobs))
                QFile::remove(job);
            rig.jobs.clear();
            rig.open([](TPrintForm &d) {
                d.CopySpinEdit->setValue(1);
                d.PrintButton->click();
                return d.result();
            });
        };
        printWithRange(1, 1);
        QCOMPARE(rig.printedNumbers(), QStringList({"102"}));
        QVERIFY(prompts.shown().isEmpty());
        // A range of page 2 on a one-page form writes no file and shows one prompt naming the
        // pages chosen.
        printWithRange(2, 2);
        QVERIFY(!QFile::exists(rig.jobs.value(0))); // no job at all
        QCOMPARE(prompts.shown().size(), 1);
        QVERIFY(prompts.texts().constFirst().contains(QStringLiteral("выбраны страницы 2")));
        // Restores all pages so later openings are not limited by the range.
        rig.report.printer().setPrintRange(QPrinter::AllPages);

        // Cancelling the set-up puts 1 into the spin edit.
        rig.inPrinterSetup = [](QPrintDialog &) { return int(QDialog::Rejected); };
        rig.open([](TPrintForm &d) {
            d.CopySpinEdit->setValue(5);
            d.PrinterSettingButton->click();
            return d.result();
        });
        QCOMPARE(rig.dialog.CopySpinEdit->value(), 1);
    }

    void emptySpinEditPrintsOneCopy()
    {
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        PrintRig rig;
        rig.open([](TPrintForm &d) {
            d.CopySpinEdit->setValue(4);
            // The spin box's editor is cleared directly after 4 was set. The print must go out as
            // one copy stored as 1, and the box shows 1 again.
            d.CopySpinEdit->findChild<QLineEdit *>()->clear();
            d.PrintButton->click();
            return d.result();
        });
        QCOMPARE(rig.printedNumbers(), QStringList({"102"}));
        QCOMPARE(rig.stored(102, "PrintCount"), QVariant(1.0));
        QCOMPARE(rig.dialog.CopySpinEdit->text(), QStringLiteral("1"));
    }

    // As the user does it: the box emptied or given 0 with the keys, then
    // Enter or a click on "Печать": one copy, recorded as 1.
    void copiesTypedByTheUser_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<int>("copies");
        QTest::newRow("emptied, Enter") << "" << false << 1;
        QTest::newRow("emptied, the mouse") << "" << true << 1;
        QTest::newRow("0, Enter") << "0" << false << 1;
        QTest::newRow("0, the mouse") << "0" << true << 1;
        QTest::newRow("2, Enter") << "2" << false << 2;
    }
    void copiesTypedByTheUser()
    {
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        QFETCH(QString, typed);
        QFETCH(bool, mouse);
        QFETCH(int, copies);
        PrintRig rig;
        bool active = false;
        rig.open([&](TPrintForm &d) {
            d.CopySpinEdit->setValue(4); // the count of the last print
            d.show();
            d.activateWindow();
            // Key events need the window active and focused, so the test checks this rather than
            // typing into nothing.
            active = QTest::qWaitForWindowActive(&d);
            // The focused widget is expected to be the copies editor, so Ctrl+A and Backspace
            // clear whatever it holds before the typed text goes in.
            QWidget *box = QApplication::focusWidget();
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, typed);
            if (mouse)
                QTest::mouseClick(d.PrintButton, Qt::LeftButton);
            else
                QTest::keyClick(box, Qt::Key_Return);
            return d.result();
        });
        QVERIFY(active);
        // QStringList(copies, "102") builds the expected list of copies identical entries.
        QCOMPARE(rig.printedNumbers(), QStringList(copies, QStringLiteral("102")));
        QCOMPARE(rig.stored(102, "PrintCount"), QVariant(double(copies)));
        QCOMPARE(rig.dialog.CopySpinEdit->value(), copies);
    }

    // Cancelling after a new count writes nothing: no job, no stored count or flag, and the
    // journal is not left in edit state.
    void cancelChangesNothing()
    {
        PrintRig rig;
        const int result = rig.open([](TPrintForm &d) {
            d.CopySpinEdit->setValue(5);
            d.CancelButton->click();
            return d.result();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(rig.jobs.isEmpty());
        QVERIFY(rig.stored(102, "PrintCount").isNull());
        QVERIFY(rig.stored(102, "Print").isNull());
        QCOMPARE(rig.data.PaysTable.state(), DbTable::Browse);
    }

    // A refused post leaves the order as it was, shows the engine's message
    // and prints nothing; the dialog stays open.
    void refusedPostPrintsNothing()
    {
        PrintRig rig;
        PromptScript prompts;
        DbTable other;
        rig.db.open(other, QStringLiteral("PaysDB"), QStringLiteral("Num"));
        // The second cursor's open transaction makes the dialog's post fail. It is rolled back
        // only after the dialog returns.
        other.startTransaction();
        const int result = rig.open([](TPrintForm &d) {
            d.CopySpinEdit->setValue(2);
            d.PrintButton->click();
            return d.result();
        });
        other.rollback();
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(prompts.shown().first().icon, Prompt::Error);
        QVERIFY(rig.jobs.isEmpty());
        QCOMPARE(rig.data.PaysTable.state(), DbTable::Browse);
        QVERIFY(rig.stored(102, "PrintCount").isNull());
    }

    // A printer that cannot start a job is reported once and ends the run.
    void failedJobIsReportedAndEndsTheRun()
    {
        PrintRig rig;
        PromptScript prompts;
        // The warning QPainter gives when a job cannot begin is declared here, so it does not fail
        // the test. The test also fails if the warning is never emitted.
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        rig.report.beforeJob = [&](QPrinter &p) {
            // Every job points into a folder that does not exist. Only one recorded path shows
            // that the other two copies are never tried.
            rig.jobs << rig.out.filePath(QStringLiteral("missing/folder/job.pdf"));
            p.setOutputFileName(rig.jobs.last());
        };
        rig.open([](TPrintForm &d) {
            d.CopySpinEdit->setValue(3);
            d.PrintButton->click();
            return d.result();
        });
        QCOMPARE(rig.jobs.size(), 1);
        QCOMPARE(prompts.shown().size(), 1);
        QVERIFY(prompts.shown().first().text.contains(QStringLiteral("missing/folder/job.pdf")));
        // The cursor is back on the order the run started from.
        QCOMPARE(rig.data.PaysTable.recNo(), 2);
    }

    // Editing an empty journal would append a blank order.
    void emptyJournalRecordsAndPrintsNothing()
    {
        PrintRig rig;
        rig.data.PaysTable.emptyTable();
        const int result = rig.open([](TPrintForm &d) {
            d.PrintButton->click();
            return d.result();
        });
        QCOMPARE(rig.shownCopies, 1);
        // With no orders the dialog returns Rejected and adds no record.
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(rig.data.PaysTable.recordCount(), 0);
        QVERIFY(rig.jobs.isEmpty());
    }

    // The preview shows the one page of the order at PrintRecNo and saves it
    // as a PDF; it records nothing in the order.
    void previewShowsTheOrderAndSavesPdf()
    {
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        PrintRig rig;
        const QString path = rig.out.filePath(QStringLiteral("saved.pdf"));
        int pages = -1;
        QString suggested;
        rig.inFileDialog = [&](QFileDialog &f) {
            // The file dialog's suggested name is kept for checking, then replaced with a path in
            // the rig's folder.
            suggested = f.selectedFiles().value(0);
            f.selectFile(path);
            return int(QDialog::Accepted);
        };
        rig.inPreview = [&](QPrintPreviewDialog &p) {
            auto *widget = p.findChild<QPrintPreviewWidget *>();
            // updatePreview lays the pages out before pageCount is read.
            widget->updatePreview();
            pages = widget->pageCount();
            const auto actions = p.findChildren<QAction *>();
            // The save action is found by the text TPayReportForm reports for it.
            for (QAction *a : actions)
                if (a->text() == TPayReportForm::savePdfText())
                    a->trigger();
            return int(QDialog::Rejected);
        };
        // PrintRecNo is 3 while the cursor sits on the first record. The preview must follow
        // PrintRecNo and leave the cursor on record 3.
        PrintRecNo = 3;
        rig.data.PaysTable.first();
        rig.report.Preview();
        QCOMPARE(pages, 1);
        QVERIFY2(suggested.endsWith(QStringLiteral("Платежное поручение 103.pdf")), qPrintable(suggested));
        // The saved file goes into jobs so that printedNumbers reads its number.
        rig.jobs = {path};
        QCOMPARE(rig.printedNumbers(), QStringList({"103"}));
        QCOMPARE(rig.data.PaysTable.recNo(), 3);
        QVERIFY(rig.stored(103, "PrintCount").isNull());
    }
};

QTEST_MAIN(TestPrintForm)
#include "tst_printform.moc"
