/*
 * Tests the payment-order register. A RegisterDb fixture builds a temporary journal of orders and
 * a counterparty directory, and a Selection gives the period and the payer, recipient and number
 * limits. The filter and text-building cases call ReeRep directly and compare strings. The layout
 * cases render the filtered journal to PDF through render(), read the words back with their boxes
 * and check them against element boxes from sheetBox(). Each case builds its own RegisterDb, so no
 * journal state is shared between cases.
 */
#include "PrintFixture.h"
#include "PayOrderTables.h"
#include "ReeRepReport.h"

#include <QtTest>

#include <functional>

using ReeRep::Kind;
using ReeRep::Selection;
using SelectionChange = std::function<void(Selection &)>;
// Registering the std::function type lets QTest carry a per-row edit of the selection as a data
// column, which filter() fetches and applies to the March selection.
Q_DECLARE_METATYPE(SelectionChange)

namespace {

constexpr double kTol = 0.3;  // mm the PDF's glyph boxes may stray

// Every case works in March 2024; orders 3 and 4 in filter() sit on the days either side of it, 29
// February and 1 April.
QDate march(int day) { return QDate(2024, 3, day); }

// Only the dates and their printed texts are set; every other field keeps what Selection's
// constructor gives it, and each filter_data row edits from there.
Selection marchSelection()
{
    Selection s;
    s.start = march(1);
    s.end = march(31);
    s.startText = QStringLiteral("01.03.2024");
    s.endText = QStringLiteral("31.03.2024");
    return s;
}

// Walks the table from first to eof, so with a filter set it yields only the records the filter
// passes. The expected lists in filter_data are ascending although orders are appended 1 to 5,
// then 0, 6 and 7, so the comparisons rely on the table handing rows back by Num, the field it was
// opened on.
QList<double> listed(DbTable &pays)
{
    QList<double> nums;
    for (pays.first(); !pays.eof(); pays.next())
        nums << pays.fieldByName(QStringLiteral("Num"))->asFloat();
    return nums;
}

// Collects the texts of the words whose rect lies inside box, in the page's word order; joined
// with spaces they give a cell's text with line breaks and repeated blanks flattened.
QStringList wordsIn(const PdfPageWords &page, const QRectF &box)
{
    QStringList found;
    for (const PdfWord &w : page.words)
        if (inside(w.rect, box))
            found << w.text;
    return found;
}

// Exact, case-sensitive match; the result may be empty, so callers check size() before first() or
// use value(0).
QList<PdfWord> find(const PdfPageWords &page, const QString &text)
{
    QList<PdfWord> found;
    for (const PdfWord &w : page.words)
        if (w.text == text)
            found << w;
    return found;
}

// The element's box on the sheet, its band starting `bandTop` mm from the top.
QRectF sheetBox(Kind kind, QStringView name, double bandTop, double height = 0)
{
    // Element rects are relative to the band, so they are shifted right by leftMargin(kind) and
    // down by bandTop. A height above zero replaces the element's own height, for rows that grew
    // with their text: the payer cell, for example, is given 60 mm to hold seven wrapped lines.
    QRectF r = ReeRep::element(name)->rect(kind).translated(ReeRep::leftMargin(kind), bandTop);
    if (height > 0)
        r.setHeight(height);
    return r;
}

// Where the bands start on the first page and on the others.
constexpr double kHeaderTop1 = ReeRep::TopMargin + ReeRep::TitleHeight;
// Page one carries the title band above the column header; later pages have only the header, so
// their rows start TitleHeight higher.
constexpr double kBodyTop1 = kHeaderTop1 + ReeRep::HeaderHeight;
constexpr double kBodyTop = ReeRep::TopMargin + ReeRep::HeaderHeight;

// A journal and a directory with the counterparties the cases need.
struct RegisterDb {
    // Owns the temporary database; both tables are opened from it in the constructor.
    TempDatabase db;
    DbTable pays, payers;

