/*
 * Builds the editor of one bank: three data-bound boxes for the name, BIC and correspondent
 * account over the bank source, with OK and Cancel below. The directory window puts the bank table
 * into insert or edit state before calling ShowModal. OK posts the pending row through
 * BankDirectory::postBank and closes Accepted; Cancel, Esc and the close box cancel the row and
 * close Rejected. m_failed remembers a post that left nothing pending, so the next OK only closes.
 * m_activated keeps FormActivate from running a second time when ShowModal has already run it
 * before the show event.
 */
#include "BankEdit.h"

#include "BankDirectory.h"
#include "DataUnit.h"
#include "DbControls.h"
#include "FormParts.h"
#include "GuiSeams.h"
#include "Prompt.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// The first form constructed registers itself here; the destructor clears it only while it still
// points at that form.
TBankEditForm *BankEditForm = nullptr;

TBankEditForm::TBankEditForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BankEditForm"));
    setWindowTitle(QStringLiteral("Добавление/изменение банка"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(520, 170);

    const auto box = [this](const char *name, int helpTopic) {
        auto *e = new DbEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setProperty("helpTopic", helpTopic);
        return e;
    };
    BankEdit = box("BankEdit", 3050);
    BICEdit = box("BICEdit", 3040);
    CBillEdit = box("CBillEdit", 3030);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(10, 10, 10, 10);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const auto &[caption, control] : {std::pair{QStringLiteral("Банк:"), BankEdit}, std::pair{QStringLiteral("БИК:"), BICEdit},
                                           std::pair{QStringLiteral("Кор. счет:"), CBillEdit}}) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(control);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    }
    page->addLayout(grid);
    page->addStretch(1);

    // Cyrillic О and К
    page->addLayout(FormParts::okCancelRow(this, QStringLiteral("&ОК"), QStringLiteral("О&тмена"), &OkButton, &CancelButton));

    QWidget::setTabOrder(BankEdit, BICEdit);
    QWidget::setTabOrder(BICEdit, CBillEdit);
    QWidget::setTabOrder(CBillEdit, OkButton);
    QWidget::setTabOrder(OkButton, CancelButton);

    // Both buttons run their handlers inside Prompt::guarded, like reject below, so Esc behaves
    // the same as the Cancel button.
    connect(OkButton, &QPushButton::clicked, this, [this] { Prompt::guarded([this] { OkButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { Prompt::guarded([this] { CancelButtonClick(); }); });

    // Binding happens here only when the data module already exists; otherwise bindData must be
    // called before the boxes show any row.
    if (DataBase1)
        bindData(*DataBase1);
    if (!BankEditForm)
        BankEditForm = this;
}

TBankEditForm::~TBankEditForm()
{
    if (BankEditForm == this)
        BankEditForm = nullptr;
}

void TBankEditForm::bindData(TDataBase1 &data)
{
    m_data = &data;
    BankEdit->bind(&data.BankSource, QStringLiteral("BANK"));
    BICEdit->bind(&data.BankSource, QStringLiteral("BIK"));
    CBillEdit->bind(&data.BankSource, QStringLiteral("CBill"));
}

bool TBankEditForm::pending() const
{
    // A row is pending only while the bank table is in insert or edit state; with no data bound,
    // nothing is ever pending.
    const DbTable *t = m_data ? &m_data->BankTable : nullptr;
    return t && t->editing();
}

int TBankEditForm::ShowModal()
{
    FormActivate();
    return Modal::exec(this);
}

void TBankEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events from the window system are ignored, and a show from code activates only if
    // ShowModal has not already done so for this opening.
    if (!event->spontaneous() && !m_activated)
        FormActivate();
}

void TBankEditForm::done(int result)
{
    // Cleared on every close, so the next opening activates again.
    m_activated = false;
    QDialog::done(result);
}

void TBankEditForm::FormActivate()
{
    m_activated = true;
    m_failed = false;
    BankEdit->setFocus(Qt::OtherFocusReason);
    BankEdit->selectAll();
}

void TBankEditForm::OkButtonClick()
{
    // After a failed post, or with nothing to post, OK closes Rejected, so the caller never sees a
    // bank reported as stored.
    if (m_failed || !pending()) {
        done(QDialog::Rejected);
        return;
    }
    if (BankDirectory::postBank(m_data->BankTable)) {
        done(QDialog::Accepted);
        return;
    }
    m_failed = !pending(); // cancelled, unless a busy table kept it for another try
}

void TBankEditForm::CancelButtonClick()
{
    // Cancels only a pending row, so a second close, or a close after a failed post, never cancels
    // a table that is not in edit state.
    if (pending())
        m_data->BankTable.cancel();
    done(QDialog::Rejected);
}

void TBankEditForm::reject() { Prompt::guarded([this] { CancelButtonClick(); }); }
