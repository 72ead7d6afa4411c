/*
 * Shows a data source's table as a read-only grid. DbTableModel reads each cell straight from the
 * table by record number, and DbListView keeps the view's current row and the table's current
 * record in step. The model listens to the source's recordChanged and stateChanged signals and
 * runs sync(). sync() resets the model when the table's activity or row count changes, otherwise
 * marks every cell changed, and then emits currentRowChanged. The view's followTable() selects
 * that row, and its currentChanged() moves the table when the user picks another row; m_following
 * and m_moving keep these two directions from feeding each other. Typed letters drive an
 * incremental search, and fitColumns() sizes the columns to fill the viewport.
 */
#include "DbListView.h"

#include <QFontMetrics>
#include <QtMath>
#include <QGuiApplication>

#include "DbFieldLink.h"
#include "DbTable.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStyle>

#include <algorithm>

// ---- DbListRow / DbListColumn -------------------------------------------------

QVariant DbListRow::value(const QString &fieldName) const
{
    // The field is looked up by name on each call; an unknown name or a missing table gives an
    // invalid QVariant. m_recNo is a 1-based record number.
    const DbField *f = m_table ? m_table->findField(fieldName) : nullptr;
    return f ? m_table->valueAt(m_recNo, f->index()) : QVariant();
}

// A text column shows its field's value; when a formatter is set, it replaces the field's default
// display text.
DbListColumn DbListColumn::text(const QString &field, const QString &caption, int width, Qt::Alignment alignment,
                                std::function<QString(const QVariant &)> formatter)
{
    DbListColumn c;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.alignment = alignment;
    c.formatter = std::move(formatter);
    return c;
}

// A two-state picture column: the predicate on the row decides, and without one, the field's value
// read as a bool decides.
DbListColumn DbListColumn::picture(const QString &field, const QString &caption, int width, const QIcon &iconTrue,
                                   const QString &textTrue, const QIcon &iconFalse, const QString &textFalse,
                                   std::function<bool(const DbListRow &)> predicate)
{
    DbListColumn c;
    c.kind = Picture;
    c.field = field;
    c.caption = caption;
    c.width = width;
    c.alignment = Qt::AlignCenter;
    c.iconTrue = iconTrue;
    c.textTrue = textTrue;
    c.iconFalse = iconFalse;
    c.textFalse = textFalse;
    c.predicate = std::move(predicate);
    return c;
}

// A picture column with no field: choose() returns an index into icons and texts, and an index out
// of range gives an empty icon and empty text through value().
DbListColumn DbListColumn::pictures(const QString &caption, int width, const QVector<QIcon> &icons, const QStringList &texts,
                                    std::function<int(const DbListRow &)> choose)
{
    DbListColumn c;
    c.kind = Picture;
    c.caption = caption;
    c.width = width;
    c.alignment = Qt::AlignCenter;
    c.icons = icons;
    c.texts = texts;
    c.choose = std::move(choose);
    return c;
}

// ---- DbTableModel -------------------------------------------------------------

DbTableModel::DbTableModel(QObject *parent) : QAbstractTableModel(parent) {}

// The table is fetched from the source on each call, so a source that switches to another data set
// is followed.
DbTable *DbTableModel::table() const { return m_source ? m_source->dataSet() : nullptr; }

void DbTableModel::setDataSource(DbDataSource *source)
{
    // The old connections are cut first, so a previous source no longer triggers sync().
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_source = source;
    if (source) {
        m_links << connect(source, &DbDataSource::recordChanged, this, &DbTableModel::sync);
        m_links << connect(source, &DbDataSource::stateChanged, this, &DbTableModel::sync);
    }
    // The model is emptied to inactive with zero rows, so the sync() that follows sees a change
    // and rebuilds the rows and field indices.
    beginResetModel();
    m_active = false;
    m_rows = 0;
    endResetModel();
    sync();
}

void DbTableModel::setColumns(const QVector<DbListColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    // Field indices are resolved inside the reset, so the view never reads cells through stale
    // indices.
    resolveFields();
    endResetModel();
    sync();
}

void DbTableModel::resolveFields()
{
    // Each column maps to its field's index in the table. A column with no field, an unknown name
    // or an inactive table gets -1, and valueOf() then returns nothing for it.
    m_fieldIndex.clear();
    DbTable *t = table();
    for (const DbListColumn &c : std::as_const(m_columns)) {
        const DbField *f = (t && t->active() && !c.field.isEmpty()) ? t->findField(c.field) : nullptr;
        m_fieldIndex << (f ? f->index() : -1);
    }
}

