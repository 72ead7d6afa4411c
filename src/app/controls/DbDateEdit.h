#pragma once
#include "DbFieldLink.h"

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QFrame;
class QLineEdit;
class QToolButton;

// A date box: a line edit with the pattern "  .  .    " (day, month, four-digit
// year; blanks are spaces) and a button that drops a calendar down (also
// Alt+Down). An empty date shows the empty pattern.
//
// Bound to a date field (DbFieldLink rules), the box writes the field when
// its text is a whole valid date, and empties it when the text is all
// blanks. Entering the box selects its whole text, so that what is typed
// replaces the date. A two-digit year (05.03.24) is taken when the box is
// left: 00-49 as 20xx, 50-99 as 19xx, shown expanded and written. Any other
// text that is no date (05.03.2, 31.02.2024) stays in the box unwritten and
// is reported ("Неверная дата: ...") when the box is left; the window asks
// commit() before it posts the row and refuses while it fails. A lone "0"
// with the rest blank is such a text too, unless setZeroAllowed(true): then
// it is left to the window to give it a meaning of its own.
class DbDateEdit : public QWidget {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget *parent = nullptr);
    void bind(DbDataSource *source, const QString &fieldName);
    DbFieldLink *link() const { return m_link; }

    // The text as shown, blanks as spaces: "05.03.2024", "  .  .    ", "0 .  .    ".
    QString text() const;
    // Puts a text into the pattern position by position ("0 .  .   " gives a
    // "0" in the first position), written by the rule above.
    void setText(const QString &text);
    // The date in the box; invalid unless the text is a whole valid date.
    QDate date() const;
    // An invalid date empties the box.
    void setDate(const QDate &date);
    bool isBlank() const;    // nothing but the pattern
    bool isComplete() const; // every position filled
    bool isZero() const;     // a lone "0", the rest blank

    // A box of its own, bound to no field (a period chosen in a window):
    // always editable; the window reads date().
    void setStandalone(bool standalone);
    bool standalone() const { return m_standalone; }

    void setZeroAllowed(bool allowed) { m_zeroAllowed = allowed; }
    bool zeroAllowed() const { return m_zeroAllowed; }
    // Makes the text good before a post: expands a two-digit year and writes
    // the date. Returns the message for a text that is no date, empty when
    // the box holds a date, nothing, or an allowed "0" (or cannot write).
    QString commit();

    QLineEdit *lineEdit() const { return m_edit; }
    QToolButton *calendarButton() const { return m_button; }
    // The drop-down calendar (made on first use).
    QCalendarWidget *calendar();
    void showCalendar();
    void hideCalendar();

    bool isReadOnly() const;

Q_SIGNALS:
    void textChanged(const QString &text);
    void entered();
    void exited();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load(DbField *field);
    void store();
    void leave();
    bool editable() const;
    DbFieldLink *m_link;
    QLineEdit *m_edit;
    QToolButton *m_button;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
    bool m_leaving = false;
    bool m_zeroAllowed = false;
    bool m_standalone = false;
};
