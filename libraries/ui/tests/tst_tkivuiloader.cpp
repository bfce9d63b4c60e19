/*
 * Checks how form resources become widgets and what the log says on the way. Forms go through
 * TKivDynamicUiManager::loadUi and its one loader, and the tests then look up children by object
 * name; formPictures instead hands generated XML straight to that loader and compares the label
 * with what a plain QUiLoader makes. The creator map, the default search path and the log capture
 * are shared state, so init sets them up and cleanup puts them back. The loader and the libraries
 * mapped into the process outlive a test function, so the order of the functions matters.
 */
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUiLoader>
#include <QPushButton>
#include <QtTest>

#include "tkivbackgroundwidget.h"
#include "tkivdynamicuimanager.h"
#include "tkivitemviews.h"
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

    // Has the shape of a form loader creator. The class name is ignored because one class is made
    // here; parent and name are passed on, so the button joins the form's tree and can be found as
    // btnNext.
    static QWidget *create(const QString &, QWidget *parent, const QString &name)
    {
        MarkedButton *button = new MarkedButton(parent);
        button->setObjectName(name);
        return button;
    }
};

// Qt Test runs the private slots in the order of their declaration, with init and cleanup around
// each function and around each row of a data function.
class tst_TKivUILoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Stays first: it wants no library from a designer folder mapped into the process, and the
    // plain QUiLoader of formPictures may map some that then stay.
    void loaderLoadsNoPlugins();
    void formPictures_data();
    void formPictures();
    void loadFailures_data();
    void loadFailures();
    void loadWithParent();
    void customWidgets();
    void unregisteredFallsBackToBase();
    void creatorReplacesToolkitClass();
    void oneLoaderForTheProcess();
    void unknownClassLoadsNoPlugin();

private:
    // Lives from init to cleanup; oneLoaderForTheProcess replaces it halfway.
    QScopedPointer<LogCapture> m_log;
    QStringList m_previousPath;
};

void tst_TKivUILoader::init()
{
    m_log.reset(new LogCapture);
    m_previousPath = kivDefaultSearchPath();
    kivSetDefaultSearchPath(QStringList() << QStringLiteral(KIV_TEST_SOURCE_DIR "/data/"));
    // The creator map is static, so an entry left by an earlier function would change which class
    // a form gets here.
    TKivUILoader::sCreatorMap.clear();
}

// Also runs after a failed check, because QVERIFY and QCOMPARE only return from the test function.
// Without it a failure would leave its creators and search path to the next test.
void tst_TKivUILoader::cleanup()
{
    TKivUILoader::sCreatorMap.clear();
    kivSetDefaultSearchPath(m_previousPath);
    m_log.reset();
}

// Shared objects of the process loaded from a folder of the given name.
static QStringList librariesIn(const QString &folder)
{
    // Linux lists the mapped files of the running process here, so this sees libraries however
    // they were loaded, not just those the loader reports.
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable file gives one entry, not an empty list, so a check that no library is there
    // fails instead of passing unseen.
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("/proc/self/maps unreadable")};
    QStringList found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        // A line ends in the mapped path, as in "7f00-7f10 r-xp 0 08:01 42
        // /usr/lib/designer/libx.so", and the text from the first slash on is that path. A line
        // without a slash, such as the one for the heap, gives an empty name that matches no
        // folder.
        const int at = line.indexOf('/');
        const QString file = at < 0 ? QString() : QString::fromLocal8Bit(line.mid(at));
        // One library is mapped in several segments with a line for each, so repeats are dropped.
        if (file.contains(folder) && !found.contains(file))
            found << file;
    }
    return found;
}

