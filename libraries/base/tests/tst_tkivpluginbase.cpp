/*
 * Exercises TKivPluginBase, whose parameters can come from its own dictionary, from a parent's
 * dictionary, from the process-wide sGlobals and from the QSettings store. Most tests write
 * through a setter and then look for the value in another of these places, with stored() for the
 * settings as the process sees them and onDisk() for the file itself. Globals and settings are
 * shared by the whole process, so init() empties both before each test. Persisted writes stay in
 * memory until syncSettings() or the end of the process, and the latter is checked by running a
 * helper program.
 */
#include <QMetaMethod>
#include <QScriptEngine>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

#include "logcapture.h"
#include "refcount.h"
#include "testfiles.h"
#include "testmounts.h"
#include "tkivpluginbase.h"

#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Q_OBJECT gives this subclass a class name of its own in the meta-object. prepString() translates
// in the context of that name, so the same text gives different results here and in the base
// class.
class PrepProbe : public TKivPluginBase
{
    Q_OBJECT

public:
    using TKivPluginBase::TKivPluginBase;
};

// Reads its parent dictionary while it is destroyed.
class Child : public TKivPluginBase
{
public:
    // Passing a TKivPluginBase links the dictionary to the parent as well as the QObject; the
    // destructor below depends on that link. The list must outlive the object.
    Child(TKivPluginBase *parent, QStringList *seen)
        : TKivPluginBase(parent, "child"), m_seen(seen)
    {
    }
    ~Child() override
    {
        // The qualified call gets the dictionary's parent, as a plain parent() gives the QObject
        // one. An entry with the parent's marker proves that the parent's dictionary still held
        // its values at this moment.
        m_seen->append(TKivDictionary::parent()->getString(QStringLiteral("marker")));
    }

private:
    QStringList *m_seen;
};

// The script engine fixes the signature of construct(), so the parent goes in and the new object
// comes out through these two variables. scriptMade is valid only as long as its parent lives.
TKivPluginBase *scriptParent = nullptr;
TKivPluginBase *scriptMade = nullptr;

QScriptValue construct(QScriptContext *context, QScriptEngine *engine)
{
    scriptMade = new TKivPluginBase(scriptParent, context, engine);
    return engine->undefinedValue();
}

QVariant stored(const QString &key)
{
    // A new QSettings object shares the values that the process holds in memory, so a write shows
    // up here even before it is in the file.
    return QSettings().value(key);
}

// The value as the settings file on disk holds it. Read from a copy: the
// settings objects of one process share what they hold in memory.
QVariant onDisk(const QString &file, const QString &key)
{
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.conf"));
    // A file that cannot be copied gives an invalid value, just like a missing key. Tests that
    // expect a value therefore also prove that the file exists. The copy's name is free because
    // the folder is new, which matters as QFile::copy() does not overwrite.
    if (!QFile::copy(file, copy))
        return QVariant();
    return QSettings(copy, QSettings::IniFormat).value(key);
}

// The bytes this process has handed to write calls so far.
qint64 bytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    // For a line "wchar: 4096" the call mid(7) drops the seven characters of the label and leaves
    // 4096. Without such a line the result is -1, which the caller has to test for before it
    // subtracts.
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("wchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

} // namespace

class tst_TKivPluginBase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void slotOrder_data();
    void slotOrder();
    void metaCast();
    void constructors();
    void scriptConstructor();
    void childrenGoBeforeTheDictionary();
    void settingsKeys_data();
    void settingsKeys();
    void objectKeys();
    void longOnPath();
    void textMakesNoGlobal();
    void typedReadersTakeOnlyLocalKind();
    void paramStringOrder();
    void lists();
    void symbolTables();
    void namedObjects();
    void omittedPersistPersists_data();
    void omittedPersistPersists();
    void persistedWritesWaitForSync();
    void settingsWrittenOnce();
    void persistedValuesReachTheFile_data();
    void persistedValuesReachTheFile();
    void storeIsNotARegularFile_data();
    void storeIsNotARegularFile();
    void storeWithoutHome();
    void globalReaders();
    void appendParam();
    void logLines();
    void pack_data();
    void pack();
    void unpack_data();
    void unpack();
    void messageFactory();
    void prepString();
};

void tst_TKivPluginBase::init()
{
    // Qt Test calls init() before each data row too, not just before each test function, so no row
    // sees what an earlier one has set.
    TKivPluginBase::sGlobals->clear();
    QSettings().clear();
}

void tst_TKivPluginBase::slotOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("returnType");
    // The order of the rows is itself the expectation, because each row's position is its method
    // index. Moc enters a slot with default arguments once for each form it can be called in, the
    // longest first, as the four messageFactory rows show. A slot that is moved, added or given
    // another default shifts the rows after it.
    const char *const rows[][2] = {
        {"setParam(QString,QString,bool)", "void"},
        {"setParam(QString,QString)", "void"},
        {"setParamString(QString,QString,bool)", "void"},
        {"setParamString(QString,QString)", "void"},
        {"setParam(QString,QStringList,bool)", "void"},
        {"setParam(QString,QStringList)", "void"},
        {"setParam(QString,long,bool)", "void"},
        {"setParam(QString,long)", "void"},
        {"setParam(QString,double,bool)", "void"},
        {"setParam(QString,double)", "void"},
        {"setParam(QString,TKivDictionary*)", "void"},
        {"setObject(QString,QObject*)", "void"},
        {"setPointer(QString,void*)", "void"},
        {"paramString(QString)", "QString"},
        {"paramStringList(QString)", "QStringList"},
        {"paramLong(QString)", "long"},
        {"paramDouble(QString)", "double"},
        {"paramSymbolTable(QString)", "TKivDictionary*"},
        {"pointer(QString)", "void*"},
        {"object(QString)", "QObject*"},
        {"setParamGlobal(QString,QString,bool)", "void"},
        {"setParamGlobal(QString,QString)", "void"},
        {"setParamGlobal(QString,QStringList,bool)", "void"},
        {"setParamGlobal(QString,QStringList)", "void"},
        {"setParamGlobal(QString,long,bool)", "void"},
        {"setParamGlobal(QString,long)", "void"},
        {"setParamGlobal(QString,double,bool)", "void"},
        {"setParamGlobal(QString,double)", "void"},
        {"setParamGlobal(QString,TKivDictionary*)", "void"},
        {"setPointerGlobal(QString,void*)", "void"},
        {"setObjectGlobal(QString,QObject*)", "void"},
        {"paramStringGlobal(QString)", "QString"},
        {"paramStringListGlobal(QString)", "QStringList"},
        {"paramLongGlobal(QString)", "long"},
        {"paramDoubleGlobal(QString)", "double"},
        {"paramSymbolTableGlobal(QString)", "TKivDictionary*"},
        {"objectGlobal(QString)", "QObject*"},
        {"pointerGlobal(QString)", "void*"},
        {"globals()", "void"},
        {"appendParam(QString,QString,QString,bool)", "void"},
        {"paramName()", "QString"},
        {"manager()", "TKivPluginManager*"},
        {"messageFactory(TKivXmlNode*,QString,kivStringFormatFlags)", "TKivMessageFactory"},
        {"messageFactory(TKivXmlNode*,QString)", "TKivMessageFactory"},
        {"messageFactory(TKivXmlNode*)", "TKivMessageFactory"},
        {"messageFactory()", "TKivMessageFactory"},
        {"prepString(QString)", "QString"},
    };
    int index = 0;
    for (const auto &row : rows) {
        // The index in the row name keeps the names unique and shows at once where the order first
        // differs.
        QTest::addRow("%d %s", index, row[0]) << index << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
        ++index;
    }
}

