// The compiled-in translations: the Linguist sources they are made from,
// the translators that start-up installs for a language code, and the
// texts of the window, the setup pages and the install task's scripts in
// German, in this process and in the real installer program.
#include "frmmarvolentwiz.h"
#include "kivresource.h"
#include "kivtranslation.h"
#include "logcapture.h"
#include "tkivcommandlineparser.h"
#include "tkivfile.h"
#include "tkivlog.h"
#include "tkivpluginaction.h"
#include "tkivpluginbase.h"
#include "tkivpluginpage.h"
#include "tkivpluginwidget.h"
#include "tkivtranslatorcache.h"
#include "tstphandler.h"
#include "tstpinstexehandler.h"
#include "tstpinstrpmhandler.h"
#include "tstpplugin.h"
#include "tstptembradocshandler.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// The build's languages (applications/install/l10n/locales.cmake).
const QStringList kLocales = QString::fromLatin1(KIV_LOCALES).split(QLatin1Char(' '), Qt::SkipEmptyParts);

// Start-up's search list for the translators of the locale.
QStringList startupTranslationPaths()
{
    // The resource path goes in before the split, so the list has three entries: the "l10n" folder
    // under that path, then ":/l10n", then ":appresources/l10n". No part can be empty, since each
    // one carries literal text.
    return QStringLiteral("%1/l10n;;:/l10n;;:appresources/l10n")
        .arg(kivResourcePath())
        .split(QStringLiteral(";;"), Qt::KeepEmptyParts);
}

void installTranslators(const QString &locale)
{
    // The cache object is gone when this function returns, yet the tests translate afterwards:
    // they rely on the installed translators outliving it. cleanup() removes them again through
    // another cache object.
    TKivTranslatorCache cache;
    cache.installTranslatorsForLocale(locale, startupTranslationPaths());
}


// One entry of a Linguist source.
struct Message
{
    QString context;
    QString source;
    QString comment;
    QString translation;
    // The "type" attribute of the translation element; it stays empty for a finished entry, and
    // faultOf() reports whatever else stands there.
    QString type;
    // Tells an entry without a translation element from one whose element is empty; faultOf()
    // words the two differently.
    bool hasTranslation = false;

    // Identifies an entry across languages, whatever its translation: the button "Next" of the
    // form gives "Dialog|Next|", with nothing after the last bar when there is no comment.
    QString key() const { return context + QLatin1Char('|') + source + QLatin1Char('|') + comment; }
};

// Reads the file in one forward pass. Entries are appended to the caller's list, which is not
// cleared first, and after a failure the list may hold those read before the error. The language
// is left as it was if the root element never comes.
bool readTs(const QString &path, QString *language, QList<Message> *messages, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message message;
    bool inMessage = false;
    // atEnd() also turns true on a parse error, so the loop ends on broken input and the error is
    // looked at only afterwards.
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            // The name refers to the reader's own buffer and holds only until the next read, so
            // each branch compares it before calling readElementText().
            const QStringRef name = xml.name();
            if (name == QLatin1String("TS")) {
                *language = xml.attributes().value(QLatin1String("language")).toString();
            } else if (name == QLatin1String("name") && !inMessage) {
                // The context stays in force for every message that follows, until the next name
                // element. readElementText() also consumes the end tag, and raises a reader error
                // if it meets a child element, which makes the whole file fail.
                context = xml.readElementText();
            } else if (name == QLatin1String("message")) {
                inMessage = true;
                // Starting from a blank entry keeps the comment or translation of the previous
                // message from leaking into one that has none.
                message = Message();
                message.context = context;
            } else if (inMessage && name == QLatin1String("source")) {
                message.source = xml.readElementText();
            } else if (inMessage && name == QLatin1String("comment")) {
                message.comment = xml.readElementText();
            } else if (inMessage && name == QLatin1String("translation")) {
                // The attribute has to be taken first: readElementText() moves the reader on to
                // the end tag, which has no attributes.
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                message.translation = xml.readElementText();
                message.hasTranslation = true;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // The entry is stored only at its end tag, when all its parts have been seen; one
            // without a translation is stored too, so that faultOf() can report it.
            inMessage = false;
            messages->append(message);
        }
    }
    if (xml.hasError()) {
        *error = QStringLiteral("%1: %2 at line %3").arg(path, xml.errorString()).arg(xml.lineNumber());
        return false;
    }
    return true;
}

