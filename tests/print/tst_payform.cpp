/*
 * Tests the payment-order print form at three levels. rules() applies a small change to a base row
 * and to the settings, then checks the text, point size and enabled flag that PayForm::print gives
 * for one element. The rendering tests build a report from a fixed row, export it to PDF and read
 * the words back to check boxes, line breaks and settings per run. The database tests check
 * TablePayOrderReader against temporary tables. Each data function pairs a row tag with a Change
 * closure, so one test body covers many cases.
 */
#include "PayOrderForm.h"
#include "PayOrderTables.h"
#include "PrintFixture.h"
#include "SampleOrders.h"

#include <QtTest>

#include <functional>

namespace {

using Change = std::function<void(PayOrderRow &, PrintSettings &)>;

// Returns the first n characters of a 29-digit string, so length-driven rules (INN point size, UIN
// breaks) get codes of an exact length. An n above 29 still gives only 29 characters.
QString lowerOfLen(int n) { return QString(QStringLiteral("12345678901234567890123456789")).left(n); }

constexpr double kTol = 0.3;  // mm the PDF's glyph boxes may stray

// The words of the element's text that no word of the page inside its box matches.
QStringList missingWords(const QList<PdfWord> &page, const QString &text, const QRectF &box)
{
    // A page word counts only if its text matches exactly and its box lies inside the element's
    // box. The same word printed elsewhere therefore does not satisfy the element.
    auto found = [&](const QString &w) {
        return std::any_of(page.begin(), page.end(), [&](const PdfWord &p) { return p.text == w && inside(p.rect, box); });
    };
    QStringList missing;
    // Splitting on any whitespace, including the CR LF inside the purpose text, compares word by
    // word, since the page comes back as separate words rather than lines.
    for (const QString &w : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        if (found(w))
            continue;
        // The word wrap may break a word after a hyphen.
        const QStringList pieces = w.split(QRegularExpression(QStringLiteral("(?<=-)")), Qt::SkipEmptyParts);
        // The lookbehind keeps each hyphen at the end of its piece, so "205-76" becomes "205-" and
        // "76". Such a word passes only if it has at least two pieces and every piece is found in
        // the box.
        if (pieces.size() < 2 || !std::all_of(pieces.begin(), pieces.end(), found))
            missing << w;
    }
    return missing;
}

} // namespace

// Registers the closure type so that QTest::addColumn<Change> and QFETCH can carry it as test
// data.
Q_DECLARE_METATYPE(Change)

class TestPayForm : public QObject {
    Q_OBJECT
private:
    // Holds every PDF the rendering tests write. Each case chooses its own file name, so cases do
    // not overwrite each other's output.
    QTemporaryDir m_dir;

    // Renders a row to PDF and returns its words.
    QList<PdfWord> renderWords(const PayOrderRow &row, const PrintSettings &settings, const QString &file)
    {
        FixedPayOrderReader reader;
        reader.row = row;
        Report report;
        // The settings lambda captures by value, so later changes to the caller's settings object
        // never reach this report.
        PayForm::build(report, reader, [settings] { return settings; });
        const QString path = m_dir.filePath(file);
        // A failed export, or a form spilling onto a second page, yields an empty list. The
        // callers then fail on that list.
        if (!report.exportPdf(path) || report.pageCount() != 1)
            return {};
        return pdfWords(path);
    }

private Q_SLOTS:
    // Each row names an element, a change applied to baseRow() and default PrintSettings, and the
    // expected text, point size and enabled flag. The row helper defaults the size to 10 and
    // enabled to true, so most rows state only the text.
    void rules_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("size");
        QTest::addColumn<bool>("enabled");
        // Leaves row and settings untouched, so the expected text is simply the base row's value.
        const Change none = [](PayOrderRow &, PrintSettings &) {};
        auto row = [&](const char *tag, const char *element, Change change, const QString &text, double size = 10,
                       bool enabled = true) {
            QTest::newRow(tag) << QString::fromLatin1(element) << change << text << size << enabled;
        };

