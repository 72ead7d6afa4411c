/*
 * Collects a register selection and previews or prints the register that ReeRep::build lays out
 * over the payment journal. The selection is a period, an optional range of order numbers, and
 * either all payers and recipients or one of each. The period is loaded from the registry when the
 * dialog is built and written back whenever it closes. During a run, withRegisterFilter puts a
 * filter built from selection() in place of the journal's own filter, and restores that filter and
 * the current order afterwards. quietly detaches the journal's controls while the report walks
 * through the journal.
 */
#include "ReeRepDialog.h"

#include "Clock.h"
#include "DataUnit.h"
#include "DbDateEdit.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "PayerSpr.h"
#include "Prompt.h"
#include "RegWorksUnit.h"
#include "Settings.h"
#include "report/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>

// The payer directory, shown as it is: OK means its current row was chosen.
std::function<bool()> TReeRepDialog::selectPayerHook = [] {
    // False when there is no PayerSprForm. Otherwise it is true only if the user accepts that
    // form, after which pick() reads the directory's current row.
    return PayerSprForm && Modal::exec(PayerSprForm) == QDialog::Accepted;
};

namespace {

// One help topic, shared by the dialog and every control listed in the tab order.
constexpr int kHelpTopic = 1050;

template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QSpinBox *numberEdit(QWidget *parent, const char *name)
{
    auto *spin = named(new QSpinBox(parent), name);
    // The full int range starting at 0, disabled; CheckBoxNumEnableClick enables both boxes only
    // while the number range is switched on.
    spin->setRange(INT_MIN, INT_MAX);
    spin->setValue(0);
    spin->setEnabled(false);
    spin->setMinimumWidth(90);
    return spin;
}

} // namespace

