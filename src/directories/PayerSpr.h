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

// The payer and recipient directory: the list of entries with the commands
// to add, change, copy and delete them, and "Выбрать" for a caller that
// takes the current entry. It works on the data module's payer table, whose
// current row it shares with the entry editor and the order editor.
//
// Taking an entry (the select protocol):
//     if (Modal::exec(PayerSprForm) == QDialog::Accepted)
//         name = DataBase1->PayerTable.fieldByName("PSName")->asString();
// Cancel means nothing was chosen. Whoever wants the list to open on a
// given entry first makes it current (PayerTable.findKey({name})).
class TPayerSprForm : public QDialog {
    Q_OBJECT
public:
    explicit TPayerSprForm(QWidget *parent = nullptr);
    ~TPayerSprForm() override;

    // Binds the list and the search box to the data module (the constructor
    // does it when the data module exists).
    void bindData(TDataBase1 &data);

    // Handlers.
    void AddButtonClick();
    void EditButtonClick();
    void AddCopyButtonClick();
    void DeleteButtonClick();
    void RxDBGridDblClick();
    void FormActivate();

    QToolBar *ToolBar1;
    QToolButton *AddButton, *EditButton, *AddCopyButton, *DeleteButton;
    QLabel *Label1;
    QComboBox *RxDBLookupCombo2;
    DbListView *DBGrid1;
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

extern TPayerSprForm *PayerSprForm;
