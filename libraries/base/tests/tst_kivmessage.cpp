/*
 * Checks how placeholders such as {name} are filled from dictionaries, a configuration tree, the
 * global parameters and the environment, and how the message factory puts these steps together.
 * Data rows hold plain text: fill() turns name=value pairs into dictionary entries, and Tree turns
 * a path into a node of one shared configuration text. The functions under test return strings,
 * which are compared exactly, so what stays unfilled matters as much as what is filled. Global
 * parameters and the language code are shared by the whole process: init() empties the former, and
 * tests that need a language set it before they read the tree.
 */
#include <QBuffer>
#include <QtTest>

#include "cputime.h"
#include "kivmessage.h"
#include "kivmessage_p.h"
#include "kivtranslation.h"
#include "tkivdictionary.h"
#include "tkivmessagefactory.h"
#include "tkivpluginbase.h"
#include "tkivxmlnode.h"
#include "logcapture.h"

namespace {

// A configuration tree read from text; the nodes are freed with it.
class Tree
{
public:
    // A failed read is only noted in m_ok; the root node exists either way, so the destructor has
    // something to free. Tests ask ok() before they go to a node.
    explicit Tree(const QByteArray &xml) : m_root(new TKivXmlNode(nullptr))
    {
        QBuffer buffer;
        buffer.setData(xml);
        buffer.open(QIODevice::ReadOnly);
        m_ok = m_root->read(buffer);
    }
    ~Tree() { free(m_root); }
    // A copy would free the same nodes a second time.
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;

    bool ok() const { return m_ok; }
    // The node at a dotted path below the root; the root for an empty one.
    TKivXmlNode *node(const QString &path) const { return path.isEmpty() ? m_root : m_root->platformChild(path); }

private:
    // Frees a node after its children, depth first.
    static void free(TKivXmlNode *node)
    {
        // The children are gathered before the first delete, since stepping the iterator on from a
        // freed node would read freed memory.
        QList<TKivXmlNode *> children;
        const TKivXmlNodeIterator end = node->endChildren();
        for (TKivXmlNodeIterator it = node->children(QString(), TKivDomFilter::null()); it != end; ++it)
            children.append(*it);
        for (TKivXmlNode *child : children)
            free(child);
        delete node;
    }

    TKivXmlNode *m_root;
    bool m_ok = false;
};

// The odd parts each serve a row or test below: the empty version lets the dictionary answer, loop
// names itself, path has one variant per platform and a general one, and greeting has a German
// text. No node holds dir, so {dir} is filled only where a dictionary gives it.
const QByteArray configuration =
    "<setup vendor=\"Acme\" version=\"\">\n"
    "  <product>Pro</product>\n"
    "  <title>Install {product} {version}</title>\n"
    "  <loop>[{loop}]</loop>\n"
    "  <component name=\"c1\" size=\"12\">\n"
    "    <label>Size {size} of {name} for {product}</label>\n"
    "    <path platform=\"win\">c:\\{dir}</path>\n"
    "    <path platform=\"linux\">/linux/{dir}</path>\n"
    "    <path>generic</path>\n"
    "    <greeting>Hello<localization locale=\"de_DE\">Hallo</localization></greeting>\n"
    "  </component>\n"
    "  <component name=\"two\"><label>second</label></component>\n"
    "</setup>\n";

} // namespace

// QtTest runs the private slots in the order they are declared and pairs a test with its rows by
// the suffix _data, so both names must change together.
class tst_KivMessage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void substituteString_data();
    void substituteString();
    void substituteWithoutDictionary();
    void substituteXml_data();
    void substituteXml();
    void substChildData();
    void runaway_data();
    void runaway();
    void runawayUnknownNames();
    void expandEnvironment_data();
    void expandEnvironment();
    void formatString_data();
    void formatString();
    void factoryMessage();
    void factoryConfig();
    void factoryCopies();
    void factoryProperties();
};

// QtTest calls this before each test function and again before each data row, so a global set by
// one row cannot fill a placeholder in the next.
void tst_KivMessage::init()
{
    TKivPluginBase::sGlobals->clear();
}

