// The exchange with the internet bank from the journal: the menu items, the
// export dialog, choosing orders with Ctrl and Shift, the statement import
// and the debited mark in the list.
#include "BankExport.h"
#include "BankStatement.h"
#include "BankExchange.h"
#include "Clock.h"
#include "DataUnit.h"
#include "DbListView.h"
#include "DbMaintenance.h"
#include "FolderCopy.h"
#include "GuiSeams.h"
#include "GuiTestSupport.h"
#include "HelpForm.h"
#include "Cp1251.h"
#include "KvError.h"
#include "PaySelect.h"
#include "RegWorksUnit.h"
#include "TableDefs.h"
#include "TemplateJournal.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A fixed today: init sets the clock to it, so the export dialog's default period and the
// statements' dates can be checked exactly.
const QDate kToday(2024, 3, 15);
// Ромашка's account; writeStatement uses it as both the statement's account and every document's
// payer account.
const QString kAccount = QStringLiteral("40702810938000012345");

// The journal and the two exchange windows on a database made from the template.
struct Program {
    ScopedSettings settings;
    InstantWaits waits;
    QTemporaryDir dir;
    std::unique_ptr<TDataBase1> data;
    std::unique_ptr<TPaySelectForm> journal;
    TBankExportForm *exportForm = nullptr;
    TBankStatementForm *statementForm = nullptr;

    // The view mode is written before the journal is created so that the journal starts in it;
    // exportOfAPeriod uses 2, the last month only.
    explicit Program(int viewMode = 0)
    {
        useTemplateDatabase(dir);
        RegWriteInteger(QStringLiteral("PayTableViewMode"), viewMode);
        createJournal(journal, data);
        // Both windows are children of the journal, so they are destroyed with it.
        exportForm = new TBankExportForm(journal.get());
        statementForm = new TBankStatementForm(journal.get());
        // Shown first, so that the start-up timer armed by the showing is
        // stopped by its own step: the list shown, the database open.
        journal->show();
        journal->DataBaseOpenTimerTimer();
        if (!data->PaysTable.active())
            qFatal("the database did not open");
        // The payers are added only after the tables have been opened by the start-up step above.
        addPayer(QStringLiteral("Ромашка"), kAccount);
        addPayer(QStringLiteral("Поставщик"), QStringLiteral("40702810100000000001"));
    }
    ~Program()
    {
        // Clears the hook first, since a test's hook captures that test's locals; the journal goes
        // before the data module it is bound to.
        Modal::setHook({});
        journal.reset();
        data.reset();
    }
    // With the trailing slash, as useTemplateDatabase stores the database path.
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    DbTable &pays() { return data->PaysTable; }
    DbListView *list() { return journal->PaySelectDBGrid1; }

    void addPayer(const QString &name, const QString &account)
    {
        DbTable &t = data->PayerTable;
        t.append();
        t.fieldByName(QStringLiteral("PSName"))->setAsString(name);
        t.fieldByName(QStringLiteral("INN"))->setAsString(QStringLiteral("7701234567"));
        t.fieldByName(QStringLiteral("BIK"))->setAsString(QStringLiteral("044525225"));
        t.fieldByName(QStringLiteral("RBill"))->setAsString(account);
        t.fieldByName(QStringLiteral("Bank"))->setAsString(QStringLiteral("ПАО Сбербанк г. Москва"));
        t.post();
    }
    // The amount is 100 times the number, the same rule writeStatement uses, so a statement built
    // for a number matches that order; each row gets a new GridKey.
    void addOrder(double num, const QDate &date, const QString &payer = QStringLiteral("Ромашка"), bool printed = false)
    {
        DbTable &t = pays();
        t.append();
        t.fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        t.fieldByName(QStringLiteral("Date"))->setAsDate(date);
        t.fieldByName(QStringLiteral("Sum"))->setAsFloat(100 * num);
        t.fieldByName(QStringLiteral("Payer"))->setAsString(payer);
        t.fieldByName(QStringLiteral("Getter"))->setAsString(QStringLiteral("Поставщик"));
        t.fieldByName(QStringLiteral("Print"))->setAsBoolean(printed);
        t.fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        t.fieldByName(QStringLiteral("Dest"))->setAsString(QStringLiteral("Оплата по счету № %1").arg(num));
        t.post();
    }
    // The numbers of the documents in an exchange file.
    static QStringList numbersIn(const QString &path)
    {
        QFile f(path);
        BankExchangeReader r;
        if (!f.open(QIODevice::ReadOnly) || !r.read(&f))
            return {QStringLiteral("<%1>").arg(r.errorString())};
        QStringList out;
        for (const ExchangeSection &d : r.documents())
            out << d.value(QStringLiteral("Номер"));
        return out;
    }
};

