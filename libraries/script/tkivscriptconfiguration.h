#ifndef TKIVSCRIPTCONFIGURATION_H
#define TKIVSCRIPTCONFIGURATION_H

#include <QObject>
#include <QString>
#include <QVariant>

class TKivPluginBase;
class TKivXmlNode;

// Gives scripts the localized values of a configuration node and fills
// placeholders from the node and a parameter object. Neither is owned;
// both may be null and must outlive this object.
class TKivScriptConfiguration : public QObject
{
    Q_OBJECT

public:
    TKivScriptConfiguration(QObject *parent, TKivPluginBase *parameters, TKivXmlNode *node);

public slots:
    // The localized platform child data at path as text; a null locale
    // means the language of the run. An invalid value without a node.
    QVariant valueForPath(QString path, QString locale);
    QVariant valueForPath(QString path);
    // The message with its placeholders filled from the node (and, with
    // climb, its ancestors) and then from the parameters.
    QVariant interpolate(QString message, bool climb);
    QVariant interpolate(QString message);

private:
    TKivPluginBase *m_parameters;
    TKivXmlNode *m_node;
};

#endif // TKIVSCRIPTCONFIGURATION_H