// Each row gives up to three sources: the dictionary itself, its parent and the global parameters.
// The rows fix the order in which they are asked and the cases where a placeholder must stay as
// written.
void tst_KivMessage::substituteString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("own"); // name=value pairs
    QTest::addColumn<QStringList>("parent");
    QTest::addColumn<QStringList>("globals");
    QTest::addColumn<bool>("searchUp");
    QTest::addColumn<QString>("expected");

    QTest::newRow("missing name stays") << "{product} {version}" << QStringList("product=P") << QStringList()
                                        << QStringList() << true << "P {version}";
    // A digit rules the text out as a placeholder, so it stays although the dictionary has an
    // entry of that name.
    QTest::newRow("digit in name") << "{x1}" << QStringList("x1=no") << QStringList() << QStringList() << true
                                   << "{x1}";
    // Plain string filling takes no dotted names. The factory does: factoryMessage() fills {a.b}
    // through a nested dictionary.
    QTest::newRow("dotted name") << "{a.b}" << QStringList("a.b=no") << QStringList() << QStringList() << true
                                 << "{a.b}";
    // A value is scanned again once it is in the text: {a} becomes {b}, which becomes x.
    QTest::newRow("value filled in turn") << "{a}" << (QStringList() << "a={b}" << "b=x") << QStringList()
                                          << QStringList() << true << "x";
    // Without searchUp an empty value is an answer, and the placeholder goes. With searchUp, as in
    // the next three rows, it counts as not found: the parent and then the globals are asked, and
    // the placeholder stays if they have nothing.
    QTest::newRow("empty text removes without searchUp") << "[{e}]" << QStringList("e=") << QStringList()
                                                         << QStringList() << false << "[]";
    QTest::newRow("empty text stays with searchUp") << "[{e}]" << QStringList("e=") << QStringList()
                                                    << QStringList() << true << "[{e}]";
    QTest::newRow("empty text, parent has it") << "[{e}]" << QStringList("e=") << QStringList("e=p")
                                               << QStringList() << true << "[p]";
    QTest::newRow("empty text, global has it") << "[{e}]" << QStringList("e=") << QStringList()
                                               << QStringList("e=g") << true << "[g]";
    QTest::newRow("global only with searchUp") << "{g}" << QStringList() << QStringList()
                                               << QStringList("g=global") << true << "global";
    QTest::newRow("global not asked without searchUp") << "{g}" << QStringList() << QStringList()
                                                       << QStringList("g=global") << false << "{g}";
    // The parent dictionary is asked even without searchUp; the flag holds back the globals, not
    // the parent.
    QTest::newRow("parent value") << "{p}" << QStringList() << QStringList("p=parent") << QStringList() << false
                                  << "parent";
    // The {a} inside the value of a is left alone, or the filling would not end.
    QTest::newRow("own placeholder ends") << "{a}!" << QStringList("a=<{a}>") << QStringList() << QStringList()
                                          << true << "<{a}>!";
    // The circle runs {a}, {b}, {a} and stops at the name it began with, which stays in the text.
    QTest::newRow("circle ends") << "{a}" << (QStringList() << "a={b}" << "b={a}") << QStringList()
                                 << QStringList() << true << "{a}";
    // The value {b lacks its brace, but the text after the placeholder supplies it: {a}} becomes
    // {b} and then x. Values are therefore scanned together with what follows them, not on their
    // own.
    QTest::newRow("placeholder ends after its value") << "{a}}" << (QStringList() << "a={b" << "b=x")
                                                      << QStringList() << QStringList() << true << "x";
    // Half a surrogate pair has no valid UTF-8 form, so a detour through UTF-8 would change it. It
    // must come out as it went in.
    QTest::newRow("lone surrogate in the text") << QStringLiteral("{product}") + QChar(0xde82)
                                                << QStringList("product=P") << QStringList() << QStringList()
                                                << true << QStringLiteral("P") + QChar(0xde82);
    QTest::newRow("lone surrogate in a value") << "{a}{product}"
                                               << (QStringList() << QStringLiteral("a=") + QChar(0xd800)
                                                                 << "product=P")
                                               << QStringList() << QStringList() << true
                                               << QString(QChar(0xd800)) + QStringLiteral("P");
    // The count of replacements is bounded: the first kivMaxSubstitutions placeholders become x
    // and the last ten stay.
    QTest::newRow("replacement bound") << QStringLiteral("{a}").repeated(kivMaxSubstitutions + 10)
                                       << QStringList("a=x") << QStringList() << QStringList() << true
                                       << QStringLiteral("x").repeated(kivMaxSubstitutions)
            + QStringLiteral("{a}").repeated(10);
    // The text still to read counts towards the bound as well.
    const QString tail(600 * 1024, QLatin1Char('t'));
    // The value alone is 1024 characters below the bound, but with the tail of 614400 characters
    // the text would pass it. The replacement is refused as a whole, not cut short.
    QTest::newRow("length bound with a long tail")
        << QStringLiteral("{a}") + tail
        << QStringList(QStringLiteral("a=") + QString(kivMaxFilledLength - 1024, QLatin1Char('v'))) << QStringList()
        << QStringList() << true << QStringLiteral("{a}") + tail;
}