void DbTableModel::sync()
{
    DbTable *t = table();
    const bool active = t && t->active();
    const int rows = active ? t->recordCount() : 0;
    // The model resets only when activity or row count changes. A post that leaves 10 rows at 10
    // keeps the view's scroll position and just repaints.
    if (active != m_active || rows != m_rows) {
        beginResetModel();
        m_active = active;
        m_rows = rows;
        resolveFields();
        endResetModel();
    } else if (m_rows > 0 && !m_columns.isEmpty()) {
        // Same count, other contents perhaps (a post, another order): the
        // cells are read again when painted.
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
    }
    int current = -1;
    // The view row is recNo minus one. While the table is inserting, -1 is reported, so the view
    // selects nothing.
    if (active && t->state() != DbTable::Insert && m_rows > 0)
        current = t->recNo() - 1;
    Q_EMIT currentRowChanged(current);
}

int DbTableModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }

int DbTableModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant DbTableModel::valueOf(int row, int column) const
{
    DbTable *t = table();
    const int f = m_fieldIndex.value(column, -1);
    if (!t || !t->active() || f < 0)
        return QVariant();
    // View rows are 0-based and record numbers 1-based, so row 0 reads record 1.
    return t->valueAt(row + 1, f);
}

QString DbTableModel::cellText(int row, int column) const
{
    // Out-of-range cells and picture columns give no text. Otherwise the formatter wins, then
    // DbControls::displayText() with the field's definition, and an unresolved field shows empty
    // text. search() compares against this same text.
    if (column < 0 || column >= m_columns.size() || row < 0 || row >= m_rows)
        return QString();
    const DbListColumn &c = m_columns[column];
    if (c.kind == DbListColumn::Picture)
        return QString();
    const QVariant v = valueOf(row, column);
    if (c.formatter)
        return c.formatter(v);
    const int f = m_fieldIndex.value(column, -1);
    return f < 0 ? QString() : DbControls::displayText(table()->fields(f)->def(), v);
}

QVariant DbTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return QVariant();
    const DbListColumn &c = m_columns[index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return int(c.alignment);
    case Qt::DecorationRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        // The icon, the tooltip and the accessible text of a picture column come from the same
        // choice for the row, so they always agree.
        if (c.kind != DbListColumn::Picture)
            return QVariant();
        if (c.choose) {
            // The row passed to choose() and to the predicate carries the 1-based record number.
            const int which = c.choose(DbListRow(table(), index.row() + 1));
            if (role == Qt::DecorationRole)
                return c.icons.value(which);
            return c.texts.value(which);
        }
        bool on;
        if (c.predicate)
            on = c.predicate(DbListRow(table(), index.row() + 1));
        else
            on = valueOf(index.row(), index.column()).toBool();
        if (role == Qt::DecorationRole)
            return on ? c.iconTrue : c.iconFalse;
        return on ? c.textTrue : c.textFalse;
    }
    default:
        return QVariant();
    }
}

