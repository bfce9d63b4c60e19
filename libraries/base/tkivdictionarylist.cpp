/*
 * Looks names up across several dictionaries in list order, the first that contains the name
 * winning. search returns the value itself, while interpolateString passes the same kind of lookup
 * to kivFillPlaceholders as a callback and supplies localized text. The list keeps bare pointers,
 * so a dictionary must stay alive while the list can still be searched; null pointers are skipped.
 */
#include "tkivdictionarylist.h"

#include "kivmessage_p.h"
#include "tkivdictionarybase.h"
#include "tkivlog.h"
#include "tkivtranslatorcache.h"

TKivDictionaryList::TKivDictionaryList(const QList<TKivDictionaryBase *> &dictionaries)
    : m_dictionaries(dictionaries)
{
}

TKivDictionaryList &TKivDictionaryList::operator=(const QList<TKivDictionaryBase *> &dictionaries)
{
    m_dictionaries = dictionaries;
    return *this;
}

void TKivDictionaryList::append(TKivDictionaryBase *dictionary)
{
    m_dictionaries.append(dictionary);
}

TKivValue TKivDictionaryList::search(const QString &key, TKivDictionaryBase **found) const
{
    for (TKivDictionaryBase *dictionary : m_dictionaries) {
        // For a TKivDictionary, contains includes its parents, so a value inherited by an earlier
        // dictionary wins over a later one's own.
        if (dictionary && dictionary->contains(key)) {
            if (found)
                *found = dictionary;
            return dictionary->getValue(key);
        }
    }
    if (found)
        *found = nullptr;
    return TKivValue();
}

QString TKivDictionaryList::interpolateString(const QString &text, QTranslator *translator) const
{
    // Names of ASCII letters, digits, "-" and "_".
    static const KivPlaceholderSyntax syntax{0, [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-') || c == QLatin1Char('_');
    }};
    return kivFillPlaceholders(text, syntax, [this, translator](const QString &name, QString *value) {
        kivDebug(QStringLiteral("looking for interpolation %1").arg(name));
        for (TKivDictionaryBase *dictionary : m_dictionaries) {
            if (dictionary && dictionary->contains(name)) {
                // The result is not consulted: the text that comes back is used either way, and
                // the name counts as found.
                bool ok = false;
                *value = TKivTranslatorCache::localizeString(dictionary->get(name), translator, &ok);
                TKivObject::logDebug(QStringLiteral("found rep: %1 for %2").arg(*value, name));
                return true;
            }
        }
        return false;
    });
}
