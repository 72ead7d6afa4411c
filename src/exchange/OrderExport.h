#pragma once
#include "BankExchange.h"
#include "JournalRows.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The export of payment orders into an exchange file for the internet bank.
// Exporting reads the tables on their own and never changes an order.
namespace OrderExport {

// Which orders go into the file.
struct Choice {
    QDate from, to;      // the period, both days included
    QString payer;       // one payer's short name; empty: every payer
    QVector<qint64> ids; // orders chosen in the journal; when given, period and payer do not apply
};

using Counterparty = JournalRows::Counterparty;

struct Order {
    qint64 id = 0;
    double num = 0;
    QDate date;
    double sum = 0;
    QString payType, opType, ochPay;
    QDate payDate;
    QString payer, getter; // short names: the directory's keys
    QString ndsStr, cbc, ocato, osnPe, nper, ptype, yState, dest, pnDoc, uin, npl;
    QDate pDate;
    Counterparty payerEntry, getterEntry;

    QString numberText() const;
    QString title() const; // "№ 15 от 01.03.2024"
};

// The chosen orders in number order, with their payers and recipients.
QVector<Order> read(const QString &folder, const Choice &choice);
// The payers the journal's orders name, sorted: the dialog's list.
QStringList payers(const QString &folder);

// Checks before writing: each adds to `problems` what it finds wrong with
// an order. The first one looks for missing details, which keep an order
// from going to the bank; later checks join it with addCheck, either as such
// (Missing) or as warnings (Warning): an order with warnings only goes when
// the user says so. The user is asked once about all they find. A check may
// read what it needs from the database folder once per export (`prepare`).
using Check = std::function<void(const Order &order, QStringList &problems)>;
enum class CheckKind { Missing, Warning };
int addCheck(Check check, CheckKind kind = CheckKind::Missing,
             std::function<void(const QString &folder)> prepare = {}); // returns a handle for removeCheck
void removeCheck(int handle);
void prepareChecks(const QString &folder);
void missingDetails(const Order &order, QStringList &problems);

struct Problem {
    qint64 id = 0;
    QString title;
    QStringList problems; // missing details: the order cannot go
    QStringList warnings;
    bool blocks() const { return !problems.isEmpty(); }
};
QVector<Problem> check(const QVector<Order> &orders);
// "№ 15 от 01.03.2024: …", one line per order (missing details, then
// warnings), the list cut after `limit` lines.
QString problemList(const QVector<Problem> &problems, int limit = 25);

// Takes the orders with problems out of the list.
void leaveOut(QVector<Order> &orders, const QVector<Problem> &problems);

// What goes into the file for an order, and the file's header.
ExchangeSection documentOf(const Order &order);
ExchangeHeader headerFor(const QVector<Order> &orders);
QString senderName();

// Writes the orders into the exchange file (a new file that replaces the
// old one only when complete); false with the reason in `error`.
bool write(const QString &path, const QVector<Order> &orders, QString *error);
// "Нет платежных поручений для выгрузки за период …": nothing was chosen.
QString nothingText(const Choice &choice);

// The whole command after the dialog: reads the orders, asks about those
// with problems, writes the file and reports. Returns the number of orders
// written; 0 when nothing was written (a message has said why).
int run(const QString &folder, const Choice &choice, const QString &path);
// "Выгружено 3 платежных поручения в файл …"
QString doneText(int count, const QString &path);
QString caption();
}
