/*
 * Builds the payer editor dialog and its bank box, wires their signals to handlers, and binds the
 * boxes to the pending row of the payer table through bindData. FormActivate reads the banks again
 * into PayerBankLookup and into the drop-down model, fills the bank box from the row's Bank, and
 * runs the detail checks. Typing in the BIC or bank box goes through the lookup, which writes the
 * pending entry and returns what the bank box should show. OK runs the detail checks and then
 * PayerDirectory::postEntry; Cancel, Esc and the close box cancel the row. Focus events and the
 * m_settingBox flag keep the lookup from reacting to the program's own changes.
 */
#include "PayerEdit.h"

#include "DataUnit.h"
#include "DbControls.h"
#include "DetailChecks.h"
#include "FormParts.h"
#include "OrderChecks.h"
#include "GuiSeams.h"
#include "PayerBankLookup.h"
#include "PayerDirectory.h"
#include "Prompt.h"
#include "WarningLine.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QStyle>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

// The first form constructed claims this pointer, and its destructor clears it.
TPayerEditForm *PayerEditForm = nullptr;

namespace {
using Prompt::guarded;

// Moving between windows or opening the list is not entering or leaving the box.
bool countsAsMove(const QFocusEvent *e)
{
    // PopupFocusReason comes with the drop-down list opening, and ActiveWindowFocusReason with
    // switching windows; neither counts as entering or leaving the box.
    return e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason;
}

// Each control gets its object name and the help topic it shows.
template <class T> T *named(QWidget *parent, const char *name, int helpTopic)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setProperty("helpTopic", helpTopic);
    return w;
}

// The banks the editor read at its activation.
class LookupBanks : public DetailChecks::Banks {
public:
    explicit LookupBanks(const PayerBankLookup *lookup) : m_lookup(lookup) {}
    // With no lookup or no banks read, the BIC cannot be checked against the banks.
    bool filled() const override { return m_lookup && m_lookup->hasBanks(); }
    bool knows(const QString &bic) const override { return m_lookup && m_lookup->knowsBic(bic); }

private:
    const PayerBankLookup *m_lookup;
};
} // namespace

// ---- BankNameBox --------------------------------------------------------------

BankNameBox::BankNameBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A default completer would also rewrite the text, clashing with bankTextChanged's completion.
    setCompleter(nullptr); // the editor completes the name by its own rule
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMaxVisibleItems(12);
    if (auto *list = qobject_cast<QListView *>(view())) {
        list->setUniformItemSizes(true); // thousands of banks: no row measured on its own
        list->setTextElideMode(Qt::ElideMiddle); // the place at the end of a long name stays in sight
    }
}

void BankNameBox::setReadOnly(bool on) { lineEdit()->setReadOnly(on); }
bool BankNameBox::isReadOnly() const { return lineEdit()->isReadOnly(); }

void BankNameBox::showPopup()
{
    // A read-only box opens no list, so no choice can reach the entry once nothing is pending.
    if (isReadOnly())
        return;
    // Long bank names: the list may be wider than the box.
    view()->setMinimumWidth(qMax(width(), 560));
    QComboBox::showPopup();
    // Opened at the name typed so far, not at the top of thousands of banks.
    const int row = nearestRow ? nearestRow(currentText()) : -1;
    if (row >= 0 && row < count()) {
        const QModelIndex at = model()->index(row, modelColumn());
        view()->setCurrentIndex(at);
        view()->scrollTo(at, QAbstractItemView::PositionAtTop);
    }
}

void BankNameBox::hidePopup()
{
    QComboBox::hidePopup();
    // A choice reaches the box's text after the list is hidden.
    QTimer::singleShot(0, this, &BankNameBox::closedUp);
}

void BankNameBox::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    if (countsAsMove(event))
        Q_EMIT entered();
}

void BankNameBox::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    if (countsAsMove(event))
        Q_EMIT exited();
}

// ---- TPayerEditForm -----------------------------------------------------------

