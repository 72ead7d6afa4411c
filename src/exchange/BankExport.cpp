/*
 * Runs the dialog that exports payment orders to a bank exchange file. ExportPeriod or
 * ExportOrders first checks that the payments table is open, then prepare() sets the window up
 * either for a period with a payer choice or for a count of orders chosen in the journal, and the
 * dialog runs modally. accept() keeps the window open while the period is reversed or the path is
 * empty, lies in a missing folder, names a folder, or would replace a file the user does not agree
 * to replace. Only after the dialog is accepted does runExport pass the dates, payer and ids to
 * OrderExport::run. When that call reports written orders, the file's folder is stored under
 * folderSetting(), and rememberedFolder() offers that folder next time.
 */
#include "BankExport.h"

#include "Clock.h"
#include "DataUnit.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "OrderExport.h"
#include "Prompt.h"
#include "RegWorksUnit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QVBoxLayout>

TBankExportForm *BankExportForm = nullptr;

namespace {

// Help topics: the window, and the boxes with a section of their own.
constexpr int kHelpTopic = 5000, kPeriodTopic = 5010, kPayerTopic = 5020, kFileTopic = 5030;

// Both period editors share this setup, so they show dates the same way and open a calendar from
// the box.
QDateEdit *dateEdit(const char *name, QWidget *parent)
{
    auto *e = new QDateEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return e;
}

// Falls back in three steps: the stored folder if it still is a directory, then the user's
// documents folder, then the home folder. A folder removed since the last export therefore never
// reaches the file box.
QString rememberedFolder()
{
    QString folder;
    try {
        folder = RegReadString(TBankExportForm::folderSetting(), QString());
    } catch (const KvError &) {
        // A value stored as something else: the default folder.
    }
    // No setting yet, a setting read as the wrong type (folder left empty by the catch) and a
    // folder deleted since are all treated alike.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation can give an empty or absent path, so the home folder is the last resort.
    if (!QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return folder;
}

} // namespace

TBankExportForm::TBankExportForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("BankExportForm"));
    setWindowTitle(QStringLiteral("Выгрузка платежных поручений в банк"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // Only the first form built registers itself; a second instance leaves the global pointing at
    // the first.
    if (!BankExportForm)
        BankExportForm = this;

    PeriodGroup = new QGroupBox(QStringLiteral("Период"), this);
    PeriodGroup->setObjectName(QStringLiteral("PeriodGroup"));
    FromDateEdit = dateEdit("FromDateEdit", PeriodGroup);
    ToDateEdit = dateEdit("ToDateEdit", PeriodGroup);
    auto *period = new QHBoxLayout(PeriodGroup);
    // The & marks the mnemonic letter, and setBuddy sends that shortcut's focus to the date
    // editor.
    auto *from = new QLabel(QStringLiteral("&с"), PeriodGroup);
    from->setBuddy(FromDateEdit);
    auto *to = new QLabel(QStringLiteral("п&о"), PeriodGroup);
    to->setBuddy(ToDateEdit);
    period->addWidget(from);
    period->addWidget(FromDateEdit);
    period->addSpacing(12);
    period->addWidget(to);
    period->addWidget(ToDateEdit);
    period->addStretch();

    PayerCombo = new QComboBox(this);
    PayerCombo->setObjectName(QStringLiteral("PayerCombo"));
    PayerCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    PayerCombo->setMinimumContentsLength(30);
    PayerLabel = new QLabel(QStringLiteral("&Плательщик:"), this);
    PayerLabel->setBuddy(PayerCombo);

    SelectionLabel = new QLabel(this);
    SelectionLabel->setObjectName(QStringLiteral("SelectionLabel"));
    SelectionLabel->setWordWrap(true);

    FileEdit = new QLineEdit(this);
    FileEdit->setObjectName(QStringLiteral("FileEdit"));
    FileEdit->setMinimumWidth(320);
    BrowseButton = new QToolButton(this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->setText(QStringLiteral("..."));
    BrowseButton->setToolTip(QStringLiteral("Выбрать папку и имя файла"));
    connect(BrowseButton, &QToolButton::clicked, this, [this] { Prompt::guarded([this] { BrowseButtonClick(); }); });
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(FileEdit, 1);
    fileRow->addWidget(BrowseButton);
    auto *fileLabel = new QLabel(QStringLiteral("&Файл:"), this);
    fileLabel->setBuddy(FileEdit);

    auto *form = new QFormLayout;
    form->addRow(PayerLabel, PayerCombo);
    form->addRow(fileLabel, fileRow);

    auto *buttons = new QDialogButtonBox(this);
    // AcceptRole routes this button through accepted() to the overridden accept(), which validates
    // before anything closes.
    ExportButton = buttons->addButton(QStringLiteral("Выгрузить"), QDialogButtonBox::AcceptRole);
    ExportButton->setObjectName(QStringLiteral("ExportButton"));
    ExportButton->setDefault(true);
    CancelButton = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SelectionLabel);
    layout->addWidget(PeriodGroup);
    layout->addLayout(form);
    layout->addStretch();
    layout->addWidget(buttons);
    // The tab chain lists the period and payer even though prepare() may hide them; Qt skips
    // hidden widgets when moving focus.
    setTabOrder(FromDateEdit, ToDateEdit);
    setTabOrder(ToDateEdit, PayerCombo);
    setTabOrder(PayerCombo, FileEdit);
    setTabOrder(FileEdit, BrowseButton);

    setProperty("helpTopic", kHelpTopic);
    // The group and both editors carry the same period topic, so each part of the period box has
    // that section.
    for (QWidget *w : {static_cast<QWidget *>(PeriodGroup), static_cast<QWidget *>(FromDateEdit),
                       static_cast<QWidget *>(ToDateEdit)})
        w->setProperty("helpTopic", kPeriodTopic);
    PayerCombo->setProperty("helpTopic", kPayerTopic);
    FileEdit->setProperty("helpTopic", kFileTopic);
    BrowseButton->setProperty("helpTopic", kFileTopic);
}

TBankExportForm::~TBankExportForm()
{
    // Only the registered form clears the global; destroying any other instance leaves it alone.
    if (BankExportForm == this)
        BankExportForm = nullptr;
}

QString TBankExportForm::filePath() const
{
    // Native separators are turned into '/' before cleanPath, so "C:\Out\.\a.txt" becomes
    // "C:/Out/a.txt". Blank text gives an empty string, which accept() refuses.
    const QString text = FileEdit->text().trimmed();
    return text.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(text));
}

