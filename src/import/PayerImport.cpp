/*
 * Reads payer rows from a spreadsheet reader or a firm.dbf into a Rows value, then adds them to
 * the directory table. Both readers raise KvError before the table is touched, and their messages
 * say the directory is unchanged. appendRows skips rows refused for a duplicate key or a missing
 * required value, and any other failure rolls the whole transaction back. The run functions chain
 * reading, adding and the final message, in that order.
 */
#include "PayerImport.h"

#include "APExcelTable.h"
#include "DbError.h"
#include "DbTable.h"
#include "DbfReader.h"
#include "KvError.h"
#include "Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kCaption = QStringLiteral("Импорт данных");

// Paths in messages are absolute and use native separators.
QString native(const QString &path) { return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()); }

// The memo file beside a table: same name, .dbt or .fpt in any letter case.
QString memoPathFor(const QString &tablePath)
{
    const QFileInfo table(tablePath);
    const QDir dir = table.absoluteDir();
    const QString base = table.completeBaseName();
    // The directory listing is matched by hand so that FIRM.DBF also finds firm.dbt on a
    // case-sensitive file system. .dbt is tried before .fpt, and an empty string means no memo
    // file.
    const QStringList found = dir.entryList(QDir::Files);
    for (const QString &ext : {QStringLiteral("dbt"), QStringLiteral("fpt")})
        for (const QString &name : found)
            if (name.compare(base + QLatin1Char('.') + ext, Qt::CaseInsensitive) == 0)
                return dir.filePath(name);
    return QString();
}

[[noreturn]] void bisnesFailed(const QString &path, const QString &why)
{
    // Always throws; the text names the reason, the absolute path and the table to choose.
    throw KvError(QStringLiteral("%1\nФайл: %2\nУкажите таблицу плательщиков/получателей firm.dbf пакета Бизнес Пак. "
                                 "Справочник не изменён.")
                      .arg(why, native(path)));
}

// While rows are added the controls bound to the directory do not redraw at each row.
class QuietTable {
public:
    // Disables the table's controls, and the source if given, for the lifetime of the object; the
    // destructor restores them in reverse order, also during exception unwinding. The source gets
    // back the enabled state it had, not simply true.
    QuietTable(DbTable &table, DbDataSource *source) : m_table(table), m_source(source)
    {
        m_table.disableControls();
        if (m_source) {
            m_wasEnabled = m_source->enabled();
            m_source->setEnabled(false);
        }
    }
    ~QuietTable()
    {
        if (m_source)
            m_source->setEnabled(m_wasEnabled);
        m_table.enableControls();
    }

private:
    DbTable &m_table;
    DbDataSource *m_source;
    bool m_wasEnabled = true;
};

} // namespace

