/*
 * Reads orders and directory entries from the database and runs the detail checks on them.
 * Directory hides where entries and BICs come from: TableDirectory asks the open tables on each
 * call, while DirectorySnapshot reads both tables once and answers from memory. Order carries the
 * fields the checks use and is filled by currentOrder or readOrders. The remaining functions turn
 * findings into texts for one order, rows for the full list, or a Yes/No question.
 */
#include "OrderChecks.h"

#include "DbTable.h"
#include "JournalRows.h"
#include "Prompt.h"

#include <algorithm>

namespace OrderChecks {

using DetailChecks::Field;
using DetailChecks::Findings;

namespace {

// The Entry fields in the order Entry declares them: short name, INN, KPP, BIC, account,
// correspondent account; entryOf and the snapshot constructor rely on this order.
const char *const kEntryFields[] = {"PSName", "INN", "CPP", "BIK", "RBill", "CBill"};

Entry entryOf(const Row &values, const int (&at)[6])
{
    // An index of -1, which fieldIndexes gives for a field the table lacks, or one past the row's
    // end yields an empty string.
    const auto text = [&](int i) { return at[i] >= 0 && at[i] < values.size() ? values[at[i]].toString() : QString(); };
    return Entry{text(0), text(1), text(2), text(3), text(4), text(5)};
}

void fieldIndexes(DbTable &t, const char *const *names, int count, int *out)
{
    for (int i = 0; i < count; ++i) {
        const DbField *f = t.findField(QString::fromLatin1(names[i]));
        out[i] = f ? f->index() : -1;
    }
}

// "Получатель «ИФНС 15»" in front of what is wrong with it.
QString party(Field role, const QString &name)
{
    return QStringLiteral("%1 «%2»").arg(DetailChecks::fieldCaption(role), name);
}

// Who is missing: not given, or not in the directory.
std::optional<QString> missingParty(Field role, const QString &name, const Directory &directory, std::optional<Entry> *found)
{
    // A blank name gives the "not given" text and leaves *found unset. Otherwise *found receives
    // the directory lookup, which the caller then checks further.
    const bool payer = role == Field::Payer;
    if (name.trimmed().isEmpty())
        return payer ? QStringLiteral("Не указан плательщик") : QStringLiteral("Не указан получатель");
    *found = directory.entry(name);
    if (!*found)
        return party(role, name) + QStringLiteral(" не найден в справочнике");
    return std::nullopt;
}

// Read by position in readOrders: Id, Num, Date, Payer, Getter, then the five tax fields in
// TaxFields' order; kOrderFieldCount must equal the list's length.
const char *const kOrderFields[] = {"Id", "Num", "Date", "Payer", "Getter", "YState", "CBC", "OCATO", "NPer", "UIN"};
constexpr int kOrderFieldCount = 10;

} // namespace

// ---- Directories ----------------------------------------------------------------

std::optional<Entry> TableDirectory::entry(const QString &shortName) const
{
    // An inactive table or an empty name finds nothing; the name is passed on untrimmed.
    if (!m_payers.active() || shortName.isEmpty())
        return std::nullopt;
    const QVector<qint64> ids = m_payers.findIds(QStringLiteral("PSName"), shortName);
    if (ids.isEmpty())
        return std::nullopt;
    int at[6];
    fieldIndexes(m_payers, kEntryFields, 6, at);
    // With several entries of one short name, the first id findIds returns is used; field indexes
    // are looked up afresh on each call.
    return entryOf(m_payers.rowById(ids.first()), at);
}

bool TableDirectory::filled() const { return m_banks.active() && m_banks.recordCount() > 0; }

bool TableDirectory::knows(const QString &bic) const
{
    return m_banks.active() && !m_banks.findIds(QStringLiteral("BIK"), bic).isEmpty();
}

DirectorySnapshot::DirectorySnapshot(const QString &folder, bool withBanks)
{
    auto payers = JournalRows::open(folder, QStringLiteral("PayerDB"));
    DbField *f[6];
    for (int i = 0; i < 6; ++i)
        f[i] = payers->fieldByName(QString::fromLatin1(kEntryFields[i]));
    JournalRows::scan(*payers, [&](DbTable &) {
        add(Entry{f[0]->asString(), f[1]->asString(), f[2]->asString(), f[3]->asString(), f[4]->asString(), f[5]->asString()});
    }, false);
    // In the directory's order, as its window lists them.
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) { return a.shortName < b.shortName; });
    // Sorting moves entries, so the indexes add stored are stale and the hash is rebuilt. Where
    // short names repeat, insert keeps the last index, and since std::sort is not stable, which
    // duplicate that is varies.
    m_byName.clear();
    for (int i = 0; i < m_entries.size(); ++i)
        m_byName.insert(m_entries[i].shortName, i);
    if (withBanks)
        m_banks = readBanks(folder);
}

