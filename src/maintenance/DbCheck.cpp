#include "DbCheck.h"

#include "AppPaths.h"
#include "DbError.h"
#include "DbSession.h"
#include "DbTable.h"
#include "SqliteStore.h"
#include "TableDefs.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace DbCheck {

namespace {

template <typename Check>
struct Registered {
    int handle;
    Check check;
};

QVector<Registered<EntryCheck>> &entryChecks()
{
    static QVector<Registered<EntryCheck>> checks;
    return checks;
}

QVector<Registered<OrderCheck>> &orderChecks()
{
    static QVector<Registered<OrderCheck>> checks{{0, &counterpartiesKnown}};
    return checks;
}

int nextHandle()
{
    static int last = 0;
    return ++last;
}

void say(const Progress &progress, const QString &text)
{
    if (progress)
        progress(text);
}

void known(const QString &who, const QString &shortName, const Entry &entry, QStringList &problems)
{
    if (shortName.trimmed().isEmpty())
        problems << QStringLiteral("не указан %1").arg(who);
    else if (!entry.found)
        problems << QStringLiteral("%1 «%2» не найден в справочнике").arg(who, shortName);
}

// A table file opened as the program opens it (so that a copy holding it
// exclusively is respected), then read through by SQLite's own check.
// Returns whether its rows can be read.
bool checkTable(const QString &folder, const TableDef &def, Result &r)
{
    const QString file = def.name + QStringLiteral(".DB");
    const QString path = folder + file;
    if (!QFileInfo::exists(path)) {
        r.tables.append(Finding{file, QStringLiteral("файла таблицы нет в папке базы данных")});
        return false;
    }
    DbTable table;
    table.setDatabaseName(folder);
    table.setTableName(def.name);
    try {
        table.open();
        auto store = SqliteStore::open(path, DbSession::instance().busyTimeout());
        QStringList missing;
        for (const FieldDef &f : def.fields) {
            const int i = store->def().indexOf(f.name);
            if (i < 0 || store->def().fields[i].type != f.type)
                missing << f.name;
        }
        if (store->def().name.compare(def.name, Qt::CaseInsensitive) != 0 || !missing.isEmpty()) {
            r.tables.append(Finding{file, QStringLiteral("в файле другая таблица (%1), не таблица %2 программы%3")
                                       .arg(store->def().name, def.name,
                                            missing.isEmpty() ? QString() : QStringLiteral(": нет полей ") + missing.join(QStringLiteral(", ")))});
            return false;
        }
        const int faults = store->integrityFaults();
        if (faults > 0) {
            r.tables.append(Finding{file, QStringLiteral("файл поврежден: проверка нашла нарушений в страницах и индексах: %1%2. "
                                                  "Восстановите базу данных из резервной копии.")
                                       .arg(faults)
                                       .arg(faults >= 100 ? QStringLiteral(" и более") : QString())});
            return false;
        }
    } catch (const KvError &e) {
        r.tables.append(Finding{file, e.message()});
        return false;
    }
    return true;
}

QString lines(const QVector<Finding> &findings)
{
    QStringList out;
    for (const Finding &f : findings)
        out << QStringLiteral("  %1: %2").arg(f.where, f.what);
    return out.join(QLatin1Char('\n'));
}

} // namespace

int addEntryCheck(EntryCheck check)
{
    const int handle = nextHandle();
    entryChecks().append({handle, std::move(check)});
    return handle;
}

int addOrderCheck(OrderCheck check)
{
    const int handle = nextHandle();
    orderChecks().append({handle, std::move(check)});
    return handle;
}

void removeCheck(int handle)
{
    const auto drop = [handle](auto &checks) {
        checks.erase(std::remove_if(checks.begin(), checks.end(), [handle](const auto &c) { return c.handle == handle; }),
                     checks.end());
    };
    drop(entryChecks());
    drop(orderChecks());
}

void counterpartiesKnown(const Order &order, QStringList &problems)
{
    known(QStringLiteral("плательщик"), order.payer, order.payerEntry, problems);
    known(QStringLiteral("получатель"), order.getter, order.getterEntry, problems);
}

Result run(const QString &folder, const Progress &progress)
{
    Result r;
    r.folder = AppPaths::resolveFolder(folder);
    bool readable[3] = {};
    const QVector<TableDef> defs = {TableDefs::paysDB(), TableDefs::payerDB(), TableDefs::bank()};
    for (int i = 0; i < defs.size(); ++i) {
        say(progress, QStringLiteral("Проверка таблицы %1.DB...").arg(defs[i].name));
        readable[i] = checkTable(r.folder, defs[i], r);
    }
    if (!readable[1])
        return r; // without the directory neither entries nor orders can be judged

    say(progress, QStringLiteral("Проверка справочника плательщиков/получателей..."));
    const QHash<QString, Entry> directory = JournalRows::directory(r.folder);
    r.entryCount = int(directory.size());
    QStringList names = directory.keys();
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    for (const QString &name : std::as_const(names)) {
        QStringList problems;
        for (const auto &c : entryChecks())
            c.check(directory[name], problems);
        if (!problems.isEmpty())
            r.entries.append(Finding{QStringLiteral("«%1»").arg(name), problems.join(QStringLiteral("; "))});
    }
    if (!readable[0])
        return r;

    say(progress, QStringLiteral("Проверка платежных поручений..."));
    OrderExport::Choice every;
    every.everyOrder = true;
    const QVector<Order> orders = OrderExport::read(r.folder, every);
    r.orderCount = int(orders.size());
    for (int i = 0; i < orders.size(); ++i) {
        if (i % 1000 == 999)
            say(progress, QStringLiteral("Проверено платежных поручений: %1 из %2").arg(i + 1).arg(orders.size()));
        QStringList problems;
        for (const auto &c : orderChecks())
            c.check(orders[i], problems);
        if (!problems.isEmpty())
            r.orders.append(Finding{orders[i].title(), problems.join(QStringLiteral("; "))});
    }
    return r;
}

QStringList report(const Result &r)
{
    QStringList out;
    out << QStringLiteral("Проверка базы данных %1").arg(QDir::toNativeSeparators(r.folder));
    if (r.tables.isEmpty())
        out << QStringLiteral("Файлы таблиц: в порядке.");
    else
        out << QStringLiteral("Файлы таблиц, замечаний: %1").arg(r.tables.size()) << lines(r.tables);
    if (r.entryCount < 0)
        out << QStringLiteral("Справочник плательщиков/получателей не проверен: файл его таблицы не в порядке.");
    else if (r.entries.isEmpty())
        out << QStringLiteral("Справочник плательщиков/получателей: записей %1, замечаний нет.").arg(r.entryCount);
    else
        out << QStringLiteral("Справочник плательщиков/получателей: записей %1, с замечаниями %2:").arg(r.entryCount).arg(r.entries.size())
            << lines(r.entries);
    if (r.orderCount < 0)
        out << QStringLiteral("Платежные поручения не проверены: файл таблицы не в порядке.");
    else if (r.orders.isEmpty())
        out << QStringLiteral("Платежные поручения: %1, замечаний нет.").arg(r.orderCount);
    else
        out << QStringLiteral("Платежные поручения: %1, с замечаниями %2:").arg(r.orderCount).arg(r.orders.size()) << lines(r.orders);
    out << (r.ok() ? QStringLiteral("Итог: нарушений не найдено.") : QStringLiteral("Итог: найдено замечаний: %1.").arg(r.faults()));
    return out;
}
}
