/*
 * Tests TAPExcelTable, which reads tab-separated text from the clipboard, a text file or a device.
 * It matches the header line against DefaultFields, keeps the lines in Lines, and offers typed
 * values of the current row through Fields. ValidityCheck walks every row, checks lengths and
 * conversions, and reports failures by message or by an abort after its own box. Reader wraps one
 * table with a fake clipboard: define sets the definitions, open re-reads the text, and both turn
 * KvError into its message. setDateFormat writes into the program-wide FormatSettings, so init
 * resets them before each test.
 */
#include "APExcelTable.h"
#include "FormatSettings.h"
#include "KvError.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The clipboard as a test wants it.
class FakeClipboard : public ExcelClipboard {
public:
    // has answers hasText and value is the clipboard text, so a test can change either between
    // openings.
    bool has = true;
    QString value;
    bool hasText() const override { return has; }
    QString text() const override { return value; }
};

struct Reader {
    TAPExcelTable table;
    // The raw pointer is kept so tests can change the clipboard after the table takes it over in
    // the constructor; it lives as long as table.
    FakeClipboard *clip = new FakeClipboard;
    Reader() { table.setClipboard(std::unique_ptr<ExcelClipboard>(clip)); }
    // Definitions "name:type:size", a trailing "!" for required.
    void define(const QStringList &defs)
    {
        table.DefaultFields().Clear();
        for (const QString &d : defs) {
            // "ИНН:s:20!" splits into name, type "s" and "20!"; the "!" is dropped before toInt,
            // giving size 20, and marks the field required; type defaults to "s" and size to 100.
            const QStringList p = d.split(QLatin1Char(':'));
            TExcelField *f = table.DefaultFields().Add();
            f->Name = p[0];
            const QString type = p.value(1, QStringLiteral("s"));
            // Any letter other than i, f, d or b gives a string field.
            f->DataType = type == QLatin1String("i") ? dtInteger
                          : type == QLatin1String("f") ? dtFloat
                          : type == QLatin1String("d") ? dtDate
                          : type == QLatin1String("b") ? dtBoolean
                                                        : dtString;
            f->Size = p.value(2, QStringLiteral("100")).remove(QLatin1Char('!')).toInt();
            f->Required = d.endsWith(QLatin1Char('!'));
        }
    }
    // Opens the text; the error text, or empty when it opened.
    QString open(const QString &text)
    {
        clip->value = text;
        try {
            // Deactivating first makes every call re-read the clipboard, even when the table is
            // already open.
            table.setActive(false);
            table.setActive(true);
        } catch (const KvError &e) {
            // A failed opening leaves the table inactive, which the tests check after this
            // returns.
            return e.message();
        }
        return QString();
    }
    QString validate()
    {
        try {
            table.ValidityCheck();
        } catch (const KvError &e) {
            return e.message();
        }
        return QString();
    }
    // Reads every field of the current row, in the header's column order.
    QStringList row()
    {
        QStringList out;
        for (int j = 0; j < table.Fields().Count(); ++j)
            out << table.Fields().Items(j)->AsString();
        return out;
    }
};

