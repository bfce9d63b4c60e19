/*
 * Drives the licence page of an installer wizard through Qt Test, from its configuration and files
 * on disk to the text, buttons and country box the user sees. A test usually writes its files into
 * a fixture folder, loads a configuration naming them, then calls the page in the wizard's order:
 * prepare, build, showing, shown and, on leaving, hiding. Results are read from the widgets, the
 * page's signals, the action's parameters and the fixture's log. Data functions hold the cases,
 * and the function of the same name without _data runs once per row. The language code is set
 * outside the fixture, so it is reset after each test.
 */
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

#include "kivtranslation.h"
#include "setuptestsupport.h"
#include "tkivframe.h"
#include "tstpagreementpage.h"

namespace {

// An agreement element searching the fixture folder.
QString agreement(const QString &attributes, const QString &children)
{
    // Both texts go in with one arg() call, so a %1 or %2 inside them would stay as it is. The
    // {dir} mark is left for load() to fill in, since the folder is known only once a fixture
    // exists.
    return QStringLiteral("<agreement %1><search>{dir}</search>%2</agreement>").arg(attributes, children);
}

// One entry of a country map: a header and four keys, five lines in all. It ends with a single
// line break, so a caller that joins two entries must add "\n" to get an empty line between them;
// mapFile_data shows what happens without it. Latin-1 is the encoding in which the map is read.
QByteArray entry(const QString &section, const QString &file, const QString &country, const QString &iso)
{
    return QStringLiteral("[%1]\nLicenseFile=%2\nCountry=%3\nLCID=0000\nISO=%4\n")
        .arg(section, file, country, iso)
        .toLatin1();
}

// Two codes in the ISO list let de_AT find this entry as well as de_DE. The file name has two
// dots, which shows where the page cuts it: mapMode_data expects Germany.txt from Germany.de.htm.
const QByteArray kGermany = entry(QStringLiteral("Germany"), QStringLiteral("Germany.de.htm"),
                                  QStringLiteral("Germany"), QStringLiteral("de_DE de_AT"));
const QByteArray kFrance =
    entry(QStringLiteral("France"), QStringLiteral("France.htm"), QStringLiteral("France"), QStringLiteral("fr_FR"));
// Section, file and country all differ here, so a test can tell which of the three the page used.
const QByteArray kOther = entry(QStringLiteral("000"), QStringLiteral("All Other Countries.htm"),
                                QStringLiteral("Other Countries"), QStringLiteral("00_00"));

// Numbered lines of the lengths 1 to 200 in turn, each ended by eol, about
// bytes long in all.
QByteArray lines(int bytes, const QByteArray &eol)
{
    // The loop stops at the first line that reaches the size. A line is at most 200 characters and
    // two for its end, so the 256 spare bytes keep the last one from forcing a reallocation.
    QByteArray text;
    text.reserve(bytes + 256);
    // The number stands at the right of a row of dots and is cut when the width is too small: 12
    // gives eleven dots and "12", 13 wide, while 200 falls back to width 1 and gives "2".
    for (int n = 0; text.size() < bytes; ++n)
        text += QByteArray::number(n).rightJustified(n % 200 + 1, '.', true) + eol;
    return text;
}

// An HTML licence of about bytes: head, then items until the size is
// reached (%1 in an item is its number), then tail.
QByteArray htmlLicence(int bytes, const QByteArray &head, const QByteArray &item, const QByteArray &tail)
{
    // The size is checked before an item is added, so the result exceeds it by up to one item, and
    // then by the tail.
    QByteArray text = head;
    // arg() fills each %1 of the item with the same number, so an item may use its number several
    // times. Each item must contain the mark, or arg() prints a warning.
    for (int n = 1; text.size() < bytes; ++n)
        text += QString::fromUtf8(item).arg(n).toUtf8() + '\n';
    return text + tail;
}

// Where two texts first differ, for a failure message.
QString firstDifference(const QString &a, const QString &b)
{
    // If one text is the start of the other, the loop stops at the end of the shorter: "abc" and
    // "abcd" differ at 3 of 3 and 4 characters.
    int i = 0;
    while (i < a.size() && i < b.size() && a.at(i) == b.at(i))
        ++i;
    return QStringLiteral("the texts differ at %1 of %2 and %3 characters").arg(i).arg(a.size()).arg(b.size());
}

} // namespace

// Qt Test calls the private slots by name: initTestCase once at the start, cleanup after each test
// row, and a slot ending in _data before the test it belongs to. The private part below is not run
// as tests; it holds what the tests share.
class tst_TStpAgreementPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void identity();
    void notShown_data();
    void notShown();
    void loadFailure_data();
    void loadFailure();
    void localeMode_data();
    void localeMode();
    void choosing_data();
    void choosing();
    void captions();
    void backFollowsTmpPathShown_data();
    void backFollowsTmpPathShown();
    void mapFile_data();
    void mapFile();
    void mapMode_data();
    void mapMode();
    void countryChosenInTheBox();
    void countryRowOnlyForTheMap_data();
    void countryRowOnlyForTheMap();
    void textComesInSteps_data();
    void textComesInSteps();
    void textLeavesWithThePage_data();
    void textLeavesWithThePage();
    void shortcutsChooseAtOnce();
    void richTextComesWhole_data();
    void richTextComesWhole();
    void richTextLeftWhileRead_data();
    void richTextLeftWhileRead();
    void richTextFollowsTheCountry();

private:
    // What one test works on. Members are destroyed in reverse order, so the frame with the
    // widgets goes before the fixture whose action the page was made with. Tests that need to end
    // the page early hold this struct on the heap.
    struct Page
    {
        SetupFixture f;
        // Null until load() or the test itself creates the page. It is a plain pointer that is not
        // deleted here.
        TStpAgreementPage *page = nullptr;
        // Null until load() succeeds; a test that makes the page by hand has no frame and must not
        // call build() or enter().
        QScopedPointer<TKivFrame> frame;
    };
    // The configuration with {dir} replaced by the fixture folder.
    bool load(Page &p, const QString &body);
    // Has the page create its widgets in the frame. Needs a successful load() first, because both
    // pointers are used unchecked; the tests call prepare() or willShow() before it.
    bool build(Page &p);
    // The page entered as the page widget enters it, once its text is in
    // the view; the view.
    QTextEdit *enter(Page &p);
    // The same; answers how many characters the view held when the window
    // read its first event after the page change (-1: the text did not
    // come whole).
    int enterCounting(Page &p);
};

void tst_TStpAgreementPage::initTestCase()
{
    // Runs once ahead of the test functions, so that the factories are in place before a
    // configuration is loaded.
    registerHandlerFactories();
}

void tst_TStpAgreementPage::cleanup()
{
    // The code is set by a free function and outlives the fixture. Without this reset, a test that
    // sets no language would run with the one left by the test before it.
    kivSetLanguageCode(QString());
}

