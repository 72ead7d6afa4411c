// Opens arbitrary bytes as a Paradox table with its memo file and reads its
// records: a damaged or foreign file must end in errorString(), never in a
// crash or a read outside the bytes. The input is the table's length (4 bytes,
// little-endian), the table, then the memo file.
#include "ParadoxTable.h"

#include <QBuffer>

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray db, mb;
    if (size >= 4) {
        const size_t length = std::min<size_t>(size - 4, size_t(data[0]) | size_t(data[1]) << 8 | size_t(data[2]) << 16
                                                             | size_t(data[3]) << 24);
        db = QByteArray(reinterpret_cast<const char *>(data + 4), qsizetype(length));
        mb = QByteArray(reinterpret_cast<const char *>(data + 4 + length), qsizetype(size - 4 - length));
    }
    QBuffer table(&db), memo(&mb);
    table.open(QIODevice::ReadOnly);
    memo.open(QIODevice::ReadOnly);
    ParadoxTable t;
    if (t.open(&table, &memo)) {
        QVector<QVariant> row;
        const int n = std::min(t.recordCount(), 4096);
        for (int i = 0; i < n; ++i)
            t.readRecord(i, row);
        // Out of order too: the reader keeps one block and one memo block.
        if (n > 1) {
            t.readRecord(n - 1, row);
            t.readRecord(0, row);
        }
    }
    (void)t.errorString();
    return 0;
}
