/*
 * Tests the report engine by exporting PDFs and reading the words back with the PdfText helpers,
 * then checking each word's box in millimetres against the element that printed it. Two copies of
 * one form fixture are built and exported once in initTestCase: one through the default path and
 * one through the report's own plain-text writer. Data-driven tests run each case against both,
 * while the other tests build their own reports for page breaks, page ranges, rows taller than a
 * page, hooks and a raster page image. Tests that need pdftotext skip when it is missing.
 */
#include "PdfText.h"
#include "report/Report.h"

#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr double kTol = 0.3;  // mm, what the PDF's glyph boxes may stray

using Word = PdfWord;
using PdfPage = PdfPageWords;

// Two decimals in millimetres, used only in failure messages.
QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2)-(%3, %4)").arg(r.left(), 0, 'f', 2).arg(r.top(), 0, 'f', 2)
        .arg(r.right(), 0, 'f', 2).arg(r.bottom(), 0, 'f', 2);
}

// Returns a null rectangle for an empty list; otherwise the smallest rectangle holding every word.
QRectF unite(const QList<Word> &words)
{
    QRectF r;
    for (const Word &w : words)
        r = r.isNull() ? w.rect : r.united(w.rect);
    return r;
}

// The form fixture: A4 with margins left 20 and top 10, one page-header
// band, so an element at band (x, y) stands at (x + 20, y + 10) on the sheet.
const QPointF kOrigin(20, 10);
// Too long for the two lines that fit in the "Wrapped" box at 10 points, and long enough to make a
// stretched detail row wrap.
const QString kLongText = QStringLiteral(
    "Оплата по договору поставки номер 17 от первого марта за товары и услуги согласно счёту");

// Centre reads number only when it prints; hookCalls counts the onPrint calls on Hooked. The
// lambdas capture this, so a fixture must stay where it was built, which is why the test allocates
// it with new.
struct FormFixture {
    Report report;
    QString number = QStringLiteral("нет");
    int hookCalls = 0;

    FormFixture()
    {
        report.setPage(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 10, 10, 10));
        // One tall page-header band carries every element, so the whole form prints on one page.
        ReportBand &band = report.addBand(BandKind::PageHeader, 214.3);
        band.addLabel(QStringLiteral("Left"), {5, 5, 40, 4.5}, QStringLiteral("Слева"));
        auto &centre = band.addData(QStringLiteral("Centre"), {60, 5, 40, 8}, [this] { return number; });
        centre.alignment = Qt::AlignHCenter | Qt::AlignVCenter;
        centre.frame.sides = ReportFrame::All;
        band.addLabel(QStringLiteral("Right"), {110, 5, 40, 4.5}, QStringLiteral("Справа")).alignment = Qt::AlignRight;
        auto &bold = band.addLabel(QStringLiteral("Bold"), {5, 15, 20, 4.5}, QStringLiteral("ПЛАТЕЖНОЕ ПОРУЧЕНИЕ"));
        bold.font.bold = true;
        bold.autoSize = true;

        auto &hooked = band.addData(QStringLiteral("Hooked"), {5, 25, 60, 4.5}, [] { return QStringLiteral("исходный"); });
        // Changes only this print's copy: the text is swapped and the size set to 6 points, and
        // the test checks that the element itself still has 10 points afterwards.
        hooked.onPrint = [this](ElementPrint &p) {
            ++hookCalls;
            if (p.text == QStringLiteral("исходный"))
                p.text = QStringLiteral("Заменено");
            p.font.pointSize = 6;
        };
        // Disabled in two ways, by the flag itself and by a hook at print time; neither text may
        // reach the PDF.
        band.addLabel(QStringLiteral("Disabled"), {5, 35, 40, 4.5}, QStringLiteral("Невидимка")).enabled = false;
        band.addLabel(QStringLiteral("HookOff"), {60, 35, 40, 4.5}, QStringLiteral("Отключено")).onPrint =
            [](ElementPrint &p) { p.enabled = false; };

