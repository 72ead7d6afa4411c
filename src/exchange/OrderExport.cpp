/*
 * Builds the bank exchange file from the payment journal. run() reads the orders chosen by id or
 * by period and payer, and every registered check adds findings to an order's problems or its
 * warnings. After that run() asks whether to leave out blocked orders and go on, writes the rest
 * and reports how many went out. Checks live in one static list that starts with missingDetails
 * and grows through addCheck; prepareChecks runs each check's prepare step with the database
 * folder before check() applies them. Each order becomes a "Платежное поручение" section through
 * documentOf, and headerFor derives the period and payer accounts from the same orders.
 */
#include "OrderExport.h"

#include "Clock.h"
#include "DbTable.h"
#include "Plural.h"
#include "Prompt.h"
#include "Version.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

using namespace OrderExport;

// The document date that stands for "0".
const QDate kZeroDocDate(2000, 12, 12);

// One registered check: handle is what addCheck returns and removeCheck matches, kind chooses
// whether findings go to problems or warnings, and prepare may be empty.
struct Registered {
    int handle = 0;
    Check check;
    CheckKind kind = CheckKind::Missing;
    std::function<void(const QString &)> prepare;
};

QVector<Registered> &registeredChecks()
{
    // Built on first use with missingDetails under handle 0; addCheck hands out handles from 1, so
    // no handle it returns removes the built-in check.
    static QVector<Registered> checks{{0, &OrderExport::missingDetails, CheckKind::Missing, {}}};
    return checks;
}

// Absolute path with native separators, used in messages to the user.
QString native(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// The tax period as the bank wants it: the mask's points without anything
// in between mean no period, "0" alone means "0".
QString taxPeriod(const QString &stored)
{
    // Spaces are removed only to recognise the two empty forms: " . . " becomes ".." and " 0 . . "
    // becomes "0..". Any other value keeps its inner spaces and is only trimmed.
    QString compact = stored;
    compact.remove(QLatin1Char(' '));
    if (compact == QLatin1String(".."))
        return QString();
    if (compact == QLatin1String("0.."))
        return QStringLiteral("0");
    return stored.trimmed();
}

// "00" is how the directory says "no KPP" (the printed form leaves it out too).
QString kppText(const QString &kpp) { return kpp == QLatin1String("00") ? QString() : kpp; }

void addCounterparty(ExchangeSection &d, const QString &role, const Counterparty &c, const QString &shortName)
{
    // The name is the directory's full name, or its short name when the full one is blank, or the
    // journal's own text when no entry was found; simplified() collapses runs of blanks.
    const QString name = BankExchange::oneLine(c.found ? (c.name.trimmed().isEmpty() ? c.shortName : c.name) : shortName).simplified();
    // The bank text splits into name and place, which go to Банк1 and Банк2.
    const auto [bankName, place] = BankExchange::splitBankPlace(BankExchange::oneLine(c.bank));
    // Keys are the role plus a suffix, e.g. ПлательщикСчет, and are added in this order; the
    // account is written under both Счет and РасчСчет.
    d.add(role + QStringLiteral("Счет"), c.account);
    // With an INN the combined field reads "ИНН 1234567890 Name"; without one it is the name
    // alone.
    d.add(role, c.inn.isEmpty() ? name : QStringLiteral("ИНН %1 %2").arg(c.inn, name));
    d.add(role + QStringLiteral("ИНН"), c.inn);
    d.add(role + QStringLiteral("КПП"), kppText(c.kpp));
    d.add(role + QStringLiteral("1"), name);
    d.add(role + QStringLiteral("РасчСчет"), c.account);
    d.add(role + QStringLiteral("Банк1"), bankName);
    d.add(role + QStringLiteral("Банк2"), place);
    d.add(role + QStringLiteral("БИК"), c.bik);
    d.add(role + QStringLiteral("Корсчет"), c.corrAccount);
}

// `who` names the role ("плательщик"), `whose` the same in the genitive ("плательщика").
void missing(const QString &who, const QString &whose, const QString &shortName, const Counterparty &c, QStringList &problems)
{
    // Stops at the first finding that applies: no name, then no directory entry, then blank
    // details. A missing entry is therefore never also reported as lacking fields.
    if (shortName.trimmed().isEmpty()) {
        problems << QStringLiteral("не указан %1").arg(who);
        return;
    }
    if (!c.found) {
        problems << QStringLiteral("%1 «%2» не найден в справочнике").arg(who, shortName);
        return;
    }
    QStringList lacks;
    if (c.account.isEmpty())
        lacks << QStringLiteral("счет");
    if (c.bik.isEmpty())
        lacks << QStringLiteral("БИК");
    if (c.inn.isEmpty())
        lacks << QStringLiteral("ИНН");
    // The verb takes the plural ending when more than one detail lacks, e.g. "у плательщика «X» не
    // заполнены счет, БИК".
    if (!lacks.isEmpty())
        problems << QStringLiteral("у %1 «%2» не заполнен%3 %4")
                        .arg(whose, shortName, lacks.size() > 1 ? QStringLiteral("ы") : QString(), lacks.join(QStringLiteral(", ")));
}

} // namespace

