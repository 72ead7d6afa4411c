#pragma once
#include <QStringList>
#include <QWidget>

class QLabel;

// A line that names what the checks found: a warning sign and the problems.
// Hidden while there are none. On one line (the order editor) it shows the
// first problem and how many more, cut to its width; the tool tip lists all.
// Wrapped (the payer editor), it lists them all.
class WarningLine : public QWidget {
    Q_OBJECT
public:
    explicit WarningLine(QWidget *parent = nullptr, bool wrapped = false);
    void setProblems(const QStringList &problems);
    const QStringList &problems() const { return m_problems; }
    // What the line reads now (before cutting to its width).
    QString text() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showText();
    QLabel *m_icon;
    QLabel *m_label;
    QStringList m_problems;
    QString m_text;
    QString m_more; // " (и еще 3)"
    bool m_wrapped;
};
