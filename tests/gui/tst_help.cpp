// The help book and F1: every window's controls lead to that window's own
// page, every anchor named exists, and the help window finds and goes back.
#include "About.h"
#include "BankEdit.h"
#include "BankExport.h"
#include "BankSpr.h"
#include "BankStatement.h"
#include "DBSearthUnit.h"
#include "DbDateEdit.h"
#include "DbControls.h"
#include "DbListView.h"
#include "DetailCheck.h"
#include "ErasePay.h"
#include "GuiSeams.h"
#include "GuiTestSupport.h"
#include "HelpBook.h"
#include "HelpForm.h"
#include "ImportBisnes.h"
#include "ImportExcel.h"
#include "ImportPayExcel.h"
#include "PayEdit.h"
#include "PaySelect.h"
#include "PayerEdit.h"
#include "PayerSpr.h"
#include "PrintForm.h"
#include "ReeRep.h"
#include "ReeRepS.h"
#include "Setting.h"
#include "TestSupport.h"
#include "UnitBankSprUpdate.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The anchors a page of the book has, as the help window sees them.
QStringList anchorsOf(const QString &page)
{
    // The HTML is parsed with QTextDocument, as the help browser does, and anchor names are
    // collected from every fragment of every block. A page that cannot be opened yields an empty
    // list, so any anchor check on it fails.
    QFile f(HelpBook::folder() + QLatin1Char('/') + page);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    QStringList names;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            names << it.fragment().charFormat().anchorNames();
    return names;
}

// Collects the link targets of every anchor fragment that has a non-empty href, in the same way
// anchorsOf reads the page.
QStringList linksOf(const QString &page)
{
    QFile f(HelpBook::folder() + QLatin1Char('/') + page);
    f.open(QIODevice::ReadOnly);
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    QStringList hrefs;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor() && !it.fragment().charFormat().anchorHref().isEmpty())
                hrefs << it.fragment().charFormat().anchorHref();
    // Each distinct link is checked only once.
    hrefs.removeDuplicates();
    return hrefs;
}

// The window's class with control 0 and window topic 0 gives its default target, for example
// TImportExcelForm gives import-excel.html; pageOf drops any anchor.
QString ownPage(const QWidget *window)
{
    return HelpBook::pageOf(HelpBook::target(QString::fromLatin1(window->metaObject()->className()), 0, 0));
}

// F1 on a widget as the user presses it, with the focus there.
void pressF1(QWidget *w)
{
    // A widget that takes focus gets it first, and the key goes to whatever widget then holds
    // focus, which can be an inner child such as a line edit.
    if (w->focusPolicy() != Qt::NoFocus) {
        w->setFocus(Qt::OtherFocusReason);
        if (QWidget *f = QApplication::focusWidget())
            w = f;
    }
    QTest::keyClick(w, Qt::Key_F1);
}

} // namespace

