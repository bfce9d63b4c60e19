/*
 * Runs small script programs in the application's script engine and compares their results, and
 * the native objects behind them, with expected values. initTestCase() loads one XML document for
 * the whole run; init() publishes it and its setup element as script globals before each test row,
 * and cleanup() removes the names that publish() recorded. Tests add their own globals through
 * publish() and run programs through eval(). Many published values point at objects on a test's
 * stack, so scripts may use them only while that test function runs.
 */
#include <QListWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "kivscripttypes.h"
#include "tkivdictionary.h"
#include "tkivdynamicuimanager.h"
#include "tkivitemviews.h"
#include "tkivlog.h"
#include "tkivxmlnode.h"

class tst_ScriptPrototypes : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the first two once for the whole run, and init() and cleanup() around every
    // test function and every data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // per row.
    void listWidgetAddItem_data();
    void listWidgetAddItem();
    void listWidgetItem();
    void listWidgetItemIcon();
    void notTheType_data();
    void notTheType();

    void xmlLookups_data();
    void xmlLookups();
    void xmlChildOrder();
    void xmlDetach();
    void xmlFiles();

    void dictionary();
    void dictionaryInterpolate_data();
    void dictionaryInterpolate();

private:
    QScriptValue eval(const QString &program);
    void publish(const QString &name, const QScriptValue &value);

    // Borrowed from the default UI manager and shared by all tests, so a global left behind by one
    // test is visible to the next.
    QScriptEngine *m_engine = nullptr;
    TKivXmlNode *m_document = nullptr;
    // Replaced in every init(), so files written by one test row are gone in the next.
    QScopedPointer<QTemporaryDir> m_dir;
    QStringList m_published;
};

