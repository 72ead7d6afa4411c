/*
 * Builds and runs the payment order editor. The constructor lays out four group boxes of
 * data-aware controls, fills the fixed code lists, sets the tab order and wires the signals.
 * bindData then ties each control to a field of PaysSource and makes the warning line follow the
 * payer, recipient and tax fields. ShowModal, or a showing made by the program, calls
 * FormActivate, which picks view or edit mode, refreshes the lookup lists and runs checkDetails.
 * NDSEditChange rewrites the VAT text only after the amount or rate box has been entered, and
 * OkButtonClick refuses boxes their fields do not accept before okHook saves.
 */
#include "PayEdit.h"

#include "DataUnit.h"
#include "DbControls.h"
#include "DbDateEdit.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "OrderChecks.h"
#include "PayerSpr.h"
#include "Prompt.h"
#include "Setting.h"
#include "WarningLine.h"
#include "WriteSum.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShowEvent>
#include <QStatusBar>
#include <QVBoxLayout>

#include <tuple>

// The first editor constructed registers itself here, and its destructor clears it. The journal
// reaches the editor through this pointer.
TPayEditForm *PayEditForm = nullptr;

namespace {

// Creates a child control of type T, names it and tags it with the helpTopic number.
template <class T> T *named(QWidget *parent, const char *name, int helpTopic)
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setProperty("helpTopic", helpTopic);
    return w;
}

// The buddy lets the label's mnemonic move the focus to its control.
QLabel *label(QWidget *parent, const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// One width for every date box, so dates in different rows and groups line up.
constexpr int kDateWidth = 112;

QVBoxLayout *groupLayout(QGroupBox *group)
{
    auto *l = new QVBoxLayout(group);
    l->setContentsMargins(8, 2, 8, 6);
    l->setSpacing(3);
    return l;
}

// Each call appends a new row under the group's earlier rows.
QHBoxLayout *newRow(QVBoxLayout *group)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    group->addLayout(row);
    return row;
}

// A caption with its box below it.
void cell(QHBoxLayout *row, QWidget *parent, const QString &caption, QWidget *control, int stretch = 0)
{
    auto *c = new QVBoxLayout;
    c->setSpacing(1);
    c->addWidget(label(parent, caption, control));
    c->addWidget(control);
    row->addLayout(c, stretch);
}

// Converts UTF-8 literals into a list. The Cyrillic items need fromUtf8 rather than Latin-1.
QStringList codes(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromUtf8(i);
    return out;
}

} // namespace

