// How the pages of the real installer fit the screen, on a real X server
// (Xvfb, 1024x768) with a layout probe plug-in beside the program that
// writes where the window and its widgets are: long paths in the
// documentation destination and the install location, the licence
// page's country row, which belongs to the country map alone, and the
// window on screens smaller than its form (their own Xvfb), with and
// without a window manager.
#include "layoutprobe.h"
#include "windowtestsupport.h"

namespace {

const char *const kButtons[] = {"btnNext", "btnBack", "btnCancel", "fpPushButton", "btnPathBrowse"};

// A folder path of about length characters below base.
QString longPath(const QString &base, int length)
{
    QString path = base;
    for (int i = 0; path.size() < length; ++i)
        path += QStringLiteral("/folder-with-a-long-name-%1").arg(i);
    return path;
}

// What in a snapshot lies outside the screen: the window, or a button.
QStringList offScreen(const Layout &layout)
{
    QStringList wrong;
    if (!layout.screen.contains(layout.frame))
        wrong << QStringLiteral("the window");
    for (const char *name : kButtons) {
        const ProbedWidget *button = layout.widget(QLatin1String(name));
        if (button && !layout.screen.contains(button->global))
            wrong << QLatin1String(name);
    }
    return wrong;
}

} // namespace

class tst_WizardLayout : public WizardTestCase
{
    Q_OBJECT

private slots:
    void longPathsFitTheScreen();
    void countryRow_data();
    void countryRow();
    void screenSize_data();
    void screenSize();

private:
    // The installer with the probe and the demo's licence beside it, and
    // setup.xml holding body.
    bool prepare(InstallerFolder &folder, const QString &body);
    QString system(const InstallerFolder &folder) const
    {
        return QDir(folder.root()).filePath(QStringLiteral("system"));
    }
};

bool tst_WizardLayout::prepare(InstallerFolder &folder, const QString &body)
{
    if (!folder.isValid())
        return false;
    QDir().mkpath(system(folder));
    const QString setup = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<setup><product>Gadget</product>"
                                         "<version>2.0</version>%1</setup>\n")
                              .arg(body);
    return folder.writeFile(QStringLiteral("bin/setup.xml"), setup.toUtf8())
        && folder.writeFile(QStringLiteral("bin/docsrc/index.html"), "<html><body>help</body></html>")
        && folder.addFile(QStringLiteral(DEMO_LICENCE), QStringLiteral("bin"))
        && folder.addFile(QStringLiteral(LAYOUT_PROBE_PLUGIN), QStringLiteral("bin"));
}

void tst_WizardLayout::longPathsFitTheScreen()
{
    // A home folder of about 120 characters whose Help folder holds a
    // file, so that the destination page also warns naming it, and an
    // install location as long.
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    const QString home = longPath(QDir(folder.root()).filePath(QStringLiteral("home")), 120);
    const QString location = longPath(QStringLiteral("/opt"), 120);
    QVERIFY(prepare(folder, QStringLiteral("<install_path>%1</install_path><locationPage/>"
                                           "<agreement><path>license_{locale}.txt</path><search>{app_path}</search>"
                                           "<text_agree>I &amp;accept the licence</text_agree></agreement>"
                                           "<component name=\"docs\"><handler>tbdocsinstaller</handler>"
                                           "<display_name>Gadget help</display_name><srcdir>docsrc</srcdir>"
                                           "<size>1</size></component>")
                                .arg(location)));
    const QString help = home + QStringLiteral("/Help");
    QVERIFY(QDir().mkpath(help));
    QVERIFY(folder.writeFile(help.mid(folder.root().size() + 1) + QStringLiteral("/old.html"), "old"));

    QProcessEnvironment environment = wizardEnvironment(m_display, system(folder));
    environment.insert(QStringLiteral("HOME"), home);
    Wizard wizard(folder, environment);
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe =
        (QStringLiteral("pages: %1\n").arg(run.pages.join(QLatin1Char(' '))) + run.installer.describe().right(3000))
            .toLocal8Bit();
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
    QVERIFY(QFileInfo::exists(help + QStringLiteral("/index.html")));

    // At no moment is the window or a button off the screen.
    const QList<QPair<int, Layout>> all = layouts(run.installer.log);
    QVERIFY2(!all.isEmpty(), describe.constData());
    for (const QPair<int, Layout> &entry : all) {
        const QStringList wrong = offScreen(entry.second);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String(", ")) + QStringLiteral(" off the screen:\n")
                                             + entry.second.describe()));
    }

    // The long paths were shown, whole in the field and the tooltip.
    bool indicator = false;
    bool warning = false;
    bool field = false;
    for (const QPair<int, Layout> &entry : all) {
        if (const ProbedWidget *w = entry.second.widget(QStringLiteral("destIndicator"))) {
            indicator = true;
            QCOMPARE(w->toolTip, help);
            QVERIFY(entry.second.frame.contains(w->global));
        }
        if (const ProbedWidget *w = entry.second.widget(QStringLiteral("fpMsg"))) {
            if (w->text.contains(QLatin1String("is not empty"))) {
                warning = true;
                QVERIFY(entry.second.frame.contains(w->global));
            }
        }
        if (const ProbedWidget *w = entry.second.widget(QStringLiteral("btnPathEdit"))) {
            field = true;
            QCOMPARE(w->text, location);
        }
    }
    QVERIFY2(indicator && warning && field, describe.constData());
}

