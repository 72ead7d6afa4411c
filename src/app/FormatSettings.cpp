#include "FormatSettings.h"

#include "Clock.h"

#include <QStringList>

namespace {
const QString kDefaultFormat = QStringLiteral("DD.MM.YYYY");
QString g_format = kDefaultFormat;
QChar g_separator = QLatin1Char('.');

// Positions of day, month and year in the format, by their first letters.
void order(int *day, int *month, int *year)
{
    const QString f = g_format.toUpper();
    const int d = int(f.indexOf(QLatin1Char('D'))), m = int(f.indexOf(QLatin1Char('M'))), y = int(f.indexOf(QLatin1Char('Y')));
    // Rank each letter by where it stands; a letter missing keeps the Russian order.
    if (d < 0 || m < 0 || y < 0) {
        *day = 0, *month = 1, *year = 2;
        return;
    }
    *day = (d > m) + (d > y);
    *month = (m > d) + (m > y);
    *year = (y > d) + (y > m);
}

bool number(const QString &part, int *out)
{
    const QString t = part.trimmed();
    if (t.isEmpty() || t.size() > 4)
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    *out = t.toInt();
    return true;
}
}

namespace FormatSettings {

QString shortDateFormat() { return g_format; }
void setShortDateFormat(const QString &format) { g_format = format; }
QChar dateSeparator() { return g_separator; }
void setDateSeparator(QChar separator) { g_separator = separator; }
void reset()
{
    g_format = kDefaultFormat;
    g_separator = QLatin1Char('.');
}

bool strToDate(const QString &text, QDate *out)
{
    const QStringList parts = text.trimmed().split(g_separator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int dayAt, monthAt, yearAt;
    order(&dayAt, &monthAt, &yearAt);
    const QDate today = Clock::today();
    int values[3] = {0, 0, today.year()};
    int ranks[3] = {dayAt, monthAt, yearAt};
    if (parts.size() == 2) {
        // Day and month in their order; the year is this one.
        ranks[0] = dayAt > monthAt;
        ranks[1] = monthAt > dayAt;
    }
    for (int k = 0; k < (parts.size() == 2 ? 2 : 3); ++k)
        if (!number(parts[ranks[k]], &values[k]))
            return false;
    int year = values[2];
    if (parts.size() == 3 && parts[yearAt].trimmed().size() <= 2) {
        // Within fifty years of this one, as the users' systems read them.
        year += today.year() / 100 * 100;
        if (year > today.year() + 50)
            year -= 100;
        else if (year <= today.year() - 50)
            year += 100;
    }
    const QDate d(year, values[1], values[0]);
    if (!d.isValid() || year < 1)
        return false;
    *out = d;
    return true;
}
}