void tst_ScriptPrototypes::initTestCase()
{
    // Using the manager's own engine gives the tests the prototypes and the util global that are
    // set up there.
    m_engine = TKivDynamicUiManager::defaultUiManager()->engine();
    m_document = new TKivXmlNode(nullptr);
    QFile file(QFINDTESTDATA("data/setup.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(m_document->read(file));
}

void tst_ScriptPrototypes::cleanupTestCase()
{
    // The configuration tree is left to the process end: it does not own
    // its children.
}

void tst_ScriptPrototypes::init()
{
    // Resetting the pointer deletes the previous QTemporaryDir, which removes its directory with
    // all files in it.
    m_dir.reset(new QTemporaryDir);
    TKivLog::defaultLog()->open(m_dir->filePath("log.txt"));
    publish(QStringLiteral("document"), m_engine->toScriptValue(m_document));
    publish(QStringLiteral("setup"),
            m_engine->toScriptValue(m_document->findChild(QStringLiteral("setup"), TKivDomFilter::null())));
}

void tst_ScriptPrototypes::cleanup()
{
    // Setting an invalid QScriptValue removes the property, so a later use of the name fails
    // instead of reaching a dead object.
    for (const QString &name : qAsConst(m_published))
        m_engine->globalObject().setProperty(name, QScriptValue());
    m_published.clear();
    TKivLog::defaultLog()->open(QString());
    // eval() clears the exceptions of its own programs, so this catches only one raised by another
    // way into the engine.
    QVERIFY(!m_engine->hasUncaughtException());
}

// Returns the value of the program's last expression. If the program throws, the exception is
// logged and cleared and the returned value is the error itself, so a comparison with the expected
// text fails. A caller that ignores the result sees no more than the warning.
QScriptValue tst_ScriptPrototypes::eval(const QString &program)
{
    QScriptValue result = m_engine->evaluate(program);
    if (m_engine->hasUncaughtException()) {
        qWarning("%s", qPrintable(m_engine->uncaughtException().toString()));
        m_engine->clearExceptions();
    }
    return result;
}

// Sets a script global for the current test row only. Publishing a name twice is harmless: the
// later value wins and cleanup() just removes the name twice.
void tst_ScriptPrototypes::publish(const QString &name, const QScriptValue &value)
{
    m_engine->globalObject().setProperty(name, value);
    m_published.append(name);
}

void tst_ScriptPrototypes::listWidgetAddItem_data()
{
    QTest::addColumn<bool>("custom");
    QTest::newRow("toolkit list widget") << false;
    QTest::newRow("the system's list widget") << true;
}

void tst_ScriptPrototypes::listWidgetAddItem()
{
    QFETCH(bool, custom);
    QScopedPointer<QListWidget> list(custom ? new TKivListWidget(nullptr) : new QListWidget);
    list->addItems(QStringList() << "one" << "two" << "three");
    // By default newQObject() leaves ownership with C++, so the scoped pointer still deletes the
    // list.
    publish(QStringLiteral("list"), m_engine->newQObject(list.data()));
    eval("list.addItem('four')");
    QCOMPARE(list->count(), 4);
    QCOMPARE(list->item(3)->text(), QStringLiteral("four"));
    // The widget's own functions stay reachable next to the prototype's.
    QCOMPARE(eval("list.count").toInt32(), 4);
}

void tst_ScriptPrototypes::listWidgetItem()
{
    // Items made and changed by a script are checked from both sides: natively through the list
    // and in the script through the returned item. Agreement shows that the script works on the
    // list's own item and not on a copy.
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    publish(QStringLiteral("list"), m_engine->newQObject(&list));
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::red);
    publish(QStringLiteral("icon"), m_engine->newVariant(QIcon(pixmap)));
    eval("var item = util.addItemToListWidget(list, 'Volume', icon);"
         "item.setData(33, 'message'); item.setData(34, '/opt'); item.setData(32, 1);");
    QListWidgetItem *item = list.item(0);
    QCOMPARE(item->data(33).toString(), QStringLiteral("message"));
    QCOMPARE(item->data(34).toString(), QStringLiteral("/opt"));
    QCOMPARE(eval("item.data(33)").toString(), QStringLiteral("message"));
    QCOMPARE(eval("item.data(32) == 1").toBool(), true);
    // Role 0 is Qt::DisplayRole, so this reads the text given when the item was made.
    QCOMPARE(eval("item.data(0)").toString(), QStringLiteral("Volume"));

    eval("item.setSelected(true)");
    QVERIFY(item->isSelected());
    eval("item.setSelected(false)");
    QVERIFY(!item->isSelected());

    // An item of no list widget is left alone.
    QListWidgetItem loose(QStringLiteral("loose"));
    // The item lives on the stack and has no list: setSelected() must change nothing, while
    // setData() still works because the item itself stores the data.
    publish(QStringLiteral("loose"), m_engine->toScriptValue(&loose));
    eval("loose.setSelected(true); loose.setData(33, 'kept')");
    QVERIFY(!loose.isSelected());
    QCOMPARE(loose.data(33).toString(), QStringLiteral("kept"));
}

void tst_ScriptPrototypes::listWidgetItemIcon()
{
    QListWidgetItem item(QStringLiteral("volume"));
    publish(QStringLiteral("item"), m_engine->toScriptValue(&item));
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // One red pixel off the centre of the blue image makes a mirrored, turned or blank copy
    // compare unequal.
    image.setPixel(2, 3, qRgb(255, 0, 0));
    publish(QStringLiteral("icon"), m_engine->newVariant(QIcon(QPixmap::fromImage(image))));
    eval("item.icon = icon");
    // The first read goes to the native role, the second through the script property, so the
    // setter and the getter are checked apart.
    const QIcon stored = qvariant_cast<QIcon>(item.data(Qt::DecorationRole));
    QVERIFY(!stored.isNull());
    const QIcon read = qvariant_cast<QIcon>(eval("item.icon").toVariant());
    QCOMPARE(read.availableSizes(), QList<QSize>() << QSize(6, 6));
    // toImage() may return another pixel format, and QImage treats images of different formats as
    // unequal, hence the conversion.
    QCOMPARE(read.pixmap(6, 6).toImage().convertToFormat(QImage::Format_ARGB32), image);
    // On anything but an item the property reads as a null icon.
    QVERIFY(qvariant_cast<QIcon>(eval("Object.getPrototypeOf(item).icon").toVariant()).isNull());
}

// Each program borrows a prototype function with call() and gives it a "this" of the wrong type.
// The answer is the fallback value as text; a thrown error would show up as the error's text
// instead.
void tst_ScriptPrototypes::notTheType_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("answer");
    // Without an item, data() returns an invalid QVariant, which the script sees as undefined.
    QTest::newRow("item data on a plain object") << "item.data.call({}, 0)" << "undefined";
    QTest::newRow("node isNull on a number") << "setup.isNull.call(5)" << "true";
    QTest::newRow("node isNull on a dictionary") << "setup.isNull.call(util.newDictionary())" << "true";
    QTest::newRow("node data on a plain object") << "setup.data.call({})" << "";
    QTest::newRow("node hasChild on a plain object") << "setup.hasChild.call({}, 'product')" << "false";
    QTest::newRow("node childCount on a plain object") << "setup.childCount.call({})" << "0";
    QTest::newRow("node readFromFile on a plain object") << "setup.readFromFile.call({}, 'x')" << "false";
    QTest::newRow("dictionary getString on a node") << "util.newDictionary().getString.call(setup, 'k')" << "";
    // The two spaces must survive: without a dictionary the message comes back untouched, whereas
    // a real one would also shrink the white space.
    QTest::newRow("dictionary interpolate on a node")
        << "util.newDictionary().interpolate.call(setup, 'A  {x}')" << "A  {x}";
}

