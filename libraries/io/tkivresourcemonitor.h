#ifndef TKIVRESOURCEMONITOR_H
#define TKIVRESOURCEMONITOR_H

#include <QDateTime>
#include <QObject>

class QTimer;

// Samples one quantity on demand (tick) or on the timer shared by all
// monitors, and keeps simple statistics of the samples since the last
// start().
class TKivResourceMonitor : public QObject
{
    Q_OBJECT

public:
    // No parent.
    TKivResourceMonitor();
    // The last monitor to go takes the shared timer with it.
    ~TKivResourceMonitor() override;

    // Resets the statistics and samples on every timeout of the shared
    // timer, when one exists.
    void start();
    void stop();

    // Stores the interval and (re)starts the shared timer with it, creating
    // the timer when there is none. The interval is held within the
    // range of QTimer.
    static void setInterval(long ms);
    static long interval();
    // Null until an interval has been set; owned by the monitors.
    static QTimer *timer();

    double latest() const { return m_latest; }
    double earliest() const { return m_earliest; }
    double lowest() const { return m_lowest; }
    double highest() const { return m_highest; }
    double maximum() const { return m_maximum; }
    double minimum() const { return m_minimum; }
    double total() const { return m_total; }
    long sampleCount() const { return m_count; }
    QDateTime firstTime() const { return m_firstTime; }
    QDateTime lastTime() const { return m_lastTime; }
    // The average sample; 0 before the first one.
    double mean() const;

    // One sample and the maximum it can reach; false when none was taken.
    virtual bool collect(double &value, double &maximum) = 0;

signals:
    void updated();

public slots:
    // Takes one sample; a failed one changes nothing and emits nothing.
    void tick();

private:
    void reset();
    void merge(double value, const QDateTime &time);

    double m_total;
    double m_latest;
    double m_earliest;
    double m_lowest;
    double m_highest;
    double m_maximum;
    double m_minimum;
    QDateTime m_firstTime;
    QDateTime m_lastTime;
    long m_count;

    static long sInterval;
    static QTimer *sTimer;
    static int sLiving;
};

#endif // TKIVRESOURCEMONITOR_H
