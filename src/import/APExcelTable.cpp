#include "APExcelTable.h"

#include "Cp1251.h"
#include "FormatSettings.h"
#include "KvError.h"
#include "Prompt.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIODevice>
#include <QMimeData>
#include <QStringDecoder>

#include <cmath>

namespace {

using namespace ExcelTableStrings;

// Larger files are no spreadsheet copy; reading them would only eat memory.
constexpr qint64 kMaxTextBytes = 64 * 1024 * 1024;

// Only file devices carry a name; for any other device the messages get an empty argument.
QString deviceName(QIODevice *device)
{
    if (auto *file = qobject_cast<QFileDevice *>(device))
        return QDir::toNativeSeparators(file->fileName());
    return QString();
}

// Opens a closed device read-only and reads it in 64 KiB chunks. The size check before reading
// works only on random-access devices; sequential ones are caught by the running total, so at most
// one chunk past the limit is held before the throw.
QByteArray readAllBytes(QIODevice *device)
{
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly))
        throw KvError(FileUnreadable.arg(deviceName(device)));
    if (!device->isReadable())
        throw KvError(FileUnreadable.arg(deviceName(device)));
    // Counts only the bytes from the current position on, so a device already partly read is
    // measured by what remains.
    if (!device->isSequential() && device->size() - device->pos() > kMaxTextBytes)
        throw KvError(FileTooLarge.arg(deviceName(device)));
    QByteArray bytes;
    for (;;) {
        const QByteArray chunk = device->read(64 * 1024);
        // An empty read ends the loop, which covers both the end of the data and a read error.
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > kMaxTextBytes)
            throw KvError(FileTooLarge.arg(deviceName(device)));
    }
    return bytes;
}

} // namespace

// ---- fields ---------------------------------------------------------------------

int TExcelField::Index() const { return m_collection->indexOf(this); }

// Asks the owner for the cell at this field's position in the current row; a position past the
// row's last cell yields an empty string.
QString TExcelField::AsString() const { return m_collection->GetOwner()->cellText(Index()); }

int TExcelField::AsInteger() const
{
    const QString s = AsString();
    bool ok = false;
    // An empty cell also fails here and ends the operation through conversionFailed.
    const int v = s.toInt(&ok, 10);
    if (!ok)
        m_collection->GetOwner()->conversionFailed(NotInteger.arg(s));
    return v;
}

double TExcelField::AsFloat() const
{
    const QString s = AsString();
    // The Russian decimal comma, and the point that many files carry.
    QString t = s.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Commas become points first, so "1,5" reads as 1.5, while "1,000.5" has two points after the
    // replacement and fails; an empty cell fails rather than reading as zero.
    bool ok = !t.isEmpty() && t.count(QLatin1Char('.')) <= 1;
    double v = 0;
    if (ok)
        v = t.toDouble(&ok);
    // Non-finite results are refused as well.
    if (!ok || !std::isfinite(v))
        m_collection->GetOwner()->conversionFailed(NotFloat.arg(s));
    return v;
}

QDate TExcelField::AsDate() const
{
    const QString s = AsString();
    QDate d;
    if (!FormatSettings::strToDate(s, &d))
        m_collection->GetOwner()->conversionFailed(NotDate.arg(s));
    return d;
}

