/*
 * GUI tests for the payer and bank directory windows, their two editors, and the way the journal
 * and the order editor open them. Each test builds an App, which creates the windows on a fresh
 * database copied from the template into a temporary folder. Tests fill the tables through the
 * data module and drive the windows with key presses, clicks and direct slot calls. Modal windows
 * are answered through Modal::setHook, whose callback acts on the shown window and returns its
 * result; PromptScript supplies answers to message prompts and records them. The clock is fixed
 * before each test and restored after it, and the screenshot test writes pictures only when
 * KV_SHOT_DIR is set.
 */
#include "BankEdit.h"
#include "BankSpr.h"
#include "Clock.h"
#include "DataUnit.h"
#include "DbControls.h"
#include "DbListView.h"
#include "DbMaintenance.h"
#include "FolderCopy.h"
#include "GuiSeams.h"
#include "GuiTestSupport.h"
#include "PayEdit.h"
#include "PayerBankLookup.h"
#include "PayerEdit.h"
#include "PayerSpr.h"
#include "PaySelect.h"
#include "RegWorksUnit.h"
#include "Setting.h"
#include "TableDefs.h"
#include "TemplateJournal.h"
#include "TestSupport.h"
#include "UnitBankSprUpdate.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Fixed day used both as the test clock's date in init() and as the date of every order that
// order() writes.
const QDate kToday(2024, 3, 31);

// The journal, the data module and the windows of the directories created
// in the start-up order, on a database made from the template.
struct App {
    // The settings, wait and folder helpers are declared first, so they are destroyed last, after
    // the windows and the data module have been reset.
    ScopedSettings settings;
    InstantWaits waits;
    QTemporaryDir dir;
    // The journal window; every directory window below is created with it as parent, so resetting
    // it destroys them too.
    std::unique_ptr<TPaySelectForm> form;
    std::unique_ptr<TDataBase1> data;
    // Non-owning pointers to windows the journal owns; they are valid only while form is alive.
    TPayerSprForm *payerSpr;
    TBankEditForm *bankEdit;
    TBankSprForm *bankSpr;
    TPayerEditForm *payerEdit;
    TPayEditForm *payEdit;

    App()
    {
        // The template database is placed in the temporary folder first, before the journal and
        // the data module exist.
        useTemplateDatabase(dir);
        createJournal(form, data);
        payerSpr = new TPayerSprForm(form.get());
        bankEdit = new TBankEditForm(form.get());
        bankSpr = new TBankSprForm(form.get());
        payerEdit = new TPayerEditForm(form.get());
        payEdit = new TPayEditForm(form.get());
        // Made only to keep the start-up order; its pointer is not kept, as the journal owns it.
        new TSettingForm(form.get());
        // Tables are opened last, once every window has been created.
        data->CreateDataBaseAndOpenAllTable();
    }
    ~App()
    {
        // The hook is set through a static call and stays until replaced, so it is cleared here;
        // otherwise a callback capturing one test's locals could answer windows of a later test.
        Modal::setHook({});
        // The journal and its child windows are destroyed before the data module.
        form.reset();
        data.reset();
    }
    DbTable &payers() { return data->PayerTable; }
    DbTable &pays() { return data->PaysTable; }
    DbTable &banks() { return data->BankTable; }
    // Reads a field of the current record as text; tests use it to check what a command wrote.
    static QString field(DbTable &t, const char *name) { return t.fieldByName(QString::fromLatin1(name))->asString(); }

