/*
 * Builds the inputs for the bank directory tests: BNKSEEK lines and whole lists encoded in
 * Windows-1251, zip archives assembled in memory with libzip, fixture bytes read from disk, and a
 * temporary database seeded with two banks. The helpers are independent of each other. rows() and
 * Database::banks() give the same "BIK|CBill|BANK" text that the tests compare against. Database
 * does its setup in its constructor: it copies the template folder, stores the path setting, opens
 * all tables and appends the two banks, so its tables are ready as soon as it exists.
 */
#pragma once
// Lists, archives and a database for the bank directory tests.
#include "Cp1251.h"
#include "DataUnit.h"
#include "DbMaintenance.h"
#include "FolderCopy.h"
#include "RegWorksUnit.h"
#include "TestSupport.h"

#include <QFile>
#include <QStringList>
#include <memory>
#include <zip.h>

namespace BankTest {

// A BNKSEEK line: type, place, name, BIC, account in fields 7, 8, 11, 13, 24
// of 29, the rest filled as the real list fills them.
inline QString line(const QString &type, const QString &place, const QString &name, const QString &bik,
                    const QString &account)
{
    // Field number n in the comment above sits at index n-1, so field 13 (the BIC) is f[12]. The
    // 29 entries join with 28 separators, and every field not set here stays empty.
    QStringList f(29, QString());
    f[0] = QStringLiteral("\"0\"");
    f[4] = QStringLiteral("45");
    f[6] = type;
    f[7] = place;
    f[10] = name;
    f[12] = bik;
    f[23] = account;
    return f.join(QLatin1Char(';'));
}

// Built once on first call; csv() puts it on the first line so readers see a list that starts with
// its header.
inline const QString &header()
{
    static const QString h = QStringLiteral("REAL;PZN;UER;RGN;IND;TNP;NNP;ADR;RKC;NAMEP;NAMEN;NEWNUM;NEWKS;PERMFO;SROK;AT1;AT2;TELEF;REGN;OKPO;DT_IZM;CKS;KSNP;DATE_IN;DATE_CH;VKEYDEL;DT_IZMR");
    return h;
}

// A whole list in Windows-1251 with CR LF.
inline QByteArray csv(const QStringList &lines, const QByteArray &eol = "\r\n")
{
    // The header is encoded and ended the same way as each line, so passing "\n" or "\r" as eol
    // changes every line end in the list.
    QByteArray out = Cp1251::encode(header()) + eol;
    for (const QString &l : lines)
        out += Cp1251::encode(l) + eol;
    return out;
}

inline QByteArray fixture(const QString &name)
{
    // A missing or unreadable fixture gives an empty array instead of failing here, so the test
    // that uses it fails on the content instead.
    QFile f(testDataPath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A zip archive in memory holding the given files.
inline QByteArray zipOf(const QList<QPair<QString, QByteArray>> &files)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &err);
    // The growable buffer source gets an extra reference so it survives zip_close, which writes
    // the finished archive into it and releases the archive.
    zip_source_keep(src);
    zip_t *z = zip_open_from_source(src, ZIP_TRUNCATE, &err);
    for (const auto &[name, bytes] : files) {
        // Each body is copied into malloc'd memory because the last argument 1 hands that memory
        // over to libzip to free.
        void *copy = malloc(size_t(bytes.size()));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t *file = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
        zip_file_add(z, name.toUtf8().constData(), file, ZIP_FL_OVERWRITE);
    }
    zip_close(z);
    QByteArray out;
    // After closing, the source is reopened and its size found by seeking to the end; then the
    // whole archive is copied out from the start.
    zip_source_open(src);
    zip_source_seek(src, 0, SEEK_END);
    const zip_int64_t size = zip_source_tell(src);
    zip_source_seek(src, 0, SEEK_SET);
    out.resize(qsizetype(size));
    zip_source_read(src, out.data(), zip_uint64_t(size));
    zip_source_close(src);
    zip_source_free(src);
    zip_error_fini(&err);
    return out;
}

inline bool write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The rows of a bank table as "BIK|CBill|BANK", in the table's order.
inline QStringList rows(DbTable &t)
{
    QStringList out;
    // Walks the table from first to eof, so the table's cursor ends past the last row.
    for (t.first(); !t.eof(); t.next())
        out << t.fieldByName(QStringLiteral("BIK"))->asString() + QLatin1Char('|') + t.fieldByName(QStringLiteral("CBill"))->asString()
                   + QLatin1Char('|') + t.fieldByName(QStringLiteral("BANK"))->asString();
    return out;
}

// A database made from the template, opened by the open sequence, with two
// banks in its directory.
struct Database {
    ScopedSettings settings;
    InstantWaits waits;
    QTemporaryDir dir;
    std::unique_ptr<TDataBase1> data;

    Database()
    {
        // The template folder is copied and its path stored in the settings before the data module
        // is made and its tables are opened.
        FolderCopy::copyPlainFiles(qEnvironmentVariable("KV_BIN_DIR") + QStringLiteral("/EmptyDB"), folder());
        RegWriteString(QStringLiteral("DataBasePath"), folder());
        data = std::make_unique<TDataBase1>();
        DbMaintenance::install(*data);
        data->CreateDataBaseAndOpenAllTable();
        DbTable &b = data->BankTable;
        // The two banks are appended and posted one by one, giving each test a directory that is
        // not empty.
        for (const auto &[bik, name] : {std::pair{"044525999", "Старый банк г. Москва"}, std::pair{"040702001", "Старый банк 2 г. Ставрополь"}}) {
            b.append();
            b.fieldByName(QStringLiteral("BIK"))->setAsString(QString::fromUtf8(bik));
            b.fieldByName(QStringLiteral("CBill"))->setAsString(QStringLiteral("30101810000000000001"));
            b.fieldByName(QStringLiteral("BANK"))->setAsString(QString::fromUtf8(name));
            b.post();
        }
    }
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QStringList banks() { return rows(data->BankTable); }
    static QStringList oldBanks()
    {
        // Listed with 040702001 first, the reverse of the order they were appended; rows() reports
        // the table's own order.
        return {QStringLiteral("040702001|30101810000000000001|Старый банк 2 г. Ставрополь"),
                QStringLiteral("044525999|30101810000000000001|Старый банк г. Москва")};
    }
};

} // namespace BankTest
