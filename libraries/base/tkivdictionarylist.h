#ifndef TKIVDICTIONARYLIST_H
#define TKIVDICTIONARYLIST_H

#include "tkivobject.h"
#include "tkivvalue.h"

#include <QList>

class QTranslator;
class TKivDictionaryBase;

// Dictionaries searched in order; neither counted nor owned.
class TKivDictionaryList : public TKivObject
{
public:
    TKivDictionaryList() = default;
    TKivDictionaryList(const QList<TKivDictionaryBase *> &dictionaries);
    TKivDictionaryList(const TKivDictionaryList &other) = default;

    TKivDictionaryList &operator=(const QList<TKivDictionaryBase *> &dictionaries);
    TKivDictionaryList &operator=(const TKivDictionaryList &other) = default;

    void append(TKivDictionaryBase *dictionary);

    // The value of the first dictionary that contains key; *found (when
    // given) tells which, or null.
    TKivValue search(const QString &key, TKivDictionaryBase **found) const;

    // Fills {name} placeholders (letters, digits, "-", "_") from the first
    // dictionary that holds the name, as display text; a filled value is
    // scanned again. Names no dictionary holds stay as written.
    QString interpolateString(const QString &text, QTranslator *translator) const;

private:
    QList<TKivDictionaryBase *> m_dictionaries;
};

#endif // TKIVDICTIONARYLIST_H
