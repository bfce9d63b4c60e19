/*
 * Works out one language code for the run, caches it, and installs Qt translators from the .qm
 * files of an "l10n" folder. Both loaders take the language from their caller, refuse it unless it
 * is a locale name, and get their translators from KivTranslation::loadFile, which reads the bytes
 * itself and hands them to Qt from memory. The code lives in unguarded file-level state that the
 * first kivLanguageCode call fills. Installation order matters, because Qt asks the translator
 * installed last first.
 */
#include "kivtranslation.h"

#include "kivresource.h"
#include "kivtranslation_p.h"
#include "tkivlog.h"
#include "tkivpluginbase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QTranslator>

namespace {

// Empty means not worked out yet; any other value is returned as it stands.
QString sCode;
QString sLang;
QString sCountry;

// Without this an empty directory would turn "%1/l10n" into "/l10n" at the file system root.
QString directoryOrCurrent(const QString &directory)
{
    return directory.isEmpty() ? QStringLiteral(".") : directory;
}

// A translator that keeps the bytes it reads its texts from.
class FileTranslator : public QTranslator
{
public:
    FileTranslator(const QByteArray &bytes, QObject *parent)
        : QTranslator(parent), m_bytes(bytes)
    {
    }

    // QTranslator does not copy data loaded from memory, so the pointer must stay valid as long as
    // the translator. The directory is where files that the .qm names as dependencies are looked
    // for.
    bool load(const QString &directory)
    {
        return QTranslator::load(reinterpret_cast<const uchar *>(m_bytes.constData()), m_bytes.size(), directory);
    }

private:
    // Const, so that nothing can reallocate the buffer QTranslator points into.
    const QByteArray m_bytes;
};

// Logs a language code refused from where it came.
void refuseCode(const QString &code, const QString &source)
{
    kivDebug(QStringLiteral("Ignoring language code '%1' from %2: not a locale name").arg(code, source));
}

} // namespace

namespace KivTranslation {

// For "l10n/foo.de.qm" this tries "l10n/foo.de.qm.qm", then the name itself. A candidate that
// cannot be read passes the turn to the next; one that is read but refused by QTranslator ends the
// search with null.
QTranslator *loadFile(const QString &path)
{
    // Exactly these two names: no fallback to shorter names, which would be
    // another language's file.
    for (const QString &candidate : {path + QStringLiteral(".qm"), path}) {
        QByteArray bytes;
        if (kivReadFile(candidate, &bytes) != KivFileRead::Read)
            continue;
        auto *translator = new FileTranslator(bytes, QCoreApplication::instance());
        if (translator->load(QFileInfo(candidate).absolutePath()))
            return translator;
        delete translator;
        return nullptr;
    }
    return nullptr;
}

} // namespace KivTranslation

bool kivIsLocaleName(const QString &code)
{
    // The whole text: "$" would also match before a final line feed.
    static const QRegularExpression locale(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z]+([_-][A-Za-z0-9]+)*(\\.[A-Za-z0-9_-]+)?(@[A-Za-z0-9_-]+)?")));
    // At least one leading letter is required, so an empty code is refused, as is "../de": a slash
    // or a leading dot could steer the file names built from the code.
    return locale.match(code).hasMatch();
}

QString kivLanguageCode()
{
    if (!sCode.isEmpty())
        return sCode;

    static const QRegularExpression code(QRegularExpression::anchoredPattern(QStringLiteral("(\\w\\w)_(\\w\\w)")));
    // The system's parts are the base that later steps override. A system name of "C" does not
    // match, giving language "C" and country "US", hence "C_US" if nothing else applies.
    const QString system = QLocale::system().name().left(5);
    const QRegularExpressionMatch systemMatch = code.match(system);
    if (systemMatch.hasMatch()) {
        sLang = systemMatch.captured(1);
        sCountry = systemMatch.captured(2);
    } else {
        sLang = system;
        sCountry = QStringLiteral("US");
    }

    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    // The parameter need not have the ll_CC form: "de" is cached as "de", without a country.
    const QString parameter = globals.paramStringGlobal(QStringLiteral("LANG"));
    if (!parameter.isEmpty() && !kivIsLocaleName(parameter)) {
        refuseCode(parameter, QStringLiteral("the parameter LANG"));
    } else if (!parameter.isEmpty()) {
        sCode = parameter;
        kivDebug(QStringLiteral("Locale from CommandLine: %1").arg(sCode));
        return sCode;
    }

    QString environment = QString::fromLocal8Bit(qgetenv("LANG"));
    if (!environment.isEmpty() && !kivIsLocaleName(environment)) {
        refuseCode(environment, QStringLiteral("the environment variable LANG"));
        // Cleared so that neither the ll_CC match nor the two-character test below can pick up the
        // refused text.
        environment.clear();
    }
    const QRegularExpressionMatch environmentMatch = code.match(environment);
    if (environmentMatch.hasMatch()) {
        sLang = environmentMatch.captured(1);
        sCountry = environmentMatch.captured(2);
        sCode = environment;
        kivDebug(QStringLiteral("Code from LANG env var: %1").arg(sCode));
        return sCode;
    }
    // "fr" on a de_DE system gives "fr_DE". "de_DE.UTF-8" is a locale name but fits neither form,
    // so the system's parts stand.
    if (environment.size() == 2)
        sLang = environment;
    sCode = QStringLiteral("%1_%2").arg(sLang.left(2), sCountry);
    kivDebug(QStringLiteral("determined locale code: %1").arg(sCode));
    return sCode;
}