// Splits at the first =, so a value may itself contain one, and "e=" sets an empty value.
static void fill(TKivDictionary *dictionary, const QStringList &pairs)
{
    for (const QString &pair : pairs) {
        const int eq = pair.indexOf(QLatin1Char('='));
        dictionary->set(pair.left(eq), pair.mid(eq + 1));
    }
}

void tst_KivMessage::substituteString()
{
    QFETCH(QString, text);
    QFETCH(QStringList, own);
    QFETCH(QStringList, parent);
    QFETCH(QStringList, globals);
    QFETCH(bool, searchUp);
    QFETCH(QString, expected);
    TKivDictionary *top = new TKivDictionary(nullptr);
    // Made on top of the other dictionary, which is thus its parent and gets the names that this
    // one lacks.
    TKivDictionary *dictionary = new TKivDictionary(top);
    fill(top, parent);
    fill(dictionary, own);
    // These go into the shared store that init() empties.
    fill(TKivPluginBase::sGlobals, globals);
    QCOMPARE(kivSubstituteString(text, dictionary, searchUp), expected);
    dictionary->release();
    top->release();
}

// With no dictionary the globals are asked even when searchUp is false, unlike the row where a
// dictionary is given. A name that nobody holds gives a null string from kivSubstituteInstance(),
// while in a text its placeholder stays.
void tst_KivMessage::substituteWithoutDictionary()
{
    TKivPluginBase::sGlobals->set(QStringLiteral("g"), QStringLiteral("global"));
    QCOMPARE(kivSubstituteString(QStringLiteral("{g} {h}"), nullptr, false), QStringLiteral("global {h}"));
    QCOMPARE(kivSubstituteInstance(QStringLiteral("g"), nullptr, false), QStringLiteral("global"));
    QVERIFY(kivSubstituteInstance(QStringLiteral("h"), nullptr, true).isNull());
}

