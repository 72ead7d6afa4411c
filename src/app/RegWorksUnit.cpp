/*
 * Reads and writes typed settings values, either in the Windows registry of the current user or,
 * when redirected or on other systems, in a QSettings store. Every read goes through readStored,
 * which turns the backend's value into a Stored record with its kind; the public readers check
 * that kind, then convert the value or throw KvError. Writes go by kind to writeText, writeNumber
 * or writeBinary, and each opens the store afresh. A non-empty redirect folder, set by
 * RegStore::redirectTo, switches every call to an ini file in that folder.
 */
#include "RegWorksUnit.h"

#include "KvError.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cstring>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace {

// Empty means the native store; otherwise it names the folder holding the ini file that every call
// opens.
QString g_redirect;

// What the store holds under a name, with the type it was stored as.
struct Stored {
    // Other covers registry types and variants the readers do not accept; every public reader
    // throws on it.
    enum Kind { Text, Number, Binary, Other } kind = Other;
    QString text;
    qint64 number = 0;
    QByteArray bytes;
    bool typed = true; // false: the store keeps text only (ini files)
};

QString typeError(const QString &name)
{
    return QStringLiteral("Неверный тип данных параметра «%1» в настройках программы").arg(name);
}

QString writeError(const QString &name)
{
    return QStringLiteral("Не удалось записать параметр «%1» в настройки программы").arg(name);
}

// ---- Ini-backed store (Linux, macOS, tests) ---------------------------------

std::unique_ptr<QSettings> openSettings()
{
    // With a redirect, the ini file in that folder is used on every platform; otherwise the native
    // per-user format is used.
    if (!g_redirect.isEmpty())
        return std::make_unique<QSettings>(QDir(g_redirect).filePath(QStringLiteral("Ziz.ini")), QSettings::IniFormat);
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Tarvik"), QStringLiteral("Ziz"));
}

bool nativeRegistry()
{
#ifdef Q_OS_WIN
    // On Windows the registry is used unless redirected; other systems always take the QSettings
    // path.
    return g_redirect.isEmpty();
#else
    return false;
#endif
}

#ifdef Q_OS_WIN
const wchar_t *kKey = L"Software\\Tarvik\\Ziz";

std::optional<Stored> winRead(const QString &name)
{
    HKEY key = nullptr;
    // A missing key reads as a missing value, so the caller's default applies.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring wname = name.toStdWString();
    DWORD type = 0, size = 0;
    // The first query asks only for the type and size; the second fills a buffer of that size.
    if (RegQueryValueExW(key, wname.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        RegCloseKey(key);
        return std::nullopt;
    }
    QByteArray data(static_cast<int>(size), '\0');
    RegQueryValueExW(key, wname.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(data.data()), &size);
    RegCloseKey(key);
    Stored s;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        s.kind = Stored::Text;
        s.text = QString::fromWCharArray(reinterpret_cast<const wchar_t *>(data.constData()),
                                         static_cast<int>(size / sizeof(wchar_t)));
        // The stored size counts the terminating null, which fromWCharArray keeps; trailing nulls
        // are chopped so the text equals what was written.
        while (s.text.endsWith(QChar(0)))
            s.text.chop(1);
    } else if (type == REG_DWORD && size == 4) {
        // Only a DWORD of exactly four bytes becomes a Number; REG_QWORD and other types stay
        // Other and fail in the readers.
        qint32 v;
        std::memcpy(&v, data.constData(), 4);
        s.kind = Stored::Number;
        s.number = v;
    } else if (type == REG_BINARY) {
        s.kind = Stored::Binary;
        s.bytes = data.left(static_cast<int>(size));
    }
    return s;
}

void winWrite(const QString &name, DWORD type, const void *data, DWORD size)
{
    HKEY key = nullptr;
    // Creates the key on the first write, so a fresh user profile can be written to.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw KvError(writeError(name));
    const std::wstring wname = name.toStdWString();
    const LONG rc = RegSetValueExW(key, wname.c_str(), 0, type, static_cast<const BYTE *>(data), size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        throw KvError(writeError(name));
}
#endif

std::optional<Stored> readStored(const QString &name)
{
#ifdef Q_OS_WIN
    if (nativeRegistry())
        return winRead(name);
#endif
    auto settings = openSettings();
    if (!settings->contains(name))
        return std::nullopt;
    const QVariant v = settings->value(name);
    Stored s;
    // Marks the value as text-only, which lets numberOf parse a number from its text.
    s.typed = false;
    // An ini file keeps text only. A value this process wrote as a number
    // comes back from QSettings' cache as a number, while another process
    // reads the same value from the file as text: take it as the file holds
    // it, so that every process gets the same answer.
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        s.kind = Stored::Text;
        s.text = v.toString();
        break;
    case QMetaType::QStringList:
        // A text with commas written by hand reads as a list.
        s.kind = Stored::Text;
        s.text = v.toStringList().join(QStringLiteral(", "));
        break;
    case QMetaType::QByteArray:
        s.kind = Stored::Binary;
        s.bytes = v.toByteArray();
        break;
    default:
        s.kind = Stored::Other;
    }
    return s;
}

