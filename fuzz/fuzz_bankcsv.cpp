// Reads arbitrary bytes as a BNKSEEK bank list: rows or a Russian error,
// never a crash, and every row a bank the table can take.
#include "BankCsv.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BankCsvReader reader;
    if (reader.read(&buffer))
        for (const BankRow &row : reader.rows())
            if (!IsBik(row.bik) || row.bank.trimmed().isEmpty())
                std::abort();
    return 0;
}