void tst_ScriptPrototypes::notTheType()
{
    QFETCH(QString, program);
    QFETCH(QString, answer);
    // This item only lends its data function to the first row's program.
    QListWidgetItem item;
    publish(QStringLiteral("item"), m_engine->toScriptValue(&item));
    QCOMPARE(eval(program).toString(), answer);
}

void tst_ScriptPrototypes::xmlLookups_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("answer");
    QTest::newRow("document child is the top element") << "document.child().childCount('version')" << "1";
    QTest::newRow("named child") << "setup.child(0, 'version').data()" << "2.0";
    // Indexes start at 0, so child(1, 'component') is the second component.
    QTest::newRow("second named child") << "setup.child(0, 'components').child(1, 'component').attribute('name')"
                                        << "docs";
    QTest::newRow("index past the last") << "setup.child(5, 'version').isNull()" << "true";
    QTest::newRow("attribute") << "setup.child(0, 'locationPage').attribute('hide')" << "False";
    // Strict equality holds only for an empty string; undefined or null would give "false".
    QTest::newRow("missing attribute is null") << "setup.child(0, 'locationPage').attribute('none') === ''"
                                               << "true";
    QTest::newRow("attribute of the document node") << "document.attribute('hide')" << "";
    // A failed lookup gives a node on which functions can still be called, so scripts test
    // isNull() and not the value itself.
    QTest::newRow("missing child is the null node") << "setup.child(0, 'absent').isNull()" << "true";
    QTest::newRow("present child") << "setup.child(0, 'product').isNull()" << "false";
    QTest::newRow("hasChild of a present name") << "setup.hasChild('locationPage')" << "true";
    QTest::newRow("hasChild of a missing name") << "setup.hasChild('absent')" << "false";
    QTest::newRow("childCount of all, text included") << "setup.childCount() > setup.childCount('root')" << "true";
    QTest::newRow("childCount of a name") << "setup.childCount('root')" << "3";
    // Goes down to version, up to its parent and down again; the same text shows that parent() led
    // back to setup.
    QTest::newRow("parent") << "setup.child(0, 'version').parent().child(0, 'version').data()" << "2.0";
    // setup has three root children, as the childCount row shows, and the platform lookup has to
    // settle on the one holding /usr.
    QTest::newRow("platform child") << "setup.platformChild('root').data()" << "/usr";
    // The dot separates two levels, message inside locationPage. The lookup leaves the placeholder
    // unfilled.
    QTest::newRow("platform child data of a path") << "setup.platformChildData('locationPage.message')"
                                                   << "Needs {space_required} of space.";
    QTest::newRow("localized for its locale") << "setup.localizedPlatformChildData('product', 'de_DE')"
                                              << "Bearbeiter";
    // No French text is expected, so the lookup falls back to Editor; trim() drops white space
    // around the text in the file.
    QTest::newRow("localized, other locale") << "setup.localizedPlatformChildData('product', 'fr_FR').trim()"
                                             << "Editor";
}

void tst_ScriptPrototypes::xmlLookups()
{
    QFETCH(QString, program);
    QFETCH(QString, answer);
    QCOMPARE(eval(program).toString(), answer);
}

void tst_ScriptPrototypes::xmlChildOrder()
{
    QBuffer buffer;
    // z comes first in the text but sorts after b, so document order (1, 2, 3) and grouped order
    // (2, 3, 1) give different answers.
    buffer.setData("<a><z>1</z><b>2</b><b>3</b></a>");
    buffer.open(QIODevice::ReadOnly);
    TKivXmlNode tree(nullptr);
    QVERIFY(tree.read(buffer));
    publish(QStringLiteral("tree"), m_engine->toScriptValue(&tree));
    // Without a name, children come grouped by name in ascending order.
    QCOMPARE(eval("tree.child().child().data()").toString(), QStringLiteral("2"));
    QCOMPARE(eval("tree.child().child(1).data()").toString(), QStringLiteral("3"));
    // The index counts within the first name's children only.
    QVERIFY(eval("tree.child().child(2).isNull()").toBool());
    // Unlike child(), the count and the data list cover all names: 2 and 3 from b, then 1 from z.
    QCOMPARE(eval("tree.child().childCount()").toInt32(), 3);
    QCOMPARE(eval("tree.child().getChildrenData().join()").toString(), QStringLiteral("2,3,1"));
}

