#ifndef TSTPSIGNALGUARD_H
#define TSTPSIGNALGUARD_H

#include <QObject>

class QSocketNotifier;

// Ends the installer in order on SIGTERM, SIGINT and SIGHUP: the running
// child programs are ended with their process groups, no further component
// is run, and the event loop ends with status 1, so that main returns and
// the settings are written as on any other exit. The handler only writes
// the signal's number to a socket pair; the rest happens on the GUI thread.
// One guard at a time; it restores the default actions when destroyed.
class TStpSignalGuard : public QObject
{
    Q_OBJECT

public:
    // Needs the application object.
    explicit TStpSignalGuard(QObject *parent = nullptr);
    ~TStpSignalGuard() override;

    // Whether one of the signals arrived: the installer is ending.
    static bool ending();

signals:
    // After the children were told to end.
    void signalled(int signal);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

#endif // TSTPSIGNALGUARD_H
