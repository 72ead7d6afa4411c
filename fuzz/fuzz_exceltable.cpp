// Opens arbitrary bytes as spreadsheet text, validates it and reads every
// cell with every accessor: bad text must end in an error, never in a crash.
#include "APExcelTable.h"
#include "KvError.h"
#include "Prompt.h"

#include <QBuffer>

namespace {
// Built on the first call and kept for every later input: seven default fields covering each data
// type, and no step that waits on a user.
TAPExcelTable &table()
{
    static TAPExcelTable *t = [] {
        auto *t = new TAPExcelTable;
        const struct {
            const char *name;
            TExcelFieldDataType type;
            int size;
            bool required;
        } defs[] = {{"A", dtString, 10, false},        {"B", dtInteger, 0, false}, {"C", dtFloat, 0, false},
                    {"D", dtDate, 0, false},           {"E", dtBoolean, 0, false}, {"Краткое", dtString, 150, true},
                    {"Наименование", dtString, 250, false}};
        for (const auto &d : defs) {
            TExcelField *f = t->DefaultFields().Add();
            f->Name = QString::fromUtf8(d.name);
            f->DataType = d.type;
            f->Size = d.size;
            f->Required = d.required;
        }
        // Progress callbacks do nothing and every prompt is answered Ok, so no input can stop the
        // fuzzer at a dialog.
        t->ProcessMessages = [] {};
        Prompt::setHandler([](const Prompt::Request &) { return int(Prompt::Ok); });
        return t;
    }();
    return *t;
}

// Swallows the two exceptions that bad text is expected to raise; any other exception still
// escapes to the fuzzer.
template <typename F>
void quietly(F f)
{
    try {
        f();
    } catch (const KvError &) {
    } catch (const KvAbort &) {
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TAPExcelTable &t = table();
    QBuffer buffer;
    buffer.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!t.openDevice(&buffer))
        return 0;
    // Checked apart from the reading, so a failed check does not stop the cells from being read.
    quietly([&] { t.ValidityCheck(); });
    quietly([&] {
        t.First();
        // At most 1000 rows per input; each accessor has its own guard, so one that refuses a cell
        // does not skip the others.
        for (int n = 0; n < 1000 && !t.Eof(); ++n) {
            for (int j = 0; j <= t.Fields().Count(); ++j) {
                quietly([&] { (void)t.Fields().Items(j)->AsString(); });
                quietly([&] { (void)t.Fields().Items(j)->AsInteger(); });
                quietly([&] { (void)t.Fields().Items(j)->AsFloat(); });
                quietly([&] { (void)t.Fields().Items(j)->AsDate(); });
                quietly([&] { (void)t.Fields().Items(j)->AsBoolean(); });
            }
            t.Next();
        }
    });
    // Closes the table so the next input opens it afresh.
    t.setActive(false);
    return 0;
}
