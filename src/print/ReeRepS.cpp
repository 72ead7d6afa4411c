/*
 * Creates the short-register dialog; the global ReeRepSForm holds the first live instance and is
 * cleared when that instance is destroyed.
 */
#include "ReeRepS.h"

TReeRepSForm *ReeRepSForm = nullptr;

TReeRepSForm::TReeRepSForm(QWidget *parent)
    : TReeRepDialog(ReeRep::Kind::Short, QStringLiteral("Формирование сокращенного реестра платежных поручений"), parent)
{
    setObjectName(QStringLiteral("ReeRepSForm"));
    if (!ReeRepSForm)
        ReeRepSForm = this;
}

TReeRepSForm::~TReeRepSForm()
{
    if (ReeRepSForm == this)
        ReeRepSForm = nullptr;
}
