#pragma once
// What the window tests share beside the journal on the template database.
#include <QAction>
#include <QWidget>
#include <QtTest>

// Shows a window and waits until it is the active one, as the user's click makes it.
inline void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}
inline void showActive(QWidget *w) { showActive(*w); }

// An action of a window by its object name; a missing one ends the test run.
inline QAction *actionNamed(QWidget &w, const char *name)
{
    auto *a = w.findChild<QAction *>(QString::fromLatin1(name));
    if (!a)
        qFatal("no action %s", name);
    return a;
}