// The code is stored unchecked; the loaders test what they are given.
void kivSetLanguageCode(const QString &code)
{
    sCode = code;
}

// The first element is the language itself, and a second exists just for the ll_CC form: "de_AT"
// gives "de_AT", "de", while "de_DE.UTF-8" gives itself alone. kivLoadAllTranslations relies on
// this when it reads element 1.
QStringList kivTranslationCodes(const QString &language)
{
    static const QRegularExpression code(QRegularExpression::anchoredPattern(QStringLiteral("(\\w\\w)_\\w\\w")));
    const QRegularExpressionMatch match = code.match(language);
    if (!match.hasMatch())
        return QStringList(language);
    return QStringList{language, match.captured(1)};
}

void kivLoadAllTranslations(const QString &language, const QString &directory)
{
    if (!kivIsLocaleName(language)) {
        refuseCode(language, QStringLiteral("the translation loader"));
        return;
    }
    const QString folder = QStringLiteral("%1/l10n").arg(directoryOrCurrent(directory));
    kivDebug(QStringLiteral("loading All Translations for %1 in %2").arg(language, folder));
    const QDir dir(folder);
    auto filesOf = [&dir](const QString &code) {
        // QDir matches name filters without regard to case, which is why module names are compared
        // in lower case below. "*.de.qm" does not pick up "foo.de_AT.qm".
        return dir.entryList(QStringList(QStringLiteral("*.%1.qm").arg(code)), QDir::AllEntries | QDir::NoDotAndDotDot,
                             QDir::Name | QDir::IgnoreCase);
    };
    const QStringList exact = filesOf(language);
    QStringList entries;
    const QStringList codes = kivTranslationCodes(language);
    // For "de_AT" with foo.de_AT.qm, foo.de.qm and bar.de.qm, the list becomes bar.de.qm,
    // foo.de_AT.qm.
    if (codes.size() > 1) {
        // The language's own files, for the modules without a file of the
        // exact code; installed first, so that the exact ones win.
        const int exactSuffix = language.size() + 4;
        // The 4 counts the dot before the code and ".qm": "foo.de_AT.qm" has 12 characters, less 5
        // + 4 leaves "foo".
        QSet<QString> modules;
        for (const QString &entry : exact)
            modules.insert(entry.left(entry.size() - exactSuffix).toLower());
        const int suffix = codes.at(1).size() + 4;
        const QStringList fallbacks = filesOf(codes.at(1));
        for (const QString &entry : fallbacks) {
            if (!modules.contains(entry.left(entry.size() - suffix).toLower()))
                entries.append(entry);
        }
    }
    entries += exact;
    const QString absolute = dir.absolutePath();
    for (const QString &entry : entries) {
        QTranslator *translator = KivTranslation::loadFile(QDir(absolute).filePath(entry));
        if (translator && QCoreApplication::installTranslator(translator)) {
            kivDebug(QStringLiteral("   ... %1").arg(entry));
        } else {
            kivDebug(QStringLiteral("   ... %1 could not be loaded.").arg(entry));
            // Null when loading failed, which delete accepts. One file failing does not stop the
            // others.
            delete translator;
        }
    }
}

bool kivLoadTranslation(const QString &language, const QString &module, const QString &directory)
{
    if (!kivIsLocaleName(language)) {
        refuseCode(language, QStringLiteral("the translation loader"));
        return false;
    }
    // The shortest text up to the first ".so" or the end is captured, so "libfoo.so.1" gives
    // "foo"; a module without the "lib" prefix keeps its name.
    static const QRegularExpression library(QStringLiteral("^lib(.*?)(\\.so|$)"));
    QString name = module;
    const QRegularExpressionMatch match = library.match(module);
    if (match.hasMatch())
        name = match.captured(1);
    // The file is one of the folder's own.
    if (name.contains(QLatin1Char('/'))) {
        kivDebug(QStringLiteral("Ignoring translation module '%1': not a plain name").arg(module));
        return false;
    }
    const QString folder = QStringLiteral("%1/l10n").arg(directoryOrCurrent(directory));
    // The first file there is of the codes that serve the language; never
    // the bare module name or another language.
    QString fileName = QStringLiteral("%1.%2.qm").arg(name, language);
    const QStringList codes = kivTranslationCodes(language);
    for (const QString &code : codes) {
        const QString candidate = QStringLiteral("%1.%2.qm").arg(name, code);
        if (QFileInfo::exists(QDir(folder).filePath(candidate))) {
            fileName = candidate;
            break;
        }
    }
    QTranslator *translator = KivTranslation::loadFile(QDir(folder).filePath(fileName));
    if (!translator)
        return false;
    if (!QCoreApplication::installTranslator(translator)) {
        // Until installed, the translator is ours to drop; otherwise it would linger as a child of
        // the application object.
        delete translator;
        return false;
    }
    kivDebug(QStringLiteral("loading translation:%1 ").arg(fileName));
    return true;
}
