// The installer guide's complete example (docs/example), made by its own
// make-installer.sh from its own files and walked through the real wizard
// on Xvfb in English and in German: both packages in a private rpm root,
// the manual copied, the install record written, exit status 0.
#include "wizardsupport.h"

#include <QDateTime>
#include <QSettings>

class tst_GuideExample : public WizardTestCase
{
    Q_OBJECT

private slots:
    void installation_data();
    void installation();
};

// The rows differ in the language passed to the installer and in the two things that prove it was
// used: the licence file that is read and the title of the last page.
void tst_GuideExample::installation_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("licenceFile");
    QTest::addColumn<QString>("completeTitle");
    QTest::newRow("English") << QStringLiteral("en_US") << QStringLiteral("license_en_US.txt")
                             << QStringLiteral("Installation completed successfully");
    QTest::newRow("German") << QStringLiteral("de_DE") << QStringLiteral("license_de_DE.txt")
                            << QStringLiteral("Installation erfolgreich abgeschlossen");
}

void tst_GuideExample::installation()
{
    QFETCH(QString, language);
    QFETCH(QString, licenceFile);
    QFETCH(QString, completeTitle);

    // The installer folder, as the guide makes it for a trial run into a
    // private rpm root.
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString made = work.filePath(QStringLiteral("example"));
    const QString root = work.filePath(QStringLiteral("root"));
    QProcess maker;
    // Error output joins the normal output, so the message of a failed check below shows both.
    maker.setProcessChannelMode(QProcess::MergedChannels);
    maker.start(QStringLiteral(EXAMPLE_DIR "/make-installer.sh"),
                {QStringLiteral(SETUP_PROGRAM), QStringLiteral(PAYLOAD_TOOL), made, root});
    // Also false when the script cannot be started, not only when it takes too long.
    QVERIFY(maker.waitForFinished(kWizardPatienceMs));
    QVERIFY2(maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0, maker.readAll().constData());

    // A private copy to run, with the folder's files beside it.
    InstallerFolder folder(QDir(made).filePath(QStringLiteral("setup")));
    QVERIFY(folder.isValid());
    for (const QString &name : {QStringLiteral("setup.xml"), QStringLiteral("packages/hello-core-1.0-1.noarch.rpm"),
                                QStringLiteral("packages/hello-utils-1.0-1.noarch.rpm"),
                                QStringLiteral("manual/index.html"), QStringLiteral("manual/greet.html")}) {
        // path() is "." for a bare name, so setup.xml goes to bin, while manual/index.html goes to
        // bin/manual. The files thus keep their places relative to the installer.
        const QString relative = QFileInfo(name).path();
        QVERIFY2(folder.addFile(QDir(made).filePath(name),
                                relative == QLatin1String(".") ? QStringLiteral("bin")
                                                               : QStringLiteral("bin/%1").arg(relative)),
                 qPrintable(name));
    }
    // Takes the place of the system's settings folder for this run; the install record is looked
    // for in it below.
    const QString system = QDir(folder.root()).filePath(QStringLiteral("system"));
    QVERIFY(QDir().mkpath(system));

    const QProcessEnvironment environment = wizardEnvironment(m_display, system);
    // The manual's default destination, without a product help folder.
    const QString manual = QDir(environment.value(QStringLiteral("HOME"))).filePath(QStringLiteral("Help"));
    // A manual left from an earlier row would satisfy the checks at the end even if nothing had
    // been copied.
    QDir(manual).removeRecursively();

    // Taken just before and after the run. The record's time is in whole seconds too, so both ends
    // of the span are allowed.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    Wizard wizard(folder, environment);
    // Started from elsewhere: the packages' relative paths name files
    // beside the installer all the same.
    wizard.setWorkingDirectory(work.path());
    wizard.setArguments({QStringLiteral("-p"), QStringLiteral("LANG=%1").arg(language)});
    const WizardRun result = wizard.pressThrough();
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    // Only the last 4000 characters, which hold the end of the run, so a failure message stays
    // readable.
    const QByteArray describe = result.installer.describe().right(4000).toLocal8Bit();

    // Comes first, since the later checks mean little if the installer did not finish, and its
    // message shows how the run ended.
    QVERIFY2(result.installer.exitedWith(0), describe.constData());
    const QStringList pages{QStringLiteral("stpIntroPage"),          QStringLiteral("StpAgreementPage"),
                            QStringLiteral("StpUnpackPage"),         QStringLiteral("StpComponentPage"),
                            QStringLiteral("StpTembraDocsIntroPage"), QStringLiteral("StpGetDestinationPage"),
                            QStringLiteral("StpListPage"),           QStringLiteral("stpCompletePage")};
    // Compares the whole list, so a page that is missing, added or out of order fails.
    QCOMPARE(result.pages, pages);
    QVERIFY2(result.installer.logged(QStringLiteral("Trying to load agreement text from %1").arg(licenceFile)),
             describe.constData());

    for (const QString &package : {QStringLiteral("hello-core"), QStringLiteral("hello-utils")}) {
        const QStringList query{QStringLiteral("-q"), QStringLiteral("--root"), root, QStringLiteral("--dbpath"),
                                QStringLiteral("/var/lib/rpm"), package};
        // rpm -q ends with 0 only if the package is in the database, here the one inside the
        // private root.
        QVERIFY2(runProgram(QStringLiteral("rpm"), query, environment) == 0, qPrintable(package));
    }
    // The database entry alone does not prove that files were unpacked, so one program of the
    // package is looked up on disk.
    QVERIFY(QFileInfo(QDir(root).filePath(QStringLiteral("opt/hello/bin/hello-greet"))).isExecutable());
    QVERIFY(QFileInfo::exists(QDir(manual).filePath(QStringLiteral("index.html"))));
    QVERIFY(QFileInfo::exists(QDir(manual).filePath(QStringLiteral("greet.html"))));

    const QString record = QDir(system).filePath(QStringLiteral("Brevicor/Hello Tools.conf"));
    QVERIFY2(QFileInfo::exists(record), qPrintable(record));
    QSettings settings(record, QSettings::IniFormat);
    bool number = false;
    // A missing or non-numeric entry sets number to false, so it is not mistaken for the time 0.
    const qint64 when = settings.value(QStringLiteral("1.0/Setup/LastInstalled")).toString().toLongLong(&number);
    QVERIFY(number);
    QVERIFY(when >= before && when <= after);

    // The title is searched for among those of all pages shown, and its wording proves that the
    // translation was in use.
    QVERIFY2(result.strings(QStringLiteral("pageTitle")).contains(completeTitle), describe.constData());
}

// The wizard runs as a process of its own on its own display, so the test itself needs no GUI
// application.
QTEST_GUILESS_MAIN(tst_GuideExample)
#include "tst_guideexample.moc"
