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
    if (m_wrapped)
        m_text = problems.join(QLatin1Char('\n'));
    else
        m_text = problems.isEmpty() ? QString()
                 : problems.size() == 1 ? problems.first()
                                        : QStringLiteral("%1 (и еще %2)").arg(problems.first()).arg(problems.size() - 1);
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
    if (m_wrapped || m_label->width() <= 0) {
        m_label->setText(m_text);
        return;
    }
    m_label->setText(m_label->fontMetrics().elidedText(m_text, Qt::ElideRight, m_label->width()));
}