namespace OrderExport {

QString caption() { return QStringLiteral("Выгрузка в банк"); }

// KV_VERSION_STRING is joined to the literal at compile time, so it has to expand to a string
// literal.
QString senderName() { return QStringLiteral("Квитон " KV_VERSION_STRING); }

QString Order::numberText() const { return BankExchange::numberText(num); }

QString Order::title() const
{
    const QString d = BankExchange::dateText(date);
    // An order without a valid date is titled by number alone, e.g. "№ 15"; otherwise the title
    // reads "№ 15 от" followed by its dd.mm.yyyy date.
    return d.isEmpty() ? QStringLiteral("№ %1").arg(numberText()) : QStringLiteral("№ %1 от %2").arg(numberText(), d);
}

QVector<Order> read(const QString &folder, const Choice &choice)
{
    // The whole directory is loaded once, so each order's two lookups need no further reads of
    // PayerDB.
    const QHash<QString, Counterparty> directory = JournalRows::directory(folder);
    auto pays = JournalRows::open(folder, QStringLiteral("PaysDB"));
    DbTable &t = *pays;
    const auto field = [&t](const char *name) { return t.fieldByName(QString::fromLatin1(name)); };
    DbField *id = field("Id"), *num = field("Num"), *date = field("Date"), *sum = field("Sum"), *payType = field("PayType"),
            *opType = field("OpType"), *ochPay = field("OchPay"), *payDate = field("PayDate"), *payer = field("Payer"),
            *getter = field("Getter"), *ndsStr = field("NDSStr"), *cbc = field("CBC"), *ocato = field("OCATO"),
            *osnPe = field("OsnPe"), *nper = field("NPer"), *ptype = field("PType"), *yState = field("YState"),
            *dest = field("Dest"), *pDate = field("PDate"), *pnDoc = field("PNdoc"), *uin = field("UIN"), *npl = field("Npl");
    // Duplicate ids collapse in the set, and an id absent from the table simply never matches.
    const QSet<qint64> ids(choice.ids.cbegin(), choice.ids.cend());
    const bool byIds = !choice.ids.isEmpty();

    QVector<Order> orders;
    JournalRows::scan(t, [&](DbTable &) {
        // The cheap questions first: the other fields are read only for the chosen rows.
        if (byIds) {
            if (!ids.contains(id->value().toLongLong()))
                return;
        } else {
            const QVariant d = date->value();
            // A row without a date is never exported by period; both ends of the period are
            // inclusive.
            if (d.isNull() || d.toDate() < choice.from || d.toDate() > choice.to)
                return;
            // The payer must match exactly as stored; an empty choice accepts every payer.
            if (!choice.payer.isEmpty() && payer->asString() != choice.payer)
                return;
        }
        Order o;
        o.id = id->value().toLongLong();
        o.num = num->asFloat();
        o.date = date->asDate();
        o.sum = sum->asFloat();
        o.payType = payType->asString().trimmed();
        o.opType = opType->asString().trimmed();
        o.ochPay = ochPay->asString().trimmed();
        o.payDate = payDate->asDate();
        o.payer = payer->asString();
        o.getter = getter->asString();
        o.ndsStr = ndsStr->asString();
        o.cbc = cbc->asString().trimmed();
        o.ocato = ocato->asString().trimmed();
        o.osnPe = osnPe->asString().trimmed();
        o.nper = nper->asString();
        o.ptype = ptype->asString().trimmed();
        o.yState = yState->asString().trimmed();
        o.dest = dest->asString();
        o.pDate = pDate->asDate();
        o.pnDoc = pnDoc->asString().trimmed();
        o.uin = uin->asString().trimmed();
        o.npl = npl->asString().trimmed();
        // value() gives a default Counterparty with found false for an unknown name, which
        // missingDetails then reports.
        o.payerEntry = directory.value(o.payer);
        o.getterEntry = directory.value(o.getter);
        orders.append(std::move(o));
    }, false);
    // Orders are sorted by number, then date, then id, so the file's order does not depend on the
    // table's file order.
    std::sort(orders.begin(), orders.end(), [](const Order &a, const Order &b) {
        if (a.num != b.num)
            return a.num < b.num;
        if (a.date != b.date)
            return a.date < b.date;
        return a.id < b.id;
    });
    return orders;
}

// Names are kept as stored, untrimmed, so two spellings that differ only in outer blanks are
// separate entries; blank names are dropped.
QStringList payers(const QString &folder)
{
    auto pays = JournalRows::open(folder, QStringLiteral("PaysDB"));
    DbField *payer = pays->fieldByName(QStringLiteral("Payer"));
    QSet<QString> seen;
    JournalRows::scan(*pays, [&](DbTable &) {
        const QString p = payer->asString();
        if (!p.trimmed().isEmpty())
            seen.insert(p);
    }, false);
    QStringList out(seen.cbegin(), seen.cend());
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.localeAwareCompare(b) < 0; });
    return out;
}

