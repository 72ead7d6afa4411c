#pragma once
#include <QByteArray>
#include <QString>

// The DOS Russian code page of older dBASE and Paradox tables. Our own
// table, like Cp1251, so that no codec of a particular Qt build is needed.
namespace Cp866 {
QString decode(const QByteArray &bytes);
QString decode(const char *bytes, qsizetype size);
}