        // Each element reads its own column.
        row("num", "NumText", none, QStringLiteral("123"));
        // Resetting the optional number must print nothing, not 0.
        row("num empty", "NumText", [](auto &r, auto &) { r.order.num.reset(); }, QString());
        row("pay type", "PayTypeText", none, QStringLiteral("электронно"));
        row("status", "YStateText", none, QStringLiteral("02"));
        row("op type", "OpTypeText", none, QStringLiteral("01"));
        row("purpose code", "QRDBTextNpl", none, QStringLiteral("2"));
        row("priority", "OchPayText", none, QStringLiteral("5"));
        row("cbc", "CBCText", none, QStringLiteral("18210102010011000110"));
        row("ocato", "OCATOText", none, QStringLiteral("45286555"));
        row("basis", "OsnPeText", none, QStringLiteral("ТП"));
        row("doc number", "PNDoc", none, QStringLiteral("15"));
        row("payment kind", "PTypeText", none, QStringLiteral("1"));
        row("payer name", "PayerPnameText", none, QStringLiteral("ООО \"Ромашка\""));
        row("payer inn", "PayerINNText", none, QStringLiteral("7701234567"));
        row("payer kpp caption", "KPPpayerLabel", none, QStringLiteral("КПП"));
        row("payer kpp", "QRDBText4", none, QStringLiteral("770101001"));
        row("payer account", "PayerRBillText", none, QStringLiteral("40702810900000000001"));
        row("payer bik", "PayerBIKText", none, QStringLiteral("044525225"));
        row("payer corr", "PayerCBillText", none, QStringLiteral("30101810400000000225"));
        row("payer bank", "PayerBankText", none, QStringLiteral("ПАО Сбербанк г. Москва"));
        row("getter name", "GetterPNameText", none, QStringLiteral("УФК по г. Москве"));
        row("getter inn", "GetterINNText", none, QStringLiteral("7702345678"));
        row("getter kpp caption", "KPPGetterLabel", none, QStringLiteral("КПП"));
        row("getter kpp", "GetterCPPText", none, QStringLiteral("770201001"));
        row("getter account", "GetterRBillText", none, QStringLiteral("03100643000000017300"));
        row("getter bik", "GetterBikText", none, QStringLiteral("004525988"));
        row("getter corr", "GetterCBillText", none, QStringLiteral("40102810545370000003"));
        row("getter bank", "GetterBankText", none, QStringLiteral("ГУ Банка России"));
        // One element prints the purpose and the VAT line as a single text joined by CR LF.
        row("purpose and vat", "QRLabel49", none, QStringLiteral("Оплата по счёту № 15\r\nВ т.ч. НДС 20% - 205-76"));
        row("form code", "QRLabel73", none, QStringLiteral("0401060"));

