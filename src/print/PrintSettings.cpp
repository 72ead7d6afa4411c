/*
 * Loads the print settings from the settings store one value at a time, so a value that cannot be
 * read leaves only its own field at the default.
 */
#include "PrintSettings.h"

#include "KvError.h"
#include "Settings.h"

namespace {

// The dialog's lists: eight date styles, two of each amount style.
int choice(const char *name, int items, int fallback)
{
    // A readable index inside 0..items-1 is kept, and a readable one outside gives -1 (9 with
    // items 8 gives -1). A KvError gives the fallback.
    try {
        const int v = Settings::readInteger(name);
        return v >= 0 && v < items ? v : -1;
    } catch (const KvError &) {
        return fallback;
    }
}

// Any KvError thrown by read gives the fallback value.
template <typename Read, typename Value>
Value readOr(Read read, Value fallback)
{
    try {
        return read();
    } catch (const KvError &) {
        return fallback;
    }
}

} // namespace

PrintSettings PrintSettings::fromStore()
{
    PrintSettings s;
    s.dateFormat = choice(Settings::DateFormatSelect, 8, s.dateFormat);
    s.payDateFormat = choice(Settings::PayDateFormatSelect, 8, s.payDateFormat);
    s.separatorStyle = choice(Settings::FrmSumRubAndKopCombo, 2, s.separatorStyle);
    s.wholeStyle = choice(Settings::SumWithKopSelect, 2, s.wholeStyle);
    s.noRubleStyle = choice(Settings::SumWithRubSelect, 2, s.noRubleStyle);
    s.noSecondSignature = readOr([] { return Settings::readString(Settings::NoSecondSignature); }, s.noSecondSignature);
    s.sealMark = readOr([] { return Settings::readBool(Settings::CheckBoxMP); }, s.sealMark);
    s.smallFont = readOr([] { return Settings::readBool(Settings::CheckBoxLittleFont); }, s.smallFont);
    return s;
}