// What a translation must keep of its source: the numbered arguments, the
// {name} placeholders, the markup, the accelerator marks and the line
// breaks at either end, which join texts that the code puts together.
QStringList sorted(QStringList list)
{
    // The list is a by-value copy, so the caller's order is untouched. Comparing two sorted lists
    // ignores order but not number: "%2 of %1" matches "%1 of %2", while a single "%1" does not.
    list.sort();
    return list;
}

QStringList matches(const QString &text, const QRegularExpression &pattern)
{
    // Collects the whole matches from left to right and keeps repeats, which the sorted
    // comparisons in faultOf() count.
    QStringList found;
    QRegularExpressionMatchIterator it = pattern.globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured(0));
    return found;
}

// Gives the number of leading and trailing line breaks as one comparable text: "\nReady\n\n"
// becomes "1/2".
QString edgeBreaks(const QString &text)
{
    int head = 0;
    while (head < text.size() && text.at(head) == QLatin1Char('\n'))
        ++head;
    int tail = 0;
    // The bound leaves out the breaks already counted at the head, so a text of nothing but breaks
    // is not counted twice: "\n\n" gives "2/0", not "2/2".
    while (tail < text.size() - head && text.at(text.size() - 1 - tail) == QLatin1Char('\n'))
        ++tail;
    return QStringLiteral("%1/%2").arg(head).arg(tail);
}

// Returns the first fault found, or an empty string for a good entry. The checks for a present,
// finished translation come first, so the comparisons below have a real text to work on.
QString faultOf(const Message &message)
{
    if (!message.hasTranslation)
        return QStringLiteral("no translation");
    // Linguist marks entries as unfinished, but also as vanished or obsolete, so a leftover entry
    // that the code no longer uses fails here as well.
    if (!message.type.isEmpty())
        return QStringLiteral("marked %1").arg(message.type);
    if (message.translation.isEmpty() && !message.source.isEmpty())
        return QStringLiteral("empty translation");
    static const QRegularExpression arguments(QStringLiteral("%\\d+"));
    static const QRegularExpression placeholders(QStringLiteral("\\{[-\\w]+\\}"));
    static const QRegularExpression markup(QStringLiteral("</?\\w+/?>"));
    if (sorted(matches(message.source, arguments)) != sorted(matches(message.translation, arguments)))
        return QStringLiteral("numbered arguments differ");
    // Placeholders are compared as sets, unlike the numbered arguments: a translation may name
    // {product} twice where the source does so once, but may neither drop it nor bring in another.
    const QStringList sourcePlaceholders = matches(message.source, placeholders);
    const QStringList translationPlaceholders = matches(message.translation, placeholders);
    if (QSet<QString>(sourcePlaceholders.begin(), sourcePlaceholders.end())
        != QSet<QString>(translationPlaceholders.begin(), translationPlaceholders.end()))
        return QStringLiteral("placeholders differ");
    if (sorted(matches(message.source, markup)) != sorted(matches(message.translation, markup)))
        return QStringLiteral("markup differs");
    // The XML reader has already decoded the entities, so "&amp;Next" in the file counts as one
    // mark here.
    if (message.source.count(QLatin1Char('&')) != message.translation.count(QLatin1Char('&')))
        return QStringLiteral("accelerator marks differ");
    if (edgeBreaks(message.source) != edgeBreaks(message.translation))
        return QStringLiteral("line breaks at the ends differ");
    return QString();
}

// A private copy of the installer in "<root>/bin", with the text probe
// plug-in beside it, where the program's plug-in discovery looks. Run as
// root, discovery trusts only folders that nobody else can write.
class InstallerCopy
{
public:
    // A constructor cannot return a failure, so the outcome is kept in m_valid, which the caller
    // has to check before run(). The folder must exist before the two copies are made.
    InstallerCopy()
    {
        m_bin = m_dir.filePath(QStringLiteral("bin"));
        QDir().mkpath(m_bin);
        ::chmod(QFile::encodeName(m_bin).constData(), 0755);
        m_program = QDir(m_bin).filePath(QStringLiteral("setup"));
        const QString probe = QDir(m_bin).filePath(QFileInfo(QStringLiteral(TEXT_PROBE_PLUGIN)).fileName());
        // The chain stops at the first failing step. The copy gets the permissions of the built
        // program, since it must be executable for run() to start it.
        m_valid = m_dir.isValid() && QFile::copy(QStringLiteral(SETUP_PROGRAM), m_program)
            && QFile::setPermissions(m_program, QFile::permissions(QStringLiteral(SETUP_PROGRAM)))
            && QFile::copy(QStringLiteral(TEXT_PROBE_PLUGIN), probe);
    }

