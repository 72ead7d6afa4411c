/*
 * Runs a report's print preview and its PDF saving. exec opens Qt's preview dialog on the given
 * printer, has it draw through the render callback and adds a save button to its toolbar that
 * leads to savePdf. savePdf asks for a file name, hands it to the exportPdf callback and reports
 * any failure itself.
 */
#include "report/ReportPreview.h"

#include "GuiSeams.h"
#include "KvError.h"
#include "Prompt.h"

#include <QAction>
#include <QFileDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

void ReportPreview::exec(QPrinter &printer, QWidget *parent)
{
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(QStringLiteral("Предварительный просмотр"));
    if (!helpWindow.isEmpty())
        preview.setProperty("helpWindow", helpWindow); // F1: this report's page, not the order's preview
    // This flag lives on exec's stack, which outlasts the modal dialog; after the first KvError,
    // later ones are swallowed, so repeated redraws do not pile up messages.
    bool reported = false;
    // The preview draws again at every change of its settings; an error
    // (a busy table, say) is told once and leaves the pages empty.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [this, &reported](QPrinter *p) {
        try {
            if (render)
                render(*p);
        } catch (const KvError &e) {
            if (!reported) {
                reported = true;
                Prompt::showError(e.message());
            }
        }
    });
    // The save action goes into the first toolbar found in the dialog; without one, the window has
    // no save button.
    if (auto *bar = preview.findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *save = bar->addAction(savePdfText());
        save->setToolTip(QStringLiteral("Сохранить %1 в файл PDF").arg(what));
        QObject::connect(save, &QAction::triggered, &preview, [this, &preview] { savePdf(&preview); });
    }
    Modal::exec(&preview);
}

bool ReportPreview::savePdf(QWidget *parent)
{
    QFileDialog dialog(parent, savePdfText(), QString(), QStringLiteral("Файлы PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(pdfName);
    if (Modal::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().constFirst();
    QString error;
    try {
        // An unset callback and a false return both give the generic message; a KvError shows its
        // own text instead.
        if (exportPdf && exportPdf(path))
            return true;
        error = QStringLiteral("Не удалось записать файл %1. Проверьте, что папка существует, доступна для записи "
                               "и файл не открыт в другой программе.").arg(path);
    } catch (const KvError &e) {
        error = e.message();
    }
    Prompt::messageBox(savePdfText(), error, Prompt::Ok, Prompt::Error);
    return false;
}