int addCheck(Check check, CheckKind kind, std::function<void(const QString &)> prepare)
{
    // The counter only grows, so a removed handle is never handed out again.
    static int last = 0;
    registeredChecks().append({++last, std::move(check), kind, std::move(prepare)});
    return last;
}

void removeCheck(int handle)
{
    auto &checks = registeredChecks();
    // Removes every entry with that handle; an unknown handle changes nothing.
    checks.erase(std::remove_if(checks.begin(), checks.end(), [handle](const auto &c) { return c.handle == handle; }), checks.end());
}

void prepareChecks(const QString &folder)
{
    // Runs in registration order; checks without a prepare step are skipped.
    for (const Registered &c : std::as_const(registeredChecks()))
        if (c.prepare)
            c.prepare(folder);
}

void missingDetails(const Order &order, QStringList &problems)
{
    missing(QStringLiteral("плательщик"), QStringLiteral("плательщика"), order.payer, order.payerEntry, problems);
    missing(QStringLiteral("получатель"), QStringLiteral("получателя"), order.getter, order.getterEntry, problems);
}

QVector<Problem> check(const QVector<Order> &orders)
{
    QVector<Problem> out;
    for (const Order &o : orders) {
        // Each order gets one Problem gathering the findings of every check. Orders without
        // findings are left out, so an empty result means every order passed.
        Problem p{o.id, QString(), {}, {}};
        for (const auto &c : registeredChecks())
            c.check(o, c.kind == CheckKind::Missing ? p.problems : p.warnings);
        if (!p.problems.isEmpty() || !p.warnings.isEmpty()) {
            p.title = o.title();
            out.append(std::move(p));
        }
    }
    return out;
}

QString problemList(const QVector<Problem> &problems, int limit)
{
    QStringList lines;
    // Shows at most limit orders, one line each, with problems before warnings; e.g. 12 entries
    // with a limit of 10 give 10 lines and then "… и еще 2 поручения".
    for (int i = 0; i < problems.size() && i < limit; ++i)
        lines << QStringLiteral("%1: %2").arg(problems[i].title, (problems[i].problems + problems[i].warnings).join(QStringLiteral("; ")));
    if (problems.size() > limit) {
        const int rest = int(problems.size()) - limit;
        lines << QStringLiteral("… и еще %1 %2").arg(rest).arg(plural(rest, "поручение", "поручения", "поручений"));
    }
    return lines.join(QLatin1Char('\n'));
}

