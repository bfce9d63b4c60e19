/*
 * Diverts the default log into a file in the object's own temporary folder. Each query reads that
 * file afresh, so messages written later show up in later calls.
 */
#include "logcapture.h"

#include <QFile>

#include "tkivlog.h"
#include "tkivpluginbase.h"

// m_path is built from m_dir, so m_dir must stay declared before it.
LogCapture::LogCapture()
    : m_path(m_dir.filePath(QStringLiteral("log.txt")))
{
    TKivPluginBase::sGlobals->set(QStringLiteral("log"), m_path);
    TKivLog::defaultLog()->open(m_path);
}

LogCapture::~LogCapture()
{
    TKivPluginBase::sGlobals->remove(QStringLiteral("log"));
    TKivLog::defaultLog()->open(QString());
}

QStringList LogCapture::messages() const
{
    return readLogMessages(m_path);
}

QString LogCapture::text() const
{
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList LogCapture::startingWith(const QString &prefix) const
{
    QStringList found;
    const QStringList all = messages();
    for (const QString &message : all) {
        if (message.startsWith(prefix))
            found.append(message);
    }
    return found;
}
