/*
 * Generates seeded sample data for the benchmarks and opens the two tables it fills. order() turns
 * one caller-owned std::mt19937 into a complete PaysDB record, drawing dates, sums, names and
 * digit strings from the fixed lists and helpers in the anonymous namespace. buildPaysDB and
 * buildPayerDB each create their table, open it through openPays or openPayers, and append every
 * row inside one transaction. Every value comes from a fixed-seed generator, so the same seed and
 * the same sequence of calls give the same rows on each run. ms, bestOf3, peakMemoryMb and verdict
 * are the timing and reporting helpers the benchmark programs share.
 */
#include "BenchCommon.h"

#include "DbTable.h"
#include "TableDefs.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <random>

namespace {


// buildPayerDB gives each of these names a PayerDB entry, so every Payer an order draws has a
// matching row there.
const char *const kPayers[] = {
    "ООО \"Ромашка\"", "АО \"Северная энергетическая компания\"", "ИП Кузнецова Мария Петровна",
    "ООО \"Торговый дом Волга\"", "ПАО \"Уральский металлургический завод\"", "ООО \"СтройИнвест-М\"",
    "МУП \"Водоканал г. Твери\"", "ООО \"Агрохолдинг Кубань\"",
};
// Recipients also get a PayerDB entry, listed after the payers.
const char *const kGetters[] = {
    "УФК по г. Москве (ИФНС России № 15 по г. Москве)", "ООО \"Канцтовары оптом\"", "АО \"Мосэнергосбыт\"",
    "ООО \"Логистический центр Восток\"", "ПАО \"Ростелеком\"", "ИП Смирнов Алексей Игоревич",
    "ООО \"Типография Печатный двор\"", "ГУ - ОПФР по Тверской области",
};
const char *const kWords[] = {
    "оплата", "по", "счёту", "за", "поставку", "канцелярских", "товаров", "согласно", "договору",
    "поставки", "услуги", "связи", "электроэнергию", "аренду", "нежилого", "помещения", "месяц",
    "налог", "на", "добавленную", "стоимость", "страховые", "взносы", "обязательное", "пенсионное",
    "страхование", "транспортные", "расходы", "ремонт", "оборудования", "обслуживание", "сопровождение",
    "программного", "обеспечения", "в", "том", "числе", "без", "НДС",
};

// N is deduced from the array, so names can be added without touching a count; each call consumes
// exactly one draw from rng.
template <size_t N>
QString pick(const char *const (&list)[N], std::mt19937 &rng)
{
    return QString::fromUtf8(list[rng() % N]);
}

// A purpose of about 200 characters, mostly Cyrillic.
QString purpose(std::mt19937 &rng, int num, const QDate &date)
{
    // Words are appended until the text reaches at least 195 characters and then cut to 200, so
    // the result is 195 to 200 characters long; the cut can split the last word.
    QString s = QStringLiteral("Оплата по счёту № %1 от %2").arg(num).arg(date.toString(QStringLiteral("dd.MM.yyyy")));
    while (s.size() < 195)
        s += QLatin1Char(' ') + pick(kWords, rng);
    return s.left(200);
}

QString digits(std::mt19937 &rng, int count)
{
    QString s;
    s.reserve(count);
    for (int i = 0; i < count; ++i)
        s += QLatin1Char(char('0' + rng() % 10));
    return s;
}

} // namespace

namespace Bench {

const QDate kFirstDay(2022, 1, 1);

QVector<QVariant> order(std::mt19937 &rng, int num)
{
    // The date is kFirstDay plus 0 to kDays - 1 days.
    const QDate date = kFirstDay.addDays(rng() % kDays);
    // Whole kopecks: 0 to 99,999,999 divided by 100 gives 0.00 to 999,999.99, for example 12345
    // becomes 123.45.
    const double sum = double(rng() % 100000000) / 100.0;
    // The VAT included at 20%, rounded to kopecks: a sum of 120.00 gives 20.00, and 100.00 gives
    // 16.666… which rounds to 16.67.
    const double nds = std::round(sum * 20.0 / 120.0 * 100.0) / 100.0;
    // Values are positional; the trailing comments name the field each one fills. Id stays null,
    // and the draws happen in a fixed sequence, so a given seed yields the same rows.
    return {
        double(num),                                               // Num
        date,                                                      // Date
        sum,                                                       // Sum
        QStringLiteral("электронно"),                              // PayType
        QStringLiteral("01"),                                      // OpType
        QString::number(1 + rng() % 5),                            // OchPay
        date.addDays(rng() % 3),                                   // PayDate
        pick(kPayers, rng),                                        // Payer
        pick(kGetters, rng),                                       // Getter
        nds,                                                       // NDS
        QStringLiteral("В т.ч. НДС 20% - %1 руб.").arg(DbField::formatFloat(nds)), // NDSStr
        digits(rng, 20),                                           // CBC
        digits(rng, 11),                                           // OCATO
        QStringLiteral("ТП"),                                      // OsnPe
        QStringLiteral("МС.%1.%2").arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.year()), // NPer
        QStringLiteral("0"),                                       // PType
        date.addDays(1),                                           // PostDate
        date.addDays(2),                                           // SpisDate
        QStringLiteral("01"),                                      // YState
        purpose(rng, num, date),                                   // Dest
        date,                                                      // PDate
        double(rng() % 3),                                         // PrintCount
        bool(rng() % 2),                                           // Print
        TableDefs::newGridKey(),                                   // GridKey
        QString::number(num),                                      // PNdoc
        QVariant(),                                                // Id: numbered by the engine
        digits(rng, 20),                                           // UIN
        QStringLiteral("Платёжное поручение № %1").arg(num),       // Npl
    };
}

