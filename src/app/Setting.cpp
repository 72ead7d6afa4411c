/*
 * Builds the settings dialog, fills it from the stored settings, and on OK writes every control
 * back and reopens the database tables from the new folder. Defaults set in the constructor stay
 * in any control that load() does not reach before a KvError. OkButtonClick keeps the old path and
 * user name, writes all values, then calls reopenDatabase; if that fails or aborts, the old folder
 * is stored and reopened and the dialog stays open. The dialog owns the payment order counter:
 * load and OK tell it the stored value, and takeNewPayNumber draws numbers through it. While alive
 * it is SettingForm and DataBase1's showSettingsWindow callback, and the destructor clears both.
 */
#include "Setting.h"

#include "AppPaths.h"
#include "DataUnit.h"
#include "FormParts.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "Prompt.h"
#include "RegWorksUnit.h"
#include "Settings.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QVBoxLayout>
#include <climits>

// Set by the constructor and cleared by the destructor, but only if it still points at the dialog
// being destroyed.
TSettingForm *SettingForm = nullptr;

namespace {

// The help topic that every control of the dialog carries as its helpTopic property.
constexpr int kHelpTopic = 4000;

using Prompt::guarded;
using Settings::readBool;
using Settings::readInteger;
using Settings::readString;
// The store's key for a setting, as Settings::key gives it.
QString name(const char *setting) { return Settings::key(setting); }

// A stored index outside the list selects nothing.
void selectIndex(QComboBox *box, int index) { box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1); }

QComboBox *list(QWidget *parent, const char *objectName, const QStringList &items)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(objectName));
    box->addItems(items);
    return box;
}

QLineEdit *edit(QWidget *parent, const char *objectName)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    return e;
}

