#pragma once
#include "KvError.h"

// A failure of the table engine, carrying a Russian message for the user.
class DbError : public KvError {
public:
    enum Kind {
        General,
        KeyViolation, // a duplicate key: the message is exactly keyViolationText()
        Busy,         // another copy holds the table's lock for longer than the wait
        Conflict,     // the row was changed or deleted by another copy
        NotATable,    // the file is not a readable table (damaged or foreign)
        Required,
        Locked,       // another copy has the table open exclusively, or we asked for it
        NotFound,     // the table file does not exist
        ReadOnly,     // the file, the folder or the lock file cannot be written
        DiskFull,
        Io,           // a read or write failed (disk, network share)
    };
    DbError(Kind kind, QString message) : KvError(std::move(message)), m_kind(kind) {}
    explicit DbError(QString message) : DbError(General, std::move(message)) {}
    Kind kind() const { return m_kind; }

    // A condition that goes away by itself or once the user has freed space
    // or access: the same write may succeed when tried again.
    bool passing() const { return m_kind == Busy || m_kind == Locked || m_kind == DiskFull || m_kind == Io || m_kind == ReadOnly; }
    // The file is no table we can read: only then is a repair worth offering.
    bool damaged() const { return m_kind == NotATable || m_kind == NotFound; }

    // The text callers compare with to recognise a duplicate key.
    static QString keyViolationText() { return QStringLiteral("Key violation."); }

private:
    Kind m_kind;
};
