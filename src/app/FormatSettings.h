#pragma once
#include <QDate>
#include <QString>

// The program-wide short date format and date separator, in the letters of
// the format settings users know ("DD.MM.YYYY": D day, M month, Y year,
// case-insensitive). Date texts typed or loaded from outside are read by it.
namespace FormatSettings {
QString shortDateFormat();            // "DD.MM.YYYY" until someone sets another
void setShortDateFormat(const QString &format);
QChar dateSeparator();                // '.'
void setDateSeparator(QChar separator);
void reset();                         // back to the defaults (tests)

// A date text read in the order of the short date format, its parts split at
// the date separator. Two parts take the current year; a two-digit year lands
// within fifty years of today. Spaces around the text are ignored.
bool strToDate(const QString &text, QDate *out);
}