void tst_TKivPluginBase::slotOrder()
{
    QFETCH(int, index);
    QFETCH(QString, signature);
    QFETCH(QString, returnType);
    const QMetaObject &meta = TKivPluginBase::staticMetaObject;
    // methodCount() includes inherited methods and methodOffset() is the number of those, so the
    // difference is what the class adds itself. It equals the 47 rows of the table, with indexes 0
    // to 46; the number and the table must change together.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 47);
    const QMetaMethod method = meta.method(meta.methodOffset() + index);
    QCOMPARE(QString::fromLatin1(method.methodSignature()), signature);
    QCOMPARE(QString::fromLatin1(method.typeName()), returnType);
    QCOMPARE(method.methodType(), QMetaMethod::Slot);
    QCOMPARE(method.access(), QMetaMethod::Public);
}

void tst_TKivPluginBase::metaCast()
{
    TKivPluginBase object(static_cast<QObject *>(nullptr), "o");
    QCOMPARE(object.qt_metacast("TKivPluginBase"), static_cast<void *>(&object));
    // With two base classes the dictionary part can lie at another address than the object.
    // qt_metacast() returns an untyped pointer, so it has to be adjusted already; the casts on the
    // right compute the address expected for each base. A name that is no base gives null.
    QCOMPARE(object.qt_metacast("TKivDictionary"), static_cast<void *>(static_cast<TKivDictionary *>(&object)));
    QCOMPARE(object.qt_metacast("QObject"), static_cast<void *>(static_cast<QObject *>(&object)));
    QCOMPARE(object.qt_metacast("TKivLog"), static_cast<void *>(nullptr));
    QCOMPARE(qobject_cast<TKivPluginBase *>(static_cast<QObject *>(&object)), &object);
}

void tst_TKivPluginBase::constructors()
{
    // A bare nullptr would fit more than one constructor, so the cast selects the QObject one.
    TKivPluginBase top(static_cast<QObject *>(nullptr), "top");
    QCOMPARE(top.objectName(), QStringLiteral("top"));
    QCOMPARE(top.paramName(), QStringLiteral("top"));
    QCOMPARE(top.manager(), static_cast<TKivPluginManager *>(nullptr));
    QCOMPARE(top.TKivDictionary::parent(), static_cast<TKivDictionary *>(nullptr));

    // This constructor sets both parents. The dictionary link is what lets the child find
    // "inherited" in top, two lines further on.
    TKivPluginBase *child = new TKivPluginBase(&top, "child");
    QCOMPARE(child->parent(), static_cast<QObject *>(&top));
    QCOMPARE(child->TKivDictionary::parent(), static_cast<TKivDictionary *>(&top));
    top.set(QStringLiteral("inherited"), QStringLiteral("yes"));
    QCOMPARE(child->paramString(QStringLiteral("inherited")), QStringLiteral("yes"));

    QObject plain;
    // A null name is accepted and gives an empty object name. A parent that is a plain QObject
    // owns the object but adds no dictionary to search.
    TKivPluginBase *unlinked = new TKivPluginBase(&plain, nullptr);
    QCOMPARE(unlinked->parent(), &plain);
    QCOMPARE(unlinked->TKivDictionary::parent(), static_cast<TKivDictionary *>(nullptr));
    QVERIFY(unlinked->objectName().isEmpty());

    // The static type of the argument decides: cast to QObject, even a plugin parent becomes the
    // owner only, and the dictionary stays unlinked.
    TKivPluginBase *underPlugin = new TKivPluginBase(static_cast<QObject *>(&top), "loose");
    QCOMPARE(underPlugin->parent(), static_cast<QObject *>(&top));
    QCOMPARE(underPlugin->TKivDictionary::parent(), static_cast<TKivDictionary *>(nullptr));
}

void tst_TKivPluginBase::scriptConstructor()
{
    TKivPluginBase parent(static_cast<QObject *>(nullptr), "parent");
    scriptParent = &parent;
    QScriptEngine engine;
    engine.globalObject().setProperty(QStringLiteral("make"), engine.newFunction(construct));

    // The name comes from the second script argument. The parent is the C++ pointer handed over by
    // construct(), not the null given as the first argument.
    engine.evaluate(QStringLiteral("make(null, 'scripted', 3)"));
    QVERIFY(!engine.hasUncaughtException());
    QVERIFY(scriptMade);
    QCOMPARE(scriptMade->objectName(), QStringLiteral("scripted"));
    QCOMPARE(scriptMade->parent(), static_cast<QObject *>(&parent));
    QCOMPARE(scriptMade->TKivDictionary::parent(), static_cast<TKivDictionary *>(&parent));

    // With the name left out the object name is empty, not the text "undefined" that a missing
    // script value would convert to.
    engine.evaluate(QStringLiteral("make(null)"));
    QVERIFY(scriptMade->objectName().isEmpty());
    QCOMPARE(scriptMade->TKivDictionary::parent(), static_cast<TKivDictionary *>(&parent));
    // The parent is a local object, so the shared pointer is cleared before it goes out of scope.
    scriptParent = nullptr;
}

