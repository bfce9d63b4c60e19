#ifndef TKIVPLUGINBASE_H
#define TKIVPLUGINBASE_H

#include "kivmessage.h"
#include "tkivdictionary.h"
#include "tkivmessagefactory.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QScriptContext;
class QScriptEngine;
class TKivPluginManager;
class TKivXmlNode;

// Base of every object of the plug-in framework: a QObject and a
// dictionary at once. Parameters live on three levels: the object's own
// dictionary with its parent chain, the process-wide global dictionary, and
// the per-user settings store. The slots are the parameter interface that
// scripts call by name; their order is part of that interface.
class TKivPluginBase : public QObject, public TKivDictionary
{
    Q_OBJECT

public:
    // The dictionary's parent is parent's dictionary.
    TKivPluginBase(TKivPluginBase *parent, const char *name);
    // No parent dictionary.
    TKivPluginBase(QObject *parent, const char *name);
    // For classes that scripts construct: the second script argument, when
    // given, names the object.
    TKivPluginBase(TKivPluginBase *parent, QScriptContext *context, QScriptEngine *engine);
    ~TKivPluginBase() override;

    // parent() means the QObject parent; the parent dictionary is
    // TKivDictionary::parent().
    using QObject::parent;

    // The global parameters of the run; never freed.
    static TKivDictionary *sGlobals;

    QString retrieve(const QString &name);
    QString retrieveGlobal(const QString &name);
    void persist(const QString &name, const QString &value, bool persist);
    void persistGlobal(const QString &name, const QString &value, bool persist);
    // Persisted values go to one settings object of the run, which keeps
    // them until this writes them out (at every page change and when the
    // application ends); reads see them at once.
    static void syncSettings();
    // The text the settings store holds under key, a key used as it
    // stands; found tells whether the store holds key at all. Unlike a
    // settings object of its own, this writes nothing that is pending.
    static QString storedSetting(const QString &key, bool *found);
    // Why a settings file could not be written, found by trying its folder:
    // a missing folder that cannot be made, one that takes no new file, or
    // a file system that takes no data. Null when the folder takes a file.
    static QString settingsWriteFailure(const QString &fileName);
    // Why a settings file may not be replaced by a new one: something that
    // is not a regular file stands at its name (a symbolic link, a folder,
    // a pipe, a device), which writing it would destroy or write through.
    // Null when the name is free or a regular file.
    static QString settingsFileRefusal(const QString &fileName);

    // The stored form of a list: ':' '!' '{' '}' escaped as "!{<code>}",
    // items joined by ':'.
    static QString packStringList(const QStringList &list);
    static QStringList unpackStringList(const QString &text);

public slots:
    void setParam(const QString &name, const QString &value, bool persist = true);
    void setParamString(const QString &name, const QString &value, bool persist = true);
    void setParam(const QString &name, const QStringList &slValue, bool persist = true);
    void setParam(const QString &name, long nValue, bool persist = true);
    void setParam(const QString &name, double dValue, bool persist = true);
    void setParam(const QString &name, TKivDictionary *tbl);
    void setObject(const QString &name, QObject *pObj);
    void setPointer(const QString &name, void *pObj);
    QString paramString(const QString &name);
    QStringList paramStringList(const QString &name);
    long paramLong(const QString &name);
    double paramDouble(const QString &name);
    TKivDictionary *paramSymbolTable(const QString &name); // caller owns a reference
    void *pointer(const QString &name);
    QObject *object(const QString &name);
    void setParamGlobal(const QString &name, const QString &value, bool persist = true);
    void setParamGlobal(const QString &name, const QStringList &slValue, bool persist = true);
    void setParamGlobal(const QString &name, long nValue, bool persist = true);
    void setParamGlobal(const QString &name, double dValue, bool persist = true);
    void setParamGlobal(const QString &name, TKivDictionary *tbl);
    void setPointerGlobal(const QString &name, void *pObj);
    void setObjectGlobal(const QString &name, QObject *pObj);
    QString paramStringGlobal(const QString &name);
    QStringList paramStringListGlobal(const QString &name);
    long paramLongGlobal(const QString &name);
    double paramDoubleGlobal(const QString &name);
    TKivDictionary *paramSymbolTableGlobal(const QString &name); // caller owns a reference
    QObject *objectGlobal(const QString &name);
    void *pointerGlobal(const QString &name);
    void globals();
    void appendParam(const QString &sName, const QString &value, const QString &delim, bool prsist);
    virtual QString paramName();
    virtual TKivPluginManager *manager();
    virtual TKivMessageFactory messageFactory(TKivXmlNode *config = nullptr,
                                              const QString &context = QStringLiteral("@default"),
                                              kivStringFormatFlags fmtFlags = 1);
    // The text translated in the context of the class name, its
    // placeholders filled from this object's parameters, white space
    // simplified.
    virtual QString prepString(const QString &string);
};

#endif // TKIVPLUGINBASE_H