// Here the node is asked first, then the nodes above it if searchUp is set, then the dictionary.
void tst_KivMessage::substituteXml_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("node"); // path below the root; "-" for no node
    QTest::addColumn<QStringList>("dictionary"); // name=value pairs; "-" for no dictionary
    QTest::addColumn<bool>("searchUp");
    QTest::addColumn<QString>("expected");

    // A list with the one text "-" stands for no dictionary at all; an empty list would make an
    // empty dictionary.
    const QStringList none("-");
    QTest::newRow("child text") << "{product}" << "setup" << none << false << "Pro";
    QTest::newRow("attribute") << "{vendor}" << "setup" << none << false << "Acme";
    // The node has size 12 and the dictionary 99: the tree wins.
    QTest::newRow("attribute hides the dictionary") << "{size}" << "setup.component" << QStringList("size=99")
                                                    << true << "12";
    QTest::newRow("search up reaches the parent node") << "{vendor} {product}" << "setup.component" << none
                                                       << true << "Acme Pro";
    // vendor is an attribute of the parent node, which is not asked without searchUp, so the
    // dictionary gives the value.
    QTest::newRow("no search up: dictionary next") << "{vendor}" << "setup.component"
                                                   << QStringList("vendor=Dict") << false << "Dict";
    QTest::newRow("no search up, no dictionary") << "{vendor}" << "setup.component" << none << false
                                                 << "{vendor}";
    // The attribute is there but empty, which counts as not found, as an empty dictionary value
    // does with searchUp.
    QTest::newRow("empty attribute: dictionary next") << "{version}" << "setup" << QStringList("version=2.0")
                                                      << true << "2.0";
    // Tree names may be dotted paths. The path leads to the Linux variant, /linux/{dir}, and the
    // dictionary then fills {dir} with opt.
    QTest::newRow("dotted path, value filled in turn") << "{component.path}" << "setup"
                                                       << QStringList("dir=opt") << true << "/linux/opt";
    // Two components exist; the condition in brackets picks the one whose name attribute is two.
    QTest::newRow("filtered path") << "{component(name=two).label}" << "setup" << none << true << "second";
    QTest::newRow("localized for the language") << "{greeting}" << "setup.component" << none << true
                                                << "Hallo";
    QTest::newRow("digit in name") << "{x1}" << "setup" << QStringList("x1=no") << true << "{x1}";
    // Neither the component nor a node above it holds the name, so the search ends at the top and
    // the dictionary answers.
    QTest::newRow("document node is no source") << "{nothere}" << "setup.component" << QStringList("nothere=D")
                                                << true << "D";
    QTest::newRow("nobody holds it") << "{missing}!" << "setup" << QStringList("other=x") << true
                                     << "{missing}!";
    // Dots are understood only by the tree, so without a node {a.b} stays as in plain string
    // filling.
    QTest::newRow("no node: dictionary only") << "{product} {a.b}" << "-" << QStringList("product=D") << true
                                              << "D {a.b}";
    // The path leads to no node, and the result must be the same as for a null pointer.
    QTest::newRow("null node: dictionary only") << "{product}" << "setup.nosuch" << QStringList("product=D") << true
                                                << "D";
    QTest::newRow("own placeholder in the tree ends") << "{loop}" << "setup" << none << true << "[{loop}]";
    QTest::newRow("lone surrogate in the text") << QString(QChar(0xdc00)) + QStringLiteral("{product}") << "setup"
                                                << none << true << QString(QChar(0xdc00)) + QStringLiteral("Pro");
    QTest::newRow("own placeholder in the dictionary ends") << "{a}" << "setup" << QStringList("a=<{a}>")
                                                            << true << "<{a}>";
}

void tst_KivMessage::substituteXml()
{
    QFETCH(QString, text);
    QFETCH(QString, node);
    QFETCH(QStringList, dictionary);
    QFETCH(bool, searchUp);
    QFETCH(QString, expected);
    // The greeting row needs German. The code stays set for later tests, as init() does not touch
    // it.
    kivSetLanguageCode(QStringLiteral("de_DE"));
    Tree tree(configuration);
    QVERIFY(tree.ok());
    TKivDictionary *dict = nullptr;
    // Tells no dictionary from an empty one; both are legal arguments.
    if (dictionary != QStringList("-")) {
        dict = new TKivDictionary(nullptr);
        fill(dict, dictionary);
    }
    QCOMPARE(kivSubstituteXml(text, node == QLatin1String("-") ? nullptr : tree.node(node), dict, searchUp),
             expected);
    if (dict)
        dict->release();
}

