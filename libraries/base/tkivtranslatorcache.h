#ifndef TKIVTRANSLATORCACHE_H
#define TKIVTRANSLATORCACHE_H

#include <QString>

class QTranslator;

// Loaded translators and the display form of localizable strings.
class TKivTranslatorCache
{
public:
    // A marshalled list of three items (context, source, comment) is
    // translated, the source when there is no translation; a single item is
    // unescaped; any other text is returned unchanged. *ok becomes true.
    static QString localizeString(const QString &text, QTranslator *translator, bool *ok);
};

#endif // TKIVTRANSLATORCACHE_H
