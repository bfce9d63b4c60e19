/*
 * Tests the setup page on which the user picks a directory or a file. Each case loads a small XML
 * description through the fixture, then takes the page through prepare(), build() and, where a
 * visit matters, showing() and hiding(), and reads the result from the named widgets and from
 * signal spies. The choice itself is made in a real file dialog that blocks its caller, so its
 * handling is scheduled before the call that opens it. Other cases set the target directly and
 * emit newTarget to reach the validation without a dialog.
 */
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "setuptestsupport.h"
#include "tkivframe.h"
#include "tstpbrowsepage.h"
#include "tstpbrowsevalidator.h"
#include "tstppathlabel.h"

namespace {

// Accepts only paths that end in "good"; always leaves an error text when
// told to.
class SuffixValidator : public TStpBrowseValidator
{
public:
    explicit SuffixValidator(const QString &error)
        : m_errorText(error)
    {
    }
    // The verdict depends on the path alone and the error text on the constructor alone. The two
    // can thus be combined freely, such as an accepted path that still leaves a message.
    bool isValid(const QString &path) override
    {
        const bool ok = path.endsWith(QLatin1String("good"));
        if (m_errorText.isEmpty())
            clearError();
        else
            setError(m_errorText);
        ++calls;
        return ok;
    }
    // Lets a test see which of several validators was asked, and how often.
    int calls = 0;

private:
    QString m_errorText;
};

// Gives null when no visible window bears the name, so a handler has to check its argument before
// using it.
QFileDialog *openFileDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String("fileDialog") && w->isVisible())
            return qobject_cast<QFileDialog *>(w);
    }
    return nullptr;
}

// Runs handle on the file dialog once it is open; rejects every dialog
// left open after five seconds, so a failure cannot hang the test. The
// answer holds the timers: they end with it.
std::unique_ptr<QObject> whenDialogOpens(const std::function<void(QFileDialog *)> &handle)
{
    // The caller has to keep the returned object until the dialog has closed; if it is dropped,
    // both timers are gone at once. Variables a handler captures by reference must be declared
    // before it, so that they outlive it.
    std::unique_ptr<QObject> context(new QObject);
    // A zero timer fires as soon as an event loop runs, which here is the dialog's own loop inside
    // the blocking call. The dialog is therefore looked up when the timer fires, not now. handle
    // is copied, since the caller's function may be a temporary.
    QTimer::singleShot(0, context.get(), [handle] { handle(openFileDialog()); });
    QTimer::singleShot(5000, context.get(), [] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(w))
                dialog->reject();
        }
    });
    return context;
}

} // namespace

class tst_TStpBrowsePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void prepare_data();
    void prepare();
    void build();
    void firstVisitAndReturn();
    void cancelledDialogChangesNothing();
    void dialogMode_data();
    void dialogMode();
    void validate_data();
    void validate();
    void registeredValidatorIsTakenOnce();
    void longTargetKeepsThePageNarrow();

private:
    // Members are destroyed from the last to the first, so the frame goes before the fixture. page
    // and frame are null until load() has succeeded.
    struct Page
    {
        SetupFixture f;
        TStpBrowsePage *page = nullptr;
        QScopedPointer<TKivFrame> frame;
    };
    bool load(Page &p, const QString &browser);
};

void tst_TStpBrowsePage::initTestCase()
{
    // Runs once ahead of all cases, so the factories are in place before the first XML is loaded.
    registerHandlerFactories();
}

// Puts product, version and variant on the action and "where" on the plug-in, so that tests can
// tell the two sources of placeholders apart. On false the page has not been created, so callers
// must stop there.
bool tst_TStpBrowsePage::load(Page &p, const QString &browser)
{
    p.f.action->setParam(QStringLiteral("product"), QStringLiteral("Widget"), false);
    p.f.action->setParam(QStringLiteral("version"), QStringLiteral("9"), false);
    p.f.action->setParam(QStringLiteral("variant"), QStringLiteral(""), false);
    p.f.plugin->setParam(QStringLiteral("where"), QStringLiteral("disk"), false);
    if (!p.f.load(setupXml(browser)))
        return false;
    p.page = new TStpBrowsePage(p.f.action);
    p.frame.reset(new TKivFrame(nullptr, p.page));
    return true;
}

