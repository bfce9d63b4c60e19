#ifndef TKIVOBJECT_H
#define TKIVOBJECT_H

#include <QString>

// Root of the counted classes. The count starts at 1, held by the creator;
// release() deletes the object when it drops to 0. Not thread-safe.
class TKivObject
{
public:
    TKivObject();
    // A copy starts with a count of its own; assignment leaves both counts.
    TKivObject(const TKivObject &other);
    TKivObject &operator=(const TKivObject &other);
    virtual ~TKivObject();

    // No locking takes place: lock() answers false, unlock() does nothing.
    virtual bool lock(long timeout);
    virtual void unlock();

    void retain();
    // Returns the count after the decrement; at 0 the object is gone.
    long release();

    // "<pid>:<text>" to the debug log.
    static void logDebug(const QString &text);
    static void logError(const QString &text);
    static void logError(long code, const QString &text);

private:
    qint64 *m_refCount;
};

// One message at LOG_CRIT to the system log, identity "TKiv".
void msg_debug(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif // TKIVOBJECT_H
