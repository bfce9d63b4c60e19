#ifndef TKIVLOG_H
#define TKIVLOG_H

#include <QFile>
#include <QObject>
#include <QString>

// The debug log behind kivDebug. Writes nothing until opened on a file;
// every line is flushed at once. A file that cannot be opened is named
// once on standard error.
class TKivLog : public QObject
{
    Q_OBJECT

public:
    TKivLog(const QString &path, bool append);
    ~TKivLog() override;

    // The process-wide log; created closed on first use and never deleted.
    static TKivLog *defaultLog();

    QString path() const { return m_path; }
    bool isOpen() const { return m_file.isOpen(); }

signals:
    void output(QString msg);

public slots:
    void open(QString path);
    void open();
    void close();
    void error(QString msg);
    void debug(QString msg);

private:
    // One line: the time, mark (" : " or " : ERROR ") and msg.
    void writeLine(const QString &mark, const QString &msg);
    // One line on standard error naming the path and reason.
    void reportFailure(const QByteArray &reason);

    QString m_path;
    QString m_reportedPath; // the path whose failure was reported last
    QFile m_file;
    bool m_append;

    static TKivLog *gDefaultLog;
};

// The one diagnostic channel: one time-stamped line in the default log.
void kivDebug(const QString &text);
// Same as kivDebug (no error mark); kept for plug-in libraries.
void kivError(const QString &text);

#endif // TKIVLOG_H
