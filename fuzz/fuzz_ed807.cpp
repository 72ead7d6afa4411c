// Reads arbitrary bytes as the ED807 directory of BICs: rows or a Russian
// error, never a crash.
#include "Ed807Reader.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    Ed807Reader reader;
    if (reader.read(&buffer)) {
        for (const BankRow &row : reader.rows())
            if (!IsBik(row.bik) || row.bank.isEmpty())
                std::abort();
    } else if (reader.errorString().isEmpty() || !reader.rows().isEmpty()) {
        std::abort(); // a failure is told, and leaves no half list
    }
    return 0;
}
