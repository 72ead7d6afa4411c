/*
 * Keeps the table of every persistent setting with its type and whether the dialog holds it, works
 * out each default by comparing names by their text, and reads settings from the store with those
 * defaults. Text settings given for this run are looked up before the store. The repairing reads
 * catch KvError, try to write the default back, note the name once and go on with the default.
 * repairedText then turns the noted names, through defaultValue, into the one message shown to the
 * user.
 */
#include "Settings.h"

#include "Clock.h"
#include "KvError.h"
#include "RegWorksUnit.h"

#include <QHash>
#include <QVariant>
#include <cstring>

namespace Settings {

const QVector<Def> &all()
{
    // Built on the first call and kept for the run. The twelve entries marked true come first, in
    // the order the dialog loads them; the other fifteen are kept outside the dialog.
    static const QVector<Def> defs = {
        {DataBasePath, Type::String, true},
        {UserName, Type::String, true},
        {DateFormatSelect, Type::Integer, true},
        {PayDateFormatSelect, Type::Integer, true},
        {FrmSumRubAndKopCombo, Type::Integer, true},
        {SumWithKopSelect, Type::Integer, true},
        {SumWithRubSelect, Type::Integer, true},
        {NoNDSEdit, Type::String, true},
        {NoSecondSignature, Type::String, true},
        {CheckBoxMP, Type::Boolean, true},
        {CheckBoxLittleFont, Type::Boolean, true},
        {EditPayNextNumber, Type::Integer, true},
        {PayTableViewMode, Type::Integer, false},
        {UpdateFlag, Type::String, false},
        {BCopyCnt, Type::Integer, false},
        {BnkSprVer, Type::Integer, false},
        {BnkSprDate, Type::String, false},
        {ReeSDate, Type::Date, false},
        {ReeEDate, Type::Date, false},
        {EraseSDate, Type::Date, false},
        {EraseEDate, Type::Date, false},
        {BnkSprServer, Type::String, false},
        {BnkSprCbrUrl, Type::String, false},
        {BnkSprSource, Type::String, false},
        {BnkSprEtag, Type::String, false},
        {BnkSprLastModified, Type::String, false},
        {BnkSprChecked, Type::Date, false},
    };
    return defs;
}

// Compares the text, not the pointers, so a name rebuilt elsewhere, such as the Latin-1 copy in
// repairedText, still matches the constants.
static bool is(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

QString defaultString(const char *name)
{
    if (is(name, DataBasePath))
        return QStringLiteral("DATABASE\\");
    if (is(name, UserName))
        return QStringLiteral("User1");
    if (is(name, NoNDSEdit))
        return QStringLiteral("НДС не облагается.");
    if (is(name, NoSecondSignature))
        return QStringLiteral("Вторая подпись не предусмотрена");
    if (is(name, UpdateFlag))
        return QStringLiteral("0");
    if (is(name, BnkSprDate))
        return QStringLiteral(" - - ");
    if (is(name, BnkSprCbrUrl))
        return QStringLiteral("https://www.cbr.ru/s/newbik");
    // Any text setting not listed above, such as BnkSprServer or BnkSprSource, gets an empty
    // QString.
    return QString();
}

int defaultInteger(const char *name)
{
    if (is(name, EditPayNextNumber))
        return 1;
    return 0; // the formats, view mode, backup count and bank version
}

// Only CheckBoxMP defaults to true; CheckBoxLittleFont and any other name give false.
bool defaultBool(const char *name) { return is(name, CheckBoxMP); }

double defaultDate(const char *name)
{
    if (is(name, BnkSprChecked))
        return 0; // never
    // Today is read once, so the three dates counted back by whole months below all start from the
    // same day.
    const QDate today = Clock::today();
    if (is(name, ReeSDate))
        return Clock::toDays(Clock::addMonthsClamped(today, -1));
    if (is(name, EraseSDate))
        return Clock::toDays(Clock::addMonthsClamped(today, -24));
    if (is(name, EraseEDate))
        return Clock::toDays(Clock::addMonthsClamped(today, -12));
    // Any name not matched above gets today, not only ReeEDate.
    return Clock::toDays(today); // ReeEDate
}

namespace {
// Keyed by the key() text and kept for the whole process; a second setForThisRun for the same name
// replaces the first value.
QHash<QString, QString> &forThisRun()
{
    static QHash<QString, QString> values;
    return values;
}
}

void setForThisRun(const char *name, const QString &value) { forThisRun().insert(key(name), value); }

QString readString(const char *name)
{
    // Only text reads look here; readInteger and readBool always go to the store.
    const auto given = forThisRun().constFind(key(name));
    if (given != forThisRun().cend())
        return *given;
    return RegReadString(key(name), defaultString(name));
}
int readInteger(const char *name) { return RegReadInteger(key(name), defaultInteger(name)); }
bool readBool(const char *name) { return RegReadBool(key(name), defaultBool(name)); }

namespace {
// Errors other than KvError are not caught and reach the caller. The fallback is worked out by the
// caller before the read is tried.
template <typename Read, typename Write, typename Value>
Value repairing(const char *name, QStringList *repaired, Read read, Write write, const Value &fallback)
{
    try {
        return read();
    } catch (const KvError &) {
        try {
            write(fallback);
        } catch (const KvError &) {
            // A store that cannot be written keeps the bad value; the default holds for this run.
        }
        // A null list is allowed; a name read twice is listed once.
        if (repaired && !repaired->contains(key(name)))
            repaired->append(key(name));
        return fallback;
    }
}
}

QString readStringRepairing(const char *name, QStringList *repaired)
{
    // A value given for this run is returned before the store is read, so it cannot trigger a
    // repair.
    return repairing(name, repaired, [&] { return readString(name); },
                     [&](const QString &v) { RegWriteString(key(name), v); }, defaultString(name));
}

int readIntegerRepairing(const char *name, QStringList *repaired)
{
    return repairing(name, repaired, [&] { return readInteger(name); },
                     [&](int v) { RegWriteInteger(key(name), v); }, defaultInteger(name));
}

QString repairedText(const QStringList &repaired)
{
    QStringList parts;
    for (const QString &name : repaired) {
        // The Latin-1 copy is held in latin so the pointer passed to defaultValue stays valid
        // during the call.
        const QByteArray latin = name.toLatin1();
        const QVariant v = defaultValue(latin.constData());
        parts << QStringLiteral("«%1» = «%2»").arg(name, v.toString());
    }
    // Exactly one name gets the singular wording; any other count, an empty list included, gets
    // the plural one.
    if (parts.size() == 1)
        return QStringLiteral("В настройках программы неверно записан параметр %1: ему возвращено значение по умолчанию. "
                              "Проверьте его в окне «Настройки», если он там есть.")
            .arg(parts.first());
    return QStringLiteral("В настройках программы неверно записаны параметры %1: им возвращены значения по умолчанию. "
                          "Проверьте их в окне «Настройки», если они там есть.")
        .arg(parts.join(QStringLiteral(", ")));
}

// A linear search of the table; an unknown name gives an invalid QVariant, whose text in
// repairedText is empty. Dates come back as their day count.
QVariant defaultValue(const char *name)
{
    for (const Def &d : all()) {
        if (!is(d.name, name))
            continue;
        switch (d.type) {
        case Type::String: return defaultString(name);
        case Type::Integer: return defaultInteger(name);
        case Type::Boolean: return defaultBool(name);
        case Type::Date: return defaultDate(name);
        }
    }
    return {};
}
}
