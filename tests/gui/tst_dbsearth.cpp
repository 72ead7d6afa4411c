// The database search window as a user drives it, and the places that
// open it: the first run, the repair offer, the journal's restore command.
#include "Clock.h"
#include "DBSearthUnit.h"
#include "DataUnit.h"
#include "DbListView.h"
#include "DbMaintenance.h"
#include "GuiSeams.h"
#include "PaySelect.h"
#include "PxFixture.h"
#include "RegWorksUnit.h"
#include "SearchFixture.h"
#include "TestSupport.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace SearchFixture;

namespace {

const QString kFirstRun = QStringLiteral("Загрузить данные из предыдущей версии программы? Ok - Загрузить. Cancel - Создать новую базу.");

// The journal, the data module and the search window, wired as start-up
// wires them, with a database folder and a "disk" to search.
struct Program {
    ScopedSettings settings;
    InstantWaits waits;
    PromptScript prompts;
    QTemporaryDir dir, disk;
    std::unique_ptr<TPaySelectForm> journal;
    std::unique_ptr<TDataBase1> data;
    TDBSearthForm *w = nullptr;

    explicit Program(int orders = -1)
    {
        RegWriteString(QStringLiteral("DataBasePath"), folder());
        if (orders >= 0)
            ourDatabase(folder(), orders, 2);
        journal = std::make_unique<TPaySelectForm>();
        data = std::make_unique<TDataBase1>();
        DbMaintenance::install(*data);
        journal->bindData(*data);
        w = new TDBSearthForm(journal.get());
    }
    ~Program()
    {
        Modal::setHook({});
        journal.reset();
        data.reset();
    }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString on(const QString &path) const { return disk.path() + QLatin1Char('/') + path; }
    // Three of our databases written in 2015, 2019 and 2017, among other files.
    void threeDatabases(int files = 15)
    {
        const QPair<const char *, QDate> dbs[] = {{"a/2015", QDate(2015, 2, 3)}, {"b/c/2019", QDate(2019, 4, 5)}, {"d/2017", QDate(2017, 6, 7)}};
        int orders = 1;
        for (const auto &[name, day] : dbs) {
            ourDatabase(on(QLatin1String(name)), orders++, 1);
            QVERIFY(dated(on(QLatin1String(name)) + QStringLiteral("/PaysDB.DB"), day));
            for (int i = 0; i < files; ++i)
                writeFile(on(QLatin1String(name)) + QStringLiteral("/doc%1.txt").arg(i), "");
        }
    }
    DbTableModel *list() const { return w->cxDBTreeList1->tableModel(); }
    QStringList shownRows() const
    {
        QStringList out;
        for (int r = 0; r < list()->rowCount(); ++r)
            out << list()->cellText(r, 0) + QLatin1Char('|') + list()->cellText(r, 1) + QLatin1Char('|') + list()->cellText(r, 2);
        return out;
    }
    // Runs the window modally, its first step posted before it starts.
    int runModal(const std::function<void()> &firstStep)
    {
        QTimer::singleShot(0, w, firstStep);
        return w->ShowModal();
    }
    // Drives the window without showing it whenever something opens it.
    void whenShown(const std::function<int()> &drive)
    {
        Modal::setHook([this, drive](QDialog *d) { return d == w ? drive() : int(QDialog::Rejected); });
    }
    // Searches a folder and chooses the row whose folder ends so.
    int chooseIn(const QString &start, const QString &ending)
    {
        w->StartSearchEdit->setText(QDir::toNativeSeparators(start));
        w->SearchButton->click();
        DbTable &t = w->FindDBTable;
        for (t.first(); !t.eof(); t.next())
            if (t.fieldByName(QStringLiteral("DBPath"))->asString().endsWith(QDir::toNativeSeparators(ending)))
                break;
        if (t.eof())
            return -1;
        w->OkBtn->click();
        return w->result();
    }
};

QString shown(const QString &folder) { return QDir::toNativeSeparators(folder + QLatin1Char('/')); }

} // namespace