    RegisterDb()
    {
        db.open(pays, QStringLiteral("PaysDB"), QStringLiteral("Num"));
        db.open(payers, QStringLiteral("PayerDB"), QStringLiteral("PSName"));
        // Besides the shared counterparties, two rows for edge cases: one with no bank details and
        // one with nothing but its short name.
        addCounterparties(payers);
        appendRow(payers, {{"PSName", QStringLiteral("БезБанка")}, {"PName", QStringLiteral("ИП Петров")},
                           {"RBill", QStringLiteral("40802810000000000077")}, {"INN", QStringLiteral("500100732259")}});
        appendRow(payers, {{"PSName", QStringLiteral("Пустой")}});
    }

    // Appends and posts one order. An invalid date leaves Date unset, which order 5 in filter()
    // uses. Each order gets a fresh GridKey, and more sets further fields by name, e.g. {"Sum",
    // 1500.5}.
    void order(double num, const QDate &date, const QString &payer, const QString &getter, Values more = {})
    {
        pays.append();
        pays.fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        if (date.isValid())
            pays.fieldByName(QStringLiteral("Date"))->setAsDate(date);
        pays.fieldByName(QStringLiteral("Payer"))->setAsString(payer);
        pays.fieldByName(QStringLiteral("Getter"))->setAsString(getter);
        pays.fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        for (const auto &[name, value] : more)
            pays.fieldByName(QLatin1String(name))->setValue(value);
        pays.post();
    }

    void filter(const Selection &s)
    {
        pays.setFiltered(false);
        // The lambda captures the selection by value, so the predicate keeps its own copy after
        // the caller's Selection is gone.
        pays.setOnFilterRecord([s](DbTable &t) { return ReeRep::PayTableFilter(s, t); });
        pays.setFiltered(true);
    }
};

} // namespace

class TestRegister : public QObject {
    Q_OBJECT
private:
    // Holds the PDFs for the test object's lifetime; both kinds in emptyRegister use the same file
    // name, each read back right after its export.
    QTemporaryDir m_dir;