        band.addData(QStringLiteral("Wrapped"), {5, 45, 40, 9}, [] { return kLongText; });
        // With breakAtBlanks each blank starts a new line, so the data rows expect three lines.
        auto &code = band.addData(QStringLiteral("Code"), {70, 45, 18.3, 8.2},
                                  [] { return QStringLiteral("12345678901 23456 789012345"); });
        code.font.pointSize = 6;
        code.breakAtBlanks = true;
        auto &date = band.addData(QStringLiteral("Date"), {100, 60, 23.3, 4.5},
                                  [] { return QStringLiteral("30 сентября 2024 г."); });
        // At 10 points the date is wider than 23.3 mm; shrinkToFit should keep it whole on one
        // line.
        date.shrinkToFit = true;
        band.addData(QStringLiteral("Unbroken"), {70, 60, 18.3, 8.2},
                     [] { return QStringLiteral("1234567890123456789012345"); })
            .font.pointSize = 6;
        // The CRLF is an explicit break, so two lines are expected.
        band.addData(QStringLiteral("Lines"), {100, 45, 60, 9}, [] { return QStringLiteral("Первая\r\nВторая"); });
    }

    // Band coordinates shifted by the margins, so Left at {5, 5, 40, 4.5} stands at (25, 15)-(65,
    // 19.5) on the sheet.
    QRectF sheetRect(const QString &name) const { return report.element(name)->rect.translated(kOrigin); }
};

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Owned here and deleted in cleanupTestCase.
    FormFixture *m_form = nullptr;
    QList<PdfPage> m_formPdf;
    // The same form with plain text, through the report's own PDF writer.
    FormFixture *m_plain = nullptr;
    QList<PdfPage> m_plainPdf;

    const FormFixture &form(bool plain) const { return plain ? *m_plain : *m_form; }
    const QList<PdfPage> &pdf(bool plain) const { return plain ? m_plainPdf : m_formPdf; }

