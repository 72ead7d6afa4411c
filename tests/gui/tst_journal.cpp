/*
 * GUI tests for the payment-order journal window and its editor. They cover layout, menus,
 * numbering of new orders, copying, editing, deleting, the view modes, the VAT line rules, the
 * checks OK makes, and behaviour when another process holds the database. Each test builds a
 * Journal: settings for the next number and view mode are written first, then the journal, its
 * data module, the editor and the settings dialog are created on a database made from the
 * template. The editor is never shown modally: Modal::setHook, mostly through answerEditor, plays
 * the user and returns its result. PromptScript records message boxes and answers them from a
 * queue. init fixes the clock, and cleanup restores the clock, the folder hook and the session's
 * busy timeout.
 */
#include "Clock.h"
#include "DataUnit.h"
#include "DbControls.h"
#include "DbDateEdit.h"
#include "DbListView.h"
#include "DbMaintenance.h"
#include "FolderCopy.h"
#include "GuiSeams.h"
#include "GuiTestSupport.h"
#include "PayEdit.h"
#include "PaySelect.h"
#include "RegWorksUnit.h"
#include "Setting.h"
#include "TableDefs.h"
#include "TemplateJournal.h"
#include "TestSupport.h"
#include "Version.h"

#include <QAction>
#include <QHeaderView>
#include <QStyle>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

#include <QProcess>
#include <functional>
#include <memory>

namespace {

// The fixed day the clock is set to in init. addOrder dates orders on it, and the tests expect new
// and copied orders to carry it.
const QDate kToday(2024, 3, 31);

using Fields = QList<QPair<QString, QVariant>>;

// A journal with its editor and settings dialog on a database made from the
// template, opened by the open sequence as at start-up.
struct Journal {
    // The declaration order matters: dir is destroyed after data and form, so the database files
    // outlive the open tables.
    ScopedSettings settings;
    InstantWaits waits;
    QTemporaryDir dir;
    std::unique_ptr<TDataBase1> data;
    std::unique_ptr<TPaySelectForm> form;
    TPayEditForm *editor = nullptr;
    TSettingForm *setting = nullptr;

    // nextNumber is the stored number of the last order given. The next new order gets nextNumber
    // + 1 (41 gives 42). viewMode is the stored view, with 2 meaning the last month as
    // viewCommandsAndTheirMarks shows.
    explicit Journal(int nextNumber = 41, int viewMode = 0)
    {
        useTemplateDatabase(dir);
        // Both values are written before the form is created, so the form and the data module find
        // them when they start.
        RegWriteInteger(QStringLiteral("EditPayNextNumber"), nextNumber);
        RegWriteInteger(QStringLiteral("PayTableViewMode"), viewMode);
        createJournal(form, data);
        editor = new TPayEditForm(form.get());
        setting = new TSettingForm(form.get());
    }
    ~Journal()
    {
        Modal::setHook({});
        form.reset(); // the windows go before the data module
        data.reset();
    }
    // The same call the start-up timer makes. Tests call it directly so they need not show the
    // window and wait.
    void open() { data->CreateDataBaseAndOpenAllTable(); }
    DbTable &pays() { return data->PaysTable; }
    DbField *f(const char *name) { return pays().fieldByName(QString::fromLatin1(name)); }

    // Num, today's date and a fresh GridKey are set first, then the given fields. A field in the
    // list, such as Date, therefore overrides the default.
    void addOrder(double num, const Fields &fields = {})
    {
        pays().append();
        pays().fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        pays().fieldByName(QStringLiteral("Date"))->setAsDate(kToday);
        // GridKey is the value that must be unique. keyViolationOnNewDropsTheRow makes two orders
        // share it by reseeding the generator.
        pays().fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        for (const auto &[name, value] : fields)
            pays().fieldByName(name)->setValue(value);
        pays().post();
    }

    // The editor answers as the user would: `fill` types, then OK or Отмена.
    void answerEditor(bool ok, std::function<void(TPayEditForm &)> fill = {})
    {
        // Dialogs other than the editor are rejected. fill runs while the editor would be open,
        // with the record in whatever state the journal put it.
        Modal::setHook([this, ok, fill](QDialog *d) {
            if (d != editor)
                return int(QDialog::Rejected);
            if (fill)
                fill(*editor);
            if (!ok)
                return int(QDialog::Rejected);
            // OK is clicked for real, and the editor's own result is returned. If OK refuses the
            // input, the journal sees a cancel.
            editor->OkButton->click();
            return editor->result();
        });
    }
    // -1 means the setting is missing.
    int stored() { return RegReadInteger(QStringLiteral("EditPayNextNumber"), -1); }
};

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every test runs with the clock fixed at ten in the morning of kToday. This is why new and
    // copied orders carry kToday.
    void init() { Clock::setNow(QDateTime(kToday, QTime(10, 0))); }
    void cleanup()
    {
        Clock::reset();
        // The folder hook is put back to a no-op that reports success, and the busy timeout of the
        // shared session is restored. Some tests change both, and they outlive the test.
        TPaySelectForm::openFolderHook = [](const QUrl &) { return true; };
        DbSession::instance().setBusyTimeout(10000);
    }

    // ---- Journal ----------------------------------------------------------

    void windowCaptionAndLayout()
    {
        ScopedSettings s;
        {
            TPaySelectForm form;
            // With no bank directory date stored, the caption ends in " - - " in place of a date.
            QCOMPARE(form.windowTitle(), QStringLiteral("Квитон " KV_VERSION_STRING ". Cправочник банков от:  - - "));
            const QString title = form.windowTitle();
            QCOMPARE(title.at(title.indexOf(QStringLiteral("правочник")) - 1), QLatin1Char('C')); // Latin, not Cyrillic С
            // 761×460 is the design size. Resizing to 600×400 yields 638×460, so the window keeps
            // a minimum of 638 wide and 460 high.
            QCOMPARE(form.size(), QSize(761, 460)); // the design height is below the minimum
            form.resize(600, 400);
            QCOMPARE(form.size(), QSize(638, 460));
            QCOMPARE(form.property("helpTopic").toInt(), 1000);
            QCOMPARE(form.StatusPanel->text(), QStringLiteral("INS - Добавить, Del - Удалить,  ENTER - Открыть"));
            QVERIFY(form.StatusPanel->width() >= 300);
        }
        RegWriteString(QStringLiteral("BnkSprDate"), QStringLiteral("01.02.2024"));
        RegWriteInteger(QStringLiteral("BnkSprVer"), 17);
        TPaySelectForm form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Квитон " KV_VERSION_STRING ". Cправочник банков от: 01.02.2024"));
        // The stored version is read back at start-up. setBankDirectory then replaces both the
        // version and the date shown in the caption.
        QCOMPARE(form.bankDirVersion(), 17);
        form.setBankDirectory(18, QStringLiteral("05.03.2024"));
        QVERIFY(form.windowTitle().endsWith(QStringLiteral("от: 05.03.2024")));
    }

    void placementIsRemembered()
    {
        ScopedSettings s;
        {
            TPaySelectForm form;
            form.show();
            form.setGeometry(40, 60, 900, 600);
            // Closing the window writes its placement to the setting. The next form takes its
            // size, 900×600, from there.
            form.close();
        }
        QVERIFY(!RegReadString(TPaySelectForm::placementSetting(), QString()).isEmpty());
        TPaySelectForm again;
        QCOMPARE(again.size(), QSize(900, 600));
        // A damaged value is ignored.
        RegWriteString(TPaySelectForm::placementSetting(), QStringLiteral("garbage"));
        TPaySelectForm third;
        QCOMPARE(third.size(), QSize(761, 460));
    }