    // The register of the filtered journal as a PDF file, read back.
    QList<PdfPageWords> render(RegisterDb &db, Kind kind, const Selection &s, const QString &file, int *pages = nullptr)
    {
        // The register reads the same filtered journal that the filter cases check, so filtering
        // and layout are tested on one path.
        db.filter(s);
        ReeRep::TableSource source(&db.pays, &db.payers);
        Report report;
        // The report gets the selection through a callback returning a copy; it is the source of
        // the title's period and payer texts.
        ReeRep::build(report, kind, source, [s] { return s; });
        const QString path = m_dir.filePath(file);
        // On a failed export the list is empty, so each caller's page-count comparison fails
        // instead of reading a missing file.
        if (!report.exportPdf(path))
            return {};
        if (pages)
            *pages = report.pageCount();
        return pdfPages(path);
    }

private Q_SLOTS:
    // The journal's orders the filter lets through, numbered for the cases:
    // 1 and 2 on the period's ends, 3 and 4 just outside, 5 without a date,
    // 0, 6 and 7 inside with payers of another case, a trailing blank and
    // another name.
    void filter_data()
    {
        // Each row pairs an edit of the March selection with the Num values expected to pass, in
        // ascending order.
        QTest::addColumn<SelectionChange>("change");
        QTest::addColumn<QList<double>>("nums");
        // Orders 1 and 2 on the ends pass; 3 and 4 outside the period and 5 without a date do not;
        // 0, 6 and 7 are all on the 15th.
        const QList<double> inPeriod = {0, 1, 2, 6, 7};
        QTest::newRow("period, both ends included") << SelectionChange([](Selection &) {}) << inPeriod;
        QTest::newRow("one day") << SelectionChange([](Selection &s) { s.start = s.end = march(15); })
                                 << QList<double>{0, 6, 7};
        // A reversed period is not swapped: it yields nothing.
        QTest::newRow("start after end") << SelectionChange([](Selection &s) { s.start = march(20); s.end = march(10); })
                                         << QList<double>{};
        // A blank start lets in order 3 from February, but still not the dateless order 5 or order
        // 4 after the end.
        QTest::newRow("blank start: from the beginning")
            << SelectionChange([](Selection &s) { s.start = QDate(); }) << QList<double>{0, 1, 2, 3, 6, 7};
        QTest::newRow("blank end: nothing") << SelectionChange([](Selection &s) { s.end = QDate(); }) << QList<double>{};
        // Only the flag is set; with payerText as marchSelection leaves it, every in-period order
        // still passes.
        QTest::newRow("only one payer named \"Все\"")
            << SelectionChange([](Selection &s) { s.onlyOnePayer = true; }) << inPeriod;
        // Payer matching is exact: "Ромашка" misses order 0's lower-case "ромашка" and order 6's
        // trailing blank, and each of those names matches only its own order in the next two rows.
        QTest::newRow("only one payer, exact name")
            << SelectionChange([](Selection &s) { s.onlyOnePayer = true; s.payerText = QStringLiteral("Ромашка"); })
            << QList<double>{1, 2};
        QTest::newRow("only one payer, other case")
            << SelectionChange([](Selection &s) { s.onlyOnePayer = true; s.payerText = QStringLiteral("ромашка"); })
            << QList<double>{0};
        QTest::newRow("only one payer, with the blank")
            << SelectionChange([](Selection &s) { s.onlyOnePayer = true; s.payerText = QStringLiteral("Ромашка "); })
            << QList<double>{6};
        // Without onlyOnePayer the chosen text has no effect.
        QTest::newRow("payer chosen, then all again")
            << SelectionChange([](Selection &s) { s.payerText = QStringLiteral("Ромашка"); }) << inPeriod;
        // Order 0 goes to "Прочий" and order 7 to "Ромашка", so only the three "УФК" orders in the
        // period remain.
        QTest::newRow("only one recipient")
            << SelectionChange([](Selection &s) { s.onlyOneGetter = true; s.getterText = QStringLiteral("УФК"); })
            << QList<double>{1, 2, 6};
        // Both conditions must hold, and only order 7 goes from "Василёк" to "Ромашка".
        QTest::newRow("payer and recipient")
            << SelectionChange([](Selection &s) {
                   s.onlyOnePayer = s.onlyOneGetter = true;
                   s.payerText = QStringLiteral("Василёк");
                   s.getterText = QStringLiteral("Ромашка");
               })
            << QList<double>{7};
        // With fromNum and toNum as constructed, the range admits order 0 alone.
        QTest::newRow("numbers 0 to 0") << SelectionChange([](Selection &s) { s.numbers = true; }) << QList<double>{0};
        // Both bounds are inclusive, and the range narrows the period's list rather than replacing
        // it.
        QTest::newRow("numbers 1 to 6, ends included")
            << SelectionChange([](Selection &s) { s.numbers = true; s.fromNum = 1; s.toNum = 6; })
            << QList<double>{1, 2, 6};
        // The range is ignored while numbers is false.
        QTest::newRow("numbers off: the range does not count")
            << SelectionChange([](Selection &s) { s.fromNum = 5; s.toNum = 5; }) << inPeriod;
    }

    void filter()
    {
        QFETCH(SelectionChange, change);
        QFETCH(QList<double>, nums);
        // The eight orders of filter_data's comment, appended out of Num order so that the
        // result's order comes from the table, not from insertion.
        RegisterDb db;
        const QString r = QStringLiteral("Ромашка"), u = QStringLiteral("УФК");
        db.order(1, march(1), r, u);
        db.order(2, march(31), r, u);
        db.order(3, QDate(2024, 2, 29), r, u);
        db.order(4, QDate(2024, 4, 1), r, u);
        db.order(5, QDate(), r, u);
        db.order(0, march(15), QStringLiteral("ромашка"), QStringLiteral("Прочий"));
        db.order(6, march(15), QStringLiteral("Ромашка "), u);
        db.order(7, march(15), QStringLiteral("Василёк"), r);
        Selection s = marchSelection();
        change(s);
        db.filter(s);
        // Comparing QLists checks order and count, so a duplicate or a reordering fails as well as
        // a wrong member.
        QCOMPARE(listed(db.pays), nums);
    }