// selected is 0 for a period export and the number of journal-chosen orders otherwise, and that
// value alone picks which controls show.
void TBankExportForm::prepare(int selected)
{
    // The dates are set to today only on the first call; later calls keep what the user entered
    // before.
    if (!m_datesSet) {
        m_datesSet = true;
        FromDateEdit->setDate(Clock::today());
        ToDateEdit->setDate(Clock::today());
    }
    // A path already in the box, typed or left from an earlier call, is kept; only an empty box
    // gets rememberedFolder() joined with defaultFileName().
    if (FileEdit->text().trimmed().isEmpty())
        FileEdit->setText(QDir::toNativeSeparators(QDir(rememberedFolder()).filePath(defaultFileName())));
    const bool byPeriod = selected == 0;
    PeriodGroup->setVisible(byPeriod);
    PayerLabel->setVisible(byPeriod);
    PayerCombo->setVisible(byPeriod);
    SelectionLabel->setVisible(!byPeriod);
    SelectionLabel->setText(QStringLiteral("Выбрано в журнале платежных поручений: %1").arg(selected));
    if (byPeriod) {
        // The payers the journal's orders name; the one chosen last stays chosen.
        const QString chosen = PayerCombo->currentData().toString();
        PayerCombo->clear();
        PayerCombo->addItem(QStringLiteral("Все плательщики"), QString());
        for (const QString &p : OrderExport::payers(DataBase1->databaseFolder()))
            PayerCombo->addItem(p, p);
        // findData gives -1 when the last chosen payer no longer appears among the journal's
        // payers, and qMax turns that into index 0, all payers.
        PayerCombo->setCurrentIndex(qMax(0, PayerCombo->findData(chosen)));
    }
    // Resizes the window to the controls now visible, since the two modes show different rows.
    adjustSize();
    (byPeriod ? static_cast<QWidget *>(FromDateEdit) : static_cast<QWidget *>(ExportButton))->setFocus();
}

void TBankExportForm::ExportPeriod()
{
    if (!DataBase1 || !DataBase1->PaysTable.active())
        return; // the database is not open yet
    // prepare(0) sets up the period mode, and runExport gets an empty id list, which OrderExport
    // reads as a selection by period and payer.
    prepare(0);
    if (Modal::exec(this) != QDialog::Accepted)
        return;
    runExport({});
}

