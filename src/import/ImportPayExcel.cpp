/*
 * Window for recipients taken from pay184.xls: the base form with layoutB and its instructions.
 * The first instance built becomes the global ImportPayExcelForm until it is destroyed.
 */
#include "ImportPayExcel.h"

TImportPayExcelForm *ImportPayExcelForm = nullptr;

QStringList TImportPayExcelForm::instructions()
{
    // The lines are joined with newlines in the base form, so the empty QString becomes a blank
    // line between the heading and the steps.
    return {QStringLiteral("Для импорта получателей из таблицы pay184.xls выполните "),
            QStringLiteral("следующие действия:"),
            QString(),
            QStringLiteral("1. Откройте файл ИмпортExcel.xls поставляемый вместе "),
            QStringLiteral("с настоящей программой (На запрос ответте Включить макросы)"),
            QStringLiteral("2.  В появивщемся диалоговом окне найдите и откройте файл"),
            QStringLiteral("pay184.xls. (На запрос ответте Включить макросы)"),
            QStringLiteral("3. Нажмите на клавишу Выполнить.")};
}

TImportPayExcelForm::TImportPayExcelForm(QWidget *parent)
    : TSpreadsheetImportForm(PayerImport::layoutB(), instructions(), parent)
{
    setObjectName(QStringLiteral("ImportPayExcelForm"));
    // Only the first instance registers, and the destructor clears the pointer only for that one.
    if (!ImportPayExcelForm)
        ImportPayExcelForm = this;
}

TImportPayExcelForm::~TImportPayExcelForm()
{
    if (ImportPayExcelForm == this)
        ImportPayExcelForm = nullptr;
}
