#include "tkivmessagefactory.h"

#include "kivmessage_p.h"
#include "tkivdictionary.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// Property and slot types by the names the meta-object uses.
[[maybe_unused]] const int registeredTypes = [] {
    qRegisterMetaType<kivStringFormatFlags>("kivStringFormatFlags");
    return qRegisterMetaType<TKivXmlNode *>("TKivXmlNode*");
}();

// The placeholder names of configuration texts: also lookup paths, hence
// ".", "=", "(" and ")". Filled from the dictionary side.
QString substitute(const QString &text, TKivDictionary *paramStore, bool searchUp)
{
    static const QRegularExpression pattern(QStringLiteral("\\{([-_=.()a-zA-Z]+)\\}"));
    if (!paramStore)
        return text;
    return kivFillPlaceholders(text, pattern, [paramStore, searchUp](const QString &name, QString *value) {
        *value = kivSubstituteInstance(name, paramStore, searchUp);
        return !value->isNull();
    });
}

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
    Q_UNUSED(configpath)
    // Without a configuration node there is nothing to read.
    return QString();
}

QString TKivMessageFactory::message(QString msg, QString context)
{
    const QString chosen = context.isNull() ? m_context : context;
    QString text = msg;
    if (!chosen.isEmpty())
        text = QCoreApplication::translate(chosen.toUtf8().constData(), msg.toUtf8().constData());
    text = substitute(text, m_paramStore, m_searchUp);
    return kivFormatString(text, m_formatFlags);
}

QString TKivMessageFactory::message(QString msg)
{
    return message(msg, QString());
}

QString TKivMessageFactory::preLocalizedMessage(QString msg)
{
    return message(msg, QLatin1String(""));
}