void TBankExportForm::ExportOrders(const QVector<qint64> &ids)
{
    // An empty id list returns at once, because passed on it would mean a period export instead of
    // the chosen orders.
    if (!DataBase1 || !DataBase1->PaysTable.active() || ids.isEmpty())
        return;
    // The count is at least 1 here, which makes prepare() hide the period and payer and show the
    // selection text.
    prepare(int(ids.size()));
    if (Modal::exec(this) != QDialog::Accepted)
        return;
    runExport(ids);
}

void TBankExportForm::runExport(const QVector<qint64> &ids)
{
    OrderExport::Choice choice;
    choice.ids = ids;
    // Dates and payer are passed even for an id export; with ids present, OrderExport::read
    // ignores them.
    choice.from = FromDateEdit->date();
    choice.to = ToDateEdit->date();
    choice.payer = PayerCombo->currentData().toString();
    const QString path = filePath();
    // The folder is remembered only when run() reports written orders; an empty, declined or
    // failed export leaves the setting as it was.
    if (OrderExport::run(DataBase1->databaseFolder(), choice, path) > 0)
        RegWriteString(folderSetting(), QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

// Each failed check warns, moves focus to the field to correct and returns without closing; only
// the QDialog::accept() at the end closes the window.
void TBankExportForm::accept()
{
    // isVisibleTo(this) limits the date check to period mode, so reversed dates left from an
    // earlier use do not block an export of chosen orders.
    if (PeriodGroup->isVisibleTo(this) && FromDateEdit->date() > ToDateEdit->date()) {
        Prompt::messageBox(OrderExport::caption(), QStringLiteral("Начало периода позже его конца. Исправьте даты."), Prompt::Ok,
                           Prompt::Warning);
        FromDateEdit->setFocus();
        return;
    }
    const QString path = filePath();
    const QFileInfo file(path);
    // A path without a file-name part is refused the same way as an empty one.
    if (path.isEmpty() || file.fileName().isEmpty()) {
        Prompt::messageBox(OrderExport::caption(), QStringLiteral("Укажите файл, в который выгрузить платежные поручения."),
                           Prompt::Ok, Prompt::Warning);
        FileEdit->setFocus();
        return;
    }
    // The missing folder is checked before isDir, so it gets its own message.
    if (!file.absoluteDir().exists()) {
        Prompt::messageBox(OrderExport::caption(),
                           QStringLiteral("Папка %1 не найдена. Укажите другую папку.").arg(QDir::toNativeSeparators(file.absolutePath())),
                           Prompt::Ok, Prompt::Warning);
        FileEdit->setFocus();
        return;
    }
    if (file.isDir()) {
        Prompt::messageBox(OrderExport::caption(),
                           QStringLiteral("%1 — это папка. Укажите имя файла.").arg(QDir::toNativeSeparators(file.absoluteFilePath())),
                           Prompt::Ok, Prompt::Warning);
        FileEdit->setFocus();
        return;
    }
    // An existing file is replaced only on Yes; any other answer keeps the dialog open on the file
    // box. The browse dialog does not ask this, because it was told not to confirm.
    if (file.exists()
        && Prompt::messageBox(OrderExport::caption(),
                              QStringLiteral("Файл %1 уже есть. Заменить его?").arg(QDir::toNativeSeparators(file.absoluteFilePath())),
                              Prompt::Yes | Prompt::No, Prompt::Question)
               != Prompt::Yes) {
        FileEdit->setFocus();
        return;
    }
    QDialog::accept();
}

// Starts in the folder of the path already typed, or in rememberedFolder() when that folder is
// missing, and pre-selects the typed name or defaultFileName(). The choice only replaces the text
// in FileEdit; nothing is written here.
void TBankExportForm::BrowseButtonClick()
{
    QFileDialog dialog(this, QStringLiteral("Файл для интернет-банка"));
    dialog.setProperty("helpTopic", kFileTopic); // F1 there: the section on the file
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite); // "Выгрузить" asks
    dialog.setNameFilters({QStringLiteral("Файлы обмена с банком (*.txt)"), QStringLiteral("Все файлы (*)")});
    // A name typed without a suffix gets .txt, e.g. "orders" becomes "orders.txt".
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    const QFileInfo current(filePath());
    dialog.setDirectory(current.absoluteDir().exists() ? current.absolutePath() : rememberedFolder());
    dialog.selectFile(current.fileName().isEmpty() ? defaultFileName() : current.fileName());
    // Cancel or an empty selection leaves FileEdit as it was.
    if (Modal::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    FileEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().constFirst()));
}