bool tst_TStpAgreementPage::load(Page &p, const QString &body)
{
    QString xml = body;
    // Replaced before setupXml() gets the text, so {dir} may stand anywhere in the body, in
    // attributes as well as in elements.
    xml.replace(QLatin1String("{dir}"), p.f.dir.path());
    if (!p.f.load(setupXml(xml)))
        return false;
    // The page is made only after the configuration has loaded, and before the frame, which takes
    // it in its constructor. On a failed load both pointers stay null and the caller's QVERIFY
    // ends the test.
    p.page = new TStpAgreementPage(p.f.action);
    p.frame.reset(new TKivFrame(nullptr, p.page));
    return true;
}

bool tst_TStpAgreementPage::build(Page &p)
{
    return p.page->build(p.frame.data());
}

QTextEdit *tst_TStpAgreementPage::enter(Page &p)
{
    // The order matters: showing() sets up the page before the window is visible, and shown()
    // follows once it is. The text may still be on its way when shown() returns.
    p.page->showing();
    p.frame->show();
    p.page->shown();
    // qWaitFor runs the event loop between its checks, which is what lets the text arrive. Running
    // out of time only prints a warning; the caller's comparison of the text then fails.
    if (!QTest::qWaitFor([&p] { return !p.page->isShowingText(); }, 60000))
        qWarning("the agreement text is still coming into the view");
    return p.frame->findChild<QTextEdit *>();
}

int tst_TStpAgreementPage::enterCounting(Page &p)
{
    // Looked up before the page is entered, so build() must have run.
    const QTextEdit *view = p.frame->findChild<QTextEdit *>();
    p.page->showing();
    p.frame->show();
    p.page->shown();
    // Stands for "the timer has not fired yet". It cannot be mistaken for a count, because an
    // empty view counts as 0.
    int atFirstTurn = -1;
    // A timer of 0 ms fires when the event loop next runs, so it sees what shown() put into the
    // view by itself. characterCount() includes the closing paragraph mark, hence the 1 taken off:
    // an empty document has 1 and gives 0.
    QTimer::singleShot(0, p.page, [&] { atFirstTurn = view->document()->characterCount() - 1; });
    // Both conditions are needed. If shown() had put in the whole text at once, isShowingText()
    // would already be false, and the wait would end before the timer had stored its count.
    if (!QTest::qWaitFor([&] { return atFirstTurn >= 0 && !p.page->isShowingText(); }, 120000))
        return -1;
    return atFirstTurn;
}

void tst_TStpAgreementPage::identity()
{
    Page p;
    // An empty body means no agreement element: name and titles must not depend on one.
    QVERIFY(load(p, QString()));
    QCOMPARE(p.page->objectName(), QStringLiteral("StpAgreementPage"));
    QCOMPARE(p.page->title(), QStringLiteral("License Agreement"));
    QCOMPARE(p.page->listName(), QStringLiteral("License"));
    // The title is also there as a parameter of the page, under the key pageTitle.
    QCOMPARE(p.page->paramString(QStringLiteral("pageTitle")), QStringLiteral("License Agreement"));
}

void tst_TStpAgreementPage::notShown_data()
{
    QTest::addColumn<QString>("xml"); // null: no configuration at all
    // Whether the page leaves agreement_shown at "0" when it declines. Without a configuration the
    // parameter is not touched and reads as a null string.
    QTest::addColumn<bool>("agreementShownSet");
    QTest::newRow("no configuration") << QString() << false;
    QTest::newRow("no agreement element") << "<product>Widget</product>" << true;
    // An element for a platform other than the running one counts as no element, so the missing
    // a.txt is not reported.
    QTest::newRow("agreement for another platform only")
        << "<agreement platform=\"win32\"><path>a.txt</path></agreement>" << true;
}

void tst_TStpAgreementPage::notShown()
{
    QFETCH(QString, xml);
    QFETCH(bool, agreementShownSet);
    Page p;
    if (xml.isNull()) {
        // No load() here, so the action has no configuration and the frame stays null; the checks
        // below need neither.
        p.page = new TStpAgreementPage(p.f.action);
    } else {
        QVERIFY(writeFile(p.f.path(QStringLiteral("empty.ini")), "no entries\n"));
        QVERIFY(load(p, xml));
    }
    // The page has to be among the action's pages, or nextPage() would return null for the wrong
    // reason.
    p.f.action->addPage(p.page);
    // 0 means the page is skipped; loadFailure() expects 2 from a page that is to show.
    QCOMPARE(p.page->willShow(), 0);
    QCOMPARE(p.f.action->nextPage(), nullptr);
    QCOMPARE(p.f.action->paramString(QStringLiteral("agreement_shown")),
             agreementShownSet ? QStringLiteral("0") : QString());
}

void tst_TStpAgreementPage::loadFailure_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("message");
    // {locale} becomes the language first and en_US second, and the message lists the names in the
    // order they were tried.
    QTest::newRow("no file for the language nor for en_US")
        << "de_DE" << agreement(QString(), QStringLiteral("<path>none_{locale}.txt</path>"))
        << "The license agreement could not be loaded from \"none_de_DE.txt\", \"none_en_US.txt\".";
    // Here the language is the fallback itself, so the name must appear once and not twice.
    QTest::newRow("en_US tried once") << "en_US" << agreement(QString(), QStringLiteral("<path>none_{locale}.txt</path>"))
                                      << "The license agreement could not be loaded from \"none_en_US.txt\".";
    // empty.ini exists but holds no section header. The user gets the same message as for a map
    // that is missing.
    QTest::newRow("country map without entries")
        << "en_US" << agreement(QStringLiteral("location=\"inifile\""), QStringLiteral("<path>empty.ini</path>"))
        << "The license agreement could not be loaded from \"empty.ini\".";
    QTest::newRow("country map missing")
        << "en_US" << agreement(QStringLiteral("location=\"inifile\""), QStringLiteral("<path>gone.ini</path>"))
        << "The license agreement could not be loaded from \"gone.ini\".";
    QTest::newRow("no file named") << "en_US" << agreement(QString(), QString())
                                   << "The license agreement could not be loaded: setup.xml names no file for it.";
    // eio_*: a file whose read fails, as on a damaged disc; pipe.txt: a
    // named pipe, which must not be waited on.
    QTest::newRow("licence there but unreadable")
        << "de_DE" << agreement(QString(), QStringLiteral("<path>eio_{locale}.txt</path>"))
        << "The license agreement \"eio_de_DE.txt\" was found but could not be read: Input/output error.";
    QTest::newRow("licence a named pipe")
        << "en_US" << agreement(QString(), QStringLiteral("<path>pipe.txt</path>"))
        << "The license agreement \"pipe.txt\" was found but could not be read: Not a regular file.";
    QTest::newRow("country map there but unreadable")
        << "en_US" << agreement(QStringLiteral("location=\"inifile\""), QStringLiteral("<path>eio_map.ini</path>"))
        << "The license agreement \"eio_map.ini\" was found but could not be read: Input/output error.";
}

