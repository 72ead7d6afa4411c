#pragma once
#include <QDialog>

class DbEdit;
class QPushButton;
class TDataBase1;

// The editor of one bank: its boxes show and change the bank table's
// pending row, which the bank directory has put into insert or edit state;
// the editor posts or cancels it.
class TBankEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TBankEditForm(QWidget *parent = nullptr);
    ~TBankEditForm() override;

    void bindData(TDataBase1 &data);
    int ShowModal();

    // Handlers.
    void FormActivate();
    void OkButtonClick();
    void CancelButtonClick();
    // After a failed post nothing is pending: OK closes like Cancel.
    bool failed() const { return m_failed; }

    DbEdit *BankEdit, *BICEdit, *CBillEdit;
    QPushButton *OkButton, *CancelButton;

public Q_SLOTS:
    void reject() override; // Esc and the close box: Cancel
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool pending() const;
    TDataBase1 *m_data = nullptr;
    bool m_failed = false;
    bool m_activated = false;
};

extern TBankEditForm *BankEditForm;
