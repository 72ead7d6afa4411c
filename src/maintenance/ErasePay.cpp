/*
 * A dialog that deletes the journal's payment orders created within a date period. The constructor
 * builds the two date boxes and the buttons, then loads the period from the settings through
 * FormCreate. Every way of closing passes through done, which writes each box's valid date back
 * through FormCloseQuery. The delete button checks both dates with periodEnd and asks for
 * confirmation. It then hands the open journal table and its data source to JournalPurge::purge,
 * reports success and closes with accept.
 */
#include "ErasePay.h"

#include "Clock.h"
#include "DataUnit.h"
#include "DbDateEdit.h"
#include "GuiSeams.h"
#include "JournalPurge.h"
#include "KvError.h"
#include "Prompt.h"
#include "RegWorksUnit.h"
#include "Settings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


// Points at the first form constructed. The destructor clears it only while it still points at
// that form, so a second form never takes the pointer over.
TErasePayForm *ErasePayForm = nullptr;

namespace {
constexpr int kHelpTopic = 1050;
const QString kCaption = QStringLiteral("Очистка журнала платежных поручений");

// Reads a date stored in the settings as a floating number of days. days starts as the setting's
// default, so a read that does not assign keeps the default. A stored number that gives no valid
// date also falls back to the default.
QDate storedDate(const char *name)
{
    double days = Settings::defaultDate(name);
    Prompt::guarded([&] { days = RegReadFloat(Settings::key(name), days); });
    const QDate d = Clock::fromDays(days).date();
    return d.isValid() ? d : Clock::fromDays(Settings::defaultDate(name)).date();
}
}

