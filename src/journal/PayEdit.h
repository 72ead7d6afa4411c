#pragma once
#include <QDate>
#include <QDialog>
#include <functional>

class DbComboBox;
class DbDateEdit;
class DbEdit;
class DbLookupComboBox;
class DbMemo;
class QPushButton;
class QStatusBar;
class TDataBase1;
class WarningLine;

// The payment order editor: every control shows and edits the journal's
// current row. The journal puts the row into insert or edit state before
// showing the editor and posts or cancels it afterwards.
class TPayEditForm : public QDialog {
    Q_OBJECT
public:
    explicit TPayEditForm(QWidget *parent = nullptr);
    ~TPayEditForm() override;

    // Binds every control to the journal's and the directory's data sources
    // (the constructor does it when the data module exists).
    void bindData(TDataBase1 &data);

    // The date that stands for a document date of "0".
    static QDate zeroDocDate() { return QDate(2000, 12, 12); }
    // What the document-date box shows for that date when an order is opened.
    static QString zeroDocDateText() { return QStringLiteral("0 .  .   "); }

    // Shown modally by the journal. On an order in neither insert nor edit
    // state the window is a view: " (просмотр)" after the caption, OK disabled.
    int ShowModal();
    static QString caption() { return QStringLiteral("Редактирование платежного поручения"); }

    // Handlers.
    void FormActivate();   // clears the focus flag, focus to "Поступ. в банк"
    void NDSEditChange();  // the VAT line rule, for the amount and the rate box
    void NDSEditEnter() { m_amountFocused = true; }
    void NDSEditExit() { m_amountFocused = false; }
    void OkButtonClick();
    bool amountOrRateFocused() const { return m_amountFocused; }
    // Set by the journal while it shows the editor: runs at OK before the
    // editor closes (it saves the order); false keeps the editor open with
    // what the user typed, to press OK again.
    std::function<bool()> okHook;
    // The payer or the recipient taken from the payer directory.
    void BrowsePayerButtonClick();
    void BrowseGetterButtonClick();

    DbDateEdit *PostDateEdit, *SpisDateEdit, *DateEdit, *PayDateEdit, *PDateEdit;
    DbComboBox *YStateEdit, *PayTypeEdit, *OsnPEEdit, *PTypeEdit;
    DbEdit *NumEdit, *SumEdit, *OpTypeEdit, *OchPayEdit, *DBEditNpl, *UinDBEdit;
    DbEdit *CBCEdit, *OCATOEdit, *NPerEdit, *PNDocEdit, *NDSEdit, *NDSStrEdit;
    DbLookupComboBox *PayerEdit, *GetterEdit;
    DbMemo *DestEdit;
    QPushButton *BrowsePayerButton, *BrowseGetterButton;
    QPushButton *OkButton, *CancelButton;
    QStatusBar *StatusBar;
    // What is wrong with the payer's and recipient's details in the
    // directory and with the tax fields, beside the buttons.
    WarningLine *CheckLine;
    void checkDetails();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void chooseFromDirectory(const QString &field);
    bool m_amountFocused = false;
    TDataBase1 *m_data = nullptr;
    bool m_showing = false; // between ShowModal's start and end
};

extern TPayEditForm *PayEditForm;
