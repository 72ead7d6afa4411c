/*
 * Reads a bank list file through BankListReader and replaces the whole bank table with its rows.
 * importFile runs readFile, then replace, then copies the reader's kind, date and counts into the
 * Result. replace closes the bank table and reopens it exclusively, makes the names unique at the
 * field's width, and writes every row inside one transaction, rolling back on a KvError. A test
 * hook set with setRowHook sees the count after each row written.
 */
#include "BankImport.h"

#include "DataUnit.h"
#include "KvError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace BankImport {

namespace {
// Stays empty unless a test sets it; replace calls it after each posted row.
std::function<void(int)> g_rowHook;
}

void setRowHook(std::function<void(int)> hook) { g_rowHook = std::move(hook); }

bool readFile(const QString &path, BankListReader &reader, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    // An empty path, or a path naming a folder, is reported as not found.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        *error = QStringLiteral("Файл %1 не найден.").arg(shown);
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Файл %1 не открывается для чтения. Проверьте права на него.").arg(shown);
        return false;
    }
    if (!reader.read(&f)) {
        *error = reader.errorString();
        return false;
    }
    // A file that parsed but gave no bank is refused here, before the table is touched.
    if (reader.rows().isEmpty()) {
        *error = QStringLiteral("В файле %1 нет ни одного банка.").arg(shown);
        return false;
    }
    return true;
}

Result replace(TDataBase1 &data, QVector<BankRow> rows)
{
    Result r;
    if (rows.isEmpty()) {
        r.error = QStringLiteral("В списке нет ни одного банка.");
        return r;
    }
    DbTable &t = data.BankTable;
    if (!QFileInfo::exists(t.filePath())) {
        r.error = QStringLiteral("Таблица банков %1 не найдена.").arg(QDir::toNativeSeparators(t.filePath()));
        return r;
    }
    // Only the bank table is taken: the journal keeps its tables and its
    // current order, and each open or close costs a write of the lock file.
    // Tables closed before (the open sequence's check) are left to their
    // caller, which opens them next, so that a damaged table is offered for
    // repair once.
    const bool reopen = t.active() || data.PayerTable.active() || data.PaysTable.active();
    t.close();
    // Controls stay disabled while rows are appended, and they are enabled again on both the
    // success and the error path.
    t.disableControls();
    try {
        t.openExclusive();
        DbField *bik = t.fieldByName(QStringLiteral("BIK"));
        DbField *cbill = t.fieldByName(QStringLiteral("CBill"));
        DbField *bank = t.fieldByName(QStringLiteral("BANK"));
        // Names are made unique before the transaction at the width the BANK field stores, so two
        // names that differ only past that width would otherwise collide as keys.
        r.renamed = BankListReader::makeUnique(rows, bank->size(), &r.repeated);
        t.startTransaction();
        // The table is emptied inside the transaction, so a rollback brings the old rows back.
        t.emptyTable();
        int n = 0;
        for (const BankRow &row : std::as_const(rows)) {
            t.append();
            bik->setAsString(row.bik);
            cbill->setAsString(row.cbill);
            bank->setAsString(row.bank);
            t.post();
            if (g_rowHook)
                g_rowHook(++n);
        }
        t.commit();
        r.rows = t.recordCount();
        // The import counts as done only when the committed table holds at least one bank.
        r.ok = r.rows > 0;
    } catch (const KvError &e) {
        try {
            // A rollback is tried only on an open table with a transaction under way; an error
            // from the rollback itself is swallowed, so the first error is the one reported.
            if (t.active() && t.inTransaction())
                t.rollback();
        } catch (const KvError &) {
        }
        r.error = e.message();
    }
    t.enableControls();
    t.close();
    if (reopen)
        data.OpenAllTable();
    return r;
}

Result importFile(TDataBase1 &data, const QString &path)
{
    BankListReader reader;
    Result r;
    if (!readFile(path, reader, &r.error)) {
        r.kind = reader.listKind();
        return r;
    }
    // replace returns a fresh Result, so the reader's details are copied into it afterwards.
    r = replace(data, reader.rows());
    r.kind = reader.listKind();
    r.edDate = reader.edDate();
    r.skipped = reader.skipped();
    r.excluded = reader.excluded();
    return r;
}

} // namespace BankImport

bool ImportBankCsv(const QString &path)
{
    // Without a data module, nothing is imported and the call returns false.
    return DataBase1 && BankImport::importFile(*DataBase1, path).ok;
}
