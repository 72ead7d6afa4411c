#pragma once
// The text of a PDF read back as pdftotext and pdfinfo see it, for tests that
// check where words stand on a printed page.
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QSizeF>
#include <QStandardPaths>
#include <QString>
#include <QXmlStreamReader>

struct PdfWord {
    QString text;
    QRectF rect; // mm from the sheet's corner
};

// One page: its size in mm and its words.
struct PdfPageWords {
    QSizeF size;
    QList<PdfWord> words;

    QList<PdfWord> find(const QString &text) const
    {
        QList<PdfWord> found;
        for (const PdfWord &w : words)
            if (w.text == text)
                found.append(w);
        return found;
    }
};

// Whether a word's box lies in a box, give or take what glyph boxes stray (mm).
inline bool inside(const QRectF &word, const QRectF &box, double tolerance = 0.3)
{
    return word.left() >= box.left() - tolerance && word.right() <= box.right() + tolerance
        && word.top() >= box.top() - tolerance && word.bottom() <= box.bottom() + tolerance;
}

inline bool havePdfToText() { return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(); }

// The pages of a PDF (up to lastPage when it is given) with their words'
// boxes, as pdftotext -bbox reads them; empty when it cannot read the file.
inline QList<PdfPageWords> pdfPages(const QString &path, int lastPage = 0)
{
    QStringList args{QStringLiteral("-bbox")};
    if (lastPage > 0)
        args << QStringLiteral("-l") << QString::number(lastPage);
    args << path << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    const double mm = 25.4 / 72;
    QList<PdfPageWords> pages;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = xml.attributes();
        auto num = [&](const char *name) { return a.value(QLatin1String(name)).toDouble() * mm; };
        if (xml.name() == QLatin1String("page")) {
            pages.append({QSizeF(num("width"), num("height")), {}});
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            const QRectF r(QPointF(num("xMin"), num("yMin")), QPointF(num("xMax"), num("yMax")));
            pages.last().words.append({xml.readElementText(), r});
        }
    }
    return pages;
}

// The words of the first page.
inline QList<PdfWord> pdfWords(const QString &path) { return pdfPages(path, 1).value(0).words; }

// The pages of a PDF file as pdfinfo counts them; 0 when it cannot read it.
inline int pdfPageCount(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return 0;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}
