/*
 * Draws a report's prepared pages on Qt paint devices and writes PDF files. renderPage turns each
 * page's items, given in millimetres, into device pixels through the device's logical DPI. render,
 * pageImage and both PDF exports call it for a printer, a white image or a QPdfWriter. For
 * plain-text reports, exportPdf tries the report's own PDF writer first and falls back to
 * QPdfWriter when a font cannot serve. The multi-run export calls select and prepare once per run
 * and puts the pages of all runs into one file.
 */
#include "report/Report.h"

#include "report/ReportPdf.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

void Report::renderPage(QPainter &painter, int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= pageCount() || !painter.device())
        return;
    // Dots per millimetre: 47.24 at 1200 dpi, so 10 mm becomes 472.4 pixels.
    const double sx = painter.device()->logicalDpiX() / 25.4;
    const double sy = painter.device()->logicalDpiY() / 25.4;
    auto px = [&](QPointF mm) { return QPointF(mm.x() * sx, mm.y() * sy); };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBrush(Qt::NoBrush);
    const ReportFont *font = nullptr;
    double penWidth = -1;
    for (const Item &item : m_pages[size_t(pageIndex)]) {
        switch (item.type) {
        case Item::Type::Fill:
            painter.fillRect(QRectF(px(item.p1), px(item.p2)), item.color);
            break;
        case Item::Type::Line: {
            // At least one device pixel, so that thin lines survive a coarse image.
            const double w = std::max(1.0, item.width * (sx + sy) / 2);
            if (w != penWidth) {
                painter.setPen(QPen(item.color, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
                penWidth = w;
            }
            painter.drawLine(px(item.p1), px(item.p2));
            break;
        }
        case Item::Type::Text:
            if (!font || !(*font == item.font)) {
                painter.setFont(item.font.toQFont());
                font = &item.font;
            }
            // Width 0 marks that the text pen is set: consecutive texts keep it, and the next line
            // sets its own pen again.
            if (penWidth != 0) {
                painter.setPen(item.color);
                penWidth = 0;
            }
            painter.drawText(px(item.p1), item.text);
            break;
        }
    }
    painter.restore();
}

bool Report::render(QPaintDevice *device, const QPageRanges &pages)
{
    if (!device || !prepare())
        return false;
    auto *paged = dynamic_cast<QPagedPaintDevice *>(device);
    std::vector<int> wanted;
    // Page ranges count from 1, indexes from 0; an empty range means every page.
    for (int i = 0; i < pageCount(); ++i)
        if (pages.isEmpty() || pages.contains(i + 1))
            wanted.push_back(i);
    // A device without pages can take only one, the first wanted page.
    if (!paged && wanted.size() > 1)
        wanted.resize(1);
    if (wanted.empty())
        return false; // no job with no page in it
    if (paged)
        paged->setPageLayout(pageLayout());
    QPainter painter;
    if (!painter.begin(device))
        return false;
    if (paged) {
        // A printer may keep margins it cannot print on; its painter then
        // starts there, and the report still measures from the sheet's corner.
        const QRect paint = paged->pageLayout().paintRectPixels(device->logicalDpiX());
        painter.translate(-paint.topLeft());
    }
    for (size_t k = 0; k < wanted.size(); ++k) {
        // Only a paged device can have more than one wanted page, so paged is set here.
        if (k > 0)
            paged->newPage();
        renderPage(painter, wanted[k]);
    }
    return painter.end();
}

QImage Report::pageImage(int pageIndex, int dpi) const
{
    const QSizeF mm = sheetSize();
    QImage image(qRound(mm.width() * dpi / 25.4), qRound(mm.height() * dpi / 25.4), QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    renderPage(painter, pageIndex);
    return image;
}

bool Report::exportPdf(const QString &path)
{
    // NotPlain falls through to QPdfWriter, while a file error returns false without a second try.
    if (m_plainText) {
        if (!prepare())
            return false;
        switch (ReportPdf::write(*this, path)) {
        case ReportPdf::Result::Written: return true;
        case ReportPdf::Result::FileError: return false;
        case ReportPdf::Result::NotPlain: break;  // Qt's writer shows any text
        }
    }
    QPdfWriter writer(path);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Квитон"));
    writer.setTitle(m_title);
    return render(&writer);
}

bool Report::exportPdf(const QString &path, int runs, const std::function<void(int)> &select)
{
    // QSaveFile keeps any existing file until commit, so every early return leaves it untouched.
    QSaveFile file(path);
    if (runs < 1 || !file.open(QIODevice::WriteOnly))
        return false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Квитон"));
        writer.setTitle(m_title);
        writer.setPageLayout(pageLayout());
        QPainter painter;
        bool first = true;
        for (int i = 0; i < runs; ++i) {
            // select sets up run i before prepare builds its pages; a run without pages adds
            // nothing.
            select(i);
            if (!prepare())
                return false;
            for (int page = 0; page < pageCount(); ++page) {
                // The painter begins on the first page of any run, after the page layout is set,
                // so no painter starts when no run has a page; that case returns false below.
                if (first) {
                    if (!painter.begin(&writer))
                        return false;
                    painter.translate(-writer.pageLayout().paintRectPixels(writer.logicalDpiX()).topLeft());
                    first = false;
                } else if (!writer.newPage()) {
                    return false;
                }
                renderPage(painter, page);
            }
        }
        if (first || !painter.end())
            return false;
    }
    return file.commit();
}
