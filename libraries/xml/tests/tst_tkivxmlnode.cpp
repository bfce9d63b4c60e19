/*
 * Checks the XML tree from its bytes to its lookups: reading from devices and streams, the refusal
 * of broken or too deeply nested documents, writing and reading back, and searches by name,
 * filter, platform path and locale. Before a test runs, init() points the process's debug log at a
 * file in a fresh temporary folder, and logLines() reads it back to show what a failed read
 * reported. Trees come from parsed literals or from nodes constructed under a parent, and are
 * mostly compared as written text. One translator, installed at the start, serves the localized
 * lookups.
 */
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include "tkivlog.h"
#include "tkivxmldata.h"
#include "tkivxmlelement.h"
#include "tkivxmlnode.h"
#include "xmltesttools.h"

class tst_TKivXmlNode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QTest calls init and cleanup around every data row as well, so the rows of one table do not
    // see each other's log lines.
    void init();
    void cleanup();

    void read_data();
    void read();
    void readLinksParents();
    void readDevices();
    void longInput_data();
    void longInput();
    void longStartTag();
    void syntaxError_data();
    void syntaxError();
    void syntaxErrorNamesFile();
    void nestingDepth_data();
    void nestingDepth();
    void failedReadKeepsTree();
    void unreadableInput();
    void logSink();
    void nullNodeStaysEmpty();

    void kinds();
    void attributeAndData();
    void childCount();

    void write_data();
    void write();
    void writeIsUtf8();
    void roundTrip_data();
    void roundTrip();

    void lookups();
    void platformChild_data();
    void platformChild();
    void platformPath_data();
    void platformPath();
    void getChildrenData_data();
    void getChildrenData();
    void localized_data();
    void localized();
    void detach();
    void detachRenumbers();
    void detachOthers();

private:
    // The non-empty lines logged so far in this run. A file that cannot be opened gives an empty
    // list as well, so tests that expect no lines rely on init() having checked that the log is
    // open.
    QStringList logLines() const;

    // Holds the log file and the documents a test writes; resetting the pointer deletes the
    // previous run's folder.
    QScopedPointer<QTemporaryDir> m_dir;
    // Stays installed for the whole run, so it is a member and not a local of initTestCase().
    QTranslator m_translator;
};

// What write() puts before the document, line break included. The helper written() leaves it out,
// so expected texts compared with that helper start at the first tag.
static const char *const kDeclaration = "<?xml version='1.0' encoding='utf-8' ?>\n";

void tst_TKivXmlNode::initTestCase()
{
    // The macro must be a string literal, since it is joined to the file name at compile time. If
    // the compiled translation is missing, QTest skips the test functions.
    QVERIFY(m_translator.load(QStringLiteral(KIV_TEST_BINARY_DIR "/tst_xmllookup_de.qm")));
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void tst_TKivXmlNode::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The default log is shared by the process, so it has to be pointed at the new folder before a
    // test makes a read fail.
    TKivLog::defaultLog()->open(m_dir->filePath("log.txt"));
    QVERIFY(TKivLog::defaultLog()->isOpen());
}

void tst_TKivXmlNode::cleanup()
{
    // Comes before the next init() resets m_dir and with it deletes the folder that held the log
    // file.
    TKivLog::defaultLog()->open(QString());
}