QVariant DbTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        const QString &caption = m_columns[section].caption;
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return caption;
        // A caption wider than its column keeps its beginning in sight.
        if (role == Qt::TextAlignmentRole && QFontMetrics(QGuiApplication::font()).horizontalAdvance(caption) + 8 > m_columns[section].width)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DbTableModel::flags(const QModelIndex &index) const
{
    // Cells can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- DbListView ---------------------------------------------------------------

DbListView::DbListView(QWidget *parent) : QTableView(parent), m_model(new DbTableModel(this))
{
    setModel(m_model);
    connectModel();
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setTabKeyNavigation(false);
    setSortingEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the columns fill the width
    // Uniform rows: the view then never asks for the size of rows it does not show.
    verticalHeader()->hide();
    // Fixed-height rows are set to the font height plus 6 pixels.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(false);
    // The columns are sized to fill the width exactly; the style's minimum
    // would push a narrow one past the edge.
    horizontalHeader()->setMinimumSectionSize(8);
}

void DbListView::setDataSource(DbDataSource *source) { m_model->setDataSource(source); }

void DbListView::setColumns(const QVector<DbListColumn> &columns)
{
    m_model->setColumns(columns);
    // Resetting m_fittedWidth forces a refit even when the viewport width has not changed.
    m_fittedWidth = -1;
    fitColumns();
}

void DbListView::setTableModel(DbTableModel *model)
{
    // A null model, or the model already in use, changes nothing.
    if (!model || model == m_model)
        return;
    DbTableModel *old = m_model;
    model->setParent(this);
    // The new model takes over the old one's columns and source before it is installed; the old
    // model is deleted only after the view has switched away from it.
    model->setColumns(old->columns());
    model->setDataSource(old->dataSource());
    m_model = model;
    setModel(model);
    connectModel();
    delete old;
    m_fittedWidth = -1;
    fitColumns();
    // The final sync() puts the view's selection on the table's current record.
    model->sync();
}

void DbListView::connectModel()
{
    // Only one currentRowChanged connection is kept, to the model in use, so a replaced model can
    // no longer move the selection.
    disconnect(m_follow);
    m_follow = connect(m_model, &DbTableModel::currentRowChanged, this, &DbListView::followTable);
}

void DbListView::followTable(int row)
{
    // The view moved the table to its own current row: the rows chosen
    // with Ctrl and Shift stay as the user left them.
    if (m_moving && row >= 0 && currentIndex().isValid() && currentIndex().row() == row)
        return;
    // While m_following is set, currentChanged() does not move the table, and selectionCommand()
    // selects the row alone.
    const QScopedValueRollback<bool> guard(m_following, true);
    // A row outside the model, such as the -1 that sync() reports while inserting, clears the
    // selection.
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clear();
        return;
    }
    // The focused column is kept, so the keyboard search stays on it.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex idx = m_model->index(row, column);
    if (currentIndex() != idx || !selectionModel()->isRowSelected(row, QModelIndex()))
        setCurrentIndex(idx); // through the view, so that Shift extends from here (selectionCommand)
    scrollTo(idx);
}

void DbListView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_following || !current.isValid())
        return;
    DbTable *t = m_model->table();
    if (!t || !t->active())
        return;
    // A row being inserted or edited belongs to the window editing it: a
    // move would post it, so the list goes back to what the table shows
    // (nothing while inserting), whatever made its current row change.
    if (t->editing()) {
        followTable(t->state() == DbTable::Insert ? -1 : t->recNo() - 1);
        return;
    }
    // The table is already on this record, as it is after followTable() set the row, so there is
    // nothing to move.
    if (t->recNo() == current.row() + 1)
        return;
    // If setRecNo() throws, the view returns to the table's record and the exception passes on to
    // the caller.
    try {
        const QScopedValueRollback<bool> moving(m_moving, true);
        t->setRecNo(current.row() + 1); // a pending edit is posted, as any move does
    } catch (...) {
        followTable(t->recNo() - 1);
        throw;
    }
}

QItemSelectionModel::SelectionFlags DbListView::selectionCommand(const QModelIndex &index, const QEvent *event) const
{
    // Following the table chooses its row alone, whatever keys are held.
    if (m_following)
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    return QTableView::selectionCommand(index, event);
}

bool DbListView::search(const QString &text, int column)
{
    DbTable *t = m_model->table();
    const auto &columns = m_model->columns();
    // Nothing moves and false is returned for an inactive or editing table, empty text, a column
    // out of range, or a picture column.
    if (!t || !t->active() || t->editing() || text.isEmpty() || column < 0 || column >= columns.size())
        return false;
    const DbListColumn &c = columns[column];
    if (c.kind == DbListColumn::Picture)
        return false;
    const DbField *f = t->findField(c.field);
    const QString firstKey = t->indexFieldNames().section(QLatin1Char(';'), 0, 0);
    // When the column is a plain string field that is also the first key of the table's index, the
    // table's own partial, case-insensitive locate() is used; otherwise the rows are scanned.
    if (f && !c.formatter && f->dataType() == FieldType::String && firstKey.compare(c.field, Qt::CaseInsensitive) == 0)
        return t->locate(c.field, text, DbTable::PartialKey | DbTable::CaseInsensitive);
    const int n = m_model->rowCount();
    if (n == 0)
        return false;
    // The scan starts at the current row and wraps around: with 5 rows and current record 4, it
    // tries rows 3, 4, 0, 1 and 2. Trying the current row first keeps the table where it is while
    // a longer prefix still matches there.
    const int start = qBound(0, t->recNo() - 1, n - 1);
    for (int k = 0; k < n; ++k) {
        const int row = (start + k) % n;
        if (m_model->cellText(row, column).startsWith(text, Qt::CaseInsensitive)) {
            t->setRecNo(row + 1);
            return true;
        }
    }
    return false;
}

QList<int> DbListView::selectedRecNos() const
{
    // The selected rows are returned as 1-based record numbers in ascending order, whatever order
    // they were picked in.
    QList<int> out;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        out << i.row() + 1;
    std::sort(out.begin(), out.end());
    return out;
}