TPayEditForm::TPayEditForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PayEditForm"));
    setWindowTitle(caption());
    // Only the title, system menu and close hints are set, so there are no minimise or maximise
    // buttons. With setFixedSize the dialog cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(622, 494);
    setProperty("helpTopic", 2000);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 4);
    body->setSpacing(2);
    page->addLayout(body, 1);

    // ---- Платежное поручение
    // Captions stand above their boxes: beside them they would not fit the
    // window's width with the usual system fonts.
    auto *order = new QGroupBox(QStringLiteral("Платежное поручение"), this);
    auto *ol = groupLayout(order);
    PostDateEdit = named<DbDateEdit>(order, "PostDateEdit", 2010);
    SpisDateEdit = named<DbDateEdit>(order, "SpisDateEdit", 2020);
    YStateEdit = named<DbComboBox>(order, "YStateEdit", 2030);
    NumEdit = named<DbEdit>(order, "NumEdit", 2040);
    DateEdit = named<DbDateEdit>(order, "DateEdit", 2050);
    SumEdit = named<DbEdit>(order, "SumEdit", 2060);
    PayTypeEdit = named<DbComboBox>(order, "PayTypeEdit", 2070);
    OpTypeEdit = named<DbEdit>(order, "OpTypeEdit", 2080);
    OchPayEdit = named<DbEdit>(order, "OchPayEdit", 2090);
    PayDateEdit = named<DbDateEdit>(order, "PayDateEdit", 2100);
    // DBEditNpl and UinDBEdit share help topic 4020.
    DBEditNpl = named<DbEdit>(order, "DBEditNpl", 4020);
    UinDBEdit = named<DbEdit>(order, "UinDBEdit", 4020);
    for (DbDateEdit *d : {PostDateEdit, SpisDateEdit, DateEdit, PayDateEdit})
        d->setFixedWidth(kDateWidth);
    YStateEdit->setFixedWidth(64);
    OpTypeEdit->setFixedWidth(48);
    OchPayEdit->setFixedWidth(48);
    PayTypeEdit->setMinimumWidth(120);
    {
        auto *row = newRow(ol);
        cell(row, order, QStringLiteral("Поступ. в банк"), PostDateEdit);
        cell(row, order, QStringLiteral("Списано со сч. плат."), SpisDateEdit);
        cell(row, order, QStringLiteral("Статус юр. лица"), YStateEdit);
        // Stretch decides who takes the spare width. In the first row only the number grows; in
        // the second the amount and payment type split it 2:2; in the third the two boxes split it
        // evenly.
        cell(row, order, QStringLiteral("№"), NumEdit, 1);
        cell(row, order, QStringLiteral("Дата"), DateEdit);
        row = newRow(ol);
        cell(row, order, QStringLiteral("Сумма"), SumEdit, 2);
        cell(row, order, QStringLiteral("Вид платежа"), PayTypeEdit, 2);
        cell(row, order, QStringLiteral("Вид оп."), OpTypeEdit);
        cell(row, order, QStringLiteral("Оч. пл."), OchPayEdit);
        cell(row, order, QStringLiteral("Срок платежа"), PayDateEdit);
        row = newRow(ol);
        cell(row, order, QStringLiteral("Н.платежа (20)"), DBEditNpl, 1);
        cell(row, order, QStringLiteral("УИН"), UinDBEdit, 1);
    }
    body->addWidget(order);

    // ---- Плательщик, Получатель
    auto *parties = new QHBoxLayout;
    parties->setSpacing(6);
    auto *payerGroup = new QGroupBox(QStringLiteral("Плательщик"), this);
    PayerEdit = named<DbLookupComboBox>(payerGroup, "PayerEdit", 2110);
    auto *getterGroup = new QGroupBox(QStringLiteral("Получатель"), this);
    GetterEdit = named<DbLookupComboBox>(getterGroup, "GetterEdit", 2110);
    BrowsePayerButton = new QPushButton(QStringLiteral("Выбрать из справочника"), payerGroup);
    BrowsePayerButton->setObjectName(QStringLiteral("BrowsePayerButton"));
    BrowseGetterButton = new QPushButton(QStringLiteral("Выбрать из справочника"), getterGroup);
    BrowseGetterButton->setObjectName(QStringLiteral("BrowseGetterButton"));
    // The button under its box: beside it, neither would fit half the window.
    for (const auto &[group, box, button] : {std::tuple{payerGroup, PayerEdit, BrowsePayerButton},
                                            std::tuple{getterGroup, GetterEdit, BrowseGetterButton}}) {
        // With autoDefault off, a focused browse button does not take over Enter, which still
        // presses OK.
        button->setAutoDefault(false);
        QVBoxLayout *l = groupLayout(group);
        l->addWidget(box);
        l->addWidget(button, 0, Qt::AlignRight);
    }
    for (DbLookupComboBox *b : {PayerEdit, GetterEdit}) {
        b->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        b->setMinimumContentsLength(10); // long names must not widen the window
    }
    parties->addWidget(payerGroup, 1);
    parties->addWidget(getterGroup, 1);
    body->addLayout(parties);

    // ---- Дополнительные реквизиты
    auto *extra = new QGroupBox(QStringLiteral("Дополнительные реквизиты"), this);
    auto *el = groupLayout(extra);
    CBCEdit = named<DbEdit>(extra, "CBCEdit", 2120);
    OCATOEdit = named<DbEdit>(extra, "OCATOEdit", 2130);
    OsnPEEdit = named<DbComboBox>(extra, "OsnPEEdit", 2140);
    NPerEdit = named<DbEdit>(extra, "NPerEdit", 2150);
    PNDocEdit = named<DbEdit>(extra, "PNDocEdit", 2160);
    PDateEdit = named<DbDateEdit>(extra, "PDateEdit", 2170);
    PTypeEdit = named<DbComboBox>(extra, "PTypeEdit", 2180);
    OsnPEEdit->setFixedWidth(64);
    PTypeEdit->setFixedWidth(64);
    NPerEdit->setFixedWidth(100);
    PDateEdit->setFixedWidth(kDateWidth);
    PDateEdit->setZeroAllowed(true); // "0" stands for a document date of its own
    {
        auto *row = newRow(el);
        cell(row, extra, QStringLiteral("КБК"), CBCEdit, 3);
        cell(row, extra, QStringLiteral("ОКТМО"), OCATOEdit, 2);
        cell(row, extra, QStringLiteral("Осн. плат."), OsnPEEdit);
        cell(row, extra, QStringLiteral("Налог. период"), NPerEdit);
        row = newRow(el);
        cell(row, extra, QStringLiteral("№ док."), PNDocEdit, 1);
        cell(row, extra, QStringLiteral("Дата док-та"), PDateEdit);
        cell(row, extra, QStringLiteral("Тип пл-жа"), PTypeEdit);
    }
    body->addWidget(extra);

    // ---- Назначение платежа
    auto *dest = new QGroupBox(QStringLiteral("Назначение платежа"), this);
    auto *dl = groupLayout(dest);
    DestEdit = named<DbMemo>(dest, "DestEdit", 2190);
    // A minimum of 36 px keeps room for two lines of purpose text when the window is short.
    DestEdit->setMinimumHeight(36);
    dl->addWidget(DestEdit, 1);
    NDSEdit = named<DbEdit>(dest, "NDSEdit", 2200);
    NDSStrEdit = named<DbEdit>(dest, "NDSStrEdit", 2210);
    NDSEdit->setFixedWidth(56);
    auto *ndsRow = new QHBoxLayout;
    ndsRow->setSpacing(6);
    ndsRow->addWidget(label(dest, QStringLiteral("в т.ч. НДС"), NDSEdit));
    ndsRow->addWidget(NDSEdit);
    ndsRow->addWidget(new QLabel(QStringLiteral("%"), dest));
    ndsRow->addWidget(NDSStrEdit, 1);
    dl->addLayout(ndsRow);
    body->addWidget(dest, 1);

    // ---- Buttons
    auto *buttons = new QHBoxLayout;
    // The warning line takes all the stretch, so OK and Cancel sit at the right edge.
    CheckLine = new WarningLine(this);
    CheckLine->setObjectName(QStringLiteral("CheckLine"));
    buttons->addWidget(CheckLine, 1);
    buttons->addStretch(0);
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    // OK is the default button, so Enter anywhere in the dialog presses it unless a focused
    // auto-default button takes it.
    OkButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setAutoDefault(false);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    body->addLayout(buttons);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    auto *status = new QLabel(QStringLiteral("Используйте Tab для перемещения по полям. F1 - помощь по текущему полю"), StatusBar);
    StatusBar->addWidget(status, 1);
    page->addWidget(StatusBar);

    YStateEdit->setItems(DetailChecks::payerStatuses()); // the list the checks know
    PayTypeEdit->setItems(codes({"", "почтой", "телеграфом", "электронно"}));
    // Items appear in the order given. The first item of this list and of PTypeEdit's is a single
    // space.
    OsnPEEdit->setItems(codes({" ", "0", "ТП", "ЗД", "БФ", "ТР", "РС", "ОТ", "РТ", "ПБ", "ПР", "АП", "АР", "ИН", "ТЛ",
                               "ЗТ", "ДЕ", "ПО", "КТ", "ИД", "ИП", "ТУ", "БД", "КП", "ДК", "ПК", "КК", "ТК", "00"}));
    PTypeEdit->setItems(codes({" ", "0", "ПЕ", "ПЦ", "НС", "АВ", "СА", "АШ", "ИШ", "ВЗ"}));

    const QList<QWidget *> tabOrder = {PostDateEdit, SpisDateEdit, YStateEdit, NumEdit, DateEdit, SumEdit, PayTypeEdit,
                                       OpTypeEdit, OchPayEdit, PayDateEdit, DBEditNpl, UinDBEdit, PayerEdit, BrowsePayerButton,
                                       GetterEdit, BrowseGetterButton,
                                       CBCEdit, OCATOEdit, OsnPEEdit, NPerEdit, PNDocEdit, PDateEdit, PTypeEdit,
                                       DestEdit, NDSEdit, NDSStrEdit, OkButton, CancelButton};
    // Links each widget to the next, so Tab runs through the groups in reading order and ends at
    // OK and Cancel.
    for (int i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);

    // The VAT line follows the amount and the rate, but only while the user is in one of them.
    for (DbEdit *e : {SumEdit, NDSEdit}) {
        // textChanged also fires on programmatic setText and while a row loads. NDSEditChange
        // filters those out with the loading flag and m_amountFocused.
        connect(e, &QLineEdit::textChanged, this, &TPayEditForm::NDSEditChange);
        // entered sets m_amountFocused and exited clears it. Only between the two do typed changes
        // rewrite the VAT line.
        connect(e, &DbEdit::entered, this, &TPayEditForm::NDSEditEnter);
    }
    connect(SumEdit, &DbEdit::exited, this, &TPayEditForm::NDSEditExit);
    connect(NDSEdit, &DbEdit::exited, this, [this] {
        // A rate emptied and left is "0" again, and the line follows it.
        if (NDSEdit->text().isEmpty())
            NDSEdit->setText(QStringLiteral("0"));
        NDSEditExit();
    });
    // A row without a rate shows "0" as soon as it is shown; during the load
    // itself the box must not write, so the "0" is put in once it is done.
    connect(NDSEdit->link(), &DbFieldLink::loaded, this, [this] {
        if (NDSEdit->text().isEmpty())
            NDSEdit->setText(QStringLiteral("0"));
    });
    // The browse handlers run inside Prompt::guarded, the same wrapper the journal's commands use.
    connect(BrowsePayerButton, &QPushButton::clicked, this, [this] { Prompt::guarded([this] { BrowsePayerButtonClick(); }); });
    connect(BrowseGetterButton, &QPushButton::clicked, this, [this] { Prompt::guarded([this] { BrowseGetterButtonClick(); }); });
    connect(OkButton, &QPushButton::clicked, this, &TPayEditForm::OkButtonClick);
    // Cancel only rejects. The journal then cancels the row, as its callers of editAndPost show.
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // If the data module already exists, binding happens now; otherwise bindData has to be called
    // later.
    if (DataBase1)
        bindData(*DataBase1);
    // Only the first instance becomes the global editor; a later one leaves it alone.
    if (!PayEditForm)
        PayEditForm = this;
}

