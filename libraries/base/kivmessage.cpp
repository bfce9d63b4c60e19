#include "kivmessage.h"

#include "kivmessage_p.h"
#include "kivtranslation.h"
#include "tkivdictionary.h"
#include "tkivpluginbase.h"
#include "tkivxmlnode.h"

#include <QVector>

#include <algorithm>

namespace {

// Enough for any real text; reached only by values that expand without end.
const int kMaxSubstitutions = 4096;

struct Expansion
{
    QString name;
    int end; // the inserted text runs up to here
};

QString globalString(const QString &name)
{
    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    return globals.paramStringGlobal(name);
}

} // namespace

QString kivFillPlaceholders(const QString &text, const QRegularExpression &pattern,
                            const KivPlaceholderLookup &lookup)
{
    QString result = text;
    QVector<Expansion> active;
    int substitutions = 0;
    int position = 0;
    for (;;) {
        const QRegularExpressionMatch match = pattern.match(result, position);
        if (!match.hasMatch())
            break;
        const int start = match.capturedStart(0);
        const int length = match.capturedLength(0);
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [start](const Expansion &e) { return e.end <= start; }),
                     active.end());
        const QString name = match.captured(1);
        const bool cyclic = std::any_of(active.cbegin(), active.cend(),
                                        [&name](const Expansion &e) { return e.name == name; });
        QString value;
        if (cyclic || substitutions >= kMaxSubstitutions || !lookup(name, &value)) {
            position = start + length;
            continue;
        }
        result.replace(start, length, value);
        const int delta = value.length() - length;
        for (Expansion &e : active)
            e.end += delta;
        active.append(Expansion{name, start + int(value.length())});
        ++substitutions;
    }
    return result;
}

QString kivSubstituteInstance(const QString &name, TKivDictionary *dict, bool searchUp)
{
    if (!dict)
        return globalString(name);
    QString value = dict->getString(name);
    if (searchUp && value.isEmpty()) {
        for (TKivDictionary *parent = dict->parent(); parent && value.isEmpty(); parent = parent->parent())
            value = parent->getString(name);
        if (value.isEmpty())
            value = globalString(name);
    }
    return value;
}

QString kivSubstituteString(const QString &text, TKivDictionary *dict, bool searchUp)
{
    static const QRegularExpression pattern(QStringLiteral("\\{([-_a-zA-Z]+)\\}"));
    return kivFillPlaceholders(text, pattern, [dict, searchUp](const QString &name, QString *value) {
        *value = kivSubstituteInstance(name, dict, searchUp);
        return !value->isNull();
    });
}

QString kivSubstituteInstanceXml(const QString &name, TKivXmlNode *node, bool searchUp)
{
    QString value;
    for (TKivXmlNode *current = node; current && !current->isNull(); current = current->parent()) {
        // The plain node a document was read into holds no values: it would
        // answer every name with the top element's text.
        if (current != node && current->type() == 1)
            continue;
        value = current->localizedPlatformChildData(name, kivLanguageCode());
        if (value.isEmpty())
            value = current->attribute(name);
        if (!value.isEmpty() || !searchUp)
            break;
    }
    return value;
}

QString kivSubstituteXml(const QString &text, TKivXmlNode *node, TKivDictionary *dict, bool searchUp)
{
    static const QRegularExpression pattern(QStringLiteral("\\{([-_=.()a-zA-Z]+)\\}"));
    const bool withNode = node && !node->isNull();
    return kivFillPlaceholders(text, pattern, [node, dict, searchUp, withNode](const QString &name, QString *value) {
        *value = withNode ? kivSubstituteInstanceXml(name, node, searchUp) : QString();
        if (value->isEmpty() && dict)
            *value = kivSubstituteInstance(name, dict, searchUp);
        return !value->isNull();
    });
}

QString kivSubstChildDataXml(const QString &path, TKivXmlNode *node, TKivDictionary *dict)
{
    if (!node || node->isNull())
        return QString();
    TKivXmlNode *child = node->platformChild(path);
    if (child->isNull())
        return QString();
    return kivSubstituteXml(child->data(), child->parent(), dict, true);
}

QString kivExpandEnvironmentString(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("\\$\\{(\\w+)\\}"));
    return kivFillPlaceholders(text, pattern, [](const QString &name, QString *value) {
        *value = QString::fromLocal8Bit(qgetenv(name.toLatin1().constData()));
        return true;
    });
}

QString kivFormatString(const QString &text, long flags)
{
    if (flags & 2) {
        static const QRegularExpression space(QStringLiteral("\\s+"),
                                              QRegularExpression::UseUnicodePropertiesOption);
        QString result = text;
        return result.remove(space);
    }
    if (flags & 1)
        return text.simplified();
    return text;
}