        // Dates: the order's and the bank's by one format, the term and field 109 by the other.
        auto formats = [](int date, int pay) { return [=](auto &, PrintSettings &s) { s.dateFormat = date; s.payDateFormat = pay; }; };
        // With default settings the day is printed without a leading zero.
        row("date fmt 0", "DateText", none, QStringLiteral("5.03.2024"));
        row("date fmt 7", "DateText", formats(7, 0), QStringLiteral("05 марта 2024 г."));
        // formats(4, 2) sets dateFormat 4 and payDateFormat 2. The posted and debited dates follow
        // the first and print as 06.03.2024 and 08.03.2024; the term follows the second and prints
        // as "7 марта 2024".
        row("posted", "PostDateText", formats(4, 2), QStringLiteral("06.03.2024"));
        row("debited", "SpisDateText", formats(4, 2), QStringLiteral("08.03.2024"));
        row("term", "PayDateText", formats(4, 2), QStringLiteral("7 марта 2024"));
        // The document date follows payDateFormat, so formats(2, 4) gives it the numeric style
        // 01.03.2024.
        row("doc date", "QRLabel74", formats(2, 4), QStringLiteral("01.03.2024"));
        auto emptyDates = [](PayOrderRow &r, PrintSettings &) {
            // Clearing all five dates at once lets each row below check its element against an
            // invalid QDate.
            r.order.date = r.order.payDate = r.order.postDate = r.order.spisDate = r.order.pDate = QDate();
        };
        row("date empty", "DateText", emptyDates, QString());
        row("term empty", "PayDateText", emptyDates, QString());
        row("posted empty", "PostDateText", emptyDates, QString());
        row("debited empty", "SpisDateText", emptyDates, QString());
        // Unlike the other dates, an empty document date prints a single blank.
        row("doc date empty", "QRLabel74", emptyDates, QStringLiteral(" "));
        // A date of 1899-12-30 must print like an empty date: nothing in the date box and one
        // blank in the document date.
        auto zeroDay = [](PayOrderRow &r, PrintSettings &) { r.order.date = r.order.pDate = QDate(1899, 12, 30); };
        row("date zero day", "DateText", zeroDay, QString());
        row("doc date zero day", "QRLabel74", zeroDay, QStringLiteral(" "));
        for (int f : {0, 3, 7}) {
            const QByteArray tag = "doc date 0 fmt " + QByteArray::number(f);
            // f is captured by value, so each of the three rows keeps its own format after the
            // loop moves on. In every one of them this document date prints as "0".
            row(tag.constData(), "QRLabel74", [f](auto &r, PrintSettings &s) { r.order.pDate = QDate(2000, 12, 12); s.payDateFormat = f; },
                QStringLiteral("0"));
        }

