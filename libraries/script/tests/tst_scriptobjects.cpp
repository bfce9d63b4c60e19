/*
 * Runs small script programs in the engine of the default UI manager and checks what the native
 * objects behind them return, emit or convert. The engine and the parsed setup document are made
 * ready once and shared by the tests, while each data row gets a fresh temporary directory and
 * log. A test typically publishes a native object as a global, evaluates a program against it and
 * compares the answer in C++. Published names are taken out again after each row, but variables
 * that a program declares stay in the engine, so a program sets its own before reading them.
 */
#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include "kivtranslation.h"
#include "payload.h"
#include "tkivdiskvolume.h"
#include "tkivdynamicuimanager.h"
#include "tkivlog.h"
#include "tkivpayload.h"
#include "tkivpluginbase.h"
#include "tkivscriptconfiguration.h"
#include "tkivsystem.h"
#include "tkivxmlnode.h"
#include "tstr.h"

// Hands volumes to scripts and takes them back, as script-visible slots do.
class VolumeProbe : public QObject
{
    Q_OBJECT

public:
    // The conversion test reads these values back from a script: 5000 as freeBytes, 9000 as
    // totalBytes and the first flag as writable.
    VolumeProbe()
        : m_volume(QStringLiteral("/mnt/data"), QStringLiteral("Data"), QStringLiteral("ext4"), 5000, 9000, true,
                   false, false, false)
    {
    }

public slots:
    // Hands out the address of a member, so the probe stays the owner and the pointer is good only
    // while the probe lives.
    TKivDiskVolume *volume() { return &m_volume; }
    QVariantList volumes() { return QVariantList() << QVariant::fromValue(&m_volume); }
    QString describe(TKivDiskVolume *volume) { return volume ? volume->title() : QStringLiteral("none"); }

private:
    TKivDiskVolume m_volume;
};

// Answers the directory chooser once it is open.
class DialogAnswer : public QObject
{
    Q_OBJECT

public:
    // The zero timer fires only once an event loop runs. The object can therefore be made before
    // the call that opens the chooser, and it answers from inside the chooser's own loop.
    DialogAnswer(const QString &directory, bool accept)
        : m_directory(directory)
        , m_accept(accept)
    {
        QTimer::singleShot(0, this, &DialogAnswer::answer);
    }

    // Copied from the dialog for the test to read after it has closed. hadParent starts as true,
    // so a dialog that was never found fails the check for a missing parent.
    QString title;
    QString startDirectory;
    bool directoriesOnly = false;
    bool hadParent = true;

private slots:
    void answer()
    {
        QFileDialog *dialog = nullptr;
        // The chooser call gives no pointer to its dialog, so it is looked up by object name among
        // the visible top-level widgets.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QLatin1String("installDirectoryDialog") && widget->isVisible())
                dialog = qobject_cast<QFileDialog *>(widget);
        }
        if (!dialog) {
            // The dialog is not up yet, so look again in 10 ms. The timer is bound to this object
            // and stops mattering when it is destroyed.
            QTimer::singleShot(10, this, &DialogAnswer::answer);
            return;
        }
        title = dialog->windowTitle();
        startDirectory = dialog->directory().absolutePath();
        directoriesOnly = dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly);
        hadParent = dialog->parentWidget() != nullptr;
        if (!m_accept) {
            dialog->reject();
            return;
        }
        dialog->setDirectory(m_directory);
        dialog->selectFile(m_directory);
        // QFileDialog::accept() is protected, so it is invoked by name through the meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    }

private:
    QString m_directory;
    bool m_accept;
};

// Qt Test runs the private slots in the order declared here. A slot ending in _data supplies the
// rows for the test of the same name, and init() and cleanup() surround each row.
class tst_ScriptObjects : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void configurationWithoutNode();
    void configurationValues_data();
    void configurationValues();
    void configurationInterpolate_data();
    void configurationInterpolate();

    void systemVolumes();
    void diskVolumeConversion();
    void systemIconForPath();
    void systemDirectoryChooser_data();
    void systemDirectoryChooser();
    void systemSingleCommit();

    void payloadConstruction();
    void payloadLoad_data();
    void payloadLoad();

