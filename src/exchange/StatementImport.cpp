/*
 * Reads a bank statement file, matches its payment orders against the journal's PaysDB table and
 * writes each matched order's debit date (SpisDate). run drives the command: it opens and parses
 * the file, rejects files that carry no statement, calls plan to sort every document into the
 * Plan's groups, asks the user about dates that differ, then calls apply to write. plan only
 * reads; apply writes all changes in one transaction and stops everything if an order's date moved
 * since plan read it. summary and details turn a finished Result into text for the user.
 */
#include "StatementImport.h"

#include "DbError.h"
#include "DbTable.h"
#include "JournalRows.h"
#include "KvError.h"
#include "Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

using namespace StatementImport;

// Absolute path with the platform's separators, for the messages shown to the user.
QString native(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// Amount text with any dot turned into a comma, the form the entry titles use.
QString amount(qint64 kopecks) { return BankExchange::amountText(kopecks).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Both the journal side and the statement side build their keys here, so one order gives one key.
// Four parts are joined with the unit separator 0x1F so adjacent parts cannot run together: the
// number through numberKey, the date as its Julian day, the amount in whole kopecks (no float
// comparison) and the account through accountKey.
QString matchKey(const QString &number, const QDate &date, qint64 kopecks, const QString &account)
{
    return BankExchange::numberKey(number) + QChar(0x1F) + QString::number(date.toJulianDay()) + QChar(0x1F)
           + QString::number(kopecks) + QChar(0x1F) + BankExchange::accountKey(account);
}

// A journal order that shares a key; debited is its current SpisDate, invalid when none is set
// yet.
struct OrderRef {
    qint64 id;
    QDate debited;
};

// Adds a heading and one indented line per entry, with a blank line before it when out already
// holds text; an empty group adds nothing.
void list(QStringList &out, const QString &heading, const QVector<Entry> &entries,
          const std::function<QString(const Entry &)> &line)
{
    if (entries.isEmpty())
        return;
    if (!out.isEmpty())
        out << QString();
    out << heading;
    for (const Entry &e : entries)
        out << QStringLiteral("  ") + line(e);
}

} // namespace

namespace StatementImport {

QString caption() { return QStringLiteral("Загрузка выписки"); }

// Falls back to "?" when the number gives an empty key; the date and amount parts appear only when
// they were read.
QString Entry::title() const
{
    const QString n = BankExchange::numberKey(number);
    QString t = QStringLiteral("№ %1").arg(n.isEmpty() ? QStringLiteral("?") : n);
    if (date.isValid())
        t += QStringLiteral(" от %1").arg(BankExchange::dateText(date));
    if (amountRead)
        t += QStringLiteral(" на %1").arg(amount(kopecks));
    return t;
}

// Our accounts come from the header's РасчСчет values and from each account section. They are
// deduplicated by accountKey, while p.accounts keeps the trimmed text as written. The period comes
// from the header, or from the first account section when the header lacks it.
Plan plan(const BankExchangeReader &statement, const QString &folder)
{
    Plan p;
    QSet<QString> ours;
    const auto addAccount = [&](const QString &a) {
        const QString key = BankExchange::accountKey(a);
        if (!key.isEmpty() && !ours.contains(key)) {
            ours.insert(key);
            p.accounts << a.trimmed();
        }
    };
    for (const QString &a : statement.headerValues(QStringLiteral("РасчСчет")))
        addAccount(a);
    for (const ExchangeSection &s : statement.accounts())
        addAccount(s.value(QStringLiteral("РасчСчет")));
    p.from = BankExchange::parseDate(statement.headerValue(QStringLiteral("ДатаНачала")));
    p.to = BankExchange::parseDate(statement.headerValue(QStringLiteral("ДатаКонца")));
    if (!statement.accounts().isEmpty()) {
        if (!p.from.isValid())
            p.from = BankExchange::parseDate(statement.accounts().constFirst().value(QStringLiteral("ДатаНачала")));
        if (!p.to.isValid())
            p.to = BankExchange::parseDate(statement.accounts().constFirst().value(QStringLiteral("ДатаКонца")));
    }

    // Every order by its key; the accounts of the journal's payers are ours too.
    const QHash<QString, JournalRows::Counterparty> directory = JournalRows::directory(folder);
    QHash<QString, QVector<OrderRef>> byKey;
    {
        // Only rows whose payer has a non-empty directory account and whose date is valid get a
        // key; several orders may share one key.
        auto pays = JournalRows::open(folder, QStringLiteral("PaysDB"));
        DbTable &t = *pays;
        DbField *id = t.fieldByName(QStringLiteral("Id")), *num = t.fieldByName(QStringLiteral("Num")),
                *date = t.fieldByName(QStringLiteral("Date")), *sum = t.fieldByName(QStringLiteral("Sum")),
                *payer = t.fieldByName(QStringLiteral("Payer")), *spis = t.fieldByName(QStringLiteral("SpisDate"));
        // The same cache later adds the journal payers' accounts to ours, so only payers that
        // appear in at least one order count.
        QHash<QString, QString> accountOf; // payer → account, looked up once per payer
        JournalRows::scan(t, [&](DbTable &) {
            const QString name = payer->asString();
            auto it = accountOf.constFind(name);
            if (it == accountOf.constEnd())
                it = accountOf.insert(name, directory.value(name).account);
            if (it->isEmpty())
                return; // no account: no statement can name it
            const QDate d = date->asDate();
            if (!d.isValid())
                return;
            byKey[matchKey(BankExchange::numberText(num->asFloat()), d, BankExchange::kopecks(sum->asFloat()), *it)]
                .append({id->value().toLongLong(), spis->asDate()});
        }, false);
        for (auto it = accountOf.cbegin(); it != accountOf.cend(); ++it)
            if (!it->isEmpty())
                ours.insert(BankExchange::accountKey(*it));
    }
    // Sorting by id makes the lowest id win among otherwise equal candidates, whatever order the
    // table scan gave.
    for (auto &refs : byKey)
        std::sort(refs.begin(), refs.end(), [](const OrderRef &a, const OrderRef &b) { return a.id < b.id; });

    // Ids already given to an earlier document, so each journal order matches at most one
    // statement document.
    QSet<qint64> claimed;
    for (const ExchangeSection &doc : statement.documents()) {
        if (!BankExchange::isPaymentOrder(doc.type)) {
            ++p.skipped;
            continue;
        }
        Entry e;
        e.payerAccount = doc.value(QStringLiteral("ПлательщикСчет"));
        if (e.payerAccount.isEmpty())
            e.payerAccount = doc.value(QStringLiteral("ПлательщикРасчСчет"));
        // Only documents whose payer account is ours go on; incoming money and other firms' orders
        // are counted in skipped.
        if (!ours.contains(BankExchange::accountKey(e.payerAccount))) {
            ++p.skipped; // money that came in, or another firm's order
            continue;
        }
        e.number = doc.value(QStringLiteral("Номер"));
        e.date = BankExchange::parseDate(doc.value(QStringLiteral("Дата")));
        e.amountRead = BankExchange::parseAmount(doc.value(QStringLiteral("Сумма")), &e.kopecks);
        e.recipient = doc.value(QStringLiteral("Получатель1"));
        if (e.recipient.isEmpty())
            e.recipient = doc.value(QStringLiteral("Получатель"));
        e.debited = BankExchange::parseDate(doc.value(QStringLiteral("ДатаСписано")));
        // Without a valid date or a read amount no key is built and the document goes straight to
        // unmatched.
        const QVector<OrderRef> candidates = (e.date.isValid() && e.amountRead)
            ? byKey.value(matchKey(e.number, e.date, e.kopecks, e.payerAccount)) : QVector<OrderRef>();
        if (candidates.isEmpty()) {
            p.unmatched.append(e);
            continue;
        }
        // Two orders alike (one number given twice): the one that fits the
        // statement's date first, each order used once.
        const OrderRef *chosen = nullptr;
        // First pass: the first unclaimed candidate with no debit date yet or with the statement's
        // date. Example: orders 7 (SpisDate 02.03) and 9 (none), statement debited 03.03: 7 is
        // passed over, 9 is chosen. The second loop takes any unclaimed candidate when the first
        // found none.
        for (const OrderRef &r : candidates)
            if (!claimed.contains(r.id) && (!r.debited.isValid() || r.debited == e.debited)) {
                chosen = &r;
                break;
            }
        for (const OrderRef &r : candidates)
            if (!chosen && !claimed.contains(r.id))
                chosen = &r;
        // Every candidate is already claimed, so this document repeats one met earlier in the
        // statement.
        if (!chosen) {
            ++p.repeated;
            continue;
        }
        claimed.insert(chosen->id);
        e.id = chosen->id;
        e.before = chosen->debited;
        // An entry with no debit date in the statement is undated even when the order has a date;
        // the other groups compare the two dates.
        if (!e.debited.isValid())
            p.undated.append(e);
        else if (!e.before.isValid())
            p.marks.append(e);
        else if (e.before == e.debited)
            p.already.append(e);
        else
            p.conflicts.append(e);
    }
    return p;
}

// changes points into plan's vectors, so plan must outlive this call. An order appears in at most
// one group, since plan claims each id once.
void apply(const QString &folder, const Plan &plan, bool replaceConflicts)
{
    QHash<qint64, const Entry *> changes;
    for (const Entry &e : plan.marks)
        changes.insert(e.id, &e);
    if (replaceConflicts)
        for (const Entry &e : plan.conflicts)
            changes.insert(e.id, &e);
    if (changes.isEmpty())
        return;
    // Ids are handed to updateRows in ascending order.
    QVector<qint64> ids = changes.keys().toVector();
    std::sort(ids.begin(), ids.end());

    std::unique_ptr<DbTable> pays;
    try {
        pays = JournalRows::open(folder, QStringLiteral("PaysDB"));
        const int spis = pays->fieldByName(QStringLiteral("SpisDate"))->index();
        pays->startTransaction();
        pays->updateRows(ids, [&](qint64 id, Row &values) {
            const Entry &e = *changes.value(id);
            const QVariant now = values.value(spis);
            // A null field reads as an invalid date, so it equals an entry's unset before.
            const QDate current = now.isNull() ? QDate() : now.toDate();
            // What the user was shown must still hold.
            if (current != e.before)
                throw DbError(DbError::Conflict,
                              QStringLiteral("поручение %1 изменено другим пользователем, пока читалась выписка. "
                                             "Загрузите выписку еще раз.")
                                  .arg(e.title()));
            values[spis] = e.debited;
            return true;
        });
        pays->commit();
    } catch (const KvError &e) {
        // Rollback is tried only when the transaction actually started; any KvError becomes one
        // message that says the journal is unchanged.
        if (pays && pays->inTransaction()) {
            try {
                pays->rollback();
            } catch (const KvError &) {
                // Closing the table below rolls back as well.
            }
        }
        throw KvError(QStringLiteral("Выписка не загружена: %1\nЖурнал не изменен.").arg(e.message()));
    }
}

// Returns nullopt when the file does not open, does not parse, holds no statement, the user
// cancels, or apply fails; each case shows a message first.
std::optional<Result> run(const QString &folder, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompt::messageBox(caption(), QStringLiteral("Файл %1 не открывается. Проверьте, что он есть и доступен для чтения.").arg(native(path)),
                           Prompt::Ok, Prompt::Warning);
        return std::nullopt;
    }
    BankExchangeReader reader;
    if (!reader.read(&file)) {
        Prompt::messageBox(caption(), QStringLiteral("Выписка из файла %1 не загружена.\n%2\nЖурнал не изменен.").arg(native(path), reader.errorString()),
                           Prompt::Ok, Prompt::Warning);
        return std::nullopt;
    }
    // Our own export read back by mistake has the format but no statement in it.
    bool statementLike = !reader.accounts().isEmpty();
    for (const ExchangeSection &d : reader.documents())
        if (d.contains(QStringLiteral("ДатаСписано")) || d.contains(QStringLiteral("ДатаПоступило")))
            statementLike = true;
    if (!statementLike && !reader.documents().isEmpty()) {
        Prompt::messageBox(caption(),
                           QStringLiteral("В файле %1 нет выписки: ни у одного документа нет даты списания или поступления. "
                                          "Похоже, это файл выгрузки платежных поручений в банк.\nЖурнал не изменен.")
                               .arg(native(path)),
                           Prompt::Ok, Prompt::Warning);
        return std::nullopt;
    }

    Result r;
    r.path = path;
    r.plan = plan(reader, folder);
    // At most 25 conflicts are listed, then a count of the rest: with 30 conflicts, 25 lines and
    // "… и еще 5". Cancel returns before any write; Yes sets replaced, No keeps the journal's
    // dates.
    if (!r.plan.conflicts.isEmpty()) {
        QStringList lines;
        for (int i = 0; i < r.plan.conflicts.size() && i < 25; ++i) {
            const Entry &e = r.plan.conflicts[i];
            lines << QStringLiteral("%1: в журнале %2, в выписке %3")
                         .arg(e.title(), BankExchange::dateText(e.before), BankExchange::dateText(e.debited));
        }
        if (r.plan.conflicts.size() > 25)
            lines << QStringLiteral("… и еще %1").arg(r.plan.conflicts.size() - 25);
        const int answer = Prompt::messageBox(
            caption(),
            QStringLiteral("У %1 из найденных платежных поручений в журнале уже стоит другая дата списания:\n\n%2\n\n"
                           "Заменить ее датой из выписки?\nДа — заменить, Нет — оставить прежние даты, "
                           "Отмена — не загружать выписку.")
                .arg(r.plan.conflicts.size())
                .arg(lines.join(QLatin1Char('\n'))),
            Prompt::Yes | Prompt::No | Prompt::Cancel, Prompt::Question);
        if (answer == Prompt::Cancel)
            return std::nullopt;
        r.replaced = answer == Prompt::Yes;
    }
    // apply's error message already says the journal is unchanged, so it is shown as it is.
    try {
        apply(folder, r.plan, r.replaced);
    } catch (const KvError &e) {
        Prompt::messageBox(caption(), e.message(), Prompt::Ok, Prompt::Error);
        return std::nullopt;
    }
    return r;
}

// The marked count adds the conflicts when they were replaced: 4 marks and 2 replaced conflicts
// give 6.
QStringList summary(const Result &r)
{
    const Plan &p = r.plan;
    QStringList out;
    out << QStringLiteral("Выписка: %1").arg(native(r.path));
    if (!p.accounts.isEmpty()) {
        QString line = QStringLiteral("Счет: %1").arg(p.accounts.join(QStringLiteral(", ")));
        if (p.from.isValid() && p.to.isValid())
            line += QStringLiteral(", период с %1 по %2").arg(BankExchange::dateText(p.from), BankExchange::dateText(p.to));
        out << line;
    }
    // The line just below reports the conflicts, either as part of this count or as left with
    // their old date.
    out << QStringLiteral("Отмечено списанными: %1").arg(p.marks.size() + (r.replaced ? p.conflicts.size() : 0));
    out << QStringLiteral("Уже были отмечены: %1").arg(p.already.size());
    if (!p.conflicts.isEmpty())
        out << (r.replaced ? QStringLiteral("Из них с заменой прежней даты списания: %1")
                           : QStringLiteral("Оставлена прежняя дата списания: %1"))
                   .arg(p.conflicts.size());
    if (!p.undated.isEmpty())
        out << QStringLiteral("Найдены, но в выписке нет даты списания: %1").arg(p.undated.size());
    out << QStringLiteral("Не найдено в журнале: %1").arg(p.unmatched.size());
    if (p.repeated)
        out << QStringLiteral("Повторы в выписке: %1").arg(p.repeated);
    out << QStringLiteral("Пропущено прочих документов: %1").arg(p.skipped);
    return out;
}

// Groups come in this order: unmatched, conflicts, undated, marks; empty groups leave no heading.
QString details(const Result &r)
{
    const Plan &p = r.plan;
    QStringList out;
    list(out, QStringLiteral("Не найдены в журнале:"), p.unmatched, [](const Entry &e) {
        return e.recipient.isEmpty() ? e.title() : QStringLiteral("%1, получатель %2").arg(e.title(), e.recipient);
    });
    list(out, r.replaced ? QStringLiteral("Дата списания заменена:") : QStringLiteral("Оставлена прежняя дата списания:"),
         p.conflicts, [](const Entry &e) {
             return QStringLiteral("%1: в журнале было %2, в выписке %3")
                 .arg(e.title(), BankExchange::dateText(e.before), BankExchange::dateText(e.debited));
         });
    list(out, QStringLiteral("В выписке нет даты списания:"), p.undated, [](const Entry &e) { return e.title(); });
    list(out, QStringLiteral("Отмечены списанными:"), p.marks,
         [](const Entry &e) { return QStringLiteral("%1 — %2").arg(e.title(), BankExchange::dateText(e.debited)); });
    return out.join(QLatin1Char('\n'));
}
}
