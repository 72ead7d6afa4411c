/*
 * The journal's main window: a list of payment orders with menus and a tool bar whose commands run
 * through Prompt::guarded. The constructor reads the bank directory's version and date for the
 * caption, then builds the actions, menus, tool bar and a stacked list that shows a loading label
 * first. The first activation starts a 300 ms single-shot timer that creates the report windows,
 * opens the database and reveals the list. Add, change and copy put the current PaysTable row into
 * insert or edit state, fill it and call editAndPost, whose okHook confirms duplicate numbers and
 * posts; a failure cancels the row. A 3-second timer refreshes the table while no modal window is
 * open.
 */
#include "PaySelect.h"

#include "About.h"
#include "AppPaths.h"
#include "BankExport.h"
#include "BankSpr.h"
#include "BankStatement.h"
#include "Clock.h"
#include "DBSearthUnit.h"
#include "DataUnit.h"
#include "DbDateEdit.h"
#include "DbError.h"
#include "DbListView.h"
#include "DetailCheck.h"
#include "EnpTemplate.h"
#include "ErasePay.h"
#include "FileVersionInfo.h"
#include "GuiSeams.h"
#include "HelpForm.h"
#include "ImportBisnes.h"
#include "ImportExcel.h"
#include "ImportPayExcel.h"
#include "JournalIcons.h"
#include "KvError.h"
#include "PayEdit.h"
#include "PayerSpr.h"
#include "PayRep.h"
#include "PrintForm.h"
#include "Prompt.h"
#include "ReeRep.h"
#include "ReeRepS.h"
#include "RegWorksUnit.h"
#include "Setting.h"
#include "Settings.h"
#include "TableDefs.h"
#include "UnitBankSprUpdate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <cmath>
#include <cstdio>

TPaySelectForm *PaySelectForm = nullptr;

// Opening the backup folder goes through this replaceable function, which defaults to
// QDesktopServices::openUrl.
std::function<bool(const QUrl &)> TPaySelectForm::openFolderHook = [](const QUrl &url) {
    return QDesktopServices::openUrl(url);
};

namespace {

// The minimum size. resize() below asks for less height, which the minimum raises to 460.
constexpr int kMinWidth = 638;
constexpr int kMinHeight = 460;


// Null until the data module exists; every caller checks for it.
DbTable *pays() { return DataBase1 ? &DataBase1->PaysTable : nullptr; }

// A missing or closed table, or zero rows, means there is no current order to change, copy or
// delete.
bool hasRows(DbTable *t) { return t && t->active() && t->recordCount() > 0; }

using Prompt::guarded;

// The text of the failed post as the engine gives it.
QString postError(DbTable &t)
{
    // Returns an empty string when the post succeeds. An empty error message becomes a single
    // space, so a non-empty result always means the post failed.
    try {
        t.post();
        return QString();
    } catch (const KvError &e) {
        return e.message().isEmpty() ? QStringLiteral(" ") : e.message();
    }
}

// The fields a copy takes over from the order it is made from.
const QStringList &copiedFields()
{
    // AddCopyButtonClick reads the values in this order and writes them back by index. Num, Date,
    // Print and GridKey are not in the list; they are set fresh for the copy.
    static const QStringList fields = {
        QStringLiteral("Sum"),    QStringLiteral("PayType"), QStringLiteral("OpType"),   QStringLiteral("OchPay"),
        QStringLiteral("PayDate"), QStringLiteral("Payer"),  QStringLiteral("Getter"),   QStringLiteral("Dest"),
        QStringLiteral("NDS"),    QStringLiteral("NDSStr"),  QStringLiteral("CBC"),      QStringLiteral("OCATO"),
        QStringLiteral("OsnPe"),  QStringLiteral("NPer"),    QStringLiteral("PNdoc"),    QStringLiteral("PDate"),
        QStringLiteral("PostDate"), QStringLiteral("SpisDate"), QStringLiteral("PType"), QStringLiteral("YState"),
        QStringLiteral("PrintCount"), QStringLiteral("UIN"), QStringLiteral("Npl")};
    return fields;
}

} // namespace

QElapsedTimer &TPaySelectForm::processClock()
{
    // A function-local static gives one clock for the whole process. reportReady prints -1 when
    // the clock was never started.
    static QElapsedTimer clock;
    return clock;
}

QString TPaySelectForm::captionFor(const QString &bankDirDate)
{
    // The "C" of "Cправочник" is a Latin letter, as it always was.
    return QStringLiteral("Квитон ") + ProgramVersion::fileVersion() + QStringLiteral(". Cправочник банков от: ")
           + bankDirDate;
}

