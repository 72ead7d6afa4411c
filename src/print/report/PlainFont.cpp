/*
 * Caches, per family and weight, a font's raw glyph indexes and unscaled design advances, filling
 * each UTF-16 unit's entry on first use. of() hands out one shared instance per family and weight,
 * or null when the font's tables cannot be read. glyph() and advance() fill the per-unit tables
 * through load(), covers() and width() go through them, and mm() turns font units into millimetres
 * at a point size.
 */
#include "report/PlainFont.h"

#include <QFont>
#include <QHash>

#include <memory>

namespace {
// Marks a table slot not yet looked up; load() replaces it with the glyph index or with 0.
constexpr quint32 kUnknown = 0xFFFFFFFF;
}

PlainFont *PlainFont::of(const QString &family, bool bold)
{
    // Texts come in long runs of one font.
    static QString lastFamily;
    static bool lastBold = false;
    static PlainFont *last = nullptr;
    // Repeat calls with the same family and weight skip building the key and the hash lookup.
    if (last && bold == lastBold && family == lastFamily)
        return last;
    // Kept to the end of the process, never destroyed after the font database.
    static auto &fonts = *new QHash<QString, std::shared_ptr<PlainFont>>;
    const QString key = family + (bold ? QStringLiteral("|b") : QStringLiteral("|r"));
    auto it = fonts.constFind(key);
    if (it != fonts.constEnd()) {
        lastFamily = family;
        lastBold = bold;
        last = it->get();
        return last;
    }
    QFont f(family);
    f.setBold(bold);
    QRawFont raw = QRawFont::fromFont(f);
    std::shared_ptr<PlainFont> font;
    if (raw.isValid() && raw.unitsPerEm() > 0 && !raw.fontTable("head").isEmpty())
        font.reset(new PlainFont(raw));
    // Null results are stored too, so an unreadable family is not resolved again; the one-entry
    // cache above is left as it was.
    fonts.insert(key, font);
    return font.get();
}

PlainFont::PlainFont(const QRawFont &raw)
    : m_raw(raw), m_unitsPerEm(int(raw.unitsPerEm())), m_glyphs(0x10000, kUnknown), m_advances(0x10000, 0)
{
    // At one pixel a font unit, design metrics give the advances unrounded.
    m_raw.setPixelSize(m_unitsPerEm);
    m_ascent = m_raw.ascent();
    m_descent = m_raw.descent();
}

void PlainFont::load(char16_t c)
{
    const QChar ch(c);
    quint32 g = 0;
    int n = 1;
    // Surrogate halves and characters without a glyph (index 0) get glyph 0 and keep advance 0.
    if (!ch.isSurrogate() && m_raw.glyphIndexesForChars(&ch, 1, &g, &n) && n == 1 && g != 0) {
        QPointF advance;
        m_raw.advancesForGlyphIndexes(&g, &advance, 1, QRawFont::UseDesignMetrics);
        m_advances[c] = float(advance.x());
    } else {
        g = 0;
    }
    m_glyphs[c] = g;
}

quint32 PlainFont::glyph(char16_t c)
{
    if (m_glyphs[c] == kUnknown)
        load(c);
    return m_glyphs[c];
}

double PlainFont::advance(char16_t c)
{
    if (m_glyphs[c] == kUnknown)
        load(c);
    return m_advances[c];
}

bool PlainFont::covers(QStringView text)
{
    for (QChar c : text)
        if (glyph(c.unicode()) == 0 && c != u'\r' && c != u'\n')
            return false;
    return true;
}

double PlainFont::width(QStringView text, double pointSize)
{
    double units = 0;
    for (QChar c : text)
        units += advance(c.unicode());
    return mm(units, pointSize);
}
