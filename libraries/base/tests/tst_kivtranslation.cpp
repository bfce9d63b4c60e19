/*
 * Checks how a language code is chosen and which .qm files are then loaded for it, by comparing
 * return values, translated texts and logged messages with fixed expectations. The data functions
 * list rows that the test of the same name fetches column by column. Choosing the code from the
 * environment is tested in a separate helper process, while the loaders run here on temporary
 * folders filled from translations made by the build. Installed translators and the chosen code
 * belong to the whole process, so the tests that check a translated text use different contexts
 * and most first check that it is still untranslated.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "kivtranslation.h"
#include "logcapture.h"
#include "testfiles.h"
#include "tkivpluginbase.h"

namespace {

// The macro has to be a string literal, because it is joined to the pattern at compile time:
// "translation_hello" gives translation_hello.qm in the test binary directory. A missing file is
// not noticed here but when makeFolder fails to copy it.
QString builtTranslation(const char *name)
{
    return QStringLiteral(KIV_TEST_BINARY_DIR "/%1.qm").arg(QLatin1String(name));
}

// Makes dir/l10n holding the files; each name maps to a built translation,
// or to garbage for "broken".
bool makeFolder(const QString &dir, const QMap<QString, QString> &files)
{
    const QString folder = QDir(dir).filePath(QStringLiteral("l10n"));
    // mkpath also succeeds when the folder already exists, and an empty map is enough to get an
    // empty l10n folder.
    if (!QDir().mkpath(folder))
        return false;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        const QString target = QDir(folder).filePath(it.key());
        if (it.value() == QLatin1String("broken")) {
            // The file is closed at the end of this block, so its bytes are on disk before a
            // loader opens it.
            QFile file(target);
            if (!file.open(QIODevice::WriteOnly) || file.write("not a translation") < 0)
                return false;
        } else if (!QFile::copy(it.value(), target)) {
            // QFile::copy does not overwrite, so a target that already exists ends up here as well
            // as a missing source.
            return false;
        }
    }
    return true;
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// before its namesake, once, to build the table.
class tst_KivTranslation : public QObject
{
    Q_OBJECT

private slots:
    void languageCode_data();
    void languageCode();
    void languageCodeIsCached();
    void loadTranslation_data();
    void loadTranslation();
    void loadTranslationTranslates();
    void loadAllTranslations();
    void loadAllTranslationsOfTheLanguage();
    void translationCodes_data();
    void translationCodes();
    void localeNames_data();
    void localeNames();
    void loadersStayInTheirFolders_data();
    void loadersStayInTheirFolders();
};

void tst_KivTranslation::languageCode_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=value, or NAME alone to unset it
    QTest::addColumn<QString>("parameter");
    QTest::addColumn<QString>("expected");
    // No locale is called xx, yet the parameter is taken: its form counts, not whether the system
    // knows it.
    QTest::newRow("LANG parameter wins unchecked") << QStringList("LANG=de_DE") << "xx" << "xx";
    QTest::newRow("environment ll_CC") << QStringList("LANG=de_DE") << "" << "de_DE";
    // LC_ALL decides the system locale, here fr_FR, but LANG is also read directly and comes first
    // when it has the plain ll_CC form.
    QTest::newRow("environment ll_CC over the system locale")
        << (QStringList() << "LC_ALL=fr_FR.UTF-8" << "LANG=de_DE") << "" << "de_DE";
    // With the codec LANG is not used as it stands; the result is put together from the language
    // and country of the system locale, which LANG also sets.
    QTest::newRow("environment with a codec: system locale parts")
        << QStringList("LANG=de_DE.UTF-8") << "" << "de_DE";
    // The two sources are mixed: de comes from LANG and US from the system locale en_US, giving
    // de_US.
    QTest::newRow("two-letter environment, system country")
        << (QStringList() << "LC_ALL=en_US.UTF-8" << "LANG=de") << "" << "de_US";
    QTest::newRow("system locale alone") << (QStringList() << "LC_ALL=ja_JP.UTF-8" << "LANG") << "" << "ja_JP";
    // The C locale has no country, so US is filled in and the code becomes C_US.
    QTest::newRow("system locale C: US default") << QStringList("LANG") << "" << "C_US";
    QTest::newRow("C.UTF-8") << QStringList("LANG=C.UTF-8") << "" << "C_US";
    // A code that is no locale name is ignored: the next source decides.
    QTest::newRow("LANG parameter naming a path") << QStringList("LANG=de_DE") << "../../outside" << "de_DE";
    // The text starts with a valid code, so a check of the beginning alone would accept it.
    QTest::newRow("LANG parameter naming a path below a code") << QStringList("LANG=de_DE") << "fr_FR/../.."
                                                               << "de_DE";
    QTest::newRow("LANG parameter naming an absolute path") << QStringList("LANG=de_DE") << "/tmp" << "de_DE";
    QTest::newRow("LANG parameter with a pattern") << QStringList("LANG=de_DE") << "*" << "de_DE";
    QTest::newRow("LANG parameter with codeset and modifier")
        << QStringList("LANG=de_DE") << "fr_FR.UTF-8@euro" << "fr_FR.UTF-8@euro";
    QTest::newRow("two dots in the environment")
        << (QStringList() << "LC_ALL=en_US.UTF-8" << "LANG=..") << "" << "en_US";
    QTest::newRow("environment naming a path")
        << (QStringList() << "LC_ALL=ja_JP.UTF-8" << "LANG=de/../../x") << "" << "ja_JP";
    // The value is two characters long, so a test of length alone would take it for a language and
    // yield a code with a line break in it.
    QTest::newRow("two letters and a line feed in the environment")
        << (QStringList() << "LC_ALL=en_US.UTF-8" << "LANG=d\n") << "" << "en_US";
    // In Perl-style patterns a dollar sign also matches just before a final line feed, so an
    // expression anchored that way would let this through.
    QTest::newRow("LANG parameter with a final line feed") << QStringList("LANG=de_DE") << "fr_FR\n" << "de_DE";
}

// Each row gets a process of its own, so the environment is complete before the program starts and
// a code cached for an earlier row cannot leak into the next.
void tst_KivTranslation::languageCode()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, parameter);
    QFETCH(QString, expected);
    // Starting from the real environment keeps what the helper may need to run, such as library
    // paths. LC_ALL is dropped because it would override LANG in the system locale; rows that need
    // it put it back.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("LC_ALL"));
    for (const QString &entry : environment) {
        // The split is at the first equals sign: LC_ALL=fr_FR.UTF-8 gives index 6, the name LC_ALL
        // and the value fr_FR.UTF-8. Without one the index is -1 and the variable is unset.
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0)
            env.remove(entry);
        else
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    QProcess helper;
    helper.setProcessEnvironment(env);
    QStringList arguments(QStringLiteral("language"));
    // An empty column means that no parameter is passed at all, not that an empty one is.
    if (!parameter.isEmpty())
        arguments << parameter;
    helper.start(QStringLiteral(KIV_HELPER), arguments);
    // This is also false when the helper could not be started, so the exit code is read only after
    // a real run.
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitCode(), 0);
    // The output is compared whole, so the helper must print the code without a line end or other
    // text.
    QCOMPARE(QString::fromUtf8(helper.readAllStandardOutput()), expected);
}

void tst_KivTranslation::languageCodeIsCached()
{
    LogCapture log;
    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    kivSetLanguageCode(QString()); // worked out again
    globals.setParamGlobal(QStringLiteral("LANG"), QStringLiteral("zz"), false);
    QCOMPARE(kivLanguageCode(), QStringLiteral("zz"));
    QVERIFY(log.contains(QStringLiteral("Locale from CommandLine: zz")));
    // Both sources now disagree with the cached code; the next comparison shows that neither is
    // read again until the code is set anew.
    globals.setParamGlobal(QStringLiteral("LANG"), QStringLiteral("yy"), false);
    qputenv("LANG", "fr_FR");
    QCOMPARE(kivLanguageCode(), QStringLiteral("zz"));
    kivSetLanguageCode(QStringLiteral("de_DE"));
    QCOMPARE(kivLanguageCode(), QStringLiteral("de_DE"));
    // The environment and the global parameters outlive this test, so LANG is given a neutral
    // value and the parameter is removed before the next test runs.
    qputenv("LANG", "C.UTF-8");
    TKivPluginBase::sGlobals->remove(QStringLiteral("LANG"));
}

void tst_KivTranslation::loadTranslation_data()
{
    // The language is de_DE in every row. A file written as broken:name is created with garbage,
    // and fileName stays empty when nothing is to be loaded.
    QTest::addColumn<QString>("module");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("fileName");
    const QStringList exact("foo.de_DE.qm");
    QTest::newRow("library file name") << "libfoo.so" << exact << true << "foo.de_DE.qm";
    QTest::newRow("library without suffix") << "libfoo" << exact << true << "foo.de_DE.qm";
    // The lib prefix, the suffix and the version number all have to go before the language is
    // added: libfoo.so.4 becomes foo, then foo.de_DE.qm.
    QTest::newRow("library with version") << "libfoo.so.4" << exact << true << "foo.de_DE.qm";
    QTest::newRow("plain module") << "foo" << exact << true << "foo.de_DE.qm";
    QTest::newRow("other module") << "bar" << exact << false << "";
    // Neither a file without a language, nor another language, nor another country of the same
    // language stands in for de_DE.
    QTest::newRow("no fallback to other files")
        << "foo" << (QStringList() << "foo.qm" << "foo" << "foo.fr_FR.qm" << "foo.de_AT.qm" << "foo.fr.qm") << false
        << "";
    QTest::newRow("the language's file without the exact one") << "foo" << (QStringList() << "foo.de.qm" << "foo.qm")
                                                               << true << "foo.de.qm";
    QTest::newRow("the exact file before the language's") << "libfoo.so"
                                                          << (QStringList() << "foo.de.qm" << "foo.de_DE.qm")
                                                          << true << "foo.de_DE.qm";
    // The first file that exists decides. When it cannot be read the load fails, although
    // foo.de.qm next to it is good.
    QTest::newRow("a broken exact file is not passed over")
        << "foo" << (QStringList() << "broken:foo.de_DE.qm" << "foo.de.qm") << false << "";
    QTest::newRow("broken file") << "foo" << QStringList("broken:foo.de_DE.qm") << false << "";
}

void tst_KivTranslation::loadTranslation()
{
    QFETCH(QString, module);
    QFETCH(QStringList, files);
    QFETCH(bool, loaded);
    QFETCH(QString, fileName);
    QTemporaryDir dir;
    QMap<QString, QString> map;
    for (const QString &file : files) {
        // The prefix is seven characters long, so mid(7) turns broken:foo.de_DE.qm into
        // foo.de_DE.qm.
        if (file.startsWith(QLatin1String("broken:")))
            map.insert(file.mid(7), QStringLiteral("broken"));
        else
            map.insert(file, builtTranslation("translation_hello"));
    }
    QVERIFY(makeFolder(dir.path(), map));
    LogCapture log;
    {
        // An empty directory means the working directory.
        CurrentDirectory current(dir.path());
        QCOMPARE(kivLoadTranslation(QStringLiteral("de_DE"), module, QString()), loaded);
    }
    // The log is compared before the second load below, which would add its own messages. A failed
    // load must log nothing, even for a broken file.
    QCOMPARE(log.messages(), loaded ? QStringList(QStringLiteral("loading translation:%1 ").arg(fileName))
                                    : QStringList());
    // The same folder given by its full path must lead to the same result as the working directory
    // did.
    QCOMPARE(kivLoadTranslation(QStringLiteral("de_DE"), module, dir.path()), loaded);
}

void tst_KivTranslation::loadTranslationTranslates()
{
    QTemporaryDir dir;
    QVERIFY(makeFolder(dir.path(), {{QStringLiteral("mod.de_DE.qm"), builtTranslation("translation_other")}}));
    // Without this check a translator left from an earlier test could make the last comparison
    // pass.
    QCOMPARE(QCoreApplication::translate("TstOther", "Hello"), QStringLiteral("Hello"));
    QVERIFY(kivLoadTranslation(QStringLiteral("de_DE"), QStringLiteral("libmod.so"), dir.path()));
    QCOMPARE(QCoreApplication::translate("TstOther", "Hello"), QStringLiteral("Salut"));
}

void tst_KivTranslation::loadAllTranslations()
{
    QTemporaryDir dir;
    QVERIFY(makeFolder(dir.path(), {{QStringLiteral("b.de_DE.qm"), builtTranslation("translation_hello")},
                                    {QStringLiteral("A.de_DE.qm"), builtTranslation("translation_third")},
                                    {QStringLiteral("broken.de_DE.qm"), QStringLiteral("broken")},
                                    {QStringLiteral("c.fr_FR.qm"), builtTranslation("translation_other")}}));
    QCOMPARE(QCoreApplication::translate("TstThird", "Hello"), QStringLiteral("Hello"));
    LogCapture log;
    {
        CurrentDirectory current(dir.path());
        kivLoadAllTranslations(QStringLiteral("de_DE"), QString());
    }
    // The files come in name order, and an empty directory shows up as a dot in the path.
    // Comparing the whole log also proves that c.fr_FR.qm was not tried.
    QCOMPARE(log.messages(), QStringList() << "loading All Translations for de_DE in ./l10n"
                                           << "   ... A.de_DE.qm"
                                           << "   ... b.de_DE.qm"
                                           << "   ... broken.de_DE.qm could not be loaded.");
    QCOMPARE(QCoreApplication::translate("TstThird", "Hello"), QStringLiteral("Dritte"));
}

void tst_KivTranslation::loadAllTranslationsOfTheLanguage()
{
    QTemporaryDir dir;
    // The files that must be passed over are garbage, so trying one would add a "could not be
    // loaded" line to the log. main.de.qm is among them because main.de_DE.qm exists for the same
    // module.
    QVERIFY(makeFolder(dir.path(), {{QStringLiteral("plugin.de.qm"), builtTranslation("translation_fallback")},
                                    {QStringLiteral("main.de_DE.qm"), builtTranslation("translation_localize")},
                                    {QStringLiteral("main.de.qm"), QStringLiteral("broken")},
                                    {QStringLiteral("other.de_AT.qm"), QStringLiteral("broken")},
                                    {QStringLiteral("other.fr.qm"), QStringLiteral("broken")},
                                    {QStringLiteral("bare.qm"), QStringLiteral("broken")}}));
    QCOMPARE(QCoreApplication::translate("TstFallback", "Hello"), QStringLiteral("Hello"));
    LogCapture log;
    kivLoadAllTranslations(QStringLiteral("de_DE"), dir.path());
    // The plain language files come before the exact ones, not in name order. Qt searches the
    // translator installed last first, so a text found in both kinds is taken from the de_DE file.
    QCOMPARE(log.messages(), QStringList() << QStringLiteral("loading All Translations for de_DE in %1/l10n").arg(dir.path())
                                           << "   ... plugin.de.qm"
                                           << "   ... main.de_DE.qm");
    QCOMPARE(QCoreApplication::translate("TstFallback", "Hello"), QStringLiteral("Servus"));
    // The third argument is the disambiguation, which is part of the lookup key along with context
    // and source text.
    QCOMPARE(QCoreApplication::translate("TstLocalize", "Save", "button"), QStringLiteral("Speichern"));
}

void tst_KivTranslation::translationCodes_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("language and country") << "de_DE" << (QStringList() << "de_DE" << "de");
    QTest::newRow("language alone") << "de" << QStringList("de");
    // A single letter is not a language to fall back to, so C_US does not lead to files for C.
    QTest::newRow("one letter of language") << "C_US" << QStringList("C_US");
    // A code with a codec is not taken apart; it yields neither de_DE nor de.
    QTest::newRow("with a codec") << "de_DE.UTF-8" << QStringList("de_DE.UTF-8");
}

void tst_KivTranslation::translationCodes()
{
    QFETCH(QString, language);
    QFETCH(QStringList, codes);
    QCOMPARE(kivTranslationCodes(language), codes);
}

void tst_KivTranslation::localeNames_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("language and country") << "de_DE" << true;
    QTest::newRow("language alone") << "de" << true;
    QTest::newRow("C") << "C" << true;
    QTest::newRow("a hyphen and a script") << "zh-Hans-CN" << true;
    QTest::newRow("a region of digits") << "es_419" << true;
    QTest::newRow("codeset") << "de_DE.UTF-8" << true;
    QTest::newRow("codeset and modifier") << "de_DE.ISO8859-15@euro" << true;
    QTest::newRow("modifier alone") << "sr_RS@latin" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("two dots") << ".." << false;
    QTest::newRow("a path") << "../../outside" << false;
    QTest::newRow("a slash after a code") << "de_DE/x" << false;
    QTest::newRow("a slash in the codeset") << "de_DE.UTF-8/.." << false;
    QTest::newRow("a slash in the modifier") << "de_DE@x/.." << false;
    QTest::newRow("digits first") << "1de" << false;
    QTest::newRow("an empty part") << "de__DE" << false;
    QTest::newRow("two codesets") << "de.a.b" << false;
    QTest::newRow("a pattern") << "de*" << false;
    QTest::newRow("a blank") << "de DE" << false;
    // The two bytes are the UTF-8 form of one accented letter, which a Unicode-aware letter test
    // would accept; the check has to be limited to ASCII.
    QTest::newRow("a letter beyond ASCII") << QString::fromUtf8("d\xc3\xa9") << false;
    QTest::newRow("a final line feed") << "de_DE\n" << false;
}

void tst_KivTranslation::localeNames()
{
    QFETCH(QString, code);
    QFETCH(bool, accepted);
    QCOMPARE(kivIsLocaleName(code), accepted);
}

void tst_KivTranslation::loadersStayInTheirFolders_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("planted"); // below the test's folder; the loaders read app/l10n
    QTest::addColumn<QString>("logged");

    // Put together, the path is app/l10n/mod.de_DE/../../../outside/evil.qm. The three steps up
    // lead from mod.de_DE to l10n, app and the test's folder, where outside/evil.qm really exists.
    QTest::newRow("one module, the language a path")
        << "module" << "de_DE/../../../outside/evil" << "mod" << "outside/evil.qm"
        << "Ignoring language code 'de_DE/../../../outside/evil' from the translation loader: not a locale name";
    // Here the module climbs: from app/l10n two steps up reach the test's folder, and the language
    // is added to the name, so the planted file is evil.de_DE.qm.
    QTest::newRow("one module, the module a path")
        << "module" << "de_DE" << "../../outside/evil" << "outside/evil.de_DE.qm"
        << "Ignoring translation module '../../outside/evil': not a plain name";
    QTest::newRow("every module, the language a path")
        << "all" << "../../outside" << "" << "outside/evil.qm"
        << "Ignoring language code '../../outside' from the translation loader: not a locale name";
    // In this row the code would name a folder instead of part of a file name, so
    // app/l10n/../../outside is the directory holding the planted file.
    QTest::newRow("locale folders, the locale a path")
        << "locale" << "../../outside" << "" << "outside/evil.qm"
        << "Ignoring language code '../../outside' for the translation folders: not a locale name";
}

void tst_KivTranslation::loadersStayInTheirFolders()
{
    QFETCH(QString, loader);
    QFETCH(QString, language);
    QFETCH(QString, module);
    QFETCH(QString, planted);
    QFETCH(QString, logged);
    QTemporaryDir dir;
    const QString app = dir.filePath(QStringLiteral("app"));
    // The folders a path of names would pass through.
    QVERIFY(makeFolder(app, {}));
    // Unix resolves two dots only through directories that exist. Without this one the first row's
    // path could not be opened, and the test would pass even if the language were not checked.
    QVERIFY(QDir(app).mkpath(QStringLiteral("l10n/mod.de_DE")));
    const QString target = dir.filePath(planted);
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    // The planted file is a good translation, so a loader that reached it would load it and say so
    // rather than fail on its contents.
    QVERIFY(QFile::copy(builtTranslation("translation_hello"), target));

    LogCapture log;
    if (loader == QLatin1String("module")) {
        QVERIFY(!kivLoadTranslation(language, module, app));
    } else if (loader == QLatin1String("all")) {
        kivLoadAllTranslations(language, app);
    } else {
        TKivTranslatorCache cache;
        cache.installTranslatorsForLocale(language, {QDir(app).filePath(QStringLiteral("l10n"))});
        TKivTranslatorCache::removeTranslators();
    }
    QVERIFY2(log.contains(logged), qPrintable(log.messages().join(QLatin1Char('\n'))));
    // A refusal may quote the path, which accounts for one message with evil in it. The other
    // patterns are those of messages about installing or loading a file, and none of them may
    // appear.
    QVERIFY2(log.matching(QStringLiteral("evil")).size() <= 1 && log.matching(QStringLiteral("Installing")).isEmpty()
                 && log.matching(QStringLiteral("loading translation")).isEmpty()
                 && log.matching(QStringLiteral("   ... ")).isEmpty(),
             qPrintable(log.messages().join(QLatin1Char('\n'))));
}

// Translators need an application object, and this main creates a QCoreApplication, so no display
// is required. The moc output is included below because the class with Q_OBJECT is defined in a
// source file.
QTEST_GUILESS_MAIN(tst_KivTranslation)
#include "tst_kivtranslation.moc"
