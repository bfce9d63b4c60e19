/*
 * Answers script lookups from one configuration node and fills placeholders in messages. The short
 * overloads only add defaults, the run's language and climbing to ancestors, and call the full
 * ones.
 */
#include "tkivscriptconfiguration.h"

#include "kivmessage.h"
#include "kivtranslation.h"
#include "tkivpluginbase.h"
#include "tkivxmlnode.h"

TKivScriptConfiguration::TKivScriptConfiguration(QObject *parent, TKivPluginBase *parameters,
                                                 TKivXmlNode *node)
    : QObject(parent)
    , m_parameters(parameters)
    , m_node(node)
{
}

QVariant TKivScriptConfiguration::valueForPath(QString path, QString locale)
{
    if (!m_node)
        return QVariant();
    // Only a null locale is replaced; an empty but non-null one is passed on as it is.
    if (locale.isNull())
        locale = kivLanguageCode();
    return QVariant(m_node->localizedPlatformChildData(path, locale));
}

QVariant TKivScriptConfiguration::valueForPath(QString path)
{
    return valueForPath(path, QString());
}

QVariant TKivScriptConfiguration::interpolate(QString message, bool climb)
{
    return QVariant(kivSubstituteXml(message, m_node, m_parameters, climb));
}

QVariant TKivScriptConfiguration::interpolate(QString message)
{
    return interpolate(message, true);
}
