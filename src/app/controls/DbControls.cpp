/*
 * Data-aware editing controls: each wraps a Qt widget in a DbFieldLink that calls the control's
 * load with the bound field whenever the link refreshes, and writes the user's changes back
 * through the link's write. Changes made while the link reports loading are not written, so
 * showing a value does not store it again. Each control follows the link's canModify for whether
 * it can be edited. Each emits entered and exited only on focus moves within a window, not on
 * pop-ups or window switches. pendingError checks a form's controls for rejected values before a
 * record is posted.
 */
#include "DbControls.h"

#include "DbDateEdit.h"
#include "DbTable.h"
#include "KvError.h"
#include "Prompt.h"

#include <QFocusEvent>
#include <QScopedValueRollback>
#include <QKeyEvent>
#include <QWheelEvent>

namespace {
// Moving between windows or opening a pop-up is not entering or leaving a control.
bool countsAsMove(const QFocusEvent *e)
{
    // Focus lost to a pop-up (such as a combo's list) or gained back when the window is activated
    // is ignored.
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
}

int widthOf(const DbField *f)
{
    // A String field with a positive size limits the text to that size, for example 40 characters;
    // other types, a size of 0 or no field give 32767, QLineEdit's own default.
    return (f && f->dataType() == FieldType::String && f->size() > 0) ? f->size() : 32767;
}

bool changesItem(const QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_PageUp: case Qt::Key_PageDown:
    // The keys a combo box uses to change its item; F4 opens its list.
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_F4:
        return true;
    default:
        return false;
    }
}
} // namespace

// ---- DbEdit -------------------------------------------------------------------

DbEdit::DbEdit(QWidget *parent) : QLineEdit(parent), m_link(new DbFieldLink(this, [this](DbField *f) { load(f); }))
{
    // Read-only until the first load applies canModify.
    setReadOnly(true);
    // Every text change, typed or set by load, goes through store, which skips the ones made while
    // the link is loading.
    connect(this, &QLineEdit::textChanged, this, &DbEdit::store);
}

void DbEdit::bind(DbDataSource *source, const QString &fieldName) { m_link->bind(source, fieldName); }

void DbEdit::load(DbField *field)
{
    const QString mask = field ? field->editMask() : QString();
    // The Qt mask is rebuilt only when the field's edit mask differs from the one last applied.
    if (mask != m_mask) {
        m_mask = mask;
        setInputMask(DbControls::qtInputMask(mask));
    }
    // With a mask the length is left to the mask.
    if (mask.isEmpty())
        setMaxLength(widthOf(field));
    setText(field ? field->asString() : QString());
    setReadOnly(!m_link->canModify());
    // A newly loaded value replaces a rejected one, so its kept error goes with it.
    m_error.clear();
}

void DbEdit::store()
{
    if (m_link->loading())
        return;
    // With a mask, the shown text is turned into the stored value by DbControls::maskedValue;
    // without one, the plain text is stored.
    const QString value = m_mask.isEmpty() ? text() : DbControls::maskedValue(displayText(), m_mask);
    try {
        // The error is cleared only when the write went through; a write that did not happen
        // leaves it as it was.
        if (m_link->write([&](DbField &f) { f.setAsString(value); }))
            m_error.clear();
    } catch (const KvError &e) {
        m_error = e.message(); // kept in the box until it is left
    }
}

void DbEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (countsAsMove(event))
        Q_EMIT entered();
}

void DbEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!countsAsMove(event))
        return;
    if (!m_error.isEmpty()) {
        // Copied first because reload loads the field again, and load clears m_error.
        const QString message = m_error;
        m_link->reload();
        Prompt::showError(message);
    }
    // Emitted after any error message has been shown.
    Q_EMIT exited();
}

// ---- DbMemo -------------------------------------------------------------------

DbMemo::DbMemo(QWidget *parent) : QPlainTextEdit(parent), m_link(new DbFieldLink(this, [this](DbField *f) { load(f); }))
{
    // Tab moves to the next control instead of typing a tab character.
    setTabChangesFocus(true);
    setReadOnly(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_link->loading())
            m_link->write([&](DbField &f) { f.setAsString(toPlainText()); });
    });
}

void DbMemo::bind(DbDataSource *source, const QString &fieldName) { m_link->bind(source, fieldName); }

void DbMemo::load(DbField *field)
{
    setPlainText(field ? field->asString() : QString());
    setReadOnly(!m_link->canModify());
}