QStringList tst_TKivXmlNode::logLines() const
{
    QFile f(m_dir->filePath("log.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringList();
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// ---- reading

void tst_TKivXmlNode::read_data()
{
    QTest::addColumn<QByteArray>("xml");
    // output is the tree written back, without the declaration; texts holds the decoded contents
    // of its text nodes.
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("texts");
    // The list has the three texts directly under setup first and the t inside b last, though t
    // stands before the final line break in the document. The line break after </setup> gives no
    // node.
    QTest::newRow("white space between elements")
        << QByteArray("<setup>\n  <a/>\n  <b>t</b>\n</setup>\n")
        << "<setup>\n  <a></a>\n  <b>t</b>\n</setup>" << QStringList{"\n  ", "\n  ", "\n", "t"};
    // The text on both sides of the comment must end up in one node; the comment itself is not
    // kept, so the output shows no trace of it.
    QTest::newRow("text joined across a comment")
        << QByteArray("<e>a<!-- c -->b</e>") << "<e>ab</e>" << QStringList{"ab"};
    QTest::newRow("text split by a child element")
        << QByteArray("<e>a<c/>b</e>") << "<e>a<c></c>b</e>" << QStringList{"a", "b"};
    // The references split the text for the parser, yet one node is expected. In the output < and
    // & are escaped again, while > stays plain.
    QTest::newRow("references replaced, one text node")
        << QByteArray("<e>x &amp; &lt;&#65;&#x42;&gt;\ny</e>") << "<e>x &amp; &lt;AB>\ny</e>"
        << QStringList{"x & <AB>\ny"};
    // The tree does not remember that text came from a CDATA section: <b> is written back as
    // escaped text.
    QTest::newRow("CDATA joined") << QByteArray("<e>a<![CDATA[<b>]]>c</e>") << "<e>a&lt;b>c</e>"
                                  << QStringList{"a<b>c"};
    QTest::newRow("processing instruction joins text")
        << QByteArray("<e>a<?pi x?>b</e>") << "<e>ab</e>" << QStringList{"ab"};
    QTest::newRow("prolog gives no nodes")
        << QByteArray("<?xml version='1.0'?>\n<!DOCTYPE e>\n<!-- c -->\n<?pi x?>\n<e/>\n<!-- after -->\n")
        << "<e></e>" << QStringList();
    QTest::newRow("line ends normalised") << QByteArray("<e>a\r\nb\rc</e>") << "<e>a\nb\nc</e>"
                                          << QStringList{"a\nb\nc"};
    // A prefix is simply part of the name, and xmlns:x is an attribute like others, sorted after
    // x:a.
    QTest::newRow("prefixes kept") << QByteArray("<x:e xmlns:x='urn:x' x:a='1'/>")
                                   << "<x:e x:a=\"1\" xmlns:x=\"urn:x\"></x:e>" << QStringList();
    // Values are written in double quotes, so a double quote inside becomes &quot; and an
    // apostrophe can stay.
    QTest::newRow("attributes decoded and sorted")
        << QByteArray("<e b='&quot;2&quot;' a='\xc3\xbc' c=\"it's\"/>")
        << QString::fromUtf8("<e a=\"ü\" b=\"&quot;2&quot;\" c=\"it's\"></e>") << QStringList();
    // The bytes c3 a9 are one character in UTF-8 and would be two in ISO-8859-1, so obeying the
    // declaration would show in the text.
    QTest::newRow("declared encoding overridden")
        << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><e>\xc3\xa9</e>") << QString::fromUtf8("<e>é</e>")
        << QStringList{QString::fromUtf8("é")};
    QTest::newRow("internal entity expanded")
        << QByteArray("<!DOCTYPE e [<!ENTITY x 'ok'>]><e>&x;</e>") << "<e>ok</e>" << QStringList{"ok"};
    // The reference leaves no text and is no error either: read() below expects success and an
    // empty log.
    QTest::newRow("external entity not loaded")
        << QByteArray("<!DOCTYPE e [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><e>&x;</e>") << "<e></e>"
        << QStringList();
}

void tst_TKivXmlNode::read()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, output);
    QFETCH(QStringList, texts);
    XmlTree tree;
    QVERIFY(tree.read(xml));
    // White space, comments and instructions outside the top element make no nodes, so one child
    // is left under the plain node.
    QCOMPARE(tree->childCount(QString()), 1);
    QCOMPARE(tree->findChild(QString(), TKivDomFilter::null())->type(), 2);
    QCOMPARE(written(tree.root()), output);
    QCOMPARE(textNodes(tree.root()), texts);
    QVERIFY(logLines().isEmpty());
}

void tst_TKivXmlNode::readLinksParents()
{
    XmlTree tree;
    QVERIFY(tree.read("<setup>\n <a>t</a>\n</setup>"));
    TKivXmlNode *setup = tree->findChild("setup", TKivDomFilter::null());
    QCOMPARE(setup->name(), QString("setup"));
    QCOMPARE(setup->parent(), tree.root());
    // The topmost node has no parent, but parent() answers with the null node, not a null pointer,
    // so calls can be chained on it.
    QVERIFY(tree->parent()->isNull());
    TKivXmlNode *a = setup->findChild("a", TKivDomFilter::null());
    QCOMPARE(a->parent(), setup);
    QCOMPARE(a->findChild("__data__", TKivDomFilter::null())->parent(), a);
    // The white space before and after <a> makes two text nodes; the t belongs to a and is not
    // counted here.
    QCOMPARE(setup->childCount("__data__"), 2);
    QCOMPARE(a->data(), QString("t"));
}

void tst_TKivXmlNode::readDevices()
{
    const QByteArray xml("<r><a k='v'>x</a></r>");
    const QString path = m_dir->filePath("doc.xml");
    {
        // The block ends this QFile's life, which flushes and closes it before the same path is
        // opened for reading.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
    }
    const QString expected("<r><a k=\"v\">x</a></r>");

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    XmlTree fromFile;
    QVERIFY(fromFile->read(file));
    QCOMPARE(written(fromFile.root()), expected);

    QFile streamed(path);
    QVERIFY(streamed.open(QIODevice::ReadOnly));
    // Reading goes through the stream's device; a stream without one is refused, as
    // unreadableInput() shows.
    QTextStream fileStream(&streamed);
    XmlTree fromFileStream;
    QVERIFY(fromFileStream->read(fileStream));
    QCOMPARE(written(fromFileStream.root()), expected);

    QByteArray bytes(xml);
    // A stream over a byte array has a buffer as its device, unlike one over a QString.
    QTextStream bytesStream(&bytes, QIODevice::ReadOnly);
    XmlTree fromBytes;
    QVERIFY(fromBytes->read(bytesStream));
    QCOMPARE(written(fromBytes.root()), expected);

    // Reading again appends a second top element.
    QVERIFY(fromBytes.read(xml));
    QCOMPARE(fromBytes->childCount(QString()), 2);
}

void tst_TKivXmlNode::longInput_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("character");
    // How many bytes of the character lie before the boundary: with 2, a three-byte character is
    // split 2+1.
    QTest::addColumn<int>("bytesBefore");
    const QString twoBytes = QString::fromUtf8("é");
    const QString threeBytes = QString::fromUtf8("中");
    const QString fourBytes = QString::fromUtf8("\xf0\x9f\x98\x80");
    QTest::newRow("text, 2-byte character split 1+1") << "text" << twoBytes << 1;
    QTest::newRow("text, 3-byte character split 1+2") << "text" << threeBytes << 1;
    QTest::newRow("text, 3-byte character split 2+1") << "text" << threeBytes << 2;
    QTest::newRow("text, 4-byte character split 1+3") << "text" << fourBytes << 1;
    QTest::newRow("text, 4-byte character split 2+2") << "text" << fourBytes << 2;
    QTest::newRow("text, 4-byte character split 3+1") << "text" << fourBytes << 3;
    // The control case: the three bytes fit just before the boundary, so nothing is split.
    QTest::newRow("text, character just before the boundary") << "text" << threeBytes << 3;
    QTest::newRow("attribute, 3-byte character split 2+1") << "attribute" << threeBytes << 2;
    QTest::newRow("attribute, 4-byte character split 1+3") << "attribute" << fourBytes << 1;
    QTest::newRow("element name, 2-byte character split 1+1") << "name" << twoBytes << 1;
    QTest::newRow("element name, 3-byte character split 2+1") << "name" << threeBytes << 2;
}

void tst_TKivXmlNode::longInput()
{
    QFETCH(QString, where);
    QFETCH(QString, character);
    QFETCH(int, bytesBefore);
    const int boundary = 8192;
    const QByteArray open = where == "text" ? "<doc><t>" : where == "attribute" ? "<doc><t a='" : "<doc><t";
    // Fills the space up to the character. For text the opening is 8 bytes long, so with
    // bytesBefore 2 the padding is 8192 - 8 - 2 = 8182 bytes and the character starts at byte
    // 8190.
    const QByteArray pad(boundary - open.size() - bytesBefore, 'x');
    const QByteArray tail(9000, 'y');
    QByteArray xml = open + pad + character.toUtf8() + tail;
    // In the name case the end tag has to repeat the whole long name, or the document would not be
    // well-formed.
    xml += where == "text" ? "</t>" : where == "attribute" ? "'></t>" : "></t" + pad + character.toUtf8() + tail + ">";
    // A second character across the next boundary, in text after the element.
    const QByteArray more(2 * boundary - xml.size() - bytesBefore - 3, 'z');
    xml += "<u>" + more + character.toUtf8() + "</u></doc>";
    QVERIFY(xml.size() > 2 * boundary);
    // Guards the layout itself: if the character did not start bytesBefore bytes ahead of the
    // boundary, the test would pass without testing a split.
    QCOMPARE(xml.mid(boundary - bytesBefore, character.toUtf8().size()), character.toUtf8());

    XmlTree tree;
    QVERIFY(tree.read(xml));
    TKivXmlNode *doc = tree->findChild("doc", TKivDomFilter::null());
    const QString value = QString::fromLatin1(pad) + character + QString::fromLatin1(tail);
    // In the name case the element is called t followed by the padding, the character and the
    // tail; otherwise it is plain t.
    TKivXmlNode *t = doc->findChild(where == "name" ? "t" + value : "t", TKivDomFilter::null());
    QVERIFY(!t->isNull());
    if (where == "text") {
        // However many pieces the long text arrives in, it must be gathered in one text node.
        QCOMPARE(t->childCount("__data__"), 1);
        QCOMPARE(t->data(), value);
    } else if (where == "attribute") {
        QCOMPARE(t->attribute("a"), value);
    }
    TKivXmlNode *u = doc->findChild("u", TKivDomFilter::null());
    QCOMPARE(u->childCount("__data__"), 1);
    QCOMPARE(u->data(), QString::fromLatin1(more) + character);
    // Written back with double quotes, it is the document again.
    QCOMPARE(written(tree.root()).toUtf8(), QByteArray(xml).replace('\'', '"'));
}

