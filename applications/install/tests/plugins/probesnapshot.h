#ifndef PROBESNAPSHOT_H
#define PROBESNAPSHOT_H

// What the probe plug-ins share: writing a snapshot to the debug log when
// it differs from the one before, and taking snapshots soon after the
// window changed.
#include "tkivlog.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QStringList>
#include <QTimer>

#include <xcb/xcb.h>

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

// Calls look delayMs after the window changed, once for all changes
// meanwhile (with 0, once the event loop comes round): a widget painted,
// shown, hidden, moved, resized, enabled or disabled, given or left by the
// focus, a new tooltip; a window exposed, a screen's area changed; and what
// the X server tells of a window's frame, which the toolkit reads without
// an event of its own (a window manager's reparenting, placing, and its
// frame extents). A window that stays as it is wakes nobody. The watcher
// belongs to the application object.
inline void lookOnChange(int delayMs, const std::function<void()> &look)
{
    class Watcher : public QObject, public QAbstractNativeEventFilter
    {
    public:
        Watcher(int delayMs, const std::function<void()> &look) : QObject(qApp)
        {
            m_timer.setSingleShot(true);
            m_timer.setInterval(delayMs);
            QObject::connect(&m_timer, &QTimer::timeout, look);
            qApp->installEventFilter(this);
            qApp->installNativeEventFilter(this);
            const auto watchScreen = [this](QScreen *screen) {
                QObject::connect(screen, &QScreen::availableGeometryChanged, this, &Watcher::changed);
            };
            for (QScreen *screen : QGuiApplication::screens())
                watchScreen(screen);
            QObject::connect(qApp, &QGuiApplication::screenAdded, this, watchScreen);
        }
        // (The filter's own destructor takes it off the application.)

        void changed()
        {
            if (!m_timer.isActive())
                m_timer.start();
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
            case QEvent::FocusIn:
            case QEvent::FocusOut:
            case QEvent::ToolTipChange:
                if (watched->isWidgetType())
                    changed();
                break;
            case QEvent::Expose:
                if (watched->isWindowType())
                    changed();
                break;
            default:
                break;
            }
            return false;
        }

        bool nativeEventFilter(const QByteArray &type, void *message, long *) override
        {
            if (type != "xcb_generic_event_t")
                return false;
            switch (static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f) {
            case XCB_REPARENT_NOTIFY:
            case XCB_CONFIGURE_NOTIFY:
            case XCB_PROPERTY_NOTIFY:
                changed();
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
