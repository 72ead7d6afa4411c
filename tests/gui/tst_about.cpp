// The About window: its texts, the version it shares with the journal's
// caption, and the animation played on every showing.
#include "About.h"
#include "FileVersionInfo.h"
#include "GuiSeams.h"
#include "PaySelect.h"
#include "TestSupport.h"
#include "Version.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

namespace {

bool blueish(QRgb c) { return qBlue(c) > 90 && qRed(c) < 80 && qGreen(c) < 120; }
bool greenish(QRgb c) { return qGreen(c) > 200 && qRed(c) > 180 && qBlue(c) < 220 && qGreen(c) > qBlue(c); }

// Dark pixels of the background picture: the texts.
int darkPixels(const QImage &image, const QRect &area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++n;
    return n;
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup()
    {
        ProgramVersion::reset();
        Modal::setHook({});
    }

    void windowAndTexts()
    {
        TAboutForm w;
        QCOMPARE(w.windowTitle(), QStringLiteral("О программе"));
        QCOMPARE(w.size(), QSize(311, 278));
        QCOMPARE(w.minimumSize(), w.maximumSize());
        QVERIFY(w.windowFlags() & Qt::Tool);
        QCOMPARE(w.ViewBox->geometry(), QRect(8, 8, 290, 225));
        QCOMPARE(w.OkButton->text(), QStringLiteral("OK"));
        QVERIFY(w.OkButton->isDefault());
        QVERIFY(QRect(QPoint(0, 0), w.size()).contains(w.OkButton->geometry()));
        QCOMPARE(w.PlayTimer.interval(), 30);
        QCOMPARE(w.PauseTimer.interval(), 700);
        QCOMPARE(w.MoveImage.size(), QSize(290, 225));
        QCOMPARE(w.StateImage.size(), QSize(290, 225));
        QCOMPARE(w.MoveImage.depth(), 32);

        const QList<TAboutForm::Line> lines = TAboutForm::lines();
        QCOMPARE(lines.size(), 5);
        const QList<QPoint> at = {{140, 20}, {20, 145}, {95, 160}, {110, 185}, {90, 200}};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(lines[i].at, at[i]);
        QCOMPARE(lines[0].text, QStringLiteral("Версия " KV_VERSION_STRING));
        QCOMPARE(lines[1].text, QStringLiteral("Обновление программы доступно на"));
        QCOMPARE(lines[2].text, TAboutForm::webAddress());
        QVERIFY(TAboutForm::supportAddress().contains(QLatin1Char('@')));
        // Every line fits the view in the window's font at 10 points.
        QFont font = w.font();
        font.setPointSize(10);
        for (const auto &line : lines)
            QVERIFY2(line.at.x() + QFontMetrics(font).horizontalAdvance(line.text) <= 290, qPrintable(line.text));
    }

    // The version is read in one place: the journal's caption and About say the same.
    void versionAbsentReadsNa()
    {
        ScopedSettings s;
        QCOMPARE(ProgramVersion::fileVersion(), QStringLiteral(KV_VERSION_STRING));
        ProgramVersion::setEntries({{QStringLiteral("ProductName"), QStringLiteral("Kviton")}});
        QCOMPARE(TAboutForm::lines().first().text, QStringLiteral("Версия n/a"));
        TPaySelectForm journal;
        QCOMPARE(journal.windowTitle(), QStringLiteral("Квитон n/a. Cправочник банков от:  - - "));
    }

    // Shown twice: the cover starts whole, shrinks into the corner in 30
    // ticks after the pause, and the texts are the same both times.
    void animationPlaysOnEveryShowing()
    {
        TAboutForm w;
        QImage texts[2], last[2];
        for (int showing = 0; showing < 2; ++showing) {
            QList<QSizeF> sizes;
            connect(&w, &TAboutForm::framePlayed, this, [&] { sizes << w.coverSize(); });
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QCOMPARE(w.ticks(), 0);
            QCOMPARE(w.coverSize(), QSizeF(290, 225));
            QVERIFY(w.PauseTimer.isActive());
            QVERIFY(!w.PlayTimer.isActive());
            const QImage first = w.ViewBox->grab().toImage();
            QVERIFY(blueish(first.pixel(200, 150))); // the whole view is covered
            QTRY_COMPARE_WITH_TIMEOUT(w.ticks(), 30, 5000);
            QTest::qWait(100);
            QCOMPARE(w.ticks(), 30); // and no more
            QVERIFY(!w.PlayTimer.isActive());
            QCOMPARE(sizes.size(), 30);
            // The 30th frame shows the cover at about 103 x 80.
            QCOMPARE(sizes.at(29).height(), 80.0);
            QVERIFY(qAbs(sizes.at(29).width() - (290 - 29 * 290.0 * 5 / 225)) < 1e-9);
            QVERIFY(qAbs(sizes.at(29).width() / sizes.at(29).height() - 290.0 / 225) < 0.01);
            last[showing] = w.ViewBox->grab().toImage();
            QVERIFY(blueish(last[showing].pixel(60, 40)));
            QVERIFY(greenish(last[showing].pixel(200, 110)));
            QVERIFY(greenish(last[showing].pixel(110, 90)));
            texts[showing] = w.StateImage;
            QVERIFY(darkPixels(w.StateImage, QRect(140, 20, 140, 16)) > 20);  // the version
            QVERIFY(darkPixels(w.StateImage, QRect(20, 145, 250, 70)) > 200); // the other four lines
            QVERIFY(darkPixels(w.StateImage, QRect(20, 60, 250, 60)) == 0);
            w.OkButton->click();
            QVERIFY(!w.isVisible());
            QCOMPARE(w.result(), int(QDialog::Accepted));
            disconnect(&w, &TAboutForm::framePlayed, this, nullptr);
        }
        QCOMPARE(texts[1], texts[0]);
        QCOMPARE(last[1], last[0]);
    }

    // Closed during the pause or the play, nothing goes on behind.
    void closingStopsTheAnimation()
    {
        TAboutForm w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.reject();
        QVERIFY(!w.PauseTimer.isActive() && !w.PlayTimer.isActive());
    }

    void menuItemShowsTheWindow()
    {
        ScopedSettings s;
        TPaySelectForm journal;
        auto *about = new TAboutForm(&journal);
        QDialog *shown = nullptr;
        Modal::setHook([&](QDialog *d) {
            shown = d;
            return int(QDialog::Accepted);
        });
        QAction *item = journal.findChild<QAction *>(QStringLiteral("AboutMenu"));
        QCOMPARE(item->text(), QStringLiteral("О программе..."));
        item->trigger();
        QCOMPARE(shown, static_cast<QDialog *>(about));
    }
};

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
