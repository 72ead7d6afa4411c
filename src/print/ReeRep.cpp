/*
 * Records the first dialog of this kind created in ReeRepForm and clears that pointer when that
 * dialog is destroyed.
 */
#include "ReeRep.h"

TReeRepForm *ReeRepForm = nullptr;

TReeRepForm::TReeRepForm(QWidget *parent)
    : TReeRepDialog(ReeRep::Kind::Full, QStringLiteral("Формирование реестра платежных поручений"), parent)
{
    setObjectName(QStringLiteral("ReeRepForm"));
    if (!ReeRepForm)
        ReeRepForm = this;
}

TReeRepForm::~TReeRepForm()
{
    if (ReeRepForm == this)
        ReeRepForm = nullptr;
}
