/*
 * Shows the help book's HTML pages in a window and sends F1 to the right page. Browsing uses a
 * text browser, a contents tree built from the contents page and a word search over every page.
 * One shared form is kept in g_form: the first one constructed, or the one Help::form creates and
 * deletes when the application quits. F1Filter catches F1 for the whole application.
 * Help::targetFor climbs from the focused widget, collecting helpTopic properties, until it
 * reaches a window that HelpBook knows. present then reparents the form beside the running modal
 * window and calls showTarget. showTarget fills the tree on first use and sets the browser's
 * source. sourceChanged then updates the title, the bottom margin, the anchor scroll and the
 * tree's selection.
 */
#include "HelpForm.h"

#include "HelpBook.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextFrame>
#include <QTextDocument>
#include <QTextList>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// A QPointer goes null when the form is deleted, so Help::form() then builds a new one.
QPointer<THelpForm> g_form;

// "a.html#b" becomes a file URL for <help folder>/a.html with fragment b. A target without '#'
// gets no fragment.
QUrl pageUrl(const QString &target)
{
    QUrl url = QUrl::fromLocalFile(HelpBook::folder() + QLatin1Char('/') + HelpBook::pageOf(target));
    const QString anchor = HelpBook::anchorOf(target);
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

// The folder path is HTML-escaped because it is put into markup, and a '<' or '&' in it would
// otherwise break the page.
QString missingBook()
{
    return QStringLiteral("<h1>Справка не найдена</h1><p>В папке <b>%1</b> нет файлов справки. "
                          "Переустановите программу: справка ставится вместе с ней в папку <b>help</b> рядом с программой.</p>")
        .arg(QDir::toNativeSeparators(HelpBook::folder()).toHtmlEscaped());
}
}

THelpForm::THelpForm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Помощь"));
    // The journal's closing ends the program even while the help is open.
    setAttribute(Qt::WA_QuitOnClose, false);

    auto *bar = new QHBoxLayout;
    const auto tool = [this, bar](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    BackButton = tool("BackButton", QStringLiteral("Назад"), QStyle::SP_ArrowBack);
    ForwardButton = tool("ForwardButton", QStringLiteral("Вперёд"), QStyle::SP_ArrowForward);
    ContentsButton = tool("ContentsButton", QStringLiteral("Содержание"), QStyle::SP_DirHomeIcon);
    bar->addStretch(1);

    Tabs = new QTabWidget(this);
    Tabs->setObjectName(QStringLiteral("Tabs"));
    ContentsTree = new QTreeWidget(Tabs);
    ContentsTree->setObjectName(QStringLiteral("ContentsTree"));
    ContentsTree->setHeaderHidden(true);
    Tabs->addTab(ContentsTree, QStringLiteral("Содержание"));
    auto *searchPage = new QWidget(Tabs);
    auto *searchRow = new QHBoxLayout;
    SearchEdit = new QLineEdit(searchPage);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(QStringLiteral("Слова для поиска"));
    SearchEdit->setClearButtonEnabled(true);
    SearchButton = new QPushButton(QStringLiteral("Найти"), searchPage);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    searchRow->addWidget(SearchEdit, 1);
    searchRow->addWidget(SearchButton);
    SearchResults = new QListWidget(searchPage);
    SearchResults->setObjectName(QStringLiteral("SearchResults"));
    auto *searchBox = new QVBoxLayout(searchPage);
    searchBox->setContentsMargins(4, 4, 4, 4);
    searchBox->addLayout(searchRow);
    searchBox->addWidget(SearchResults, 1);
    Tabs->addTab(searchPage, QStringLiteral("Поиск"));

    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // With link opening off, every clicked link arrives at followLink, which decides what to load.
    Browser->setOpenLinks(false); // the book's own pages only: no browser, no network
    Browser->setSearchPaths({HelpBook::folder()});

    auto *split = new QSplitter(this);
    split->addWidget(Tabs);
    split->addWidget(Browser);
    split->setStretchFactor(1, 1);
    split->setSizes({300, 620});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    page->addLayout(bar);
    page->addWidget(split, 1);
    resize(920, 640);

    BackButton->setEnabled(false);
    ForwardButton->setEnabled(false);
    connect(BackButton, &QToolButton::clicked, Browser, &QTextBrowser::backward);
    connect(ForwardButton, &QToolButton::clicked, Browser, &QTextBrowser::forward);
    connect(ContentsButton, &QToolButton::clicked, this, &THelpForm::showContents);
    connect(Browser, &QTextBrowser::backwardAvailable, BackButton, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::forwardAvailable, ForwardButton, &QToolButton::setEnabled);
    connect(Browser, &QTextBrowser::sourceChanged, this, &THelpForm::sourceChanged);
    connect(Browser, &QTextBrowser::anchorClicked, this, &THelpForm::followLink);
    // A single click and keyboard activation both open the item's target, which is stored under
    // Qt::UserRole.
    connect(ContentsTree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        showTarget(item->data(0, Qt::UserRole).toString());
    });
    connect(ContentsTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        showTarget(item->data(0, Qt::UserRole).toString());
    });
    connect(SearchButton, &QPushButton::clicked, this, &THelpForm::SearchButtonClick);
    connect(SearchEdit, &QLineEdit::returnPressed, this, &THelpForm::SearchButtonClick);
    // After the page opens, the browser jumps to the first occurrence of the first search word,
    // searching from the top.
    connect(SearchResults, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
        showTarget(item->data(Qt::UserRole).toString());
        if (!m_searchWord.isEmpty()) {
            Browser->moveCursor(QTextCursor::Start);
            Browser->find(m_searchWord);
        }
    });

    // A form built directly becomes the shared one only if none exists yet.
    if (!g_form)
        g_form = this;
}

