/*
 * Reads the records of one table file through whichever reader its first bytes call for:
 * ParadoxTable over files opened read-only, or the shared DbTable engine. open() decides the kind,
 * opens the files and fixes the record count. next() then hands out records in order until that
 * count. close() frees whichever reader was used. countRecords() tries a read-only row count first
 * and falls back to a full open.
 */
#include "SourceTable.h"

#include "DbError.h"
#include "DbSession.h"
#include "DbTable.h"
#include "ParadoxTable.h"
#include "SqliteStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Keeps the path, the opened table and memo files and their reader together so that one reset
// frees them all; the reader is declared last, so it is destroyed before the files it reads.
struct SourceTable::ParadoxFiles {
    QString path;
    QFile table;
    QFile memo;
    ParadoxTable reader;
};

namespace {

// The memo file beside a table, whatever the letter case of its name: older
// installations on Windows may have written "PAYSDB.MB".
QString memoFileOf(const QString &path)
{
    // The exact name is tried first and a case-blind scan of the folder comes second. For
    // "PaysDB.db" the wanted name is "PaysDB.MB", and on a case-sensitive disk the scan still
    // finds "PAYSDB.MB". Returns empty when there is no memo file.
    const QFileInfo table(path);
    const QString wanted = table.completeBaseName() + QStringLiteral(".MB");
    const QDir dir = table.absoluteDir();
    if (QFileInfo(dir.filePath(wanted)).isFile())
        return dir.filePath(wanted);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return QString();
}

[[noreturn]] void unreadable(const QString &path, const QString &why)
{
    throw DbError(DbError::NotATable, QStringLiteral("Таблица Paradox %1 не читается: %2. Выберите другую копию базы данных.")
                                          .arg(QDir::toNativeSeparators(path), why));
}

} // namespace

SourceTable::Kind SourceTable::kindOf(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        return Missing;
    if (!file.open(QIODevice::ReadOnly))
        return Foreign;
    const QByteArray head = file.read(128);
    // The 16 bytes compared include the zero byte after the text, as at the start of every SQLite
    // file.
    if (head.startsWith(QByteArray("SQLite format 3", 16)))
        return Ours;
    return ParadoxTable::looksLikeTable(head) ? Paradox : Foreign;
}

int SourceTable::countRecords(const QString &path)
{
    // Ours are counted by reading alone, so that a search writes nothing
    // into the folders it looks at; a file that does not read so is opened
    // by the engine, whose message says what is wrong.
    if (kindOf(path) == Ours) {
        const int rows = SqliteStore::countRows(path, DbSession::instance().busyTimeout());
        // A negative count means the file did not read this way, so it goes on to the full open
        // below.
        if (rows >= 0)
            return rows;
    }
    DbTable engine;
    SourceTable source(engine);
    source.open(path);
    return source.recordCount();
}

SourceTable::SourceTable(DbTable &engine) : m_engine(engine) {}

SourceTable::~SourceTable()
{
    // A destructor must not throw, so a failing close is swallowed here.
    try {
        close();
    } catch (...) {
    }
}

void SourceTable::open(const QString &path)
{
    // Closing first means that when the open below throws, the object stays closed with no reader.
    close();
    const Kind kind = kindOf(path);
    if (kind == Paradox) {
        auto files = std::make_unique<ParadoxFiles>();
        files->path = path;
        files->table.setFileName(path);
        if (!files->table.open(QIODevice::ReadOnly))
            unreadable(path, QStringLiteral("нет доступа к файлу"));
        const QString memo = memoFileOf(path);
        if (!memo.isEmpty()) {
            files->memo.setFileName(memo);
            if (!files->memo.open(QIODevice::ReadOnly))
                unreadable(path, QStringLiteral("нет доступа к файлу примечаний %1").arg(QDir::toNativeSeparators(memo)));
        }
        if (!files->reader.open(&files->table, files->memo.isOpen() ? &files->memo : nullptr))
            unreadable(path, files->reader.errorString());
        m_count = files->reader.recordCount();
        // Moved in only after every file has opened, so a failure above frees the files and leaves
        // m_paradox empty.
        m_paradox = std::move(files);
    } else {
        // Ours, or whatever the engine makes of it (its own message).
        const QFileInfo file(path);
        m_engine.close();
        m_engine.setDatabaseName(file.absolutePath());
        m_engine.setTableName(file.fileName());
        m_engine.open();
        m_count = m_engine.recordCount();
        // Puts the engine on the first row, so next() reads row 0 without moving and advances only
        // from the second call on.
        m_engine.first();
    }
    m_kind = kind;
    m_open = true;
    m_next = 0;
}

void SourceTable::close()
{
    if (!m_open)
        return;
    if (m_paradox)
        m_paradox.reset();
    else
        m_engine.close();
    m_open = false;
    m_kind = Missing;
    m_count = m_next = 0;
}

int SourceTable::recordCount() const { return m_count; }

int SourceTable::fieldCount() const
{
    if (!m_open)
        return 0;
    return m_paradox ? m_paradox->reader.fieldCount() : m_engine.fieldCount();
}

bool SourceTable::next(QVector<QVariant> &values)
{
    // The count is fixed at open(); rows added to the table afterwards are not read.
    if (!m_open || m_next >= m_count)
        return false;
    if (m_paradox) {
        if (!m_paradox->reader.readRecord(m_next, values))
            unreadable(m_paradox->path, m_paradox->reader.errorString());
    } else {
        if (m_next > 0)
            m_engine.next();
        values.resize(m_engine.fieldCount());
        for (int i = 0; i < values.size(); ++i)
            values[i] = m_engine.fields(i)->value();
    }
    ++m_next;
    return true;
}
