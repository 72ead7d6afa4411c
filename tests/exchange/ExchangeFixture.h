#pragma once
// A database folder of empty tables with the payers, recipients and orders a
// test puts in, for the exchange file's export and statement import.
#include "DbTable.h"
#include "TableDefs.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>
#include <utility>

using FieldValues = QList<std::pair<QString, QVariant>>;

struct ExchangeDb {
    QTemporaryDir dir;
    QString folder;

    ExchangeDb()
    {
        folder = dir.path() + QLatin1Char('/');
        for (const TableDef &d : TableDefs::all())
            DbTable::createTable(folder, d);
    }

    std::unique_ptr<DbTable> table(const char *name)
    {
        auto t = std::make_unique<DbTable>();
        t->setDatabaseName(folder);
        t->setTableName(QString::fromLatin1(name));
        t->open();
        return t;
    }

    // Short name, full name, INN, KPP, bank, BIC, account, correspondent account.
    void addPayer(const QStringList &v)
    {
        if (!m_payers)
            m_payers = table("PayerDB");
        DbTable *t = m_payers.get();
        static const char *const names[] = {"PSName", "PName", "INN", "CPP", "Bank", "BIK", "RBill", "CBill"};
        t->append();
        for (int i = 0; i < v.size() && i < 8; ++i)
            t->fieldByName(QString::fromLatin1(names[i]))->setAsString(v[i]);
        t->post();
    }

    // An order numbered `num`; returns its id.
    qint64 addOrder(double num, const QDate &date, double sum, const FieldValues &fields = {})
    {
        if (!m_pays)
            m_pays = table("PaysDB");
        DbTable *t = m_pays.get();
        t->append();
        t->fieldByName(QStringLiteral("Num"))->setAsFloat(num);
        t->fieldByName(QStringLiteral("Date"))->setAsDate(date);
        t->fieldByName(QStringLiteral("Sum"))->setAsFloat(sum);
        t->fieldByName(QStringLiteral("OpType"))->setAsString(QStringLiteral("01"));
        t->fieldByName(QStringLiteral("GridKey"))->setAsString(TableDefs::newGridKey());
        for (const auto &[name, value] : fields)
            t->fieldByName(name)->setValue(value);
        t->post();
        return t->fieldByName(QStringLiteral("Id"))->value().toLongLong();
    }

    // A field of the order with that id, as stored.
    QVariant value(qint64 id, const char *field)
    {
        auto t = table("PaysDB");
        if (!t->locate(QStringLiteral("Id"), id))
            return QStringLiteral("<no order %1>").arg(id);
        return t->fieldByName(QString::fromLatin1(field))->value();
    }

    // Every value of every order, to see that nothing changed.
    QList<QVariantList> allOrders()
    {
        auto t = table("PaysDB");
        QList<QVariantList> out;
        for (t->first(); !t->eof(); t->next()) {
            QVariantList row;
            for (int i = 0; i < t->fieldCount(); ++i)
                row << t->fields(i)->value();
            out << row;
        }
        return out;
    }

private:
    std::unique_ptr<DbTable> m_payers, m_pays; // kept open while the test fills them
};