class TestDbSearth : public QObject {
    Q_OBJECT
    std::function<QString(QWidget *, const QString &)> m_browse;
private Q_SLOTS:
    void initTestCase() { m_browse = TDBSearthForm::browseHook; }
    void cleanup() { TDBSearthForm::browseHook = m_browse; }

    void looksAsDescribed()
    {
        Program p;
        TDBSearthForm *w = p.w;
        QCOMPARE(DBSearthForm, w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Поиск базы данных Квитон"));
        QCOMPARE(w->size(), QSize(578, 450));
        QVERIFY(w->windowFlags() & Qt::Tool);
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(w->SearchLabel->text(), QStringLiteral("Выполнить поиск в:"));
        QCOMPARE(w->StartSearchEdit->text(), QDir::toNativeSeparators(QDir::homePath()));
        QCOMPARE(w->BrowseButton->text(), QStringLiteral("..."));
        QCOMPARE(w->SearchButton->text(), QStringLiteral("Поиск"));
        QCOMPARE(w->ResultGroupBox->title(), QStringLiteral("Выберите папку с базой данных  для импорта:"));
        QCOMPARE(w->OkBtn->text(), QStringLiteral("Выбор"));
        QCOMPARE(w->CancelBtn->text(), QStringLiteral("Отмена"));
        QVERIFY(!w->OkBtn->isEnabled());
        QVERIFY(!w->cxDBTreeList1->isEnabled());
        QStringList columns;
        for (const DbListColumn &c : p.list()->columns())
            columns << QStringLiteral("%1 %2 %3").arg(c.caption, c.field).arg(c.width);
        QCOMPARE(columns, (QStringList{QStringLiteral("Путь к БД DBPath 235"), QStringLiteral("Дата последней записи ModifyDate 162"),
                                       QStringLiteral("Количество документов PayCount 133")}));
        QCOMPARE(w->FindDBTable.indexFieldNames(), QStringLiteral("ModifyDate DESC"));
        // The open sequence reaches the window.
        bool shownByData = false;
        p.whenShown([&] {
            shownByData = true;
            return int(QDialog::Rejected);
        });
        QVERIFY(!p.data->showSearchWindow());
        QVERIFY(shownByData);
    }

    // "Поиск" with the mouse: while it runs the button reads "Идет поиск"
    // and only "Отмена" can be used; afterwards the list shows the finds,
    // newest on top, and "Выбор" is enabled. They stay for the next showing.
    void searchWithTheButton()
    {
        Program p;
        p.threeDatabases();
        TDBSearthForm *w = p.w;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->StartSearchEdit->setText(QDir::toNativeSeparators(p.disk.path()));
        QStringList during;
        const auto progress = w->Search.showStatus;
        w->Search.showStatus = [&](const QString &text) {
            progress(text);
            during << QStringLiteral("%1|%2|%3|%4|%5").arg(w->SearchButton->text()).arg(w->SearchButton->isEnabled())
                          .arg(w->OkBtn->isEnabled()).arg(w->BrowseButton->isEnabled())
                          .arg(w->ImportDBStatusBar->currentMessage().contains(QStringLiteral("Идет поиск данных ПП...")));
        };
        QTest::mouseClick(w->SearchButton, Qt::LeftButton);
        QVERIFY(!during.isEmpty());
        QCOMPARE(during.first(), QStringLiteral("Идет поиск|0|0|0|1"));
        QCOMPARE(w->SearchButton->text(), QStringLiteral("Поиск"));
        QVERIFY(w->SearchButton->isEnabled() && w->OkBtn->isEnabled() && w->cxDBTreeList1->isEnabled());
        QCOMPARE(w->ImportDBStatusBar->currentMessage(), QString());
        const QStringList expected{shown(p.on(QStringLiteral("b/c/2019"))) + QStringLiteral("|05.04.2019|2"),
                                   shown(p.on(QStringLiteral("d/2017"))) + QStringLiteral("|07.06.2017|3"),
                                   shown(p.on(QStringLiteral("a/2015"))) + QStringLiteral("|03.02.2015|1")};
        QCOMPARE(p.shownRows(), expected);
        QCOMPARE(w->cxDBTreeList1->currentIndex().row(), 0);
        QCOMPARE(p.list()->data(p.list()->index(1, 0), Qt::ToolTipRole).toString(), shown(p.on(QStringLiteral("d/2017"))));

        w->hide();
        w->show();
        QCOMPARE(p.shownRows(), expected);
        QVERIFY(w->OkBtn->isEnabled());
        QCOMPARE(w->StartSearchEdit->text(), QDir::toNativeSeparators(p.disk.path()));

        // Enter in the folder box searches too; nothing found disables "Выбор".
        QTemporaryDir nothing;
        w->StartSearchEdit->setText(nothing.path());
        w->StartSearchEdit->setFocus();
        QTest::keyClick(w->StartSearchEdit, Qt::Key_Return);
        QCOMPARE(p.list()->rowCount(), 0);
        QVERIFY(!w->OkBtn->isEnabled());
        QVERIFY(w->cxDBTreeList1->isEnabled());
        QVERIFY(w->isVisible());
    }

    // "Отмена" in the middle of a search: it winds down, keeps what it found,
    // and the window closes with Cancel. The close box does not stop it:
    // the window closes when the search has run to its end.
    void stoppingASearch_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Отмена") << false;
        QTest::newRow("close box") << true;
    }
    void stoppingASearch()
    {
        QFETCH(bool, closeBox);
        Program p;
        p.threeDatabases(40);
        TDBSearthForm *w = p.w;
        w->StartSearchEdit->setText(QDir::toNativeSeparators(p.disk.path()));
        bool asked = false, visibleAfter = false;
        const auto progress = w->Search.showStatus;
        w->Search.showStatus = [&](const QString &text) {
            progress(text);
            if (asked) {
                visibleAfter = visibleAfter || w->isVisible();
            } else if (w->Search.finds() > 0) {
                asked = true;
                if (closeBox)
                    w->close();
                else
                    QTest::mouseClick(w->CancelBtn, Qt::LeftButton);
            }
        };
        const int result = p.runModal([w] { QTest::mouseClick(w->SearchButton, Qt::LeftButton); });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(asked);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->SearchButton->text(), QStringLiteral("Поиск"));
        QVERIFY(w->OkBtn->isEnabled());
        if (closeBox) {
            QVERIFY(visibleAfter);
            QCOMPARE(w->Search.finds(), 3);
        } else {
            QVERIFY(w->Search.cancelled());
            QVERIFY2(w->Search.finds() < 3, qPrintable(QString::number(w->Search.finds())));
        }
        QCOMPARE(p.list()->rowCount(), w->Search.finds());
    }

    // A table that cannot be read ends the search with its error; its row
    // stays with 0, and all is as after a completed search.
    void anErrorEndsTheSearch()
    {
        Program p;
        writeFile(p.on(QStringLiteral("bad/PaysDB.DB")), "это не таблица");
        p.w->StartSearchEdit->setText(p.disk.path());
        p.w->SearchButton->click();
        QCOMPARE(p.prompts.shown().size(), 1);
        QVERIFY2(p.prompts.texts().first().contains(QStringLiteral("не является таблицей программы или повреждён")),
                 qPrintable(p.prompts.texts().first()));
        QCOMPARE(p.prompts.shown().first().icon, Prompt::Error);
        QCOMPARE(p.shownRows(), QStringList{shown(p.on(QStringLiteral("bad"))) + QLatin1Char('|')
                                            + QFileInfo(p.on(QStringLiteral("bad/PaysDB.DB"))).lastModified().toString(QStringLiteral("dd.MM.yyyy"))
                                            + QStringLiteral("|0")});
        QCOMPARE(p.w->SearchButton->text(), QStringLiteral("Поиск"));
        QVERIFY(p.w->SearchButton->isEnabled() && p.w->OkBtn->isEnabled() && p.w->cxDBTreeList1->isEnabled());
        QCOMPARE(p.w->ImportDBStatusBar->currentMessage(), QString());
    }

    // "..." opens a folder dialog at the folder in the box; OK puts the chosen one there.
    void browseChoosesTheStartFolder()
    {
        Program p;
        QStringList asked;
        QString answer = QStringLiteral("/srv/старые данные");
        TDBSearthForm::browseHook = [&](QWidget *, const QString &start) {
            asked << start;
            return answer;
        };
        p.w->StartSearchEdit->setText(QStringLiteral("/home"));
        p.w->show();
        QTest::mouseClick(p.w->BrowseButton, Qt::LeftButton);
        QCOMPARE(p.w->StartSearchEdit->text(), QStringLiteral("/srv/старые данные"));
        answer.clear(); // cancelled
        QTest::mouseClick(p.w->BrowseButton, Qt::LeftButton);
        QCOMPARE(p.w->StartSearchEdit->text(), QStringLiteral("/srv/старые данные"));
        QCOMPARE(asked, (QStringList{QStringLiteral("/home"), QStringLiteral("/srv/старые данные")}));
    }

    // "Выбор" rebuilds the database from the chosen folder and closes with
    // OK; a source that fails is reported, and the window closes with OK all
    // the same, the database unchanged.
    void choosing_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("a good copy") << false;
        QTest::newRow("a damaged older table") << true;
    }
    void choosing()
    {
        QFETCH(bool, damaged);
        Program p(5);
        if (damaged) {
            // It counts, but its memos cannot be read.
            PxFixture::writeSampleDatabase(p.on(QStringLiteral("old")), 40);
            QByteArray mb = fileBytes(p.on(QStringLiteral("old/PaysDB.MB")));
            for (qsizetype at = 4096; at < mb.size(); at += 4096)
                if (mb[at] == 2 || mb[at] == 3)
                    mb[at] = 7;
            writeFile(p.on(QStringLiteral("old/PaysDB.MB")), mb);
        } else {
            p.threeDatabases(0);
        }
        TDBSearthForm *w = p.w;
        w->StartSearchEdit->setText(p.disk.path());
        const int result = p.runModal([&] {
            QTest::mouseClick(w->SearchButton, Qt::LeftButton);
            QTest::mouseClick(w->OkBtn, Qt::LeftButton);
        });
        QCOMPARE(result, int(QDialog::Accepted));
        if (damaged) {
            QCOMPARE(p.prompts.shown().size(), 1);
            QVERIFY2(p.prompts.texts().first().contains(QStringLiteral("Таблица Paradox")), qPrintable(p.prompts.texts().first()));
            QCOMPARE(rows(p.folder(), QStringLiteral("PaysDB")), 5);
        } else {
            QVERIFY2(p.prompts.shown().isEmpty(), qPrintable(p.prompts.texts().join(QLatin1Char('\n'))));
            QCOMPARE(rows(p.folder(), QStringLiteral("PaysDB")), 2); // the newest copy, on top
            QCOMPARE(rows(p.folder(), QStringLiteral("PayerDB")), 1);
        }
    }

    // A first run that loads an older installation's Paradox database: every
    // order and payer arrives in the journal.
    void firstRunLoadsAnOlderInstallation()
    {
        Program p;
        QDir().mkpath(p.on(QStringLiteral("Квитон/DATA")));
        const auto orders = PxFixture::writeSampleDatabase(p.on(QStringLiteral("Квитон/DATA")), 40);
        ourDatabase(p.on(QStringLiteral("archive/2015_01_01_00_00_00")), 2, 1);
        p.prompts.answer(Prompt::Ok);
        int pick = -1;
        p.whenShown([&] { return pick = p.chooseIn(p.disk.path(), QStringLiteral("Квитон/DATA/")); });
        p.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(pick, int(QDialog::Accepted));
        QCOMPARE(p.prompts.texts(), QStringList{kFirstRun});
        QVERIFY(!Prompt::terminateRequested());
        QVERIFY(p.data->PaysTable.active());
        QCOMPARE(p.journal->PaySelectDBGrid1->tableModel()->rowCount(), orders.size());
        QCOMPARE(p.data->PayerTable.recordCount(), 3);
        // The purposes, long and Cyrillic, as written.
        QSet<QString> written, loaded;
        for (const auto &row : orders)
            written << row.value(19).toString();
        DbTable &t = p.data->PaysTable;
        for (t.first(); !t.eof(); t.next())
            loaded << t.fieldByName(QStringLiteral("Dest"))->asString();
        QCOMPARE(loaded, written);
    }

    // The journal's "Восстановить  БД из копии": cancelled, it says so and
    // the tables open again as they were; chosen, the copy is the journal.
    void restoreFromACopy_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("cancelled") << false;
        QTest::newRow("a backup chosen") << true;
    }
    void restoreFromACopy()
    {
        QFETCH(bool, choose);
        Program p(5);
        ourDatabase(p.folder() + QStringLiteral("2024_01_01_10_00_00"), 3, 1);
        p.data->CreateDataBaseAndOpenAllTable();
        bool closedMeanwhile = false;
        p.whenShown([&] {
            closedMeanwhile = !p.data->PaysTable.active();
            return choose ? p.chooseIn(p.folder() + QStringLiteral("2024_01_01_10_00_00"), QStringLiteral("2024_01_01_10_00_00/"))
                          : int(QDialog::Rejected);
        });
        QAction *item = p.journal->findChild<QAction *>(QStringLiteral("PackDataBase"));
        QCOMPARE(item->text(), QStringLiteral("Восстановить  БД из копии"));
        item->trigger();
        QVERIFY(closedMeanwhile);
        if (choose) {
            QVERIFY(p.prompts.shown().isEmpty());
        } else {
            QCOMPARE(p.prompts.texts(), QStringList{QStringLiteral("Восстановление отменено...")});
            QCOMPARE(p.prompts.shown().first().caption, QString());
        }
        QVERIFY(p.data->PaysTable.active() && p.data->PayerTable.active() && p.data->BankTable.active());
        QCOMPARE(p.data->PaysTable.recordCount(), choose ? 3 : 5);
        QCOMPARE(p.journal->PaySelectDBGrid1->tableModel()->rowCount(), choose ? 3 : 5);
    }

    // A damaged journal: the repair offer opens the window, and the copy chosen there opens.
    void repairOfferOpensTheWindow()
    {
        Program p(5);
        ourDatabase(p.folder() + QStringLiteral("2024_01_01_10_00_00"), 3, 1);
        writeFile(p.folder() + QStringLiteral("PaysDB.DB"), "это не таблица");
        p.prompts.answer(Prompt::Ok); // the damaged file named
        p.prompts.answer(Prompt::Ok); // "Попытаться восстановить ее ??"
        p.whenShown([&] { return p.chooseIn(p.folder() + QStringLiteral("2024_01_01_10_00_00"), QStringLiteral("2024_01_01_10_00_00/")); });
        p.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(p.prompts.shown().size(), 2);
        QVERIFY(!Prompt::terminateRequested());
        QVERIFY(p.data->PaysTable.active());
        QCOMPARE(p.data->PaysTable.recordCount(), 3);
    }
};

QTEST_MAIN(TestDbSearth)
#include "tst_dbsearth.moc"