void tst_TStpAgreementPage::loadFailure()
{
    QFETCH(QString, language);
    QFETCH(QString, xml);
    QFETCH(QString, message);
    // Must come before the page is asked to load, because {locale} and the country are worked out
    // from it.
    kivSetLanguageCode(language);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("empty.ini")), "no entries\n"));
    // Opening /proc/self/mem succeeds on Linux, but reading it from offset 0 fails with EIO
    // because nothing is mapped there. This gives a file that exists and cannot be read, without a
    // special device.
    for (const QString &name : {QStringLiteral("eio_de_DE.txt"), QStringLiteral("eio_map.ini")})
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), p.f.path(name)));
    // No process writes to this pipe, so a plain blocking open for reading would hang the test.
    // The page has to notice that it is not a regular file before waiting on it.
    QCOMPARE(::mkfifo(QFile::encodeName(p.f.path(QStringLiteral("pipe.txt"))).constData(), 0644), 0);
    QVERIFY(load(p, xml));
    p.f.action->addPage(p.page);
    // The page shows all the same, with the reason in place of the text.
    QCOMPARE(p.page->willShow(), 2);
    QCOMPARE(p.f.action->nextPage(), p.page);
    // willShow() and agreementLoaded() answer different questions: the page is shown, yet there is
    // no licence to agree to.
    QVERIFY(!p.page->agreementLoaded());
    QVERIFY(build(p));
    QTextEdit *text = enter(p);
    QCOMPARE(text->toPlainText(), message);
    // The page gives the colour by name, as localeMode_data shows with color=red; the document
    // writes it back as #ff0000.
    QVERIFY(text->toHtml().contains(QLatin1String("color:#ff0000")));

    // Nothing to accept: the choice stays closed and so does Next.
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    // The page is entered a second time because the spy did not exist during enter() and would
    // have missed the signal sent there.
    QVERIFY(p.page->showing());
    // A click on a disabled button must neither choose it nor send enableNext(true), which the
    // loop over the signals would catch.
    for (QRadioButton *button : p.frame->findChildren<QRadioButton *>()) {
        QVERIFY(!button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Without at least one signal the loop below would check nothing and still pass.
    QVERIFY(!next.isEmpty());
    for (const QList<QVariant> &args : qAsConst(next))
        QCOMPARE(args.at(0).toBool(), false);
}

void tst_TStpAgreementPage::localeMode_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("files"); // in the fixture folder
    // The answer of prepare(). It is true even when no file is found, since the page then shows
    // the reason.
    QTest::addColumn<bool>("shown");
    // localeMode() writes each file's own name into it, so the expected text also tells which file
    // was read.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tried");

    const QStringList both{QStringLiteral("eula_de_DE.txt"), QStringLiteral("eula_en_US.txt")};
    // With both files present the language wins, and the list of attempts proves that en_US was
    // not even looked for.
    QTest::newRow("language found") << "de_DE" << both << true << "eula_de_DE.txt"
                                    << QStringList{QStringLiteral("eula_de_DE.txt")};
    QTest::newRow("language missing, en_US found")
        << "de_DE" << QStringList{QStringLiteral("eula_en_US.txt")} << true << "eula_en_US.txt"
        << QStringList{QStringLiteral("eula_de_DE.txt"), QStringLiteral("eula_en_US.txt")};
    // The message is markup, so the quotes around the names are written as &quot;. The German file
    // is there but must not be used for fr_FR.
    QTest::newRow("neither found") << "fr_FR" << QStringList{QStringLiteral("eula_de_DE.txt")} << true
                                   << "<font color=red>The license agreement could not be loaded from "
                                      "&quot;eula_fr_FR.txt&quot;, &quot;eula_en_US.txt&quot;.</font>"
                                   << QStringList{QStringLiteral("eula_fr_FR.txt"), QStringLiteral("eula_en_US.txt")};
}

void tst_TStpAgreementPage::localeMode()
{
    QFETCH(QString, language);
    QFETCH(QStringList, files);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    QFETCH(QStringList, tried);

    kivSetLanguageCode(language);
    Page p;
    // The length 14 is given because the literal starts with a NUL, which would otherwise end it
    // at once. The expected text stops before that NUL, so the page must not read past it.
    for (const QString &file : files)
        QVERIFY(writeFile(p.f.path(file), file.toUtf8() + QByteArray("\0after the end", 14)));
    // A location other than "inifile" leaves the page in its choice by language.
    QVERIFY(load(p, agreement(QStringLiteral("location=\"here\""), QStringLiteral("<path>eula_{locale}.txt</path>"))));
    QCOMPARE(p.page->prepare(), shown);
    QCOMPARE(p.page->agreementText(), text);
    QStringList attempts = p.f.log.startingWith(QStringLiteral("Trying to load agreement text from "));
    // Cutting off the fixed start of the log lines leaves the bare file names, ready to compare
    // with the expected order.
    attempts.replaceInStrings(QStringLiteral("Trying to load agreement text from "), QString());
    QCOMPARE(attempts, tried);
    // The five characters after "eula_" are the locale: "eula_en_US.txt" gives en_US. The
    // parameter must name the last one tried, not the language that was asked for.
    QCOMPARE(p.page->paramString(QStringLiteral("locale")), tried.last().mid(5, 5));

    // The row without a file is left out, because its text is markup and the view would show it
    // without the tags.
    if (shown && p.page->agreementLoaded()) {
        QVERIFY(build(p));
        QCOMPARE(enter(p)->toPlainText(), text);
    }
}

void tst_TStpAgreementPage::choosing_data()
{
    QTest::addColumn<QStringList>("clicks");
    // One value more than there are clicks: the first comes from showing() before anything is
    // clicked.
    QTest::addColumn<QList<bool>>("next"); // after showing, then after each click
    QTest::newRow("nothing chosen") << QStringList() << QList<bool>{false};
    QTest::newRow("accept") << QStringList{QStringLiteral("accept")} << QList<bool>{false, true};
    // Rejecting after accepting has to close Next again.
    QTest::newRow("accept then reject") << QStringList{QStringLiteral("accept"), QStringLiteral("reject")}
                                        << QList<bool>{false, true, false};
}

