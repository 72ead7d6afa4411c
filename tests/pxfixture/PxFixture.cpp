/*
 * Builds Paradox table fixtures through pxlib. Each Writer holds a pxlib document whose table, and
 * whose memo file when a field is a memo or BLOB, are written into fixed-size in-memory streams
 * and copied to disk only by close(). The constructor turns the Field descriptions into pxlib's
 * field array and sizes a zeroed record buffer. add() packs one row of QVariants into that buffer
 * field by field, converting texts with encode(), and hands the record to pxlib. The destructor
 * calls close() and drops any error; writeSampleDatabase uses two Writers to produce the payer and
 * order tables.
 */
#include "PxFixture.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
// pxlib's header has no C++ linkage of its own.
extern "C" {
#include <paradox.h>
}
#include <stdexcept>
#include <vector>

namespace {

// Subtracted from QDate::toJulianDay() so that pxlib gets day numbers counted from this origin;
// the timestamp case uses the same offset for its day part.
constexpr long kJulianDayZero = 1721425;

// Memo, BLOB, formatted memo, OLE and graphic fields keep their data in the .MB file, so any one
// of them makes the constructor open a memo stream.
bool isBlob(int type) { return type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb || type == pxfOLE || type == pxfGraphic; }

// Every failure in the fixture goes through here, so callers see one exception type,
// std::runtime_error.
void fail(const char *what) { throw std::runtime_error(what); }

} // namespace

