/*
 * Copies prebuilt .qm files into temporary directory trees, lets the translator cache search them,
 * and checks which translations take effect. Installed translators are observed through
 * QCoreApplication::translate(), while translators that are merely looked up are queried directly.
 * The cache's static calls work on state shared by the whole process, as do the installed
 * translators, so what one test leaves behind is still there for the next. Tests therefore have to
 * remove or reset what later ones must not see.
 */
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <unistd.h>

#include "kivmarshal.h"
#include "logcapture.h"
#include "testfiles.h"
#include "tkivtranslatorcache.h"

namespace {

// KIV_TEST_BINARY_DIR must expand to a string literal, because it is joined with "/%1.qm" at
// compile time.
QString builtTranslation(const QString &name)
{
    return QStringLiteral(KIV_TEST_BINARY_DIR "/%1.qm").arg(name);
}

// QFile::copy() neither creates directories nor overwrites, hence the mkpath() first. Placing a
// second file at the same target returns false.
bool place(const QString &built, const QString &target)
{
    return QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::copy(builtTranslation(built), target);
}

QString hello() { return QCoreApplication::translate("TstHello", "Hello"); }
QString other() { return QCoreApplication::translate("TstOther", "Hello"); }
QString third() { return QCoreApplication::translate("TstThird", "Hello"); }
QString save() { return QCoreApplication::translate("TstLocalize", "Save", "button"); }
QString fallback() { return QCoreApplication::translate("TstFallback", "Hello"); }

} // namespace

// Qt Test runs the private slots in the order of declaration; a slot ending in _data supplies the
// rows for its namesake and is not a test itself.
class tst_TKivTranslatorCache : public QObject
{
    Q_OBJECT

private slots:
    void localizeString_data();
    void localizeString();
    void installForLocale();
    void translatorForLocale();
    void availableLocales();
    void releaseKeepsTranslators();
    void installForLocaleFromTheLanguage();
    void translatorForLocaleFromTheLanguage();
};

// A marshalled list is treated by its length: one item yields that item, three are looked up as a
// translation, and two are handed back still marshalled. Other text is only unescaped.
void tst_TKivTranslatorCache::localizeString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withTranslator");
    QTest::addColumn<QString>("expected");
    // The order is context, source text, disambiguation, the same as the arguments in save().
    const QString triple = marshalStringList(QStringList() << "TstLocalize" << "Save" << "button");
    QTest::newRow("plain text with !") << "Done!" << false << "Done!";
    QTest::newRow("plain text with %") << "50% done" << false << "50% done";
    QTest::newRow("! inside plain text") << "Hello!world" << false << "Hello!world";
    QTest::newRow("plain word") << "plain" << false << "plain";
    // "!20" stands for the character with hex code 20, a space. In "Hello!world" no hex digits
    // follow the "!", and the text stays as it is.
    QTest::newRow("escaped text") << "a!20b" << false << "a b";
    QTest::newRow("one-item list") << marshalStringList(QStringList("a b!")) << false << "a b!";
    QTest::newRow("three items, no translator") << triple << false << "Save";
    QTest::newRow("three items, translated") << triple << true << "Speichern";
    // The translator has no entry for "Load", so the result falls back to the source text instead
    // of becoming empty.
    QTest::newRow("three items, no translation")
        << marshalStringList(QStringList() << "TstLocalize" << "Load" << "button") << true << "Load";
    QTest::newRow("two items") << marshalStringList(QStringList() << "a" << "b") << true
                               << marshalStringList(QStringList() << "a" << "b");
    QTest::newRow("empty") << "" << false << "";
}

void tst_TKivTranslatorCache::localizeString()
{
    QFETCH(QString, text);
    QFETCH(bool, withTranslator);
    QFETCH(QString, expected);
    QTranslator translator;
    QVERIFY(translator.load(builtTranslation(QStringLiteral("translation_localize"))));
    // Starts as false so that the check below proves the call has set it; every row, including the
    // untranslated ones, counts as a success.
    bool ok = false;
    QCOMPARE(TKivTranslatorCache::localizeString(text, withTranslator ? &translator : nullptr, &ok), expected);
    QVERIFY(ok);
    // The status pointer is optional, and leaving it out must not change the result.
    QCOMPARE(TKivTranslatorCache::localizeString(text, withTranslator ? &translator : nullptr, nullptr), expected);
}