// Only KvError is turned into text; a KvAbort from ValidityCheck passes through.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KvError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TstExcelTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { FormatSettings::reset(); }

    void defaults()
    {
        TAPExcelTable t;
        QVERIFY(!t.Active());
        // Constructing the table with dfMMDDYYYY does not go through the setter, so the program's
        // own date format stays as it is.
        QCOMPARE(t.DateFormat(), dfMMDDYYYY);
        QCOMPARE(t.DateSeparator(), QLatin1Char('.'));
        QCOMPARE(t.TrueString(), QStringLiteral("True"));
        QCOMPARE(t.FalseString(), QStringLiteral("False"));
        QCOMPARE(t.LoadType(), ltClipBoard);
        QCOMPARE(t.RecordCount(), 0);
        QVERIFY(t.Bof() && t.Eof());
        // On a closed table, cursor moves and validation throw the Closed message instead of
        // reading.
        QCOMPARE(errorOf([&] { (void)t.RecNo(); }), ExcelTableStrings::Closed);
        QCOMPARE(errorOf([&] { t.Next(); }), ExcelTableStrings::Closed);
        QCOMPARE(errorOf([&] { t.ValidityCheck(); }), ExcelTableStrings::Closed);
        // Nobody assigned DateFormat: the program's format stays.
        QCOMPARE(FormatSettings::shortDateFormat(), QStringLiteral("DD.MM.YYYY"));
    }

    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("LF") << "A\nx\ny" << QStringList{"A", "x", "y"};
        QTest::newRow("CR") << "A\rx\ry" << QStringList{"A", "x", "y"};
        // A CR LF pair is one break, and a single break at the end adds no line.
        QTest::newRow("CR LF, break at the end") << "A\r\nx\r\n" << QStringList{"A", "x"};
        // "\n\r\n" is an LF followed by a CR LF, which leaves an empty line between "A" and "x".
        QTest::newRow("mixed, empty line inside") << "A\n\r\nx\r" << QStringList{"A", "", "x"};
        QTest::newRow("two breaks at the end") << "A\nx\n\n" << QStringList{"A", "x", ""};
        QTest::newRow("spaces and quotes kept") << " A \n\"x\" " << QStringList{" A ", "\"x\" "};
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        Reader r;
        // The second definition lets the " A " header match, so each row's lines are compared with
        // their spaces and quotes as they are.
        r.define({QStringLiteral("A"), QStringLiteral(" A ")});
        r.open(text);
        QCOMPARE(r.table.Lines(), lines);
    }

    void noText_data()
    {
        QTest::addColumn<bool>("hasText");
        QTest::addColumn<QString>("text");
        QTest::newRow("no text format") << false << QString();
        QTest::newRow("empty text") << true << QString();
    }
    void noText()
    {
        QFETCH(bool, hasText);
        QFETCH(QString, text);
        Reader r;
        r.define({QStringLiteral("A")});
        // A successful opening comes first, so the checks below show that a failed reopening drops
        // the earlier records and cursor.
        QCOMPARE(r.open("A\nx"), QString());
        r.clip->has = hasText;
        QCOMPARE(r.open(text), ExcelTableStrings::NoClipboardData);
        QVERIFY(!r.table.Active());
        QCOMPARE(r.table.RecordCount(), 0);
        QVERIFY(r.table.Eof() && r.table.Bof());
    }

    void pictureOnlyClipboard()
    {
        // The application's own clipboard holding a picture and no text.
        auto *data = new QMimeData;
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        data->setImageData(picture);
        QGuiApplication::clipboard()->setMimeData(data);
        TAPExcelTable t;
        t.DefaultFields().Add()->Name = QStringLiteral("A");
        // Without setClipboard the table reads the application clipboard; a picture with no text
        // counts as no data.
        QCOMPARE(errorOf([&] { t.setActive(true); }), ExcelTableStrings::NoClipboardData);
        QVERIFY(!t.Active());
        // Text on it is taken as it is, in Unicode.
        QGuiApplication::clipboard()->setText(QStringLiteral("A\nЁлка №1"));
        t.setActive(true);
        QCOMPARE(t.Fields().Items(0)->AsString(), QStringLiteral("Ёлка №1"));
    }

    void structure_data()
    {
        QTest::addColumn<QStringList>("defs");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("fields");
        const QStringList layout{"ИНН:s:20!", "Краткое:s:150", "Полное:s:250"};
        // Fields follow the header's column order, not the definitions, and only columns that
        // appear become fields.
        QTest::newRow("any order") << layout << "Полное\tИНН" << QString() << QStringList{"Полное", "ИНН"};
        // The required check accepts "инн" for "ИНН", but mapping to a definition needs the exact
        // name, so the header is rejected as unknown.
        QTest::newRow("letter case: required passes, mapping fails")
            << layout << "инн\tКраткое" << ExcelTableStrings::UnknownField.arg("инн") << QStringList{};
        QTest::newRow("required missing") << layout << "Краткое" << ExcelTableStrings::RequiredMissing.arg("ИНН")
                                          << QStringList{};
        // A trailing tab makes a last header cell with an empty name, which matches no definition.
        QTest::newRow("trailing tab: an empty header cell")
            << layout << "ИНН\tКраткое\t" << ExcelTableStrings::UnknownField.arg(QString()) << QStringList{};
        QTest::newRow("header with a space") << layout << "ИНН\tКраткое " << ExcelTableStrings::UnknownField.arg("Краткое ")
                                             << QStringList{};
        QTest::newRow("same name twice: both map to the first definition")
            << QStringList{"Наименование:s:5", "Наименование:s:250"} << "Наименование\tНаименование" << QString()
            << QStringList{"Наименование", "Наименование"};
    }
    void structure()
    {
        QFETCH(QStringList, defs);
        QFETCH(QString, header);
        QFETCH(QString, error);
        QFETCH(QStringList, fields);
        Reader r;
        r.define(defs);
        int checks = 0;
        // Counts structure checks; one happens for every opening whose text has rows, whether or
        // not it then fails.
        r.table.OnStructureCheck = [&](TAPExcelTable *) { ++checks; };
        QCOMPARE(r.open(header + "\n1\t2"), error);
        QCOMPARE(checks, 1);
        QCOMPARE(r.table.Active(), error.isEmpty());
        if (!error.isEmpty())
            return;
        QStringList names;
        for (int j = 0; j < r.table.Fields().Count(); ++j) {
            names << r.table.Fields().Items(j)->Name;
            // Index() equals the field's position in Fields.
            QCOMPARE(r.table.Fields().Items(j)->Index(), j);
        }
        QCOMPARE(names, fields);
        QCOMPARE(r.row(), (QStringList{"1", "2"}));
    }

    void duplicateHeaderTakesFirstDefinition()
    {
        Reader r;
        r.define({"Наименование:s:5", "Наименование:s:250"});
        QCOMPARE(r.open("Наименование\tНаименование\nкороткое\tx"), QString());
        // The second column also took the 5-character definition, so "короткое", at 8 characters,
        // is too long.
        QCOMPARE(r.table.Fields().Items(1)->Size, 5);
        // The message is RowError for the row, one CR, then the failing cell's own line.
        QCOMPARE(r.validate(), ExcelTableStrings::RowError.arg(1) + '\r' + ExcelTableStrings::TooLong.arg("короткое"));
    }

    void headerOnly()
    {
        Reader r;
        r.define({"A", "B"});
        // An earlier opening leaves its columns behind.
        QCOMPARE(r.open("A\tB\n1\t2"), QString());
        int checks = 0;
        r.table.OnStructureCheck = [&](TAPExcelTable *) { ++checks; };
        // A header with no rows skips the structure check but still opens, with no records.
        QCOMPARE(r.open("A\n"), QString());
        QCOMPARE(checks, 0);
        QVERIFY(r.table.Active());
        QCOMPARE(r.table.RecordCount(), 0);
        // Fields keep the two columns from the earlier opening, yet reading any of them throws
        // HeaderOnly.
        QCOMPARE(r.table.Fields().Count(), 2);
        QCOMPARE(errorOf([&] { r.table.Fields().Items(0)->AsString(); }), ExcelTableStrings::HeaderOnly);
        QCOMPARE(r.validate(), ExcelTableStrings::HeaderOnly);
        // Even an index past the columns reports HeaderOnly rather than a range error.
        QCOMPARE(errorOf([&] { r.table.Fields().Items(5); }), ExcelTableStrings::HeaderOnly);
        // On a first opening there are no columns: validation finds nothing to read.
        Reader fresh;
        fresh.define({"A"});
        QCOMPARE(fresh.open("A"), QString());
        // A first opening with only a header has no columns, so validation has nothing to check
        // and passes.
        QCOMPARE(fresh.validate(), QString());
        QCOMPARE(errorOf([&] { fresh.table.Fields().Items(0); }), ExcelTableStrings::HeaderOnly);
    }

    void shortLongAndEmptyRows()
    {
        Reader r;
        r.define({"A", "B", "C"});
        // Rows: "1" is short, then an empty line, then a row with two extra cells, then three
        // empty cells; the empty line still counts, which makes 4 records.
        QCOMPARE(r.open("A\tB\tC\n1\n\n1\t2\t3\t4\t5\n\t\t"), QString());
        QCOMPARE(r.table.RecordCount(), 4);
        QCOMPARE(r.table.Lines().at(1), QStringLiteral("1\t\t")); // completed
        QCOMPARE(r.table.Lines().at(3), QStringLiteral("1\t2\t3\t4\t5")); // left as it is
        QList<QStringList> rows;
        r.table.First();
        while (!r.table.Eof()) {
            rows << r.row();
            r.table.Next();
        }
        // Missing cells read as empty and cells past the last column are ignored.
        QCOMPARE(rows, (QList<QStringList>{{"1", "", ""}, {"", "", ""}, {"1", "2", "3"}, {"", "", ""}}));
    }

    void cursor()
    {
        Reader r;
        r.define({"A"});
        QCOMPARE(r.open("A\n1\n2\n3"), QString());
        // RecNo counts from 1, and the first row is Bof.
        QCOMPARE(r.table.RecNo(), 1);
        QVERIFY(r.table.Bof() && !r.table.Eof());
        r.table.Next();
        r.table.Next();
        QCOMPARE(r.table.RecNo(), 3);
        QVERIFY(!r.table.Eof() && !r.table.Bof());
        r.table.Next(); // past the last row: Eof, the row stays
        QVERIFY(r.table.Eof());
        QCOMPARE(r.table.RecNo(), 3);
        r.table.First();
        QCOMPARE(r.table.RecNo(), 1);
        QVERIFY(r.table.Bof() && !r.table.Eof());
        // Closing drops the records but keeps Lines, header included: 1 + 3 = 4.
        r.table.setActive(false);
        QCOMPARE(r.table.RecordCount(), 0);
        QCOMPARE(r.table.Lines().size(), 4); // kept
        QCOMPARE(errorOf([&] { r.table.Fields().Items(0)->AsString(); }), ExcelTableStrings::Closed);
    }

    void lengthLimit()
    {
        Reader r;
        r.define({"A:s:20", "B:s:5"});
        // Twenty copies of one Cyrillic letter fit a size of 20, so the limit counts characters,
        // not UTF-8 bytes.
        const QString twenty(20, QChar(0x0416)), more(21, QChar(0x0416));
        QCOMPARE(r.open("A\tB\n" + twenty + "\tx\n" + twenty + "\ty"), QString());
        QCOMPARE(r.validate(), QString());
        // ValidityCheck leaves the cursor on the first row, not at the end.
        QCOMPARE(r.table.RecNo(), 1); // back on the first row
        QVERIFY(!r.table.Eof());
        // Row 2 breaks both limits, with 21 letters in A and "123456" in B, which is 5 wide.
        QCOMPARE(r.open("A\tB\n" + twenty + "\tx\n" + more + "\t123456"), QString());
        // The first failing cell of the second row, not the one after it.
        QCOMPARE(r.validate(), "Ошибка в строке 2\rДлина строки " + more + " превышает допустимую длину");
    }

    void conversions_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QVariant>("value"); // invalid: the conversion fails with this line
        QTest::addColumn<QString>("line");
        QTest::newRow("integer") << "i" << "-42" << QVariant(-42) << QString();
        QTest::newRow("integer, spaces around") << "i" << " 7 " << QVariant(7) << QString();
        // 2147483648 is one past the largest int, so it fails as an integer; " 7 " passes with its
        // spaces.
        QTest::newRow("integer too big") << "i" << "2147483648" << QVariant() << ExcelTableStrings::NotInteger.arg("2147483648");
        QTest::newRow("integer, fraction") << "i" << "1,5" << QVariant() << ExcelTableStrings::NotInteger.arg("1,5");
        // Floats accept both a comma and a point as the decimal mark.
        QTest::newRow("float, comma") << "f" << "1234,56" << QVariant(1234.56) << QString();
        QTest::newRow("float, point") << "f" << "0.5" << QVariant(0.5) << QString();
        QTest::newRow("float, text") << "f" << "12р" << QVariant() << ExcelTableStrings::NotFloat.arg("12р");
        QTest::newRow("float, empty") << "f" << "" << QVariant() << ExcelTableStrings::NotFloat.arg("");
        QTest::newRow("date") << "d" << "31.03.2024" << QVariant(QDate(2024, 3, 31)) << QString();
        QTest::newRow("date, short parts") << "d" << "1.2.2024" << QVariant(QDate(2024, 2, 1)) << QString();
        // A day that does not exist fails even though the parts are well formed.
        QTest::newRow("date, no such day") << "d" << "30.02.2024" << QVariant() << ExcelTableStrings::NotDate.arg("30.02.2024");
        // Dates split only at the program's separator, so "/" fails.
        QTest::newRow("date, other separator") << "d" << "31/03/2024" << QVariant() << ExcelTableStrings::NotDate.arg("31/03/2024");
        QTest::newRow("Boolean True") << "b" << "True" << QVariant(true) << QString();
        QTest::newRow("Boolean true") << "b" << "true" << QVariant(true) << QString();
        QTest::newRow("Boolean FALSE") << "b" << "FALSE" << QVariant(false) << QString();
        QTest::newRow("Boolean other") << "b" << "Да" << QVariant() << ExcelTableStrings::NotBoolean.arg("Да");
        // Boolean text is matched in any letter case but not trimmed, so "True " fails while " 7 "
        // passed as an integer.
        QTest::newRow("Boolean with space") << "b" << "True " << QVariant() << ExcelTableStrings::NotBoolean.arg("True ");
    }
    void conversions()
    {
        QFETCH(QString, type);
        QFETCH(QString, cell);
        QFETCH(QVariant, value);
        QFETCH(QString, line);
        Reader r;
        r.define({"N:s:10", "V:" + type});
        // Row 1 always holds a valid value, so a failure is reported on row 2.
        const QString good = type == "d" ? "01.01.2024" : type == "b" ? "True" : "1";
        QCOMPARE(r.open("N\tV\nfirst\t" + good + "\nsecond\t" + cell), QString());
        // PromptScript records the boxes shown so they can be checked instead of shown on screen.
        PromptScript prompts;
        bool aborted = false;
        // A conversion failure ends in KvAbort after the reader's own box, not in KvError, so it
        // is caught here directly.
        try {
            r.table.ValidityCheck();
        } catch (const KvAbort &) {
            aborted = true;
        }
        QCOMPARE(aborted, !value.isValid());
        if (value.isValid()) {
            QCOMPARE(prompts.shown().size(), 0);
            // Moves to row 2, since the check left the cursor on row 1.
            r.table.Next();
            const TExcelField *f = r.table.Fields().Items(1);
            const QVariant got = type == "i" ? QVariant(f->AsInteger())
                                 : type == "f" ? QVariant(f->AsFloat())
                                 : type == "d" ? QVariant(f->AsDate())
                                               : QVariant(f->AsBoolean());
            QCOMPARE(got, value);
            return;
        }
        // The reader's own box: the row, one CR, the specific line; then a silent abort.
        QCOMPARE(prompts.shown().size(), 1);
        QCOMPARE(prompts.shown()[0].caption, QStringLiteral("Ошибка"));
        QCOMPARE(prompts.shown()[0].icon, Prompt::Error);
        QCOMPARE(prompts.shown()[0].buttons, int(Prompt::Ok));
        QCOMPARE(prompts.shown()[0].text, "Ошибка в строке 2\r" + line);
        // The abort passes the application's error display without a second message.
        Prompt::guarded([&] { r.table.ValidityCheck(); });
        QCOMPARE(prompts.shown().size(), 2);
    }

    void dateFormat()
    {
        TAPExcelTable t;
        t.setDateSeparator(QLatin1Char('/'));
        // The format string is built with the separator set before it, giving "DD/MM/YYYY".
        t.setDateFormat(dfDDMMYYYY);
        QCOMPARE(FormatSettings::shortDateFormat(), QStringLiteral("DD/MM/YYYY"));
        t.setDateSeparator(QLatin1Char('-'));
        t.setDateFormat(dfMMDDYYYY);
        QCOMPARE(FormatSettings::shortDateFormat(), QStringLiteral("MM-DD-YYYY"));
        // The separator is used only inside the program's format string; the program's own
        // separator stays as it was.
        QCOMPARE(FormatSettings::dateSeparator(), QLatin1Char('.')); // not changed
        // Dates are then read month first, still split at the program's separator.
        Reader r;
        r.define({"D:d"});
        QCOMPARE(r.open("D\n02.01.2024"), QString());
        // "02.01.2024" is read month first and split at ".", giving 1 February.
        QCOMPARE(r.table.Fields().Items(0)->AsDate(), QDate(2024, 2, 1));
    }

    void validationEventsAndMessages()
    {
        Reader r;
        r.define({"A:i"});
        QString text = "A";
        for (int i = 1; i <= 250; ++i)
            text += "\n" + QString::number(i);
        QCOMPARE(r.open(text), QString());
        int checks = 0, progress = 0;
        QList<int> processedAt;
        r.table.OnValidityCheck = [&](TAPExcelTable *) { ++checks; };
        r.table.OnValidityProgerss = [&](TAPExcelTable *) { ++progress; };
        // Messages are processed every 100 rows, at rows 100 and 200 but not at 250, while the
        // progress event fires for each of the 250 rows and OnValidityCheck once.
        r.table.ProcessMessages = [&] { processedAt << r.table.RecNo(); };
        QCOMPARE(r.validate(), QString());
        QCOMPARE(checks, 1);
        QCOMPARE(progress, 250);
        QCOMPARE(processedAt, (QList<int>{100, 200}));
    }

    void textFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row writes the same header and cell in a different encoding, and all must read as
        // "Ёлка", so the encoding is worked out from the bytes.
        QTest::newRow("UTF-8") << QByteArray("A\n\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0\r\n");
        QTest::newRow("UTF-8 with its mark") << QByteArray("\xEF\xBB\xBF" "A\n\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0");
        QTest::newRow("Windows-1251") << QByteArray("A\n\xA8\xEB\xEA\xE0\n");
        // The length is given explicitly because the UTF-16 bytes contain zeros, which would end a
        // C string.
        QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE" "A\0\n\0\x01\x04\x3B\x04\x3A\x04\x30\x04", 14);
    }
    void textFile()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        const QString path = dir.filePath("list.txt");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        TAPExcelTable t;
        t.DefaultFields().Add()->Name = "A";
        t.DefaultFields().Items(0)->Size = 10;
        t.setLoadType(ltTextFile);
        // A path that does not exist makes setActive throw FileNotFound before anything is read.
        t.setFileName(dir.filePath("missing.txt"));
        QCOMPARE(errorOf([&] { t.setActive(true); }), ExcelTableStrings::FileNotFound);
        t.setFileName(path);
        t.setActive(true);
        QCOMPARE(t.Fields().Items(0)->AsString(), QStringLiteral("Ёлка"));
    }

    void device()
    {
        TAPExcelTable t;
        t.DefaultFields().Add()->Name = "A";
        QBuffer empty;
        // An empty device gives the same message as an empty clipboard, and openDevice returns
        // false instead of throwing.
        QVERIFY(!t.openDevice(&empty));
        QCOMPARE(t.errorString(), ExcelTableStrings::NoClipboardData);
        QBuffer foreign;
        foreign.setData("\x89PNG\r\n\x1a\n\0\0");
        QVERIFY(!t.openDevice(&foreign));
        // Binary bytes are not rejected as non-text: they are read as a header, and the error is
        // about a field.
        QVERIFY(t.errorString().startsWith("Поле "));
        QVERIFY(!t.Active());
        QBuffer good;
        good.setData("A\nx");
        QVERIFY(t.openDevice(&good));
        // A successful opening clears the previous error text.
        QVERIFY(t.errorString().isEmpty());
        QCOMPARE(t.Fields().Items(0)->AsString(), QStringLiteral("x"));
    }
};

QTEST_MAIN(TstExcelTable)
#include "tst_exceltable.moc"
