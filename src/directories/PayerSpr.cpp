/*
 * Builds the payer/recipient directory dialog: a toolbar with add, change, copy and delete, a
 * search combo, the payer list, and a choose/cancel row. Every handler wired through the local
 * `on` helper runs inside Prompt::guarded. Once bound to the data module, the list and the search
 * combo both read the payer table through its PayerSource, so activating a name in the combo moves
 * the table's current row and the list shows it. The add, copy and edit handlers start an entry
 * through PayerDirectory, then run the entry editor modally, or cancel the entry when no editor
 * exists. The global PayerSprForm points at the first form constructed and is cleared when that
 * form is destroyed.
 */
#include "PayerSpr.h"

#include "DataUnit.h"
#include "DbListView.h"
#include "DirectoryIcons.h"
#include "FormParts.h"
#include "PayerDirectory.h"
#include "PayerEdit.h"
#include "Prompt.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the first constructed form; the destructor resets it only while it still points at that
// same form, so a later second form neither takes nor clears it.
TPayerSprForm *PayerSprForm = nullptr;

namespace {
using Prompt::guarded;

// Creates one toolbar button with its caption under the icon and adds it to the bar; NoFocus means
// clicking a button does not take keyboard focus away from the list.
QToolButton *toolButton(QToolBar *bar, const char *name, const QString &caption, const QString &hint, DirectoryIcons::Kind icon)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(DirectoryIcons::icon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(67);
    bar->addWidget(b);
    return b;
}
} // namespace

