/*
 * Gathers samples that subclasses deliver through collect() and keeps running figures about them.
 * A timeout of the single static timer reaches tick() of each connected monitor, which merges the
 * value and then emits updated(). Since start() connects only to a timer that exists,
 * setInterval() has to come first for timed sampling; a monitor started before that stays
 * unconnected until it is started again.
 */
#include "tkivresourcemonitor.h"

#include <QTimer>

#include <limits>

long TKivResourceMonitor::sInterval = 0;
QTimer *TKivResourceMonitor::sTimer = nullptr;
int TKivResourceMonitor::sLiving = 0;

TKivResourceMonitor::TKivResourceMonitor()
    : QObject(nullptr)
{
    reset();
    ++sLiving;
}

TKivResourceMonitor::~TKivResourceMonitor()
{
    stop();
    // Counts living monitors, not started ones, so stopping them all leaves the timer running.
    if (--sLiving == 0 && sTimer) {
        sTimer->stop();
        delete sTimer;
        sTimer = nullptr;
    }
}

void TKivResourceMonitor::start()
{
    reset();
    // Unique: a second start must not make every timeout sample twice.
    if (sTimer)
        connect(sTimer, &QTimer::timeout, this, &TKivResourceMonitor::tick, Qt::UniqueConnection);
}

void TKivResourceMonitor::stop()
{
    if (sTimer)
        disconnect(sTimer, &QTimer::timeout, this, &TKivResourceMonitor::tick);
}

void TKivResourceMonitor::setInterval(long ms)
{
    sInterval = ms;
    if (!sTimer)
        sTimer = new QTimer();
    // Only the timer gets the bounded value: with ms = -5 it runs at 0, while interval() still
    // answers -5.
    sTimer->start(int(qBound<long>(0, ms, std::numeric_limits<int>::max())));
}

long TKivResourceMonitor::interval()
{
    return sInterval;
}

QTimer *TKivResourceMonitor::timer()
{
    return sTimer;
}

double TKivResourceMonitor::mean() const
{
    return m_count > 0 ? m_total / double(m_count) : 0.0;
}

void TKivResourceMonitor::tick()
{
    const QDateTime now = QDateTime::currentDateTime();
    double value = 0.0;
    double maximum = 0.0;
    if (!collect(value, maximum))
        return;
    merge(value, now);
    m_maximum = maximum;
    emit updated();
}

void TKivResourceMonitor::reset()
{
    m_total = 0.0;
    m_latest = 0.0;
    m_earliest = 0.0;
    m_lowest = 0.0;
    m_highest = 0.0;
    m_maximum = 0.0;
    m_minimum = 0.0;
    m_firstTime = QDateTime();
    m_lastTime = QDateTime();
    m_count = 0;
}

void TKivResourceMonitor::merge(double value, const QDateTime &time)
{
    m_total += value;
    m_latest = value;
    if (m_count == 0) {
        m_earliest = value;
        m_firstTime = time;
    }
    m_lastTime = time;
    // The count test lets the first sample replace the 0 from reset(); without it, samples 5 and 7
    // would give a lowest of 0.
    if (value < m_lowest || m_count == 0)
        m_lowest = value;
    if (value > m_highest)
        m_highest = value;
    ++m_count;
}