void tst_TKivTranslatorCache::installForLocale()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first"));
    // The trailing slash is deliberate input: the log lines expected below contain a single slash
    // after "second".
    const QString second = dir.filePath(QStringLiteral("second/"));
    QVERIFY(place(QStringLiteral("translation_hello"), first + "/de_DE/a.qm"));
    QVERIFY(place(QStringLiteral("translation_other"), first + "/de_DE/sub/deeper/b.qm"));
    QVERIFY(place(QStringLiteral("translation_third"), second + "/de_DE/c.qm"));
    QVERIFY(place(QStringLiteral("translation_localize"), second + "/fr_FR/d.qm"));
    // Only the ending differs from a real translation. Were this file loaded, save() would return
    // "Speichern" in the first round.
    QVERIFY(place(QStringLiteral("translation_localize"), first + "/de_DE/d.qm.txt"));
    {
        // The inner block closes the file, and so flushes it, before the cache reads the
        // directory. A .qm file that fails to load must neither be logged nor stop the others.
        QFile broken(first + "/de_DE/broken.qm");
        QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("not a translation") > 0);
    }
    // A link back up the tree must not make the search loop.
    QVERIFY(QFile::link(first + "/de_DE", first + "/de_DE/sub/loop"));

    LogCapture log;
    TKivTranslatorCache cache;
    cache.installTranslatorsForLocale(QStringLiteral("de_DE"),
                                      QStringList() << first << second << dir.filePath(QStringLiteral("none")));
    // The cache logs canonical paths. The temporary directory may itself be reached through a
    // link, so the expected lines need the resolved form.
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    // Comparing the whole list also proves that broken.qm, d.qm.txt, the link and the absent
    // directory "none" add no lines. Directories appear in the order they were passed.
    QCOMPARE(log.messages(), QStringList()
                                 << "Installing Translation: " + canonical + "/first/de_DE/a.qm"
                                 << "Installing Translation: " + canonical + "/first/de_DE/sub/deeper/b.qm"
                                 << "Installing Translation: " + canonical + "/second/de_DE/c.qm");
    QCOMPARE(hello(), QStringLiteral("Hallo"));
    QCOMPARE(other(), QStringLiteral("Salut"));
    QCOMPARE(third(), QStringLiteral("Dritte"));
    QCOMPARE(save(), QStringLiteral("Save"));

    // Another locale replaces them.
    cache.installTranslatorsForLocale(QStringLiteral("fr_FR"), QStringList() << first << second);
    QCOMPARE(hello(), QStringLiteral("Hello"));
    QCOMPARE(third(), QStringLiteral("Hello"));
    QCOMPARE(save(), QStringLiteral("Speichern"));

    // The static call also removes what was installed through the object above, as both use the
    // same state.
    TKivTranslatorCache::removeTranslators();
    QCOMPARE(save(), QStringLiteral("Save"));
    TKivTranslatorCache::removeTranslators(); // nothing left to remove
}

// The file is found as l10n/<locale>/<name>.qm relative to the current directory, which is why
// that is set before the first lookup.
void tst_TKivTranslatorCache::translatorForLocale()
{
    QTemporaryDir dir;
    QVERIFY(place(QStringLiteral("translation_hello"), dir.filePath(QStringLiteral("l10n/de_DE/mod.qm"))));
    CurrentDirectory current(dir.path());
    QTranslator *translator = TKivTranslatorCache::translatorForLocale(QStringLiteral("mod"),
                                                                       QStringLiteral("de_DE"));
    QVERIFY(translator);
    QCOMPARE(translator->translate("TstHello", "Hello"), QStringLiteral("Hallo"));
    QCOMPARE(hello(), QStringLiteral("Hello")); // not installed
    // A repeated lookup returns the same object. It belongs to the cache, so callers must not
    // delete it.
    QCOMPARE(TKivTranslatorCache::translatorForLocale(QStringLiteral("mod"), QStringLiteral("de_DE")), translator);
    QVERIFY(!TKivTranslatorCache::translatorForLocale(QStringLiteral("mod"), QStringLiteral("fr_FR")));
    QVERIFY(!TKivTranslatorCache::translatorForLocale(QStringLiteral("none"), QStringLiteral("de_DE")));

    // QPointer turns null when its object is destroyed. This shows that reset() deletes the
    // translators, leaving plain pointers from earlier lookups dangling; a new lookup loads the
    // file again.
    QPointer<QTranslator> watched(translator);
    TKivTranslatorCache::reset();
    QVERIFY(watched.isNull());
    translator = TKivTranslatorCache::translatorForLocale(QStringLiteral("mod"), QStringLiteral("de_DE"));
    QVERIFY(translator);
    QCOMPARE(translator->translate("TstHello", "Hello"), QStringLiteral("Hallo"));
}

void tst_TKivTranslatorCache::availableLocales()
{
    // The build's languages, in ascending order.
    QStringList expected = QString::fromLatin1(KIV_LOCALES).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // QCOMPARE on lists is sensitive to order, and KIV_LOCALES need not be sorted.
    expected.sort();
    QCOMPARE(TKivTranslatorCache::availableLocales(), expected);
}

