#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The check of a database: its table files are sound and of our making,
// then the checks of the details over every directory entry and every
// order, which include orders naming a payer or recipient the directory
// lacks. Only reads; works beside other copies of the program.
namespace DbCheck {

struct Finding {
    QString which; // "PaysDB.DB", "«Ромашка»", "Платежное поручение № 15 от 01.03.2024"
    QString what;
    QString where; // the field, when there is one: "ИНН", "Получатель"
};

struct Result {
    QString folder;
    QVector<Finding> tables;  // missing, damaged, foreign or unreadable table files
    QVector<Finding> entries; // directory entries with faulty details
    QVector<Finding> orders;  // orders naming unknown payers or recipients, or with faulty details
    int entryCount = -1;      // -1: not read (the directory's file is not sound)
    int orderCount = -1;
    bool banksChecked = false; // BICs looked up in the bank directory
    bool ok() const { return tables.isEmpty() && entries.isEmpty() && orders.isEmpty(); }
    int faults() const { return int(tables.size() + entries.size() + orders.size()); }
};

// One line per step, for a progress display.
using Progress = std::function<void(const QString &)>;
Result run(const QString &folder, const Progress &progress = {});

// The result as a report for the user, a line each.
QStringList report(const Result &result);
}