    void counterpartyText_data()
    {
        // The expected text is the full name followed by bank, BIK, account, correspondent
        // account, INN and KPP lines joined by CRLF; lines with empty values are left out, as the
        // БезБанка row shows.
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("text");
        QTest::newRow("every detail") << "Ромашка"
                                      << "Общество с ограниченной ответственностью \"Ромашка\"\r\n"
                                         "Банк: ПАО Сбербанк г. Москва\r\nБИК: 044525225\r\n"
                                         "р/с: 40702810200000000001\r\nк/с: 30101810400000000225\r\n"
                                         "ИНН: 7701234560\r\nКПП: 770101001";
        QTest::newRow("no bank, no BIK") << "БезБанка"
                                         << "ИП Петров\r\nр/с: 40802810000000000077\r\nИНН: 500100732259";
        // A directory entry with only its short name prints nothing at all, while a name missing
        // from the directory prints itself.
        QTest::newRow("every detail empty") << "Пустой" << "";
        QTest::newRow("missing from the directory") << "Неизвестный" << "Неизвестный";
        // Lookup is case-sensitive, so the lower-case name counts as missing.
        QTest::newRow("another case is another name") << "ромашка" << "ромашка";
    }

    void counterpartyText()
    {
        QFETCH(QString, shortName);
        QFETCH(QString, text);
        RegisterDb db;
        // The same entry feeds both builders, which must give the same text for payer and
        // recipient.
        const CounterpartyValues entry = lookUpCounterparty(&db.payers, shortName);
        QCOMPARE(ReeRep::PayerTextPrint(shortName, entry), text);
        QCOMPARE(ReeRep::GetterTextPrint(shortName, entry), text);
    }

    void additionText()
    {
        PayOrderValues o;
        // A default PayOrderValues yields the empty string.
        QCOMPARE(ReeRep::AdditionTextPrint(o), QString());
        o.opType = QStringLiteral("01");
        o.ochPay = QStringLiteral("5");
        o.payDate = march(4);
        o.postDate = march(5);
        o.spisDate = march(6);
        o.yState = QStringLiteral("02");
        o.cbc = QStringLiteral("18210102010011000110");
        o.ocato = QStringLiteral("45286555");
        o.osnPe = QStringLiteral("ТП");
        // The tax period is printed as stored, blanks included; read back from the PDF in
        // fullRegisterCells it becomes "0 . ." because words are joined with single spaces.
        o.nper = QStringLiteral("0 .  .");
        o.pnDoc = QStringLiteral("0");
        o.pDate = QDate(2000, 12, 12);  // the stored "0" prints as the date it is
        o.ptype = QStringLiteral("0");
        QCOMPARE(ReeRep::AdditionTextPrint(o),
                 QStringLiteral("Вид оп.: 01\r\nОч.пл.: 5\r\nСрок пл.: 04.03.2024\r\nПост.в банк: 05.03.2024\r\n"
                                "Спис.со.сч.: 06.03.2024\r\nСтатусЮрЛица: 02\r\nКБК: 18210102010011000110\r\n"
                                "ОКАТО: 45286555\r\nОсн.пл: ТП\r\nНал.пер: 0 .  .\r\n№ док.: 0\r\n"
                                "Дата док.: 12.12.2000\r\nТип.пл.: 0"));
        // Empty values leave no line, empty dates included.
        PayOrderValues few;
        // Only the operation type and payment type are filled, and pDate holds a date the printer
        // treats as empty, so no document-date line appears.
        few.opType = QStringLiteral("01");
        few.pDate = QDate(1899, 12, 30);
        few.ptype = QStringLiteral("1");
        QCOMPARE(ReeRep::AdditionTextPrint(few), QStringLiteral("Вид оп.: 01\r\nТип.пл.: 1"));

        o.dest = QStringLiteral("Оплата по счёту № 15");
        o.ndsStr = QStringLiteral("НДС не облагается.");
        // The purpose and the VAT sentence are joined by one space.
        QCOMPARE(ReeRep::DestTextAPrint(o), QStringLiteral("Оплата по счёту № 15 НДС не облагается."));
    }