void tst_TStpAgreementPage::choosing()
{
    QFETCH(QStringList, clicks);
    QFETCH(QList<bool>, next);
    Page p;
    // The name ends in .txt but the content is markup. The view must show "Terms" without the
    // tags, so the name alone does not make it plain text.
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.txt")), "<p>Terms</p>"));
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.txt</path>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    QCOMPARE(p.frame->layout()->objectName(), QStringLiteral("mainLayout"));
    QTextEdit *text = enter(p);
    QVERIFY(text->isReadOnly());
    QCOMPARE(text->toPlainText(), QStringLiteral("Terms"));

    QList<QRadioButton *> buttons = p.frame->findChildren<QRadioButton *>();
    QCOMPARE(buttons.size(), 2);
    // The buttons are told apart by caption: the first is accept if its text has that word,
    // otherwise the second is.
    QRadioButton *accept = buttons.at(0)->text().contains(QLatin1String("accept")) ? buttons.at(0) : buttons.at(1);
    QRadioButton *reject = accept == buttons.at(0) ? buttons.at(1) : buttons.at(0);
    QVERIFY(accept->isEnabled() && reject->isEnabled());

    // Made after enter(), so the recorded values start with the showing() call that follows, in
    // step with the next column.
    QSignalSpy spy(p.page, &TKivPluginPage::enableNext);
    QVERIFY(p.page->showing());
    for (const QString &click : clicks)
        QTest::mouseClick(click == QLatin1String("accept") ? accept : reject, Qt::LeftButton);
    QList<bool> seen;
    // The whole sequence is compared, so a signal too many fails as surely as a wrong value.
    for (const QList<QVariant> &args : qAsConst(spy))
        seen.append(args.at(0).toBool());
    QCOMPARE(seen, next);

    // The choice stays while the wizard goes back and forth.
    spy.clear();
    // A second prepare() loads the licence anew and must not clear the buttons. Only the last
    // signal is compared, as it decides the state of Next.
    QVERIFY(p.page->prepare());
    QVERIFY(p.page->showing());
    QCOMPARE(spy.last().at(0).toBool(), next.last());
}

void tst_TStpAgreementPage::captions()
{
    // German gives the two captions different sources: text_agree has no German version and falls
    // back to the common one, while text_reject takes the one inside the locale element, although
    // a common one follows it.
    kivSetLanguageCode(QStringLiteral("de_DE"));
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.txt")), "Terms"));
    // Set before the configuration is loaded, so that {product} in the caption has a value to be
    // replaced with.
    p.f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.txt</path><text_agree>Yes to {product}</text_agree>"
                                                       "<locale name=\"de_DE\"><text_reject>Nein</text_reject></locale>"
                                                       "<text_reject>No</text_reject>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    QStringList texts;
    for (QRadioButton *b : p.frame->findChildren<QRadioButton *>())
        texts.append(b->text());
    // The order counts too: accept is created before reject. Other tests take the button at index
    // 0 as accept and rely on this.
    QCOMPARE(texts, (QStringList{QStringLiteral("Yes to Widget"), QStringLiteral("Nein")}));
    QCOMPARE(p.frame->findChild<QLabel *>(QStringLiteral("fpCountryLabel"))->text(),
             QStringLiteral("Country or Region: "));
}

void tst_TStpAgreementPage::backFollowsTmpPathShown_data()
{
    QTest::addColumn<QString>("value"); // null: not set
    QTest::addColumn<bool>("back");
    QTest::newRow("unset") << QString() << false;
    // Having the parameter is not enough to open Back; its value decides.
    QTest::newRow("0, as the script sets it without a payload") << "0" << false;
    QTest::newRow("1") << "1" << true;
}

void tst_TStpAgreementPage::backFollowsTmpPathShown()
{
    QFETCH(QString, value);
    QFETCH(bool, back);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.txt")), "Terms"));
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.txt</path>"))));
    // A null value leaves the parameter out altogether; otherwise it is stored as a number, not as
    // the text of the row.
    if (!value.isNull())
        p.f.action->setParam(QStringLiteral("tmp_path_shown"), value.toLong(), false);
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    // In place before showing(), because the test expects exactly one enableBack from that call.
    QSignalSpy spy(p.page, &TKivPluginPage::enableBack);
    QVERIFY(p.page->showing());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), back);
}

void tst_TStpAgreementPage::mapFile_data()
{
    QTest::addColumn<QByteArray>("map");
    // Sorted by country, because the map is keyed by it: France comes before Germany although the
    // file has them the other way round.
    QTest::addColumn<QStringList>("countries"); // "country|file|iso|section"

    QTest::newRow("entries separated by an empty line")
        << kGermany + "\n" + kFrance
        << QStringList{QStringLiteral("France|France.htm|fr_FR|France"),
                       QStringLiteral("Germany|Germany.de.htm|de_DE de_AT|Germany")};
    // An entry of kGermany fills five lines, so "[France]" is the sixth, which is passed over. The
    // lines after it have no header then and add nothing.
    QTest::newRow("entries back to back lose the second")
        << kGermany + kFrance << QStringList{QStringLiteral("Germany|Germany.de.htm|de_DE de_AT|Germany")};
    // Values lose the blanks and the carriage return around them, but the section name keeps its
    // carriage return.
    QTest::newRow("carriage returns stay in the section only")
        << QByteArray("[Germany]\r\nLicenseFile= Germany.htm \r\nCountry=Germany\r\nISO=de_DE\r\n")
        << QStringList{QStringLiteral("Germany|Germany.htm|de_DE|Germany\r")};
    // The byte 0xD6 is Ö in Latin-1 and would not be valid here as UTF-8. The entry has no ISO
    // line, which leaves the third field empty.
    QTest::newRow("Latin-1 names") << QByteArray("[AT]\nCountry=\xd6sterreich\nLicenseFile=at.htm\n")
                                   << QStringList{QStringLiteral("\u00d6sterreich|at.htm||AT")};
    // "Country=Two ISO=xx" goes to Country as a whole and replaces One; the ISO in the middle of
    // the line is part of the value. The same holds for LicenseFile, so the ISO field stays empty.
    QTest::newRow("a later line overrides, the first key of a line counts")
        << QByteArray("[X]\nCountry=One\nCountry=Two ISO=xx\nLicenseFile=ISO=f.htm\n")
        << QStringList{QStringLiteral("Two ISO=xx|ISO=f.htm||X")};
    // The header is line one and the four empty lines follow, so Country is line six. The entry is
    // still kept, under an empty country name.
    QTest::newRow("the sixth line is never read")
        << QByteArray("[X]\n\n\n\n\nCountry=Late\n") << QStringList{QStringLiteral("|||X")};
    // The later entry replaces the earlier one as a whole: its ISO field is empty and not taken
    // over from the first.
    QTest::newRow("same country twice: the later wins")
        << kGermany + "\n" + QByteArray("[Again]\nCountry=Germany\nLicenseFile=again.htm\n")
        << QStringList{QStringLiteral("Germany|again.htm||Again")};
    QTest::newRow("bytes after a NUL are not read") << kFrance + QByteArray("\0\n", 2) + "\n" + kGermany
                                                    << QStringList{QStringLiteral("France|France.htm|fr_FR|France")};
    // Lines before the first header are skipped, and a last line without a line break is still
    // read.
    QTest::newRow("a header cut short at the end") << QByteArray("junk\n[Last]\nCountry=End")
                                                   << QStringList{QStringLiteral("End|||Last")};
}

