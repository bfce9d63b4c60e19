#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "tkivbackgroundwidget.h"
#include "tkivdynamicuimanager.h"
#include "tkivlistwidget.h"
#include "tkivuiloader.h"
#include "uitestsupport.h"

// Stands in for the toolkit's push button when its creator is registered.
class MarkedButton : public QPushButton
{
    Q_OBJECT

public:
    explicit MarkedButton(QWidget *parent)
        : QPushButton(parent)
    {
    }

    static QWidget *create(const QString &, QWidget *parent, const QString &name)
    {
        MarkedButton *button = new MarkedButton(parent);
        button->setObjectName(name);
        return button;
    }
};

class tst_TKivUILoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loaderLoadsNoPlugins();
    void loadFailures_data();
    void loadFailures();
    void loadWithParent();
    void customWidgets();
    void unregisteredFallsBackToBase();
    void creatorReplacesToolkitClass();
    void oneLoaderForTheProcess();
    void formNeedsDesignerPlugin();

private:
    QScopedPointer<LogCapture> m_log;
    QStringList m_previousPath;
};

void tst_TKivUILoader::init()
{
    m_log.reset(new LogCapture);
    m_previousPath = kivDefaultSearchPath();
    kivSetDefaultSearchPath(QStringList() << QStringLiteral(KIV_TEST_SOURCE_DIR "/data/"));
    TKivUILoader::sCreatorMap.clear();
}

void tst_TKivUILoader::cleanup()
{
    TKivUILoader::sCreatorMap.clear();
    kivSetDefaultSearchPath(m_previousPath);
    m_log.reset();
}

// Shared objects of the process loaded from a "designer" folder.
static QStringList designerLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps unreadable")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const int at = line.indexOf('/');
        const QString file = at < 0 ? QString() : QString::fromLocal8Bit(line.mid(at));
        if (file.contains(QLatin1String("/designer/")) && !found.contains(file))
            found << file;
    }
    return found;
}

void tst_TKivUILoader::loaderLoadsNoPlugins()
{
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    TKivUILoader loader(nullptr);
    QVERIFY(loader.pluginPaths().isEmpty());
    QCOMPARE(QCoreApplication::libraryPaths(), libraryPaths);
    QVERIFY(m_log->contains("PLUGIN PATHS: "));
    QVERIFY(m_log->text().contains("LIBRARY PATHS: " + QCoreApplication::libraryPaths().join('\n') + '\n'));

    // a form of the toolkit's and the creators' classes
    TKivUILoader::registerCreator(QStringLiteral("TKivBackgroundWidget"), &TKivBackgroundWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivListWidget"), &TKivListWidget::create);
    QScopedPointer<QWidget> form(
        TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QVERIFY(form);
    QVERIFY2(designerLibraries().isEmpty(), qPrintable(designerLibraries().join(' ')));
}

void tst_TKivUILoader::loadFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("logged");
    QTest::newRow("empty name") << QString() << QByteArray()
                                << (QStringList() << "empty form could not be loaded");
    QTest::newRow("no such form") << "ui/absent/absent_form" << QByteArray()
                                  << (QStringList() << "Loading form ui/absent/absent_form.ui"
                                                    << "Could not load resource ui/absent/absent_form.ui.");
    QTest::newRow("not a form") << "ui/broken/broken_form" << QByteArray("this is no form")
                                << (QStringList() << "Loading form ui/broken/broken_form.ui"
                                                  << "Could not load UI file: ui/broken/broken_form.ui");
}

void tst_TKivUILoader::loadFailures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, logged);
    ResourceFolder folder;
    if (!content.isEmpty()) {
        QVERIFY(folder.write(name + ".ui", content));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Designer: An error has occurred while reading the UI file"));
    }
    QWidget *form = TKivDynamicUiManager::defaultUiManager()->loadUi(name, nullptr);
    QVERIFY(!form);
    for (const QString &line : qAsConst(logged))
        QVERIFY2(m_log->contains(line), qPrintable(m_log->messages().join('\n')));
}