void tst_TKivTranslatorCache::releaseKeepsTranslators()
{
    QTemporaryDir dir;
    QVERIFY(place(QStringLiteral("translation_other"), dir.filePath(QStringLiteral("de_DE/x.qm"))));
    TKivTranslatorCache::installTranslatorsForLocale(QStringLiteral("de_DE"), QStringList(dir.path()));
    QCOMPARE(other(), QStringLiteral("Salut"));

    // Created after the installation, so that its log line is not part of the comparison below.
    LogCapture log;
    TKivTranslatorCache::retain();
    TKivTranslatorCache::retain();
    TKivTranslatorCache::release();
    // Two retains need two releases: the private object survives the first and is gone after the
    // second.
    QVERIFY(TKivTranslatorCache::spd);
    TKivTranslatorCache::release();
    QVERIFY(!TKivTranslatorCache::spd);
    QCOMPARE(log.messages(), QStringList(QStringLiteral("%1:Deleting Translator Cache").arg(qint64(::getpid()))));
    QCOMPARE(other(), QStringLiteral("Salut")); // still installed

    // A fresh private object knows nothing of it: removing leaves it alone.
    TKivTranslatorCache::removeTranslators();
    // The translator thus stays installed for the rest of the run, and tests after this one must
    // not expect other() to be untranslated.
    QCOMPARE(other(), QStringLiteral("Salut"));
}

// For "de_DE" the plain language directory "de" is searched too, but a file there is skipped if
// the exact locale has one of the same name, as with a.qm here.
void tst_TKivTranslatorCache::installForLocaleFromTheLanguage()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    QVERIFY(place(QStringLiteral("translation_hello"), first + "/de_DE/a.qm"));
    QVERIFY(place(QStringLiteral("translation_third"), first + "/de/a.qm")); // the exact one is there
    QVERIFY(place(QStringLiteral("translation_fallback"), first + "/de/sub/b.qm"));
    QVERIFY(place(QStringLiteral("translation_localize"), second + "/de/c.qm"));
    QVERIFY(place(QStringLiteral("translation_third"), second + "/de_AT/d.qm"));
    QVERIFY(place(QStringLiteral("translation_third"), second + "/fr/d.qm"));
    QVERIFY(place(QStringLiteral("translation_third"), second + "/e.qm"));

    LogCapture log;
    TKivTranslatorCache cache;
    cache.installTranslatorsForLocale(QStringLiteral("de_DE"), QStringList() << first << second);
    const QString canonical = QFileInfo(dir.path()).canonicalFilePath();
    // Within "first" the language's file comes before the exact locale's. Qt asks the translator
    // installed last first, so the exact locale wins where both have a text.
    QCOMPARE(log.messages(), QStringList()
                                 << "Installing Translation: " + canonical + "/first/de/sub/b.qm"
                                 << "Installing Translation: " + canonical + "/first/de_DE/a.qm"
                                 << "Installing Translation: " + canonical + "/second/de/c.qm");
    QCOMPARE(hello(), QStringLiteral("Hallo"));
    QCOMPARE(fallback(), QStringLiteral("Servus"));
    QCOMPARE(save(), QStringLiteral("Speichern"));
    // translation_third lies in four places that must all be passed over: the hidden de/a.qm,
    // another country, another language, and outside any locale directory.
    QCOMPARE(third(), QStringLiteral("Hello"));

    TKivTranslatorCache::removeTranslators();
    QCOMPARE(fallback(), QStringLiteral("Hello"));
}

// The exact locale is tried before its language: "both" comes from de_DE, "lang" from de. The copy
// directly under l10n is not used, not even for fr_FR, where nothing else matches.
void tst_TKivTranslatorCache::translatorForLocaleFromTheLanguage()
{
    QTemporaryDir dir;
    QVERIFY(place(QStringLiteral("translation_fallback"), dir.filePath(QStringLiteral("l10n/de/lang.qm"))));
    QVERIFY(place(QStringLiteral("translation_hello"), dir.filePath(QStringLiteral("l10n/de/both.qm"))));
    QVERIFY(place(QStringLiteral("translation_third"), dir.filePath(QStringLiteral("l10n/de_DE/both.qm"))));
    QVERIFY(place(QStringLiteral("translation_other"), dir.filePath(QStringLiteral("l10n/lang.qm"))));
    QVERIFY(place(QStringLiteral("translation_other"), dir.filePath(QStringLiteral("l10n/fr/foreign.qm"))));
    CurrentDirectory current(dir.path());
    QTranslator *translator = TKivTranslatorCache::translatorForLocale(QStringLiteral("lang"), QStringLiteral("de_DE"));
    QVERIFY(translator);
    QCOMPARE(translator->translate("TstFallback", "Hello"), QStringLiteral("Servus"));
    translator = TKivTranslatorCache::translatorForLocale(QStringLiteral("both"), QStringLiteral("de_DE"));
    QVERIFY(translator);
    QCOMPARE(translator->translate("TstThird", "Hello"), QStringLiteral("Dritte"));
    QVERIFY(!TKivTranslatorCache::translatorForLocale(QStringLiteral("foreign"), QStringLiteral("de_DE")));
    QVERIFY(!TKivTranslatorCache::translatorForLocale(QStringLiteral("lang"), QStringLiteral("fr_FR")));
    TKivTranslatorCache::reset();
}

// Creates a QCoreApplication without a GUI, which installing translators requires.
QTEST_GUILESS_MAIN(tst_TKivTranslatorCache)
#include "tst_tkivtranslatorcache.moc"
