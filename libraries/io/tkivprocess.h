#ifndef TKIVPROCESS_H
#define TKIVPROCESS_H

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;
class TKivChildProcess;
class TKivProcess;
class TKivProcessRegistration;

// Makes a process object for a program path (UTF-8); the caller owns it
// unless parent does.
typedef TKivProcess *(*TKivProcessCreator)(const char *path, QObject *parent);

// Runs one external program. The command line is the program's path and
// an argument format: the format is split into arguments first (kivCmdSplit)
// and the {name} placeholders inside each argument are then filled from the
// object's parameters, so a value is always part of one argument. No shell
// is involved. A monitor timer can poll the process and report its state.
// The program runs as every program of the installer does
// (TKivChildProcess), with its output read.
class TKivProcess : public QObject
{
    Q_OBJECT

public:
    enum State { NotStarted = 0, Started = 1, Running = 2, Finished = 3 };

    // path is UTF-8; name becomes the object name.
    TKivProcess(const char *path, QObject *parent, const char *name);
    ~TKivProcess() override;

    void setPath(const QString &path) { m_path = path; }
    QString path() const { return m_path; }
    void setParamFormat(const QString &format) { m_paramFormat = format; }
    QString paramFormat() const { return m_paramFormat; }

    // The process that runs the program: its output, exit code and working
    // directory. Owned by this object.
    TKivChildProcess *process() const;

    // Builds the arguments, logs and starts the program. environment holds
    // "NAME=value" entries that become the program's whole environment;
    // null means the inherited one. True when the program started.
    virtual bool start(QStringList *environment = nullptr);
    // Build the arguments and start the program with input as its standard
    // input, which then ends. The text is written in the local 8-bit
    // encoding.
    virtual bool launch(const QString &input, QStringList *environment = nullptr);
    virtual bool launch(const QByteArray &input, QStringList *environment = nullptr);

    // Polls the process: 0 not started, 1 started, 2 running, 3 finished.
    virtual int state();
    // Polls every msec through checkState(), once per timeout however often
    // it is called.
    virtual void monitorStart(int msec, bool singleShot);
    virtual void monitorStop();
    virtual void setParam(const QString &name, const QString &value);
    virtual void removeParam(const QString &name);
    // The value; a null string when it is not set.
    virtual QString param(const QString &name);
    // Run before the arguments are built; does nothing here.
    virtual void setup();
    // Builds and sets the arguments from the format.
    virtual void processArguments();

    // The creator registered under name; defaultCreator when there is none.
    static TKivProcessCreator findCreator(const QString &name);
    // A new TKivProcess(path, parent, null name).
    static TKivProcess *defaultCreator(const char *path, QObject *parent);
    // Opening a file with its associated application: only logs here.
    static void launchByFileAssoc(QString file);

signals:
    void stateChanged();
    void tick();

protected slots:
    virtual void checkState();

private:
    friend class TKivProcessRegistration;

    bool startProgram(QStringList *environment);
    bool finishStart(int before, bool started);
    QString expand(const QString &text, QStringList &expanding);

    int m_state;
    QTimer *m_monitor;
    QMap<QString, QString> m_params;
    QString m_paramFormat;
    QString m_path;
    std::unique_ptr<TKivChildProcess> m_process;

    static QMap<QString, TKivProcessCreator> *spclCreators;
};

#endif // TKIVPROCESS_H