void tst_TKivPluginBase::childrenGoBeforeTheDictionary()
{
    QStringList seen;
    TKivPluginBase *top = new TKivPluginBase(static_cast<QObject *>(nullptr), "top");
    top->set(QStringLiteral("marker"), QStringLiteral("top alive"));
    Child *first = new Child(top, &seen);
    first->set(QStringLiteral("marker"), QStringLiteral("child alive"));
    new Child(first, &seen);
    new Child(top, &seen);
    QObject *plainChild = new QObject(top);
    QPointer<QObject> watch(plainChild);
    // One reference is top's own and two come from the plugin children linked to it. The
    // grandchild refers to first instead, and the plain QObject has no dictionary.
    QCOMPARE(refCount(static_cast<TKivDictionary *>(top)), 3L);
    // The Child destructors read the marker of their parent, so the children have to be deleted
    // while top's dictionary is still whole. If that were left until after the dictionary's end,
    // they would read from a destroyed parent.
    delete top;
    QVERIFY(watch.isNull());
    // first reads top, then its own child reads first, then the second child.
    QCOMPARE(seen, QStringList() << "top alive" << "child alive" << "top alive");
}

void tst_TKivPluginBase::settingsKeys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    // A name that does not begin with "/" is put under "/zvok/global/", inner slashes included;
    // one that does is the key as it stands.
    QTest::newRow("relative name") << "rel" << "/zvok/global/rel";
    QTest::newRow("absolute name") << "/abs/x" << "/abs/x";
    QTest::newRow("relative path") << "a/b" << "/zvok/global/a/b";
}

void tst_TKivPluginBase::settingsKeys()
{
    QFETCH(QString, name);
    QFETCH(QString, key);
    TKivPluginBase object(static_cast<QObject *>(nullptr), "o");
    object.setParamGlobal(name, QStringLiteral("value"));
    QCOMPARE(stored(key).toString(), QStringLiteral("value"));
    QCOMPARE(object.retrieveGlobal(name), QStringLiteral("value"));
    // With the globals emptied, the next read can succeed only by falling back to the store. A key
    // that is missing there gives a null string.
    TKivPluginBase::sGlobals->clear();
    QCOMPARE(object.paramStringGlobal(name), QStringLiteral("value"));
    QVERIFY(object.retrieveGlobal(name + "-missing").isNull());
}

void tst_TKivPluginBase::objectKeys()
{
    TKivPluginBase named(static_cast<QObject *>(nullptr), "plugin");
    named.setParam(QStringLiteral("k"), QStringLiteral("v"));
    // The relative object name "plugin" becomes the path "/zvok/global/plugin", and the parameter
    // name is added to it after a slash.
    QCOMPARE(stored(QStringLiteral("/zvok/global/plugin/k")).toString(), QStringLiteral("v"));
    QCOMPARE(named.retrieve(QStringLiteral("k")), QStringLiteral("v"));

    // An object without a name has the path "", so its keys begin with "/".
    TKivPluginBase unnamed(static_cast<QObject *>(nullptr), nullptr);
    unnamed.setParam(QStringLiteral("k"), QStringLiteral("w"));
    QCOMPARE(stored(QStringLiteral("/k")).toString(), QStringLiteral("w"));

    // With the last argument false, persist() and persistGlobal() leave the store alone; the two
    // checks below use the keys they would have written.
    named.persist(QStringLiteral("off"), QStringLiteral("x"), false);
    named.persistGlobal(QStringLiteral("off"), QStringLiteral("x"), false);
    QVERIFY(!stored(QStringLiteral("/zvok/global/plugin/off")).isValid());
    QVERIFY(!stored(QStringLiteral("/zvok/global/off")).isValid());
}

void tst_TKivPluginBase::longOnPath()
{
    TKivPluginBase object(static_cast<QObject *>(nullptr), "/p");
    // A long goes to two places even when it is not persisted: as a number into the object's
    // dictionary and as text into the globals under the full path, here "/p/k". The third place,
    // the store, is written only when the flag is true.
    object.setParam(QStringLiteral("k"), 5L, false);
    QCOMPARE(object.paramLong(QStringLiteral("k")), 5L);
    QCOMPARE(object.paramStringGlobal(QStringLiteral("/p/k")), QStringLiteral("5"));
    QVERIFY(!stored(QStringLiteral("/p/k")).isValid());

    object.setParam(QStringLiteral("k"), 5L, true);
    QCOMPARE(stored(QStringLiteral("/p/k")).toString(), QStringLiteral("5"));

    // As a double this sum is 0.30000000000000004. The object's dictionary returns the number,
    // while the text for the globals and the store is rounded to "0.3", so a later run that reads
    // the store gets the rounded value.
    object.setParam(QStringLiteral("d"), 0.1 + 0.2, true);
    QCOMPARE(object.paramDouble(QStringLiteral("d")), 0.1 + 0.2);
    QCOMPARE(object.paramStringGlobal(QStringLiteral("/p/d")), QStringLiteral("0.3"));
    QCOMPARE(stored(QStringLiteral("/p/d")).toString(), QStringLiteral("0.3"));
}

void tst_TKivPluginBase::textMakesNoGlobal()
{
    TKivPluginBase object(static_cast<QObject *>(nullptr), "/p");
    object.setParam(QStringLiteral("k"), QStringLiteral("text"), false);
    QCOMPARE(object.paramString(QStringLiteral("k")), QStringLiteral("text"));
    // This is the difference from the numeric setters, which do leave a text under the full path
    // in the globals.
    QVERIFY(!TKivPluginBase::sGlobals->exists(QStringLiteral("/p/k")));
    QVERIFY(!stored(QStringLiteral("/p/k")).isValid());
}

void tst_TKivPluginBase::typedReadersTakeOnlyLocalKind()
{
    TKivPluginBase parent(static_cast<QObject *>(nullptr), "/parent");
    TKivPluginBase object(&parent, "/p");

    object.setParam(QStringLiteral("k"), QStringLiteral("7"), false);
    QCOMPARE(object.paramLong(QStringLiteral("k")), 0L); // a text, and nothing stored
    object.setParam(QStringLiteral("k"), QStringLiteral("7"), true);
    QCOMPARE(object.paramLong(QStringLiteral("k")), 7L); // read from the store
    QCOMPARE(object.paramDouble(QStringLiteral("k")), 7.0);

    // A double is not converted for paramLong(): the local value has the wrong kind and the store
    // has no "d", which leaves 0 and not 2.
    object.set(QStringLiteral("d"), 2.5);
    QCOMPARE(object.paramDouble(QStringLiteral("d")), 2.5);
    QCOMPARE(object.paramLong(QStringLiteral("d")), 0L);

    // A parent's long is not taken either.
    parent.set(QStringLiteral("n"), 9L);
    // Strings are inherited through the dictionary link but numbers are not. The store has no
    // "/p/n" yet, so the answer is 0 and not the parent's 9.
    QCOMPARE(object.paramLong(QStringLiteral("n")), 0L);
    // Stored text that is not a number also reads as 0, so a caller cannot tell it from a missing
    // value or a real zero.
    QSettings().setValue(QStringLiteral("/p/n"), QStringLiteral("not a number"));
    QCOMPARE(object.paramLong(QStringLiteral("n")), 0L);
    QSettings().setValue(QStringLiteral("/p/n"), QStringLiteral("12"));
    QCOMPARE(object.paramLong(QStringLiteral("n")), 12L);
}

