#ifndef TKIVPROCESSREGISTRATION_H
#define TKIVPROCESSREGISTRATION_H

#include "tkivprocess.h"

#include <QString>

// Registers a process creator under a name for as long as it lives.
class TKivProcessRegistration
{
public:
    // Replaces an earlier creator of that name.
    TKivProcessRegistration(const char *name, TKivProcessCreator creator);
    // Removes the name, whichever creator it holds by then.
    ~TKivProcessRegistration();

    TKivProcessRegistration(const TKivProcessRegistration &) = delete;
    TKivProcessRegistration &operator=(const TKivProcessRegistration &) = delete;

private:
    QString m_name;
};

#endif // TKIVPROCESSREGISTRATION_H
