#pragma once
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TAPExcelTable;
class TExcelFieldsCollection;

enum TAPDateFormat { dfMMDDYYYY, dfDDMMYYYY };
enum TAPLoadType { ltClipBoard, ltTextFile };
enum TExcelFieldDataType { dtString, dtInteger, dtFloat, dtDate, dtBoolean };

// The messages of the reader, kept together.
namespace ExcelTableStrings {
inline const QString NoClipboardData = QStringLiteral("Буфер обмена не содержит данных для импорта");
inline const QString FileNotFound = QStringLiteral("Файл для загрузки не существует");
inline const QString RequiredMissing = QStringLiteral("Не загружено обязательное поле %1");
inline const QString UnknownField = QStringLiteral("Поле %1 не предусмотрено для загрузки");
inline const QString RowError = QStringLiteral("Ошибка в строке %1");
inline const QString TooLong = QStringLiteral("Длина строки %1 превышает допустимую длину");
inline const QString NoData = QStringLiteral("Данные не загружены");
inline const QString HeaderOnly = QStringLiteral("Загружены только заголовки столбцов");
inline const QString Closed = QStringLiteral("Невозможно выполнить данную операцию при закрытой таблице");
inline const QString NotInteger = QStringLiteral("Невозможно преобразовать строку %1 в целое число");
inline const QString NotFloat = QStringLiteral("Невозможно преобразовать строку %1 в дробное число");
inline const QString NotDate = QStringLiteral("Невозможно преобразовать строку %1 в дату");
inline const QString NotBoolean = QStringLiteral("Невозможно преобразовать строку %1 в булево число");
inline const QString ErrorCaption = QStringLiteral("Ошибка");
// Beyond the classic set: a column the text lacks, files that cannot be read.
inline const QString NoColumn = QStringLiteral("В загруженных данных нет столбца номер %1");
inline const QString FileUnreadable = QStringLiteral("Файл для загрузки не удалось прочитать: %1");
inline const QString FileTooLarge = QStringLiteral("Файл для загрузки слишком велик: %1");
}

// One column definition, or (in Fields) one loaded column.
class TExcelField {
public:
    explicit TExcelField(TExcelFieldsCollection *collection) : m_collection(collection) {}

    QString Name;
    TExcelFieldDataType DataType = dtString;
    int Size = 0;          // longest accepted text of a dtString column
    bool Required = false; // must stand in the header

    // Position in the collection: for an item of Fields, its header column.
    int Index() const;
    TExcelFieldsCollection *Collection() const { return m_collection; }

    // The cell of this column in the table's current row. A conversion that
    // fails shows its message box and ends the operation with a silent abort.
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    QDate AsDate() const;
    bool AsBoolean() const;

private:
    TExcelFieldsCollection *m_collection;
};

class TExcelFieldsCollection {
public:
    explicit TExcelFieldsCollection(TAPExcelTable *owner) : m_owner(owner) {}
    TExcelFieldsCollection(const TExcelFieldsCollection &) = delete;
    TExcelFieldsCollection &operator=(const TExcelFieldsCollection &) = delete;

    TAPExcelTable *GetOwner() const { return m_owner; }
    TExcelField *Add();
    TExcelField *Items(int index) const; // raises when the position is not there
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    int indexOf(const TExcelField *field) const;

private:
    TAPExcelTable *m_owner;
    std::vector<std::unique_ptr<TExcelField>> m_items;
};

// Where the reader takes the clipboard's text from. The default reads the
// application's clipboard when there is one; tests give their own.
class ExcelClipboard {
public:
    virtual ~ExcelClipboard() = default;
    virtual bool hasText() const;
    virtual QString text() const;
};

// Reads tab-separated text as a spreadsheet copies it (from the clipboard or
// a text file): the first line names the columns, each further line is a
// row. The header is checked against DefaultFields, every cell against its
// column, then the rows are served as a read-only cursor.
class TAPExcelTable : public QObject {
    Q_OBJECT
public:
    explicit TAPExcelTable(QObject *parent = nullptr);
    ~TAPExcelTable() override;

    using NotifyEvent = std::function<void(TAPExcelTable *)>;

    bool Active() const { return m_active; }
    void setActive(bool on); // opening raises KvError with the reader's messages
    QString FileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    TExcelFieldsCollection &DefaultFields() { return m_defaultFields; }
    TAPDateFormat DateFormat() const { return m_dateFormat; }
    void setDateFormat(TAPDateFormat format); // rewrites the program-wide short date format
    QChar DateSeparator() const { return m_dateSeparator; }
    void setDateSeparator(QChar separator) { m_dateSeparator = separator; }
    QString TrueString() const { return m_trueString; }
    void setTrueString(const QString &s) { m_trueString = s; }
    QString FalseString() const { return m_falseString; }
    void setFalseString(const QString &s) { m_falseString = s; }
    TAPLoadType LoadType() const { return m_loadType; }
    void setLoadType(TAPLoadType type) { m_loadType = type; }
    NotifyEvent OnStructureCheck;
    NotifyEvent OnValidityCheck;
    NotifyEvent OnValidityProgerss;

    // Lets the user interface run during a long validation pass; tests count the calls.
    std::function<void()> ProcessMessages;

    void setClipboard(std::unique_ptr<ExcelClipboard> clipboard) { m_clipboard = std::move(clipboard); }
    ExcelClipboard &Clipboard() { return *m_clipboard; }

    // Opens the text of a device (a file's bytes: UTF-8, UTF-16 with its mark
    // or Windows-1251, told apart by their bytes). False with errorString()
    // when the text cannot be read or its header fails the check.
    bool openDevice(QIODevice *device);
    QString errorString() const { return m_error; }
    // Bytes of a text file as text: a byte-order mark decides, else valid
    // UTF-8 is taken as UTF-8 and anything else as Windows-1251.
    static QString decodeText(const QByteArray &bytes);

    const QStringList &Lines() const { return m_lines; }
    TExcelFieldsCollection &Fields() { return m_fields; }
    int ColumnCount() const;

    bool ValidityCheck();
    void First();
    void Next();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const;
    int RecordCount() const { return m_recordCount; }

    // The cell of column `column` in the current row.
    QString cellText(int column) const;

private:
    friend class TExcelField;
    void open();
    void close();
    void load();
    void setText(const QString &text);
    void structureCheck();
    [[noreturn]] void conversionFailed(const QString &line) const;

    std::unique_ptr<ExcelClipboard> m_clipboard;
    TExcelFieldsCollection m_defaultFields{this};
    TExcelFieldsCollection m_fields{this};
    QStringList m_lines;
    QString m_fileName;
    QString m_error;
    TAPDateFormat m_dateFormat = dfMMDDYYYY;
    QChar m_dateSeparator = QLatin1Char('.');
    QString m_trueString = QStringLiteral("True");
    QString m_falseString = QStringLiteral("False");
    TAPLoadType m_loadType = ltClipBoard;
    bool m_active = false;
    int m_recNo = 0;
    int m_recordCount = 0;
    bool m_bof = true;
    bool m_eof = true;
    // The current row split into cells, kept while the row stays current.
    mutable int m_cellsLine = -1;
    mutable QStringList m_cells;
};
