/*
 * Implements the date box as a masked line edit and a drop-down button, with the calendar popup
 * built only on first use. The DbFieldLink calls load() to show a field's date and to set the
 * read-only state, and every text change runs store(), which writes the field when the text is a
 * whole valid date or all blanks. An event filter on the inner edit emits entered and exited, and
 * on a real focus loss it runs leave(). leave() calls commit() to expand a two-digit year or
 * report text that is no date. editable() combines standalone mode with the link's canModify(),
 * and load() and setStandalone() apply it again to the edit and the button.
 */
#include "DbDateEdit.h"

#include "Clock.h"
#include "DbTable.h"
#include "Prompt.h"

#include <QCalendarWidget>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QScreen>
#include <QToolButton>

namespace {
// The single format used both to parse a complete text and to show a date; it matches the input
// mask's day.month.year layout.
const QString kFormat = QStringLiteral("dd.MM.yyyy");

// Entering the box selects all of it: typed digits replace the date instead
// of overwriting it from the first position (05.03.24 over 15.01.2024 would
// give 05.03.2424). A click keeps its own cursor.
class DateLine : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        // A click keeps the cursor where it landed, and focus coming back from a popup keeps the
        // selection as it was.
        if (event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason)
            selectAll();
    }
};

// Returns true only when s is non-empty and holds nothing but digits, so a blank part such as "  "
// never counts as digits.
bool digits(QStringView s)
{
    for (const QChar c : s)
        if (!c.isDigit())
            return false;
    return !s.isEmpty();
}
}

DbDateEdit::DbDateEdit(QWidget *parent)
    : QWidget(parent),
      m_link(new DbFieldLink(this, [this](DbField *f) { load(f); })),
      m_edit(new DateLine(this)),
      m_button(new QToolButton(this))
{
    // With no margins or spacing, the edit and the button read as one control.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_edit);
    row->addWidget(m_button);
    // Blanks are spaces, so an empty date reads "  .  .    ".
    m_edit->setInputMask(QStringLiteral("99.99.9999; "));
    // The box starts read-only with its button disabled; load() and setStandalone() open it once
    // the link or standalone mode allows editing.
    m_edit->setReadOnly(true);
    // The filter sees the inner edit's focus and key events, because focus goes through the focus
    // proxy to the edit and not to this widget.
    m_edit->installEventFilter(this);
    m_button->setArrowType(Qt::DownArrow);
    // With NoFocus, a click on the button does not pull focus out of the edit, so it does not run
    // leave() and commit().
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_button->setEnabled(false);
    setFocusProxy(m_edit);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(m_edit->sizePolicy());
    connect(m_button, &QToolButton::clicked, this, &DbDateEdit::showCalendar);
    // Every change to the text passes through store(), whether it was typed, set by setDate() or
    // made by load().
    connect(m_edit, &QLineEdit::textChanged, this, &DbDateEdit::store);
}

void DbDateEdit::bind(DbDataSource *source, const QString &fieldName) { m_link->bind(source, fieldName); }

void DbDateEdit::setStandalone(bool standalone)
{
    m_standalone = standalone;
    m_edit->setReadOnly(!editable());
    m_button->setEnabled(editable());
}

// A standalone box is always editable; a bound box follows the link's canModify().
bool DbDateEdit::editable() const { return m_standalone || m_link->canModify(); }

QString DbDateEdit::text() const { return m_edit->displayText(); }

void DbDateEdit::setText(const QString &text) { m_edit->setText(text); }

// The text counts as blank when only spaces and separators remain, as in "  .  .    ".
bool DbDateEdit::isBlank() const
{
    for (const QChar c : text())
        if (c != QLatin1Char(' ') && c != QLatin1Char('.'))
            return false;
    return true;
}

// The text counts as complete when no blank position is left; this does not check that the date
// exists, so "31.02.2024" is complete.
bool DbDateEdit::isComplete() const { return !text().contains(QLatin1Char(' ')); }

// Spaces and dots are removed first: "0 .  .    " leaves "0" and counts as zero, while "00.  .
// " leaves "00" and does not.
bool DbDateEdit::isZero() const
{
    QString digitsTyped = text();
    digitsTyped.remove(QLatin1Char(' ')).remove(QLatin1Char('.'));
    return digitsTyped == QLatin1String("0");
}

