#pragma once
#include <QString>
#include <QStringList>
#include <QVector>

class DbDataSource;
class DbTable;
class TAPExcelTable;

// The imports of payers and recipients into the directory: the two
// spreadsheet layouts and the other program's firm.dbf. Rows are read whole
// first, then added in one transaction: a row the directory refuses (no
// short name, or one it already has) is left out, anything else leaves the
// directory as it was.
namespace PayerImport {

struct Column {
    QString header;      // the header text the column must carry
    int size;            // longest accepted text
    QStringList targets; // directory fields that receive the cell
};
using Layout = QVector<Column>;

// "Прочий импорт": eight columns from the short name to the correspondent account.
const Layout &layoutA();
// "Импорт из pay184.xls": six columns, the recipient's name and its bank's
// name both under "Наименование".
const Layout &layoutB();

// The reader set up for a layout: its columns as the definitions, all text,
// none required, reading the clipboard.
void setupReader(TAPExcelTable &reader, const Layout &layout);

struct Rows {
    QStringList fields;          // directory fields, in the order of each row's values
    QVector<QStringList> values; // one list per row
};

// Reopens the reader (the clipboard or its file is read again), checks the
// header and every cell, and takes the cells by column position.
Rows readSpreadsheet(TAPExcelTable &reader, const Layout &layout);
// The firm.dbf of the other program; records without a short name are left out.
Rows readBisnes(const QString &path);
// The firm.dbf's fields, in the order of the directory fields they fill.
const QStringList &bisnesFields();

// Adds the rows in one transaction and returns how many the directory took.
// The data source, when given, stops following the table meanwhile.
int appendRows(DbTable &payers, const Rows &rows, DbDataSource *source = nullptr);

// The final message, "Импорт успешно завершен. Добавлено N записей".
QString doneText(int count);
void showDone(int count);

// What "Выполнить" does in each window, up to the final message.
int runSpreadsheet(TAPExcelTable &reader, const Layout &layout, DbTable &payers, DbDataSource *source = nullptr);
// Shows the wrong-path message (and adds nothing) when there is no file.
int runBisnes(const QString &path, DbTable &payers, DbDataSource *source = nullptr);
}
