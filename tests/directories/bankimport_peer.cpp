// kv_bankimport_peer <settings folder> <list file> <rows>: another copy of
// the program importing a bank list into the database its settings name; it
// prints "ready" after writing <rows> rows and then waits to be killed.
#include "BankImport.h"
#include "DataUnit.h"
#include "RegWorksUnit.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() < 4)
        return 2;
    RegStore::redirectTo(a[1]);
    const int hangAfter = a[3].toInt();
    BankImport::setRowHook([hangAfter](int n) {
        if (n == hangAfter) {
            std::puts("ready");
            std::fflush(stdout);
            QThread::sleep(600);
        }
    });
    TDataBase1 data;
    data.CreateDataBaseAndOpenAllTable();
    const BankImport::Result r = BankImport::importFile(data, a[2]);
    std::printf("%s %d\n", r.ok ? "imported" : "failed", r.rows);
    return r.ok ? 0 : 1;
}