THelpForm::~THelpForm() = default;

// Runs once per form. The flag is set before the file is opened, so a missing contents page leaves
// the tree empty and is not tried again.
void THelpForm::loadContents()
{
    if (m_contentsLoaded)
        return;
    m_contentsLoaded = true;
    ContentsTree->clear();
    m_items.clear();
    // The contents page is the one list of the book: its links, nested as
    // its lists are, make the tree.
    QFile f(HelpBook::folder() + QLatin1Char('/') + HelpBook::contentsPage());
    if (!f.open(QIODevice::ReadOnly))
        return;
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    QList<QTreeWidgetItem *> parents;
    // Each list block that holds a link becomes one item. Its text joins the fragments that carry
    // the same href as the block's first link.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString href, text;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat cf = it.fragment().charFormat();
            if (cf.isAnchor() && !cf.anchorHref().isEmpty()) {
                if (href.isEmpty())
                    href = cf.anchorHref();
                if (cf.anchorHref() == href)
                    text += it.fragment().text();
            }
        }
        if (href.isEmpty() || !b.textList())
            continue;
        // A list's indent gives the item's depth, and indent 0 counts as the top. For example, a
        // link at indent 2 trims the stack to one parent and hangs under the last indent-1 item.
        const int level = qMax(1, b.textList()->format().indent());
        while (parents.size() >= level)
            parents.removeLast();
        auto *item = parents.isEmpty() ? new QTreeWidgetItem(ContentsTree) : new QTreeWidgetItem(parents.constLast());
        item->setText(0, text.trimmed());
        item->setToolTip(0, text.trimmed()); // the pane may be too narrow for it
        item->setData(0, Qt::UserRole, href);
        // The first item naming a page is the one the tree selects when that page is shown.
        if (!m_items.contains(HelpBook::pageOf(href)))
            m_items.insert(HelpBook::pageOf(href), item);
        parents.append(item);
    }
    ContentsTree->expandAll();
}

void THelpForm::showTarget(const QString &target)
{
    // The tree is needed before the first sourceChanged, because sourceChanged selects items from
    // m_items.
    loadContents();
    const QString page = HelpBook::pageOf(target);
    // A page missing from the folder shows the explanation of the missing book instead.
    if (!QFileInfo::exists(HelpBook::folder() + QLatin1Char('/') + page)) {
        Browser->setHtml(missingBook());
        return;
    }
    const QUrl url = pageUrl(target);
    if (Browser->source().adjusted(QUrl::RemoveFragment) == url.adjusted(QUrl::RemoveFragment) && !url.fragment().isEmpty()) {
        // The same page: setSource would keep the place on it.
        Browser->setSource(url);
        Browser->scrollToAnchor(url.fragment());
    } else {
        Browser->setSource(url);
    }
}

void THelpForm::showContents() { showTarget(HelpBook::contentsPage()); }

// Only the file name, for example "a.html", without the folder.
QString THelpForm::currentPage() const { return QFileInfo(Browser->source().toLocalFile()).fileName(); }

QString THelpForm::currentAnchor() const { return Browser->source().fragment(); }

