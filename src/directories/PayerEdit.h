#pragma once
#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>

class DbCheckBox;
class DbEdit;
class DbMemo;
class PayerBankLookup;
class QLabel;
class QPushButton;
class QStringListModel;
class TDataBase1;
class WarningLine;

// The bank box of the payer editor: a name typed or taken from the list of
// banks, not bound to a field. It tells when it is entered and left and
// when its list closes (after a choice has reached the box).
class BankNameBox : public QComboBox {
    Q_OBJECT
public:
    explicit BankNameBox(QWidget *parent = nullptr);
    void setReadOnly(bool on);
    // The row of the list nearest to a text: the list opens there.
    std::function<int(const QString &)> nearestRow;
    bool isReadOnly() const;
    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    void entered();
    void exited();
    void closedUp();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

// The editor of one payer or recipient: its boxes show and change the
// payer table's pending row, which the directory window has put into insert
// or edit state; the editor posts or cancels it.
class TPayerEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TPayerEditForm(QWidget *parent = nullptr);
    ~TPayerEditForm() override;

    void bindData(TDataBase1 &data);

    // Shown modally on the pending row. renamedFrom is the entry's name
    // before an edit: OK then renames it in every order, in one transaction
    // with the entry.
    int ShowModal(const std::optional<QString> &renamedFrom = std::nullopt);

    // Handlers.
    void FormActivate();
    void OkButtonClick();
    void CancelButtonClick();
    void BICEditChange();
    void BICEditEnter();
    void BICEditExit();
    void BankLookupEdit1Change(const QString &text);
    void BankLookupEdit1Enter();
    void BankLookupEdit1Exit();
    void BankLookupEdit1CloseUp();

    PayerBankLookup *lookup() const { return m_lookup.get(); }

    // The checks of the details: a line under the form and a mark beside
    // each box with a problem. A problem of the box being typed in waits
    // until the box is left (one already shown follows the typing). OK with
    // a problem asks once whether to save.
    void checkDetails();
    WarningLine *CheckLine;
    QLabel *markOf(QWidget *box) const;
    // After a failed post nothing is pending: the boxes are read-only and OK
    // closes like Cancel.
    bool failed() const { return m_failed; }

    DbEdit *PSnameEdit, *INNEdit, *CPPEdit, *BICEdit, *CBillEdit, *RBillEdit;
    DbMemo *PNameEdit;
    BankNameBox *BankLookupEdit1;
    DbCheckBox *NoSecSing;
    QPushButton *OkButton, *CancelButton;

public Q_SLOTS:
    void reject() override; // Esc and the close box: Cancel
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showInBankBox(const QString &text, int selectFrom = -1);
    bool pending() const;
    bool confirmDetails();

    TDataBase1 *m_data = nullptr;
    std::unique_ptr<PayerBankLookup> m_lookup;
    QStringListModel *m_bankNames;
    std::optional<QString> m_renamedFrom;
    bool m_failed = false;
    bool m_activated = false; // activated for the present showing
    bool m_settingBox = false;
    QHash<QWidget *, QLabel *> m_marks; // the checked boxes and their marks
    QSet<QWidget *> m_marked;            // boxes whose problems are shown
};

extern TPayerEditForm *PayerEditForm;