TPayerEditForm::TPayerEditForm(QWidget *parent) : QDialog(parent), m_bankNames(new QStringListModel(this))
{
    setObjectName(QStringLiteral("PayerEditForm"));
    setWindowTitle(QStringLiteral("Добавление/изменение"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(520, 450); // room for the checks' line under the boxes
    setProperty("helpTopic", 3000);

    PSnameEdit = named<DbEdit>(this, "PSnameEdit", 2110);
    PNameEdit = named<DbMemo>(this, "PNameEdit", 3010);
    INNEdit = named<DbEdit>(this, "INNEdit", 3060);
    CPPEdit = named<DbEdit>(this, "CPPEdit", 3070);
    BICEdit = named<DbEdit>(this, "BICEdit", 3040);
    CBillEdit = named<DbEdit>(this, "CBillEdit", 3030);
    BankLookupEdit1 = named<BankNameBox>(this, "BankLookupEdit1", 3050);
    RBillEdit = named<DbEdit>(this, "RBillEdit", 3020);
    NoSecSing = named<DbCheckBox>(this, "NoSecSing", 3090);
    NoSecSing->setText(QStringLiteral("Вторая подпись не предусмотрена"));
    NoSecSing->setToolTip(QStringLiteral("Добавлять в платежное поручение специальную надпись"));
    BankLookupEdit1->setModel(m_bankNames);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 10);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Each call places a caption in column 0 and the control in column 1 on the next row.
    const auto add = [&](const QString &caption, QWidget *control, Qt::Alignment align = Qt::AlignVCenter) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(control);
        grid->addWidget(label, row, 0, align);
        grid->addWidget(control, row, 1);
        ++row;
    };
    add(QStringLiteral("Краткое наименование:"), PSnameEdit);
    add(QStringLiteral("Полное наименование:"), PNameEdit, Qt::AlignTop);
    PNameEdit->setFixedHeight(64);
    add(QStringLiteral("ИНН:"), INNEdit);
    add(QStringLiteral("КПП:"), CPPEdit);
    add(QStringLiteral("БИК:"), BICEdit);
    add(QStringLiteral("Кор. счет:"), CBillEdit);
    add(QStringLiteral("Банк:"), BankLookupEdit1);
    add(QStringLiteral("Расчетный счет:"), RBillEdit);
    grid->addWidget(NoSecSing, row++, 1);
    // A mark beside each checked box; the column keeps its width so that the boxes do not move.
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    // Only these five boxes are checked and get a mark in column 2; the short-name box and the
    // bank box have none.
    for (QWidget *box : {static_cast<QWidget *>(INNEdit), static_cast<QWidget *>(CPPEdit), static_cast<QWidget *>(BICEdit),
                         static_cast<QWidget *>(CBillEdit), static_cast<QWidget *>(RBillEdit)}) {
        auto *mark = new QLabel(this);
        mark->setObjectName(box->objectName() + QStringLiteral("Mark"));
        mark->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
        mark->setVisible(false);
        int at = 0, span = 0, markRow = 0, column = 0;
        // Only the box's row is used from the position returned.
        grid->getItemPosition(grid->indexOf(box), &markRow, &column, &span, &at);
        grid->addWidget(mark, markRow, 2);
        m_marks.insert(box, mark);
        // The checks run again on each change and on leaving a box, so a problem held back while
        // typing appears once the box is left.
        connect(qobject_cast<DbEdit *>(box), &QLineEdit::textChanged, this, &TPayerEditForm::checkDetails);
        connect(qobject_cast<DbEdit *>(box), &DbEdit::exited, this, &TPayerEditForm::checkDetails);
    }
    grid->setColumnMinimumWidth(2, side);
    page->addLayout(grid);
    CheckLine = new WarningLine(this, true);
    CheckLine->setObjectName(QStringLiteral("CheckLine"));
    page->addWidget(CheckLine);
    page->addStretch(1);

    // Cyrillic О and К
    page->addLayout(FormParts::okCancelRow(this, QStringLiteral("&ОК"), QStringLiteral("О&тмена"), &OkButton, &CancelButton));

    // The chain starts at OK, so Tab moves from Cancel to the short name and on through the boxes.
    const QList<QWidget *> tabOrder = {OkButton, CancelButton, PSnameEdit, PNameEdit, INNEdit, CPPEdit,
                                       BICEdit, CBillEdit, BankLookupEdit1, RBillEdit, NoSecSing};
    for (int i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // Each handler runs inside guarded, as in the other signal connections below.
    connect(OkButton, &QPushButton::clicked, this, [this] { guarded([this] { OkButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { guarded([this] { CancelButtonClick(); }); });
    connect(BICEdit, &QLineEdit::textChanged, this, [this] { guarded([this] { BICEditChange(); }); });
    connect(BICEdit, &DbEdit::entered, this, &TPayerEditForm::BICEditEnter);
    connect(BICEdit, &DbEdit::exited, this, &TPayerEditForm::BICEditExit);
    connect(BankLookupEdit1, &QComboBox::editTextChanged, this,
            [this](const QString &text) { guarded([this, &text] { BankLookupEdit1Change(text); }); });
    connect(BankLookupEdit1, &BankNameBox::entered, this, &TPayerEditForm::BankLookupEdit1Enter);
    connect(BankLookupEdit1, &BankNameBox::exited, this, &TPayerEditForm::BankLookupEdit1Exit);
    connect(BankLookupEdit1, &BankNameBox::closedUp, this, [this] { guarded([this] { BankLookupEdit1CloseUp(); }); });

    // Without the global data module, bindData must be called later; until then m_lookup is null
    // and the handlers skip their lookup work.
    if (DataBase1)
        bindData(*DataBase1);
    if (!PayerEditForm)
        PayerEditForm = this;
}

TPayerEditForm::~TPayerEditForm()
{
    if (PayerEditForm == this)
        PayerEditForm = nullptr;
}

void TPayerEditForm::bindData(TDataBase1 &data)
{
    m_data = &data;
    DbDataSource *s = &data.PayerSource;
    PSnameEdit->bind(s, QStringLiteral("PSName"));
    PNameEdit->bind(s, QStringLiteral("PName"));
    INNEdit->bind(s, QStringLiteral("INN"));
    CPPEdit->bind(s, QStringLiteral("CPP"));
    BICEdit->bind(s, QStringLiteral("BIK"));
    CBillEdit->bind(s, QStringLiteral("CBill"));
    RBillEdit->bind(s, QStringLiteral("RBill"));
    NoSecSing->bind(s, QStringLiteral("NoSecSign"));
    m_lookup = std::make_unique<PayerBankLookup>(data.BankTable, data.PayerTable);
    // The row for opening the list comes from the lookup created just above.
    BankLookupEdit1->nearestRow = [this](const QString &text) { return m_lookup->nearest(text); };
}

bool TPayerEditForm::pending() const
{
    // Pending means the payer table is in insert or edit state.
    const DbTable *t = m_data ? &m_data->PayerTable : nullptr;
    return t && t->editing();
}

int TPayerEditForm::ShowModal(const std::optional<QString> &renamedFrom)
{
    // ShowModal activates before exec, so the showEvent that follows finds m_activated set and
    // does not activate twice.
    m_renamedFrom = renamedFrom;
    FormActivate();
    return Modal::exec(this);
}

void TPayerEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // This covers a showing that did not go through ShowModal; spontaneous shows, such as
    // un-minimizing, do not re-read the banks.
    if (!event->spontaneous() && !m_activated)
        FormActivate();
}

void TPayerEditForm::done(int result)
{
    // Clearing the flag lets the next showing activate again.
    m_activated = false;
    m_renamedFrom.reset();
    // Closing the window is no move of the focus: the boxes are not "in" any more.
    if (m_lookup) {
        m_lookup->bankBoxLeft();
        m_lookup->bicBoxLeft();
    }
    QDialog::done(result);
}

void TPayerEditForm::FormActivate()
{
    m_activated = true;
    m_failed = false;
    if (m_lookup) {
        m_lookup->activate();
        // The model is replaced only when the names differ, sparing a reset of thousands of rows
        // on every opening.
        if (m_bankNames->stringList() != m_lookup->bankNames())
            m_bankNames->setStringList(m_lookup->bankNames());
    }
    // No list row is current; the text comes from the row's Bank instead.
    BankLookupEdit1->setCurrentIndex(-1);
    showInBankBox(m_data && m_data->PayerTable.active() ? m_data->PayerTable.fieldByName(QStringLiteral("Bank"))->asString()
                                                        : QString());
    // With nothing pending, typing in the box must not write to any row.
    BankLookupEdit1->setReadOnly(!pending());
    PSnameEdit->setFocus(Qt::OtherFocusReason);
    PSnameEdit->selectAll();
    // With m_marked empty and the focus on the short-name box, which has no mark, checkDetails
    // shows every problem of the row at once.
    m_marked.clear();
    checkDetails();
}

QLabel *TPayerEditForm::markOf(QWidget *box) const { return m_marks.value(box); }

namespace {
DetailChecks::Findings entryFindings(const TPayerEditForm &f)
{
    const DetailChecks::Entry entry{f.PSnameEdit->text(), f.INNEdit->text(), f.CPPEdit->text(),
                                    f.BICEdit->text(),    f.RBillEdit->text(), f.CBillEdit->text()};
    const LookupBanks banks(f.lookup());
    return DetailChecks::checkEntry(entry, &banks);
}

// Any field other than the four listed maps to the settlement-account box.
QWidget *boxOf(const TPayerEditForm &f, DetailChecks::Field field)
{
    using DetailChecks::Field;
    switch (field) {
    case Field::Inn: return f.INNEdit;
    case Field::Kpp: return f.CPPEdit;
    case Field::Bic: return f.BICEdit;
    case Field::CorrAccount: return f.CBillEdit;
    default: return f.RBillEdit;
    }
}
} // namespace

void TPayerEditForm::checkDetails()
{
    QStringList shown;
    QHash<QWidget *, QStringList> byBox;
    for (const DetailChecks::Finding &f : entryFindings(*this)) {
        QWidget *box = boxOf(*this, f.field);
        // The box being typed in: a new problem waits until it is left.
        if (box->hasFocus() && !m_marked.contains(box))
            continue;
        shown << f.text;
        byBox[box] << f.text;
    }
    // m_marked is rebuilt from what is shown now. A focused box whose problem is fixed loses its
    // mark, and a new problem in it waits again until the box is left.
    m_marked.clear();
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it) {
        const QStringList texts = byBox.value(it.key());
        // A box with several problems lists them one per line in its tooltip.
        it.value()->setToolTip(texts.join(QLatin1Char('\n')));
        it.value()->setVisible(!texts.isEmpty());
        if (!texts.isEmpty())
            m_marked.insert(it.key());
    }
    CheckLine->setProblems(shown);
}

bool TPayerEditForm::confirmDetails()
{
    const DetailChecks::Findings found = entryFindings(*this);
    if (found.isEmpty())
        return true;
    const QString question = OrderChecks::problemsQuestion(QStringLiteral("Реквизиты с ошибками:"), DetailChecks::texts(found),
                                                           QStringLiteral("Сохранить с ошибками?"));
    // Yes saves despite the problems.
    if (Prompt::messageBox(windowTitle(), question, Prompt::Yes | Prompt::No, Prompt::Warning) == Prompt::Yes)
        return true;
    // Back to the first box with a problem, every problem in sight.
    QWidget *box = boxOf(*this, found.first().field);
    box->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->selectAll();
    // Every box with a problem, including the one now focused, is marked, so checkDetails does not
    // hold any of them back.
    for (const DetailChecks::Finding &f : found)
        m_marked.insert(boxOf(*this, f.field));
    checkDetails();
    return false;
}

void TPayerEditForm::showInBankBox(const QString &text, int selectFrom)
{
    // While the flag is raised, BankLookupEdit1Change ignores the text set here, and the rollback
    // lowers the flag again even if setText throws.
    const QScopedValueRollback<bool> guard(m_settingBox, true);
    QLineEdit *line = BankLookupEdit1->lineEdit();
    line->setText(text);
    if (selectFrom >= 0)
        line->setSelection(int(text.size()), selectFrom - int(text.size())); // the cursor after the typed part
    else
        line->setCursorPosition(0);
}

void TPayerEditForm::OkButtonClick()
{
    // After a failed post, with nothing pending, or with no data, OK closes like Cancel and posts
    // nothing.
    if (m_failed || !pending() || !m_data) {
        done(QDialog::Rejected);
        return;
    }
    if (!confirmDetails())
        return;
    // The bank box is not bound to a field, so its text is handed over here to become Bank.
    if (PayerDirectory::postEntry(m_data->PayerTable, m_data->PaysTable, BankLookupEdit1->currentText(), m_renamedFrom)) {
        done(QDialog::Accepted);
        return;
    }
    // A busy table keeps the entry pending for another OK; anything else
    // cancelled it, and typing must not reach the entry now current.
    if (!pending()) {
        m_failed = true;
        BankLookupEdit1->setReadOnly(true);
    }
}

void TPayerEditForm::CancelButtonClick()
{
    if (pending())
        m_data->PayerTable.cancel();
    done(QDialog::Rejected);
}

// Routing Esc and the close box through CancelButtonClick makes them cancel the pending row too.
void TPayerEditForm::reject() { guarded([this] { CancelButtonClick(); }); }

void TPayerEditForm::BICEditEnter()
{
    if (m_lookup)
        m_lookup->bicBoxEntered();
}

void TPayerEditForm::BICEditExit()
{
    if (m_lookup)
        m_lookup->bicBoxLeft();
}

void TPayerEditForm::BICEditChange()
{
    // Showing a row is no change by the user: the entry's bank stays as stored.
    if (!m_lookup || BICEdit->link()->loading())
        return;
    // A BIC look-up shows the bank name without a selection.
    if (const auto box = m_lookup->bicChanged(BICEdit->text()))
        showInBankBox(box->text);
}

void TPayerEditForm::BankLookupEdit1Enter()
{
    if (m_lookup)
        m_lookup->bankBoxEntered();
}

void TPayerEditForm::BankLookupEdit1Exit()
{
    if (m_lookup)
        m_lookup->bankBoxLeft();
}

void TPayerEditForm::BankLookupEdit1Change(const QString &text)
{
    // The program's own writes, a missing lookup and a read-only box (nothing pending) are all
    // ignored.
    if (m_settingBox || !m_lookup || BankLookupEdit1->isReadOnly())
        return;
    if (const auto box = m_lookup->bankTextChanged(text))
        showInBankBox(box->text, box->selectFrom);
}

void TPayerEditForm::BankLookupEdit1CloseUp()
{
    // closedUp arrives after the deferred timer, so currentText is already the chosen name.
    if (m_lookup && !BankLookupEdit1->isReadOnly())
        m_lookup->bankListClosed(BankLookupEdit1->currentText());
}
