#include "tkivtranslatorcache.h"

#include "kivmarshal.h"
#include "kivtranslation.h"
#include "kivtranslation_p.h"
#include "tkivlog.h"
#include "tkivobject.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QSet>
#include <QTranslator>

namespace {

// The locales of the compiled-in translations, separated by blanks: the
// build's list (applications/install/l10n/locales.cmake).
const char locale_list[] = KIV_LOCALES;

// {locale, fallback} rows, ended by a null locale; a row counts only when
// its fallback is a known locale.
const char *const locale_fallbacks[][2] = {
    {"en_CA", "en_US"},
    {nullptr, nullptr},
};

// Every character is one marshalString leaves as it is, or the start of a
// "!" escape with two hexadecimal digits.
bool isEscapedForm(const QString &text)
{
    auto isHex = [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('!')) {
            if (i + 2 >= text.size() || !isHex(text.at(i + 1)) || !isHex(text.at(i + 2)))
                return false;
            i += 2;
        } else if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')))) {
            return false;
        }
    }
    return true;
}

// A folder searched for translation files; with exactRoot, a file whose
// path below root names a file below exactRoot is left out.
struct Search {
    QSet<QString> visited;
    QString root;
    QString exactRoot;
};

void installBelow(const QFileInfo &entry, Search &search);

} // namespace

class TKivTranslatorCachePrivate
{
public:
    TKivTranslatorCachePrivate()
    {
        const QStringList names = QString::fromLatin1(locale_list).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &name : names)
            locales.insert(name, QString());
        for (const auto &row : locale_fallbacks) {
            if (!row[0])
                break;
            const QString fallback = QString::fromLatin1(row[1]);
            if (locales.contains(fallback))
                locales.insert(QString::fromLatin1(row[0]), fallback);
        }
    }

    TKivTranslatorCache *cache = nullptr;
    long refCount = 0;
    QMap<QString, QString> locales;
    // Owned; a translator the application object took with it reads as null.
    QList<QPointer<QTranslator>> installed;
};

TKivTranslatorCachePrivate *TKivTranslatorCache::spd = nullptr;

namespace {

void installBelow(const QFileInfo &entry, Search &search)
{
    if (entry.isDir()) {
        const QString canonical = entry.canonicalFilePath();
        const QString key = canonical.isEmpty() ? entry.absoluteFilePath() : canonical;
        if (search.visited.contains(key))
            return;
        search.visited.insert(key);
        const QFileInfoList entries = QDir(entry.filePath())
                                          .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                         QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo &child : entries)
            installBelow(child, search);
        return;
    }
    if (!entry.isFile() || entry.suffix() != QLatin1String("qm"))
        return;
    if (!search.exactRoot.isEmpty()) {
        const QString relative = QDir(search.root).relativeFilePath(entry.filePath());
        if (QFileInfo(QDir(search.exactRoot).filePath(relative)).isFile())
            return;
    }
    QString path = entry.canonicalFilePath();
    if (path.isEmpty())
        path = entry.filePath();
    QTranslator *translator = KivTranslation::loadFile(path);
    if (!translator)
        return;
    kivDebug(QStringLiteral("Installing Translation: %1").arg(path));
    if (!QCoreApplication::installTranslator(translator)) {
        delete translator;
        return;
    }
    TKivTranslatorCache::spd->installed.append(translator);
}

} // namespace

TKivTranslatorCache::TKivTranslatorCache() = default;

TKivTranslatorCache::~TKivTranslatorCache() = default;

void TKivTranslatorCache::create()
{
    if (!spd)
        spd = new TKivTranslatorCachePrivate;
}

void TKivTranslatorCache::installTranslatorsForLocale(const QString &locale, const QStringList &paths)
{
    create();
    removeTranslators();
    // The locale names a folder inside each path, never one outside.
    if (!kivIsLocaleName(locale)) {
        kivDebug(QStringLiteral("Ignoring language code '%1' for the translation folders: not a locale name").arg(locale));
        return;
    }
    const QStringList codes = kivTranslationCodes(locale);
    for (const QString &path : paths) {
        const QString exact = QStringLiteral("%1/%2").arg(path, locale);
        // The language's folder serves the files the locale's folder lacks;
        // installed first, so that the locale's own files win.
        if (codes.size() > 1) {
            const QFileInfo language(QStringLiteral("%1/%2").arg(path, codes.at(1)));
            if (language.isDir()) {
                Search search;
                search.root = language.filePath();
                search.exactRoot = exact;
                installBelow(language, search);
            }
        }
        const QFileInfo entry(exact);
        if (entry.isDir())
            installTranslatorsInPath(entry);
    }
}

void TKivTranslatorCache::installTranslatorsInPath(const QFileInfo &entry)
{
    create();
    Search search;
    installBelow(entry, search);
}

void TKivTranslatorCache::removeTranslators()
{
    create();
    while (!spd->installed.isEmpty()) {
        QTranslator *translator = spd->installed.takeLast();
        if (!translator)
            continue;
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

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
    if (items.size() != 1)
        return text;
    // The items of a marshalled list come unescaped already. A text not in
    // list form is unescaped only when it is in escaped form: a plain text
    // such as "Done!" or "50% done" stays as it is.
    QString result = items.first();
    if (result == text) {
        if (!isEscapedForm(text))
            return text;
        result = unmarshalString(text);
    }
    if (TKivLog::defaultLog()->isOpen())
        kivDebug(QStringLiteral("string '%1' unmarshaled: '%2'->'%3").arg(text, items.first(), result));
    return result;
}

QTranslator *TKivTranslatorCache::translatorForLocale(const QString &module, const QString &locale)
{
    create();
    if (!spd->cache)
        spd->cache = new TKivTranslatorCache;
    QMap<QString, QPointer<QTranslator>> &map = spd->cache->m_map;
    const QString key = QStringLiteral("%1:%2").arg(module, locale);
    const auto it = map.constFind(key);
    if (it != map.constEnd() && *it)
        return *it;
    // The locale's file, or the language's when there is no file of the
    // locale's name.
    QString path = QStringLiteral("l10n/%1/%2").arg(locale, module);
    const QStringList codes = kivTranslationCodes(locale);
    for (const QString &code : codes) {
        const QString candidate = QStringLiteral("l10n/%1/%2").arg(code, module);
        if (QFileInfo(candidate + QStringLiteral(".qm")).isFile() || QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    QTranslator *translator = KivTranslation::loadFile(path);
    if (!translator)
        return nullptr;
    map.insert(key, translator);
    return translator;
}

QStringList TKivTranslatorCache::availableLocales()
{
    create();
    return spd->locales.keys();
}

void TKivTranslatorCache::retain()
{
    create();
    ++spd->refCount;
}

void TKivTranslatorCache::release()
{
    if (!spd)
        return;
    const long was = spd->refCount--;
    if (was != 1 && spd->refCount >= 0)
        return;
    TKivObject::logDebug(QStringLiteral("Deleting Translator Cache"));
    // The translators stay loaded: the application object owns them.
    delete spd->cache;
    delete spd;
    spd = nullptr;
}

void TKivTranslatorCache::reset()
{
    if (!spd || !spd->cache)
        return;
    for (const QPointer<QTranslator> &translator : qAsConst(spd->cache->m_map))
        delete translator.data();
    delete spd->cache;
    spd->cache = nullptr;
}