void tst_TStpAgreementPage::mapFile()
{
    QFETCH(QByteArray, map);
    QFETCH(QStringList, countries);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("map.ini")), map));
    // No path element is needed, as the test calls loadLocationMap() itself. The bare name it
    // passes is looked for in the search folder.
    QVERIFY(load(p, agreement(QStringLiteral("location=\"inifile\""), QString())));
    QVERIFY(p.page->loadLocationMap(QStringLiteral("map.ini")));
    QStringList read;
    const QMap<QString, TStpCountry> &m = p.page->countryMap();
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        // The key repeats the country held in the value, and the two must not drift apart.
        QCOMPARE(it.key(), it.value().country());
        read.append(QStringList{it.value().country(), it.value().licenseFile(), it.value().iso(),
                                it.value().section()}
                        .join(QLatin1Char('|')));
    }
    QCOMPARE(read, countries);
}

void tst_TStpAgreementPage::mapMode_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QByteArray>("map");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("current"); // the box's current text
    QTest::addColumn<QStringList>("box");
    QTest::addColumn<QString>("file");

    const QByteArray all = kGermany + "\n" + kFrance + "\n" + kOther;
    // de_AT is the second code in Germany's list. The file name is cut at its first dot and gets
    // .txt when no extension is configured: Germany.de.htm becomes Germany.txt.
    QTest::newRow("country from the ISO list")
        << "de_AT" << all << "" << "Germany"
        << QStringList{QStringLiteral("France"), QStringLiteral("Germany"), QStringLiteral("Other Countries")}
        << "Germany.txt";
    QTest::newRow("configured extension") << "fr_FR" << all << ".htm" << "France"
                                          << QStringList{QStringLiteral("France"), QStringLiteral("Germany"),
                                                         QStringLiteral("Other Countries")}
                                          << "France.htm";
    // ja_JP is in no ISO list, so the map's own entry for other countries is taken, with the file
    // name it gives.
    QTest::newRow("no match: the map's Other Countries")
        << "ja_JP" << all << "" << "Other Countries"
        << QStringList{QStringLiteral("France"), QStringLiteral("Germany"), QStringLiteral("Other Countries")}
        << "All Other Countries.txt";
    // France, first in map order, gives up its place: the box shows "Other Countries" where France
    // was, ahead of Germany and not sorted again. The file also changes, to All Other Countries.
    QTest::newRow("no match and no Other Countries entry: the first entry is renamed")
        << "ja_JP" << kGermany + "\n" + kFrance << "" << "Other Countries"
        << QStringList{QStringLiteral("Other Countries"), QStringLiteral("Germany")} << "All Other Countries.txt";
}

void tst_TStpAgreementPage::mapMode()
{
    QFETCH(QString, language);
    QFETCH(QByteArray, map);
    QFETCH(QString, extension);
    QFETCH(QString, current);
    QFETCH(QStringList, box);
    QFETCH(QString, file);

    kivSetLanguageCode(language);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("countries.ini")), map));
    // Each licence exists with both extensions and differing contents, so the loaded text reveals
    // which country and which extension were used.
    const QStringList names{QStringLiteral("Germany"), QStringLiteral("France"), QStringLiteral("All Other Countries")};
    for (const QString &name : names) {
        QVERIFY(writeFile(p.f.path(name + QStringLiteral(".txt")), name.toUtf8() + " text"));
        QVERIFY(writeFile(p.f.path(name + QStringLiteral(".htm")), name.toUtf8() + " page"));
    }
    // Without an extension in the row the element is left out, which tests the default and not an
    // empty value.
    const QString ext = extension.isEmpty() ? QString() : QStringLiteral("<extension>%1</extension>").arg(extension);
    QVERIFY(load(p, agreement(QStringLiteral("location=\"inifile\""),
                              QStringLiteral("<path>countries.ini</path>") + ext)));

    QVERIFY(p.page->prepare());
    QVERIFY(p.f.log.contains(QStringLiteral("Default Country File path:") + file));
    QVERIFY(p.f.log.contains(QStringLiteral("ASCII country code found: ") + language));
    const QString kind = file.endsWith(QLatin1String(".htm")) ? QStringLiteral(" page") : QStringLiteral(" text");
    // completeBaseName() drops the part after the last dot: "Germany.txt" gives "Germany", and
    // with the ending the expected text is "Germany text".
    QCOMPARE(p.page->agreementText(), QFileInfo(file).completeBaseName() + kind);

    QVERIFY(build(p));
    QComboBox *combo = p.frame->findChild<QComboBox *>();
    QVERIFY(combo);
    QVERIFY(!combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    QCOMPARE(items, box);
    QCOMPARE(combo->currentText(), current);
}