private:
    QScriptValue eval(const QString &program);
    void publish(const QString &name, QObject *object);
    QString makePayload();

    // Borrowed from the default UI manager, not owned.
    QScriptEngine *m_engine = nullptr;
    TKivXmlNode *m_document = nullptr;
    // A node inside m_document, usable only as long as that document exists.
    TKivXmlNode *m_setup = nullptr;
    QScopedPointer<QTemporaryDir> m_dir;
    // Global names that cleanup() has to remove from the engine.
    QStringList m_published;
};

void tst_ScriptObjects::initTestCase()
{
    // This engine already has the globals "system" and "Payload", which the tests use without
    // publishing them.
    m_engine = TKivDynamicUiManager::defaultUiManager()->engine();
    m_document = new TKivXmlNode(nullptr);
    QFile file(QFINDTESTDATA("data/setup.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(m_document->read(file));
    m_setup = m_document->findChild(QStringLiteral("setup"), TKivDomFilter::null());
    QVERIFY(!m_setup->isNull());
}

void tst_ScriptObjects::init()
{
    m_dir.reset(new QTemporaryDir);
    TKivLog::defaultLog()->open(m_dir->filePath("log.txt"));
}

void tst_ScriptObjects::cleanup()
{
    // Setting an invalid QScriptValue removes the property. The published objects are mostly
    // locals of the test and are gone by now, so their names must not stay reachable for the next
    // row.
    for (const QString &name : qAsConst(m_published))
        m_engine->globalObject().setProperty(name, QScriptValue());
    m_published.clear();
    TKivLog::defaultLog()->open(QString());
    kivSetLanguageCode(QString());
    // eval() clears what its own program throws, so an exception still pending here came about in
    // some other way.
    QVERIFY(!m_engine->hasUncaughtException());
}

// Returns the program's value, or the exception value when it throws. The exception is printed and
// cleared so that one failing program does not affect the next; the caller notices it because the
// comparison fails.
QScriptValue tst_ScriptObjects::eval(const QString &program)
{
    QScriptValue result = m_engine->evaluate(program);
    if (m_engine->hasUncaughtException()) {
        qWarning("%s", qPrintable(m_engine->uncaughtException().toString()));
        m_engine->clearExceptions();
    }
    return result;
}

void tst_ScriptObjects::publish(const QString &name, QObject *object)
{
    // newQObject() leaves ownership with Qt by default, so the engine does not delete the object
    // and locals of a test can be published.
    m_engine->globalObject().setProperty(name, m_engine->newQObject(object));
    m_published.append(name);
}

void tst_ScriptObjects::configurationWithoutNode()
{
    TKivScriptConfiguration configuration(nullptr, nullptr, nullptr);
    publish(QStringLiteral("configuration"), &configuration);
    QVERIFY(!configuration.valueForPath(QStringLiteral("product")).isValid());
    // The invalid QVariant from the native call reaches the script as undefined.
    QVERIFY(eval("configuration.valueForPath('product')").isUndefined());
    QVERIFY(eval("configuration.valueForPath('product', 'de_DE')").isUndefined());
    // Nothing to fill from: the message stays.
    QCOMPARE(eval("configuration.interpolate('Install {product}')").toString(), QStringLiteral("Install {product}"));
}

void tst_ScriptObjects::configurationValues_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("answer");
    // The locale argument wins over the language of the run: fr_FR is set, yet the de_DE text is
    // expected.
    QTest::newRow("explicit locale") << "fr_FR" << "configuration.valueForPath('product', 'de_DE')" << "Bearbeiter";
    QTest::newRow("language of the run") << "de_DE" << "configuration.valueForPath('product')" << "Bearbeiter";
    // Falls back to the unlocalized text, whose surrounding white space is kept, hence the trim().
    QTest::newRow("no localization for it") << "fr_FR" << "configuration.valueForPath('product').trim()" << "Editor";
    QTest::newRow("dotted path") << "fr_FR" << "configuration.valueForPath('locationPage.message')"
                                 << "Needs {space_required} of space.";
    QTest::newRow("platform rule") << "fr_FR" << "configuration.valueForPath('root')" << "/usr";
    // With a node a missing path gives an empty string, whereas without one it gives undefined.
    QTest::newRow("missing path") << "fr_FR" << "configuration.valueForPath('absent') === ''" << "true";
}

void tst_ScriptObjects::configurationValues()
{
    QFETCH(QString, language);
    QFETCH(QString, program);
    QFETCH(QString, answer);
    kivSetLanguageCode(language);
    TKivScriptConfiguration configuration(nullptr, nullptr, m_setup);
    publish(QStringLiteral("configuration"), &configuration);
    QCOMPARE(eval(program).toString(), answer);
}

void tst_ScriptObjects::configurationInterpolate_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("answer");
    QTest::newRow("from the node") << "configuration.interpolate('Version {version}')" << "Version 2.0";
    QTest::newRow("from the parameters") << "configuration.interpolate('Needs {space_required}')" << "Needs 3 MB";
    // The lookup starts at the version node and climbs to reach locationPage. The message found
    // there holds {space_required}, which is filled too: "Needs {space_required} of space."
    // becomes "Needs 3 MB of space."
    QTest::newRow("ancestor's child, filled in turn") << "configuration.interpolate('{locationPage.message}')"
                                                      << "Needs 3 MB of space.";
    QTest::newRow("ancestor's child without climbing")
        << "configuration.interpolate('{locationPage.message}', false)" << "{locationPage.message}";
    QTest::newRow("unknown") << "configuration.interpolate('{unknown} x')" << "{unknown} x";
    // The second argument switches off the global parameters as well as the ancestors, so the
    // placeholder stays as written.
    QTest::newRow("global without climbing") << "configuration.interpolate('{probeGlobal}', false)"
                                             << "{probeGlobal}";
    QTest::newRow("global with climbing") << "configuration.interpolate('{probeGlobal}', true)" << "from globals";
}

