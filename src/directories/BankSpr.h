#pragma once
#include <QDialog>

class DbListView;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class TDataBase1;

// The bank directory: the list of banks with the commands to add, change,
// delete them, to empty the directory and to fill it from the banks of the
// payer entries, and two quick searches (by name and by BIC). It works on
// the data module's bank table.
class TBankSprForm : public QDialog {
    Q_OBJECT
public:
    explicit TBankSprForm(QWidget *parent = nullptr);
    ~TBankSprForm() override;

    void bindData(TDataBase1 &data);

    // Handlers.
    void AddButtonClick();
    void EditButtonClick();
    void DeleteButtonClick();
    void DeleteAllButtonClick();
    void AutoFullButtonClick();
    void ButtonUpdateFromInetClick(); // the bank directory update window
    void RxDBGridDblClick();
    void FormActivate();

    QToolBar *ToolBar1;
    QToolButton *AddButton, *EditButton, *DeleteButton, *DeleteAllButton, *AutoFullButton, *ButtonUpdateFromInet;
    QLabel *Label1;
    QComboBox *RxDBLookupCombo2; // by name
    QComboBox *RxDBLookupCombo1; // by BIC
    DbListView *RxDBGrid;
    QPushButton *OkButton, *CancelButton;
    QStatusBar *StatusBar1;
    QMenu *PopupMenu;
    QAction *AddMenu, *EditMenu, *DeleteMenu;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void focusList();
    TDataBase1 *m_data = nullptr;
};

extern TBankSprForm *BankSprForm;
