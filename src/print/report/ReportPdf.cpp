/*
 * Turns a report's prepared pages into a PDF 1.4 file. A first pass checks that every text's font
 * can be found and covers its characters. Then each page's fills, lines and texts become one
 * compressed content stream. The fonts are written last, as embedded TrueType subsets, once the
 * glyphs used on all pages are known. Document hands out object numbers, records each object's
 * byte offset as it is written and ends with the cross-reference table, so a number can be
 * referenced before its object is written. DocFont collects, per font, the glyphs shown and a
 * character for each, and writeFont turns these into widths, the subset program and the ToUnicode
 * map.
 */
#include "report/ReportPdf.h"

#include "report/PlainFont.h"

#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Turns millimetres into PDF points: 297 mm becomes about 841.89 points.
constexpr double kPt = 72 / 25.4;  // points a millimetre

// ---- The font program: the glyphs a document uses, with what they are built of.

quint16 u16(const QByteArray &b, qsizetype at)
{
    // Big-endian reads that give 0 past the end of the table, so short tables yield zeros rather
    // than bytes beyond the buffer.
    return at + 2 <= b.size() ? qFromBigEndian<quint16>(b.constData() + at) : 0;
}
quint32 u32(const QByteArray &b, qsizetype at)
{
    return at + 4 <= b.size() ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}
// Precondition: the buffer already holds at + 2 or at + 4 bytes; these write in place and never
// grow it.
void put16(QByteArray &b, qsizetype at, quint16 v) { qToBigEndian(v, b.data() + at); }
void put32(QByteArray &b, qsizetype at, quint32 v) { qToBigEndian(v, b.data() + at); }

// The TrueType table checksum: the data read as big-endian 32-bit words, a short last word padded
// with zero bytes, summed modulo 2^32. For the bytes 00 00 00 01 02 the words are 1 and
// 0x02000000.
quint32 checksum(const QByteArray &b)
{
    quint32 sum = 0;
    for (qsizetype i = 0; i < b.size(); i += 4) {
        quint32 word = 0;
        for (int k = 0; k < 4; ++k)
            word = (word << 8) | (i + k < b.size() ? quint8(b[i + k]) : 0);
        sum += word;
    }
    return sum;
}