// The placeholders of a child's text are filled from the child's parent upwards, then from the
// dictionary. For component.label, size and name come from the component and product from setup
// above it.
void tst_KivMessage::substChildData()
{
    kivSetLanguageCode(QStringLiteral("de_DE"));
    Tree tree(configuration);
    QVERIFY(tree.ok());
    TKivDictionary dict(nullptr);
    dict.set(QStringLiteral("version"), QStringLiteral("2.0"));
    // Filled against the child's parent, searching up.
    QCOMPARE(kivSubstChildDataXml(QStringLiteral("component.label"), tree.node(QStringLiteral("setup")), &dict),
             QStringLiteral("Size 12 of c1 for Pro"));
    // Asked from the root, the text is still filled against setup, the parent of title: product is
    // Pro there, while version is empty and comes from the dictionary.
    QCOMPARE(kivSubstChildDataXml(QStringLiteral("setup.title"), tree.node(QString()), &dict),
             QStringLiteral("Install Pro 2.0"));
    // A null string, not just an empty one, tells the caller that there is no such child. No node
    // and the null node give the same.
    QVERIFY(kivSubstChildDataXml(QStringLiteral("nosuch"), tree.node(QStringLiteral("setup")), &dict).isNull());
    QVERIFY(kivSubstChildDataXml(QStringLiteral("title"), nullptr, &dict).isNull());
    QVERIFY(kivSubstChildDataXml(QStringLiteral("title"), TKivXmlNode::nullNode(), &dict).isNull());
    // Takes the bare name without braces; vendor belongs to the parent node, so only searchUp
    // finds it.
    QCOMPARE(kivSubstituteInstanceXml(QStringLiteral("vendor"), tree.node(QStringLiteral("setup.component")), true),
             QStringLiteral("Acme"));
    QVERIFY(kivSubstituteInstanceXml(QStringLiteral("vendor"), tree.node(QStringLiteral("setup.component")), false)
                .isNull());
}

// Twelve values that each hold the next one twice, the last a long text:
// filled in full they would give 4096 times that text.
static QStringList doublingValues(const QString &last = QString(3500, QLatin1Char('L')))
{
    QStringList pairs;
    // Runs from a to l and gives xa={xb}{xb} up to xl={xm}{xm}. The names end in letters because a
    // name with a digit would not be filled. Twelve doublings make 4096 copies, with the default
    // text over 14 million characters.
    for (char name = 'a'; name < 'm'; ++name)
        pairs << QStringLiteral("x%1={x%2}{x%2}").arg(QLatin1Char(name)).arg(QLatin1Char(name + 1));
    pairs << QStringLiteral("xm=") + last;
    return pairs;
}

void tst_KivMessage::runaway_data()
{
    QTest::addColumn<bool>("throughXml");
    QTest::newRow("dictionary values") << false;
    QTest::newRow("setup document") << true;
}

void tst_KivMessage::runaway()
{
    QFETCH(bool, throughXml);
    const QStringList pairs = doublingValues();
    // Set up before the filling, whose log message is checked at the end.
    LogCapture log;
    // Taken before the dictionary or tree is built, so the limit of 5000 below covers that work
    // too.
    const qint64 started = threadCpuMs();
    QString result;
    if (throughXml) {
        QByteArray xml = "<setup>\n";
        for (const QString &pair : pairs) {
            const int eq = pair.indexOf(QLatin1Char('='));
            // Makes <xa>{xb}{xb}</xa> and so on. The values hold just letters and braces, so they
            // need no escaping in XML.
            xml += QStringLiteral("  <%1>%2</%1>\n").arg(pair.left(eq), pair.mid(eq + 1)).toUtf8();
        }
        xml += "  <title>{xa}</title>\n</setup>\n";
        Tree tree(xml);
        QVERIFY(tree.ok());
        // All the names are children of setup, the parent of title, so the tree alone feeds the
        // growth and no dictionary is needed.
        result = kivSubstChildDataXml(QStringLiteral("setup.title"), tree.node(QString()), nullptr);
    } else {
        TKivDictionary dictionary(nullptr);
        fill(&dictionary, pairs);
        result = kivSubstituteString(QStringLiteral("{xa}"), &dictionary, true);
    }
    QVERIFY2(result.size() <= kivMaxFilledLength, qPrintable(QString::number(result.size())));
    // 3501 times L: more than one copy of the 3500 was put in, so the filling went on until the
    // bound and did not give up at once.
    QVERIFY(result.startsWith(QString(3500, QLatin1Char('L')) + QLatin1Char('L')));
    // The text is filled from the left, so the second {xb} from the value of xa is still untouched
    // when the bound is met inside the first.
    QVERIFY(result.endsWith(QStringLiteral("{xb}")));
    QVERIFY2(threadCpuMs() - started < 5000, qPrintable(QString::number(threadCpuMs() - started)));
    // Filling one of the other names adds 4 characters, {xm} adds 3496, so it is {xm} that meets
    // the bound and is named in the log.
    QVERIFY(log.contains(QStringLiteral("Placeholder filling stopped at {xm}: the text would grow beyond %1 characters")
                             .arg(kivMaxFilledLength)));
}