// One start tag far longer than any piece the reader feeds the parser
// reads like a short one, every attribute in place.
void tst_TKivXmlNode::longStartTag()
{
    QByteArray xml("<doc><e");
    for (int i = 0; i < 100000; ++i)
        xml += " a" + QByteArray::number(i) + "='" + QByteArray::number(i * 7) + "'";
    xml += ">text</e></doc>";
    XmlTree tree;
    QVERIFY(tree.read(xml));
    TKivXmlNode *e = tree->findChild("doc", TKivDomFilter::null())->findChild("e", TKivDomFilter::null());
    QCOMPARE(e->data(), QStringLiteral("text"));
    // Samples the ends and some places between. A value is seven times its attribute's number, so
    // an attribute paired with a neighbour's value would show.
    for (int i : {0, 1, 4095, 50000, 99999})
        QCOMPARE(e->attribute(QStringLiteral("a%1").arg(i)), QString::number(i * 7));
    // The first number that was not written: a missing attribute gives a null string.
    QVERIFY(e->attribute(QStringLiteral("a100000")).isNull());
}

void tst_TKivXmlNode::syntaxError_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Counted from 1, at the place where the parser notices the error, which can be later than its
    // cause.
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");
    QByteArray longDocument("<a>\n");
    for (int i = 0; i < 2000; ++i)
        longDocument += "<b>text</b>\n";
    longDocument += "<c></d>\n</a>\n";
    QTest::newRow("mismatched tag") << QByteArray("<a>\n<b>\n</a>\n") << 3 << "mismatched tag";
    QTest::newRow("element never closed") << QByteArray("<a>\n<b></b>\n") << 3 << "no element found";
    QTest::newRow("empty input") << QByteArray() << 1 << "no element found";
    QTest::newRow("blank input") << QByteArray("  \n") << 2 << "no element found";
    QTest::newRow("second top element") << QByteArray("<a/>\n<b/>") << 2 << "junk after document element";
    QTest::newRow("undefined entity") << QByteArray("<a>&nope;</a>") << 1 << "undefined entity";
    QTest::newRow("invalid UTF-8") << QByteArray("<a>\xff</a>") << 1 << "not well-formed (invalid token)";
    QTest::newRow("duplicate attribute") << QByteArray("<a x='1' x='2'/>") << 1 << "duplicate attribute";
    QTest::newRow("error after the first piece") << longDocument << 2002 << "mismatched tag";
}

void tst_TKivXmlNode::syntaxError()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, line);
    QFETCH(QString, reason);
    XmlTree tree;
    QVERIFY(!tree.read(xml));
    // Nothing of the broken document is kept.
    QCOMPARE(tree->childCount(QString()), 0);
    QVERIFY(tree->findChild("a", TKivDomFilter::null())->isNull());
    const QStringList lines = logLines();
    // One failed read writes exactly one line, not one per parser step.
    QCOMPARE(lines.size(), 1);
    // The line is compared from the separator on, since what the log puts before it is outside
    // this test.
    const QString expected = QString(" : XML syntax error at line %1: %2").arg(line).arg(reason);
    QVERIFY2(lines.first().endsWith(expected), qPrintable(lines.first()));
    // The node keeps the reason for its reader, until a read succeeds.
    QCOMPARE(tree->readErrorString(), reason);
    QCOMPARE(tree->readErrorLine(), line);
    // The same node is read into again: the error kept from the first read has to be gone
    // afterwards.
    QVERIFY(tree.read("<a/>"));
    QCOMPARE(tree->readErrorString(), QString());
    QCOMPARE(tree->readErrorLine(), 0);
}

void tst_TKivXmlNode::syntaxErrorNamesFile()
{
    const QString path = m_dir->filePath("setup.xml");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<setup>\n  <a>\n</setup>\n");
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QTextStream stream(&file);
    XmlTree tree;
    QVERIFY(!tree->read(stream));
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    const QString expected = QString(" : XML syntax error in %1 at line 3: mismatched tag").arg(path);
    QVERIFY2(lines.first().endsWith(expected), qPrintable(lines.first()));
}

void tst_TKivXmlNode::nestingDepth_data()
{
    QTest::addColumn<int>("above");   // levels above the node read into
    QTest::addColumn<int>("depth");   // elements nested in the document
    QTest::addColumn<bool>("readable");
    QTest::addColumn<int>("line");    // of the refusal
    // The rows are reckoned from the class's own bound, so they follow it when it changes.
    const int most = TKivXmlNode::maxDepth;
    QTest::newRow("at the bound") << 0 << most << true << 0;
    // The start tags stand one to a line, so the first element too deep, number most + 1, is on
    // line most + 1.
    QTest::newRow("one level beyond") << 0 << most + 1 << false << most + 1;
    // The same line as for one level too many: reading is refused at the bound, however much
    // deeper the document goes.
    QTest::newRow("100000 levels") << 0 << 100000 << false << most + 1;
    // 100 levels above and most - 100 in the document add up to exactly most, so the bound covers
    // the whole tree and not just the document.
    QTest::newRow("into a node deep in a tree, within the bound") << 100 << most - 100 << true << 0;
    // 100 + (most - 99) is one more than most. The line still counts within the document alone,
    // hence most - 99.
    QTest::newRow("into a node deep in a tree, beyond the bound") << 100 << most - 99 << false << most - 99;
}

void tst_TKivXmlNode::nestingDepth()
{
    QFETCH(int, above);
    QFETCH(int, depth);
    QFETCH(bool, readable);
    QFETCH(int, line);
    XmlTree tree;
    TKivXmlNode *target = tree.root();
    // Every new element goes under the one before it, so the loop ends with a target that has the
    // wanted number of levels above it.
    for (int i = 0; i < above; ++i)
        target = new TKivXmlElement(target, "up");
    QByteArray xml;
    // The line break after each start tag makes the line number equal to the depth; the end tags
    // then share the last line.
    for (int i = 0; i < depth; ++i)
        xml += "<e>\n";
    for (int i = 0; i < depth; ++i)
        xml += "</e>";
    QBuffer buffer(&xml);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(target->read(buffer), readable);
    if (readable) {
        QCOMPARE(target->childCount(QString()), 1);
        return;
    }
    // Refused as not readable, nothing kept, with the reason and line.
    QCOMPARE(target->childCount(QString()), 0);
    QCOMPARE(target->readErrorString(),
             QStringLiteral("elements are nested more than %1 levels deep").arg(TKivXmlNode::maxDepth));
    QCOMPARE(target->readErrorLine(), line);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 1);
    // The document is well-formed, so the refusal is logged as "Could not read XML" and not as a
    // syntax error.
    QVERIFY2(lines.first().endsWith(QStringLiteral(" : Could not read XML: elements are nested more than %1 levels "
                                                   "deep at line %2")
                                        .arg(TKivXmlNode::maxDepth)
                                        .arg(line)),
             qPrintable(lines.first()));
}

