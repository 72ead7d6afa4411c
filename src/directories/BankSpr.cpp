/*
 * Builds the bank directory window: a toolbar of directory actions, search boxes by name and by
 * BIC, a grid over the bank source, and Choose and Cancel buttons. The toolbar, menu, double-click
 * and search-box handlers run inside Prompt::guarded. Table work is passed to BankDirectory,
 * adding and editing to the bank editor, and downloads to the update window. The six toolbar
 * handlers return the focus to the grid when they finish. bindData connects the grid and both
 * search boxes to the data module's bank source. The form registers itself in BankSprForm when no
 * other form has.
 */
#include "BankSpr.h"

#include "BankDirectory.h"
#include "BankEdit.h"
#include "DataUnit.h"
#include "DbListView.h"
#include "DirectoryIcons.h"
#include "FormParts.h"
#include "Prompt.h"
#include "UnitBankSprUpdate.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// Set by the first form constructed and cleared by its destructor only while it still points at
// that form.
TBankSprForm *BankSprForm = nullptr;

namespace {
using Prompt::guarded;

// A hint of one or more lines, kept as written ("\r\n" between lines).
void setHint(QWidget *w, const QString &hint)
{
    // The "hint" property keeps the text unchanged with its "\r\n" breaks, while the tooltip gets
    // plain line breaks.
    w->setProperty("hint", hint);
    w->setToolTip(QString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QToolButton *toolButton(QToolBar *bar, const char *name, const QString &caption, const QString &hint, DirectoryIcons::Kind icon)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    setHint(b, hint);
    b->setIcon(DirectoryIcons::icon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    // Without focus, clicking a tool button leaves the keyboard in the grid or a search box.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(67);
    bar->addWidget(b);
    return b;
}

QComboBox *searchBox(QWidget *parent, const char *name, const QString &hint)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setProperty("helpTopic", 3080);
    setHint(c, hint);
    c->setMaxVisibleItems(8);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // A uniform row height lets the popup skip measuring each item, which matters with thousands
    // of entries.
    if (auto *list = qobject_cast<QListView *>(c->view()))
        list->setUniformItemSizes(true); // thousands of banks: no row measured on its own
    return c;
}
} // namespace

TBankSprForm::TBankSprForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BankSprForm"));
    setWindowTitle(QStringLiteral("Справочник банков"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(620, 480);
    setProperty("helpTopic", 3000);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    AddButton = toolButton(ToolBar1, "AddButton", QStringLiteral("Добавить"), QStringLiteral("Добавить новый банк"), DirectoryIcons::Add);
    EditButton = toolButton(ToolBar1, "EditButton", QStringLiteral("Изменить"), QStringLiteral("Изменить выбранный банк"), DirectoryIcons::Edit);
    DeleteButton = toolButton(ToolBar1, "DeleteButton", QStringLiteral("Удалить"), QStringLiteral("Удалить выбранный банк"), DirectoryIcons::Delete);
    DeleteAllButton = toolButton(ToolBar1, "DeleteAllButton", QStringLiteral("Удалить все"), QStringLiteral("Полностью очистить справочник"),
                                 DirectoryIcons::DeleteAll);
    ToolBar1->addSeparator();
    AutoFullButton = toolButton(ToolBar1, "AutoFullButton", QStringLiteral("Заполнить"),
                                QStringLiteral("Автоматическое заполнение справочника\r\nзаписями из платежных поручений"), DirectoryIcons::Fill);
    ToolBar1->addSeparator();
    ButtonUpdateFromInet = toolButton(ToolBar1, "ButtonUpdateFromInet", QStringLiteral("Обновить"), QString(), DirectoryIcons::Update);
    page->addWidget(ToolBar1);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 6, 8, 6);
    body->setSpacing(6);
    page->addLayout(body, 1);

    auto *search = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Поиск:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    RxDBLookupCombo2 = searchBox(this, "RxDBLookupCombo2", QStringLiteral("Используйте для быстрого \r\nпоиска по названию"));
    RxDBLookupCombo1 = searchBox(this, "RxDBLookupCombo1", QStringLiteral("Используйте для \r\nбыстрого поиска по БИК"));
    RxDBLookupCombo1->setMinimumContentsLength(11);
    Label1->setBuddy(RxDBLookupCombo2);
    search->addWidget(Label1);
    search->addWidget(RxDBLookupCombo2, 1);
    search->addWidget(RxDBLookupCombo1);
    body->addLayout(search);

    RxDBGrid = new DbListView(this);
    RxDBGrid->setObjectName(QStringLiteral("RxDBGrid"));
    RxDBGrid->setFont(QFont(QStringLiteral("Arial"), 8));
    // The row height follows the grid's 8-point font: its line height plus 6 pixels.
    RxDBGrid->verticalHeader()->setDefaultSectionSize(QFontMetrics(RxDBGrid->font()).height() + 6);
    // The chosen bank stays marked while the search boxes have the focus.
    QPalette p = RxDBGrid->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        p.setColor(QPalette::Inactive, role, p.color(QPalette::Active, role));
    RxDBGrid->setPalette(p);
    RxDBGrid->setColumns({DbListColumn::text(QStringLiteral("BANK"), QStringLiteral("Название"), 305),
                          DbListColumn::text(QStringLiteral("BIK"), QStringLiteral("БИК"), 72),
                          DbListColumn::text(QStringLiteral("CBill"), QStringLiteral("Корр. счет"), 153)});
    RxDBGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    body->addWidget(RxDBGrid, 1);

    // Choose accepts the dialog, leaving the chosen bank as the bank table's current row for the
    // caller to read.
    body->addLayout(FormParts::okCancelRow(this, QStringLiteral("Выбрать"), QStringLiteral("Отмена"), &OkButton, &CancelButton));

    StatusBar1 = FormParts::statusBar(this, QStringLiteral("StatusBar1"), QStringLiteral("    INS - Добавить        Del - Удалить"));
    page->addWidget(StatusBar1);

    // The grid's context menu holds Add, Edit and Delete, wired below to the same handlers as the
    // tool buttons.
    const FormParts::ListMenu menu = FormParts::listMenu(this, RxDBGrid, QStringLiteral("DeleteMenu"));
    AddMenu = menu.add;
    EditMenu = menu.edit;
    DeleteMenu = menu.remove;
    PopupMenu = menu.menu;

    // Connects a signal to a member handler run inside Prompt::guarded; signal arguments, such as
    // the checked state of clicked, are not passed on.
    const auto on = [this](auto *sender, auto signal, void (TBankSprForm::*handler)()) {
        connect(sender, signal, this, [this, handler] { guarded([this, handler] { (this->*handler)(); }); });
    };
    on(AddButton, &QToolButton::clicked, &TBankSprForm::AddButtonClick);
    on(EditButton, &QToolButton::clicked, &TBankSprForm::EditButtonClick);
    on(DeleteButton, &QToolButton::clicked, &TBankSprForm::DeleteButtonClick);
    on(DeleteAllButton, &QToolButton::clicked, &TBankSprForm::DeleteAllButtonClick);
    on(AutoFullButton, &QToolButton::clicked, &TBankSprForm::AutoFullButtonClick);
    on(ButtonUpdateFromInet, &QToolButton::clicked, &TBankSprForm::ButtonUpdateFromInetClick);
    on(AddMenu, &QAction::triggered, &TBankSprForm::AddButtonClick);
    on(EditMenu, &QAction::triggered, &TBankSprForm::EditButtonClick);
    on(DeleteMenu, &QAction::triggered, &TBankSprForm::DeleteButtonClick);
    // A double click runs RxDBGridDblClick, which accepts like Choose; Enter in the grid clicks
    // Choose itself.
    on(RxDBGrid, &DbListView::rowDoubleClicked, &TBankSprForm::RxDBGridDblClick);
    connect(RxDBGrid, &DbListView::enterPressed, OkButton, &QPushButton::click);
    // OK and Cancel are connected straight to accept and reject, without Prompt::guarded.
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing a name or a BIC makes that bank the current one.
    for (QComboBox *c : {RxDBLookupCombo2, RxDBLookupCombo1})
        connect(c, &QComboBox::activated, this, [this](int row) {
            guarded([this, row] {
                // The box row becomes the record number less one, so row 0 is record 1. A row of
                // -1, when nothing is chosen, is ignored, as is any choice while the table is
                // closed.
                if (m_data && m_data->BankTable.active() && row >= 0)
                    m_data->BankTable.setRecNo(row + 1);
            });
        });

    if (DataBase1)
        bindData(*DataBase1);
    if (!BankSprForm)
        BankSprForm = this;
}

TBankSprForm::~TBankSprForm()
{
    if (BankSprForm == this)
        BankSprForm = nullptr;
}

void TBankSprForm::bindData(TDataBase1 &data)
{
    m_data = &data;
    RxDBGrid->setDataSource(&data.BankSource);
    // The search boxes list the values in place, straight from the table.
    for (const auto &[combo, field] : {std::pair{RxDBLookupCombo2, QStringLiteral("BANK")}, std::pair{RxDBLookupCombo1, QStringLiteral("BIK")}}) {
        // Each box gets a one-column model of its own over the same bank source, owned by the box.
        auto *values = new DbTableModel(combo);
        values->setColumns({DbListColumn::text(field, QString(), 100)});
        values->setDataSource(&data.BankSource);
        combo->setModel(values); // the box frees the model it had
        // The box shows what was chosen, not the first name after each change of the list.
        connect(values, &QAbstractItemModel::modelReset, combo, [box = combo] { box->setCurrentIndex(-1); });
        combo->setCurrentIndex(-1);
    }
}

void TBankSprForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show from code moves the focus to the grid, not a show from the window system.
    if (!event->spontaneous())
        FormActivate();
}