void tst_ScriptObjects::configurationInterpolate()
{
    QFETCH(QString, program);
    QFETCH(QString, answer);
    // The cast selects the constructor that takes a QObject parent.
    TKivPluginBase parameters(static_cast<QObject *>(nullptr), "parameters");
    // One value is set on the object and the other as a global, so the rows can tell the two
    // sources apart.
    parameters.set(QStringLiteral("space_required"), QStringLiteral("3 MB"));
    parameters.setParamGlobal(QStringLiteral("probeGlobal"), QStringLiteral("from globals"), false);
    TKivScriptConfiguration configuration(nullptr, &parameters, m_setup->findChild("version", TKivDomFilter::null()));
    publish(QStringLiteral("configuration"), &configuration);
    QCOMPARE(eval(program).toString(), answer);
}

void tst_ScriptObjects::systemVolumes()
{
    // Expects that the test process has no volumes to offer; the script must then see an empty
    // array, not undefined.
    QVERIFY(TKivDiskVolume::availableVolumes().isEmpty());
    QCOMPARE(eval("system.getMountedVolumes().length").toInt32(), 0);
}

void tst_ScriptObjects::diskVolumeConversion()
{
    VolumeProbe probe;
    publish(QStringLiteral("probe"), &probe);
    QCOMPARE(eval("var v = probe.volume(); v.title + ' ' + v.path + ' ' + v.freeBytes").toString(),
             QStringLiteral("Data /mnt/data 5000"));
    QCOMPARE(eval("[v.writable, v.unmountable, v.removable, v.defaultvolume].join()").toString(),
             QStringLiteral("true,false,false,false"));
    // The property cannot be changed from a script: after this assignment freeBytes still reads
    // 5000.
    eval("v.freeBytes = 1");
    QCOMPARE(eval("v.freeBytes").toInt32(), 5000);
    // Back from the script: a volume is cast back, anything else is null.
    QCOMPARE(eval("probe.describe(v)").toString(), QStringLiteral("Data"));
    // The probe is a QObject but no volume, so the slot receives null and answers "none", just as
    // for an explicit null.
    QCOMPARE(eval("probe.describe(probe)").toString(), QStringLiteral("none"));
    QCOMPARE(eval("probe.describe(null)").toString(), QStringLiteral("none"));
    QCOMPARE(eval("probe.volumes()[0].totalBytes").toInt32(), 9000);
    // Collecting the script wrappers must not delete the volume, which is a member of the probe
    // and is read once more below.
    m_engine->collectGarbage();
    QCOMPARE(probe.volume()->title(), QStringLiteral("Data"));
}