void tst_TKivXmlNode::failedReadKeepsTree()
{
    // The target is an element that already has an attribute and children, to show what a failed
    // read does to existing content.
    TKivXmlElement *target = new TKivXmlElement(nullptr, "target");
    XmlTree tree(target);
    target->setAttribute("k", "v");
    new TKivXmlElement(target, "keep");
    new TKivXmlData(target, "text");
    // <keep> is never closed, so the error comes at the end of the input, when x, y and the text
    // have already been parsed.
    QVERIFY(!tree.read("<keep><x/><y>data</y>"));
    // The two children are those added above; a leftover from the broken document would raise the
    // count.
    QCOMPARE(target->childCount(QString()), 2);
    QCOMPARE(target->childCount("keep"), 1);
    QCOMPARE(written(target), QString("<target k=\"v\"><keep></keep>text</target>"));
    QCOMPARE(textNodes(target), QStringList{"text"});

    // The node is usable as before: a good document is added after a bad one.
    QVERIFY(tree.read("<keep>new</keep>"));
    QCOMPARE(target->childCount("keep"), 2);
    // Positions count from 0 among the children of that name, so 1 is the keep just read, after
    // the empty one.
    QCOMPARE(target->child("keep", TKivDomFilter::null(), 1)->data(), QString("new"));
    QCOMPARE(written(target), QString("<target k=\"v\"><keep></keep>text<keep>new</keep></target>"));
}

void tst_TKivXmlNode::unreadableInput()
{
    XmlTree tree;
    // Holds a good document but is not opened; the reader does not open a device itself.
    QBuffer closed;
    closed.setData("<a/>");
    QVERIFY(!tree->read(closed));

    QBuffer writeOnly;
    QVERIFY(writeOnly.open(QIODevice::WriteOnly));
    QVERIFY(!tree->read(writeOnly));

    QString text("<a/>");
    // A stream on a QString has no device, which is reported with a message of its own.
    QTextStream noDevice(&text);
    QVERIFY(!tree->read(noDevice));

    QFile missing(m_dir->filePath("missing.xml"));
    // The open has to fail here, so that the reader gets a closed file. Its name is known all the
    // same and appears in the fourth message.
    QVERIFY(!missing.open(QIODevice::ReadOnly));
    QVERIFY(!tree->read(missing));

    QCOMPARE(tree->childCount(QString()), 0);
    const QStringList lines = logLines();
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(0).endsWith(" : Could not read XML: the input is not open for reading"), qPrintable(lines.at(0)));
    QVERIFY2(lines.at(1).endsWith(" : Could not read XML: the input is not open for reading"), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).endsWith(" : Could not read XML: the text stream has no device"), qPrintable(lines.at(2)));
    QVERIFY2(lines.at(3).endsWith(QString(" : Could not read XML from %1: the input is not open for reading")
                                      .arg(missing.fileName())),
             qPrintable(lines.at(3)));
}

namespace {
// Collects what sinkLine() is given. It outlives a single test, so logSink() clears it first.
QStringList sunk;
void sinkLine(const QString &line)
{
    sunk.append(line);
}
} // namespace

void tst_TKivXmlNode::logSink()
{
    // The debug log made itself the sink; a sink of its own takes the line
    // instead, and without one a failed read logs nothing.
    sunk.clear();
    // The sink is set on the class, not on a tree, so it applies to reads into any node from here
    // on.
    TKivXmlNode::setLogSink(sinkLine);
    XmlTree tree;
    QVERIFY(!tree.read("<a>"));
    TKivXmlNode::setLogSink(nullptr);
    QVERIFY(!tree.read("<b>"));
    // Put back ahead of the comparisons: a failing QCOMPARE leaves the function at once, and later
    // tests need their failures in the log.
    TKivXmlNode::setLogSink(kivDebug);
    // The one line is from <a>, as <b> was read without a sink. The sink gets the bare message;
    // the " : " seen in the log file is added by the log.
    QCOMPARE(sunk, QStringList{QStringLiteral("XML syntax error at line 1: no element found")});
    QCOMPARE(logLines(), QStringList());
    QVERIFY(!tree.read("<c>"));
    QCOMPARE(logLines().size(), 1);
}

void tst_TKivXmlNode::nullNodeStaysEmpty()
{
    TKivXmlNode *null = TKivXmlNode::nullNode();
    // The null node is one shared object that stands for every failed lookup, so a child added to
    // it would turn up under unrelated lookups.
    QCOMPARE(null, &TKivXmlNode::null);
    QVERIFY(null->isNull());
    QVERIFY(!*null);

    // Building under a failed lookup must not fill the shared null node.
    TKivXmlNode *missing = null->findChild("missing", TKivDomFilter::null());
    // Constructors normally append the new node to its parent. With the null node as parent they
    // must leave it untouched and the new node without a parent.
    TKivXmlElement orphan(missing, "x");
    TKivXmlData text(missing, "t");
    TKivXmlNode plain(missing);
    // addChild() answers -1 when it does not take the child; the same goes for a null pointer, at
    // the end of this test.
    QCOMPARE(null->addChild(&orphan), -1);
    QBuffer buffer;
    buffer.setData("<a/>");
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVERIFY(!null->read(buffer));

    QCOMPARE(null->childCount(QString()), 0);
    QVERIFY(null->findChild("x", TKivDomFilter::null())->isNull());
    QVERIFY(null->data().isNull());
    QCOMPARE(written(null), QString());
    QVERIFY(orphan.parent()->isNull());
    // The null node takes no parent either, even when given a real node.
    null->setParent(&plain);
    QVERIFY(null->parent()->isNull());

    TKivXmlNode node(nullptr);
    QCOMPARE(node.addChild(nullptr), -1);
    QCOMPARE(node.childCount(QString()), 0);
}

// ---- nodes

void tst_TKivXmlNode::kinds()
{
    TKivXmlNode plain(nullptr);
    TKivXmlElement element(&plain, "e");
    TKivXmlData text(&element, "t");
    // The kinds tell themselves apart by number: 1 for a plain node, 2 for an element, 3 for text.
    // The other tests compare against these numbers.
    QCOMPARE(plain.type(), 1);
    QCOMPARE(plain.name(), QString("__node__"));
    QCOMPARE(element.type(), 2);
    QCOMPARE(element.name(), QString("e"));
    QCOMPARE(text.type(), 3);
    // Text nodes share this fixed name, which is how lookups such as childCount("__data__") reach
    // them.
    QCOMPARE(text.name(), QString("__data__"));
    QVERIFY(bool(plain));
    QVERIFY(!plain.isNull());

    // Constructors append to the parent and link back to it.
    QCOMPARE(plain.findChild("e", TKivDomFilter::null()), &element);
    QCOMPARE(element.parent(), &plain);
    QCOMPARE(text.parent(), &element);
    TKivXmlNode inner(&element);
    QCOMPARE(inner.parent(), &element);
    QCOMPARE(element.findChild("__node__", TKivDomFilter::null()), &inner);
    QCOMPARE(element.childCount(QString()), 2);

    text.append(" more");
    QCOMPARE(text.data(), QString("t more"));
    // setParent() changes the link upwards alone: the element reports no parent, yet plain still
    // lists it as a child. Taking a node out on both sides is the work of detach().
    element.setParent(nullptr);
    QVERIFY(element.parent()->isNull());
    QCOMPARE(plain.childCount(QString()), 1);
}

