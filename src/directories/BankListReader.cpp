/*
 * Tells a bank list by its first bytes and reads it. A zip archive is opened in memory with
 * libzip, its entries are sniffed, and the chosen entry is read as ED807 XML through Ed807Reader
 * or as the text list through BankCsvReader. read resets every result first, so one reader can be
 * used again. Every failure goes through fail, which empties the rows and keeps the message for
 * errorString. makeUnique stands apart: it reshapes rows for the bank table's key before they are
 * written.
 */
#include "BankListReader.h"

#include "Ed807Reader.h"

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QSet>

#include <memory>
#include <zip.h>

namespace {

// An archive opened from memory; the bytes must outlive it.
class ZipArchive {
public:
    // With freep 0 the buffer source only points at the bytes, which is why they must outlive the
    // archive. If the open fails, the source is freed here because the archive did not take it.
    // ZIP_CHECKCONS makes the open check the archive's consistency.
    explicit ZipArchive(const QByteArray &bytes)
    {
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t *src = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &err);
        if (src) {
            m_zip = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
            if (!m_zip)
                zip_source_free(src);
        }
        zip_error_fini(&err);
    }
    ~ZipArchive()
    {
        if (m_zip)
            zip_discard(m_zip);
    }
    bool ok() const { return m_zip != nullptr; }
    qint64 entries() const { return zip_get_num_entries(m_zip, 0); }

    // True for a file entry that can be read (not a folder, not encrypted).
    bool plainFile(qint64 index) const
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) != 0)
            return false;
        // An entry whose name ends with a slash is a folder.
        if ((st.valid & ZIP_STAT_NAME) && st.name && QByteArray(st.name).endsWith('/'))
            return false;
        return !((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE);
    }

    // Up to `limit` bytes of an entry; more than the limit sets *tooBig.
    // False when the entry cannot be read whole (damaged, wrong checksum).
    bool read(qint64 index, qint64 limit, QByteArray *out, bool *tooBig = nullptr)
    {
        out->clear();
        if (tooBig)
            *tooBig = false;
        zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
        if (!f)
            return false;
        char buf[64 * 1024];
        bool good = true;
        for (;;) {
            // Reads one byte past the limit so that an oversized entry is noticed. With limit 511,
            // at most 512 bytes are read, and a 512th byte marks the entry as too big.
            const qint64 want = qMin<qint64>(sizeof buf, limit + 1 - out->size());
            if (want <= 0)
                break;
            const zip_int64_t n = zip_fread(f, buf, zip_uint64_t(want));
            // A negative count is a read error, such as a damaged entry or a wrong checksum.
            if (n < 0) {
                good = false;
                break;
            }
            if (n == 0)
                break;
            out->append(buf, qsizetype(n));
        }
        zip_fclose(f);
        // The extra byte is cut off, so an entry that is too big still yields exactly limit bytes.
        if (good && out->size() > limit) {
            out->truncate(limit);
            if (tooBig)
                *tooBig = true;
        }
        return good;
    }

private:
    zip_t *m_zip = nullptr;
};

} // namespace

BankListReader::Kind BankListReader::sniff(const QByteArray &head)
{
    // The two zip signatures mark an archive and XML is taken as ED807; anything else is tried as
    // the text list, whose reader then accepts or refuses it.
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06"))
        return Zip;
    if (Ed807Reader::looksLikeXml(head))
        return Ed807;
    return Csv;
}

bool BankListReader::fail(const QString &message)
{
    m_rows.clear();
    m_error = message;
    return false;
}

bool BankListReader::read(QIODevice *device)
{
    m_rows.clear();
    m_kind = m_listKind = Unknown;
    m_edDate = QDate();
    m_skipped = m_excluded = 0;
    m_error.clear();
    if (!device || !device->isReadable())
        return fail(QStringLiteral("Файл списка банков не открыт для чтения."));
    bool tooBig = false;
    // Reads at most kMaxUnpacked bytes; tooBig reports that the device held more.
    const QByteArray bytes = ReadBounded(device, kMaxUnpacked, &tooBig);
    if (tooBig)
        return fail(QStringLiteral("Файл больше %1 МБ: это не список банков.").arg(kMaxUnpacked / (1024 * 1024)));
    if (bytes.isEmpty())
        return fail(QStringLiteral("Файл списка банков пуст."));
    // Only the first 512 bytes decide the kind.
    m_kind = sniff(bytes.left(512));
    if (m_kind == Zip) {
        // The packed archive has a smaller limit than its contents: 64 MB packed against 256 MB
        // for the list inside.
        if (bytes.size() > kMaxPacked)
            return fail(QStringLiteral("Архив больше %1 МБ: это не справочник банков.").arg(kMaxPacked / (1024 * 1024)));
        return readZip(bytes);
    }
    return readList(bytes, m_kind);
}