// Every anchor name in the shown document, in document order.
QStringList THelpForm::anchors() const
{
    QStringList names;
    for (QTextBlock b = Browser->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            names << it.fragment().charFormat().anchorNames();
    return names;
}

void THelpForm::sourceChanged(const QUrl &url)
{
    // The browser tells before its source() is the new one: the URL given counts.
    const QString title = Browser->documentTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Помощь") : QStringLiteral("Помощь — ") + title);
    // Room below the last line, so that a section near the end of a page
    // still comes to the top when F1 opens the page there.
    QTextFrame *root = Browser->document()->rootFrame();
    QTextFrameFormat frame = root->frameFormat();
    // The margin is the larger of the viewport's height and the form's height minus 80. With a 500
    // px viewport in a 640 px form, that is max(500, 560) = 560.
    frame.setBottomMargin(qMax(Browser->viewport()->height(), height() - 80));
    root->setFrameFormat(frame);
    if (url.hasFragment())
        Browser->scrollToAnchor(url.fragment());
    // The tree's signals stay blocked while its selection follows the page, so the tree emits
    // nothing during this update.
    const QSignalBlocker quiet(ContentsTree);
    QTreeWidgetItem *item = m_items.value(QFileInfo(url.toLocalFile()).fileName());
    ContentsTree->setCurrentItem(item);
    if (!item) {
        ContentsTree->clearSelection();
        ContentsTree->scrollToTop(); // the contents page itself: the tree from its start
    }
}

void THelpForm::followLink(const QUrl &url)
{
    // Pages of the book are opened here; nothing goes out to a browser.
    if (url.scheme().isEmpty() || url.isLocalFile()) {
        // Relative links are resolved against the current page, so a link "b.html#c" from any page
        // becomes the target "b.html#c".
        const QUrl resolved = Browser->source().resolved(url);
        QString target = QFileInfo(resolved.toLocalFile()).fileName();
        if (resolved.hasFragment())
            target += QLatin1Char('#') + resolved.fragment();
        // A link that is only "#anchor" scrolls within the current page without reloading it.
        // Links with another scheme, such as http, are ignored.
        if (url.path().isEmpty() && url.hasFragment())
            Browser->scrollToAnchor(url.fragment());
        else
            showTarget(target);
    }
}

// Without the contents file, only the folder's .html files sorted by name are listed.
QStringList THelpForm::bookPages()
{
    loadContents();
    QStringList pages;
    // The order of the contents first, then any page it does not list.
    for (QTreeWidgetItemIterator it(ContentsTree); *it; ++it) {
        const QString page = HelpBook::pageOf((*it)->data(0, Qt::UserRole).toString());
        if (!pages.contains(page))
            pages << page;
    }
    for (const QString &page : QDir(HelpBook::folder()).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name))
        if (!pages.contains(page))
            pages << page;
    return pages;
}

QString THelpForm::pageText(const QString &page)
{
    // Texts are cached per page for the form's lifetime. A page that could not be read is cached
    // as an empty text.
    auto it = m_texts.constFind(page);
    if (it != m_texts.constEnd())
        return it.value();
    QFile f(HelpBook::folder() + QLatin1Char('/') + page);
    QString text;
    if (f.open(QIODevice::ReadOnly)) {
        QTextDocument doc;
        doc.setHtml(QString::fromUtf8(f.readAll()));
        // The title is put on the first line, so search can take it back as the hit's title.
        text = doc.metaInformation(QTextDocument::DocumentTitle) + QLatin1Char('\n') + doc.toPlainText();
    }
    m_texts.insert(page, text);
    return text;
}

QList<THelpForm::Hit> THelpForm::search(const QString &query)
{
    // Every word must appear somewhere in the page, in any case. A query of spaces only yields no
    // hits.
    const QStringList words = query.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Hit> hits;
    if (words.isEmpty())
        return hits;
    for (const QString &page : bookPages()) {
        const QString text = pageText(page);
        bool all = true;
        for (const QString &w : words)
            all = all && text.contains(w, Qt::CaseInsensitive);
        if (all)
            hits.append({text.section(QLatin1Char('\n'), 0, 0), page});
    }
    return hits;
}

void THelpForm::SearchButtonClick()
{
    SearchResults->clear();
    const QList<Hit> hits = search(SearchEdit->text());
    // Only the first word is kept for the jump made when a result is opened.
    m_searchWord = SearchEdit->text().simplified().section(QLatin1Char(' '), 0, 0);
    for (const Hit &h : hits) {
        // A page without a title is listed by its file name.
        auto *item = new QListWidgetItem(h.title.isEmpty() ? h.page : h.title, SearchResults);
        item->setData(Qt::UserRole, h.page);
    }
    if (hits.isEmpty() && !SearchEdit->text().trimmed().isEmpty())
        new QListWidgetItem(QStringLiteral("Ничего не найдено"), SearchResults);
}

