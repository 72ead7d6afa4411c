#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

class DbTable;

// The bank details of the payer editor: the look-up of a bank by its BIC
// and the completion of the bank name as it is typed, both writing the
// pending payer entry (Bank, BIK, CBill). They work on a copy of the bank
// table read when the editor is activated: the names in the table's order
// for the drop-down list, and the same names upper-cased (Cyrillic too) for
// a search that does not care for letter case, so that "сбер" finds
// "ПАО СБЕРБАНК".
class PayerBankLookup {
public:
    PayerBankLookup(DbTable &banks, DbTable &payers);

    // The editor's activation: the banks are read again, the stored length
    // is 0 and the bank box counts as not focused.
    void activate();
    // The bank names in the table's order.
    const QStringList &bankNames() const { return m_names; }

    void bankBoxEntered() { m_bankFocused = true; }
    void bankBoxLeft() { m_bankFocused = false; }
    void bicBoxEntered() { m_bicFocused = true; }
    void bicBoxLeft() { m_bicFocused = false; }
    bool bankBoxFocused() const { return m_bankFocused; }
    bool bicBoxFocused() const { return m_bicFocused; }
    // The length of the bank box's text at its previous change.
    int previousLength() const { return m_previousLength; }

    // What the bank box is to show after a look-up, and for a completion
    // where the selected tail begins.
    struct Box {
        QString text;
        int selectFrom = -1;
    };
    // The BIC box's text changed. A BIC of exactly 9 characters fills the
    // entry's Bank and CBill from the bank that has it, or clears them when
    // none has. Nothing happens unless the BIC box has the focus.
    std::optional<Box> bicChanged(const QString &bic);
    // The bank box's text changed. Longer than before, the text is completed
    // with the nearest bank name that starts with it (letter case aside):
    // the box shows the whole name with the untyped tail selected and the
    // entry takes the bank's name, BIC and correspondent account; when no
    // name starts with it the entry's Bank is the text typed. Shorter text
    // only changes the stored length. Nothing happens unless the bank box has
    // the focus.
    std::optional<Box> bankTextChanged(const QString &text);
    // The drop-down list closed: a name of the list gives its bank's BIC and
    // correspondent account; the entry's Bank is the box's text either way.
    void bankListClosed(const QString &text);

    // The bank nearest at or after the text in name order, letter case
    // aside (the last one past the end); -1 when there are no banks.
    int nearest(const QString &text) const;
    // Whether the banks read hold a BIC, for the checks of the entry.
    bool hasBanks() const { return !m_names.isEmpty(); }
    bool knowsBic(const QString &bic) const { return m_byBik.contains(bic); }
    // Upper case by the system's rules, Cyrillic letters included.
    static QString upper(const QString &text);

private:
    void setEntry(const char *field, const QString &value);

    DbTable &m_banks;
    DbTable &m_payers;
    QStringList m_names, m_biks, m_cbills; // the table's order
    QStringList m_keys;                   // upper-cased names
    QVector<int> m_byKey;                 // banks in upper-cased name order
    QHash<QString, int> m_byBik;          // the first bank of each BIC
    int m_previousLength = 0;
    bool m_bankFocused = false;
    bool m_bicFocused = false;
};