    bool isValid() const { return m_valid; }

    // The log of one run, or an empty list with the reason in error.
    QStringList run(QStringList arguments, QString *error) const
    {
        const QString log = m_dir.filePath(QStringLiteral("log.txt"));
        // Without this, a run that wrote no log would be judged by the lines of the run before.
        QFile::remove(log);
        arguments << QStringLiteral("-p") << QStringLiteral("log=%1").arg(log);
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(m_program, arguments);
        // Waits up to 60 seconds. The result is also false when the program could not be started,
        // so that case takes this branch too.
        if (!process.waitForFinished(60000)) {
            process.kill();
            // Waits for the killed process to be gone before the QProcess object is destroyed.
            process.waitForFinished();
            *error = QStringLiteral("the installer did not finish");
            return QStringList();
        }
        // Read ahead of the exit check, because the report of a failed run quotes the log.
        const QStringList messages = readLogMessages(log);
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            *error = QStringLiteral("exit code %1, stderr:\n%2\nlog:\n%3")
                         .arg(process.exitCode())
                         .arg(QString::fromLocal8Bit(process.readAllStandardError()), messages.join(QLatin1Char('\n')));
            return QStringList();
        }
        *error = messages.join(QLatin1Char('\n'));
        // On success the error text holds the joined log, so a caller that misses a line can print
        // what was there instead.
        return messages;
    }

private:
    // The folder is deleted with this object, along with the program copy and the log, so the
    // object has to live as long as its runs.
    QTemporaryDir m_dir;
    QString m_bin;
    QString m_program;
    bool m_valid = false;
};

} // namespace

// Qt Test calls the private slots by name: initTestCase() once at the start, init() and cleanup()
// around every data row, and a "_data" slot to fill the table of the test it is named after.
class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sourcesFinished_data();
    void sourcesFinished();
    void compiledIn_data();
    void compiledIn();
    void otherCodesFindNothing_data();
    void otherCodesFindNothing();
    void windowInGerman();
    void installerShowsLanguage_data();
    void installerShowsLanguage();

private:
    QString logPath() const { return m_dir.filePath(QStringLiteral("log.txt")); }
    // Reads the file anew on each call, so a test sees the lines written up to that moment.
    QStringList log() const { return readLogMessages(logPath()); }

    QTemporaryDir m_dir;
};

void tst_Translations::initTestCase()
{
    // Resources linked in from a static library may be left unregistered unless they are named
    // like this, and the ":/" paths used by the tests would then not resolve.
    Q_INIT_RESOURCE(stpsetup);
    Q_INIT_RESOURCE(install);
    Q_INIT_RESOURCE(installl10n);
    Q_INIT_RESOURCE(kivplugin);
    Q_INIT_RESOURCE(kivui);
    QVERIFY(m_dir.isValid());
    // The test's folder holds no "setup.xml" and no translation files.
    TKivFile::appPath();
    TStpHandler::enregister();
    TStpTembraDocsHandler::enregister();
    TStpInstExeHandler::enregister();
    TStpInstRpmHandler::enregister();

    // The language code as the program has it from "setup -p LANG=de_DE".
    char program[] = "setup";
    // The arguments are writable arrays because argv is made of non-const pointers. The closing
    // null is not part of the count of 3.
    char option[] = "-p";
    char assignment[] = "LANG=de_DE";
    char *arguments[] = {program, option, assignment, nullptr};
    TKivCommandLineParser parser(3, arguments);
    // windowInGerman() asks for this code again after the parser is gone, so the setting has to
    // last for the whole process.
    QCOMPARE(kivLanguageCode(), QStringLiteral("de_DE"));
}

void tst_Translations::init()
{
    // Each data row starts with an empty log, so a line found or missing in it says something
    // about that row alone.
    QFile::remove(logPath());
    // Every plug-in manager opens the log at the global parameter "log".
    TKivPluginBase::sGlobals->set(QStringLiteral("log"), logPath());
    // Opened here as well, because the tests that build no plug-in manager also read the log.
    TKivLog::defaultLog()->open(logPath());
}

