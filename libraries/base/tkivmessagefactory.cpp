/*
 * Builds display text from a literal message or from a string in the configuration node. Each
 * route to display text ends in the two-argument message(), which translates, substitutes and
 * formats in that order. configData() stops earlier and returns the node's text as it was read.
 */
#include "tkivmessagefactory.h"

#include "kivtranslation.h"
#include "tkivxmlnode.h"

#include <QCoreApplication>

namespace {

// Property and slot types by the names the meta-object uses.
[[maybe_unused]] const int registeredTypes = [] {
    qRegisterMetaType<kivStringFormatFlags>("kivStringFormatFlags");
    return qRegisterMetaType<TKivXmlNode *>("TKivXmlNode*");
}();

} // namespace

TKivMessageFactory::TKivMessageFactory(TKivDictionary *paramStore, TKivXmlNode *config,
                                       const QString &context, kivStringFormatFlags formatFlags,
                                       bool searchUp)
    : m_config(config),
      m_paramStore(paramStore),
      m_context(context),
      m_formatFlags(formatFlags),
      m_searchUp(searchUp)
{
}

TKivMessageFactory::TKivMessageFactory(const TKivMessageFactory &other)
    : QObject(other.parent()),
      m_config(other.m_config),
      m_paramStore(other.m_paramStore),
      m_context(other.m_context),
      m_formatFlags(other.m_formatFlags),
      m_searchUp(other.m_searchUp)
{
    // Signal connections stay with the source, as a QObject itself cannot be copied.
    setObjectName(other.objectName());
}

TKivMessageFactory &TKivMessageFactory::operator=(const TKivMessageFactory &other)
{
    m_config = other.m_config;
    m_paramStore = other.m_paramStore;
    m_context = other.m_context;
    m_formatFlags = other.m_formatFlags;
    m_searchUp = other.m_searchUp;
    return *this;
}

QString TKivMessageFactory::configMessage(QString configpath)
{
    return message(configData(configpath));
}

QString TKivMessageFactory::configData(QString configpath)
{
    if (!m_config)
        return QString();
    return m_config->localizedPlatformChildData(configpath, kivLanguageCode());
}

QString TKivMessageFactory::message(QString msg, QString context)
{
    const QString chosen = context.isNull() ? m_context : context;
    QString text = msg;
    if (!chosen.isEmpty())
        text = QCoreApplication::translate(chosen.toUtf8().constData(), msg.toUtf8().constData());
    // Placeholders are filled after the translation because the lookup needs the message as
    // written, and before the formatting so that white space in the filled-in values is treated
    // too.
    text = kivSubstituteXml(text, m_config, m_paramStore, m_searchUp);
    return kivFormatString(text, m_formatFlags);
}

QString TKivMessageFactory::message(QString msg)
{
    return message(msg, QString());
}

QString TKivMessageFactory::preLocalizedMessage(QString msg)
{
    // QLatin1String("") makes an empty but non-null string; QString() here would select the
    // factory's own context and translate the text again.
    return message(msg, QLatin1String(""));
}