void DbMemo::focusInEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusInEvent(event);
    if (countsAsMove(event))
        Q_EMIT entered();
}

void DbMemo::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (countsAsMove(event))
        Q_EMIT exited();
}

// ---- DbComboBox ---------------------------------------------------------------

DbComboBox::DbComboBox(QWidget *parent) : QComboBox(parent), m_link(new DbFieldLink(this, [this](DbField *f) { load(f); }))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // Editable so that a value missing from the list can be typed; NoInsert keeps typed values out
    // of the list.
    setCompleter(nullptr); // inline completion would store more than was typed
    lineEdit()->setReadOnly(true);
    connect(this, &QComboBox::editTextChanged, this, [this](const QString &text) {
        if (!m_link->loading())
            m_link->write([&](DbField &f) { f.setAsString(text); });
    });
}

void DbComboBox::bind(DbDataSource *source, const QString &fieldName) { m_link->bind(source, fieldName); }

void DbComboBox::setItems(const QStringList &items)
{
    // Replacing the list keeps the shown text: with signals blocked nothing is written to the
    // field, and a text missing from the new list, say "ABC", is put back as free text at index
    // -1.
    const QString keep = currentText();
    const QSignalBlocker block(this);
    clear();
    addItems(items);
    const int i = findText(keep, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentIndex(i);
    if (i < 0)
        setEditText(keep);
}

void DbComboBox::load(DbField *field)
{
    const QString value = field ? field->asString() : QString();
    lineEdit()->setMaxLength(widthOf(field));
    // An exact, case-sensitive match selects the item; any other value is shown as typed text.
    const int i = findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentIndex(i);
    if (i < 0)
        setEditText(value);
    lineEdit()->setReadOnly(!m_link->canModify());
}

void DbComboBox::showPopup()
{
    // In a read-only state the list does not open, and the keys and wheel below cannot change the
    // item either.
    if (m_link->canModify())
        QComboBox::showPopup();
}

void DbComboBox::keyPressEvent(QKeyEvent *event)
{
    if (!m_link->canModify() && changesItem(event)) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DbComboBox::wheelEvent(QWheelEvent *event)
{
    if (m_link->canModify())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

void DbComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    if (countsAsMove(event))
        Q_EMIT entered();
}

void DbComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (countsAsMove(event))
        Q_EMIT exited();
}

// ---- DbLookupComboBox ---------------------------------------------------------

DbLookupComboBox::DbLookupComboBox(QWidget *parent)
    : QComboBox(parent), m_link(new DbFieldLink(this, [this](DbField *f) { load(f); }))
{
    // Not editable: values come only from the list, or from the field as shown by show().
    setEditable(false);
    // A value missing from the list is shown as the placeholder: in the
    // normal text colour, since it is the stored value, not a hint.
    QPalette p = palette();
    p.setColor(QPalette::PlaceholderText, p.color(QPalette::ButtonText));
    setPalette(p);
    connect(this, &QComboBox::currentIndexChanged, this, &DbLookupComboBox::choose);
}

void DbLookupComboBox::bind(DbDataSource *source, const QString &fieldName) { m_link->bind(source, fieldName); }

void DbLookupComboBox::setLookup(DbDataSource *listSource, const QString &listField)
{
    // The list's rows come from this source's table and field; refreshItems fills the items at
    // once.
    m_listSource = listSource;
    m_listField = listField;
    refreshItems();
}

void DbLookupComboBox::refreshItems()
{
    QStringList values;
    DbTable *t = m_listSource ? m_listSource->dataSet() : nullptr;
    // An inactive table or a missing field gives an empty list, which clears any items shown
    // before.
    if (t && t->active()) {
        if (const DbField *f = t->findField(m_listField)) {
            // Read in place: walking the cursor would disturb the directory's current row.
            const int n = t->recordCount();
            values.reserve(n);
            // Rows are numbered from 1 to the record count.
            for (int i = 1; i <= n; ++i)
                values << t->valueAt(i, f->index()).toString();
        }
    }
    QStringList now;
    for (int i = 0; i < count(); ++i)
        now << itemText(i);
    // An unchanged list is left alone, keeping the current item and any open list.
    if (now == values)
        return;
    {
        // m_filling stops choose() from writing while items are cleared and added.
        const QScopedValueRollback<bool> guard(m_filling, true);
        clear();
        addItems(values);
    }
    // Selects the field's value again in the new items.
    show(m_value);
}

void DbLookupComboBox::load(DbField *field) { show(field ? field->asString() : QString()); }

void DbLookupComboBox::show(const QString &value)
{
    {
        const QScopedValueRollback<bool> guard(m_filling, true);
        // An empty value selects nothing; a value missing from the list selects nothing and is
        // shown as the placeholder text.
        const int i = value.isEmpty() ? -1 : findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
        setCurrentIndex(i);
        setPlaceholderText(i < 0 ? value : QString());
    }
    // valueChanged fires only when the shown value differs from the last one.
    if (value != m_value) {
        m_value = value;
        Q_EMIT valueChanged(value);
    }
}

void DbLookupComboBox::choose(int index)
{
    // Index changes made by filling or by loading are not user choices and are not written.
    if (m_filling || m_link->loading())
        return;
    // Index -1 writes an empty text.
    const QString value = index < 0 ? QString() : itemText(index);
    if (m_link->write([&](DbField &f) { f.setAsString(value); })) {
        show(value);
    } else {
        show(m_value); // not editable now: back to what the field holds
    }
}

void DbLookupComboBox::showPopup()
{
    if (!m_link->canModify())
        return;
    // Refreshed first so the list shows the directory as it is now.
    refreshItems();
    QComboBox::showPopup();
}

void DbLookupComboBox::keyPressEvent(QKeyEvent *event)
{
    // These keys pass even when read-only so focus can still move and dialog keys still work.
    const bool navigation = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab
                            || event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return
                            || event->key() == Qt::Key_Enter;
    if (!m_link->canModify() && !navigation) {
        event->ignore();
        return;
    }
    // Delete or Backspace first drops the selected item, and choose() writes an empty text; when
    // nothing is selected but a value missing from the list is shown as the placeholder, the field
    // is cleared directly.
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (currentIndex() >= 0)
            setCurrentIndex(-1); // written by choose()
        else if (!m_value.isEmpty() && m_link->write([](DbField &f) { f.clear(); }))
            show(QString());
        return;
    }
    QComboBox::keyPressEvent(event);
}

