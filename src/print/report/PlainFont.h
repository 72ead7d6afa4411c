#pragma once
#include <QRawFont>
#include <QString>
#include <QStringView>

#include <vector>

// A font's own glyphs and advances, read from its tables, with no shaping
// and no kerning: what plain text is measured with, and what the report's
// own PDF writer draws and embeds. For Latin and Cyrillic text the widths
// differ from shaped text by the kerning alone, a few hundredths of a
// millimetre a pair.
class PlainFont {
public:
    // The font the family resolves to, kept for the run; null when its
    // tables cannot be read.
    static PlainFont *of(const QString &family, bool bold);

    const QRawFont &raw() const { return m_raw; }
    int unitsPerEm() const { return m_unitsPerEm; }
    double ascent() const { return m_ascent; }    // font units
    double descent() const { return m_descent; }  // font units

    // The glyph of a UTF-16 unit; 0 when the font has none.
    quint32 glyph(char16_t c);
    double advance(char16_t c);  // font units
    // Every character has a glyph of its own.
    bool covers(QStringView text);
    // Millimetres of a text at a size in points.
    double width(QStringView text, double pointSize);
    double mm(double units, double pointSize) const { return units * pointSize * 25.4 / 72 / m_unitsPerEm; }

private:
    explicit PlainFont(const QRawFont &raw);
    void load(char16_t c);

    QRawFont m_raw;
    int m_unitsPerEm = 1000;
    double m_ascent = 0, m_descent = 0;
    std::vector<quint32> m_glyphs;  // by UTF-16 unit; kUnknown until asked
    std::vector<float> m_advances;
};
