/*
 * Runs the detail checks over the payer directory and the journal's orders and lists the findings
 * in a dialog. Run reads the database, hands the items to DetailCheckModel through setItems, then
 * sizes the columns and refreshes the summary and the Open button. ShowModal runs the checks first
 * and shows only a message when nothing is wrong. Double-click, Enter and the Open button all
 * reach OpenButtonClick, which finds the line's record in the payer or pays table, calls the other
 * form's edit handler, and runs the checks again. The first form built is kept in the global
 * DetailCheckForm.
 */
#include "DetailCheck.h"

#include "DataUnit.h"
#include "GuiSeams.h"
#include "PayerSpr.h"
#include "PaySelect.h"
#include "Prompt.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

// Set by the first form constructed and cleared only by that form's destructor.
TDetailCheckForm *DetailCheckForm = nullptr;

namespace {

QString caption() { return QStringLiteral("Проверка реквизитов"); }

// Enter on the list opens the line, as a double-click does.
class ProblemView : public QTreeView {
public:
    using QTreeView::QTreeView;
    // Empty until the form sets it; while empty, Enter is handled as in any tree view.
    std::function<void()> open;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Enter is taken only when there is a callback and a current line; otherwise the tree view
        // handles the key, so Enter with no line current still does the default action.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && open && currentIndex().isValid()) {
            open();
            return;
        }
        QTreeView::keyPressEvent(event);
    }
};

} // namespace

// ---- DetailCheckModel -------------------------------------------------------------

void DetailCheckModel::setItems(QVector<OrderChecks::Item> items)
{
    // A full reset lets the view drop every old row at once, since the new list may differ in
    // length and content.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

QVariant DetailCheckModel::data(const QModelIndex &index, int role) const
{
    // Rows past the end give an empty value rather than reading outside the vector.
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const OrderChecks::Item &item = m_items[index.row()];
    // The tool tip shows the same text as the cell, so elided text can be read whole.
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        switch (index.column()) {
        // Directory entries get the prefix "Справочник: " before their name; orders show their
        // text unchanged.
        case 0: return item.kind == OrderChecks::Item::DirectoryEntry ? QStringLiteral("Справочник: ") + item.which : item.which;
        case 1: return item.what;
        case 2: return item.where;
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0)
        return QApplication::style()->standardIcon(item.kind == OrderChecks::Item::DirectoryEntry ? QStyle::SP_DirIcon
                                                                                                : QStyle::SP_FileIcon);
    return {};
}

QVariant DetailCheckModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char *const titles[] = {"Что", "Ошибка", "Где"};
    // The titles are UTF-8 literals, so they are read with fromUtf8; sections outside 0–2 give a
    // null value.
    return section >= 0 && section < 3 ? QString::fromUtf8(titles[section]) : QVariant();
}

// ---- TDetailCheckForm --------------------------------------------------------------