        // Amounts.
        auto sum = [](double v, int sep = 0, int whole = 0, int noRuble = 0) {
            // Sets the amount and the three amount-style switches together. The defaults leave
            // every style at 0.
            return [=](PayOrderRow &r, PrintSettings &s) {
                r.order.sum = v;
                s.separatorStyle = sep;
                s.wholeStyle = whole;
                s.noRubleStyle = noRuble;
            };
        };
        row("words", "SumPropText", none, QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек"));
        // wholeStyle 1 drops the kopecks of a whole amount: 100 prints as "Сто рублей " in words
        // and as "100=" in figures.
        row("words whole cut", "SumPropText", sum(100, 0, 1), QStringLiteral("Сто рублей "));
        row("words zero", "SumPropText", sum(0), QStringLiteral("Ноль рублей 00 копеек"));
        row("words kopecks", "SumPropText", sum(0.5), QStringLiteral("Ноль рублей 50 копеек"));
        row("figures dot", "SumText", sum(1234.5, 1), QStringLiteral("1234.50"));
        row("figures whole =", "SumText", sum(100, 0, 1), QStringLiteral("100="));
        row("figures whole dot", "SumText", sum(100, 1, 0), QStringLiteral("100-00"));
        // For 0.5, noRubleStyle 0 with separatorStyle 1 gives "00-50", while noRubleStyle 1 with
        // separatorStyle 0 gives "0-50".
        row("figures 00-", "SumText", sum(0.5, 1, 0, 0), QStringLiteral("00-50"));
        row("figures 0-", "SumText", sum(0.5, 0, 0, 1), QStringLiteral("0-50"));

        // KPP "00" clears the caption and the value; other texts print as stored.
        auto kpp = [](const char *payer, const char *getter) {
            // Both sides' KPP are set, so each row pins one side to "00" and the other to a plain
            // value. This shows the rule is applied to each side separately.
            return [=](PayOrderRow &r, PrintSettings &) {
                r.payer.cpp = QString::fromLatin1(payer);
                r.getter.cpp = QString::fromLatin1(getter);
            };
        };
        // Only exactly "00" blanks the caption and the value. "0" and "000" print as stored, with
        // the caption kept.
        row("payer 00 caption", "KPPpayerLabel", kpp("00", "1"), QString());
        row("payer 00 value", "QRDBText4", kpp("00", "1"), QString());
        row("payer 00 getter caption kept", "KPPGetterLabel", kpp("00", "1"), QStringLiteral("КПП"));
        row("payer 0 caption", "KPPpayerLabel", kpp("0", "1"), QStringLiteral("КПП"));
        row("payer 0 value", "QRDBText4", kpp("0", "1"), QStringLiteral("0"));
        row("payer 000 value", "QRDBText4", kpp("000", "1"), QStringLiteral("000"));
        row("getter 00 caption", "KPPGetterLabel", kpp("1", "00"), QString());
        row("getter 00 value", "GetterCPPText", kpp("1", "00"), QString());

        // INN: 10 points up to 19 characters, 8 from 20.
        auto inn = [](int payer, int getter) {
            return [=](PayOrderRow &r, PrintSettings &) {
                r.payer.inn = lowerOfLen(payer);
                r.getter.inn = lowerOfLen(getter);
            };
        };
        // Length 19 still prints at 10 points and length 20 drops to 8. The getter rows give the
        // other side a different length to show each side is sized by its own code.
        row("inn 12", "PayerINNText", inn(12, 12), lowerOfLen(12), 10);
        row("inn 19", "PayerINNText", inn(19, 12), lowerOfLen(19), 10);
        row("inn 20", "PayerINNText", inn(20, 12), lowerOfLen(20), 8);
        row("getter inn 20", "GetterINNText", inn(12, 20), lowerOfLen(20), 8);
        row("getter inn 19", "GetterINNText", inn(20, 19), lowerOfLen(19), 10);

        // UIN split with blanks for the word wrap.
        auto uin = [](const QString &t) { return [=](PayOrderRow &r, PrintSettings &) { r.order.uin = t; }; };
        // Up to 11 characters the code prints as is at 10 points. Longer codes get a blank after
        // the 11th character and print at 8. From 22 characters a second blank follows the 16th
        // and the size is 6, e.g. 22 characters give "12345678901 23456 789012".
        row("uin empty", "QRDBTextUin", uin(QString()), QString(), 10);
        row("uin 0", "QRDBTextUin", uin(QStringLiteral("0")), QStringLiteral("0"), 10);
        row("uin 11", "QRDBTextUin", uin(lowerOfLen(11)), lowerOfLen(11), 10);
        row("uin 12", "QRDBTextUin", uin(lowerOfLen(12)), QStringLiteral("12345678901 2"), 8);
        row("uin 20", "QRDBTextUin", uin(lowerOfLen(20)), QStringLiteral("12345678901 234567890"), 8);
        row("uin 21", "QRDBTextUin", uin(lowerOfLen(21)), QStringLiteral("12345678901 2345678901"), 8);
        row("uin 22", "QRDBTextUin", uin(lowerOfLen(22)), QStringLiteral("12345678901 23456 789012"), 6);
        row("uin 25", "QRDBTextUin", uin(lowerOfLen(25)), QStringLiteral("12345678901 23456 789012345"), 6);

        // Tax period.
        auto nper = [](const QString &t) { return [=](PayOrderRow &r, PrintSettings &) { r.order.nper = t; }; };
        // A period with only "0" before the dots prints "0", and an all-blank period prints one
        // blank. Any other text, even "0 .03.2024", prints unchanged.
        row("nper 0", "NperText", nper(QStringLiteral("0 .  .")), QStringLiteral("0"));
        row("nper blank", "NperText", nper(QStringLiteral("  .  .")), QStringLiteral(" "));
        row("nper full", "NperText", none, QStringLiteral("МС.03.2024"));
        row("nper other", "NperText", nper(QStringLiteral("0 .03.2024")), QStringLiteral("0 .03.2024"));

        // The small font shrinks the names, the banks and the purpose only.
        const Change small = [](auto &, PrintSettings &s) { s.smallFont = true; };
        // The expected text comes from PayForm::print with default settings. These rows therefore
        // check only that the size drops to 8 while the text stays the same.
        for (const char *e : {"PayerPnameText", "PayerBankText", "GetterBankText", "GetterPNameText", "QRLabel49"}) {
            const QByteArray tag = QByteArray("small ") + e;
            QTest::newRow(tag.constData()) << QString::fromLatin1(e) << small
                                           << PayForm::print(QString::fromLatin1(e), baseRow(), {}).text << 8.0 << true;
        }
        // Elements outside the small-font set stay at 10 points.
        row("small keeps inn", "PayerINNText", small, QStringLiteral("7701234567"), 10);
        row("small keeps words", "SumPropText", small, QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек"), 10);
        row("small keeps labels", "QRLabel9", small, QStringLiteral("Сумма прописью"), 10);

        // Seal mark and second signature.
        row("seal on", "QRLabel53", none, QStringLiteral("М.П."), 10, true);
        // Turning the seal mark off disables the element but keeps its text.
        row("seal off", "QRLabel53", [](auto &, PrintSettings &s) { s.sealMark = false; }, QStringLiteral("М.П."), 10, false);
        row("second signature none", "SecondSignature", none, QString());
        row("second signature default", "SecondSignature", [](PayOrderRow &r, auto &) { r.payer.noSecSign = true; },
            QStringLiteral("Вторая подпись не предусмотрена"));
        row("second signature custom", "SecondSignature", [](PayOrderRow &r, PrintSettings &s) {
            r.payer.noSecSign = true;
            s.noSecondSignature = QStringLiteral("Одна подпись");
        }, QStringLiteral("Одна подпись"));

        // A counterparty missing from the directory: its short name in every cell, captions kept.
        const Change noPayer = [](PayOrderRow &r, auto &) {
            r.payer = CounterpartyValues();
            r.payer.cpp = QStringLiteral("00");
            r.payer.noSecSign = true;
        };
        for (const char *e : {"PayerPnameText", "PayerINNText", "QRDBText4", "PayerRBillText", "PayerBIKText",
                              "PayerCBillText", "PayerBankText", "SecondSignature"}) {
            const QByteArray tag = QByteArray("no payer ") + e;
            QTest::newRow(tag.constData()) << QString::fromLatin1(e) << noPayer << QStringLiteral("Ромашка") << 10.0 << true;
        }
        row("no payer caption", "KPPpayerLabel", noPayer, QStringLiteral("КПП"));
        row("no payer getter kept", "GetterINNText", noPayer, QStringLiteral("7702345678"));
        const Change noGetter = [](PayOrderRow &r, auto &) { r.getter = CounterpartyValues(); };
        row("no getter name", "GetterPNameText", noGetter, QStringLiteral("УФК"));
        row("no getter kpp", "GetterCPPText", noGetter, QStringLiteral("УФК"));
        row("no getter bik", "GetterBikText", noGetter, QStringLiteral("УФК"));
        row("no getter caption", "KPPGetterLabel", noGetter, QStringLiteral("КПП"));
        // With the getter missing, the INN cell prints the order's getter text. A 20-character
        // value there still switches to 8 points.
        row("no getter long inn", "GetterINNText",
            [](PayOrderRow &r, auto &) { r.getter = CounterpartyValues(); r.order.getter = lowerOfLen(20); },
            lowerOfLen(20), 8);
    }

    // Each case starts from a fresh baseRow() and default settings, so one row's change never
    // leaks into the next.
    void rules()
    {
        QFETCH(QString, element);
        QFETCH(Change, change);
        PayOrderRow row = baseRow();
        PrintSettings settings;
        change(row, settings);
        // An element absent from the layout fails here, with its name as the message, before any
        // output is compared.
        QVERIFY2(PayForm::element(element), qPrintable(element));
        const PayForm::Output out = PayForm::print(element, row, settings);
        QTEST(out.text, "text");
        QTEST(out.pointSize, "size");
        QTEST(out.enabled, "enabled");
    }

    // The texts of a rendered order, read back from the PDF: every word of
    // every element inside the element's box, and no word anywhere else.
    void textsStandInTheirBoxes_data()
    {
        // which picks baseRow(), fullRow() or sparseRow() for 0, 1 or 2.
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("smallFont");
        QTest::addColumn<int>("dateFormat");
        QTest::newRow("known order") << 0 << false << 0;
        QTest::newRow("every field filled") << 1 << false << 0;
        QTest::newRow("every field filled, small font") << 1 << true << 0;
        QTest::newRow("optional fields empty") << 2 << false << 0;
        // "30 сентября 2024 г." is wider than the fixed date boxes at 10 points.
        QTest::newRow("dates in words") << 1 << false << 7;
    }

    void textsStandInTheirBoxes()
    {
        // Word boxes come from pdftotext, so without it the case is skipped rather than failed.
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        QFETCH(int, which);
        QFETCH(bool, smallFont);
        QFETCH(int, dateFormat);
        PayOrderRow row = which == 0 ? baseRow() : which == 1 ? fullRow() : sparseRow();
        PrintSettings settings;
        settings.smallFont = smallFont;
        // A non-zero format is used for both date settings, and all five dates move to 30
        // September so their worded forms must still fit their boxes.
        if (dateFormat) {
            settings.dateFormat = settings.payDateFormat = dateFormat;
            for (QDate *d : {&row.order.date, &row.order.payDate, &row.order.postDate, &row.order.spisDate, &row.order.pDate})
                *d = QDate(2024, 9, 30);
        }
        const QList<PdfWord> page =
            renderWords(row, settings, QStringLiteral("boxes%1%2%3.pdf").arg(which).arg(smallFont).arg(dateFormat));
        QVERIFY(!page.isEmpty());

        // For the known order, key fields must print something, so the box check below cannot pass
        // on a blank form.
        if (which == 0) {
            for (const char *e : {"NumText", "DateText", "SumPropText", "SumText", "PayerINNText", "GetterINNText"})
                QVERIFY2(!PayForm::print(QString::fromLatin1(e), row, settings).text.trimmed().isEmpty(), e);
        }
        QStringList faults;
        QList<QRectF> textBoxes;
        // Disabled or blank elements are skipped and add no box. A page word inside no collected
        // box then counts as a fault, so both misplaced words and stray words are caught.
        for (const PayFormElement &e : PayForm::layout()) {
            const PayForm::Output out = PayForm::print(e, row, settings);
            if (!out.enabled || out.text.trimmed().isEmpty())
                continue;
            QRectF box = e.sheetRect();
            // The title widens to its text, but not into the number.
            if (e.bold)
                box.setRight(PayForm::element(u"NumText")->x);
            textBoxes << box;
            const QStringList missing = missingWords(page, out.text, box);
            if (!missing.isEmpty())
                faults << e.name.toString() + QStringLiteral(": ") + missing.join(QLatin1Char(' '));
        }
        for (const PdfWord &w : page) {
            if (std::none_of(textBoxes.begin(), textBoxes.end(), [&](const QRectF &b) { return inside(w.rect, b); }))
                faults << QStringLiteral("outside every box: ") + w.text;
        }
        // Faults are gathered first and reported together, each naming the element and its missing
        // words.
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The payment identifier code breaks where its rule puts the blanks: a
    // 25-character code in three lines of 11, 5 and 9 characters.
    void codeLinesAsTheRuleSplitsThem_data()
    {
        QTest::addColumn<QString>("uin");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("25 characters") << lowerOfLen(25) << QStringList{"12345678901", "23456", "789012345"};
        QTest::newRow("20 characters") << lowerOfLen(20) << QStringList{"12345678901", "234567890"};
    }
    void codeLinesAsTheRuleSplitsThem()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        QFETCH(QString, uin);
        QFETCH(QStringList, lines);
        PayOrderRow row = baseRow();
        row.order.uin = uin;
        const QList<PdfWord> page = renderWords(row, PrintSettings(), QStringLiteral("uin%1.pdf").arg(uin.size()));
        const QRectF box = PayForm::element(u"QRDBTextUin")->sheetRect();
        QList<PdfWord> inBox;
        for (const PdfWord &w : page)
            if (inside(w.rect, box))
                inBox << w;
        // Sorting by top edge puts the words in line order. Each word must start no higher than
        // the previous word's bottom minus kTol, so two pieces on one line fail.
        std::sort(inBox.begin(), inBox.end(), [](const PdfWord &a, const PdfWord &b) { return a.rect.top() < b.rect.top(); });
        QStringList printed;
        for (int i = 0; i < inBox.size(); ++i) {
            printed << inBox[i].text;
            if (i > 0)
                QVERIFY(inBox[i].rect.top() >= inBox[i - 1].rect.bottom() - kTol); // a line of its own
        }
        // Comparing the whole list also fails on an extra or missing piece.
        QCOMPARE(printed, lines);
    }

    // The before-print step reads the settings of each run, not those of the first.
    void eachRunFollowsTheSettingsInEffect()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        FixedPayOrderReader reader;
        reader.row = baseRow();
        PrintSettings settings;
        Report report;
        // Capturing by reference lets the build's before-print step see whatever settings holds at
        // each export.
        PayForm::build(report, reader, [&settings] { return settings; });
        auto run = [&](const QString &file) {
            const QString path = m_dir.filePath(file);
            // A failed export yields an empty list, and the height checks below then fail.
            return report.exportPdf(path) ? pdfWords(path) : QList<PdfWord>();
        };
        // Returns the height of the first word with that text, or 0 if none is found. A 0 for
        // "М.П." therefore means the seal mark was not printed.
        auto height = [](const QList<PdfWord> &page, const QString &text) {
            for (const PdfWord &w : page)
                if (w.text == text)
                    return w.rect.height();
            return 0.0;
        };
        settings.sealMark = false;
        settings.smallFont = true;
        const QList<PdfWord> first = run(QStringLiteral("settings1.pdf"));
        settings = PrintSettings();
        const QList<PdfWord> second = run(QStringLiteral("settings2.pdf"));
        QCOMPARE(height(first, QStringLiteral("М.П.")), 0.0);
        QVERIFY(height(second, QStringLiteral("М.П.")) > 0);
        // The purpose shrinks with the small font and grows back without it.
        const double small = height(first, QStringLiteral("Оплата")), normal = height(second, QStringLiteral("Оплата"));
        // The 0.9 factor asks for a clear shrink, not a rounding difference between two PDFs.
        QVERIFY2(small > 0 && small < normal * 0.9, qPrintable(QStringLiteral("%1 %2").arg(small).arg(normal)));
        // A label outside the small-font set keeps the same height in both runs.
        QCOMPARE(height(first, QStringLiteral("Сумма")), height(second, QStringLiteral("Сумма")));
    }

