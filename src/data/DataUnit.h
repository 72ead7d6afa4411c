#pragma once
#include "DbSession.h"
#include "DbTable.h"

#include <QObject>
#include <QTimer>
#include <functional>

// The data module: the session, the connection, one table object and one
// data source per table, and the two spare tables for copying. Every window
// works on these objects, so the current row of a table is shared.
class TDataBase1 : public QObject {
    Q_OBJECT
public:
    explicit TDataBase1(QObject *parent = nullptr);
    ~TDataBase1() override;

    DbSession &SessionControl;
    DbDatabase DatabaseControl;
    DbTable PaysTable;
    DbTable PayerTable;
    DbTable BankTable;
    DbTable SourceT;
    DbTable DestT;
    DbDataSource PaysSource;
    DbDataSource PayerSource;
    DbDataSource BankSource;

    // The open sequence.
    void CreateDataBaseAndOpenAllTable();
    void OpenAllTable();
    void CloseAllTable();
    // The sequence's first steps without its questions, for work done
    // without windows: the engine at the folder with the user's name, work
    // that a crash interrupted finished, the tables pointed there (closed).
    void pointAt(const QString &folder, const QString &user);
    // A backup copy of the database folder in a new sub-folder named after
    // the moment; returns its path with a trailing separator. The copy is
    // written under a temporary name, so that only a complete one bears the name.
    QString MakeFolderForBC();
    // Appends every record of one table file to another, by field position.
    void ImportDate(const QString &sourcePath, const QString &destPath);
    // The journal's view filter.
    bool PaysTableFilterRecord(DbTable &table);
    // The same as a predicate of its own, its threshold taken now, for a
    // table object of the orders other than the journal's.
    DbTable::FilterFn viewFilter() const;
    void DataModuleDestroy();

    // Another order with this number of the same payer in the same year as
    // `date` (the order `exceptId` left out): its date, or an invalid date.
    QDate sameNumberOrder(double number, const QString &payer, const QDate &date, qint64 exceptId);

    int viewMode() const { return m_viewMode; }
    void setViewMode(int mode) { m_viewMode = mode; }
    // The folder the session points at (absolute, trailing separator).
    QString databaseFolder() const { return SessionControl.netFileDir(); }

    // Calls into other windows, wired up by them (the journal's view
    // commands, the database search window, the bank update).
    std::function<void(int)> viewCommand;           // applies view 0, 1 or 2
    std::function<bool()> showSearchWindow;         // true when it closed with OK
    std::function<bool(const QString &)> updateDataBase;
    std::function<bool()> createNewEmptyDb;
    std::function<void()> runBankUpdate;            // the silent update check
    // The settings dialog, to choose another database folder; true when it
    // closed with OK (which opens the database itself). Unset: no choice offered.
    std::function<bool()> showSettingsWindow;

private:
    // The database folder exists, or is made with the user's consent; false
    // ends the sequence (another folder was opened, or the program ends).
    bool ensureFolder(const QString &path);
    void finishInterruptedWork(const QString &dir);
    // The one-time update that UpdateFlag "1" asks for.
    void runRequestedUpdate(const QString &dir);
    void pointTablesAtFolder();
    int m_viewMode = 0;
    int m_thresholdPass = -1;
    QDate m_thresholdDate;
    bool m_thresholdMidnight = false;
    DbField *m_dateField = nullptr;
    QTimer m_heartbeat;
    bool m_destroyed = false;
};

// The one instance, created at start-up.
extern TDataBase1 *DataBase1;
