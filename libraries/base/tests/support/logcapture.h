#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The messages of a debug log file, without their time stamps; empty when
// the file cannot be read. A message runs from its stamp to the next one:
// one written over several lines keeps its line breaks.
QStringList readLogMessages(const QString &path);

// Opens the default log on a private file for the lifetime of the object
// and reads back what was written to it. The global parameter "log" names
// the same file meanwhile, so that the plug-in manager, which opens the log
// at that parameter, keeps writing there.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();

    QString path() const { return m_path; }

    QStringList messages() const;
    // The whole file, time stamps included.
    QString text() const;

    bool contains(const QString &message) const { return messages().contains(message); }
    // The messages that contain text.
    QStringList matching(const QString &text) const { return messages().filter(text); }
    // The messages that begin with prefix, in order.
    QStringList startingWith(const QString &prefix) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

#endif // LOGCAPTURE_H