void tst_TKivXmlNode::attributeAndData()
{
    XmlTree tree;
    QVERIFY(tree.read("<r a='1' empty=''>x<c k='v'>in</c>y<!-- c -->z<n/></r>"));
    TKivXmlNode *r = tree->findChild("r", TKivDomFilter::null());
    QCOMPARE(r->attribute("a"), QString("1"));
    // A missing attribute gives a null string and an empty one a string that is empty but not
    // null, so callers can tell the two apart.
    QVERIFY(r->attribute("missing").isNull());
    QVERIFY(!r->attribute("empty").isNull());
    QVERIFY(r->attribute("empty").isEmpty());
    QVERIFY(tree->attribute("a").isNull());
    TKivXmlNode *text = r->findChild("__data__", TKivDomFilter::null());
    QCOMPARE(text->type(), 3);
    QVERIFY(text->attribute("a").isNull());
    QVERIFY(TKivXmlNode::nullNode()->attribute("a").isNull());

    // An element's text leaves out its children's text.
    QCOMPARE(r->data(), QString("xyz"));
    QCOMPARE(r->findChild("c", TKivDomFilter::null())->data(), QString("in"));
    // Without a text node the result is null, not merely empty.
    QVERIFY(r->findChild("n", TKivDomFilter::null())->data().isNull());
    QVERIFY(TKivXmlNode::nullNode()->data().isNull());
    QVERIFY(tree->data().isNull());

    // A plain node joins the text nodes among its own children.
    TKivXmlNode plain(nullptr);
    TKivXmlData a(&plain, "a");
    TKivXmlElement e(&plain, "e");
    TKivXmlData inner(&e, "inner");
    TKivXmlData b(&plain, "b");
    // "inner" belongs to the element e and stays out, as it would for an element.
    QCOMPARE(plain.data(), QString("ab"));

    // An element named like text nodes holds no text of its own.
    TKivXmlElement holder(nullptr, "holder");
    TKivXmlElement fake(&holder, "__data__");
    TKivXmlData fakeText(&fake, "hidden");
    TKivXmlData real(&holder, "shown");
    // data() has to go by the kind of a child: going by name, it would also pick up fake, which is
    // an element.
    QCOMPARE(holder.data(), QString("shown"));
}

void tst_TKivXmlNode::childCount()
{
    XmlTree tree;
    QVERIFY(tree.read("<r> <b/> <b/> <c/> </r>"));
    TKivXmlNode *r = tree->findChild("r", TKivDomFilter::null());
    // Same object, other static type: which childCount() runs depends on the type of the pointer,
    // and the two treat an empty name differently.
    TKivXmlElement *element = static_cast<TKivXmlElement *>(r);
    // Four blanks, two b and one c make seven children.
    QCOMPARE(r->childCount(QString()), 7);
    QCOMPARE(r->childCount("b"), 2);
    QCOMPARE(r->childCount("__data__"), 4);
    QCOMPARE(r->childCount("missing"), 0);
    QCOMPARE(element->childCount(QString()), 7);
    // Called through the element type, an empty name means no name, so all seven are counted.
    QCOMPARE(element->childCount(""), 7);
    QCOMPARE(element->childCount("b"), 2);
    QCOMPARE(element->childCount("c"), 1);
    QCOMPARE(element->childCount("missing"), 0);
    // The plain node counts by name; an empty, not null, name is a name.
    QCOMPARE(r->childCount(""), 0);
    QCOMPARE(tree->childCount(QString()), 1);
    QCOMPARE(tree->childCount("r"), 1);
    QCOMPARE(TKivXmlNode::nullNode()->childCount(QString()), 0);
}

// ---- writing

void tst_TKivXmlNode::write_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("attributes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("attribute and text") << "y" << QStringList{"x", "1"} << "<a x=\"1\">y</a>";
    // The null text makes write() leave the text node without a parent, so the element has no
    // children; the rows with "" give it an empty text node. Both are written the same way.
    QTest::newRow("no children: start and end tag") << QString() << QStringList() << "<a></a>";
    // The order follows the character codes, so the capital C comes before the small letters.
    QTest::newRow("attributes by name") << "" << QStringList{"b", "2", "a", "1", "C", "3"}
                                        << "<a C=\"3\" a=\"1\" b=\"2\"></a>";
    QTest::newRow("less-than in text") << "1 < 2" << QStringList() << "<a>1 &lt; 2</a>";
    // The text is already decoded, so the &amp; in it is five ordinary characters and its
    // ampersand is escaped once more.
    QTest::newRow("ampersand in text") << "R&D &amp;" << QStringList() << "<a>R&amp;D &amp;amp;</a>";
    QTest::newRow("quotes and greater-than in text") << "\"q\" 'a' > b" << QStringList()
                                                     << "<a>\"q\" 'a' > b</a>";
    // A > is escaped where it would complete ]]>, which XML forbids in text. After the single
    // bracket in y]>z it stays plain.
    QTest::newRow("end of CDATA in text") << "x]]>y]>z]]]>" << QStringList() << "<a>x]]&gt;y]>z]]]&gt;</a>";
    // A parser turns a bare carriage return into a line feed, so it survives reading back just as
    // a reference. The line feed needs none.
    QTest::newRow("carriage return in text") << "a\r\nb\n" << QStringList() << "<a>a&#13;\nb\n</a>";
    QTest::newRow("special characters in attribute")
        << "" << QStringList{"x", "\"<&>'"} << "<a x=\"&quot;&lt;&amp;>'\"></a>";
    // Reading normalises raw tabs and line ends in a value to blanks, so they are written as
    // references; the real blank stays.
    QTest::newRow("white space in attribute") << "" << QStringList{"x", "a\tb\nc\rd e"}
                                              << "<a x=\"a&#9;b&#10;c&#13;d e\"></a>";
}

void tst_TKivXmlNode::write()
{
    QFETCH(QString, text);
    QFETCH(QStringList, attributes);
    QFETCH(QString, expected);
    TKivXmlNode plain(nullptr);
    TKivXmlElement a(&plain, "a");
    for (int i = 0; i + 1 < attributes.size(); i += 2)
        a.setAttribute(attributes.at(i), attributes.at(i + 1));
    // A null parent keeps the node out of the tree, while an empty text still adds one.
    TKivXmlData data(text.isNull() ? nullptr : &a, text);

    QString out;
    QTextStream stream(&out);
    QVERIFY(plain.write(stream));
    stream.flush();
    QCOMPARE(out, QString(kDeclaration) + expected);
    QCOMPARE(written(&a), expected);
}

