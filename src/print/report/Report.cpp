/*
 * Lays a banded report out into pages of drawing items measured in millimetres. layoutBand turns
 * one band into a Shot: its elements' texts are broken into lines (by PlainFont advances in plain
 * mode, else by QTextLayout at a fixed 1200 dpi), stretching elements grow the band, and fills,
 * text lines and frame lines become Items relative to the band's corner. prepare() stacks page
 * headers, titles, column headers, one pass of the detail bands per record, summaries and footers,
 * and splits a band that cannot move whole to a fresh page with cutBelow and slice. pageItems()
 * returns the pages it fills.
 */
#include "report/Report.h"

#include "report/PlainFont.h"

#include <QImage>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace {

// Text is measured at one fixed, fine resolution so that line breaks and
// band heights come out the same on the screen, the printer and the PDF.
constexpr int kMeasureDpi = 1200;
// Tolerance in millimetres for fit and position comparisons, so rounding does not push a line or
// band over a limit.
constexpr double kEps = 0.05;

const QPaintDevice *measureDevice()
{
    // Only its resolution matters: QTextLayout measures fonts against this device.
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        // Dots per metre from dots per inch: 1200 / 0.0254 is about 47244.
        image.setDotsPerMeterX(qRound(kMeasureDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kMeasureDpi / 0.0254));
        return image;
    }();
    return &device;
}

// At 1200 dpi one millimetre is about 47.24 pixels.
double toMm(qreal px) { return px * 25.4 / kMeasureDpi; }
double toPx(double mm) { return mm * kMeasureDpi / 25.4; }

struct TextLine {
    QString text;
    double width;  // of the text without trailing blanks
    double top;    // from the top of the first line
    double ascent;
    double height;
};

// Lines by the font's own advances: a line breaks after blanks or a hyphen
// inside a word, or anywhere in a word longer than the line.
std::vector<TextLine> plainLines(PlainFont &pf, const QString &text, const ReportFont &font, double width, bool wrap)
{
    std::vector<TextLine> lines;
    const double size = font.pointSize;
    // Ascent, and ascent plus descent, in millimetres; every line of the text gets the same
    // height.
    const double ascent = pf.mm(pf.ascent(), size);
    const double height = pf.mm(pf.ascent() + pf.descent(), size);
    // The line width in font units: millimetres to points, then points to units at this size, e.g.
    // 50 mm at 10 pt with 1000 units per em is 50*72/25.4*1000/10, about 14173 units. The tiny
    // factor keeps a text that fits exactly from breaking on rounding; without wrapping the limit
    // is effectively infinite.
    const double limit = wrap ? std::max(width, 0.0) * 72 / 25.4 * pf.unitsPerEm() / size * (1 + 1e-9) : 1e300;
    double top = 0;
    auto push = [&](QStringView piece, double units) {
        lines.push_back({piece.toString(), pf.mm(units, size), top, ascent, height});
        top += height;
    };
    const QStringView all(text);
    qsizetype from = 0;
    // Each pass takes one paragraph up to a CR, LF or CRLF; the <= lets a text ending in a break
    // yield a final empty line.
    while (from <= all.size()) {
        qsizetype to = from;
        while (to < all.size() && all[to] != u'\r' && all[to] != u'\n')
            ++to;
        const QStringView p = all.sliced(from, to - from);
        // A CRLF pair is skipped as one break, a lone CR or LF as one.
        from = to + (to + 1 < all.size() && all[to] == u'\r' && all[to + 1] == u'\n' ? 2 : 1);
        // An empty paragraph still takes one line of height.
        if (p.isEmpty()) {
            push(p, 0);
            continue;
        }
        for (qsizetype pos = 0; pos < p.size();) {
            const qsizetype start = pos;
            double used = 0, content = 0, contentAtBreak = 0;
            qsizetype breakAt = -1, i = start;
            for (; i < p.size(); ++i) {
                const char16_t c = p[i].unicode();
                const double a = pf.advance(c);
                // A blank is never itself the character that overflows and does not count towards
                // the content width, but the position after it becomes a break point.
                if (QChar::isSpace(c)) {
                    used += a;  // blanks hang past the end of the line
                    breakAt = i + 1;
                    contentAtBreak = content;
                    continue;
                }
                // A character that overflows ends the line unless it is the line's first, so each
                // line takes at least one character and the loop always advances.
                if (used + a > limit && i > start)
                    break;
                used += a;
                content = used;
                // A hyphen followed by a non-blank, not at the line's start, is a break point
                // after it: "north-east" may break as "north-" and "east".
                if (c == u'-' && i + 1 < p.size() && !p[i + 1].isSpace() && i > start) {
                    breakAt = i + 1;
                    contentAtBreak = content;
                }
            }
            qsizetype end = i;
            double units = content;
            // When the paragraph goes on past this line and a break point was seen, the line ends
            // there; otherwise it is cut where it overflowed, inside the word.
            if (i < p.size() && breakAt > start) {
                end = breakAt;
                units = contentAtBreak;
            }
            QStringView piece = p.sliced(start, end - start);
            // Trailing blanks are dropped from the text; the width already excludes them.
            while (!piece.isEmpty() && piece.back().isSpace())
                piece.chop(1);
            push(piece, units);
            pos = end;
        }
    }
    return lines;
}