void tst_TKivUILoader::loaderLoadsNoPlugins()
{
    // Taken before the loader is built, to show that building it leaves the application's own list
    // alone.
    const QStringList libraryPaths = QCoreApplication::libraryPaths();
    TKivUILoader loader(nullptr);
    QVERIFY(loader.pluginPaths().isEmpty());
    QCOMPARE(QCoreApplication::libraryPaths(), libraryPaths);
    QVERIFY(m_log->contains("PLUGIN PATHS: "));
    // The list is joined by newlines, so the check searches the captured text as a whole.
    QVERIFY(m_log->text().contains("LIBRARY PATHS: " + QCoreApplication::libraryPaths().join('\n') + '\n'));

    // a form of the toolkit's and the creators' classes
    TKivUILoader::registerCreator(QStringLiteral("TKivBackgroundWidget"), &TKivBackgroundWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivListWidget"), &TKivListWidget::create);
    QScopedPointer<QWidget> form(
        TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QVERIFY(form);
    // The slashes on both sides limit the match to a folder called designer; a file such as
    // libdesigner.so in another folder does not count.
    const QStringList designer = librariesIn(QStringLiteral("/designer/"));
    QVERIFY2(designer.isEmpty(), qPrintable(designer.join(' ')));
}

// A form of one label, its properties given as the XML of <property>
// elements; a widget around it.
static QByteArray labelForm(const QString &properties, const QString &encoding = QStringLiteral("UTF-8"))
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the properties stays
    // as it is. The encoding goes into the XML declaration only; the bytes are UTF-8 in each case.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<ui version=\"4.0\"><class>Form</class>"
                          "<widget class=\"QWidget\" name=\"Form\"><layout class=\"QVBoxLayout\" name=\"box\">"
                          "<item><widget class=\"QLabel\" name=\"picture\">%2</widget></item></layout></widget>"
                          "</ui>\n")
        .arg(encoding, properties)
        .toUtf8();
}

static QString pixmapProperty(const QString &path)
{
    // A path may hold characters that XML reserves: "a&b.png" has to appear as "a&amp;b.png" or
    // the form would not parse.
    return QStringLiteral("<property name=\"pixmap\"><pixmap>%1</pixmap></property>").arg(path.toHtmlEscaped());
}

// Inserts the text unescaped, so callers pass text that is already valid inside an XML element.
static QString textProperty(const QString &text)
{
    return QStringLiteral("<property name=\"text\"><string>%1</string></property>").arg(text);
}

// A picture, written to dir as name in format.
static QString writePicture(const QTemporaryDir &dir, const QString &name, const char *format, const QColor &colour)
{
    // A few pixels of one colour are enough. Each caller uses its own colour, so a mix-up of
    // pictures shows when the images are compared.
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    // The empty path stands for a picture that could not be written.
    return image.save(path, format) ? path : QString();
}

void tst_TKivUILoader::formPictures_data()
{
    QTest::addColumn<QByteArray>("form");
    QTemporaryDir *dir = new QTemporaryDir; // lives as long as the rows
    // The ampersand makes this path depend on the escaping in pixmapProperty.
    const QString png = writePicture(*dir, QStringLiteral("a&b.png"), "PNG", Qt::blue);
    const QString bmp = writePicture(*dir, QStringLiteral("other.bmp"), "BMP", Qt::green);
    // Name and content disagree here: the suffix says PNG, the bytes are BMP.
    const QString hidden = writePicture(*dir, QStringLiteral("not-a-png.png"), "BMP", Qt::yellow);
    // A QLabel holds either text or a picture, so the order of the two properties decides what is
    // left on it. The rows try both orders, and an empty text as a case of its own.
    QTest::newRow("picture after the text") << labelForm(textProperty(QString()) + pixmapProperty(png));
    QTest::newRow("text after the picture") << labelForm(pixmapProperty(png) + textProperty("words"));
    QTest::newRow("empty text after the picture") << labelForm(pixmapProperty(png) + textProperty(QString()));
    QTest::newRow("picture that does not load")
        << labelForm(pixmapProperty(dir->filePath(QStringLiteral("missing.png"))));
    QTest::newRow("picture in another format") << labelForm(pixmapProperty(bmp));
    QTest::newRow("other format under a PNG name") << labelForm(pixmapProperty(hidden));
    // The accented letter lies outside ASCII, so the declared encoding has an effect on how it is
    // read.
    QTest::newRow("form in another encoding")
        << labelForm(textProperty(QStringLiteral("caf\u00e9")) + pixmapProperty(png), QStringLiteral("ISO-8859-1"));
}