void tst_TStpBrowsePage::prepare_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("shows");
    QTest::newRow("no browser element") << "<product>Widget</product>" << false;
    // The element's presence alone makes the page show, even with nothing in it.
    QTest::newRow("empty browser element") << "<browser/>" << true;
    QTest::newRow("browser element with texts") << "<browser><heading>Pick</heading></browser>" << true;
}

void tst_TStpBrowsePage::prepare()
{
    QFETCH(QString, xml);
    QFETCH(bool, shows);
    Page p;
    QVERIFY(load(p, xml));
    // A spy records only what is emitted after it is made, so it has to exist before prepare() is
    // called.
    QSignalSpy next(&p.f.pluginManager, &TKivPluginManager::nextEnableChange);
    QCOMPARE(p.page->prepare(), shows);
    // Next is disabled through the action whether or not the page shows.
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.at(0).at(0).toBool(), false);
}

void tst_TStpBrowsePage::build()
{
    Page p;
    QVERIFY(load(p, QStringLiteral("<browser><heading>Pick a {where} for {product}</heading></browser>")));
    QCOMPARE(p.page->objectName(), QStringLiteral("StpBrowsePage"));
    // Made up of product and version. The empty variant must not leave a second space behind.
    QCOMPARE(p.page->title(), QStringLiteral("Widget 9 Installer"));
    QCOMPARE(p.page->listName(), QStringLiteral("Configuration"));
    QCOMPARE(p.page->paramString(QStringLiteral("pageTitle")), QStringLiteral("Widget 9 Installer"));
    QVERIFY(p.page->prepare());
    QVERIFY(p.page->build(p.frame.data()));

    QCOMPARE(p.frame->layout()->objectName(), QStringLiteral("mainLayout"));
    QLabel *head = p.frame->findChild<QLabel *>(QStringLiteral("fpHead"));
    QVERIFY(head);
    // The manager fills {product}, the plug-in {where}.
    QCOMPARE(head->text(), QStringLiteral("Pick a disk for Widget"));
    QVERIFY(head->wordWrap());
    QVERIFY(p.frame->findChild<QGroupBox *>(QStringLiteral("targetGroupBox")));
    QVERIFY(p.frame->findChild<QLayout *>(QStringLiteral("targetGroupBoxLayout")));
    QVERIFY(p.frame->findChild<QLayout *>(QStringLiteral("targetButtonLayout")));
    QLabel *path = p.frame->findChild<QLabel *>(QStringLiteral("targetPath"));
    QVERIFY(path);
    // As plain text, a path that contains "<" or "&" is shown as it is and not read as markup.
    QCOMPARE(path->textFormat(), Qt::PlainText);
    QVERIFY(p.frame->findChild<QLabel *>(QStringLiteral("fpMsg")));
    QPushButton *button = p.frame->findChild<QPushButton *>(QStringLiteral("fpPushButton"));
    QVERIFY(button);
    // Nothing has been chosen or proposed yet; with a target the button reads "&Change", as the
    // next tests show.
    QCOMPARE(button->text(), QStringLiteral("&Browse"));

    // Emitted from outside to check that build() connected the button to the signal.
    emit p.page->changeBrowseButtonText(QStringLiteral("&Again"));
    QCOMPARE(button->text(), QStringLiteral("&Again"));
}

