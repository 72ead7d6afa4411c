/*
 * Drives the data-bound widgets (text box, date box, lookup and plain combo boxes, check box, memo
 * and list view) through Qt Test against two tables created in a temporary directory. Each slot
 * builds a fresh Fixture, binds widgets to its DbDataSource objects, then moves, edits or posts
 * the table and compares both the widget text and the field value. Host gives the widgets an
 * active window with a second line edit, so focus can enter and leave a control; leaving is where
 * the number and date boxes check their text and report through PromptScript. Each _data slot
 * supplies rows that the matching slot reads with QFETCH.
 */
#include "DbControls.h"
#include "DbDateEdit.h"
#include "DbListView.h"
#include "DbTable.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Field order matters: Fixture::add and the direct appendRecord calls pass values by position,
// filling Name, Num, Day, Paid, Note, Period and Kind in that order; none of them pass Id.
TableDef ordersDef()
{
    TableDef d;
    d.name = QStringLiteral("Orders");
    // Num's fifth member is the display format that the list shows as "1,00"; Period's sixth is
    // the edit mask that maskedBoxStoresWhatWasTyped relies on.
    FieldDef num{QStringLiteral("Num"), FieldType::Float, 0, false, QStringLiteral("#0.00"), {}};
    FieldDef period{QStringLiteral("Period"), FieldType::String, 10, false, {}, QStringLiteral("aa.##.####")};
    // Name's width of 10 and Kind's width of 2 are the limits that the edit and combo slots expect
    // typed text to be cut to.
    d.fields = {{QStringLiteral("Name"), FieldType::String, 10, false, {}, {}}, num,
                {QStringLiteral("Day"), FieldType::Date, 0, false, {}, {}},
                {QStringLiteral("Paid"), FieldType::Boolean, 0, false, {}, {}},
                {QStringLiteral("Note"), FieldType::Memo, 0, false, {}, {}}, period,
                {QStringLiteral("Kind"), FieldType::String, 2, false, {}, {}},
                {QStringLiteral("Id"), FieldType::AutoInc, 0, false, {}, {}}};
    return d;
}

// A one-column directory keyed on PSName; the lookup combo is expected to list its rows in this
// key order, not in the order they were appended.
TableDef namesDef()
{
    TableDef d;
    d.name = QStringLiteral("Names");
    d.fields = {{QStringLiteral("PSName"), FieldType::String, 40, true, {}, {}}};
    d.primaryKey = {QStringLiteral("PSName")};
    return d;
}

// An orders table in Num order and a directory of names in name order,
// each behind a data source, as the data module has them.
struct Fixture {
    // Declared first so it is destroyed last, after the tables whose files it holds; the sources
    // come after the tables for the same reason, so each source is destroyed before the table it
    // points at.
    QTemporaryDir dir;
    DbTable orders;
    DbTable names;
    DbDataSource ordersSource;
    DbDataSource namesSource;
    Fixture()
    {
        // Both files must exist before open(); the index fields are set before opening, so orders
        // run by Num and names by PSName from the first row.
        DbTable::createTable(dir.path(), ordersDef());
        DbTable::createTable(dir.path(), namesDef());
        orders.setDatabaseName(dir.path());
        orders.setTableName(QStringLiteral("Orders"));
        orders.setIndexFieldNames(QStringLiteral("Num"));
        orders.open();
        names.setDatabaseName(dir.path());
        names.setTableName(QStringLiteral("Names"));
        names.setIndexFieldNames(QStringLiteral("PSName"));
        names.open();
        ordersSource.setDataSet(&orders);
        namesSource.setDataSet(&names);
    }
    // Fills only Name, Num, Day and Paid; an invalid (default) date becomes a null variant, so Day
    // stays empty rather than holding an invalid QDate. The slots expect the table to stand on the
    // new row afterwards, e.g. the list's current row becomes the appended one.
    void add(const QString &name, double num, const QDate &day = {}, bool paid = false)
    {
        orders.appendRecord({name, num, day.isValid() ? QVariant(day) : QVariant(), paid});
    }
    // Converts the Latin-1 literal, so slots can write field("Name") without building a QString
    // each time.
    DbField *field(const char *name) { return orders.fieldByName(QString::fromLatin1(name)); }
};

