#include <QtTest>

#include "kivmessage.h"
#include "tkivdictionary.h"
#include "tkivmessagefactory.h"
#include "tkivpluginbase.h"

class tst_KivMessage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void substituteString_data();
    void substituteString();
    void substituteWithoutDictionary();
    void formatString_data();
    void formatString();
    void factoryMessage();
    void factoryCopies();
    void factoryProperties();
};

void tst_KivMessage::init()
{
    TKivPluginBase::sGlobals->clear();
}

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
    QTest::newRow("digit in name") << "{x1}" << QStringList("x1=no") << QStringList() << QStringList() << true
                                   << "{x1}";
    QTest::newRow("dotted name") << "{a.b}" << QStringList("a.b=no") << QStringList() << QStringList() << true
                                 << "{a.b}";
    QTest::newRow("value filled in turn") << "{a}" << (QStringList() << "a={b}" << "b=x") << QStringList()
                                          << QStringList() << true << "x";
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
    QTest::newRow("parent value") << "{p}" << QStringList() << QStringList("p=parent") << QStringList() << false
                                  << "parent";
    QTest::newRow("own placeholder ends") << "{a}!" << QStringList("a=<{a}>") << QStringList() << QStringList()
                                          << true << "<{a}>!";
    QTest::newRow("circle ends") << "{a}" << (QStringList() << "a={b}" << "b={a}") << QStringList()
                                 << QStringList() << true << "{a}";
}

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
    TKivDictionary *dictionary = new TKivDictionary(top);
    fill(top, parent);
    fill(dictionary, own);
    fill(TKivPluginBase::sGlobals, globals);
    QCOMPARE(kivSubstituteString(text, dictionary, searchUp), expected);
    dictionary->release();
    top->release();
}

void tst_KivMessage::substituteWithoutDictionary()
{
    TKivPluginBase::sGlobals->set(QStringLiteral("g"), QStringLiteral("global"));
    QCOMPARE(kivSubstituteString(QStringLiteral("{g} {h}"), nullptr, false), QStringLiteral("global {h}"));
    QCOMPARE(kivSubstituteInstance(QStringLiteral("g"), nullptr, false), QStringLiteral("global"));
    QVERIFY(kivSubstituteInstance(QStringLiteral("h"), nullptr, true).isNull());
}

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
    QTest::newRow("tabs and other white space") << QString::fromUtf8("a\t\u00a0b") << 2 << "ab";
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
    nested->release();

    TKivMessageFactory factory(own, nullptr, QString(), 1, true);
    // No context: no translation; placeholders, then white space.
    QCOMPARE(factory.message(QStringLiteral("  Install {product}  {missing} ")),
             QStringLiteral("Install Pro {missing}"));
    QCOMPARE(factory.message(QStringLiteral("{a.b}")), QStringLiteral("deep"));
    QCOMPARE(factory.preLocalizedMessage(QStringLiteral("x  {product}")), QStringLiteral("x Pro"));
    QCOMPARE(factory.message(QStringLiteral("untranslated"), QStringLiteral("SomeContext")),
             QStringLiteral("untranslated"));
    QVERIFY(factory.configData(QStringLiteral("any.path")).isNull());
    QVERIFY(factory.configMessage(QStringLiteral("any.path")).isEmpty());

    TKivMessageFactory raw(own, nullptr, QString(), 0, false);
    QCOMPARE(raw.message(QStringLiteral(" {product} ")), QStringLiteral(" Pro "));

    TKivMessageFactory noStore(nullptr, nullptr, QString(), 0, true);
    QCOMPARE(noStore.message(QStringLiteral("{product}")), QStringLiteral("{product}"));
    own->release();
    parent->release();
}

void tst_KivMessage::factoryCopies()
{
    TKivDictionary store(nullptr);
    QObject owner;
    TKivMessageFactory source(&store, nullptr, QStringLiteral("ctx"), 2, true);
    source.setObjectName(QStringLiteral("factory"));
    source.setParent(&owner);
    {
        const TKivMessageFactory copy(source);
        QCOMPARE(copy.parent(), &owner);
        QCOMPARE(copy.objectName(), QStringLiteral("factory"));
        QCOMPARE(copy.context(), QStringLiteral("ctx"));
        QCOMPARE(copy.formatFlags(), 2);
        QCOMPARE(copy.paramStore(), &store);
    }
    TKivMessageFactory assigned(nullptr, nullptr, QString(), 0, false);
    assigned = source;
    QCOMPARE(assigned.parent(), static_cast<QObject *>(nullptr)); // the QObject part stays
    QVERIFY(assigned.objectName().isEmpty());
    QCOMPARE(assigned.context(), QStringLiteral("ctx"));
    QCOMPARE(assigned.paramStore(), &store);
    source.setParent(nullptr);
}

void tst_KivMessage::factoryProperties()
{
    TKivMessageFactory factory(nullptr, nullptr, QStringLiteral("a"), 1, true);
    const QMetaObject *meta = factory.metaObject();
    QCOMPARE(QString::fromLatin1(meta->className()), QStringLiteral("TKivMessageFactory"));
    const int offset = meta->propertyOffset();
    QCOMPARE(meta->propertyCount() - offset, 3);
    QCOMPARE(QString::fromLatin1(meta->property(offset).name()), QStringLiteral("context"));
    QCOMPARE(QString::fromLatin1(meta->property(offset + 1).name()), QStringLiteral("config"));
    QCOMPARE(QString::fromLatin1(meta->property(offset + 2).name()), QStringLiteral("formatFlags"));
    QVERIFY(factory.setProperty("context", QStringLiteral("b")));
    QCOMPARE(factory.context(), QStringLiteral("b"));
    QVERIFY(factory.setProperty("formatFlags", 2));
    QCOMPARE(factory.formatFlags(), 2);
    QCOMPARE(factory.property("formatFlags").toInt(), 2);

    const QStringList methods = [meta] {
        QStringList names;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
            names.append(QString::fromLatin1(meta->method(i).methodSignature()));
        return names;
    }();
    QCOMPARE(methods, QStringList() << "configMessage(QString)" << "configData(QString)"
                                  << "message(QString,QString)" << "message(QString)"
                                  << "preLocalizedMessage(QString)");
}

QTEST_GUILESS_MAIN(tst_KivMessage)
#include "tst_kivmessage.moc"