TPayEditForm::~TPayEditForm()
{
    // The global is cleared only when it points at this instance.
    if (PayEditForm == this)
        PayEditForm = nullptr;
}

void TPayEditForm::bindData(TDataBase1 &data)
{
    // Every control writes to PaysSource. The payer and recipient boxes also take their item lists
    // from the PSName column of PayerSource.
    DbDataSource *s = &data.PaysSource;
    PostDateEdit->bind(s, QStringLiteral("PostDate"));
    SpisDateEdit->bind(s, QStringLiteral("SpisDate"));
    YStateEdit->bind(s, QStringLiteral("YState"));
    NumEdit->bind(s, QStringLiteral("Num"));
    DateEdit->bind(s, QStringLiteral("Date"));
    SumEdit->bind(s, QStringLiteral("Sum"));
    PayTypeEdit->bind(s, QStringLiteral("PayType"));
    OpTypeEdit->bind(s, QStringLiteral("OpType"));
    OchPayEdit->bind(s, QStringLiteral("OchPay"));
    PayDateEdit->bind(s, QStringLiteral("PayDate"));
    DBEditNpl->bind(s, QStringLiteral("Npl"));
    UinDBEdit->bind(s, QStringLiteral("UIN"));
    PayerEdit->bind(s, QStringLiteral("Payer"));
    PayerEdit->setLookup(&data.PayerSource, QStringLiteral("PSName"));
    GetterEdit->bind(s, QStringLiteral("Getter"));
    GetterEdit->setLookup(&data.PayerSource, QStringLiteral("PSName"));
    CBCEdit->bind(s, QStringLiteral("CBC"));
    OCATOEdit->bind(s, QStringLiteral("OCATO"));
    OsnPEEdit->bind(s, QStringLiteral("OsnPe"));
    NPerEdit->bind(s, QStringLiteral("NPer"));
    PNDocEdit->bind(s, QStringLiteral("PNdoc"));
    PDateEdit->bind(s, QStringLiteral("PDate"));
    PTypeEdit->bind(s, QStringLiteral("PType"));
    DestEdit->bind(s, QStringLiteral("Dest"));
    NDSEdit->bind(s, QStringLiteral("NDS"));
    NDSStrEdit->bind(s, QStringLiteral("NDSStr"));
    // The warning line follows the fields it looks at.
    m_data = &data;
    connect(s, &DbDataSource::fieldChanged, this, [this](int index) {
        // Static, so the list is built once and shared by every editor instance.
        static const QStringList watched = {QStringLiteral("Payer"), QStringLiteral("Getter"), QStringLiteral("YState"),
                                            QStringLiteral("CBC"),   QStringLiteral("OCATO"),  QStringLiteral("NPer"),
                                            QStringLiteral("UIN")};
        const DbTable &t = m_data->PaysTable;
        // The index is range-checked before fields() is called, so a change report for -1 or a
        // number past the field count triggers no check.
        if (index >= 0 && index < t.fieldCount() && watched.contains(t.fields(index)->fieldName()))
            checkDetails();
    });
    // Moving to another order, a whole-record change, always rechecks.
    connect(s, &DbDataSource::recordChanged, this, &TPayEditForm::checkDetails);
}

