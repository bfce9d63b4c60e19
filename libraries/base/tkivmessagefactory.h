#ifndef TKIVMESSAGEFACTORY_H
#define TKIVMESSAGEFACTORY_H

#include "kivmessage.h"

#include <QMetaType>
#include <QObject>
#include <QString>

class TKivDictionary;
class TKivXmlNode;

// The configuration node is no QObject; scripts see it as an opaque pointer.
Q_DECLARE_OPAQUE_POINTER(TKivXmlNode *)
Q_DECLARE_METATYPE(TKivXmlNode *)

// Turns a message into display text: translate in the context, fill the
// placeholders, then treat white space by the format flags. Holds plain
// pointers: the node and the dictionary must outlive the factory.
class TKivMessageFactory : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString context READ context WRITE setContext)
    Q_PROPERTY(TKivXmlNode *config READ config WRITE setConfig)
    Q_PROPERTY(kivStringFormatFlags formatFlags READ formatFlags WRITE setFormatFlags)

public:
    TKivMessageFactory(TKivDictionary *paramStore, TKivXmlNode *config, const QString &context,
                       kivStringFormatFlags formatFlags, bool searchUp);
    // Copies the fields; the new QObject gets the source's parent and name.
    TKivMessageFactory(const TKivMessageFactory &other);
    // Copies the fields only.
    TKivMessageFactory &operator=(const TKivMessageFactory &other);

    TKivXmlNode *config() const { return m_config; }
    void setConfig(TKivXmlNode *config) { m_config = config; }
    TKivDictionary *paramStore() const { return m_paramStore; }
    void setParamStore(TKivDictionary *paramStore) { m_paramStore = paramStore; }
    QString context() const { return m_context; }
    void setContext(const QString &context) { m_context = context; }
    kivStringFormatFlags formatFlags() const { return m_formatFlags; }
    void setFormatFlags(kivStringFormatFlags formatFlags) { m_formatFlags = formatFlags; }

public slots:
    virtual QString configMessage(QString configpath);
    virtual QString configData(QString configpath);
    // A null context means the factory's own; an empty one, no translation.
    virtual QString message(QString msg, QString context);
    QString message(QString msg);
    virtual QString preLocalizedMessage(QString msg);

private:
    TKivXmlNode *m_config;
    TKivDictionary *m_paramStore;
    QString m_context;
    kivStringFormatFlags m_formatFlags;
    bool m_searchUp;
};

#endif // TKIVMESSAGEFACTORY_H
