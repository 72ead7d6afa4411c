// The captions the window system shows, read back from the X server: Qt
// may add to a window's title on its way there (the application's display
// name), which windowTitle() does not tell.
#include "GuiSeams.h"
#include "PayEdit.h"
#include "PaySelect.h"
#include "PrintForm.h"
#include "Prompt.h"
#include "Setting.h"
#include "TestSupport.h"
#include "Ziz.h"

#include <QApplication>
#include <QMessageBox>
#include <QtTest>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return a;
}

// _NET_WM_NAME of the window's X window: what task bars and title bars show.
QString shownCaption(QWidget *w)
{
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return QStringLiteral("<no X11>");
    xcb_connection_t *c = x11->connection();
    const xcb_atom_t name = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, xcb_window_t(w->winId()), name, utf8, 0, 4096), nullptr);
    QString text = QStringLiteral("<none>");
    if (r && r->type == utf8)
        text = QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
    free(r);
    return text;
}

} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (the test runs under xvfb-run)");
        ZizStartup::prepareApplication();
    }

    void everyWindowShowsItsOwnCaption()
    {
        ScopedSettings settings;
        TPaySelectForm journal;
        auto *editor = new TPayEditForm(&journal);
        auto *setting = new TSettingForm(&journal);
        auto *print = new TPrintForm(&journal);
        journal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&journal));
        QCOMPARE(shownCaption(&journal), TPaySelectForm::captionFor(QStringLiteral(" - - ")));
        for (QDialog *d : {static_cast<QDialog *>(editor), static_cast<QDialog *>(setting), static_cast<QDialog *>(print)}) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            QCOMPARE(shownCaption(d), d->windowTitle());
            d->hide();
        }
        // The bank directory's date changes the journal's caption only.
        journal.setBankDirectory(3, QStringLiteral("05.03.2024"));
        QCOMPARE(shownCaption(&journal), TPaySelectForm::captionFor(QStringLiteral("05.03.2024")));
        setting->show();
        QCOMPARE(shownCaption(setting), QStringLiteral("Настройки"));
        setting->hide();

        // The program's own message boxes: the caption given, or the
        // program's name when it gives none.
        installMessageBoxes();
        QStringList shown;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown << shownCaption(box);
                box->reject();
            }
        });
        poll.start(20);
        Prompt::messageBox(QStringLiteral("Квитон"), QStringLiteral("Загрузить данные из предыдущей версии программы?"),
                           Prompt::Ok | Prompt::Cancel);
        Prompt::messageBox(QStringLiteral("Удаление"), QStringLiteral("Удалить?"), Prompt::Yes | Prompt::No);
        Prompt::showError(QStringLiteral("Ошибка"));
        Prompt::setHandler({});
        QCOMPARE(shown, (QStringList{QStringLiteral("Квитон"), QStringLiteral("Удаление"), QStringLiteral("Квитон")}));
    }
};

QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