bool TExcelField::AsBoolean() const
{
    const TAPExcelTable *t = m_collection->GetOwner();
    const QString s = AsString();
    // Both comparisons ignore case, so with the defaults "TRUE" and "false" are accepted; any
    // other text fails.
    if (s.compare(t->TrueString(), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(t->FalseString(), Qt::CaseInsensitive) == 0)
        return false;
    // conversionFailed is declared noreturn, so control never leaves the function without a value.
    t->conversionFailed(NotBoolean.arg(s));
}

TExcelField *TExcelFieldsCollection::Add()
{
    // The collection owns its items; the pointers it hands out stay valid until Clear.
    m_items.push_back(std::make_unique<TExcelField>(this));
    return m_items.back().get();
}

TExcelField *TExcelFieldsCollection::Items(int index) const
{
    // Raises rather than returning null; the column number in the message is one-based, so index 0
    // reports column 1.
    if (index < 0 || index >= Count()) {
        // With the header alone the loaded columns are not known at all.
        if (m_owner && m_owner->Lines().size() == 1)
            throw KvError(HeaderOnly);
        throw KvError(NoColumn.arg(index + 1));
    }
    return m_items[size_t(index)].get();
}

int TExcelFieldsCollection::indexOf(const TExcelField *field) const
{
    // Linear search by identity, so each Index call costs one pass over the collection.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == field)
            return int(i);
    return -1;
}

// ---- clipboard ------------------------------------------------------------------

bool ExcelClipboard::hasText() const
{
    // Without a QGuiApplication, as in a console or test run on QCoreApplication, there is no
    // clipboard to ask, so both methods report no text.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

QString ExcelClipboard::text() const
{
    // Unicode as the clipboard holds it: no round trip through a code page.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QString();
    return QGuiApplication::clipboard()->text();
}

// ---- table ----------------------------------------------------------------------

TAPExcelTable::TAPExcelTable(QObject *parent) : QObject(parent), m_clipboard(std::make_unique<ExcelClipboard>())
{
    // The default pumps events only when an application object exists; ValidityCheck calls it
    // every 100 rows.
    ProcessMessages = [] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };
}

TAPExcelTable::~TAPExcelTable() = default;

void TAPExcelTable::setActive(bool on)
{
    if (on)
        open();
    else
        close();
}

void TAPExcelTable::setDateFormat(TAPDateFormat format)
{
    m_dateFormat = format;
    const QString sep(m_dateSeparator);
    // The separator is read now, so changing DateSeparator later has no effect until setDateFormat
    // is called again; with the default point and dfDDMMYYYY the format becomes "DD.MM.YYYY".
    FormatSettings::setShortDateFormat(format == dfMMDDYYYY ? QStringLiteral("MM") + sep + QStringLiteral("DD") + sep + QStringLiteral("YYYY")
                                                            : QStringLiteral("DD") + sep + QStringLiteral("MM") + sep + QStringLiteral("YYYY"));
}

void TAPExcelTable::close()
{
    // Leaves m_lines and Fields in place; only the cursor and the active flag are reset.
    m_active = false;
    m_recNo = 0;
    m_recordCount = 0;
    m_bof = m_eof = true;
}

void TAPExcelTable::open()
{
    close(); // a failed load leaves the table closed
    m_error.clear();
    try {
        load();
        structureCheck();
    } catch (const KvError &e) {
        m_error = e.message();
        close();
        // Rethrows after recording the message, so errorString holds the same text the caller
        // catches.
        throw;
    }
    // The cursor starts on record 1 even for header-only text, where RecordCount stays 0.
    m_bof = true;
    m_eof = false;
    m_recNo = 1;
    m_active = true;
}

// Follows the same sequence as open but reports failure by its return value; the device may come
// already open and positioned, and only its remaining bytes are read.
bool TAPExcelTable::openDevice(QIODevice *device)
{
    close();
    m_error.clear();
    try {
        setText(decodeText(readAllBytes(device)));
        structureCheck();
    } catch (const KvError &e) {
        m_error = e.message();
        close();
        return false;
    }
    m_bof = true;
    m_eof = false;
    m_recNo = 1;
    m_active = true;
    return true;
}

void TAPExcelTable::load()
{
    // The clipboard path takes Unicode text directly and skips decodeText.
    if (m_loadType == ltClipBoard) {
        if (!m_clipboard->hasText())
            throw KvError(NoClipboardData);
        setText(m_clipboard->text());
        return;
    }
    // A directory or a missing path fails here before any attempt to open it.
    if (!QFileInfo(m_fileName).isFile())
        throw KvError(FileNotFound);
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw KvError(FileUnreadable.arg(QDir::toNativeSeparators(m_fileName)));
    setText(decodeText(readAllBytes(&file)));
}

QString TAPExcelTable::decodeText(const QByteArray &bytes)
{
    // A UTF-8 byte-order mark is stripped and the rest is decoded as UTF-8 with no further check.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The mark's byte order picks the decoder, and the two mark bytes are dropped.
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return utf16.decode(bytes.mid(2));
    }
    // Stateless decoding of the whole buffer lets hasError report any invalid sequence; a single
    // bad byte sends the entire text to Cp1251 instead of mixing encodings.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return Cp1251::decode(bytes);
}

