// The bank directory update as the user meets it: the update window from
// the journal's menu, the caption afterwards, "-U" with its box, and the
// silent check of the open sequence, all against a local HTTP server.
#include "BankTestSupport.h"
#include "BankUpdate.h"
#include "Clock.h"
#include "GuiSeams.h"
#include "HttpTestServer.h"
#include "PaySelect.h"
#include "UnitBankSprUpdate.h"
#include "Version.h"
#include "Ziz.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace BankTest;

namespace {

const QString kDone = QStringLiteral("Справочник банков успешно обновлен.");

QByteArray twoBanks()
{
    return csv({line(QStringLiteral("1"), QStringLiteral("Москва"), QStringLiteral("ПАО Сбербанк"), QStringLiteral("044525225"),
                     QStringLiteral("30101810400000000225")),
                line(QStringLiteral("3"), QStringLiteral("Ивановка"), QStringLiteral("Отделение"), QStringLiteral("041012765"), QString())});
}

// The journal over a database with two old banks and a vendor's server
// publishing version 6 of 01.09.2015.
struct Fixture {
    Database db;
    HttpTestServer server;
    std::unique_ptr<TPaySelectForm> journal;

    Fixture()
    {
        RegWriteString(QStringLiteral("BnkSprServer"), server.base());
        RegWriteInteger(QStringLiteral("BnkSprVer"), 5);
        RegWriteString(QStringLiteral("BnkSprDate"), QStringLiteral("01.08.2015"));
        server.file("/paynew/bnkspr/bnkspr.ini", "[Main]\r\nBnkSprVer=6\r\nBnkSprDate=01.09.2015\r\n");
        server.file("/paynew/bnkspr/bnkseek.csv", twoBanks());
        journal = std::make_unique<TPaySelectForm>();
        journal->bindData(*db.data);
    }
    ~Fixture()
    {
        Modal::setHook({});
        journal.reset();
    }
};

// Presses OK once the window's update has run.
void pressOkWhenDone(TFormBankSprUpdate *form)
{
    auto *poll = new QTimer(form);
    QObject::connect(poll, &QTimer::timeout, form, [form] {
        if (!form->running() && !form->TimerStartUpdate->isActive() && form->BitBtn1->isEnabled())
            QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    });
    poll->start(50);
}

} // namespace

class TestBankUpdateWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        static QTemporaryDir cache;
        qputenv("XDG_CACHE_HOME", cache.path().toLocal8Bit());
    }
    void cleanup() { Clock::reset(); }

    void windowRunsTheUpdateAndTheCaptionFollows()
    {
        Fixture f;
        TFormBankSprUpdate form(f.journal.get());
        QCOMPARE(form.windowTitle(), QStringLiteral("Обновление справочника банков"));
        QCOMPARE(form.MemoUpd->size(), QSize(497, 241));
        QVERIFY(form.MemoUpd->isReadOnly());
        QCOMPARE(form.BitBtn1->text(), QStringLiteral("OK"));
        QVERIFY(form.BitBtn1->isDefault());
        QVERIFY(!form.BitBtn1->icon().isNull());
        QVERIFY(form.TimerStartUpdate->isActive());
        QCOMPARE(form.TimerStartUpdate->interval(), 1000);

        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.minimumSize(), form.maximumSize()); // a dialog frame
        QTRY_VERIFY_WITH_TIMEOUT(form.MemoUpd->toPlainText().endsWith(kDone), 10000);
        QVERIFY(!form.TimerStartUpdate->isActive());
        QCOMPARE(form.MemoUpd->toPlainText().split(QLatin1Char('\n')),
                 (QStringList{QStringLiteral("Подготовка к обновлению..."), QStringLiteral("Загрузка информации о версии справочника..."),
                              QStringLiteral("Загрузка нового справочника..."), QStringLiteral("Обновление справочника..."),
                              QStringLiteral("Загружено банков: 2."), QStringLiteral("Сохранение параметров."), kDone}));
        QVERIFY(form.directoryChanged());

        const QString caption = QStringLiteral("Квитон " KV_VERSION_STRING ". Cправочник банков от: 01.09.2015");
        QCOMPARE(f.journal->windowTitle(), caption);
        QCOMPARE(f.journal->bankDirVersion(), 6);
        QCOMPARE(f.journal->bankDirDate(), QStringLiteral("01.09.2015"));
        QCOMPARE(f.db.banks(), (QStringList{QStringLiteral("041012765||Отделение с. Ивановка"),
                                            QStringLiteral("044525225|30101810400000000225|ПАО Сбербанк г. Москва")}));

        // A second run finds nothing newer; OK closes the window.
        form.RunUpdate();
        QVERIFY(form.MemoUpd->toPlainText().endsWith(QStringLiteral("Загружена уже самая последняя версия справочника.")));
        QTest::keyClick(form.BitBtn1, Qt::Key_Return);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(!form.isVisible());
    }

    // "Сервис" -> "Обновить справочник банков" shows the window modally.
    void journalMenuRunsTheWindow()
    {
        Fixture f;
        auto *service = f.journal->menuBar()->findChild<QMenu *>(QStringLiteral("ServiceMenu"));
        QVERIFY(service);
        QStringList items;
        for (QAction *a : service->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        // After the settings and the imports, before the separator of the copies.
        const int at = items.indexOf(QStringLiteral("Обновить справочник банков"));
        QVERIFY(at > items.indexOf(QStringLiteral("Настройки")));
        QCOMPARE(items.value(at + 1), QStringLiteral("-"));
        QAction *update = service->actions().at(at);

        QList<QPointer<QDialog>> shown;
        Modal::setHook([&](QDialog *d) {
            shown << QPointer<QDialog>(d);
            if (auto *form = qobject_cast<TFormBankSprUpdate *>(d))
                pressOkWhenDone(form);
            return d->exec();
        });
        update->trigger();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown.first().isNull()); // created for one run, destroyed after it
        QVERIFY(f.journal->windowTitle().endsWith(QStringLiteral(". Cправочник банков от: 01.09.2015")));
        QCOMPARE(RegReadInteger(QStringLiteral("BnkSprVer"), -1), 6);
        QCOMPARE(RegReadString(QStringLiteral("BnkSprDate"), QString()), QStringLiteral("01.09.2015"));
        QCOMPARE(f.db.banks().size(), 2);
    }

    // The window while the server does not answer: OK and Esc wait for the end.
    void windowCannotBeLeftHalfWay()
    {
        Fixture f;
        f.server.silent("/paynew/bnkspr/bnkspr.ini");
        TFormBankSprUpdate form(f.journal.get());
        form.setSilent(true); // the short limit, so that the test is quick
        form.show();
        bool tried = false, okEnabled = true;
        // A second after the start the update is waiting for the server.
        QTimer::singleShot(1500, &form, [&] {
            tried = form.running();
            okEnabled = form.BitBtn1->isEnabled();
            form.reject();
            form.close();
        });
        QTRY_VERIFY_WITH_TIMEOUT(tried, 5000);
        QVERIFY(!okEnabled);
        QTRY_VERIFY_WITH_TIMEOUT(!form.running(), 10000);
        QVERIFY(form.isVisible());
        QVERIFY(form.MemoUpd->toPlainText().contains(QStringLiteral("Ошибка загрузки. Проверьте подключение к интернету.")));
        QCOMPARE(f.db.banks(), Database::oldBanks());
    }

    // "-U FILE": a list, the directory or its zip; the box only on success.
    void batchImport_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("banks"); // 0: the import fails
        const QByteArray xml = fixture(QStringLiteral("ed807.xml"));
        QTest::newRow("bnkseek.csv") << twoBanks() << 2;
        QTest::newRow("ED807 XML") << xml << 5;
        QTest::newRow("ED807 in a zip") << zipOf({{QStringLiteral("20240315ED01OSBR.xml"), xml}}) << 5;
        QTest::newRow("header only") << csv({}) << 0;
        QTest::newRow("missing file") << QByteArray("-") << 0;
    }
    void batchImport()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, banks);
        Database db;
        RegWriteString(QStringLiteral("BnkSprCbrUrl"), QString()); // no silent check here
        const QString file = db.dir.filePath(QStringLiteral("list.dat"));
        if (bytes != "-")
            QVERIFY(write(file, bytes));
        PromptScript prompts;
        ZizStartup::runBatch(*db.data, {QStringLiteral("pay"), QStringLiteral("-U"), file});
        if (banks) {
            QCOMPARE(prompts.shown().size(), 1);
            QCOMPARE(prompts.shown().first().caption, QString());
            QCOMPARE(prompts.shown().first().text, QStringLiteral("Справочник банков импортирован"));
            QCOMPARE(prompts.shown().first().buttons, int(Prompt::Ok));
        } else {
            QVERIFY(prompts.shown().isEmpty());
        }
        QVERIFY(!db.data->BankTable.active()); // the run ends with everything closed
        db.data->BankTable.open();
        QCOMPARE(db.banks().size(), banks ? banks : 2);
        if (!banks)
            QCOMPARE(db.banks(), Database::oldBanks());
    }

    // The open sequence's check: silent, at most once a day, and a server
    // that never answers holds the start-up only for the short limit.
    void silentCheckInTheOpenSequence()
    {
        Fixture f;
        Clock::setNow(QDateTime(QDate(2024, 3, 15), QTime(9, 0)));
        f.server.silent("/paynew/bnkspr/bnkspr.ini");
        InstallBankSprUpdate(*f.db.data);
        PromptScript prompts;
        f.db.data->CloseAllTable();
        QElapsedTimer t;
        t.start();
        f.db.data->CreateDataBaseAndOpenAllTable();
        const qint64 ms = t.elapsed();
        qInfo("open sequence with a server that never answers: %lld ms", ms);
        QVERIFY(ms < 8000);
        QVERIFY(f.db.data->PaysTable.active() && f.db.data->BankTable.active());
        QVERIFY(prompts.shown().isEmpty());
        QCOMPARE(f.server.count("/paynew/bnkspr/bnkspr.ini"), 1);

        // The same day: no second question to the server.
        f.server.file("/paynew/bnkspr/bnkspr.ini", "[Main]\r\nBnkSprVer=6\r\nBnkSprDate=01.09.2015\r\n");
        f.db.data->CloseAllTable();
        f.db.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(f.server.count("/paynew/bnkspr/bnkspr.ini"), 1);

        // The next day the server answers: the directory and the caption
        // change, and still no window is seen.
        Clock::setNow(QDateTime(QDate(2024, 3, 16), QTime(9, 0)));
        f.db.data->CloseAllTable();
        f.db.data->CreateDataBaseAndOpenAllTable();
        QCOMPARE(f.server.count("/paynew/bnkspr/bnkspr.ini"), 2);
        QVERIFY(f.journal->windowTitle().endsWith(QStringLiteral("01.09.2015")));
        QCOMPARE(f.db.banks().size(), 2);
        QVERIFY(f.db.data->PaysTable.active());
        QVERIFY(prompts.shown().isEmpty());
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.begin(), windows.end(), [](QWidget *w) { return qobject_cast<TFormBankSprUpdate *>(w); }));
    }
};

QTEST_MAIN(TestBankUpdateWindow)
#include "tst_bankupdatewindow.moc"