// A TrueType font of the tables the PDF needs, with every glyph but the
// kept ones emptied. Empty when the font's tables cannot be read.
QByteArray subsetFont(const QRawFont &raw, std::set<quint32> keep)
{
    QByteArray head = raw.fontTable("head");
    const QByteArray maxp = raw.fontTable("maxp");
    const QByteArray loca = raw.fontTable("loca");
    const QByteArray glyf = raw.fontTable("glyf");
    // 54 bytes is the whole fixed head table, which holds indexToLocFormat at byte 50 and the
    // bounding box read by writeFont; maxp must reach numGlyphs at byte 4.
    if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty())
        return {};
    const int glyphs = u16(maxp, 4);
    // indexToLocFormat 1 means loca holds 32-bit offsets; 0 means 16-bit offsets stored halved,
    // hence the doubling in offset().
    const bool longOffsets = u16(head, 50) == 1;
    auto offset = [&](int g) -> quint32 { return longOffsets ? u32(loca, g * 4) : quint32(u16(loca, g * 2)) * 2; };
    // loca has one entry more than there are glyphs, the last one closing the final glyph.
    if (loca.size() < (glyphs + 1) * (longOffsets ? 4 : 2))
        return {};

    // Composite glyphs are drawn from others, which must stay too.
    keep.insert(0);
    // A stack of glyphs still to inspect; a component is pushed only the first time it enters
    // keep, so nested composites are followed and no glyph is expanded twice.
    std::vector<quint32> todo(keep.begin(), keep.end());
    while (!todo.empty()) {
        const quint32 g = todo.back();
        todo.pop_back();
        if (g >= quint32(glyphs))
            continue;
        const quint32 start = offset(int(g)), end = offset(int(g) + 1);
        // A glyph no longer than its 10-byte header has no outline, and a non-negative
        // numberOfContours marks a simple glyph, which refers to no others.
        if (end <= start + 10 || qint16(u16(glyf, start)) >= 0)
            continue;
        qsizetype at = start + 10;
        // Components follow while the previous one's MORE_COMPONENTS flag 0x20 is set, so starting
        // with 0x20 enters the loop. Each holds flags and glyph index (4 bytes), two arguments of
        // 2 bytes each with flag 0x1 or 1 byte each otherwise, then a scale of 2 (0x8), 4 (0x40)
        // or 8 bytes (0x80). For flags 0x0021 the step is 4 + 4 = 8 bytes.
        for (quint16 flags = 0x20; flags & 0x20 && at + 4 <= qsizetype(end);) {
            flags = u16(glyf, at);
            const quint32 part = u16(glyf, at + 2);
            if (keep.insert(part).second)
                todo.push_back(part);
            at += 4 + ((flags & 0x1) ? 4 : 2) + ((flags & 0x8) ? 2 : (flags & 0x40) ? 4 : (flags & 0x80) ? 8 : 0);
        }
    }

    // Every glyph keeps its slot and number, so the glyph ids in the page strings stay valid; a
    // dropped glyph gets an empty entry, its offset equal to the next one's.
    QByteArray newGlyf, newLoca(qsizetype(glyphs + 1) * 4, '\0');
    for (int g = 0; g < glyphs; ++g) {
        put32(newLoca, g * 4, quint32(newGlyf.size()));
        if (!keep.count(quint32(g)))
            continue;
        const quint32 start = offset(g), end = offset(g + 1);
        // A kept glyph whose loca range is empty or runs past glyf stays empty.
        if (end > start && end <= quint32(glyf.size()))
            newGlyf.append(glyf.constData() + start, end - start);
        while (newGlyf.size() % 4)
            newGlyf.append('\0');
    }
    put32(newLoca, glyphs * 4, quint32(newGlyf.size()));
    put32(head, 8, 0);   // checkSumAdjustment, set below
    put16(head, 50, 1);  // long offsets

    // std::map orders the tables by their tag bytes, the ascending order the table directory
    // needs, and the tables are laid out in that order too.
    std::map<QByteArray, QByteArray> tables = {{"head", head}, {"loca", newLoca}, {"glyf", newGlyf}, {"maxp", maxp}};
    for (const char *tag : {"hhea", "hmtx", "cvt ", "fpgm", "prep"}) {
        const QByteArray t = raw.fontTable(tag);
        if (!t.isEmpty())
            tables.emplace(QByteArray(tag), t);
    }
    // Without horizontal metrics there is no usable font, so writeFont fails as for unreadable
    // tables.
    if (!tables.count("hhea") || !tables.count("hmtx"))
        return {};
    const int count = int(tables.size());
    // power is the largest power of two not above the table count and log its exponent: for 9
    // tables power is 8 and log is 3, so searchRange is 128 and rangeShift is 144 - 128 = 16.
    int power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray font(12 + 16 * count, '\0');
    put32(font, 0, 0x00010000);
    put16(font, 4, quint16(count));
    put16(font, 6, quint16(power * 16));
    put16(font, 8, quint16(log));
    put16(font, 10, quint16(count * 16 - power * 16));
    qsizetype record = 12, headAt = 0;
    // Each table starts on a 4-byte boundary; its record holds the tag, the checksum of the
    // unpadded data, the offset and the unpadded length.
    for (auto &[tag, data] : tables) {
        const qsizetype at = font.size();
        if (tag == "head")
            headAt = at;
        font.append(data);
        while (font.size() % 4)
            font.append('\0');
        font.replace(record, 4, tag);
        put32(font, record + 4, checksum(data));
        put32(font, record + 8, quint32(at));
        put32(font, record + 12, quint32(data.size()));
        record += 16;
    }
    // checkSumAdjustment was zeroed before head was copied in, so this sum leaves it out; storing
    // the constant minus the sum makes the whole font add up to the constant the TrueType format
    // fixes.
    put32(font, headAt + 8, 0xB1B0AFBA - checksum(font));
    return font;
}

