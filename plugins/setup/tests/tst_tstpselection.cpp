// The selection's state pass: how often the setup manager runs it for one
// change of the user's choice, what it writes then, and that it stops at
// the fixed point of the selection rule and not before.
#include <QTreeWidget>
#include <QtTest>

#include "setuptestsupport.h"
#include "treetestsupport.h"
#include "tkivframe.h"
#include "tstpcomponentpage.h"

namespace {

QString component(const QString &name, const QString &children, const QString &attributes = QString())
{
    return QStringLiteral("<component name=\"%1\"%3><display_name>%1-name</display_name><group>g</group>%2"
                          "</component>")
        .arg(name, children, attributes);
}

// The handlers whose selection rule would change something if it ran
// again: none once the state pass has reached its fixed point.
QStringList unsettled(TStpManager *manager)
{
    QStringList names;
    for (int i = 0; i < manager->handlerCount(); ++i) {
        if (manager->handler(i)->updateState())
            names.append(manager->handler(i)->componentName());
    }
    return names;
}

QStringList scheduledNames(TStpManager *manager)
{
    QStringList names;
    for (int i = 0; i < manager->handlerCount(); ++i) {
        if (manager->handler(i)->isScheduled())
            names.append(manager->handler(i)->componentName());
    }
    return names;
}

} // namespace

class tst_TStpSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void onePassAChange_data();
    void onePassAChange();
    void passesReachTheFixedPoint_data();
    void passesReachTheFixedPoint();
};

void tst_TStpSelection::initTestCase()
{
    registerHandlerFactories();
}

void tst_TStpSelection::onePassAChange_data()
{
    QTest::addColumn<QString>("components");
    QTest::addColumn<QString>("toggled");
    QTest::addColumn<bool>("byKey");    // the space key on the row, else a click on its box
    QTest::addColumn<int>("passes");    // over every component, for the one change
    QTest::addColumn<int>("listWrites"); // of "scheduled_requirement_list", persisted
    QTest::addColumn<int>("messageWrites"); // of "state_message"
    QTest::addColumn<QStringList>("scheduled");

    const QString three = component("a", QString()) + component("b", QString()) + component("c", QString());
    QTest::newRow("independent components, clicked") << three << "b" << false << 1 << 0 << 0 << QStringList{"a", "c"};
    QTest::newRow("independent components, space key") << three << "b" << true << 1 << 0 << 0 << QStringList{"a", "c"};
    // The provider comes after what it reads: it sees the change in the
    // same pass. Its requirement list empties and its state message
    // changes: one write each.
    QTest::newRow("requirer before its provider")
        << component("app", "<requires>lib</requires>") + component("lib", "<provides>lib</provides>")
               + component("other", QString())
        << "app" << false << 1 << 1 << 1 << QStringList{"lib", "other"};
    // The provider had its turn before the change: one more pass frees it.
    QTest::newRow("provider before its requirer")
        << component("lib", "<provides>lib</provides>") + component("app", "<requires>lib</requires>")
               + component("other", QString())
        << "app" << false << 2 << 1 << 1 << QStringList{"lib", "other"};
}

void tst_TStpSelection::onePassAChange()
{
    QFETCH(QString, components);
    QFETCH(QString, toggled);
    QFETCH(bool, byKey);
    QFETCH(int, passes);
    QFETCH(int, listWrites);
    QFETCH(int, messageWrites);
    QFETCH(QStringList, scheduled);

    SetupFixture f;
    QVERIFY(f.load(setupXml(components)));
    auto *page = new TStpComponentPage(f.action);
    TKivFrame frame(nullptr, page);
    frame.resize(400, 300);
    QVERIFY(page->build(&frame));
    auto *tree = frame.findChild<QTreeWidget *>(QStringLiteral("handlerlist"));
    QVERIFY(tree);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTRY_VERIFY(!page->isFilling());
    QTreeWidgetItem *row = page->itemForHandler(f.handlerNamed(toggled));
    QVERIFY(row);

    const int before = f.log.messages().size();
    if (byKey) {
        tree->setFocus();
        tree->setCurrentItem(row);
        QTest::keyClick(tree, Qt::Key_Space);
    } else {
        clickBox(tree, row);
    }
    const QStringList lines = f.log.messages().mid(before);

    QVERIFY(!f.handlerNamed(toggled)->isSelected());
    // Each pass writes one line for each component's outcome.
    for (int i = 0; i < f.manager->handlerCount(); ++i) {
        const QString name = f.manager->handler(i)->componentName();
        QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^Component: %1 ").arg(name))).size(), passes);
    }
    // A parameter that keeps its value is neither set nor persisted again.
    QCOMPARE(lines.filter(QStringLiteral(" setting string scheduled_requirement_list = ")).size(), listWrites);
    QCOMPARE(lines.filter(QStringLiteral(" setting string state_message = ")).size(), messageWrites);
    // The footer names the clicked component, once.
    QCOMPARE(lines.filter(QStringLiteral(" setting string pageFooter = %1-name is optional.").arg(toggled)).size(),
             1);

    QCOMPARE(scheduledNames(f.manager), scheduled);
    for (int i = 0; i < f.manager->handlerCount(); ++i) {
        TStpHandler *h = f.manager->handler(i);
        QCOMPARE(page->itemForHandler(h)->checkState(0), h->isScheduled() ? Qt::Checked : Qt::Unchecked);
    }
    QCOMPARE(unsettled(f.manager), QStringList());
}

