#include "BankStatement.h"

#include "BankExport.h"
#include "DataUnit.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "Prompt.h"
#include "RegWorksUnit.h"
#include "StatementImport.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

TBankStatementForm *BankStatementForm = nullptr;

namespace {

// Help topics: the result window, and the choice of the statement file.
constexpr int kHelpTopic = 5100, kFileTopic = 5110;

QString setting(const QString &name)
{
    try {
        return RegReadString(name, QString());
    } catch (const KvError &) {
        return QString(); // a value stored as something else
    }
}

// Where to look for the statement: where the last one was, else where the
// export went (internet banks save beside it), else the documents.
QString startFolder()
{
    for (const QString &f : {setting(TBankStatementForm::folderSetting()), setting(TBankExportForm::folderSetting())})
        if (!f.isEmpty() && QFileInfo(f).isDir())
            return f;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace

TBankStatementForm::TBankStatementForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BankStatementForm"));
    setWindowTitle(QStringLiteral("Загрузка выписки из банка"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (!BankStatementForm)
        BankStatementForm = this;

    SummaryLabel = new QLabel(this);
    SummaryLabel->setObjectName(QStringLiteral("SummaryLabel"));
    SummaryLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    SummaryLabel->setWordWrap(true);
    DetailsMemo = new QPlainTextEdit(this);
    DetailsMemo->setObjectName(QStringLiteral("DetailsMemo"));
    DetailsMemo->setReadOnly(true);
    DetailsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *buttons = new QDialogButtonBox(this);
    OkButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SummaryLabel);
    layout->addWidget(DetailsMemo, 1);
    layout->addWidget(buttons);
    resize(620, 420);

    setProperty("helpTopic", kHelpTopic);
}

TBankStatementForm::~TBankStatementForm()
{
    if (BankStatementForm == this)
        BankStatementForm = nullptr;
}

void TBankStatementForm::ImportStatement()
{
    if (!DataBase1 || !DataBase1->PaysTable.active())
        return; // the database is not open yet
    QFileDialog dialog(this, QStringLiteral("Выписка из банка"));
    dialog.setProperty("helpTopic", kFileTopic); // F1 there: how a statement is loaded
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Файлы обмена с банком (*.txt)"), QStringLiteral("Все файлы (*)")});
    const QString folder = startFolder();
    dialog.setDirectory(folder);
    if (QFileInfo::exists(QDir(folder).filePath(defaultFileName())))
        dialog.selectFile(defaultFileName());
    if (Modal::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    RegWriteString(folderSetting(), QDir::toNativeSeparators(QFileInfo(path).absolutePath()));

    // A change typed into the editor and left pending is written first, as
    // any other command would, so that it cannot overwrite a debit date later.
    DataBase1->PaysTable.checkBrowseMode();
    const std::optional<StatementImport::Result> result = StatementImport::run(DataBase1->databaseFolder(), path);
    if (!result)
        return;
    DataBase1->PaysTable.refresh(); // the journal shows the new marks
    showResult(*result);
}

void TBankStatementForm::showResult(const StatementImport::Result &result)
{
    SummaryLabel->setText(StatementImport::summary(result).join(QLatin1Char('\n')));
    const QString details = StatementImport::details(result);
    DetailsMemo->setPlainText(details);
    DetailsMemo->setVisible(!details.isEmpty());
    OkButton->setFocus();
    Modal::exec(this);
}