void DbListView::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter are taken for enterPressed and never reach the table view's own handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        Q_EMIT enterPressed();
        return;
    }
    // The focused column; a picture column hands over to the next text column.
    int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const auto &columns = m_model->columns();
    // When only picture columns follow, column ends past the last one, and search() then returns
    // false.
    while (column < columns.size() && columns[column].kind == DbListColumn::Picture)
        ++column;
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Backspace shortens the search text and searches again from the current row; deleting the
    // last letter leaves the table where it is.
    if (plain && event->key() == Qt::Key_Backspace && !m_search.isEmpty()) {
        m_search.chop(1);
        m_lastKey.restart();
        if (!m_search.isEmpty())
            search(m_search, column);
        event->accept();
        return;
    }
    const QString typed = event->text();
    if (plain && !typed.isEmpty() && typed.at(0).isPrint()) {
        // A pause longer than m_searchTimeout starts a new search. Typing "a" then "b" quickly
        // searches "a" and then "ab".
        if (!m_lastKey.isValid() || m_lastKey.elapsed() > m_searchTimeout)
            m_search.clear();
        m_lastKey.restart();
        const QString wanted = m_search + typed;
        // The search text grows only on a match, so a key with no match is dropped and the next
        // key extends the last prefix that matched.
        if (search(wanted, column))
            m_search = wanted;
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DbListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTableView::mouseDoubleClickEvent(event);
    // The signal fires only over a row, not over the empty space below the rows.
    if (indexAt(event->position().toPoint()).isValid())
        Q_EMIT rowDoubleClicked();
}

void DbListView::updateGeometries()
{
    QTableView::updateGeometries();
    // Every geometry update calls fitColumns(), which returns at once unless the viewport width
    // changed.
    fitColumns();
}

void DbListView::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_fittedWidth = -1; // the widest texts take another width now
        fitColumns();
    }
}

void DbListView::fitColumns()
{
    const auto &columns = m_model->columns();
    const int width = viewport()->width();
    // m_fitting blocks re-entry, because resizing the sections updates the geometry again.
    if (m_fitting || columns.isEmpty() || width <= 0 || width == m_fittedWidth)
        return;
    const QScopedValueRollback<bool> guard(m_fitting, true);
    m_fittedWidth = width;
    const int n = int(columns.size());
    // What a column's widest text needs: the text, the cell's margins as the
    // style draws them, and the grid line.
    const QFontMetricsF fm(font());
    // The cell's horizontal margins on both sides, plus one pixel for the grid line.
    const int margins = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    QVector<int> need(n, 0);
    for (int i = 0; i < n; ++i)
        if (!columns[i].widest.isEmpty())
            need[i] = qCeil(fm.horizontalAdvance(columns[i].widest)) + 1 + margins;
    // The design's proportions, except that a column whose share is below
    // its need gets its need and the others share the rest.
    QVector<bool> held(n, false);
    int heldWidth = 0;
    // The loop repeats because holding one column shrinks the others' shares and can push another
    // below its need. Worked example: width 300, design widths 100/100/100, needs 0/0/150. Column
    // 3's share of 100 is below 150, so it is held at 150, and the other two split the remaining
    // 150 as 75 each.
    for (bool changed = true; changed;) {
        changed = false;
        int total = 0;
        for (int i = 0; i < n; ++i)
            if (!held[i])
                total += qMax(1, columns[i].width);
        for (int i = 0; i < n && total > 0; ++i) {
            if (!held[i] && need[i] > 0 && qMax(1, columns[i].width) * (width - heldWidth) / total < need[i]) {
                held[i] = true;
                heldWidth += need[i];
                changed = true;
            }
        }
    }
    // last ends on the final column that is not held, so it absorbs the rounding; when every
    // column is held, it stays on the final column.
    int total = 0, last = n - 1;
    for (int i = 0; i < n; ++i)
        if (!held[i]) {
            total += qMax(1, columns[i].width);
            last = i;
        }
    QVector<int> widths(n);
    int used = 0;
    for (int i = 0; i < n; ++i) {
        // Integer division rounds each share down; the remainder is added to last below.
        widths[i] = held[i] ? need[i] : qMax(1, columns[i].width) * (width - heldWidth) / qMax(1, total);
        used += widths[i];
    }
    widths[last] += width - used; // the rounding, so that the columns fill the width
    for (int i = 0; i < n; ++i)
        horizontalHeader()->resizeSection(i, qMax(1, widths[i]));
}
