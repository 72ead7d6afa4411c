#pragma once
#include "ToolArgs.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDataBase1;

// The exit statuses of paytool.
enum ToolStatus { ToolDone = 0, ToolFailed = 1, ToolUsage = 2 };

// Writes to the standard streams in UTF-8. A progress line on the standard
// error stream, rewritten in place, is shown only when that stream is a
// terminal, and is wiped before anything else is written.
class ToolOutput {
public:
    ToolOutput();
    void out(const QString &text);
    void err(const QString &text);
    void progress(const QString &text);
    void clearProgress();
    bool progressShown() const { return m_terminal; }

private:
    bool m_terminal = false;
    int m_shown = 0; // characters of the progress line on the screen
};

// paytool: the program's work on a database folder from the command line,
// each command calling the same work the windows call.
class PayTool {
public:
    PayTool();
    ~PayTool();
    int run(const QStringList &arguments);

private:
    int runCommand();
    // The database folder of --db or the settings, pointed at with the
    // user's name; false (the reason written) when the folder is not there,
    // or, with `needTables`, holds no database.
    bool openDatabase(bool needTables);
    QString folder() const;

    int info();
    int pdf();
    int registerPdf();
    int exportOrders();
    int statement();
    int banks();
    int check();
    int backup();
    int migrate();
    int importPayers();

    // A date of an option (DD.MM.YYYY); false with the usage error written.
    bool dateOption(const QString &name, QDate *date);
    int usageError(const QString &text);
    // A path given on the command line, made absolute against the current folder.
    static QString absolute(const QString &path);

    ToolOutput m_io;
    ToolArgs::Call m_call;
    std::unique_ptr<TDataBase1> m_data;
    // How a question of the work is answered (Prompt buttons); unset: the
    // safe way out (Cancel, No).
    std::function<int(int buttons)> m_answer;
};