    void toolBarAndMenus()
    {
        Journal j;
        struct B { const char *name, *caption, *hint; };
        const B buttons[] = {
            {"AddNewButton", "Создать", "Создать новое \r\nплатежное поручение"},
            {"EditButton", "Изменить", "Изменить выбранное \r\nплатежное поручение"},
            {"AddCopyButton", "Копировать", "Создать новое \r\nплатежное поручение,\r\nаналогичное выбранному"},
            {"DelButton", "Удалить", "Удалить выбранное \r\nплатежное поручение"},
            {"ReportButton", "Реестр", "Формировать реестр\r\nплатежных поручений"},
            {"PreviewButton", "Просмотр", "Предварительный промотр \r\nвыбранного платежного поручения"},
            {"PrintButton", "Печать", "Печать выбранного \r\nплатежного поручения"},
            {"OptionsButton", "Настройки", "Настройки программы "},
            {"ExitButton", "Выход", "Завершить работу с программой"},
        };
        QStringList order;
        // Each tool button is listed by its object name and each separator as "|". Other widgets
        // in the tool bar are left out of the order.
        for (QAction *a : j.form->ToolBar->actions())
            if (auto *b = qobject_cast<QToolButton *>(j.form->ToolBar->widgetForAction(a)))
                order << b->objectName();
            else if (a->isSeparator())
                order << QStringLiteral("|");
        QCOMPARE(order.join(QLatin1Char(' ')), QStringLiteral("AddNewButton EditButton AddCopyButton DelButton | ReportButton "
                                                             "PreviewButton PrintButton | OptionsButton ExitButton"));
        for (const B &b : buttons) {
            auto *w = j.form->findChild<QToolButton *>(QString::fromLatin1(b.name));
            QCOMPARE(w->text(), QString::fromUtf8(b.caption));
            QCOMPARE(w->property("hint").toString(), QString::fromUtf8(b.hint));
            // The hint keeps the "\r\n" breaks as written, while the tooltip shows the same text
            // with plain "\n" breaks.
            QCOMPARE(w->toolTip(), QString::fromUtf8(b.hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QCOMPARE(w->size(), QSize(67, 36));
        }
        QStringList menus;
        for (QAction *m : j.form->menuBar()->actions())
            menus << m->text();
        QCOMPARE(menus, (QStringList{QStringLiteral("Платежное поручение"), QStringLiteral("Вид"), QStringLiteral("Справочники"),
                                     QStringLiteral("Печать"), QStringLiteral("Сервис"), QStringLiteral("&Помощь")}));
        const QPair<const char *, int> help[] = {{"AddNewMenu", 1010}, {"EditMenu1", 1020}, {"CopyMenu", 1030},
                                                 {"DelMenu1", 1040}, {"PrintMenu1", 1060}};
        // Each pair is a menu item's name and the help topic stored in its helpTopic property.
        for (const auto &[name, topic] : help)
            QCOMPARE(actionNamed(*j.form, name)->property("helpTopic").toInt(), topic);
        QCOMPARE(actionNamed(*j.form, "AddMenu")->shortcut(), QKeySequence(Qt::Key_Insert));
        QCOMPARE(actionNamed(*j.form, "DelMenu")->shortcut(), QKeySequence(Qt::Key_Delete));
    }

    // Every item of the menus and the list's pop-up, with its caption, help
    // topic and shortcut, in its place. Items other windows add may stand
    // between them.
    void everyMenuItemInItsPlace()
    {
        Journal j;
        // Flattens a menu into strings. Items become "name|text|topic|shortcut", with an empty
        // topic when it is 0. Separators become "-" and submenus become ">text". A submenu's items
        // are prefixed with "text > ", so "Импорт ... > pay184xlsInport|..." names an item inside
        // the import submenu.
        const auto flat = [](QMenu *menu) {
            QStringList items;
            std::function<void(QMenu *, const QString &)> walk = [&](QMenu *m, const QString &in) {
                for (QAction *a : m->actions()) {
                    if (a->isSeparator()) {
                        items << in + QStringLiteral("-");
                    } else if (a->menu()) {
                        items << in + QStringLiteral(">") + a->text();
                        walk(a->menu(), in + a->text() + QStringLiteral(" > "));
                    } else {
                        const int topic = a->property("helpTopic").toInt();
                        items << in + QStringList{a->objectName(), a->text(), topic ? QString::number(topic) : QString(),
                                                  a->shortcut().toString(QKeySequence::PortableText)}
                                              .join(QLatin1Char('|'));
                        // Every listed item must also be enabled and visible, and the failure
                        // message names it.
                        QVERIFY2(a->isEnabled() && a->isVisible(), qPrintable(a->text()));
                    }
                }
            };
            walk(menu, QString());
            return items;
        };
        const QString imports = QStringLiteral("Импорт плательщиков/получателей > ");
        const QList<QPair<QString, QStringList>> expected = {
            {QStringLiteral("Платежное поручение"),
             {QStringLiteral("AddNewMenu|Создать новое|1010|"), QStringLiteral("EditMenu1|Изменить выбранное|1020|"),
              QStringLiteral("CopyMenu|Копировать выбранное|1030|"), QStringLiteral("DelMenu1|Удалить|1040|")}},
            {QStringLiteral("Вид"),
             {QStringLiteral("ViewAll|Все поручения||"), QStringLiteral("ViewYear|Последний год||"),
              QStringLiteral("ViewMonth|Последний месяц||")}},
            {QStringLiteral("Справочники"),
             {QStringLiteral("ReferenceBankMenu|Справочник банков||"),
              QStringLiteral("ReferencePayGetterMenu|Справочник плательщиков/получателей||")}},
            {QStringLiteral("Печать"),
             {QStringLiteral("ReeRepMenu|Реестр платежных поручений|1050|"),
              QStringLiteral("ReeRepSMenu|Реестр платежных поручений сокр.||"),
              QStringLiteral("PreviewMenu|Педпросмотр платежного поручения||"),
              QStringLiteral("PrintMenu1|Печать платежного поручения|1060|")}},
            {QStringLiteral("Сервис"),
             {QStringLiteral("SettingMenu|Настройки||"), QStringLiteral(">Импорт плательщиков/получателей"),
              imports + QStringLiteral("ImportBisnes6Menu|Импорт из БИЗНЕС ПАК 6.00||"),
              imports + QStringLiteral("pay184xlsInport|Импорт из pay184.xls||"),
              imports + QStringLiteral("OtherImportMenu|Прочий импорт||"),
              QStringLiteral("ErasePaysMenu|Очистка журнала поручений||"),
              QStringLiteral("MenuBankSprUpdate|Обновить справочник банков||"), QStringLiteral("-"),
              QStringLiteral("CheckDetailsMenu|Проверить реквизиты||"),
              QStringLiteral("PackDataBase|Восстановить  БД из копии||"),
              QStringLiteral("MenuOpenBC|Открыть папку с резервными копиями||")}},
            {QStringLiteral("&Помощь"), {QStringLiteral("NHelpMenu|Помощь||F1"), QStringLiteral("AboutMenu|О программе...||")}},
            {QString(), // the list's pop-up
             {QStringLiteral("AddMenu|Добавить||Ins"), QStringLiteral("EditMenu|Изменить||"), QStringLiteral("DelMenu|Удалить||Del")}},
        };
        for (const auto &[title, items] : expected) {
            // An empty title selects the list's pop-up menu. Any other title is matched against
            // the menu bar captions, one of which is written with its & mnemonic.
            QMenu *menu = j.form->findChild<QMenu *>(QStringLiteral("PopupMenu"));
            for (QAction *m : j.form->menuBar()->actions())
                if (!title.isEmpty() && m->text() == title)
                    menu = m->menu();
            QVERIFY2(menu, qPrintable(title));
            const QStringList actual = flat(menu);
            // The expected items in this order; others may stand between.
            qsizetype at = 0;
            for (const QString &item : items) {
                // Each search starts just past the last match. The items must therefore appear in
                // this order, though not next to each other.
                at = actual.indexOf(item, at);
                QVERIFY2(at >= 0, qPrintable(title + QStringLiteral(": ") + item + QStringLiteral("\n  in: ") + actual.join(QStringLiteral("; "))));
                ++at;
            }
        }
    }

    // The database opens 300 ms after the first showing, once.
    void startUpTimerOpensTheDatabaseOnce()
    {
        Journal j;
        j.form->show();
        // Showing the window starts a 300 ms timer. Until it fires, the loading label stands in
        // for the list.
        QTimer *timer = j.form->DataBaseOpenTimer();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 300);
        auto *stack = qobject_cast<QStackedWidget *>(j.form->centralWidget());
        QCOMPARE(stack->currentWidget(), j.form->LoadingLabel);
        QCOMPARE(j.form->LoadingLabel->text(), QStringLiteral("Загрузка данных..."));
        QVERIFY(!j.pays().active());
        // The timer fires once and opens the tables. It then stops, and the list replaces the
        // label.
        QTRY_VERIFY(j.pays().active());
        QVERIFY(!timer->isActive());
        QCOMPARE(stack->currentWidget(), j.form->PaySelectDBGrid1);
        // Coming back from a modal window is a new activation, not a new opening.
        j.data->CloseAllTable();
        j.form->hide();
        j.form->show();
        j.form->activateWindow();
        QVERIFY(!timer->isActive());
        QVERIFY(!j.pays().active());
    }

    void listShowsTheViewWithTheLastOrderCurrent()
    {
        Journal j;
        j.open();
        // The Dest text holds a line break. The list shows it as a space.
        j.addOrder(7, {{"Sum", 1180.0}, {"Print", true}, {"Dest", QStringLiteral("за\nуслуги")}});
        j.addOrder(3);
        j.data->CloseAllTable();
        // The tables are reopened so the list is built from stored rows, not from the rows just
        // posted.
        j.open();
        DbTableModel *m = j.form->PaySelectDBGrid1->tableModel();
        QCOMPARE(m->rowCount(), 2);
        QStringList captions;
        for (int c = 0; c < m->columnCount(); ++c)
            captions << m->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions, (QStringList{QStringLiteral(" "), QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Сумма"),
                                        QStringLiteral("Плательщик"), QStringLiteral("Получатель"),
                                        QStringLiteral("Назначение платежа")}));
        // Order 3 was added last but sorts first by Num, so row 1 is order 7. Its amount is shown
        // with a comma and two decimals.
        QCOMPARE(m->cellText(1, 1), QStringLiteral("7")); // Num order
        QCOMPARE(m->cellText(1, 3), QStringLiteral("1180,00"));
        QCOMPARE(m->cellText(1, 6), QStringLiteral("за услуги"));
        // Column 0 holds no text. Its tooltip tells printed orders from new ones.
        QCOMPARE(m->data(m->index(1, 0), Qt::ToolTipRole).toString(), QStringLiteral("Распечатано"));
        QCOMPARE(m->data(m->index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Новое ПП"));
        // The current row after opening is the last row of the view, here row 1.
        QCOMPARE(j.form->PaySelectDBGrid1->currentIndex().row(), 1);
    }

    // Large amounts, numbers and dates are shown whole at the default size,
    // in the system font and in a larger one; the other columns keep their
    // proportions.
    void numberColumnsShowTheirWidestValues()
    {
        Journal j;
        showActive(*j.form);
        QTRY_VERIFY(j.pays().active());
        j.addOrder(123456, {{"Sum", 12345678.90}, {"Date", QDate(2024, 12, 28)}});
        DbListView *list = j.form->PaySelectDBGrid1;
        const QStringList wanted = {QStringLiteral("123456"), QStringLiteral("28.12.2024"), QStringLiteral("12345678,90")};
        for (double scale : {1.0, 1.6}) {
            QFont font = QApplication::font();
            font.setPointSizeF(font.pointSizeF() * scale);
            list->setFont(font);
            QCoreApplication::processEvents();
            // The space a cell has is its section width less one pixel and a focus margin on each
            // side. The margin is the style's focus frame margin plus one.
            const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
            for (int c = 1; c <= 3; ++c) {
                const QString text = list->tableModel()->cellText(0, c);
                QCOMPARE(text, wanted[c - 1]);
                const int room = list->horizontalHeader()->sectionSize(c) - 1 - 2 * margin;
                // Eliding the text to that room leaves it unchanged only if the whole text fits.
                QVERIFY2(QFontMetrics(font).elidedText(text, Qt::ElideRight, room) == text,
                         qPrintable(QStringLiteral("%1 at %2: %3 in %4").arg(text).arg(scale).arg(QFontMetrics(font).horizontalAdvance(text)).arg(room)));
            }
            int sum = 0;
            for (int c = 0; c < 7; ++c)
                sum += list->horizontalHeader()->sectionSize(c);
            // The seven sections together fill the viewport exactly, at both font sizes.
            QCOMPARE(sum, list->viewport()->width());
            const double payer = list->horizontalHeader()->sectionSize(4), getter = list->horizontalHeader()->sectionSize(5);
            // Payer and Getter widths stay within 0.02 of 201:231 after the number columns have
            // taken their room.
            QVERIFY(qAbs(payer / getter - 201.0 / 231.0) < 0.02);
        }
    }

    void newOrderNumbering()
    {
        Journal j(41);
        j.open();
        bool shownInserting = false;
        // A new order is already in Insert state while the editor is up. Cancel still uses up the
        // number: 41 becomes 42.
        j.answerEditor(false, [&](TPayEditForm &) { shownInserting = j.pays().state() == DbTable::Insert; });
        j.form->AddButtonClick();
        QVERIFY(shownInserting);
        QCOMPARE(j.stored(), 42); // used up although cancelled
        QCOMPARE(j.pays().recordCount(), 0);
        QCOMPARE(j.pays().state(), DbTable::Browse);

        QString rateShown;
        j.answerEditor(true, [&](TPayEditForm &e) { rateShown = e.NDSEdit->text(); });
        // The second order takes 43. The settings dialog and the stored setting both show it, and
        // the order is saved with today's date, operation type "01" and a 25-character GridKey.
        j.form->AddButtonClick();
        QCOMPARE(j.stored(), 43);
        QCOMPARE(j.setting->payNextNumber(), 43);
        QCOMPARE(j.pays().recordCount(), 1);
        QCOMPARE(j.f("Num")->asFloat(), 43.0);
        QCOMPARE(j.f("Date")->asDate(), kToday);
        QCOMPARE(j.f("OpType")->asString(), QStringLiteral("01"));
        QCOMPARE(j.f("Print")->asBoolean(), false);
        QCOMPARE(j.f("GridKey")->asString().size(), 25);
        QCOMPARE(rateShown, QStringLiteral("0")); // an empty rate is shown as "0"
        QCOMPARE(j.f("NDSStr")->asString(), QString()); // and the VAT line stays empty
    }

    void keyViolationOnNewDropsTheRow()
    {
        Journal j;
        j.open();
        // Seeding the same value before each key is drawn makes the new order's GridKey equal to
        // the one order 1 already has.
        TableDefs::seedRandom(99);
        j.addOrder(1); // takes the key the next new order will get
        TableDefs::seedRandom(99);
        PromptScript prompts;
        j.answerEditor(true);
        j.form->AddButtonClick();
        // Posting fails on the duplicate key. The message is shown, the new row is dropped, and
        // the table is back in Browse on order 1.
        QCOMPARE(prompts.texts(),
                 QStringList{QStringLiteral("Точно такая же платежка уже есть в списке. Копия - удалена... Key violation.")});
        QCOMPARE(j.pays().recordCount(), 1);
        QCOMPARE(j.pays().state(), DbTable::Browse);
        QCOMPARE(j.f("Num")->asFloat(), 1.0);
    }

    void copyOrder_data()
    {
        QTest::addColumn<double>("printCount");
        QTest::addColumn<double>("copied");
        // PrintCount is rounded to a whole number when copied. 2.6 gives 3, 2.5 gives 2 and 3.5
        // gives 4, so a half goes to the even neighbour.
        QTest::newRow("2.6") << 2.6 << 3.0;
        QTest::newRow("a half goes to the even neighbour: 2.5") << 2.5 << 2.0;
        QTest::newRow("3.5") << 3.5 << 4.0;
    }
    void copyOrder()
    {
        QFETCH(double, printCount);
        QFETCH(double, copied);
        Journal j(41);
        j.open();
        j.addOrder(5, {{"Sum", 120.5}, {"Payer", QStringLiteral("ООО Ромашка")}, {"Getter", QStringLiteral("АО Лютик")},
                       {"Dest", QStringLiteral("за товар")}, {"NDS", 20.0}, {"NDSStr", QStringLiteral("в т.ч. НДС 20% - 20-08")},
                       {"PDate", TPayEditForm::zeroDocDate()}, {"PrintCount", printCount}, {"Print", true},
                       {"Date", QDate(2023, 1, 2)}, {"UIN", QStringLiteral("0")}, {"OchPay", QStringLiteral("5")}});
        const QString sourceKey = j.f("GridKey")->asString();
        QString docDateShown;
        j.answerEditor(true, [&](TPayEditForm &e) { docDateShown = e.PDateEdit->text(); });
        // The copy takes number 42, becomes the current row, has its PrintCount rounded, its
        // printed mark cleared, today's date and a new key. Payer, getter, purpose, VAT line and
        // queue are carried over.
        j.form->AddCopyButtonClick();
        QCOMPARE(j.pays().recordCount(), 2);
        QCOMPARE(j.stored(), 42);
        QCOMPARE(docDateShown, QStringLiteral("0 .  .    "));
        QCOMPARE(j.f("Num")->asFloat(), 42.0); // the copy is current
        QCOMPARE(j.f("PrintCount")->asFloat(), copied);
        QCOMPARE(j.f("Print")->asBoolean(), false);
        QCOMPARE(j.f("Date")->asDate(), kToday);
        QVERIFY(j.f("GridKey")->asString() != sourceKey);
        QCOMPARE(j.f("GridKey")->asString().size(), 25);
        QCOMPARE(j.f("Sum")->asFloat(), 120.5);
        QCOMPARE(j.f("Payer")->asString(), QStringLiteral("ООО Ромашка"));
        QCOMPARE(j.f("Getter")->asString(), QStringLiteral("АО Лютик"));
        QCOMPARE(j.f("Dest")->asString(), QStringLiteral("за товар"));
        QCOMPARE(j.f("NDSStr")->asString(), QStringLiteral("в т.ч. НДС 20% - 20-08"));
        QCOMPARE(j.f("OchPay")->asString(), QStringLiteral("5"));
        QCOMPARE(j.f("PDate")->asDate(), TPayEditForm::zeroDocDate()); // the "0" survives OK
        // PayDate and OpType were never set in the source. They stay null in the copy, and OpType
        // does not take the "01" a new order gets.
        QVERIFY(j.f("PayDate")->isNull()); // an empty date stays empty
        QVERIFY(j.f("OpType")->isNull());

        j.answerEditor(false);
        // A cancelled copy adds no row but still uses up a number: 42 becomes 43.
        j.form->AddCopyButtonClick();
        QCOMPARE(j.pays().recordCount(), 2);
        QCOMPARE(j.stored(), 43);
    }

    void changeClearsThePrintedMark()
    {
        Journal j;
        j.open();
        j.addOrder(5, {{"Print", true}, {"Sum", 10.0}, {"PDate", TPayEditForm::zeroDocDate()}});
        // Cancel leaves the order as it was.
        j.answerEditor(false, [&](TPayEditForm &e) { e.SumEdit->setText(QStringLiteral("99")); });
        j.form->ChButtonClick();
        QCOMPARE(j.pays().state(), DbTable::Browse);
        QCOMPARE(j.f("Print")->asBoolean(), true);
        QCOMPARE(j.f("Sum")->asFloat(), 10.0);
        // OK without any change still clears it.
        QString docDateShown;
        bool editing = false;
        j.answerEditor(true, [&](TPayEditForm &e) {
            docDateShown = e.PDateEdit->text();
            editing = j.pays().state() == DbTable::Edit;
        });
        // OK in the edit state clears the printed mark even when nothing was changed. The document
        // date "0" is shown and kept.
        j.form->ChButtonClick();
        QVERIFY(editing);
        QCOMPARE(docDateShown, QStringLiteral("0 .  .    "));
        QCOMPARE(j.pays().state(), DbTable::Browse);
        QCOMPARE(j.f("Print")->asBoolean(), false);
        QCOMPARE(j.f("PDate")->asDate(), TPayEditForm::zeroDocDate());
        QCOMPARE(j.pays().recordCount(), 1);
        // Editing takes no number: the stored value stays 41.
        QCOMPARE(j.stored(), 41); // no number taken
    }

    void openShowsTheOrderWithoutEditing()
    {
        Journal j;
        showActive(*j.form);
        QTRY_VERIFY(j.pays().active()); // opened by the start-up timer
        j.addOrder(5, {{"Print", true}});
        DbTable::State seen = DbTable::Inactive;
        QString caption;
        bool okEnabled = true;
        j.answerEditor(true, [&](TPayEditForm &e) {
            seen = j.pays().state();
            caption = e.windowTitle();
            okEnabled = e.OkButton->isEnabled();
        });
        j.form->PaySelectDBGrid1->setFocus();
        // Enter in the list opens the editor on the order without starting an edit. The record
        // stays in Browse and OK is disabled.
        QTest::keyClick(j.form->PaySelectDBGrid1, Qt::Key_Return);
        QCOMPARE(seen, DbTable::Browse);
        // A view, and it says so.
        QCOMPARE(caption, QStringLiteral("Редактирование платежного поручения (просмотр)"));
        QVERIFY(!okEnabled);
        QCOMPARE(j.pays().state(), DbTable::Browse);
        QCOMPARE(j.f("Print")->asBoolean(), true);
        // After the view the focus is back in the list, so the key presses below reach it.
        QVERIFY(j.form->PaySelectDBGrid1->hasFocus());
        j.form->ChButtonClick();
        QCOMPARE(caption, QStringLiteral("Редактирование платежного поручения"));
        QVERIFY(okEnabled);
        // Ins in the list is New order, Del is Delete.
        j.answerEditor(false);
        // Ins starts a new order. Cancelled, it still uses a number: 41 becomes 42.
        QTest::keyClick(j.form->PaySelectDBGrid1, Qt::Key_Insert);
        QCOMPARE(j.stored(), 42);
        PromptScript prompts;
        prompts.answer(Prompt::Yes);
        // Del asks first. The queued Yes confirms it, and the only order is deleted.
        QTest::keyClick(j.form->PaySelectDBGrid1, Qt::Key_Delete);
        QCOMPARE(j.pays().recordCount(), 0);
    }

    // Behind the editor of a new order the list may get the focus (its window
    // activated, a click in it): the empty row is never posted, and Отмена drops it.
    void newOrderIsNotPostedByTheList()
    {
        Journal j;
        showActive(*j.form);
        QTRY_VERIFY(j.pays().active());
        j.addOrder(1);
        j.addOrder(2);
        DbListView *list = j.form->PaySelectDBGrid1;
        // While the new-order editor is up, the list gets activated, clicked on row 0 and moved
        // with Up. None of this may post the empty row that is being inserted.
        j.answerEditor(false, [&](TPayEditForm &) {
            list->clearFocus();
            QApplication::setActiveWindow(j.form.get());
            list->setFocus(Qt::ActiveWindowFocusReason);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->tableModel()->index(0, 2)).center());
            QTest::keyClick(list, Qt::Key_Up);
        });
        QTest::mouseClick(j.form->findChild<QToolButton *>(QStringLiteral("AddNewButton")), Qt::LeftButton);
        // Cancel then drops the row. Only the number, 42, is used up, and the table is back in
        // Browse with its two orders.
        QCOMPARE(j.stored(), 42);
        QCOMPARE(j.pays().state(), DbTable::Browse);
        QCOMPARE(j.pays().recordCount(), 2);
    }

