#pragma once
#include "SpreadsheetImportForm.h"

// "Импорт из pay184.xls": recipients from the cells a macro workbook makes
// of pay184.xls (INN, name, account, bank's name, BIK, correspondent account).
class TImportPayExcelForm : public TSpreadsheetImportForm {
    Q_OBJECT
public:
    explicit TImportPayExcelForm(QWidget *parent = nullptr);
    ~TImportPayExcelForm() override;
    static QStringList instructions();
};

extern TImportPayExcelForm *ImportPayExcelForm;