DetailChecks::BankSet DirectorySnapshot::readBanks(const QString &folder)
{
    DetailChecks::BankSet out;
    auto banks = JournalRows::open(folder, QStringLiteral("bank"));
    const DbField *bik = banks->fieldByName(QStringLiteral("BIK"));
    // BankSet::add trims each BIC; an empty bank table gives an empty set, which the checks treat
    // as no directory.
    JournalRows::scan(*banks, [&](DbTable &) { out.add(bik->asString()); }, false);
    return out;
}

void DirectorySnapshot::add(const Entry &e)
{
    m_byName.insert(e.shortName, int(m_entries.size()));
    m_entries.append(e);
}

std::optional<Entry> DirectorySnapshot::entry(const QString &shortName) const
{
    const auto it = m_byName.constFind(shortName);
    if (it == m_byName.constEnd())
        return std::nullopt;
    return m_entries[*it];
}

// ---- Orders ---------------------------------------------------------------------

QString Order::title() const
{
    // The date part is added only when the date is valid, so an order without a date reads as its
    // number alone.
    QString t = QStringLiteral("Платежное поручение № %1").arg(DbField::formatFloat(num));
    if (date.isValid())
        t += QStringLiteral(" от %1").arg(date.toString(QStringLiteral("dd.MM.yyyy")));
    return t;
}

Order currentOrder(DbTable &pays)
{
    Order o;
    // An inactive table gives the default Order: id 0 and empty fields.
    if (!pays.active())
        return o;
    // Optional fields read through findField give an empty string when the table lacks them; Num
    // and Date go through fieldByName.
    const auto text = [&](const char *name) {
        const DbField *f = pays.findField(QString::fromLatin1(name));
        return f ? f->asString() : QString();
    };
    o.id = pays.currentId();
    o.num = pays.fieldByName(QStringLiteral("Num"))->asFloat();
    o.date = pays.fieldByName(QStringLiteral("Date"))->asDate();
    o.payer = text("Payer");
    o.getter = text("Getter");
    o.tax = {text("YState"), text("CBC"), text("OCATO"), text("NPer"), text("UIN")};
    return o;
}

QVector<Order> readOrders(const QString &folder, const std::function<bool(DbTable &)> &view)
{
    QVector<Order> out;
    auto pays = JournalRows::open(folder, QStringLiteral("PaysDB"));
    DbField *f[kOrderFieldCount];
    for (int i = 0; i < kOrderFieldCount; ++i)
        f[i] = pays->fieldByName(QString::fromLatin1(kOrderFields[i]));
    JournalRows::scan(*pays, [&](DbTable &t) {
        if (view && !view(t))
            return;
        Order o;
        o.id = f[0]->value().toLongLong();
        o.num = f[1]->asFloat();
        o.date = f[2]->asDate();
        o.payer = f[3]->asString();
        o.getter = f[4]->asString();
        o.tax = {f[5]->asString(), f[6]->asString(), f[7]->asString(), f[8]->asString(), f[9]->asString()};
        out.append(std::move(o));
    }, false);
    // The journal's order.
    std::sort(out.begin(), out.end(), [](const Order &a, const Order &b) {
        // Sorts by number, then date, then id: two orders numbered 15 follow their dates, and
        // equal dates fall back to id, so the result does not depend on scan order.
        if (a.num != b.num)
            return a.num < b.num;
        if (a.date != b.date)
            return a.date < b.date;
        return a.id < b.id;
    });
    return out;
}

