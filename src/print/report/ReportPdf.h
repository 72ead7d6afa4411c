#pragma once
#include "report/Report.h"

#include <QString>

// The report's own PDF writer for plain-text reports: fills, lines and text
// lines as the prepared pages hold them, the fonts embedded as subsets with
// their Unicode text, so that the file reads and searches as it prints.
// Qt's writer puts every glyph in a command of its own; this one writes a
// text line as one string, which makes long lists many times faster.
namespace ReportPdf {

enum class Result {
    Written,
    NotPlain,   // a font cannot be embedded or lacks a character: nothing was written
    FileError,  // the file could not be written
};

// Writes the prepared pages of a report to a file, replacing it whole.
Result write(const Report &report, const QString &path);

}
