#include "PayRep.h"

#include "DataUnit.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "Prompt.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>

int PrintRecNo = 0;
TPayReportForm *PayReportForm = nullptr;

TPayReportForm::TPayReportForm(QObject *parent)
    : QObject(parent),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution)),
      m_reader(DataBase1 ? &DataBase1->PaysTable : nullptr, DataBase1 ? &DataBase1->PayerTable : nullptr,
               [] { return PrintRecNo; })
{
    PayForm::build(PayRep, m_reader, [this] { return settings ? settings() : PrintSettings(); });
    m_printer->setPageLayout(PayRep.pageLayout());
    m_printer->setCopyCount(1);
    m_printer->setDocName(PayRep.title());
    if (!PayReportForm)
        PayReportForm = this;
}

TPayReportForm::~TPayReportForm()
{
    if (PayReportForm == this)
        PayReportForm = nullptr;
}

bool TPayReportForm::renderTo(QPrinter &printer)
{
    // The sheet turns with the orientation chosen for the printer; the
    // pages chosen for it are the pages printed.
    PayRep.setPage(PayRep.pageSize(), printer.pageLayout().orientation(), PayRep.margins());
    return PayRep.render(&printer, printer.printRange() == QPrinter::PageRange ? printer.pageRanges() : QPageRanges());
}

void TPayReportForm::Preview()
{
    // The preview shows the whole order, whatever range was chosen before;
    // a range chosen in its own print dialog serves that print only.
    m_printer->setPrintRange(QPrinter::AllPages);
    const auto allPages = qScopeGuard([this] { m_printer->setPrintRange(QPrinter::AllPages); });
    ReportPreview preview;
    preview.render = [this](QPrinter &p) { return renderTo(p); };
    preview.exportPdf = [this](const QString &path) { return exportPdf(path); };
    preview.what = QStringLiteral("платежное поручение");
    QString number;
    try {
        number = PayForm::print(u"NumText", m_reader.read(PayOrderReader::Order), PrintSettings()).text;
    } catch (const KvError &) {
        // no order to name the file after: the preview says why when it draws
    }
    preview.pdfName = QStringLiteral("Платежное поручение %1.pdf").arg(number).simplified();
    preview.exec(*m_printer, QApplication::activeWindow());
}

bool TPayReportForm::PrinterSetup()
{
    QPrintDialog dialog(m_printer.get(), QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Настройка принтера"));
    // The order is one page: a range can name only that page, and the range
    // chosen is kept in the printer's settings and honoured by Print().
    dialog.setMinMax(1, 1);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    return Modal::exec(&dialog) == QDialog::Accepted;
}

int TPayReportForm::copies() const { return m_printer->copyCount(); }

void TPayReportForm::setCopies(int copies) { m_printer->setCopyCount(copies); }

bool TPayReportForm::Print()
{
    if (beforeJob)
        beforeJob(*m_printer);
    if (renderTo(*m_printer))
        return true;
    if (m_printer->printRange() == QPrinter::PageRange && !m_printer->pageRanges().contains(1)) {
        Prompt::messageBox(QStringLiteral("Печать"),
                           QStringLiteral("Платежное поручение занимает одну страницу, а в настройке принтера выбраны "
                                          "страницы %1: печатать нечего. Выберите в настройке принтера все страницы.")
                               .arg(m_printer->pageRanges().toString()),
                           Prompt::Ok, Prompt::Error);
        return false;
    }
    const QString name = m_printer->outputFormat() == QPrinter::PdfFormat ? m_printer->outputFileName()
                                                                          : m_printer->printerName();
    Prompt::messageBox(QStringLiteral("Печать"),
                       name.isEmpty() ? QStringLiteral("Не удалось напечатать платежное поручение: принтер не выбран.")
                                      : QStringLiteral("Не удалось напечатать платежное поручение на «%1».").arg(name),
                       Prompt::Ok, Prompt::Error);
    return false;
}

bool TPayReportForm::exportPdf(const QString &path)
{
    PayRep.setPage(PayRep.pageSize(), QPageLayout::Portrait, PayRep.margins());
    return PayRep.exportPdf(path);
}
