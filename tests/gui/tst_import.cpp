/*
 * GUI tests for the three import windows opened from the journal's Service menu. They cover the
 * clipboard reader, the text-file reader and the DBF reader, each filling the payer table. Each
 * test builds a Program: a journal and its data module on a database made from the template, with
 * the three windows as its children. Modal dialogs never block. Modal::setHook answers them,
 * FileAnswer scripts the file dialogs, and PromptScript records the message boxes. Results are
 * read back through the payer table and the windows' result codes.
 */
#include "APExcelTable.h"
#include "DataUnit.h"
#include "DbMaintenance.h"
#include "DbfWriter.h"
#include "FolderCopy.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "ImportBisnes.h"
#include "ImportExcel.h"
#include "ImportPayExcel.h"
#include "PaySelect.h"
#include "RegWorksUnit.h"
#include "TemplateJournal.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Eight tab-separated column captions the excel window takes as a header. The tests put one or
// more rows under it, eight fields per row, to make clipboard text it imports.
const QString kHeaderA = QStringLiteral("Краткое\tПолное\tИНН\tКПП\tБанк\tБик\tСчет\tКоррСчет");

// The journal with the three import windows on a database made from the template.
struct Program {
    ScopedSettings settings;
    InstantWaits waits;
    // The database copied from the template lives here. It is declared before data and journal, so
    // it is destroyed after them and the files stay while the tables are open.
    QTemporaryDir dir;
    std::unique_ptr<TDataBase1> data;
    std::unique_ptr<TPaySelectForm> journal;
    // All three windows are created with the journal as parent and are never deleted here. They
    // live as long as journal.
    TImportBisnesForm *bisnes = nullptr;
    TImportPayExcelForm *payExcel = nullptr;
    TImportExcelForm *excel = nullptr;

    Program()
    {
        // The template database is put into dir before the journal and its data module are
        // created.
        useTemplateDatabase(dir);
        createJournal(journal, data);
        bisnes = new TImportBisnesForm(journal.get());
        payExcel = new TImportPayExcelForm(journal.get());
        excel = new TImportExcelForm(journal.get());
        try {
            // The tables open only after all three windows exist. A KvError here ends the whole
            // run, because no test can go on without a database.
            data->CreateDataBaseAndOpenAllTable();
        } catch (const KvError &e) {
            qFatal("%s", e.what());
        }
    }
    ~Program()
    {
        // The hook is cleared first because the lambdas the tests install capture their locals and
        // FileAnswer objects by reference, and those are gone by now.
        Modal::setHook({});
        journal.reset();
        data.reset();
    }
    DbTable &payers() { return data->PayerTable; }
    // Reads column 0 of each record by its 1-based position, in the table's own order. In
    // clipboardImport that order puts Лютик before Ромашка even though Лютик was added later.
    QStringList names()
    {
        QStringList out;
        for (int i = 1; i <= payers().recordCount(); ++i)
            out << payers().valueAt(i, 0).toString();
        return out;
    }
};

// Answers the next file dialog with a file, or cancels it; keeps what it saw.
struct FileAnswer {
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    int dialogs = 0;
    // An empty file means the dialog is cancelled. Any other value is selected in the dialog and
    // accepted.
    explicit FileAnswer(const QString &file)
    {
        // The hook keeps `this` after the object leaves its scope. So a test that ends one
        // FileAnswer's block makes a new one, which replaces the hook, before the next file dialog
        // can open.
        Modal::setHook([this, file](QDialog *d) {
            auto *dialog = qobject_cast<QFileDialog *>(d);
            // Dialogs other than file dialogs are rejected and not counted, so `dialogs` counts
            // only file dialogs.
            if (!dialog)
                return int(QDialog::Rejected);
            ++dialogs;
            filters = dialog->nameFilters();
            mode = dialog->fileMode();
            if (file.isEmpty())
                return int(QDialog::Rejected);
            dialog->selectFile(file);
            return int(QDialog::Accepted);
        });
    }
};

// The memo's text split on '\n', so it can be compared line by line with a window's
// instructions().
QStringList memoLines(QPlainTextEdit *memo) { return memo->toPlainText().split(QLatin1Char('\n')); }

} // namespace

class TestImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windows()
    {
        Program p;
        // The three windows share the caption, tool flag, width and buttons. Only bisnes is
        // shorter: 383×155 against 383×209.
        for (QDialog *w : {static_cast<QDialog *>(p.excel), static_cast<QDialog *>(p.payExcel), static_cast<QDialog *>(p.bisnes)}) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Импорт данных"));
            QVERIFY(w->windowFlags() & Qt::Tool);
            QCOMPARE(w->size(), QSize(383, w == p.bisnes ? 155 : 209));
            auto *cancel = w->findChild<QPushButton *>("CancelButton");
            QVERIFY(cancel->isDefault());
            QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
            QCOMPARE(w->findChild<QPushButton *>("ExecuteButton")->text(), QStringLiteral("Выполнить"));
        }
        // The memo shows exactly the lines instructions() returns. The two spot checks below pin
        // single lines of that text.
        QCOMPARE(memoLines(p.excel->Memo1), TImportExcelForm::instructions());
        QCOMPARE(TImportExcelForm::instructions().at(2), QStringLiteral("2.  Заполните его поля. Выделите и скопируйте в буфер обмена."));
        QCOMPARE(memoLines(p.payExcel->Memo1), TImportPayExcelForm::instructions());
        QCOMPARE(TImportPayExcelForm::instructions().at(4), QStringLiteral("с настоящей программой (На запрос ответте Включить макросы)"));
        QCOMPARE(p.bisnes->Label1->text(), QStringLiteral("Укажите полный путь к базе данных \nпакета Бизнес Пак:"));
        QCOMPARE(p.bisnes->BrowseButton->text(), QStringLiteral("Обзор"));
        QCOMPARE(p.excel->FromFileButton->text(), QStringLiteral("Из файла..."));
    }

    void escapeAndEnterCancel()
    {
        Program p;
        for (QDialog *w : {static_cast<QDialog *>(p.excel), static_cast<QDialog *>(p.bisnes)}) {
            for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
                // A result of -1 is neither Accepted nor Rejected. So Rejected afterwards proves
                // that this key press set it, not an earlier showing.
                w->setResult(-1);
                w->show();
                QVERIFY(QTest::qWaitForWindowExposed(w));
                // With Отмена focused, both Esc and Return must close the window as a cancel.
                w->findChild<QPushButton *>("CancelButton")->setFocus();
                QTest::keyClick(w, key);
                QTRY_VERIFY(!w->isVisible());
                QCOMPARE(w->result(), int(QDialog::Rejected));
            }
        }
        // No cancelled window may have added a payer.
        QCOMPARE(p.payers().recordCount(), 0);
    }

    void menuOpensTheWindows()
    {
        Program p;
        QMenu *service = p.journal->menuBar()->findChild<QMenu *>("ServiceMenu");
        QMenu *imports = service->findChild<QMenu *>("ImportMenu");
        QCOMPARE(imports->title(), QStringLiteral("Импорт плательщиков/получателей"));
        QCOMPARE(service->actions().at(1), imports->menuAction()); // right after "Настройки"
        QStringList items;
        for (QAction *a : imports->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{"Импорт из БИЗНЕС ПАК 6.00", "Импорт из pay184.xls", "Прочий импорт"}));
        QList<QDialog *> shown;
        // Each modal window is recorded and rejected, so the three menu items can be triggered in
        // a row without blocking.
        Modal::setHook([&](QDialog *d) {
            shown << d;
            return int(QDialog::Rejected);
        });
        for (QAction *a : imports->actions())
            a->trigger();
        // The menu's item order maps to the windows bisnes, payExcel, excel.
        QCOMPARE(shown, (QList<QDialog *>{p.bisnes, p.payExcel, p.excel}));
    }

    void clipboardImport()
    {
        Program p;
        PromptScript prompts;
        // One header, one filled row and one row of seven tabs only. The report says 1 record, so
        // the all-empty row is skipped.
        QGuiApplication::clipboard()->setText(kHeaderA + "\r\nРомашка\tООО Ромашка\t7701\t7702\tБанк\t044\t407\t301\r\n\t\t\t\t\t\t\t\r\n");
        p.excel->show();
        QTest::mouseClick(p.excel->ExecuteButton, Qt::LeftButton);
        QVERIFY(!p.excel->isVisible());
        QCOMPARE(p.excel->result(), int(QDialog::Accepted));
        QCOMPARE(prompts.texts(), QStringList{"Импорт успешно завершен. Добавлено 1 записей"});
        QCOMPARE(p.names(), QStringList{"Ромашка"});
        // A text the reader refuses: its message, nothing added, the window closes with OK all the same.
        QGuiApplication::clipboard()->setText("ИНН\tНаименование\n1\tЛютик");
        p.excel->show();
        QTest::mouseClick(p.excel->ExecuteButton, Qt::LeftButton);
        QCOMPARE(p.excel->result(), int(QDialog::Accepted));
        // Наименование is not one of layout A's eight captions, so the reader refuses the text
        // before adding anything and shows this as an error.
        QCOMPARE(prompts.shown().last().text, QStringLiteral("Поле Наименование не предусмотрено для загрузки"));
        QCOMPARE(prompts.shown().last().icon, Prompt::Error);
        // The same cells are layout B's.
        p.payExcel->show();
        // The same captions in layout B's order, with Наименование twice, are accepted by
        // payExcel. Лютик is added next to Ромашка.
        QGuiApplication::clipboard()->setText("ИНН\tНаименование\tР. счет\tНаименование\tБИК\tКор. счет\n1\tЛютик\t407\tБанк Лютика\t044\t301");
        QTest::mouseClick(p.payExcel->ExecuteButton, Qt::LeftButton);
        QCOMPARE(prompts.shown().last().text, QStringLiteral("Импорт успешно завершен. Добавлено 1 записей"));
        QCOMPARE(p.names(), (QStringList{"Лютик", "Ромашка"}));
    }

    void secondPressDuringValidationDoesNothing()
    {
        Program p;
        PromptScript prompts;
        QStringList rows{kHeaderA};
        for (int i = 0; i < 250; ++i)
            rows << QStringLiteral("Фирма %1").arg(i, 3, 10, QLatin1Char('0'));
        QGuiApplication::clipboard()->setText(rows.join('\n'));
        p.excel->show();
        int presses = 0;
        // While the pass lets the window run, the user presses again, and Esc.
        p.excel->APExcelTable1->ProcessMessages = [&] {
            ++presses;
            QTest::mouseClick(p.excel->ExecuteButton, Qt::LeftButton);
            QTest::mouseClick(p.excel->FromFileButton, Qt::LeftButton);
            QTest::keyClick(p.excel, Qt::Key_Escape);
            QVERIFY(p.excel->isVisible());
        };
        // An empty answer cancels any file dialog that opens and counts it. Zero dialogs later
        // shows the Из файла... press was ignored while the import ran.
        FileAnswer files{QString()};
        QTest::mouseClick(p.excel->ExecuteButton, Qt::LeftButton);
        // The reader yields twice for these 250 rows. Each time, the extra presses and Esc do
        // nothing.
        QCOMPARE(presses, 2);
        QCOMPARE(files.dialogs, 0);
        QCOMPARE(prompts.texts(), QStringList{"Импорт успешно завершен. Добавлено 250 записей"});
        // 250 records and a single message: the second Выполнить press did not start another
        // import.
        QCOMPARE(p.payers().recordCount(), 250);
        QCOMPARE(p.excel->result(), int(QDialog::Accepted));
    }

    void fromFile()
    {
        Program p;
        PromptScript prompts;
        const QString path = p.dir.filePath("Контрагенты.txt");
        // The file is written as raw bytes, not through QString, so the reader has to take the
        // text in the encoding it expects.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xCA\xF0\xE0\xF2\xEA\xEE\xE5\t\xCF\xEE\xEB\xED\xEE\xE5\t\xC8\xCD\xCD\t\xCA\xCF\xCF\t\xC1\xE0\xED\xEA\t\xC1\xE8\xEA\t"
                "\xD1\xF7\xE5\xF2\t\xCA\xEE\xF0\xF0\xD1\xF7\xE5\xF2\r\n" // the header in Windows-1251
                "\xC2\xE0\xF1\xE8\xEB\xB8\xEA\t\t1\t2\t\t\t\t\r\n");
        f.close();
        {
            FileAnswer cancelled{QString()};
            p.excel->show();
            QTest::mouseClick(p.excel->FromFileButton, Qt::LeftButton);
            QVERIFY(p.excel->isVisible()); // nothing chosen, nothing done
            // The dialog asks for an existing file, and its first filter offers *.txt files.
            QCOMPARE(cancelled.mode, QFileDialog::ExistingFile);
            QVERIFY(cancelled.filters.first().contains("*.txt"));
        }
        FileAnswer chosen(path);
        QTest::mouseClick(p.excel->FromFileButton, Qt::LeftButton);
        // Choosing the file runs the import at once, without Выполнить, and reports as the
        // clipboard path does.
        QCOMPARE(prompts.texts(), QStringList{"Импорт успешно завершен. Добавлено 1 записей"});
        QCOMPARE(p.names(), QStringList{"Василёк"});
        QCOMPARE(p.excel->APExcelTable1->LoadType(), ltClipBoard); // "Выполнить" reads the clipboard again
    }

    void bisnes()
    {
        Program p;
        PromptScript prompts;
        // A DBF file with eight character columns, each with its width. addRecord fills the
        // columns in this order.
        DbfWriter w({{"SHRTNAME", 40}, {"FULLNAME", 100}, {"INN", 12}, {"BIK", 9}, {"BANK", 60}, {"CORDEP", 20}, {"RASDEP", 20},
                     {"KPP", 9}},
                    0x26);
        w.addRecord({"Ромашка", "ООО Ромашка", "7701", "044", "Банк", "301", "407", "770"});
        // A record with an empty short name (only the first two fields given) is not imported.
        // Hence the report of 1 record below.
        w.addRecord({"", "Без имени"});
        const QString path = p.dir.filePath("FIRM.DBF");
        QVERIFY(w.write(path));

        // Выполнить starts disabled. Only a path taken from the browse dialog enables it.
        QVERIFY(!p.bisnes->ExecuteButton->isEnabled());
        p.bisnes->show();
        QTest::keyClicks(p.bisnes->DataPathEdit, path); // typing does not enable it
        QVERIFY(!p.bisnes->ExecuteButton->isEnabled());
        {
            FileAnswer cancelled{QString()};
            QTest::mouseClick(p.bisnes->BrowseButton, Qt::LeftButton);
            // The dialog offers the single filter for the payer table file and asks for an
            // existing file. Cancelling it leaves the button disabled.
            QCOMPARE(cancelled.filters, QStringList{"Таблица плательщиков/получателей (firm.dbf)"});
            QCOMPARE(cancelled.mode, QFileDialog::ExistingFile);
            QVERIFY(!p.bisnes->ExecuteButton->isEnabled());
        }
        p.bisnes->DataPathEdit->clear();
        FileAnswer chosen(path);
        QTest::mouseClick(p.bisnes->BrowseButton, Qt::LeftButton);
        // The edit may show the path with native separators, so it is turned back to '/' form
        // before being compared with the path written.
        QCOMPARE(QDir::fromNativeSeparators(p.bisnes->DataPathEdit->text()), path);
        QVERIFY(p.bisnes->ExecuteButton->isEnabled());
        QTest::mouseClick(p.bisnes->ExecuteButton, Qt::LeftButton);
        QCOMPARE(p.bisnes->result(), int(QDialog::Accepted));
        QCOMPARE(prompts.texts(), QStringList{"Импорт успешно завершен. Добавлено 1 записей"});
        QCOMPARE(p.names(), QStringList{"Ромашка"});
        // The path and the enabled button stay for the next showing; a wrong path is said so.
        p.bisnes->DataPathEdit->setText(p.dir.filePath("нет/firm.dbf"));
        p.bisnes->show();
        QTest::mouseClick(p.bisnes->ExecuteButton, Qt::LeftButton);
        QCOMPARE(prompts.shown().last().caption, QStringLiteral("Ошибка"));
        QCOMPARE(prompts.shown().last().text, QStringLiteral("Указан неверный путь к базе данных."));
        // The wrong path is reported under the caption Ошибка. The window still closes, and the
        // button stays enabled for the next try.
        QVERIFY(p.bisnes->ExecuteButton->isEnabled());
        QVERIFY(!p.bisnes->isVisible());
    }
};

QTEST_MAIN(TestImport)
#include "tst_import.moc"