void tst_TKivXmlNode::writeIsUtf8()
{
    TKivXmlElement e(nullptr, QString::fromUtf8("größe"));
    e.setAttribute("v", QString::fromUtf8("中"));
    TKivXmlData text(&e, QString::fromUtf8("é\xf0\x9f\x98\x80"));
    QByteArray bytes;
    {
        // The stream hands over the rest of its buffer when it is destroyed, so the bytes are
        // compared after this block.
        QTextStream stream(&bytes, QIODevice::WriteOnly);
        // The declaration says UTF-8 whatever the stream was set to.
        stream.setCodec("ISO-8859-1");
        QVERIFY(e.write(stream));
    }
    // The literals are cut after \x9f because the letter e behind it would be read as another
    // hexadecimal digit.
    QCOMPARE(bytes, QByteArray(kDeclaration) + "<gr\xc3\xb6\xc3\x9f" "e v=\"\xe4\xb8\xad\">\xc3\xa9\xf0\x9f\x98\x80</gr\xc3\xb6\xc3\x9f" "e>");
}

void tst_TKivXmlNode::roundTrip_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("nested with white space") << QByteArray("<setup>\n  <a k='v'>t</a>\n  <b/>\n</setup>");
    QTest::newRow("escaped text") << QByteArray("<a>&lt;tag&gt; &amp; ]]&gt; &#13;</a>");
    QTest::newRow("escaped attribute") << QByteArray("<a v='&quot;&lt;&amp;&#9;&#10;&#13; x'/>");
    QTest::newRow("non-ASCII") << QByteArray("<\xc3\xa9 a='\xe4\xb8\xad'>\xf0\x9f\x98\x80</\xc3\xa9>");
}

void tst_TKivXmlNode::roundTrip()
{
    QFETCH(QByteArray, xml);
    XmlTree first;
    QVERIFY(first.read(xml));
    const QString once = written(first.root());
    XmlTree second;
    QVERIFY2(second.read(once.toUtf8()), qPrintable(once));
    // The first output is compared with the second, not with the source: quotes and empty tags may
    // change on the first pass, but from then on the text has to stay the same.
    QCOMPARE(written(second.root()), once);
    QCOMPARE(textNodes(second.root()), textNodes(first.root()));
    TKivXmlNode *a1 = first->findChild(QString(), TKivDomFilter::null());
    TKivXmlNode *a2 = second->findChild(QString(), TKivDomFilter::null());
    // The rows use different attributes; a name missing on both sides compares equal, so one list
    // serves them all.
    for (const QString &name : {QString("k"), QString("v"), QString("a")})
        QCOMPARE(a2->attribute(name), a1->attribute(name));
}

// ---- lookups

void tst_TKivXmlNode::lookups()
{
    XmlTree tree;
    QVERIFY(tree.read("<setup><b>1</b><b>2</b></setup>"));
    // On the plain node any name finds the top element.
    TKivXmlNode *setup = tree->findChild("anything", TKivDomFilter::null());
    QCOMPARE(setup->name(), QString("setup"));
    // setup has no attribute k, so on the plain node the filter is passed over as well as the
    // name.
    QCOMPARE(tree->findChild(QString(), TKivDomFilter("k=v")), setup);

    QVERIFY(setup->findChild("missing", TKivDomFilter::null())->isNull());
    // No match gives the end iterator, so a loop over the result simply does not run.
    QVERIFY(setup->children("missing", TKivDomFilter::null()) == setup->endChildren());
    QCOMPARE(setup->child("b", TKivDomFilter::null(), 1)->data(), QString("2"));
    // There are two b, at positions 0 and 1; a position beyond them gives the null node, however
    // large.
    QVERIFY(setup->child("b", TKivDomFilter::null(), 2)->isNull());
    QVERIFY(setup->child("b", TKivDomFilter::null(), 100)->isNull());

    // Lookups on a failed lookup stay safe.
    TKivXmlNode *none = setup->findChild("missing", TKivDomFilter::null());
    QVERIFY(none->findChild("b", TKivDomFilter::null())->isNull());
    QVERIFY(none->platformChild("b.c")->isNull());
    QVERIFY(none->platformChildData("b").isNull());
    QVERIFY(none->getChildrenData().isEmpty());
    QVERIFY(none->parent()->isNull());
}

void tst_TKivXmlNode::platformChild_data()
{
    QTest::addColumn<QStringList>("platforms");
    // Position among the b children, or -1 when none is suitable. The rows expect the program to
    // run as the linux platform.
    QTest::addColumn<int>("expected");
    // A child for linux wins wherever it stands; without one the first child with no platform is
    // taken. Here position 1 would do, but position 2 names linux.
    QTest::newRow("windows, none, linux: linux") << QStringList{"windows", "", "linux"} << 2;
    QTest::newRow("windows, none: none") << QStringList{"windows", ""} << 1;
    QTest::newRow("windows only: nothing") << QStringList{"windows"} << -1;
    QTest::newRow("first without platform") << QStringList{"", "", "windows"} << 0;
    QTest::newRow("first linux") << QStringList{"linux", "linux"} << 0;
    QTest::newRow("linux after candidates") << QStringList{"", "mac", "", "linux"} << 3;
    // Neither "Linux" nor "linux " equals linux, and neither counts as having no platform, so
    // nothing is left to fall back on.
    QTest::newRow("platform compared exactly") << QStringList{"Linux", "linux "} << -1;
    QTest::newRow("no children of the name") << QStringList() << -1;
}

void tst_TKivXmlNode::platformChild()
{
    QFETCH(QStringList, platforms);
    QFETCH(int, expected);
    XmlTree tree(new TKivXmlElement(nullptr, "r"));
    // A child of another name comes first, so that positions among the b children differ from
    // positions among all children.
    new TKivXmlElement(tree.root(), "other");
    QList<TKivXmlNode *> bs;
    for (int i = 0; i < platforms.size(); ++i) {
        TKivXmlElement *b = new TKivXmlElement(tree.root(), "b");
        // The text of each b is its own position, which lets platformChildData() be checked
        // against the same expected number.
        new TKivXmlData(b, QString::number(i));
        if (!platforms.at(i).isEmpty())
            b->setAttribute("platform", platforms.at(i));
        bs.append(b);
    }
    TKivXmlNode *found = tree->platformChild("b");
    if (expected < 0) {
        QVERIFY(found->isNull());
        QVERIFY(tree->platformChildData("b").isNull());
    } else {
        QCOMPARE(found, bs.at(expected));
        QCOMPARE(tree->platformChildData("b"), QString::number(expected));
    }
}