private Q_SLOTS:
    // Both fixtures get number "777" after construction, which tests that Centre reads it at print
    // time. The PDFs are parsed only when pdftotext exists; otherwise the page lists stay empty
    // and the tests that read them skip.
    void initTestCase()
    {
        m_form = new FormFixture;
        // The value is read when the element prints, not when it is set up.
        m_form->number = QStringLiteral("777");
        const QString path = m_dir.filePath(QStringLiteral("form.pdf"));
        QVERIFY(m_form->report.exportPdf(path));
        QCOMPARE(m_form->report.pageCount(), 1);
        if (havePdfToText())
            m_formPdf = pdfPages(path);

        m_plain = new FormFixture;
        m_plain->number = QStringLiteral("777");
        m_plain->report.setPlainText(true);
        const QString plainPath = m_dir.filePath(QStringLiteral("plain.pdf"));
        QVERIFY(m_plain->report.exportPdf(plainPath));
        QCOMPARE(m_plain->report.pageCount(), 1);
        if (havePdfToText())
            m_plainPdf = pdfPages(plainPath);
    }

    void cleanupTestCase()
    {
        delete m_form;
        delete m_plain;
    }

    void textsStandInTheirBoxes_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("plain");
        for (bool plain : {false, true}) {
            const char *how = plain ? ", plain" : "";
            QTest::addRow("left, top%s", how) << "Left" << QStringList{"Слева"} << plain;
            QTest::addRow("data text, centred both ways%s", how) << "Centre" << QStringList{"777"} << plain;
            QTest::addRow("right%s", how) << "Right" << QStringList{"Справа"} << plain;
            QTest::addRow("auto-sized bold stays on one line%s", how) << "Bold" << QStringList{"ПЛАТЕЖНОЕ", "ПОРУЧЕНИЕ"} << plain;
            QTest::addRow("explicit line break%s", how) << "Lines" << QStringList{"Первая", "Вторая"} << plain;
        }
    }

    // A4 must come out as 210 x 297 mm within half a millimetre. Each word must appear once on the
    // page and lie inside its element's box; then the united text is compared with whichever edge
    // or centre the alignment names, within kTol.
    void textsStandInTheirBoxes()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        QFETCH(QString, element);
        QFETCH(QStringList, words);
        QFETCH(bool, plain);
        QCOMPARE(pdf(plain).size(), 1);
        const PdfPage &page = pdf(plain).first();
        QVERIFY(qAbs(page.size.width() - 210) < 0.5 && qAbs(page.size.height() - 297) < 0.5);

        const ReportElement &e = *form(plain).report.element(element);
        QRectF box = form(plain).sheetRect(element);
        // Bold at (25, 25) with width 20 becomes 25..125, so the check allows it to widen but not
        // to move.
        if (e.autoSize)
            box.setRight(box.left() + 100);  // widens to its text
        QList<Word> found;
        for (const QString &w : words) {
            const auto hits = page.find(w);
            QVERIFY2(hits.size() == 1, qPrintable(w));
            QVERIFY2(inside(hits.first().rect, box),
                     qPrintable(w + describe(hits.first().rect) + " not in " + describe(box)));
            found += hits;
        }
        const QRectF text = unite(found);
        if (e.alignment & Qt::AlignHCenter)
            QVERIFY(qAbs(text.center().x() - box.center().x()) < kTol);
        else if (e.alignment & Qt::AlignRight)
            QVERIFY(qAbs(text.right() - box.right()) < kTol);
        else
            QVERIFY(qAbs(text.left() - box.left()) < kTol);
        if (e.alignment & Qt::AlignVCenter)
            QVERIFY(qAbs(text.center().y() - box.center().y()) < kTol);
        // A single line is under 5 mm tall; with several words and no autoSize, the last word must
        // start below the first, which shows the break.
        if (e.autoSize || words.size() == 1)
            QVERIFY(text.height() < 5);  // one line
        else
            QVERIFY(found.last().rect.top() >= found.first().rect.bottom() - kTol);
    }

    // Runs on the non-plain PDF only. The height ratio to "Слева", printed at the default 10
    // points, should be about 6 / 10 = 0.6; hookCalls of 1 shows the hook ran once for the single
    // page.
    void printHookReplacesTextAndFontSize()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        const PdfPage &page = m_formPdf.first();
        QVERIFY(page.find(QStringLiteral("исходный")).isEmpty());
        const auto hits = page.find(QStringLiteral("Заменено"));
        QCOMPARE(hits.size(), 1);
        QVERIFY(inside(hits.first().rect, m_form->sheetRect(QStringLiteral("Hooked"))));
        const double tenPoints = page.find(QStringLiteral("Слева")).first().rect.height();
        QVERIFY2(qAbs(hits.first().rect.height() / tenPoints - 0.6) < 0.05,
                 qPrintable(QString::number(hits.first().rect.height() / tenPoints)));
        // The change holds for one print: the element keeps its own size.
        QCOMPARE(m_form->report.element(QStringLiteral("Hooked"))->font.pointSize, 10.0);
        QCOMPARE(m_form->hookCalls, 1);
    }

    void disabledElementsPrintNothing()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        const PdfPage &page = m_formPdf.first();
        QVERIFY(page.find(QStringLiteral("Невидимка")).isEmpty());
        QVERIFY(page.find(QStringLiteral("Отключено")).isEmpty());
    }

    // lines is the count of distinct line tops expected; complete says whether the whole text must
    // print, or only a leading part.
    void wrappedTextStaysInItsBox_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("plain");
        for (bool plain : {false, true}) {
            const char *how = plain ? ", plain" : "";
            // Two lines of 10 points fit in 9 mm; the rest is left out.
            QTest::addRow("long text%s", how) << "Wrapped" << kLongText << 2 << false << plain;
            // A code split by its rule breaks at each blank, not where the width ends.
            QTest::addRow("split code%s", how) << "Code" << "12345678901 23456 789012345" << 3 << true << plain;
            // Too wide for its box at 10 points: smaller, on one line, whole.
            QTest::addRow("date in words%s", how) << "Date" << "30 сентября 2024 г." << 1 << true << plain;
            // No blank at all: the code breaks where the box ends.
            QTest::addRow("unbroken code%s", how) << "Unbroken" << "1234567890123456789012345" << 2 << true << plain;
        }
    }

    // Gathers every word that touches the box widened by kTol, so a word spilling past an edge is
    // found and then fails the inside() check. Tops within 0.5 mm count as one line. Blanks are
    // removed before the texts are compared, so "12345678901 23456 789012345" must print as
    // "1234567890123456789012345".
    void wrappedTextStaysInItsBox()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        QFETCH(QString, element);
        QFETCH(QString, text);
        QFETCH(int, lines);
        QFETCH(bool, complete);
        QFETCH(bool, plain);
        const PdfPage &page = pdf(plain).first();
        const QRectF box = form(plain).sheetRect(element);
        QList<Word> found;
        for (const Word &w : page.words)
            if (box.adjusted(-kTol, -kTol, kTol, kTol).intersects(w.rect))
                found.append(w);
        QStringList printed;
        QList<double> tops;
        for (const Word &w : found) {
            QVERIFY2(inside(w.rect, box), qPrintable(w.text + describe(w.rect) + " not in " + describe(box)));
            printed.append(w.text);
            if (std::none_of(tops.begin(), tops.end(), [&](double t) { return qAbs(t - w.rect.top()) < 0.5; }))
                tops.append(w.rect.top());
        }
        QCOMPARE(tops.size(), lines);
        const QString all = QString(text).remove(QLatin1Char(' '));
        const QString got = printed.join(QString());
        // When the text is cut, the printed part must be a leading part of the text and strictly
        // shorter.
        QCOMPARE(got, complete ? all : all.left(got.size()));
        if (!complete)
            QVERIFY(got.size() < all.size());
    }

    // Plain text meets a character its font lacks: that text is measured as
    // usual and the file comes from Qt's writer, the text whole.
    void plainTextFallsBackForForeignCharacters()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        // Both reports get the same page and one 150 x 20 mm label; only the text differs.
        auto build = [](Report &r, const QString &text) {
            r.setPlainText(true);
            r.setPage(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
            r.addBand(BandKind::PageHeader, 50).addLabel(QStringLiteral("t"), {0, 0, 150, 20}, text);
        };
        const QString foreign = QStringLiteral("Итог \u2603 снеговик");
        Report withForeign, plain;
        build(withForeign, foreign);
        build(plain, QStringLiteral("Итог снеговик"));
        const QString a = m_dir.filePath(QStringLiteral("foreign.pdf")), b = m_dir.filePath(QStringLiteral("plainonly.pdf"));
        QVERIFY(withForeign.exportPdf(a));
        QVERIFY(plain.exportPdf(b));
        QStringList words;
        // value(0) gives an empty page when the PDF has none, so the comparison fails instead of
        // crashing.
        for (const Word &w : pdfPages(a).value(0).words)
            words << w.text;
        QCOMPARE(words, QStringList({"Итог", "\u2603", "снеговик"}));
        QCOMPARE(pdfPages(b).value(0).words.size(), 2);
        // Runs a poppler tool on one file and returns its standard output, waiting up to 30
        // seconds.
        auto tool = [](const QString &name, const QString &path) {
            QProcess p;
            p.start(name, {path});
            p.waitForFinished(30000);
            return QString::fromUtf8(p.readAllStandardOutput());
        };
        // The Producer field tells the writers apart: Qt's writer for the text with the missing
        // glyph, and the report's own writer for the plain one.
        QVERIFY(tool(QStringLiteral("pdfinfo"), a).contains(QRegularExpression(QStringLiteral("Producer: +Qt"))));
        QVERIFY(tool(QStringLiteral("pdfinfo"), b).contains(QRegularExpression(QStringLiteral("Producer: +Квитон"))));
        // The font embedded as a subset, with its map back to the text.
        const QStringList font = tool(QStringLiteral("pdffonts"), b).split(QLatin1Char('\n')).value(2).simplified().split(QLatin1Char(' '));
        QCOMPARE(font.mid(1, 7), QStringList({"CID", "TrueType", "Identity-H", "yes", "yes", "yes", font.value(7)}));
        // A path in a folder that does not exist must make the export return false.
        QVERIFY(!plain.exportPdf(m_dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    }

    // A beforePrint hook returning false cancels the run: no page, no data read, and no file.
    void beforePrintHookAndExportFailures()
    {
        Report report;
        int reads = 0;
        auto &e = report.addBand(BandKind::PageHeader, 20)
                      .addData(QStringLiteral("Value"), {0, 0, 50, 5}, [&] { ++reads; return QStringLiteral("x"); });
        const QString path = m_dir.filePath(QStringLiteral("cancelled.pdf"));

        report.setBeforePrint([](Report &) { return false; });
        QVERIFY(!report.exportPdf(path));
        QCOMPARE(report.pageCount(), 0);
        QCOMPARE(reads, 0);
        QVERIFY(!QFile::exists(path));

        // The hook runs before any element and its changes apply to the run.
        report.setBeforePrint([](Report &r) {
            r.element(QStringLiteral("Value"))->enabled = false;
            return true;
        });
        // The hook disabled Value before anything printed, so its data lambda is never called; the
        // flag stays false on the element after the run.
        QVERIFY(report.prepare());
        QCOMPARE(report.pageCount(), 1);
        QCOMPARE(reads, 0);
        QVERIFY(!e.enabled);

        QVERIFY(!report.exportPdf(m_dir.filePath(QStringLiteral("no/such/folder/x.pdf"))));
    }

    // The empty case checks that a report with no record still prints one page with its headers,
    // footer and summary.
    void detailBreaksPagesAndRepeatsHeaders_data()
    {
        QTest::addColumn<int>("records");
        QTest::newRow("60 records") << 60;
        QTest::newRow("no record") << 0;
    }

    void detailBreaksPagesAndRepeatsHeaders()
    {
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        QFETCH(int, records);
        // A register: Letter landscape, margins top 20, bottom 10, sides 7.
        const double top = 20, bottom = 215.9 - 10, footer = 6, detail = 7.9;
        const int stretched = 5;
        Report report;
        report.setPage(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(7, top, 7, 10));
        int current = 0;
        // The record source is three callables: rewind, advance, and end-of-data, which turns true
        // once current reaches records.
        report.setRecordSource({[&] { current = 0; }, [&] { ++current; }, [&] { return current >= records; }});

        report.addBand(BandKind::Title, 28.8).addLabel(QStringLiteral("t"), {50, 0.3, 137.6, 8.7}, QStringLiteral("Реестр"));
        ReportBand &header = report.addBand(BandKind::ColumnHeader, 10.8);
        header.background = QColor(0xC0, 0xC0, 0xC0);
        header.frame.sides = ReportFrame::All;
        header.addLabel(QStringLiteral("h"), {0.3, 0.3, 17.7, 10.1}, QStringLiteral("Номер")).frame.sides = ReportFrame::Right;
        ReportBand &row = report.addBand(BandKind::Detail, detail);
        row.frame.sides = ReportFrame::Left | ReportFrame::Right | ReportFrame::Bottom;
        row.addData(QStringLiteral("n"), {0.3, 0, 17.5, 7.1},
                    [&] { return QStringLiteral("Rec%1").arg(current, 3, 10, QLatin1Char('0')); });
        auto &grows = row.addData(QStringLiteral("g"), {69.3, 0, 50.3, 7.1},
                                  [&] { return current == stretched ? kLongText : QString(); });
        grows.font.pointSize = 8;
        grows.stretch = true;
        report.addBand(BandKind::Summary, 10.8).addLabel(QStringLiteral("s"), {23.5, 2.4, 14.8, 5}, QStringLiteral("Итого:"));
        report.addBand(BandKind::PageFooter, footer)
            .addData(QStringLiteral("f"), {0, 0, 40, 5}, [&] { return QStringLiteral("Стр.%1").arg(report.currentPage()); });

        const QString path = m_dir.filePath(QStringLiteral("register.pdf"));
        QVERIFY(report.exportPdf(path));
        const QList<PdfPage> pages = pdfPages(path);
        QCOMPARE(pages.size(), report.pageCount());
        // Sixty 7.9 mm rows cannot fit on one page, while no record fits on one.
        QCOMPARE(pages.size() > 1, records > 0);

        int expected = 0;
        double headerTop = -1;
        for (int p = 0; p < pages.size(); ++p) {
            const PdfPage &page = pages[p];
            QVERIFY(qAbs(page.size.width() - 279.4) < 0.5 && qAbs(page.size.height() - 215.9) < 0.5);
            QCOMPARE(page.find(QStringLiteral("Реестр")).size(), p == 0 ? 1 : 0);
            const auto head = page.find(QStringLiteral("Номер"));
            QCOMPARE(head.size(), 1);
            if (p == 0)
                headerTop = head.first().rect.top();
            else  // no title above it any more
                QVERIFY(head.first().rect.top() < headerTop - 28);
            // Rows start below the title and column header on page one (20 + 28.8 + 10.8 = 59.6
            // mm) and below the header alone after that (30.8 mm).
            const double bodyTop = (p == 0 ? top + 28.8 : top) + 10.8;
            const auto foot = page.find(QStringLiteral("Стр.%1").arg(p + 1));
            QCOMPARE(foot.size(), 1);
            // The footer text must sit in the footer band's first 40 x 5 mm at the page's left
            // margin.
            QVERIFY(inside(foot.first().rect, QRectF(7, bottom - footer, 40, 5)));

            QList<Word> rows;
            for (const Word &w : page.words)
                if (w.text.startsWith(QLatin1String("Rec")))
                    rows.append(w);
            // Row numbers must run on across pages with none left out or repeated, and each row
            // must stay between the header and the footer.
            for (const Word &w : rows) {
                QCOMPARE(w.text, QStringLiteral("Rec%1").arg(expected++, 3, 10, QLatin1Char('0')));
                QVERIFY(w.rect.top() >= bodyTop - kTol);
                QVERIFY(w.rect.bottom() <= bottom - footer + kTol);
            }
            if (!rows.isEmpty())
                QVERIFY(qAbs(rows.first().rect.top() - bodyTop) < 1);
            if (p + 1 < pages.size()) {
                // The page broke only because one more row would not fit.
                QVERIFY(!rows.isEmpty());
                // A page may end early only if one more row of 7.9 mm would have crossed the
                // footer; the factor 2 reaches the bottom of that next row.
                QVERIFY(rows.last().rect.top() + 2 * detail > bottom - footer - kTol);
            } else {
                const auto total = page.find(QStringLiteral("Итого:"));
                QCOMPARE(total.size(), 1);
                if (!rows.isEmpty())
                    QVERIFY(total.first().rect.top() > rows.last().rect.top() + detail - kTol);
            }
        }
        QCOMPARE(expected, records);

        // Row 5 holds kLongText at 8 points with stretch on. Its text must be over 9 mm tall, must
        // lie in the column 76.3 mm from the page edge between its own row top and the next row's,
        // and the next row must move down by at least the text height plus the 0.8 mm between the
        // element and the band bottom.
        if (records > stretched) {
            // The wrapped row grew, and pushed the next one down by as much.
            const PdfPage &first = pages.first();
            const double a = first.find(QStringLiteral("Rec%1").arg(stretched, 3, 10, QLatin1Char('0'))).first().rect.top();
            const double b = first.find(QStringLiteral("Rec%1").arg(stretched + 1, 3, 10, QLatin1Char('0'))).first().rect.top();
            QList<Word> wrapped;
            for (const QString &w : kLongText.split(QLatin1Char(' ')))
                wrapped += first.find(w);
            QCOMPARE(wrapped.size(), kLongText.count(QLatin1Char(' ')) + 1);
            const QRectF text = unite(wrapped);
            QVERIFY(text.height() > 3 * 3);
            QVERIFY(inside(text, QRectF(7 + 69.3, a - 1, 50.3, b - a)));
            QVERIFY(b - a > text.height() + (detail - 7.1) - kTol);
        }
    }

    // A printer's page range is honoured: only the pages named are drawn,
    // and a range that names none of them draws nothing.
    void renderDrawsThePagesOfARange()
    {
        // A 250 mm detail band on A4 with 10 mm margins leaves room for one record a page, so
        // three records give three pages.
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        Report report;
        report.setPage(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
        int current = 0;
        report.setRecordSource({[&] { current = 0; }, [&] { ++current; }, [&] { return current >= 3; }});
        report.addBand(BandKind::Detail, 250).addData(QStringLiteral("n"), {0, 0, 40, 5},
                                                      [&] { return QStringLiteral("Page%1").arg(current + 1); });
        const QString path = m_dir.filePath(QStringLiteral("range.pdf"));
        {
            QPdfWriter writer(path);
            // The range selects pages 2 and 3 of the three that are laid out; record 0 prints
            // Page1, so those pages carry Page2 and Page3.
            QVERIFY(report.render(&writer, QPageRanges::fromString(QStringLiteral("2-3"))));
        }
        QCOMPARE(report.pageCount(), 3);
        const QList<PdfPage> pages = pdfPages(path);
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages[0].find(QStringLiteral("Page2")).size(), 1);
        QCOMPARE(pages[1].find(QStringLiteral("Page3")).size(), 1);
        QPdfWriter none(m_dir.filePath(QStringLiteral("none.pdf")));
        // Pages 5-6 do not exist, so render returns false.
        QVERIFY(!report.render(&none, QPageRanges::fromString(QStringLiteral("5-6"))));
    }

    // A row taller than a whole page is cut between its lines and goes on
    // below the column header of the next pages; the rows around it stay whole.
    void rowTallerThanAPageIsSplit()
    {
        // Record 1 holds 120 lines at 8 points, far taller than a page. Each page must repeat the
        // header, keep every word above the bottom margin, and put the L lines below the header,
        // less than 4 mm apart within a page.
        if (!havePdfToText())
            QSKIP("pdftotext is not installed");
        const double top = 20, bottom = 215.9 - 10, headerHeight = 10.8;
        const int lines = 120;
        QStringList tall;
        for (int i = 1; i <= lines; ++i)
            tall << QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
        Report report;
        report.setPage(QPageSize(QPageSize::Letter), QPageLayout::Landscape, QMarginsF(7, top, 7, 10));
        int current = 0;
        report.setRecordSource({[&] { current = 0; }, [&] { ++current; }, [&] { return current >= 3; }});
        ReportBand &header = report.addBand(BandKind::ColumnHeader, headerHeight);
        header.frame.sides = ReportFrame::All;
        header.addLabel(QStringLiteral("h"), {0.3, 0.3, 40, 10.1}, QStringLiteral("Шапка"));
        ReportBand &row = report.addBand(BandKind::Detail, 7.9);
        row.frame.sides = ReportFrame::Left | ReportFrame::Right | ReportFrame::Bottom;
        row.addData(QStringLiteral("n"), {0.3, 0, 17.5, 7.1}, [&] { return QStringLiteral("Rec%1").arg(current); });
        auto &text = row.addData(QStringLiteral("t"), {69.3, 0, 50.3, 7.1},
                                 [&] { return current == 1 ? tall.join(QStringLiteral("\r\n")) : QString(); });
        text.font.pointSize = 8;
        text.stretch = true;

        const QString path = m_dir.filePath(QStringLiteral("tall.pdf"));
        QVERIFY(report.exportPdf(path));
        const QList<PdfPage> pages = pdfPages(path);
        QVERIFY(pages.size() >= 3);
        QStringList seen;
        double previousTop = 0;
        for (int p = 0; p < pages.size(); ++p) {
            const PdfPage &page = pages[p];
            const auto head = page.find(QStringLiteral("Шапка"));
            QCOMPARE(head.size(), 1);
            QVERIFY(head.first().rect.top() < top + headerHeight);
            for (const Word &w : page.words) {
                QVERIFY2(w.rect.bottom() <= bottom + kTol, qPrintable(w.text));
                if (!w.text.startsWith(QLatin1Char('L')))
                    continue;
                QVERIFY(w.rect.top() >= top + headerHeight - kTol);
                // Lines follow each other; a new page starts a new run.
                if (!seen.isEmpty() && w.rect.top() > previousTop)
                    QVERIFY(w.rect.top() - previousTop < 4);
                previousTop = w.rect.top();
                seen << w.text;
            }
        }
        // Every line printed exactly once, in order, across the pages.
        QCOMPARE(seen, tall);
        // The tall row starts on the page of the row before it, right below
        // it; the row after it follows its last line.
        const auto first = pages.first().find(QStringLiteral("L001"));
        QCOMPARE(first.size(), 1);
        // The tall row's first line sits one 7.9 mm row below Rec0's top on the first page.
        QVERIFY(qAbs(first.first().rect.top() - pages.first().find(QStringLiteral("Rec0")).first().rect.top() - 7.9) < 1);
        const auto after = pages.last().find(QStringLiteral("Rec2"));
        QCOMPARE(after.size(), 1);
        QVERIFY(after.first().rect.top() > pages.last().find(tall.last()).first().rect.bottom());
    }

    // 254 dpi is 10 pixels a millimetre, so the 100 x 50 mm page gives 1000 x 500 pixels, and the
    // 10 mm margins put band (x, y) at sheet pixels ((x + 10) * 10, (y + 10) * 10). Pixels with
    // gray at or below 100 count as frame lines.
    void imageShowsFramesAndFills()
    {
        // 100 x 50 mm at 254 dpi: ten pixels a millimetre.
        Report report;
        report.setPage(QPageSize(QSizeF(100, 50), QPageSize::Millimeter), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10));
        ReportBand &band = report.addBand(BandKind::PageHeader, 30);
        band.background = QColor(0xC0, 0xC0, 0xC0);
        band.addBox(QStringLiteral("sides"), {10, 5, 20, 20}, ReportFrame::Left | ReportFrame::Right);
        band.addBox(QStringLiteral("rows"), {40, 5, 20, 20}, ReportFrame::Top | ReportFrame::Bottom);
        band.addBox(QStringLiteral("opaque"), {65, 5, 10, 10}, {}).transparent = false;
        band.addBox(QStringLiteral("off"), {65, 18, 10, 10}, ReportFrame::All).enabled = false;
        QVERIFY(report.prepare());
        const QImage image = report.pageImage(0, 254);
        QCOMPARE(image.size(), QSize(1000, 500));

        auto gray = [&](int x, int y) { return qGray(image.pixel(x, y)); };
        auto darkColumn = [&](int x, int y0, int y1) {
            for (int y = y0; y <= y1; ++y)
                if (gray(x, y) > 100)
                    return false;
            return true;
        };
        auto darkRow = [&](int y, int x0, int x1) {
            for (int x = x0; x <= x1; ++x)
                if (gray(x, y) > 100)
                    return false;
            return true;
        };
        // Box "sides" spans x 200..400, y 150..350 on the sheet.
        QVERIFY(darkColumn(200, 155, 345));
        QVERIFY(darkColumn(400, 155, 345));
        // The "sides" box has no top edge, and its middle column is not a line either.
        QVERIFY(!darkRow(150, 210, 390));
        QVERIFY(!darkColumn(300, 155, 345));
        // Box "rows" spans x 500..700.
        QVERIFY(darkRow(150, 505, 695));
        QVERIFY(darkRow(350, 505, 695));
        // The "rows" box has no left edge.
        QVERIFY(!darkColumn(500, 155, 345));

        // Inside the "sides" box, which is transparent, so the band's fill shows through.
        QCOMPARE(gray(300, 250), 0xC0);  // band fill
        // The opaque box covers 750..850 x 150..250 and paints white over the fill.
        QCOMPARE(gray(800, 200), 0xFF);  // opaque element over it
        // The disabled box would span 750..850 x 280..380; x 850 is where its right edge would be
        // drawn.
        QCOMPARE(gray(800, 310), 0xC0);  // disabled: no frame
        QCOMPARE(gray(850, 330), 0xC0);
        // The 30 mm band ends at pixel row 400, so below it the page is unfilled white.
        QCOMPARE(gray(500, 450), 0xFF);  // below the band
    }
};

QTEST_MAIN(TestReport)
#include "tst_report.moc"
