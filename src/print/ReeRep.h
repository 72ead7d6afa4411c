#pragma once
#include "ReeRepDialog.h"

// "Формирование реестра платежных поручений": the full register, Letter
// landscape, with the additional details and the VAT sentence.
class TReeRepForm : public TReeRepDialog {
    Q_OBJECT
public:
    explicit TReeRepForm(QWidget *parent = nullptr);
    ~TReeRepForm() override;
};

extern TReeRepForm *ReeRepForm;