TPayerSprForm::TPayerSprForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PayerSprForm"));
    setWindowTitle(QStringLiteral("Плательщик/получатель. Справочник"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(660, 460);
    setProperty("helpTopic", 3000);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    AddButton = toolButton(ToolBar1, "AddButton", QStringLiteral("Добавить"), QStringLiteral("Добавить нового"), DirectoryIcons::Add);
    EditButton = toolButton(ToolBar1, "EditButton", QStringLiteral("Изменить"), QStringLiteral("Изменить выбранного"), DirectoryIcons::Edit);
    AddCopyButton = toolButton(ToolBar1, "AddCopyButton", QStringLiteral("Копировать"),
                               QStringLiteral("Создать нового аналогичного выбранному"), DirectoryIcons::Copy);
    DeleteButton = toolButton(ToolBar1, "DeleteButton", QStringLiteral("Удалить"), QStringLiteral("Удалить выбранного"), DirectoryIcons::Delete);
    page->addWidget(ToolBar1);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 6);
    body->setSpacing(6);
    page->addLayout(body, 1);

    auto *search = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Поиск:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    RxDBLookupCombo2 = new QComboBox(this);
    RxDBLookupCombo2->setObjectName(QStringLiteral("RxDBLookupCombo2"));
    RxDBLookupCombo2->setProperty("helpTopic", 3080);
    RxDBLookupCombo2->setToolTip(QStringLiteral("Быстрый поиск плательшика / получателя"));
    RxDBLookupCombo2->setMaxVisibleItems(8);
    RxDBLookupCombo2->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Only applies when the combo's popup view is a QListView; with any other view the default
    // sizing stays.
    if (auto *list = qobject_cast<QListView *>(RxDBLookupCombo2->view()))
        list->setUniformItemSizes(true); // thousands of names: no row measured on its own
    Label1->setBuddy(RxDBLookupCombo2);
    search->addWidget(Label1);
    search->addWidget(RxDBLookupCombo2, 1);
    body->addLayout(search);

    DBGrid1 = new DbListView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setProperty("helpTopic", 1000);
    DBGrid1->setColumns({DbListColumn::text(QStringLiteral("PSName"), QStringLiteral("Краткое наименование"), 187),
                         DbListColumn::text(QStringLiteral("INN"), QStringLiteral("ИНН"), 101),
                         DbListColumn::text(QStringLiteral("Bank"), QStringLiteral("Банк"), 128),
                         DbListColumn::text(QStringLiteral("RBill"), QStringLiteral("Р/счет"), 215)});
    body->addWidget(DBGrid1, 1);

    body->addLayout(FormParts::okCancelRow(this, QStringLiteral("Выбрать"), QStringLiteral("Отмена"), &OkButton, &CancelButton));

    StatusBar1 = FormParts::statusBar(this, QStringLiteral("StatusBar1"), QStringLiteral("    INS - Добавить        Del - Удалить"));
    page->addWidget(StatusBar1);

    // The list's context menu comes from FormParts; its three actions are kept so the same
    // handlers as the toolbar can be connected to them below.
    const FormParts::ListMenu menu = FormParts::listMenu(this, DBGrid1, QStringLiteral("DeleteMenu"));
    AddMenu = menu.add;
    EditMenu = menu.edit;
    DeleteMenu = menu.remove;
    PopupMenu = menu.menu;

    // Connects a signal to a handler taking no arguments; the slot lambda drops the signal's
    // arguments, so clicked(bool) and triggered(bool) both fit, and the handler runs inside
    // guarded.
    const auto on = [this](auto *sender, auto signal, void (TPayerSprForm::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(AddButton, &QToolButton::clicked, &TPayerSprForm::AddButtonClick);
    on(EditButton, &QToolButton::clicked, &TPayerSprForm::EditButtonClick);
    on(AddCopyButton, &QToolButton::clicked, &TPayerSprForm::AddCopyButtonClick);
    on(DeleteButton, &QToolButton::clicked, &TPayerSprForm::DeleteButtonClick);
    on(AddMenu, &QAction::triggered, &TPayerSprForm::AddButtonClick);
    on(EditMenu, &QAction::triggered, &TPayerSprForm::EditButtonClick);
    on(DeleteMenu, &QAction::triggered, &TPayerSprForm::DeleteButtonClick);
    on(DBGrid1, &DbListView::rowDoubleClicked, &TPayerSprForm::RxDBGridDblClick);
    // Enter in the list presses "Выбрать", which accepts the dialog just as a double-click on a
    // row does.
    connect(DBGrid1, &DbListView::enterPressed, OkButton, &QPushButton::click);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing a name makes that entry the current one.
    connect(RxDBLookupCombo2, &QComboBox::activated, this, [this](int row) {
        guarded([this, row] {
            // Combo rows follow table rows one to one, and setRecNo counts from 1: activating the
            // third name (row 2) makes record 3 current. With no data, a closed table or row -1
            // only the focus moves.
            if (m_data && m_data->PayerTable.active() && row >= 0)
                m_data->PayerTable.setRecNo(row + 1);
            focusList();
        });
    });

    // Without a data module here, bindData must be called later; until then every command handler
    // returns without doing anything, because m_data stays null.
    if (DataBase1)
        bindData(*DataBase1);
    if (!PayerSprForm)
        PayerSprForm = this;
}

TPayerSprForm::~TPayerSprForm()
{
    if (PayerSprForm == this)
        PayerSprForm = nullptr;
}

void TPayerSprForm::bindData(TDataBase1 &data)
{
    m_data = &data;
    DBGrid1->setDataSource(&data.PayerSource);
    // The search box lists the names in place, straight from the table.
    auto *names = new DbTableModel(RxDBLookupCombo2);
    names->setColumns({DbListColumn::text(QStringLiteral("PSName"), QString(), 100)});
    names->setDataSource(&data.PayerSource);
    RxDBLookupCombo2->setModel(names); // the box frees the model it had
    // The box shows what was chosen, not the first name after each change of the list.
    connect(names, &QAbstractItemModel::modelReset, RxDBLookupCombo2, [box = RxDBLookupCombo2] { box->setCurrentIndex(-1); });
    // Starts with no name shown, the same state the modelReset handler restores after each change
    // of the list.
    RxDBLookupCombo2->setCurrentIndex(-1);
}

void TPayerSprForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program, not one coming from the window system, calls FormActivate,
    // so each opening of the dialog puts the focus on the list.
    if (!event->spontaneous())
        FormActivate();
}

void TPayerSprForm::FormActivate() { focusList(); }

void TPayerSprForm::focusList() { DBGrid1->setFocus(Qt::OtherFocusReason); }

void TPayerSprForm::AddButtonClick()
{
    // Unlike delete, add returns here without moving the focus when there is no open table.
    if (!m_data || !m_data->PayerTable.active())
        return;
    // beginAdd opens a new entry on the table; without an editor it is cancelled at once so no
    // half-made entry stays open.
    PayerDirectory::beginAdd(m_data->PayerTable);
    if (PayerEditForm)
        PayerEditForm->ShowModal(); // it posts or cancels the entry itself
    else
        m_data->PayerTable.cancel();
    focusList();
}

void TPayerSprForm::AddCopyButtonClick()
{
    if (!m_data || !m_data->PayerTable.active())
        return;
    // beginCopy starts a new entry based on the current one; the editor or the cancel below then
    // closes it, as in AddButtonClick.
    PayerDirectory::beginCopy(m_data->PayerTable);
    if (PayerEditForm)
        PayerEditForm->ShowModal();
    else
        m_data->PayerTable.cancel();
    focusList();
}

void TPayerSprForm::EditButtonClick()
{
    if (!m_data || !m_data->PayerTable.active())
        return;
    // The editor's OK renames the entry in every order in the same
    // transaction as the entry itself, so no order keeps the old name.
    const QString old = PayerDirectory::beginEdit(m_data->PayerTable);
    if (PayerEditForm)
        PayerEditForm->ShowModal(old);
    else
        m_data->PayerTable.cancel();
    focusList();
}

void TPayerSprForm::DeleteButtonClick()
{
    if (m_data && m_data->PayerTable.active())
        PayerDirectory::deleteCurrent(m_data->PayerTable, m_data->PaysTable);
    // The focus returns to the list even when nothing was bound.
    focusList();
}

// A double-click takes the current row as the choice, the same result as "Выбрать".
void TPayerSprForm::RxDBGridDblClick() { accept(); }
