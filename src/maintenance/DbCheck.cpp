/*
 * Checks a database folder and turns the outcome into a report for the user. run checks the three
 * table files in turn with checkTable, and each failure becomes a finding in Result::tables. Then,
 * as far as those files allow, it has OrderChecks judge every directory entry and every order, and
 * copies their items into Result::entries and Result::orders. The progress callback, when given,
 * gets a line before each step. report reads only the Result, and lines formats each group of
 * findings.
 */
#include "DbCheck.h"

#include "AppPaths.h"
#include "DbError.h"
#include "DbSession.h"
#include "DbTable.h"
#include "SqliteStore.h"
#include "JournalRows.h"
#include "OrderChecks.h"
#include "TableDefs.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace DbCheck {

namespace {

// Table findings carry no field, so lines prints them without the part in parentheses.
Finding tableFinding(const QString &file, const QString &what) { return Finding{file, what, QString()}; }

void say(const Progress &progress, const QString &text)
{
    if (progress)
        progress(text);
}

// A table file opened as the program opens it (so that a copy holding it
// exclusively is respected), then read through by SQLite's own check.
// Returns whether its rows can be read.
bool checkTable(const QString &folder, const TableDef &def, Result &r)
{
    // The folder and the file name are joined directly, so the folder given must already end with
    // a separator.
    const QString file = def.name + QStringLiteral(".DB");
    const QString path = folder + file;
    if (!QFileInfo::exists(path)) {
        r.tables.append(tableFinding(file, QStringLiteral("файла таблицы нет в папке базы данных")));
        return false;
    }
    DbTable table;
    table.setDatabaseName(folder);
    table.setTableName(def.name);
    try {
        table.open();
        auto store = SqliteStore::open(path, DbSession::instance().busyTimeout());
        QStringList missing;
        // A field counts as missing both when it is absent and when its stored type differs, so a
        // file with the right name but another layout is reported as a different table.
        for (const FieldDef &f : def.fields) {
            const int i = store->def().indexOf(f.name);
            if (i < 0 || store->def().fields[i].type != f.type)
                missing << f.name;
        }
        if (store->def().name.compare(def.name, Qt::CaseInsensitive) != 0 || !missing.isEmpty()) {
            r.tables.append(tableFinding(file, QStringLiteral("в файле другая таблица (%1), не таблица %2 программы%3")
                                       .arg(store->def().name, def.name,
                                            missing.isEmpty() ? QString() : QStringLiteral(": нет полей ") + missing.join(QStringLiteral(", ")))));
            return false;
        }
        const int faults = store->integrityFaults();
        // A count of 100 or more is followed by " и более" in the message.
        if (faults > 0) {
            r.tables.append(tableFinding(file, QStringLiteral("файл поврежден: проверка нашла нарушений в страницах и индексах: %1%2. "
                                                  "Восстановите базу данных из резервной копии.")
                                       .arg(faults)
                                       .arg(faults >= 100 ? QStringLiteral(" и более") : QString())));
            return false;
        }
    } catch (const KvError &e) {
        r.tables.append(tableFinding(file, e.message()));
        return false;
    }
    return true;
}

QString lines(const QVector<Finding> &findings)
{
    QStringList out;
    for (const Finding &f : findings)
        out << (f.where.isEmpty() || f.what.contains(f.where, Qt::CaseInsensitive) ? QStringLiteral("  %1: %2").arg(f.which, f.what)
                                  : QStringLiteral("  %1: %2 (%3)").arg(f.which, f.what, f.where));
    return out.join(QLatin1Char('\n'));
}

} // namespace

Result run(const QString &folder, const Progress &progress)
{
    Result r;
    r.folder = AppPaths::resolveFolder(folder);
    // The indexes follow defs below: 0 for the orders table, 1 for the payer directory, 2 for the
    // bank table.
    bool readable[3] = {};
    const QVector<TableDef> defs = {TableDefs::paysDB(), TableDefs::payerDB(), TableDefs::bank()};
    for (int i = 0; i < defs.size(); ++i) {
        say(progress, QStringLiteral("Проверка таблицы %1.DB...").arg(defs[i].name));
        readable[i] = checkTable(r.folder, defs[i], r);
    }
    // Returning here leaves entryCount and orderCount at -1, and report prints both as not
    // checked.
    if (!readable[1])
        return r; // without the directory neither entries nor orders can be judged

    say(progress, QStringLiteral("Проверка справочника плательщиков/получателей..."));
    r.banksChecked = readable[2];
    // A bank table that is not sound: the entries are checked, their BICs are not looked up.
    const OrderChecks::DirectorySnapshot directory(r.folder, r.banksChecked);
    r.entryCount = int(directory.entries().size());
    for (const OrderChecks::Entry &e : directory.entries())
        for (const OrderChecks::Item &item : OrderChecks::entryItems(e, directory.banks()))
            r.entries.append({item.which, item.what, item.where});
    // Without a readable orders table the entry findings already gathered are still returned, and
    // orderCount stays -1.
    if (!readable[0])
        return r;

    say(progress, QStringLiteral("Проверка платежных поручений..."));
    const QVector<OrderChecks::Order> orders = OrderChecks::readOrders(r.folder);
    r.orderCount = int(orders.size());
    for (int i = 0; i < orders.size(); ++i) {
        // Progress is reported once per thousand orders: i = 999 reports "1000 из N".
        if (i % 1000 == 999)
            say(progress, QStringLiteral("Проверено платежных поручений: %1 из %2").arg(i + 1).arg(orders.size()));
        for (const OrderChecks::Item &item : OrderChecks::orderItems(orders[i], directory))
            r.orders.append({item.which, item.what, item.where});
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
    // Only -1 means the directory was not read, so a directory read with zero entries still prints
    // its count of 0.
    if (r.entryCount < 0)
        out << QStringLiteral("Справочник плательщиков/получателей не проверен: файл его таблицы не в порядке.");
    else if (r.entries.isEmpty())
        out << QStringLiteral("Справочник плательщиков/получателей: записей %1, замечаний нет.").arg(r.entryCount);
    else
        out << QStringLiteral("Справочник плательщиков/получателей: записей %1, замечаний %2:").arg(r.entryCount).arg(r.entries.size())
            << lines(r.entries);
    // The BIC note appears only when entries were actually checked.
    if (r.entryCount >= 0 && !r.banksChecked)
        out << QStringLiteral("БИК не сверены со справочником банков: файл его таблицы не в порядке.");
    if (r.orderCount < 0)
        out << QStringLiteral("Платежные поручения не проверены: файл таблицы не в порядке.");
    else if (r.orders.isEmpty())
        out << QStringLiteral("Платежные поручения: %1, замечаний нет.").arg(r.orderCount);
    else
        out << QStringLiteral("Платежные поручения: %1, замечаний %2:").arg(r.orderCount).arg(r.orders.size()) << lines(r.orders);
    // ok and faults both count the findings of all three groups alike, so one damaged table file
    // counts the same as one faulty order.
    out << (r.ok() ? QStringLiteral("Итог: нарушений не найдено.") : QStringLiteral("Итог: найдено замечаний: %1.").arg(r.faults()));
    return out;
}
}