// m_source starts without tables and gets the resolved journal and directory before the report is
// built.
TReeRepDialog::TReeRepDialog(ReeRep::Kind kind, const QString &caption, QWidget *parent)
    : QDialog(parent), m_kind(kind), m_source(nullptr, nullptr),
      m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setProperty("helpTopic", kHelpTopic);

    auto *period = named(new QGroupBox(QStringLiteral("Период"), this), "GroupBox1");
    Label2 = named(new QLabel(QStringLiteral("Период с:"), period), "Label2");
    StartDateEdit = named(new DbDateEdit(period), "StartDateEdit");
    Label1 = named(new QLabel(QStringLiteral("по"), period), "Label1");
    EndDateEdit = named(new DbDateEdit(period), "EndDateEdit");
    // The buddy is the date edit's line edit, so the label's mnemonic puts focus in the text
    // itself.
    Label2->setBuddy(StartDateEdit->lineEdit());
    auto *periodRow = new QHBoxLayout(period);
    periodRow->addWidget(Label2);
    periodRow->addWidget(StartDateEdit, 1);
    periodRow->addWidget(Label1);
    periodRow->addWidget(EndDateEdit, 1);

    auto *numbers = named(new QGroupBox(QStringLiteral("Номер платежного поручения"), this), "GroupBox2");
    // The caption is the Latin letter "c", as it has always been.
    CheckBoxNumEnable = named(new QCheckBox(QStringLiteral("c"), numbers), "CheckBoxNumEnable");
    EditBeginNum = numberEdit(numbers, "EditBeginNum");
    Label4 = named(new QLabel(QStringLiteral("по"), numbers), "Label4");
    EditEndNum = numberEdit(numbers, "EditEndNum");
    auto *numberRow = new QHBoxLayout(numbers);
    numberRow->addWidget(CheckBoxNumEnable);
    numberRow->addWidget(EditBeginNum, 1);
    numberRow->addWidget(Label4);
    numberRow->addWidget(EditEndNum, 1);

    // One group of radio buttons, an edit and its button.
    auto chooser = [this](const QString &title, const char *group, const char *all, const char *one, const char *edit,
                          const char *button, QRadioButton *&allRB, QRadioButton *&oneRB, QLineEdit *&query,
                          QPushButton *&select) {
        auto *box = named(new QGroupBox(title, this), group);
        allRB = named(new QRadioButton(QStringLiteral("Все"), box), all);
        oneRB = named(new QRadioButton(QStringLiteral("Только по"), box), one);
        // "All" is checked at the start, so the edit and its button begin disabled to match what
        // PayerAllRBClick and GetterAllRBClick would set.
        allRB->setChecked(true);
        query = named(new QLineEdit(QStringLiteral("Все"), box), edit);
        query->setEnabled(false);
        select = named(new QPushButton(QStringLiteral("Выбрать"), box), button);
        select->setEnabled(false);
        select->setAutoDefault(false);
        auto *grid = new QGridLayout(box);
        grid->addWidget(allRB, 0, 0);
        grid->addWidget(oneRB, 1, 0);
        grid->addWidget(query, 1, 1);
        grid->addWidget(select, 1, 2);
        grid->setColumnStretch(1, 1);
        return box;
    };
    // The lambda's reference parameters receive the new widgets, so these members are set once
    // each call returns.
    QGroupBox *payerBox = chooser(QStringLiteral("Плательщики"), "GroupBox3", "PayerAllRB", "OnlyOnePayerRB",
                                "PayerQueryEdit", "PayerSelectBtn", PayerAllRB, OnlyOnePayerRB, PayerQueryEdit,
                                PayerSelectBtn);
    QGroupBox *getterBox = chooser(QStringLiteral("Получатели"), "GroupBox4", "GetterAllRB", "OnlyOneGetterRB",
                                 "GetterQueryEdit", "GetterSelectBtn", GetterAllRB, OnlyOneGetterRB, GetterQueryEdit,
                                 GetterSelectBtn);

    ReportSeeButton = named(new QPushButton(QStringLiteral("Предпросмотр"), this), "ReportSeeButton");
    ReportSeeButton->setDefault(true);
    PrintRepButton = named(new QPushButton(QStringLiteral("Печать"), this), "PrintRepButton");
    PrintRepButton->setAutoDefault(false);
    CancelButton = named(new QPushButton(QStringLiteral("Отмена"), this), "CancelButton");
    CancelButton->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ReportSeeButton);
    buttons->addWidget(PrintRepButton);
    buttons->addWidget(CancelButton);

    auto *page = new QVBoxLayout(this);
    page->addWidget(period);
    page->addWidget(numbers);
    page->addWidget(payerBox);
    page->addWidget(getterBox);
    page->addLayout(buttons);
    // The size is fixed: at least 420 wide, and as tall as the layout asks.
    setFixedSize(std::max(420, sizeHint().width()), sizeHint().height());

    const QList<QWidget *> order = {StartDateEdit, EndDateEdit, CheckBoxNumEnable, EditBeginNum, EditEndNum,
                                    PayerAllRB, OnlyOnePayerRB, PayerQueryEdit, PayerSelectBtn,
                                    GetterAllRB, OnlyOneGetterRB, GetterQueryEdit, GetterSelectBtn,
                                    ReportSeeButton, PrintRepButton, CancelButton};
    // Tab order follows the list, and each listed control also gets help topic 1050.
    for (int i = 0; i < order.size(); ++i) {
        order[i]->setProperty("helpTopic", kHelpTopic);
        if (i > 0)
            QWidget::setTabOrder(order[i - 1], order[i]);
    }

    using Prompt::guarded;
    // toggled fires for both radio buttons of a group, for the one checked and the one unchecked,
    // so each handler tests the button's state itself.
    connect(CheckBoxNumEnable, &QCheckBox::toggled, this, [this] { CheckBoxNumEnableClick(); });
    connect(PayerAllRB, &QRadioButton::toggled, this, [this] { PayerAllRBClick(); });
    connect(OnlyOnePayerRB, &QRadioButton::toggled, this, [this] { OnlyOnePayerRBClick(); });
    connect(GetterAllRB, &QRadioButton::toggled, this, [this] { GetterAllRBClick(); });
    connect(OnlyOneGetterRB, &QRadioButton::toggled, this, [this] { OnlyOneGetterRBClick(); });
    // The handlers that touch tables or start reports run inside Prompt::guarded; the toggle
    // handlers do not.
    connect(PayerSelectBtn, &QPushButton::clicked, this, [this] { guarded([this] { PayerSelectBtnClick(); }); });
    connect(GetterSelectBtn, &QPushButton::clicked, this, [this] { guarded([this] { GetterSelectBtnClick(); }); });
    connect(ReportSeeButton, &QPushButton::clicked, this, [this] { guarded([this] { ReportSeeButtonClick(); }); });
    connect(PrintRepButton, &QPushButton::clicked, this, [this] { guarded([this] { PrintRepButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    m_source.setTables(pays(), payers());
    // The report gets a callback, not a copy of the selection, so each run reads the controls as
    // they are at that moment.
    ReeRep::build(QuickRep, kind, m_source, [this] { return selection(); });
    m_printer->setPageLayout(QuickRep.pageLayout());
    m_printer->setDocName(QuickRep.title());
    // Loaded last, once both date edits exist.
    loadPeriod();
}

TReeRepDialog::~TReeRepDialog() = default;

void TReeRepDialog::setTables(DbTable *pays, DbTable *payers)
{
    m_pays = pays;
    m_payers = payers;
    // m_source receives the resolved tables, so a null pays falls back to the data module's
    // journal.
    m_source.setTables(this->pays(), this->payers());
}

DbTable *TReeRepDialog::pays() const
{
    // The override if one is set, otherwise the data module's table, otherwise null.
    return m_pays ? m_pays : DataBase1 ? &DataBase1->PaysTable : nullptr;
}

DbTable *TReeRepDialog::payers() const
{
    return m_payers ? m_payers : DataBase1 ? &DataBase1->PayerTable : nullptr;
}

int TReeRepDialog::ShowModal() { return Modal::exec(this); }

// ---- Period -------------------------------------------------------------------

void TReeRepDialog::loadPeriod()
{
    // The default date from Settings is used unless the registry has a readable number stored
    // under the name.
    auto read = [](const QString &name, const char *setting) {
        double days = Settings::defaultDate(setting);
        try {
            days = RegReadFloat(name, days);
        } catch (const KvError &) {
            // A value of another type counts as missing.
        }
        const QDate d = Clock::fromDays(days).date();
        // Day zero loads as an invalid, blank date; savePeriod stores a blank edit as 0.0, so
        // blank stays blank across runs.
        return d == Clock::dayZero() ? QDate() : d;
    };
    StartDateEdit->setDate(read(startSetting(), Settings::ReeSDate));
    EndDateEdit->setDate(read(endSetting(), Settings::ReeEDate));
}

void TReeRepDialog::savePeriod()
{
    // A blank edit is stored as day 0, which loads blank again.
    auto days = [](const QDate &d) { return d.isValid() ? Clock::toDays(d) : 0.0; };
    // Both writes run inside Prompt::guarded, so a failed write does not reach done().
    Prompt::guarded([&] {
        RegWriteFloat(startSetting(), days(StartDateEdit->date()));
        RegWriteFloat(endSetting(), days(EndDateEdit->date()));
    });
}

void TReeRepDialog::done(int result)
{
    // Every way of closing keeps the period; closing is never refused.
    savePeriod();
    // accept, reject and the close button all reach done(), so the period is saved however the
    // dialog closes, before it finishes.
    QDialog::done(result);
}

void TReeRepDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The dialog is centred over the parent's window, or over the active window when there is no
    // parent. For example, a window centred at (500,400) and a 420×300 frame move the dialog to
    // (290,250).
    QWidget *over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // Nothing moves when no window is found or that window is this dialog.
    if (over && over != this)
        move(over->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

// ---- Controls -------------------------------------------------------------------

void TReeRepDialog::CheckBoxNumEnableClick()
{
    const bool on = CheckBoxNumEnable->isChecked();
    EditBeginNum->setEnabled(on);
    EditEndNum->setEnabled(on);
}

void TReeRepDialog::PayerAllRBClick()
{
    // Runs on both toggles of PayerAllRB, and disables only while the one-payer button is
    // unchecked.
    if (!OnlyOnePayerRB->isChecked()) {
        PayerQueryEdit->setEnabled(false);
        PayerSelectBtn->setEnabled(false);
    }
}

void TReeRepDialog::OnlyOnePayerRBClick()
{
    // Runs on both toggles, and enables only while the one-payer button is checked.
    if (OnlyOnePayerRB->isChecked()) {
        PayerQueryEdit->setEnabled(true);
        PayerSelectBtn->setEnabled(true);
    }
}

void TReeRepDialog::GetterAllRBClick()
{
    if (!OnlyOneGetterRB->isChecked()) {
        GetterQueryEdit->setEnabled(false);
        GetterSelectBtn->setEnabled(false);
    }
}

void TReeRepDialog::OnlyOneGetterRBClick()
{
    if (OnlyOneGetterRB->isChecked()) {
        GetterQueryEdit->setEnabled(true);
        GetterSelectBtn->setEnabled(true);
    }
}

void TReeRepDialog::pick(QLineEdit *edit)
{
    // With no hook, or when the directory is not accepted, the edit keeps its text.
    if (!selectPayerHook || !selectPayerHook())
        return;
    DbTable *t = payers();
    // Even after the directory is accepted, a closed or empty directory leaves the edit unchanged.
    if (t && t->active() && t->recordCount() > 0)
        edit->setText(t->fieldByName(QStringLiteral("PSName"))->asString());
}

void TReeRepDialog::PayerSelectBtnClick() { pick(PayerQueryEdit); }

void TReeRepDialog::GetterSelectBtnClick() { pick(GetterQueryEdit); }

int TReeRepDialog::spinValue(const QSpinBox *spin)
{
    bool ok = false;
    // Text that does not parse as a number, such as an empty box, counts as 0.
    const int v = spin->cleanText().toInt(&ok);
    return ok ? v : 0;
}

ReeRep::Selection TReeRepDialog::selection() const
{
    ReeRep::Selection s;
    // Both the typed texts and the parsed dates are passed on, since a blank edit gives an invalid
    // date.
    s.startText = StartDateEdit->text();
    s.endText = EndDateEdit->text();
    s.start = StartDateEdit->date();
    s.end = EndDateEdit->date();
    s.numbers = CheckBoxNumEnable->isChecked();
    s.fromNum = spinValue(EditBeginNum);
    s.toNum = spinValue(EditEndNum);
    s.onlyOnePayer = OnlyOnePayerRB->isChecked();
    s.payerText = PayerQueryEdit->text();
    s.onlyOneGetter = OnlyOneGetterRB->isChecked();
    s.getterText = GetterQueryEdit->text();
    return s;
}

// ---- Running the register ----------------------------------------------------------

void TReeRepDialog::withRegisterFilter(const std::function<void()> &work)
{
    // Without a journal, the work runs with no filter swapped.
    DbTable *t = pays();
    if (!t) {
        work();
        return;
    }
    // The journal's own filter callback, put back when the run ends.
    const DbTable::FilterFn journal = t->onFilterRecord();
    // The order the journal shows is shown again afterwards.
    QString current;
    // A GridKey is remembered only for an open, non-empty journal in Browse state; otherwise no
    // order is located afterwards.
    if (t->active() && t->state() == DbTable::Browse && t->recordCount() > 0)
        current = t->fieldByName(QStringLiteral("GridKey"))->asString();
    // The guard runs on every exit from this function, including an exception from work. Switching
    // Filtered off and on again makes the restored callback take effect. An error here is shown to
    // the user, not thrown.
    auto restore = qScopeGuard([&] {
        try {
            t->setOnFilterRecord(journal);
            t->setFiltered(false);
            t->setFiltered(true);
            if (!current.isEmpty() && t->active())
                t->locate(QStringLiteral("GridKey"), current);
        } catch (const KvError &e) {
            Prompt::showError(e.message());
        }
    });
    // Filtering is switched off before the callback is replaced and on again after it, so the new
    // filter is the one applied. The selection is captured by value now, so changing the controls
    // during the run does not change this run's filter.
    t->setFiltered(false);
    t->setOnFilterRecord([s = selection()](DbTable &table) { return ReeRep::PayTableFilter(s, table); });
    t->setFiltered(true);
    work();
}

bool TReeRepDialog::quietly(const std::function<bool()> &run)
{
    // The tables are resolved again at each run, so a setTables call or a new data module is
    // picked up.
    m_source.setTables(pays(), payers());
    // The journal's list need not follow the walk over the orders.
    DbTable *t = pays();
    // With no journal, nothing is detached.
    if (t)
        t->disableControls();
    // Controls are re-enabled on every exit, including when run throws.
    auto enable = qScopeGuard([t] {
        if (t)
            t->enableControls();
    });
    return run();
}

bool TReeRepDialog::render(QPrinter &printer)
{
    // Printing and PDF export both go through quietly, so neither walk refreshes the journal's
    // list.
    return quietly([&] { return QuickRep.render(&printer); });
}

bool TReeRepDialog::exportPdf(const QString &path)
{
    return quietly([&] { return QuickRep.exportPdf(path); });
}

QString TReeRepDialog::pdfName() const
{
    // The file name is the report title followed by the trimmed start and end texts, joined as
    // "title start-end.pdf".
    return QStringLiteral("%1 %2-%3.pdf").arg(QuickRep.title(), StartDateEdit->text().trimmed(),
                                              EndDateEdit->text().trimmed());
}

void TReeRepDialog::ReportSeeButtonClick()
{
    // The whole preview runs inside the filter, so every render it starts, whether printing or
    // saving a PDF, sees only the selected orders.
    withRegisterFilter([this] {
        ReportPreview preview;
        preview.render = [this](QPrinter &p) { return render(p); };
        preview.exportPdf = [this](const QString &path) { return exportPdf(path); };
        preview.pdfName = pdfName();
        preview.what = QuickRep.title().toLower();
        preview.helpWindow = QStringLiteral("TReeRepPreview");
        preview.exec(*m_printer, this);
    });
}

void TReeRepDialog::PrintRepButtonClick()
{
    withRegisterFilter([this] {
        if (beforeJob)
            beforeJob(*m_printer);
        // On success there is no message. On failure the message names the PDF file or the
        // printer, or says that no printer is chosen.
        if (render(*m_printer))
            return;
        const QString name = m_printer->outputFormat() == QPrinter::PdfFormat ? m_printer->outputFileName()
                                                                              : m_printer->printerName();
        Prompt::messageBox(QStringLiteral("Печать"),
                           name.isEmpty() ? QStringLiteral("Не удалось напечатать реестр: принтер не выбран.")
                                          : QStringLiteral("Не удалось напечатать реестр на «%1». Проверьте, что "
                                                           "принтер включён и готов к печати.").arg(name),
                           Prompt::Ok, Prompt::Error);
    });
    // The dialog closes after the run whether the print succeeded or not, and done() then saves
    // the period.
    accept();
}