// Each of some 300,000 placeholders that nothing holds asks the global
// parameters, which read the settings store.
void tst_KivMessage::runawayUnknownNames()
{
    TKivDictionary dictionary(nullptr);
    // Each {xm} becomes 1000 times {z}, 3000 characters, so the text nears the length bound while
    // nearly all of it consists of names that stay unfilled.
    fill(&dictionary, doublingValues(QStringLiteral("{z}").repeated(1000)));
    const qint64 started = threadCpuMs();
    const QString result = kivSubstituteString(QStringLiteral("{xa}"), &dictionary, true);
    QVERIFY(result.size() <= kivMaxFilledLength);
    QVERIFY(result.startsWith(QStringLiteral("{z}{z}")));
    // Guards the cost of a failed lookup: repeated in full for each {z}, it would show here and
    // not in the result.
    QVERIFY2(threadCpuMs() - started < 3000, qPrintable(QString::number(threadCpuMs() - started)));
}

void tst_KivMessage::expandEnvironment_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // An unset variable leaves nothing behind, whereas an unknown {name} stays in the text.
    QTest::newRow("unset variable vanishes") << "${KIV_UNSET_VARIABLE}/x" << "/x";
    QTest::newRow("no closing brace") << "${HOME" << "${HOME";
    QTest::newRow("value") << "<${KIV_A}>" << "<a>";
    // KIV_B holds ${KIV_A}/b, so the value is scanned again, as dictionary values are.
    QTest::newRow("values expanded in turn") << "${KIV_B}" << "a/b";
    // Only ${NAME} counts: a hyphen is no part of a name, and both the dollar sign and the braces
    // are needed.
    QTest::newRow("not a name") << "${KIV-A} $KIV_A {KIV_A}" << "${KIV-A} $KIV_A {KIV_A}";
    // Filled once to ${KIV_SELF}x; the name inside its own value then stays.
    QTest::newRow("own placeholder ends") << "${KIV_SELF}" << "${KIV_SELF}x";
    QTest::newRow("circle ends") << "${KIV_C1}" << "${KIV_C1}";
    QTest::newRow("beyond Latin-1") << "${KIV_WIDE}" << QString::fromUtf8("日本");
    QTest::newRow("lone surrogate in the text") << QStringLiteral("${KIV_A}") + QChar(0xd800)
                                                << QStringLiteral("a") + QChar(0xd800);
}

void tst_KivMessage::expandEnvironment()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Set anew for each row with the same values, so rows do not depend on each other. The
    // variables stay in the process afterwards.
    qputenv("KIV_A", "a");
    qputenv("KIV_B", "${KIV_A}/b");
    qputenv("KIV_SELF", "${KIV_SELF}x");
    qputenv("KIV_C1", "${KIV_C2}");
    qputenv("KIV_C2", "${KIV_C1}");
    // The environment holds bytes in the local encoding, so this row needs one that can express
    // these characters.
    qputenv("KIV_WIDE", QString::fromUtf8("日本").toLocal8Bit());
    QCOMPARE(kivExpandEnvironmentString(text), expected);
}