void DbLookupComboBox::wheelEvent(QWheelEvent *event)
{
    if (m_link->canModify())
        QComboBox::wheelEvent(event);
    else
        event->ignore();
}

void DbLookupComboBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    if (!countsAsMove(event))
        return;
    // Entering the box refreshes its items, since the directory may have changed while it was
    // elsewhere.
    refreshItems();
    Q_EMIT entered();
}

void DbLookupComboBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (countsAsMove(event))
        Q_EMIT exited();
}

// ---- DbCheckBox ---------------------------------------------------------------

DbCheckBox::DbCheckBox(QWidget *parent) : DbCheckBox(QString(), parent) {}

DbCheckBox::DbCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), m_link(new DbFieldLink(this, [this](DbField *f) { load(f); }))
{
    connect(this, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_link->loading())
            m_link->write([&](DbField &f) { f.setAsBoolean(on); });
    });
}

void DbCheckBox::bind(DbDataSource *source, const QString &fieldName) { m_link->bind(source, fieldName); }

// No field shows the box unchecked.
void DbCheckBox::load(DbField *field) { setChecked(field && field->asBoolean()); }

void DbCheckBox::nextCheckState()
{
    // Blocks clicks and the space bar when read-only; load still sets the state through
    // setChecked.
    if (m_link->canModify())
        QCheckBox::nextCheckState();
}

void DbCheckBox::focusInEvent(QFocusEvent *event)
{
    QCheckBox::focusInEvent(event);
    if (countsAsMove(event))
        Q_EMIT entered();
}

void DbCheckBox::focusOutEvent(QFocusEvent *event)
{
    QCheckBox::focusOutEvent(event);
    if (countsAsMove(event))
        Q_EMIT exited();
}

// ---- Checks before a post -----------------------------------------------------

QWidget *DbControls::pendingError(QWidget *root, QString *message)
{
    // findChildren searches all descendants; the first control with an error is returned and the
    // rest are not checked.
    const auto boxes = root->findChildren<QWidget *>();
    for (QWidget *w : boxes) {
        QString error;
        if (auto *e = qobject_cast<DbEdit *>(w); e && !e->error().isEmpty())
            error = e->error() + QStringLiteral(". Исправьте значение или очистите поле.");
        else if (auto *d = qobject_cast<DbDateEdit *>(w))
            error = d->commit();
        if (!error.isEmpty()) {
            if (message)
                *message = error;
            return w;
        }
    }
    // Null when no control holds an error; message is then left untouched.
    return nullptr;
}