TDetailCheckForm::TDetailCheckForm(QWidget *parent) : QDialog(parent), m_model(new DetailCheckModel(this))
{
    setObjectName(QStringLiteral("DetailCheckForm"));
    setWindowTitle(caption());
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(860, 460);

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setWordWrap(true);
    auto *list = new ProblemView(this);
    ProblemList = list;
    ProblemList->setObjectName(QStringLiteral("ProblemList"));
    ProblemList->setModel(m_model);
    ProblemList->setRootIsDecorated(false);
    ProblemList->setUniformRowHeights(true); // thousands of lines: none measured on its own
    ProblemList->setAlternatingRowColors(true);
    ProblemList->setAllColumnsShowFocus(true);
    ProblemList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ProblemList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProblemList->setTextElideMode(Qt::ElideRight); // the whole text is in the tool tip
    ProblemList->header()->setStretchLastSection(false);
    // Only column 1 stretches; with the last-section stretch off, column 2 keeps the width set for
    // it.
    ProblemList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    ProblemList->setColumnWidth(0, 300);
    ProblemList->setColumnWidth(2, 120);
    // The Enter path uses the same guarded call as the double-click and the Open button.
    list->open = [this] { Prompt::guarded([this] { OpenButtonClick(); }); };
    SummaryLabel->setBuddy(ProblemList);

    auto *hint = new QLabel(QStringLiteral("Двойной щелчок или Enter открывает запись справочника или платежное поручение."), this);
    hint->setObjectName(QStringLiteral("HintLabel"));
    OpenButton = new QPushButton(QStringLiteral("Открыть"), this);
    OpenButton->setObjectName(QStringLiteral("OpenButton"));
    // Neither button turns default on focus, so Enter is left to the list's own handler.
    OpenButton->setAutoDefault(false);
    CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hint, 1);
    buttons->addWidget(OpenButton);
    buttons->addWidget(CloseButton);
    auto *page = new QVBoxLayout(this);
    page->addWidget(SummaryLabel);
    page->addWidget(ProblemList, 1);
    page->addLayout(buttons);

    connect(ProblemList, &QAbstractItemView::doubleClicked, this, [this] { Prompt::guarded([this] { OpenButtonClick(); }); });
    connect(OpenButton, &QPushButton::clicked, this, [this] { Prompt::guarded([this] { OpenButtonClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    // A later form does not take over the global; only the first one registers.
    if (!DetailCheckForm)
        DetailCheckForm = this;
}

TDetailCheckForm::~TDetailCheckForm()
{
    // A form that never registered leaves the global alone.
    if (DetailCheckForm == this)
        DetailCheckForm = nullptr;
}

QString TDetailCheckForm::summary() const
{
    // The counts are those of the last Run.
    QString text = QStringLiteral("Проверено записей справочника: %1, платежных поручений журнала: %2. ").arg(m_entries).arg(m_orders);
    return m_model->rowCount() == 0 ? text + QStringLiteral("Ошибок в реквизитах не найдено.")
                                    : text + QStringLiteral("Найдено ошибок: %1.").arg(m_model->rowCount());
}

void TDetailCheckForm::Run()
{
    // Counts are reset first, so when the database is missing or the pays table is closed the
    // dialog shows zeros and an empty list.
    m_entries = m_orders = 0;
    QVector<OrderChecks::Item> items;
    if (DataBase1 && DataBase1->PaysTable.active()) {
        // The wait cursor is restored on both paths: the catch restores it and rethrows, so an
        // error leaves the cursor normal and still propagates.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            // The orders the journal shows: its view, when its filter is on.
            const QString folder = DataBase1->databaseFolder();
            const OrderChecks::DirectorySnapshot directory(folder);
            const QVector<OrderChecks::Order> orders =
                OrderChecks::readOrders(folder, DataBase1->PaysTable.filtered() ? DataBase1->viewFilter() : DbTable::FilterFn());
            m_entries = int(directory.entries().size());
            m_orders = int(orders.size());
            items = OrderChecks::checkAll(directory, orders);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    }
    // Called even when nothing was read, so an earlier list is cleared.
    m_model->setItems(std::move(items));
    // "Что" and "Где" as wide as they need, within reason; "Ошибка" takes the rest.
    for (const int column : {0, 2}) {
        ProblemList->resizeColumnToContents(column);
        // A column is never wider than its cap: if column 0's contents need 420 pixels it gets
        // 360, and if they need 200 it keeps 200.
        ProblemList->setColumnWidth(column, qMin(ProblemList->columnWidth(column), column == 0 ? 360 : 140));
    }
    SummaryLabel->setText(summary());
    // Open is enabled only when there are lines.
    OpenButton->setEnabled(m_model->rowCount() > 0);
}

int TDetailCheckForm::ShowModal()
{
    Run();
    // With no findings the dialog is never shown: the summary goes to a message box and Rejected
    // is returned.
    if (m_model->rowCount() == 0) {
        Prompt::messageBox(caption(), summary(), Prompt::Ok, Prompt::Information);
        return QDialog::Rejected;
    }
    // The first line is made current and focused, so Enter opens it at once.
    ProblemList->setCurrentIndex(m_model->index(0, 0));
    ProblemList->setFocus(Qt::OtherFocusReason);
    return Modal::exec(this);
}

void TDetailCheckForm::OpenButtonClick()
{
    // The row is read before Run replaces the items, and is used afterwards to put the cursor
    // back.
    const QModelIndex at = ProblemList->currentIndex();
    if (!at.isValid() || !DataBase1)
        return;
    // A copy is taken because Run below replaces the vector; value() gives a default Item for a
    // row out of range.
    const OrderChecks::Item item = m_model->items().value(at.row());
    if (item.kind == OrderChecks::Item::DirectoryEntry) {
        DbTable &payers = DataBase1->PayerTable;
        // A payer whose name is no longer a key, or a closed payer table, gets a warning instead
        // of the edit form; with no PayerSprForm nothing opens, but the checks still run again.
        if (!payers.active() || !payers.findKey({item.name})) {
            Prompt::messageBox(caption(), QStringLiteral("«%1» нет в справочнике: запись удалена или переименована.").arg(item.name),
                               Prompt::Ok, Prompt::Warning);
        } else if (PayerSprForm) {
            PayerSprForm->EditButtonClick();
        }
    } else {
        DbTable &pays = DataBase1->PaysTable;
        // Orders are found by their Id field; one hidden by the journal's filter or deleted is
        // reported as not found.
        if (!pays.active() || !pays.locate(QStringLiteral("Id"), item.orderId)) {
            Prompt::messageBox(caption(), QStringLiteral("%1 не найдено: оно удалено или не показано в журнале.").arg(item.which),
                               Prompt::Ok, Prompt::Warning);
        } else if (PaySelectForm) {
            PaySelectForm->ChButtonClick();
        }
    }
    // What was changed is checked again; the list stays near the line opened.
    Run();
    if (m_model->rowCount() > 0) {
        ProblemList->setCurrentIndex(m_model->index(qMin(at.row(), m_model->rowCount() - 1), 0));
        ProblemList->setFocus(Qt::OtherFocusReason);
    }
}