    void deleteAsksAndAnEmptyJournalDoesNothing()
    {
        Journal j;
        j.open();
        PromptScript prompts;
        // Each of the three commands returns at once on an empty journal. No message, no blank
        // order and no number are taken.
        j.form->DelButtonClick();
        j.answerEditor(true);
        j.form->ChButtonClick();      // would add a blank order
        j.form->AddCopyButtonClick(); // would use up a number
        QVERIFY(prompts.shown().isEmpty());
        QCOMPARE(j.pays().recordCount(), 0);
        QCOMPARE(j.stored(), 41);

        j.addOrder(1);
        j.addOrder(2);
        // The queued No keeps both orders. The recorded box shows the confirmation's caption,
        // text, buttons and icon.
        prompts.answer(Prompt::No);
        j.form->DelButtonClick();
        QCOMPARE(j.pays().recordCount(), 2);
        const Prompt::Request &q = prompts.shown().at(0);
        QCOMPARE(q.caption, QStringLiteral("Удаление"));
        QCOMPARE(q.text, QStringLiteral("Вы действительно хотите удалить выбранное платежное поручение? "));
        QCOMPARE(q.buttons, Prompt::Yes | Prompt::No);
        QCOMPARE(q.icon, Prompt::Warning);
        prompts.answer(Prompt::Yes);
        j.form->DelButtonClick();
        // Yes deletes the current order, which is order 2, the last one added. Order 1 remains
        // current.
        QCOMPARE(j.pays().recordCount(), 1);
        QCOMPARE(j.f("Num")->asFloat(), 1.0);
    }