std::vector<TextLine> breakLines(const QString &text, const ReportFont &font, double width, bool wrap, bool plain)
{
    std::vector<TextLine> lines;
    // Plain measuring is used only for a non-blank text every character of which has a glyph in
    // the font; otherwise QTextLayout measures it.
    if (plain && !text.trimmed().isEmpty()) {
        PlainFont *pf = PlainFont::of(font.family, font.bold);
        if (pf && pf->covers(text))
            return plainLines(*pf, text, font, width, wrap);
    }
    // A blank text has no lines at all, so it neither stretches a band nor draws anything.
    if (text.trimmed().isEmpty())
        return lines;
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    const QFont qfont = font.toQFont();
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    // Without wrapping, a width of 1e9 pixels keeps every paragraph on one line.
    const double lineWidth = wrap ? toPx(std::max(width, 0.0)) : 1e9;
    double top = 0;
    for (const QString &paragraph : text.split(breaks)) {
        // QTextLayout takes a non-const device; laid out against the 1200 dpi image, its metrics
        // come back in those pixels.
        QTextLayout layout(paragraph, qfont, const_cast<QPaintDevice *>(measureDevice()));
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            qsizetype keep = piece.size();
            while (keep > 0 && piece.at(keep - 1).isSpace())
                --keep;
            piece.truncate(keep);
            // The width is the cursor distance across the kept text, so trailing blanks do not
            // count, as on the plain path.
            const double w = toMm(line.cursorToX(line.textStart() + int(keep)) - line.cursorToX(line.textStart()));
            lines.push_back({piece, w, top, toMm(line.ascent()), toMm(line.height())});
            top += lines.back().height;
        }
        layout.endLayout();
    }
    return lines;
}

// The font, from the one given down in half points, at which every
// paragraph of the text fits the box on one line.
ReportFont fittingFont(const QString &text, ReportFont font, const QSizeF &box, bool plain)
{
    // Only unwrapped lines are tested. The search stops once the size is 1 point or less, whether
    // or not the text fits then, e.g. from 10 pt it tries 10, 9.5, 9 and so on down to 1.
    for (;; font.pointSize -= 0.5) {
        const std::vector<TextLine> lines = breakLines(text, font, box.width(), false, plain);
        double width = 0;
        for (const TextLine &l : lines)
            width = std::max(width, l.width);
        // The height runs from the top of the first line to the bottom of the last; a blank text
        // has height 0 and fits at once.
        const double height = lines.empty() ? 0 : lines.back().top + lines.back().height;
        if ((width <= box.width() + kEps && height <= box.height() + kEps) || font.pointSize <= 1)
            return font;
    }
}

// Each chosen side becomes a line item of its own, in black at the frame's width.
void addFrame(std::vector<Report::Item> &items, const QRectF &r, const ReportFrame &frame)
{
    auto line = [&](QPointF a, QPointF b) {
        items.push_back({Report::Item::Type::Line, a, b, Qt::black, frame.width, {}, {}});
    };
    if (frame.sides & ReportFrame::Left)
        line(r.topLeft(), r.bottomLeft());
    if (frame.sides & ReportFrame::Top)
        line(r.topLeft(), r.topRight());
    if (frame.sides & ReportFrame::Right)
        line(r.topRight(), r.bottomRight());
    if (frame.sides & ReportFrame::Bottom)
        line(r.bottomLeft(), r.bottomRight());
}

} // namespace