void tst_TStpAgreementPage::countryChosenInTheBox()
{
    kivSetLanguageCode(QStringLiteral("de_DE"));
    Page p;
    // France is in the map but gets no file yet, so choosing it fails first and succeeds later in
    // the test.
    QVERIFY(writeFile(p.f.path(QStringLiteral("countries.ini")), kGermany + "\n" + kFrance));
    QVERIFY(writeFile(p.f.path(QStringLiteral("Germany.txt")), "Deutsch"));
    QVERIFY(load(p, agreement(QStringLiteral("location=\"inifile\""), QStringLiteral("<path>countries.ini</path>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    QComboBox *combo = p.frame->findChild<QComboBox *>();
    QTextEdit *text = enter(p);
    QCOMPARE(text->toPlainText(), QStringLiteral("Deutsch"));
    QRadioButton *accept = p.frame->findChildren<QRadioButton *>().at(0);
    accept->setChecked(true);

    // France has no file: the page says so; the choice stays, closed,
    // and Next is disabled.
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    // Setting the index from code does not send textActivated, which Qt keeps for choices made by
    // the user. The test therefore emits it, as a real choice would.
    combo->setCurrentIndex(combo->findText(QStringLiteral("France")));
    emit combo->textActivated(combo->currentText());
    // Read straight after the signal, with no wait: a message this short is in the view at once.
    QCOMPARE(text->toPlainText(), QStringLiteral("The license agreement could not be loaded from \"France.txt\"."));
    QVERIFY(p.f.log.contains(QStringLiteral("File path:France.txt")));
    QVERIFY(accept->isChecked());
    QVERIFY(!accept->isEnabled());
    QCOMPARE(next.last().at(0).toBool(), false);

    // Later prepares load the box's country, and the choice opens again.
    QVERIFY(writeFile(p.f.path(QStringLiteral("France.txt")), "Fran\xc3\xa7" "ais"));
    // The language is still de_DE, so a prepare() that went by the language again would load
    // Germany.
    QVERIFY(p.page->prepare());
    QCOMPARE(p.page->agreementText(), QStringLiteral("Fran\u00e7ais"));
    QVERIFY(p.page->showing());
    QVERIFY(accept->isEnabled());
    QCOMPARE(next.last().at(0).toBool(), true);
}

void tst_TStpAgreementPage::countryRowOnlyForTheMap_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("countryRow");
    QTest::newRow("by language") << "" << false;
    QTest::newRow("another location") << "location=\"registry\"" << false;
    QTest::newRow("country map") << "location=\"inifile\"" << true;
}

void tst_TStpAgreementPage::countryRowOnlyForTheMap()
{
    QFETCH(QString, attributes);
    QFETCH(bool, countryRow);
    kivSetLanguageCode(QStringLiteral("de_DE"));
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("countries.ini")), kGermany));
    QVERIFY(writeFile(p.f.path(QStringLiteral("Germany.txt")), "Deutsch"));
    // With the map, path names the map file; otherwise it names the licence itself.
    const QString path = countryRow ? QStringLiteral("countries.ini") : QStringLiteral("Germany.txt");
    QVERIFY(load(p, agreement(attributes, QStringLiteral("<path>%1</path>").arg(path))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    p.frame->show();
    // Label and box exist in both modes and only their visibility differs, so they are found by
    // name first. The frame is already shown, since children of a hidden window never count as
    // visible.
    QLabel *label = p.frame->findChild<QLabel *>(QStringLiteral("fpCountryLabel"));
    QComboBox *box = p.frame->findChild<QComboBox *>(QStringLiteral("fpCountryBox"));
    QVERIFY(label && box);
    QCOMPARE(label->isVisible(), countryRow);
    QCOMPARE(box->isVisible(), countryRow);
    if (countryRow)
        QCOMPARE(box->currentText(), QStringLiteral("Germany"));

    // The first Tab stop: the box only when it is there to choose.
    QWidget *first = p.frame->nextInFocusChain();
    // The focus chain is a ring that comes back to the frame, so the loop ends even if nothing can
    // take the focus. Hidden or disabled widgets, and those that Tab does not reach, are passed
    // over as Tab itself would.
    while (first != p.frame.data()
           && !(first->isVisibleTo(p.frame.data()) && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus)))
        first = first->nextInFocusChain();
    QCOMPARE(first == box, countryRow);
}

void tst_TStpAgreementPage::textComesInSteps_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("large"); // more than a user waits for at once
    const int mib = 1024 * 1024;
    QTest::newRow("lines") << lines(mib, "\n") << true;
    // If a step ended between CR and LF and each were taken as a break, the view would have a line
    // too many. The comparison of the block counts shows that.
    QTest::newRow("CR LF lines") << lines(mib, "\r\n") << true;
    QTest::newRow("CR lines") << lines(mib, "\r") << true;
    // Three bytes a line make 300000 bytes with a break at every third one, so line ends are as
    // likely as can be to meet the end of a step.
    QTest::newRow("short CR LF lines") << QByteArray("a\r\n").repeated(100000) << true;
    QTest::newRow("no line break at the end") << lines(mib, "\n") + "the end" << true;
    // 20000 characters without a single break: the text has to come whole even where no line end
    // offers a place to stop.
    QTest::newRow("one long line") << QByteArray(20000, 'x') << false;
    // The character beyond the first plane takes two QChars. Cut between them it would turn into
    // two broken halves, and the comparison with the whole text would fail.
    QTest::newRow("empty lines, characters beyond the first plane")
        << QByteArray("\n\n\xc3\xa4\xf0\x9f\x98\x80\n\n\xf0\x9f\x98\x80").repeated(4000) << false;
}

void tst_TStpAgreementPage::textComesInSteps()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, large);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.txt")), bytes));
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.txt</path>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    QTextEdit *view = p.frame->findChild<QTextEdit *>();
    // Enters the page in place of enter(), since the test also needs to know how much was there at
    // the first event.
    const int atFirstTurn = enterCounting(p);
    QVERIFY(atFirstTurn >= 0);

    // The view holds what the text edit makes of the whole text at once.
    QTextDocument whole;
    whole.setPlainText(QString::fromUtf8(bytes));
    QCOMPARE(view->document()->blockCount(), whole.blockCount());
    const QString shown = view->toPlainText();
    // Compared by hand so that a failure gives the place of the first difference and not two texts
    // of a megabyte.
    QVERIFY2(shown == whole.toPlainText(), qPrintable(firstDifference(shown, whole.toPlainText())));
    // Text added in steps must not pull the view down with it; the user starts at the top.
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    // A large text comes while the window handles its events.
    if (large)
        QVERIFY2(atFirstTurn < shown.size(), qPrintable(QStringLiteral("%1 of %2 characters before the first event")
                                                            .arg(atFirstTurn)
                                                            .arg(shown.size())));
    // The log counts the characters of the file's text before line ends are converted, so CR LF
    // counts as two. That is why the bytes are decoded here and the view's text is not used.
    QVERIFY(p.f.log.contains(QStringLiteral("Agreement page: the text is in the view (%1 characters)")
                                 .arg(QString::fromUtf8(bytes).size())));
}

void tst_TStpAgreementPage::textLeavesWithThePage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("rich");
    QTest::newRow("plain text") << lines(1024 * 1024, "\n") << false;
    QTest::newRow("rich text") << "<html><body>" + lines(100000, "<br>\n") + "</body></html>" << true;
}

void tst_TStpAgreementPage::textLeavesWithThePage()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, rich);
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.txt")), bytes));
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.txt</path>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    QTextEdit *view = enter(p);
    const QString text = view->toPlainText();
    // Makes sure that the view held the text, or the later comparisons could pass with two empty
    // strings.
    QVERIFY(text.size() > bytes.size() / 2);
    QScrollBar *bar = view->verticalScrollBar();
    // The scroll range depends on the layout, which may follow after the text is in, so the test
    // waits for it before choosing a place.
    QVERIFY(QTest::qWaitFor([bar] { return bar->maximum() > 0; }));
    const int place = bar->maximum() / 2;
    bar->setValue(place);

    // Once the page is left, the window's refreshes find an empty view,
    // and the text's memory is given back.
    const QPointer<QTextDocument> document = view->document();
    // hiding() must empty the view before it returns, with no event loop in between. The old
    // document is watched through a QPointer, which turns null when it is deleted.
    QVERIFY(p.page->hiding());
    QVERIFY(view->document()->isEmpty());
    QVERIFY(view->toHtml().size() < 1000);
    // The deletion may need a turn of the event loop, so it is waited for and not checked at once.
    QVERIFY(QTest::qWaitFor([&] { return document.isNull(); }));

    // Back on the page, the text is there again, where the user left it.
    QVERIFY(p.page->prepare());
    QCOMPARE(enter(p)->toPlainText(), text);
    // Waited for, because the bar can take its old value only after the layout has given it enough
    // range again.
    QVERIFY(QTest::qWaitFor([&] { return bar->value() == place; }));
    // What follows needs a visit broken off with part of the text in the view. For markup,
    // richTextLeftWhileRead() covers leaving early.
    if (rich)
        return;

    // Left again before the text has all come: nothing more comes, and
    // the next time it comes whole.
    QVERIFY(p.page->hiding());
    QVERIFY(p.page->showing());
    QVERIFY(p.page->shown());
    // More than 1 means that at least one character has arrived, since an empty document counts 1.
    QVERIFY(QTest::qWaitFor([&] { return view->document()->characterCount() > 1; }));
    // Confirms that the text is only partly in; otherwise the next hiding() would not test a visit
    // broken off.
    QVERIFY(p.page->isShowingText());
    QVERIFY(p.page->hiding());
    QVERIFY(!p.page->isShowingText());
    QVERIFY(view->document()->isEmpty());
    QCOMPARE(enter(p)->toPlainText(), text);
    // The bar of the unfinished visit must not overwrite the remembered place.
    QVERIFY(QTest::qWaitFor([&] { return bar->value() == place; }));

    // Where the user scrolls to while the text comes stands.
    QVERIFY(p.page->hiding());
    QVERIFY(p.page->showing());
    QVERIFY(p.page->shown());
    QVERIFY(QTest::qWaitFor([&] { return bar->maximum() > 0; }));
    // triggerAction() acts like the user's hand on the bar, sending actionTriggered, which
    // setValue() does not. The page must then drop the place it remembered, so the bar ends at 0.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QVERIFY(QTest::qWaitFor([&] { return !p.page->isShowingText(); }, 60000));
    QCOMPARE(bar->value(), 0);
}

