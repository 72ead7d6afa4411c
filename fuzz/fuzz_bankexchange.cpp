// Reads arbitrary bytes as a bank exchange file: a foreign, damaged or cut
// file must end in errorString(), never in a crash. What was read must come
// back the same through the writer, and the statement's values must parse
// without harm.
#include "BankExchange.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QBuffer buffer;
    buffer.setData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    BankExchangeReader reader;
    if (!reader.read(&buffer)) {
        if (reader.errorString().isEmpty())
            __builtin_trap();
        return 0;
    }
    for (const ExchangeSection &d : reader.documents()) {
        (void)BankExchange::isPaymentOrder(d.type);
        qint64 kopecks = 0;
        (void)BankExchange::parseAmount(d.value(QStringLiteral("Сумма")), &kopecks);
        (void)BankExchange::amountText(kopecks);
        (void)BankExchange::parseDate(d.value(QStringLiteral("ДатаСписано")));
        (void)BankExchange::numberKey(d.value(QStringLiteral("Номер")));
        (void)BankExchange::accountKey(d.value(QStringLiteral("ПлательщикСчет")));
        (void)BankExchange::splitBankPlace(d.value(QStringLiteral("ПлательщикБанк1")));
    }
    // Written out and read again, the documents keep their number.
    const QByteArray again = BankExchangeWriter::toBytes(ExchangeHeader(), reader.documents());
    BankExchangeReader second;
    if (!second.read(again) || second.documents().size() != reader.documents().size())
        __builtin_trap();
    return 0;
}