void tst_TKivPluginBase::paramStringOrder()
{
    TKivPluginBase parent(static_cast<QObject *>(nullptr), "parent");
    TKivPluginBase object(&parent, "obj");
    // The places are filled from the last one searched to the first: store, parent, own
    // dictionary. Each new value has to hide the one before it. Note that a parent's value in
    // memory wins over the object's own stored value.
    QSettings().setValue(QStringLiteral("/zvok/global/obj/k"), QStringLiteral("stored"));
    TKivPluginBase::sGlobals->set(QStringLiteral("k"), QStringLiteral("global"));
    QCOMPARE(object.paramString(QStringLiteral("k")), QStringLiteral("stored")); // globals not consulted
    parent.set(QStringLiteral("k"), QStringLiteral("parent"));
    QCOMPARE(object.paramString(QStringLiteral("k")), QStringLiteral("parent"));
    object.set(QStringLiteral("k"), QStringLiteral("own"));
    QCOMPARE(object.paramString(QStringLiteral("k")), QStringLiteral("own"));
    // Null, and not merely empty, marks a parameter that was found nowhere.
    QVERIFY(object.paramString(QStringLiteral("missing")).isNull());
}

void tst_TKivPluginBase::lists()
{
    // The items hold the separator, the braces, an empty text and the escape mark. Packed they
    // give "a!{58}b:!{123}x!{125}::!{33}", in which only the bare colons separate items.
    const QStringList items = QStringList() << "a:b" << "{x}" << "" << "!";
    {
        TKivPluginBase object(static_cast<QObject *>(nullptr), "/p");
        object.setParam(QStringLiteral("l"), items);
        QCOMPARE(object.typeOf(QStringLiteral("l")), int(TKivValue::TypeStringList));
        QCOMPARE(object.paramStringList(QStringLiteral("l")), items);
        // The object's dictionary keeps a real list, but the globals get the packed text under the
        // full path. paramStringListGlobal() unpacks it again.
        QCOMPARE(object.paramStringGlobal(QStringLiteral("/p/l")), TKivPluginBase::packStringList(items));
        QCOMPARE(object.paramStringListGlobal(QStringLiteral("/p/l")), items);
    }
    // A later run: nothing in memory, the packed form from the store.
    TKivPluginBase::sGlobals->clear();
    TKivPluginBase later(static_cast<QObject *>(nullptr), "/p");
    QCOMPARE(stored(QStringLiteral("/p/l")).toString(), TKivPluginBase::packStringList(items));
    QCOMPARE(later.paramStringList(QStringLiteral("l")), items);
    // A missing parameter is a null text, and unpacking that gives one empty item. Callers cannot
    // use an empty list as the sign that nothing was found.
    QCOMPARE(later.paramStringList(QStringLiteral("missing")), QStringList(QString()));

    later.setParamGlobal(QStringLiteral("g"), items, false);
    // A global list is kept as packed text, unlike a list set on an object, which keeps its own
    // kind.
    QCOMPARE(TKivPluginBase::sGlobals->typeOf(QStringLiteral("g")), int(TKivValue::TypeString));
    QCOMPARE(later.paramStringListGlobal(QStringLiteral("g")), items);
}

void tst_TKivPluginBase::symbolTables()
{
    TKivPluginBase parent(static_cast<QObject *>(nullptr), "parent");
    TKivPluginBase object(&parent, "obj");
    TKivDictionary *table = new TKivDictionary(nullptr);
    parent.setParam(QStringLiteral("t"), table);
    object.setParam(QStringLiteral("text"), QStringLiteral("x"), false);
    // A value of another kind gives null, as a missing one does; nothing is converted.
    QCOMPARE(object.paramSymbolTable(QStringLiteral("text")), static_cast<TKivDictionary *>(nullptr));
    QCOMPARE(object.paramSymbolTable(QStringLiteral("missing")), static_cast<TKivDictionary *>(nullptr));
    TKivDictionary *found = object.paramSymbolTable(QStringLiteral("t"));
    QCOMPARE(found, table);
    // One reference each for the creator, the parent's dictionary and the result.
    // paramSymbolTable() hands out a reference that the caller must release, as is done next.
    QCOMPARE(refCount(table), 3L);
    found->release();
    QVERIFY(!stored(QStringLiteral("/zvok/global/parent/t")).isValid());

    object.setParamGlobal(QStringLiteral("gt"), table);
    // After the release above two references were left, and the globals add the third. The reader
    // for globals hands out a reference too, so its result is released in the same way.
    QCOMPARE(refCount(table), 3L);
    found = object.paramSymbolTableGlobal(QStringLiteral("gt"));
    QCOMPARE(found, table);
    found->release();
    QCOMPARE(object.paramSymbolTableGlobal(QStringLiteral("missing")), static_cast<TKivDictionary *>(nullptr));
    TKivPluginBase::sGlobals->clear();
    // Clearing the globals gave up their reference and this call gives up the creator's. The one
    // taken by the parent's dictionary is then the last.
    table->release();
}

