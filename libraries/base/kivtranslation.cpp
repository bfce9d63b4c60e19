#include "kivtranslation.h"

#include "tkivlog.h"
#include "tkivpluginbase.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

namespace {

QString sCode;
QString sLang;
QString sCountry;

QString directoryOrCurrent(const QString &directory)
{
    return directory.isEmpty() ? QStringLiteral(".") : directory;
}

// Loads exactly directory/fileName: no fallback to shorter names, which
// would be another language's file.
QTranslator *loadTranslator(const QString &fileName, const QString &directory)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(fileName, directory, QLatin1String(""), QStringLiteral(".qm")))
        return translator;
    delete translator;
    return nullptr;
}

} // namespace

QString kivLanguageCode()
{
    if (!sCode.isEmpty())
        return sCode;

    static const QRegularExpression code(QStringLiteral("^(\\w\\w)_(\\w\\w)$"));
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
    const QString parameter = globals.paramStringGlobal(QStringLiteral("LANG"));
    if (!parameter.isEmpty()) {
        sCode = parameter;
        kivDebug(QStringLiteral("Locale from CommandLine: %1").arg(sCode));
        return sCode;
    }

    const QString environment = QString::fromLocal8Bit(qgetenv("LANG"));
    const QRegularExpressionMatch environmentMatch = code.match(environment);
    if (environmentMatch.hasMatch()) {
        sLang = environmentMatch.captured(1);
        sCountry = environmentMatch.captured(2);
        sCode = environment;
        kivDebug(QStringLiteral("Code from LANG env var: %1").arg(sCode));
        return sCode;
    }
    if (environment.size() == 2)
        sLang = environment;
    sCode = QStringLiteral("%1_%2").arg(sLang.left(2), sCountry);
    kivDebug(QStringLiteral("determined locale code: %1").arg(sCode));
    return sCode;
}

void kivSetLanguageCode(const QString &code)
{
    sCode = code;
}

void kivLoadAllTranslations(const QString &language, const QString &directory)
{
    const QString folder = QStringLiteral("%1/l10n").arg(directoryOrCurrent(directory));
    kivDebug(QStringLiteral("loading All Translations for %1 in %2").arg(language, folder));
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QStringList(QStringLiteral("*.%1.qm").arg(language)),
                                              QDir::AllEntries | QDir::NoDotAndDotDot,
                                              QDir::Name | QDir::IgnoreCase);
    const QString absolute = dir.absolutePath();
    for (const QString &entry : entries) {
        QTranslator *translator = loadTranslator(entry, absolute);
        if (translator && QCoreApplication::installTranslator(translator)) {
            kivDebug(QStringLiteral("   ... %1").arg(entry));
        } else {
            kivDebug(QStringLiteral("   ... %1 could not be loaded.").arg(entry));
            delete translator;
        }
    }
}

bool kivLoadTranslation(const QString &language, const QString &module, const QString &directory)
{
    static const QRegularExpression library(QStringLiteral("^lib(.*?)(\\.so|$)"));
    QString name = module;
    const QRegularExpressionMatch match = library.match(module);
    if (match.hasMatch())
        name = match.captured(1);
    const QString fileName = QStringLiteral("%1.%2.qm").arg(name, language);
    const QString folder = QStringLiteral("%1/l10n").arg(directoryOrCurrent(directory));
    QTranslator *translator = loadTranslator(fileName, folder);
    if (!translator)
        return false;
    if (!QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    kivDebug(QStringLiteral("loading translation:%1 ").arg(fileName));
    return true;
}
