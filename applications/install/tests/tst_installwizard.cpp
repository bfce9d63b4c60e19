// The installer from end to end: the demo installer (with its payload) on
// a real X server (Xvfb), pressed through with xdotool, installing a real
// package with rpm into a private root, with the system-wide settings
// store in a private folder (XDG_CONFIG_DIRS).
#include "installtestsupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>

namespace {

// Runs a program to its end; its exit code, -1 when it did not end well.
int run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
        QByteArray *output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitCode();
}

// A private X server for the test.
class XServer
{
public:
    ~XServer()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(5000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }

    // The display name, once the server answers; empty when it did not start.
    QString start()
    {
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                                 QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                                 QStringLiteral("tcp")});
        if (!m_process.waitForStarted(5000))
            return QString();
        QByteArray number;
        QElapsedTimer timer;
        timer.start();
        while (!number.contains('\n') && timer.elapsed() < 10000) {
            m_process.waitForReadyRead(200);
            number += m_process.readAllStandardOutput();
        }
        return number.contains('\n') ? QStringLiteral(":%1").arg(QString::fromLatin1(number.trimmed())) : QString();
    }

private:
    QProcess m_process;
};

// What the wizard did on one run.
struct WizardRun
{
    QStringList pages;   // from the log lines "next page: ..."
    bool listPageStayed = false;
    InstallerRun installer;
};

class Wizard
{
public:
    Wizard(const InstallerFolder &folder, const QProcessEnvironment &environment)
        : m_folder(folder), m_environment(environment)
    {
    }

    // Starts the installer and presses through every page: accepts the
    // licence, presses Next where a page waits for it, and notes whether
    // the install list page went on by itself.
    WizardRun pressThrough()
    {
        WizardRun result;
        QFile::remove(m_folder.logPath());
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_folder.root());
        process.start(m_folder.program(), {QStringLiteral("-p"), QStringLiteral("log=%1").arg(m_folder.logPath())});
        if (!process.waitForStarted(10000))
            return result;

        QElapsedTimer timer;
        timer.start();
        QElapsedTimer idle;
        idle.start();
        while (process.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
            process.waitForFinished(50);
            const QStringList log = InstallerFolder::readLog(m_folder.logPath());
            QStringList pages;
            for (const QString &line : log) {
                if (line.startsWith(QLatin1String("next page: ")))
                    pages << line.mid(11);
            }
            if (pages.size() > result.pages.size()) {
                result.pages = pages;
                idle.restart();
                act(pages.last(), log);
            } else if (idle.elapsed() > 1500) {
                // A page that stays waits for Next; the list page counts as
                // staying only once its run has ended (a slow run keeps Next
                // disabled meanwhile).
                if (result.pages.value(result.pages.size() - 1) == QLatin1String("StpListPage")
                    && runEnded(log))
                    result.listPageStayed = true;
                idle.restart();
                pressNext();
            }
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
        result.installer.finished = timer.elapsed() < 60000;
        result.installer.status = process.exitStatus();
        result.installer.exitCode = process.exitCode();
        result.installer.standardError = process.readAllStandardError();
        result.installer.log = InstallerFolder::readLog(m_folder.logPath());
        return result;
    }

private:
    static bool runEnded(const QStringList &log)
    {
        for (const QString &line : log) {
            if (line.startsWith(QLatin1String("ListPage setting install success: ")))
                return true;
        }
        return false;
    }

    void act(const QString &page, const QStringList &log)
    {
        Q_UNUSED(log);
        // The page is shown; let the window settle before pressing.
        QTest::qWait(200);
        if (page == QLatin1String("StpUnpackPage") || page == QLatin1String("StpListPage"))
            return; // they move on by themselves, or stay
        if (page == QLatin1String("StpAgreementPage")) {
            xdotool({QStringLiteral("key"), QStringLiteral("--window"), window(), QStringLiteral("alt+a")});
            QTest::qWait(200);
        }
        pressNext();
    }

    QString window()
    {
        QByteArray output;
        run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^Install Gadget$")},
            m_environment, &output);
        return QString::fromLatin1(output.split('\n').value(0).trimmed());
    }

    // Next is the rightmost button at the bottom of the window.
    void pressNext()
    {
        const QString w = window();
        if (w.isEmpty())
            return;
        QByteArray geometry;
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), w},
            m_environment, &geometry);
        int width = 0;
        int height = 0;
        for (const QByteArray &line : geometry.split('\n')) {
            if (line.startsWith("WIDTH="))
                width = line.mid(6).toInt();
            else if (line.startsWith("HEIGHT="))
                height = line.mid(7).toInt();
        }
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), w, QString::number(width - 58),
                 QString::number(height - 22), QStringLiteral("click"), QStringLiteral("1")});
    }

    void xdotool(const QStringList &arguments) { run(QStringLiteral("xdotool"), arguments, m_environment); }

    const InstallerFolder &m_folder;
    QProcessEnvironment m_environment;
};