// Nanoseconds divided by 1e6 keep the fraction of a millisecond.
double ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Best of three runs; the work returns its own time so that set-up is left out.
double bestOf3(const std::function<double()> &run)
{
    // The first run seeds the minimum, so no sentinel is needed; run is called exactly three
    // times.
    double best = run();
    for (int i = 1; i < 3; ++i)
        best = std::min(best, run());
    return best;
}

std::unique_ptr<DbTable> openPays(const QString &folder)
{
    // The caller owns the returned table, which is opened with Num as its index field.
    auto t = std::make_unique<DbTable>();
    t->setDatabaseName(folder);
    t->setTableName(QStringLiteral("PaysDB"));
    t->setIndexFieldNames(QStringLiteral("Num"));
    t->open();
    return t;
}

// Peak resident memory of the process, MB; negative where unknown.
double peakMemoryMb()
{
#ifdef Q_OS_LINUX
    // The VmHWM line gives kB, for example "VmHWM:  204800 kB" yields the first token 204800,
    // divided by 1024 to give 200 MB.
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
#endif
    // This is returned off Linux, when the file cannot be opened, or when no VmHWM line is
    // present.
    return -1;
}

const char *verdict(bool met) { return met ? "met" : "MISSED"; }


std::unique_ptr<DbTable> openPayers(const QString &folder)
{
    auto t = std::make_unique<DbTable>();
    t->setDatabaseName(folder);
    t->setTableName(QStringLiteral("PayerDB"));
    t->setIndexFieldNames(QStringLiteral("PSName"));
    t->open();
    return t;
}

void buildPayerDB(const QString &folder)
{
    // The fixed seed, distinct from the one in buildPaysDB, gives the same directory on every run.
    std::mt19937 rng(20240318);
    DbTable::createTable(folder, TableDefs::payerDB());
    auto t = openPayers(folder);
    QStringList names;
    for (const char *n : kPayers)
        names << QString::fromUtf8(n);
    for (const char *n : kGetters)
        names << QString::fromUtf8(n);
    t->startTransaction();
    for (const QString &name : names) {
        // The next field reuses this INN's first four digits, so both values agree.
        const QString inn = digits(rng, 10);
        t->appendRecord({name,
                         QStringLiteral("Полное наименование: %1, юридический адрес: г. Москва, ул. Профсоюзная, д. %2")
                             .arg(name).arg(1 + rng() % 150),
                         inn, inn.left(4) + QStringLiteral("01001"),
                         QStringLiteral("ПАО Сбербанк России, Среднерусский банк г. Москва"), QStringLiteral("04452") + digits(rng, 4),
                         QStringLiteral("40702810") + digits(rng, 12), QStringLiteral("30101810") + digits(rng, 12), false});
    }
    t->commit();
}

void buildPaysDB(const QString &folder, int count)
{
    // The fixed seed makes the shuffle and every order repeat from run to run.
    std::mt19937 rng(20240317);
    std::vector<int> nums(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        nums[size_t(i)] = i + 1;
    // Rows are appended in random Num order, so the table is not already sorted by its index
    // field; with count 3 the order might be 2, 3, 1.
    std::shuffle(nums.begin(), nums.end(), rng);
    DbTable::createTable(folder, TableDefs::paysDB());
    auto t = openPays(folder);
    t->startTransaction();
    // The orders draw from the same generator after the shuffle has consumed its own draws.
    for (int num : nums)
        t->appendRecord(order(rng, num));
    t->commit();
}

} // namespace Bench
