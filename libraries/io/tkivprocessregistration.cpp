#include "tkivprocessregistration.h"

#include "tkivlog.h"

TKivProcessRegistration::TKivProcessRegistration(const char *name, TKivProcessCreator creator)
    : m_name(QString::fromUtf8(name))
{
    // Creation would call it: the name keeps what it had, and without an
    // earlier creator it gets the default one.
    if (!creator) {
        kivDebug(QStringLiteral("Refusing a null process creator for %1").arg(m_name));
        return;
    }
    if (!TKivProcess::spclCreators)
        TKivProcess::spclCreators = new QMap<QString, TKivProcessCreator>();
    TKivProcess::spclCreators->insert(m_name, creator);
    m_registered = true;
}

TKivProcessRegistration::~TKivProcessRegistration()
{
    QMap<QString, TKivProcessCreator> *&creators = TKivProcess::spclCreators;
    if (!m_registered || !creators)
        return;
    creators->remove(m_name);
    if (creators->isEmpty()) {
        delete creators;
        creators = nullptr;
    }
}