// The centre of column 2 of a row, a plain cell where a click chooses the row.
QPoint rowCentre(DbListView *v, int row) { return v->visualRect(v->tableModel()->index(row, 2)).center(); }

} // namespace

class TestBankExchangeWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Clock::setNow(QDateTime(kToday, QTime(10, 0))); }
    void cleanup() { Clock::reset(); }

    void menuItems()
    {
        Program p;
        QMenu *service = p.journal->menuBar()->findChild<QMenu *>(QStringLiteral("ServiceMenu"));
        QStringList items;
        for (QAction *a : service->actions())
            items << (a->isSeparator() ? QStringLiteral("|") : a->text());
        // A group of their own after the bank directory update.
        const int update = int(items.indexOf(QStringLiteral("Обновить справочник банков")));
        QVERIFY(update >= 0);
        QCOMPARE(items.mid(update + 1, 4), (QStringList{QStringLiteral("|"), QStringLiteral("Выгрузить в банк..."),
                                                        QStringLiteral("Загрузить выписку из банка..."), QStringLiteral("|")}));
        QMenu *popup = p.journal->findChild<QMenu *>(QStringLiteral("PopupMenu"));
        QCOMPARE(popup->actions().last()->text(), QStringLiteral("Выгрузить в банк..."));
        // Extended selection is what lets Ctrl and Shift clicks choose several orders.
        QCOMPARE(p.list()->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(p.exportForm->windowTitle(), QStringLiteral("Выгрузка платежных поручений в банк"));
        QCOMPARE(p.exportForm->ExportButton->text(), QStringLiteral("Выгрузить"));
        QCOMPARE(p.exportForm->CancelButton->text(), QStringLiteral("Отмена"));
        QVERIFY(p.exportForm->ExportButton->isDefault());
    }

    // The menu's export: the period and payer of the dialog, not the journal's view.
    void exportOfAPeriod()
    {
        // Order 3, three months old, is out of the shown month, so the list holds only orders 4
        // and 5; the export must still find it by the dialog's period.
        Program p(2); // the journal shows the last month only
        p.addOrder(3, kToday.addMonths(-3));
        p.addOrder(4, kToday);
        p.addOrder(5, kToday, QStringLiteral("Поставщик"));
        QCOMPARE(p.pays().recordCount(), 2);
        const QString path = p.dir.filePath(QStringLiteral("1c_to_kl.txt"));
        PromptScript prompts;
        QStringList offered;
        QString proposed;
        QDate from, to;
        bool periodShown = false;
        // Stands in for the modal run of each dialog and returns its result; any dialog other than
        // the export form is rejected.
        Modal::setHook([&](QDialog *d) {
            if (d != p.exportForm)
                return int(QDialog::Rejected);
            auto *f = p.exportForm;
            from = f->FromDateEdit->date();
            to = f->ToDateEdit->date();
            proposed = f->FileEdit->text();
            for (int i = 0; i < f->PayerCombo->count(); ++i)
                offered << f->PayerCombo->itemText(i);
            // The period export shows the period group and hides the label used by the export of
            // chosen orders.
            periodShown = f->PeriodGroup->isVisibleTo(f) && !f->SelectionLabel->isVisibleTo(f);
            // A year back brings order 3 in, and the payer Ромашка leaves out order 5, so 3 and 4
            // are exported.
            f->FromDateEdit->setDate(kToday.addYears(-1));
            f->PayerCombo->setCurrentIndex(f->PayerCombo->findText(QStringLiteral("Ромашка")));
            f->FileEdit->setText(QDir::toNativeSeparators(path));
            f->ExportButton->click();
            return f->result();
        });
        actionNamed(*p.journal, "ExportBankMenu")->trigger();
        QVERIFY(periodShown);
        QCOMPARE(from, kToday);
        QCOMPARE(to, kToday);
        QCOMPARE(QFileInfo(proposed).fileName(), QStringLiteral("1c_to_kl.txt"));
        // The all-payers item comes first, then the payers by name.
        QCOMPARE(offered, (QStringList{QStringLiteral("Все плательщики"), QStringLiteral("Поставщик"), QStringLiteral("Ромашка")}));
        QCOMPARE(Program::numbersIn(path), (QStringList{QStringLiteral("3"), QStringLiteral("4")}));
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Выгружено 2 платежных поручения в файл %1").arg(QDir::toNativeSeparators(path))});

        // The folder is remembered; the next export offers it.
        QCOMPARE(RegReadString(TBankExportForm::folderSetting(), QString()), QDir::toNativeSeparators(p.dir.path()));
        TBankExportForm fresh;
        Modal::setHook([&](QDialog *d) {
            proposed = qobject_cast<TBankExportForm *>(d)->FileEdit->text();
            return int(QDialog::Rejected);
        });
        // The global BankExportForm points to the fresh form only for this call and is set back to
        // the journal's own form afterwards.
        BankExportForm = &fresh;
        fresh.ExportPeriod();
        BankExportForm = p.exportForm;
        QCOMPARE(proposed, QDir::toNativeSeparators(path));
    }

    // Each bad input keeps the dialog open (its result stays Rejected) and shows one message, and
    // the old file is neither replaced nor changed.
    void dialogRefusesWhatCannotBeWritten()
    {
        Program p;
        p.addOrder(1, kToday);
        const QString path = p.dir.filePath(QStringLiteral("old.txt"));
        writeFile(path);
        PromptScript prompts;
        // No answers the question about replacing the existing file.
        prompts.answer(Prompt::No); // keep the old file
        QList<int> results;
        Modal::setHook([&](QDialog *d) {
            auto *f = qobject_cast<TBankExportForm *>(d);
            f->FromDateEdit->setDate(kToday.addDays(1));
            f->ExportButton->click();
            results << f->result();
            f->FromDateEdit->setDate(kToday);
            f->FileEdit->setText(p.dir.filePath(QStringLiteral("no folder/a.txt")));
            f->ExportButton->click();
            results << f->result();
            f->FileEdit->setText(path);
            f->ExportButton->click();
            results << f->result();
            return int(QDialog::Rejected); // then Отмена
        });
        actionNamed(*p.journal, "ExportBankMenu")->trigger();
        QCOMPARE(results, (QList<int>{QDialog::Rejected, QDialog::Rejected, QDialog::Rejected}));
        QCOMPARE(prompts.texts(), (QStringList{QStringLiteral("Начало периода позже его конца. Исправьте даты."),
                                               QStringLiteral("Папка %1 не найдена. Укажите другую папку.")
                                                   .arg(QDir::toNativeSeparators(p.dir.filePath(QStringLiteral("no folder")))),
                                               QStringLiteral("Файл %1 уже есть. Заменить его?").arg(QDir::toNativeSeparators(path))}));
        QCOMPARE(fileBytes(path), QByteArray("old"));
    }

    // Ctrl and Shift choose orders with the mouse; the table's current row
    // follows the row clicked last, and the pop-up exports the chosen ones.
    void multiSelectionAndThePopUpExport()
    {
        Program p;
        for (int n = 1; n <= 6; ++n)
            p.addOrder(n, kToday);
        DbListView *v = p.list();
        p.journal->resize(900, 500);
        p.journal->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.journal.get()));

        // Rows count from 0 and record numbers from 1, so row 1 is record 2.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rowCentre(v, 1));
        QCOMPARE(p.pays().recNo(), 2);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(v, 3));
        QCOMPARE(p.pays().recNo(), 4);
        QCOMPARE(v->selectedRecNos(), (QList<int>{2, 4}));
        // Shift extends from the row clicked last (record 4) to record 6 and keeps record 2 chosen
        // with Ctrl.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(v, 5));
        QCOMPARE(v->selectedRecNos(), (QList<int>{2, 4, 5, 6}));
        QCOMPARE(p.pays().recNo(), 6);
        // Ctrl on a chosen row takes it back out, yet the clicked row becomes the current record.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(v, 4));
        QCOMPARE(v->selectedRecNos(), (QList<int>{2, 4, 6})); // Ctrl takes one back out
        QCOMPARE(p.pays().recNo(), 5);
        QCOMPARE(p.journal->selectedOrderIds().size(), 3);

        QString label;
        // The export of chosen orders must hide both the period and the payer, so a dialog still
        // showing either is rejected and no file is written.
        Modal::setHook([&](QDialog *d) {
            auto *f = qobject_cast<TBankExportForm *>(d);
            label = f->SelectionLabel->text();
            if (f->PeriodGroup->isVisibleTo(f) || f->PayerCombo->isVisibleTo(f))
                return int(QDialog::Rejected);
            f->FileEdit->setText(p.dir.filePath(QStringLiteral("chosen.txt")));
            f->ExportButton->click();
            return f->result();
        });
        PromptScript prompts;
        actionNamed(*p.journal, "ExportSelectedMenu")->trigger();
        QCOMPARE(label, QStringLiteral("Выбрано в журнале платежных поручений: 3"));
        QCOMPARE(Program::numbersIn(p.dir.filePath(QStringLiteral("chosen.txt"))),
                 (QStringList{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6")}));

        // A move of the table's own (a command, a search) leaves the one current row chosen.
        p.pays().setRecNo(1);
        QCOMPARE(v->currentIndex().row(), 0);
        QCOMPARE(v->selectedRecNos(), QList<int>{1});
        // Shift with the keys extends as well.
        v->setFocus();
        QTest::keyClick(v, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(v->selectedRecNos(), (QList<int>{1, 2}));
        QCOMPARE(p.pays().recNo(), 2);
        // Nothing chosen: the current order.
        v->selectionModel()->clearSelection();
        QCOMPARE(p.journal->selectedOrderIds(), QVector<qint64>{p.pays().fieldByName(QStringLiteral("Id"))->value().toLongLong()});
    }

    void statementImportMarksTheList()
    {
        Program p;
        // Order 1 is printed, orders 2 and 3 are new; the statement debits 2 and 9, and there is
        // no order 9.
        p.addOrder(1, kToday, QStringLiteral("Ромашка"), true);
        p.addOrder(2, kToday);
        p.addOrder(3, kToday);
        const QString path = p.dir.filePath(QStringLiteral("kl_to_1c.txt"));
        writeStatement(path, {2, 9});
        DbTableModel *m = p.list()->tableModel();
        // The tooltip of column 0 tells which picture a row shows: printed, new or debited.
        QCOMPARE(m->data(m->index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Распечатано"));
        QCOMPARE(m->data(m->index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("Новое ПП"));

        QStringList filters;
        QString summary, details, help;
        // The file dialog is given the statement; the result window is read and closed with OK;
        // any other dialog is rejected.
        Modal::setHook([&](QDialog *d) {
            if (auto *fd = qobject_cast<QFileDialog *>(d)) {
                filters = fd->nameFilters();
                help = Help::targetFor(fd); // F1 while choosing the file
                fd->selectFile(path);
                return int(QDialog::Accepted);
            }
            if (d == p.statementForm) {
                summary = p.statementForm->SummaryLabel->text();
                details = p.statementForm->DetailsMemo->toPlainText();
                p.statementForm->OkButton->click();
                return p.statementForm->result();
            }
            return int(QDialog::Rejected);
        });
        PromptScript prompts;
        actionNamed(*p.journal, "ImportStatementMenu")->trigger();
        // With nothing to ask, no prompt is shown.
        QCOMPARE(prompts.shown().size(), 0);
        QCOMPARE(filters.first(), QStringLiteral("Файлы обмена с банком (*.txt)"));
        QCOMPARE(help, QStringLiteral("bank-exchange.html#statement"));
        QVERIFY2(summary.contains(QStringLiteral("Отмечено списанными: 1\nУже были отмечены: 0")), qPrintable(summary));
        QVERIFY(summary.contains(QStringLiteral("Не найдено в журнале: 1")));
        QVERIFY(details.startsWith(QStringLiteral("Не найдены в журнале:\n  № 9 от 15.03.2024 на 900,00")));
        // The journal's list shows it at once, the third picture.
        QCOMPARE(p.pays().recordCount(), 3);
        // Order 2 now has today as SpisDate and its row shows the debited picture at once, while
        // order 3 stays new.
        QCOMPARE(p.pays().valueAt(2, p.pays().fieldByName(QStringLiteral("SpisDate"))->index()).toDate(), kToday);
        QCOMPARE(m->data(m->index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("Списано со счета"));
        QCOMPARE(m->data(m->index(2, 0), Qt::ToolTipRole).toString(), QStringLiteral("Новое ПП"));
        // The statement's folder is remembered under a setting of its own, apart from the
        // export's.
        QCOMPARE(RegReadString(TBankStatementForm::folderSetting(), QString()), QDir::toNativeSeparators(p.dir.path()));
    }

    // Screenshots for a person to look at: KV_SHOT_DIR=<folder>.
    void screenshots()
    {
        // Skipped unless KV_SHOT_DIR names a folder to save the pictures in.
        const QString shots = qEnvironmentVariable("KV_SHOT_DIR");
        if (shots.isEmpty())
            QSKIP("KV_SHOT_DIR not set");
        Program p;
        // Seven orders on the seven days up to today, payers taking turns, every third printed;
        // the statement debits 1, 2 and 5 and also 12, which the journal lacks.
        for (int n = 1; n <= 7; ++n)
            p.addOrder(n, kToday.addDays(n - 7), n % 2 ? QStringLiteral("Ромашка") : QStringLiteral("Поставщик"), n % 3 == 0);
        const QString path = p.dir.filePath(QStringLiteral("kl_to_1c.txt"));
        writeStatement(path, {1, 2, 5, 12}, [](int n) { return kToday.addDays(n - 7); });
        p.journal->resize(900, 420);
        p.journal->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.journal.get()));
        // Every dialog but the file dialog is shown, saved under its object name and rejected.
        Modal::setHook([&](QDialog *d) {
            if (auto *fd = qobject_cast<QFileDialog *>(d)) {
                fd->selectFile(path);
                return int(QDialog::Accepted);
            }
            d->show();
            QTest::qWait(50);
            d->grab().save(shots + QStringLiteral("/%1.png").arg(d->objectName()));
            d->hide();
            return int(QDialog::Rejected);
        });
        actionNamed(*p.journal, "ImportStatementMenu")->trigger();
        DbListView *v = p.list();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, rowCentre(v, 1));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(v, 3));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, Qt::ControlModifier, rowCentre(v, 5));
        QTest::qWait(50);
        const QPixmap journal = p.journal->grab();
        journal.save(shots + QStringLiteral("/journal.png"));
        // The top left part of the list, enlarged three times, so the row pictures can be seen.
        journal.copy(0, 60, 300, 170).scaled(900, 510).save(shots + QStringLiteral("/journal-zoom.png"));
        actionNamed(*p.journal, "ExportSelectedMenu")->trigger();
        // The first export window was saved under its own name; renamed, the period export gets a
        // file of its own, and the name is then set back.
        BankExportForm->setObjectName(QStringLiteral("BankExportForm-period"));
        actionNamed(*p.journal, "ExportBankMenu")->trigger();
        BankExportForm->setObjectName(QStringLiteral("BankExportForm"));
    }

private:
    static void writeFile(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("old");
    }
    // A statement debiting the orders numbered so, dated today, amount 100 × number.
    static void writeStatement(const QString &path, const QList<int> &numbers,
                               const std::function<QDate(int)> &dateOf = [](int) { return kToday; })
    {
        // The account is given only as a РасчСчет line in the header, without an account section.
        QString s = QStringLiteral("1CClientBankExchange\r\nВерсияФормата=1.03\r\nКодировка=Windows\r\nРасчСчет=%1\r\n").arg(kAccount);
        for (int n : numbers)
            s += QStringLiteral("СекцияДокумент=Платежное поручение\r\nНомер=%1\r\nДата=%2\r\nСумма=%3.00\r\nПлательщикСчет=%4\r\n"
                                "Получатель1=ООО Поставщик\r\nДатаСписано=%2\r\nКонецДокумента\r\n")
                     .arg(n)
                     .arg(dateOf(n).toString(QStringLiteral("dd.MM.yyyy")))
                     .arg(100 * n)
                     .arg(kAccount);
        s += QStringLiteral("КонецФайла\r\n");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        // CP1251, matching the header's Кодировка=Windows.
        f.write(Cp1251::encode(s));
    }
};

QTEST_MAIN(TestBankExchangeWindows)
#include "tst_bankexchangewindows.moc"
