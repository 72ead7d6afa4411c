/*
 * Reads the F1 table from topics.txt in the help folder and answers which page a window, a topic
 * or a control opens. The table is cached together with the folder it came from, and it is read
 * again only when folder() returns another path. target tries the control's topic, then the
 * window's topic, then the window's own page, which is topic 0.
 */
#include "HelpBook.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>

namespace HelpBook {

namespace {
// An empty text means no override, and folder() falls back to the program's help folder.
QString &overridden()
{
    static QString folder;
    return folder;
}

// Holds the last table read and the folder it came from. read tells an unread cache from a folder
// whose table was empty.
struct Cache {
    QString folder;
    QVector<Topic> topics;
    bool read = false;
};
Cache &cache()
{
    static Cache c;
    return c;
}
}

QString folder()
{
    if (!overridden().isEmpty())
        return overridden();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/help");
}

void setFolder(const QString &folder) { overridden() = folder; }

QString contentsPage() { return QStringLiteral("index.html"); }

QVector<Topic> parseTopics(const QString &text, QStringList *errors)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QVector<Topic> out;
    int number = 0;
    // number counts every line, blank and '#' lines included, so an error names the line as it
    // stands in the file.
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList parts = line.split(blanks);
        bool ok = false;
        const int topic = parts.value(1).toInt(&ok);
        // A line needs exactly three parts, a non-negative whole number as topic and a page ending
        // in .html, with any anchor ignored for that check. "TErasePayForm 12 erase.html#x"
        // passes, while "TErasePayForm 12" is reported.
        if (parts.size() != 3 || !ok || topic < 0 || !pageOf(parts[2]).endsWith(QLatin1String(".html"))) {
            if (errors)
                *errors << QStringLiteral("строка %1: %2").arg(number).arg(line);
            continue;
        }
        out.append({parts[0], topic, parts[2]});
    }
    return out;
}

const QVector<Topic> &topics()
{
    Cache &c = cache();
    const QString now = folder();
    if (!c.read || c.folder != now) {
        c.folder = now;
        c.read = true;
        c.topics.clear();
        QFile f(now + QStringLiteral("/topics.txt"));
        // If the file cannot be opened, the table stays empty and marked read, so it is not tried
        // again until the folder changes.
        if (f.open(QIODevice::ReadOnly))
            c.topics = parseTopics(QString::fromUtf8(f.readAll()));
    }
    return c.topics;
}

bool hasWindow(const QString &window)
{
    for (const Topic &t : topics())
        if (t.window == window && t.topic == 0)
            return true;
    return false;
}

QString target(const QString &window, int controlTopic, int windowTopic)
{
    const auto find = [&](int topic) -> QString {
        for (const Topic &t : topics())
            if (t.window == window && t.topic == topic)
                return t.target;
        return QString();
    };
    // Topics of zero or below are skipped. For example, with control 7 absent from the table and
    // window 3 present, window 3's target is returned. With neither present, the window's topic 0
    // entry is used, or an empty text when there is none.
    for (int topic : {controlTopic, windowTopic}) {
        if (topic <= 0)
            continue;
        const QString found = find(topic);
        if (!found.isEmpty())
            return found;
    }
    return find(0);
}

// "a.html" has no '#', so pageOf gives the whole text and anchorOf gives an empty one.
QString pageOf(const QString &target) { return target.section(QLatin1Char('#'), 0, 0); }
QString anchorOf(const QString &target) { return target.section(QLatin1Char('#'), 1); }
}