// The flags are bits: 1 trims the text and joins runs of white space into one space, 2 takes all
// white space out. With 3 nothing is left for the first to do.
void tst_KivMessage::formatString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");
    const QString text = QStringLiteral(" a  b\n c ");
    QTest::newRow("unchanged") << text << 0 << text;
    QTest::newRow("simplified") << text << 1 << "a b c";
    QTest::newRow("white space removed") << text << 2 << "abc";
    QTest::newRow("both: removal wins") << text << 3 << "abc";
    // The no-break space U+00A0 counts as white space as well.
    QTest::newRow("tabs and other white space") << QString::fromUtf8("a\t\u00a0b") << 2 << "ab";
    QTest::newRow("lone surrogate, white space removed") << QStringLiteral("a \n") + QChar(0xdc00) + QStringLiteral(" b")
                                                         << 2 << QStringLiteral("a") + QChar(0xdc00) + QStringLiteral("b");
    // The two halves of the pair must stay side by side. The literal is split before b because
    // \x80b would be read as one longer escape.
    QTest::newRow("surrogate pair, white space removed") << QString::fromUtf8("a \xf0\x9f\x98\x80 b") << 2
                                                         << QString::fromUtf8("a\xf0\x9f\x98\x80" "b");
}

void tst_KivMessage::formatString()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    QCOMPARE(kivFormatString(text, flags), expected);
}

void tst_KivMessage::factoryMessage()
{
    TKivDictionary *parent = new TKivDictionary(nullptr);
    TKivDictionary *own = new TKivDictionary(parent);
    TKivDictionary *nested = new TKivDictionary(nullptr);
    parent->set(QStringLiteral("product"), QStringLiteral("Pro"));
    nested->set(QStringLiteral("b"), QStringLiteral("deep"));
    own->set(QStringLiteral("a"), nested);
    // own keeps nested alive from here on; {a.b} is still filled from it further down.
    nested->release();

    // own has no product itself, so the text below is filled through its parent.
    TKivMessageFactory factory(own, nullptr, QString(), 1, true);
    // No context: no translation; placeholders, then white space.
    QCOMPARE(factory.message(QStringLiteral("  Install {product}  {missing} ")),
             QStringLiteral("Install Pro {missing}"));
    QCOMPARE(factory.message(QStringLiteral("{a.b}")), QStringLiteral("deep"));
    QCOMPARE(factory.preLocalizedMessage(QStringLiteral("x  {product}")), QStringLiteral("x Pro"));
    // No translation is loaded for this context, so the source text comes back.
    QCOMPARE(factory.message(QStringLiteral("untranslated"), QStringLiteral("SomeContext")),
             QStringLiteral("untranslated"));
    // Without a configuration node there is nothing to look up, whatever the path.
    QVERIFY(factory.configData(QStringLiteral("any.path")).isNull());
    QVERIFY(factory.configMessage(QStringLiteral("any.path")).isEmpty());

    // With format flags 0 the outer spaces survive.
    TKivMessageFactory raw(own, nullptr, QString(), 0, false);
    QCOMPARE(raw.message(QStringLiteral(" {product} ")), QStringLiteral(" Pro "));

    // With neither store nor node there is no source, and the placeholder stays.
    TKivMessageFactory noStore(nullptr, nullptr, QString(), 0, true);
    QCOMPARE(noStore.message(QStringLiteral("{product}")), QStringLiteral("{product}"));
    own->release();
    parent->release();
}

void tst_KivMessage::factoryConfig()
{
    kivSetLanguageCode(QStringLiteral("de_DE"));
    Tree tree(configuration);
    QVERIFY(tree.ok());
    // Store and tree are declared before the factory, which holds pointers to them, and so outlive
    // it.
    TKivDictionary store(nullptr);
    store.set(QStringLiteral("version"), QStringLiteral("2.0"));
    store.set(QStringLiteral("product"), QStringLiteral("hidden by the node"));
    TKivMessageFactory factory(&store, tree.node(QStringLiteral("setup")), QString(), 1, true);
    // configData() gives the text as it stands in the tree, localized but unfilled;
    // configMessage() goes on to fill and format it.
    QCOMPARE(factory.configData(QStringLiteral("title")), QStringLiteral("Install {product} {version}"));
    QCOMPARE(factory.configMessage(QStringLiteral("title")), QStringLiteral("Install Pro 2.0"));
    QCOMPARE(factory.configData(QStringLiteral("component.greeting")), QStringLiteral("Hallo"));
    QVERIFY(factory.configData(QStringLiteral("nosuch")).isNull());
    // message() takes names from the node as well. The two spaces become one through flag 1, and
    // {dir} stays because neither the node nor the store holds it.
    QCOMPARE(factory.message(QStringLiteral("{vendor}:  {component.path}")), QStringLiteral("Acme: /linux/{dir}"));
    // Reachable by name, as scripts call it.
    QString result;
    // Works only while the method is known to the meta-object under this exact name and argument
    // type.
    QVERIFY(QMetaObject::invokeMethod(&factory, "configMessage", Q_RETURN_ARG(QString, result),
                                      Q_ARG(QString, QStringLiteral("title"))));
    QCOMPARE(result, QStringLiteral("Install Pro 2.0"));
    factory.setConfig(nullptr);
    QVERIFY(factory.configData(QStringLiteral("title")).isNull());
    QVERIFY(factory.configMessage(QStringLiteral("title")).isEmpty());
}

