#ifndef TKIVEXECUTABLE_H
#define TKIVEXECUTABLE_H

#include "tkivfile.h"

#include <QString>

class QObject;
class TKivProcess;

// A program that can be started: a file description that knows which kind
// of process object runs it.
class TKivExecutable : public TKivFile
{
public:
    // path in the local 8-bit encoding; a null creatorName gives an empty
    // name.
    TKivExecutable(const char *path, const char *creatorName);
    ~TKivExecutable() override;

    QString humanName() override;

    QString argFormat() const { return m_argFormat; }
    void setArgFormat(const QString &format) { m_argFormat = format; }
    QString creatorName() const { return m_creatorName; }
    void setCreatorName(const QString &name) { m_creatorName = name; }
    void setHumanName(const QString &name) { m_humanName = name; }

    // A new process object for this file, made by the creator registered
    // under the creator name (or, when that is empty, the base name);
    // TKivProcess::defaultCreator when none is. The caller owns it unless
    // parent does.
    virtual TKivProcess *createProcess(QObject *parent);

private:
    QString m_argFormat;
    QString m_creatorName;
    QString m_humanName;
};

#endif // TKIVEXECUTABLE_H