void tst_WizardLayout::countryRow_data()
{
    QTest::addColumn<QString>("agreement");
    QTest::addColumn<bool>("countryRow");
    QTest::newRow("by language") << "<agreement><path>license_{locale}.txt</path><search>{app_path}</search>"
                                    "<text_agree>I &amp;accept the licence</text_agree></agreement>"
                                 << false;
    QTest::newRow("country map") << "<agreement location=\"inifile\"><path>countries.ini</path>"
                                    "<search>{app_path}</search>"
                                    "<text_agree>I &amp;accept the licence</text_agree></agreement>"
                                 << true;
}

void tst_WizardLayout::countryRow()
{
    QFETCH(QString, agreement);
    QFETCH(bool, countryRow);

    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder, agreement));
    QVERIFY(folder.writeFile(QStringLiteral("bin/countries.ini"),
                             "[000]\nLicenseFile=All Other Countries.htm\nCountry=Other Countries\nLCID=0000\n"
                             "ISO=00_00\n\n"));
    QVERIFY(folder.addFile(QStringLiteral(DEMO_LICENCE), QStringLiteral("bin"), QStringLiteral("All Other Countries.txt")));

    Wizard wizard(folder, wizardEnvironment(m_display, system(folder)));
    QString failure;
    bool seen = false;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &log) {
        if (page != QLatin1String("StpAgreementPage"))
            return false;
        seen = true;
        const int shown = pageLine(log, page);
        int at = -1;
        const Layout before = waitForLayout(
            folder, shown, [](const Layout &l) { return l.hasClass(QStringLiteral("QRadioButton")); },
            kWizardPatienceMs, &at);
        const bool box = before.hasClass(QStringLiteral("QComboBox"));
        const bool label = before.widget(QStringLiteral("fpCountryLabel")) != nullptr;
        if (box != countryRow || label != countryRow)
            failure = QStringLiteral("country box %1, label %2:\n%3").arg(box).arg(label).arg(before.describe());
        // The page's first control has the focus once the window is active:
        // the box where there is one, else the licence text; Tab then goes
        // on to the text. Without a window manager the window becomes active
        // only when given the input focus.
        w.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), w.window()});
        const Layout active = waitForLayout(
            folder, at - 1,
            [](const Layout &l) { return l.hasClass(QStringLiteral("QRadioButton")) && !l.focusClass.isEmpty(); },
            kWizardPatienceMs, &at);
        const QString first = countryRow ? QStringLiteral("QComboBox") : QStringLiteral("QTextEdit");
        if (active.focusClass != first)
            failure += QStringLiteral("\nfocus on showing: %1 %2\n%3")
                           .arg(active.focusClass, active.focusName, active.describe());
        if (countryRow) {
            w.key(QStringLiteral("Tab"));
            const Layout after = waitForLayout(
                folder, at,
                [&](const Layout &l) {
                    return l.hasClass(QStringLiteral("QRadioButton"))
                        && (l.focusName != active.focusName || l.focusClass != active.focusClass);
                },
                kWizardPatienceMs);
            if (after.focusClass != QLatin1String("QTextEdit"))
                failure += QStringLiteral("\nTab from the box: %1 %2\n%3")
                               .arg(after.focusClass, after.focusName, after.describe());
        }
        w.key(QStringLiteral("alt+a"));
        waitForLayout(folder, at, [](const Layout &l) {
            const ProbedWidget *next = l.widget(QStringLiteral("btnNext"));
            return next && next->enabled && l.hasClass(QStringLiteral("QRadioButton"));
        });
        w.pressNext();
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe =
        (QStringLiteral("pages: %1\n").arg(run.pages.join(QLatin1Char(' '))) + run.installer.describe().right(3000))
            .toLocal8Bit();
    QVERIFY2(seen, describe.constData());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(run.installer.exitedWith(0), describe.constData());
}