    void totalsInWholeKopecks()
    {
        // Summing integer kopecks keeps 10 000 additions of 0.10 at exactly 100 000 kopecks,
        // "1000,00", where adding the doubles themselves would drift.
        qint64 kopecks = 0;
        for (int i = 0; i < 10000; ++i)
            kopecks += ReeRep::toKopecks(0.10);
        QCOMPARE(ReeRep::amountText(kopecks), QStringLiteral("1000,00"));
        // Amounts print with a decimal comma, two decimals, no thousands separator and a sign for
        // negatives: -0.07 gives "-0,07".
        QCOMPARE(ReeRep::amountText(0), QStringLiteral("0,00"));
        QCOMPARE(ReeRep::amountText(ReeRep::toKopecks(1234.5)), QStringLiteral("1234,50"));
        QCOMPARE(ReeRep::amountText(ReeRep::toKopecks(-0.07)), QStringLiteral("-0,07"));
        QCOMPARE(ReeRep::amountText(ReeRep::toKopecks(987654321.99)), QStringLiteral("987654321,99"));
    }

    // The full register read back from its PDF: the title, the cells of one
    // row at their places, the texts of the cells and the total of the
    // orders listed.
    void fullRegisterCells()
    {
        // The PDF is read back through poppler-utils; without them the layout cases skip instead
        // of failing.
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        RegisterDb db;
        db.order(1, march(1), QStringLiteral("Ромашка"), QStringLiteral("УФК"),
                 {{"Sum", 1500.5}, {"Dest", QStringLiteral("Оплата по счёту № 15")},
                  {"NDSStr", QStringLiteral("В т.ч. НДС 20% - 250-08")}, {"OpType", QStringLiteral("01")},
                  {"NPer", QStringLiteral("0 .  .")}, {"PDate", QDate(2000, 12, 12)}});
        // Order 2's payer has no bank and its recipient has empty details; order 3's payer is not
        // in the directory; order 4 falls on 1 April and must not be listed.
        db.order(2, march(2), QStringLiteral("БезБанка"), QStringLiteral("Пустой"), {{"Sum", 0.1}});
        db.order(3, march(3), QStringLiteral("Неизвестный"), QStringLiteral("Ромашка"), {{"Sum", 0.2}});
        db.order(4, QDate(2024, 4, 1), QStringLiteral("Ромашка"), QStringLiteral("УФК"), {{"Sum", 99}});
        Selection s = marchSelection();
        // onlyOnePayer stays false, so all payers are listed while the title's PayerV shows the
        // chosen text and GetterV the default "Все".
        s.payerText = QStringLiteral("Ромашка");  // chosen, then "Все" again
        int pageCount = 0;
        const auto pages = render(db, Kind::Full, s, QStringLiteral("full.pdf"), &pageCount);
        QCOMPARE(pages.size(), 1);
        const PdfPageWords &page = pages.first();
        // Landscape, about 279.4 by 215.9 mm, within half a millimetre.
        QVERIFY(qAbs(page.size.width() - 279.4) < 0.5 && qAbs(page.size.height() - 215.9) < 0.5);

        auto cell = [&](QStringView name, double top, double height = 0) {
            return wordsIn(page, sheetBox(Kind::Full, name, top, height)).join(QLatin1Char(' '));
        };
        QCOMPARE(cell(u"QRLabel8", ReeRep::TopMargin), QStringLiteral("Реестр платежных поручений"));
        QCOMPARE(cell(u"StartPerV", ReeRep::TopMargin), QStringLiteral("01.03.2024"));
        QCOMPARE(cell(u"EndPerV", ReeRep::TopMargin), QStringLiteral("31.03.2024"));
        QCOMPARE(cell(u"PayerV", ReeRep::TopMargin), QStringLiteral("Ромашка"));
        QCOMPARE(cell(u"GetterV", ReeRep::TopMargin), QStringLiteral("Все"));
        QCOMPARE(cell(u"QRLabel6", kHeaderTop1), QStringLiteral("Дополнит. реквизиты"));

        // The title is centred in its box, the number in its column, the amount left.
        const QRectF titleBox = sheetBox(Kind::Full, u"QRLabel8", ReeRep::TopMargin);
        // The title's extent spans its first and last words; its centre must sit within kTol of
        // the element's centre.
        const QRectF title = find(page, QStringLiteral("Реестр")).first().rect.united(
            find(page, QStringLiteral("поручений")).first().rect);
        QVERIFY(qAbs(title.center().x() - titleBox.center().x()) < kTol);
        const QRectF numBox = sheetBox(Kind::Full, u"NumText", kBodyTop1);
        const auto one = find(page, QStringLiteral("1"));
        // "1" may appear elsewhere on the page, so one occurrence centred in the number column is
        // enough.
        QVERIFY(std::any_of(one.begin(), one.end(), [&](const PdfWord &w) {
            return inside(w.rect, numBox) && qAbs(w.rect.center().x() - numBox.center().x()) < kTol;
        }));
        const auto sum = find(page, QStringLiteral("1500,50"));
        QCOMPARE(sum.size(), 1);
        QVERIFY(inside(sum.first().rect, sheetBox(Kind::Full, u"SumText", kBodyTop1)));
        // Band top 0 here, since only the left edge matters: the amount starts CellPadding inside
        // its column.
        QVERIFY(qAbs(sum.first().rect.left() - (sheetBox(Kind::Full, u"SumText", 0).left() + ReeRep::CellPadding)) < kTol);

        // The first row grew with its payer of seven lines, wrapped in its
        // column; the next row starts below its last line.
        const QRectF payerBox = sheetBox(Kind::Full, u"PayerText", kBodyTop1, 60);
        // The first six words show the full name wrapped inside the payer column, followed by the
        // bank line.
        const QStringList payer = wordsIn(page, payerBox);
        QCOMPARE(payer.mid(0, 6), QStringList({"Общество", "с", "ограниченной", "ответственностью", "\"Ромашка\"", "Банк:"}));
        const double lastLine = find(page, QStringLiteral("770101001")).first().rect.bottom();
        // The payer's last line, its KPP value, lies more than 21 mm below the body top: at least
        // 3 mm for each of its seven lines.
        QVERIFY(lastLine > kBodyTop1 + 7 * 3);
        const auto petrov = find(page, QStringLiteral("Петров"));
        QCOMPARE(petrov.size(), 1);
        // Order 2's payer "ИП Петров" starts below that line, so the first row grew to hold its
        // tallest cell.
        QVERIFY(petrov.first().rect.top() > lastLine);
        // The addition cell, measured down to the row's last line, lists only the filled fields:
        // operation type, tax period and document date.
        QCOMPARE(cell(u"AdditionText", kBodyTop1, lastLine - kBodyTop1),
                 QStringLiteral("Вид оп.: 01 Нал.пер: 0 . . Дата док.: 12.12.2000"));
        QCOMPARE(cell(u"DestTextA", kBodyTop1, lastLine - kBodyTop1),
                 QStringLiteral("Оплата по счёту № 15 В т.ч. НДС 20% - 250-08"));

        // Later rows: a payer without bank and BIK, a recipient with nothing,
        // a payer missing from the directory.
        const QString all = [&] {
            QStringList w;
            for (const PdfWord &x : page.words)
                w << x.text;
            return w.join(QLatin1Char(' '));
        }();
        QVERIFY(all.contains(QStringLiteral("ИП Петров р/с: 40802810000000000077 ИНН: 500100732259")));
        QVERIFY(all.contains(QStringLiteral("Неизвестный")));
        // "Пустой" has every detail empty, so its recipient cell stays blank instead of printing
        // the short name.
        QVERIFY(!all.contains(QStringLiteral("Пустой")));
        // 99,00 is order 4's amount, dated 1 April.
        QVERIFY(!all.contains(QStringLiteral("99,00")));  // outside the period

        // The total of the three orders listed.
        const auto total = find(page, QStringLiteral("1500,80"));
        // 1500.5 + 0.1 + 0.2 = 1500.80 from orders 1 to 3, with order 4's 99 left out.
        QCOMPARE(total.size(), 1);
        const auto label = find(page, QStringLiteral("Итого:"));
        QCOMPARE(label.size(), 1);
        // The total sits on the label's line and to its right.
        QVERIFY(qAbs(label.first().rect.center().y() - total.first().rect.center().y()) < kTol);
        QVERIFY(total.first().rect.left() > label.first().rect.right());
    }

