#pragma once
#include "ReeRepDialog.h"

// "Формирование сокращенного реестра платежных поручений": the short
// register, Letter portrait, the amount in the last column.
class TReeRepSForm : public TReeRepDialog {
    Q_OBJECT
public:
    explicit TReeRepSForm(QWidget *parent = nullptr);
    ~TReeRepSForm() override;
};

extern TReeRepSForm *ReeRepSForm;