namespace PayerImport {

const Layout &layoutA()
{
    // Built once. The order must follow the spreadsheet's columns, since cells are taken by
    // position, not by header.
    static const Layout layout = {
        {QStringLiteral("Краткое"), 150, {QStringLiteral("PSName")}},
        {QStringLiteral("Полное"), 250, {QStringLiteral("PName")}},
        {QStringLiteral("ИНН"), 20, {QStringLiteral("INN")}},
        {QStringLiteral("КПП"), 20, {QStringLiteral("CPP")}},
        {QStringLiteral("Банк"), 250, {QStringLiteral("Bank")}},
        {QStringLiteral("Бик"), 20, {QStringLiteral("BIK")}},
        {QStringLiteral("Счет"), 20, {QStringLiteral("RBill")}},
        {QStringLiteral("КоррСчет"), 20, {QStringLiteral("CBill")}},
    };
    return layout;
}

const Layout &layoutB()
{
    // The second column fills both PSName and PName, so each row carries seven values for six
    // columns.
    static const Layout layout = {
        {QStringLiteral("ИНН"), 50, {QStringLiteral("INN")}},
        {QStringLiteral("Наименование"), 250, {QStringLiteral("PSName"), QStringLiteral("PName")}},
        {QStringLiteral("Р. счет"), 20, {QStringLiteral("RBill")}},
        {QStringLiteral("Наименование"), 250, {QStringLiteral("Bank")}},
        {QStringLiteral("БИК"), 20, {QStringLiteral("BIK")}},
        {QStringLiteral("Кор. счет"), 20, {QStringLiteral("CBill")}},
    };
    return layout;
}

void setupReader(TAPExcelTable &reader, const Layout &layout)
{
    // The reader is set to the clipboard, and its definitions are rebuilt as one optional string
    // field per layout column with the layout's size.
    reader.setLoadType(ltClipBoard);
    reader.setTrueString(QStringLiteral("True"));
    reader.setFalseString(QStringLiteral("False"));
    reader.DefaultFields().Clear();
    for (const Column &c : layout) {
        TExcelField *f = reader.DefaultFields().Add();
        f->Name = c.header;
        f->DataType = dtString;
        f->Size = c.size;
        f->Required = false;
    }
}

Rows readSpreadsheet(TAPExcelTable &reader, const Layout &layout)
{
    // Deactivating first forces a fresh load from the current source.
    reader.setActive(false);
    reader.setActive(true);
    Rows rows;
    // A failed check gives empty rows, so the run adds nothing and reports 0 records.
    if (!reader.ValidityCheck())
        return rows;
    // Values go by position: a text without rows, or with fewer columns than
    // the layout, stops here, before the directory is touched.
    if (reader.Lines().size() < 2)
        throw KvError(ExcelTableStrings::HeaderOnly);
    // Copying 7 columns for layoutA throws "Загружено столбцов: 7, а нужно 8 (…)" with the
    // expected headers listed.
    if (reader.Fields().Count() < layout.size()) {
        QStringList names;
        for (const Column &c : layout)
            names << c.header;
        throw KvError(QStringLiteral("Загружено столбцов: %1, а нужно %2 (%3).\nСкопируйте в буфер обмена все столбцы "
                                     "таблицы вместе с заголовками. Справочник не изменён.")
                          .arg(reader.Fields().Count())
                          .arg(layout.size())
                          .arg(names.join(QStringLiteral(", "))));
    }
    // The fields are the layout's targets flattened; for layoutB this gives INN, PSName, PName,
    // RBill, Bank, BIK, CBill.
    for (const Column &c : layout)
        rows.fields << c.targets;
    rows.values.reserve(reader.RecordCount());
    reader.First();
    while (!reader.Eof()) {
        QStringList row;
        row.reserve(rows.fields.size());
        for (int j = 0; j < layout.size(); ++j) {
            const QString cell = reader.Fields().Items(j)->AsString();
            // Each cell is repeated once per target so that the row lines up with rows.fields;
            // cells past the layout's columns are ignored.
            for (int k = 0; k < layout[j].targets.size(); ++k)
                row << cell;
        }
        rows.values << row;
        reader.Next();
    }
    return rows;
}

const QStringList &bisnesFields()
{
    // Position i here fills rows.fields[i] in readBisnes (SHRTNAME→PSName … CORDEP→CBill,
    // RASDEP→RBill, KPP→CPP); position 0 is the short name used to skip records.
    static const QStringList names = {QStringLiteral("SHRTNAME"), QStringLiteral("FULLNAME"), QStringLiteral("INN"),
                                      QStringLiteral("BIK"),      QStringLiteral("BANK"),     QStringLiteral("CORDEP"),
                                      QStringLiteral("RASDEP"),   QStringLiteral("KPP")};
    return names;
}

Rows readBisnes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        bisnesFailed(path, QStringLiteral("Таблицу не удалось открыть: файл занят другой программой или нет прав на чтение."));
    // With no memo path, the QFile has an empty name and is not opened. A failed open is ignored
    // as well, and the reader then gets no memo device.
    QFile memo(memoPathFor(path));
    if (!memo.fileName().isEmpty())
        (void)memo.open(QIODevice::ReadOnly); // needed only for memo fields; the reader says so then
    DbfReader reader;
    // Both a bad header and a missing field end here, with the reader's own message.
    if (!reader.open(&file, memo.isOpen() ? &memo : nullptr) || !reader.selectFields(bisnesFields()))
        bisnesFailed(path, reader.errorString());
    Rows rows;
    rows.fields = {QStringLiteral("PSName"), QStringLiteral("PName"), QStringLiteral("INN"),   QStringLiteral("BIK"),
                   QStringLiteral("Bank"),   QStringLiteral("CBill"), QStringLiteral("RBill"), QStringLiteral("CPP")};
    rows.values.reserve(reader.recordCount());
    // next() returns false both at the end and on a fault; an error string that is not empty tells
    // them apart.
    while (reader.next()) {
        if (reader.value(0).isEmpty())
            continue; // no short name: not a directory entry
        QStringList row;
        row.reserve(rows.fields.size());
        for (int i = 0; i < rows.fields.size(); ++i)
            row << reader.value(i);
        rows.values << row;
    }
    if (!reader.errorString().isEmpty())
        bisnesFailed(path, reader.errorString());
    return rows; // the files close here
}

