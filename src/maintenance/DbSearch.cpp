#include "DbSearch.h"

#include "AppPaths.h"
#include "DbFiles.h"
#include "KvError.h"
#include "SourceTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>
#include <filesystem>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

const QString kSearching = QStringLiteral("Идет поиск данных ПП... ");

// A folder in the search's own form: '/' separators, one at the end.
QString withSeparator(const QString &folder)
{
    QString dir = QDir::fromNativeSeparators(AppPaths::localSeparators(folder));
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

// Folders passed by: the program's own unfinished work, and on Linux the
// kernel's views of itself, which hold no files of anybody and are huge.
bool passedBy(const QString &folder, const QString &name)
{
    if (DbFiles::isWorkInProgress(name))
        return true;
#ifdef Q_OS_LINUX
    if (folder == QLatin1String("/") && (name == QLatin1String("proc") || name == QLatin1String("sys")))
        return true;
#else
    Q_UNUSED(folder);
#endif
    return false;
}

} // namespace

DbSearch::DbSearch()
{
    FindDBTable.setIndexFieldNames(QStringLiteral("ModifyDate DESC"));
    FindDBTable.openInMemory(resultDef());
}

TableDef DbSearch::resultDef()
{
    TableDef def;
    def.name = QStringLiteral("FindDBTable");
    const auto field = [](const char *name, FieldType type, int size = 0) {
        FieldDef f;
        f.name = QString::fromLatin1(name);
        f.type = type;
        f.size = size;
        return f;
    };
    def.fields = {field("DBPath", FieldType::String, kPathLength), field("PayCount", FieldType::Integer),
                  field("id", FieldType::Integer), field("ModifyDate", FieldType::Date)};
    return def;
}

void DbSearch::reset()
{
    m_cancel = false;
    m_sinceTurn.start();
    FindDBTable.emptyTable();
    m_finds = 0;
    m_folders.clear();
}

void DbSearch::run(const QString &startText)
{
    reset();
    FindFiles(searchRoot(startText), mask(), true);
    FindDBTable.first();
}

void DbSearch::useMask(const QString &mask)
{
    if (mask == m_mask && !m_mask.isEmpty())
        return;
    m_mask = mask;
    m_wildcards = mask.contains(QLatin1Char('*')) || mask.contains(QLatin1Char('?'));
    if (m_wildcards)
        m_pattern = QRegularExpression(QRegularExpression::wildcardToRegularExpression(mask),
                                       QRegularExpression::CaseInsensitiveOption);
    // "*.*" means every name, also one without a point.
    if (mask == QLatin1String("*.*"))
        m_pattern = QRegularExpression(QStringLiteral("^"));
}

bool DbSearch::matches(const QString &name) const
{
    if (!m_wildcards)
        return name.compare(m_mask, Qt::CaseInsensitive) == 0;
    return m_pattern.match(name).hasMatch();
}

void DbSearch::progress(quint32 attributes, const QString &folder)
{
    if (showStatus)
        showStatus(QString::number(attributes) + kSearching + shownFolder(folder));
    if (processMessages)
        processMessages();
    m_sinceTurn.start();
}

void DbSearch::keepResponsive(quint32 attributes, const QString &folder)
{
    if (m_sinceTurn.isValid() && m_sinceTurn.elapsed() >= kTurnMs)
        progress(attributes, folder);
}

