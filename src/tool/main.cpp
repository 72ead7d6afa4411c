// paytool: the program's work on a database folder from the command line.
#include "PayTool.h"
#include "TableDefs.h"

#include <QGuiApplication>

#include <cstdio>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {
// Qt's own notes are English and meant for developers; the user reads ours.
void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtFatalMsg || qEnvironmentVariableIsSet("KV_QT_MESSAGES"))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}
}

int main(int argc, char *argv[])
{
#ifdef Q_OS_WIN
    SetConsoleOutputCP(CP_UTF8);
#else
    // No windows at all: PDF files are drawn off screen, also on a server
    // without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    qInstallMessageHandler(quiet);
    QGuiApplication app(argc, argv);
    TableDefs::seedRandom();
    PayTool tool;
    return tool.run(QCoreApplication::arguments().mid(1));
}
