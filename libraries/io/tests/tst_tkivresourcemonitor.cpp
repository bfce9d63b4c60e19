/*
 * Checks the resource monitors at three levels: the statistics kept from samples, the timer shared
 * by all monitors, and the free disk space of real file systems. Scripted samples are fed in
 * through tick(), which calls collect() and, when that succeeds, updates the figures and emits
 * updated(). Timer and interval are static, so they outlast a single monitor, and each test must
 * destroy its monitors before cleanup() looks for the timer. The collection test runs itself a
 * second time in a process with its own mounts to get a known mount table.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <limits>

#include "freshprocess.h"
#include "kivutils.h"
#include "tkivfreediskspacemonitor.h"
#include "tkivfreediskspacemonitorcollection.h"
#include "tkivresourcemonitor.h"

namespace {

// Yields the samples it is given, then fails. A NaN stands for a failed
// sample.
class ScriptedMonitor : public TKivResourceMonitor
{
    Q_OBJECT

public:
    explicit ScriptedMonitor(const QList<double> &samples = QList<double>())
        : m_samples(samples)
    {
    }

    bool collect(double &value, double &maximum) override
    {
        // A NaN is used up, so the next call goes on behind it, while an empty script keeps
        // failing. With {NaN, 8} the first call fails and the second yields 8.
        if (m_samples.isEmpty() || std::isnan(m_samples.first())) {
            if (!m_samples.isEmpty())
                m_samples.removeFirst();
            return false;
        }
        value = m_samples.takeFirst();
        // Depends on the sample, so a test can tell which one set the maximum last: 10 gives 110.
        maximum = 100.0 + value;
        return true;
    }

private:
    QList<double> m_samples;
};

const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

class tst_TKivResourceMonitor : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void statistics_data();
    void statistics();
    void failedSampleChangesNothing();
    void startResets();
    void noTimerWithoutInterval();
    void sharedTimer();
    void timerGoesWithTheLastMonitor();
    void hugeInterval();
    void freeDiskSpace();
    void collection();
};

// QtTest calls this after each test and each data row, so a monitor left over while an interval is
// set is reported with the test that left it.
void tst_TKivResourceMonitor::cleanup()
{
    // Every test leaves no monitor behind, so the shared timer is gone.
    QVERIFY(!TKivResourceMonitor::timer());
}

void tst_TKivResourceMonitor::statistics_data()
{
    QTest::addColumn<QList<double>>("samples");
    QTest::addColumn<double>("latest");
    QTest::addColumn<double>("earliest");
    QTest::addColumn<double>("lowest");
    QTest::addColumn<double>("highest");
    QTest::addColumn<double>("total");
    // Must be long like sampleCount(): QFETCH and QCOMPARE do not convert between integer types,
    // which is why the rows write 3L.
    QTest::addColumn<long>("count");
    QTest::addColumn<double>("mean");
    QTest::newRow("30, 10, 20") << QList<double>{30, 10, 20} << 20.0 << 30.0 << 10.0 << 30.0 << 60.0 << 3L << 20.0;
    QTest::newRow("30, 10, 20, then failing")
        << QList<double>{30, 10, 20, kNaN, kNaN} << 20.0 << 30.0 << 10.0 << 30.0 << 60.0 << 3L << 20.0;
    // Failed samples count neither in the sum nor in the divisor: (8 + 4) / 2 = 6.
    QTest::newRow("failures in between") << QList<double>{kNaN, 8, kNaN, 4} << 4.0 << 8.0 << 4.0 << 8.0 << 12.0
                                         << 2L << 6.0;
    // With no sample the mean has to be 0 and not 0 / 0, which would be NaN.
    QTest::newRow("no samples: mean 0") << QList<double>{kNaN} << 0.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0L << 0.0;
    QTest::newRow("one sample") << QList<double>{7} << 7.0 << 7.0 << 7.0 << 7.0 << 7.0 << 1L << 7.0;
    QTest::newRow("first sample higher than the rest")
        << QList<double>{50, 60, 5} << 5.0 << 50.0 << 5.0 << 60.0 << 115.0 << 3L << 115.0 / 3;
    // The lowest value is taken from the first sample, but the highest starts at 0 and no negative
    // sample exceeds it: lowest -5, highest 0.
    QTest::newRow("negative samples: highest starts from 0")
        << QList<double>{-5, -1} << -1.0 << -5.0 << -5.0 << 0.0 << -6.0 << 2L << -3.0;
    // These values are far beyond the range of a 32-bit integer, so no step may narrow them.
    QTest::newRow("free bytes of a large disk")
        << QList<double>{4.0e12, 3.5e12} << 3.5e12 << 4.0e12 << 3.5e12 << 4.0e12 << 7.5e12 << 2L << 3.75e12;
}

void tst_TKivResourceMonitor::statistics()
{
    QFETCH(QList<double>, samples);
    QFETCH(double, latest);
    QFETCH(double, earliest);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(double, total);
    QFETCH(long, count);
    QFETCH(double, mean);
    ScriptedMonitor monitor(samples);
    QSignalSpy updated(&monitor, &TKivResourceMonitor::updated);
    // One tick for each entry, NaN included, so the script is used up exactly.
    for (int i = 0; i < samples.size(); ++i)
        monitor.tick();
    QCOMPARE(monitor.latest(), latest);
    QCOMPARE(monitor.earliest(), earliest);
    QCOMPARE(monitor.lowest(), lowest);
    QCOMPARE(monitor.highest(), highest);
    QCOMPARE(monitor.total(), total);
    QCOMPARE(monitor.sampleCount(), count);
    QCOMPARE(monitor.mean(), mean);
    QCOMPARE(monitor.minimum(), 0.0);
    // The maximum is that of the last sample that succeeded: for 30, 10, 20 it is 120, with or
    // without failures after it.
    QCOMPARE(monitor.maximum(), count ? 100.0 + latest : 0.0);
    QCOMPARE(updated.count(), int(count));
    QCOMPARE(monitor.firstTime().isNull(), count == 0);
    QCOMPARE(monitor.lastTime().isNull(), count == 0);
}

void tst_TKivResourceMonitor::failedSampleChangesNothing()
{
    ScriptedMonitor monitor({30, 10, kNaN});
    monitor.tick();
    // Lets the clock move on between the two samples, so that the first and last times can differ.
    QTest::qWait(5);
    monitor.tick();
    const QDateTime first = monitor.firstTime();
    const QDateTime last = monitor.lastTime();
    QVERIFY(first.isValid());
    QVERIFY(first <= last);
    QSignalSpy updated(&monitor, &TKivResourceMonitor::updated);
    // Without this pause a last time wrongly set by the failed sample could equal the old one and
    // go unnoticed.
    QTest::qWait(5);
    monitor.tick();
    QCOMPARE(updated.count(), 0);
    QCOMPARE(monitor.firstTime(), first);
    QCOMPARE(monitor.lastTime(), last);
    QCOMPARE(monitor.latest(), 10.0);
    QCOMPARE(monitor.maximum(), 110.0);
    QCOMPARE(monitor.sampleCount(), 2L);
}

void tst_TKivResourceMonitor::startResets()
{
    ScriptedMonitor monitor({30, 10, 20});
    monitor.tick();
    monitor.tick();
    // Clears the figures but not the script, in which 20 is left. No interval is set, so no timer
    // takes that sample before the tick below.
    monitor.start();
    QCOMPARE(monitor.sampleCount(), 0L);
    QCOMPARE(monitor.latest(), 0.0);
    QCOMPARE(monitor.earliest(), 0.0);
    QCOMPARE(monitor.lowest(), 0.0);
    QCOMPARE(monitor.highest(), 0.0);
    QCOMPARE(monitor.maximum(), 0.0);
    QCOMPARE(monitor.total(), 0.0);
    QVERIFY(monitor.firstTime().isNull());
    QVERIFY(monitor.lastTime().isNull());
    monitor.tick();
    QCOMPARE(monitor.earliest(), 20.0);
    // After the reset the lowest value reads 0, yet the first new sample must replace it although
    // 20 is higher.
    QCOMPARE(monitor.lowest(), 20.0);
    QCOMPARE(monitor.sampleCount(), 1L);
}

void tst_TKivResourceMonitor::noTimerWithoutInterval()
{
    ScriptedMonitor monitor({1, 2, 3});
    // Starting a monitor does not create the timer; that takes an interval.
    monitor.start();
    QVERIFY(!TKivResourceMonitor::timer());
    QTest::qWait(30);
    QCOMPARE(monitor.sampleCount(), 0L);
    monitor.tick();
    QCOMPARE(monitor.sampleCount(), 1L);
}

void tst_TKivResourceMonitor::sharedTimer()
{
    // Enough samples that none fails during the test; a failed one would make the sample count
    // fall behind the timeouts.
    ScriptedMonitor started(QVector<double>(1000, 1.0).toList());
    ScriptedMonitor idle(QVector<double>(1000, 1.0).toList());
    TKivResourceMonitor::setInterval(5);
    QTimer *timer = TKivResourceMonitor::timer();
    // The timer exists and runs as soon as the interval is set, before any monitor is started.
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 5);
    QCOMPARE(TKivResourceMonitor::interval(), 5L);

    // Started twice: still one sample per timeout.
    started.start();
    started.start();
    QSignalSpy timeouts(timer, &QTimer::timeout);
    QTRY_VERIFY(timeouts.count() >= 3);
    // No events are handled between start() and the creation of the spy, so both count the same
    // timeouts. A monitor connected twice would show double the number.
    QCOMPARE(started.sampleCount(), long(timeouts.count()));
    // Constructed but never started, so the shared timer must pass it by.
    QCOMPARE(idle.sampleCount(), 0L);

    started.stop();
    const long seen = started.sampleCount();
    QTest::qWait(30);
    QCOMPARE(started.sampleCount(), seen);

    // A new interval restarts the same timer.
    TKivResourceMonitor::setInterval(20);
    QCOMPARE(TKivResourceMonitor::timer(), timer);
    QCOMPARE(timer->interval(), 20);
}

void tst_TKivResourceMonitor::timerGoesWithTheLastMonitor()
{
    auto *first = new ScriptedMonitor();
    auto *second = new ScriptedMonitor();
    TKivResourceMonitor::setInterval(1000);
    const QPointer<QTimer> timer = TKivResourceMonitor::timer();
    QVERIFY(timer);
    delete first;
    QVERIFY(timer);
    QCOMPARE(TKivResourceMonitor::timer(), timer.data());
    delete second;
    // Holds directly after the delete, with no event loop in between, so the timer must be
    // destroyed at once and not through deleteLater().
    QVERIFY(timer.isNull());
    QVERIFY(!TKivResourceMonitor::timer());
}

void tst_TKivResourceMonitor::hugeInterval()
{
    ScriptedMonitor monitor;
    // QTimer takes an int. The interval is kept in full but has to be capped for the timer; where
    // long has 64 bits, plain narrowing would typically give -1.
    TKivResourceMonitor::setInterval(std::numeric_limits<long>::max());
    QCOMPARE(TKivResourceMonitor::interval(), std::numeric_limits<long>::max());
    QVERIFY(TKivResourceMonitor::timer()->isActive());
    QCOMPARE(TKivResourceMonitor::timer()->interval(), std::numeric_limits<int>::max());
}

void tst_TKivResourceMonitor::freeDiskSpace()
{
    double freeBytes = 0;
    double totalBytes = 0;
    QVERIFY(kivFreeDiskSpace("/", freeBytes, totalBytes));
    TKivFreeDiskSpaceMonitor root("/");
    QCOMPARE(root.location(), QString("/"));
    QSignalSpy updated(&root, &TKivResourceMonitor::updated);
    root.tick();
    QCOMPARE(updated.count(), 1);
    QCOMPARE(root.maximum(), totalBytes);
    // Other programs may change the free space between the two measurements, so only its range is
    // checked, while the total is compared exactly.
    QVERIFY(root.latest() > 0 && root.latest() <= totalBytes);

    TKivFreeDiskSpaceMonitor missing("/nonexistent/mount");
    QSignalSpy missed(&missing, &TKivResourceMonitor::updated);
    missing.tick();
    QCOMPARE(missed.count(), 0);
    QCOMPARE(missing.sampleCount(), 0L);
}

void tst_TKivResourceMonitor::collection()
{
    const QString mounts = qEnvironmentVariable("KIV_TEST_MOUNTS");
    // Taken in the second run, which the end of this function starts; KIV_TEST_MOUNTS then names
    // the folder that holds the mounts.
    if (isFreshTestProcess()) {
        // In a mount namespace of its own (below): the table's entries
        // below the test's folder are those it mounted.
        QVERIFY(!mounts.isEmpty());
        TKivFreeDiskSpaceMonitorCollection monitors;
        QStringList locations;
        for (TKivFreeDiskSpaceMonitor *monitor : qAsConst(monitors)) {
            // Leaves out the machine's own mounts and cuts off the folder: with /tmp/t,
            // "/tmp/t/device one" becomes "device one".
            if (monitor->location().startsWith(mounts + '/'))
                locations.append(monitor->location().mid(mounts.size() + 1));
        }
        // The collection does not delete its monitors. They go before the comparison, which leaves
        // the function when it fails.
        qDeleteAll(monitors);
        // In the order of mounting. The blank also matters, as the kernel writes it as \040 in the
        // mount table.
        QCOMPARE(locations, QStringList({"device one", "network"}));
        return;
    }

    TKivFreeDiskSpaceMonitorCollection monitors;
    QVERIFY(!monitors.isEmpty());
    monitors.tick();
    for (TKivFreeDiskSpaceMonitor *monitor : qAsConst(monitors))
        QCOMPARE(monitor->sampleCount(), 1L);
    monitors.setInterval(5);
    QCOMPARE(TKivResourceMonitor::interval(), 5L);
    monitors.start();
    // start() has put the count back from 1 to 0, and no timeout can arrive before events are
    // handled again.
    for (TKivFreeDiskSpaceMonitor *monitor : qAsConst(monitors))
        QCOMPARE(monitor->sampleCount(), 0L);
    QTRY_VERIFY(monitors.last()->sampleCount() >= 2);
    monitors.stop();
    const long seen = monitors.first()->sampleCount();
    QTest::qWait(30);
    QCOMPARE(monitors.first()->sampleCount(), seen);
    qDeleteAll(monitors);
    // qDeleteAll() leaves the pointers in the list, so they are removed before anything can use
    // them.
    monitors.clear();

    // Which entries of the mount table get a monitor, on a table of the
    // test's own: file systems mounted in a private mount namespace, whose
    // device names are free text. A device path and a network source get
    // one; "proc" and "none" do not, nor a mount point that a later mount
    // hides, as it cannot be measured.
    if (QProcess::execute(QStringLiteral("unshare"), {"--mount", "true"}) != 0)
        QSKIP("no private mount namespace for the test");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const char *folder : {"device one", "network", "proc", "outer/hidden"})
        QVERIFY(QDir(dir.path()).mkpath(folder));
    // $1 is the test's folder; after the shift, $@ is the command that runs the test again, and
    // exec puts it in the shell's place. Mounting on outer comes after outer/hidden and thereby
    // covers it. With set -e a failed mount ends the run before the test starts.
    const QString script = QStringLiteral(
        "set -e; r=$1; shift\n"
        "mount -t tmpfs -o size=64k /dev/kivtest \"$r/device one\"\n"
        "mount -t tmpfs -o size=64k proc \"$r/proc\"\n"
        "mount -t tmpfs -o size=64k /dev/kivtest-hidden \"$r/outer/hidden\"\n"
        "mount -t tmpfs -o size=64k none \"$r/outer\"\n"
        "mount -t tmpfs -o size=64k fileserver.invalid:/export \"$r/network\"\n"
        "KIV_TEST_MOUNTS=$r exec \"$@\"\n");
    QString output;
    // Private propagation keeps the mounts from reaching the rest of the system, and they vanish
    // with the last process of the namespace. The second sh only fills $0, so that the folder
    // becomes $1.
    QVERIFY2(runTestInFreshProcess(QStringLiteral("collection"), &output,
                                   {"unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
                                    dir.path()}),
             qPrintable(output));
}

QTEST_GUILESS_MAIN(tst_TKivResourceMonitor)
#include "tst_tkivresourcemonitor.moc"