    void viewCommandsAndTheirMarks()
    {
        Journal j(41, 2);
        const auto marks = [&] {
            return QString::fromLatin1("%1%2%3")
                .arg(int(actionNamed(*j.form, "ViewAll")->isChecked()))
                .arg(int(actionNamed(*j.form, "ViewYear")->isChecked()))
                .arg(int(actionNamed(*j.form, "ViewMonth")->isChecked()));
        };
        // The marks come from the stored view only once the tables open. Before that none is
        // checked.
        QCOMPARE(marks(), QStringLiteral("000")); // nothing marked before the stored view is applied
        j.open();
        QCOMPARE(marks(), QStringLiteral("001"));
        QCOMPARE(j.data->viewMode(), 2);
        // Three orders: one today, one two months back and one two years back, each numbered by
        // its month.
        for (const QDate &d : {kToday, kToday.addMonths(-2), kToday.addYears(-2)})
            j.addOrder(d.month(), {{"Date", d}});
        DbTableModel *m = j.form->PaySelectDBGrid1->tableModel();
        // Each step triggers a view and checks its marks and row count. Last year gives 2 rows,
        // all gives 3, and last month gives 1. Triggering month again keeps it checked.
        const QPair<const char *, QPair<QString, int>> steps[] = {
            {"ViewYear", {QStringLiteral("010"), 2}}, {"ViewAll", {QStringLiteral("100"), 3}},
            {"ViewMonth", {QStringLiteral("001"), 1}}, {"ViewMonth", {QStringLiteral("001"), 1}}};
        for (const auto &[name, expected] : steps) {
            actionNamed(*j.form, name)->trigger();
            QCOMPARE(marks(), expected.first);
            QCOMPARE(m->rowCount(), expected.second);
        }
        // Destroying the data module writes the view then in use back to the setting.
        j.data.reset();
        QCOMPARE(RegReadInteger(QStringLiteral("PayTableViewMode"), -1), 2);
    }

