#include "DBSearthUnit.h"

#include "DataUnit.h"
#include "DbListView.h"
#include "DbMaintenance.h"
#include "GuiSeams.h"
#include "KvError.h"
#include "Prompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

#include <exception>

TDBSearthForm *DBSearthForm = nullptr;

namespace {

const QString kSearching = QStringLiteral("Идет поиск данных ПП...");
// The progress is painted at most this often: a folder of many files would
// otherwise spend more time on drawing the text than on the search.
constexpr int kStatusMs = 40;

// The list's rows; a folder's cell shows the whole folder on hover.
class FindModel : public DbTableModel {
public:
    FindModel(const DbSearch *search, QObject *parent) : DbTableModel(parent), m_search(search) {}
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ToolTipRole && index.isValid() && index.column() == 0 && table()) {
            const QVariant id = table()->valueAt(index.row() + 1, table()->fieldByName(QStringLiteral("id"))->index());
            const QString folder = m_search->folderOf(id.toInt());
            return folder.isEmpty() ? cellText(index.row(), 0) : folder;
        }
        return DbTableModel::data(index, role);
    }

private:
    const DbSearch *m_search;
};

QString defaultBrowse(QWidget *parent, const QString &startFolder)
{
    QFileDialog dialog(parent, QStringLiteral("Выберите папку для поиска"), startFolder);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (Modal::exec(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace

std::function<QString(QWidget *, const QString &)> TDBSearthForm::browseHook = defaultBrowse;

TDBSearthForm::TDBSearthForm(QWidget *parent) : QDialog(parent), FindDBTable(Search.FindDBTable)
{
    setObjectName(QStringLiteral("DBSearthForm"));
    setWindowTitle(QStringLiteral("Поиск базы данных Квитон"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    SearchLabel = new QLabel(QStringLiteral("Выполнить поиск в:"), this);
    StartSearchEdit = new QLineEdit(DbSearch::initialStartFolder(), this);
    StartSearchEdit->setObjectName(QStringLiteral("StartSearchEdit"));
    SearchLabel->setBuddy(StartSearchEdit);
    BrowseButton = new QPushButton(QStringLiteral("..."), this);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->setFixedWidth(qMax(30, BrowseButton->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16));
    SearchButton = new QPushButton(QStringLiteral("Поиск"), this);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    // Wide enough for "Идет поиск" too, so that the bar does not jump.
    SearchButton->setMinimumWidth(SearchButton->fontMetrics().horizontalAdvance(QStringLiteral("Идет поиск")) + 24);

    ResultGroupBox = new QGroupBox(QStringLiteral("Выберите папку с базой данных  для импорта:"), this);
    ResultGroupBox->setObjectName(QStringLiteral("ResultGroupBox"));
    FindDBSource.setDataSet(&FindDBTable);
    cxDBTreeList1 = new DbListView(ResultGroupBox);
    cxDBTreeList1->setObjectName(QStringLiteral("cxDBTreeList1"));
    cxDBTreeList1->setTableModel(new FindModel(&Search, cxDBTreeList1));
    // The date and the count keep their captions whole; a long path loses
    // its middle rather than the folder's own name, and shows whole on hover.
    const auto whole = [](DbListColumn c) {
        c.widest = c.caption;
        return c;
    };
    cxDBTreeList1->setColumns({
        DbListColumn::text(QStringLiteral("DBPath"), QStringLiteral("Путь к БД"), 235),
        whole(DbListColumn::text(QStringLiteral("ModifyDate"), QStringLiteral("Дата последней записи"), 162)),
        whole(DbListColumn::text(QStringLiteral("PayCount"), QStringLiteral("Количество документов"), 133, Qt::AlignRight | Qt::AlignVCenter)),
    });
    cxDBTreeList1->setTextElideMode(Qt::ElideMiddle);
    cxDBTreeList1->setDataSource(&FindDBSource);
    cxDBTreeList1->setEnabled(false); // until the first search has ended
    auto *group = new QVBoxLayout(ResultGroupBox);
    group->addWidget(cxDBTreeList1);

    OkBtn = new QPushButton(QStringLiteral("Выбор"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setEnabled(false); // until a search has found something
    CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    // Enter in the folder box searches; nothing replaces the database by a stray Enter.
    for (QPushButton *b : {BrowseButton, SearchButton, OkBtn, CancelBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    ImportDBStatusBar = new QStatusBar(this);
    ImportDBStatusBar->setObjectName(QStringLiteral("ImportDBStatusBar"));
    ImportDBStatusBar->setSizeGripEnabled(false);

    auto *bar = new QHBoxLayout;
    bar->addWidget(SearchLabel);
    bar->addWidget(StartSearchEdit, 1);
    bar->addWidget(BrowseButton);
    bar->addWidget(SearchButton);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(8, 8, 8, 0);
    page->addLayout(bar);
    page->addWidget(ResultGroupBox, 1);
    page->addLayout(buttons);
    page->addWidget(ImportDBStatusBar);

    const auto guarded = [this](void (TDBSearthForm::*handler)()) {
        return [this, handler] { Prompt::guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(BrowseButton, &QPushButton::clicked, this, guarded(&TDBSearthForm::BrowseButtonClick));
    connect(SearchButton, &QPushButton::clicked, this, guarded(&TDBSearthForm::SearchButtonClick));
    connect(StartSearchEdit, &QLineEdit::returnPressed, this, guarded(&TDBSearthForm::SearchButtonClick));
    connect(OkBtn, &QPushButton::clicked, this, guarded(&TDBSearthForm::OkBtnClick));
    connect(CancelBtn, &QPushButton::clicked, this, guarded(&TDBSearthForm::CancelBtnClick));

    Search.showStatus = [this](const QString &text) { setStatus(text, false); };
    Search.processMessages = [] { QCoreApplication::processEvents(); };

    resize(578, 450);
    if (!DBSearthForm)
        DBSearthForm = this;
    wireDataModule();
}

TDBSearthForm::~TDBSearthForm()
{
    if (DBSearthForm == this)
        DBSearthForm = nullptr;
}

void TDBSearthForm::wireDataModule()
{
    // The open sequence shows this window and has it replace the database.
    if (!DataBase1)
        return;
    TDataBase1 &data = *DataBase1;
    QPointer<TDBSearthForm> self(this);
    data.showSearchWindow = [self] { return self && self->ShowModal() == QDialog::Accepted; };
    data.updateDataBase = [self, &data](const QString &source) {
        return self ? self->UpdateDataBase(source) : DbMaintenance::UpdateDataBase(data, source);
    };
    data.createNewEmptyDb = [self, &data] { return self ? self->CreateNewEmptyDb() : DbMaintenance::CreateNewEmptyDb(data); };
}

int TDBSearthForm::ShowModal()
{
    if (const QScreen *screen = (parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()))
        move(screen->availableGeometry().center() - rect().center());
    return Modal::exec(this);
}

void TDBSearthForm::setStatus(const QString &text, bool now)
{
    if (!now && m_statusShown.isValid() && m_statusShown.elapsed() < kStatusMs)
        return;
    if (text.isEmpty())
        ImportDBStatusBar->clearMessage();
    else
        ImportDBStatusBar->showMessage(text);
    m_statusShown.start();
}

void TDBSearthForm::setSearchControls(bool idle)
{
    // While a search runs only "Отмена" (and the close box) can be used: a
    // second search, a folder dialog or "Выбор" from inside it would work
    // on the finds while they change.
    for (QWidget *w : {static_cast<QWidget *>(StartSearchEdit), static_cast<QWidget *>(BrowseButton),
                       static_cast<QWidget *>(SearchButton), static_cast<QWidget *>(cxDBTreeList1)})
        w->setEnabled(idle);
    if (!idle)
        OkBtn->setEnabled(false);
}

void TDBSearthForm::BrowseButtonClick()
{
    const QString folder = browseHook(this, StartSearchEdit->text());
    if (!folder.isEmpty())
        StartSearchEdit->setText(folder);
}

void TDBSearthForm::SearchButtonClick()
{
    if (m_searching)
        return;
    m_searching = true;
    m_closeWith = -1;
    Search.reset(); // the cancel flag cleared, no finds
    setStatus(kSearching, true);
    setSearchControls(false);
    QCoreApplication::processEvents();
    FindDBSource.setEnabled(false); // the list does not follow the finds as they come
    SearchButton->setText(QStringLiteral("Идет поиск"));

    std::exception_ptr failure;
    try {
        Search.FindFiles(DbSearch::searchRoot(StartSearchEdit->text()), DbSearch::mask(), true);
    } catch (...) {
        failure = std::current_exception();
    }

    // Also after an error, all is as after a search run to its end.
    FindDBTable.first(); // the newest on top is the current one
    SearchButton->setText(QStringLiteral("Поиск"));
    FindDBSource.setEnabled(true);
    setStatus(QString(), true);
    QCoreApplication::processEvents();
    setSearchControls(true);
    OkBtn->setEnabled(Search.finds() > 0);
    m_searching = false;

    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const KvError &e) {
            Prompt::showError(e.message());
        }
    }
    if (m_closeWith >= 0)
        QDialog::done(m_closeWith);
}

void TDBSearthForm::OkBtnClick()
{
    // The window closes with OK whatever comes of it; an error is shown first.
    try {
        UpdateDataBase(Search.currentFolder());
    } catch (const KvError &e) {
        Prompt::showError(e.message());
    }
    setStatus(QString(), true);
    accept();
}

void TDBSearthForm::CancelBtnClick()
{
    Search.cancel();
    done(QDialog::Rejected);
}

void TDBSearthForm::reject() { CancelBtnClick(); }

void TDBSearthForm::done(int result)
{
    if (m_searching) {
        m_closeWith = result;
        return;
    }
    QDialog::done(result);
}

void TDBSearthForm::closeEvent(QCloseEvent *event)
{
    if (m_searching) {
        m_closeWith = QDialog::Rejected;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool TDBSearthForm::UpdateDataBase(const QString &sourceFolder)
{
    if (!DataBase1)
        return false;
    return DbMaintenance::UpdateDataBase(*DataBase1, sourceFolder, [this](const QString &text) { setStatus(text, true); });
}

bool TDBSearthForm::CreateNewEmptyDb()
{
    if (!DataBase1)
        return false;
    return DbMaintenance::CreateNewEmptyDb(*DataBase1, [this](const QString &text) { setStatus(text, true); });
}
