/*
 * Takes the next payment order number under a lock file shared by the program's copies, then
 * stores it and records it as seen.
 */
#include "PayNumber.h"

#include "KvError.h"
#include "RegWorksUnit.h"
#include "Settings.h"

#include <QDir>
#include <QLockFile>
#include <climits>

int PayNumberCounter::take(int inEffect)
{
    QLockFile lock(RegStore::lockFilePath(QStringLiteral("EditPayNextNumber.lock")));
    // Waits up to ten seconds for the lock.
    if (!lock.tryLock(10000))
        throw KvError(QStringLiteral("Не удалось получить номер платежного поручения: номер выдаёт другая копия программы "
                                     "или файл блокировки %1 недоступен. Повторите попытку.")
                          .arg(QDir::toNativeSeparators(lock.fileName())));
    const int stored = Settings::readInteger(Settings::EditPayNextNumber);
    // Example: this copy saw 41 and another copy stored 45, so last is 45 and 46 is taken; while
    // nothing has been seen yet, the dialog's value wins.
    const int last = (m_known && stored != m_seen) ? stored : inEffect;
    // The box has no upper limit but an int has: past it there is no next number.
    if (last == INT_MAX)
        throw KvError(QStringLiteral("Номера платежных поручений исчерпаны: измените следующий номер в настройках."));
    const int number = last + 1;
    RegWriteInteger(Settings::key(Settings::EditPayNextNumber), number);
    seen(number);
    return number;
}