QFont ReportFont::toQFont() const
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    // Unhinted glyphs scale with the resolution, so what was measured is what prints.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

ReportElement &ReportBand::addLabel(const QString &name, const QRectF &rect, const QString &caption)
{
    // The band owns its elements; each sits behind its own unique_ptr, so the returned reference
    // stays valid while the element stays in the band.
    auto &e = *elements.emplace_back(std::make_unique<ReportElement>());
    e.name = name;
    e.rect = rect;
    e.caption = caption;
    return e;
}

ReportElement &ReportBand::addBox(const QString &name, const QRectF &rect, ReportFrame::Sides sides)
{
    auto &e = addLabel(name, rect, QStringLiteral(" "));
    e.kind = ReportElement::Kind::Box;
    e.frame.sides = sides;
    return e;
}

ReportElement &ReportBand::addData(const QString &name, const QRectF &rect, std::function<QString()> value)
{
    auto &e = addLabel(name, rect, QString());
    e.kind = ReportElement::Kind::Data;
    e.value = std::move(value);
    return e;
}

// Until setPage is called: A4, portrait (the member's default), 10 mm on every side.
Report::Report() : m_pageSize(QPageSize::A4), m_margins(10, 10, 10, 10) {}
Report::~Report() = default;

void Report::setPage(const QPageSize &size, QPageLayout::Orientation orientation, const QMarginsF &margins)
{
    m_pageSize = size;
    m_orientation = orientation;
    m_margins = margins;
}

QSizeF Report::sheetSize() const
{
    const QSizeF s = m_pageSize.size(QPageSize::Millimeter);
    return m_orientation == QPageLayout::Landscape ? s.transposed() : s;
}

QPageLayout Report::pageLayout() const
{
    // The margins are zero here because prepare() already offsets every item by the report's own
    // margins.
    return QPageLayout(m_pageSize, m_orientation, QMarginsF(), QPageLayout::Millimeter);
}

ReportBand &Report::addBand(BandKind kind, double height)
{
    // Bands keep the order they were added in; prepare() collects them by kind in that order.
    return *m_bands.emplace_back(std::make_unique<ReportBand>(kind, height));
}

ReportElement *Report::element(const QString &name) const
{
    // The first element of that name, searching bands and elements in the order added; null when
    // there is none.
    for (const auto &band : m_bands)
        for (const auto &e : band->elements)
            if (e->name == name)
                return e.get();
    return nullptr;
}

// A band as laid out once: its height and its drawing steps from its corner.
struct Report::Shot {
    double height = 0;
    std::vector<Item> items;
};

