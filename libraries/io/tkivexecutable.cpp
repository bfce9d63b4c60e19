/*
 * Pairs a program file with the name that picks its process class; the creator is looked up at
 * each createProcess call, so a name set after construction still counts.
 */
#include "tkivexecutable.h"

#include "tkivprocess.h"

#include <QFile>

TKivExecutable::TKivExecutable(const char *path, const char *creatorName)
    : TKivFile(QFile::decodeName(path), 1000, true),
      m_creatorName(QString::fromUtf8(creatorName))
{
}

TKivExecutable::~TKivExecutable() = default;

QString TKivExecutable::humanName()
{
    return m_humanName;
}

TKivProcess *TKivExecutable::createProcess(QObject *parent)
{
    const QString name = m_creatorName.isEmpty() ? baseName() : m_creatorName;
    const TKivProcessCreator creator = TKivProcess::findCreator(name);
    return creator(fullPath().toUtf8().constData(), parent);
}