void tst_WizardLayout::screenSize_data()
{
    QTest::addColumn<QSize>("screen"); // in pixels
    QTest::addColumn<QString>("scale"); // QT_SCALE_FACTOR
    QTest::addColumn<bool>("fits");    // the form fits the screen
    // The licence and its choices can be shown whole beside the sidebar.
    QTest::addColumn<bool>("pageWhole");
    QTest::addColumn<bool>("manager"); // openbox runs
    struct Screen
    {
        const char *name;
        QSize size;
        const char *scale;
        bool fits;
        bool pageWhole;
    };
    const Screen screens[] = {
        {"1024x768 at scale 2", QSize(1024, 768), "2", false, true},
        {"800x600 at scale 2", QSize(800, 600), "2", false, false},
        {"600x400", QSize(600, 400), "1", false, true},
        {"640x480", QSize(640, 480), "1", true, true},
        {"1280x1024 at scale 2", QSize(1280, 1024), "2", true, true},
        {"1024x768 at scale 1.5", QSize(1024, 768), "1.5", true, true},
    };
    for (const Screen &s : screens) {
        for (const bool manager : {false, true}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(s.name),
                                                                  manager ? QStringLiteral("window manager")
                                                                          : QStringLiteral("no window manager"))))
                << s.size << QString::fromLatin1(s.scale) << s.fits << s.pageWhole << manager;
        }
    }
}