    // The short register: portrait, no additional details, the purpose
    // without the VAT sentence, the amount last.
    void shortRegisterColumns()
    {
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        RegisterDb db;
        db.order(5, march(5), QStringLiteral("Ромашка"), QStringLiteral("УФК"),
                 {{"Sum", 250.0}, {"Dest", QStringLiteral("Взносы за март")},
                  {"NDSStr", QStringLiteral("НДС не облагается.")}, {"OpType", QStringLiteral("01")}});
        const auto pages = render(db, Kind::Short, marchSelection(), QStringLiteral("short.pdf"));
        QCOMPARE(pages.size(), 1);
        const PdfPageWords &page = pages.first();
        // Portrait: the full register's width and height swapped.
        QVERIFY(qAbs(page.size.width() - 215.9) < 0.5 && qAbs(page.size.height() - 279.4) < 0.5);
        // No addition-column header, no VAT sentence from NDSStr and no operation-type line from
        // the addition text.
        for (const char *absent : {"Дополнит.", "облагается.", "Вид"})
            QVERIFY2(find(page, QString::fromUtf8(absent)).isEmpty(), absent);
        auto box = [](QStringView name, double top) { return sheetBox(Kind::Short, name, top, 10); };
        // The amount twice: in its row and as the total.
        const auto sums = find(page, QStringLiteral("250,00"));
        QCOMPARE(sums.size(), 2);
        // The upper of the two occurrences is the row's amount, the lower one the total.
        const PdfWord sum = sums.first().rect.top() < sums.last().rect.top() ? sums.first() : sums.last();
        QVERIFY(inside(sum.rect, box(u"SumText", kBodyTop1)));
        QVERIFY(inside(find(page, QStringLiteral("Сумма")).value(0).rect, box(u"QRLabel3", kHeaderTop1)));
        QCOMPARE(wordsIn(page, box(u"DestText", kBodyTop1)), QStringList({"Взносы", "за", "март"}));
        // The amount column lies to the right of the purpose.
        QVERIFY(sum.rect.left() > find(page, QStringLiteral("март")).value(0).rect.right());
        QCOMPARE(wordsIn(page, box(u"QRLabel11", ReeRep::TopMargin + 13.0 - 10.8)).join(QLatin1Char(' ')),
                 QStringLiteral("Параметры отбора:"));
    }