void tst_TStpBrowsePage::firstVisitAndReturn()
{
    Page p;
    QVERIFY(load(p, QStringLiteral("<browser/>")));
    const QString chosen = p.f.path(QStringLiteral("chosen"));
    QVERIFY(QDir().mkpath(chosen));

    QVERIFY(p.page->prepare());
    // With no path proposed, showing() has to leave Next disabled until the user picks something.
    QVERIFY(p.page->defaultTarget().isNull());
    QVERIFY(p.page->build(p.frame.data()));
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    QVERIFY(p.page->showing());
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.at(0).at(0).toBool(), false);

    bool seen = false;
    const auto watch = whenDialogOpens([&](QFileDialog *dialog) {
        if (!dialog)
            return;
        seen = true;
        // The folder is set first, so that the chosen entry is listed when it is selected.
        dialog->setDirectory(p.f.dir.path());
        dialog->selectFile(chosen);
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    QPushButton *button = p.frame->findChild<QPushButton *>(QStringLiteral("fpPushButton"));
    // The click returns only after the dialog has closed, so seen and the new target can be
    // checked right after it.
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(seen);
    QCOMPARE(p.page->target(), chosen);
    QCOMPARE(button->text(), QStringLiteral("&Change"));
    QCOMPARE(p.frame->findChild<QLabel *>(QStringLiteral("targetPath"))->text(), chosen);
    QCOMPARE(next.last().at(0).toBool(), true);

    // Leaving stores the path; the next visit proposes it.
    QVERIFY(p.page->hiding());
    QCOMPARE(p.f.manager->browsePath(), chosen);
    QVERIFY(p.page->prepare());
    QCOMPARE(p.page->defaultTarget(), chosen);
    // Made after the first visit, so it counts only what showing() announces by itself: the stored
    // path, once, with no dialog involved.
    QSignalSpy targets(p.page, &TStpBrowsePage::newTarget);
    QVERIFY(p.page->showing());
    QCOMPARE(targets.count(), 1);
    QCOMPARE(targets.at(0).at(0).toString(), chosen);
    QCOMPARE(next.last().at(0).toBool(), true);
}

void tst_TStpBrowsePage::cancelledDialogChangesNothing()
{
    Page p;
    QVERIFY(load(p, QStringLiteral("<browser/>")));
    // Gives the page a target from the start, so there is something a cancelled dialog could
    // wrongly change.
    p.f.manager->setDefaultBrowsePath(p.f.dir.path());
    QVERIFY(p.page->prepare());
    QVERIFY(p.page->build(p.frame.data()));
    QVERIFY(p.page->showing());
    QPushButton *button = p.frame->findChild<QPushButton *>(QStringLiteral("fpPushButton"));
    QCOMPARE(button->text(), QStringLiteral("&Change"));
    // A text the page would not set itself. Even setting "&Change" again would now be noticed.
    button->setText(QStringLiteral("unchanged"));

    // Made after showing(), whose own announcement of the proposed path must not be counted.
    QSignalSpy targets(p.page, &TStpBrowsePage::newTarget);
    bool seen = false;
    const auto watch = whenDialogOpens([&](QFileDialog *dialog) {
        if (!dialog)
            return;
        // The dialog starts in the proposed path.
        seen = dialog->directory().absolutePath() == p.f.dir.path();
        dialog->reject();
    });
    QVERIFY(p.page->selectTarget().isNull());
    QVERIFY(seen);

    // The first watch has already fired its handler, so the second dialog needs one of its own.
    const auto watchAgain = whenDialogOpens([](QFileDialog *dialog) {
        if (dialog)
            dialog->reject();
    });
    p.page->changeTarget();
    QCOMPARE(targets.count(), 0);
    QCOMPARE(p.page->target(), p.f.dir.path());
    QCOMPARE(button->text(), QStringLiteral("unchanged"));
}

void tst_TStpBrowsePage::dialogMode_data()
{
    QTest::addColumn<QString>("browser");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("pick"); // relative to the fixture folder
    QTest::addColumn<bool>("accepted");

    const QStringList all{QStringLiteral("All Files (*)")};
    QTest::newRow("directory by default")
        << "<browser/>" << int(QFileDialog::Directory) << "Browse to an existing directory..." << all << "dir" << true;
    // {ext} is filled from the plug-in's parameter, which the test sets to "cfg", before the
    // filter reaches the dialog.
    QTest::newRow("existing file with a filter")
        << "<browser><mode>existing_file</mode><filter>Configs (*.{ext})</filter></browser>"
        << int(QFileDialog::ExistingFile) << "Browse to an existing file..."
        << QStringList{QStringLiteral("Configs (*.cfg)")} << "dir/a.cfg" << true;
    // The dialog refuses a file that does not exist and stays open. The test then rejects it, and
    // the answer is empty.
    QTest::newRow("existing file that is missing")
        << "<browser><mode>existing_file</mode></browser>" << int(QFileDialog::ExistingFile)
        << "Browse to an existing file..." << all << "dir/missing.cfg" << false;
    // AnyFile is the mode a QFileDialog starts with, and it accepts a name that does not exist
    // yet. "own" is no title but a mark that the page must not have set one.
    QTest::newRow("unknown mode keeps the dialog's own")
        << "<browser><mode>save_file</mode></browser>" << int(QFileDialog::AnyFile) << "own" << all << "dir/new.txt"
        << true;
}

void tst_TStpBrowsePage::dialogMode()
{
    QFETCH(QString, browser);
    QFETCH(int, fileMode);
    QFETCH(QString, title);
    QFETCH(QStringList, filters);
    QFETCH(QString, pick);
    QFETCH(bool, accepted);

    Page p;
    p.f.plugin->setParam(QStringLiteral("ext"), QStringLiteral("cfg"), false);
    QVERIFY(load(p, browser));
    QVERIFY(QDir().mkpath(p.f.path(QStringLiteral("dir"))));
    QVERIFY(writeFile(p.f.path(QStringLiteral("dir/a.cfg")), "x"));
    p.f.manager->setDefaultBrowsePath(p.f.path(QStringLiteral("dir")));
    QVERIFY(p.page->prepare());
    QVERIFY(p.page->build(p.frame.data()));

    bool seen = false;
    const auto watch = whenDialogOpens([&](QFileDialog *dialog) {
        if (!dialog)
            return;
        seen = true;
        // A failing check returns only from this handler and leaves the dialog open. The
        // five-second timer then rejects it, so that selectTarget() can return.
        QCOMPARE(int(dialog->fileMode()), fileMode);
        if (title == QLatin1String("own")) {
            QVERIFY(!dialog->windowTitle().startsWith(QLatin1String("Browse to")));
        } else {
            QCOMPARE(dialog->windowTitle(), title);
        }
        QCOMPARE(dialog->nameFilters(), filters);
        QVERIFY(dialog->isModal());
        QCOMPARE(dialog->parentWidget(), p.frame.data());
        dialog->selectFile(p.f.path(pick));
        // A refused choice is explained in a message box, which runs inside
        // accept(), and leaves the dialog open.
        QTimer::singleShot(0, dialog, [dialog] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // Leaves the file dialog itself alone; only a message box on top of it is closed.
                if (w != dialog && w->isVisible() && qobject_cast<QDialog *>(w))
                    static_cast<QDialog *>(w)->reject();
            }
        });
        static_cast<QDialog *>(dialog)->accept();
        // Still visible means that the choice was refused, and selectTarget() would go on waiting.
        if (dialog->isVisible())
            dialog->reject();
    });
    const QString answer = p.page->selectTarget();
    QVERIFY(seen);
    QCOMPARE(answer, accepted ? p.f.path(pick) : QString());
}