void TPayEditForm::checkDetails()
{
    // When the window is hidden or no table is open, the list stays empty, and setProblems below
    // clears the line.
    QStringList problems;
    // Only while the window shows an order: the journal moves its rows all the time.
    if ((isVisible() || m_showing) && m_data && m_data->PaysTable.active()) {
        try {
            const OrderChecks::TableDirectory directory(m_data->PayerTable, m_data->BankTable);
            // Short: the group boxes show whose the names are.
            problems = OrderChecks::orderProblems(OrderChecks::currentOrder(m_data->PaysTable), directory, 0);
        } catch (const KvError &) {
            return; // a busy directory: the line stays as it was until the next change
        }
    }
    CheckLine->setProblems(problems);
}

int TPayEditForm::ShowModal()
{
    // The rollback sets m_showing to true and restores the old value when ShowModal returns, even
    // through an exception. That lets showEvent tell that this showing was already prepared.
    const QScopedValueRollback<bool> showing(m_showing, true);
    FormActivate();
    // The dialog's result (Accepted or Rejected) is passed to the journal, which compares it with
    // QDialog::Accepted.
    return Modal::exec(this);
}

void TPayEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // ShowModal has already prepared the window for this showing.
    if (!event->spontaneous() && !m_showing)
        FormActivate();
}