    // From the database: the order at PrintRecNo whatever moved the cursor,
    // the counterparties by their exact short name.
    void readsTheOrderAtTheRecordNumber()
    {
        TempDatabase db;
        DbTable pays, payers;
        db.open(pays, QStringLiteral("PaysDB"), QStringLiteral("Num"));
        db.open(payers, QStringLiteral("PayerDB"), QStringLiteral("PSName"));
        addCounterparties(payers);
        // Orders are added as 3, 1, 2. With the Num index, record 2 must be the order numbered 2,
        // not the second one appended.
        addOrder(pays, 3, 30);
        addOrder(pays, 1, 10);
        addOrder(pays, 2, 20);
        int recNo = 2;
        // The reader asks the lambda for the record number, so later changes to recNo move the
        // next read.
        TablePayOrderReader reader(&pays, &payers, [&] { return recNo; });

        // The cursor is moved away first, so the read must follow the record number, not the
        // cursor's position.
        pays.last();
        const PayOrderRow row = reader.read(PayOrderReader::Order | PayOrderReader::Payer | PayOrderReader::Getter);
        QCOMPARE(row.order.num, std::optional<double>(2));
        QCOMPARE(row.order.sum, 20.0);
        QCOMPARE(row.order.date, QDate(2024, 3, 5));
        QVERIFY(!row.order.payDate.isValid());
        QCOMPARE(row.order.dest, QStringLiteral("Оплата по счёту 2"));
        QVERIFY(row.payer.found);
        QCOMPARE(row.payer.inn, QStringLiteral("7701234560"));
        QVERIFY(row.payer.noSecSign);
        QVERIFY(row.getter.found);
        QCOMPARE(row.getter.cpp, QStringLiteral("00"));
        // After the read the cursor rests on the record that was read.
        QCOMPARE(pays.recNo(), 2);

        // A whole run leaves the journal at the order it printed.
        Report report;
        PayForm::build(report, reader, {});
        // recNo changes after build and the cursor moves to the first record. prepare must take
        // the new number and leave the journal on record 3.
        recNo = 3;
        pays.first();
        QVERIFY(report.prepare());
        QCOMPARE(pays.recNo(), 3);
        QCOMPARE(pays.fieldByName(QStringLiteral("Num"))->asFloat(), 3.0);
    }

