// The About window's animation as it plays: the pause, then the frames of
// the shrinking cover, timed from the end of the pause; the reference is
// the timer's own schedule (30 ticks of 30 ms). Run under a real display or
// xvfb-run to include the drawing on the screen; offscreen by default.
// Usage: bench_about [showings]
#include "About.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int showings = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    TAboutForm about;
    std::printf("platform %s, %d showings\n", qPrintable(QGuiApplication::platformName()), showings);
    double worst = 0, worstPause = 0;
    int worstFrames = 1000;
    for (int s = 0; s < showings; ++s) {
        QElapsedTimer clock;
        qint64 shown = 0, pauseEnd = -1;
        QList<qint64> frames;
        const auto paused = QObject::connect(&about.PauseTimer, &QTimer::timeout, &about, [&] { pauseEnd = clock.nsecsElapsed(); });
        const auto played = QObject::connect(&about, &TAboutForm::framePlayed, &about, [&](int) { frames << clock.nsecsElapsed(); });
        clock.start();
        about.show();
        shown = clock.nsecsElapsed();
        while (about.ticks() < 30 && clock.elapsed() < 5000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 10);
        about.hide();
        QObject::disconnect(paused);
        QObject::disconnect(played);
        const double pause = (pauseEnd - shown) / 1e6;
        const double play = frames.isEmpty() || pauseEnd < 0 ? -1 : (frames.last() - pauseEnd) / 1e6;
        std::printf("showing %d: pause %.1f ms, %lld frames, last frame %.1f ms after the pause\n", s + 1, pause,
                    static_cast<long long>(frames.size()), play);
        worst = std::max(worst, play);
        worstPause = std::max(worstPause, pause);
        worstFrames = std::min(worstFrames, int(frames.size()));
    }
    const double reference = 30 * 30; // the timer's schedule
    std::printf("slowest: %d frames within %.1f ms of the pause's end (target: 30 within 1200 ms): %s\n", worstFrames, worst,
                worstFrames == 30 && worst <= 1200 ? "met" : "MISSED");
    std::printf("reference, 30 ticks of 30 ms: %.1f ms; ratio %.2f; longest pause %.1f ms (700 asked)\n", reference, worst / reference,
                worstPause);
    return 0;
}
