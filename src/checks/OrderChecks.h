#pragma once
#include "DetailChecks.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class DbTable;

// The checks applied to the database: an order with its payer and recipient
// from the directory, and every entry and order at once ("Проверить
// реквизиты"). Tables are only read, by row number or key, so no window's
// current row moves and no pending edit is touched.
namespace OrderChecks {

using DetailChecks::Banks;
using DetailChecks::Entry;

// The payer directory and the bank directory as the checks see them.
class Directory {
public:
    virtual ~Directory() = default;
    virtual std::optional<Entry> entry(const QString &shortName) const = 0;
    virtual const Banks &banks() const = 0;
};

// Looks each entry and BIC up in the tables when asked: for one entry or one order.
class TableDirectory : public Directory, private Banks {
public:
    TableDirectory(DbTable &payers, DbTable &banks) : m_payers(payers), m_banks(banks) {}
    std::optional<Entry> entry(const QString &shortName) const override;
    const Banks &banks() const override { return *this; }

private:
    bool filled() const override;
    bool knows(const QString &bic) const override;
    DbTable &m_payers;
    DbTable &m_banks;
};

// Everything read once: for all orders at a time.
class DirectorySnapshot : public Directory {
public:
    // Reads every entry of the payer table and, with withBanks, every BIC of
    // the bank table of the database folder, through table objects of its own.
    explicit DirectorySnapshot(const QString &folder, bool withBanks = true);
    // The BICs of the bank table of a database folder.
    static DetailChecks::BankSet readBanks(const QString &folder);
    DirectorySnapshot() = default;
    std::optional<Entry> entry(const QString &shortName) const override;
    const Banks &banks() const override { return m_banks; }
    const QVector<Entry> &entries() const { return m_entries; }
    void add(const Entry &e);
    DetailChecks::BankSet &bankSet() { return m_banks; }

private:
    QVector<Entry> m_entries; // the table's order
    QHash<QString, int> m_byName;
    DetailChecks::BankSet m_banks;
};

// An order's fields the checks look at.
struct Order {
    qint64 id = 0;
    double num = 0;
    QDate date;
    QString payer, getter;
    DetailChecks::TaxFields tax;
    QString title() const; // "Платежное поручение № 15 от 01.03.2024"
};
// The current row of the journal's table (a pending edit with what it holds now).
Order currentOrder(DbTable &pays);

// Everything wrong with an order: a payer or recipient not given or not in
// the directory, what is wrong with their details (an empty account or BIC
// included: the order cannot go without them), and the tax fields. Each
// text names what it is about: "Получатель «ИФНС 15»: контрольный ключ
// счета не соответствует БИК".
// For an order being typed: it has no payer or recipient yet
// (not RequireParties: that they are not given is left out), and its
// editor shows their names beside the line (not NameParties: "Получатель:
// …" without the name).
enum Option { RequireParties = 1, NameParties = 2, AllOptions = 3 };
QStringList orderProblems(const Order &order, const Directory &directory, int options = AllOptions);
// The payer's and recipient's part of it alone.
DetailChecks::Findings partyFindings(const Order &order, const Directory &directory, int options = AllOptions);

// One line of the list of "Проверить реквизиты".
struct Item {
    enum Kind { DirectoryEntry, PaymentOrder } kind = DirectoryEntry;
    QString name;     // the entry's short name
    qint64 orderId = 0;
    QString which;    // "«Ромашка»" or "Платежное поручение № 15 от 01.03.2024"
    QString what;     // the problem
    QString where;    // the field
};
// The problems of one entry, and of one order as the list shows them: its
// own fields and whether its payer and recipient are given and in the
// directory (what is wrong with an entry is listed once, under the entry).
QVector<Item> entryItems(const Entry &entry, const Banks &banks);
QVector<Item> orderItems(const Order &order, const Directory &directory);
// The orders of the database folder that `view` lets through (every order
// when it is unset), in number order. They are read through a table object
// of their own, only the fields the checks need, so that neither the
// journal's current row nor an edit in progress is touched.
QVector<Order> readOrders(const QString &folder, const std::function<bool(DbTable &)> &view = {});
// Every entry of the directory and every order the view lets through, entries first.
QVector<Item> checkAll(const QString &folder, const std::function<bool(DbTable &)> &view = {});
// The same over what is read already.
QVector<Item> checkAll(const DirectorySnapshot &directory, const QVector<Order> &orders);

// The question before an order with problems goes on: the problems, one a
// line, then `question`. Empty when there are none.
QString problemsQuestion(const QString &lead, const QStringList &problems, const QString &question);
// Asks once, with the problems listed, whether to go on with an order the
// checks find fault with. True when they find none or the user says Yes.
bool confirmOrder(const Order &order, const Directory &directory, const QString &caption, const QString &question);
}
