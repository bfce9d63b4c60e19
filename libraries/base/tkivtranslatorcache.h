#ifndef TKIVTRANSLATORCACHE_H
#define TKIVTRANSLATORCACHE_H

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

class QFileInfo;
class QTranslator;
class TKivTranslatorCachePrivate;

// Loaded translators. The operations work on one shared private object,
// made on first use: the translators installed for a locale, the cache of
// translators by module and locale, and the table of known locales.
// Translators belong to the application object.
class TKivTranslatorCache
{
public:
    TKivTranslatorCache();
    // Frees this object's map only: translators stay loaded and installed.
    ~TKivTranslatorCache();

    // Makes the shared private object when there is none.
    static void create();

    // Replaces the translators installed by this mechanism with those found
    // in "<path>/<locale>" for each path, in order; for a locale "ll_CC"
    // also those of "<path>/ll" that "<path>/ll_CC" has no file for, first.
    static void installTranslatorsForLocale(const QString &locale, const QStringList &paths);
    // Installs every ".qm" file at or below entry, directories in name
    // order; a directory reached twice (through a link) is searched once.
    static void installTranslatorsInPath(const QFileInfo &entry);
    // Removes and deletes the installed translators, last installed first.
    static void removeTranslators();

    // A marshalled list of three items (context, source, comment) is
    // translated, the source when there is no translation; a marshalled
    // single item is unescaped; any other text comes back unchanged. *ok
    // becomes true.
    static QString localizeString(const QString &text, QTranslator *translator, bool *ok);

    // The translator of "l10n/<locale>/<module>" (for "ll_CC", of
    // "l10n/ll/<module>" when there is no file of the first name), loaded
    // once and kept (not installed); null when it does not load.
    static QTranslator *translatorForLocale(const QString &module, const QString &locale);
    // The known locales in ascending order.
    static QStringList availableLocales();

    // The count of the shared object; release() at the last reference
    // deletes it (installed translators stay installed).
    static void retain();
    static void release();
    // Deletes the cached translators and the cache object.
    static void reset();

    static TKivTranslatorCachePrivate *spd;

private:
    Q_DISABLE_COPY(TKivTranslatorCache)

    QMap<QString, QPointer<QTranslator>> m_map;
};

#endif // TKIVTRANSLATORCACHE_H