const QStringList kPages{QStringLiteral("stpIntroPage"),           QStringLiteral("StpAgreementPage"),
                         QStringLiteral("StpUnpackPage"),          QStringLiteral("stpInstallLocationPage"),
                         QStringLiteral("StpComponentPage"),       QStringLiteral("StpListPage"),
                         QStringLiteral("stpCompletePage")};

} // namespace

class tst_InstallWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void installation_data();
    void installation();

private:
    XServer m_server;
    QString m_display;
};

void tst_InstallWizard::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("the installer runs as the super-user");
    m_display = m_server.start();
    QVERIFY2(!m_display.isEmpty(), "Xvfb did not start");
}

void tst_InstallWizard::installation_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("success");
    QTest::newRow("the package installs") << QStringLiteral(DEMO_PACKAGE) << QStringLiteral("gadget") << true;
    QTest::newRow("the package fails") << QStringLiteral(DEMO_FAILING_PACKAGE) << QStringLiteral("gadget-extras")
                                       << false;
}

void tst_InstallWizard::installation()
{
    QFETCH(QString, package);
    QFETCH(QString, name);
    QFETCH(bool, success);

    // The demo installer with its payload, its configuration for this
    // test's root and package, and the licence text beside it.
    InstallerFolder folder(QStringLiteral(DEMO_INSTALLER));
    QVERIFY(folder.isValid());
    QFile templ(QStringLiteral(DEMO_SETUP_TEMPLATE));
    QVERIFY(templ.open(QIODevice::ReadOnly));
    const QString root = QDir(folder.root()).filePath(QStringLiteral("root"));
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QDir().mkpath(system));
    QByteArray setup = templ.readAll();
    setup.replace("@ROOT@", QFile::encodeName(root)).replace("@PACKAGE@", QFile::encodeName(package));
    QVERIFY(folder.writeFile(QStringLiteral("bin/setup.xml"), setup));
    QVERIFY(folder.addFile(QStringLiteral(DEMO_LICENCE), QStringLiteral("bin")));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The system-wide settings store: the install record goes here.
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), system);
    // Sanitizer runs: libxkbcommon-x11 hands strndup a buffer without a
    // terminator, which the strict string checks take for an overflow.
    QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty()) {
        sanitizer.replace(QStringLiteral("strict_string_checks=1"), QStringLiteral("strict_string_checks=0"));
        environment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
    }

    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Wizard wizard(folder, environment);
    const WizardRun result = wizard.pressThrough();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    const QByteArray describe = result.installer.describe().right(3000).toLocal8Bit();

    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    QCOMPARE(result.pages, kPages);
    QVERIFY2(result.installer.logged(QStringLiteral("stpinstall payload loaded")), describe.constData());
    QVERIFY(result.installer.logged(QStringLiteral("ListPage setting install success: %1").arg(success ? 1 : 0)));
    // A failed run stays on the list page with Next enabled: the test's
    // Next press led on to the completion page.
    QCOMPARE(result.listPageStayed, !success);

    const QStringList query{QStringLiteral("-q"), QStringLiteral("--root"), root, QStringLiteral("--dbpath"),
                            QStringLiteral("/var/lib/rpm"), name};
    QCOMPARE(run(QStringLiteral("rpm"), query, environment) == 0, success);

    const QString record = QDir(system).filePath(QStringLiteral("Brevicor/Gadget.conf"));
    QCOMPARE(QFileInfo::exists(record), success);
    if (success) {
        QSettings settings(record, QSettings::IniFormat);
        bool number = false;
        const qint64 when = settings.value(QStringLiteral("2.0/Setup/LastInstalled")).toString().toLongLong(&number);
        QVERIFY(number);
        QVERIFY(when >= before && when <= after);
    }

    // What the last pages say.
    const QString log = result.installer.log.join(QLatin1Char('\n'));
    const QString listTitle = success ? QStringLiteral("Gadget Setup has finished installing the following software.")
                                      : QStringLiteral("Gadget Setup failed to install the following software.");
    const QString completeTitle =
        success ? QStringLiteral("Installation completed successfully") : QStringLiteral("Installation failed");
    QVERIFY2(log.contains(QStringLiteral("setting string pageTitle = %1").arg(listTitle)), describe.constData());
    QVERIFY(log.lastIndexOf(QStringLiteral("setting string pageTitle = %1").arg(completeTitle))
            > log.lastIndexOf(QStringLiteral("next page: stpCompletePage")));
}

QTEST_GUILESS_MAIN(tst_InstallWizard)
#include "tst_installwizard.moc"
