/*
 * Dialog that takes the path of the other program's firm.dbf and hands it to
 * PayerImport::runBisnes. "Выполнить" stays disabled until "Обзор" has filled the path. The global
 * ImportBisnesForm points to the first instance built and is cleared when that instance is
 * destroyed. The import goes into the table given by setTargets, or else into the data module's
 * payer table and source, and the dialog is accepted after any outcome.
 */
#include "ImportBisnes.h"

#include "DataUnit.h"
#include "GuiSeams.h"
#include "PayerImport.h"
#include "Prompt.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TImportBisnesForm *ImportBisnesForm = nullptr;

TImportBisnesForm::TImportBisnesForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportBisnesForm"));
    setWindowTitle(QStringLiteral("Импорт данных"));
    // A tool window with a title and a close button only; the size grip keeps it resizable.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    Label1 = new QLabel(QStringLiteral("Укажите полный путь к базе данных \nпакета Бизнес Пак:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    DataPathEdit = new QLineEdit(this);
    DataPathEdit->setObjectName(QStringLiteral("DataPathEdit"));
    Label1->setBuddy(DataPathEdit);
    BrowseButton = new QPushButton(QStringLiteral("Обзор"), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    ExecuteButton = new QPushButton(QStringLiteral("Выполнить"), this);
    ExecuteButton->setObjectName(QStringLiteral("ExecuteButton"));
    ExecuteButton->setEnabled(false); // until a file was chosen with "Обзор"
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setDefault(true);

    auto *path = new QHBoxLayout;
    path->addWidget(DataPathEdit, 1);
    path->addWidget(BrowseButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ExecuteButton);
    buttons->addWidget(CancelButton);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->addWidget(Label1);
    page->addLayout(path);
    page->addStretch();
    page->addLayout(buttons);
    resize(383, 155);

    connect(BrowseButton, &QPushButton::clicked, this, &TImportBisnesForm::BrowseButtonClick);
    connect(ExecuteButton, &QPushButton::clicked, this, &TImportBisnesForm::ExecuteButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);

    // Only the first instance becomes the global one; the destructor clears the pointer only for
    // that instance.
    if (!ImportBisnesForm)
        ImportBisnesForm = this;
}

TImportBisnesForm::~TImportBisnesForm()
{
    if (ImportBisnesForm == this)
        ImportBisnesForm = nullptr;
}

int TImportBisnesForm::ShowModal()
{
    // Cancel is the default button and gets the focus, so Enter dismisses the dialog until the
    // user moves on.
    CancelButton->setFocus();
    return Modal::exec(this);
}

void TImportBisnesForm::BrowseButtonClick()
{
    QFileDialog dialog(this, QStringLiteral("Открыть"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive); // FIRM.DBF from DOS times as well
    dialog.setNameFilter(QStringLiteral("Таблица плательщиков/получателей (firm.dbf)"));
    dialog.setSizeGripEnabled(true);
    // The file dialog opens in the directory of the path already typed, when there is one.
    if (!DataPathEdit->text().isEmpty())
        dialog.setDirectory(QFileInfo(DataPathEdit->text()).absolutePath());
    if (Modal::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The path is shown with native separators; ExecuteButtonClick turns it back before reading.
    DataPathEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
    ExecuteButton->setEnabled(true); // and so it stays
}

void TImportBisnesForm::ExecuteButtonClick()
{
    // m_busy is set for the whole run, so a click that arrives before the run ends does nothing.
    if (m_busy)
        return;
    m_busy = true;
    Prompt::guarded([this] {
        // Once setTargets has given a table, its source is used as given, even null, and the data
        // module's source is not. Without a table and without DataBase1, nothing is imported, but
        // the dialog is still accepted.
        DbTable *payers = m_payers ? m_payers : (DataBase1 ? &DataBase1->PayerTable : nullptr);
        DbDataSource *source = m_payers ? m_source : (DataBase1 ? &DataBase1->PayerSource : nullptr);
        if (payers)
            PayerImport::runBisnes(QDir::fromNativeSeparators(DataPathEdit->text()), *payers, source);
    });
    m_busy = false;
    accept(); // whatever happened
}