void tst_TStpBrowsePage::validate_data()
{
    QTest::addColumn<QString>("error"); // left by the validator
    QTest::addColumn<QString>("path");  // under the fixture folder
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("message");

    // The rows combine both verdicts with and without an error text. The message follows the text
    // alone, and Next follows the verdict alone.
    QTest::newRow("rejected with an error text")
        << "Not a product folder" << "bad" << false << "<font color=red>Not a product folder</font>";
    QTest::newRow("rejected without an error text") << "" << "bad" << false << "";
    QTest::newRow("accepted with an error text left")
        << "Folder will be replaced" << "good" << true << "<font color=red>Folder will be replaced</font>";
    QTest::newRow("accepted") << "" << "good" << true << "";
}

void tst_TStpBrowsePage::validate()
{
    QFETCH(QString, error);
    QFETCH(QString, path);
    QFETCH(bool, valid);
    QFETCH(QString, message);

    Page p;
    QVERIFY(load(p, QStringLiteral("<browser/>")));
    SuffixValidator validator(error);
    p.f.manager->setBrowseValidator(&validator);
    const QString proposed = p.f.path(QStringLiteral("proposed"));
    p.f.manager->setDefaultBrowsePath(proposed);
    QVERIFY(p.page->prepare());
    QVERIFY(p.page->build(p.frame.data()));
    QLabel *msg = p.frame->findChild<QLabel *>(QStringLiteral("fpMsg"));
    // With a text already in place, an empty expected message proves that the label was cleared
    // and not merely left untouched.
    msg->setText(QStringLiteral("earlier text"));

    const QString chosen = p.f.path(path);
    QSignalSpy next(p.page, &TKivPluginPage::enableNext);
    // Stands in for a choice made in the dialog. The folders need not exist, since the validator
    // looks only at how the path ends.
    p.page->setTarget(chosen);
    emit p.page->newTarget(chosen);
    QCOMPARE(validator.calls, 1);
    QCOMPARE(msg->text(), message);
    QCOMPARE(next.count(), 1);
    QCOMPARE(next.at(0).at(0).toBool(), valid);
    // A rejected path gives the target back its default; the path label
    // still shows what was chosen.
    QCOMPARE(p.page->target(), valid ? chosen : proposed);
    QCOMPARE(p.frame->findChild<QLabel *>(QStringLiteral("targetPath"))->text(), chosen);
}

