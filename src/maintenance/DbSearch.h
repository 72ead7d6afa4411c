#pragma once
#include "DbTable.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <functional>

// The search for databases of the program in a folder tree: every folder
// holding a payment-order table file (PaysDB.DB, in any letter case) is
// listed with the date of that file and its number of orders, ours and an
// older installation's Paradox tables alike. It runs on the caller's thread;
// the caller's hooks show the progress and let the user interface work now
// and then, which is how a cancel arrives in the middle of a search.
class DbSearch {
public:
    DbSearch();

    // The finds, in memory, newest table first: DBPath, PayCount, id, ModifyDate.
    DbTable FindDBTable;
    static TableDef resultDef();
    static constexpr int kPathLength = 200;
    static QString mask() { return QStringLiteral("PaysDB.DB"); }

    // The progress text, and a turn of the message loop.
    std::function<void(const QString &text)> showStatus;
    std::function<void()> processMessages;

    // A new search: no finds, an empty result table, the cancel flag cleared.
    void reset();
    // The whole search from the start folder's text; the first (newest) find
    // is current afterwards. The error of a table that cannot be read ends it.
    void run(const QString &startText);
    void cancel() { m_cancel = true; }
    bool cancelled() const { return m_cancel; }
    int finds() const { return m_finds; }

    // Walks a folder: file entries are counted (the progress every eleventh
    // in a folder, and at least every kTurnMs all the same), matched against
    // the mask without regard to letter case and, once the cancel flag is
    // set, end the walk of their folder; sub-folders are walked in turn when
    // `recurse`. Links to folders are not entered, nor the folders in which
    // this program is writing a copy or new tables.
    void FindFiles(const QString &folder, const QString &mask, bool recurse);
    // A row for a found table: the folder, the file's date and its number of
    // records; a table that cannot be read gets 0 and its error is raised
    // after the row is posted.
    void AddResult(const QString &folder, const QString &name, const QDateTime &time);

    // The folder of a find, whole even where DBPath had to be cut, in the
    // system's separators with one at the end; empty when there is none.
    QString folderOf(int id) const;
    QString currentFolder();

    // The start folder's text at first: "C:" on Windows, elsewhere the user's home.
    static QString initialStartFolder();
    // The folder a search starts from: the text followed by "\" (so "C:"
    // gives "C:\"), absolute and with one separator at the end.
    static QString searchRoot(const QString &startText);
    // A folder as the list and the messages show it.
    static QString shownFolder(const QString &folder);

private:
    bool matches(const QString &name) const;
    void useMask(const QString &mask);
    void progress(quint32 attributes, const QString &folder);
    // Folders of few files would never reach the eleventh entry: the user
    // interface gets a turn at least this often all the same.
    void keepResponsive(quint32 attributes, const QString &folder);
    static constexpr int kTurnMs = 50;
    QElapsedTimer m_sinceTurn;

    bool m_cancel = false;
    int m_finds = 0;
    QHash<int, QString> m_folders;
    QString m_mask;
    bool m_wildcards = false;
    QRegularExpression m_pattern;
};