void tst_TKivPluginBase::namedObjects()
{
    TKivPluginBase action(static_cast<QObject *>(nullptr), "action");
    TKivPluginBase page(&action, "page");
    // This page has action as its QObject parent only, through the cast, while page above is
    // linked to its dictionary as well. That is why only page finds the manager and the pointer
    // set on action.
    TKivPluginBase loosePage(static_cast<QObject *>(&action), "loose");
    QObject manager;
    int data = 0;
    action.setObject(QStringLiteral("SetupManager"), &manager);
    action.setPointer(QStringLiteral("__payload__"), &data);
    QCOMPARE(page.object(QStringLiteral("SetupManager")), &manager);
    QCOMPARE(page.pointer(QStringLiteral("__payload__")), static_cast<void *>(&data));
    QCOMPARE(loosePage.object(QStringLiteral("SetupManager")), static_cast<QObject *>(nullptr));
    QCOMPARE(loosePage.pointer(QStringLiteral("__payload__")), static_cast<void *>(nullptr));
    loosePage.setObject(QStringLiteral("SetupManager"), &manager);
    QCOMPARE(loosePage.object(QStringLiteral("SetupManager")), &manager);
    // The kinds are kept apart.
    QCOMPARE(page.pointer(QStringLiteral("SetupManager")), static_cast<void *>(nullptr));
    QCOMPARE(page.object(QStringLiteral("__payload__")), static_cast<QObject *>(nullptr));

    page.setObjectGlobal(QStringLiteral("g"), &manager);
    page.setPointerGlobal(QStringLiteral("p"), &data);
    QCOMPARE(loosePage.objectGlobal(QStringLiteral("g")), &manager);
    QCOMPARE(loosePage.pointerGlobal(QStringLiteral("p")), static_cast<void *>(&data));
    QCOMPARE(QSettings().allKeys(), QStringList()); // never persisted
}

void tst_TKivPluginBase::omittedPersistPersists_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("setParam text") << "setParam" << QVariant(QStringLiteral("v")) << "/o/k" << "v";
    QTest::newRow("setParamString") << "setParamString" << QVariant(QStringLiteral("v")) << "/o/k" << "v";
    // The packed form keeps the colon between the items and writes the one inside "b:c" as !{58}.
    QTest::newRow("setParam list") << "setParam" << QVariant(QStringList() << "a" << "b:c") << "/o/k" << "a:b!{58}c";
    // fromValue() is needed because QVariant has no constructor for long. It also keeps the type
    // name "long", from which the test builds the slot's signature.
    QTest::newRow("setParam long") << "setParam" << QVariant::fromValue(12L) << "/o/k" << "12";
    QTest::newRow("setParam double") << "setParam" << QVariant(1.25) << "/o/k" << "1.25";
    QTest::newRow("setParamGlobal text") << "setParamGlobal" << QVariant(QStringLiteral("v")) << "/zvok/global/k" << "v";
    QTest::newRow("setParamGlobal list") << "setParamGlobal" << QVariant(QStringList("x")) << "/zvok/global/k" << "x";
    QTest::newRow("setParamGlobal long") << "setParamGlobal" << QVariant::fromValue(-3L) << "/zvok/global/k" << "-3";
    QTest::newRow("setParamGlobal double") << "setParamGlobal" << QVariant(0.5) << "/zvok/global/k" << "0.5";
}

void tst_TKivPluginBase::omittedPersistPersists()
{
    QFETCH(QString, slot);
    QFETCH(QVariant, value);
    QFETCH(QString, key);
    QFETCH(QString, text);
    TKivPluginBase object(static_cast<QObject *>(nullptr), "/o");
    // Call the short form by name, as a script does.
    const QByteArray signature = QMetaObject::normalizedSignature(
        QStringLiteral("%1(QString,%2)").arg(slot, QString::fromLatin1(value.typeName())).toLatin1().constData());
    // For the list row of setParam the signature is "setParam(QString,QStringList)", so the type
    // name of the variant selects the overload. The short form has an entry of its own in the
    // method table, and it must persist although no flag is passed.
    const int index = object.metaObject()->indexOfMethod(signature.constData());
    QVERIFY2(index >= 0, signature.constData());
    const QMetaMethod method = object.metaObject()->method(index);
    // The argument is a bare pointer to the data in the variant. A direct call uses it while the
    // variant exists and is complete before the store is checked.
    QVERIFY(method.invoke(&object, Qt::DirectConnection, Q_ARG(QString, QStringLiteral("k")),
                          QGenericArgument(value.typeName(), value.constData())));
    QCOMPARE(stored(key).toString(), text);
}

void tst_TKivPluginBase::persistedWritesWaitForSync()
{
    // Writes out what is still pending, such as the clear() from init(), so that the file changes
    // later only through this test's own values.
    TKivPluginBase::syncSettings();
    // The name is fetched before the writes, because a QSettings object made after them would
    // write them out and hide the delay that is tested here.
    const QString file = QSettings().fileName();
    TKivPluginBase object(static_cast<QObject *>(nullptr), "/o");
    for (int i = 0; i < 20; ++i)
        object.setParam(QStringLiteral("n%1").arg(i), long(i));
    object.setParam(QStringLiteral("text"), QStringLiteral("kept"));
    object.setParamGlobal(QStringLiteral("g"), QStringLiteral("global"));
    object.setParam(QStringLiteral("transient"), QStringLiteral("t"), false);

    // Reads of the run see the writes at once; the file does not have them
    // yet. (A new QSettings object on the file would write them out.)
    QCOMPARE(object.retrieve(QStringLiteral("n19")), QStringLiteral("19"));
    QCOMPARE(object.paramString(QStringLiteral("text")), QStringLiteral("kept"));
    QCOMPARE(object.retrieveGlobal(QStringLiteral("g")), QStringLiteral("global"));
    QVERIFY(!onDisk(file, QStringLiteral("/o/n0")).isValid());
    QVERIFY(!onDisk(file, QStringLiteral("/o/text")).isValid());

    TKivPluginBase::syncSettings();
    for (int i = 0; i < 20; ++i)
        QCOMPARE(onDisk(file, QStringLiteral("/o/n%1").arg(i)).toString(), QString::number(i));
    QCOMPARE(onDisk(file, QStringLiteral("/o/text")).toString(), QStringLiteral("kept"));
    QCOMPARE(onDisk(file, QStringLiteral("/zvok/global/g")).toString(), QStringLiteral("global"));
    QVERIFY(!onDisk(file, QStringLiteral("/o/transient")).isValid());
}

