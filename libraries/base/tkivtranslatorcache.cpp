#include "tkivtranslatorcache.h"

#include "kivmarshal.h"
#include "tkivlog.h"

#include <QStringList>
#include <QTranslator>

QString TKivTranslatorCache::localizeString(const QString &text, QTranslator *translator, bool *ok)
{
    if (ok)
        *ok = true;
    const QStringList items = unmarshalStringList(text);
    if (items.size() == 3) {
        if (!translator)
            return items.at(1);
        const QString translated = translator->translate(items.at(0).toUtf8().constData(),
                                                         items.at(1).toUtf8().constData(),
                                                         items.at(2).toUtf8().constData());
        return translated.isNull() ? items.at(1) : translated;
    }
    if (items.size() == 1) {
        const QString result = unmarshalString(items.first());
        if (TKivLog::defaultLog()->isOpen())
            kivDebug(QStringLiteral("string '%1' unmarshaled: '%2'->'%3").arg(text, items.first(), result));
        return result;
    }
    return text;
}