// ---- Writing numbers and strings -----------------------------------------------------

void num(QByteArray &out, double v)
{
    char buf[32];
    // Fixed notation with two decimals, then trailing zeros and a bare point are dropped: 12.50 is
    // written as "12.5 " and 3.00 as "3 ". The blank after each number separates PDF operands.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    char *end = r.ptr;
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.')
        --end;
    if (end == buf || (end - buf == 1 && buf[0] == '-'))
        out.append('0');
    else
        out.append(buf, end - buf);
    out.append(' ');
}

// Writes the colour's red, green and blue as fractions from 0 to 1, followed by the operator: rg
// for fill, RG for stroke.
void colour(QByteArray &out, const QColor &c, const char *op)
{
    num(out, c.redF());
    num(out, c.greenF());
    num(out, c.blueF());
    out.append(op).append('\n');
}

QByteArray utf16Hex(const QString &text)
{
    QByteArray hex = "<FEFF";
    // UTF-16 big-endian with a byte-order mark, four hex digits per code unit: 'A' gives 0x10041,
    // which without its leading 1 is 0041.
    for (QChar c : text)
        hex.append(QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper());
    return hex + '>';
}

// ---- The document --------------------------------------------------------------------

struct DocFont {
    PlainFont *font;
    QByteArray name;  // F1, F2, ...
    int object = 0;   // the Type0 font, reserved at first use
    // A 0 entry means the glyph is unused. Otherwise the entry holds the first character that
    // showed the glyph, which the ToUnicode map gives back for copied text.
    std::vector<char16_t> used = std::vector<char16_t>(0x10000, 0);  // by glyph: a character it shows
    // Stays false when a font's texts were all empty; such a font gets no program.
    bool any = false;
};

// Object numbers start at 1, and number n stores its offset at index n - 1 of m_offsets. m_at
// counts every byte written so far, so it is the offset where the next object begins.
class Document {
public:
    explicit Document(QSaveFile &file) : m_file(file) {}

    // Writes nothing; the offset stays -1 until object() or stream() writes number n, which must
    // happen before finish().
    int reserve()
    {
        m_offsets.push_back(-1);
        return int(m_offsets.size());
    }
    void object(int n, const QByteArray &body)
    {
        begin(n);
        write(body);
        write("\nendobj\n");
    }
    // dict is an open dictionary, "<<" and any entries; this adds Length and Filter and closes it.
    void stream(int n, QByteArray dict, const QByteArray &data, int level)
    {
        const QByteArray z = qCompress(data, level);
        const qsizetype length = z.size() > 4 ? z.size() - 4 : 0;  // the zlib stream behind Qt's length
        begin(n);
        write(dict + " /Length " + QByteArray::number(length) + " /Filter /FlateDecode >>\nstream\n");
        // The data bypasses write(), so m_at is advanced by hand to keep later offsets right.
        if (length)
            m_file.write(z.constData() + 4, length);
        m_at += length;
        write("\nendstream\nendobj\n");
    }
    void write(const QByteArray &b)
    {
        m_file.write(b);
        m_at += b.size();
    }
    void finish(int root, int info)
    {
        // The table starts where the last object ended. Entry 0 is the fixed head of the free
        // list, so Size is one more than the reserved numbers. Each offset is written as ten
        // digits with generation 0.
        const qint64 xref = m_at;
        QByteArray x = "xref\n0 " + QByteArray::number(m_offsets.size() + 1) + "\n0000000000 65535 f \n";
        for (qint64 o : m_offsets)
            x += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        x += "trailer\n<< /Size " + QByteArray::number(m_offsets.size() + 1) + " /Root " + QByteArray::number(root)
             + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(xref)
             + "\n%%EOF\n";
        write(x);
    }

private:
    void begin(int n)
    {
        m_offsets[size_t(n - 1)] = m_at;
        write(QByteArray::number(n) + " 0 obj\n");
    }

    QSaveFile &m_file;
    std::vector<qint64> m_offsets;
    qint64 m_at = 0;
};