// An active window for the controls that need the focus: create them on
// `window`, then show().
struct Host {
    // window must be declared before other, because other is constructed as its child in its
    // member initializer.
    QWidget window;
    QLineEdit other{&window};
    // The layout is made only now, so it picks up every direct child created so far in creation
    // order: other first, then the control. That is why a Tab from other lands on the control.
    // Waiting for activation matters because the focus-in and focus-out events these slots rely on
    // need an active window.
    void show()
    {
        auto *column = new QVBoxLayout(&window);
        for (QWidget *w : window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            column->addWidget(w);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    // Focusing w first ensures it has the focus to lose; moving the focus to other by Tab then
    // sends w its focus-out, where the boxes check and report their text.
    void leave(QWidget *w)
    {
        w->setFocus(Qt::OtherFocusReason);
        other.setFocus(Qt::TabFocusReason);
    }
};

// Counts every data() call, so hundredThousandRowsAreNotLoaded can bound how many cells the list
// reads; calls is mutable because data() is const.
class CountingModel : public DbTableModel {
public:
    using DbTableModel::DbTableModel;
    mutable int calls = 0;
    QVariant data(const QModelIndex &index, int role) const override
    {
        ++calls;
        return DbTableModel::data(index, role);
    }
};

// Typing any text, Cyrillic included (keyClicks knows only ASCII).
void type(QWidget *w, const QString &text)
{
    // Each character goes as a separate press and release with Key_unknown and the character as
    // the event text, so the widget sees it only through the event's text().
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Collects the item texts in display order, so a whole combo list can be compared in one QCOMPARE.
QStringList itemsOf(const QComboBox &box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

} // namespace

class TestControls : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows one text box through the table's states: read-only in Browse, writing each keystroke
    // into the pending row in Edit, cut to the field width, refreshed on navigation and emptied on
    // close. A second box bound to the same field shows that a change written by one control
    // reaches the other control on that field.
    void editWritesPendingRowAndShowsNextRow()
    {
        Fixture f;
        f.add(QStringLiteral("Иванов"), 1);
        f.add(QStringLiteral("Петров"), 2);
        f.orders.first();
        DbEdit e, twin;
        e.bind(&f.ordersSource, QStringLiteral("Name"));
        twin.bind(&f.ordersSource, QStringLiteral("Name"));
        QCOMPARE(e.text(), QStringLiteral("Иванов"));

        // Browse state: typing does not reach the row.
        QVERIFY(e.isReadOnly());
        // The box is read-only, so the keystroke is dropped and the field keeps its stored value.
        type(&e, QStringLiteral("X"));
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Иванов"));

        f.orders.edit();
        QVERIFY(!e.isReadOnly());
        // Selecting all first makes the typed text replace the old name instead of being inserted
        // into it.
        e.selectAll();
        type(&e, QStringLiteral("Сидоров"));
        QCOMPARE(f.orders.state(), DbTable::Edit);
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Сидоров")); // pending, before any post
        QCOMPARE(twin.text(), QStringLiteral("Сидоров"));

        // Cut to the field's width of 10, typed or set.
        e.selectAll();
        // Nineteen letters against a width of 10: both the box and the field keep the first ten,
        // "Константин".
        type(&e, QStringLiteral("Константинопольский"));
        QCOMPARE(e.text(), QStringLiteral("Константин"));
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Константин"));

        f.orders.post();
        // Moving on after the post shows the next row's name; going back to the first row proves
        // that the cut name was stored, not just displayed.
        f.orders.next();
        QCOMPARE(e.text(), QStringLiteral("Петров"));
        f.orders.first();
        QCOMPARE(e.text(), QStringLiteral("Константин"));
        // A closed table has no row to show, so the box empties and goes back to read-only.
        f.orders.close();
        QCOMPARE(e.text(), QString());
        QVERIFY(e.isReadOnly());
    }

    // Both decimal separators are accepted and an empty box stores null. Text with letters leaves
    // the field at its old 7 and is shown again as "7" once the focus leaves.
    void numberBoxTakesOnlyNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shownAfterLeaving");
        QTest::newRow("decimal comma") << "12,5" << QVariant(12.5) << "12,5";
        QTest::newRow("decimal point") << "12.5" << QVariant(12.5) << "12.5";
        QTest::newRow("empty") << "" << QVariant() << "";
        QTest::newRow("letters: kept out, reported, field shown again") << "1a" << QVariant(7.0) << "7";
    }
    // The text is set while the box has focus and the row is in Edit, so an accepted value is
    // written at once; leaving the box afterwards triggers the check.
    void numberBoxTakesOnlyNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        QFETCH(QString, shownAfterLeaving);
        Fixture f;
        f.add(QStringLiteral("A"), 7);
        Host host;
        PromptScript prompts;
        auto *e = new DbEdit(&host.window);
        e->bind(&f.ordersSource, QStringLiteral("Num"));
        host.show();
        f.orders.edit();
        e->setFocus(Qt::OtherFocusReason);
        e->setText(typed);
        QCOMPARE(f.field("Num")->value(), stored);
        // textAccepted is expected to be true exactly when the stored value moved off 7, which is
        // every row but the one with letters.
        QCOMPARE(e->textAccepted(), stored != QVariant(7.0));
        host.leave(e);
        QCOMPARE(e->text(), shownAfterLeaving);
        // One prompt is expected exactly when the text shown after leaving differs from what was
        // set, which here is only the row with letters.
        QCOMPARE(prompts.shown().size(), e->text() == typed ? 0 : 1);
    }