// A write of the settings writes the file and nothing as large beside it:
// the store's status also counts the system-wide files it only reads,
// whose folder is missing here as on most machines.
void tst_TKivPluginBase::settingsWrittenOnce()
{
    TKivPluginBase::syncSettings();
    const QString file = QSettings().fileName();
    TKivPluginBase object(static_cast<QObject *>(nullptr), "/o");
    // 256 * 1024 is 262144 plain characters that need no escaping, so the file is only a little
    // larger than the value and other small writes hardly matter beside it.
    const QString value(256 * 1024, QLatin1Char('x'));
    object.setParam(QStringLiteral("large"), value);
    // Counted after setParam() and just before the sync, so the difference covers the sync alone.
    // The value must not have been written yet, or the lower bound below would fail.
    const qint64 before = bytesWritten();
    QVERIFY(before >= 0);
    TKivPluginBase::syncSettings();
    const qint64 written = bytesWritten() - before;

    QCOMPARE(onDisk(file, QStringLiteral("/o/large")).toString(), value);
    const qint64 size = QFileInfo(file).size();
    // The file has to be written in full once, which is the lower bound. The upper one allows half
    // as much again, about 393 KB for a file of 262 KB; a second copy of the file would reach
    // twice the size and fail.
    QVERIFY2(written >= size && written < size + size / 2,
             qPrintable(QStringLiteral("%1 bytes written for a file of %2").arg(written).arg(size)));
}

void tst_TKivPluginBase::persistedValuesReachTheFile_data()
{
    QTest::addColumn<QString>("command");
    // The commands stand for the ways the helper can end. None of the rows makes this test sync
    // anything, so the values get into the file only if the helper's own process writes them.
    QTest::newRow("return from main") << "persist";
    QTest::newRow("exit() with the application object alive") << "persist-exit";
    QTest::newRow("no application object") << "persist-without-application";
}

void tst_TKivPluginBase::persistedValuesReachTheFile()
{
    QFETCH(QString, command);
    QStringList arguments(command);
    // arg() replaces both places of %1, so the fourth argument pair is "/run/k3=v3".
    for (int i = 0; i < 10; ++i)
        arguments << QStringLiteral("/run/k%1=v%1").arg(i);
    QProcess helper;
    helper.start(QStringLiteral(KIV_HELPER), arguments);
    QVERIFY(helper.waitForFinished(10000));
    QCOMPARE(helper.exitStatus(), QProcess::NormalExit);
    QCOMPARE(helper.exitCode(), 0);
    // The helper prints the path of its settings file. The output is used untrimmed, so it must
    // not end in a newline.
    const QString file = QString::fromUtf8(helper.readAllStandardOutput());
    QVERIFY2(QFile::exists(file), qPrintable(file));
    for (int i = 0; i < 10; ++i)
        QCOMPARE(onDisk(file, QStringLiteral("/run/k%1").arg(i)).toString(), QStringLiteral("v%1").arg(i));
}

void tst_TKivPluginBase::storeIsNotARegularFile_data()
{
    addNotRegularFileRows();
}

// The store's file is replaced by a new one at every write: what stands at
// its name and is not a regular file is neither read (a pipe would block
// the run) nor replaced nor written through; the run goes on, and says so
// once on standard error.
void tst_TKivPluginBase::storeIsNotARegularFile()
{
    QFETCH(QString, there);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Qt uses this folder name for a program that sets no organization, and names the file after
    // the application. The path has to match what the helper's QSettings will open, or the test
    // would prepare the wrong place.
    const QString folder = dir.filePath(QStringLiteral("Unknown Organization"));
    QVERIFY(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("kivbase_helper.conf"));
    const QByteArray name = QFile::encodeName(file);
    // A valid settings file with one known key. If the store followed a link to it, the key could
    // vanish or "/run/k" could appear, and the last two checks look for both.
    const QString victim = dir.filePath(QStringLiteral("victim"));
    {
        QFile f(victim);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("[General]\nown=1\n") > 0);
    }
    if (there == QLatin1String("device") && ::geteuid() != 0)
        QSKIP("making a device node needs the super-user");
    // The result is an error text, and empty when the entry was made.
    const QString made = makeNotRegularFile(there, file, victim);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    struct stat before;
    // lstat() describes the entry itself. With stat() a symbolic link would give the data of its
    // target, and replacing the link would go unnoticed.
    QCOMPARE(::lstat(name.constData(), &before), 0);

    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QSettings looks under this folder for user settings, so the helper meets the prepared entry
    // and leaves the settings of the user who runs the test alone.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(KIV_HELPER), {QStringLiteral("persist-only"), QStringLiteral("/run/k=v")});
    // A deadline of minutes for the helper's end; a store that reads the
    // pipe never gets there.
    const bool finished = helper.waitForFinished(120000);
    if (!finished)
        helper.kill();
    QVERIFY2(finished, "the run blocked on the settings file");
    // Settings that cannot be kept do not make the run fail; the message on standard error is the
    // only sign.
    QCOMPARE(helper.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(helper.readAllStandardError());
    const QString line = QStringLiteral("setup: could not write the settings file %1: %1 is not a regular file; "
                                        "the settings of this run are not kept\n")
                             .arg(file);
    QVERIFY2(errors.count(line) == 1, qPrintable(errors));

    struct stat after;
    QCOMPARE(::lstat(name.constData(), &after), 0);
    // The same inode means that the entry was not replaced by a new file. The mode includes the
    // file type, and st_rdev tells which device a device node stands for.
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_rdev, before.st_rdev);
    QCOMPARE(onDisk(victim, QStringLiteral("own")).toString(), QStringLiteral("1"));
    QVERIFY(!onDisk(victim, QStringLiteral("/run/k")).isValid());
}