// Whatever a form does with its pictures, the label ends as the toolkit's
// own loader leaves it.
void tst_TKivUILoader::formPictures()
{
    QFETCH(QByteArray, form);
    QUiLoader plain;
    // The reference loader gets by with the toolkit's own classes, as the form uses no others.
    plain.clearPluginPaths();
    // The buffer reads from form itself and is opened read-only, so loadForm below gets the same
    // bytes.
    QBuffer buffer(&form);
    buffer.open(QIODevice::ReadOnly);
    QScopedPointer<QWidget> expected(plain.load(&buffer, nullptr));
    QScopedPointer<QWidget> loaded(TKivUILoader::processLoader()->loadForm(form, nullptr));
    QVERIFY(expected);
    QVERIFY(loaded);
    QLabel *want = expected->findChild<QLabel *>(QStringLiteral("picture"));
    QLabel *got = loaded->findChild<QLabel *>(QStringLiteral("picture"));
    // Checked before use: a label missing from either tree would otherwise be dereferenced below.
    QVERIFY(want && got);
    QCOMPARE(got->text(), want->text());
    const QPixmap wanted = want->pixmap(Qt::ReturnByValue);
    const QPixmap shown = got->pixmap(Qt::ReturnByValue);
    // Compared apart from the images, so that a picture present on one side only fails with a
    // plain message. Two null pictures count as equal, as in the row whose file is missing.
    QCOMPARE(shown.isNull(), wanted.isNull());
    QCOMPARE(shown.toImage(), wanted.toImage());
}

// Each row gives a form name, the bytes to store under it and the log lines to expect. Empty bytes
// mean that no file is written, which is how the absent form stays absent.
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
    // Replaces the search path set by init with an empty folder, so a form can be found only if
    // this row writes it. Its destructor puts the path back before cleanup runs.
    ResourceFolder folder;
    if (!content.isEmpty()) {
        QVERIFY(folder.write(name + ".ui", content));
        // Announced before the load because the form reader itself warns about bad XML. Qt Test
        // also fails the row if the warning does not come.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Designer: An error has occurred while reading the UI file"));
    }
    // A plain pointer will do, since a null result is what each row expects.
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
    // The form belongs to the parent on the stack and is destroyed with it, so it must not go into
    // a QScopedPointer as in the tests that pass no parent.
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
    // The constructor starts this colour fully transparent, so opaque white shows that the form's
    // property reached the setter of the custom widget.
    QCOMPARE(background->backColor(), QColor(255, 255, 255, 255));
    QCOMPARE(background->borderColor(), QColor(0, 0, 0, 0));
    TKivListWidget *volumes = form->findChild<TKivListWidget *>("volumes");
    QVERIFY(volumes);
    // The creator got the widget around it as parent, so nesting in the form survives a custom
    // class inside another custom class.
    QCOMPARE(volumes->parentWidget(), background);
    QVERIFY(m_log->contains("Instantiating custom widget TKivBackgroundWidget named background"));
    QVERIFY(m_log->contains("Instantiating custom widget TKivListWidget named volumes"));
}

// Registers both classes and takes one back: the list falls back to the base class named in the
// form, while the background must still come from its creator.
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
    // Searched as a plain QObject, so that a widget of an unexpected class is still found and the
    // next check can name it.
    QObject *volumes = form->findChild<QObject *>("volumes");
    QVERIFY(volumes);
    // The exact class name is compared because a cast to QListWidget would also accept a class
    // derived from it.
    QCOMPARE(volumes->metaObject()->className(), "QListWidget");
    QVERIFY(form->findChild<TKivBackgroundWidget *>("background"));
}