// ---- F1 -------------------------------------------------------------------------

namespace {

// The window a widget belongs to for help: the nearest window up the
// parents that has a page of its own (a message box or a drop-down calendar
// has none and answers for the window it was opened from).
QString helpName(const QWidget *window)
{
    // A window can name, in its "helpWindow" property, the help window it answers for. Otherwise
    // its class name is used.
    const QString named = window->property("helpWindow").toString();
    return named.isEmpty() ? QString::fromLatin1(window->metaObject()->className()) : named;
}

// F1 pressed anywhere reaches this first.
class F1Filter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // F1 arrives twice: first as ShortcutOverride, then as KeyPress. Both must be taken.
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain F1 counts. The keypad modifier is allowed, and any other modifier lets the
        // key through.
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        if (!watched->isWidgetType())
            return false; // the window's copy: the widget's comes next
        // Accepting the override makes Qt deliver F1 as a key press instead of triggering a
        // shortcut. Returning true on the press keeps the widget from seeing F1.
        if (event->type() == QEvent::ShortcutOverride) {
            // F1 is ours: no shortcut of a menu item takes it.
            event->accept();
            return true;
        }
        Help::showFor(static_cast<QWidget *>(watched));
        return true;
    }
};

// Shows the help window where it can be used: beside the modal window now
// running (as a window of its own that the modal one does not block).
void present(const QString &target)
{
    THelpForm *f = Help::form();
    // The help form is owned by the running modal window. With no modal window running, it becomes
    // a window of its own without a parent.
    QWidget *owner = QApplication::activeModalWidget();
    // When the help form itself is the active modal widget, it keeps its current parent.
    if (owner == f)
        owner = f->parentWidget();
    // setParent moves the widget into a new window, so its geometry is saved first. The geometry
    // is put back only if the form was already on screen or had been moved.
    if (f->parentWidget() != owner) {
        const QRect was = f->geometry();
        const bool placed = f->isVisible() || f->testAttribute(Qt::WA_Moved);
        f->setParent(owner, Qt::Window);
        if (placed)
            f->setGeometry(was);
    }
    f->showTarget(target);
    f->show();
    f->raise();
    f->activateWindow();
}
}

namespace Help {

// Installs the filter once per application. It does nothing before a QApplication exists, and it
// installs again if the filter was deleted.
void install()
{
    static QPointer<F1Filter> filter;
    if (!filter && qApp) {
        filter = new F1Filter(qApp);
        qApp->installEventFilter(filter);
    }
}

THelpForm *existingForm() { return g_form; }

THelpForm *form()
{
    if (!g_form) {
        auto *f = new THelpForm;
        // The form has no parent, so it is deleted when the application is about to quit.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, f, &QObject::deleteLater);
        g_form = f;
    }
    return g_form;
}

void showContents() { present(HelpBook::contentsPage()); }

QString targetFor(QWidget *focus)
{
    QWidget *w = focus;
    int controlTopic = 0;
    // An open menu: its highlighted item, on the window the menu belongs to.
    while (w && (qobject_cast<QMenu *>(w) || qobject_cast<QMenuBar *>(w))) {
        QAction *a = nullptr;
        if (auto *m = qobject_cast<QMenu *>(w))
            a = m->activeAction();
        else
            a = static_cast<QMenuBar *>(w)->activeAction();
        if (!controlTopic && a)
            controlTopic = a->property("helpTopic").toInt();
        w = w->parentWidget();
    }
    // Among plain widgets, the nearest nonzero helpTopic wins. A window without a page hands its
    // own helpTopic on as the control topic. For example, a message box with topic 5 over a window
    // that has a page opens that window's topic 5.
    for (; w; w = w->parentWidget()) {
        if (!w->isWindow()) {
            if (!controlTopic)
                controlTopic = w->property("helpTopic").toInt();
            continue;
        }
        const QString name = helpName(w);
        if (HelpBook::hasWindow(name))
            return HelpBook::target(name, controlTopic, w->property("helpTopic").toInt());
        if (!controlTopic)
            controlTopic = w->property("helpTopic").toInt();
    }
    // Nothing on the way up has a page, so the contents page is used.
    return HelpBook::contentsPage();
}

void showFor(QWidget *focus) { present(targetFor(focus)); }
}
