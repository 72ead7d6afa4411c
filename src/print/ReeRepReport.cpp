/*
 * Builds the payment-order register report and feeds it rows. A static layout table places every
 * label and data cell for both the full and the short register. `build` turns that table into
 * bands and elements, then attaches hooks that run on each print. TableSource walks the journal
 * table, reads each row into one Row only once, and caches counterparty lookups by short name.
 * `passes` and `PayTableFilter` decide whether an order belongs to a selection. Each run works in
 * a fixed order: the before-print hook takes a fresh selection and zeroes the total, the record
 * source calls first/next and adds each row's kopecks, and data cells read the current row through
 * the same shared state.
 */
#include "ReeRepReport.h"

#include "Clock.h"
#include "DbTable.h"
#include "PayOrderTables.h"

#include <QPageSize>

#include <cmath>
#include <memory>

namespace ReeRep {

namespace {

// Every alignment is anchored to the top, so the first line of a multi-line cell sits level with
// the first line of its neighbours.
constexpr auto Centre = Qt::AlignHCenter | Qt::AlignTop;
constexpr auto Left = Qt::AlignLeft | Qt::AlignTop;
constexpr auto Right = Qt::AlignRight | Qt::AlignTop;
using B = BandKind;
using R = Role;

// Band, name, caption, full X, W, short X, W, Y, H, points, alignment,
// frame sides in the full and the short register, grows, role.
constexpr Element kLayout[] = {
    {B::Title, u"QRLabel8", u"Реестр платежных поручений", 48.9, 137.6, 32.0, 137.6, 0.3, 8.7, 20, Centre, u"", u"", false, R::None},
    {B::Title, u"QRLabel9", u"за период с", 76.5, 23.3, 59.5, 23.3, 8.7, 6.3, 12, Centre, u"", u"", false, R::None},
    {B::Title, u"StartPerV", u"", 99.7, 25.4, 82.8, 25.4, 8.7, 6.3, 12, Centre, u"", u"", false, R::StartPer},
    {B::Title, u"QRLabel10", u"по", 125.1, 6.3, 108.2, 6.3, 8.7, 6.3, 12, Centre, u"", u"", false, R::None},
    {B::Title, u"EndPerV", u"", 131.2, 25.7, 114.3, 25.7, 8.7, 6.3, 12, Centre, u"", u"", false, R::EndPer},
    // The short register has it lower; see shortY().
    {B::Title, u"QRLabel11", u"Параметры отбора:", 4.5, 36.0, 2.4, 36.0, 10.8, 4.5, 10, Centre, u"", u"", false, R::None},
    {B::Title, u"PayerV1", u"Плательщики:", 21.2, 23.5, 21.2, 23.5, 17.2, 4.5, 10, Right, u"", u"", false, R::None},
    {B::Title, u"PayerV", u"", 46.6, 165.4, 46.6, 165.4, 17.2, 4.5, 10, Left, u"", u"", false, R::PayerSel},
    {B::Title, u"GetterV1", u"Получатели:", 21.2, 23.5, 21.2, 23.5, 22.0, 4.5, 10, Right, u"", u"", false, R::None},
    {B::Title, u"GetterV", u"", 46.6, 165.4, 46.6, 165.4, 22.0, 4.5, 10, Left, u"", u"", false, R::GetterSel},

    {B::ColumnHeader, u"QRLabel1", u"№", 0.3, 17.7, 0.3, 17.7, 0.3, 10.1, 10, Centre, u"R", u"R", false, R::None},
    {B::ColumnHeader, u"QRLabel2", u"Дата", 17.7, 22.2, 17.7, 23.0, 0.3, 10.1, 10, Centre, u"R", u"R", false, R::None},
    {B::ColumnHeader, u"QRLabel3", u"Сумма", 39.7, 29.9, 169.6, 29.6, 0.3, 10.1, 10, Centre, u"R", u"", false, R::None},
    {B::ColumnHeader, u"QRLabel4", u"Плательщик", 69.3, 50.3, 40.5, 38.1, 0.3, 10.1, 10, Centre, u"R", u"R", false, R::None},
    {B::ColumnHeader, u"QRLabel5", u"Получатель", 119.3, 49.5, 79.6, 38.9, 0.3, 10.1, 10, Centre, u"R", u"R", false, R::None},
    {B::ColumnHeader, u"QRLabel6", u"Дополнит. реквизиты", 168.5, 32.5, 0, 0, 0.3, 10.1, 10, Centre, u"R", u"", false, R::None},
    {B::ColumnHeader, u"QRLabel7", u"Назначение платежа", 200.8, 64.0, 119.3, 50.0, 0.3, 10.1, 10, Centre, u"", u"R", false, R::None},

    {B::Detail, u"NumText", u"", 0.3, 17.5, 0.3, 17.5, 0, 7.1, 10, Centre, u"", u"", false, R::Num},
    {B::Detail, u"DateText", u"", 17.5, 22.5, 17.5, 23.3, 0, 7.1, 10, Centre, u"", u"", false, R::Date},
    {B::Detail, u"SumText", u"", 40.0, 29.1, 169.6, 29.1, 0, 7.1, 10, Left, u"", u"", false, R::Sum},
    {B::Detail, u"PayerText", u"", 69.3, 50.3, 40.2, 38.4, 0, 7.1, 8, Left, u"", u"", true, R::PayerText},
    {B::Detail, u"GetterText", u"", 119.3, 49.5, 80.2, 38.4, 0, 7.1, 8, Left, u"", u"", true, R::GetterText},
    {B::Detail, u"AdditionText", u"", 168.5, 32.5, 0, 0, 0, 7.1, 8, Left, u"", u"", true, R::Addition},
    {B::Detail, u"DestTextA", u"", 201.1, 64.0, 0, 0, 0, 7.1, 8, Left, u"", u"", true, R::DestA},
    {B::Detail, u"DestText", u"", 0, 0, 119.6, 49.5, 0, 7.1, 8, Left, u"", u"", true, R::Dest},

    {B::Summary, u"QRLabel12", u"Итого:", 23.5, 14.8, 23.5, 14.8, 2.4, 5.0, 12, Centre, u"", u"", false, R::None},
    {B::Summary, u"AllSumLabel", u"", 40.5, 57.1, 40.5, 57.1, 2.4, 5.0, 12, Left, u"", u"", false, R::Total},
};

// Only "Параметры отбора:" moves in the short register, from 10.8 to 13.0; every other element
// keeps its own Y.
double shortY(const Element &e) { return e.name == u"QRLabel11" ? 13.0 : e.y; }

// Each letter adds one side: T is Top, B is Bottom, L is Left, and any other character counts as
// Right. So "R" gives Right alone, and an empty string leaves the value as it was
// default-constructed.
ReportFrame::Sides sidesOf(QStringView lines)
{
    ReportFrame::Sides sides;
    for (QChar c : lines)
        sides |= c == u'T' ? ReportFrame::Top : c == u'B' ? ReportFrame::Bottom
               : c == u'L' ? ReportFrame::Left : ReportFrame::Right;
    return sides;
}


// The columns a register reads, in the order of TableSource::m_fields.
enum Col {
    // These indices must follow kColumns exactly, because first() pushes the fields in kColumns
    // order and row() indexes m_fields by Col. cCount also sets the array's size.
    cNum, cDate, cSum, cPayer, cGetter, cOpType, cOchPay, cPayDate, cPostDate, cSpisDate, cYState, cCBC,
    cOCATO, cOsnPe, cNPer, cPNdoc, cPDate, cPType, cDest, cNDSStr, cCount
};
const char *const kColumns[cCount] = {"Num", "Date", "Sum", "Payer", "Getter", "OpType", "OchPay", "PayDate",
                                      "PostDate", "SpisDate", "YState", "CBC", "OCATO", "OsnPe", "NPer", "PNdoc",
                                      "PDate", "PType", "Dest", "NDSStr"};

} // namespace

// ---- Filter and texts -----------------------------------------------------------

bool passes(const Selection &s, const QDate &date, double num, const QString &payer, const QString &getter)
{
    // An order with no valid date always fails. Otherwise its date must lie within start..end,
    // both ends included. The payer and recipient tests apply only when "one only" is chosen and
    // the text is not "Все", and they need an exact match. The number range is inclusive too, so
    // with 5..10 the number 10 passes and 11 fails.
    bool ok = date.isValid();
    if (ok) {
        // An unset bound falls back to Clock::dayZero() and is never treated as open.
        const QDate start = s.start.isValid() ? s.start : Clock::dayZero();
        const QDate end = s.end.isValid() ? s.end : Clock::dayZero();
        ok = start <= date && date <= end;
    }
    const QString all = QStringLiteral("Все");
    if (s.onlyOnePayer && s.payerText != all && payer != s.payerText)
        ok = false;
    if (s.onlyOneGetter && s.getterText != all && getter != s.getterText)
        ok = false;
    if (s.numbers && !(s.fromNum <= num && num <= s.toNum))
        ok = false;
    return ok;
}

bool PayTableFilter(const Selection &s, DbTable &t)
{
    // A null Date becomes an invalid QDate, so such an order is left out of every selection.
    const QVariant date = t.fieldByName(QStringLiteral("Date"))->value();
    return passes(s, date.isNull() ? QDate() : date.toDate(), t.fieldByName(QStringLiteral("Num"))->asFloat(),
                  t.fieldByName(QStringLiteral("Payer"))->asString(), t.fieldByName(QStringLiteral("Getter"))->asString());
}

// An empty value gives no text at all, label included, so absent details leave no blank lines.
QString CrLfIfNotEmp(const QString &label, const QString &value)
{
    return value.isEmpty() ? QString() : label + value + QStringLiteral("\r\n");
}

namespace {
// Each non-empty piece is at least three characters long, so a concatenation is either empty or
// long enough to lose its final "\r\n".
QString withoutLastBreak(QString s)
{
    if (s.size() > 2)
        s.chop(2);
    return s;
}
}

// When no directory entry was found, only the short name is printed. Otherwise the full name comes
// first, then each non-empty bank detail on its own line.
QString PayerTextPrint(const QString &shortName, const CounterpartyValues &e)
{
    if (!e.found)
        return shortName;
    return withoutLastBreak(CrLfIfNotEmp(QString(), e.pName) + CrLfIfNotEmp(QStringLiteral("Банк: "), e.bank)
                            + CrLfIfNotEmp(QStringLiteral("БИК: "), e.bik) + CrLfIfNotEmp(QStringLiteral("р/с: "), e.rBill)
                            + CrLfIfNotEmp(QStringLiteral("к/с: "), e.cBill) + CrLfIfNotEmp(QStringLiteral("ИНН: "), e.inn)
                            + CrLfIfNotEmp(QStringLiteral("КПП: "), e.cpp));
}

QString AdditionTextPrint(const PayOrderValues &o)
{
    return withoutLastBreak(
        CrLfIfNotEmp(QStringLiteral("Вид оп.: "), o.opType) + CrLfIfNotEmp(QStringLiteral("Оч.пл.: "), o.ochPay)
        + CrLfIfNotEmp(QStringLiteral("Срок пл.: "), dateText(o.payDate))
        + CrLfIfNotEmp(QStringLiteral("Пост.в банк: "), dateText(o.postDate))
        + CrLfIfNotEmp(QStringLiteral("Спис.со.сч.: "), dateText(o.spisDate))
        + CrLfIfNotEmp(QStringLiteral("СтатусЮрЛица: "), o.yState) + CrLfIfNotEmp(QStringLiteral("КБК: "), o.cbc)
        + CrLfIfNotEmp(QStringLiteral("ОКАТО: "), o.ocato) + CrLfIfNotEmp(QStringLiteral("Осн.пл: "), o.osnPe)
        + CrLfIfNotEmp(QStringLiteral("Нал.пер: "), o.nper) + CrLfIfNotEmp(QStringLiteral("№ док.: "), o.pnDoc)
        + CrLfIfNotEmp(QStringLiteral("Дата док.: "), dateText(o.pDate))
        + CrLfIfNotEmp(QStringLiteral("Тип.пл.: "), o.ptype));
}

// The space is always there, even when either part is empty.
QString DestTextAPrint(const PayOrderValues &o) { return o.dest + QLatin1Char(' ') + o.ndsStr; }

// A date Clock counts as empty gives empty text, so AdditionTextPrint drops that line.
QString dateText(const QDate &date)
{
    return Clock::isEmptyDate(date) ? QString() : date.toString(QStringLiteral("dd.MM.yyyy"));
}

// llround rounds halves away from zero, so 0.125 becomes 12.5 and then 13 kopecks. NaN and
// infinities become 0.
qint64 toKopecks(double amount) { return std::isfinite(amount) ? std::llround(amount * 100) : 0; }

QString amountText(qint64 kopecks)
{
    // The magnitude is taken in unsigned arithmetic, so even the smallest qint64 negates without
    // overflow. For example, -1205 prints as "-12,05" and 5 as "0,05".
    const quint64 a = kopecks < 0 ? quint64(0) - quint64(kopecks) : quint64(kopecks);
    return QStringLiteral("%1%2,%3").arg(kopecks < 0 ? QStringLiteral("-") : QString()).arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

// ---- Reading the table -----------------------------------------------------------

void TableSource::first()
{
    // This starts a new run. It clears the loaded flag, the counterparty cache and the field
    // pointers. Without an active table, m_fields stays empty and eof() reports true.
    m_loaded = false;
    m_entries.clear();
    m_fields.clear();
    if (!m_pays || !m_pays->active())
        return;
    for (const char *name : kColumns)
        m_fields.push_back(m_pays->fieldByName(QLatin1String(name)));
    m_pays->first();
}

// Clearing the flag makes the next row() call read the new current record.
void TableSource::next()
{
    m_loaded = false;
    if (m_pays && m_pays->active())
        m_pays->next();
}

// m_fields is tested first: it is non-empty only after first() found an active m_pays, so m_pays
// is never dereferenced while null.
bool TableSource::eof() { return m_fields.empty() || !m_pays->active() || m_pays->eof(); }

const CounterpartyValues &TableSource::counterparty(const QString &shortName)
{
    // Lookups are cached per short name for the whole run, misses included, so each distinct name
    // queries m_payers only once.
    auto it = m_entries.find(shortName);
    if (it == m_entries.end())
        it = m_entries.insert(shortName, lookUpCounterparty(m_payers, shortName));
    return *it;
}

const Row &TableSource::row()
{
    // The first call after a move fills m_row; later calls return it unchanged. At eof, m_row
    // keeps whatever the last loaded row left in it.
    if (m_loaded || eof())
        return m_row;
    m_loaded = true;
    auto f = [&](Col c) { return m_fields[c]; };
    auto text = [&](Col c) { return f(c)->asString(); };
    auto date = [&](Col c) { return f(c)->asDate(); };
    Row &r = m_row;
    r.numText = f(cNum)->displayText();
    r.dateText = f(cDate)->displayText();
    r.sumText = f(cSum)->displayText();
    // Whether a sum exists depends on its display text. An empty sum adds nothing to the total.
    r.hasSum = !r.sumText.isEmpty();
    r.kopecks = r.hasSum ? toKopecks(f(cSum)->asFloat()) : 0;
    PayOrderValues &o = r.order;
    // The order is reset before filling so that a null Num keeps the default rather than the
    // previous row's number.
    o = PayOrderValues();
    if (!f(cNum)->isNull())
        o.num = f(cNum)->asFloat();
    o.date = date(cDate);
    o.payer = text(cPayer);
    o.getter = text(cGetter);
    o.opType = text(cOpType);
    o.ochPay = text(cOchPay);
    o.payDate = date(cPayDate);
    o.postDate = date(cPostDate);
    o.spisDate = date(cSpisDate);
    o.yState = text(cYState);
    o.cbc = text(cCBC);
    o.ocato = text(cOCATO);
    o.osnPe = text(cOsnPe);
    o.nper = text(cNPer);
    o.pnDoc = text(cPNdoc);
    o.pDate = date(cPDate);
    o.ptype = text(cPType);
    o.dest = text(cDest);
    o.ndsStr = text(cNDSStr);
    // Both sides go through the cache, so a payer who is also a recipient is looked up only once.
    r.payer = counterparty(o.payer);
    r.getter = counterparty(o.getter);
    return r;
}

// ---- The report -------------------------------------------------------------------

std::span<const Element> layout() { return kLayout; }

// A linear search by object name; returns nullptr when no element has that name.
const Element *element(QStringView name)
{
    for (const Element &e : kLayout)
        if (e.name == name)
            return &e;
    return nullptr;
}

QString title(Kind kind)
{
    return kind == Kind::Full ? QStringLiteral("Реестр платежных поручений")
                              : QStringLiteral("Сокращенный реестр платежных поручений");
}

// The full register uses Letter landscape and the short one portrait. The hooks hold a raw pointer
// to `source`, so the source must outlive every run of `report`.
void build(Report &report, Kind kind, Source &source, std::function<Selection()> selection)
{
    const bool full = kind == Kind::Full;
    report.setPage(QPageSize(QPageSize::Letter), full ? QPageLayout::Landscape : QPageLayout::Portrait,
                   QMarginsF(leftMargin(kind), TopMargin, RightMargin, BottomMargin));
    report.setTitle(title(kind));
    // Thousands of orders: the fast text path.
    report.setPlainText(true);

    const QColor silver(0xC0, 0xC0, 0xC0);
    ReportBand &titleBand = report.addBand(BandKind::Title, TitleHeight);
    titleBand.background = Qt::white;
    ReportBand &header = report.addBand(BandKind::ColumnHeader, HeaderHeight);
    header.background = silver;
    header.frame.sides = ReportFrame::All;
    ReportBand &detail = report.addBand(BandKind::Detail, DetailHeight);
    detail.background = Qt::white;
    detail.frame.sides = ReportFrame::Left | ReportFrame::Right | ReportFrame::Bottom;
    ReportBand &summary = report.addBand(BandKind::Summary, SummaryHeight);
    summary.background = silver;
    // Any band kind other than the first three maps to the summary band.
    auto bandOf = [&](BandKind b) -> ReportBand & {
        return b == BandKind::Title ? titleBand : b == BandKind::ColumnHeader ? header
             : b == BandKind::Detail ? detail : summary;
    };

    // The state of the run in progress, shared by the hooks.
    struct Run {
        Selection selection;
        qint64 total = 0;
    };
    // Run lives in a shared_ptr so that the cells, the before-print hook and the record source all
    // share one state after build returns.
    auto run = std::make_shared<Run>();
    Source *src = &source;
    // Selection and total roles are answered without touching the source. Only row roles call
    // src->row(), which reads each record at most once.
    auto cell = [src, run](Role role) -> QString {
        switch (role) {
        case R::StartPer: return run->selection.startText;
        case R::EndPer: return run->selection.endText;
        case R::PayerSel: return run->selection.payerText;
        case R::GetterSel: return run->selection.getterText;
        case R::Total: return amountText(run->total);
        case R::None: return {};
        default: break;
        }
        const Row &r = src->row();
        switch (role) {
        case R::Num: return r.numText;
        case R::Date: return r.dateText;
        case R::Sum: return r.sumText;
        case R::PayerText: return PayerTextPrint(r.order.payer, r.payer);
        case R::GetterText: return GetterTextPrint(r.order.getter, r.getter);
        case R::Addition: return AdditionTextPrint(r.order);
        case R::DestA: return DestTextAPrint(r.order);
        case R::Dest: return r.order.dest;
        default: break;
        }
        return {};
    };

    for (const Element &e : kLayout) {
        if (!e.in(kind))
            continue;
        QRectF rect = e.rect(kind);
        // The short register takes its Y from shortY() in place of the element's own.
        if (!full)
            rect.moveTop(shortY(e));
        // Neighbouring cells meet edge to edge; a little room inside keeps
        // the texts of two columns from running into one line.
        if (e.band == BandKind::Detail && (e.align & Qt::AlignLeft))
            rect.adjust(CellPadding, 0, -CellPadding / 2, 0);
        ReportBand &band = bandOf(e.band);
        const QString name = e.name.toString();
        // Elements with no role become fixed labels showing their caption. The others are data
        // cells whose text is computed at print time.
        ReportElement &el = e.role == R::None ? band.addLabel(name, rect, e.caption.toString())
                                              : band.addData(name, rect, [cell, role = e.role] { return cell(role); });
        el.font.pointSize = e.pointSize;
        el.alignment = e.align;
        // The captions stand in the middle of the grey header, one line or two.
        if (e.band == BandKind::ColumnHeader)
            el.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        // Each kind has its own frame letters, so a cell can be framed on the right in one
        // register and unframed in the other.
        el.frame.sides = sidesOf(full ? e.fullLines : e.shortLines);
        el.stretch = e.grows;
        // A box one line high shows its one line whole rather than a broken word.
        const double lineHeight = e.pointSize * 1.15 * 25.4 / 72;
        el.wordWrap = e.grows || e.h >= 2 * lineHeight;
    }

    // Runs before each print, so every preview or print reads the controls as they stand then and
    // restarts the total from 0. With no function, the selection is a default Selection.
    report.setBeforePrint([run, selection = std::move(selection)](Report &) {
        run->selection = selection ? selection() : Selection();
        run->total = 0;
        return true;
    });
    // Every order listed counts once, in whole kopecks.
    auto count = [src, run] {
        // Calling row() here loads the record, so the cells printed after it reuse the same Row.
        if (!src->eof() && src->row().hasSum)
            run->total += src->row().kopecks;
    };
    // The record source moves first and counts after, so every record, including the first, is
    // counted once.
    report.setRecordSource({[src, count] {
                                src->first();
                                count();
                            },
                            [src, count] {
                                src->next();
                                count();
                            },
                            [src] { return src->eof(); }});
}

} // namespace ReeRep