    void backupFolderInTheFileManager()
    {
        Journal j;
        QUrl opened;
        TPaySelectForm::openFolderHook = [&](const QUrl &url) {
            opened = url;
            return true;
        };
        actionNamed(*j.form, "MenuOpenBC")->trigger();
        // Canonical paths are compared because the temporary folder may be reached through a link
        // or written in another form.
        QCOMPARE(QDir(opened.toLocalFile()).canonicalPath(), QDir(j.dir.path()).canonicalPath());
    }

    void settingsButtonShowsTheDialog()
    {
        Journal j;
        QList<QDialog *> shown;
        Modal::setHook([&](QDialog *d) {
            shown << d;
            return int(QDialog::Rejected);
        });
        j.form->findChild<QToolButton *>(QStringLiteral("OptionsButton"))->click();
        // The Options button shows the settings dialog and no other window.
        QCOMPARE(shown, QList<QDialog *>{j.setting});
    }

    // ---- Editor -----------------------------------------------------------

    void editorWindowAndTabOrder()
    {
        Journal j;
        TPayEditForm &e = *j.editor;
        QCOMPARE(e.windowTitle(), QStringLiteral("Редактирование платежного поручения"));
        QCOMPARE(e.size(), QSize(622, 494));
        // Equal minimum and maximum sizes keep the editor at 622×494.
        QCOMPARE(e.minimumSize(), e.maximumSize());
        QCOMPARE(e.property("helpTopic").toInt(), 2000);
        QVERIFY(!(e.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QVERIFY(e.OkButton->isDefault());
        QCOMPARE(e.OkButton->text(), QStringLiteral("&OK"));
        QCOMPARE(e.findChild<QStatusBar *>()->findChild<QLabel *>()->text(),
                 QStringLiteral("Используйте Tab для перемещения по полям. F1 - помощь по текущему полю"));

        const QPair<const char *, int> order[] = {
            {"PostDateEdit", 2010}, {"SpisDateEdit", 2020}, {"YStateEdit", 2030}, {"NumEdit", 2040}, {"DateEdit", 2050},
            {"SumEdit", 2060}, {"PayTypeEdit", 2070}, {"OpTypeEdit", 2080}, {"OchPayEdit", 2090}, {"PayDateEdit", 2100},
            {"DBEditNpl", 4020}, {"UinDBEdit", 4020}, {"PayerEdit", 2110}, {"GetterEdit", 2110}, {"CBCEdit", 2120},
            {"OCATOEdit", 2130}, {"OsnPEEdit", 2140}, {"NPerEdit", 2150}, {"PNDocEdit", 2160}, {"PDateEdit", 2170},
            {"PTypeEdit", 2180}, {"DestEdit", 2190}, {"NDSEdit", 2200}, {"NDSStrEdit", 2210}};
        QStringList expected, chain;
        for (const auto &[name, topic] : order) {
            expected << QString::fromLatin1(name);
            QCOMPARE(e.findChild<QWidget *>(QString::fromLatin1(name))->property("helpTopic").toInt(), topic);
        }
        // The date boxes hand the focus to their line edits: walk by owner.
        const auto owner = [&](QWidget *w) -> QString {
            // Walks up from a widget to the nearest ancestor whose name is in the expected list.
            // This way the line edit inside a date box counts as that box.
            for (; w && w != &e; w = w->parentWidget())
                if (expected.contains(w->objectName()))
                    return w->objectName();
            return QString();
        };
        QWidget *w = e.PostDateEdit->lineEdit();
        // The focus chain is followed from the first date box's line edit. Each box is counted
        // once, at its first tab-focusable widget. The 300-step cap ends the walk if the chain
        // loops before every box is found.
        for (int i = 0; i < 300 && chain.size() < expected.size(); ++i, w = w->nextInFocusChain()) {
            const QString name = owner(w);
            if (!name.isEmpty() && (chain.isEmpty() || chain.last() != name) && (w->focusPolicy() & Qt::TabFocus))
                chain << name;
        }
        QCOMPARE(chain, expected);

        // Spot checks of the fixed lists in the combo boxes: 33 items ending "31", 29 ending "00",
        // and 10 ending "ВЗ".
        QCOMPARE(e.YStateEdit->count(), 33);
        QCOMPARE(e.YStateEdit->itemText(32), QStringLiteral("31"));
        QCOMPARE(e.PayTypeEdit->itemText(3), QStringLiteral("электронно"));
        QCOMPARE(e.OsnPEEdit->count(), 29);
        QCOMPARE(e.OsnPEEdit->itemText(28), QStringLiteral("00"));
        QCOMPARE(e.PTypeEdit->count(), 10);
        QCOMPARE(e.PTypeEdit->itemText(9), QStringLiteral("ВЗ"));
    }

    void focusOnActivation()
    {
        Journal j;
        j.open();
        j.addOrder(1);
        // The record is put into Edit before the editor is shown, as the journal does for a
        // change.
        j.pays().edit();
        showActive(*j.editor);
        j.editor->SumEdit->setFocus(Qt::TabFocusReason);
        QVERIFY(j.editor->amountOrRateFocused());
        j.editor->hide();
        // Each new showing moves the focus back to the first box, the posting date's line edit.
        // Focus left on the amount from the last showing does not carry over.
        showActive(*j.editor);
        QVERIFY(!j.editor->amountOrRateFocused());
        QCOMPARE(j.editor->focusWidget(), j.editor->PostDateEdit->lineEdit());
        j.editor->hide();
        // Cancelling the edit leaves the table in Browse for the fixture's teardown.
        j.pays().cancel();
    }

    // The other box is filled first (no rule runs then), and the user then
    // enters the box named and puts the text in.
    void vatLine_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<bool>("typeRate"); // false: the amount is typed
        QTest::addColumn<QString>("line");  // empty: the line stays as it was
        const QString keep;
        // The amount includes the VAT, and the expected lines fit amount × rate / (100 + rate).
        // For example, 1180 × 18 / 118 = 180, written as rubles and kopecks: 180-00.
        QTest::newRow("1180 at 18") << "1180" << "18" << true << "в т.ч. НДС 18% - 180-00";
        QTest::newRow("120 at 20, amount typed") << "120" << "20" << false << "в т.ч. НДС 20% - 20-00";
        QTest::newRow("rate 0") << "120" << "0" << false << "НДС не облагается.";
        // 0,59 × 18 / 118 = 0,09, so the line shows no rubles and 09 kopecks.
        QTest::newRow("0,59 at 18: kopecks only") << "0,59" << "18" << false << "в т.ч. НДС 18% - 00-09";
        QTest::newRow("a decimal point") << "0.59" << "18" << false << "в т.ч. НДС 18% - 00-09";
        // The rate is copied into the line as typed, "18,0", while the sum is still worked out:
        // 180-00.
        QTest::newRow("the rate as typed") << "1180" << "18,0" << true << "в т.ч. НДС 18,0% - 180-00";
        QTest::newRow("empty amount") << "" << "18" << true << keep;
        QTest::newRow("amount not a number") << "12а" << "18" << false << keep;
        QTest::newRow("rate not a number") << "500" << "1x" << true << keep;
        QTest::newRow("rate -100") << "500" << "-100" << true << keep;
    }
    void vatLine()
    {
        QFETCH(QString, amount);
        QFETCH(QString, rate);
        QFETCH(bool, typeRate);
        QFETCH(QString, line);
        Journal j;
        j.open();
        PromptScript prompts;
        QString shown;
        qsizetype reported = -1;
        j.answerEditor(true, [&](TPayEditForm &e) {
            showActive(e);
            e.NDSStrEdit->setText(QStringLiteral("прежняя строка"));
            DbEdit *first = typeRate ? e.SumEdit : e.NDSEdit;
            DbEdit *typed = typeRate ? e.NDSEdit : e.SumEdit;
            // Setting the other box first, before it is entered, must leave the old line alone.
            first->setText(typeRate ? amount : rate);
            QCOMPARE(e.NDSStrEdit->text(), QStringLiteral("прежняя строка"));
            // The line is worked out only while the box just typed into has the focus.
            typed->setFocus(Qt::TabFocusReason);
            typed->setText(typeRate ? rate : amount);
            shown = e.NDSStrEdit->text();
            reported = prompts.shown().size();
        });
        j.form->AddButtonClick();
        j.editor->hide();
        QCOMPARE(shown, line.isEmpty() ? QStringLiteral("прежняя строка") : line);
        // Each case that keeps the line shows one message, and the editor goes on.
        QCOMPARE(reported, line.isEmpty() ? 1 : 0); // reported, and the edit goes on
        // A box still holding what its field does not take stops OK.
        bool refused = false;
        for (const QString &t : {amount, rate})
            refused |= !t.isEmpty() && !t.contains(QRegularExpression(QStringLiteral("^-?[0-9.,]+$")));
        QCOMPARE(j.pays().recordCount(), refused ? 0 : 1);
    }

    void vatLineFollowsTheSettingsInEffect()
    {
        Journal j;
        j.open();
        // The choices in the settings dialog take effect on the editor's line at once. Index 1
        // writes the kopecks in the other form, "180=". The no-VAT text is replaced by the one
        // typed.
        j.setting->findChild<QComboBox *>(QStringLiteral("SumWithKopSelect"))->setCurrentIndex(1);
        j.setting->findChild<QLineEdit *>(QStringLiteral("NoNDSEdit"))->setText(QStringLiteral("Без НДС"));
        QStringList lines;
        j.answerEditor(true, [&](TPayEditForm &e) {
            // The rate box is entered in code, since the line rules run only for the box the user
            // is in.
            e.NDSEditEnter();
            e.SumEdit->setText(QStringLiteral("1180"));
            e.NDSEdit->setText(QStringLiteral("18"));
            lines << e.NDSStrEdit->text();
            e.NDSEdit->setText(QStringLiteral("0"));
            lines << e.NDSStrEdit->text();
            e.NDSEdit->clear(); // an emptied rate becomes "0" again
            lines << e.NDSEdit->text();
        });
        j.form->AddButtonClick();
        QCOMPARE(lines, (QStringList{QStringLiteral("в т.ч. НДС 18% - 180="), QStringLiteral("Без НДС"), QStringLiteral("0")}));
        // The last rate line computed, with rate 0, is the one saved. The rate itself is stored as
        // 0.
        QCOMPARE(j.f("NDSStr")->asString(), QStringLiteral("Без НДС"));
        QCOMPARE(j.f("NDS")->asFloat(), 0.0);
    }

    // Showing an order never rewrites its VAT line.
    void loadingARowKeepsItsVatLine()
    {
        Journal j;
        j.open();
        j.addOrder(1, {{"Sum", 1180.0}, {"NDS", 18.0}, {"NDSStr", QStringLiteral("как было")}});
        j.addOrder(2, {{"Sum", 50.0}, {"NDSStr", QStringLiteral("без ставки")}});
        j.answerEditor(true);
        // OK is pressed on each order in turn. Loading each into the editor must not rebuild its
        // VAT line from the amount and rate.
        j.pays().first();
        j.form->ChButtonClick();
        j.pays().last();
        j.form->ChButtonClick();
        j.pays().first();
        QCOMPARE(j.f("NDSStr")->asString(), QStringLiteral("как было"));
        j.pays().last();
        QCOMPARE(j.f("NDSStr")->asString(), QStringLiteral("без ставки"));
        QCOMPARE(j.f("NDS")->asFloat(), 0.0); // the empty rate was shown, and stored, as 0
    }

    // Enter (OK) while a box holds what its field does not take refuses with
    // that box's message; put right, the order is saved as the box shows it.
    void okRefusesWhatABoxDoesNotTake_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("amount 12%") << "SumEdit" << "12%" << "«12%» не является числом" << "12" << "Sum" << QVariant(12.0);
        // "05032" fills day, month and one digit of the year, so the message shows the date cut at
        // "2".
        QTest::newRow("date without its year") << "PayDateEdit" << "05032" << "Неверная дата: «05.03.2»." << "050324"
                                               << "PayDate" << QVariant(QDate(2024, 3, 5));
        // 31 February does not exist. The good value, 29 February of a leap year, does.
        QTest::newRow("no such day") << "SpisDateEdit" << "31022024" << "Неверная дата: «31.02.2024»." << "29022024"
                                     << "SpisDate" << QVariant(QDate(2024, 2, 29));
        // The document date takes "0" alone or a complete date. "05" alone is refused.
        QTest::newRow("document date: not the 0") << "PDateEdit" << "05" << "Неверная дата: «05.  ." << "0" << "PDate"
                                                  << QVariant(TPayEditForm::zeroDocDate());
    }
    void okRefusesWhatABoxDoesNotTake()
    {
        QFETCH(QString, box);
        QFETCH(QString, bad);
        QFETCH(QString, message);
        QFETCH(QString, good);
        QFETCH(QString, field);
        QFETCH(QVariant, stored);
        Journal j;
        j.open();
        PromptScript prompts;
        QStringList afterBad;
        bool stillOpen = false;
        // Every dialog gets the same script. It types the bad text and presses Enter, notes the
        // one message and that the editor stayed open, then selects all, types the good text and
        // presses Enter again.
        Modal::setHook([&](QDialog *) {
            TPayEditForm &e = *j.editor;
            showActive(e);
            QWidget *w = e.findChild<QWidget *>(box);
            auto *date = qobject_cast<DbDateEdit *>(w);
            QWidget *input = date ? date->lineEdit() : w;
            input->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(input, bad);
            QTest::keyClick(input, Qt::Key_Return);
            afterBad = prompts.texts();
            stillOpen = e.isVisible() && e.result() != QDialog::Accepted;
            QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(input, good);
            QTest::keyClick(input, Qt::Key_Return);
            e.hide();
            return e.result();
        });
        j.form->AddButtonClick();
        QCOMPARE(afterBad.size(), 1);
        QVERIFY2(afterBad.constFirst().startsWith(message), qPrintable(afterBad.constFirst()));
        QVERIFY(stillOpen);
        // Only the first Enter produced a message. The second saved the order with the field
        // holding the good value.
        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(j.pays().recordCount(), 1);
        QCOMPARE(j.pays().fieldByName(field)->value(), stored);
    }

