/*
 * Shows the program's about box: a picture of the cover lies over a background carrying the
 * version and maker lines, and after a short pause it shrinks toward the top-left corner,
 * uncovering the text. On each show FormActivate writes the lines onto a white bitmap and ANDs it
 * onto a fresh copy of the background (StateImage), then starts the single-shot pause, which
 * starts the frame timer. Each tick repaints the view, whose paint event composes the background
 * and the scaled cover in the off-screen bitmap. The tick then reduces the cover's size until a
 * side drops below kSmallest. Hiding the dialog stops both timers.
 */
#include "About.h"

#include "AboutPictures.h"
#include "FileVersionInfo.h"
#include "GuiSeams.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include <cmath>

// Points to the first form built while none exists; only that form clears it when destroyed.
TAboutForm *AboutForm = nullptr;

namespace {
constexpr int kViewWidth = 290, kViewHeight = 225;
constexpr int kPauseMs = 700, kTickMs = 30;
constexpr double kSmallest = 80; // the animation stops below this

// The view: shows the composed frame on every paint request.
class PaintBox : public QWidget {
public:
    PaintBox(TAboutForm *form, QWidget *parent) : QWidget(parent), m_form(form)
    {
        // The view draws every pixel itself, so Qt need not clear it before each frame.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        m_form->ViewBoxPaint(p);
    }

private:
    TAboutForm *m_form;
};
}

TAboutForm::TAboutForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(311, 278);

    ViewBox = new PaintBox(this, this);
    ViewBox->setObjectName(QStringLiteral("ViewBox"));
    ViewBox->setGeometry(8, 8, kViewWidth, kViewHeight);
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    // Centred under the view: x = (311 - 75) / 2 = 118, y = 8 + 225 + 12 = 245.
    OkButton->setGeometry((311 - 75) / 2, 8 + kViewHeight + 12, 75, 25);
    connect(OkButton, &QPushButton::clicked, this, &TAboutForm::OkButtonClick);

    MoveImage = AboutPictures::cover();
    m_background = AboutPictures::background();
    StateImage = m_background;

    PlayTimer.setObjectName(QStringLiteral("PlayTimer"));
    PlayTimer.setInterval(kTickMs);
    PlayTimer.setTimerType(Qt::PreciseTimer);
    connect(&PlayTimer, &QTimer::timeout, this, &TAboutForm::PlayTimerTimer);
    PauseTimer.setSingleShot(true);
    PauseTimer.setTimerType(Qt::PreciseTimer);
    PauseTimer.setInterval(kPauseMs);
    connect(&PauseTimer, &QTimer::timeout, this, [this] { PlayTimer.start(); });

    // FormCreate: the off-screen bitmap lives as long as the window.
    m_offscreen = QImage(kViewWidth, kViewHeight, QImage::Format_RGB32);
    m_offscreen.fill(Qt::white);
    m_coverWidth = kViewWidth;
    m_coverHeight = kViewHeight;

    if (!AboutForm)
        AboutForm = this;
}

TAboutForm::~TAboutForm()
{
    if (AboutForm == this)
        AboutForm = nullptr;
}

QString TAboutForm::webAddress() { return QStringLiteral("www.kviton.example"); }
QString TAboutForm::makerLine() { return QStringLiteral("© Квитон-Софт"); }
QString TAboutForm::supportAddress() { return QStringLiteral("support@kviton.example"); }

QList<TAboutForm::Line> TAboutForm::lines()
{
    return {{{140, 20}, QStringLiteral("Версия ") + ProgramVersion::fileVersion()},
            {{20, 145}, QStringLiteral("Обновление программы доступно на")},
            {{95, 160}, webAddress()},
            {{110, 185}, makerLine()},
            {{90, 200}, supportAddress()}};
}

int TAboutForm::ShowModal()
{
    // Centred on the screen, not on the journal.
    if (const QScreen *s = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen()) {
        QRect r(QPoint(0, 0), frameGeometry().size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    return Modal::exec(this);
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

void TAboutForm::hideEvent(QHideEvent *event)
{
    // Both timers stop, so a hidden dialog neither starts nor plays the animation.
    PauseTimer.stop();
    PlayTimer.stop();
    QDialog::hideEvent(event);
}

void TAboutForm::FormActivate()
{
    PlayTimer.stop();
    m_ticks = 0;
    // 1. The full cover; the bitmap as large as the view.
    const int w = ViewBox->width(), h = ViewBox->height();
    m_coverWidth = w;
    m_coverHeight = h;
    if (m_offscreen.size() != QSize(w, h))
        m_offscreen = QImage(w, h, QImage::Format_RGB32);

    // 2. The texts, black on white, 10 points.
    m_offscreen.fill(Qt::white);
    {
        QPainter p(&m_offscreen);
        QFont font = this->font();
        font.setPointSize(10);
        p.setFont(font);
        p.setPen(Qt::black);
        // Each line is clipped to the rectangle from its point to the view's bottom-right corner.
        for (const Line &line : lines())
            p.drawText(QRect(line.at, QSize(w - line.at.x(), h - line.at.y())), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       line.text);
    }

    // 3. AND-ed onto the background: the text turns black on green, the
    // white around it leaves the green as it was. The background starts
    // from its drawing every time, so no earlier text stays behind.
    StateImage = m_background;
    {
        QPainter p(&StateImage);
        p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        // The top row and left column are left out here, in composeFrame and in ViewBoxPaint,
        // which paints them in the window colour instead.
        const QRect area(1, 1, w - 1, h - 1);
        p.drawImage(area, m_offscreen, area);
    }

    // 4. The full cover now, the animation after the pause.
    ViewBox->update();
    PauseTimer.start();
}

void TAboutForm::composeFrame()
{
    QPainter p(&m_offscreen);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = m_offscreen.width(), h = m_offscreen.height();
    p.drawImage(QRect(1, 1, w - 1, h - 1), StateImage);
    // The cover's size is kept as doubles and rounded for each frame: at 290 by 225, one tick
    // gives 283.56 by 220, drawn as 284 by 220.
    const int cw = int(std::lround(m_coverWidth)), ch = int(std::lround(m_coverHeight));
    // Scaled into a rectangle anchored at (1, 1), so the cover shrinks toward the top-left corner
    // over the text.
    p.drawImage(QRect(1, 1, cw - 1, ch - 1), MoveImage);
}

void TAboutForm::ViewBoxPaint(QPainter &view)
{
    composeFrame();
    const QRect area(1, 1, m_offscreen.width() - 1, m_offscreen.height() - 1);
    view.fillRect(QRect(0, 0, ViewBox->width(), 1), palette().window());
    view.fillRect(QRect(0, 0, 1, ViewBox->height()), palette().window());
    view.drawImage(area, m_offscreen, area);
}

void TAboutForm::PlayTimerTimer()
{
    // 1. The frame, on the screen at once.
    ViewBox->repaint();
    ++m_ticks;
    Q_EMIT framePlayed(m_ticks);
    // 2. Smaller, keeping the proportions.
    const double w = ViewBox->width(), h = ViewBox->height();
    // The width falls by w * 5 / h per tick, keeping the view's proportions. At 290 by 225 the
    // height reaches 75 on the 30th tick while the width is still about 97, so 30 frames are
    // played.
    m_coverWidth -= w * 5 / h;
    m_coverHeight -= 5;
    // 3. Small enough.
    if (m_coverWidth < kSmallest || m_coverHeight < kSmallest)
        PlayTimer.stop();
}

void TAboutForm::OkButtonClick() { accept(); }
