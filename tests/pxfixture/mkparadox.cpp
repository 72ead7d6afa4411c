// Writes an older installation's database (Paradox PaysDB and PayerDB with
// their memo files) into a folder.  Usage: kv_mkparadox folder [orders] [codepage]
#include "PxFixture.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: kv_mkparadox folder [orders] [codepage]\n");
        return 2;
    }
    try {
        PxFixture::writeSampleDatabase(args[1], args.size() > 2 ? args[2].toInt() : 40, args.size() > 3 ? args[3].toInt() : 1251);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
