#pragma once
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace StatementImport {
struct Result;
}

// The statement import: the file is chosen, the debit dates written, and
// this window tells what matched and lists what did not.
class TBankStatementForm : public QDialog {
    Q_OBJECT
public:
    explicit TBankStatementForm(QWidget *parent = nullptr);
    ~TBankStatementForm() override;

    // "Сервис" → "Загрузить выписку из банка...".
    void ImportStatement();
    void showResult(const StatementImport::Result &result);

    static QString defaultFileName() { return QStringLiteral("kl_to_1c.txt"); }
    static QString folderSetting() { return QStringLiteral("BankStatementFolder"); }

    QLabel *SummaryLabel = nullptr;
    QPlainTextEdit *DetailsMemo = nullptr;
    QPushButton *OkButton = nullptr;
};

extern TBankStatementForm *BankStatementForm;
