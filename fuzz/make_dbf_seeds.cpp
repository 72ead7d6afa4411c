// Writes a few firm.dbf tables as seeds for fuzz_dbf: both code pages,
// deleted records, a dBASE III memo table, other field types.
#include "DbfWriter.h"

#include <QDir>
#include <QFile>

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    const QVector<DbfWriter::Field> firm = {{"SHRTNAME", 40}, {"FULLNAME", 120}, {"INN", 12, 'N'}, {"BIK", 9},
                                            {"BANK", 60},     {"CORDEP", 20},    {"RASDEP", 20},     {"KPP", 9}};
    for (const quint8 driver : {quint8(0x26), quint8(0xC9), quint8(0x00)}) {
        DbfWriter w(firm, driver);
        w.addRecord({"Ромашка", "ООО Ромашка", "7701234567", "044525225", "Сбербанк", "30101810400000000225",
                     "40702810900000000001", "770101001"});
        w.addRecord({"Удалена", "", "1"}, true);
        w.addRecord({"", "Без имени", "2"});
        w.write(dir + QStringLiteral("/firm-%1.dbf").arg(driver, 2, 16, QLatin1Char('0')));
    }
    DbfWriter types({{"D", 8, 'D'}, {"L", 1, 'L'}, {"N", 10, 'N'}, {"I", 4, 'I'}, {"Y", 8, 'Y'}, {"T", 8, 'T'}}, 0x26);
    types.addRawRecord({"20240331", "T", "  -12.50", QByteArray("\x01\0\0\0", 4), QByteArray(8, '\x10'), QByteArray(8, '\x20')});
    types.write(dir + QStringLiteral("/types.dbf"));
    // A memo table whose memo text sits inside the same bytes (the fuzzer reads them as both).
    DbfWriter memo({{"SHRTNAME", 20}, {"FULLNAME", 10, 'M'}}, 0x26, 0x83);
    memo.addRawRecord({"A", "         1"});
    QByteArray bytes = memo.bytes().leftJustified(512, '\0') + QByteArray("Полное имя\x1A\x1A");
    QFile f(dir + QStringLiteral("/memo.dbf"));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return 0;
}