// Without HOME (a service started with env -i) the store is in the
// password database's home, never at the top of the file system: the
// test makes / read-only in a mount namespace of its own, with a tmpfs
// over that home.
void tst_TKivPluginBase::storeWithoutHome()
{
    if (::geteuid() != 0)
        QSKIP("mounting a file system needs the super-user");
    // The entry lies in memory that the C library reuses, so the folder is copied into a QString
    // before other calls are made.
    const struct passwd *entry = ::getpwuid(::geteuid());
    QVERIFY(entry && entry->pw_dir);
    const QString home = QFile::decodeName(entry->pw_dir);
    // The test hides the home folder under a tmpfs, which it cannot do when that folder is the
    // root itself or does not exist.
    if (home == QLatin1String("/") || !QFileInfo(home).isDir())
        QSKIP("the password database gives no home folder of its own");
    // The folder must be absent at the start, otherwise the same check at the end would say
    // nothing about the helper.
    QVERIFY(!QFileInfo::exists(QStringLiteral("/.config")));
    // This has to come before the mounts, so that they exist only for this process and the helper
    // it starts. The call reports failure through errno.
    QVERIFY2(privateMounts(), std::strerror(errno));
    TmpfsMount homeMount(home, "size=4m,mode=0700");
    QVERIFY2(homeMount.isMounted(), qPrintable(homeMount.error()));
    QTemporaryDir dir; // where the test itself writes
    QVERIFY(dir.isValid());
    // The root comes last because the mount over the home folder has to be in place before it.
    // Copying the settings file in onDisk() still needs a temporary folder that can be written.
    ReadOnlyRoot root(QDir::tempPath());
    QVERIFY2(root.isReadOnly(), qPrintable(root.error()));

    QProcess helper;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables can lead to a settings folder. With only HOME removed, an inherited
    // XDG_CONFIG_HOME would decide the place and the password database would not be asked.
    environment.remove(QStringLiteral("HOME"));
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    helper.setProcessEnvironment(environment);
    helper.start(QStringLiteral(KIV_HELPER), {QStringLiteral("persist-only"), QStringLiteral("/run/k=v")});
    QVERIFY(helper.waitForFinished(120000));
    QCOMPARE(helper.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(helper.readAllStandardError());
    QVERIFY2(!errors.contains(QStringLiteral("could not write the settings file")), qPrintable(errors));
    const QString file = QDir(home).filePath(QStringLiteral(".config/Unknown Organization/kivbase_helper.conf"));
    // The tmpfs over the home folder started empty, so this value can only come from the helper's
    // run.
    QCOMPARE(onDisk(file, QStringLiteral("/run/k")).toString(), QStringLiteral("v"));
    QVERIFY(!QFileInfo::exists(QStringLiteral("/.config")));
}

void tst_TKivPluginBase::globalReaders()
{
    TKivPluginBase object(static_cast<QObject *>(nullptr), "o");
    // A text global, as the command line sets it, is not seen by the typed readers.
    object.setParamGlobal(QStringLiteral("n"), QStringLiteral("5"), false);
    // The string reader finds the 5, but for the numeric readers it is the wrong kind and the
    // store is still empty, hence the zeros.
    QCOMPARE(object.paramStringGlobal(QStringLiteral("n")), QStringLiteral("5"));
    QCOMPARE(object.paramLongGlobal(QStringLiteral("n")), 0L);
    QCOMPARE(object.paramDoubleGlobal(QStringLiteral("n")), 0.0);
    QSettings().setValue(QStringLiteral("/zvok/global/n"), QStringLiteral("8"));
    // The numeric readers skip the text global and parse the stored 8, while the string reader
    // keeps returning 5. One name can therefore give different values depending on the reader.
    QCOMPARE(object.paramLongGlobal(QStringLiteral("n")), 8L);
    QCOMPARE(object.paramDoubleGlobal(QStringLiteral("n")), 8.0);
    QCOMPARE(object.paramStringGlobal(QStringLiteral("n")), QStringLiteral("5")); // the dictionary first

    object.setParamGlobal(QStringLiteral("l"), 6L, false);
    QCOMPARE(object.paramLongGlobal(QStringLiteral("l")), 6L);
    object.setParamGlobal(QStringLiteral("d"), 6.5, false);
    QCOMPARE(object.paramDoubleGlobal(QStringLiteral("d")), 6.5);
    // The global is the double 6.5 and nothing is stored under this name, so the long reader gives
    // 0 and not 6.
    QCOMPARE(object.paramLongGlobal(QStringLiteral("d")), 0L);

    QVERIFY(object.paramStringGlobal(QStringLiteral("missing")).isNull());
    QCOMPARE(object.paramStringListGlobal(QStringLiteral("missing")), QStringList(QString()));
    // Globals are not object parameters.
    QVERIFY(object.paramString(QStringLiteral("l")).isNull());
    object.globals();
}

void tst_TKivPluginBase::appendParam()
{
    TKivPluginBase object(static_cast<QObject *>(nullptr), "o");
    // Appending to a parameter that does not exist sets it without a separator: the first call
    // gives "a" and the second "a;b".
    object.appendParam(QStringLiteral("k"), QStringLiteral("a"), QStringLiteral(";"), true);
    object.appendParam(QStringLiteral("k"), QStringLiteral("b"), QStringLiteral(";"), true);
    QCOMPARE(object.paramString(QStringLiteral("k")), QStringLiteral("a;b"));
    QCOMPARE(stored(QStringLiteral("/zvok/global/o/k")).toString(), QStringLiteral("a;b"));
    // The flag counts for each call: this one leaves the stored text at "a;b", so memory and store
    // may differ afterwards.
    object.appendParam(QStringLiteral("k"), QStringLiteral("c"), QStringLiteral(";"), false);
    QCOMPARE(stored(QStringLiteral("/zvok/global/o/k")).toString(), QStringLiteral("a;b"));
}

void tst_TKivPluginBase::logLines()
{
    TKivPluginBase object(static_cast<QObject *>(nullptr), "o");
    // The address is decimal in these lines, unlike the hexadecimal one that TKivObject logs on
    // release.
    const QString address = QString::number(quintptr(&object));
    LogCapture log;
    object.setParam(QStringLiteral("k"), QStringLiteral("v %1"), false);
    object.setParamString(QStringLiteral("k"), QStringLiteral("w"), true);
    object.paramString(QStringLiteral("missing"));
    const QStringList lines = log.messages();
    // The value contains a %1 that must come through unchanged. The expected text is joined with +
    // because arg(address) would replace that marker too.
    QVERIFY(lines.contains(QStringLiteral("PluginBase at ") + address + QStringLiteral(" setting string k = v %1 transient")));
    QVERIFY(lines.contains(QStringLiteral("PluginBase at %1 setting string2 k = w persistent").arg(address)));
    QVERIFY(lines.contains(QStringLiteral("PluginBase at %1 retrieving string missing = ").arg(address)));
}

void tst_TKivPluginBase::pack_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("packed");
    // The characters : { } ! are written as "!{code}" with their decimal character code, here 58,
    // 123 and 125. A bare colon separates the items.
    QTest::newRow("colon and braces") << (QStringList() << "a:b" << "{x}") << "a!{58}b:!{123}x!{125}";
    QTest::newRow("exclamation mark") << QStringList("!") << "!{33}";
    QTest::newRow("empty last item") << (QStringList() << "a" << "") << "a:";
    // A single empty item packs to the empty text, the same result as for an empty list, so
    // packing loses that difference.
    QTest::newRow("one empty item") << QStringList("") << "";
    QTest::newRow("plain") << (QStringList() << "x y" << QString::fromUtf8("é")) << QString::fromUtf8("x y:é");
    // The braces need escaping as well as the mark. With only the mark escaped this item would be
    // "!{33}{58}", which unpacks to a colon, as a row of unpack_data() shows.
    QTest::newRow("escape-like text") << QStringList("!{58}") << "!{33}!{123}58!{125}";
    // Packing works on single UTF-16 units, so half of a surrogate pair passes through unchanged
    // instead of being replaced as invalid text.
    QTest::newRow("lone surrogate") << QStringList(QStringLiteral(":") + QChar(0xde82))
                                    << (QStringLiteral("!{58}") + QChar(0xde82));
    QTest::newRow("NUL character") << (QStringList() << QString(QChar(0)) << "!")
                                   << (QString(QChar(0)) + QStringLiteral(":!{33}"));
}