TPaySelectForm::TPaySelectForm(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("PaySelectForm"));
    setProperty("helpTopic", 1000);
    // Only the first main window becomes the global journal.
    if (!PaySelectForm)
        PaySelectForm = this;

    // FormCreate: the bank directory's version and date, the caption, the temporary folder.
    guarded([this] { m_bankDirVersion = Settings::readInteger(Settings::BnkSprVer); });
    m_bankDirDate = QStringLiteral(" - - ");
    guarded([this] { m_bankDirDate = Settings::readString(Settings::BnkSprDate); });
    setBankDirectory(m_bankDirVersion, m_bankDirDate);
    // The temporary folder comes from Qt's system temp path.
    m_tempFolder = QDir::tempPath();

    // Actions come first, because the menus, the tool bar and the list's pop-up all reuse them.
    buildActions();
    buildMenus();
    buildToolBar();
    buildList();

    StatusPanel = new QLabel(QStringLiteral("INS - Добавить, Del - Удалить,  ENTER - Открыть"), this);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->setMinimumWidth(300); // wider where the system font needs it
    statusBar()->addWidget(StatusPanel);

    setMinimumSize(kMinWidth, kMinHeight);
    resize(761, 441); // raised to the minimum height
    // Runs after resize: a stored geometry replaces the default size, and without one the window
    // is centred on the primary screen.
    restorePlacement();

    m_openTimer.setObjectName(QStringLiteral("DataBaseOpenTimer"));
    m_openTimer.setInterval(300);
    // Single-shot, and FormActivate starts it only once, so the database is opened once per
    // window.
    m_openTimer.setSingleShot(true);
    // The timer's handler runs guarded like a command, so a failure to open is reported rather
    // than escaping the event loop.
    connect(&m_openTimer, &QTimer::timeout, this, [this] { guarded([this] { DataBaseOpenTimerTimer(); }); });

    // Other copies of the program may write the same folder: look now and
    // then, while no window of ours is editing.
    m_peerTimer.setInterval(3000);
    // No guarded wrapper here: PeerTimerTimer catches KvError itself and shows nothing.
    connect(&m_peerTimer, &QTimer::timeout, this, &TPaySelectForm::PeerTimerTimer);
    m_peerTimer.start();

    // Binds now if the data module already exists; DataBaseOpenTimerTimer binds later otherwise.
    if (DataBase1)
        bindData(*DataBase1);
}

TPaySelectForm::~TPaySelectForm()
{
    if (PaySelectForm == this)
        PaySelectForm = nullptr;
}

// Makes an action that runs slot through guarded. A helpTopic of 0 leaves the property unset.
QAction *TPaySelectForm::action(const char *name, const QString &text, void (TPaySelectForm::*slot)(), int helpTopic)
{
    auto *a = new QAction(text, this);
    a->setObjectName(QString::fromLatin1(name));
    if (helpTopic)
        a->setProperty("helpTopic", helpTopic);
    connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
    return a;
}

void TPaySelectForm::buildActions()
{
    AddNewMenu = action("AddNewMenu", QStringLiteral("Создать новое"), &TPaySelectForm::AddButtonClick, 1010);
    EditMenu1 = action("EditMenu1", QStringLiteral("Изменить выбранное"), &TPaySelectForm::ChButtonClick, 1020);
    CopyMenu = action("CopyMenu", QStringLiteral("Копировать выбранное"), &TPaySelectForm::AddCopyButtonClick, 1030);
    DelMenu1 = action("DelMenu1", QStringLiteral("Удалить"), &TPaySelectForm::DelButtonClick, 1040);
    ViewAll = action("ViewAll", QStringLiteral("Все поручения"), &TPaySelectForm::ViewAllClick);
    ViewYear = action("ViewYear", QStringLiteral("Последний год"), &TPaySelectForm::ViewYearClick);
    ViewMonth = action("ViewMonth", QStringLiteral("Последний месяц"), &TPaySelectForm::ViewMonthClick);
    for (QAction *a : {ViewAll, ViewYear, ViewMonth})
        a->setCheckable(true); // none is marked until the stored view is applied
    ReeRepMenu = action("ReeRepMenu", QStringLiteral("Реестр платежных поручений"), &TPaySelectForm::ReeRepMenuClick, 1050);
    ReeRepSMenu = action("ReeRepSMenu", QStringLiteral("Реестр платежных поручений сокр."), &TPaySelectForm::ReeRepSMenuClick);
    PreviewMenu = action("PreviewMenu", QStringLiteral("Педпросмотр платежного поручения"), &TPaySelectForm::PreviewButtonClick);
    PrintMenu1 = action("PrintMenu1", QStringLiteral("Печать платежного поручения"), &TPaySelectForm::PrintButtonClick, 1060);
    SettingMenu = action("SettingMenu", QStringLiteral("Настройки"), &TPaySelectForm::OptionsButtonClick);
    MenuOpenBC = action("MenuOpenBC", QStringLiteral("Открыть папку с резервными копиями"), &TPaySelectForm::MenuOpenBCClick);
    ReferenceBankMenu = action("ReferenceBankMenu", QStringLiteral("Справочник банков"), &TPaySelectForm::ReferenceBankMenuClick);
    ReferencePayGetterMenu = action("ReferencePayGetterMenu", QStringLiteral("Справочник плательщиков/получателей"),
                                    &TPaySelectForm::ReferencePayGetterMenuClick);
    MenuBankSprUpdate = action("MenuBankSprUpdate", QStringLiteral("Обновить справочник банков"), &TPaySelectForm::MenuBankSprUpdateClick);
    ExportBankMenu = action("ExportBankMenu", QStringLiteral("Выгрузить в банк..."), &TPaySelectForm::ExportBankMenuClick);
    ImportStatementMenu = action("ImportStatementMenu", QStringLiteral("Загрузить выписку из банка..."),
                                 &TPaySelectForm::ImportStatementMenuClick);
    ExportSelectedMenu = action("ExportSelectedMenu", QStringLiteral("Выгрузить в банк..."), &TPaySelectForm::ExportSelectedMenuClick);

    // The list's pop-up menu; its keys work while the list has the focus.
    AddMenu = action("AddMenu", QStringLiteral("Добавить"), &TPaySelectForm::AddButtonClick);
    // Insert and Delete are WidgetShortcut actions, so they work only while the widget holding
    // them has the focus; buildList adds them to the list.
    AddMenu->setShortcut(QKeySequence(Qt::Key_Insert));
    EditMenu = action("EditMenu", QStringLiteral("Изменить"), &TPaySelectForm::ChButtonClick);
    DelMenu = action("DelMenu", QStringLiteral("Удалить"), &TPaySelectForm::DelButtonClick);
    DelMenu->setShortcut(QKeySequence(Qt::Key_Delete));
    for (QAction *a : {AddMenu, EditMenu, DelMenu})
        a->setShortcutContext(Qt::WidgetShortcut);
}