void TPayEditForm::FormActivate()
{
    // Cleared so no flag left over from the last showing lets loading rewrite the VAT line.
    m_amountFocused = false;
    // Opened on an order that is neither new nor being changed: a view only.
    const DbTable *t = NumEdit->link()->table();
    // A control without a table also counts as viewing, so OK is disabled then too.
    const bool viewing = !t || !t->editing();
    setWindowTitle(viewing ? caption() + QStringLiteral(" (просмотр)") : caption());
    OkButton->setEnabled(!viewing);
    // The directory's names may have changed since the last showing.
    PayerEdit->refreshItems();
    GetterEdit->refreshItems();
    // Focus starts on the first box of the first row.
    PostDateEdit->setFocus(Qt::OtherFocusReason);
    checkDetails();
}

void TPayEditForm::NDSEditChange()
{
    if (NDSEdit->text().isEmpty()) {
        // While the user is in the rate box, an emptied rate stays empty (so
        // that 18 typed reads "18", not "018"); leaving it brings the "0" back.
        if (!NDSEdit->link()->loading() && !NDSEdit->hasFocus())
            NDSEdit->setText(QStringLiteral("0")); // runs the rule again
        return;
    }
    // Loading a row into the controls never rewrites its VAT line.
    if (!m_amountFocused)
        return;
    const QString rate = NDSEdit->text();
    // Only the exact text "0" takes this branch. "0.0" goes on to the calculation, giving a VAT of
    // 0 with the formatted line.
    if (rate == QLatin1String("0")) {
        // Without a settings window a fixed "not subject to VAT" text is used.
        NDSStrEdit->setText(SettingForm ? SettingForm->noNds() : QStringLiteral("НДС не облагается."));
        NDSStrEdit->update();
        return;
    }
    // An amount or a rate that is no number, and the rate -100, leave the
    // line as it was: the user is told, and goes on typing.
    double s = 0, r = 0;
    // The amount is parsed first, then the rate. The first text that fails is named in the error,
    // and nothing is written.
    for (const auto &[text, out] : {std::pair{SumEdit->text(), &s}, std::pair{rate, &r}}) {
        if (!DbField::parseFloat(text, out)) {
            Prompt::showError(QStringLiteral("«%1» не является числом").arg(text));
            return;
        }
    }
    // The amount already includes VAT, so vat = s - s / (1 + r/100). For s = 118 and r = 18:
    // divisor 1.18, s / divisor = 100, vat = 18.
    const double divisor = r / 100 + 1;
    // Only a rate of exactly -100 makes the divisor 0.
    if (divisor == 0) {
        Prompt::showError(QStringLiteral("Деление на ноль"));
        return;
    }
    const double vat = s - s / divisor;
    // Without a settings window all three format choices are 0. SumInFigures formats the VAT
    // amount with them.
    const int separator = SettingForm ? SettingForm->sumRubAndKopFormat() : 0;
    const int whole = SettingForm ? SettingForm->sumWithKopFormat() : 0;
    const int noRuble = SettingForm ? SettingForm->sumWithRubFormat() : 0;
    NDSStrEdit->setText(QStringLiteral("в т.ч. НДС ") + rate + QStringLiteral("% - ") + SumInFigures(separator, whole, noRuble, vat));
    NDSStrEdit->update();
}