void tst_WizardLayout::screenSize()
{
    QFETCH(QSize, screen);
    QFETCH(QString, scale);
    QFETCH(bool, fits);
    QFETCH(bool, pageWhole);
    QFETCH(bool, manager);

    XServer server;
    const QString display = server.start(screen);
    QVERIFY2(!display.isEmpty(), "Xvfb did not start");
    std::unique_ptr<WindowManager> windowManager;
    if (manager) {
        windowManager.reset(new WindowManager);
        QVERIFY2(windowManager->start(display), qPrintable(windowManager->failure()));
    }
    InstallerFolder folder(QStringLiteral(SETUP_PROGRAM));
    QVERIFY(prepare(folder, QStringLiteral("<agreement><path>license_{locale}.txt</path><search>{app_path}</search>"
                                           "<text_agree>I &amp;accept the licence</text_agree>"
                                           "<text_reject>I do &amp;not accept it</text_reject></agreement>")));
    QProcessEnvironment environment = wizardEnvironment(display, system(folder));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);

    // What is wrong with the licence page as a snapshot shows it; nothing
    // once the window has its place.
    auto wrong = [&](const Layout &l) {
        QStringList faults;
        if (!l.hasClass(QStringLiteral("QTextEdit")))
            return QStringList{QStringLiteral("no licence page")};
        // The whole window on the screen: the whole usable area when the
        // form does not fit, else the form's own size in the middle. With
        // a window manager the frame is its own, which the window makes
        // room for.
        if (!l.screen.contains(l.frame))
            faults << QStringLiteral("the window is not wholly on the screen");
        const QMargins frame(l.window.left() - l.frame.left(), l.window.top() - l.frame.top(),
                             l.frame.right() - l.window.right(), l.frame.bottom() - l.window.bottom());
        if (manager == frame.isNull())
            faults << (manager ? QStringLiteral("no frame of the window manager's")
                               : QStringLiteral("a frame without a window manager"));
        if (!fits && l.window.size() != l.screen.size().shrunkBy(frame))
            faults << QStringLiteral("the window is %1x%2, not the usable area less the frame, %3x%4")
                          .arg(l.window.width())
                          .arg(l.window.height())
                          .arg(l.screen.size().shrunkBy(frame).width())
                          .arg(l.screen.size().shrunkBy(frame).height());
        if (!fits && l.frame != l.screen)
            faults << QStringLiteral("the window does not take the screen's area");
        if (fits) {
            const QPoint off = l.frame.center() - l.screen.center();
            const int frame = qMax(l.frame.height() - l.window.height(), l.frame.width() - l.window.width());
            if (l.frame.width() >= l.screen.width() || l.frame.height() >= l.screen.height())
                faults << QStringLiteral("the window takes the whole screen");
            if (qAbs(off.x()) > frame + 1 || qAbs(off.y()) > frame + 1)
                faults << QStringLiteral("the window is not in the middle");
        }
        // Next is always shown whole; the licence and its choices where
        // the screen leaves room for them beside the sidebar.
        QList<const ProbedWidget *> parts{l.widget(QStringLiteral("btnNext"))};
        if (pageWhole) {
            for (const ProbedWidget &widget : l.widgets) {
                if (widget.className == QLatin1String("QTextEdit") || widget.className == QLatin1String("QRadioButton"))
                    parts << &widget;
            }
            if (parts.size() != 4)
                faults << QStringLiteral("not one licence view and two choices");
        }
        for (const ProbedWidget *part : parts) {
            if (!part)
                faults << QStringLiteral("no Next");
            else if (part->shown != part->global || !l.window.contains(part->global))
                faults << QStringLiteral("%1 %2 shown %3,%4 %5x%6 of itself")
                              .arg(part->className, part->name)
                              .arg(part->shown.x() - part->global.x())
                              .arg(part->shown.y() - part->global.y())
                              .arg(part->shown.width())
                              .arg(part->shown.height());
        }
        return faults;
    };

    Wizard wizard(folder, environment);
    Layout last;
    bool placed = false;
    wizard.setPageHandler([&](Wizard &w, const QString &page, const QStringList &) {
        if (page != QLatin1String("StpAgreementPage"))
            return false;
        // The page as it stays: once everything sent to the window is
        // handled (the window manager's frame, the placement after it),
        // the probe's last snapshot is what the window shows, and it is
        // still the last one after the window settled again. A placement
        // that was right only before the frame came does not count.
        QElapsedTimer patience;
        patience.start();
        int index = -1;
        while (!placed && w.settle() && patience.elapsed() < kWizardPatienceMs) {
            const QList<QPair<int, Layout>> all = layouts(InstallerFolder::readLog(folder.logPath()));
            if (all.isEmpty())
                continue;
            const bool stayed = all.last().first == index;
            index = all.last().first;
            last = all.last().second;
            placed = stayed && wrong(last).isEmpty();
        }
        w.stop();
        return true;
    });
    const WizardRun run = wizard.pressThrough();
    const QByteArray describe = run.installer.describe().right(3000).toLocal8Bit();
    QVERIFY2(run.stopped, describe.constData());
    QVERIFY2(placed, qPrintable(wrong(last).join(QLatin1String(", ")) + QStringLiteral(":\n") + last.describe()));
}

QTEST_GUILESS_MAIN(tst_WizardLayout)
#include "tst_wizardlayout.moc"
