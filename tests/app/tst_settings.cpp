/*
 * Tests the settings store and the helpers around it. Each test that touches stored values opens a
 * ScopedSettings, whose folder holds the Ziz.ini file the Reg* functions read and write; tests
 * check that file with a QSettings of their own. Day numbers go through Clock, which tests can pin
 * with setNow and which cleanup resets. Some tests start peer copies of a helper program on the
 * same folder with QProcess and compare what those copies print. This covers values written by
 * another process and several processes taking order numbers at once.
 */
#include "Clock.h"
#include "IniWorksUnit.h"
#include "KvError.h"
#include "PayNumber.h"
#include "RegWorksUnit.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QtTest>

namespace {

// Another copy of the program run by the same user, on the same settings.
QStringList peerLines(QProcess &p)
{
    // Waits up to 60000 ms for the peer to finish, then splits its standard output into lines.
    // Empty lines are dropped, so a trailing newline adds no entry.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
}

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after each test function; without it, a time pinned by Clock::setNow in
    // defaultsOfAllSettings would carry over into later tests.
    void cleanup() { Clock::reset(); }

    void roundTripsEachType()
    {
        ScopedSettings s;
        RegWriteString(QStringLiteral("UserName"), QStringLiteral("Бухгалтер 2"));
        RegWriteInteger(QStringLiteral("EditPayNextNumber"), -41);
        RegWriteBool(QStringLiteral("CheckBoxMP"), false);
        // A date is stored as a day number with a fraction, so it goes through the float calls;
        // 0.4166 of a day is about ten in the morning.
        RegWriteFloat(QStringLiteral("ReeSDate"), 45382.4166);
        QCOMPARE(RegReadString(QStringLiteral("UserName"), QStringLiteral("x")), QStringLiteral("Бухгалтер 2"));
        QCOMPARE(RegReadInteger(QStringLiteral("EditPayNextNumber"), 1), -41);
        QCOMPARE(RegReadBool(QStringLiteral("CheckBoxMP"), true), false);
        QCOMPARE(RegReadFloat(QStringLiteral("ReeSDate"), 0), 45382.4166);
        // A Boolean is a number: any non-zero number reads as true.
        RegWriteInteger(QStringLiteral("CheckBoxLittleFont"), 7);
        QCOMPARE(RegReadBool(QStringLiteral("CheckBoxLittleFont"), false), true);
    }

    void missingValueGivesDefaultAndIsNotWritten()
    {
        ScopedSettings s;
        // BCopyCnt was never written in this fresh folder, so the given default 0 comes back.
        QCOMPARE(RegReadInteger(QStringLiteral("BCopyCnt"), 0), 0);
        QCOMPARE(RegReadString(QStringLiteral("DataBasePath"), QStringLiteral("DATABASE\\")), QStringLiteral("DATABASE\\"));
        // Reading a missing value with a default must leave the store empty: no key appears in the
        // ini file after the two reads.
        QSettings raw(s.folder() + QStringLiteral("/Ziz.ini"), QSettings::IniFormat);
        QVERIFY(raw.allKeys().isEmpty());
    }

    void nothingIsCached()
    {
        ScopedSettings s;
        RegWriteInteger(QStringLiteral("BCopyCnt"), 3);
        // Another copy of the program writes the store behind our back.
        {
            QSettings other(s.folder() + QStringLiteral("/Ziz.ini"), QSettings::IniFormat);
            // The block closes `other` before the read below, so its value has reached the file by
            // then.
            other.setValue(QStringLiteral("BCopyCnt"), 5);
        }
        // The read returns the 5 written through the other QSettings, not the 3 written before, so
        // each read goes back to the store.
        QCOMPARE(RegReadInteger(QStringLiteral("BCopyCnt"), 0), 5);
    }

