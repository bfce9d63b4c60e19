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

void tst_TKivUILoader::loaderLoadsNoPlugins()
{
    TKivUILoader loader(nullptr);
    QVERIFY(loader.pluginPaths().isEmpty());
    QVERIFY(m_log->contains("PLUGIN PATHS: "));
    QVERIFY(m_log->text().contains("LIBRARY PATHS: " + QCoreApplication::libraryPaths().join('\n') + '\n'));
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

QTEST_MAIN(tst_TKivUILoader)
#include "tst_tkivuiloader.moc"