void DbSearch::FindFiles(const QString &folder, const QString &mask, bool recurse)
{
    const QString dir = withSeparator(folder);
    useMask(mask);
    int counter = 0;
    // A file entry: the cancel flag ends this folder, the progress every
    // eleventh, and the name against the mask. False ends the folder.
    const auto file = [&](quint32 attributes, const QString &name, const auto &modified) {
        if (m_cancel)
            return false;
        if (++counter > 10) {
            progress(attributes, dir);
            counter = 0;
        } else {
            keepResponsive(attributes, dir);
        }
        if (matches(name))
            AddResult(dir, name, modified());
        return true;
    };
    // A folder entry. The cancel flag is looked at before a folder is
    // entered too, so that a tree of folders without files winds down as fast.
    const auto subfolder = [&](quint32 attributes, const QString &name) {
        keepResponsive(attributes, dir);
        if (recurse && !m_cancel && !passedBy(dir, name))
            FindFiles(dir + name, mask, recurse);
    };
#ifdef Q_OS_WIN
    WIN32_FIND_DATAW data;
    const std::wstring pattern = QDir::toNativeSeparators(dir + QStringLiteral("*.*")).toStdWString();
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE)
        return;
    struct Closer {
        HANDLE h;
        ~Closer() { FindClose(h); }
    } closer{find};
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        const quint32 attributes = data.dwFileAttributes;
        // A folder that is a reparse point and nothing else (a junction) is
        // counted as a file and not entered; one also hidden or system is entered.
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || attributes == 1040) {
            const FILETIME written = data.ftLastWriteTime;
            const auto modified = [&written] {
                const quint64 ticks = (quint64(written.dwHighDateTime) << 32) | written.dwLowDateTime; // 100 ns from 1601
                return QDateTime::fromMSecsSinceEpoch(qint64(ticks / 10000) - Q_INT64_C(11644473600000));
            };
            if (!file(attributes, name, modified))
                return;
        } else if (name != QLatin1String(".") && name != QLatin1String("..")) {
            subfolder(attributes, name);
        }
    } while (FindNextFileW(find, &data));
#else
    // No attributes here: the progress shows 0 where Windows shows them. A
    // link to a folder counts as a file and is not entered: it could lead
    // back up the tree and make the search endless.
    // The entries' kinds come with the listing itself: nothing is looked up
    // per file but the time of a found table.
    namespace fs = std::filesystem;
    std::error_code error;
    fs::directory_iterator it(fs::path(QFile::encodeName(dir).toStdString()), fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::directory_entry &entry = *it;
        const QString name = QFile::decodeName(entry.path().filename().c_str());
        std::error_code kindError;
        if (entry.is_symlink(kindError) || !entry.is_directory(kindError)) {
            if (!file(0, name, [&dir, &name] { return QFileInfo(dir + name).lastModified(); }))
                return;
        } else {
            subfolder(0, name);
        }
    }
#endif
}

void DbSearch::AddResult(const QString &folder, const QString &name, const QDateTime &time)
{
    const QString dir = withSeparator(folder);
    ++m_finds;
    m_folders.insert(m_finds, dir);
    FindDBTable.append();
    FindDBTable.fieldByName(QStringLiteral("id"))->setAsInteger(m_finds);
    FindDBTable.fieldByName(QStringLiteral("DBPath"))->setAsString(shownFolder(dir).left(kPathLength));
    FindDBTable.fieldByName(QStringLiteral("ModifyDate"))->setAsDate(time.date());
    FindDBTable.fieldByName(QStringLiteral("PayCount"))->setAsInteger(0);
    std::exception_ptr failure;
    try {
        FindDBTable.fieldByName(QStringLiteral("PayCount"))->setAsInteger(SourceTable::countRecords(dir + name));
    } catch (const KvError &) {
        failure = std::current_exception();
    }
    // The row stays, with 0, also for a table that cannot be read.
    FindDBTable.post();
    if (failure)
        std::rethrow_exception(failure);
}

QString DbSearch::folderOf(int id) const
{
    const auto it = m_folders.constFind(id);
    return it == m_folders.constEnd() ? QString() : shownFolder(*it);
}

QString DbSearch::currentFolder()
{
    if (!FindDBTable.active() || FindDBTable.recordCount() == 0)
        return QString();
    const QString whole = folderOf(FindDBTable.fieldByName(QStringLiteral("id"))->asInteger());
    return whole.isEmpty() ? FindDBTable.fieldByName(QStringLiteral("DBPath"))->asString() : whole;
}

QString DbSearch::initialStartFolder()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:");
#else
    return QDir::toNativeSeparators(QDir::homePath());
#endif
}

QString DbSearch::searchRoot(const QString &startText)
{
    return AppPaths::resolveFolder(startText + QLatin1Char('\\'));
}

QString DbSearch::shownFolder(const QString &folder) { return QDir::toNativeSeparators(withSeparator(folder)); }
