#pragma once
#include <QHash>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The help window: the book's contents, search within the book, and the
// page with back and forward. It is no modal window: it stays usable beside
// whatever window F1 was pressed in.
class THelpForm : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget *parent = nullptr);
    ~THelpForm() override;

    QToolButton *BackButton;
    QToolButton *ForwardButton;
    QToolButton *ContentsButton;
    QTabWidget *Tabs;
    QTreeWidget *ContentsTree;
    QLineEdit *SearchEdit;
    QPushButton *SearchButton;
    QListWidget *SearchResults;
    QTextBrowser *Browser;

    // Opens "page.html" or "page.html#anchor" of the book.
    void showTarget(const QString &target);
    void showContents();
    // The page shown (its file name), and the anchor it was opened at.
    QString currentPage() const;
    QString currentAnchor() const;
    // The anchors the shown page has.
    QStringList anchors() const;

    struct Hit {
        QString title;
        QString page;
    };
    // The pages holding every word of the query, in the order of the contents.
    QList<Hit> search(const QString &query);
    void SearchButtonClick();

private:
    void loadContents();
    void sourceChanged(const QUrl &url);
    void followLink(const QUrl &url);
    QString pageText(const QString &page);
    QStringList bookPages();

    bool m_contentsLoaded = false;
    QHash<QString, QString> m_texts; // page -> plain text, for the search
    QHash<QString, QTreeWidgetItem *> m_items;
    QString m_searchWord;
};

// F1 on every window, and the help window they share.
namespace Help {
// Makes F1 open the page of the focused control's topic on every window.
void install();
// The contents of the book.
void showContents();
// What F1 opens for the focused widget (a menu: its highlighted item).
QString targetFor(QWidget *focus);
// Opens it.
void showFor(QWidget *focus);
// The help window, made on first use.
THelpForm *form();
// The help window if it was made.
THelpForm *existingForm();
}