void tst_TKivUILoader::loadWithParent()
{
    TKivUILoader::registerCreator(QStringLiteral("TKivBackgroundWidget"), &TKivBackgroundWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivListWidget"), &TKivListWidget::create);
    QWidget parent;
    QWidget *form = TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/custom_form"), &parent);
    QVERIFY(form);
    QCOMPARE(form->parentWidget(), &parent);
    QCOMPARE(form->objectName(), QStringLiteral("CustomForm"));
    QVERIFY(m_log->contains("Loading form ui/forms/custom_form.ui"));
    QVERIFY(m_log->contains("Instantiating widget QWidget named CustomForm"));
    QVERIFY(m_log->contains("Instantiating widget QPushButton named btnNext"));
    QCOMPARE(form->findChild<QPushButton *>("btnNext")->text(), QStringLiteral("Next"));
}

void tst_TKivUILoader::customWidgets()
{
    TKivUILoader::registerCreator(QStringLiteral("TKivBackgroundWidget"), &TKivBackgroundWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivListWidget"), &TKivListWidget::create);
    QScopedPointer<QWidget> form(
        TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QVERIFY(form);

    TKivBackgroundWidget *background = form->findChild<TKivBackgroundWidget *>("background");
    QVERIFY(background);
    QCOMPARE(background->backColor(), QColor(255, 255, 255, 255));
    QCOMPARE(background->borderColor(), QColor(0, 0, 0, 0));
    TKivListWidget *volumes = form->findChild<TKivListWidget *>("volumes");
    QVERIFY(volumes);
    QCOMPARE(volumes->parentWidget(), background);
    QVERIFY(m_log->contains("Instantiating custom widget TKivBackgroundWidget named background"));
    QVERIFY(m_log->contains("Instantiating custom widget TKivListWidget named volumes"));
}

void tst_TKivUILoader::unregisteredFallsBackToBase()
{
    TKivUILoader::registerCreator(QStringLiteral("TKivListWidget"), &TKivListWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivBackgroundWidget"), &TKivBackgroundWidget::create);
    TKivUILoader::unregisterCreator(QStringLiteral("TKivListWidget"));
    QVERIFY(!TKivUILoader::sCreatorMap.contains(QStringLiteral("TKivListWidget")));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unable to create a custom widget of the class "
                                                          "'TKivListWidget'; defaulting to base class 'QListWidget'"));
    QScopedPointer<QWidget> form(
        TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QVERIFY(form);
    QObject *volumes = form->findChild<QObject *>("volumes");
    QVERIFY(volumes);
    QCOMPARE(volumes->metaObject()->className(), "QListWidget");
    QVERIFY(form->findChild<TKivBackgroundWidget *>("background"));
}

void tst_TKivUILoader::creatorReplacesToolkitClass()
{
    TKivUILoader::registerCreator(QStringLiteral("QPushButton"), &MarkedButton::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivBackgroundWidget"), &TKivBackgroundWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivListWidget"), &TKivListWidget::create);
    QScopedPointer<QWidget> form(
        TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QVERIFY(qobject_cast<MarkedButton *>(form->findChild<QObject *>("btnNext")));
    QCOMPARE(form->findChild<QPushButton *>("btnNext")->text(), QStringLiteral("Next"));

    TKivUILoader::unregisterCreator(QStringLiteral("QPushButton"));
    form.reset(TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QObject *button = form->findChild<QObject *>("btnNext");
    QVERIFY(button);
    QCOMPARE(button->metaObject()->className(), "QPushButton");
}

void tst_TKivUILoader::oneLoaderForTheProcess()
{
    TKivUILoader::registerCreator(QStringLiteral("TKivBackgroundWidget"), &TKivBackgroundWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivListWidget"), &TKivListWidget::create);
    TKivDynamicUiManager *manager = TKivDynamicUiManager::defaultUiManager();
    QScopedPointer<QWidget> first(manager->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QVERIFY(first);
    m_log.reset(); // the old capture closes the log
    m_log.reset(new LogCapture);
    QScopedPointer<QWidget> second(manager->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QScopedPointer<QWidget> third(manager->loadUi(QStringLiteral("ui/forms/pictures_form"), nullptr));
    QVERIFY(second);
    QVERIFY(third);
    QVERIFY(m_log->contains("Loading form ui/forms/pictures_form.ui"));
    // a new loader logs its paths
    QVERIFY2(m_log->matching("LIBRARY PATHS: ").isEmpty(), qPrintable(m_log->messages().join('\n')));
}

// An author's form may name a class that only a Designer plug-in makes.
void tst_TKivUILoader::formNeedsDesignerPlugin()
{
    QCoreApplication::addLibraryPath(QStringLiteral(KIV_TEST_PLUGIN_ROOT));
    QScopedPointer<QWidget> form(
        TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/plugin_form"), nullptr));
    QCoreApplication::removeLibraryPath(QStringLiteral(KIV_TEST_PLUGIN_ROOT));
    QVERIFY(form);
    QLabel *label = form->findChild<QLabel *>("pluginLabel");
    QVERIFY(label);
    QCOMPARE(label->metaObject()->className(), "PluginLabel");
    QCOMPARE(label->text(), QStringLiteral("made by the plug-in"));
    QCOMPARE(form->findChild<QPushButton *>("btnNext")->text(), QStringLiteral("Next"));
    QVERIFY(!m_log->matching(QStringLiteral("PLUGIN PATHS: ")).isEmpty());
    QVERIFY(m_log->text().contains(QStringLiteral(KIV_TEST_PLUGIN_ROOT "/designer")));
}

QTEST_MAIN(tst_TKivUILoader)
#include "tst_tkivuiloader.moc"