    // Appends and posts one payer with a fixed INN; the bank and the settlement account default to
    // empty strings.
    void entry(const QString &name, const QString &bank = {}, const QString &rbill = {})
    {
        payers().append();
        payers().fieldByName(QStringLiteral("PSName"))->setAsString(name);
        payers().fieldByName(QStringLiteral("INN"))->setAsString(QStringLiteral("7707083893"));
        payers().fieldByName(QStringLiteral("Bank"))->setAsString(bank);
        payers().fieldByName(QStringLiteral("RBill"))->setAsString(rbill);
        payers().post();
    }
    // Posts an order dated kToday with a fresh grid key; payer and getter are stored as names,
    // which the rename checks rely on.
    void order(double num, const QString &payer, const QString &getter)
    {
        pays().append();
        pays().fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        pays().fieldByName(QStringLiteral("Date"))->setAsDate(kToday);
        pays().fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        pays().fieldByName(QStringLiteral("Payer"))->setAsString(payer);
        pays().fieldByName(QStringLiteral("Getter"))->setAsString(getter);
        pays().post();
    }
    void bank(const QString &name, const QString &bik, const QString &cbill)
    {
        // appendRecord takes the values by position: BIC, correspondent account, then name.
        banks().appendRecord({bik, cbill, name});
    }
    // Banks as the Bank of Russia's list names them, some very long.
    void manyBanks(int count)
    {
        // Prefix, name and place cycle at different rates (every index, every 7th, every 3rd), and
        // each generated name also carries its index, so all names are distinct.
        const QStringList kinds = {QStringLiteral("ПАО"), QStringLiteral("АО"), QStringLiteral("КБ"), QStringLiteral("АКБ"),
                                   QStringLiteral("ООО КБ"), QStringLiteral("ФИЛИАЛ ПАО БАНК")};
        const QStringList names = {QStringLiteral("\"ВОСТОЧНЫЙ ЭКСПРЕСС\""), QStringLiteral("\"РЕГИОНАЛЬНЫЙ КРЕДИТ\""),
                                   QStringLiteral("\"ТРАНСКАПИТАЛБАНК\""), QStringLiteral("\"УРАЛЬСКИЙ БАНК РЕКОНСТРУКЦИИ И РАЗВИТИЯ\""),
                                   QStringLiteral("\"МОСКОВСКИЙ ИНДУСТРИАЛЬНЫЙ БАНК\""), QStringLiteral("\"НАРОДНЫЙ\"")};
        const QStringList places = {QStringLiteral("г Москва"), QStringLiteral("г Санкт-Петербург"), QStringLiteral("г Екатеринбург"),
                                    QStringLiteral("г Новосибирск"), QStringLiteral("г Ростов-на-Дону"),
                                    QStringLiteral("г Петропавловск-Камчатский")};
        // All inserts go in one transaction, committed once, so even the 5000 rows of the
        // screenshot test are written together.
        banks().startTransaction();
        // The two fixed banks come first; generated BICs start at 044500000 and, for the counts
        // the tests use, stay below both fixed BICs, so lookups by 044525225 or 044525593 find
        // only these two.
        bank(QStringLiteral("ПАО СБЕРБАНК г Москва"), QStringLiteral("044525225"), QStringLiteral("30101810400000000225"));
        bank(QStringLiteral("АО \"АЛЬФА-БАНК\" г Москва"), QStringLiteral("044525593"), QStringLiteral("30101810200000000593"));
        // count - 2 generated rows plus the two fixed ones give count rows: manyBanks(300) yields
        // the 300 items bankBoxCompletesWhileTyping expects in the bank box.
        for (int i = 0; i < count - 2; ++i) {
            // The first arg call fills %1 and %2, the next two fill %3 and %4. For i = 5:
            // kinds[5], names[0] (5 / 7 = 0) and places[1] (5 / 3 = 1), with №5 before the place.
            QString name = QStringLiteral("%1 %2 №%3 %4").arg(kinds[i % kinds.size()], names[(i / 7) % names.size()]).arg(i).arg(places[(i / 3) % places.size()]);
            // Indices 0, 97, 194 and so on get the long name instead, which still contains the
            // index, so it stays unique.
            if (i % 97 == 0) // the longest the list has: the name with its settlement type and place
                name = QStringLiteral("ФИЛИАЛ №%1 \"ЦЕНТРАЛЬНЫЙ\" ПУБЛИЧНОГО АКЦИОНЕРНОГО ОБЩЕСТВА \"БАНК ВОСТОЧНО-СИБИРСКОГО "
                                      "ТРАНСПОРТНОГО КРЕДИТНОГО СОЮЗА\", РАСЧЕТНО-КАССОВЫЙ ЦЕНТР, ПОСЕЛОК ГОРОДСКОГО ТИПА НОВОЕ ДОМОДЕДОВО")
                           .arg(i);
            // The BIC is "04" plus 4500000 + i padded to 7 digits, 9 characters in all (i = 12
            // gives 044500012); the account is "301018100" plus i padded to 11 digits, 20
            // characters.
            bank(name, QStringLiteral("04%1").arg(4500000 + i, 7, 10, QLatin1Char('0')),
                 QStringLiteral("301018100%1").arg(i, 11, 10, QLatin1Char('0')));
        }
        banks().commit();
        // Leaves the cursor on the first bank after the commit.
        banks().first();
    }
    // The next modal window is answered by `answer`, which gets it.
    void answer(std::function<int(QDialog *)> answer) { Modal::setHook(std::move(answer)); }
};

// Describes a tool bar as one "objectName=text=toolTip" string per tool button and "|" per
// separator; actions shown by any other kind of widget are left out.
QStringList toolBar(QToolBar *bar)
{
    QStringList out;
    for (QAction *a : bar->actions())
        if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            out << b->objectName() + QLatin1Char('=') + b->text() + QLatin1Char('=') + b->toolTip();
        else if (a->isSeparator())
            out << QStringLiteral("|");
    return out;
}

QStringList columns(DbListView *list)
{
    QStringList out;
    // One "caption field width" string per column of the view's model, in column order.
    for (const DbListColumn &c : list->tableModel()->columns())
        out << QStringLiteral("%1 %2 %3").arg(c.caption, c.field).arg(c.width);
    return out;
}

// Text of the first label found inside the status bar.
QString statusText(QStatusBar *bar) { return bar->findChild<QLabel *>()->text(); }

