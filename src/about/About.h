#pragma once
#include <QDialog>
#include <QImage>
#include <QTimer>

class QPushButton;

// "О программе": the version and where updates are published, uncovered by
// the title cover shrinking into the top-left corner. Every showing plays
// the animation again.
class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);
    ~TAboutForm() override;

    QWidget *ViewBox;
    QPushButton *OkButton;
    QImage MoveImage;   // the cover
    QImage StateImage;  // the background the texts are put on
    QTimer PlayTimer;   // the animation's ticks
    QTimer PauseTimer;  // the pause before them

    int ShowModal();

    // The vendor's texts of the window.
    static QString webAddress();
    static QString makerLine();
    static QString supportAddress();
    // The five lines and their positions in the view.
    struct Line {
        QPoint at;
        QString text;
    };
    static QList<Line> lines();

    // The off-screen bitmap: the frame as last composed.
    const QImage &offscreen() const { return m_offscreen; }
    QSizeF coverSize() const { return {m_coverWidth, m_coverHeight}; }
    // Ticks played since this showing began.
    int ticks() const { return m_ticks; }

    void FormActivate();
    void PlayTimerTimer();
    void OkButtonClick();
    // Composes a frame in the off-screen bitmap and copies it onto the painter.
    void ViewBoxPaint(class QPainter &view);

Q_SIGNALS:
    // After each tick's frame reached the view.
    void framePlayed(int tick);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void composeFrame();

    QImage m_background; // the background picture as drawn, before any text
    QImage m_offscreen;
    double m_coverWidth = 0;
    double m_coverHeight = 0;
    int m_ticks = 0;
};

extern TAboutForm *AboutForm;
