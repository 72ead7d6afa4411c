/*
 * Defines the three tables of the payment database, PaysDB, PayerDB and bank, as field, key and
 * index lists. It also generates the random 25-character keys stored in PaysDB's GridKey field.
 * The generator is one function-static instance. It is seeded from the global generator on first
 * use and can be reseeded, from the system source or from a fixed seed, through seedRandom().
 */
#include "TableDefs.h"

#include <QRandomGenerator>

namespace {
// A String field of the given maximum length, not required, without display format or edit mask.
FieldDef text(const char *name, int size) { return FieldDef{QString::fromLatin1(name), FieldType::String, size, false, {}, {}}; }
// A field of a type other than String, with size 0 and the other members left empty.
FieldDef of(const char *name, FieldType type) { return FieldDef{QString::fromLatin1(name), type, 0, false, {}, {}}; }
}

namespace TableDefs {

TableDef paysDB()
{
    TableDef d;
    d.name = QStringLiteral("PaysDB");
    FieldDef sum = of("Sum", FieldType::Float);
    sum.displayFormat = QStringLiteral("#0.00");
    FieldDef nper = text("NPer", 10);
    nper.editMask = QStringLiteral("aa.##.####");
    // The order of the fields is the column order of the table. Of the indexes below, only
    // ByGridKey is unique, and only among rows whose GridKey is not empty.
    d.fields = {of("Num", FieldType::Float), of("Date", FieldType::Date), sum, text("PayType", 25),
                text("OpType", 3), text("OchPay", 3), of("PayDate", FieldType::Date), text("Payer", 40),
                text("Getter", 40), of("NDS", FieldType::Float), text("NDSStr", 80), text("CBC", 20),
                text("OCATO", 20), text("OsnPe", 2), nper, text("PType", 2),
                of("PostDate", FieldType::Date), of("SpisDate", FieldType::Date), text("YState", 2),
                of("Dest", FieldType::Memo), of("PDate", FieldType::Date), of("PrintCount", FieldType::Float),
                of("Print", FieldType::Boolean), text("GridKey", 25), text("PNdoc", 15),
                of("Id", FieldType::AutoInc), text("UIN", 30), text("Npl", 30)};
    // Two users may give the same number and a copied order has the same
    // content as its source, so only the random GridKey identifies an order.
    d.indexes = {{QStringLiteral("ByGridKey"), {QStringLiteral("GridKey")}, true, true},
                 {QStringLiteral("ByNum"), {QStringLiteral("Num")}, false, false},
                 {QStringLiteral("ByPayer"), {QStringLiteral("Payer")}, false, false},
                 {QStringLiteral("ByGetter"), {QStringLiteral("Getter")}, false, false}};
    return d;
}

TableDef payerDB()
{
    TableDef d;
    d.name = QStringLiteral("PayerDB");
    FieldDef psname = text("PSName", 40);
    psname.required = true;
    d.fields = {psname, of("PName", FieldType::Memo), text("INN", 25), text("CPP", 25), text("Bank", 250),
                text("BIK", 20), text("RBill", 20), text("CBill", 20), of("NoSecSign", FieldType::Boolean)};
    // PSName is both required and the key, so two payers with the same short name are refused.
    d.primaryKey = {QStringLiteral("PSName")};
    return d;
}

TableDef bank()
{
    TableDef d;
    d.name = QStringLiteral("bank");
    d.fields = {text("BIK", 20), text("CBill", 20), text("BANK", 215)};
    d.primaryKey = {QStringLiteral("BANK")};
    d.indexes = {{QStringLiteral("ByBIK"), {QStringLiteral("BIK")}, false, false}};
    return d;
}

QVector<TableDef> all() { return {bank(), payerDB(), paysDB()}; }

static QRandomGenerator &generator()
{
    // Created once, on first call; seedRandom() assigns over this same object, so every later key
    // comes from the new seed.
    static QRandomGenerator g(QRandomGenerator::global()->generate());
    return g;
}

void seedRandom(quint32 seed) { generator().seed(seed); }

void seedRandom()
{
    // From the system's random source, with more than 32 bits: copies
    // started in the same moment must not make the same keys.
    quint32 words[8];
    // Eight 32-bit words, which gives 256 bits of seed.
    QRandomGenerator::system()->fillRange(words);
    generator() = QRandomGenerator(words, std::size(words));
}

QString newGridKey()
{
    // The array holds 36 characters plus its terminating zero; bounded(36) draws indexes 0 to 35,
    // so the zero is never picked. That gives 36^25 possible keys.
    static const char kChars[] = "ABCDEFGHIJKLMNoPQRSTUVWXYZ0123456789";
    QString key;
    key.reserve(25);
    for (int i = 0; i < 25; ++i)
        key.append(QLatin1Char(kChars[generator().bounded(36)]));
    return key;
}
}