Report::Shot Report::layoutBand(const ReportBand &band, double width) const
{
    struct Placed {
        const ReportElement *element;
        QRectF rect;
        ReportFont font;
        std::vector<TextLine> lines;
    };
    std::vector<Placed> placed;
    double grow = 0;
    for (const auto &ptr : band.elements) {
        const ReportElement &e = *ptr;
        if (!e.enabled)
            continue;
        // Each enabled element prints its text() in its own font, which onPrint may change, or
        // switch off for this pass.
        ElementPrint print{e, e.text(), e.font, true};
        if (e.onPrint)
            e.onPrint(print);
        // An element switched off takes no room and draws nothing.
        if (!print.enabled)
            continue;
        Placed p{&e, e.rect, print.font, {}};
        // An auto-sized element never wraps; it takes the width of its widest line instead.
        const bool wrap = e.wordWrap && !e.autoSize;
        // Each word gets a line of its own, and runs of blanks collapse: "a b  c" becomes "a", "b"
        // and "c".
        if (e.breakAtBlanks)
            print.text = print.text.split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
        // The size is chosen with the text unwrapped in the box; the lines below are then broken
        // at that smaller size.
        if (e.shrinkToFit)
            p.font = fittingFont(print.text, print.font, e.rect.size(), m_plainText);
        p.lines = breakLines(print.text, p.font, e.rect.width(), wrap, m_plainText);
        // The box keeps its anchor: right-aligned text grows leftwards from the right side,
        // centred text around the centre, any other text rightwards from the left.
        if (e.autoSize && !p.lines.empty()) {
            double w = 0;
            for (const auto &l : p.lines)
                w = std::max(w, l.width);
            if (e.alignment & Qt::AlignRight)
                p.rect.setLeft(p.rect.right() - w);
            else if (e.alignment & Qt::AlignHCenter)
                p.rect = QRectF(p.rect.center().x() - w / 2, p.rect.y(), w, p.rect.height());
            else
                p.rect.setWidth(w);
        }
        // A stretching element takes the full height of its lines, and the band grows by the
        // largest overflow among them, e.g. a 7.9 mm box needing 12 mm grows the band by 4.1 mm.
        // Other elements keep their boxes.
        if (e.stretch && !p.lines.empty()) {
            const double need = p.lines.back().top + p.lines.back().height;
            if (need > p.rect.height()) {
                grow = std::max(grow, need - p.rect.height());
                p.rect.setHeight(need);
            }
        } else {
            // A fixed box keeps the lines that fit; the first always prints.
            auto last = std::find_if(p.lines.begin() + (p.lines.empty() ? 0 : 1), p.lines.end(),
                                     [&](const TextLine &l) { return l.top + l.height > p.rect.height() + kEps; });
            // Everything from the first line whose bottom passes the box by more than kEps is
            // dropped.
            p.lines.erase(last, p.lines.end());
        }
        placed.push_back(std::move(p));
    }

    Shot shot;
    // The background fill and the band's frame use this grown height.
    shot.height = band.height + grow;
    const QRectF bandRect(0, 0, width, shot.height);
    // Items draw in order, so the band's fill goes first and lies under every element.
    if (band.background.isValid())
        shot.items.push_back({Item::Type::Fill, bandRect.topLeft(), bandRect.bottomRight(), band.background, 0, {}, {}});
    for (const Placed &p : placed) {
        const ReportElement &e = *p.element;
        // An opaque element fills its own box before its text is drawn.
        if (!e.transparent)
            shot.items.push_back({Item::Type::Fill, p.rect.topLeft(), p.rect.bottomRight(), e.background, 0, {}, {}});
        if (!p.lines.empty()) {
            const double textHeight = p.lines.back().top + p.lines.back().height;
            double dy = 0;
            // Vertical alignment moves the whole block of lines; text taller than its box gets a
            // negative offset when centred or bottom-aligned.
            if (e.alignment & Qt::AlignVCenter)
                dy = (p.rect.height() - textHeight) / 2;
            else if (e.alignment & Qt::AlignBottom)
                dy = p.rect.height() - textHeight;
            for (const TextLine &l : p.lines) {
                // Blank lines keep their place in the block but produce no item.
                if (l.text.trimmed().isEmpty())
                    continue;
                double dx = 0;
                // Horizontal alignment uses each line's own width, so the lines of one element
                // align separately.
                if (e.alignment & Qt::AlignRight)
                    dx = p.rect.width() - l.width;
                else if (e.alignment & Qt::AlignHCenter)
                    dx = (p.rect.width() - l.width) / 2;
                const double lineTop = p.rect.y() + dy + l.top;
                // The text item starts at the baseline, one ascent below the line's top; the top
                // is kept so that a band can be cut between lines.
                const QPointF at(p.rect.x() + dx, lineTop + l.ascent);
                const QPointF end(at.x() + l.width, lineTop + l.height);
                shot.items.push_back({Item::Type::Text, at, end, Qt::black, 0, l.text, p.font, lineTop});
            }
        }
        // An element's frame is drawn after its own text; the band's frame comes last, over every
        // element.
        addFrame(shot.items, p.rect, e.frame);
    }
    addFrame(shot.items, bandRect, band.frame);
    return shot;
}

// Where a band taller than the room left may be cut, from `from` down at
// most `room`: above every text line that would cross the cut. Returns
// `from` when not even the first line fits.
double Report::cutBelow(const Shot &shot, double from, double room)
{
    // The cut starts at the end of the room or the band's bottom, whichever comes first, and moves
    // up to the top of any text line that starts at or below from and reaches past it. Repeating
    // catches lines the moved cut now crosses, e.g. from 0 with room 50 and lines spanning 40 to
    // 48 and 48 to 56, the cut moves to 48.
    double cut = std::min(shot.height, from + room);
    for (bool moved = true; moved;) {
        moved = false;
        for (const Item &item : shot.items) {
            if (item.type == Item::Type::Text && item.top >= from - kEps && item.top < cut - kEps
                && item.p2.y() > cut + kEps) {
                cut = item.top;
                moved = true;
            }
        }
    }
    // A cut no more than kEps below from means not even one line fits; the caller sees that as cut
    // <= from.
    return cut > from + kEps ? cut : from;
}