class TestHelp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Installs the F1 handling once for all tests; the check then prints the folder when the
        // book is absent.
        Help::install();
        QVERIFY2(QFileInfo::exists(HelpBook::folder() + QStringLiteral("/index.html")), qPrintable(HelpBook::folder()));
    }
    void cleanup()
    {
        // The help window is reused across tests and only hidden between them.
        if (THelpForm *f = Help::existingForm())
            f->hide();
    }

    // The table and the pages agree: every target's page and anchor exist,
    // every window has a page, every link of the book leads somewhere.
    void bookIsWhole()
    {
        QFile f(HelpBook::folder() + QStringLiteral("/topics.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList errors;
        // The topics file must parse without errors and give as many topics as HelpBook::topics()
        // holds.
        const QVector<HelpBook::Topic> topics = HelpBook::parseTopics(QString::fromUtf8(f.readAll()), &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(topics.size(), HelpBook::topics().size());
        QSet<QString> windows;
        for (const HelpBook::Topic &t : topics) {
            windows << t.window;
            const QString page = HelpBook::pageOf(t.target), anchor = HelpBook::anchorOf(t.target);
            QVERIFY2(QFileInfo::exists(HelpBook::folder() + QLatin1Char('/') + page), qPrintable(t.target));
            // An empty anchor means the target is the whole page; otherwise the page must define
            // that anchor.
            QVERIFY2(anchor.isEmpty() || anchorsOf(page).contains(anchor), qPrintable(t.window + QLatin1Char(' ') + t.target));
        }
        for (const QString &w : windows)
            QVERIFY2(HelpBook::hasWindow(w), qPrintable(w));
        for (const QString &page : QDir(HelpBook::folder()).entryList({QStringLiteral("*.html")})) {
            for (const QString &href : linksOf(page)) {
                // An href with no page part, such as "#x", refers to the page it is on.
                const QString target = HelpBook::pageOf(href).isEmpty() ? page : HelpBook::pageOf(href);
                QVERIFY2(QFileInfo::exists(HelpBook::folder() + QLatin1Char('/') + target), qPrintable(page + QStringLiteral(": ") + href));
                const QString anchor = HelpBook::anchorOf(href);
                QVERIFY2(anchor.isEmpty() || anchorsOf(target).contains(anchor), qPrintable(page + QStringLiteral(": ") + href));
            }
        }
    }

    // One number serves several windows; each goes to its own page.
    void lookup_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("control");
        QTest::addColumn<int>("windowTopic");
        QTest::addColumn<QString>("target");
        // The same control number 1050 gives purge.html in the purge window but
        // journal.html#registers in the journal, whose window topic is 1000.
        QTest::newRow("purge") << "TErasePayForm" << 1050 << 1050 << "purge.html";
        QTest::newRow("journal's register item") << "TPaySelectForm" << 1050 << 1000 << "journal.html#registers";
        QTest::newRow("registers") << "TReeRepForm" << 1050 << 0 << "registers.html";
        QTest::newRow("payer directory") << "TPayerSprForm" << 3000 << 3000 << "payers.html";
        QTest::newRow("payer editor") << "TPayerEditForm" << 3000 << 3000 << "payers.html#editor";
        QTest::newRow("bank directory") << "TBankSprForm" << 3000 << 3000 << "banks.html";
        QTest::newRow("control's own topic") << "TPayEditForm" << 2060 << 2000 << "order-editor.html#sum";
        // A control number with no line falls back to the window's page, without an anchor.
        QTest::newRow("control without a line: the window's") << "TPayEditForm" << 9999 << 2000 << "order-editor.html";
        QTest::newRow("no topics: the window's page") << "TImportExcelForm" << 0 << 0 << "import-excel.html";
        QTest::newRow("print dialog") << "TPrintForm" << 0 << 1060 << "printing.html#print-dialog";
        QTest::newRow("payer directory's list: the journal's number") << "TPayerSprForm" << 1000 << 3000 << "payers.html#list";
        QTest::newRow("BIC in the payer editor") << "TPayerEditForm" << 3040 << 3000 << "payers.html#bik";
        QTest::newRow("BIC in the bank editor") << "TBankEditForm" << 3040 << 0 << "banks.html#bik";
        QTest::newRow("register preview") << "TReeRepPreview" << 0 << 0 << "registers.html#preview";
        // A window with no page gives an empty target.
        QTest::newRow("unknown window") << "QMessageBox" << 0 << 0 << "";
    }
    void lookup()
    {
        QFETCH(QString, window);
        QFETCH(int, control);
        QFETCH(int, windowTopic);
        QFETCH(QString, target);
        QCOMPARE(HelpBook::target(window, control, windowTopic), target);
    }

    void parseReportsBadLines()
    {
        QStringList errors;
        const auto topics = HelpBook::parseTopics(QStringLiteral("# comment\n\nTA 0 a.html\nTB x b.html\nTC 1 c.txt\nTD 2\nTE 3 e.html#x\n"), &errors);
        QCOMPARE(topics.size(), 2);
        QCOMPARE(topics[1].target, QStringLiteral("e.html#x"));
        QCOMPARE(errors.size(), 3);
        QVERIFY(errors.first().startsWith(QStringLiteral("строка 4")));
    }

    // Every window of the program: F1 on every control with a topic, on a
    // control without one, and on the window opens the window's own page at
    // an anchor it has.
    void f1OnEveryWindow()
    {
        ScopedSettings settings;
        TPaySelectForm journal;
        // The windows are built with the journal as parent, and the list includes the help window
        // itself.
        QList<QWidget *> windows{&journal, new TPayEditForm(&journal), new TSettingForm(&journal), new TPrintForm(&journal),
                                 new TImportBisnesForm(&journal), new TImportPayExcelForm(&journal),
                                 new TImportExcelForm(&journal), new TAboutForm(&journal), new TErasePayForm(&journal),
                                 new TDetailCheckForm(&journal), new TDBSearthForm(&journal), Help::form()};
        // The directories, the registers and the exchange with the bank.
        auto *update = new TFormBankSprUpdate(&journal);
        // The timer is stopped so the update window starts nothing while it is shown.
        update->TimerStartUpdate->stop(); // no download here
        windows << new TPayerSprForm(&journal) << new TPayerEditForm(&journal) << new TBankSprForm(&journal)
                << new TBankEditForm(&journal) << update << new TReeRepForm(&journal) << new TReeRepSForm(&journal)
                << new TBankExportForm(&journal) << new TBankStatementForm(&journal);
        int pressed = 0;
        for (QWidget *window : windows) {
            const QString name = QString::fromLatin1(window->metaObject()->className());
            QVERIFY2(HelpBook::hasWindow(name), qPrintable(name + QStringLiteral(" has no page")));
            const QString page = ownPage(window);
            showActive(window);
            QList<QWidget *> targets{window};
            // Only controls with a positive topic that are visible inside the window are pressed.
            for (QWidget *c : window->findChildren<QWidget *>())
                if (c->property("helpTopic").toInt() > 0 && c->isVisibleTo(window))
                    targets << c;
            if (window == &journal)
                targets << journal.PaySelectDBGrid1; // the list has no topic of its own
            for (QWidget *c : targets) {
                // Help is hidden before each press, so the visibility check proves this press
                // opened it.
                if (Help::existingForm())
                    Help::existingForm()->hide();
                // The help window is not re-shown when it is the window under test.
                if (window != Help::form())
                    showActive(window);
                pressF1(c);
                ++pressed;
                THelpForm *help = Help::existingForm();
                QVERIFY2(help && help->isVisible(), qPrintable(name + QLatin1Char(' ') + c->objectName()));
                const QString expected = Help::targetFor(c);
                // Whatever control is pressed, the page must be the window's own page; only the
                // anchor may differ.
                QCOMPARE(help->currentPage(), page);
                QCOMPARE(HelpBook::pageOf(expected), page);
                const QString anchor = HelpBook::anchorOf(expected);
                QCOMPARE(help->currentAnchor(), anchor);
                QVERIFY2(anchor.isEmpty() || help->anchors().contains(anchor), qPrintable(name + QLatin1Char(' ') + expected));
                // The control's own topic where the book has one.
                const int topic = c->property("helpTopic").toInt();
                // A control whose topic differs from its window's must resolve to that topic's own
                // line for this window.
                if (c != window && topic != window->property("helpTopic").toInt())
                    QCOMPARE(expected, HelpBook::target(name, topic, 0));
            }
            if (window != Help::form())
                window->hide();
        }
        // Guards against the loops covering far fewer controls than the windows hold.
        QVERIFY(pressed > 70);
    }

    // A file dialog opened from a window answers F1 with that window's
    // section on the file.
    void f1InAFileDialogOfAWindow()
    {
        ScopedSettings settings;
        TPaySelectForm journal;
        auto *exportForm = new TBankExportForm(&journal);
        QString target;
        // The hook catches the file dialog that Browse opens, asks for its edit box's target, and
        // rejects the dialog so no file is chosen.
        Modal::setHook([&](QDialog *d) {
            if (auto *files = qobject_cast<QFileDialog *>(d))
                target = Help::targetFor(files->findChild<QLineEdit *>());
            return int(QDialog::Rejected);
        });
        exportForm->BrowseButton->click();
        // The hook is cleared here, since this test has no fixture to do it.
        Modal::setHook({});
        QCOMPARE(target, QStringLiteral("bank-exchange.html#export-file"));
    }

    // F1 on a highlighted menu item: its topic on the journal's page; the
    // item "Помощь" itself (F1 shown beside it) opens the contents.
    void f1OnMenuItems()
    {
        ScopedSettings settings;
        TPaySelectForm journal;
        showActive(&journal);
        const QPair<const char *, const char *> items[] = {{"AddNewMenu", "journal.html#new-order"},
                                                           {"DelMenu1", "journal.html#delete-order"},
                                                           {"PrintMenu1", "journal.html#print"},
                                                           {"ViewAll", "journal.html"}};
        for (const auto &[name, target] : items) {
            QAction *a = journal.findChild<QAction *>(QString::fromLatin1(name));
            QMenu *menu = nullptr;
            // Finds the menu holding the action; when several hold it, the last one found is used.
            for (QMenu *m : journal.findChildren<QMenu *>())
                if (m->actions().contains(a))
                    menu = m;
            menu->popup(journal.mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
            // The item is highlighted the way the keyboard would highlight it before F1 is
            // pressed.
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_F1);
            menu->hide();
            QTRY_VERIFY(Help::existingForm() && Help::existingForm()->isVisible());
            // The page plus "#anchor" when there is one; ViewAll has no anchor, so it compares as
            // the page alone.
            QCOMPARE(Help::existingForm()->currentPage() + (Help::existingForm()->currentAnchor().isEmpty() ? QString() : QLatin1Char('#') + Help::existingForm()->currentAnchor()),
                     QString::fromLatin1(target));
            Help::existingForm()->hide();
        }
        QAction *contents = journal.findChild<QAction *>(QStringLiteral("NHelpMenu"));
        QCOMPARE(contents->text(), QStringLiteral("Помощь"));
        QCOMPARE(contents->shortcut(), QKeySequence(Qt::Key_F1));
        contents->trigger();
        QCOMPARE(Help::existingForm()->currentPage(), HelpBook::contentsPage());
        // F1 in the journal itself is the journal's page, not the item's shortcut.
        showActive(&journal);
        pressF1(journal.PaySelectDBGrid1);
        QCOMPARE(Help::existingForm()->currentPage(), QStringLiteral("journal.html"));
    }

    // Beside a modal window the help window is one of its own windows, so
    // the modal one does not block it.
    void usableBesideAModalWindow()
    {
        ScopedSettings settings;
        TPaySelectForm journal;
        auto *erase = new TErasePayForm(&journal);
        showActive(&journal);
        // Modality is set before showing, so the purge window becomes the active modal widget.
        erase->setWindowModality(Qt::ApplicationModal);
        showActive(erase);
        QCOMPARE(QApplication::activeModalWidget(), erase);
        pressF1(erase->EndDateEdit);
        THelpForm *help = Help::existingForm();
        QCOMPARE(help->currentPage(), QStringLiteral("purge.html"));
        QCOMPARE(help->parentWidget(), erase);
        QVERIFY(help->isWindow() && help->isVisible());
        erase->hide();
        QVERIFY(help->isVisible()); // it outlives the window it was opened from
        // Then beside the journal again.
        showActive(&journal);
        pressF1(journal.PaySelectDBGrid1);
        QCOMPARE(help->parentWidget(), nullptr);
        QVERIFY(help->isVisible());
    }

    void contentsSearchAndHistory()
    {
        THelpForm *help = Help::form();
        help->showContents();
        QCOMPARE(help->currentPage(), QStringLiteral("index.html"));
        QVERIFY(help->ContentsTree->topLevelItemCount() >= 8);
        QTreeWidgetItem *journal = help->ContentsTree->topLevelItem(1);
        QCOMPARE(journal->text(0), QStringLiteral("Журнал платежных поручений"));
        QVERIFY(journal->childCount() >= 5);
        // A click in the contents opens the page; back and forward walk them.
        help->ContentsTree->itemClicked(journal->child(0), 0);
        QCOMPARE(help->currentPage(), QStringLiteral("journal.html"));
        QCOMPARE(help->currentAnchor(), QStringLiteral("new-order"));
        help->showTarget(QStringLiteral("purge.html"));
        QVERIFY(help->BackButton->isEnabled());
        help->BackButton->click();
        QCOMPARE(help->currentPage(), QStringLiteral("journal.html"));
        QVERIFY(help->ForwardButton->isEnabled());
        help->ForwardButton->click();
        QCOMPARE(help->currentPage(), QStringLiteral("purge.html"));
        // The title is "Помощь — " followed by the title of the page shown.
        QCOMPARE(help->windowTitle(), QStringLiteral("Помощь — Очистка журнала поручений"));
        // The contents follow the page shown.
        QCOMPARE(help->ContentsTree->currentItem()->text(0), QStringLiteral("Очистка журнала поручений"));
        help->showTarget(QStringLiteral("order-editor.html#sum"));
        QCOMPARE(help->ContentsTree->currentItem()->text(0), QStringLiteral("Редактирование платежного поручения"));
        help->ContentsButton->click();
        QCOMPARE(help->currentPage(), QStringLiteral("index.html"));

        // Search: every word, any case, in the order of the contents.
        QStringList pages;
        // Both words must appear, whatever their case.
        for (const auto &hit : help->search(QStringLiteral("ПОРУЧЕНИЯ периода")))
            pages << hit.page;
        QVERIFY2(pages.contains(QStringLiteral("purge.html")), qPrintable(pages.join(' ')));
        QVERIFY(!pages.contains(QStringLiteral("about.html")));
        QVERIFY(help->search(QStringLiteral("щъыэ")).isEmpty());
        help->SearchEdit->setText(QStringLiteral("резервные копии"));
        help->SearchButton->click();
        QVERIFY(help->SearchResults->count() > 0);
        QListWidgetItem *first = help->SearchResults->item(0);
        // The page opened is the one stored under Qt::UserRole in the result item.
        help->SearchResults->itemActivated(first);
        QCOMPARE(help->currentPage(), first->data(Qt::UserRole).toString());
        QVERIFY(help->Browser->textCursor().hasSelection()); // the word is shown
        help->SearchEdit->setText(QStringLiteral("щъыэ"));
        help->SearchButton->click();
        // When nothing matches, a single placeholder item is listed.
        QCOMPARE(help->SearchResults->count(), 1);
        QCOMPARE(help->SearchResults->item(0)->text(), QStringLiteral("Ничего не найдено"));
    }

    // Pictures for a person to look at: KV_SHOT_DIR=<folder>, under an X server.
    void screenshots()
    {
        // Skipped unless the variable names a folder.
        if (qEnvironmentVariableIsEmpty("KV_SHOT_DIR"))
            QSKIP("KV_SHOT_DIR names the folder for the pictures");
        const QString dir = qEnvironmentVariable("KV_SHOT_DIR");
        ScopedSettings settings;
        TPaySelectForm journal;
        auto *payerEdit = new TPayerEditForm(&journal);
        auto *exportForm = new TBankExportForm(&journal);
        auto *register_ = new TReeRepSForm(&journal);
        const QList<QPair<QWidget *, QString>> shots = {{static_cast<QWidget *>(payerEdit->BICEdit), QStringLiteral("help-payer-editor-bik")},
                                                        {exportForm->FileEdit, QStringLiteral("help-export-file")},
                                                        {register_->PayerQueryEdit, QStringLiteral("help-short-register")}};
        THelpForm *help = Help::form();
        help->resize(900, 640);
        for (const auto &[control, name] : shots) {
            QWidget *window = control->window();
            showActive(window);
            // Enabled so the control can take focus before F1.
            control->setEnabled(true);
            pressF1(control);
            // Gives the help view time to render before it is grabbed.
            QTest::qWait(300);
            QVERIFY(help->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
            window->hide();
        }
        for (const char *page : {"bank-update.html", "command-line.html", "banks.html"}) {
            help->showTarget(QString::fromLatin1(page));
            QTest::qWait(300);
            // For example bank-update.html is saved as help-bank-update.png.
            QVERIFY(help->grab().save(dir + QStringLiteral("/help-") + QString::fromLatin1(page).replace(QStringLiteral(".html"), QStringLiteral(".png"))));
        }
        help->showContents();
        QTest::qWait(300);
        QVERIFY(help->grab().save(dir + QStringLiteral("/help-contents.png")));
    }

    // F1 on the last field of a window: its section at the top of the view,
    // though the page ends below it.
    void sectionNearTheEndComesToTheTop()
    {
        THelpForm *help = Help::form();
        help->resize(900, 640);
        showActive(help);
        help->showTarget(QStringLiteral("payers.html#nosecsign"));
        QTextCursor at = help->Browser->document()->find(QStringLiteral("Вторая подпись не предусмотрена"));
        // Text matches outside heading blocks are skipped until the heading itself is found.
        while (!at.isNull() && at.blockFormat().headingLevel() == 0)
            at = help->Browser->document()->find(QStringLiteral("Вторая подпись не предусмотрена"), at);
        QVERIFY(!at.isNull());
        // QTRY waits for the view to scroll; the heading must end up within 30 pixels of the top.
        QTRY_VERIFY(qAbs(help->Browser->cursorRect(at).top()) < 30);
    }

    // Without the book the window says where it looked, in Russian.
    void missingBookIsSaid()
    {
        QTemporaryDir empty;
        // An empty folder stands for a book that is not installed.
        HelpBook::setFolder(empty.path());
        THelpForm help;
        help.showContents();
        QVERIFY(help.Browser->toPlainText().contains(QStringLiteral("Справка не найдена")));
        // The message names the folder with the platform's separators.
        QVERIFY(help.Browser->toPlainText().contains(QDir::toNativeSeparators(empty.path())));
        QCOMPARE(HelpBook::target(QStringLiteral("TPaySelectForm"), 0, 1000), QString());
        // An empty folder name makes lookups find the book again, so targets resolve once more.
        HelpBook::setFolder(QString());
        QCOMPARE(HelpBook::target(QStringLiteral("TPaySelectForm"), 0, 1000), QStringLiteral("journal.html"));
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