QString defaultBrowse(QWidget *parent, const QString &startFolder)
{
    QFileDialog dialog(parent, QStringLiteral("Открыть"), startFolder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The tables are PaysDB.DB and the like: the pattern must not care for case.
    dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
    // Two filters are offered; the first is selected by default, so .db files show first.
    dialog.setNameFilters({QStringLiteral("Файлы базы данных (*.db)"), QStringLiteral("Файлы базы данных (*.net)")});
    dialog.setSizeGripEnabled(true);
    // Cancel gives an empty string, which BrowseButtonClick ignores.
    if (Modal::exec(&dialog) != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

// The browse step can be replaced; an empty hook makes Обзор do nothing.
std::function<QString(QWidget *, const QString &)> TSettingForm::browseHook = defaultBrowse;

TSettingForm::TSettingForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingForm"));
    setWindowTitle(QStringLiteral("Настройки"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(482, 515);
    setProperty("helpTopic", kHelpTopic);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(8);

    auto *pathGroup = new QGroupBox(QStringLiteral("Полный путь к базе данных"), this);
    auto *pathRow = new QHBoxLayout(pathGroup);
    DataBasePathEdit = edit(pathGroup, "DataBasePathEdit");
    BrowseButton = new QPushButton(QStringLiteral("&Обзор"), pathGroup);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->setAutoDefault(false);
    pathRow->addWidget(DataBasePathEdit, 1);
    pathRow->addWidget(BrowseButton);
    page->addWidget(pathGroup);

    auto *userGroup = new QGroupBox(QStringLiteral("Имя пользователя (для сетевого использования)"), this);
    auto *userRow = new QHBoxLayout(userGroup);
    UserNameEdit = edit(userGroup, "UserNameEdit");
    userRow->addWidget(UserNameEdit);
    page->addWidget(userGroup);

    auto *orderGroup = new QGroupBox(QStringLiteral("Настройки платежки"), this);
    auto *grid = new QGridLayout(orderGroup);
    grid->setColumnStretch(1, 1);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(7);
    // Both date lists use the same eight samples, and the stored value is the index in this list,
    // so reordering them changes what stored indices mean.
    const QStringList dates = {QStringLiteral("2.01.2014"), QStringLiteral("2.01.2014 г."), QStringLiteral("2 января 2014"),
                               QStringLiteral("2 января 2014 г."), QStringLiteral("02.01.2014"), QStringLiteral("02.01.2014 г."),
                               QStringLiteral("02 января 2014"), QStringLiteral("02 января 2014 г.")};
    DateFormatSelect = list(orderGroup, "DateFormatSelect", dates);
    PayDateFormatSelect = list(orderGroup, "PayDateFormatSelect", dates);
    FrmSumRubAndKopCombo = list(orderGroup, "FrmSumRubAndKopCombo", {QStringLiteral("100-10"), QStringLiteral("100.10")});
    SumWithKopSelect = list(orderGroup, "SumWithKopSelect", {QStringLiteral("100-00"), QStringLiteral("100=")});
    // The item shown is the style printed: value 0 prints "00-50", 1 prints "0-50".
    SumWithRubSelect = list(orderGroup, "SumWithRubSelect", {QStringLiteral("00-50"), QStringLiteral("0-50")});
    NoNDSEdit = edit(orderGroup, "NoNDSEdit");
    NoSecondSignature = edit(orderGroup, "NoSecondSignature");
    CheckBoxMP = new QCheckBox(QStringLiteral("Указывать \"Место печати (МП)\""), orderGroup);
    CheckBoxMP->setObjectName(QStringLiteral("CheckBoxMP"));
    CheckBoxLittleFont = new QCheckBox(QStringLiteral("Мелкий шрифт в платежном поручении"), orderGroup);
    CheckBoxLittleFont->setObjectName(QStringLiteral("CheckBoxLittleFont"));
    EditPayNextNumber = new QSpinBox(orderGroup);
    EditPayNextNumber->setObjectName(QStringLiteral("EditPayNextNumber"));
    // Full int range: the box itself sets no limit, so PayNumberCounter guards the step past
    // INT_MAX.
    EditPayNextNumber->setRange(INT_MIN, INT_MAX);
    EditPayNextNumber->setSingleStep(1);

    int row = 0;
    // Label and control share one grid row; the label is the control's buddy, and row counts the
    // rows used so far.
    const auto addRow = [&](const QString &caption, QWidget *control) {
        auto *label = new QLabel(caption, orderGroup);
        label->setBuddy(control);
        grid->addWidget(label, row, 0, Qt::AlignVCenter);
        grid->addWidget(control, row, 1);
        ++row;
    };
    addRow(QStringLiteral("Формат даты:"), DateFormatSelect);
    addRow(QStringLiteral("Формат прочих дат:"), PayDateFormatSelect);
    addRow(QStringLiteral("Формат суммы рубли и копейки:"), FrmSumRubAndKopCombo);
    addRow(QStringLiteral("Формат суммы без копеек:"), SumWithKopSelect);
    addRow(QStringLiteral("Формат суммы без рублей:"), SumWithRubSelect);
    addRow(QStringLiteral("При отсутствии НДС указывать:"), NoNDSEdit);
    // The line break splits the caption over two lines of the label.
    addRow(QStringLiteral("При отсутствии второй подписи\r\nуказывать:"), NoSecondSignature);
    // The check boxes span both columns and take a row without a label.
    grid->addWidget(CheckBoxMP, row++, 0, 1, 2);
    grid->addWidget(CheckBoxLittleFont, row++, 0, 1, 2);
    addRow(QStringLiteral("Следующий номер платежного\r\nпоручения:"), EditPayNextNumber);
    // A stretch row below the last control keeps the rows packed at the top.
    grid->setRowStretch(row, 1);
    page->addWidget(orderGroup, 1);

    // Cyrillic О and К
    page->addLayout(FormParts::okCancelRow(this, QStringLiteral("ОК"), QStringLiteral("Отмена"), &OkButton, &CancelButton));

    // Tab order runs from top to bottom; the same list gives each control the dialog's help topic,
    // so F1 on any of them opens the same page.
    const QList<QWidget *> tabOrder = {DataBasePathEdit, BrowseButton, UserNameEdit, DateFormatSelect, PayDateFormatSelect,
                                       FrmSumRubAndKopCombo, SumWithKopSelect, SumWithRubSelect, NoNDSEdit, NoSecondSignature,
                                       CheckBoxMP, CheckBoxLittleFont, EditPayNextNumber, OkButton, CancelButton};
    for (int i = 0; i < tabOrder.size(); ++i) {
        tabOrder[i]->setProperty("helpTopic", kHelpTopic);
        if (i > 0)
            QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }

    connect(BrowseButton, &QPushButton::clicked, this, &TSettingForm::BrowseButtonClick);
    connect(OkButton, &QPushButton::clicked, this, &TSettingForm::OkButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject); // Esc rejects too

    // Design contents: the defaults, kept by the controls a failed load does not reach.
    DataBasePathEdit->setText(Settings::defaultString(Settings::DataBasePath));
    UserNameEdit->setText(Settings::defaultString(Settings::UserName));
    NoNDSEdit->setText(Settings::defaultString(Settings::NoNDSEdit));
    NoSecondSignature->setText(Settings::defaultString(Settings::NoSecondSignature));
    CheckBoxMP->setChecked(Settings::defaultBool(Settings::CheckBoxMP));
    CheckBoxLittleFont->setChecked(Settings::defaultBool(Settings::CheckBoxLittleFont));
    EditPayNextNumber->setValue(Settings::defaultInteger(Settings::EditPayNextNumber));

    // Set before load(), so SettingForm already points at this dialog while it loads.
    SettingForm = this;
    try {
        // A load failure is shown, not thrown: the dialog is still made, with defaults in the
        // controls load() did not reach.
        load();
    } catch (const KvError &e) {
        Prompt::showError(e.message());
    }
    // The open sequence offers this dialog when the database folder is gone.
    // Asked from this dialog's own OK, the answer is to stay in it.
    if (DataBase1)
        DataBase1->showSettingsWindow = [this] {
            // The KvAbort passes through reopenDatabase to OkButtonClick, which keeps this dialog
            // open instead of showing it a second time.
            if (m_applying)
                throw KvAbort();
            // Otherwise the dialog runs modally and reports whether OK closed it.
            return Modal::exec(this) == QDialog::Accepted;
        };
}

TSettingForm::~TSettingForm()
{
    // The callback captures this, so it is removed before the dialog is gone.
    if (DataBase1)
        DataBase1->showSettingsWindow = nullptr;
    if (SettingForm == this)
        SettingForm = nullptr;
}

void TSettingForm::load()
{
    DataBasePathEdit->setText(readString(Settings::DataBasePath));
    UserNameEdit->setText(readString(Settings::UserName));
    selectIndex(DateFormatSelect, readInteger(Settings::DateFormatSelect));
    selectIndex(PayDateFormatSelect, readInteger(Settings::PayDateFormatSelect));
    selectIndex(FrmSumRubAndKopCombo, readInteger(Settings::FrmSumRubAndKopCombo));
    selectIndex(SumWithKopSelect, readInteger(Settings::SumWithKopSelect));
    selectIndex(SumWithRubSelect, readInteger(Settings::SumWithRubSelect));
    NoNDSEdit->setText(readString(Settings::NoNDSEdit));
    NoSecondSignature->setText(readString(Settings::NoSecondSignature));
    CheckBoxMP->setChecked(readBool(Settings::CheckBoxMP));
    CheckBoxLittleFont->setChecked(readBool(Settings::CheckBoxLittleFont));
    EditPayNextNumber->setValue(readInteger(Settings::EditPayNextNumber));
    // The counter learns the stored number, so a later change by another copy can be told apart.
    m_numbers.seen(EditPayNextNumber->value());
}

QString TSettingForm::dataBasePath() const { return DataBasePathEdit->text(); }
QString TSettingForm::userName() const { return UserNameEdit->text(); }
// The combo getters return -1 when selectIndex found the stored index out of range, and OK writes
// that -1 back.
int TSettingForm::dateFormat() const { return DateFormatSelect->currentIndex(); }
int TSettingForm::payDateFormat() const { return PayDateFormatSelect->currentIndex(); }
int TSettingForm::sumRubAndKopFormat() const { return FrmSumRubAndKopCombo->currentIndex(); }
int TSettingForm::sumWithKopFormat() const { return SumWithKopSelect->currentIndex(); }
int TSettingForm::sumWithRubFormat() const { return SumWithRubSelect->currentIndex(); }
QString TSettingForm::noNds() const { return NoNDSEdit->text(); }
QString TSettingForm::noSecondSignature() const { return NoSecondSignature->text(); }
bool TSettingForm::checkBoxMP() const { return CheckBoxMP->isChecked(); }
bool TSettingForm::checkBoxLittleFont() const { return CheckBoxLittleFont->isChecked(); }
int TSettingForm::payNextNumber() const { return EditPayNextNumber->value(); }

int TSettingForm::takeNewPayNumber()
{
    // Example: the box shows 41 and no other copy changed the store, so 42 is stored, shown in the
    // box and returned.
    const int number = m_numbers.take(EditPayNextNumber->value());
    EditPayNextNumber->setValue(number);
    return number;
}

QString TSettingForm::folderOfFile(const QString &filePath)
{
#ifdef Q_OS_WIN
    const QChar separator = QLatin1Char('\\');
    QString folder = QDir::toNativeSeparators(QFileInfo(filePath).absolutePath());
#else
    // Backslashes of a setting are read as separators here too (AppPaths),
    // but a path the system gave us keeps its own.
    const QChar separator = QLatin1Char('/');
    QString folder = QFileInfo(filePath).absolutePath();
#endif
    // Example: C:/Data/PaysDB.DB on Windows becomes C:\Data\; a root folder that already ends in a
    // separator gets no second one.
    if (!folder.endsWith(separator))
        folder += separator;
    return folder;
}

void TSettingForm::BrowseButtonClick()
{
    // The file dialog starts in the folder now typed, resolved by AppPaths; without a hook the
    // edit is left as it is.
    const QString file = browseHook ? browseHook(this, AppPaths::resolveFolder(DataBasePathEdit->text())) : QString();
    if (!file.isEmpty())
        DataBasePathEdit->setText(folderOfFile(file));
}

void TSettingForm::OkButtonClick()
{
    // Stored before the reopen, which reads the folder and the user name back.
    QString oldPath, oldUser;
    // m_applying makes the showSettingsWindow callback throw KvAbort instead of opening this
    // dialog again; the scope guard clears it on every way out.
    m_applying = true;
    const auto done = qScopeGuard([this] { m_applying = false; });
    try {
        // Read before any write, so a read that throws ends OK with nothing written.
        oldPath = readString(Settings::DataBasePath);
        oldUser = readString(Settings::UserName);
        RegWriteString(name(Settings::DataBasePath), DataBasePathEdit->text());
        RegWriteString(name(Settings::UserName), UserNameEdit->text());
        RegWriteInteger(name(Settings::DateFormatSelect), DateFormatSelect->currentIndex());
        RegWriteInteger(name(Settings::PayDateFormatSelect), PayDateFormatSelect->currentIndex());
        RegWriteInteger(name(Settings::FrmSumRubAndKopCombo), FrmSumRubAndKopCombo->currentIndex());
        RegWriteInteger(name(Settings::SumWithKopSelect), SumWithKopSelect->currentIndex());
        RegWriteInteger(name(Settings::SumWithRubSelect), SumWithRubSelect->currentIndex());
        RegWriteString(name(Settings::NoNDSEdit), NoNDSEdit->text());
        RegWriteString(name(Settings::NoSecondSignature), NoSecondSignature->text());
        RegWriteBool(name(Settings::CheckBoxMP), CheckBoxMP->isChecked());
        RegWriteBool(name(Settings::CheckBoxLittleFont), CheckBoxLittleFont->isChecked());
        RegWriteInteger(name(Settings::EditPayNextNumber), EditPayNextNumber->value());
        // Once the number is written the counter knows it, so the next take starts from the box's
        // value.
        m_numbers.seen(EditPayNextNumber->value());
    } catch (const KvError &e) {
        // Nothing reopened: the dialog stays open, the journal keeps its tables.
        Prompt::showError(e.message());
        return;
    }
    // Without DataBase1 the values are only stored and the dialog closes.
    if (DataBase1) {
        // Whether the tables were open decides below whether the old folder is reopened after a
        // failure.
        const bool wasOpen = DataBase1->PaysTable.active();
        QString failure;
        bool fixHere = false;
        try {
            failure = reopenDatabase();
        } catch (const KvAbort &) {
            fixHere = true; // the new folder is missing and the user puts it right here
        }
        // A refused first run ends the program.
        if (Prompt::terminateRequested())
            return;
        if (fixHere || !failure.isEmpty()) {
            // The journal is never left without its tables: the folder that
            // was in use is stored and opened again, and the dialog stays open
            // so that the new folder can be put right (or given up with Отмена).
            guarded([&] {
                RegWriteString(name(Settings::DataBasePath), oldPath);
                RegWriteString(name(Settings::UserName), oldUser);
            });
            // After KvAbort there is no failure text to show.
            if (!fixHere)
                Prompt::showError(failure + QStringLiteral("\n\nОткрыта прежняя база данных: ") + QDir::toNativeSeparators(oldPath));
            if (wasOpen) {
                try {
                    // Its failure text is dropped, and a KvAbort from it ends quietly, since
                    // m_applying is still set.
                    reopenDatabase();
                } catch (const KvAbort &) {
                }
            }
            // Returning without accept() keeps the dialog open with the new values still in the
            // controls.
            return;
        }
    }
    accept();
}

QString TSettingForm::reopenDatabase()
{
    try {
        // All tables are closed first, so none of the old folder stays open beside the new one.
        DataBase1->CloseAllTable();
        DataBase1->CreateDataBaseAndOpenAllTable();
        // A refused first run ends the program: opening the tables of an
        // empty folder would only add a question about a damaged database.
        if (!Prompt::terminateRequested())
            DataBase1->OpenAllTable();
    } catch (const KvError &e) {
        // A KvError becomes the failure text; KvAbort is not caught here and reaches the caller.
        return e.message();
    }
    // Success means PaysTable is active or the program is ending; an empty return means no
    // failure.
    if (Prompt::terminateRequested() || DataBase1->PaysTable.active())
        return QString();
    // The message names the folder that DataBase1 reports, not the text in the edit.
    return QStringLiteral("Не удалось открыть базу данных в папке %1.")
        .arg(QDir::toNativeSeparators(DataBase1->databaseFolder()));
}

void TSettingForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Over the main window, also when made without a parent.
    QWidget *over = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    if (over && over != this)
        move(over->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}