// The part of a band between two heights, as a band of its own: text lines
// that start in it, fills and upright lines clipped to it, level lines that
// lie in it. The band's own top and bottom lines close every part.
Report::Shot Report::slice(const Shot &shot, double from, double to, const ReportBand &band, double width)
{
    Shot part;
    part.height = to - from;
    // The last part is the one reaching the band's bottom; only it keeps level lines lying on its
    // lower edge, such as the band's own bottom rule.
    const bool last = to >= shot.height - kEps;
    const QPointF up(0, -from);
    // A fill or an upright line keeps the part of it between the two heights.
    auto clipped = [&](Item moved, const Item &item) {
        const double y1 = std::max(std::min(item.p1.y(), item.p2.y()), from);
        const double y2 = std::min(std::max(item.p1.y(), item.p2.y()), to);
        // A piece with no height inside the range is dropped.
        if (y2 > y1) {
            moved.p1.setY(y1 - from);
            moved.p2.setY(y2 - from);
            part.items.push_back(std::move(moved));
        }
    };
    for (const Item &item : shot.items) {
        Item moved = item;
        moved.p1 += up;
        moved.p2 += up;
        moved.top -= from;
        // A text line goes to the part its top falls in; cutBelow chooses cuts that keep lines
        // whole where it can.
        if (item.type == Item::Type::Text) {
            if (item.top >= from - kEps && item.top < to - kEps)
                part.items.push_back(std::move(moved));
        } else if (item.type == Item::Type::Fill || qAbs(item.p1.x() - item.p2.x()) < kEps) {
            clipped(std::move(moved), item);
        } else if (item.p1.y() >= from - kEps && (item.p1.y() < to - kEps || (last && item.p1.y() <= to + kEps))) {
            part.items.push_back(std::move(moved));
        }
    }
    auto rule = [&](double y) {
        part.items.push_back({Item::Type::Line, QPointF(0, y), QPointF(width, y), Qt::black, band.frame.width, {}, {}});
    };
    // When the band's frame has those sides, a part after the first gets a top rule and a part
    // before the last a bottom rule, so each piece looks closed.
    if (from > kEps && (band.frame.sides & ReportFrame::Top))
        rule(0);
    if (!last && (band.frame.sides & ReportFrame::Bottom))
        rule(part.height);
    return part;
}