QByteArray ref(int n) { return QByteArray::number(n) + " 0 R"; }

// The font's objects: the Type0 font, its CID font with the widths, the
// descriptor, the subset program and the map back to Unicode.
bool writeFont(Document &doc, DocFont &f)
{
    PlainFont &pf = *f.font;
    std::set<quint32> gids;
    std::vector<std::pair<quint32, char16_t>> used;
    // Walking glyph ids upward gives gids and used in ascending order, the order the W array and
    // the ToUnicode map list them.
    for (quint32 g = 0; g < f.used.size(); ++g)
        if (f.used[g]) {
            gids.insert(g);
            used.emplace_back(g, f.used[g]);
        }
    const QByteArray program = subsetFont(pf.raw(), gids);
    if (program.isEmpty())
        return false;
    const double em = pf.unitsPerEm();
    // PDF font metrics are thousandths of the em: with 2048 units per em, an advance of 1139
    // becomes round(556.2) = 556.
    auto units = [&](double v) { return QByteArray::number(qRound(v * 1000 / em)); };
    const QByteArray head = pf.raw().fontTable("head");
    // The bounding box is head's xMin, yMin, xMax and yMax at bytes 36 to 42, read as signed
    // values.
    const QByteArray bbox = "[" + units(qint16(u16(head, 36))) + " " + units(qint16(u16(head, 38))) + " "
                            + units(qint16(u16(head, 40))) + " " + units(qint16(u16(head, 42))) + "]";
    // Six capitals name the subset; the same glyphs give the same name.
    QByteArray base;
    // The resource name enters the hash, so two fonts with the same glyphs still get different
    // tags. Each of the six steps takes the hash modulo 26 as a letter from A to Z.
    size_t h = std::hash<std::string>()(std::string(f.name.constData()));
    for (quint32 g : gids)
        h = h * 31 + g;
    for (int i = 0; i < 6; ++i, h /= 26)
        base.append(char('A' + h % 26));
    base += '+' + pf.raw().familyName().toLatin1().replace(' ', "") + (pf.raw().weight() > 500 ? "-Bold" : "");

    const int cid = doc.reserve(), descriptor = doc.reserve(), file = doc.reserve(), toUnicode = doc.reserve();
    QByteArray widths = "[";
    // Every used glyph gets its own entry, g [w], from the advance of the character recorded for
    // it; a glyph not listed would take DW, 1000.
    for (const auto &[g, c] : used)
        widths += QByteArray::number(g) + " [" + units(pf.advance(c)) + "] ";
    widths += "]";
    // The pages already point to f.object through their resources. Identity-H with an Identity
    // CIDToGIDMap makes each two-byte code in the strings the glyph id itself.
    doc.object(f.object, "<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /Identity-H /DescendantFonts ["
                             + ref(cid) + "] /ToUnicode " + ref(toUnicode) + " >>");
    doc.object(cid, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base
                        + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor "
                        + ref(descriptor) + " /CIDToGIDMap /Identity /DW 1000 /W " + widths + " >>");
    doc.object(descriptor, "<< /Type /FontDescriptor /FontName /" + base + " /Flags 32 /FontBBox " + bbox
                               + " /ItalicAngle 0 /Ascent " + units(pf.ascent()) + " /Descent -" + units(pf.descent())
                               + " /CapHeight " + units(pf.ascent()) + " /StemV 80 /FontFile2 " + ref(file) + " >>");
    // Length1 is the uncompressed program size; stream() adds the compressed Length.
    doc.stream(file, "<< /Length1 " + QByteArray::number(program.size()), program, 9);

    QByteArray cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto hex4 = [](quint32 v) { return QByteArray::number(v + 0x10000, 16).mid(1).toUpper(); };
    auto it = used.begin();
    // Each bfchar block holds at most 100 entries, the CMap limit, so 250 glyphs give blocks of
    // 100, 100 and 50. Each entry maps a glyph id to its character, both as four hex digits.
    while (it != used.end()) {
        QByteArray block;
        int n = 0;
        for (; it != used.end() && n < 100; ++it, ++n)
            block += "<" + hex4(it->first) + "> <" + hex4(it->second) + ">\n";
        cmap += QByteArray::number(n) + " beginbfchar\n" + block + "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    doc.stream(toUnicode, "<<", cmap, 6);
    return true;
}

} // namespace

