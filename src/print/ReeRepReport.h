#pragma once
#include "PayOrderValues.h"
#include "report/Report.h"

#include <QDate>
#include <QHash>
#include <QStringView>

#include <functional>
#include <span>

class DbField;
class DbTable;

// The registers of payment orders: a list of the orders of a period, one
// row per order, with their total. The layout of both registers as data,
// the texts of their cells, the record filter and the report built of them.
namespace ReeRep {

enum class Kind { Full, Short };

// What the register's dialog holds when a run starts.
struct Selection {
    QString startText, endText;  // the period as its edits show it
    QDate start, end;            // invalid: a blank edit, counted as day 0
    bool numbers = false;        // the number range is in force
    int fromNum = 0, toNum = 0;
    bool onlyOnePayer = false;
    QString payerText = QStringLiteral("Все");
    bool onlyOneGetter = false;
    QString getterText = QStringLiteral("Все");
};

// PayTableFilter: the record passes unless its date is missing or outside
// the period (both ends included), its payer or recipient is not the one
// chosen (exact text), or its number is outside the chosen range.
bool passes(const Selection &s, const QDate &date, double num, const QString &payer, const QString &getter);
// The same over the current record of the payment table.
bool PayTableFilter(const Selection &s, DbTable &table);

// Nothing for an empty value, else the label, the value and a line break.
QString CrLfIfNotEmp(const QString &label, const QString &value);
// The details of a payer or recipient as the directory holds them; its
// short name alone when the directory has no entry of that name.
QString PayerTextPrint(const QString &shortName, const CounterpartyValues &entry);
inline QString GetterTextPrint(const QString &shortName, const CounterpartyValues &entry)
{
    return PayerTextPrint(shortName, entry);
}
// The order's other details, each on its own line as stored.
QString AdditionTextPrint(const PayOrderValues &order);
// The purpose followed by the VAT sentence.
QString DestTextAPrint(const PayOrderValues &order);

// Dates as the program shows them; an empty date as nothing.
QString dateText(const QDate &date);
// Amounts are added in whole kopecks, so that a long total stays exact.
qint64 toKopecks(double amount);
QString amountText(qint64 kopecks);  // "#0.00" with the decimal comma

// One order of the register as its cells read it.
struct Row {
    QString numText, dateText, sumText;  // as the journal's columns show them
    bool hasSum = false;
    qint64 kopecks = 0;
    PayOrderValues order;
    CounterpartyValues payer, getter;
};

// The orders a register lists, in order.
class Source {
public:
    virtual ~Source() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() = 0;
    // The current order; read once per order and kept until the next move.
    virtual const Row &row() = 0;
};

// Walks the payment table as it is filtered and looks the counterparties up
// in the directory, once per name and run.
class TableSource : public Source {
public:
    TableSource(DbTable *pays, DbTable *payers) : m_pays(pays), m_payers(payers) {}
    void setTables(DbTable *pays, DbTable *payers)
    {
        m_pays = pays;
        m_payers = payers;
    }
    DbTable *pays() const { return m_pays; }
    DbTable *payers() const { return m_payers; }

    void first() override;
    void next() override;
    bool eof() override;
    const Row &row() override;

private:
    const CounterpartyValues &counterparty(const QString &shortName);

    DbTable *m_pays;
    DbTable *m_payers;
    Row m_row;
    bool m_loaded = false;
    QHash<QString, CounterpartyValues> m_entries;
    std::vector<DbField *> m_fields;
};

// What an element prints.
enum class Role {
    None,
    StartPer, EndPer, PayerSel, GetterSel,
    Num, Date, Sum, PayerText, GetterText, Addition, DestA, Dest,
    Total,
};

struct Element {
    BandKind band;
    QStringView name;
    QStringView caption;
    double fullX, fullW;    // fullW 0: not in the full register
    double shortX, shortW;  // shortW 0: not in the short register
    double y, h;
    double pointSize;
    Qt::Alignment align;
    QStringView fullLines, shortLines;  // frame sides among "TBLR"
    bool grows;
    Role role;

    bool in(Kind kind) const { return (kind == Kind::Full ? fullW : shortW) > 0; }
    // From the band's top-left corner.
    QRectF rect(Kind kind) const
    {
        return kind == Kind::Full ? QRectF(fullX, y, fullW, h) : QRectF(shortX, y, shortW, h);
    }
};

// The page: US Letter, margins top 20, bottom 10, right 7, left 7 (full)
// or 10 (short).
inline constexpr double TopMargin = 20, BottomMargin = 10, RightMargin = 7;
inline double leftMargin(Kind kind) { return kind == Kind::Full ? 7 : 10; }
inline constexpr double TitleHeight = 28.8, HeaderHeight = 10.8, DetailHeight = 7.9, SummaryHeight = 10.8;
// The text of a left-aligned cell keeps this far from its box's left side,
// half as far from its right one (a 20-digit code still fits its column).
inline constexpr double CellPadding = 0.6;

std::span<const Element> layout();
const Element *element(QStringView name);
QString title(Kind kind);

// Fills an empty report with the page, the bands and the elements of one
// register. The selection is asked for at the start of every run; the
// total counts the orders the run lists.
void build(Report &report, Kind kind, Source &source, std::function<Selection()> selection);
}
