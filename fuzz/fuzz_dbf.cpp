// Reads arbitrary bytes as a dBASE table, the same bytes standing in for its
// memo file too: a damaged or foreign file must end in errorString(), never
// in a crash or a runaway allocation.
#include "DbfReader.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer table, memo;
    table.setData(bytes);
    memo.setData(bytes);
    DbfReader reader;
    if (!reader.open(&table, &memo))
        return 0;
    (void)reader.selectFields({QStringLiteral("SHRTNAME"), QStringLiteral("FULLNAME")});
    if (!reader.errorString().isEmpty()) {
        QStringList all;
        for (const DbfReader::Field &f : reader.fields())
            all << f.name;
        reader.close();
        table.seek(0);
        if (!reader.open(&table, &memo) || !reader.selectFields(all))
            return 0;
    }
    for (int n = 0; n < 10000 && reader.next(); ++n)
        for (int i = 0; i < reader.fields().size(); ++i)
            (void)reader.value(i);
    return 0;
}
