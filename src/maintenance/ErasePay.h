#pragma once
#include <QDialog>

class DbDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

// "Очистка журнала платежных поручений": deletes the journal's orders of a
// period. The period is kept in the settings between runs.
class TErasePayForm : public QDialog {
    Q_OBJECT
public:
    explicit TErasePayForm(QWidget *parent = nullptr);
    ~TErasePayForm() override;

    QGroupBox *PeriodGroupBox;
    QLabel *StartLabel;
    DbDateEdit *StartDateEdit;
    QLabel *EndLabel;
    DbDateEdit *EndDateEdit;
    QPushButton *PurgButton;
    QPushButton *CancelButton;

    int ShowModal();

    void FormCreate();        // the period from the settings
    void FormCloseQuery();    // the period into the settings
    void PurgButtonClick();

public Q_SLOTS:
    // Every way of closing stores the period.
    void done(int result) override;

private:
    // The box's date, or a message and false when it holds none.
    bool periodEnd(DbDateEdit *box, const QString &which, QDate *out);
};

extern TErasePayForm *ErasePayForm;
