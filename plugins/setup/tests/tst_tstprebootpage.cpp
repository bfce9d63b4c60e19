/*
 * Takes the restart page through the steps of the wizard: prepare, build, show and commit. load()
 * sets up a fixture with a small configuration, the page and a frame, and the manager's reboot
 * flag decides what follows. The page is skipped without that flag, and a restart is requested
 * only if the box is ticked too. Requests are recognised by their log lines, since the system is
 * not restarted here.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QtTest>

#include "setuptestsupport.h"
#include "tkivframe.h"
#include "tkivlabel.h"
#include "tstprebootpage.h"

namespace {

// Compared as whole lines. The request keeps {product} unexpanded, unlike the heading in build(),
// which shows "Widget".
const char *const kRestartLine = "Reboot Checkbox is set and manager wants a reboot";
const char *const kRequestLine = "Restart requested: \"{product} setup needs to reboot the system to complete "
                                 "installation.\", timeout 0; the system is not restarted";

} // namespace

class tst_TStpRebootPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void prepare_data();
    void prepare();
    void build();
    void commit_data();
    void commit();

private:
    // Members are destroyed in reverse order, so the frame goes first, while the page it was made
    // for and the fixture's action still exist.
    struct Page
    {
        SetupFixture f;
        TStpRebootPage *page = nullptr;
        QScopedPointer<TKivFrame> frame;
    };
    bool load(Page &p);
};

void tst_TStpRebootPage::initTestCase()
{
    // Done once, before load() reads a configuration in the cases.
    registerHandlerFactories();
}

// Returns false if the configuration is refused, and then page and frame are still null. Callers
// therefore wrap it in QVERIFY before they touch either.
bool tst_TStpRebootPage::load(Page &p)
{
    p.f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    if (!p.f.load(setupXml(QStringLiteral("<version>9.1</version>"))))
        return false;
    p.page = new TStpRebootPage(p.f.action);
    p.frame.reset(new TKivFrame(nullptr, p.page));
    return true;
}

void tst_TStpRebootPage::prepare_data()
{
    QTest::addColumn<bool>("reboot");
    QTest::newRow("no restart asked for") << false;
    QTest::newRow("restart asked for") << true;
}

void tst_TStpRebootPage::prepare()
{
    QFETCH(bool, reboot);
    Page p;
    QVERIFY(load(p));
    QCOMPARE(p.page->objectName(), QStringLiteral("StpRebootPage"));
    QCOMPARE(p.page->title(), QStringLiteral("Reboot Required"));
    // The parameter keeps a trailing blank that title() does not have, so the two are compared
    // with different strings.
    QCOMPARE(p.page->paramString(QStringLiteral("pageTitle")), QStringLiteral("Reboot Required "));
    QCOMPARE(p.page->listName(), QStringLiteral("Summary"));
    p.f.action->addPage(p.page);
    if (reboot)
        p.f.manager->setNeedReboot();
    // Shows that the finish mode is off beforehand, so that its later value can be put down to the
    // page search.
    QVERIFY(!p.f.action->finishQuit());

    // The wizard's search asks the page; a skipped page has set the finish
    // mode all the same.
    QCOMPARE(p.f.action->nextPage(), reboot ? p.page : nullptr);
    QVERIFY(p.f.action->finishQuit());
    QCOMPARE(p.page->lastPage(), reboot);
}

void tst_TStpRebootPage::build()
{
    Page p;
    QVERIFY(load(p));
    // Without the flag prepare() would decline the page and the check below would fail.
    p.f.manager->setNeedReboot();
    QVERIFY(p.page->prepare());
    QVERIFY(p.page->build(p.frame.data()));
    QCOMPARE(p.frame->layout()->objectName(), QStringLiteral("mainLayout"));
    QLabel *head = p.frame->findChild<QLabel *>(QStringLiteral("fpHead"));
    QVERIFY(head);
    // {product} from the manager's parameters (through the action), {version}
    // from the configuration.
    QCOMPARE(head->text(), QStringLiteral("One of the setup components of Widget 9.1 needs to have the system "
                                          "rebooted in order to complete installation. Please reboot your "
                                          "computer."));
    // The log holds the heading with its placeholders, while the label shows them replaced.
    QVERIFY(p.f.log.contains(QStringLiteral("One of the setup components of {product} {version} needs to have the "
                                            "system rebooted in order to complete installation. Please reboot "
                                            "your computer.")));
    QCheckBox *box = p.frame->findChild<QCheckBox *>();
    QVERIFY(box);
    // The restart has to be chosen by the user, so the box must start out unticked.
    QVERIFY(!box->isChecked());
    TKivLabel *label = p.frame->findChild<TKivLabel *>();
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("Shutdown and re-start the system now."));

    // The spies are attached after build(), so they count just what is emitted from shown() on.
    QSignalSpy background(p.page, &TKivPluginPage::background);
    QSignalSpy back(p.page, &TKivPluginPage::enableBack);
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    QVERIFY(p.page->shown());
    QCOMPARE(background.count(), 1);
    QCOMPARE(background.at(0).at(0).toBool(), false);
    QCOMPARE(back.count(), 1);
    QCOMPARE(back.at(0).at(0).toBool(), false);
    // The install list page left Next disabled: the page is left forward.
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.at(0).at(0).toBool(), true);
    QVERIFY(p.page->hiding());
}

void tst_TStpRebootPage::commit_data()
{
    QTest::addColumn<bool>("reboot");
    QTest::addColumn<QString>("tick"); // "box", "label" or "" for none
    QTest::addColumn<bool>("requested");
    QTest::newRow("box left unchecked") << true << "" << false;
    QTest::newRow("box clicked") << true << "box" << true;
    QTest::newRow("label clicked") << true << "label" << true;
    // Ticking the box is not enough: commit() must also find the manager's flag set.
    QTest::newRow("box clicked without restart flag") << false << "box" << false;
}

void tst_TStpRebootPage::commit()
{
    QFETCH(bool, reboot);
    QFETCH(QString, tick);
    QFETCH(bool, requested);
    Page p;
    QVERIFY(load(p));
    if (reboot)
        p.f.manager->setNeedReboot();
    // The result is not checked, because prepare() declines the page in the row without the flag.
    // The page is built regardless, to see what commit() does then.
    p.page->prepare();
    QVERIFY(p.page->build(p.frame.data()));
    p.frame->show();
    if (tick == QLatin1String("box"))
        QTest::mouseClick(p.frame->findChild<QCheckBox *>(), Qt::LeftButton);
    else if (tick == QLatin1String("label"))
        QTest::mouseClick(p.frame->findChild<TKivLabel *>(), Qt::LeftButton);
    // The label clicks its buddy with an animation.
    QTRY_COMPARE(p.frame->findChild<QCheckBox *>()->isChecked(), !tick.isEmpty());

    p.page->commit();
    const QStringList lines = p.f.log.messages();
    QCOMPARE(lines.count(QString::fromLatin1(kRestartLine)), requested ? 1 : 0);
    QCOMPARE(lines.count(QString::fromLatin1(kRequestLine)), requested ? 1 : 0);
    // The request has to follow the restart line directly, with no other message in between.
    if (requested)
        QCOMPARE(lines.indexOf(QString::fromLatin1(kRequestLine)), lines.indexOf(QString::fromLatin1(kRestartLine)) + 1);
}

QTEST_MAIN(tst_TStpRebootPage)
#include "tst_tstprebootpage.moc"
