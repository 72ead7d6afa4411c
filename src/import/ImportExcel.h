#pragma once
#include "SpreadsheetImportForm.h"

// "Прочий импорт": payers and recipients from spreadsheet cells in the
// general layout (short name, full name, INN, KPP, bank, BIK, accounts).
class TImportExcelForm : public TSpreadsheetImportForm {
    Q_OBJECT
public:
    explicit TImportExcelForm(QWidget *parent = nullptr);
    ~TImportExcelForm() override;
    static QStringList instructions();
};

extern TImportExcelForm *ImportExcelForm;
