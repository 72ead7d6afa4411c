/*
 * Window for the general spreadsheet import: the base form with layoutA and the four lines of
 * instructions below. The first instance built becomes the global ImportExcelForm.
 */
#include "ImportExcel.h"

TImportExcelForm *ImportExcelForm = nullptr;

QStringList TImportExcelForm::instructions()
{
    return {QStringLiteral("1. Откройте файл ИмпортОбщий.xls поставляемый вместе с "), QStringLiteral("настоящей программой."),
            QStringLiteral("2.  Заполните его поля. Выделите и скопируйте в буфер обмена."),
            QStringLiteral("3. Нажмите на клавишу Выполнить.")};
}

TImportExcelForm::TImportExcelForm(QWidget *parent)
    : TSpreadsheetImportForm(PayerImport::layoutA(), instructions(), parent)
{
    setObjectName(QStringLiteral("ImportExcelForm"));
    // Only the first instance registers, and the destructor clears the pointer only for that one.
    if (!ImportExcelForm)
        ImportExcelForm = this;
}

TImportExcelForm::~TImportExcelForm()
{
    if (ImportExcelForm == this)
        ImportExcelForm = nullptr;
}