void tst_KivMessage::factoryCopies()
{
    TKivDictionary store(nullptr);
    QObject owner;
    TKivMessageFactory source(&store, nullptr, QStringLiteral("ctx"), 2, true);
    source.setObjectName(QStringLiteral("factory"));
    source.setParent(&owner);
    {
        // A copy also takes over the parent and the object name. It leaves the owner again when it
        // is destroyed at the end of the block.
        const TKivMessageFactory copy(source);
        QCOMPARE(copy.parent(), &owner);
        QCOMPARE(copy.objectName(), QStringLiteral("factory"));
        QCOMPARE(copy.context(), QStringLiteral("ctx"));
        QCOMPARE(copy.formatFlags(), 2);
        QCOMPARE(copy.paramStore(), &store);
    }
    TKivMessageFactory assigned(nullptr, nullptr, QString(), 0, false);
    // Assignment, unlike copying, carries over just the factory's own settings.
    assigned = source;
    QCOMPARE(assigned.parent(), static_cast<QObject *>(nullptr)); // the QObject part stays
    QVERIFY(assigned.objectName().isEmpty());
    QCOMPARE(assigned.context(), QStringLiteral("ctx"));
    QCOMPARE(assigned.paramStore(), &store);
    // The object lives on the stack, so it leaves the owner, which deletes the children it still
    // has.
    source.setParent(nullptr);
}

void tst_KivMessage::factoryProperties()
{
    TKivMessageFactory factory(nullptr, nullptr, QStringLiteral("a"), 1, true);
    const QMetaObject *meta = factory.metaObject();
    QCOMPARE(QString::fromLatin1(meta->className()), QStringLiteral("TKivMessageFactory"));
    // Skips the properties inherited from QObject, such as objectName.
    const int offset = meta->propertyOffset();
    QCOMPARE(meta->propertyCount() - offset, 3);
    QCOMPARE(QString::fromLatin1(meta->property(offset).name()), QStringLiteral("context"));
    QCOMPARE(QString::fromLatin1(meta->property(offset + 1).name()), QStringLiteral("config"));
    QCOMPARE(QString::fromLatin1(meta->property(offset + 2).name()), QStringLiteral("formatFlags"));
    // setProperty() returns true only for a declared property; for an unknown name it would add a
    // dynamic one and return false.
    QVERIFY(factory.setProperty("context", QStringLiteral("b")));
    QCOMPARE(factory.context(), QStringLiteral("b"));
    QVERIFY(factory.setProperty("formatFlags", 2));
    QCOMPARE(factory.formatFlags(), 2);
    QCOMPARE(factory.property("formatFlags").toInt(), 2);

    // Lists only what the class itself adds, in the order of declaration.
    const QStringList methods = [meta] {
        QStringList names;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            names.append(QString::fromLatin1(meta->method(i).methodSignature()));
        return names;
    }();
    // The order is part of the check, so a new or moved invokable method must be entered here.
    // Both forms of message() are listed, so a call by name may leave out the context.
    QCOMPARE(methods, QStringList() << "configMessage(QString)" << "configData(QString)"
                                  << "message(QString,QString)" << "message(QString)"
                                  << "preLocalizedMessage(QString)");
}

// Nothing here draws or loads pictures, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(tst_KivMessage)
#include "tst_kivmessage.moc"