namespace PxFixture {

// Names the target as "CP" plus the number, so 1251 asks iconv for "CP1251"; an unknown name
// throws before any text is read.
QByteArray encode(const QString &text, int codePage)
{
    const QByteArray to = "CP" + QByteArray::number(codePage);
    iconv_t cd = iconv_open(to.constData(), "UTF-8");
    if (cd == iconv_t(-1))
        fail("iconv: unknown code page");
    QByteArray in = text.toUtf8();
    // Room for twice the UTF-8 size plus four. For example, "ООО" is 6 UTF-8 bytes, so the buffer
    // gets 16; CP1251 needs 3 of them, which leaves outLeft at 13, and the truncate below keeps 3
    // bytes.
    QByteArray out(in.size() * 2 + 4, '\0');
    char *src = in.data(), *dst = out.data();
    size_t inLeft = size_t(in.size()), outLeft = size_t(out.size());
    // The whole text is converted in one call; any failure result throws after the descriptor is
    // closed.
    const size_t rc = iconv(cd, &src, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        fail("iconv: a character is not in the code page");
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// pxlib seeks and reads its header back for every record; on a file that
// is hundreds of system calls a record, so the table is written into memory
// and saved at the end.
struct MemoryFile {
    // calloc'd so that bytes past the written end are zero; fmemopen writes straight into this
    // block.
    char *bytes = nullptr;
    size_t capacity = 0;
    FILE *fp = nullptr;

    // The size is fixed for the object's life: the stream cannot grow past capacity.
    explicit MemoryFile(size_t size) : bytes(static_cast<char *>(std::calloc(size, 1))), capacity(size)
    {
        if (!bytes || !(fp = fmemopen(bytes, capacity, "w+")))
            fail("no memory for a fixture");
    }
    // The stream is closed before the block it writes into is freed.
    ~MemoryFile()
    {
        if (fp)
            std::fclose(fp);
        std::free(bytes);
    }
    // Flushes and seeks to the end so ftell gives the written size. A size equal to capacity
    // counts as overflow, because the stream may have stopped there; the table is then refused
    // instead of being saved cut short.
    void saveAs(const QString &path)
    {
        std::fflush(fp);
        std::fseek(fp, 0, SEEK_END);
        const long size = std::ftell(fp);
        if (size < 0 || size_t(size) >= capacity)
            fail("a fixture outgrew its memory");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes, size) != size)
            fail("a fixture could not be saved");
    }
};

// doc is null once close() has run; fields and codePage are kept for add(), and record has pxlib's
// record size.
struct Writer::Private {
    pxdoc_t *doc = nullptr;
    QVector<Field> fields;
    int codePage = 1251;
    std::vector<char> record;
    QString path, memoPath;
    std::unique_ptr<MemoryFile> table, memo;
};

Writer::Writer(const QString &path, const QVector<Field> &fields, int codePage, int capacityMb)
    : d(std::make_unique<Private>())
{
    d->fields = fields;
    d->codePage = codePage;
    d->path = path;
    // pxlib is given a FILE stream below, not a path, so the table name is set separately from the
    // path's base name.
    d->doc = PX_new();
    // pxlib takes the array and the names and frees them itself.
    auto *pf = static_cast<pxfield_t *>(std::malloc(sizeof(pxfield_t) * size_t(fields.size())));
    bool blobs = false;
    for (int i = 0; i < fields.size(); ++i) {
        pf[i].px_fname = strdup(fields[i].name.constData());
        pf[i].px_ftype = char(fields[i].type);
        // A BCD field takes 17 bytes in the record whatever its decimals; Field::size then gives
        // pxlib the decimal count instead.
        pf[i].px_flen = fields[i].type == pxfBCD ? 17 : fields[i].size;
        pf[i].px_fdc = fields[i].type == pxfBCD ? fields[i].size : 0;
        blobs = blobs || isBlob(fields[i].type);
    }
    // capacityMb megabytes each for the table and, if needed, the memo stream; the default 64
    // gives 67108864 bytes.
    const size_t capacity = size_t(capacityMb) << 20;
    d->table = std::make_unique<MemoryFile>(capacity);
    if (PX_create_fp(d->doc, pf, int(fields.size()), d->table->fp, pxfFileTypNonIndexDB) < 0)
        fail("PX_create_fp failed");
    PX_set_parameter(d->doc, "tablename", QFileInfo(path).completeBaseName().toLatin1().constData());
    PX_set_value(d->doc, "codepage", float(codePage));
    if (blobs) {
        // The memo file sits beside the table with the same base name, so "/x/PaysDB.DB" gets
        // "/x/PaysDB.MB".
        d->memoPath = QFileInfo(path).absolutePath() + QLatin1Char('/') + QFileInfo(path).completeBaseName() + QStringLiteral(".MB");
        d->memo = std::make_unique<MemoryFile>(capacity);
        if (PX_set_blob_fp(d->doc, d->memo->fp) < 0)
            fail("PX_set_blob_fp failed");
    }
    // Sized only after pxlib has built the header, from its own record length, so add() writes
    // exactly one record.
    d->record.resize(size_t(PX_get_recordsize(d->doc)));
}

// Exceptions must not leave a destructor, so a failed save is dropped here; call close() directly
// to see it.
Writer::~Writer()
{
    try {
        close();
    } catch (...) {
    }
}

// Safe to call twice: the null doc makes the second call return at once. PX_close comes before the
// save so that pxlib's final header writes are in the streams that get copied.
void Writer::close()
{
    if (!d->doc)
        return;
    PX_close(d->doc);
    PX_delete(d->doc);
    d->doc = nullptr;
    // Creates the target folder first; QFile cannot create missing directories.
    QDir().mkpath(QFileInfo(d->path).absolutePath());
    d->table->saveAs(d->path);
    if (d->memo)
        d->memo->saveAs(d->memoPath);
}

void Writer::add(const QVector<QVariant> &row)
{
    // Zeroing the record is what leaves null or missing values empty, since the switch below
    // writes nothing for them.
    std::fill(d->record.begin(), d->record.end(), 0);
    char *p = d->record.data();
    for (int i = 0; i < d->fields.size(); ++i) {
        const Field &f = d->fields[i];
        // Must match the widths used in the constructor, or every later field would land at the
        // wrong offset.
        const int size = f.type == pxfBCD ? 17 : f.size;
        // A row shorter than the field list leaves the remaining fields empty.
        const QVariant v = i < row.size() ? row[i] : QVariant();
        if (v.isValid() && !v.isNull()) {
            switch (f.type) {
            case pxfAlpha: PX_put_data_alpha(d->doc, p, size, encode(v.toString(), d->codePage).data()); break;
            // Qt's Julian day minus the origin above; the time of day is ignored.
            case pxfDate: PX_put_data_long(d->doc, p, 4, int(v.toDate().toJulianDay() - kJulianDayZero)); break;
            case pxfShort: PX_put_data_short(d->doc, p, 2, short(v.toInt())); break;
            case pxfLong:
            case pxfAutoInc: PX_put_data_long(d->doc, p, 4, v.toInt()); break;
            case pxfCurrency:
            case pxfNumber: PX_put_data_double(d->doc, p, 8, v.toDouble()); break;
            case pxfLogical: PX_put_data_byte(d->doc, p, 1, v.toBool() ? 1 : 0); break;
            case pxfTime: PX_put_data_long(d->doc, p, 4, v.toTime().msecsSinceStartOfDay()); break;
            case pxfTimestamp: {
                const QDateTime t = v.toDateTime();
                // Milliseconds from the origin: days times 86400000 plus the time of day. For
                // example, one day after the origin at 00:00:01 gives 86400000 + 1000 = 86401000.
                const double ms = double(t.date().toJulianDay() - kJulianDayZero) * 86400000.0 + t.time().msecsSinceStartOfDay();
                PX_put_data_double(d->doc, p, 8, ms);
                break;
            }
            // Passed f.size, the decimal count, and not the 17-byte width; the value is a decimal
            // string.
            case pxfBCD: PX_put_data_bcd(d->doc, p, f.size, v.toString().toLatin1().data()); break;
            case pxfBytes: {
                QByteArray b = v.toByteArray();
                // Pads with zeros or cuts the bytes to the field width, so pxlib always gets
                // exactly size bytes.
                b.resize(size, '\0');
                PX_put_data_bytes(d->doc, p, size, b.data());
                break;
            }
            default:
                if (isBlob(f.type)) {
                    // Strings are converted to the code page like alpha fields; any other value is
                    // stored as its raw bytes.
                    QByteArray b = v.typeId() == QMetaType::QString ? encode(v.toString(), d->codePage) : v.toByteArray();
                    if (PX_put_data_blob(d->doc, p, size, b.data(), int(b.size())) < 0)
                        fail("PX_put_data_blob failed");
                }
                break;
            }
        }
        // Advances for empty fields too, keeping each field at its fixed offset.
        p += size;
    }
    if (PX_put_record(d->doc, d->record.data()) < 0)
        fail("PX_put_record failed");
}

// The field order matches the rows built in writeSampleDatabase; Dest is a memo with 30 bytes in
// the record.
QVector<Field> paysFields()
{
    return {{"Num", pxfNumber, 8},     {"Date", pxfDate, 4},      {"Sum", pxfCurrency, 8},  {"PayType", pxfAlpha, 25},
            {"OpType", pxfAlpha, 3},   {"OchPay", pxfAlpha, 3},   {"PayDate", pxfDate, 4},  {"Payer", pxfAlpha, 40},
            {"Getter", pxfAlpha, 40},  {"NDS", pxfNumber, 8},     {"NDSStr", pxfAlpha, 80}, {"CBC", pxfAlpha, 20},
            {"OCATO", pxfAlpha, 20},   {"OsnPe", pxfAlpha, 2},    {"NPer", pxfAlpha, 10},   {"PType", pxfAlpha, 2},
            {"PostDate", pxfDate, 4},  {"SpisDate", pxfDate, 4},  {"YState", pxfAlpha, 2},  {"Dest", pxfMemoBLOb, 30},
            {"PDate", pxfDate, 4},     {"PrintCount", pxfShort, 2}, {"Print", pxfLogical, 1}, {"GridKey", pxfAlpha, 25},
            {"PNdoc", pxfAlpha, 15},   {"Id", pxfAutoInc, 4},     {"UIN", pxfAlpha, 30},    {"Npl", pxfAlpha, 30}};
}

QVector<Field> payerFields()
{
    return {{"PSName", pxfAlpha, 40}, {"PName", pxfMemoBLOb, 30}, {"INN", pxfAlpha, 25},
            {"CPP", pxfAlpha, 25},    {"Bank", pxfAlpha, 250},    {"BIK", pxfAlpha, 20},
            {"RBill", pxfAlpha, 20},  {"CBill", pxfAlpha, 20},    {"NoSecSign", pxfLogical, 1}};
}

// The payer Writer lives in its own block so that its destructor saves PayerDB before the orders
// are written.
QVector<QVector<QVariant>> writeSampleDatabase(const QString &folder, int orders, int codePage)
{
    const QString payers[] = {QStringLiteral("ООО Ромашка"), QStringLiteral("ИП Ёлкин"), QStringLiteral("УФК по г. Твери")};
    {
        Writer w(folder + QStringLiteral("/PayerDB.DB"), payerFields(), codePage);
        w.add({payers[0], QStringLiteral("Общество с ограниченной ответственностью \"Ромашка\", г. Тверь, ул. Советская, д. 1"),
               QStringLiteral("6950000001"), QStringLiteral("695001001"), QStringLiteral("ПАО Сбербанк г. Москва"),
               QStringLiteral("044525225"), QStringLiteral("40702810000000000001"), QStringLiteral("30101810400000000225"), false});
        w.add({payers[1], QVariant(), QStringLiteral("695000000002"), QVariant(), QStringLiteral("АО Тверьбанк"),
               QStringLiteral("042809001"), QStringLiteral("40802810000000000002"), QVariant(), true});
        w.add({payers[2], QStringLiteral("УФК по Тверской области (ИФНС России № 12)"), QStringLiteral("6950000003"),
               QStringLiteral("695001003"), QVariant(), QStringLiteral("012809106"), QStringLiteral("03100643000000013600"),
               QVariant(), QVariant()});
    }
    QVector<QVector<QVariant>> rows;
    Writer w(folder + QStringLiteral("/PaysDB.DB"), paysFields(), codePage);
    for (int i = 0; i < orders; ++i) {
        // One order a day from 10 January 2015, so the dates differ row by row.
        const QDate date = QDate(2015, 1, 10).addDays(i);
        QVariant dest;
        // Cycles memo shapes: i = 0 is short, i = 1 is a sentence, i = 2 repeats one sentence 80
        // times, and i = 3 leaves Dest null.
        switch (i % 4) {
        case 0: dest = QStringLiteral("Аванс № %1").arg(i); break; // kept whole in the record
        case 1: dest = QStringLiteral("Оплата по счёту № %1 за поставку товаров, в т.ч. НДС 20% - %2 руб. Съешь ещё этих мягких булок")
                           .arg(i).arg(i * 10); break;
        case 2: dest = QStringLiteral("Длинное назначение платежа № %1. ").arg(i).repeated(80); break; // a block of its own
        default: break; // empty
        }
        // i = 2 gives 2469.13, and its NDS below is -(2469.13 / 6). The Date is null when i % 13
        // == 5, NDS when i % 5 == 0, and UIN when i % 7 == 0.
        const double sum = i * 1234.56 + 0.01;
        QVector<QVariant> row = {
            double(1000 + i), i % 13 == 5 ? QVariant() : QVariant(date), sum, QStringLiteral("электронно"),
            QStringLiteral("01"), QStringLiteral("5"), date.addDays(1), payers[i % 3], payers[(i + 1) % 3],
            i % 5 == 0 ? QVariant() : QVariant(-(sum / 6)), QStringLiteral("В т.ч. НДС 20% - %1 руб.").arg(i),
            QStringLiteral("18210102010011000110"), QStringLiteral("28701000"), QStringLiteral("ТП"),
            QStringLiteral("МС.%1.2015").arg(1 + i % 12, 2, 10, QLatin1Char('0')), QVariant(), QVariant(),
            date.addDays(2), QStringLiteral("01"), dest, QDate(2000, 12, 12), i % 3, i % 2 == 0,
            QStringLiteral("ABCDEFGHIJKLMNoPQRS%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("%1").arg(i),
            i + 1, i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("0%1").arg(i)), QStringLiteral("Н-%1").arg(i)};
        w.add(row);
        // The returned rows keep the same QVariants, nulls included, so tests can compare what the
        // reader gives back.
        rows.append(row);
    }
    return rows;
}
}
