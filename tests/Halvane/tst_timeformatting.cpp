/*
 * Tests two formatting helpers against exact expected text. formatTime renders a position in
 * seconds, and optionally a duration as a start-to-end range, as hours:minutes:seconds.hundredths.
 * timeAgo turns a service timestamp into a relative phrase. Each table row pairs inputs with the
 * exact output, so truncation, negative values, non-finite input and out-of-range input that
 * yields empty text are all pinned here. timeAgo is given fixedClock so that its phrases never
 * move; one last test runs it on the real clock with a looser check.
 */
#include "Halvane/Models/TimeFormatting.h"

#include <QTest>

#include <cmath>

using namespace Halvane;

namespace {

// The instant every timeAgo row is measured from; its 42 milliseconds give serviceForm strings a
// non-zero fraction.
const QDateTime now(QDate(2024, 3, 5), QTime(14, 7, 9, 42), Qt::UTC);

// Passed to timeAgo in place of the system clock, so "now" stays put for the whole table.
QDateTime fixedClock()
{
    return now;
}

// Produces the UTC form with exactly three fraction digits and a trailing Z that the rows treat as
// valid; for example, now becomes 2024-03-05T14:07:09.042Z.
QString serviceForm(const QDateTime &date)
{
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

} // namespace

class TestTimeFormatting : public QObject
{
    Q_OBJECT

private slots:
    void formatTime_data()
    {
        QTest::addColumn<double>("time");
        QTest::addColumn<std::optional<double>>("duration");
        QTest::addColumn<QString>("text");

        const std::optional<double> none;
        // Rows at or beyond this value, whether as the time itself or as time plus duration,
        // expect empty text rather than an overflowed number.
        const double limit = 9223372036854775808.0; // 2^63
        QTest::newRow("hours") << 3725.5 << none << "01:02:05.50";
        QTest::newRow("zero") << 0.0 << none << "00:00:00.00";
        // Hours are not reduced modulo 24: 100000 s is 27 h, 46 min and 40 s.
        QTest::newRow("no wrap at 24 hours") << 100000.0 << none << "27:46:40.00";
        // 0.29 is stored slightly below 0.29, so cutting it to hundredths gives 28, not 29.
        QTest::newRow("hundredths cut off") << 0.29 << none << "00:00:00.28";
        QTest::newRow("range") << 10.5 << std::optional(2.75) << "00:00:10.50 - 00:00:13.25";
        // A zero duration collapses to the single time and does not print a range.
        QTest::newRow("zero duration") << 10.5 << std::optional(0.0) << "00:00:10.50";
        QTest::newRow("range over an hour") << 3599.5 << std::optional(1.0) << "00:59:59.50 - 01:00:00.50";
        // The end is time plus duration, 10 − 2.5 = 7.5, and it is printed after the start even
        // though it is earlier.
        QTest::newRow("negative duration") << 10.0 << std::optional(-2.5) << "00:00:10.00 - 00:00:07.50";
        // Each field keeps its own sign: −1.25 splits into −1 second and −25 hundredths, and both
        // print a minus.
        QTest::newRow("negative time") << -1.25 << none << "00:00:-1.-25";
        QTest::newRow("three-digit hours") << 360000.0 << none << "100:00:00.00";
        QTest::newRow("2^63") << limit << none << "";
        QTest::newRow("end reaches 2^63") << 0.0 << std::optional(limit) << "";
        QTest::newRow("below -2^63") << -limit * 2 << none << "";
        QTest::newRow("not a number") << std::nan("") << none << "";
        QTest::newRow("infinite") << HUGE_VAL << none << "";
        QTest::newRow("infinite duration") << 1.0 << std::optional(HUGE_VAL) << "";
    }

    void formatTime()
    {
        QFETCH(double, time);
        QFETCH(std::optional<double>, duration);
        QFETCH(QString, text);
        QCOMPARE(Halvane::formatTime(time, duration), text);
    }

    void timeAgo_data()
    {
        QTest::addColumn<std::optional<QString>>("date");
        QTest::addColumn<QString>("text");

        // Builds a service-form timestamp the given number of seconds before the fixed clock, so
        // each row states the elapsed time directly.
        const auto ago = [](qint64 seconds) { return std::optional(serviceForm(now.addSecs(-seconds))); };
        QTest::newRow("absent") << std::optional<QString>() << "";
        QTest::newRow("empty") << std::optional<QString>("") << "";
        // A timestamp without milliseconds, or without a zone designator, counts as unreadable and
        // yields empty text.
        QTest::newRow("no fraction") << std::optional<QString>("2024-03-05T14:00:00Z") << "";
        QTest::newRow("no zone") << std::optional<QString>("2024-03-05T14:00:00.000") << "";
        QTest::newRow("not a date") << std::optional<QString>("yesterday") << "";
        QTest::newRow("impossible day") << std::optional<QString>("2024-02-30T14:00:00.000Z") << "";
        // Only the largest whole unit is kept: 90 s reads as 1 minute and 359 s as 5 minutes.
        QTest::newRow("90 seconds") << ago(90) << "1 minute ago";
        QTest::newRow("now") << ago(0) << "0 seconds ago";
        QTest::newRow("one second") << ago(1) << "1 second ago";
        QTest::newRow("minutes") << ago(5 * 60 + 59) << "5 minutes ago";
        QTest::newRow("hours") << ago(2 * 3600) << "2 hours ago";
        QTest::newRow("days") << ago(3 * 86400 + 5) << "3 days ago";
        // From New Year to the fixed clock is 64 days and some hours, which reads as 2 months.
        QTest::newRow("months") << std::optional<QString>("2024-01-01T00:00:00.000Z") << "2 months ago";
        QTest::newRow("a year") << std::optional<QString>("2023-03-05T14:07:09.042Z") << "1 year ago";
        // The offset is applied: 15:07:09.042+01:00 is the fixed instant itself, so no time has
        // passed.
        QTest::newRow("offset") << std::optional<QString>("2024-03-05T15:07:09.042+01:00") << "0 seconds ago";
        QTest::newRow("negative offset") << std::optional<QString>("2024-03-05T11:07:09.042-03:00") << "0 seconds ago";
        // One fraction digit is accepted, whereas no fraction at all is not.
        QTest::newRow("one fraction digit") << std::optional<QString>("2024-03-05T14:06:09.0Z") << "1 minute ago";
        // A future time is not clamped; the elapsed time goes negative and the phrase keeps the
        // minus sign.
        QTest::newRow("in the future") << std::optional<QString>("2024-03-05T16:07:09.042Z") << "-2 hours ago";
    }

    void timeAgo()
    {
        QFETCH(std::optional<QString>, date);
        QFETCH(QString, text);
        QCOMPARE(Halvane::timeAgo(date, fixedClock), text);
    }

    void timeAgoReadsTheSystemClock()
    {
        // This overload reads the current time itself; the check accepts "1 minute ago" or any
        // seconds phrase rather than one exact text.
        const QString text = Halvane::timeAgo(serviceForm(QDateTime::currentDateTimeUtc().addSecs(-90)));
        QVERIFY2(text == "1 minute ago" || text.endsWith(" seconds ago"), qPrintable(text));
    }
};

QTEST_GUILESS_MAIN(TestTimeFormatting)
#include "tst_timeformatting.moc"
