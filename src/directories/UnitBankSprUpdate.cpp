/*
 * Runs the bank directory update in a fixed-size dialog that logs each step into a read-only memo.
 * The constructor starts a one-second timer whose tick stops it and calls RunUpdate. The silent
 * start-up path calls RunUpdate directly on a form it never shows. RunUpdate passes BankUpdate
 * hooks for logging, for reading the current directory version and for announcing a new one. While
 * it runs, m_running refuses a second run, Esc and closing. ShowBankSprUpdate reports whether any
 * update was applied.
 */
#include "UnitBankSprUpdate.h"

#include "BankUpdate.h"
#include "DataUnit.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "PaySelect.h"
#include "Settings.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

TFormBankSprUpdate::TFormBankSprUpdate(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormBankSprUpdate"));
    setWindowTitle(QStringLiteral("Обновление справочника банков"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    MemoUpd = new QPlainTextEdit(this);
    MemoUpd->setObjectName(QStringLiteral("MemoUpd"));
    MemoUpd->setReadOnly(true);
    MemoUpd->setFixedSize(497, 241);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    BitBtn1->setMinimumWidth(75);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(MemoUpd);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a dialog frame: not resizable

    TimerStartUpdate = new QTimer(this);
    TimerStartUpdate->setObjectName(QStringLiteral("TimerStartUpdate"));
    TimerStartUpdate->setInterval(1000);
    connect(TimerStartUpdate, &QTimer::timeout, this, &TFormBankSprUpdate::TimerStartUpdateTimer);
    TimerStartUpdate->start();
}

void TFormBankSprUpdate::TimerStartUpdateTimer()
{
    // The timer fires once: it is stopped before the update, so a run longer than a second gets no
    // second tick.
    TimerStartUpdate->stop();
    RunUpdate();
}

void TFormBankSprUpdate::RunUpdate()
{
    // Stopped here too, so a direct call (the silent path) is not followed by a second run from
    // the timer that the constructor started.
    TimerStartUpdate->stop();
    if (m_running)
        return;
    m_running = true;
    BitBtn1->setEnabled(false);
    MemoUpd->clear();
    const auto addLine = [this](const QString &text) {
        MemoUpd->appendPlainText(text);
        // repaint draws the new line at once rather than waiting for a later paint event; it is
        // skipped when silent or hidden, where nothing would be seen.
        if (!m_silent && isVisible())
            MemoUpd->repaint();
    };
    BankUpdate::Hooks hooks;
    hooks.addLine = addLine;
    hooks.currentVersion = [] {
        // The journal form's version wins when that form exists; otherwise the value stored in the
        // settings is used.
        return PaySelectForm ? PaySelectForm->bankDirVersion() : Settings::readInteger(Settings::BnkSprVer);
    };
    // Sets m_changed, which directoryChanged reports; it also refreshes the journal's caption, or
    // the application's display name when there is no journal form.
    hooks.applied = [this](int version, const QString &date) {
        m_changed = true;
        if (PaySelectForm)
            PaySelectForm->setBankDirectory(version, date); // the caption and the application's title
        else
            QGuiApplication::setApplicationDisplayName(TPaySelectForm::captionFor(date));
    };
    const BankUpdate::Mode mode = m_silent ? BankUpdate::Mode::Silent : BankUpdate::Mode::Window;
    QString failure;
    try {
        // A missing database is reported like any other update error: the two error lines appear
        // in the memo.
        if (!DataBase1)
            throw KvError(QStringLiteral("База данных не открыта."));
        BankUpdate::run(*DataBase1, mode, hooks);
    } catch (const KvError &e) {
        failure = e.message();
    } catch (const std::exception &) {
        failure = QStringLiteral("Обратитесь к разработчику.");
    }
    if (!failure.isEmpty()) {
        addLine(QStringLiteral("Ошибка обновления. Повторите попытку еще раз."));
        addLine(failure);
    }
    // Reached on success and after a caught error alike, so the button is always enabled again and
    // the window can be closed.
    m_running = false;
    BitBtn1->setEnabled(true);
    BitBtn1->setFocus();
}

void TFormBankSprUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    // Centred on the screen, not on the owner.
    if (QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TFormBankSprUpdate::closeEvent(QCloseEvent *event)
{
    if (m_running)
        event->ignore(); // the update finishes first: it cannot be left half-way
    else
        QDialog::closeEvent(event);
}

void TFormBankSprUpdate::reject()
{
    if (!m_running)
        QDialog::reject();
}

bool ShowBankSprUpdate(QWidget *owner)
{
    // The form lives on the stack for one modal run; directoryChanged is read after the window has
    // closed.
    TFormBankSprUpdate form(owner);
    Modal::exec(&form);
    return form.directoryChanged();
}

void RunBankSprUpdateSilently()
{
    // Errors stay silent here: the start-up goes on whatever happens.
    try {
        // Runs only when an update source is set and a check is due; markChecked comes before the
        // run, so even a failed run counts as the check.
        if (BankUpdate::sourceId().isEmpty() || !BankUpdate::silentCheckDue())
            return;
        BankUpdate::markChecked();
        // Parented to the journal form but never shown, so addLine only appends text and does not
        // repaint.
        TFormBankSprUpdate form(PaySelectForm);
        form.setSilent(true);
        form.RunUpdate();
    } catch (...) {
    }
}

// Installs the silent check as the data module's runBankUpdate callback.
void InstallBankSprUpdate(TDataBase1 &data) { data.runBankUpdate = [] { RunBankSprUpdateSilently(); }; }