void tst_TStpBrowsePage::registeredValidatorIsTakenOnce()
{
    Page p;
    QVERIFY(load(p, QStringLiteral("<browser/>")));
    // Braces are needed: with round brackets this would declare a function and not an object.
    SuffixValidator first{QString()};
    SuffixValidator second{QString()};
    // Before any prepare the page accepts every path.
    QVERIFY(p.page->validateTarget(QStringLiteral("/bad")));
    p.f.manager->setBrowseValidator(&first);
    QVERIFY(p.page->prepare());
    // Registered after the page has taken the first one. The second prepare() must not replace it,
    // which the two counters confirm below.
    p.f.manager->setBrowseValidator(&second);
    QVERIFY(p.page->prepare());
    QVERIFY(!p.page->validateTarget(QStringLiteral("/bad")));
    QCOMPARE(first.calls, 1);
    QCOMPARE(second.calls, 0);
    // Ends the registration before second goes out of scope, so the manager is not left with a
    // pointer to it.
    p.f.manager->setBrowseValidator(nullptr);
}

void tst_TStpBrowsePage::longTargetKeepsThePageNarrow()
{
    Page p;
    QVERIFY(load(p, QStringLiteral("<browser/>")));
    QVERIFY(p.page->prepare());
    QVERIFY(p.page->build(p.frame.data()));
    QString path = p.f.dir.path();
    // Grows the path to at least 150 characters, far wider than the page should become. The folder
    // is never created.
    while (path.size() < 150)
        path += QStringLiteral("/a-rather-long-folder-name");
    p.page->setTarget(path);
    emit p.page->newTarget(p.page->target());

    const int wide = p.frame->fontMetrics().horizontalAdvance(path);
    // The page must need less than half the path's width and less than 400 pixels, whichever is
    // smaller, so a label that asks for room for its full text fails in any font.
    QVERIFY2(p.frame->minimumSizeHint().width() < qMin(wide / 2, 400),
             qPrintable(QStringLiteral("%1 for a path %2 wide").arg(p.frame->minimumSizeHint().width()).arg(wide)));
    auto *label = qobject_cast<TStpPathLabel *>(p.frame->findChild<QLabel *>(QStringLiteral("targetPath")));
    QVERIFY(label);
    // text() has to give the whole path however little of it fits on the page, and the tool tip
    // lets the user read the rest.
    QCOMPARE(label->text(), path);
    QCOMPARE(label->toolTip(), path);
}

// Widgets and dialogs need an application object, which this macro creates before the tests run.
QTEST_MAIN(tst_TStpBrowsePage)
#include "tst_tstpbrowsepage.moc"
