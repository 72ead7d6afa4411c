#pragma once
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

// The preview window of a report: its pages as they will print, with the
// window's own printer set-up and printing, and "Сохранить в PDF".
struct ReportPreview {
    // Draws every page on the printer; false when the device refused.
    std::function<bool(QPrinter &)> render;
    // Writes the report to a PDF file; false when the file could not be written.
    std::function<bool(const QString &)> exportPdf;
    QString pdfName;  // offered by the save dialog
    QString what;     // the document in messages, "реестр платежных поручений"
    QString helpWindow; // the window's name in the help book's map, when it has a page

    // Shows the window modally and returns when it closes. An error while
    // drawing is shown once; the window stays usable.
    void exec(QPrinter &printer, QWidget *parent);
    // The file dialog, then the file. False when cancelled or failed (the
    // failure has been reported).
    bool savePdf(QWidget *parent);

    static QString savePdfText() { return QStringLiteral("Сохранить в PDF"); }
};
