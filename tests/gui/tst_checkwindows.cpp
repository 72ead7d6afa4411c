// Where the checks of the details show: the payer editor's line, marks and
// question, the order editor's line, the print dialog's question, the list
// of "Проверить реквизиты" and the single tax payment command, on a
// database made from the template.
#include "Clock.h"
#include "DataUnit.h"
#include "DbControls.h"
#include "DbDateEdit.h"
#include "DbMaintenance.h"
#include "DetailCheck.h"
#include "FolderCopy.h"
#include "GuiSeams.h"
#include "PayEdit.h"
#include "PayRep.h"
#include "PayerEdit.h"
#include "PayerSpr.h"
#include "PaySelect.h"
#include "PrintForm.h"
#include "RegWorksUnit.h"
#include "Setting.h"
#include "TableDefs.h"
#include "TestSupport.h"
#include "WarningLine.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// The fixed "today": init() sets the clock to it at 10:00 before each test, orders are dated with
// it, and the prompts and the check list show it as 31.03.2024.
const QDate kToday(2024, 3, 31);
const QString kSberBic = QStringLiteral("044525225");
const QString kSberCorr = QStringLiteral("30101810400000000225");
// A valid account for the BIC above. kBadAccount differs only in its last digit (…0001 against
// …0002), which the check reports as a key that does not match the BIC.
const QString kGoodAccount = QStringLiteral("40702810938000000001");
const QString kBadAccount = QStringLiteral("40702810938000000002"); // the last digit mistyped

// The journal, the data module and the windows the checks show in, created
// in the start-up order, on a database made from the template.
struct App {
    // Members are built in declaration order, so the settings and the temporary directory exist
    // before the constructor body writes DataBasePath. They are destroyed in reverse order, so the
    // directory outlives the journal and the data module.
    ScopedSettings settings;
    InstantWaits waits;
    QTemporaryDir dir;
    std::unique_ptr<TPaySelectForm> form;
    std::unique_ptr<TDataBase1> data;
    // Plain pointers: each window is created with the journal as its parent and is not deleted
    // here.
    TPayerSprForm *payerSpr;
    TPayerEditForm *payerEdit;
    TPayEditForm *payEdit;
    TPrintForm *printForm;
    TDetailCheckForm *checkForm;