TErasePayForm::TErasePayForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ErasePayForm"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    PeriodGroupBox = new QGroupBox(QStringLiteral("Удалить платежные поручения, которые созданы за период"), this);
    PeriodGroupBox->setObjectName(QStringLiteral("PeriodGroupBox"));
    StartLabel = new QLabel(QStringLiteral("с:"), PeriodGroupBox);
    StartDateEdit = new DbDateEdit(PeriodGroupBox);
    StartDateEdit->setObjectName(QStringLiteral("StartDateEdit"));
    EndLabel = new QLabel(QStringLiteral("по"), PeriodGroupBox);
    EndDateEdit = new DbDateEdit(PeriodGroupBox);
    EndDateEdit->setObjectName(QStringLiteral("EndDateEdit"));
    for (DbDateEdit *box : {StartDateEdit, EndDateEdit}) {
        box->setStandalone(true);
        box->setMinimumWidth(110);
    }
    StartLabel->setBuddy(StartDateEdit);
    EndLabel->setBuddy(EndDateEdit);

    auto *period = new QHBoxLayout(PeriodGroupBox);
    period->addStretch(1);
    period->addWidget(StartLabel);
    period->addWidget(StartDateEdit);
    period->addSpacing(16);
    period->addWidget(EndLabel);
    period->addWidget(EndDateEdit);
    period->addStretch(1);

    PurgButton = new QPushButton(QStringLiteral("&Удалить"), this);
    PurgButton->setObjectName(QStringLiteral("PurgButton"));
    // In a QDialog an auto-default button becomes the default while it has focus. Without this
    // line, Enter pressed on the delete button would start the purge.
    PurgButton->setAutoDefault(false);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Enter closes the window too: the purge runs only from its own button.
    CancelButton->setDefault(true);
    // A click leaves the focus in the date box, so that a box holding no
    // date is reported once, by the purge, not also on leaving it.
    for (QPushButton *b : {PurgButton, CancelButton})
        b->setFocusPolicy(Qt::TabFocus);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(PurgButton);
    buttons->addWidget(CancelButton);
    auto *page = new QVBoxLayout(this);
    page->addWidget(PeriodGroupBox);
    page->addLayout(buttons);
    setTabOrder(StartDateEdit, EndDateEdit);
    setTabOrder(EndDateEdit, PurgButton);
    setTabOrder(PurgButton, CancelButton);

    // The same help topic is set on the dialog and on each control, so whichever widget holds the
    // focus carries it.
    setProperty("helpTopic", kHelpTopic);
    for (QWidget *w : {static_cast<QWidget *>(PeriodGroupBox), static_cast<QWidget *>(StartDateEdit),
                       static_cast<QWidget *>(EndDateEdit), static_cast<QWidget *>(PurgButton),
                       static_cast<QWidget *>(CancelButton)})
        w->setProperty("helpTopic", kHelpTopic);

    // The click runs inside Prompt::guarded. A KvError thrown by PurgButtonClick, such as no open
    // database or a failed purge, ends the click before accept, so the dialog stays open.
    connect(PurgButton, &QPushButton::clicked, this, [this] { Prompt::guarded([this] { PurgButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // The size is fixed, at least 430 pixels wide, with the height taken from the layout, so the
    // window cannot be resized.
    setFixedSize(qMax(430, sizeHint().width()), sizeHint().height());
    // FormCreate runs only after both date boxes exist.
    FormCreate();
    if (!ErasePayForm)
        ErasePayForm = this;
}

TErasePayForm::~TErasePayForm()
{
    if (ErasePayForm == this)
        ErasePayForm = nullptr;
}

// The start box gets the focus before the modal loop starts. The return value is the dialog's
// result code.
int TErasePayForm::ShowModal()
{
    StartDateEdit->setFocus(Qt::OtherFocusReason);
    return Modal::exec(this);
}

void TErasePayForm::FormCreate()
{
    StartDateEdit->setDate(storedDate(Settings::EraseSDate));
    EndDateEdit->setDate(storedDate(Settings::EraseEDate));
}

// Each box is committed before it is read. A box that holds an invalid date writes nothing, so the
// next opening shows the previously stored date for it.
void TErasePayForm::FormCloseQuery()
{
    // A box that holds no date leaves the stored date as it was.
    for (auto [box, name] : {std::pair{StartDateEdit, Settings::EraseSDate}, std::pair{EndDateEdit, Settings::EraseEDate}}) {
        box->commit(); // a two-digit year is made whole first
        const QDate d = box->date();
        if (d.isValid())
            Prompt::guarded([&] { RegWriteFloat(Settings::key(name), Clock::toDays(d)); });
    }
}

// Accept, the Cancel button, Escape and the window's close button all end here. The period is
// stored before QDialog::done hides the dialog.
void TErasePayForm::done(int result)
{
    FormCloseQuery();
    QDialog::done(result);
}

// When the date is invalid, a blank box gets the "not given" text. Any other box gets a text that
// quotes what was typed, with `which` capitalised, e.g. "дата конца" becomes "Дата конца". The box
// is then focused and its text selected, so the user can retype at once.
bool TErasePayForm::periodEnd(DbDateEdit *box, const QString &which, QDate *out)
{
    box->commit();
    *out = box->date();
    if (out->isValid())
        return true;
    QString shown = box->text();
    // Trims spaces and points from the end alternately, e.g. "12.0 .  " becomes "12.0".
    while (shown.endsWith(QLatin1Char(' ')) || shown.endsWith(QLatin1Char('.')))
        shown.chop(1); // the pattern's blanks after what was typed
    const QString text = box->isBlank()
        ? QStringLiteral("Не указана %1 периода. Введите дату в виде ДД.ММ.ГГГГ или выберите ее в календаре.").arg(which)
        : QStringLiteral("%1 периода «%2» не является датой. Введите дату в виде ДД.ММ.ГГГГ или выберите ее в календаре.")
              .arg(which.left(1).toUpper() + which.mid(1), shown);
    Prompt::messageBox(kCaption, text + QStringLiteral("\nЖурнал не очищен."), Prompt::Ok, Prompt::Warning);
    box->setFocus(Qt::OtherFocusReason);
    box->lineEdit()->selectAll();
    return false;
}

// The end date is checked only when the start date passed, because of the short-circuit. The user
// therefore sees at most one date message per click.
void TErasePayForm::PurgButtonClick()
{
    QDate from, to;
    if (!periodEnd(StartDateEdit, QStringLiteral("дата начала"), &from) || !periodEnd(EndDateEdit, QStringLiteral("дата конца"), &to))
        return;
    if (Prompt::messageBox(QStringLiteral("Удаление"),
                           QStringLiteral("Вы действительно хотите очистить журнал платежных поручений за указанный период?"),
                           Prompt::Yes | Prompt::No, Prompt::Warning)
        != Prompt::Yes)
        return;
    // The database is checked only after the user has confirmed.
    if (!DataBase1)
        throw KvError(QStringLiteral("База данных не открыта: очистка журнала невозможна."));
    // Passing PaysSource keeps the bound controls from following each deletion. The returned count
    // is not used: the success message appears even when no order fell in the period.
    JournalPurge::purge(DataBase1->PaysTable, from, to, &DataBase1->PaysSource);
    // The journal shows its last order, as after opening.
    if (DataBase1->PaysTable.active())
        DataBase1->PaysTable.last();
    Prompt::messageBox(QStringLiteral("Удаление"), QStringLiteral("Журнал успешно очищен."), Prompt::Ok);
    accept();
}