// Key presses with their text, as a Russian keyboard sends them.
void type(QWidget *w, const QString &text)
{
    // Each character becomes a press and a release with key code 0, so widgets receive only the
    // event text; sendEvent delivers synchronously, so each character is handled before the next.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

// The labels' texts in the order of their boxes.
QStringList labelsOf(QWidget &w)
{
    QStringList out;
    // Only labels with a buddy count, each as "text>buddyObjectName:helpTopic"; findChildren
    // returns them in the order they became children.
    for (QLabel *l : w.findChildren<QLabel *>())
        if (l->buddy())
            out << l->text() + QLatin1Char('>') + l->buddy()->objectName() + QLatin1Char(':')
                       + l->buddy()->property("helpTopic").toString();
    return out;
}

void shot(QWidget &w, const QString &name)
{
    // The folder comes from KV_SHOT_DIR; the screenshots test skips itself when that variable is
    // empty.
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    // grab renders just this widget; a failed save fails the test through QVERIFY.
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

void screenShot(const QString &name)
{
    const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
    // Window id 0 grabs the whole primary screen, which also captures popups that live in separate
    // windows, such as the opened bank list.
    QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

} // namespace

// Each private slot runs as a test function, in declaration order; init and cleanup run around
// each one.
class TestDirectoryWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test sees 10:00 on kToday as the current time.
    void init() { Clock::setNow(QDateTime(kToday, QTime(10, 0))); }
    // Restores the real clock; QtTest runs cleanup even after a failed test.
    void cleanup() { Clock::reset(); }

    // ---- What the windows hold ------------------------------------------------

    void payerDirectoryWindow()
    {
        // Checks the payer directory's layout: title, fixed size, help topics, tool bar, columns,
        // buttons, status text and popup menu.
        App a;
        TPayerSprForm &w = *a.payerSpr;
        // The created window must also be the one registered as the global PayerSprForm.
        QCOMPARE(PayerSprForm, &w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Плательщик/получатель. Справочник"));
        QVERIFY(w.windowFlags().testFlag(Qt::Tool));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.property("helpTopic").toInt(), 3000);
        QCOMPARE(toolBar(w.ToolBar1), (QStringList{QStringLiteral("AddButton=Добавить=Добавить нового"),
                                                   QStringLiteral("EditButton=Изменить=Изменить выбранного"),
                                                   QStringLiteral("AddCopyButton=Копировать=Создать нового аналогичного выбранному"),
                                                   QStringLiteral("DeleteButton=Удалить=Удалить выбранного")}));
        QCOMPARE(w.Label1->text(), QStringLiteral("Поиск:"));
        QCOMPARE(w.RxDBLookupCombo2->toolTip(), QStringLiteral("Быстрый поиск плательшика / получателя"));
        QCOMPARE(w.RxDBLookupCombo2->property("helpTopic").toInt(), 3080);
        QCOMPARE(w.RxDBLookupCombo2->maxVisibleItems(), 8);
        // Columns are checked with their captions, bound fields and widths together.
        QCOMPARE(columns(w.DBGrid1), (QStringList{QStringLiteral("Краткое наименование PSName 187"), QStringLiteral("ИНН INN 101"),
                                                  QStringLiteral("Банк Bank 128"), QStringLiteral("Р/счет RBill 215")}));
        QCOMPARE(w.DBGrid1->property("helpTopic").toInt(), 1000);
        QVERIFY(!w.DBGrid1->horizontalHeader()->sectionsMovable());
        // With no edit triggers the grid is read-only; changes go only through the editor window.
        QCOMPARE(w.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(w.OkButton->text(), QStringLiteral("Выбрать"));
        QVERIFY(w.OkButton->isDefault());
        QCOMPARE(w.CancelButton->text(), QStringLiteral("Отмена"));
        QCOMPARE(statusText(w.StatusBar1), QStringLiteral("    INS - Добавить        Del - Удалить"));
        QStringList menu;
        // Each item is listed as "text shortcut"; the edit item has no shortcut, hence the
        // trailing space in the expected list.
        for (QAction *m : w.PopupMenu->actions())
            menu << m->text() + QLatin1Char(' ') + m->shortcut().toString();
        QCOMPARE(menu, (QStringList{QStringLiteral("Добавить Ins"), QStringLiteral("Изменить "), QStringLiteral("Удалить Del")}));
    }

    // Checks the bank directory's layout, and that its update button opens the update window with
    // this directory as parent.
    void bankDirectoryWindow()
    {
        App a;
        TBankSprForm &w = *a.bankSpr;
        QCOMPARE(BankSprForm, &w);
        QCOMPARE(w.windowTitle(), QStringLiteral("Справочник банков"));
        QVERIFY(w.windowFlags().testFlag(Qt::Tool));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QCOMPARE(w.property("helpTopic").toInt(), 3000);
        // The update button has an empty tool tip, so its string ends with "=".
        QCOMPARE(toolBar(w.ToolBar1),
                 (QStringList{QStringLiteral("AddButton=Добавить=Добавить новый банк"), QStringLiteral("EditButton=Изменить=Изменить выбранный банк"),
                              QStringLiteral("DeleteButton=Удалить=Удалить выбранный банк"),
                              QStringLiteral("DeleteAllButton=Удалить все=Полностью очистить справочник"), QStringLiteral("|"),
                              QStringLiteral("AutoFullButton=Заполнить=Автоматическое заполнение справочника\nзаписями из платежных поручений"),
                              QStringLiteral("|"), QStringLiteral("ButtonUpdateFromInet=Обновить=")}));
        // The "hint" property keeps "\r\n" line breaks, while the tool tip checked above has "\n".
        QCOMPARE(w.AutoFullButton->property("hint").toString(),
                 QStringLiteral("Автоматическое заполнение справочника\r\nзаписями из платежных поручений"));
        QCOMPARE(w.RxDBLookupCombo2->property("hint").toString(), QStringLiteral("Используйте для быстрого \r\nпоиска по названию"));
        QCOMPARE(w.RxDBLookupCombo1->property("hint").toString(), QStringLiteral("Используйте для \r\nбыстрого поиска по БИК"));
        // Both search boxes, by name and by BIC, share the help topic and the list height.
        for (QComboBox *c : {w.RxDBLookupCombo2, w.RxDBLookupCombo1}) {
            QCOMPARE(c->property("helpTopic").toInt(), 3080);
            QCOMPARE(c->maxVisibleItems(), 8);
        }
        QCOMPARE(columns(w.RxDBGrid), (QStringList{QStringLiteral("Название BANK 305"), QStringLiteral("БИК BIK 72"),
                                                   QStringLiteral("Корр. счет CBill 153")}));
        QCOMPARE(w.RxDBGrid->font().family(), QStringLiteral("Arial"));
        QCOMPARE(w.RxDBGrid->font().pointSize(), 8);
        QCOMPARE(w.RxDBGrid->horizontalHeader()->defaultAlignment(), Qt::AlignCenter);
        QCOMPARE(w.RxDBGrid->selectionBehavior(), QAbstractItemView::SelectRows);
        // The highlight colour is the same when the window is inactive, so the selected row stays
        // visible.
        QCOMPARE(w.RxDBGrid->palette().color(QPalette::Inactive, QPalette::Highlight),
                 w.RxDBGrid->palette().color(QPalette::Active, QPalette::Highlight));
        QCOMPARE(w.OkButton->text(), QStringLiteral("Выбрать"));
        QCOMPARE(w.CancelButton->text(), QStringLiteral("Отмена"));
        QCOMPARE(statusText(w.StatusBar1), QStringLiteral("    INS - Добавить        Del - Удалить"));
        // "Обновить" shows the update window, owned by this window.
        QList<QWidget *> owners;
        // Records the parent of any update window shown and rejects it, so no update runs.
        a.answer([&](QDialog *d) {
            if (qobject_cast<TFormBankSprUpdate *>(d))
                owners << d->parentWidget();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(w.ButtonUpdateFromInet, Qt::LeftButton);
        QCOMPARE(owners, QList<QWidget *>{&w});
        // Clears the hook for the rest of the test.
        a.answer({});
        QStringList menu;
        for (QAction *m : w.PopupMenu->actions())
            menu << m->text() + QLatin1Char(' ') + m->shortcut().toString();
        QCOMPARE(menu, (QStringList{QStringLiteral("Добавить Ins"), QStringLiteral("Изменить "), QStringLiteral("Удалить Del")}));
    }

    // Checks both editors' labels with their boxes and help topics, the payer editor's tab order
    // and where the focus goes when it is shown.
    void editorsLabelsTabOrderAndFocus()
    {
        App a;
        // The entry gives the editor a record to open later in the test.
        a.entry(QStringLiteral("ООО Ромашка"));
        TPayerEditForm &e = *a.payerEdit;
        QCOMPARE(e.windowTitle(), QStringLiteral("Добавление/изменение"));
        QCOMPARE(e.property("helpTopic").toInt(), 3000);
        QVERIFY(e.windowFlags().testFlag(Qt::Tool));
        QCOMPARE(labelsOf(e), (QStringList{QStringLiteral("Краткое наименование:>PSnameEdit:2110"),
                                           QStringLiteral("Полное наименование:>PNameEdit:3010"), QStringLiteral("ИНН:>INNEdit:3060"),
                                           QStringLiteral("КПП:>CPPEdit:3070"), QStringLiteral("БИК:>BICEdit:3040"),
                                           QStringLiteral("Кор. счет:>CBillEdit:3030"), QStringLiteral("Банк:>BankLookupEdit1:3050"),
                                           QStringLiteral("Расчетный счет:>RBillEdit:3020")}));
        QCOMPARE(e.NoSecSing->text(), QStringLiteral("Вторая подпись не предусмотрена"));
        QCOMPARE(e.NoSecSing->toolTip(), QStringLiteral("Добавлять в платежное поручение специальную надпись"));
        QCOMPARE(e.NoSecSing->property("helpTopic").toInt(), 3090);
        QCOMPARE(e.OkButton->text(), QStringLiteral("&ОК"));
        QVERIFY(e.OkButton->isDefault());
        QCOMPARE(e.CancelButton->text(), QStringLiteral("О&тмена"));
        QStringList chain;
        // Walks the focus chain from OK, skipping widgets that take no focus, delegate it to a
        // proxy, or are not direct children of the editor; 11 steps reach each focusable box once.
        QWidget *w = e.OkButton;
        for (int i = 0; i < 11; ++i, w = w->nextInFocusChain()) {
            while (w->focusPolicy() == Qt::NoFocus || w->focusProxy() || w->parentWidget() != &e)
                w = w->nextInFocusChain();
            chain << w->objectName();
        }
        QCOMPARE(chain.join(QLatin1Char(' ')), QStringLiteral("OkButton CancelButton PSnameEdit PNameEdit INNEdit CPPEdit BICEdit "
                                                              "CBillEdit BankLookupEdit1 RBillEdit NoSecSing"));

        TBankEditForm &b = *a.bankEdit;
        QCOMPARE(b.windowTitle(), QStringLiteral("Добавление/изменение банка"));
        QCOMPARE(labelsOf(b), (QStringList{QStringLiteral("Банк:>BankEdit:3050"), QStringLiteral("БИК:>BICEdit:3040"),
                                           QStringLiteral("Кор. счет:>CBillEdit:3030")}));
        QCOMPARE(b.OkButton->text(), QStringLiteral("&ОК"));
        QCOMPARE(b.CancelButton->text(), QStringLiteral("О&тмена"));

        // Activation: the name box has the focus with its text selected.
        a.payers().first();
        // The only payer is put in edit mode and the editor is shown on it.
        a.payers().edit();
        showActive(e);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(e.PSnameEdit));
        QCOMPARE(e.PSnameEdit->selectedText(), QStringLiteral("ООО Ромашка"));
        // Closes the editor without OK.
        e.reject();
    }

    // Checks that the references menu follows the view menu, and that its two items open the bank
    // and the payer directory, in that order.
    void journalMenuShowsTheDirectories()
    {
        App a;
        QStringList menus;
        for (QAction *m : a.form->menuBar()->actions())
            menus << m->text();
        // Checks relative position only: the references menu must sit right after the view menu in
        // the menu bar.
        QCOMPARE(menus.indexOf(QStringLiteral("Справочники")), menus.indexOf(QStringLiteral("Вид")) + 1);
        QMenu *refs = a.form->findChild<QMenu *>(QStringLiteral("ReferenceMenu"));
        QStringList items;
        for (QAction *i : refs->actions())
            items << i->objectName() + QLatin1Char('=') + i->text();
        QCOMPARE(items, (QStringList{QStringLiteral("ReferenceBankMenu=Справочник банков"),
                                     QStringLiteral("ReferencePayGetterMenu=Справочник плательщиков/получателей")}));
        QList<QDialog *> shown;
        // Accepted is returned without touching the windows; only the order of the shown dialogs
        // is checked.
        a.answer([&](QDialog *d) { shown << d; return int(QDialog::Accepted); });
        // trigger runs each item's handler synchronously, with the hook answering the modal window
        // it opens.
        for (QAction *i : refs->actions())
            i->trigger();
        QCOMPARE(shown, (QList<QDialog *>{a.bankSpr, a.payerSpr}));
    }

    // ---- Payer directory commands --------------------------------------------

    void commandsOfThePayerDirectory()
    {
        // The order names the first entry as payer and a second name as recipient before that name
        // exists; Ins adds it, so both entries are in use by the time Del is tried.
        App a;
        // Message prompts are answered by this script and recorded in shown().
        PromptScript prompts;
        a.entry(QStringLiteral("ООО Ромашка"), QStringLiteral("ПАО СБЕРБАНК"));
        a.order(1, QStringLiteral("ООО Ромашка"), QStringLiteral("АО Лютик"));
        TPayerSprForm &w = *a.payerSpr;
        showActive(w);
        // The grid has the focus when the directory opens.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.DBGrid1));

        // Ins adds through the editor; its OK posts.
        QString shownName;
        // The hook fills the editor and clicks OK inside it, then returns the result OK set, so
        // the outcome is the editor's own.
        a.answer([&](QDialog *d) {
            shownName = a.payerEdit->PSnameEdit->text();
            a.payerEdit->PSnameEdit->setText(QStringLiteral("АО Лютик"));
            a.payerEdit->OkButton->click();
            return d->result();
        });
        QTest::keyClick(w.DBGrid1, Qt::Key_Insert);
        // A new record starts with a placeholder name, which the editor shows before any typing.
        QCOMPARE(shownName, QStringLiteral("Новый плательщик/получатель"));
        QCOMPARE(a.payers().recordCount(), 2);

        // Copy: the editor shows the copy's name; Cancel drops it.
        a.payers().first();
        a.answer([&](QDialog *) {
            shownName = a.payerEdit->PSnameEdit->text();
            a.payerEdit->CancelButton->click();
            return int(QDialog::Rejected);
        });
        w.AddCopyButton->click();
        // The copy proposes the source name with "#1" appended.
        QCOMPARE(shownName, QStringLiteral("АО Лютик#1"));
        QCOMPARE(a.payers().recordCount(), 2);
        // Cancel must also take the table out of insert mode, not only leave the row count
        // unchanged.
        QCOMPARE(a.payers().state(), DbTable::Browse);

        // Edit renames the entry in the order, as payer and as recipient.
        QVERIFY(a.payers().findKey({QStringLiteral("ООО Ромашка")}));
        a.answer([&](QDialog *d) {
            a.payerEdit->PSnameEdit->setText(QStringLiteral("ООО Ромашка и К"));
            a.payerEdit->OkButton->click();
            return d->result();
        });
        w.EditButton->click();
        // The order's Payer field follows the rename.
        QCOMPARE(App::field(a.pays(), "Payer"), QStringLiteral("ООО Ромашка и К"));
        QCOMPARE(App::field(a.payers(), "PSName"), QStringLiteral("ООО Ромашка и К"));
        // recNo is 1-based and grid rows are 0-based, so the grid stays on the edited record.
        QCOMPARE(w.DBGrid1->currentIndex().row(), a.payers().recNo() - 1);

        // Del: asks, and refuses an entry in use.
        prompts.answer(Prompt::Yes);
        QTest::keyClick(w.DBGrid1, Qt::Key_Delete);
        QCOMPARE(prompts.shown().size(), 2);
        QCOMPARE(prompts.shown().last().caption, QStringLiteral("Удаление..."));
        QCOMPARE(a.payers().recordCount(), 2);
        QVERIFY(a.payers().findKey({QStringLiteral("АО Лютик")}));
        // The other entry is refused as well, because the order names it as recipient.
        prompts.answer(Prompt::Yes);
        w.DeleteButton->click();
        QCOMPARE(prompts.shown().size(), 4); // used as the recipient
        QCOMPARE(a.payers().recordCount(), 2);

        // The search box makes the chosen name current.
        QCOMPARE(w.RxDBLookupCombo2->count(), 2);
        QCOMPARE(w.RxDBLookupCombo2->itemText(1), QStringLiteral("ООО Ромашка и К"));
        // Emitting activated stands in for a pick from the open list.
        Q_EMIT w.RxDBLookupCombo2->activated(1);
        QCOMPARE(App::field(a.payers(), "PSName"), QStringLiteral("ООО Ромашка и К"));
        QCOMPARE(w.DBGrid1->currentIndex().row(), 1);

        // Double-click and Enter choose.
        const QRect cell = w.DBGrid1->visualRect(w.DBGrid1->model()->index(0, 0));
        QTest::mouseDClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QVERIFY(!w.isVisible());
        QCOMPARE(App::field(a.payers(), "PSName"), QStringLiteral("АО Лютик"));
        // The window is shown again before each key, since Escape and Return close it.
        showActive(w);
        QTest::keyClick(w.DBGrid1, Qt::Key_Escape);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        showActive(w);
        QTest::keyClick(w.DBGrid1, Qt::Key_Return);
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    // An existing entry already carries the placeholder name a new entry gets, so the first OK in
    // the add editor fails.
    void editorAfterAFailedPostOnlyCloses()
    {
        App a;
        PromptScript prompts;
        a.entry(QStringLiteral("Новый плательщик/получатель"));
        a.entry(QStringLiteral("Я последний"));
        // Filled inside the hook, read after the modal window has returned.
        bool readOnly = false, bankReadOnly = false;
        int second = -1;
        a.answer([&](QDialog *) {
            TPayerEditForm &e = *a.payerEdit;
            e.OkButton->click(); // the proposed name is taken
            // After the failed post, the text boxes and the bank box are expected to be read-only.
            readOnly = e.PSnameEdit->isReadOnly() && e.BICEdit->isReadOnly() && e.PNameEdit->isReadOnly();
            bankReadOnly = e.BankLookupEdit1->isReadOnly();
            // Typing, ticking the box and a second OK must not post: the second OK only closes the
            // editor with Rejected.
            type(e.PSnameEdit, QStringLiteral("x"));
            e.NoSecSing->click();
            e.OkButton->click();
            second = e.result();
            return e.result();
        });
        // Calls the add command directly, not through a key or button.
        a.payerSpr->AddButtonClick();
        // Exactly one prompt: the duplicate-name message.
        QCOMPARE(prompts.texts(), QStringList{QStringLiteral("Указанный плательщик/получатель уже есть в справочнике. Измените его "
                                                             "краткое наименование и повторите попытку.")});
        QVERIFY(readOnly);
        QVERIFY(bankReadOnly);
        QCOMPARE(second, int(QDialog::Rejected));
        // Neither the failed add nor the second OK adds a row.
        QCOMPARE(a.payers().recordCount(), 2);
        // The entry that became current is untouched.
        QVERIFY(a.payers().findKey({QStringLiteral("Я последний")}));
        QVERIFY(!a.payers().fieldByName(QStringLiteral("NoSecSign"))->asBoolean());
    }

    // Checks that closing either editor by its close box, with no button pressed, rejects and
    // cancels the pending insert.
    void closeBoxOfTheEditorsCancels()
    {
        App a;
        a.payers().append();
        a.payers().fieldByName(QStringLiteral("PSName"))->setAsString(QStringLiteral("x"));
        // A zero-delay single shot runs once ShowModal's event loop has started and closes the
        // window as the close box would; the editor as context drops the call if the editor is
        // gone.
        QTimer::singleShot(0, a.payerEdit, [&] { a.payerEdit->close(); });
        QCOMPARE(a.payerEdit->ShowModal(), int(QDialog::Rejected));
        // The append started above is cancelled: back in Browse with no rows.
        QCOMPARE(a.payers().state(), DbTable::Browse);
        QCOMPARE(a.payers().recordCount(), 0);
        // The bank editor is opened on an empty appended record with nothing filled in.
        a.banks().append();
        QTimer::singleShot(0, a.bankEdit, [&] { a.bankEdit->close(); });
        QCOMPARE(a.bankEdit->ShowModal(), int(QDialog::Rejected));
        QCOMPARE(a.banks().state(), DbTable::Browse);
        QCOMPARE(a.banks().recordCount(), 0);
    }

    // ---- The select protocol from the order editor ----------------------------

    void orderEditorTakesPayerAndRecipientFromTheDirectory()
    {
        // The three names sort in the order listed here; the order's recipient name is not in the
        // directory at all.
        App a;
        for (const char *n : {"АО Лютик", "ООО Ромашка", "ИП Сидоров"})
            a.entry(QString::fromUtf8(n));
        a.order(1, QStringLiteral("ООО Ромашка"), QStringLiteral("Удалённый"));
        a.payers().first(); // "АО Лютик"
        QString currentWhenShown;
        // The directory's answer; switched to Rejected later to test Cancel.
        int answer = QDialog::Accepted;
        std::function<void()> inDirectory;
        a.answer([&](QDialog *d) {
            // The order editor presses both browse buttons, each opening the payer directory
            // modally through this same hook.
            if (d == a.payEdit) {
                a.payEdit->BrowsePayerButton->click();
                a.payEdit->BrowseGetterButton->click();
                return int(QDialog::Accepted);
            }
            if (d == a.payerSpr) {
                // Notes which entry was current when the directory opened, then moves to the
                // second entry in sort order as the user's choice.
                currentWhenShown += App::field(a.payers(), "PSName") + QLatin1Char(';');
                if (inDirectory)
                    inDirectory();
                a.payers().last(); // "ООО Ромашка"
                a.payers().prior(); // "ИП Сидоров"
                return answer;
            }
            return int(QDialog::Rejected);
        });
        // OK: positioned on the present payer; a missing recipient leaves the row where it was.
        a.form->ChButtonClick();
        QCOMPARE(currentWhenShown, QStringLiteral("ООО Ромашка;ИП Сидоров;"));
        QCOMPARE(App::field(a.pays(), "Payer"), QStringLiteral("ИП Сидоров"));
        QCOMPARE(App::field(a.pays(), "Getter"), QStringLiteral("ИП Сидоров"));
        // The journal posts the order after its editor returns Accepted.
        QCOMPARE(a.pays().state(), DbTable::Browse); // posted by the journal
        // Cancel changes nothing.
        answer = QDialog::Rejected;
        a.form->ChButtonClick();
        QCOMPARE(App::field(a.pays(), "Payer"), QStringLiteral("ИП Сидоров"));

        // A rename from inside the order editor posts the order being entered
        // and the order editor keeps editing it under the new name.
        answer = QDialog::Accepted;
        // Set inside the hook: whether the order is still in edit mode after the rename.
        bool editingAfter = false;
        // Nested modal windows: the order editor, then the payer directory from the recipient
        // browse, then the payer editor from the directory's Edit button.
        a.answer([&](QDialog *d) {
            if (d == a.payEdit) {
                // The new order's payer is set by name before the directory is opened.
                a.pays().fieldByName(QStringLiteral("Payer"))->setAsString(QStringLiteral("АО Лютик"));
                a.payEdit->BrowseGetterButton->click();
                editingAfter = a.pays().state() == DbTable::Edit;
                return int(QDialog::Accepted);
            }
            if (d == a.payerSpr) {
                if (a.payers().findKey({QStringLiteral("АО Лютик")}))
                    a.payerSpr->EditButton->click();
                return int(QDialog::Accepted);
            }
            if (d == a.payerEdit) {
                a.payerEdit->PSnameEdit->setText(QStringLiteral("АО Лютик и Ко"));
                a.payerEdit->OkButton->click();
                return d->result();
            }
            return int(QDialog::Rejected);
        });
        // Adds a new order through the journal; every nested window opens inside this call.
        a.form->AddButtonClick();
        QVERIFY(editingAfter);
        // The new order is stored next to the first one.
        QCOMPARE(a.pays().recordCount(), 2);
        a.pays().last();
        // The payer set before the rename, the recipient picked after it, and the editor's payer
        // box all carry the new name.
        QCOMPARE(App::field(a.pays(), "Payer"), QStringLiteral("АО Лютик и Ко"));
        QCOMPARE(App::field(a.pays(), "Getter"), QStringLiteral("АО Лютик и Ко"));
        QCOMPARE(a.payEdit->PayerEdit->text(), QStringLiteral("АО Лютик и Ко"));
    }

    // ---- Bank directory commands ---------------------------------------------

    void commandsOfTheBankDirectory()
    {
        // One payer names a bank that the directory does not have yet.
        App a;
        PromptScript prompts;
        a.entry(QStringLiteral("ООО Ромашка"), QStringLiteral("ПАО СБЕРБАНК г Москва"));
        TBankSprForm &w = *a.bankSpr;
        showActive(w);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.RxDBGrid));
        // Auto-fill adds one bank, taken from the one payer with a bank name, and asks nothing.
        w.AutoFullButton->click();
        QCOMPARE(a.banks().recordCount(), 1);
        QVERIFY(prompts.shown().isEmpty());
        QString shown;
        // Gives the new bank BIC 044525593 and accepts; its name is the placeholder the editor
        // proposes.
        a.answer([&](QDialog *d) {
            shown = a.bankEdit->BankEdit->text();
            a.bankEdit->BICEdit->setText(QStringLiteral("044525593"));
            a.bankEdit->OkButton->click();
            return d->result();
        });
        QTest::keyClick(w.RxDBGrid, Qt::Key_Insert);
        QCOMPARE(shown, QStringLiteral("Новый банк"));
        QCOMPARE(a.banks().recordCount(), 2);
        // The BIC box finds a bank.
        QCOMPARE(w.RxDBLookupCombo1->count(), 2);
        const int row = w.RxDBLookupCombo1->findText(QStringLiteral("044525593"));
        Q_EMIT w.RxDBLookupCombo1->activated(row);
        QCOMPARE(App::field(a.banks(), "BANK"), QStringLiteral("Новый банк"));
        // The grid row equals the BIC box's row, so grid and box list the banks in the same order.
        QCOMPARE(w.RxDBGrid->currentIndex().row(), row);
        prompts.answer(Prompt::Yes);
        // Delete asks once and removes the current bank.
        QTest::keyClick(w.RxDBGrid, Qt::Key_Delete);
        QCOMPARE(a.banks().recordCount(), 1);
        prompts.answer(Prompt::Yes);
        // Clearing the whole directory asks first and also empties the grid's model.
        w.DeleteAllButton->click();
        QCOMPARE(a.banks().recordCount(), 0);
        QCOMPARE(w.RxDBGrid->model()->rowCount(), 0);
        prompts.answer(Prompt::Yes);
        w.DeleteAllButton->click(); // asked on an empty table too
        // Three prompts: Delete and the two clear-all clicks.
        QCOMPARE(prompts.shown().size(), 3);
        // Clearing the directory leaves the payers' bank names as they were.
        QCOMPARE(App::field(a.payers(), "Bank"), QStringLiteral("ПАО СБЕРБАНК г Москва"));
    }

    // ---- The payer editor's bank box, typed into -------------------------------

    void bankBoxCompletesWhileTyping()
    {
        // 300 banks, two of them fixed, with BICs 044525225 and 044525593.
        App a;
        a.manyBanks(300);
        // The editor opens on a new, empty payer.
        a.payers().append();
        TPayerEditForm &e = *a.payerEdit;
        showActive(e);
        QCOMPARE(e.BankLookupEdit1->count(), 300);

        // A BIC typed into its box fills the bank.
        e.BICEdit->setFocus(Qt::TabFocusReason);
        // The bank is looked up only when the BIC is complete at 9 characters.
        QTest::keyClicks(e.BICEdit, QStringLiteral("04452522"));
        QCOMPARE(e.BankLookupEdit1->currentText(), QString()); // 8 characters: nothing yet
        QTest::keyClicks(e.BICEdit, QStringLiteral("5"));
        QCOMPARE(e.BankLookupEdit1->currentText(), QStringLiteral("ПАО СБЕРБАНК г Москва"));
        QCOMPARE(e.CBillEdit->text(), QStringLiteral("30101810400000000225"));

        // Lower-case letters are completed with the stored name, the rest selected.
        QLineEdit *line = e.BankLookupEdit1->lineEdit();
        e.BankLookupEdit1->setFocus(Qt::TabFocusReason);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        // Text-only events in lower case; the box finds the stored name regardless of case and
        // replaces the typed part with it.
        type(line, QStringLiteral("ао \"ал"));
        QCOMPARE(line->text(), QStringLiteral("АО \"АЛЬФА-БАНК\" г Москва"));
        // Everything after the 6 typed characters is selected and the cursor stays at 6, so the
        // next key replaces the proposal.
        QCOMPARE(line->selectedText(), QStringLiteral("ЬФА-БАНК\" г Москва"));
        QCOMPARE(line->cursorPosition(), 6);
        QCOMPARE(e.BICEdit->text(), QStringLiteral("044525593"));
        QCOMPARE(e.CBillEdit->text(), QStringLiteral("30101810200000000593"));
        // Deleting the proposed tail keeps the bank's BIC.
        QTest::keyClick(line, Qt::Key_Backspace);
        QCOMPARE(line->text(), QStringLiteral("АО \"АЛ"));
        QCOMPARE(e.BICEdit->text(), QStringLiteral("044525593"));
        // A choice from the list.
        e.BankLookupEdit1->showPopup();
        QListView *list = qobject_cast<QListView *>(e.BankLookupEdit1->view());
        // QTRY polls, since the popup appears through the event loop.
        QTRY_VERIFY(list->isVisible());
        const QModelIndex sber = e.BankLookupEdit1->model()->index(e.BankLookupEdit1->findText(QStringLiteral("ПАО СБЕРБАНК г Москва")), 0);
        // The list opens on the bank matching the typed text.
        QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("АО \"АЛЬФА-БАНК\" г Москва")); // opened at the typed name
        list->setCurrentIndex(sber);
        // Return on a list item chooses it; the BIC and account update once the popup closes,
        // hence QTRY_COMPARE.
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(e.BICEdit->text(), QStringLiteral("044525225"));
        QCOMPARE(e.BankLookupEdit1->currentText(), QStringLiteral("ПАО СБЕРБАНК г Москва"));
        // Enter is OK, which takes the bank box's text.
        e.PSnameEdit->setText(QStringLiteral("ООО Ромашка"));
        // Return in the bank box's line acts as the default OK button and stores the box's text.
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(e.result(), int(QDialog::Accepted));
        QCOMPARE(App::field(a.payers(), "Bank"), QStringLiteral("ПАО СБЕРБАНК г Москва"));
        QCOMPARE(App::field(a.payers(), "BIK"), QStringLiteral("044525225"));

        // Opening the entry again changes nothing by itself.
        a.payers().edit();
        // A bank name that matches no bank, written straight into the record.
        a.payers().fieldByName(QStringLiteral("Bank"))->setAsString(QStringLiteral("Сбербанк (как записано)"));
        showActive(e);
        // Showing the editor keeps a non-matching name as it was, both in the box and in the
        // record.
        QCOMPARE(e.BankLookupEdit1->currentText(), QStringLiteral("Сбербанк (как записано)"));
        QCOMPARE(App::field(a.payers(), "Bank"), QStringLiteral("Сбербанк (как записано)"));
        e.reject();
    }

    // ---- Looking at them ------------------------------------------------------

    void screenshots()
    {
        // Runs only when KV_SHOT_DIR is set; the pictures are for looking at, and no values are
        // compared.
        if (qEnvironmentVariableIsEmpty("KV_SHOT_DIR"))
            QSKIP("KV_SHOT_DIR names the folder for the pictures");
        App a;
        // 5000 banks fill the bank box's list with both long and short names.
        a.manyBanks(5000);
        const QStringList names = {QStringLiteral("ООО \"Ромашка\""), QStringLiteral("АО \"Лютик и партнёры\""),
                                   QStringLiteral("ИП Сидоров Пётр Сергеевич"),
                                   QStringLiteral("ФГУП \"Ведомственная охрана\"")};
        // Names cycle through the four, and from i = 4 on " №i" is added so each stays unique; odd
        // i get one bank, even i the long one; RBill is "40702810" plus i in 12 digits, 20
        // characters.
        for (int i = 0; i < 40; ++i)
            a.entry(names[i % names.size()] + (i < names.size() ? QString() : QStringLiteral(" №%1").arg(i)),
                    i % 2 ? QStringLiteral("ПАО СБЕРБАНК г Москва")
                          : QStringLiteral("ФИЛИАЛ \"ЦЕНТРАЛЬНЫЙ\" ПАО БАНКА \"ФК ОТКРЫТИЕ\" г Москва"),
                    QStringLiteral("40702810%1").arg(i, 12, 10, QLatin1Char('0')));
        // The journal is shown too, as the parent of the directory windows.
        a.form->show();
        a.payerSpr->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.payerSpr));
        // Short waits let the windows finish painting before the grab.
        QTest::qWait(200);
        shot(*a.payerSpr, QStringLiteral("payer-directory"));
        a.payerSpr->hide();
        a.bankSpr->show();
        QVERIFY(QTest::qWaitForWindowExposed(a.bankSpr));
        QTest::qWait(200);
        shot(*a.bankSpr, QStringLiteral("bank-directory"));
        a.bankSpr->hide();

        a.payers().first();
        // The editor is opened on the first payer in edit mode.
        a.payers().edit();
        showActive(*a.payerEdit);
        shot(*a.payerEdit, QStringLiteral("payer-editor"));
        QLineEdit *line = a.payerEdit->BankLookupEdit1->lineEdit();
        a.payerEdit->BankLookupEdit1->setFocus(Qt::TabFocusReason);
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        // Two completion pictures: a short prefix, then the prefix of a long name.
        type(line, QStringLiteral("пао сб"));
        QTest::qWait(100);
        shot(*a.payerEdit, QStringLiteral("payer-editor-completion"));
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Delete);
        type(line, QStringLiteral("филиал №10"));
        QTest::qWait(100);
        shot(*a.payerEdit, QStringLiteral("payer-editor-completion-long"));
        // The popup list is its own window, so the whole screen is grabbed.
        a.payerEdit->BankLookupEdit1->showPopup();
        QTest::qWait(300);
        screenShot(QStringLiteral("payer-editor-bank-list"));
        a.payerEdit->BankLookupEdit1->hidePopup();
        a.payerEdit->reject();

        a.banks().first();
        a.banks().edit();
        showActive(*a.bankEdit);
        QTest::qWait(100);
        shot(*a.bankEdit, QStringLiteral("bank-editor"));
        a.bankEdit->reject();

        // An appended order gives the order editor a record; cancel drops it afterwards.
        a.pays().append();
        showActive(*a.payEdit);
        QTest::qWait(100);
        shot(*a.payEdit, QStringLiteral("order-editor"));
        a.payEdit->reject();
        a.pays().cancel();
    }
};

// QTEST_MAIN builds the application object the widgets need and runs every test slot.
QTEST_MAIN(TestDirectoryWindows)
#include "tst_directorywindows.moc"
