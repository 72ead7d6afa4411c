/*
 * Shared dialog for both spreadsheet imports. The constructor sets up a TAPExcelTable for the
 * layout and shows the instructions read-only. "Выполнить" reads the clipboard and "Из файла..." a
 * chosen text file, and both run runImport. m_busy blocks new runs, Cancel and closing until the
 * run ends. m_layout is a reference, so the layout must outlive the form; the subclasses pass the
 * static layoutA and layoutB.
 */
#include "SpreadsheetImportForm.h"

#include "APExcelTable.h"
#include "DataUnit.h"
#include "GuiSeams.h"
#include "Prompt.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TSpreadsheetImportForm::TSpreadsheetImportForm(const PayerImport::Layout &layout, const QStringList &instructions,
                                               QWidget *parent)
    : QDialog(parent), m_layout(layout)
{
    setWindowTitle(QStringLiteral("Импорт данных"));
    // A sizeable tool window.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    APExcelTable1 = new TAPExcelTable(this);
    APExcelTable1->setObjectName(QStringLiteral("APExcelTable1"));
    PayerImport::setupReader(*APExcelTable1, layout);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setPlainText(instructions.join(QLatin1Char('\n')));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    // The instruction lines are broken for a narrow system font: a wider one
    // is made smaller, so that each line stays one line in the first size.
    QFont font = Memo1->font();
    // The text width inside a 383-pixel window: its 8-pixel margins, the frame and document
    // margins on both sides, and 4 spare. With a frame of 1 and a margin of 4 this is 383 − 16 − 2
    // − 8 − 4 = 353.
    const int room = 383 - 2 * 8 - 2 * Memo1->frameWidth() - 2 * int(Memo1->document()->documentMargin()) - 4;
    const auto widest = [&instructions](const QFont &f) {
        int w = 0;
        for (const QString &line : instructions)
            w = std::max(w, QFontMetrics(f).horizontalAdvance(line));
        return w;
    };
    // Steps of 0.5 points, never going below 7: from 9 the sizes are 8.5, 8, 7.5 and 7, where it
    // stops even if still too wide. A font sized in pixels reports −1 here, so it is left as it
    // is.
    while (font.pointSizeF() > 7 && widest(font) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    Memo1->setFont(font);

    ExecuteButton = new QPushButton(QStringLiteral("Выполнить"), this);
    ExecuteButton->setObjectName(QStringLiteral("ExecuteButton"));
    FromFileButton = new QPushButton(QStringLiteral("Из файла..."), this);
    FromFileButton->setObjectName(QStringLiteral("FromFileButton"));
    FromFileButton->setToolTip(QStringLiteral("Загрузить текстовый файл с разделителями табуляции,\n"
                                              "сохранённый из таблицы, вместо буфера обмена"));
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ExecuteButton);
    buttons->addWidget(FromFileButton);
    buttons->addWidget(CancelButton);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->addWidget(Memo1, 1);
    page->addLayout(buttons);
    // This width is the 383 used for the room above.
    resize(383, 209);

    connect(ExecuteButton, &QPushButton::clicked, this, &TSpreadsheetImportForm::ExecuteButtonClick);
    connect(FromFileButton, &QPushButton::clicked, this, &TSpreadsheetImportForm::FromFileButtonClick);
    // Cancel goes through the overridden reject so that it is ignored during a run.
    connect(CancelButton, &QPushButton::clicked, this, &TSpreadsheetImportForm::reject);
}

TSpreadsheetImportForm::~TSpreadsheetImportForm() = default;

int TSpreadsheetImportForm::ShowModal()
{
    CancelButton->setFocus();
    return Modal::exec(this);
}

void TSpreadsheetImportForm::runImport()
{
    // The validation pass lets the window run: a second press does nothing.
    if (m_busy)
        return;
    m_busy = true;
    Prompt::guarded([this] {
        // Once setTargets has given a table, its source is used as given, even null. Without any
        // table the lambda returns, and the dialog is still accepted.
        DbTable *payers = m_payers ? m_payers : (DataBase1 ? &DataBase1->PayerTable : nullptr);
        DbDataSource *source = m_payers ? m_source : (DataBase1 ? &DataBase1->PayerSource : nullptr);
        if (!payers)
            return;
        PayerImport::runSpreadsheet(*APExcelTable1, m_layout, *payers, source);
    });
    m_busy = false;
    accept(); // whatever happened
}

void TSpreadsheetImportForm::ExecuteButtonClick()
{
    if (m_busy)
        return;
    // The load type is set on each press, so a file chosen earlier is not read again.
    APExcelTable1->setLoadType(ltClipBoard);
    runImport();
}

void TSpreadsheetImportForm::FromFileButtonClick()
{
    if (m_busy)
        return;
    QFileDialog dialog(this, QStringLiteral("Открыть"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Case-insensitive matching, so *.TXT files from DOS are listed too.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    dialog.setNameFilters({QStringLiteral("Текст с разделителями табуляции (*.txt *.tsv *.tab)"),
                           QStringLiteral("Все файлы (*)")});
    dialog.setSizeGripEnabled(true);
    if (Modal::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // The file name is set before the load type, so the reload in readSpreadsheet opens this file.
    APExcelTable1->setFileName(dialog.selectedFiles().constFirst());
    APExcelTable1->setLoadType(ltTextFile);
    runImport();
    // The next "Выполнить" reads the clipboard again.
    APExcelTable1->setLoadType(ltClipBoard);
}

void TSpreadsheetImportForm::reject()
{
    // Escape and Cancel are ignored while a run is going on.
    if (!m_busy)
        QDialog::reject();
}

void TSpreadsheetImportForm::closeEvent(QCloseEvent *event)
{
    // Closing through the title bar is refused for the same reason.
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