bool BankListReader::readList(const QByteArray &bytes, Kind kind)
{
    m_listKind = kind;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    if (kind == Ed807) {
        Ed807Reader r;
        if (!r.read(&buffer))
            return fail(r.errorString());
        m_rows = r.rows();
        m_edDate = r.edDate();
        m_skipped = r.skipped();
        m_excluded = r.excluded();
        return true;
    }
    BankCsvReader r;
    if (!r.read(&buffer))
        return fail(r.errorString());
    m_rows = r.rows();
    m_skipped = r.skipped();
    return true;
}

bool BankListReader::readZip(const QByteArray &bytes)
{
    ZipArchive zip(bytes);
    if (!zip.ok())
        return fail(QStringLiteral("Архив повреждён или загружен не полностью."));
    // Only the first kMaxEntries entries are examined; an ED807 directory placed after them is
    // never found.
    const qint64 n = qMin<qint64>(zip.entries(), kMaxEntries);
    // The directory itself is preferred to any other list in the archive.
    qint64 xml = -1, text = -1;
    // The scan stops at the first ED807 entry; the first text entry is kept only as a fallback.
    for (qint64 i = 0; i < n && xml < 0; ++i) {
        if (!zip.plainFile(i))
            continue;
        QByteArray head;
        // read's result is not checked here; an entry that yields no bytes is skipped by the next
        // test.
        zip.read(i, 511, &head);
        if (head.isEmpty())
            continue;
        const Kind k = sniff(head);
        if (k == Ed807)
            xml = i;
        else if (k == Csv && text < 0)
            text = i;
    }
    const qint64 chosen = xml >= 0 ? xml : text;
    if (chosen < 0)
        return fail(QStringLiteral("В архиве нет ни справочника БИК, ни списка банков."));
    QByteArray content;
    bool tooBig = false;
    if (!zip.read(chosen, kMaxUnpacked, &content, &tooBig))
        return fail(QStringLiteral("Архив повреждён: файл в нём не читается."));
    if (tooBig)
        return fail(QStringLiteral("Файл в архиве больше %1 МБ: это не справочник банков.").arg(kMaxUnpacked / (1024 * 1024)));
    // readList records the inner kind as listKind, while m_kind stays Zip.
    return readList(content, xml >= 0 ? Ed807 : Csv);
}

int BankListReader::makeUnique(QVector<BankRow> &rows, int width, int *repeated)
{
    QHash<QString, int> taken; // text as stored -> index in `out`
    QVector<BankRow> out;
    out.reserve(rows.size());
    int renamed = 0, dropped = 0;
    for (BankRow &row : rows) {
        // Keys are cut to the field width, as the table will store them; a width of 0 or less
        // keeps the whole text.
        QString key = width > 0 ? row.bank.left(width) : row.bank;
        const auto it = taken.constFind(key);
        if (it != taken.constEnd()) {
            const BankRow &first = out[it.value()];
            // A row matching the first holder of the name in BIC and account as well is a
            // repetition: it is dropped, not renamed.
            if (first.bik == row.bik && first.cbill == row.cbill) {
                ++dropped; // the same bank once more
                continue;
            }
            // Tries " (БИК x)" first, then " (БИК x-2)", " (БИК x-3)" and so on until the text is
            // free, shortening the name so that name plus suffix fit the width. For example, with
            // width 40 and BIC 044525225 the suffix has 16 characters, so the first 24 characters
            // of the name are kept.
            for (int n = 1;; ++n) {
                const QString suffix = n == 1 ? QStringLiteral(" (БИК %1)").arg(row.bik)
                                              : QStringLiteral(" (БИК %1-%2)").arg(row.bik).arg(n);
                key = (width > 0 ? row.bank.left(qMax(0, width - int(suffix.size()))) : row.bank) + suffix;
                if (!taken.contains(key))
                    break;
            }
            ++renamed;
        }
        // The row takes the key as its text, so the name written is already cut to the width.
        row.bank = key;
        taken.insert(key, int(out.size()));
        out.append(std::move(row));
    }
    // Rows become the kept ones, in their original order.
    rows = std::move(out);
    if (repeated)
        *repeated = dropped;
    return renamed;
}