void tst_TKivPluginBase::pack()
{
    QFETCH(QStringList, list);
    QFETCH(QString, packed);
    QCOMPARE(TKivPluginBase::packStringList(list), packed);
    QCOMPARE(TKivPluginBase::unpackStringList(packed), list);
}

void tst_TKivPluginBase::unpack_data()
{
    QTest::addColumn<QString>("packed");
    QTest::addColumn<QStringList>("list");
    QTest::newRow("empty text") << "" << QStringList("");
    QTest::newRow("null text") << QString() << QStringList("");
    // "!{33}" gives "!", and this new mark joins the "{58}" behind it to form another escape,
    // which gives ":". Packed text does not contain this sequence, since packing escapes each
    // brace.
    QTest::newRow("escape mark then colon code") << "!{33}{58}" << QStringList(":");
    QTest::newRow("any code") << "!{65}!{233}" << QStringList(QString::fromUtf8("Aé"));
    // 70000 is above 65535, the largest code that fits one QChar, so the sequence stays as plain
    // text.
    QTest::newRow("code beyond 16 bits stays") << "!{70000}x" << QStringList("!{70000}x");
    // The joining repeats: "!{33}" gives "!", with "{33}" that gives "!" again, and with "{58}" it
    // gives ":".
    QTest::newRow("escape mark twice then colon code") << "!{33}{33}{58}" << QStringList(":");
    // A mark that is not followed by a brace and digits stays a plain "!", in the middle as well
    // as at the end.
    QTest::newRow("produced mark without escape") << "!{33}x!{33}" << QStringList("!x!");
    QTest::newRow("code beyond 16 bits after produced mark") << "!{33}{70000}" << QStringList("!{70000}");
    // Incomplete escapes are kept as text and are no error: empty braces, a letter in place of
    // digits, and a missing closing brace.
    QTest::newRow("no digits") << "!{}!{x}!{5" << QStringList("!{}!{x}!{5");
    QTest::newRow("escape after a lone surrogate") << (QString(QChar(0xd800)) + QStringLiteral("!{123}"))
                                                   << QStringList(QString(QChar(0xd800)) + QStringLiteral("{"));
    // The way back from an empty list is one empty item, so a list does not survive a round trip
    // when it has no items.
    QTest::newRow("empty list packs to one empty item") << TKivPluginBase::packStringList(QStringList())
                                                        << QStringList("");
}

void tst_TKivPluginBase::unpack()
{
    QFETCH(QString, packed);
    QFETCH(QStringList, list);
    QCOMPARE(TKivPluginBase::unpackStringList(packed), list);
}

void tst_TKivPluginBase::messageFactory()
{
    TKivPluginBase object(static_cast<QObject *>(nullptr), "o");
    // Without arguments the factory has no configuration node, the context "@default" and the
    // flags 1. The object itself serves as the parameter store, so the factory refers to it.
    const TKivMessageFactory factory = object.messageFactory();
    QCOMPARE(factory.context(), QStringLiteral("@default"));
    QCOMPARE(factory.formatFlags(), 1);
    QCOMPARE(factory.paramStore(), static_cast<TKivDictionary *>(&object));
    QCOMPARE(factory.config(), static_cast<TKivXmlNode *>(nullptr));

    // Scripts reach the forms by name.
    TKivMessageFactory fromSlot(nullptr, nullptr, QString(), 0, false);
    // fromSlot starts with an empty context, flags 0 and no store, so the values checked below
    // must come from the call. Returning a value through invokeMethod() needs the direct
    // connection.
    QVERIFY(QMetaObject::invokeMethod(&object, "messageFactory", Qt::DirectConnection,
                                      Q_RETURN_ARG(TKivMessageFactory, fromSlot),
                                      Q_ARG(TKivXmlNode *, nullptr), Q_ARG(QString, QStringLiteral("ctx"))));
    QCOMPARE(fromSlot.context(), QStringLiteral("ctx"));
    QCOMPARE(fromSlot.formatFlags(), 1);
    QCOMPARE(fromSlot.paramStore(), static_cast<TKivDictionary *>(&object));
}

void tst_TKivPluginBase::prepString()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(KIV_TEST_BINARY_DIR "/prepstring_de.qm")));
    QCoreApplication::installTranslator(&translator);

    TKivPluginBase parent(static_cast<QObject *>(nullptr), "parent");
    PrepProbe probe(&parent, "probe");
    // The two spaces are intended. They shrink to one in the results, which shows that whitespace
    // is simplified after the values are filled in, not before.
    parent.set(QStringLiteral("product"), QStringLiteral("Widget  Pro"));
    probe.set(QStringLiteral("size"), QStringLiteral("3 MB"));
    // Translated in the context of the class name, filled, simplified.
    QCOMPARE(probe.prepString(QStringLiteral("Install {product}  now")), QStringLiteral("Widget Pro jetzt installieren"));
    QCOMPARE(probe.prepString(QString::fromUtf8("Größe: {size}")), QStringLiteral("Umfang: 3 MB"));
    // A name found in no dictionary leaves its placeholder in the text. The outer spaces go and
    // the inner ones become one.
    QCOMPARE(probe.prepString(QStringLiteral("  {unknown}  {size} ")), QStringLiteral("{unknown} 3 MB"));
    // The base class has its own context.
    TKivPluginBase base(&parent, "base");
    // The same source text has another translation under the base class's name, so this result
    // proves that the class name selects the context.
    QCOMPARE(base.prepString(QStringLiteral("Install {product}  now")), QStringLiteral("Wrong context"));

    // Later tests must not see the translations, and the translator is local to this function.
    // Without it the source text itself is filled in and simplified.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(probe.prepString(QStringLiteral("Install {product}  now")), QStringLiteral("Install Widget Pro now"));
}

// The .moc file has to be included here because the Q_OBJECT classes are defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(tst_TKivPluginBase)
#include "tst_tkivpluginbase.moc"
