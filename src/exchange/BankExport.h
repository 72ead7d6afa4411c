#pragma once
#include <QDialog>
#include <QVector>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The export of payment orders to the internet bank: the period and the
// payer (or the orders chosen in the journal) and the file to write.
class TBankExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TBankExportForm(QWidget *parent = nullptr);
    ~TBankExportForm() override;

    // "Сервис" → "Выгрузить в банк...": the orders of a period.
    void ExportPeriod();
    // The list's command: the orders chosen in the journal, by id.
    void ExportOrders(const QVector<qint64> &ids);

    static QString defaultFileName() { return QStringLiteral("1c_to_kl.txt"); }
    // Where the last file went; the next export proposes the same folder.
    static QString folderSetting() { return QStringLiteral("BankExportFolder"); }

    QGroupBox *PeriodGroup = nullptr;
    QDateEdit *FromDateEdit = nullptr;
    QDateEdit *ToDateEdit = nullptr;
    QLabel *PayerLabel = nullptr;
    QComboBox *PayerCombo = nullptr;
    QLabel *SelectionLabel = nullptr;
    QLineEdit *FileEdit = nullptr;
    QToolButton *BrowseButton = nullptr;
    QPushButton *ExportButton = nullptr;
    QPushButton *CancelButton = nullptr;

protected:
    void accept() override;

private:
    void BrowseButtonClick();
    void prepare(int selected);
    void runExport(const QVector<qint64> &ids);
    QString filePath() const;

    bool m_datesSet = false;
};

extern TBankExportForm *BankExportForm;