    void counterpartyMatchesTheShortNameExactly()
    {
        TempDatabase db;
        DbTable pays, payers;
        db.open(pays, QStringLiteral("PaysDB"), QStringLiteral("Num"));
        db.open(payers, QStringLiteral("PayerDB"), QStringLiteral("PSName"));
        addCounterparties(payers);
        // The order names its payer in lower case, so an exact match finds no payer while the
        // recipient still resolves.
        addOrder(pays, 1, 10, QStringLiteral("ромашка"));
        TablePayOrderReader reader(&pays, &payers, [] { return 1; });
        const int all = PayOrderReader::Order | PayOrderReader::Payer | PayOrderReader::Getter;

        const PayOrderRow row = reader.read(all);
        QVERIFY(!row.payer.found);
        QVERIFY(row.getter.found);
        // With the payer unmatched, its INN cell prints the order's payer text as stored and the
        // payer KPP caption stays. The recipient's KPP of "00" blanks its caption.
        QCOMPARE(PayForm::print(u"PayerINNText", row, {}).text, QStringLiteral("ромашка"));
        QCOMPARE(PayForm::print(u"KPPpayerLabel", row, {}).text, QStringLiteral("КПП"));
        QCOMPARE(PayForm::print(u"KPPGetterLabel", row, {}).text, QString());

        // A directory left in another order still finds its entry.
        payers.setIndexFieldNames(QStringLiteral("INN"));
        QCOMPARE(reader.read(all).getter.inn, QStringLiteral("7702345672"));
    }

    void closedOrEmptyJournalGivesABlankOrder()
    {
        TempDatabase db;
        DbTable pays, payers;
        // The tables are not open yet, so the first read runs against a closed journal.
        TablePayOrderReader reader(&pays, &payers, [] { return 1; });
        const int all = PayOrderReader::Order | PayOrderReader::Payer | PayOrderReader::Getter;
        QVERIFY(!reader.read(all).order.num);
        db.open(pays, QStringLiteral("PaysDB"), QStringLiteral("Num"));
        QVERIFY(!reader.read(all).order.num);
        Report report;
        PayForm::build(report, reader, {});
        // A run over the opened, empty journal still prepares one page and adds no record.
        QVERIFY(report.prepare());
        QCOMPARE(report.pageCount(), 1);
        QCOMPARE(pays.recordCount(), 0);
    }
};

QTEST_MAIN(TestPayForm)
#include "tst_payform.moc"