ExchangeSection documentOf(const Order &o)
{
    ExchangeSection d;
    d.type = QStringLiteral("Платежное поручение");
    d.add(QStringLiteral("Номер"), o.numberText());
    d.add(QStringLiteral("Дата"), BankExchange::dateText(o.date));
    // The double sum is rounded to whole kopecks and then formatted, so 1500.5 is written as
    // 1500.50.
    d.add(QStringLiteral("Сумма"), BankExchange::amountText(BankExchange::kopecks(o.sum)));
    addCounterparty(d, QStringLiteral("Плательщик"), o.payerEntry, o.payer);
    addCounterparty(d, QStringLiteral("Получатель"), o.getterEntry, o.getter);
    d.add(QStringLiteral("ВидПлатежа"), o.payType);
    d.add(QStringLiteral("ВидОплаты"), o.opType);
    // An empty UIN is written as "0".
    d.add(QStringLiteral("Код"), o.uin.isEmpty() ? QStringLiteral("0") : o.uin);
    d.add(QStringLiteral("КодНазПлатежа"), o.npl);
    d.add(QStringLiteral("СрокПлатежа"), BankExchange::dateText(o.payDate));
    d.add(QStringLiteral("Очередность"), o.ochPay);
    // The purpose as printed: the text, then the VAT line, on one line.
    QString purpose = o.dest.trimmed();
    const QString vat = o.ndsStr.trimmed();
    if (!vat.isEmpty())
        purpose += (purpose.isEmpty() ? QString() : QStringLiteral(" ")) + vat;
    d.add(QStringLiteral("НазначениеПлатежа"), BankExchange::oneLine(purpose));
    // The tax fields are written only when the composer status is filled in; other orders carry
    // none of these keys.
    if (!o.yState.isEmpty()) {
        d.add(QStringLiteral("СтатусСоставителя"), o.yState);
        d.add(QStringLiteral("ПоказательКБК"), o.cbc);
        d.add(QStringLiteral("ОКАТО"), o.ocato);
        d.add(QStringLiteral("ПоказательОснования"), o.osnPe);
        d.add(QStringLiteral("ПоказательПериода"), taxPeriod(o.nper));
        d.add(QStringLiteral("ПоказательНомера"), o.pnDoc);
        // A date equal to kZeroDocDate is written as "0"; any other date goes through dateText, so
        // an invalid date gives an empty value.
        d.add(QStringLiteral("ПоказательДаты"), o.pDate == kZeroDocDate ? QStringLiteral("0") : BankExchange::dateText(o.pDate));
        d.add(QStringLiteral("ПоказательТипа"), o.ptype);
    }
    return d;
}

ExchangeHeader headerFor(const QVector<Order> &orders)
{
    ExchangeHeader h;
    h.sender = senderName();
    h.created = Clock::now();
    QSet<QString> seen;
    for (const Order &o : orders) {
        // first and last are the earliest and latest valid order dates; with no valid date both
        // stay invalid.
        if (o.date.isValid()) {
            if (!h.first.isValid() || o.date < h.first)
                h.first = o.date;
            if (!h.last.isValid() || o.date > h.last)
                h.last = o.date;
        }
        const QString account = o.payerEntry.account;
        // Each payer account is listed once, in the order first met, and empty accounts are
        // skipped.
        if (!account.isEmpty() && !seen.contains(account)) {
            seen.insert(account);
            h.accounts << account;
        }
    }
    return h;
}

QString doneText(int count, const QString &path)
{
    return QStringLiteral("Выгружено %1 %2 в файл %3")
        .arg(count)
        .arg(plural(count, "платежное поручение", "платежных поручения", "платежных поручений"), native(path));
}

void leaveOut(QVector<Order> &orders, const QVector<Problem> &problems)
{
    // Removes every order whose id appears among the problems and keeps the rest in their sorted
    // order.
    QSet<qint64> left;
    for (const Problem &p : problems)
        left.insert(p.id);
    orders.erase(std::remove_if(orders.begin(), orders.end(), [&left](const Order &o) { return left.contains(o.id); }),
                 orders.end());
}

bool write(const QString &path, const QVector<Order> &orders, QString *error)
{
    QVector<ExchangeSection> documents;
    documents.reserve(orders.size());
    for (const Order &o : orders)
        documents.append(documentOf(o));
    BankExchangeWriter writer;
    if (writer.writeFile(path, headerFor(orders), documents))
        return true;
    // error may be null, and then the writer's message is dropped.
    if (error)
        *error = writer.errorString();
    return false;
}

