// Reads arbitrary bytes as a bank list of any kind, zip archives included
// (the seeds are archives): the kind is told by content, and a damaged
// archive ends in an error, never a crash.
#include "BankListReader.h"

#include <QBuffer>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BankListReader reader;
    if (!reader.read(&buffer) && reader.errorString().isEmpty())
        std::abort();
    QVector<BankRow> rows = reader.rows();
    BankListReader::makeUnique(rows, 215);
    return 0;
}
