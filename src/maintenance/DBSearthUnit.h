#pragma once
#include "DbSearch.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>

class DbListView;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

// "Поиск базы данных Квитон": searches a folder tree for databases of the
// program (ours and older installations' Paradox tables), lists each folder
// found with the date of its payment-order table and its number of orders,
// and rebuilds the current database from the one chosen. The same window
// makes a new empty database. Created once at start-up; the start folder,
// the finds and the state of the buttons stay from one showing to the next.
class TDBSearthForm : public QDialog {
    Q_OBJECT
public:
    explicit TDBSearthForm(QWidget *parent = nullptr);
    ~TDBSearthForm() override;

    QLabel *SearchLabel;
    QLineEdit *StartSearchEdit;
    QPushButton *BrowseButton;
    QPushButton *SearchButton;
    QGroupBox *ResultGroupBox;
    DbListView *cxDBTreeList1;
    QPushButton *OkBtn;
    QPushButton *CancelBtn;
    QStatusBar *ImportDBStatusBar;

    // The search and its result table FindDBTable; the list shows it through FindDBSource.
    DbSearch Search;
    DbTable &FindDBTable;
    DbDataSource FindDBSource;

    // Centred on the screen, modal; QDialog::Accepted only after "Выбор".
    int ShowModal();

    void BrowseButtonClick();
    void SearchButtonClick();
    void OkBtnClick();
    void CancelBtnClick();
    void FindFiles(const QString &folder, const QString &mask, bool recurse) { Search.FindFiles(folder, mask, recurse); }
    void AddResult(const QString &folder, const QString &name, const QDateTime &time) { Search.AddResult(folder, name, time); }
    // The operations on the current database, with their progress in the status bar.
    bool UpdateDataBase(const QString &sourceFolder);
    bool CreateNewEmptyDb();

    bool searching() const { return m_searching; }

    // Chooses a folder, starting at the one given; empty when cancelled. Tests replace it.
    static std::function<QString(QWidget *parent, const QString &startFolder)> browseHook;

public Q_SLOTS:
    // While a search runs the window stays: it closes once the search is over.
    void done(int result) override;
    // Escape is "Отмена".
    void reject() override;

protected:
    // The close box waits for a running search to end; it does not stop it.
    void closeEvent(QCloseEvent *event) override;

private:
    void setStatus(const QString &text, bool now);
    void setSearchControls(bool idle);
    void wireDataModule();

    bool m_searching = false;
    int m_closeWith = -1; // a close asked for during the search
    QElapsedTimer m_statusShown;
};

extern TDBSearthForm *DBSearthForm;
