#pragma once
#include <QString>

// The Russian noun form for a count: 1 поручение, 2 поручения, 5 поручений.
inline QString plural(qint64 n, const char *one, const char *few, const char *many)
{
    const qint64 m10 = n % 10, m100 = n % 100;
    if (m10 == 1 && m100 != 11)
        return QString::fromUtf8(one);
    if (m10 >= 2 && m10 <= 4 && (m100 < 12 || m100 > 14))
        return QString::fromUtf8(few);
    return QString::fromUtf8(many);
}