void TPayEditForm::OkButtonClick()
{
    // A box whose text its field does not take (an amount "12%", a date
    // "05.03.2") would save something other than it shows: OK refuses.
    QString message;
    // pendingError returns the first box whose text its field does not accept and fills message.
    if (QWidget *box = DbControls::pendingError(this, &message)) {
        Prompt::showError(message);
        box->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Cleared so that text changes during saving and closing leave the VAT line alone.
    m_amountFocused = false;
    // "0" typed into the first position of the document date, the rest blank.
    if (PDateEdit->isZero()) {
        DbTable *t = PDateEdit->link()->table();
        if (t && t->editing())
            t->fieldByName(QStringLiteral("PDate"))->setAsDate(zeroDocDate());
    }
    // okHook returning false keeps the dialog open with what was typed. With no hook set, OK
    // simply accepts.
    if (okHook && !okHook())
        return;
    accept();
}

void TPayEditForm::BrowsePayerButtonClick() { chooseFromDirectory(QStringLiteral("Payer")); }
void TPayEditForm::BrowseGetterButtonClick() { chooseFromDirectory(QStringLiteral("Getter")); }

// field is "Payer" or "Getter", the same column name in PaysTable for both buttons.
void TPayEditForm::chooseFromDirectory(const QString &field)
{
    // Without the directory window or with either table closed, the click does nothing.
    if (!PayerSprForm || !DataBase1 || !DataBase1->PayerTable.active() || !DataBase1->PaysTable.active())
        return;
    DbTable &payers = DataBase1->PayerTable;
    DbTable &pays = DataBase1->PaysTable;
    // The directory opens on the order's present entry, or where it was.
    const QString present = pays.fieldByName(field)->asString();
    // With an empty field, the directory keeps whatever entry was current before.
    if (!present.isEmpty())
        payers.findKey({present});
    // The result is read before the lists are refreshed, because the directory may have changed
    // even when it was cancelled.
    const bool chosen = Modal::exec(PayerSprForm) == QDialog::Accepted;
    // An entry renamed in the directory must show in the lists.
    PayerEdit->refreshItems();
    GetterEdit->refreshItems();
    checkDetails(); // the entry itself may have been changed there
    // Cancelled, or an empty directory: the order's field keeps its value.
    if (!chosen || payers.recordCount() == 0)
        return;
    // The row is put into edit state unless it is already being inserted or edited, so the field
    // can be written.
    if (pays.state() != DbTable::Insert && pays.state() != DbTable::Edit)
        pays.edit();
    // The chosen entry's PSName is stored, the same column the lookup boxes show.
    pays.fieldByName(field)->setAsString(payers.fieldByName(QStringLiteral("PSName"))->asString());
}
