/*
 * Shows the checks' problems as a warning icon beside a dark red label, hidden while the list is
 * empty. setProblems builds the text and tool tip, and showText fits the text to the label's
 * width, again on every resize.
 */
#include "WarningLine.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

WarningLine::WarningLine(QWidget *parent, bool wrapped)
    : QWidget(parent), m_icon(new QLabel(this)), m_label(new QLabel(this)), m_wrapped(wrapped)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    m_icon->setAlignment(Qt::AlignTop);
    m_label->setObjectName(QStringLiteral("WarningText"));
    // Dark red reads as a warning on the usual light windows.
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, QColor(0xa0, 0x10, 0x10));
    m_label->setPalette(p);
    m_label->setWordWrap(wrapped);
    m_label->setTextFormat(Qt::PlainText);
    if (!wrapped)
        m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // never widens the window
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_label, 1);
    setVisible(false);
}

void WarningLine::setProblems(const QStringList &problems)
{
    m_problems = problems;
    // Only the one-line form counts the rest: three problems give m_more " (и еще 2)", and m_text
    // is the first problem followed by it; an empty list gives an empty text, since value(0) is
    // empty.
    m_more = !m_wrapped && problems.size() > 1 ? QStringLiteral(" (и еще %1)").arg(problems.size() - 1) : QString();
    m_text = m_wrapped ? problems.join(QLatin1Char('\n')) : problems.value(0) + m_more;
    setToolTip(problems.join(QLatin1Char('\n')));
    showText();
    setVisible(!problems.isEmpty());
}

void WarningLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showText();
}

void WarningLine::showText()
{
    // Before the label has a width, the whole text is set, and the next resizeEvent cuts it.
    if (m_wrapped || m_label->width() <= 0) {
        m_label->setText(m_text);
        return;
    }
    // The first problem is cut, how many more there are stays in sight.
    const QFontMetrics fm = m_label->fontMetrics();
    // The first problem is m_text without the m_more suffix; it gets the width left after the
    // suffix, never below 0.
    const QString first = m_text.left(m_text.size() - m_more.size());
    m_label->setText(fm.elidedText(first, Qt::ElideRight, qMax(0, m_label->width() - fm.horizontalAdvance(m_more))) + m_more);
}
