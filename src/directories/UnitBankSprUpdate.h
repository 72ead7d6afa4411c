#pragma once
#include <QDialog>

class QPlainTextEdit;
class QPushButton;
class QTimer;
class TDataBase1;

// The bank directory update window: one progress line per step of the
// update, started by its timer a second after the window is created. It is
// created for one run and destroyed after it.
class TFormBankSprUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TFormBankSprUpdate(QWidget *parent = nullptr);

    QPlainTextEdit *MemoUpd = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QTimer *TimerStartUpdate = nullptr;

    // The whole update, its lines into MemoUpd.
    void RunUpdate();
    void TimerStartUpdateTimer();

    // The open sequence's run: the short limits of the start-up, no message.
    void setSilent(bool on) { m_silent = on; }
    bool silent() const { return m_silent; }
    bool running() const { return m_running; }
    // True once an update replaced the directory.
    bool directoryChanged() const { return m_changed; }

    // Esc and the close box wait for the update to end.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool m_silent = false;
    bool m_running = false;
    bool m_changed = false;
    bool m_placed = false;
};

// The command of the journal's menu and of the bank directory's "Обновить"
// button: the update window shown modally over `owner`. True when the bank
// directory was replaced (its caption and the journal's are then updated).
bool ShowBankSprUpdate(QWidget *owner);
// The open sequence's check: at most once a day, nothing shown, no error
// reaches the user.
void RunBankSprUpdateSilently();
// Wires the data module's open sequence to the silent check.
void InstallBankSprUpdate(TDataBase1 &data);