bool Report::prepare()
{
    // Every prepare starts from no pages, so the report can be prepared again after its data
    // changes.
    m_pages.clear();
    m_currentPage = 0;
    // The hook runs before anything is measured, so it may still change bands, elements and the
    // record source.
    if (m_beforePrint && !m_beforePrint(*this))
        return false;

    const QSizeF sheet = sheetSize();
    const double left = m_margins.left();
    const double printableWidth = sheet.width() - left - m_margins.right();
    const double pageBottom = sheet.height() - m_margins.bottom();

    auto bandsOf = [&](BandKind kind) {
        std::vector<const ReportBand *> list;
        for (const auto &b : m_bands)
            if (b->kind == kind)
                list.push_back(b.get());
        return list;
    };
    const auto headers = bandsOf(BandKind::PageHeader);
    const auto titles = bandsOf(BandKind::Title);
    const auto columnHeaders = bandsOf(BandKind::ColumnHeader);
    const auto details = bandsOf(BandKind::Detail);
    const auto summaries = bandsOf(BandKind::Summary);
    const auto footers = bandsOf(BandKind::PageFooter);
    double footerSpace = 0;
    for (const ReportBand *b : footers)
        footerSpace += b->height;
    // The footer space counts the bands' set heights only, not any stretch.
    const double bodyBottom = pageBottom - footerSpace;

    double y = 0;
    bool pageHasBody = false;
    double freshTop = m_margins.top();  // where the body starts on a page without the title
    // A band spans the printable width unless it says otherwise.
    auto shoot = [&](const ReportBand *band) {
        return layoutBand(*band, band->width > 0 ? band->width : printableWidth);
    };
    // Moves a band's items by the left margin and by the band's top on the sheet, appending them
    // to the current page.
    auto place = [&](Shot &&shot, double at) {
        auto &page = m_pages.back();
        for (Item &item : shot.items) {
            item.p1 += QPointF(left, at);
            item.p2 += QPointF(left, at);
            item.top += at;
            page.push_back(std::move(item));
        }
    };
    // Opens a page and stacks the page headers, then on page 1 the titles, then the column
    // headers. freshTop is where the body would start on a later page: with no page header, a 20
    // mm top margin, a 28.8 mm title and 10.8 mm column headers, y reaches 59.6 on page 1 and
    // freshTop 30.8.
    auto startPage = [&] {
        m_pages.emplace_back();
        // The page number changes before the headers are laid out, so their callbacks see the new
        // page.
        m_currentPage = int(m_pages.size());
        y = m_margins.top();
        pageHasBody = false;
        auto stack = [&](const std::vector<const ReportBand *> &list) {
            for (const ReportBand *b : list) {
                Shot s = shoot(b);
                const double h = s.height;
                place(std::move(s), y);
                y += h;
            }
        };
        stack(headers);
        double titleHeight = y;
        if (m_currentPage == 1)
            stack(titles);
        titleHeight = y - titleHeight;
        stack(columnHeaders);
        freshTop = y - titleHeight;
    };
    // Footers go at bodyBottom, the same place on every page, however much of the body was filled.
    auto finishPage = [&] {
        double at = bodyBottom;
        for (const ReportBand *b : footers) {
            Shot s = shoot(b);
            const double h = s.height;
            place(std::move(s), at);
            at += h;
        }
    };
    // A band that does not fit goes to a new page whole. Only a band taller
    // than a whole page, or one that meets a page with nothing on it yet, is
    // cut: between its text lines, the rest continuing on the next pages
    // below their headers.
    auto body = [&](const ReportBand *b) {
        const double width = b->width > 0 ? b->width : printableWidth;
        Shot s = shoot(b);
        // A band that overflows a page already holding body goes to a new page whole, but only if
        // it fits a fresh page's body; with freshTop 30.8 and bodyBottom 269.4 (Letter's 279.4 mm
        // less a 10 mm bottom margin, no footers) that is 238.6 mm.
        if (pageHasBody && y + s.height > bodyBottom + kEps && s.height <= bodyBottom - freshTop + kEps) {
            finishPage();
            startPage();
        }
        if (y + s.height <= bodyBottom + kEps) {
            const double h = s.height;
            place(std::move(s), y);
            y += h;
            pageHasBody = true;
            return;
        }
        // Otherwise the band goes in slices: each takes what fits the room left, cut between text
        // lines, and the rest continues on a new page.
        for (double from = 0;;) {
            const double room = bodyBottom - y;
            double cut = cutBelow(s, from, room);
            // When no line fits, a page that already holds body is closed and the same slice is
            // tried on a fresh one.
            if (cut <= from) {
                if (pageHasBody) {
                    finishPage();
                    startPage();
                    continue;
                }
                // Not one line fits an empty page: cut through it, or print
                // the rest where it is when the headers fill the page.
                cut = room > kEps ? std::min(s.height, from + room) : s.height;
            }
            // y moves by the slice's height, which is less than the room when the cut moved up
            // above a line.
            place(slice(s, from, cut, *b, width), y);
            y += cut - from;
            pageHasBody = true;
            from = cut;
            // Once the cut reaches the band's bottom the band is done, and the next one follows on
            // this page.
            if (from >= s.height - kEps)
                break;
            finishPage();
            startPage();
        }
    };

    startPage();
    // With an eof callback the detail bands repeat once per record from first() until eof();
    // without next() only the first record prints; without eof they print once.
    if (m_source.eof) {
        if (m_source.first)
            m_source.first();
        while (!m_source.eof()) {
            for (const ReportBand *b : details)
                body(b);
            if (!m_source.next)
                break;
            m_source.next();
        }
    } else {
        for (const ReportBand *b : details)
            body(b);
    }
    // Summaries follow the last record as body bands, so they too move or split at page ends.
    for (const ReportBand *b : summaries)
        body(b);
    // Earlier pages got their footers before the next page began; only the last one gets them
    // here.
    finishPage();
    return true;
}
