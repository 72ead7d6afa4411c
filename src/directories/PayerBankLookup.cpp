/*
 * Fills a payer entry's bank fields while the user types. `activate` snapshots the bank table into
 * parallel lists with an upper-case key per name, an index sorted by that key, and a map from each
 * BIC to its first row. The change handlers then look names and BICs up in this snapshot and write
 * Bank, BIK and CBill into the payer record while it is being edited. Changes to the bank table
 * show only after the next `activate`.
 */
#include "PayerBankLookup.h"

#include "DbTable.h"

#include <QLocale>
#include <algorithm>

PayerBankLookup::PayerBankLookup(DbTable &banks, DbTable &payers) : m_banks(banks), m_payers(payers) {}

QString PayerBankLookup::upper(const QString &text) { return QLocale::system().toUpper(text); }

void PayerBankLookup::activate()
{
    m_previousLength = 0;
    m_bankFocused = false;
    m_names.clear();
    m_biks.clear();
    m_cbills.clear();
    m_keys.clear();
    m_byKey.clear();
    m_byBik.clear();
    if (!m_banks.active())
        return;
    const int name = m_banks.fieldByName(QStringLiteral("BANK"))->index();
    const int bik = m_banks.fieldByName(QStringLiteral("BIK"))->index();
    const int cbill = m_banks.fieldByName(QStringLiteral("CBill"))->index();
    const int n = m_banks.recordCount();
    m_names.reserve(n);
    m_biks.reserve(n);
    m_cbills.reserve(n);
    m_keys.reserve(n);
    // `valueAt` numbers rows from 1, so list index i holds row i + 1.
    for (int i = 1; i <= n; ++i) {
        m_names << m_banks.valueAt(i, name).toString();
        m_biks << m_banks.valueAt(i, bik).toString();
        m_cbills << m_banks.valueAt(i, cbill).toString();
        m_keys << upper(m_names.last());
    }
    for (int i = n - 1; i >= 0; --i) // the first of a BIC in the table's order wins
        m_byBik.insert(m_biks[i], i);
    m_byKey.resize(n);
    for (int i = 0; i < n; ++i)
        m_byKey[i] = i;
    // Ties on the upper-case key fall back to the exact names, which gives a fixed order.
    std::sort(m_byKey.begin(), m_byKey.end(), [this](int a, int b) {
        const int c = m_keys[a].compare(m_keys[b]);
        return c != 0 ? c < 0 : m_names[a] < m_names[b];
    });
}

int PayerBankLookup::nearest(const QString &text) const
{
    if (m_byKey.isEmpty())
        return -1;
    const QString key = upper(text);
    const auto it = std::lower_bound(m_byKey.cbegin(), m_byKey.cend(), key,
                                     [this](int bank, const QString &k) { return m_keys[bank].compare(k) < 0; });
    // Text sorting after every key gives the last bank in order, so a non-empty table always
    // yields an index; callers check the prefix themselves.
    return it == m_byKey.cend() ? m_byKey.last() : *it;
}

void PayerBankLookup::setEntry(const char *field, const QString &value)
{
    // After a failed post the entry is no longer pending: nothing to fill.
    if (m_payers.editing())
        m_payers.fieldByName(QString::fromLatin1(field))->setAsString(value);
}

std::optional<PayerBankLookup::Box> PayerBankLookup::bicChanged(const QString &bic)
{
    // Only a full nine-character BIC typed while that box has focus is looked up. An unknown BIC
    // clears Bank and CBill.
    if (!m_bicFocused || bic.size() != 9)
        return std::nullopt;
    const auto it = m_byBik.constFind(bic);
    const QString bank = it == m_byBik.constEnd() ? QString() : m_names[*it];
    setEntry("Bank", bank);
    setEntry("CBill", it == m_byBik.constEnd() ? QString() : m_cbills[*it]);
    return Box{bank, -1};
}

std::optional<PayerBankLookup::Box> PayerBankLookup::bankTextChanged(const QString &text)
{
    if (!m_bankFocused)
        return std::nullopt;
    const int length = int(text.size());
    std::optional<Box> out;
    // Looks names up only when the text grows, so deleting characters does not refill the fields.
    // The box gets the whole name together with the previous length + 1, capped at the name's
    // length.
    if (length > m_previousLength) {
        const int i = nearest(text);
        if (i >= 0 && upper(m_names[i].left(length)) == upper(text)) {
            out = Box{m_names[i], int(qMin(qsizetype(m_previousLength + 1), m_names[i].size()))};
            setEntry("Bank", m_names[i]);
            setEntry("BIK", m_biks[i]);
            setEntry("CBill", m_cbills[i]);
        } else {
            setEntry("Bank", text);
        }
    }
    m_previousLength = length;
    return out;
}

void PayerBankLookup::bankListClosed(const QString &text)
{
    setEntry("Bank", text);
    // The nearest bank's details only for a name of the list: closing the
    // list over other text must not give the entry an unrelated bank's BIC.
    const int i = nearest(text);
    if (i >= 0 && upper(m_names[i]) == upper(text)) {
        setEntry("BIK", m_biks[i]);
        setEntry("CBill", m_cbills[i]);
    }
}