Findings partyFindings(const Order &order, const Directory &directory, int options)
{
    Findings out;
    for (const auto &[role, name] : {std::pair{Field::Payer, order.payer}, std::pair{Field::Getter, order.getter}}) {
        // Without RequireParties a blank payer or recipient is skipped entirely; with it,
        // missingParty reports it as not given.
        if (!(options & RequireParties) && name.trimmed().isEmpty())
            continue;
        std::optional<Entry> entry;
        if (const auto missing = missingParty(role, name, directory, &entry)) {
            out.append({role, *missing});
            continue;
        }
        // With NameParties the prefix is "Получатель «Name»: ", otherwise the caption alone, as in
        // "Получатель: ".
        const QString who = ((options & NameParties) ? party(role, name) : DetailChecks::fieldCaption(role)) + QStringLiteral(": ");
        // The order cannot go without these; with an account given, the
        // entry's own check names a missing BIC.
        const bool noAccount = entry->account.trimmed().isEmpty();
        if (noAccount)
            out.append({role, who + QStringLiteral("не указан расчетный счет")});
        // Reached only with a blank account; a correspondent account alone also keeps this line
        // away.
        if (noAccount && entry->corrAccount.trimmed().isEmpty() && entry->bik.trimmed().isEmpty())
            out.append({role, who + QStringLiteral("не указан БИК банка")});
        // The entry is checked against the directory's bank set, so an unknown BIC is reported
        // only when that set is filled.
        for (const auto &f : DetailChecks::checkEntry(*entry, &directory.banks()))
            out.append({role, who + DetailChecks::lowerFirst(f.text)});
    }
    return out;
}

QStringList orderProblems(const Order &order, const Directory &directory, int options)
{
    // Party texts come first, then tax texts; checkTax's own rule decides whether a blank status
    // skips the tax fields.
    return DetailChecks::texts(partyFindings(order, directory, options)) + DetailChecks::texts(DetailChecks::checkTax(order.tax));
}

// ---- The whole check --------------------------------------------------------------

QVector<Item> entryItems(const Entry &entry, const Banks &banks)
{
    QVector<Item> out;
    // Each finding becomes one DirectoryEntry row with orderId 0, the quoted short name as which,
    // and the field's caption as where.
    const QString which = QStringLiteral("«%1»").arg(entry.shortName);
    for (const auto &f : DetailChecks::checkEntry(entry, &banks))
        out.append({Item::DirectoryEntry, entry.shortName, 0, which, f.text, DetailChecks::fieldCaption(f.field)});
    return out;
}

QVector<Item> orderItems(const Order &order, const Directory &directory)
{
    QVector<Item> out;
    const auto add = [&](Field field, const QString &text) {
        out.append({Item::PaymentOrder, QString(), order.id, order.title(), text, DetailChecks::fieldCaption(field)});
    };
    for (const auto &[role, name] : {std::pair{Field::Payer, order.payer}, std::pair{Field::Getter, order.getter}}) {
        std::optional<Entry> entry;
        if (const auto missing = missingParty(role, name, directory, &entry))
            add(role, *missing);
    }
    for (const auto &f : DetailChecks::checkTax(order.tax))
        add(f.field, f.text);
    return out;
}

QVector<Item> checkAll(const DirectorySnapshot &directory, const QVector<Order> &orders)
{
    QVector<Item> out;
    for (const Entry &e : directory.entries())
        out += entryItems(e, directory.banks());
    for (const Order &o : orders)
        out += orderItems(o, directory);
    return out;
}

QVector<Item> checkAll(const QString &folder, const std::function<bool(DbTable &)> &view)
{
    const DirectorySnapshot directory(folder);
    return checkAll(directory, readOrders(folder, view));
}

QString problemsQuestion(const QString &lead, const QStringList &problems, const QString &question)
{
    // With lead L, problems a and b, and question Q, the result is L, a blank line, "• a", "• b",
    // a blank line, then Q.
    if (problems.isEmpty())
        return QString();
    QStringList lines;
    for (const QString &p : problems)
        lines << QStringLiteral("• ") + p;
    return lead + QStringLiteral("\n\n") + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + question;
}

bool confirmOrder(const Order &order, const Directory &directory, const QString &caption, const QString &question)
{
    const QString text = problemsQuestion(QStringLiteral("%1 — ошибки в реквизитах:").arg(order.title()), orderProblems(order, directory), question);
    // Checks with AllOptions; with no problems it asks nothing and returns true, otherwise only a
    // Yes answer returns true.
    return text.isEmpty() || Prompt::messageBox(caption, text, Prompt::Yes | Prompt::No, Prompt::Warning) == Prompt::Yes;
}

} // namespace OrderChecks