void tst_TStpSelection::passesReachTheFixedPoint_data()
{
    QTest::addColumn<QString>("components");
    // Features a script adds to the requirers' lists by name, "FEATURE:COMPONENT".
    QTest::addColumn<QStringList>("addedRequirers");
    QTest::addColumn<QStringList>("deselected"); // in turn, each followed by the pass
    QTest::addColumn<QStringList>("scheduled");

    // Each component requires what the one before it provides: the
    // providers come first, so every pass frees one more.
    const QString chain = component("p1", "<provides>f1</provides>", " pure=\"True\"")
                          + component("p2", "<provides>f2</provides><requires>f1</requires>", " pure=\"True\"")
                          + component("p3", "<provides>f3</provides><requires>f2</requires>", " pure=\"True\"")
                          + component("top", "<requires>f3</requires>");
    QTest::newRow("a chain of providers before their requirers, released")
        << chain << QStringList() << QStringList{"top"} << QStringList();
    QTest::newRow("a chain of providers before their requirers, kept")
        << chain << QStringList() << QStringList() << QStringList{"p1", "p2", "p3", "top"};
    // The same the other way round: one pass does it.
    const QString reversed = component("top", "<requires>f3</requires>")
                             + component("p3", "<provides>f3</provides><requires>f2</requires>", " pure=\"True\"")
                             + component("p2", "<provides>f2</provides><requires>f1</requires>", " pure=\"True\"")
                             + component("p1", "<provides>f1</provides>", " pure=\"True\"");
    QTest::newRow("a chain of requirers before their providers, released")
        << reversed << QStringList() << QStringList{"top"} << QStringList();
    // Two providers of one feature, deselected in turn: the one left is
    // forced on, whichever comes first.
    const QString alternates = component("x", "<provides>F</provides>") + component("user", "<requires>F</requires>")
                               + component("y", "<provides>F</provides>");
    QTest::newRow("alternate providers, the later one deselected")
        << alternates << QStringList() << QStringList{"y"} << QStringList{"x", "user"};
    QTest::newRow("alternate providers, both deselected")
        << alternates << QStringList() << QStringList{"y", "x"} << QStringList{"x", "user"};
    QTest::newRow("alternate providers, the earlier one deselected")
        << alternates << QStringList() << QStringList{"x"} << QStringList{"user", "y"};
    // A component that requires what it provides reads its own schedule,
    // and keeps itself on.
    QTest::newRow("a pure component that requires what it provides")
        << component("self", "<provides>S</provides><requires>S</requires>", " pure=\"True\"")
               + component("other", QString())
        << QStringList() << QStringList{"other"} << QStringList{"self"};
    // A requirer named by a script and not by its own element: the
    // provider before it reads it all the same.
    QTest::newRow("a requirer a script added, released")
        << component("lib", "<provides>F</provides>", " pure=\"True\"") + component("user", QString())
        << QStringList{"F:user"} << QStringList{"user"} << QStringList();
    QTest::newRow("a requirer a script added, kept")
        << component("lib", "<provides>F</provides>", " pure=\"True\"") + component("user", QString())
        << QStringList{"F:user"} << QStringList() << QStringList{"lib", "user"};
}

void tst_TStpSelection::passesReachTheFixedPoint()
{
    QFETCH(QString, components);
    QFETCH(QStringList, addedRequirers);
    QFETCH(QStringList, deselected);
    QFETCH(QStringList, scheduled);

    SetupFixture f;
    QVERIFY(f.load(setupXml(components)));
    for (const QString &added : addedRequirers) {
        const QStringList parts = added.split(QLatin1Char(':'));
        QVERIFY(f.handlerNamed(parts.at(1)));
        f.manager->addRequirer(parts.at(0), f.handlerNamed(parts.at(1)));
    }
    f.manager->updateHandlerStates();
    QCOMPARE(unsettled(f.manager), QStringList());
    for (const QString &name : deselected) {
        QVERIFY2(f.handlerNamed(name), qPrintable(name));
        f.handlerNamed(name)->setSelected(false);
        f.manager->updateHandlerStates();
        const QStringList left = unsettled(f.manager);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(name, left.join(", "))));
    }
    QCOMPARE(scheduledNames(f.manager), scheduled);
}

QTEST_MAIN(tst_TStpSelection)
#include "tst_tstpselection.moc"
