#pragma once
#include <QString>
#include <QVector>

// The help book: HTML pages in the folder "help" beside the program, and
// the table (help/topics.txt) that sends F1 on a window to its page. The
// same topic number serves several windows, so a topic is looked up
// together with the window's class.
namespace HelpBook {

// Where the pages are: <program folder>/help.
QString folder();
// Tests: another folder; an empty text goes back to the program's.
void setFolder(const QString &folder);

// The page of the contents.
QString contentsPage();

struct Topic {
    QString window; // class of the window ("TErasePayForm")
    int topic = 0;  // 0: the window's own page
    QString target; // "page.html" or "page.html#anchor"
};

// The table as read from topics.txt in the folder (read again when the folder changes).
const QVector<Topic> &topics();
// One line a topic: window class, topic number, page with anchor; '#' at
// the start of a line comments it. Lines that are not so are reported in
// *errors, one text each.
QVector<Topic> parseTopics(const QString &text, QStringList *errors = nullptr);

// Whether the window has a page of its own.
bool hasWindow(const QString &window);
// The page F1 opens on the window: the focused control's topic, else the
// window's own topic, else the window's page; empty when the window has none.
QString target(const QString &window, int controlTopic, int windowTopic);

// The page and the anchor of a target ("a.html#b" gives "a.html" and "b").
QString pageOf(const QString &target);
QString anchorOf(const QString &target);
}