void TBankSprForm::FormActivate() { focusList(); }

// Each toolbar handler ends here, so the keyboard returns to the grid after the editor, messages
// or the update window.
void TBankSprForm::focusList() { RxDBGrid->setFocus(Qt::OtherFocusReason); }

void TBankSprForm::AddButtonClick()
{
    // Nothing happens while the bank table is closed.
    if (!m_data || !m_data->BankTable.active())
        return;
    // beginAdd leaves a new pending row. Without an editor the row is cancelled at once, so the
    // table never stays in insert state.
    BankDirectory::beginAdd(m_data->BankTable);
    if (BankEditForm)
        BankEditForm->ShowModal(); // it posts or cancels the bank itself
    else
        m_data->BankTable.cancel();
    focusList();
}

void TBankSprForm::EditButtonClick()
{
    if (!m_data || !m_data->BankTable.active())
        return;
    // Same pattern as adding: the editor posts or cancels the row, and without an editor the edit
    // is cancelled at once.
    BankDirectory::beginEdit(m_data->BankTable);
    if (BankEditForm)
        BankEditForm->ShowModal();
    else
        m_data->BankTable.cancel();
    focusList();
}

void TBankSprForm::DeleteButtonClick()
{
    if (m_data && m_data->BankTable.active())
        BankDirectory::deleteCurrent(m_data->BankTable);
    focusList();
}

void TBankSprForm::DeleteAllButtonClick()
{
    if (m_data && m_data->BankTable.active())
        BankDirectory::deleteAll(m_data->BankTable);
    focusList();
}

void TBankSprForm::AutoFullButtonClick()
{
    // Filling reads the payer table into the bank table, so both tables must be open.
    if (m_data && m_data->BankTable.active() && m_data->PayerTable.active())
        BankDirectory::fillFromPayers(m_data->PayerTable, m_data->BankTable);
    focusList();
}

void TBankSprForm::ButtonUpdateFromInetClick()
{
    // The update window belongs to this window and goes when it closes.
    if (ShowBankSprUpdate(this) && m_data && m_data->BankTable.active())
        m_data->BankTable.first();
    focusList();
}

// A double click on a row chooses it the same way Choose does.
void TBankSprForm::RxDBGridDblClick() { accept(); }