int appendRows(DbTable &payers, const Rows &rows, DbDataSource *source)
{
    // The active check comes first, so an unloaded database fails even for empty rows.
    if (!payers.active())
        throw KvError(QStringLiteral("Справочник плательщиков/получателей не открыт: база данных не загружена. "
                                     "Импорт не выполнен."));
    QVector<DbField *> targets;
    for (const QString &name : rows.fields)
        targets << payers.fieldByName(name);
    // Empty input returns 0 after the field lookup, without a transaction or disabled controls.
    if (rows.values.isEmpty())
        return 0;
    // Built before the transaction starts, so the controls come back only after commit or
    // rollback.
    QuietTable quiet(payers, source);
    payers.startTransaction();
    int count = 0;
    try {
        for (const QStringList &row : rows.values) {
            payers.append();
            try {
                for (int i = 0; i < targets.size(); ++i)
                    targets[i]->setAsString(row.value(i));
                payers.post();
                ++count;
            } catch (const DbError &e) {
                // The pending row is cancelled before the error is judged, so a skipped row leaves
                // no open insert; count only grows after a successful post.
                payers.cancel();
                // Only a refusal of the row itself is passed over.
                if (e.kind() != DbError::KeyViolation && e.kind() != DbError::Required)
                    throw;
            }
        }
        payers.commit();
    } catch (...) {
        // A failure in the rollback itself is swallowed, so the caller sees the original
        // exception.
        try {
            payers.rollback();
        } catch (...) {
        }
        throw;
    }
    return count;
}

QString doneText(int count) { return QStringLiteral("Импорт успешно завершен. Добавлено %1 записей").arg(count); }

// The buttons are Ok and Cancel, and the answer is not used.
void showDone(int count) { Prompt::messageBox(kCaption, doneText(count), Prompt::Ok | Prompt::Cancel); }

int runSpreadsheet(TAPExcelTable &reader, const Layout &layout, DbTable &payers, DbDataSource *source)
{
    // Reading happens before anything is added, so a read error leaves the table untouched and
    // propagates to the caller.
    const Rows rows = readSpreadsheet(reader, layout);
    const int count = appendRows(payers, rows, source);
    showDone(count);
    return count;
}

int runBisnes(const QString &path, DbTable &payers, DbDataSource *source)
{
    // A missing path or a directory gets the message and returns 0 without throwing.
    if (!QFileInfo(path).isFile()) {
        Prompt::messageBox(QStringLiteral("Ошибка"), QStringLiteral("Указан неверный путь к базе данных."), Prompt::Ok | Prompt::Cancel);
        return 0;
    }
    const Rows rows = readBisnes(path);
    const int count = appendRows(payers, rows, source);
    showDone(count);
    return count;
}
}