    // The rate box: emptied while the user is in it, it stays empty (no "0"
    // before what is typed, no error); left empty, it is "0" again.
    void emptiedRateStaysEmptyWhileTyping()
    {
        Journal j;
        j.open();
        PromptScript prompts;
        QStringList seen;
        j.answerEditor(true, [&](TPayEditForm &e) {
            showActive(e);
            e.SumEdit->setFocus(Qt::TabFocusReason);
            // Amount 1180 is typed and left with Tab, so the rate box's own rules run next.
            QTest::keyClicks(e.SumEdit, QStringLiteral("1180"));
            QTest::keyClick(e.SumEdit, Qt::Key_Tab);
            e.NDSEdit->setFocus(Qt::TabFocusReason);
            QTest::keyClick(e.NDSEdit, Qt::Key_End);
            QTest::keyClick(e.NDSEdit, Qt::Key_Backspace);
            seen << e.NDSEdit->text();
            QTest::keyClicks(e.NDSEdit, QStringLiteral("18"));
            seen << e.NDSEdit->text() << e.NDSStrEdit->text();
            QTest::keyClick(e.NDSEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(e.NDSEdit, Qt::Key_Delete);
            seen << e.NDSEdit->text();
            QTest::keyClick(e.NDSEdit, Qt::Key_Tab);
            seen << e.NDSEdit->text() << e.NDSStrEdit->text();
            e.NDSEdit->setFocus(Qt::TabFocusReason);
            QTest::keyClick(e.NDSEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(e.NDSEdit, QStringLiteral("20"));
            e.hide();
        });
        j.form->AddButtonClick();
        // One Backspace empties the box with no "0" put back. Typing 18 gives 18 and its line.
        // Emptied again it stays empty while focused. On leaving it becomes "0", with the no-VAT
        // line.
        QCOMPARE(seen, (QStringList{QString(), QStringLiteral("18"), QStringLiteral("в т.ч. НДС 18% - 180-00"), QString(),
                                    QStringLiteral("0"), QStringLiteral("НДС не облагается.")}));
        QVERIFY(prompts.shown().isEmpty());
        QCOMPARE(j.f("NDS")->asFloat(), 20.0);
        // Typing 20 over the rate gives 1180 × 20 / 120 = 196,666…, rounded to 196-67, and the
        // rate 20 is saved.
        QCOMPARE(j.f("NDSStr")->asString(), QStringLiteral("в т.ч. НДС 20% - 196-67"));
    }

    void documentDateZero_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("stored");
        // "0" alone is stored as the special document date. An empty box stores null. A complete
        // date is stored as typed.
        QTest::newRow("0 alone") << "0" << TPayEditForm::zeroDocDate();
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("complete") << "05032024" << QDate(2024, 3, 5);
        QTest::newRow("complete, with zeros") << "10102010" << QDate(2010, 10, 10);
    }
    void documentDateZero()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        Journal j;
        j.open();
        j.answerEditor(true, [&](TPayEditForm &e) {
            // Typing starts at the first position of the masked date, whatever the box held.
            e.PDateEdit->lineEdit()->home(false);
            QTest::keyClicks(e.PDateEdit->lineEdit(), typed);
        });
        j.form->AddButtonClick();
        QCOMPARE(j.pays().recordCount(), 1);
        QCOMPARE(j.f("PDate")->asDate(), stored);
        QCOMPARE(j.f("PDate")->isNull(), !stored.isValid());
    }