void TAPExcelTable::setText(const QString &text)
{
    // Lines end at CR, LF or CR LF; a break at the very end makes no empty line.
    m_lines.clear();
    m_cellsLine = -1;
    m_cells.clear();
    const QChar *s = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    // Example: "a\r\nb\n" gives "a" and "b"; "a\n\nb" gives "a", "" and "b", so blank lines inside
    // the text are kept and become records.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        m_lines.append(QString(s + start, i - start));
        // A CR followed by LF counts as one break, while LF followed by CR counts as two.
        if (c == u'\r' && i + 1 < n && s[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        m_lines.append(QString(s + start, n - start));
}

int TAPExcelTable::ColumnCount() const
{
    // Counted from the header line only; a line with no tab is one column, and text with no lines
    // has none.
    return m_lines.isEmpty() ? 0 : int(m_lines.first().count(QLatin1Char('\t'))) + 1;
}

void TAPExcelTable::structureCheck()
{
    const int lines = int(m_lines.size());
    // Empty text reports the clipboard message whatever its source, a file included.
    if (lines == 0) {
        close();
        throw KvError(NoClipboardData);
    }
    if (lines == 1)
        return; // the header alone: nothing to check against
    // The hook runs before Fields is rebuilt, so it can still adjust DefaultFields for the checks
    // below.
    if (OnStructureCheck)
        OnStructureCheck(this);
    m_fields.Clear();
    m_cellsLine = -1;
    m_recNo = 1;
    m_recordCount = lines - 1;
    m_bof = true;
    m_eof = false;

    // Each header cell must then match a definition by exact name; a match copies the definition's
    // type, name, flag and size into a new Fields item in header order, and a repeated header cell
    // produces two items.
    const QStringList header = m_lines.first().split(QLatin1Char('\t'));
    for (int d = 0; d < m_defaultFields.Count(); ++d) {
        const TExcelField *def = m_defaultFields.Items(d);
        if (!def->Required)
            continue;
        const QString wanted = def->Name.toUpper();
        bool found = false;
        for (const QString &cell : header)
            if (cell.toUpper() == wanted) {
                found = true;
                break;
            }
        if (!found)
            throw KvError(RequiredMissing.arg(def->Name));
    }
    for (const QString &cell : header) {
        const TExcelField *match = nullptr;
        for (int d = 0; d < m_defaultFields.Count() && !match; ++d)
            if (m_defaultFields.Items(d)->Name == cell)
                match = m_defaultFields.Items(d);
        if (!match)
            throw KvError(UnknownField.arg(cell));
        TExcelField *item = m_fields.Add();
        item->DataType = match->DataType;
        item->Name = match->Name;
        item->Required = match->Required;
        item->Size = match->Size;
    }
    // Short rows get their missing trailing cells, so that they read as empty.
    const qsizetype tabs = header.size() - 1;
    // Example: with a three-column header (two tabs), a row "x" gets two tabs and reads as "x",
    // "", "". Rows with extra tabs are left as they are, and their extra cells are never reached
    // through Fields.
    for (int i = 1; i < lines; ++i) {
        const qsizetype have = m_lines[i].count(QLatin1Char('\t'));
        if (have < tabs)
            m_lines[i].append(QString(tabs - have, QLatin1Char('\t')));
    }
}

bool TAPExcelTable::ValidityCheck()
{
    if (!m_active)
        throw KvError(Closed);
    if (OnValidityCheck)
        OnValidityCheck(this);
    First();
    // A failing cell throws out of the loop and leaves the cursor on that row; only a full pass
    // reaches the reset below.
    while (!m_eof) {
        if (OnValidityProgerss)
            OnValidityProgerss(this);
        // RecNo counts from 1, so the first call comes at row 100.
        if (RecNo() % 100 == 0 && ProcessMessages)
            ProcessMessages();
        for (int j = 0; j < m_fields.Count(); ++j) {
            const TExcelField *f = m_fields.Items(j);
            const QString text = f->AsString();
            switch (f->DataType) {
            case dtString:
                // Length is counted in UTF-16 code units of the cell text; with Size 0 any
                // non-empty text fails.
                if (text.size() > f->Size)
                    throw KvError(RowError.arg(RecNo()) + QLatin1Char('\r') + TooLong.arg(text));
                break;
            // The results are discarded; the calls are made only for their throw on bad text.
            case dtInteger: (void)f->AsInteger(); break;
            case dtFloat: (void)f->AsFloat(); break;
            case dtDate: (void)f->AsDate(); break;
            case dtBoolean: (void)f->AsBoolean(); break;
            }
        }
        Next();
    }
    // Returns the cursor to the first record for the caller's import pass.
    m_recNo = 1;
    m_recordCount = int(m_lines.size()) - 1;
    m_bof = true;
    m_eof = false;
    return true;
}

void TAPExcelTable::First()
{
    // With header-only or empty text the cursor is left as it is.
    if (m_lines.size() < 2)
        return;
    m_recNo = 1;
    m_bof = true;
    m_eof = false;
}

void TAPExcelTable::Next()
{
    if (!m_active)
        throw KvError(Closed);
    // Example: with 3 records, Next from record 3 sets Eof and keeps RecNo at 3 instead of moving
    // past the last row.
    if (m_recNo < m_recordCount) {
        ++m_recNo;
        m_eof = false;
    } else {
        m_eof = true;
    }
    m_bof = false;
}

int TAPExcelTable::RecNo() const
{
    if (!m_active)
        throw KvError(Closed);
    return m_recNo;
}

QString TAPExcelTable::cellText(int column) const
{
    if (m_lines.isEmpty())
        throw KvError(NoData);
    if (m_lines.size() == 1)
        throw KvError(HeaderOnly);
    const int line = RecNo();
    if (line < 1 || line >= m_lines.size())
        return QString();
    // The split row is cached by line number and reset by setText and structureCheck, so reading
    // several fields of one row splits it once.
    if (m_cellsLine != line) {
        m_cells = m_lines[line].split(QLatin1Char('\t'));
        m_cellsLine = line;
    }
    // value yields an empty string for a column past the row's cells.
    return m_cells.value(column);
}

void TAPExcelTable::conversionFailed(const QString &line) const
{
    // Uses m_recNo directly rather than RecNo, which would throw on a closed table; KvAbort then
    // ends the operation with no further message.
    Prompt::messageBox(ErrorCaption, RowError.arg(m_recNo) + QLatin1Char('\r') + line, Prompt::Ok, Prompt::Error);
    throw KvAbort();
}
