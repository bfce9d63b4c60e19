#include "tkivprocessregistration.h"

TKivProcessRegistration::TKivProcessRegistration(const char *name, TKivProcessCreator creator)
    : m_name(QString::fromUtf8(name))
{
    Q_ASSERT(creator);
    if (!TKivProcess::spclCreators)
        TKivProcess::spclCreators = new QMap<QString, TKivProcessCreator>();
    TKivProcess::spclCreators->insert(m_name, creator);
}

TKivProcessRegistration::~TKivProcessRegistration()
{
    QMap<QString, TKivProcessCreator> *&creators = TKivProcess::spclCreators;
    if (!creators)
        return;
    creators->remove(m_name);
    if (creators->isEmpty()) {
        delete creators;
        creators = nullptr;
    }
}
