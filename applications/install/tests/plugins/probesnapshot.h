#ifndef PROBESNAPSHOT_H
#define PROBESNAPSHOT_H

// What the probe plug-ins share: writing a snapshot to the debug log when
// it differs from the one before, and the two ways of taking snapshots, on
// a timer or soon after the widgets changed.
#include "tkivlog.h"

#include <QApplication>
#include <QEvent>
#include <QStringList>
#include <QTimer>

#include <functional>

// Writes snapshots between "PREFIX: begin" and "PREFIX: end", one log line
// each (line breaks written as "\n").
class ProbeLog
{
public:
    explicit ProbeLog(const QString &prefix) : m_prefix(prefix + QStringLiteral(": ")) {}

    // Nothing when lines are empty or the same as last time.
    void write(const QStringList &lines)
    {
        if (lines.isEmpty() || lines == m_last)
            return;
        m_last = lines;
        kivDebug(m_prefix + QStringLiteral("begin"));
        for (const QString &line : lines)
            kivDebug(m_prefix + QString(line).replace(QLatin1Char('\n'), QLatin1String("\\n")));
        kivDebug(m_prefix + QStringLiteral("end"));
    }

private:
    QString m_prefix;
    QStringList m_last;
};

// Calls look every intervalMs. The timer belongs to the application object.
inline void lookEvery(int intervalMs, const std::function<void()> &look)
{
    QTimer *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, look);
    timer->start(intervalMs);
}

// Calls look delayMs after a widget was painted, shown, hidden, moved,
// resized, enabled or disabled, once for all such changes meanwhile (with
// 0, once the event loop comes round). A window that stays as it is wakes
// nobody. The watcher belongs to the application object.
inline void lookOnChange(int delayMs, const std::function<void()> &look)
{
    class Watcher : public QObject
    {
    public:
        Watcher(int delayMs, const std::function<void()> &look) : QObject(qApp)
        {
            m_timer.setSingleShot(true);
            m_timer.setInterval(delayMs);
            QObject::connect(&m_timer, &QTimer::timeout, look);
            qApp->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            switch (event->type()) {
            case QEvent::Paint:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::EnabledChange:
                if (!m_timer.isActive() && watched->isWidgetType())
                    m_timer.start();
                break;
            default:
                break;
            }
            return false;
        }

    private:
        QTimer m_timer;
    };
    new Watcher(delayMs, look);
}

#endif // PROBESNAPSHOT_H