void tst_ScriptPrototypes::xmlDetach()
{
    QBuffer buffer;
    buffer.setData("<a><b n='1'/><b n='2'/><c/></a>");
    buffer.open(QIODevice::ReadOnly);
    TKivXmlNode tree(nullptr);
    QVERIFY(tree.read(buffer));
    publish(QStringLiteral("tree"), m_engine->toScriptValue(&tree));
    // detach() takes the first b out of the tree and returns it. The second b, with n = 2, then
    // moves up to index 0.
    QCOMPARE(eval("var a = tree.child(); var gone = a.detach('b'); gone.attribute('n')").toString(),
             QStringLiteral("1"));
    QVERIFY(eval("gone.parent().isNull()").toBool());
    QCOMPARE(eval("a.childCount('b')").toInt32(), 1);
    QCOMPARE(eval("a.child(0, 'b').attribute('n')").toString(), QStringLiteral("2"));
    QVERIFY(eval("a.detach('absent').isNull()").toBool());
    // The detached node has no parent any more and is deleted by hand; the script variable gone
    // still refers to it and must not be used afterwards.
    delete qscriptvalue_cast<TKivXmlNode *>(eval("gone"));
}

void tst_ScriptPrototypes::xmlFiles()
{
    const QString written = m_dir->filePath("written.xml");
    const QString broken = m_dir->filePath("broken.xml");
    QFile brokenFile(broken);
    QVERIFY(brokenFile.open(QIODevice::WriteOnly));
    // b is never closed, so parsing has to fail although the file opens.
    brokenFile.write("<a><b></a>");
    brokenFile.close();

    // The path is pasted into a quoted script string, so it must hold no quote or backslash.
    QCOMPARE(eval(QStringLiteral("setup.writeToFile('%1')").arg(written)).toBool(), true);
    TKivXmlNode copy(nullptr);
    publish(QStringLiteral("copy"), m_engine->toScriptValue(&copy));
    QCOMPARE(eval(QStringLiteral("copy.readFromFile('%1')").arg(written)).toBool(), true);
    // The localized and platform lookups depend on attributes as well as text, so they show that
    // both survive writing and reading.
    QCOMPARE(eval("copy.child().localizedPlatformChildData('product', 'de_DE')").toString(),
             QStringLiteral("Bearbeiter"));
    QCOMPARE(eval("copy.child().platformChildData('root')").toString(), QStringLiteral("/usr"));

    TKivXmlNode other(nullptr);
    publish(QStringLiteral("other"), m_engine->toScriptValue(&other));
    QCOMPARE(eval(QStringLiteral("other.readFromFile('%1')").arg(m_dir->filePath("absent.xml"))).toBool(), false);
    QCOMPARE(eval(QStringLiteral("other.readFromFile('%1')").arg(broken)).toBool(), false);
    QCOMPARE(eval(QStringLiteral("setup.writeToFile('%1')").arg(m_dir->filePath("no/such/dir/x.xml"))).toBool(),
             false);
    // After two failed reads, one of a missing and one of a malformed file, the node still has no
    // children.
    QVERIFY(eval("other.childCount() == 0").toBool());
}

void tst_ScriptPrototypes::dictionary()
{
    eval("var d = util.newDictionary(); d.set('product', 'Editor'); d.set('version', '2.0');");
    QCOMPARE(eval("d.getString('product')").toString(), QStringLiteral("Editor"));
    // QString compares null and empty as equal, so this accepts either.
    QCOMPARE(eval("d.getString('absent')").toString(), QString());
    TKivDictionary *native = qscriptvalue_cast<TKivDictionary *>(eval("d"));
    QVERIFY(native);
    // With no parent to delete the dictionary, the test has to let go of it itself, after the last
    // use of native.
    QVERIFY(!native->parent());
    QCOMPARE(native->getString(QStringLiteral("version")), QStringLiteral("2.0"));
    native->release();
}

void tst_ScriptPrototypes::dictionaryInterpolate_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("answer");
    // The outer spaces vanish, and the three spaces and the newline with its space each become one
    // space.
    QTest::newRow("placeholder and white space") << "  Install   {product}\n now " << "Install Editor now";
    QTest::newRow("unknown name stays") << "{nothing} here" << "{nothing} here";
    QTest::newRow("no placeholder") << "plain" << "plain";
}

void tst_ScriptPrototypes::dictionaryInterpolate()
{
    QFETCH(QString, message);
    QFETCH(QString, answer);
    // The text is passed as a global because a newline, as in the first row, would break a quoted
    // string inside the program.
    publish(QStringLiteral("message"), QScriptValue(message));
    QCOMPARE(eval("var d = util.newDictionary(); d.set('product', 'Editor'); d.interpolate(message)").toString(),
             answer);
}

// Supplies main() with a QApplication, which the widgets and pixmaps need. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_ScriptPrototypes)
#include "tst_scriptprototypes.moc"