void tst_Translations::cleanup()
{
    // Runs after failed checks too, so the German texts of one test cannot reach the next. A new
    // cache object has to find the translators that others installed.
    TKivTranslatorCache cache;
    cache.removeTranslators();
    TKivPluginBase::sGlobals->remove(QStringLiteral("log"));
    TKivLog::defaultLog()->open(QString());
}

void tst_Translations::sourcesFinished_data()
{
    // QFETCH looks the column up by the name and type of its variable, so both must stay the same
    // in the test.
    QTest::addColumn<QString>("locale");
    for (const QString &locale : kLocales)
        QTest::newRow(qPrintable(locale)) << locale;
}

void tst_Translations::sourcesFinished()
{
    QFETCH(QString, locale);
    // Used twice: for the language of the row and for the first language, which the key sets are
    // compared with.
    auto load = [](const QString &locale, QString *language, QList<Message> *messages, QString *error) {
        return readTs(QStringLiteral(L10N_SOURCE_DIR "/setup.%1.ts").arg(locale), language, messages, error);
    };
    QString language;
    QList<Message> messages;
    QString error;
    QVERIFY2(load(locale, &language, &messages, &error), qPrintable(error));
    QCOMPARE(language, locale);
    QVERIFY(!messages.isEmpty());

    // Faults are gathered over all entries and reported together, so one run shows everything left
    // to correct in a language.
    QStringList faults;
    QSet<QString> keys;
    for (const Message &message : qAsConst(messages)) {
        keys.insert(message.key());
        const QString fault = faultOf(message);
        if (!fault.isEmpty())
            faults << QStringLiteral("%1 \"%2\": %3").arg(message.context, message.source, fault);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

    // Every language has the texts of the first.
    QString firstLanguage;
    QList<Message> first;
    QVERIFY2(load(kLocales.first(), &firstLanguage, &first, &error), qPrintable(error));
    QSet<QString> firstKeys;
    for (const Message &message : qAsConst(first))
        firstKeys.insert(message.key());
    // The difference is taken both ways: with keys {A, B} here and {B, C} in the first language, C
    // is missing and A is extra. In the first language's own row both are empty.
    QStringList missing = (firstKeys - keys).values();
    QStringList extra = (keys - firstKeys).values();
    // A QSet has no fixed order; sorting keeps the failure message the same from run to run.
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing: ") + sorted(missing).join(QLatin1Char('\n'))));
    QVERIFY2(extra.isEmpty(), qPrintable(QStringLiteral("not in %1: ").arg(kLocales.first())
                                         + sorted(extra).join(QLatin1Char('\n'))));
}

void tst_Translations::compiledIn_data()
{
    QTest::addColumn<QString>("locale");
    for (const QString &locale : kLocales)
        QTest::newRow(qPrintable(locale)) << locale;
}

void tst_Translations::compiledIn()
{
    QFETCH(QString, locale);
    // A form's button, a compiled page's title and a script's page title,
    // as the language's source translates them.
    const QList<QPair<const char *, const char *>> texts = {{"Dialog", "Next"},
                                                            {"TStpAgreementPage", "License Agreement"},
                                                            {"stpIntroPage_init", "Welcome to the {product} Installer"}};
    QString language;
    QList<Message> messages;
    QString error;
    QVERIFY2(readTs(QStringLiteral(L10N_SOURCE_DIR "/setup.%1.ts").arg(locale), &language, &messages, &error),
             qPrintable(error));
    QStringList expected;
    // The outer loop runs over the texts, so the expected translations come in the same order and
    // can be matched by index below. Entries with a comment are passed over, as translate() is
    // called without one.
    for (const auto &text : texts) {
        for (const Message &message : qAsConst(messages)) {
            if (message.context == QLatin1String(text.first) && message.source == QLatin1String(text.second)
                && message.comment.isEmpty())
                expected << message.translation;
        }
    }
    // Fails when a text is absent from the source or occurs twice, and so guards the indexed
    // access that follows.
    QCOMPARE(expected.size(), texts.size());
    // A translation equal to its English source would let the checks below pass with no translator
    // installed at all.
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY2(expected.at(i) != QLatin1String(texts.at(i).second), texts.at(i).second);

    // arg() replaces both marks at once: "de_DE" gives ":/l10n/de_DE/setup.de_DE.qm".
    const QString file = QStringLiteral(":/l10n/%1/setup.%1.qm").arg(locale);
    // Only loaded, never installed, so it proves that the file is present and readable without
    // affecting the translate() calls below.
    QTranslator translator;
    QVERIFY2(translator.load(file), qPrintable(file));
    QCOMPARE(translator.language(), locale);

    // A language installed before is replaced, not consulted behind it.
    installTranslators(kLocales.at((kLocales.indexOf(locale) + 1) % kLocales.size()));
    // The language installed just before is the next in the list, wrapping at the end: with two
    // languages, index 1 leads to (1 + 1) % 2 = 0. It differs from this one as long as there are
    // at least two.
    installTranslators(locale);
    // The search list has other places too; the log line shows that the compiled-in file was the
    // one taken.
    QVERIFY2(log().contains(QStringLiteral("Installing Translation: %1").arg(file)),
             qPrintable(log().join(QLatin1Char('\n'))));
    QCOMPARE(QCoreApplication::translate("Dialog", "Next"), expected.at(0));
    QCOMPARE(QCoreApplication::translate("TStpAgreementPage", "License Agreement"), expected.at(1));
    QCOMPARE(QCoreApplication::translate("stpIntroPage_init", "Welcome to the {product} Installer"), expected.at(2));
    // Qt's own texts are not in the sources read above, so the check can only ask for something
    // other than English, and only in a build that carries them.
    if (QT_TRANSLATIONS_COMPILED_IN)
        QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel"));
}

void tst_Translations::otherCodesFindNothing_data()
{
    // A code must match a language exactly: "de" is not widened to "de_DE", and ".UTF-8" is not
    // cut off.
    QTest::addColumn<QString>("code");
    QTest::newRow("a language without translations") << "en_US";
    QTest::newRow("language only") << "de";
    QTest::newRow("with a character set") << "de_DE.UTF-8";
}

void tst_Translations::otherCodesFindNothing()
{
    QFETCH(QString, code);
    // German goes in first, so the test also shows that a code without translations takes the
    // earlier language away.
    installTranslators(QStringLiteral("de_DE"));
    QCOMPARE(QCoreApplication::translate("Dialog", "Next"), QStringLiteral("Weiter"));
    // Starts the log afresh, or the lines from installing German would trip the search at the end.
    QFile::remove(logPath());
    TKivLog::defaultLog()->open(logPath());

    installTranslators(code);
    // With no translator that knows the text, translate() returns the source text itself.
    QCOMPARE(QCoreApplication::translate("Dialog", "Next"), QStringLiteral("Next"));
    for (const QString &line : log())
        QVERIFY2(!line.startsWith(QLatin1String("Installing Translation: ")), qPrintable(line));
}

void tst_Translations::windowInGerman()
{
    // Comes before the window is built, so that the texts are already translated when the form and
    // the pages fetch them.
    installTranslators(kivLanguageCode());
    auto window = std::make_unique<frmMarvolentWiz>(nullptr, nullptr, Qt::WindowFlags());
    window->initUi();
    QVERIFY(window->pluginWidget());

    // The main form's buttons.
    auto text = [&window](const char *name) {
        // A missing button yields a text such as "<no btnBack>", so the comparison fails with its
        // name instead of reading through a null pointer.
        QAbstractButton *button = window->findChild<QAbstractButton *>(QLatin1String(name));
        return button ? button->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
    };
    QCOMPARE(text("btnBack"), QStringLiteral("Zurück"));
    QCOMPARE(text("btnNext"), QStringLiteral("Weiter"));
    QCOMPARE(text("btnCancel"), QStringLiteral("Abbrechen"));

    // The install task: its script, its compiled pages and the scripts of
    // its dynamic pages, which run once the event loop does.
    TStpPlugin *plugin = new TStpPlugin(window->pluginWidget()->manager(), "Setup");
    // value(0) gives null for an empty list, where at(0) would be out of range; the next check
    // then stops the test.
    TKivPluginAction *action = plugin->actions().value(0);
    QVERIFY(action);
    // Without "setup.xml" there is no product to name.
    QCOMPARE(window->windowTitle(), QStringLiteral("Software installieren"));
    QCOMPARE(action->title(), QStringLiteral("Software installieren"));
    // The home page lists the task under its category.
    QCOMPARE(TKivPluginAction::categoryPathLocalized(QStringLiteral("Administrative Tasks")),
             QStringLiteral("Verwaltungsaufgaben"));
    TKivPluginPage *agreement = action->findChild<TKivPluginPage *>(QStringLiteral("StpAgreementPage"));
    QVERIFY(agreement);
    QCOMPARE(agreement->title(), QStringLiteral("Lizenzvereinbarung"));
    TKivPluginPage *requirements = action->findChild<TKivPluginPage *>(QStringLiteral("StpRequirementsPage"));
    QVERIFY(requirements);
    QCOMPARE(requirements->listName(), QStringLiteral("Einführung"));

    TKivPluginPage *intro = action->findChild<TKivPluginPage *>(QStringLiteral("stpIntroPage"));
    TKivPluginPage *location = action->findChild<TKivPluginPage *>(QStringLiteral("stpInstallLocationPage"));
    QVERIFY(intro && location);
    // Without "setup.xml" the task says so on its first page.
    const QString footer = intro->paramString(QStringLiteral("pageFooter"));
    // Read directly, before this test lets the event loop run: the footer has to be there once the
    // plug-in is built.
    QVERIFY2(footer.contains(QStringLiteral("„setup.xml“ wurde nicht gefunden")), qPrintable(footer));
    // Keeps the event loop running and compares again until the texts match or the time is up. A
    // plain QCOMPARE would look before the page's script had run.
    QTRY_COMPARE(intro->paramString(QStringLiteral("pageTitle")),
                 QStringLiteral("Willkommen beim Installationsprogramm"));
    // qsTr takes its context from the script's file name.
    QTRY_COMPARE(location->listName(), QStringLiteral("Konfiguration"));
}

void tst_Translations::installerShowsLanguage_data()
{
    // An empty translationFile means that no translation may be installed. The texts are given
    // without the "text probe: " prefix, which the test adds.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("translationFile");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("German") << QStringList{QStringLiteral("-p"), QStringLiteral("LANG=de_DE")}
                            << ":/l10n/de_DE/setup.de_DE.qm"
                            << QStringList{QStringLiteral("window title: Software installieren"),
                                           QStringLiteral("btnBack: Zurück"), QStringLiteral("btnCancel: Abbrechen")};
    // Passes the assignment joined to the option, while the German row passes it as a separate
    // argument, so both spellings are covered.
    QTest::newRow("Japanese") << QStringList{QStringLiteral("-pLANG=ja_JP")} << ":/l10n/ja_JP/setup.ja_JP.qm"
                              << QStringList{QStringLiteral("window title: ソフトウェアのインストール"),
                                             QStringLiteral("btnBack: 戻る")};
    // The environment has LANG=C.UTF-8: English, as in the code.
    QTest::newRow("no language") << QStringList() << QString()
                                 << QStringList{QStringLiteral("window title: Install Software"),
                                                QStringLiteral("btnBack: Back")};
}

void tst_Translations::installerShowsLanguage()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, translationFile);
    QFETCH(QStringList, texts);
    if (::geteuid() != 0)
        QSKIP("the installer asks for the super-user before it builds its window");

    // Each row gets its own copy, which is deleted with its log when the row ends.
    InstallerCopy installer;
    QVERIFY(installer.isValid());
    QString report;
    const QStringList messages = installer.run(arguments, &report);
    QVERIFY2(!messages.isEmpty(), qPrintable(report));
    // The probe writes this line last, so its presence shows that all the window's texts were
    // logged before the program ended.
    QVERIFY2(messages.contains(QStringLiteral("text probe: done")), qPrintable(report));
    bool installed = false;
    for (const QString &line : messages)
        installed = installed || line.startsWith(QLatin1String("Installing Translation: "));
    // Works in both directions: a language row fails without an installed translation, and the row
    // without a language fails with one.
    QCOMPARE(installed, !translationFile.isEmpty());
    if (!translationFile.isEmpty()) {
        const QString line = QStringLiteral("Installing Translation: %1").arg(translationFile);
        QVERIFY2(messages.contains(line), qPrintable(report));
    }
    // contains() compares whole log lines, so a caption with anything before or after the expected
    // text does not pass.
    for (const QString &text : texts)
        QVERIFY2(messages.contains(QStringLiteral("text probe: ") + text), qPrintable(report));
}

// Creates the application object before running the tests; windowInGerman() needs one that
// supports widgets.
QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