void tst_TKivXmlNode::platformPath_data()
{
    QTest::addColumn<QString>("path");
    // Starts the path at the plain node above setup when true, at setup itself otherwise.
    QTest::addColumn<bool>("fromRoot");
    QTest::addColumn<QString>("expected");
    // The first component is for windows and is passed over; the next has no platform and is
    // taken. Its own text is c1, without the texts of its installers.
    QTest::newRow("one step") << "component" << false << "c1";
    // The platform is chosen anew at the second step: among the three installers of the exe
    // component, linux beats the plain one ahead of it.
    QTest::newRow("two steps, platform at each") << "component.installer" << false << "linux installer";
    QTest::newRow("filter") << "component(type=doc).installer" << false << "doc installer";
    QTest::newRow("filter of two conditions") << "component(type=rpm;size=2).installer" << false << "rpm2";
    // Three components are of type rpm, but one is for windows and one for solaris, which leaves
    // the one of size 2.
    QTest::newRow("filter, then platform") << "component(type=rpm).installer" << false << "rpm2";
    QTest::newRow("filter matching none") << "component(type=none).installer" << false << QString();
    // What follows the closing bracket is dropped, so this step is the same as
    // component(type=doc).
    QTest::newRow("filter found inside the part") << "component(type=doc)tail.installer" << false
                                                  << "doc installer";
    // Without a closing bracket there is no filter, and no element is called component(type=doc.
    QTest::newRow("unclosed filter is part of the name") << "component(type=doc.installer" << false << QString();
    QTest::newRow("empty parts dropped") << ".component..installer." << false << "linux installer";
    QTest::newRow("missing last step") << "component.missing" << false << QString();
    QTest::newRow("missing first step") << "missing.installer" << false << QString();
    QTest::newRow("text node as last step") << "component.installer.__data__" << false << "linux installer";
    QTest::newRow("empty path") << "" << false << QString();
    QTest::newRow("dots only") << "..." << false << QString();
    // From the plain node the first step is spent on the top element, whatever name it gives.
    QTest::newRow("from the plain node") << "setup.component.installer" << true << "linux installer";
    QTest::newRow("plain node ignores the name") << "other.component.installer" << true << "linux installer";
    // The surrogate stands behind the bracket like the tail above, and must not keep the filter
    // from being recognised.
    QTest::newRow("filter before a lone surrogate") << QStringLiteral("component(type=doc)") + QChar(0xde82)
            + QStringLiteral(".installer") << false << "doc installer";
}

void tst_TKivXmlNode::platformPath()
{
    QFETCH(QString, path);
    QFETCH(bool, fromRoot);
    QFETCH(QString, expected);
    XmlTree tree;
    QVERIFY(tree.read("<setup>"
                      "<component type='rpm' platform='windows'><installer>windows</installer></component>"
                      "<component type='exe'>c1<installer platform='mac'>mac</installer>"
                      "<installer>plain</installer><installer platform='linux'>linux installer</installer>"
                      "</component>"
                      "<component type='doc'><installer>doc installer</installer></component>"
                      "<component type='rpm' size='2'><installer>rpm2</installer></component>"
                      "<component type='rpm' size='3' platform='solaris'><installer>solaris</installer></component>"
                      "</setup>"));
    TKivXmlNode *start = fromRoot ? tree.root() : tree->findChild("setup", TKivDomFilter::null());
    QCOMPARE(start->platformChild(path)->isNull(), expected.isNull());
    const QString data = start->platformChildData(path);
    QCOMPARE(data, expected);
    // QCOMPARE takes a null and an empty string as equal, so nullness is compared on its own.
    QCOMPARE(data.isNull(), expected.isNull());
}

void tst_TKivXmlNode::getChildrenData_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("sorted by name") << QByteArray("<r><z>1</z><b>2</b></r>") << QStringList{"2", "1"};
    QTest::newRow("text nodes left out") << QByteArray("<r>x<z>1</z> <b>2</b>y</r>") << QStringList{"2", "1"};
    // a comes before b by name; the two b keep their order, which gives 1, 2, 3.
    QTest::newRow("same names in document order")
        << QByteArray("<r><b>2</b><a>1</a><b>3</b></r>") << QStringList{"1", "2", "3"};
    // a has no text and that of b lies deeper, in c. Both still give a null entry, so the list has
    // one entry for each child element.
    QTest::newRow("children without text") << QByteArray("<r><a/><b><c>deep</c></b></r>")
                                           << QStringList{QString(), QString()};
    QTest::newRow("text only") << QByteArray("<r>x</r>") << QStringList();
}

void tst_TKivXmlNode::getChildrenData()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);
    XmlTree tree;
    QVERIFY(tree.read(xml));
    const QStringList data = tree->findChild("r", TKivDomFilter::null())->getChildrenData();
    QCOMPARE(data, expected);
    for (int i = 0; i < data.size(); ++i)
        QCOMPARE(data.at(i).isNull(), expected.at(i).isNull());

    // A plain node gives its children in document order.
    TKivXmlNode plain(nullptr);
    TKivXmlElement z(&plain, "z");
    TKivXmlData one(&z, "1");
    TKivXmlData text(&plain, "t");
    TKivXmlElement b(&plain, "b");
    TKivXmlData two(&b, "2");
    // z stands before b here and is not sorted behind it; the text node between them gives no
    // entry.
    QCOMPARE(plain.getChildrenData(), (QStringList{"1", "2"}));
}

void tst_TKivXmlNode::localized_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    const QByteArray hello("<r><msg>Hello<localization locale='de_DE'>Guten Tag</localization>"
                           "<localization locale='ja_JP'>\xe4\xbb\x8a\xe6\x97\xa5\xe3\x81\xaf</localization></msg></r>");
    const QByteArray helloSetup("<r><msg i18n='setup'>Hello<localization locale='de_DE'>Guten Tag</localization></msg></r>");
    QTest::newRow("localization for the locale") << hello << "de_DE" << "Guten Tag";
    QTest::newRow("another localization") << hello << "ja_JP" << QString::fromUtf8("今日は");
    // Hello is translated in the setup context. Without an i18n attribute the lookup is in
    // @default, which has no entry, so the source text stays.
    QTest::newRow("no localization, no translation in @default") << hello << "fr_FR" << "Hello";
    QTest::newRow("locale compared exactly") << hello << "de" << "Hello";
    QTest::newRow("localization wins over translation") << helloSetup << "de_DE" << "Guten Tag";
    // The asked locale selects among localization children alone. The translation comes from
    // whichever translator is installed, here the German one, although fr_FR is asked for.
    QTest::newRow("translated in the i18n context") << helloSetup << "fr_FR" << "Hallo";
    QTest::newRow("translated in @default") << QByteArray("<r><msg>Welcome</msg></r>") << "fr_FR" << "Willkommen";
    QTest::newRow("empty i18n means @default") << QByteArray("<r><msg i18n=''>Welcome</msg></r>") << "fr_FR"
                                               << "Willkommen";
    // Welcome is translated in @default but not in setup. A named context does not fall back to
    // @default.
    QTest::newRow("context of another text") << QByteArray("<r><msg i18n='setup'>Welcome</msg></r>") << "fr_FR"
                                             << "Welcome";
    QTest::newRow("non-ASCII source text translated")
        << QByteArray("<r><msg i18n='setup'>Gr\xc3\xbc\xc3\x9f" "e</msg></r>") << "fr_FR" << QString::fromUtf8("Viele Grüße");
    QTest::newRow("untranslated non-ASCII text kept")
        << QByteArray("<r><msg>\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9</msg></r>") << "fr_FR" << QString::fromUtf8("日本 é");
    // The platform decides first which msg is used, and then its own localization; the
    // translatable Welcome is not considered.
    QTest::newRow("platform child first")
        << QByteArray("<r><msg platform='windows'>Win</msg><msg>Welcome</msg>"
                      "<msg platform='linux'>Linux<localization locale='de_DE'>Linux de</localization></msg></r>")
        << "de_DE" << "Linux de";
    // A missing node gives a null string, while the node without text in the next row gives an
    // empty one that is not null.
    QTest::newRow("missing node") << QByteArray("<r><other>x</other></r>") << "de_DE" << QString();
    QTest::newRow("node without text") << QByteArray("<r><msg><localization locale='de_DE'>x</localization></msg></r>")
                                       << "fr_FR" << "";
}

