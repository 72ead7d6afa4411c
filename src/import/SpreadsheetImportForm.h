#pragma once
#include "PayerImport.h"

#include <QDialog>

class DbDataSource;
class DbTable;
class QPlainTextEdit;
class QPushButton;
class TAPExcelTable;

// What the two spreadsheet import windows share: the instructions, the
// reader of one layout, "Выполнить" for the clipboard and "Из файла..." for
// a tab-separated text file.
class TSpreadsheetImportForm : public QDialog {
    Q_OBJECT
public:
    TSpreadsheetImportForm(const PayerImport::Layout &layout, const QStringList &instructions, QWidget *parent);
    ~TSpreadsheetImportForm() override;

    QPlainTextEdit *Memo1;
    QPushButton *ExecuteButton;
    QPushButton *FromFileButton;
    QPushButton *CancelButton;
    TAPExcelTable *APExcelTable1;

    // Unset, the directory of the data module.
    void setTargets(DbTable *payers, DbDataSource *source = nullptr)
    {
        m_payers = payers;
        m_source = source;
    }
    int ShowModal();
    void ExecuteButtonClick();
    void FromFileButtonClick();
    bool busy() const { return m_busy; }

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void runImport();
    const PayerImport::Layout &m_layout;
    DbTable *m_payers = nullptr;
    DbDataSource *m_source = nullptr;
    bool m_busy = false;
};
