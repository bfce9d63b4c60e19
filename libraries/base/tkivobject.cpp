/*
 * Implements an intrusive reference count, plus helpers that write to the debug log and the system
 * log. Each retain() needs one matching release(), and the last release() runs delete on the
 * object, so counted objects must be allocated with new.
 */
#include "tkivobject.h"

#include "tkivlog.h"

#include <cstdarg>
#include <syslog.h>
#include <unistd.h>

TKivObject::TKivObject()
    : m_refCount(new qint64(1))
{
}

TKivObject::TKivObject(const TKivObject &)
    : m_refCount(new qint64(1))
{
}

TKivObject &TKivObject::operator=(const TKivObject &)
{
    return *this;
}

TKivObject::~TKivObject()
{
    delete m_refCount;
}

bool TKivObject::lock(long)
{
    return false;
}

void TKivObject::unlock()
{
}

void TKivObject::retain()
{
    ++*m_refCount;
}

long TKivObject::release()
{
    // Checked first so that the text is not built when no log is open; the count logged is the one
    // before the decrement.
    if (TKivLog::defaultLog()->isOpen()) {
        kivDebug(QStringLiteral("releasing object at %1 (%2) with refcount %3")
                     .arg(quintptr(this), 4, 16, QLatin1Char(' '))
                     .arg(quintptr(m_refCount), 4, 16, QLatin1Char(' '))
                     .arg(*m_refCount));
    }
    // Kept in a local because the destructor frees m_refCount before the return.
    const long count = --*m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void TKivObject::logDebug(const QString &text)
{
    QString line = QStringLiteral("%1:%2").arg(qint64(::getpid())).arg(text);
    line.replace(QLatin1Char('%'), QStringLiteral("%%"));
    kivDebug(line);
}

void TKivObject::logError(const QString &text)
{
    logDebug(QStringLiteral("Error  ") + text);
}

void TKivObject::logError(long code, const QString &text)
{
    // Appending text after arg() keeps a "%1" inside it from being taken as a place marker.
    logDebug(QStringLiteral("Error %1 ").arg(code) + text);
}

void msg_debug(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    openlog("TKiv", LOG_PID, LOG_USER);
    vsyslog(LOG_CRIT, format, args);
    closelog();
    va_end(args);
}
