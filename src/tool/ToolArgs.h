#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The command line of paytool: a command, its arguments and options, and
// the options every command takes, which may stand before or after it.
namespace ToolArgs {

struct Option {
    QString name;      // "--date"
    QString shortName; // "-o", or empty
    QString value;     // what the value is called in the help; empty for a switch
    QString help;
    bool required = false;
};

struct Command {
    QString name;
    QString arguments; // "НОМЕР..." as the usage line shows them
    int minArgs = 0;
    int maxArgs = 0;   // -1: any number
    QString summary;   // one line for the list of commands
    QString help;      // what the command does, a paragraph
    QVector<Option> options;
};

const QVector<Command> &commands();
const Command *command(const QString &name);
// --db, --user, --wait, --help, --version.
const QVector<Option> &common();

struct Call {
    QString command;                // empty: none was given
    QStringList arguments;
    QHash<QString, QString> values; // by option name ("--date"); a switch has an empty value
    bool help = false;
    bool version = false;
    bool has(const QString &option) const { return values.contains(option); }
    QString value(const QString &option) const { return values.value(option); }
};

// False with the reason, in Russian, for a call that cannot be made.
bool parse(const QStringList &arguments, Call *call, QString *error);

// The help of the program, and of one command.
QString usage();
QString usage(const Command &command);
}