void TPaySelectForm::buildMenus()
{
    QMenuBar *bar = menuBar();
    QMenu *orders = bar->addMenu(QStringLiteral("Платежное поручение"));
    orders->setObjectName(QStringLiteral("PayMenu"));
    orders->addActions({AddNewMenu, EditMenu1, CopyMenu, DelMenu1});
    // Inserted before EditMenu1, so the single tax payment item sits second, right after "Создать
    // новое".
    orders->insertAction(EditMenu1, action("EnpMenu", QStringLiteral("Создать ЕНП"), &TPaySelectForm::EnpMenuClick));
    QMenu *view = bar->addMenu(QStringLiteral("Вид"));
    view->setObjectName(QStringLiteral("ViewMenu"));
    view->addActions({ViewAll, ViewYear, ViewMonth});
    QMenu *references = bar->addMenu(QStringLiteral("Справочники"));
    references->setObjectName(QStringLiteral("ReferenceMenu"));
    references->addActions({ReferenceBankMenu, ReferencePayGetterMenu});
    QMenu *print = bar->addMenu(QStringLiteral("Печать"));
    print->setObjectName(QStringLiteral("PrintMenu"));
    print->addActions({ReeRepMenu, ReeRepSMenu, PreviewMenu, PrintMenu1});
    QMenu *service = bar->addMenu(QStringLiteral("Сервис"));
    service->setObjectName(QStringLiteral("ServiceMenu"));
    service->addAction(SettingMenu);
    QMenu *imports = service->addMenu(QStringLiteral("Импорт плательщиков/получателей"));
    imports->setObjectName(QStringLiteral("ImportMenu"));
    imports->addAction(action("ImportBisnes6Menu", QStringLiteral("Импорт из БИЗНЕС ПАК 6.00"), &TPaySelectForm::ImportBisnes6MenuClick));
    imports->addAction(action("pay184xlsInport", QStringLiteral("Импорт из pay184.xls"), &TPaySelectForm::pay184xlsInportClick));
    imports->addAction(action("OtherImportMenu", QStringLiteral("Прочий импорт"), &TPaySelectForm::OtherImportMenuClick));
    service->addAction(action("ErasePaysMenu", QStringLiteral("Очистка журнала поручений"), &TPaySelectForm::ErasePaysMenuClick));
    service->addAction(MenuBankSprUpdate);
    service->addSeparator();
    service->addActions({ExportBankMenu, ImportStatementMenu});
    service->addSeparator();
    service->addAction(action("CheckDetailsMenu", QStringLiteral("Проверить реквизиты"), &TPaySelectForm::CheckDetailsMenuClick));
    service->addSeparator();
    // Two spaces, as the item always read.
    PackDataBase = action("PackDataBase", QStringLiteral("Восстановить  БД из копии"), &TPaySelectForm::PackDataBaseClick);
    service->addActions({PackDataBase, MenuOpenBC});
    QMenu *help = bar->addMenu(QStringLiteral("&Помощь"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    // F1 itself opens the page of the focused control (Help::install), the
    // item the contents.
    QAction *contents = action("NHelpMenu", QStringLiteral("Помощь"), &TPaySelectForm::NHelpMenuClick);
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    help->addAction(contents);
    help->addAction(action("AboutMenu", QStringLiteral("О программе..."), &TPaySelectForm::AboutButtonClick));

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu"));
    PopupMenu->addActions({AddMenu, EditMenu, DelMenu});
    PopupMenu->addSeparator();
    PopupMenu->addAction(ExportSelectedMenu);
}

void TPaySelectForm::buildToolBar()
{
    ToolBar = addToolBar(QStringLiteral("Панель инструментов"));
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    // The tool bar cannot be moved, floated or hidden, and its toggle action is hidden from menus.
    ToolBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu); // no menu to hide the tool bar
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    // A row of the tool-bar table. An entry with a null name is a separator; its icon and command
    // are not used.
    struct Button {
        const char *name;
        const char *caption;
        const char *hint;
        JournalIcons::Kind icon;
        void (TPaySelectForm::*command)();
    };
    const Button buttons[] = {
        {"AddNewButton", "Создать", "Создать новое \r\nплатежное поручение", JournalIcons::NewOrder, &TPaySelectForm::AddButtonClick},
        {"EditButton", "Изменить", "Изменить выбранное \r\nплатежное поручение", JournalIcons::EditOrder, &TPaySelectForm::ChButtonClick},
        {"AddCopyButton", "Копировать", "Создать новое \r\nплатежное поручение,\r\nаналогичное выбранному", JournalIcons::CopyOrder,
         &TPaySelectForm::AddCopyButtonClick},
        {"DelButton", "Удалить", "Удалить выбранное \r\nплатежное поручение", JournalIcons::DeleteOrder, &TPaySelectForm::DelButtonClick},
        {nullptr, nullptr, nullptr, JournalIcons::NewOrder, nullptr},
        {"ReportButton", "Реестр", "Формировать реестр\r\nплатежных поручений", JournalIcons::Register,
         &TPaySelectForm::ReeRepMenuClick},
        {"PreviewButton", "Просмотр", "Предварительный промотр \r\nвыбранного платежного поручения", JournalIcons::Preview,
         &TPaySelectForm::PreviewButtonClick},
        {"PrintButton", "Печать", "Печать выбранного \r\nплатежного поручения", JournalIcons::Print, &TPaySelectForm::PrintButtonClick},
        {nullptr, nullptr, nullptr, JournalIcons::NewOrder, nullptr},
        {"OptionsButton", "Настройки", "Настройки программы ", JournalIcons::Settings, &TPaySelectForm::OptionsButtonClick},
        {"ExitButton", "Выход", "Завершить работу с программой", JournalIcons::Exit, &TPaySelectForm::ExitButtonClick},
    };
    // The captions must fit the 67-pixel buttons: a wide system font is made smaller.
    QFont captionFont = ToolBar->font();
    // One font serves every caption. It shrinks by 0.5 pt until each caption fits 59 px (the
    // 67-pixel button minus 8) or the size reaches 6 pt. A caption too wide at 9 pt is tried at
    // 8.5, then 8, and so on.
    for (const Button &b : buttons)
        while (b.name && captionFont.pointSizeF() > 6
               && QFontMetrics(captionFont).horizontalAdvance(QString::fromUtf8(b.caption)) > 67 - 8)
            captionFont.setPointSizeF(captionFont.pointSizeF() - 0.5);
    for (const Button &b : buttons) {
        if (!b.name) {
            ToolBar->addSeparator();
            continue;
        }
        auto *button = new QToolButton(ToolBar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setText(QString::fromUtf8(b.caption));
        // The tooltip shows the hint with its \r\n breaks turned into \n; the raw hint is kept in
        // the "hint" property.
        button->setToolTip(QString::fromUtf8(b.hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        button->setProperty("hint", QString::fromUtf8(b.hint));
        button->setIcon(JournalIcons::icon(b.icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(67, 36);
        // NoFocus keeps the focus on the list when a button is clicked, so the list's Insert and
        // Delete keys keep working.
        button->setFocusPolicy(Qt::NoFocus);
        button->setFont(captionFont);
        // The member pointer is copied out of the loop variable, so the lambda holds its own copy.
        const auto command = b.command;
        connect(button, &QToolButton::clicked, this, [this, command] { guarded([this, command] { (this->*command)(); }); });
        ToolBar->addWidget(button);
    }
}

void TPaySelectForm::buildList()
{
    m_stack = new QStackedWidget(this);
    LoadingLabel = new QLabel(QStringLiteral("Загрузка данных..."), m_stack);
    LoadingLabel->setObjectName(QStringLiteral("LoadingLabel"));
    LoadingLabel->setAlignment(Qt::AlignCenter);
    QFont big = LoadingLabel->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    LoadingLabel->setFont(big);
    PaySelectDBGrid1 = new DbListView(m_stack);
    PaySelectDBGrid1->setObjectName(QStringLiteral("PaySelectDBGrid1"));
    m_stack->addWidget(LoadingLabel);
    m_stack->addWidget(PaySelectDBGrid1);
    m_stack->setCurrentWidget(LoadingLabel); // the list is hidden until the database is open
    setCentralWidget(m_stack);

    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // Line breaks in the purpose text become spaces, so each row stays one line high.
    const auto oneLine = [](const QVariant &v) {
        QString s = v.toString();
        s.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return s;
    };
    // New, printed, or debited by the bank (a statement gave its date). Asked
    // for every painted row: the two fields are looked up once per table.
    const auto printedOrDebited = [table = static_cast<const DbTable *>(nullptr), spisDate = -1,
                                   print = -1](const DbListRow &row) mutable {
        DbTable *t = row.table();
        if (!t)
            return 0;
        // The cache is rebuilt when a row comes from another table. It is kept only when both
        // fields are found.
        if (t != table) {
            const DbField *s = t->findField(QStringLiteral("SpisDate")), *p = t->findField(QStringLiteral("Print"));
            table = s && p ? t : nullptr; // a closed table has no fields yet: ask again
            spisDate = s ? s->index() : -1;
            print = p ? p->index() : -1;
        }
        // A non-null SpisDate means debited, whatever Print says.
        if (spisDate >= 0 && !t->valueAt(row.recNo(), spisDate).isNull())
            return 2;
        // A missing Print field counts as not printed.
        return print >= 0 && t->valueAt(row.recNo(), print).toBool() ? 1 : 0;
    };
    // Numbers and dates are never cut: their columns hold the widest plausible value.
    auto widest = [](DbListColumn c, const char *text) {
        c.widest = QString::fromLatin1(text);
        return c;
    };
    PaySelectDBGrid1->setColumns({
        DbListColumn::pictures(QStringLiteral(" "), 22,
                               {JournalIcons::icon(JournalIcons::NewOrder), JournalIcons::icon(JournalIcons::Printed),
                                JournalIcons::icon(JournalIcons::Debited)},
                               {QStringLiteral("Новое ПП"), QStringLiteral("Распечатано"), QStringLiteral("Списано со счета")},
                               printedOrDebited),
        widest(DbListColumn::text(QStringLiteral("Num"), QStringLiteral("Номер"), 47, right), "999999"),
        widest(DbListColumn::text(QStringLiteral("Date"), QStringLiteral("Дата"), 83), "99.99.9999"),
        widest(DbListColumn::text(QStringLiteral("Sum"), QStringLiteral("Сумма"), 75, right), "99999999,99"),
        DbListColumn::text(QStringLiteral("Payer"), QStringLiteral("Плательщик"), 201),
        DbListColumn::text(QStringLiteral("Getter"), QStringLiteral("Получатель"), 231),
        DbListColumn::text(QStringLiteral("Dest"), QStringLiteral("Назначение платежа"), 80, Qt::AlignLeft | Qt::AlignVCenter, oneLine),
    });
    PaySelectDBGrid1->addActions({AddMenu, EditMenu, DelMenu});
    PaySelectDBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection); // Ctrl and Shift choose orders to export
    PaySelectDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PaySelectDBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu->popup(PaySelectDBGrid1->viewport()->mapToGlobal(at)); });
    connect(PaySelectDBGrid1, &DbListView::rowDoubleClicked, this, [this] { guarded([this] { PaySelectDBGrid1DblClick(); }); });
    connect(PaySelectDBGrid1, &DbListView::enterPressed, this,
            [this] { guarded([this] { PaySelectDBGrid1KeyDown(Qt::Key_Return); }); });
}

void TPaySelectForm::bindData(TDataBase1 &data)
{
    PaySelectDBGrid1->setDataSource(&data.PaysSource);
    // The data module's viewCommand switches the view through setView, which also updates the
    // checked menu items.
    data.viewCommand = [this](int mode) { setView(mode); };
}

void TPaySelectForm::setBankDirectory(int version, const QString &date)
{
    m_bankDirVersion = version;
    m_bankDirDate = date;
    // The main window's caption is what the task bar shows; it is not made
    // the application's display name, which Qt would append to every caption.
    setWindowTitle(captionFor(date));
}

// ---- Window -------------------------------------------------------------------

void TPaySelectForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Without a window manager the first showing may bring no activation.
    FormActivate();
}

void TPaySelectForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only the gain of activation counts, not its loss.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TPaySelectForm::FormActivate()
{
    // Closing a modal window activates the journal again: only the first
    // activation switches the start-up timer on.
    if (m_timerArmed)
        return;
    m_timerArmed = true;
    m_openTimer.start();
}

void TPaySelectForm::closeEvent(QCloseEvent *event)
{
    // The placement is saved before the base class handles the close.
    savePlacement();
    QMainWindow::closeEvent(event);
}

void TPaySelectForm::savePlacement()
{
    // The geometry is stored as Base64 text in a string setting; restorePlacement reverses this.
    guarded([this] { RegWriteString(placementSetting(), QString::fromLatin1(saveGeometry().toBase64())); });
}

void TPaySelectForm::restorePlacement()
{
    QString stored;
    try {
        // A KvError from the read leaves stored empty, which falls through to centring.
        stored = RegReadString(placementSetting(), QString());
    } catch (const KvError &) {
        // A placement stored as something else is ignored.
    }
    // restoreGeometry returns false on data it cannot use; the window is then centred.
    if (!stored.isEmpty() && restoreGeometry(QByteArray::fromBase64(stored.toLatin1())))
        return;
    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        // A rectangle of the window's size is centred on the screen's available area, and the
        // window moves to its top-left corner.
        QRect r(QPoint(0, 0), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void TPaySelectForm::focusList()
{
    // The second test lets the focus be set before the window is visible, once the list is the
    // stack's current page.
    if (PaySelectDBGrid1->isVisible() || m_stack->currentWidget() == PaySelectDBGrid1)
        PaySelectDBGrid1->setFocus(Qt::OtherFocusReason);
}

// ---- Start-up timer -----------------------------------------------------------

void TPaySelectForm::DataBaseOpenTimerTimer()
{
    // Stopped explicitly, although the timer is single-shot.
    m_openTimer.stop();
    if (!PayReportForm) {
        auto *report = new TPayReportForm(this);
        // The printed order follows the settings in effect, read at each run.
        report->settings = [] {
            PrintSettings s;
            if (SettingForm) {
                s.dateFormat = SettingForm->dateFormat();
                s.payDateFormat = SettingForm->payDateFormat();
                s.separatorStyle = SettingForm->sumRubAndKopFormat();
                s.wholeStyle = SettingForm->sumWithKopFormat();
                s.noRubleStyle = SettingForm->sumWithRubFormat();
                s.noSecondSignature = SettingForm->noSecondSignature();
                s.sealMark = SettingForm->checkBoxMP();
                s.smallFont = SettingForm->checkBoxLittleFont();
            }
            return s;
        };
    }
    // Each report window is created only while its global is still null.
    if (!ReeRepForm)
        new TReeRepForm(this);
    if (!ReeRepSForm)
        new TReeRepSForm(this);
    // The list replaces the loading label before the tables open.
    m_stack->setCurrentWidget(PaySelectDBGrid1);
    if (DataBase1) {
        // Rebinds if the constructor ran before the data module existed, or the list shows another
        // source.
        if (PaySelectDBGrid1->tableModel()->dataSource() != &DataBase1->PaysSource)
            bindData(*DataBase1);
        DataBase1->CreateDataBaseAndOpenAllTable();
    }
    focusList();
    // With KV_REPORT_READY set, reportReady runs after control returns to the event loop, then
    // prints and closes the window.
    if (qEnvironmentVariableIsSet("KV_REPORT_READY"))
        QTimer::singleShot(0, this, &TPaySelectForm::reportReady);
}

void TPaySelectForm::reportReady()
{
    // Painted, with the last order current: what the user sees.
    PaySelectDBGrid1->viewport()->repaint();
    DbTable *t = pays();
    const int rows = t && t->active() ? t->recordCount() : 0;
    // The current row is printed 1-based, and 0 when there is none.
    const int current = PaySelectDBGrid1->currentIndex().isValid() ? PaySelectDBGrid1->currentIndex().row() + 1 : 0;
    // For example "ready 812.4 ms rows 120 current 120". Milliseconds are nanoseconds divided by
    // 1e6.
    std::printf("ready %.1f ms rows %d current %d\n", processClock().isValid() ? processClock().nsecsElapsed() / 1e6 : -1.0,
                rows, current);
    std::fflush(stdout);
    close();
}

// ---- Commands -----------------------------------------------------------------

int TPaySelectForm::GetNewPayNumber()
{
    // Thrown to the guarded wrapper of the command, before any row is appended.
    if (!SettingForm)
        throw KvError(QStringLiteral("Окно настроек не создано"));
    // Takes the next order number from the settings window.
    return SettingForm->takeNewPayNumber();
}

bool TPaySelectForm::showEditor()
{
    // Without an editor the result counts as a cancel.
    if (!PayEditForm)
        return false;
    return PayEditForm->ShowModal() == QDialog::Accepted;
}

void TPaySelectForm::PeerTimerTimer()
{
    // Skipped before the database opens and while any modal window is open, so a row is not
    // refreshed under an open editor.
    if (!DataBase1 || !DataBase1->PaysTable.active() || QApplication::activeModalWidget())
        return;
    // In the background: a busy table skips the round, and nothing is shown;
    // the user's next command meets any lasting failure itself.
    try {
        DataBase1->PaysTable.refreshIfChanged();
    } catch (const KvError &) {
    }
}

bool TPaySelectForm::confirmNumber(DbTable &t)
{
    if (!DataBase1)
        return true;
    const double number = t.fieldByName(QStringLiteral("Num"))->asFloat();
    const QString payer = t.fieldByName(QStringLiteral("Payer"))->asString();
    // In edit state the order's own id is passed so it is not found as its own duplicate; a new
    // order passes 0.
    const QDate other = DataBase1->sameNumberOrder(number, payer, t.fieldByName(QStringLiteral("Date"))->asDate(),
                                                   t.state() == DbTable::Edit ? t.currentId() : 0);
    // An invalid date means no other order has this number for this payer.
    if (!other.isValid())
        return true;
    return Prompt::messageBox(windowTitle(),
                              QStringLiteral("У плательщика «%1» уже есть платежное поручение №\u00A0%2 от %3. Сохранить это поручение с тем же номером?")
                                  .arg(payer, DbField::formatFloat(number), other.toString(QStringLiteral("dd.MM.yyyy"))),
                              Prompt::Yes | Prompt::No, Prompt::Warning)
           == Prompt::Yes;
}

// Returns false when there is no editor or it was cancelled. On true, *error is empty after a
// successful post, or holds the failure text.
bool TPaySelectForm::editAndPost(DbTable &t, bool clearPrinted, QString *error)
{
    error->clear();
    if (!PayEditForm)
        return false;
    // A reference into the caller's string, written by the hook.
    QString &failure = *error;
    // Captures t, clearPrinted, failure and this by reference. They live only while editAndPost
    // runs, so okHook is reset before every return and before rethrowing.
    PayEditForm->okHook = [&] {
        // Returning true with no post accepts a view-only showing, since the row is in neither
        // insert nor edit state.
        if (t.state() != DbTable::Insert && t.state() != DbTable::Edit)
            return true;
        // A No answer keeps the editor open with the typed data.
        if (!confirmNumber(t))
            return false;
        if (clearPrinted)
            t.fieldByName(QStringLiteral("Print"))->setAsBoolean(false); // a changed order counts as not printed
        try {
            t.post();
        } catch (const DbError &e) {
            // Busy, full disk, a network hiccup: what the user typed stays
            // in the editor, and OK tries again.
            if (e.passing()) {
                Prompt::messageBox(windowTitle(), e.message() + QStringLiteral("\n\nПлатежное поручение не сохранено, введённые данные остались в окне. "
                                                                               "Нажмите OK, чтобы сохранить его ещё раз, или «Отмена»."),
                                   Prompt::Ok, Prompt::Warning);
                return false;
            }
            // Any other DbError is recorded, and the editor closes. The caller shows the message
            // and cancels the row.
            failure = e.message().isEmpty() ? QStringLiteral(" ") : e.message();
        } catch (const KvError &e) {
            failure = e.message().isEmpty() ? QStringLiteral(" ") : e.message();
        }
        // true lets the editor accept and close.
        return true;
    };
    bool ok = false;
    try {
        ok = showEditor();
    } catch (...) {
        PayEditForm->okHook = nullptr;
        throw;
    }
    PayEditForm->okHook = nullptr;
    if (!ok)
        return false;
    // Closed with OK some other way than the button: the post is still due.
    if (failure.isEmpty() && t.editing()) {
        if (clearPrinted)
            t.fieldByName(QStringLiteral("Print"))->setAsBoolean(false);
        failure = postError(t);
    }
    return true;
}

void TPaySelectForm::AddButtonClick()
{
    DbTable *t = pays();
    if (!t || !t->active()) // nothing to add to before the database is open
        return;
    // The number is taken before append, so a failed fill still uses it up.
    const int number = GetNewPayNumber();
    t->append();
    try {
        t->fieldByName(QStringLiteral("Num"))->setAsFloat(number);
        t->fieldByName(QStringLiteral("Print"))->setAsBoolean(false);
        t->fieldByName(QStringLiteral("Date"))->setAsDate(Clock::today());
        // Each new order gets its own GridKey.
        t->fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        t->fieldByName(QStringLiteral("PayType"))->setAsString(QString());
        t->fieldByName(QStringLiteral("OpType"))->setAsString(QStringLiteral("01"));
        // m_fillNewOrder is set only by EnpMenuClick for the length of its call.
        if (m_fillNewOrder)
            m_fillNewOrder(*t);
    } catch (...) {
        // Cancelled before rethrowing, so no half-filled row stays in insert state.
        t->cancel();
        throw;
    }
    QString error;
    if (!editAndPost(*t, false, &error)) {
        // Cancel in the editor, or no editor at all: the new row is dropped.
        t->cancel();
    } else if (!error.isEmpty()) {
        // A key violation is matched by the exact text DbError gives for it.
        if (error == DbError::keyViolationText())
            Prompt::messageBox(windowTitle(), QStringLiteral("Точно такая же платежка уже есть в списке. Копия - удалена... ") + error);
        else
            Prompt::messageBox(windowTitle(), error);
        t->cancel();
    }
    focusList();
}

void TPaySelectForm::ChButtonClick()
{
    DbTable *t = pays();
    // Editing an empty journal would add a blank order without a number.
    if (!hasRows(t)) {
        focusList();
        return;
    }
    // The row enters edit state before the editor shows, so FormActivate opens it for editing
    // rather than as a view.
    t->edit();
    // The stored zero date is shown as its "0" text in the document-date box.
    if (PayEditForm && t->fieldByName(QStringLiteral("PDate"))->asDate() == TPayEditForm::zeroDocDate())
        PayEditForm->PDateEdit->setText(TPayEditForm::zeroDocDateText());
    QString error;
    // clearPrinted is true: a changed order is saved as not printed.
    if (!editAndPost(*t, true, &error)) {
        t->cancel();
    } else if (!error.isEmpty()) {
        if (error == DbError::keyViolationText())
            Prompt::messageBox(windowTitle(), QStringLiteral("Выбранная организация уже добавлена. DOrgFormSelect:") + error);
        else
            Prompt::messageBox(windowTitle(), QStringLiteral("Обратитесь к разработчику. DOrgFormSelect:") + error);
        t->cancel();
    }
    focusList();
}

void TPaySelectForm::AddCopyButtonClick()
{
    DbTable *t = pays();
    // Nothing to copy: no number is used up and no empty order is made.
    if (!hasRows(t)) {
        focusList();
        return;
    }
    const int number = GetNewPayNumber();
    QVector<QVariant> values;
    // The values are read before append, because append moves the table to the new row.
    for (const QString &f : copiedFields())
        values << t->fieldByName(f)->value();
    t->append();
    try {
        t->fieldByName(QStringLiteral("Num"))->setAsFloat(number);
        t->fieldByName(QStringLiteral("Date"))->setAsDate(Clock::today());
        for (int i = 0; i < copiedFields().size(); ++i) {
            QVariant v = values[i];
            if (copiedFields()[i] == QLatin1String("PrintCount") && v.isValid() && !v.isNull())
                v = std::nearbyint(v.toDouble()); // a half goes to the even neighbour
            t->fieldByName(copiedFields()[i])->setValue(v);
        }
        t->fieldByName(QStringLiteral("Print"))->setAsBoolean(false);
        t->fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
    } catch (...) {
        t->cancel();
        throw;
    }
    if (PayEditForm && t->fieldByName(QStringLiteral("PDate"))->asDate() == TPayEditForm::zeroDocDate())
        PayEditForm->PDateEdit->setText(TPayEditForm::zeroDocDateText());
    QString error;
    if (!editAndPost(*t, false, &error)) {
        t->cancel();
    } else if (!error.isEmpty()) {
        Prompt::messageBox(windowTitle(), error);
        t->cancel();
    }
    focusList();
}

void TPaySelectForm::DelButtonClick()
{
    DbTable *t = pays();
    // The question is asked only when there is an order to delete.
    if (hasRows(t)
        && Prompt::messageBox(QStringLiteral("Удаление"), QStringLiteral("Вы действительно хотите удалить выбранное платежное поручение? "),
                              Prompt::Yes | Prompt::No, Prompt::Warning)
               == Prompt::Yes)
        t->deleteRecord();
    focusList();
}

void TPaySelectForm::PaySelectDBGrid1DblClick() { ChButtonClick(); }

void TPaySelectForm::PaySelectDBGrid1KeyDown(int key)
{
    // Both the main Return key and the keypad Enter open the order.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        OpenButtonClick();
}

void TPaySelectForm::OpenButtonClick()
{
    if (hasRows(pays()))
        showEditor(); // the row is shown, not edited: nothing to post or cancel
    focusList();
}

void TPaySelectForm::setView(int mode)
{
    // Exactly one item is checked for modes 0, 1 and 2; any other mode leaves all three unchecked.
    ViewAll->setChecked(mode == 0);
    ViewYear->setChecked(mode == 1);
    ViewMonth->setChecked(mode == 2);
    if (DataBase1) {
        DataBase1->setViewMode(mode);
        // The list and the editor follow once, when the new view is in place.
        DbDataSource &source = DataBase1->PaysSource;
        // The source is disabled during the refilter so the list and editor update once. Its
        // previous state is restored, also when the refilter throws.
        const bool follow = source.enabled();
        source.setEnabled(false);
        try {
            // Switching the filter off and on again re-runs it under the mode just set.
            DataBase1->PaysTable.setFiltered(false);
            DataBase1->PaysTable.setFiltered(true);
        } catch (...) {
            source.setEnabled(follow);
            throw;
        }
        source.setEnabled(follow);
    }
    focusList();
}

void TPaySelectForm::ReeRepMenuClick()
{
    if (ReeRepForm)
        ReeRepForm->ShowModal();
    focusList();
}

void TPaySelectForm::ReeRepSMenuClick()
{
    if (ReeRepSForm)
        ReeRepSForm->ShowModal();
    focusList();
}

void TPaySelectForm::PreviewButtonClick()
{
    DbTable *t = pays();
    if (!PayReportForm || !t || !t->active())
        return;
    // PrintRecNo tells the report which row to preview.
    PrintRecNo = t->recNo();
    PayReportForm->Preview();
    focusList();
}

void TPaySelectForm::PrintButtonClick()
{
    if (PrintForm)
        PrintForm->ShowModal();
    focusList();
}

void TPaySelectForm::OptionsButtonClick()
{
    if (SettingForm)
        Modal::exec(SettingForm);
    focusList();
}

void TPaySelectForm::ExitButtonClick() { close(); }

void TPaySelectForm::MenuBankSprUpdateClick()
{
    ShowBankSprUpdate(this);
    focusList();
}

void TPaySelectForm::MenuOpenBCClick()
{
    // The stored database path is resolved to a folder before it becomes a file URL.
    const QString folder = AppPaths::resolveFolder(
        Settings::readString(Settings::DataBasePath));
    openFolderHook(QUrl::fromLocalFile(folder));
    focusList();
}

void TPaySelectForm::PackDataBaseClick()
{
    if (!DataBase1 || !DBSearthForm)
        return;
    // The tables are closed before the restore dialog and again after it, so OpenAllTable always
    // starts from closed tables whatever the dialog left open.
    DataBase1->CloseAllTable();
    if (DBSearthForm->ShowModal() != QDialog::Accepted)
        Prompt::messageBox(QString(), QStringLiteral("Восстановление отменено..."), Prompt::Ok);
    DataBase1->CloseAllTable();
    DataBase1->OpenAllTable();
    // The last row becomes current, so the newest order is selected.
    if (DataBase1->PaysTable.active())
        DataBase1->PaysTable.last(); // as after opening the database
    focusList();
}

// ---- Imports of payers and recipients -----------------------------------------

void TPaySelectForm::ImportBisnes6MenuClick()
{
    if (ImportBisnesForm)
        ImportBisnesForm->ShowModal();
    focusList();
}

void TPaySelectForm::pay184xlsInportClick()
{
    if (ImportPayExcelForm)
        ImportPayExcelForm->ShowModal();
    focusList();
}

void TPaySelectForm::OtherImportMenuClick()
{
    if (ImportExcelForm)
        ImportExcelForm->ShowModal();
    focusList();
}

void TPaySelectForm::ReferenceBankMenuClick()
{
    if (BankSprForm)
        Modal::exec(BankSprForm);
    focusList();
}

void TPaySelectForm::ReferencePayGetterMenuClick()
{
    if (PayerSprForm)
        Modal::exec(PayerSprForm); // to browse and keep: the choice is not used
    focusList();
}

// ---- Purge, help, About -------------------------------------------------------

void TPaySelectForm::ErasePaysMenuClick()
{
    if (ErasePayForm)
        ErasePayForm->ShowModal();
    focusList();
}

void TPaySelectForm::NHelpMenuClick() { Help::showContents(); }

void TPaySelectForm::AboutButtonClick()
{
    if (AboutForm)
        AboutForm->ShowModal();
    focusList();
}

// ---- Exchange with the internet bank ------------------------------------------

QVector<qint64> TPaySelectForm::selectedOrderIds() const
{
    QVector<qint64> ids;
    DbTable *t = pays();
    // Without an open table or an Id field the result is empty.
    const DbField *id = t && t->active() ? t->findField(QStringLiteral("Id")) : nullptr;
    if (!id)
        return ids;
    QList<int> rows = PaySelectDBGrid1->selectedRecNos();
    // With nothing selected the current row is used, except a row being inserted, which has no
    // stored id.
    if (rows.isEmpty() && t->recordCount() > 0 && t->state() != DbTable::Insert)
        rows << t->recNo();
    for (const int recNo : std::as_const(rows)) {
        const QVariant v = t->valueAt(recNo, id->index());
        // Rows whose Id is null are skipped.
        if (!v.isNull())
            ids << v.toLongLong();
    }
    return ids;
}

void TPaySelectForm::ExportBankMenuClick()
{
    if (BankExportForm)
        BankExportForm->ExportPeriod();
    focusList();
}

void TPaySelectForm::ExportSelectedMenuClick()
{
    // Exports the orders chosen with Ctrl or Shift, or the current order when none is chosen.
    if (BankExportForm)
        BankExportForm->ExportOrders(selectedOrderIds());
    focusList();
}

void TPaySelectForm::ImportStatementMenuClick()
{
    if (BankStatementForm)
        BankStatementForm->ImportStatement();
    focusList();
}

// ---- Checks of the details, the single tax payment -------------------------------

void TPaySelectForm::EnpMenuClick()
{
    DbTable *t = pays();
    if (!t || !t->active() || !DataBase1)
        return;
    // The payer of the order at hand: as a rule, the organisation's own.
    const QString payer = hasRows(t) && t->state() != DbTable::Insert ? t->fieldByName(QStringLiteral("Payer"))->asString() : QString();
    // Makes sure the recipient entry, and the bank entry when the bank table is open, exist before
    // the new order refers to them.
    EnpTemplate::ensureRecipient(DataBase1->PayerTable);
    if (DataBase1->BankTable.active())
        EnpTemplate::ensureBank(DataBase1->BankTable);
    // The payer is captured by value and written first, then EnpTemplate fills the rest; the zero
    // document date is shown as its "0" text.
    m_fillNewOrder = [payer](DbTable &order) {
        order.fieldByName(QStringLiteral("Payer"))->setAsString(payer);
        EnpTemplate::fillOrder(order);
        if (PayEditForm && order.fieldByName(QStringLiteral("PDate"))->asDate() == TPayEditForm::zeroDocDate())
            PayEditForm->PDateEdit->setText(TPayEditForm::zeroDocDateText());
    };
    // The guard clears m_fillNewOrder even if AddButtonClick throws, so a later plain add is not
    // filled as a single tax payment.
    const auto done = qScopeGuard([this] { m_fillNewOrder = nullptr; });
    // AddButtonClick appends the row, calls the fill hook, then opens the editor as for any new
    // order.
    AddButtonClick();
}

void TPaySelectForm::CheckDetailsMenuClick()
{
    if (DetailCheckForm)
        DetailCheckForm->ShowModal();
    focusList();
}
