#ifndef TSTPSIGNALGUARD_H
#define TSTPSIGNALGUARD_H

#include <QObject>

class QSocketNotifier;

// Ends the installer in order on SIGTERM, SIGINT and SIGHUP: the programs
// it started are ended with their process groups (TKivChildProcess::endAll),
// no further component is run, and the event loop ends with status 1, so
// that main returns and the settings are written as on any other exit. The
// handler only writes the signal's number to a socket pair; the rest
// happens on the GUI thread. A signal that was ignored when the guard came
// (nohup) stays ignored. One guard at a time; it restores what it found
// when destroyed.
class TStpSignalGuard : public QObject
{
    Q_OBJECT

public:
    // Needs the application object.
    explicit TStpSignalGuard(QObject *parent = nullptr);
    ~TStpSignalGuard() override;

signals:
    // After the programs were told to end.
    void signalled(int signal);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

#endif // TSTPSIGNALGUARD_H