void tst_TStpAgreementPage::shortcutsChooseAtOnce()
{
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.txt")), "Terms"));
    // &amp; in the XML becomes a plain & in the caption, which Qt takes as the mark for the
    // shortcut: Alt+A and Alt+R.
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.txt</path><text_agree>I &amp;accept</text_agree>"
                                                       "<text_reject>I &amp;reject</text_reject>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    enter(p);
    // Shortcuts work only in the active window, so the test waits for it to become active before
    // sending keys.
    p.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.frame.data()));
    const QList<QRadioButton *> buttons = p.frame->findChildren<QRadioButton *>();
    QRadioButton *accept = buttons.at(0);
    QRadioButton *reject = buttons.at(1);
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);

    // The caption's key chooses, and Next follows, before the window
    // reads its next event: a Next pressed right after is not lost.
    QTest::keyClick(p.frame.data(), Qt::Key_A, Qt::AltModifier);
    // No event loop runs between the key and these checks, so a page that put off its answer with
    // a timer would fail here.
    QVERIFY(accept->isChecked());
    QCOMPARE(next.last().at(0).toBool(), true);
    QVERIFY(accept->hasFocus());
    QTest::keyClick(p.frame.data(), Qt::Key_R, Qt::AltModifier);
    QVERIFY(reject->isChecked());
    QCOMPARE(next.last().at(0).toBool(), false);
}

void tst_TStpAgreementPage::richTextComesWhole_data()
{
    QTest::addColumn<QByteArray>("bytes"); // {dir}: the fixture folder
    const int kib = 1024;
    // %1 occurs three times and gets the same number each time, so each link has its own target.
    const QByteArray paragraph = "<p><b>%1.</b> The licensee shall <i>not</i> copy the software; see "
                                 "<a href=\"https://example.com/terms#%1\">the terms</a>.</p>";
    QTest::newRow("paragraphs with formatting and links, a title and a background")
        << htmlLicence(1024 * kib, "<html><head><title>Licence</title></head><body bgcolor=\"#ffffe0\"><h1>Terms</h1>",
                       paragraph, "</body></html>");
    // One list spans the whole licence. If it comes in pieces, each must continue the numbers and
    // indents of the last, or the HTML compared at the end differs.
    QTest::newRow("one numbered list, with lists inside, across pieces")
        << htmlLicence(256 * kib, "<ol>",
                       "<li>Clause %1 <b>binds</b> the licensee.<ul><li>first</li><li>second</li></ul></li>",
                       "</ol><p>The end.</p>");
    // The second cell holds two paragraphs, so a break inside a table must not be taken for one
    // between paragraphs.
    QTest::newRow("tables between paragraphs")
        << htmlLicence(256 * kib, "<p>Terms</p>",
                       "<p>Clause %1.</p><table border=\"1\"><tr><td>%1</td><td><p>a</p><p>b</p></td></tr></table>",
                       QByteArray());
    // Starting with a table tests the case where no paragraph comes first, and the image must be
    // found under its full path.
    QTest::newRow("a table first, an image")
        << htmlLicence(256 * kib, "<table><tr><td>Seal</td><td><img src=\"{dir}/seal.png\"></td></tr></table>", paragraph,
                       QByteArray());
}