void tst_ScriptObjects::systemIconForPath()
{
    const QIcon icon = qvariant_cast<QIcon>(eval(QStringLiteral("system.iconForPath('%1')").arg(m_dir->path()))
                                                .toVariant());
    QVERIFY(!icon.isNull());
    const QSize size = icon.actualSize(QSize(512, 512));
    const QImage normal = icon.pixmap(size, QIcon::Normal).toImage();
    const QImage selected = icon.pixmap(size, QIcon::Selected).toImage();
    // Qt tints the selected state itself when an icon supplies no picture for it. Equal images
    // show that the icon brings its own untinted one.
    QCOMPARE(selected, normal);
}

void tst_ScriptObjects::systemDirectoryChooser_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("a directory chosen") << true;
    QTest::newRow("cancelled") << false;
}

void tst_ScriptObjects::systemDirectoryChooser()
{
    QFETCH(bool, accept);
    QDir(m_dir->path()).mkpath("start");
    QDir(m_dir->path()).mkpath("chosen");
    const QString start = m_dir->filePath("start");
    const QString chosen = m_dir->filePath("chosen");
    QStringList received;
    int calls = 0;
    TKivSystem *system = qobject_cast<TKivSystem *>(m_engine->globalObject().property("system").toQObject());
    QVERIFY(system);
    // The lambda writes to locals by reference while the system object outlives this test, so the
    // connection is cut before they go out of scope.
    const QMetaObject::Connection watch = connect(system, &TKivSystem::fileDialogResult,
                                                  [&](const QStringList &result) {
                                                      received = result;
                                                      ++calls;
                                                  });
    // Passed to the chooser as its widget argument, although the dialog is expected to have no
    // parent.
    QWidget page;
    publish(QStringLiteral("pageWidget"), &page);
    // Must exist before the program runs, because the call that opens the chooser returns only
    // after the dialog is answered.
    DialogAnswer answer(chosen, accept);
    // Connects, opens the chooser and disconnects in one go. The result has to be emitted before
    // getInstallDirectory() returns, or chosenDirs would stay null and the length check below
    // would fail.
    eval(QStringLiteral("var chosenDirs = null;"
                        "function setInstallDir(dirs) { chosenDirs = dirs; }"
                        "system.fileDialogResult.connect(setInstallDir);"
                        "system.getInstallDirectory(pageWidget, '%1', 'Choose an Installation Directory');"
                        "system.fileDialogResult.disconnect(setInstallDir);")
             .arg(start));
    disconnect(watch);

    QCOMPARE(answer.title, QStringLiteral("Choose an Installation Directory"));
    QCOMPARE(answer.startDirectory, start);
    QVERIFY(answer.directoriesOnly);
    QVERIFY(!answer.hadParent);
    // Cancelling also emits exactly once, with an empty list, so a script hears back in both
    // cases.
    QCOMPARE(calls, 1);
    const QStringList expected = accept ? QStringList() << chosen : QStringList();
    QCOMPARE(received, expected);
    QCOMPARE(eval("chosenDirs.length").toInt32(), expected.count());
    if (accept)
        QCOMPARE(eval("chosenDirs[0]").toString(), chosen);
}

void tst_ScriptObjects::systemSingleCommit()
{
    TKivSystem system(nullptr);
    QSignalSpy spy(&system, &TKivSystem::fileDialogResult);
    system.fileDialogSingleCommit(QStringLiteral("/opt/editor"));
    QCOMPARE(spy.count(), 1);
    // The single path arrives as a list of one entry, the same form the chooser uses.
    QCOMPARE(spy.at(0).at(0).toStringList(), QStringList() << "/opt/editor");
}