    void wrongTypeFails_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text for a number") << "int";
        QTest::newRow("text for a Boolean") << "bool";
        QTest::newRow("text for a date") << "date";
        QTest::newRow("binary for a text") << "string";
    }
    void wrongTypeFails()
    {
        QFETCH(QString, kind);
        ScopedSettings s;
        if (kind == QLatin1String("string")) {
            // A number stored under a name that is read as text must make the text read throw.
            RegWriteFloat(QStringLiteral("UserName"), 1.0);
            QVERIFY_THROWS_EXCEPTION(KvError, RegReadString(QStringLiteral("UserName"), QString()));
            return;
        }
        // Stores the text "abc" under X without conversion; reading it as a number, a Boolean or a
        // date must throw KvError.
        RegStore::writeRawText(QStringLiteral("X"), QStringLiteral("abc"));
        if (kind == QLatin1String("int"))
            QVERIFY_THROWS_EXCEPTION(KvError, RegReadInteger(QStringLiteral("X"), 0));
        else if (kind == QLatin1String("bool"))
            QVERIFY_THROWS_EXCEPTION(KvError, RegReadBool(QStringLiteral("X"), false));
        else
            QVERIFY_THROWS_EXCEPTION(KvError, RegReadFloat(QStringLiteral("X"), 0));
    }

    void defaultsOfAllSettings()
    {
        // Pins "now" to 31 March 2024, 10:00, because the date defaults below are counted back
        // from the current day.
        Clock::setNow(QDateTime(QDate(2024, 3, 31), QTime(10, 0)));
        // The table lists 27 settings; the flag summed below marks 12 of them as shown in the
        // settings dialog.
        QCOMPARE(Settings::all().size(), 27);
        int dialog = 0;
        for (const auto &d : Settings::all())
            dialog += d.dialog;
        QCOMPARE(dialog, 12);
        QCOMPARE(Settings::defaultString(Settings::DataBasePath), QStringLiteral("DATABASE\\"));
        QCOMPARE(Settings::defaultString(Settings::BnkSprDate), QStringLiteral(" - - "));
        QCOMPARE(Settings::defaultInteger(Settings::EditPayNextNumber), 1);
        QVERIFY(Settings::defaultBool(Settings::CheckBoxMP));
        QVERIFY(!Settings::defaultBool(Settings::CheckBoxLittleFont));
        QCOMPARE(Settings::defaultString(Settings::BnkSprServer), QString());
        QCOMPARE(Settings::defaultString(Settings::BnkSprCbrUrl), QStringLiteral("https://www.cbr.ru/s/newbik"));
        // An unset check date defaults to day 0, which is 30 December 1899 on Clock's scale.
        QCOMPARE(Settings::defaultDate(Settings::BnkSprChecked), 0.0);
        // Month arithmetic clamps the day: 31 March - 1 month = 29 February (leap year).
        QCOMPARE(Clock::fromDays(Settings::defaultDate(Settings::ReeSDate)).date(), QDate(2024, 2, 29));
        // The end of the register period defaults to today.
        QCOMPARE(Clock::fromDays(Settings::defaultDate(Settings::ReeEDate)).date(), QDate(2024, 3, 31));
        // On 29 February the erase end date goes one year back to 28 February 2023 and its start a
        // further year back, to 28 February 2022.
        Clock::setNow(QDateTime(QDate(2024, 2, 29), QTime(9, 0)));
        QCOMPARE(Clock::fromDays(Settings::defaultDate(Settings::EraseEDate)).date(), QDate(2023, 2, 28));
        QCOMPARE(Clock::fromDays(Settings::defaultDate(Settings::EraseSDate)).date(), QDate(2022, 2, 28));
    }

    void dayNumbers()
    {
        // Day 0 is 30 December 1899, so the count is fixed by that date.
        QCOMPARE(Clock::toDays(QDate(1899, 12, 30)), 0.0);
        QCOMPARE(Clock::toDays(QDate(2000, 12, 12)), 36872.0);
        // 1 January 1900 is day 2, and 18:00 adds 18/24 = 0.75, giving 2.75.
        QCOMPARE(Clock::toDays(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
        // The fraction 0.25 of a day turns back into 06:00.
        QCOMPARE(Clock::fromDays(45382.25), QDateTime(QDate(2024, 3, 31), QTime(6, 0)));
    }

    void iniWritesTheDefaultBack()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bnkspr.ini"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Upper-case section and key with CRLF line ends; the lookup below uses lower case and
        // still finds 12.
        f.write("[BNKSPR]\r\nVER=12\r\n");
        f.close();
        QCOMPARE(IniFileReadIntegerDef(file, QStringLiteral("bnkspr"), QStringLiteral("ver"), 0), 12);
        // DATE is absent, so the default 5 is returned.
        QCOMPARE(IniFileReadIntegerDef(file, QStringLiteral("BNKSPR"), QStringLiteral("DATE"), 5), 5);
        QCOMPARE(IniFileReadStringDef(file, QStringLiteral("Other"), QStringLiteral("Name"), QStringLiteral("Банк")),
                 QStringLiteral("Банк"));
        // A fresh reader gives 5 for DATE with default -1 and "Банк" for Other/Name, so the
        // earlier default reads wrote those defaults into the file.
        Tini ini(file);
        QCOMPARE(ini.readInteger(QStringLiteral("BNKSPR"), QStringLiteral("DATE"), -1), 5);
        QCOMPARE(ini.readString(QStringLiteral("Other"), QStringLiteral("Name"), QString()), QStringLiteral("Банк"));
        QCOMPARE(ini.readInteger(QStringLiteral("BNKSPR"), QStringLiteral("VER"), -1), 12);
    }

    // The ini store keeps text: a value written as a number reads the same
    // in this process (where QSettings keeps it as a number) and in another.
    void iniAnswersAreTheSameInEveryProcess()
    {
        ScopedSettings s;
        RegWriteInteger(QStringLiteral("BnkSprVer"), 5);
        RegWriteString(QStringLiteral("BnkSprDate"), QStringLiteral("7"));
        RegWriteFloat(QStringLiteral("ReeSDate"), 1.5);
        // Each name is read as text here (or noted as "error" if the read throws) and by a peer
        // process, and both must match. The float 1.5 is among them.
        for (const char *name : {"BnkSprVer", "BnkSprDate", "ReeSDate"}) {
            QString here;
            try {
                here = RegReadString(QString::fromLatin1(name), QStringLiteral("(missing)"));
            } catch (const KvError &) {
                here = QStringLiteral("error");
            }
            QProcess peer;
            // The peer gets the settings folder, a user name, the command, a dash and the value
            // name, and prints its answer on the first line.
            peer.start(peerPath(), {s.folder(), QStringLiteral("User1"), QStringLiteral("read"), QStringLiteral("-"), QString::fromLatin1(name)});
            QCOMPARE(peerLines(peer).value(0), here);
        }
        // The integer written as 5 reads back as the text "5", and the text "7" reads back as the
        // integer 7.
        QCOMPARE(RegReadString(QStringLiteral("BnkSprVer"), QString()), QStringLiteral("5"));
        QCOMPARE(RegReadInteger(QStringLiteral("BnkSprDate"), 0), 7);
    }

    void orderNumbers_data()
    {
        QTest::addColumn<int>("stored");     // what this copy last read or wrote
        QTest::addColumn<int>("storedNow");  // what the store holds when the number is taken
        QTest::addColumn<int>("inEffect");   // the settings dialog's value
        // In every row the expected number is one more than the largest of the three: max(100,
        // 110, 104) + 1 = 111.
        QTest::addColumn<int>("expected");
        QTest::newRow("next after the stored number") << 41 << 41 << 41 << 42;
        QTest::newRow("another copy went on") << 100 << 110 << 104 << 111;
        QTest::newRow("changed in the dialog and cancelled") << 41 << 41 << 200 << 201;
    }
    void orderNumbers()
    {
        QFETCH(int, stored);
        QFETCH(int, storedNow);
        QFETCH(int, inEffect);
        QFETCH(int, expected);
        ScopedSettings s;
        PayNumberCounter counter;
        // Records the number this counter last knew of before the store is changed behind it.
        counter.seen(stored);
        RegWriteInteger(QStringLiteral("EditPayNextNumber"), storedNow);
        QCOMPARE(counter.take(inEffect), expected);
        // The taken number is also written back to the store.
        QCOMPARE(RegReadInteger(QStringLiteral("EditPayNextNumber"), 0), expected);
    }

    // Two copies of one user taking numbers at the same time never take the same one.
    void copiesOfOneUserNeverRepeatANumber()
    {
        ScopedSettings s;
        RegWriteInteger(QStringLiteral("EditPayNextNumber"), 100);
        QProcess a, b;
        // Both peers take 300 numbers each from the same store, starting from 100.
        const QStringList args{s.folder(), QStringLiteral("User1"), QStringLiteral("numbers"), QStringLiteral("-"), QStringLiteral("300")};
        a.start(peerPath(), args);
        b.start(peerPath(), args);
        const QStringList taken = peerLines(a) + peerLines(b);
        QCOMPARE(taken.size(), 600);
        QSet<int> unique;
        for (const QString &n : taken)
            unique.insert(n.toInt());
        // All 600 numbers differ, and the largest, like the stored value, is 100 + 600 = 700.
        QCOMPARE(unique.size(), 600);
        QCOMPARE(*std::max_element(unique.cbegin(), unique.cend()), 700);
        QCOMPARE(RegReadInteger(QStringLiteral("EditPayNextNumber"), 0), 700);
    }

    void dayNumbersOutsideTheCalendar()
    {
        // A stored date may be anything: no date, and no undefined arithmetic.
        for (double d : {1e300, -1e300, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 2958466.0})
            QVERIFY(!Clock::fromDays(d).isValid());
        QCOMPARE(Clock::fromDays(2958465.5).date(), QDate(9999, 12, 31));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