QString DbDateEdit::commit()
{
    // No validation happens, and no message is returned, for a box that cannot be edited, a blank
    // box, or an allowed lone zero.
    if (!editable() || isBlank() || (m_zeroAllowed && isZero()))
        return QString();
    const QString t = text();
    // Day and month whole, the year in two digits: the century is ours to add.
    if (t.size() == 10 && digits(QStringView(t).mid(0, 2)) && digits(QStringView(t).mid(3, 2))
        && digits(QStringView(t).mid(6, 2)) && QStringView(t).mid(8, 2) == QLatin1String("  ")) {
        // Worked example: "05.03.24  " gives yy = 24 and so 5 March 2024, while "05.03.87  " gives
        // 1987.
        const int yy = QStringView(t).mid(6, 2).toInt();
        const QDate d(yy < 50 ? 2000 + yy : 1900 + yy, QStringView(t).mid(3, 2).toInt(), QStringView(t).mid(0, 2).toInt());
        // An impossible day such as "31.02.24  " stays as typed and falls through to the error
        // message below.
        if (d.isValid())
            setDate(d); // written as any whole date is
    }
    if (date().isValid())
        return QString();
    // Trailing blanks are cut, so the message quotes "05.03.2" and not the padded pattern.
    QString shown = text();
    while (shown.endsWith(QLatin1Char(' ')))
        shown.chop(1);
    return QStringLiteral("Неверная дата: «%1». Введите день, месяц и год (ДД.ММ.ГГГГ) или оставьте поле пустым.").arg(shown);
}

// The text is parsed only when every position is filled; fromString() still rejects impossible
// dates such as 31.02.2024.
QDate DbDateEdit::date() const { return isComplete() ? QDate::fromString(text(), kFormat) : QDate(); }

void DbDateEdit::setDate(const QDate &date) { m_edit->setText(date.isValid() ? date.toString(kFormat) : QString()); }

bool DbDateEdit::isReadOnly() const { return m_edit->isReadOnly(); }

void DbDateEdit::load(DbField *field)
{
    // The link calls this through the callback set in the constructor; a null field shows the
    // empty pattern.
    setDate(field ? field->asDate() : QDate());
    m_edit->setReadOnly(!editable());
    m_button->setEnabled(editable());
}

void DbDateEdit::store()
{
    Q_EMIT textChanged(text());
    // textChanged is emitted for every change, loads included, but the field is written only
    // outside loading, so showing a row never writes it back.
    if (m_link->loading())
        return;
    // All blanks clear the field. A partial or impossible date writes nothing and stays in the box
    // until commit() reports it.
    if (isBlank()) {
        m_link->write([](DbField &f) { f.clear(); });
        return;
    }
    const QDate d = date();
    if (d.isValid())
        m_link->write([&](DbField &f) { f.setAsDate(d); });
}

void DbDateEdit::leave()
{
    // m_leaving blocks a nested leave() while the error prompt is up, so one exit gives one
    // message.
    if (m_leaving)
        return;
    const QScopedValueRollback<bool> guard(m_leaving, true);
    // What was typed stays in the box for the user to put right.
    const QString message = commit();
    if (!message.isEmpty())
        Prompt::showError(message);
}

bool DbDateEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const auto *e = static_cast<QFocusEvent *>(event);
            // Popup and window-activation focus changes are ignored, so opening the calendar or
            // switching windows does not count as entering or leaving the box.
            if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
                Q_EMIT entered();
            break;
        }
        case QEvent::FocusOut: {
            const auto *e = static_cast<QFocusEvent *>(event);
            if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason) {
                leave();
                Q_EMIT exited();
            }
            break;
        }
        case QEvent::KeyPress: {
            const auto *e = static_cast<QKeyEvent *>(event);
            // Alt+Down and F4 open the calendar, and they are consumed so the edit does not act on
            // them as well.
            if ((e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier)) || e->key() == Qt::Key_F4) {
                showCalendar();
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCalendarWidget *DbDateEdit::calendar()
{
    // The popup frame and the calendar are made once and reused after that; the frame is a child
    // of this widget.
    if (!m_calendar) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setFrameShape(QFrame::Box);
        auto *box = new QHBoxLayout(m_popup);
        box->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setGridVisible(true);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        box->addWidget(m_calendar);
        // Clicking or activating a day hides the popup, sets the date only if the box is still
        // editable, and returns focus to the edit. setDate() goes through store() and writes the
        // field.
        const auto pick = [this](const QDate &d) {
            hideCalendar();
            if (editable())
                setDate(d);
            m_edit->setFocus(Qt::OtherFocusReason);
        };
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
    }
    return m_calendar;
}

void DbDateEdit::showCalendar()
{
    if (!editable())
        return;
    QCalendarWidget *cal = calendar();
    const QDate d = date();
    // The calendar opens at the box's date or, when the text is no whole date, at today's date.
    cal->setSelectedDate(d.isValid() ? d : Clock::today());
    m_popup->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        // The popup goes below the box, or above it if it would pass the screen's bottom. The x
        // position is clamped to the available area: a 300-pixel popup on a screen whose right
        // edge is 1919 starts at 1619 at most.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        at.setX(qBound(area.left(), at.x(), qMax(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(at);
    m_popup->show();
    // Focus goes to the calendar with PopupFocusReason, which the filter ignores, so opening the
    // calendar does not run leave().
    cal->setFocus(Qt::PopupFocusReason);
}

void DbDateEdit::hideCalendar()
{
    if (m_popup)
        m_popup->hide();
}