namespace ReportPdf {

Result write(const Report &report, const QString &path)
{
    // Every text's font must be readable and hold every character.
    std::map<PlainFont *, DocFont> fonts;
    PlainFont *lastFont = nullptr;
    DocFont *lastDoc = nullptr;
    // Returns null when PlainFont has no such face. A new font gets the next name, F1, F2, ..., in
    // the order fonts are met. A repeat of the last font skips the map search. std::map nodes
    // never move, so the pointers handed out stay valid as fonts are added.
    auto fontOf = [&](const ReportFont &rf) -> DocFont * {
        PlainFont *pf = PlainFont::of(rf.family, rf.bold);
        if (!pf)
            return nullptr;
        if (pf == lastFont)
            return lastDoc;
        auto it = fonts.find(pf);
        if (it == fonts.end())
            it = fonts.emplace(pf, DocFont{pf, "F" + QByteArray::number(fonts.size() + 1)}).first;
        lastFont = pf;
        lastDoc = &it->second;
        return lastDoc;
    };
    // This pass runs before the file is opened, so a missing font or character returns NotPlain
    // with nothing written. It also fills the font map, so every font is known before object
    // numbers are handed out.
    for (int p = 0; p < report.pageCount(); ++p)
        for (const Report::Item &item : report.pageItems(p))
            if (item.type == Report::Item::Type::Text) {
                DocFont *f = fontOf(item.font);
                if (!f || !f->font->covers(item.text))
                    return Result::NotPlain;
            }

    // QSaveFile writes to a temporary file and replaces the target only at commit, so an early
    // return leaves any existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::FileError;
    Document doc(file);
    doc.write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Catalog, page tree, info and one number per font are reserved before the pages, so the pages
    // can refer to them; their objects are written after the pages.
    const int catalog = doc.reserve(), pagesTree = doc.reserve(), info = doc.reserve();
    for (auto &[pf, f] : fonts)
        f.object = doc.reserve();

    const QSizeF sheet = report.sheetSize();
    // PDF measures up from the bottom of the sheet, so each y becomes height minus y: 10 mm on a
    // 297 mm sheet gives 841.89 - 28.35 = 813.54 points.
    const double height = sheet.height() * kPt;
    QByteArray kids;
    for (int p = 0; p < report.pageCount(); ++p) {
        QByteArray c;
        c.reserve(64 * 1024);
        c += "2 J 0 j\n";  // square ends, as the lines are drawn on screen
        // These hold the last settings written, so a setting is written only when it changes. The
        // invalid QColor and the width -1 force the first use to write.
        QColor fill, stroke;
        double lineWidth = -1;
        bool inText = false;
        const DocFont *font = nullptr;
        double size = 0;
        std::set<const DocFont *> pageFonts;
        auto setFill = [&](const QColor &colour_) {
            if (colour_ != fill) {
                colour(c, colour_, "rg");
                fill = colour_;
            }
        };
        // Paths cannot be drawn inside a text object, so fills and lines close an open one first.
        auto endText = [&] {
            if (inText)
                c += "ET\n";
            inText = false;
        };
        for (const Report::Item &item : report.pageItems(p)) {
            switch (item.type) {
            case Report::Item::Type::Fill: {
                endText();
                setFill(item.color);
                // normalized() gives a positive width and height whichever corners p1 and p2 are.
                // The re operator takes the lower-left corner, hence the bottom edge.
                const QRectF r = QRectF(item.p1, item.p2).normalized();
                num(c, r.left() * kPt);
                num(c, height - r.bottom() * kPt);
                num(c, r.width() * kPt);
                num(c, r.height() * kPt);
                c += "re f\n";
                break;
            }
            case Report::Item::Type::Line:
                endText();
                if (item.color != stroke) {
                    colour(c, item.color, "RG");
                    stroke = item.color;
                }
                if (item.width != lineWidth) {
                    num(c, item.width * kPt);
                    c += "w\n";
                    lineWidth = item.width;
                }
                num(c, item.p1.x() * kPt);
                num(c, height - item.p1.y() * kPt);
                c += "m ";
                num(c, item.p2.x() * kPt);
                num(c, height - item.p2.y() * kPt);
                c += "l S\n";
                break;
            case Report::Item::Type::Text: {
                DocFont *f = fontOf(item.font);
                // Clearing font forces the first text of each text object to write Tf, which also
                // records the font for this page's resources.
                if (!inText) {
                    c += "BT\n";
                    inText = true;
                    font = nullptr;
                }
                setFill(item.color);
                if (f != font || item.font.pointSize != size) {
                    c += "/" + f->name + " ";
                    num(c, item.font.pointSize);
                    c += "Tf\n";
                    font = f;
                    size = item.font.pointSize;
                    pageFonts.insert(f);
                }
                // Each text is placed by an absolute text matrix at its point p1, so no position
                // depends on the text before it.
                c += "1 0 0 1 ";
                num(c, item.p1.x() * kPt);
                num(c, height - item.p1.y() * kPt);
                c += "Tm (";
                for (QChar ch : item.text) {
                    // The glyph id is cut to 16 bits, the two-byte code Identity-H reads and the
                    // size of used.
                    const quint32 g = f->font->glyph(ch.unicode()) & 0xFFFF;
                    if (!f->used[g]) {
                        f->used[g] = ch.unicode();
                        f->any = true;
                    }
                    // High byte first. Parentheses and backslashes are escaped, and CR and LF
                    // bytes are written as \r and \n, since a raw CR inside a literal string would
                    // be read as LF.
                    for (const char byte : {char(g >> 8), char(g & 0xFF)}) {
                        if (byte == '(' || byte == ')' || byte == '\\')
                            c += '\\';
                        if (byte == '\r')
                            c += "\\r";
                        else if (byte == '\n')
                            c += "\\n";
                        else
                            c += byte;
                    }
                }
                c += ") Tj\n";
                break;
            }
            }
        }
        endText();

        // Numbers are taken only now, after the fonts' numbers, and both objects are written at
        // once.
        const int contents = doc.reserve(), page = doc.reserve();
        doc.stream(contents, "<<", c, 1);
        QByteArray resources = "<< /Font << ";
        for (const DocFont *f : pageFonts)
            resources += "/" + f->name + " " + ref(f->object) + " ";
        resources += ">> >>";
        doc.object(page, "<< /Type /Page /Parent " + ref(pagesTree) + " /Resources " + resources + " /Contents "
                             + ref(contents) + " >>");
        kids += ref(page) + " ";
    }

    // Fonts come after all pages, when used holds every glyph shown anywhere.
    for (auto &[pf, f] : fonts) {
        if (!f.any) {
            // The reserved number may still appear in a page's resources; writing null keeps the
            // cross-reference table complete.
            doc.object(f.object, "null");
            continue;
        }
        if (!writeFont(doc, f)) {
            // cancelWriting drops the temporary file, so the target stays untouched and the caller
            // can fall back to another writer.
            file.cancelWriting();
            return Result::NotPlain;
        }
    }
    // The sheet size is set once on the page tree, and every page inherits it.
    QByteArray media = "[0 0 ";
    num(media, sheet.width() * kPt);
    num(media, height);
    media += "]";
    doc.object(pagesTree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(report.pageCount())
                              + " /MediaBox " + media + " >>");
    doc.object(catalog, "<< /Type /Catalog /Pages " + ref(pagesTree) + " >>");
    doc.object(info, "<< /Title " + utf16Hex(report.title()) + " /Creator " + utf16Hex(QStringLiteral("Квитон"))
                         + " /Producer " + utf16Hex(QStringLiteral("Квитон")) + " >>");
    // Every reserved number has been written by now; catalog and info come last.
    doc.finish(catalog, info);
    return file.commit() ? Result::Written : Result::FileError;
}

} // namespace ReportPdf
