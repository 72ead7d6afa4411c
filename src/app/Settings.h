#pragma once
#include <QDateTime>
#include <QString>
#include <QVector>

// Every persistent setting of the program: its name, type and default.
namespace Settings {

enum class Type { String, Integer, Boolean, Date };

struct Def {
    const char *name;
    Type type;
    bool dialog; // one of the twelve values the settings dialog holds
};

inline constexpr const char *DataBasePath = "DataBasePath";
inline constexpr const char *UserName = "UserName";
inline constexpr const char *DateFormatSelect = "DateFormatSelect";
inline constexpr const char *PayDateFormatSelect = "PayDateFormatSelect";
inline constexpr const char *FrmSumRubAndKopCombo = "FrmSumRubAndKopCombo";
inline constexpr const char *SumWithKopSelect = "SumWithKopSelect";
inline constexpr const char *SumWithRubSelect = "SumWithRubSelect";
inline constexpr const char *NoNDSEdit = "NoNDSEdit";
inline constexpr const char *NoSecondSignature = "NoSecondSignature";
inline constexpr const char *CheckBoxMP = "CheckBoxMP";
inline constexpr const char *CheckBoxLittleFont = "CheckBoxLittleFont";
inline constexpr const char *EditPayNextNumber = "EditPayNextNumber";
inline constexpr const char *PayTableViewMode = "PayTableViewMode";
inline constexpr const char *UpdateFlag = "UpdateFlag";
inline constexpr const char *BCopyCnt = "BCopyCnt";
inline constexpr const char *BnkSprVer = "BnkSprVer";
inline constexpr const char *BnkSprDate = "BnkSprDate";
inline constexpr const char *ReeSDate = "ReeSDate";
inline constexpr const char *ReeEDate = "ReeEDate";
inline constexpr const char *EraseSDate = "EraseSDate";
inline constexpr const char *EraseEDate = "EraseEDate";
// Where the bank directory comes from: the vendor's server (base address,
// empty by default) or else the Bank of Russia's BIC directory; which of the
// two the stored version came from; the answer's validators for a
// conditional request; the moment of the last silent check.
inline constexpr const char *BnkSprServer = "BnkSprServer";
inline constexpr const char *BnkSprCbrUrl = "BnkSprCbrUrl";
inline constexpr const char *BnkSprSource = "BnkSprSource";
inline constexpr const char *BnkSprEtag = "BnkSprEtag";
inline constexpr const char *BnkSprLastModified = "BnkSprLastModified";
inline constexpr const char *BnkSprChecked = "BnkSprChecked";

// The 21 of the original program, then those of the bank directory's source.
const QVector<Def> &all();

// Defaults. Text, number and Boolean defaults are fixed; the four dates are
// counted from the "today" of the clock.
QString defaultString(const char *name);
int defaultInteger(const char *name);
bool defaultBool(const char *name);
double defaultDate(const char *name);

// The default as a value of the setting's own type (tests, documentation).
QVariant defaultValue(const char *name);

// The name as the store's helpers take it.
inline QString key(const char *name) { return QString::fromLatin1(name); }
// A setting read from the store with its default from the table above.
// A value stored with another type raises KvError.
QString readString(const char *name);
int readInteger(const char *name);
bool readBool(const char *name);

// A text setting given for this run only (a command line's database folder
// or user name): read instead of the stored value, which stays as it is.
void setForThisRun(const char *name, const QString &value);

// The same for work that must go on whatever the store holds (the opening
// of the database): a value that cannot be read takes its default, which is
// written back, and its name is added to `repaired`.
QString readStringRepairing(const char *name, QStringList *repaired);
int readIntegerRepairing(const char *name, QStringList *repaired);
// The message that tells the user which settings were put right.
QString repairedText(const QStringList &repaired);
}