QString nothingText(const Choice &choice)
{
    QString text = QStringLiteral("Нет платежных поручений для выгрузки");
    // An id export names no period; a period export with a payer reads "… за период с A по B у
    // плательщика «X».".
    if (choice.ids.isEmpty()) {
        text += QStringLiteral(" за период с %1 по %2").arg(BankExchange::dateText(choice.from), BankExchange::dateText(choice.to));
        if (!choice.payer.isEmpty())
            text += QStringLiteral(" у плательщика «%1»").arg(choice.payer);
    }
    return text + QLatin1Char('.');
}

// Returns the number of orders written, and 0 when nothing was found, the user declined, every
// order was blocked or writing failed. The export form stores the folder only on a positive
// result.
int run(const QString &folder, const Choice &choice, const QString &path)
{
    QVector<Order> orders = read(folder, choice);
    if (orders.isEmpty()) {
        Prompt::messageBox(caption(), nothingText(choice), Prompt::Ok, Prompt::Information);
        return 0;
    }
    prepareChecks(folder);
    // Each problem goes to exactly one list: blocked when blocks() says so, warned otherwise.
    const QVector<Problem> problems = check(orders);
    QVector<Problem> blocked, warned;
    for (const Problem &p : problems)
        (p.blocks() ? blocked : warned).append(p);
    // With warnings present, one question covers both lists, and Yes drops only the blocked orders
    // while the warned ones are sent.
    if (!warned.isEmpty()) {
        // Details that look wrong: the user may send them all the same.
        const int rest = int(orders.size() - blocked.size());
        QString text;
        if (!blocked.isEmpty())
            text = QStringLiteral("Не хватает реквизитов в %1 из %2 платежных поручений:\n\n%3\n\n")
                       .arg(blocked.size())
                       .arg(orders.size())
                       .arg(problemList(blocked));
        text += QStringLiteral("Ошибки в реквизитах %1 из %2 платежных поручений:\n\n%3\n\n")
                    .arg(warned.size())
                    .arg(orders.size())
                    .arg(problemList(warned));
        text += blocked.isEmpty()
                    ? QStringLiteral("Выгрузить все платежные поручения (%1), в том числе с ошибками?").arg(rest)
                    : QStringLiteral("Выгрузить остальные (%1), в том числе с ошибками? Поручения из первого списка выгружены не будут.")
                          .arg(rest);
        if (Prompt::messageBox(caption(), text, Prompt::Yes | Prompt::No, Prompt::Warning) != Prompt::Yes)
            return 0;
        leaveOut(orders, blocked);
    } else if (!problems.isEmpty()) {
        // When every order is blocked, nothing is written and the user is only told so, since
        // there is nothing left to offer.
        if (problems.size() == orders.size()) {
            Prompt::messageBox(caption(),
                               QStringLiteral("Ни одно платежное поручение не выгружено: не хватает реквизитов.\n\n%1\n\n"
                                              "Заполните реквизиты в справочнике плательщиков/получателей.")
                                   .arg(problemList(problems)),
                               Prompt::Ok, Prompt::Warning);
            return 0;
        }
        // e.g. 10 orders with 3 blocked ask whether to send the other 7.
        const int rest = int(orders.size() - problems.size());
        const int answer = Prompt::messageBox(
            caption(),
            QStringLiteral("Не хватает реквизитов в %1 из %2 платежных поручений:\n\n%3\n\n"
                           "Выгрузить остальные (%4)? Поручения из списка выгружены не будут.")
                .arg(problems.size())
                .arg(orders.size())
                .arg(problemList(problems))
                .arg(rest),
            Prompt::Yes | Prompt::No, Prompt::Warning);
        if (answer != Prompt::Yes)
            return 0;
        leaveOut(orders, problems);
    }
    QString error;
    // The writer's own error text is shown as it is, and nothing counts as exported.
    if (!write(path, orders, &error)) {
        Prompt::messageBox(caption(), error, Prompt::Ok, Prompt::Error);
        return 0;
    }
    const int count = int(orders.size());
    Prompt::messageBox(caption(), doneText(count, path), Prompt::Ok, Prompt::Information);
    return count;
}
}