    App()
    {
        // A fresh copy of the template database from KV_BIN_DIR/EmptyDB. The trailing slash is
        // kept because the path is also stored that way below.
        FolderCopy::copyPlainFiles(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/EmptyDB"), dir.path() + QLatin1Char('/'));
        // Written before the data module is created and the tables are opened, so the opening
        // finds the copy and not another database.
        RegWriteString(QStringLiteral("DataBasePath"), dir.path() + QLatin1Char('/'));
        form = std::make_unique<TPaySelectForm>();
        data = std::make_unique<TDataBase1>();
        // Installed before the journal is bound and before the tables open, in the start-up order
        // the struct follows.
        DbMaintenance::install(*data);
        form->bindData(*data);
        payerSpr = new TPayerSprForm(form.get());
        payerEdit = new TPayerEditForm(form.get());
        payEdit = new TPayEditForm(form.get());
        // The settings window is created for the start-up order only; no test reaches it through
        // App.
        new TSettingForm(form.get());
        printForm = new TPrintForm(form.get());
        checkForm = new TDetailCheckForm(form.get());
        // Last, once every window that shows the checks exists.
        data->CreateDataBaseAndOpenAllTable();
    }
    ~App()
    {
        // The hook is cleared first, so a later App or test does not get this test's answers. The
        // journal goes before the data module its windows are bound to.
        Modal::setHook({});
        form.reset();
        data.reset();
    }
    DbTable &payers() { return data->PayerTable; }
    DbTable &pays() { return data->PaysTable; }
    // Reads the field of the table's current record, so the caller must first position the table,
    // for example with findKey.
    static QString field(DbTable &t, const char *name) { return t.fieldByName(QString::fromLatin1(name))->asString(); }

    // An entry with the bank details of Sberbank; `account` may be mistyped.
    void entry(const QString &name, const QString &account = kGoodAccount, const QString &inn = QStringLiteral("7707083893"))
    {
        // names[] and values are paired by index, seven each. The loop runs over values.size(), so
        // the two lists must stay the same length.
        payers().append();
        const QStringList values = {name, inn, QStringLiteral("773601001"), kSberBic, account, kSberCorr,
                                    QStringLiteral("ПАО СБЕРБАНК г Москва")};
        const char *const names[] = {"PSName", "INN", "CPP", "BIK", "RBill", "CBill", "Bank"};
        for (int i = 0; i < values.size(); ++i)
            payers().fieldByName(QString::fromLatin1(names[i]))->setAsString(values[i]);
        payers().post();
    }
    // The Num, Date, GridKey, Payer and Getter fields are always set; `more` then sets further
    // fields by name as strings, for example {"YState", "01"}.
    void order(double num, const QString &payer, const QString &getter, const QList<std::pair<const char *, QString>> &more = {})
    {
        pays().append();
        pays().fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        pays().fieldByName(QStringLiteral("Date"))->setAsDate(kToday);
        pays().fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        pays().fieldByName(QStringLiteral("Payer"))->setAsString(payer);
        pays().fieldByName(QStringLiteral("Getter"))->setAsString(getter);
        for (const auto &[name, value] : more)
            pays().fieldByName(QString::fromLatin1(name))->setAsString(value);
        pays().post();
    }
    // The record is stored as {bik, cbill, name}, an order different from the arguments.
    void bank(const QString &name, const QString &bik, const QString &cbill) { data->BankTable.appendRecord({bik, cbill, name}); }
    // Every modal window is answered by `answer`, which gets it.
    void answer(std::function<int(QDialog *)> answer) { Modal::setHook(std::move(answer)); }
    // Every value of every entry, to see that nothing changed.
    QList<QVariantList> allEntries()
    {
        // Rows are counted from 1 up to recordCount and every field is taken, so two calls compare
        // equal only if no value of any entry changed.
        QList<QVariantList> out;
        for (int r = 1; r <= payers().recordCount(); ++r) {
            QVariantList row;
            for (int i = 0; i < payers().fieldCount(); ++i)
                row << payers().valueAt(r, i);
            out << row;
        }
        return out;
    }
};

// A modal window shown as the user sees it (the test's hook replaces its loop).
bool showDialog(QDialog *d)
{
    // The hook replaces exec(), so the window is shown and activated here. Waiting for it to
    // become active lets focus and key clicks reach its boxes. A false result makes the callers
    // reject the window.
    d->show();
    d->activateWindow();
    return QTest::qWaitForWindowActive(d);
}

// Saves the grab as KV_SHOT_DIR/name.png. QVERIFY fails the test and returns from this function
// only.
void shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    QVERIFY(w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The list's lines as "which | what | where".
QStringList lines(TDetailCheckForm *f)
{
    // Joins the three columns of each row, so a line reads like "Справочник: «Поставщик» | … |
    // Расчетный счет".
    QStringList out;
    for (int r = 0; r < f->model()->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 3; ++c)
            cells << f->model()->index(r, c).data().toString();
        out << cells.join(QStringLiteral(" | "));
    }
    return out;
}

// The single click first selects the row; the double click on the same cell centre then opens what
// the line names.
void doubleClickLine(TDetailCheckForm *f, int row)
{
    QTreeView *v = f->ProblemList;
    const QRect cell = v->visualRect(f->model()->index(row, 1));
    QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

class TestCheckWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each test starts at kToday 10:00, and cleanup() gives the clock back.
    void init() { Clock::setNow(QDateTime(kToday, QTime(10, 0))); }
    void cleanup() { Clock::reset(); }

    // A mistyped account: named once the box is left, marked beside it; OK
    // asks once; No goes back to the box, where the fix shows at once.
    void payerEditorWarnsAndAsks()
    {
        App a;
        PromptScript prompts;
        a.bank(QStringLiteral("ПАО СБЕРБАНК г Москва"), kSberBic, kSberCorr);
        QStringList whileTyping, afterLeaving, afterFix;
        QString markTip;
        QWidget *focusAfterNo = nullptr;
        a.answer([&](QDialog *d) {
            // Only the payer editor is driven. Any other window, or an editor that never became
            // active, is rejected.
            if (d != a.payerEdit || !showDialog(d))
                return int(QDialog::Rejected);
            TPayerEditForm &e = *a.payerEdit;
            // Typing the BIC fills the correspondent account, as the check of CBill against
            // kSberCorr below shows.
            e.BICEdit->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(e.BICEdit, kSberBic); // the bank's correspondent account comes with it
            e.RBillEdit->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(e.RBillEdit, kBadAccount);
            // Read while the focus is still in the account box: the expected empty list shows that
            // no problem is named during typing.
            whileTyping = e.CheckLine->problems();
            QTest::keyClick(e.RBillEdit, Qt::Key_Tab);
            afterLeaving = e.CheckLine->problems();
            // Empty when the mark beside the account box is hidden, so the comparison below also
            // proves that the mark is visible.
            markTip = e.markOf(e.RBillEdit)->isVisibleTo(&e) ? e.markOf(e.RBillEdit)->toolTip() : QString();
            // Set before the click, because the question is asked inside OkButton's handler.
            prompts.answer(Prompt::No);
            QTest::mouseClick(e.OkButton, Qt::LeftButton);
            // Taken right after No: the focus is expected back in the account box.
            focusAfterNo = QApplication::focusWidget();
            // End, Backspace, then "1" turns …0002 into …0001, kGoodAccount, and the line is
            // expected to empty at once.
            QTest::keyClick(e.RBillEdit, Qt::Key_End);
            QTest::keyClick(e.RBillEdit, Qt::Key_Backspace);
            QTest::keyClicks(e.RBillEdit, QStringLiteral("1"));
            afterFix = e.CheckLine->problems();
            QTest::mouseClick(e.OkButton, Qt::LeftButton); // nothing to ask: saved
            // The result is the one OkButton's handler set when it accepted the window.
            return d->result();
        });
        // AddButtonClick reaches the editor only through the Modal hook set above.
        a.payerSpr->AddButtonClick();
        QCOMPARE(whileTyping, QStringList());
        QCOMPARE(afterLeaving, QStringList{"Контрольный ключ счета не соответствует БИК"});
        QCOMPARE(markTip, QStringLiteral("Контрольный ключ счета не соответствует БИК"));
        // Only one question over both presses of OK: the second one, after the fix, asks nothing.
        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(prompts.shown()[0].text, QStringLiteral("Реквизиты с ошибками:\n\n• Контрольный ключ счета не соответствует БИК\n\n"
                                                         "Сохранить с ошибками?"));
        QCOMPARE(prompts.shown()[0].buttons, int(Prompt::Yes | Prompt::No));
        QCOMPARE(focusAfterNo, static_cast<QWidget *>(a.payerEdit->RBillEdit));
        QCOMPARE(afterFix, QStringList());
        QCOMPARE(a.payers().recordCount(), 1);
        QCOMPARE(App::field(a.payers(), "RBill"), kGoodAccount);
        QCOMPARE(App::field(a.payers(), "CBill"), kSberCorr);

        // Yes saves the entry as typed.
        a.answer([&](QDialog *d) {
            if (d != a.payerEdit)
                return int(QDialog::Rejected);
            // Only the name and an INN with a wrong check digit are typed, so the question lists
            // just the INN problem.
            a.payerEdit->PSnameEdit->setText(QStringLiteral("Второй"));
            a.payerEdit->INNEdit->setText(QStringLiteral("7707083894"));
            prompts.answer(Prompt::Yes);
            a.payerEdit->OkButton->click();
            return d->result();
        });
        a.payerSpr->AddButtonClick();
        // texts().last() is the second add's question; the first add's question stays in the list.
        QCOMPARE(prompts.texts().last(), QStringLiteral("Реквизиты с ошибками:\n\n• Неверная контрольная цифра ИНН\n\nСохранить с ошибками?"));
        QVERIFY(a.payers().findKey({QStringLiteral("Второй")}));
        QCOMPARE(App::field(a.payers(), "INN"), QStringLiteral("7707083894"));
    }

    // An entry already in the directory is shown with its problems and is
    // never changed by a check: not by the editor, not by the whole check.
    void existingEntriesAreNeverChanged()
    {
        App a;
        PromptScript prompts;
        // An entry with both a wrong INN and a mistyped account, so the editor and the whole check
        // each have two problems to show.
        a.entry(QStringLiteral("Поставщик"), kBadAccount, QStringLiteral("7707083894"));
        // A snapshot of every value, compared after both the editor's check and Run().
        const QList<QVariantList> before = a.allEntries();
        QStringList shown;
        a.answer([&](QDialog *d) {
            // Any other window is rejected unseen; the editor is read and then cancelled, so
            // nothing is saved.
            if (d == a.payerEdit) {
                showDialog(d);
                shown = a.payerEdit->CheckLine->problems();
                a.payerEdit->CancelButton->click();
            }
            return int(QDialog::Rejected);
        });
        // Makes the entry current, so EditButtonClick opens it.
        QVERIFY(a.payers().findKey({QStringLiteral("Поставщик")}));
        a.payerSpr->EditButtonClick();
        // The INN problem comes before the account problem.
        QCOMPARE(shown, (QStringList{"Неверная контрольная цифра ИНН", "Контрольный ключ счета не соответствует БИК"}));
        a.checkForm->Run();
        QCOMPARE(a.checkForm->model()->rowCount(), 2);
        QCOMPARE(a.allEntries(), before);
        // Browse state: neither check left the table in edit or insert.
        QCOMPARE(a.payers().state(), DbTable::Browse);
        QVERIFY(prompts.shown().isEmpty());
    }

    // The order editor names which party's details are wrong, and follows
    // the tax fields as they are typed.
    void orderEditorLine()
    {
        App a;
        a.entry(QStringLiteral("Ромашка"));
        a.entry(QStringLiteral("Поставщик"), kBadAccount);
        // Only the recipient has the bad account, so each problem is prefixed "Получатель:".
        a.order(1, QStringLiteral("Ромашка"), QStringLiteral("Поставщик"));
        QStringList first, withStatus;
        QString text;
        a.answer([&](QDialog *d) {
            if (d != a.payEdit || !showDialog(d))
                return int(QDialog::Rejected);
            TPayEditForm &e = *a.payEdit;
            first = e.CheckLine->problems();
            e.YStateEdit->setFocus(Qt::TabFocusReason);
            // Status "01" brings in the tax fields' checks. The typed code has 19 digits, hence
            // the 20-digit problem; OKTMO and the period are still empty.
            e.YStateEdit->setCurrentText(QStringLiteral("01"));
            e.CBCEdit->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(e.CBCEdit, QStringLiteral("1820106120101000051"));
            withStatus = e.CheckLine->problems();
            // With four problems the line shows the first one and "(и еще 3)" for the rest.
            text = e.CheckLine->text();
            e.CancelButton->click();
            return d->result();
        });
        // Opens the editor on the current order, the only one in the journal.
        a.form->ChButtonClick();
        QCOMPARE(first, QStringList{"Получатель: контрольный ключ счета не соответствует БИК"});
        QCOMPARE(withStatus, (QStringList{"Получатель: контрольный ключ счета не соответствует БИК",
                                          "КБК должен состоять из 20 цифр или быть 0", "Не указан ОКТМО (8 или 11 цифр или 0)",
                                          "Не указан налоговый период (или 0)"}));
        QCOMPARE(text, QStringLiteral("Получатель: контрольный ключ счета не соответствует БИК (и еще 3)"));
        // The window is closed after cancel, so its line is not visible.
        QVERIFY(!a.payEdit->CheckLine->isVisible()); // closed: nothing is looked at

        // A new order names no one yet: nothing to say about who is missing.
        QStringList fresh = {QStringLiteral("-")};
        a.answer([&](QDialog *d) {
            if (d == a.payEdit && showDialog(d))
                fresh = a.payEdit->CheckLine->problems();
            return int(QDialog::Rejected);
        });
        // A new order has no payer or recipient yet; the line must not list them as missing.
        a.form->AddButtonClick();
        QCOMPARE(fresh, QStringList());
    }

    // Printing an order with problems asks once, listing them; No prints
    // and records nothing.
    void printAsks()
    {
        App a;
        PromptScript prompts;
        QTemporaryDir out;
        TPayReportForm report(a.form.get());
        int jobs = 0;
        // Each job writes job1.pdf, job2.pdf and so on, and `jobs` counts the jobs that reached
        // the printer.
        report.printer().setOutputFormat(QPrinter::PdfFormat);
        report.beforeJob = [&](QPrinter &p) { p.setOutputFileName(out.filePath(QStringLiteral("job%1.pdf").arg(++jobs))); };
        a.entry(QStringLiteral("Ромашка"));
        a.entry(QStringLiteral("Поставщик"), kBadAccount);
        a.order(1, QStringLiteral("Ромашка"), QStringLiteral("Поставщик"));
        a.order(2, QStringLiteral("Ромашка"), QStringLiteral("Ромашка"));
        // The print dialog's Print button is pressed; the question about problems is asked from
        // inside that click.
        a.answer([&](QDialog *d) {
            if (d != a.printForm)
                return int(QDialog::Rejected);
            a.printForm->PrintButton->click();
            return d->result();
        });
        // Order 1 has the recipient with the bad account.
        QVERIFY(a.pays().findKey({1.0}));
        prompts.answer(Prompt::No);
        a.form->PrintButtonClick();
        QCOMPARE(prompts.texts(), QStringList{"Платежное поручение № 1 от 31.03.2024 — ошибки в реквизитах:\n\n"
                                              "• Получатель «Поставщик»: контрольный ключ счета не соответствует БИК\n\n"
                                              "Печатать платежное поручение с ошибками?"});
        // No leaves neither a job nor the Print mark.
        QCOMPARE(jobs, 0);
        QVERIFY(!a.pays().fieldByName(QStringLiteral("Print"))->asBoolean());
        // Yes prints the same order and sets its Print mark.
        prompts.answer(Prompt::Yes);
        a.form->PrintButtonClick();
        QCOMPARE(jobs, 1);
        QVERIFY(a.pays().fieldByName(QStringLiteral("Print"))->asBoolean());
        // A sound order prints without a word.
        QVERIFY(a.pays().findKey({2.0}));
        a.form->PrintButtonClick();
        QCOMPARE(jobs, 2);
        QCOMPARE(prompts.shown().size(), 2);
    }

    // "Сервис" → "Проверить реквизиты": entries, then the orders the view
    // shows; a double-click opens the line's entry or order, and the list is
    // made again afterwards.
    void checkListOpensEntriesAndOrders()
    {
        App a;
        PromptScript prompts;
        a.entry(QStringLiteral("Ромашка"));
        a.entry(QStringLiteral("Поставщик"), kBadAccount);
        a.order(1, QStringLiteral("Ромашка"), QStringLiteral("Поставщик"));
        // "Ушедший" has no entry, so the order's recipient is reported as not found.
        a.order(2, QStringLiteral("Ромашка"), QStringLiteral("Ушедший"));
        // Status "01" with a 3-digit CBC gives the CBC problem. "0" is accepted for OKTMO and the
        // period, so no problem comes from them.
        a.order(3, QStringLiteral("Ромашка"), QStringLiteral("Ромашка"), {{"YState", QStringLiteral("01")}, {"CBC", QStringLiteral("182")},
                                                                           {"OCATO", QStringLiteral("0")}, {"NPer", QStringLiteral("0")}});
        // Hidden by the view of the last month.
        a.pays().append();
        a.pays().fieldByName(QStringLiteral("Num"))->setAsFloat(4);
        a.pays().fieldByName(QStringLiteral("Date"))->setAsDate(kToday.addYears(-1));
        a.pays().fieldByName(QStringLiteral("Getter"))->setAsString(QStringLiteral("Ушедший"));
        a.pays().post();
        // View 2 is the view of the last month.
        a.form->setView(2);

        // Found by object name, so the test does not depend on which menu holds the action.
        QAction *menu = a.form->findChild<QAction *>(QStringLiteral("CheckDetailsMenu"));
        QVERIFY(menu);
        QCOMPARE(menu->text(), QStringLiteral("Проверить реквизиты"));
        QStringList listed, afterEntry, afterOrder;
        QString summary, openedEntry, openedOrder;
        a.answer([&](QDialog *d) {
            // The first double-click opens the entry on row 0, which is fixed and saved, so the
            // rebuilt list loses that line. The second double-click on the new row 0 opens order
            // 2, which is left unchanged.
            if (d == a.checkForm) {
                showDialog(d);
                listed = lines(a.checkForm);
                summary = a.checkForm->SummaryLabel->text();
                doubleClickLine(a.checkForm, 0);
                afterEntry = lines(a.checkForm);
                doubleClickLine(a.checkForm, 0);
                afterOrder = lines(a.checkForm);
                a.checkForm->CloseButton->click();
                return d->result();
            }
            if (d == a.payerEdit) {
                openedEntry = a.payerEdit->PSnameEdit->text();
                // The corrected account lets OK save without a question.
                a.payerEdit->RBillEdit->setText(kGoodAccount);
                a.payerEdit->OkButton->click();
                return d->result();
            }
            if (d == a.payEdit) {
                // Read from the journal's current record, which the double-click moved to; Num 2
                // reads as "2".
                openedOrder = App::field(a.pays(), "Num");
                return int(QDialog::Rejected);
            }
            return int(QDialog::Rejected);
        });
        menu->trigger();
        QCOMPARE(listed, (QStringList{
                             "Справочник: «Поставщик» | Контрольный ключ счета не соответствует БИК | Расчетный счет",
                             "Платежное поручение № 2 от 31.03.2024 | Получатель «Ушедший» не найден в справочнике | Получатель",
                             "Платежное поручение № 3 от 31.03.2024 | КБК должен состоять из 20 цифр или быть 0 | КБК",
                         }));
        // 2 entries and 3 shown orders were checked, and 3 problems were found (order 4 is
        // hidden).
        QCOMPARE(summary, QStringLiteral("Проверено записей справочника: 2, платежных поручений журнала: 3. Найдено ошибок: 3."));
        QCOMPARE(openedEntry, QStringLiteral("Поставщик"));
        QCOMPARE(afterEntry, listed.mid(1));
        QCOMPARE(openedOrder, QStringLiteral("2"));
        QCOMPARE(afterOrder, listed.mid(1)); // the order was left as it was
        QCOMPARE(a.pays().state(), DbTable::Browse);
        QVERIFY(prompts.shown().isEmpty());

        // Nothing wrong: a message instead of an empty list.
        a.pays().first();
        while (a.pays().recordCount() > 0)
            a.pays().deleteRecord();
        QList<QDialog *> windows;
        // Any window is recorded; a message through Prompt is expected instead of the list.
        a.answer([&](QDialog *d) {
            windows << d;
            return int(QDialog::Rejected);
        });
        menu->trigger();
        QVERIFY(windows.isEmpty());
        QCOMPARE(prompts.texts(), QStringList{"Проверено записей справочника: 2, платежных поручений журнала: 0. Ошибок в реквизитах не найдено."});
    }

    // "Создать ЕНП": a new order from the template, its recipient added to
    // the directory once; two clicks and the sum.
    void singleTaxPayment()
    {
        App a;
        a.entry(QStringLiteral("Ромашка"));
        a.order(1, QStringLiteral("Ромашка"), QStringLiteral("Ромашка"));
        QMenu *orders = a.form->menuBar()->findChild<QMenu *>(QStringLiteral("PayMenu"));
        QStringList items;
        for (QAction *act : orders->actions())
            items << act->text();
        // "Создать ЕНП" is the second item, the one triggered below.
        QCOMPARE(items.mid(0, 3), (QStringList{"Создать новое", "Создать ЕНП", "Изменить выбранное"}));
        QStringList shown, problems;
        a.answer([&](QDialog *d) {
            if (d != a.payEdit || !showDialog(d))
                return int(QDialog::Rejected);
            TPayEditForm &e = *a.payEdit;
            // A zero date is recorded as "0", as the editor shows it.
            shown = QStringList{e.PayerEdit->text(), e.GetterEdit->text(), e.YStateEdit->currentText(), e.CBCEdit->text(),
                                e.OCATOEdit->text(), e.OsnPEEdit->currentText(), e.PNDocEdit->text(), e.PDateEdit->isZero() ? QStringLiteral("0") : e.PDateEdit->text(),
                                e.UinDBEdit->text(), e.DestEdit->toPlainText(), e.OchPayEdit->text()};
            problems = e.CheckLine->problems();
            e.SumEdit->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(e.SumEdit, QStringLiteral("1000"));
            e.OkButton->click();
            return d->result();
        });
        orders->actions().at(1)->trigger();
        // The recipient, the status "01", the 20-digit CBC, the zeros and the purpose all come
        // from the template; only the sum is typed.
        QCOMPARE(shown, (QStringList{"Ромашка", "Казначейство России (ФНС России)", "01", "18201061201010000510", "0", "0", "0",
                                     "0", "0", "Единый налоговый платеж", "5"}));
        QCOMPARE(App::field(a.pays(), "NPer"), QStringLiteral("0"));
        QCOMPARE(problems, QStringList());
        QCOMPARE(a.pays().recordCount(), 2);
        QCOMPARE(a.pays().state(), DbTable::Browse);
        QCOMPARE(App::field(a.pays(), "Getter"), QStringLiteral("Казначейство России (ФНС России)"));
        // The date the editor showed as "0" is stored as 12.12.2000.
        QCOMPARE(a.pays().fieldByName(QStringLiteral("PDate"))->asDate(), QDate(2000, 12, 12));
        QCOMPARE(a.pays().fieldByName(QStringLiteral("Sum"))->asFloat(), 1000.0);
        // The recipient was added to the directory with its account.
        QCOMPARE(a.payers().recordCount(), 2);
        QVERIFY(a.payers().findKey({QStringLiteral("Казначейство России (ФНС России)")}));
        QCOMPARE(App::field(a.payers(), "RBill"), QStringLiteral("03100643000000018500"));
        // Again: the entry is there already.
        a.answer([](QDialog *) { return int(QDialog::Rejected); });
        orders->actions().at(1)->trigger();
        QCOMPARE(a.payers().recordCount(), 2);
        QCOMPARE(a.pays().recordCount(), 2); // cancelled
    }

    // Under Xvfb with KV_SHOT_DIR set: the windows and the question as the user sees them.
    void screenshots()
    {
        // Screenshots run only when a directory for them is given.
        if (qEnvironmentVariableIsEmpty("KV_SHOT_DIR"))
            QSKIP("KV_SHOT_DIR is not set");
        // Makes the prompts real QMessageBox windows, which grabBox finds as the active modal
        // widget.
        installMessageBoxes();
        App a;
        a.bank(QStringLiteral("ПАО СБЕРБАНК г Москва"), kSberBic, kSberCorr);
        a.entry(QStringLiteral("ООО \"Ромашка\""));
        a.entry(QStringLiteral("ООО \"Поставщик канцтоваров\""), kBadAccount, QStringLiteral("7707083894"));
        a.order(15, QStringLiteral("ООО \"Ромашка\""), QStringLiteral("ООО \"Поставщик канцтоваров\""),
                {{"YState", QStringLiteral("01")}, {"CBC", QStringLiteral("1820106120101000051")}, {"OCATO", QStringLiteral("45382000")},
                 {"NPer", QStringLiteral("МС.13.2024")}, {"Dest", QStringLiteral("Оплата по счету № 7 от 25.03.2024")}});
        a.order(16, QStringLiteral("ООО \"Ромашка\""), QStringLiteral("Ушедший"));
        // The question box: grabbed, then answered.
        const auto grabBox = [](const QString &name, QMessageBox::StandardButton press) {
            QTimer::singleShot(300, [name, press] {
                if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                    shot(box, name);
                    box->button(press)->click();
                }
            });
        };
        a.answer([&](QDialog *d) {
            if (d == a.payerEdit) {
                showDialog(d);
                shot(d, QStringLiteral("PayerEditForm-warnings"));
                // The box is answered No, so the editor stays open for the next step.
                grabBox(QStringLiteral("PayerEditForm-question"), QMessageBox::No);
                a.payerEdit->OkButton->click();
                // Everything wrong at once: the line must still fit the window.
                a.payerEdit->CPPEdit->setText(QStringLiteral("7736АВ01"));
                a.payerEdit->CBillEdit->setText(QStringLiteral("3010181040000000022"));
                a.payerEdit->BICEdit->setText(QStringLiteral("04452522"));
                a.payerEdit->OkButton->setFocus();
                // Called directly, so the line is rebuilt without leaving a box.
                a.payerEdit->checkDetails();
                QTest::qWait(50); // the layout follows the line
                shot(d, QStringLiteral("PayerEditForm-many"));
                a.payerEdit->CancelButton->click();
                return d->result();
            }
            if (d == a.payEdit) {
                showDialog(d);
                QTest::qWait(50);
                // Insert state means the order made by EnpMenuClick; otherwise it is order 15,
                // opened for change.
                shot(d, a.pays().state() == DbTable::Insert ? QStringLiteral("PayEditForm-enp") : QStringLiteral("PayEditForm-warning"));
                return int(QDialog::Rejected);
            }
            if (d == a.checkForm) {
                showDialog(d);
                QTest::qWait(50);
                shot(d, QStringLiteral("DetailCheckForm"));
                return int(QDialog::Rejected);
            }
            // The print question is grabbed and answered No, so nothing is printed.
            if (d == a.printForm) {
                grabBox(QStringLiteral("PrintForm-question"), QMessageBox::No);
                a.printForm->PrintButton->click();
                return d->result();
            }
            return int(QDialog::Rejected);
        });
        // The report window exists before printing, as in printAsks.
        TPayReportForm report(a.form.get());
        QVERIFY(a.payers().findKey({QStringLiteral("ООО \"Поставщик канцтоваров\"")}));
        // Each click below reaches its window through the hook above, in this order: the entry,
        // the order, printing, the check list, the new ЕНП order.
        a.payerSpr->EditButtonClick();
        QVERIFY(a.pays().findKey({15.0}));
        a.form->ChButtonClick();
        a.form->PrintButtonClick();
        a.form->CheckDetailsMenuClick();
        a.form->EnpMenuClick();
    }
};

// Creates the application object the windows need and runs every slot of the class.
QTEST_MAIN(TestCheckWindows)
#include "tst_checkwindows.moc"