// A small archive appended to a stub, made by the packager.
QString tst_ScriptObjects::makePayload()
{
    const QString stub = m_dir->filePath("stub");
    QFile stubFile(stub);
    if (!stubFile.open(QIODevice::WriteOnly))
        return QString();
    // 512 bytes of filler without an archive. payloadLoad() also loads this file by itself as the
    // case that must fail.
    stubFile.write(QByteArray(512, 'S'));
    stubFile.close();
    QDir(m_dir->path()).mkpath("data");
    QFile readme(m_dir->filePath("data/readme.txt"));
    if (!readme.open(QIODevice::WriteOnly))
        return QString();
    readme.write("read me");
    readme.close();

    TPayload out(PAYLOAD_MARKER);
    out.setStubFile(TStr(stub));
    // The file added below is named relative to this directory, so "data/readme.txt" is found
    // under the temporary directory.
    out.setSearchPath(TStr(m_dir->path()));
    // The group goes first because the file refers to it by the name "docs"; a failure skips the
    // remaining steps and gives an empty path.
    if (!out.addGroup(TStr("docs"), TStr("data"), TStr(), 0, 0)
        || !out.addFile(TStr("readme"), TStr("data/readme.txt"), TStr("docs"), 0))
        return QString();
    const QString path = m_dir->filePath("setup.bin");
    return out.package(TStr(path)) ? path : QString();
}

void tst_ScriptObjects::payloadConstruction()
{
    QObject holder;
    publish(QStringLiteral("holder"), &holder);
    QObject *withParent = eval("new Payload(holder)").toQObject();
    TKivPayload *payload = qobject_cast<TKivPayload *>(withParent);
    QVERIFY(payload);
    QCOMPARE(payload->parent(), &holder);
    // Native code takes it as its TPayload part.
    QCOMPARE(static_cast<TPayload *>(payload->qt_metacast("TPayload")), static_cast<TPayload *>(payload));

    QObject *alone = eval("var p = new Payload(); p").toQObject();
    QVERIFY(qobject_cast<TKivPayload *>(alone));
    QVERIFY(!alone->parent());
    QVERIFY(!eval("p.load('')").toBool());

    // Calling Payload without new still makes an object, and an argument that is no QObject leaves
    // it without a parent.
    QObject *called = eval("var q = Payload(3); q").toQObject();
    QVERIFY(qobject_cast<TKivPayload *>(called));
    QVERIFY(!called->parent());
    QVERIFY(eval("Object.getPrototypeOf(q) === Payload.prototype").toBool());
}

void tst_ScriptObjects::payloadLoad_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("archive appended to a stub") << "setup.bin" << true;
    QTest::newRow("file without a payload") << "stub" << false;
    // makePayload() writes "setup.bin" and "stub" but nothing of this name, so the path does not
    // exist.
    QTest::newRow("missing file") << "absent" << false;
}

void tst_ScriptObjects::payloadLoad()
{
    QFETCH(QString, file);
    QFETCH(bool, loaded);
    QVERIFY(!makePayload().isEmpty());
    // The global variable keeps the object reachable, so the second program below can fetch the
    // same payload and inspect its state.
    const QString program = QStringLiteral("var payload = new Payload(null); payload.load('%1')")
                                .arg(m_dir->filePath(file));
    QCOMPARE(eval(program).toBool(), loaded);
    TKivPayload *payload = qobject_cast<TKivPayload *>(eval("payload").toQObject());
    QVERIFY(payload);
    QCOMPARE(payload->loaded(), loaded);
    if (loaded)
        QCOMPARE(payload->fileCount(), qint64(1));
}

// Makes a QApplication, which the dialog, widget and icon tests need. The moc output is included
// after it because the Q_OBJECT classes are defined in this source and not in a header.
QTEST_MAIN(tst_ScriptObjects)
#include "tst_scriptobjects.moc"