void storeValue(const QString &name, const QVariant &value)
{
    auto settings = openSettings();
    // sync() writes the file at once so that another copy reading next sees the value, and a
    // failed write is detected through status().
    settings->setValue(name, value);
    settings->sync();
    if (settings->status() != QSettings::NoError)
        throw KvError(writeError(name));
}

void writeText(const QString &name, const QString &value)
{
#ifdef Q_OS_WIN
    if (nativeRegistry()) {
        const std::wstring w = value.toStdWString();
        // The size is in bytes and includes the terminating null, as REG_SZ expects.
        winWrite(name, REG_SZ, w.c_str(), static_cast<DWORD>((w.size() + 1) * sizeof(wchar_t)));
        return;
    }
#endif
    storeValue(name, value);
}

void writeNumber(const QString &name, qint32 value)
{
#ifdef Q_OS_WIN
    if (nativeRegistry()) {
        winWrite(name, REG_DWORD, &value, 4);
        return;
    }
#endif
    storeValue(name, value);
}

void writeBinary(const QString &name, const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    if (nativeRegistry()) {
        winWrite(name, REG_BINARY, bytes.constData(), static_cast<DWORD>(bytes.size()));
        return;
    }
#endif
    storeValue(name, bytes);
}

qint32 numberOf(const QString &name, const Stored &s)
{
    if (s.kind == Stored::Number && s.number >= INT32_MIN && s.number <= UINT32_MAX)
        return static_cast<qint32>(s.number);
    // An ini file keeps numbers as text: accept a text that is a whole number.
    if (!s.typed && s.kind == Stored::Text) {
        bool ok = false;
        // Example: the ini text " 42 " trims to 42, while "4.2" or "abc" fail toInt and throw.
        const int v = s.text.trimmed().toInt(&ok);
        if (ok)
            return v;
    }
    throw KvError(typeError(name));
}

} // namespace

QString RegReadString(const QString &name, const QString &defaultValue)
{
    const auto s = readStored(name);
    if (!s)
        return defaultValue;
    if (s->kind == Stored::Text)
        return s->text;
    // Numbers in an ini file are text, so only a typed store can tell a
    // number apart; there it is the wrong type.
    throw KvError(typeError(name));
}

void RegWriteString(const QString &name, const QString &value) { writeText(name, value); }

int RegReadInteger(const QString &name, int defaultValue)
{
    const auto s = readStored(name);
    // A missing value gives the default; a value present but not a whole number throws.
    return s ? numberOf(name, *s) : defaultValue;
}

void RegWriteInteger(const QString &name, int value) { writeNumber(name, value); }

bool RegReadBool(const QString &name, bool defaultValue)
{
    const auto s = readStored(name);
    // Any nonzero number reads as true, so 1 from RegWriteBool and 5 written by hand both do.
    return s ? numberOf(name, *s) != 0 : defaultValue;
}

void RegWriteBool(const QString &name, bool value) { writeNumber(name, value ? 1 : 0); }

double RegReadFloat(const QString &name, double defaultValue)
{
    const auto s = readStored(name);
    if (!s)
        return defaultValue;
    // A float is kept as the raw bytes of a double; any other length or kind is the wrong type.
    if (s->kind != Stored::Binary || s->bytes.size() != static_cast<int>(sizeof(double)))
        throw KvError(typeError(name));
    double v;
    std::memcpy(&v, s->bytes.constData(), sizeof v);
    return v;
}

void RegWriteFloat(const QString &name, double value)
{
    QByteArray bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    writeBinary(name, bytes);
}

namespace RegStore {

void redirectTo(const QString &folder) { g_redirect = folder; }
QString redirectedFolder() { return g_redirect; }

QString location()
{
    if (nativeRegistry())
        return QStringLiteral("HKEY_CURRENT_USER\\Software\\Tarvik\\Ziz");
    return openSettings()->fileName();
}

QString lockFilePath(const QString &name)
{
    QString folder;
    // Lock files sit in the redirect folder, in the per-user data folder when the registry is
    // used, or beside the settings file, so every copy using the same store finds the same lock.
    if (!g_redirect.isEmpty())
        folder = g_redirect;
    else if (nativeRegistry())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tarvik/Ziz");
    else
        folder = QFileInfo(openSettings()->fileName()).absolutePath();
    // The folder may not exist yet on a first run; mkpath creates it so that QLockFile can make
    // its file there.
    QDir().mkpath(folder);
    return QDir(folder).filePath(name);
}

void remove(const QString &name)
{
#ifdef Q_OS_WIN
    if (nativeRegistry()) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegDeleteValueW(key, name.toStdWString().c_str());
            RegCloseKey(key);
        }
        return;
    }
#endif
    auto settings = openSettings();
    // Unlike storeValue this does not sync, so the file is written when the QSettings object is
    // destroyed.
    settings->remove(name);
}

// Goes through writeText, so in the registry the value becomes REG_SZ whatever the setting's usual
// type, and a numeric read of it then fails.
void writeRawText(const QString &name, const QString &text) { writeText(name, text); }
}
