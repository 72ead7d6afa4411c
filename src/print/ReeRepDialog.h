#pragma once
#include "ReeRepReport.h"
#include "report/Report.h"

#include <QDialog>

#include <functional>
#include <memory>

class DbDateEdit;
class DbTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The dialog of a register of payment orders: the period, the number range,
// one payer or all, one recipient or all; preview or print. The full and
// the short register differ only in their caption and their report.
class TReeRepDialog : public QDialog {
    Q_OBJECT
public:
    ~TReeRepDialog() override;

    ReeRep::Kind kind() const { return m_kind; }
    // The tables default to the data module's journal and directory.
    void setTables(DbTable *pays, DbTable *payers);
    DbTable *pays() const;
    DbTable *payers() const;

    // The register's own report, laid out for its kind.
    Report QuickRep;
    QPrinter &printer() { return *m_printer; }

    QLabel *Label2, *Label1, *Label4;
    DbDateEdit *StartDateEdit, *EndDateEdit;
    QCheckBox *CheckBoxNumEnable;
    QSpinBox *EditBeginNum, *EditEndNum;
    QRadioButton *PayerAllRB, *OnlyOnePayerRB, *GetterAllRB, *OnlyOneGetterRB;
    QLineEdit *PayerQueryEdit, *GetterQueryEdit;
    QPushButton *PayerSelectBtn, *GetterSelectBtn;
    QPushButton *ReportSeeButton, *PrintRepButton, *CancelButton;

    // Shows the dialog modally.
    int ShowModal();

    void CheckBoxNumEnableClick();
    void PayerAllRBClick();
    void OnlyOnePayerRBClick();
    void GetterAllRBClick();
    void OnlyOneGetterRBClick();
    void PayerSelectBtnClick();
    void GetterSelectBtnClick();
    // Preview: the register's filter on the journal while the preview is
    // open, the journal's own view afterwards; the dialog stays open.
    void ReportSeeButtonClick();
    // Print: the same around one print job; the dialog closes.
    void PrintRepButtonClick();

    // What the controls hold, as the report and the filter read them.
    ReeRep::Selection selection() const;
    // A spin edit's value; 0 while its text is not a number.
    static int spinValue(const QSpinBox *spin);

    // Shows the payer and recipient directory to pick an entry; true when
    // it closed with OK, the chosen entry being the payer table's current
    // row. Until it is wired the buttons change nothing.
    static std::function<bool()> selectPayerHook;
    // Tests: called with the printer before every print job.
    std::function<void(QPrinter &)> beforeJob;

    // The settings the period is kept in, shared by both registers.
    static QString startSetting() { return QStringLiteral("ReeSDate"); }
    static QString endSetting() { return QStringLiteral("ReeEDate"); }

protected:
    TReeRepDialog(ReeRep::Kind kind, const QString &caption, QWidget *parent);
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadPeriod();
    void savePeriod();
    void pick(QLineEdit *edit);
    // Runs `work` with the register's filter on the journal's table, and
    // puts the journal's view filter back however `work` ends.
    void withRegisterFilter(const std::function<void()> &work);
    bool quietly(const std::function<bool()> &run);
    bool render(QPrinter &printer);
    bool exportPdf(const QString &path);
    QString pdfName() const;

    ReeRep::Kind m_kind;
    DbTable *m_pays = nullptr;
    DbTable *m_payers = nullptr;
    ReeRep::TableSource m_source;
    std::unique_ptr<QPrinter> m_printer;
};