void tst_TStpAgreementPage::richTextComesWhole()
{
    QFETCH(QByteArray, bytes);
    Page p;
    // load() replaces {dir} only in the configuration, so the licence text needs its own
    // replacement, made before the file is written.
    bytes.replace("{dir}", QFile::encodeName(p.f.dir.path()));
    QImage seal(8, 8, QImage::Format_RGB32);
    seal.fill(Qt::red);
    QVERIFY(seal.save(p.f.path(QStringLiteral("seal.png"))));
    QVERIFY(writeFile(p.f.path(QStringLiteral("eula.htm")), bytes));
    QVERIFY(load(p, agreement(QString(), QStringLiteral("<path>eula.htm</path>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    QTextEdit *view = p.frame->findChild<QTextEdit *>();
    const int atFirstTurn = enterCounting(p);
    QVERIFY(atFirstTurn >= 0);
    // Taken now, because hiding() further down empties the view.
    const QString shown = view->document()->toHtml();
    QCOMPARE(view->verticalScrollBar()->value(), 0);
    // The picture must be known to the view's own document, not just to one the text was read
    // into.
    QVERIFY(view->document()->resource(QTextDocument::ImageResource, QUrl(p.f.path(QStringLiteral("seal.png"))))
                .isValid());
    // The window handles its events while the text is read and comes.
    QVERIFY2(atFirstTurn < view->document()->characterCount() - 1,
             qPrintable(QStringLiteral("%1 of %2 characters before the first event")
                            .arg(atFirstTurn)
                            .arg(view->document()->characterCount() - 1)));
    // Counts the characters of the source, tags included, and not those the view shows.
    QVERIFY(p.f.log.contains(
        QStringLiteral("Agreement page: the text is in the view (%1 characters)").arg(QString::fromUtf8(bytes).size())));

    // What the view holds is what the toolkit makes of the whole text at
    // once in the view's empty document: text, formats, links, lists and
    // their numbers, tables, images, the page's title and background.
    QVERIFY(p.page->hiding());
    // The clone of the emptied document carries over the view's settings, such as its default
    // font, which toHtml() writes out. A fresh QTextDocument could differ there although the text
    // is right. The clone has no parent, so the unique_ptr deletes it.
    std::unique_ptr<QTextDocument> whole(view->document()->clone());
    whole->setHtml(QString::fromUtf8(bytes));
    const QString expected = whole->toHtml();
    QVERIFY2(shown == expected, qPrintable(firstDifference(shown, expected)));
}

void tst_TStpAgreementPage::richTextLeftWhileRead_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("left, then back") << "back";
    QTest::newRow("left and back before the text is read") << "back at once";
    QTest::newRow("another country chosen") << "country";
    QTest::newRow("the page goes away") << "gone";
    QTest::newRow("the page goes away after the view") << "view gone";
}

void tst_TStpAgreementPage::richTextLeftWhileRead()
{
    QFETCH(QString, how);
    kivSetLanguageCode(QStringLiteral("de_DE"));
    const QByteArray paragraph = "<p><b>%1.</b> The licensee shall not copy the software.</p>";
    // Two megabytes keep the reading busy long enough for each row to step in before it ends.
    const QByteArray german = htmlLicence(2 * 1024 * 1024, "<h1>Deutsch</h1>", paragraph, QByteArray());
    // The literal is split after \xa7 because the "a" that follows is a hex digit and would be
    // taken into the escape.
    const QByteArray french = htmlLicence(1024 * 1024, "<h1>Fran\xc3\xa7" "ais</h1>", paragraph, QByteArray());
    // On the heap, so that a row can destroy page, frame and fixture at a chosen moment.
    auto p = std::make_unique<Page>();
    QVERIFY(writeFile(p->f.path(QStringLiteral("countries.ini")), kGermany + "\n" + kFrance));
    QVERIFY(writeFile(p->f.path(QStringLiteral("Germany.htm")), german));
    QVERIFY(writeFile(p->f.path(QStringLiteral("France.htm")), french));
    QVERIFY(load(*p, agreement(QStringLiteral("location=\"inifile\""),
                               QStringLiteral("<path>countries.ini</path><extension>.htm</extension>"))));
    QVERIFY(p->page->prepare());
    QVERIFY(build(*p));
    QTextEdit *view = p->frame->findChild<QTextEdit *>();
    // The steps of enter() without its wait, since the rows have to act while the text is still
    // being read.
    p->page->showing();
    p->frame->show();
    p->page->shown();
    // Confirms the starting point of the rows: the text is not yet all there.
    QVERIFY(p->page->isShowingText());

    QByteArray expected = german;
    if (how == QLatin1String("gone")) {
        // Mid-read, as when the installer ends on this page: nothing is
        // left running and nothing is lost (the sanitizer build says so).
        p.reset();
        return;
    }
    if (how == QLatin1String("view gone")) {
        // The frame takes the view with it while the page lives on. Events run for 50 ms, so
        // anything the reading still delivers meets a page without a view.
        p->frame.reset();
        QTest::qWait(50);
        p.reset();
        return;
    }
    if (how == QLatin1String("back")) {
        QVERIFY(p->page->hiding());
        QVERIFY(!p->page->isShowingText());
        QVERIFY(view->document()->isEmpty());
        // The read ends while the page is not shown: the page keeps what
        // it read, and nothing comes into the view.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The page keeps a text it has read as a document among its children. Tags make up
                // less than half of each paragraph here, so more than a quarter of the file's size
                // in characters means that the licence is in and not an empty document.
                for (const QTextDocument *read : p->page->findChildren<QTextDocument *>())
                    if (read->characterCount() > german.size() / 4)
                        return true;
                return false;
            },
            120000));
        // Checked again after the wait: finishing the read must not fill the view of a page that
        // is not shown.
        QVERIFY(view->document()->isEmpty());
        QVERIFY(p->page->prepare());
        p->page->showing();
        p->page->shown();
    } else if (how == QLatin1String("back at once")) {
        // No event loop runs between leaving and coming back, so the first read is still under way
        // when the page asks for the text again.
        QVERIFY(p->page->hiding());
        QVERIFY(p->page->prepare());
        p->page->showing();
        p->page->shown();
    } else {
        // France is chosen while the German text is still being read; that text must not reach the
        // view when it is done.
        QComboBox *combo = p->frame->findChild<QComboBox *>();
        combo->setCurrentIndex(combo->findText(QStringLiteral("France")));
        emit combo->textActivated(combo->currentText());
        expected = french;
    }
    QVERIFY(QTest::qWaitFor([&] { return !p->page->isShowingText(); }, 120000));
    QTextDocument whole;
    // Built in one go from the expected file. Plain text is enough here, as richTextComesWhole()
    // compares the formats.
    whole.setHtml(QString::fromUtf8(expected));
    QCOMPARE(view->toPlainText(), whole.toPlainText());
}

void tst_TStpAgreementPage::richTextFollowsTheCountry()
{
    // An HTML licence per country, each read beside the window: the view
    // shows the licence of the country chosen now, also when the user
    // comes back to the page, never one read before.
    kivSetLanguageCode(QStringLiteral("de_DE"));
    const QByteArray paragraph = "<p><b>%1.</b> The licensee shall not copy the software.</p>";
    const QByteArray german = htmlLicence(64 * 1024, "<h1>Deutsch</h1>", paragraph, QByteArray());
    const QByteArray french = htmlLicence(64 * 1024, "<h1>Fran\xc3\xa7" "ais</h1>", paragraph, QByteArray());
    Page p;
    QVERIFY(writeFile(p.f.path(QStringLiteral("countries.ini")), kGermany + "\n" + kFrance));
    QVERIFY(writeFile(p.f.path(QStringLiteral("Germany.htm")), german));
    QVERIFY(writeFile(p.f.path(QStringLiteral("France.htm")), french));
    QVERIFY(load(p, agreement(QStringLiteral("location=\"inifile\""),
                              QStringLiteral("<path>countries.ini</path><extension>.htm</extension>"))));
    QVERIFY(p.page->prepare());
    QVERIFY(build(p));
    // What the toolkit makes of a licence read whole, as plain text; the tests below compare the
    // view with it.
    const auto plain = [](const QByteArray &html) {
        QTextDocument document;
        document.setHtml(QString::fromUtf8(html));
        return document.toPlainText();
    };
    QTextEdit *view = enter(p);
    QCOMPARE(view->toPlainText(), plain(german));

    QComboBox *combo = p.frame->findChild<QComboBox *>();
    // Chooses as the user would, sending the signal by hand, and waits until the text is in. False
    // means that it did not come in time.
    const auto choose = [&](const QString &country) {
        combo->setCurrentIndex(combo->findText(country));
        emit combo->textActivated(combo->currentText());
        return QTest::qWaitFor([&] { return !p.page->isShowingText(); }, 60000);
    };
    QVERIFY(choose(QStringLiteral("France")));
    QCOMPARE(view->toPlainText(), plain(french));
    // Next, then Back.
    QVERIFY(p.page->hiding());
    // Coming back must load the country in the box and not the one that fits the language, which
    // is still German.
    QVERIFY(p.page->prepare());
    QCOMPARE(enter(p)->toPlainText(), plain(french));
    // Germany's licence was read earlier and France's since then; going back must bring up the
    // German one again.
    QVERIFY(choose(QStringLiteral("Germany")));
    QCOMPARE(view->toPlainText(), plain(german));
}

// Makes the main function, with a QApplication because widgets are used. The include after it
// brings in the meta-object code, which a Q_OBJECT class defined in a .cpp file needs in the same
// file.
QTEST_MAIN(tst_TStpAgreementPage)
#include "tst_tstpagreementpage.moc"