    // Another copy writes while the user saves a new order: the editor stays
    // open with what was typed, and OK pressed again saves it.
    void busySaveKeepsWhatWasTyped()
    {
        // A 300 ms busy timeout is shorter than the 1500 ms the peer process holds its write. The
        // first save therefore fails as busy, while the second comes after the peer is done.
        DbSession::instance().setBusyTimeout(300);
        Journal j(41);
        j.open();
        PromptScript prompts;
        QProcess peer;
        QVERIFY(startPeer(peer, {j.dir.path(), QStringLiteral("User2"), QStringLiteral("write-hold"), QStringLiteral("PaysDB"), QStringLiteral("1500")}));
        bool keptOpen = false;
        Modal::setHook([&](QDialog *d) {
            if (d != j.editor)
                return int(QDialog::Rejected);
            // The result is reset so that a refused first OK is not hidden by a result left from
            // earlier.
            j.editor->setResult(QDialog::Rejected);
            j.editor->SumEdit->setText(QStringLiteral("123,45"));
            j.editor->OkButton->click();
            // After the refused save, the editor still has its input and the record is still in
            // Insert.
            keptOpen = j.editor->result() != QDialog::Accepted && j.pays().state() == DbTable::Insert;
            peer.waitForFinished(10000);
            j.editor->OkButton->click();
            return j.editor->result();
        });
        j.form->AddButtonClick();
        QVERIFY(keptOpen);
        QCOMPARE(prompts.texts().size(), 1);
        // The one message names the other user holding the database.
        QVERIFY2(prompts.texts().first().contains(QStringLiteral("занята пользователем User2")), qPrintable(prompts.texts().first()));
        QCOMPARE(j.pays().state(), DbTable::Browse);
        QCOMPARE(j.f("Num")->asFloat(), 42.0);
        QCOMPARE(j.f("Sum")->asFloat(), 123.45);
        // The peer's order is in the table too. The order typed here got number 42, and only that
        // number was used.
        QCOMPARE(j.pays().recordCount(), 2); // with the other copy's order
        QCOMPARE(j.stored(), 42);
    }

