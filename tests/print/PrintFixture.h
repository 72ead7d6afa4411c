/*
 * Builds throwaway databases for the print tests. TempDatabase creates every table listed by
 * TableDefs::all() in a temporary folder and opens a DbTable on one of them. appendRow inserts one
 * record from name/value pairs and posts it. The two fill helpers put a fixed payer, a recipient
 * and orders into tables that are already open. A table must go through TempDatabase::open before
 * appendRow or the fill helpers touch it.
 */
#pragma once
#include "DbTable.h"
#include "PdfText.h"
#include "PayOrderValues.h"
#include "TableDefs.h"

#include <QFile>
#include <QRectF>
#include <QTemporaryDir>

#include <utility>

// A database folder with the three empty tables.
struct TempDatabase {
    // Removed together with its files when the fixture is destroyed, so each test that builds one
    // starts from empty tables.
    QTemporaryDir dir;
    TempDatabase()
    {
        for (const TableDef &d : TableDefs::all())
            DbTable::createTable(dir.path(), d);
    }
    // The folder, table name and index fields are all set before open. The cursor then opens on
    // this folder's table, ordered by the named index fields.
    void open(DbTable &t, const QString &name, const QString &index) const
    {
        t.setDatabaseName(dir.path());
        t.setTableName(name);
        t.setIndexFieldNames(index);
        t.open();
    }
};

using Values = std::initializer_list<std::pair<const char *, QVariant>>;

// Every pair is assigned by field name between append and post, so one call adds one record.
inline void appendRow(DbTable &t, Values values)
{
    t.append();
    for (const auto &[name, value] : values)
        t.fieldByName(QLatin1String(name))->setValue(value);
    t.post();
}

// A payer and a recipient in the directory and an order between them.
inline void addCounterparties(DbTable &payers)
{
    appendRow(payers, {{"PSName", QStringLiteral("Ромашка")},
                       {"PName", QStringLiteral("Общество с ограниченной ответственностью \"Ромашка\"")},
                       {"INN", QStringLiteral("7701234560")}, {"CPP", QStringLiteral("770101001")},
                       {"Bank", QStringLiteral("ПАО Сбербанк г. Москва")}, {"BIK", QStringLiteral("044525225")},
                       {"RBill", QStringLiteral("40702810200000000001")},
                       {"CBill", QStringLiteral("30101810400000000225")}, {"NoSecSign", true}});
    appendRow(payers, {{"PSName", QStringLiteral("УФК")}, {"PName", QStringLiteral("УФК по г. Москве")},
                       {"INN", QStringLiteral("7702345672")}, {"CPP", QStringLiteral("00")},
                       {"Bank", QStringLiteral("ГУ Банка России по ЦФО")}, {"BIK", QStringLiteral("004525988")},
                       {"RBill", QStringLiteral("03100643000000017300")},
                       {"CBill", QStringLiteral("40102810545370000003")}});
}

// All orders share one date, recipient and operation type. Each purpose text carries the order's
// number, and TableDefs::newGridKey() supplies a fresh key for every call.
inline void addOrder(DbTable &pays, double num, double sum, const QString &payer = QStringLiteral("Ромашка"))
{
    appendRow(pays, {{"Num", num}, {"Date", QDate(2024, 3, 5)}, {"Sum", sum}, {"Payer", payer},
                     {"Getter", QStringLiteral("УФК")}, {"OpType", QStringLiteral("01")},
                     {"Dest", QStringLiteral("Оплата по счёту %1").arg(num)},
                     {"GridKey", TableDefs::newGridKey()}});
}