// A creator registered under a toolkit class name wins over the toolkit's own class, and the
// form's properties still land on the widget it makes. Removing it takes effect at the next load
// of the same form, with the same loader.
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
    // The second form is loaded before reset() deletes the first, so both exist for a moment; the
    // lookup below searches the new one only.
    form.reset(TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QObject *button = form->findChild<QObject *>("btnNext");
    QVERIFY(button);
    QCOMPARE(button->metaObject()->className(), "QPushButton");
}

// The first load makes sure the loader exists. Its log is thrown away, so a line with library
// paths in the new capture could only come from another loader being built.
void tst_TKivUILoader::oneLoaderForTheProcess()
{
    TKivUILoader::registerCreator(QStringLiteral("TKivBackgroundWidget"), &TKivBackgroundWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivListWidget"), &TKivListWidget::create);
    TKivDynamicUiManager *manager = TKivDynamicUiManager::defaultUiManager();
    QScopedPointer<QWidget> first(manager->loadUi(QStringLiteral("ui/forms/custom_form"), nullptr));
    QVERIFY(first);
    // Two steps are needed: a single reset(new LogCapture) would build the new capture before
    // destroying the old one, whose end would then close the log under it.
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

// A form naming a class that neither the toolkit nor a creator makes loads
// no Designer plug-in, not even one planted in a folder of the library
// paths: the class gets the loader's ordinary fallback to its base class.
void tst_TKivUILoader::unknownClassLoadsNoPlugin()
{
    const QDir installed(QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/designer"));
    const QStringList plugins = installed.entryList({QStringLiteral("*.so")}, QDir::Files);
    // The test needs a real plug-in to plant, so a system without Designer plug-ins fails here
    // rather than passing without having tried anything.
    QVERIFY2(!plugins.isEmpty(), qPrintable(installed.path() + QStringLiteral(" holds no Designer plug-in to plant")));
    QTemporaryDir planted;
    QVERIFY(QDir(planted.path()).mkdir(QStringLiteral("designer")));
    // The copy sits in a designer folder below the planted path, the same layout as the installed
    // one, so a loader that searches the library paths would come across it.
    QVERIFY(QFile::copy(installed.filePath(plugins.first()),
                        planted.filePath(QStringLiteral("designer/") + plugins.first())));
    // (a plain QUiLoader made by another test function may have loaded the
    // installed ones already)
    const QStringList before = librariesIn(QStringLiteral("/designer/"));
    QCoreApplication::addLibraryPath(planted.path());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("unable to create a custom widget of the class "
                                                          "'UnknownLabel'; defaulting to base class 'QLabel'"));
    QScopedPointer<QWidget> form(
        TKivDynamicUiManager::defaultUiManager()->loadUi(QStringLiteral("ui/forms/unknown_form"), nullptr));
    // Removed before the first check on the result, because a failing QVERIFY returns at once and
    // would leave the path in place for later tests.
    QCoreApplication::removeLibraryPath(planted.path());
    QVERIFY(form);
    QObject *label = form->findChild<QObject *>(QStringLiteral("unknownLabel"));
    QVERIFY(label);
    QCOMPARE(label->metaObject()->className(), "QLabel");
    QCOMPARE(form->findChild<QPushButton *>("btnNext")->text(), QStringLiteral("Next"));
    const QStringList designer = librariesIn(QStringLiteral("/designer/"));
    // Compared with the list taken before the load, not with an empty one, as libraries mapped by
    // earlier tests are still there.
    QVERIFY2(designer == before, qPrintable(designer.join(' ')));
}

// Makes a QApplication, which the widgets need. The moc include after it is required because
// classes with Q_OBJECT are defined in a source file.
QTEST_MAIN(tst_TKivUILoader)
#include "tst_tkivuiloader.moc"