    // The 3-second look for other copies' orders never waits for a lock nor shows a box.
    void backgroundRefreshNeverStopsTheUser()
    {
        // The timeout is longer than the peer's 2500 ms lock. A refresh that waited for the lock
        // would take well over 2000 ms.
        DbSession::instance().setBusyTimeout(5000);
        Journal j;
        j.open();
        j.addOrder(1);
        PromptScript prompts;
        QProcess peer;
        QVERIFY(startPeer(peer, {j.dir.path(), QStringLiteral("User2"), QStringLiteral("lock-hold"), QStringLiteral("PaysDB"), QStringLiteral("2500")}));
        QElapsedTimer took;
        took.start();
        // Called while the lock is held, the refresh returns quickly and shows nothing.
        j.form->PeerTimerTimer();
        QVERIFY2(took.elapsed() < 2000, qPrintable(QString::number(took.elapsed())));
        QVERIFY(prompts.texts().isEmpty());
        QVERIFY(peer.waitForFinished(10000));
        // Once the peer is done, the next refresh brings in its order, so the table has 2 rows.
        j.form->PeerTimerTimer();
        QCOMPARE(j.pays().recordCount(), 2);
    }

    // A number this payer already has this year is pointed out; the user may still save.
    void sameNumberOfThePayerIsWarnedAbout()
    {
        Journal j(41);
        j.open();
        j.addOrder(42, {{QStringLiteral("Payer"), QStringLiteral("ООО Ромашка")}});
        PromptScript prompts;
        // Answers are used in queue order: No for the first warning, Yes for the second.
        prompts.answer(Prompt::No);
        prompts.answer(Prompt::Yes);
        int stillOpen = 0;
        Modal::setHook([&](QDialog *d) {
            if (d != j.editor)
                return int(QDialog::Rejected);
            j.editor->setResult(QDialog::Rejected);
            j.f("Payer")->setAsString(QStringLiteral("ООО Ромашка"));
            // The new order takes 42, the number this payer's earlier order has this year, so OK
            // warns. No keeps the editor open in Insert, and the second OK with Yes saves it.
            j.editor->OkButton->click(); // No: back to the editor
            stillOpen += j.editor->result() != QDialog::Accepted && j.pays().state() == DbTable::Insert;
            j.editor->OkButton->click(); // Yes: saved
            return j.editor->result();
        });
        j.form->AddButtonClick();
        QCOMPARE(stillOpen, 1);
        QCOMPARE(prompts.texts().size(), 2);
        QCOMPARE(prompts.texts().first(),
                 QStringLiteral("У плательщика «ООО Ромашка» уже есть платежное поручение №\u00A042 от 31.03.2024. Сохранить это поручение с тем же номером?"));
        QCOMPARE(prompts.shown().first().buttons, int(Prompt::Yes | Prompt::No));
        QCOMPARE(j.pays().recordCount(), 2);
        // Another payer's 42, or last year's, is no repeat.
        j.answerEditor(true, [&](TPayEditForm &) { j.f("Num")->setAsFloat(42); j.f("Payer")->setAsString(QStringLiteral("ИП Иванов")); });
        j.form->AddButtonClick();
        QCOMPARE(prompts.texts().size(), 2);
        QCOMPARE(j.pays().recordCount(), 3);
    }
};

QTEST_MAIN(TestJournal)
#include "tst_journal.moc"