    // Nothing listed: the title, the column header and a total of zero.
    void emptyRegister()
    {
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        RegisterDb db;
        db.order(1, march(1), QStringLiteral("Ромашка"), QStringLiteral("УФК"), {{"Sum", 10.0}});
        Selection s = marchSelection();
        // A reversed period lists nothing, for both kinds.
        s.start = march(20);
        s.end = march(10);
        for (Kind kind : {Kind::Full, Kind::Short}) {
            int count = 0;
            const auto pages = render(db, kind, s, QStringLiteral("empty.pdf"), &count);
            QCOMPARE(pages.size(), 1);
            QStringList words;
            for (const PdfWord &w : pages.first().words)
                words << w.text;
            QVERIFY(words.contains(QStringLiteral("Реестр")));
            QVERIFY(words.contains(QStringLiteral("Назначение")));
            // The total follows its label directly in word order and reads zero.
            QCOMPARE(words.mid(words.indexOf(QStringLiteral("Итого:")), 2), QStringList({"Итого:", "0,00"}));
            // No row printed an amount, so "0,00" appears only as the total.
            QCOMPARE(words.count(QStringLiteral("0,00")), 1);
        }
    }

    // A row that would cross the page's end starts the next page, below the
    // repeated column header; no row is cut.
    void rowsKeepTogetherAcrossPages()
    {
        if (!havePdfToText())
            QSKIP("poppler-utils are not installed");
        RegisterDb db;
        // Nine orders with long purposes and seven filled addition fields make rows tall enough to
        // force at least one page break.
        const int orders = 9;
        // Each row ends with its PType "Т<n>", the last line of its addition cell, so finding it
        // on the same page as "Заказ-<n>" shows the row was not split.
        for (int n = 1; n <= orders; ++n)
            db.order(n, march(n), QStringLiteral("Ромашка"), QStringLiteral("УФК"),
                     {{"Sum", 1.0}, {"Dest", QStringLiteral("Оплата заказа Заказ-%1 конец").arg(n)},
                      {"OpType", QStringLiteral("01")}, {"OchPay", QStringLiteral("5")}, {"CBC", QStringLiteral("1821")},
                      {"OCATO", QStringLiteral("4528")}, {"OsnPe", QStringLiteral("ТП")},
                      {"PType", QStringLiteral("Т%1").arg(n)}});
        const auto pages = render(db, Kind::Full, marchSelection(), QStringLiteral("pages.pdf"));
        QVERIFY(pages.size() > 1);
        int expected = 1;
        for (int p = 0; p < pages.size(); ++p) {
            const PdfPageWords &page = pages[p];
            // Page one's rows start below the title and header, later pages' rows below the
            // repeated header only.
            const double bodyTop = p == 0 ? kBodyTop1 : kBodyTop;
            // The title appears on the first page only, while the column header appears once on
            // every page, inside the band just above bodyTop.
            QCOMPARE(find(page, QStringLiteral("Реестр")).size(), p == 0 ? 1 : 0);
            const auto header = find(page, QStringLiteral("Плательщик"));
            QCOMPARE(header.size(), 1);
            QVERIFY(header.first().rect.top() > bodyTop - ReeRep::HeaderHeight - kTol);
            QVERIFY(header.first().rect.bottom() < bodyTop + kTol);
            // Each row's first and last lines on this page, in order.
            const QRectF numColumn = sheetBox(Kind::Full, u"NumText", bodyTop, 215.9 - bodyTop);
            QList<PdfWord> numbers;
            for (const PdfWord &w : page.words)
                if (inside(w.rect, numColumn))
                    numbers << w;
            QVERIFY(!numbers.isEmpty());
            // The first row on each page starts at the body top, within 1.5 mm.
            QVERIFY(qAbs(numbers.first().rect.top() - bodyTop) < 1.5);
            for (const PdfWord &w : numbers) {
                // expected runs on across pages, so the numbers must continue in order with none
                // skipped or repeated.
                QCOMPARE(w.text, QString::number(expected));
                QCOMPARE(find(page, QStringLiteral("Заказ-%1").arg(expected)).size(), 1);
                QCOMPARE(find(page, QStringLiteral("Т%1").arg(expected)).size(), 1);  // the last line of the row
                ++expected;
            }
            // No word reaches into the bottom margin.
            for (const PdfWord &w : page.words)
                QVERIFY2(w.rect.bottom() <= 215.9 - ReeRep::BottomMargin + kTol, qPrintable(w.text));
        }
        // Each of the nine rows was seen exactly once over all pages.
        QCOMPARE(expected, orders + 1);
        // The total of nine amounts of 1.0 appears on the last page.
        QCOMPARE(find(pages.last(), QStringLiteral("9,00")).size(), 1);
    }
};

// QTEST_MAIN supplies main(); the moc include provides the meta-object code that lets QTest find
// TestRegister's slots.
QTEST_MAIN(TestRegister)
#include "tst_register.moc"