    // Each row pairs a mask with its expected Qt input mask, and a shown text with the value to
    // keep. From the rows: "a" becomes "n", "0" becomes "9", "L" becomes "A", "#" and escapes are
    // kept, and a missing blank character adds ";_". Kept values lose trailing blanks and any
    // literals after them ("0_.__.____" gives "0"), and a gap inside becomes a space. When the
    // middle section is 0, literals are left out, so "12-3 " gives "123".
    void editMasks_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("qtMask");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("value");
        QTest::newRow("tax period, complete") << "aa.##.####" << "nn.##.####;_" << "МС.01.2024" << "МС.01.2024";
        QTest::newRow("tax period, only 0") << "aa.##.####" << "nn.##.####;_" << "0_.__.____" << "0";
        QTest::newRow("untouched") << "aa.##.####" << "nn.##.####;_" << "__.__.____" << "";
        QTest::newRow("gap inside") << "aa.##.####" << "nn.##.####;_" << "М_.01.2024" << "М .01.2024";
        QTest::newRow("literals not saved, space blank") << "!00-00;0; " << "99-99; " << "12-3 " << "123";
        QTest::newRow("case and escapes, literal kept at the end") << ">LL<ll\\A" << ">AA<aa\\A;_" << "ABcdA" << "ABcdA";
        QTest::newRow("literal at the end after blanks") << "00-00-" << "99-99-;_" << "1_-__-" << "1";
    }
    void editMasks()
    {
        QFETCH(QString, mask);
        QFETCH(QString, qtMask);
        QFETCH(QString, shown);
        QFETCH(QString, value);
        QCOMPARE(DbControls::qtInputMask(mask), qtMask);
        QCOMPARE(DbControls::maskedValue(shown, mask), value);
    }

    // The six-value record sets Period directly. Clearing the masked box nulls the field, and a
    // lone "0" typed at the start is stored as "0". After post() and first(), the box shows that
    // value back, filled out with the mask's blanks.
    void maskedBoxStoresWhatWasTyped()
    {
        Fixture f;
        f.orders.appendRecord({QStringLiteral("A"), 1, {}, {}, {}, QStringLiteral("МС.01.2024")});
        DbEdit e;
        e.bind(&f.ordersSource, QStringLiteral("Period"));
        QCOMPARE(e.displayText(), QStringLiteral("МС.01.2024"));
        f.orders.edit();
        e.clear();
        QVERIFY(f.field("Period")->isNull());
        e.setCursorPosition(0);
        type(&e, QStringLiteral("0"));
        QCOMPARE(f.field("Period")->asString(), QStringLiteral("0"));
        f.orders.post();
        f.orders.first();
        QCOMPARE(e.displayText(), QStringLiteral("0_.__.____"));
    }

    // Walks one date box through Browse (read-only, calendar button off), an empty row, a zero
    // allowed by setZeroAllowed, a typed date, clearing, the calendar popup, an impossible date
    // and finally navigation after a post.
    void dateBox()
    {
        Fixture f;
        f.add(QStringLiteral("A"), 1, QDate(2024, 3, 5));
        f.add(QStringLiteral("B"), 2);
        f.orders.first();
        Host host;
        PromptScript prompts;
        auto *d = new DbDateEdit(&host.window);
        d->bind(&f.ordersSource, QStringLiteral("Day"));
        host.show();
        QCOMPARE(d->text(), QStringLiteral("05.03.2024"));
        QCOMPARE(d->date(), QDate(2024, 3, 5));
        QVERIFY(d->isReadOnly());
        // In Browse the calendar button is disabled as well as the text, so no date can be picked
        // either way.
        QVERIFY(!d->calendarButton()->isEnabled());

        f.orders.next();
        QCOMPARE(d->text(), QStringLiteral("  .  .    ")); // an empty date: the empty pattern
        QVERIFY(d->isBlank());

        f.orders.edit();
        QVERIFY(!d->isReadOnly());
        // "0" in the first position, the rest blank: kept as typed, not a date,
        // where the window gives it a meaning.
        d->setZeroAllowed(true);
        // The spy confirms that textChanged carries the raw text: the zero followed by the rest of
        // the blank pattern.
        QSignalSpy texts(d, &DbDateEdit::textChanged);
        d->lineEdit()->setCursorPosition(0);
        type(d->lineEdit(), QStringLiteral("0"));
        QCOMPARE(d->text(), QStringLiteral("0 .  .    "));
        QCOMPARE(texts.last().at(0).toString(), QStringLiteral("0 .  .    "));
        // The zero never reaches the field, so Day stays null; with zero allowed, leaving the box
        // keeps the text and shows no prompt.
        QVERIFY(f.field("Day")->isNull());
        host.leave(d);
        QCOMPARE(d->text(), QStringLiteral("0 .  .    "));
        QVERIFY(prompts.shown().isEmpty());
        d->setText(QStringLiteral("0 .  .   ")); // as the journal puts it
        // A text one blank short is padded back to the full ten-character pattern.
        QCOMPARE(d->text(), QStringLiteral("0 .  .    "));

        // A whole date typed is written; blanking the box empties the field.
        d->lineEdit()->setCursorPosition(0);
        // Digits typed from the first position fill the day, month and year sections, so
        // "01022023" becomes 01.02.2023, and a complete valid date is written straight into the
        // pending row.
        type(d->lineEdit(), QStringLiteral("01022023"));
        QCOMPARE(f.field("Day")->asDate(), QDate(2023, 2, 1));
        d->lineEdit()->clear();
        QVERIFY(f.field("Day")->isNull());

        // The calendar.
        d->showCalendar();
        QVERIFY(d->calendar()->isVisible());
        // Emitting clicked stands in for a click on a day: the popup closes, the box shows the
        // date and the field gets it.
        Q_EMIT d->calendar()->clicked(QDate(2024, 7, 15));
        QVERIFY(!d->calendar()->isVisible());
        QCOMPARE(d->text(), QStringLiteral("15.07.2024"));
        QCOMPARE(f.field("Day")->asDate(), QDate(2024, 7, 15));

        // A complete text that is no date: reported on leaving, kept for the
        // user to put right, never written.
        d->setFocus(Qt::OtherFocusReason);
        // 31 February fills every position but is no date, so the field keeps 15 July 2024. The
        // error is reported only on leaving, and the bad text stays in the box.
        d->setText(QStringLiteral("31.02.2024"));
        QCOMPARE(f.field("Day")->asDate(), QDate(2024, 7, 15));
        host.leave(d);
        QCOMPARE(prompts.shown().size(), 1);
        QVERIFY(prompts.texts().constLast().startsWith(QStringLiteral("Неверная дата: «31.02.2024».")));
        QCOMPARE(d->text(), QStringLiteral("31.02.2024"));
        QCOMPARE(f.field("Day")->asDate(), QDate(2024, 7, 15));
        // A valid date is put back before post(); after first() and last(), each row shows its own
        // stored date.
        d->setText(QStringLiteral("15.07.2024"));

        f.orders.post();
        f.orders.first();
        QCOMPARE(d->text(), QStringLiteral("05.03.2024"));
        f.orders.last();
        QCOMPARE(d->date(), QDate(2024, 7, 15));
    }

    // Typed as a user types: Tab into the box, digits, Tab out.
    void dateBoxTakesWhatIsTyped_data()
    {
        QTest::addColumn<QDate>("before");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QDate>("stored");
        QTest::addColumn<bool>("reported");
        // Two-digit years map 00–49 to 20xx and 50–99 to 19xx, as the 49 and 50 rows show. An
        // incomplete or impossible text keeps the earlier date (or no date) in the field and is
        // reported once. Unlike dateBox, this slot never calls setZeroAllowed, so a lone 0 is
        // reported.
        const QDate filled(2024, 1, 15), none;
        QTest::newRow("two-digit year over a date") << filled << "050324" << "05.03.2024" << QDate(2024, 3, 5) << false;
        QTest::newRow("two-digit year, empty box") << none << "050324" << "05.03.2024" << QDate(2024, 3, 5) << false;
        QTest::newRow("49 is 2049") << none << "010149" << "01.01.2049" << QDate(2049, 1, 1) << false;
        QTest::newRow("50 is 1950") << none << "311250" << "31.12.1950" << QDate(1950, 12, 31) << false;
        QTest::newRow("four-digit year over a date") << filled << "05031999" << "05.03.1999" << QDate(1999, 3, 5) << false;
        // The year section holds only "2", so the text is incomplete; it stays shown as typed and
        // is reported.
        QTest::newRow("year cut short") << filled << "05032" << "05.03.2   " << filled << true;
        QTest::newRow("no such day") << filled << "31022024" << "31.02.2024" << filled << true;
        // A rejected date keeps its two-digit year as typed instead of being widened to four
        // digits.
        QTest::newRow("no such day, two-digit year") << none << "300223" << "30.02.23  " << none << true;
        QTest::newRow("a lone 0 is no date here") << none << "0" << "0 .  .    " << none << true;
    }
    // Uses real key events. A Tab from other moves the focus into the date box's line edit,
    // because the box was created after other. keyClicks is enough here because only ASCII digits
    // are typed, and the second Tab leaves the box and triggers the check.
    void dateBoxTakesWhatIsTyped()
    {
        QFETCH(QDate, before);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QDate, stored);
        QFETCH(bool, reported);
        Fixture f;
        f.add(QStringLiteral("A"), 1, before);
        f.orders.first();
        f.orders.edit();
        Host host;
        auto *d = new DbDateEdit(&host.window);
        d->bind(&f.ordersSource, QStringLiteral("Day"));
        host.show();
        PromptScript prompts;
        host.other.setFocus(Qt::OtherFocusReason);
        QTest::keyClick(&host.other, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), d->lineEdit());
        QTest::keyClicks(d->lineEdit(), typed);
        QTest::keyClick(d->lineEdit(), Qt::Key_Tab);
        QCOMPARE(d->text(), shown);
        QCOMPARE(f.field("Day")->asDate(), stored);
        QCOMPARE(prompts.shown().size(), reported ? 1 : 0);
        // The prompt quotes the shown text without its trailing blanks, e.g. "30.02.23".
        if (reported)
            QVERIFY(prompts.texts().constFirst().startsWith(QStringLiteral("Неверная дата: «%1».").arg(shown.trimmed())));
        // commit() is expected to return an empty result when the typed date was accepted, and a
        // non-empty one when it was reported.
        QCOMPARE(d->commit().isEmpty(), !reported); // what a window asks before it posts
    }

    // The directory rows are appended out of key order. The combo is expected to list them by
    // PSName, to read them without moving the directory off its current row, and not to be
    // editable, so only listed values can be picked.
    void lookupOffersOtherTableInKeyOrder()
    {
        Fixture f;
        for (const char *n : {"Яков", "Андрей", "Борис"})
            f.names.appendRecord({QString::fromUtf8(n)});
        f.names.setRecNo(2);
        f.add(QString(), 1);
        Host host;
        auto *c = new DbLookupComboBox(&host.window);
        c->bind(&f.ordersSource, QStringLiteral("Name"));
        c->setLookup(&f.namesSource, QStringLiteral("PSName"));
        host.show();
        QCOMPARE(itemsOf(*c), (QStringList{QStringLiteral("Андрей"), QStringLiteral("Борис"), QStringLiteral("Яков")}));
        QCOMPARE(f.names.recNo(), 2); // the directory's current row stays
        QVERIFY(!c->isEditable());

        c->setFocus(Qt::OtherFocusReason);
        type(c, QStringLiteral("Б")); // Browse state: nothing chosen
        QVERIFY(f.field("Name")->isNull());

        f.orders.edit();
        // Index 2 of the sorted list is "Яков", written at once because the row is in Edit.
        c->setCurrentIndex(2);
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Яков"));
        // A typed letter picks the first item starting with it. A letter that matches nothing
        // leaves the choice as it was, and Delete empties the field.
        type(c, QStringLiteral("Б"));
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Борис"));
        type(c, QStringLiteral("Z")); // no such value: nothing else is taken
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Борис"));
        QTest::keyClick(c, Qt::Key_Delete);
        QVERIFY(f.field("Name")->isNull());

        // A stored name no longer in the directory is still shown.
        f.field("Name")->setValue(QStringLiteral("Старый"));
        // The value is set on the field, not through the box; with no matching item, currentIndex
        // is -1 and the name is shown through the placeholder text.
        QCOMPARE(c->text(), QStringLiteral("Старый"));
        QCOMPARE(c->currentIndex(), -1);
        QCOMPARE(c->placeholderText(), QStringLiteral("Старый"));

        // New entries show when the box is entered; a pending directory edit is left alone.
        f.names.appendRecord({QStringLiteral("Вера")});
        // The directory gets a new row and is left in Edit. Moving the focus from other back into
        // the box reloads the items, including "Вера", without posting or cancelling that edit and
        // without changing the shown value.
        f.names.edit();
        host.other.setFocus(Qt::TabFocusReason);
        c->setFocus(Qt::TabFocusReason);
        QCOMPARE(itemsOf(*c), (QStringList{QStringLiteral("Андрей"), QStringLiteral("Борис"), QStringLiteral("Вера"),
                                           QStringLiteral("Яков")}));
        QCOMPARE(f.names.state(), DbTable::Edit);
        QCOMPARE(c->text(), QStringLiteral("Старый"));
    }

    // Every input is first given while the row is in Browse and must be ignored, then again in
    // Edit, where it must be written. After the post, a new row shows all three controls empty,
    // and first() brings the stored values back, with the combo on its fourth item.
    void comboCheckAndMemoWriteOnlyWhileEditing()
    {
        Fixture f;
        f.add(QStringLiteral("A"), 1);
        Host host;
        auto *combo = new DbComboBox(&host.window);
        // The items share prefixes ("0" and "01", "1…" and "10"), which lets the slot check that
        // typing does not complete to a longer item.
        combo->setItems({QStringLiteral(" "), QStringLiteral("0"), QStringLiteral("01"), QStringLiteral("10")});
        combo->bind(&f.ordersSource, QStringLiteral("Kind"));
        auto *check = new DbCheckBox(QStringLiteral("Оплачено"), &host.window);
        check->bind(&f.ordersSource, QStringLiteral("Paid"));
        auto *memo = new DbMemo(&host.window);
        memo->bind(&f.ordersSource, QStringLiteral("Note"));
        host.show();

        type(combo, QStringLiteral("5"));
        QTest::keyClick(combo, Qt::Key_Down);
        // The same click, six pixels from the left edge and halfway down, is expected to check the
        // box only once the row is in Edit.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
        type(memo, QStringLiteral("x"));
        QVERIFY(f.field("Kind")->isNull());
        QVERIFY(!check->isChecked());
        QVERIFY(!f.field("Paid")->asBoolean());
        QVERIFY(f.field("Note")->isNull());

        f.orders.edit();
        type(combo, QStringLiteral("1")); // no completion to "10"
        QCOMPARE(f.field("Kind")->asString(), QStringLiteral("1"));
        type(combo, QStringLiteral("23"));
        // "23" is typed after "1", giving "123", which the field's width of 2 cuts to "12".
        QCOMPARE(f.field("Kind")->asString(), QStringLiteral("12")); // the field's width
        combo->setCurrentIndex(3);
        QCOMPARE(f.field("Kind")->asString(), QStringLiteral("10"));
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
        QVERIFY(f.field("Paid")->asBoolean());
        type(memo, QStringLiteral("Оплата"));
        QCOMPARE(f.field("Note")->asString(), QStringLiteral("Оплата"));
        f.orders.post();

        f.add(QStringLiteral("B"), 2, {}, false);
        QCOMPARE(combo->currentText(), QString());
        QVERIFY(!check->isChecked());
        QCOMPARE(memo->text(), QString());
        f.orders.first();
        QCOMPARE(combo->currentText(), QStringLiteral("10"));
        QCOMPARE(combo->currentIndex(), 3);
        QVERIFY(check->isChecked());
        QCOMPARE(memo->text(), QStringLiteral("Оплата"));
    }

    // In Num order the list rows are Иванов (1), Сидоров (2) and Петров (3). The picture column
    // gives the first icon and tooltip for a true Paid and the second for false, so Петров in row
    // 2 reads "Распечатано" and row 0 reads "Новое".
    void listFollowsTableAndBack()
    {
        Fixture f;
        f.add(QStringLiteral("Петров"), 3, {}, true);
        f.add(QStringLiteral("Иванов"), 1);
        f.add(QStringLiteral("Сидоров"), 2);
        DbListView v;
        QPixmap red(8, 8), blue(8, 8);
        red.fill(Qt::red);
        blue.fill(Qt::blue);
        v.setColumns({DbListColumn::picture(QStringLiteral("Paid"), QStringLiteral(" "), 22, QIcon(red),
                                            QStringLiteral("Распечатано"), QIcon(blue), QStringLiteral("Новое")),
                      DbListColumn::text(QStringLiteral("Num"), QStringLiteral("Номер"), 47, Qt::AlignRight),
                      DbListColumn::text(QStringLiteral("Name"), QStringLiteral("Имя"), 201)});
        v.setDataSource(&f.ordersSource);
        v.resize(540, 300);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        DbTableModel *m = v.tableModel();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Номер"));
        QCOMPARE(m->data(m->index(0, 1)).toString(), QStringLiteral("1,00")); // the display format
        QCOMPARE(m->data(m->index(2, 0), Qt::ToolTipRole).toString(), QStringLiteral("Распечатано"));
        QCOMPARE(m->data(m->index(0, 0), Qt::ToolTipRole).toString(), QStringLiteral("Новое"));
        // The columns share the width in the proportions of their widths.
        const int w0 = v.horizontalHeader()->sectionSize(0), w2 = v.horizontalHeader()->sectionSize(2);
        // The widths 22, 47 and 201 are stretched to fill the viewport. The check lets w2*22 and
        // w0*201 differ by up to one pixel of rounding in each column, that is, 201 + 22.
        QCOMPARE(w0 + v.horizontalHeader()->sectionSize(1) + w2, v.viewport()->width());
        QVERIFY(qAbs(w2 * 22 - w0 * 201) <= 201 + 22);

        // recNo counts from 1 and rows from 0, so record 2 is row 1. Down moves the table to
        // record 3, and a click on row 0 moves it back to record 1.
        f.orders.setRecNo(2);
        QCOMPARE(v.currentIndex().row(), 1);
        QVERIFY(v.selectionModel()->isRowSelected(1, QModelIndex()));
        v.setFocus();
        QTest::keyClick(&v, Qt::Key_Down);
        QCOMPARE(f.orders.recNo(), 3);
        QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, v.visualRect(m->index(0, 2)).center());
        QCOMPARE(f.orders.recNo(), 1);

        // Painting reads rows in place: a pending edit stays pending.
        f.orders.setRecNo(2);
        f.orders.edit();
        f.field("Name")->setValue(QStringLiteral("Новиков"));
        // grab() forces a paint of the visible rows while record 2 holds an unposted name; after
        // the post the model shows the new name.
        v.viewport()->grab();
        QCOMPARE(f.orders.state(), DbTable::Edit);
        QCOMPARE(f.orders.recNo(), 2);
        f.orders.post();
        QCOMPARE(m->data(m->index(1, 2)).toString(), QStringLiteral("Новиков"));

        // New rows and a reopen reset the list.
        f.add(QStringLiteral("Орлов"), 12);
        // Орлов, with Num 12, sorts last, so the list grows to four rows with the new row current.
        // close() empties the model, and open() refills it with row 0 current.
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(v.currentIndex().row(), 3);
        f.orders.close();
        QCOMPARE(m->rowCount(), 0);
        f.orders.open();
        QCOMPARE(m->rowCount(), 4);
        QCOMPARE(v.currentIndex().row(), 0);

        // Return and a double-click each emit their own signal exactly once.
        QSignalSpy enter(&v, &DbListView::enterPressed), doubled(&v, &DbListView::rowDoubleClicked);
        QTest::keyClick(&v, Qt::Key_Return);
        QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, v.visualRect(m->index(1, 1)).center());
        QCOMPARE(enter.size(), 1);
        QCOMPARE(doubled.size(), 1);
    }

    // A row being inserted or edited is the editing window's: no key, click,
    // focus or search in the list moves the table (which would post it).
    void listLeavesAnEditedRowAlone_data()
    {
        QTest::addColumn<bool>("inserting");
        QTest::newRow("insert") << true;
        QTest::newRow("edit") << false;
    }
    // The row is made pending by either append() or edit() and given a new name. After each step,
    // untouched checks that the state, the pending name and the count of three stored records are
    // unchanged, so an appended row is not counted until it is posted.
    void listLeavesAnEditedRowAlone()
    {
        QFETCH(bool, inserting);
        Fixture f;
        f.add(QStringLiteral("Петров"), 3);
        f.add(QStringLiteral("Иванов"), 1);
        f.add(QStringLiteral("Сидоров"), 2);
        Host host;
        auto *v = new DbListView(&host.window);
        v->setColumns({DbListColumn::text(QStringLiteral("Num"), QStringLiteral("Номер"), 50),
                       DbListColumn::text(QStringLiteral("Name"), QStringLiteral("Имя"), 200)});
        v->setDataSource(&f.ordersSource);
        host.show();
        f.orders.setRecNo(2);
        if (inserting)
            f.orders.append();
        else
            f.orders.edit();
        f.field("Name")->setValue(QStringLiteral("Новиков"));
        const DbTable::State state = f.orders.state();

        const auto untouched = [&](const char *step) {
            QVERIFY2(f.orders.state() == state, step);
            QVERIFY2(f.field("Name")->asString() == QStringLiteral("Новиков"), step);
            QCOMPARE(f.orders.recordCount(), 3);
        };
        host.other.setFocus(Qt::OtherFocusReason);
        v->setFocus(Qt::TabFocusReason); // Qt makes some row current on entry
        untouched("focus");
        host.other.setFocus(Qt::OtherFocusReason);
        // Deactivating the window, focusing the list while it is inactive and then activating the
        // window again makes the list receive its focus through window activation rather than a
        // direct focus change.
        QApplication::setActiveWindow(nullptr);
        v->setFocus(Qt::OtherFocusReason);
        host.window.activateWindow(); // the window comes back with the list focused
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        untouched("activation");
        QTest::keyClick(v, Qt::Key_Down);
        QTest::keyClick(v, Qt::Key_Home);
        untouched("keys");
        // A typed letter would start the list's search; with the row pending, it must not move the
        // table.
        type(v, QStringLiteral("С"));
        untouched("search");
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->tableModel()->index(0, 1)).center());
        v->viewport()->repaint();
        untouched("click");
        // During an insert, no list row is current; during an edit, the current row stays at row
        // 1, which is record 2.
        QCOMPARE(v->currentIndex().isValid(), !inserting);
        if (!inserting)
            QCOMPARE(v->currentIndex().row(), 1);

        // Once the row is given up, the list moves the table again.
        f.orders.cancel();
        // After cancel(), the appended row is gone and the count is back to 3. The current row
        // follows recNo again, so a click moves the table to record 1.
        QCOMPARE(f.orders.recordCount(), 3);
        QCOMPARE(v->currentIndex().row(), f.orders.recNo() - 1);
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->tableModel()->index(0, 1)).center());
        QCOMPARE(f.orders.recNo(), 1);
    }

    // Num order gives Иванов, Сидоров, Петров, петрушин, Орлов. The name-column search ignores
    // case, extends the search text with each key, and keeps the last match when a key finds
    // nothing. The 150 ms timeout is shorter than the 250 ms waits, so each wait starts a fresh
    // search.
    void incrementalSearch()
    {
        Fixture f;
        f.add(QStringLiteral("Петров"), 3);
        f.add(QStringLiteral("Иванов"), 1);
        f.add(QStringLiteral("Сидоров"), 2);
        f.add(QStringLiteral("петрушин"), 4);
        f.add(QStringLiteral("Орлов"), 12);
        f.orders.first();
        DbListView v;
        v.setColumns({DbListColumn::text(QStringLiteral("Num"), QStringLiteral("Номер"), 50),
                      DbListColumn::text(QStringLiteral("Name"), QStringLiteral("Имя"), 200)});
        v.setDataSource(&f.ordersSource);
        v.setSearchTimeout(150);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        v.setFocus();
        v.setCurrentIndex(v.tableModel()->index(0, 1)); // the name column

        type(&v, QStringLiteral("п"));
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Петров"));
        type(&v, QStringLiteral("етру"));
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("петрушин"));
        // "петруz" matches no row, so the z is dropped from the search text and the table stays on
        // record 4.
        type(&v, QStringLiteral("z")); // finds nothing: dropped
        QCOMPARE(v.searchText(), QStringLiteral("петру"));
        QCOMPARE(f.orders.recNo(), 4);

        QTest::qWait(250); // a pause starts a new search, from the current row on, wrapping
        // Starting after петрушин and wrapping around, the first name beginning with "с" is
        // Сидоров.
        type(&v, QStringLiteral("с"));
        QCOMPARE(v.searchText(), QStringLiteral("с"));
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Сидоров"));

        // The number column, as shown.
        QTest::qWait(250);
        v.setCurrentIndex(v.tableModel()->index(f.orders.recNo() - 1, 0));
        // The Num column is compared as text, so "12" reaches Орлов, whose number is 12.
        type(&v, QStringLiteral("12"));
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Орлов"));

        // The key column goes through the engine's search.
        f.orders.setIndexFieldNames(QStringLiteral("Name"));
        // With Name as the index, the name column is the key column, so the search goes through
        // the table's own search. The row it finds becomes the list's current row, and a failed
        // search returns false and leaves the row alone.
        QTest::qWait(250);
        v.setCurrentIndex(v.tableModel()->index(0, 1));
        type(&v, QStringLiteral("ор"));
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Орлов"));
        QCOMPARE(v.currentIndex().row(), f.orders.recNo() - 1);
        QVERIFY(!v.search(QStringLiteral("Я"), 1));
        QCOMPARE(f.field("Name")->asString(), QStringLiteral("Орлов"));
    }

    // A hundred thousand appends run inside one transaction. The CountingModel is installed before
    // the columns and the source are set. Fewer than 3000 data() calls after showing, and again
    // after jumping to the last record, shows that the list reads only what it paints, not every
    // row.
    void hundredThousandRowsAreNotLoaded()
    {
        Fixture f;
        f.orders.startTransaction();
        for (int i = 0; i < 100000; ++i)
            f.orders.appendRecord({QStringLiteral("N%1").arg(i), double(i)});
        f.orders.commit();
        f.orders.first();

        DbListView v;
        auto *m = new CountingModel;
        v.setTableModel(m);
        v.setColumns({DbListColumn::text(QStringLiteral("Num"), QStringLiteral("Номер"), 50),
                      DbListColumn::text(QStringLiteral("Name"), QStringLiteral("Имя"), 200)});
        v.setDataSource(&f.ordersSource);
        v.resize(600, 400);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        QCoreApplication::processEvents();
        QCOMPARE(m->rowCount(), 100000);
        QVERIFY2(m->calls < 3000, qPrintable(QString::number(m->calls)));

        m->calls = 0;
        f.orders.last();
        QCoreApplication::processEvents();
        v.viewport()->repaint();
        QCOMPARE(v.currentIndex().row(), 99999);
        // This direct call on the counting model reads the last row, named "N99999" because each
        // name is "N" plus the row's loop index.
        QCOMPARE(m->data(m->index(99999, 1), Qt::DisplayRole).toString(), QStringLiteral("N99999"));
        QVERIFY2(m->calls < 3000, qPrintable(QString::number(m->calls)));
    }
};

// QTEST_MAIN creates the application object and runs each private slot in turn. The moc include is
// needed because TestControls, a Q_OBJECT class, is defined in this .cpp file.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
