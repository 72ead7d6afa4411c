#pragma once
#include <QDialog>

class DbDataSource;
class DbTable;
class QLabel;
class QLineEdit;
class QPushButton;

// "Импорт из БИЗНЕС ПАК 6.00": payers and recipients from the other
// program's table firm.dbf, chosen with "Обзор".
class TImportBisnesForm : public QDialog {
    Q_OBJECT
public:
    explicit TImportBisnesForm(QWidget *parent = nullptr);
    ~TImportBisnesForm() override;

    QLabel *Label1;
    QLineEdit *DataPathEdit;
    QPushButton *BrowseButton;
    QPushButton *ExecuteButton;
    QPushButton *CancelButton;

    // Unset, the directory of the data module.
    void setTargets(DbTable *payers, DbDataSource *source = nullptr)
    {
        m_payers = payers;
        m_source = source;
    }
    int ShowModal();
    void ExecuteButtonClick();
    void BrowseButtonClick();

private:
    DbTable *m_payers = nullptr;
    DbDataSource *m_source = nullptr;
    bool m_busy = false;
};

extern TImportBisnesForm *ImportBisnesForm;