void tst_TKivXmlNode::localized()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    XmlTree tree;
    QVERIFY(tree.read(xml));
    TKivXmlNode *r = tree->findChild("r", TKivDomFilter::null());
    const QString text = r->localizedPlatformChildData("msg", locale);
    QCOMPARE(text, expected);
    QCOMPARE(text.isNull(), expected.isNull());
}

void tst_TKivXmlNode::detach()
{
    XmlTree tree(new TKivXmlElement(nullptr, "r"));
    TKivXmlElement *first = new TKivXmlElement(tree.root(), "b");
    TKivXmlElement *second = new TKivXmlElement(tree.root(), "b");
    new TKivXmlData(second, "second");

    TKivXmlNode *taken = tree->detach("b", TKivDomFilter::null());
    // A detached node no longer hangs in the tree, so it gets a tree holder of its own.
    XmlTree detached(taken);
    QCOMPARE(taken, first);
    QVERIFY(taken->parent()->isNull());
    QCOMPARE(tree->findChild("b", TKivDomFilter::null()), second);
    QCOMPARE(tree->childCount("b"), 1);
    // The element type has its own childCount(), as childCount() above shows, so both counts must
    // follow the detaching.
    QCOMPARE(static_cast<TKivXmlElement *>(tree.root())->childCount("b"), 1);
    QCOMPARE(written(tree.root()), QString("<r><b>second</b></r>"));
    QCOMPARE(written(taken), QString("<b></b>"));

    // Nothing selected: the null node, and the tree stays.
    QVERIFY(tree->detach("missing", TKivDomFilter::null())->isNull());
    // The remaining b has no attribute k, so the name fits but the filter does not.
    QVERIFY(tree->detach("b", TKivDomFilter("k=v"))->isNull());
    QCOMPARE(tree->childCount(QString()), 1);

    // The last child of a name leaves no trace in the index.
    XmlTree last(tree->detach("b", TKivDomFilter::null()));
    QCOMPARE(last.root(), static_cast<TKivXmlNode *>(second));
    QCOMPARE(tree->childCount("b"), 0);
    QCOMPARE(tree->childCount(QString()), 0);
    // With no name the iteration covers every child, so an empty entry left for b must not make it
    // start anywhere but at the end.
    QVERIFY(tree->children(QString(), TKivDomFilter::null()) == tree->endChildren());
    QVERIFY(TKivXmlNode::nullNode()->detach(QString(), TKivDomFilter::null())->isNull());
}

void tst_TKivXmlNode::detachRenumbers()
{
    XmlTree tree;
    QVERIFY(tree.read("<r>x<a>a1</a><b k='v'>b1</b>y<b>b2</b><c>c1</c><a>a2</a>z</r>"));
    TKivXmlNode *r = tree->findChild("r", TKivDomFilter::null());

    // The children are x, a1, b1, y, b2, c1, a2, z at positions 0 to 7. Taking out position 2
    // moves the last five down to 2 to 6, and the lookups below go through those new positions.
    XmlTree b1(r->detach("b", TKivDomFilter::null()));
    QCOMPARE(b1->data(), QString("b1"));
    // Every position after the detached child moved down by one.
    QCOMPARE(written(r), QString("<r>x<a>a1</a>y<b>b2</b><c>c1</c><a>a2</a>z</r>"));
    QCOMPARE(r->findChild("b", TKivDomFilter::null())->data(), QString("b2"));
    QCOMPARE(r->findChild("c", TKivDomFilter::null())->data(), QString("c1"));
    QCOMPARE(r->child("a", TKivDomFilter::null(), 1)->data(), QString("a2"));
    QCOMPARE(r->data(), QString("xyz"));
    // By name a comes first with both its children, then b and c, although a2 stands last among
    // the elements.
    QCOMPARE(r->getChildrenData(), (QStringList{"a1", "a2", "b2", "c1"}));

    XmlTree a1(r->detach("a", TKivDomFilter::null()));
    // Takes the first of three text nodes, so that text positions, too, are tested after a
    // removal.
    XmlTree text(r->detach("__data__", TKivDomFilter::null()));
    QCOMPARE(text->data(), QString("x"));
    QCOMPARE(written(r), QString("<r>y<b>b2</b><c>c1</c><a>a2</a>z</r>"));
    QCOMPARE(r->data(), QString("yz"));
    QCOMPARE(r->getChildrenData(), (QStringList{"a2", "b2", "c1"}));
    // y, b2, c1, a2 and z are left.
    QCOMPARE(static_cast<TKivXmlElement *>(r)->childCount(""), 5);
    QCOMPARE(static_cast<TKivXmlElement *>(r)->childCount("a"), 1);

    // Children added afterwards are indexed at the right positions.
    TKivXmlElement *added = new TKivXmlElement(r, "b");
    new TKivXmlData(added, "b3");
    QCOMPARE(r->child("b", TKivDomFilter::null(), 1), added);
    QCOMPARE(written(r), QString("<r>y<b>b2</b><c>c1</c><a>a2</a>z<b>b3</b></r>"));
}

void tst_TKivXmlNode::detachOthers()
{
    // A plain node gives its first child whatever the name.
    XmlTree tree;
    QVERIFY(tree.read("<setup><a/></setup>"));
    XmlTree setup(tree->detach("requirements", TKivDomFilter::null()));
    QCOMPARE(setup->name(), QString("setup"));
    QCOMPARE(tree->childCount(QString()), 0);
    QVERIFY(setup->parent()->isNull());
    QCOMPARE(written(setup.root()), QString("<setup><a></a></setup>"));

    // With a filter, the first child that passes.
    XmlTree filtered;
    QVERIFY(filtered.read("<r><c k='1'>one</c><c k='2'>two</c><c k='2'>three</c></r>"));
    TKivXmlNode *r = filtered->findChild("r", TKivDomFilter::null());
    // The first c has k=1 and is passed over; of the two that fit, the earlier one goes and
    // "three" stays.
    XmlTree two(r->detach("c", TKivDomFilter("k=2")));
    QCOMPARE(two->data(), QString("two"));
    QCOMPARE(written(r), QString("<r><c k=\"1\">one</c><c k=\"2\">three</c></r>"));
    // With no name, the first child in name order.
    XmlTree any(r->detach(QString(), TKivDomFilter("k=2")));
    // Of the two c left, "one" fails the filter, so "three" is taken although no name was given.
    QCOMPARE(any->data(), QString("three"));
    QCOMPARE(r->childCount("c"), 1);
}

// Runs the tests under a QCoreApplication, which needs no display and is the object that
// initTestCase() installs the translator on.
QTEST_GUILESS_MAIN(tst_TKivXmlNode)
#include "tst_tkivxmlnode.moc"
