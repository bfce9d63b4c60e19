#ifndef TKIVPROCESSREGISTRATION_H
#define TKIVPROCESSREGISTRATION_H

#include "tkivprocess.h"

#include <QString>

// Registers a process creator under a name for as long as it lives.
class TKivProcessRegistration
{
public:
    // Replaces an earlier creator of that name. A null creator is refused
    // (logged) and changes nothing.
    TKivProcessRegistration(const char *name, TKivProcessCreator creator);
    // Removes the name, whichever creator it holds by then, unless this
    // registration was refused.
    ~TKivProcessRegistration();

    TKivProcessRegistration(const TKivProcessRegistration &) = delete;
    TKivProcessRegistration &operator=(const TKivProcessRegistration &) = delete;

private:
    QString m_name;
    bool m_registered = false;
};

#endif // TKIVPROCESSREGISTRATION_H
