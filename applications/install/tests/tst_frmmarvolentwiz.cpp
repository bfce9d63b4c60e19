// The main window on the shipped main form and on test forms found through
// the platform folder of the search path.
#include "frmmarvolentwiz.h"
#include "installtestsupport.h"

#include "tkivdynamicuimanager.h"
#include "tkivfile.h"
#include "tkivframe.h"
#include "tkivlog.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginbase.h"
#include "tkivpluginmanager.h"
#include "tkivpluginpage.h"
#include "tkivpluginwidget.h"
#include "tkivtranslatorcache.h"
#include "tstphandler.h"
#include "tstpinstexehandler.h"
#include "tstpinstrpmhandler.h"
#include "tstpgetdestinationpage.h"
#include "tstpplugin.h"
#include "tstptembradocshandler.h"
#include "tstptembradocsintropage.h"
#include "tstpunpackpage.h"

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// Writes to the process-wide globals, so the value outlives the window built on it; cleanup() puts
// "linux" back after each test.
void usePlatform(const QString &platform)
{
    TKivPluginBase::sGlobals->set(QStringLiteral("platform"), platform);
}

// Searches the window's whole tree by object name. A missing name and a widget of another type
// than T both give null, so a test that depends on the widget checks the pointer first.
template <class T = QWidget>
T *child(const frmMarvolentWiz &window, const char *name)
{
    return window.findChild<T *>(QString::fromLatin1(name));
}

// A window built on the form of that platform folder.
std::unique_ptr<frmMarvolentWiz> makeWindow(const QString &platform = QStringLiteral("linux"))
{
    // Set before initUi(), which picks the main form by this parameter.
    usePlatform(platform);
    std::unique_ptr<frmMarvolentWiz> window(new frmMarvolentWiz(nullptr, "wizard"));
    // The window must still be hidden here: initUi() leaves a visible one without a form, as
    // initOnce() shows. With a complete form it shows the window itself, so the tests get a
    // visible one.
    window->initUi();
    return window;
}

// A task of two plain pages, started on the window's page widget; the
// window's plug-in manager owns it.
struct TwoPages
{
    TKivPluginPage *first;
    TKivPluginPage *second;
};

// The returned pointers are borrowed and end with the window's manager, so the window has to
// outlive their use. Starting the task does not yet make the first page current: the callers press
// Next once to reach first and once more to reach second.
TwoPages startTwoPageTask(frmMarvolentWiz &window)
{
    TKivPlugin *plugin = new TKivPlugin(window.pluginWidget()->manager(), nullptr, "Test");
    TKivPluginAction *action = new TKivPluginAction(plugin, QStringLiteral("Task"));
    plugin->registerAction(action);
    TwoPages pages{new TKivPluginPage(action, QStringLiteral("first"), QStringLiteral("First")),
                   new TKivPluginPage(action, QStringLiteral("second"), QStringLiteral("Second"))};
    action->addPage(pages.first);
    action->addPage(pages.second);
    window.pluginWidget()->changeTask(action);
    return pages;
}

// The texts of widgets inside root that do not get the room they ask for:
// a button or a one-line label narrower than its size hint, a wrapping
// label lower than its height for its width.
QStringList cutTexts(QWidget *root, QWidget *window)
{
    QStringList cut;
    // Gives the size a widget has beside the one it wants, for example btnNext "Continue" (60x24,
    // wants 75x24). The wanted height is the height for the present width where the widget has
    // one; heightForWidth() is -1 for a widget without, and then the size hint's height stands in.
    const auto describe = [](QWidget *w, const QString &text) {
        return QStringLiteral("%1 \"%2\" (%3x%4, wants %5x%6)")
            .arg(w->objectName(), text)
            .arg(w->width())
            .arg(w->height())
            .arg(w->sizeHint().width())
            .arg(w->heightForWidth(w->width()) > 0 ? w->heightForWidth(w->width()) : w->sizeHint().height());
    };
    const QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // Asks whether the widget would show if the window did, so hidden labels and everything
        // inside a hidden parent are passed over. No layout keeps their sizes up to date, and
        // measuring them would report texts nobody sees.
        if (!w->isVisibleTo(window))
            continue;
        if (QAbstractButton *button = qobject_cast<QAbstractButton *>(w)) {
            // A button without a text, such as one with only an icon, has nothing to cut. Width
            // alone decides, as a caption does not wrap.
            if (!button->text().isEmpty() && button->width() < button->sizeHint().width())
                cut << describe(w, button->text());
        } else if (QLabel *label = qobject_cast<QLabel *>(w)) {
            if (label->text().isEmpty())
                continue;
            // A wrapping label can be narrower than its hint and still show everything, so its
            // height is what counts: at 200 pixels wide with text that needs 48 in height, a
            // height of 32 is reported and 48 is not.
            if (label->wordWrap()) {
                if (label->height() < label->heightForWidth(label->width()))
                    cut << describe(w, label->text());
            } else if (label->width() < label->sizeHint().width()) {
                cut << describe(w, label->text());
            }
        }
    }
    return cut;
}

} // namespace

// Qt Test runs the slots in the order of their declaration and calls init() and cleanup() around
// each data row. The tests build their own windows, so widget state does not carry over; the
// global parameters and the default log are process-wide and are set up anew for each row.
class tst_FrmMarvolentWiz : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void initBuildsTheShippedForm();
    void initOnce();
    void formWithoutPageWidget();
    void pageWidgetSignalsReachTheForm_data();
    void pageWidgetSignalsReachTheForm();
    void buttonsReachThePageWidget();
    void cancelOnTheTaskListClosesTheWindow();
    void escapeKeepsTheForm_data();
    void escapeKeepsTheForm();
    void returnPressesNext_data();
    void returnPressesNext();
    void progressRange_data();
    void progressRange();
    void progressDisplay();
    void progressBarAnimation();
    void progressPaintedOncePerFrame();
    void buttonCaptions_data();
    void buttonCaptions();
    void refreshUi_data();
    void refreshUi();
    void titleAndImage_data();
    void titleAndImage();
    void background();
    void center();
    void textsFit_data();
    void textsFit();

private:
    // Deleted together with the test object, so the log does not stay behind after a run.
    QTemporaryDir m_logDir;
    // The same path serves each test, which is why init() has to delete the file of the one
    // before.
    QString logPath() const { return m_logDir.filePath(QStringLiteral("log.txt")); }
};

void tst_FrmMarvolentWiz::initTestCase()
{
    // Resources linked in from a static library are registered only when asked for by name. This
    // has to happen before the first window, whose pictures and translations are read from ":/"
    // paths.
    Q_INIT_RESOURCE(stpsetup);
    Q_INIT_RESOURCE(installl10n);
    Q_INIT_RESOURCE(install);
    Q_INIT_RESOURCE(kivplugin);
    Q_INIT_RESOURCE(kivui);
}

void tst_FrmMarvolentWiz::init()
{
    // Every plug-in manager opens the log at the global parameter "log".
    QFile::remove(logPath());
    TKivPluginBase::sGlobals->set(QStringLiteral("log"), logPath());
    // Opened directly as well, so that a line logged before a plug-in manager comes up lands in
    // the same file that the tests read.
    TKivLog::defaultLog()->open(logPath());
}

// Runs after a failed test too, where a return in the middle would skip anything at the test's
// end. That is why the shared state is reset here and not in the tests.
void tst_FrmMarvolentWiz::cleanup()
{
    TKivPluginBase::sGlobals->remove(QStringLiteral("log"));
    TKivLog::defaultLog()->open(QString());
    // formWithoutPageWidget() leaves "nowidget" behind; without this line a later window could be
    // built on that form.
    usePlatform(QStringLiteral("linux"));
}

void tst_FrmMarvolentWiz::initBuildsTheShippedForm()
{
    auto window = makeWindow();
    // The form's root is a dialog although it sits inside the window as the central widget. It
    // therefore brings a dialog's key handling with it, which escapeKeepsTheForm() and
    // returnPressesNext() deal with.
    QDialog *form = qobject_cast<QDialog *>(window->centralWidget());
    QVERIFY(form);
    QCOMPARE(form->objectName(), QStringLiteral("Dialog"));
    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Brevicor Marvolent"));
    QVERIFY(!window->windowIcon().isNull());

    TKivPluginWidget *widget = window->pluginWidget();
    QVERIFY(widget);
    QCOMPARE(widget->objectName(), QStringLiteral("pageContainer"));
    QCOMPARE(widget->pageListWidgetName(), QStringLiteral("pageList"));
    // An alpha of 0 makes both colours fully transparent, so what lies behind the page widget
    // shows through and the red, green and blue parts do not matter.
    QCOMPARE(widget->backColor(), QColor(255, 255, 255, 0));
    QCOMPARE(widget->borderColor(), QColor(0, 0, 0, 0));
    // The widget's own manager has made way for the window's, which has
    // run no discovery and belongs to nobody else.
    QVERIFY(widget->manager());
    QVERIFY(!widget->manager()->parent());
    QCOMPARE(widget->manager()->pluginCount(), 0);
    // Widget and manager must know each other: the widget passes the buttons' clicks on to the
    // manager, and the manager's progress and captions come back through the widget.
    QCOMPARE(widget->manager()->getPluginWidget(), widget);

    QLabel *sidebar = child<QLabel>(*window, "sidebarImage");
    QVERIFY(sidebar);
    // Asking by value gives a null pixmap of size 0x0 when the label has no picture, so the
    // comparison fails without a pointer to check. titleAndImage() expects the same size for the
    // default picture.
    QCOMPARE(sidebar->pixmap(Qt::ReturnByValue).size(), QSize(164, 414));
    // Stored as the screen shows it: a picture of 16 bits a channel is
    // converted pixel by pixel at every start.
    QCOMPARE(QImage(QStringLiteral(":/images/defsidebar.png")).depth(), 32);

    QScriptEngine *engine = TKivDynamicUiManager::defaultUiManager()->engine();
    // These two names are how a script in the engine reaches the window and its form. toQObject()
    // gives null for an undefined property, so a name that was not set fails the comparison as
    // well.
    QCOMPARE(engine->globalObject().property(QStringLiteral("mainWindow")).toQObject(), window.get());
    QCOMPARE(engine->globalObject().property(QStringLiteral("rootWidget")).toQObject(), form);

    // The home page is on top.
    QVERIFY(widget->currentWidget());
    QCOMPARE(widget->currentWidget(), widget->widget(0));
}

// Covers the two cases in which initUi() must change nothing: a window already visible, which
// stays without a form, and a window built before, which keeps the very same central widget.
void tst_FrmMarvolentWiz::initOnce()
{
    frmMarvolentWiz shown(nullptr, "shown");
    shown.show();
    shown.initUi();
    QVERIFY(!shown.centralWidget());

    auto window = makeWindow();
    QWidget *form = window->centralWidget();
    window->initUi();
    QCOMPARE(window->centralWidget(), form);
}

void tst_FrmMarvolentWiz::formWithoutPageWidget()
{
    // This folder's form has no page widget. initUi() still installs the form as the central
    // widget, then logs the warning and stops before it shows the window.
    auto window = makeWindow(QStringLiteral("nowidget"));
    QVERIFY(!window->pluginWidget());
    QVERIFY(window->centralWidget());
    // An orderly stop: the window is not shown, nothing else is wired.
    QVERIFY(!window->isVisible());
    QVERIFY(InstallerFolder::readLog(logPath())
                .contains(QStringLiteral("!!! WARNING: main form does not include a TKivPluginWidget")));
}

void tst_FrmMarvolentWiz::pageWidgetSignalsReachTheForm_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("button");
    QTest::newRow("enableNext") << QStringLiteral("enableNext") << QStringLiteral("btnNext");
    QTest::newRow("enableBack") << QStringLiteral("enableBack") << QStringLiteral("btnBack");
    QTest::newRow("enableCancel") << QStringLiteral("enableCancel") << QStringLiteral("btnCancel");
}

// One body serves the three signals, which the rows give by name. The target is looked up by name
// too, so a button renamed in the form fails here.
void tst_FrmMarvolentWiz::pageWidgetSignalsReachTheForm()
{
    QFETCH(QString, signal);
    QFETCH(QString, button);
    auto window = makeWindow();
    QWidget *target = window->findChild<QWidget *>(button);
    QVERIFY(target);
    // Whatever state the form gives the button, at least two of the three steps change it. One
    // that starts disabled passes the first step without a change, but then has to follow true and
    // the second false.
    for (bool enable : {false, true, false}) {
        // Emits the signal by name and returns false if the page widget has none that takes a
        // bool. The button is compared right afterwards, so the state has to arrive by a direct
        // call and not through the event queue.
        QVERIFY(QMetaObject::invokeMethod(window->pluginWidget(), signal.toLatin1().constData(), Q_ARG(bool, enable)));
        QCOMPARE(target->isEnabled(), enable);
    }
}

// Follows a click all the way: button, page widget, manager, current page. The pages are compared
// without waiting, so a click has to change the page before mouseClick() returns.
void tst_FrmMarvolentWiz::buttonsReachThePageWidget()
{
    auto window = makeWindow();
    TKivPluginManager *manager = window->pluginWidget()->manager();
    const TwoPages pages = startTwoPageTask(*window);
    TKivPluginPage *first = pages.first;
    TKivPluginPage *second = pages.second;

    QPushButton *next = child<QPushButton>(*window, "btnNext");
    QPushButton *back = child<QPushButton>(*window, "btnBack");
    QVERIFY(next && back);
    QVERIFY(next->isEnabled());
    // The first press leads from the start of the task to its first page; only the second one
    // moves between the two pages.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(manager->currentPage(), first);
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(manager->currentPage(), second);
    QVERIFY(back->isEnabled());
    QTest::mouseClick(back, Qt::LeftButton);
    QCOMPARE(manager->currentPage(), first);
}

// No task has been started, so there is nothing to go back to and Cancel ends the whole program
// instead of a task.
void tst_FrmMarvolentWiz::cancelOnTheTaskListClosesTheWindow()
{
    auto window = makeWindow();
    QVERIFY(window->isVisible());
    QPushButton *cancel = child<QPushButton>(*window, "btnCancel");
    QVERIFY(cancel && cancel->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Polls, as the window may close only after the click has returned to the event loop.
    QTRY_VERIFY(!window->isVisible());
    // Closing hides the window but does not delete it, so the manager can still be asked.
    QVERIFY(window->pluginWidget()->manager()->shuttingDown());
}

// A key that a widget does not handle travels up through its parents to the dialog. The rows
// therefore start at the dialog itself, at a button inside it and at the page widget.
void tst_FrmMarvolentWiz::escapeKeepsTheForm_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("on the form") << QStringLiteral("Dialog");
    QTest::newRow("on a button of the form") << QStringLiteral("btnNext");
    QTest::newRow("on the page widget") << QStringLiteral("pageContainer");
}

// By default a dialog hides itself on Escape. Here that would leave the window standing with an
// empty middle, so both the form and the window must remain visible.
void tst_FrmMarvolentWiz::escapeKeepsTheForm()
{
    QFETCH(QString, target);
    auto window = makeWindow();
    QWidget *form = window->centralWidget();
    // findChild() looks only below the form, so the form's own name has to be handled apart.
    QWidget *widget = target == form->objectName() ? form : form->findChild<QWidget *>(target);
    QVERIFY(widget);
    QVERIFY(form->isVisible());
    QTest::keyClick(widget, Qt::Key_Escape);
    QVERIFY(form->isVisible());
    QVERIFY(window->isVisible());
    // A rejected dialog has the result 0 too, and the visibility checks above catch that; this one
    // rules out that the dialog finished with another result.
    QCOMPARE(qobject_cast<QDialog *>(form)->result(), 0);
}

void tst_FrmMarvolentWiz::returnPressesNext_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("nextEnabled");
    // Gives nine rows: five places for the focus while Next is enabled and four while it is
    // disabled. The name "pageButton" belongs to a button that the test itself creates.
    for (bool enabled : {true, false}) {
        const char *state = enabled ? "Next enabled" : "Next disabled";
        QTest::addRow("focus on Cancel, %s", state) << QStringLiteral("btnCancel") << enabled;
        QTest::addRow("focus on Back, %s", state) << QStringLiteral("btnBack") << enabled;
        if (enabled) // a disabled button takes no focus
            QTest::addRow("focus on Next, %s", state) << QStringLiteral("btnNext") << enabled;
        QTest::addRow("focus on a page's button, %s", state) << QStringLiteral("pageButton") << enabled;
        QTest::addRow("focus on the page widget, %s", state) << QStringLiteral("pageContainer") << enabled;
    }
}

// Return has to mean Next wherever the focus is. In a plain dialog it would press the focused push
// button instead: Cancel would close the window, Back would lead the wrong way and the page's
// button would be clicked.
void tst_FrmMarvolentWiz::returnPressesNext()
{
    QFETCH(QString, focus);
    QFETCH(bool, nextEnabled);
    auto window = makeWindow();
    TKivPluginManager *manager = window->pluginWidget()->manager();
    const TwoPages pages = startTwoPageTask(*window);
    TKivPluginPage *first = pages.first;
    TKivPluginPage *second = pages.second;
    QPushButton *next = child<QPushButton>(*window, "btnNext");
    QVERIFY(next);
    // The first page has to be current before the button can be added, as the button goes into
    // that page's frame.
    QTest::mouseClick(next, Qt::LeftButton);
    QCOMPARE(manager->currentPage(), first);

    // A push button of the page itself, as pages build them.
    QPushButton *pageButton = new QPushButton(QStringLiteral("Browse..."), first->frame());
    pageButton->setObjectName(QStringLiteral("pageButton"));
    int pageButtonClicks = 0;
    // Counts the clicks that the page's button gets, since a press of it would not show in the
    // current page.
    connect(pageButton, &QPushButton::clicked, [&pageButtonClicks] { ++pageButtonClicks; });
    // The page is refreshed again once the button is part of it, so that the window's refresh runs
    // with the button in place.
    emit window->pluginWidget()->refreshUi(first);
    // A child added to a parent that is already visible stays hidden until it is shown, and a
    // hidden widget cannot take the focus.
    pageButton->show();

    // Comes after the refresh, so that these states hold when the key arrives. Back is enabled
    // because its row puts the focus on it.
    emit window->pluginWidget()->enableBack(true);
    emit window->pluginWidget()->enableNext(nextEnabled);
    QWidget *target = window->findChild<QWidget *>(focus);
    QVERIFY(target);
    // keyClick() delivers the key to the target with or without focus, but a dialog's default
    // button follows the focus, so the focus has to be real.
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    // Where Next leads, the page changes; where it does not, nothing
    // queued after the key may change it either.
    if (nextEnabled) {
        QTRY_COMPARE_WITH_TIMEOUT(manager->currentPage(), second, kWizardPatienceMs);
    } else {
        // Waiting for the first page would succeed at once and prove nothing. Emptying the queue
        // gives an unwanted page change the chance to happen before the final comparison.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QVERIFY(window->isVisible());
    QVERIFY(!manager->shuttingDown());
    QCOMPARE(pageButtonClicks, 0);
    QCOMPARE(manager->currentPage(), nextEnabled ? second : first);
}

void tst_FrmMarvolentWiz::progressRange_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::newRow("ordinary") << 0 << 100 << 0 << 100;
    QTest::newRow("offset") << 20 << 80 << 20 << 80;
    // The maximum is kept and the minimum drops to 0, so 10 to 5 becomes 0 to 5. QProgressBar left
    // to itself would make it 10 to 10, so the window has to correct the range before it passes it
    // on.
    QTest::newRow("minimum above maximum") << 10 << 5 << 0 << 5;
    // Equal ends do not count as the wrong way round, so 7 to 7 goes through as it is.
    QTest::newRow("empty range") << 7 << 7 << 7 << 7;
}

void tst_FrmMarvolentWiz::progressRange()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    auto window = makeWindow();
    QProgressBar *bar = child<QProgressBar>(*window, "progressBar");
    QVERIFY(bar);
    // Through the page widget, as the manager's progress arrives.
    emit window->pluginWidget()->progRange(min, max);
    QCOMPARE(bar->minimum(), minimum);
    QCOMPARE(bar->maximum(), maximum);
}

void tst_FrmMarvolentWiz::progressDisplay()
{
    auto window = makeWindow();
    QProgressBar *bar = child<QProgressBar>(*window, "progressBar");
    QLabel *message = child<QLabel>(*window, "progressMessage");
    QVERIFY(bar && message);
    TKivPluginWidget *widget = window->pluginWidget();

    emit widget->progBegin();
    QVERIFY(bar->isVisible());
    QVERIFY(message->isVisible());
    // The range goes before the value, because QProgressBar ignores a value outside its current
    // range.
    emit widget->progRange(0, 50);
    emit widget->progUpdate(25);
    QCOMPARE(bar->value(), 25);
    emit widget->progMessage(QStringLiteral("Copying files"));
    QCOMPARE(message->text(), QStringLiteral("Copying files"));

    // The end hides the bar and the message and also empties the text, so the next progress
    // display does not open with an old message.
    emit widget->progEnd();
    QVERIFY(!bar->isVisible());
    QVERIFY(!message->isVisible());
    QCOMPARE(message->text(), QString());
}

// An event filter that counts the style animation's update requests.
class AnimationCounter : public QObject
{
public:
    // Only ever grows; a test notes the count and looks at how far it has risen since.
    int updates = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleAnimationUpdate)
            ++updates;
        // The event is passed on, so the bar still handles it and the counting does not disturb
        // the animation.
        return QObject::eventFilter(watched, event);
    }
};

namespace {

// A shown window with its progress display open, as an install run has
// it; null when it was not shown. bar: its progress bar.
std::unique_ptr<frmMarvolentWiz> windowInProgress(QProgressBar **bar)
{
    auto window = makeWindow();
    *bar = child<QProgressBar>(*window, "progressBar");
    window->show();
    // A form without the bar and a window that never reaches the screen both give null, so callers
    // check the window before they touch the bar. The exposure matters because a window that is
    // not on screen gets no paints to observe.
    if (!*bar || !QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    // What the window's start has left to do comes first: the home page
    // looks for tasks in a progress bracket of its own, from a timer, and
    // its end ends the progress display.
    if (!QTest::qWaitFor([bar] { return !(*bar)->isVisible(); }))
        return nullptr;
    // The bar is hidden at this point, so this call alone opens the display, and only the test's
    // own progEnd() is left to close it.
    emit window->pluginWidget()->progBegin();
    return window;
}

} // namespace

void tst_FrmMarvolentWiz::progressBarAnimation()
{
    // A busy bar moves, as the style draws it, so that a long run does not
    // look hung; once the bar has a range, at its start (a package tool
    // before its first marks) or at a value, no animation repaints it.
    QProgressBar *bar = nullptr;
    auto window = windowInProgress(&bar);
    QVERIFY(window);
    TKivPluginWidget *widget = window->pluginWidget();
    QVERIFY(bar->isVisible());
    AnimationCounter counter;
    bar->installEventFilter(&counter);
    // The style makes its animation a child of the widget it animates, so a running one is found
    // among the bar's children.
    const auto animating = [bar] {
        const auto animations = bar->findChildren<QAbstractAnimation *>();
        for (QAbstractAnimation *animation : animations) {
            if (animation->state() == QAbstractAnimation::Running)
                return true;
        }
        return false;
    };
    // Each pair is a maximum and a value; a maximum of 0 gives the range 0 to 0, which makes the
    // bar busy. The last step returns to busy to show that the animation starts again after it has
    // been stopped.
    const QList<QPair<int, int>> steps{{0, 0}, {100, 0}, {100, 40}, {0, 0}};
    for (const auto &step : steps) {
        emit widget->progRange(0, step.first);
        emit widget->progUpdate(step.second);
        // The style starts and stops the animation while it draws the bar. Painting at once makes
        // the checks below see this step and not the one before.
        bar->repaint();
        // Noted after the repaint, so only later updates count: from 12, the busy step waits until
        // the counter reaches 15.
        const int updates = counter.updates;
        if (step.first == 0) {
            QTRY_VERIFY2(counter.updates >= updates + 3, qPrintable(QStringLiteral("busy after %1").arg(updates)));
        } else {
            QVERIFY2(!animating(), qPrintable(QStringLiteral("%1 of %2").arg(step.second).arg(step.first)));
            QCOMPARE(bar->value(), step.second);
        }
    }
    emit widget->progEnd();
}

// An event filter that notes the bar's value at each paint.
class PaintRecorder : public QObject
{
public:
    // Only watches the bar and does not own it. A recorder declared after the window goes first,
    // and a destroyed event filter takes itself off the widget.
    explicit PaintRecorder(QProgressBar *bar) : m_bar(bar) { bar->installEventFilter(this); }
    // One entry for each paint, in order; the event is seen before the bar draws, so the entry is
    // the value about to appear.
    QList<int> values;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint)
            values << m_bar->value();
        return QObject::eventFilter(watched, event);
    }

private:
    QProgressBar *m_bar;
};

void tst_FrmMarvolentWiz::progressPaintedOncePerFrame()
{
    // Values that come faster than the screen shows them (a package's end
    // and the next one's start, marks in a burst) do not each repaint the
    // bar; the last one is painted once the frame is over.
    QProgressBar *bar = nullptr;
    auto window = windowInProgress(&bar);
    QVERIFY(window);
    TKivPluginWidget *widget = window->pluginWidget();
    emit widget->progRange(0, 50);
    QTRY_VERIFY(bar->isVisible());
    // Installed once the range is set and the bar is visible, so that paints from opening the
    // display are left out as far as they are already done.
    PaintRecorder paints(bar);
    // Sends all fifty values without returning to the event loop, which is the burst that has to
    // be merged.
    for (int value = 1; value <= 50; ++value)
        emit widget->progUpdate(value);
    // Only the painting may lag behind; the bar's value itself has to be current at once.
    QCOMPARE(bar->value(), 50);
    // The list is tested for being empty first, as last() must not be called on an empty one.
    QTRY_VERIFY2(!paints.values.isEmpty() && paints.values.last() == 50, qPrintable(QString::number(paints.values.size())));
    // How many paints take place depends on timing, so the bound is loose: fifty would mean one
    // for each value.
    QVERIFY2(paints.values.size() < 50, qPrintable(QString::number(paints.values.size())));
    emit widget->progEnd();
}

void tst_FrmMarvolentWiz::buttonCaptions_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("changed");
    QTest::newRow("1 is Cancel") << 1 << QStringLiteral("btnCancel");
    QTest::newRow("2 is Back") << 2 << QStringLiteral("btnBack");
    QTest::newRow("3 is Next") << 3 << QStringLiteral("btnNext");
    // 4 and 0 lie just outside the numbers in use and must leave the captions as they were.
    QTest::newRow("4 is nothing") << 4 << QString();
    QTest::newRow("0 is nothing") << 0 << QString();
}

void tst_FrmMarvolentWiz::buttonCaptions()
{
    QFETCH(int, button);
    QFETCH(QString, changed);
    auto window = makeWindow();
    const QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
    QVERIFY(buttons.size() >= 3);
    // The captions before the change, by object name. Every button is compared afterwards, so a
    // text that lands on a wrong button fails as well as one that does not arrive.
    QMap<QString, QString> before;
    for (QPushButton *b : buttons)
        before.insert(b->objectName(), b->text());

    // As the manager asks for it, through the page widget.
    emit window->pluginWidget()->buttonCaption(button, QStringLiteral("Done"));
    for (QPushButton *b : buttons) {
        const QString expected = b->objectName() == changed ? QStringLiteral("Done") : before.value(b->objectName());
        QCOMPARE(b->text(), expected);
    }
}

void tst_FrmMarvolentWiz::refreshUi_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("footer");
    QTest::newRow("title and footer") << QStringLiteral("Preparing") << QStringLiteral("<b>Read this</b>");
    QTest::newRow("no footer") << QStringLiteral("Preparing") << QString();
    QTest::newRow("no title") << QString() << QStringLiteral("Note");
}

void tst_FrmMarvolentWiz::refreshUi()
{
    QFETCH(QString, title);
    QFETCH(QString, footer);
    auto window = makeWindow();
    // The placeholder is filled from the refreshed object's parameters: with product set to "Demo"
    // below, the title becomes "Install Demo".
    window->setWindowTitle(QStringLiteral("Install {product}"));
    TKivPluginManager *manager = window->pluginWidget()->manager();
    TKivPlugin *plugin = new TKivPlugin(manager, nullptr, "Test");
    TKivPluginAction *action = new TKivPluginAction(plugin, QStringLiteral("Task"));
    plugin->registerAction(action);
    TKivPluginPage *page = new TKivPluginPage(action, QStringLiteral("page"));
    page->setParam(QStringLiteral("pageTitle"), title, false);
    page->setParam(QStringLiteral("pageFooter"), footer, false);
    page->setParam(QStringLiteral("product"), QStringLiteral("Demo"), false);

    // The page was neither added to the task nor made current; the refresh takes its texts from
    // the object it is handed.
    emit window->pluginWidget()->refreshUi(page);
    QLabel *titleText = child<QLabel>(*window, "labelPageTitle");
    QLabel *footerText = child<QLabel>(*window, "labelFooter");
    QVERIFY(titleText && footerText);
    QCOMPARE(window->windowTitle(), QStringLiteral("Install Demo"));
    QCOMPARE(titleText->text(), title);
    QCOMPARE(footerText->text(), footer);
    // An empty label is hidden, so it takes no room in the layout.
    QCOMPARE(footerText->isVisible(), !footer.isEmpty());
    QCOMPARE(titleText->isVisible(), !title.isEmpty());

    // Without an object nothing is filled, but the labels' visibility
    // follows their texts all the same.
    window->refreshUi(nullptr);
    QCOMPARE(footerText->text(), footer);
    QCOMPARE(footerText->isVisible(), !footer.isEmpty());
    QCOMPARE(window->windowTitle(), QStringLiteral("Install Demo"));
    // Turns the footer round behind the window's back: an empty one gets a text and a filled one
    // is emptied. The next refresh has to show or hide the label by the text it has now, not by
    // the one it was last given.
    footerText->setText(footer.isEmpty() ? QStringLiteral("Set elsewhere") : QString());
    window->refreshUi(nullptr);
    QCOMPARE(footerText->isVisible(), footer.isEmpty());
}

void tst_FrmMarvolentWiz::titleAndImage_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QSize>("size");
    QTest::newRow("no name: the default sidebar") << QString() << QSize(164, 414);
    QTest::newRow("a compiled-in picture") << QStringLiteral("setup.png") << QSize(48, 48);
    // The string is the picture's own data and not a name, and its 30x90 arrive unscaled. The
    // sizes differ between the kinds of row, so the size tells which picture was used.
    QTest::newRow("an inline picture") << QString::fromLatin1(inlinePng(QSize(30, 90))) << QSize(30, 90);
    QTest::newRow("a missing picture: the default sidebar") << QStringLiteral("missing.png") << QSize(164, 414);
}

void tst_FrmMarvolentWiz::titleAndImage()
{
    QFETCH(QString, image);
    QFETCH(QSize, size);
    auto window = makeWindow();
    window->setTitle(QStringLiteral("A title"));
    QCOMPARE(child<QLabel>(*window, "labelPageTitle")->text(), QStringLiteral("A title"));
    // As a page or task names its side-bar picture.
    emit window->pluginWidget()->imageChange(image);
    QLabel *pixmap = child<QLabel>(*window, "sidebarImage");
    QVERIFY(pixmap);
    QCOMPARE(pixmap->pixmap(Qt::ReturnByValue).size(), size);
    // The log carries the name as it was asked for, even where the default picture is shown in its
    // place.
    QVERIFY(InstallerFolder::readLog(logPath()).contains(QStringLiteral("Setting image: %1").arg(image)));
}

void tst_FrmMarvolentWiz::background()
{
    auto window = makeWindow();
    QVERIFY(window->isVisible());
    // A background run hides the window, and the end of it brings the same window back.
    emit window->pluginWidget()->background(true);
    QVERIFY(!window->isVisible());
    emit window->pluginWidget()->background(false);
    QVERIFY(window->isVisible());
}

void tst_FrmMarvolentWiz::center()
{
    auto window = makeWindow();
    // Moves the window off the centre first, so that center() has something to do.
    window->move(3, 5);
    const QSize size = window->geometry().size();
    window->center();
    // The whole screen counts, without taking off the room of panels. A window 640 wide on a
    // screen of 1280 starts at 320; an odd remainder is rounded down.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // move() places the frame; the size is the geometry's.
    QCOMPARE(window->pos(),
             QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2));
    QCOMPARE(window->geometry().size(), size);
}

void tst_FrmMarvolentWiz::textsFit_data()
{
    QTest::addColumn<QString>("locale");
    for (const char *locale : {"en_US", "de_DE", "fr_FR", "ja_JP", "zh_CN"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void tst_FrmMarvolentWiz::textsFit()
{
    QFETCH(QString, locale);
    // The test runs once for each locale, but a static is initialised only once, so the handlers
    // are registered a single time in the process.
    static const bool registered = [] {
        TKivFile::appPath();
        TStpHandler::enregister();
        TStpTembraDocsHandler::enregister();
        TStpInstExeHandler::enregister();
        TStpInstRpmHandler::enregister();
        return true;
    }();
    Q_UNUSED(registered);
    // The translators have to be in place before the window is built, because texts are translated
    // as the widgets and pages are created.
    TKivTranslatorCache::installTranslatorsForLocale(locale, {QStringLiteral(":/l10n")});
    // Takes the translators away when the test is left, also when a QVERIFY returns early, so the
    // next locale starts without them. Declared before the window, it is destroyed after it.
    struct Untranslate {
        ~Untranslate() { TKivTranslatorCache::removeTranslators(); }
    } untranslate;

    // The window and the install task as the installer builds them, with
    // the pages that only a payload or a documentation component brings.
    auto window = makeWindow();
    TKivPluginWidget *widget = window->pluginWidget();
    TStpPlugin *plugin = new TStpPlugin(widget->manager(), "Setup");
    // value(0) gives null when the plug-in has no action, which the check below then reports.
    TKivPluginAction *action = plugin->actions().value(0);
    QVERIFY(action);
    action->addPage(new TStpUnpackPage(action));
    action->addPage(new TStpTembraDocsIntroPage(action));
    action->addPage(new TStpGetDestinationPage(action));
    QCoreApplication::sendPostedEvents(); // the dynamic pages' initialisation, a queued call each

    QStringList cut;
    // Next changes its caption during a run, and which translation is longer depends on the
    // language, so each page is measured with both.
    const QStringList captions{QCoreApplication::translate("TKivPluginWidget", "Continue"),
                               QCoreApplication::translate("TKivPluginWidget", "Done")};
    for (uint i = 0; i < action->pageCount(); ++i) {
        TKivPluginPage *page = action->pageAtIndex(i);
        TKivFrame *frame = widget->buildPage(page, action);
        QVERIFY(frame);
        // Only the current page counts as visible for cutTexts(), so each page has to be brought
        // to the front before it is measured.
        widget->setCurrentWidget(frame);
        emit widget->refreshUi(page);
        for (const QString &caption : captions) {
            emit widget->buttonCaption(3, caption);
            QCoreApplication::sendPostedEvents(); // the layouts' requests
            // Searches from the form down, so the buttons, title and footer around the page are
            // measured together with it.
            for (const QString &text : cutTexts(window->centralWidget(), window.get()))
                cut << QStringLiteral("%1: %2").arg(page->objectName(), text);
        }
    }
    // A text cut on the page itself is found again with the second caption and would be listed
    // twice.
    cut.removeDuplicates();
    // The findings are gathered over all pages and reported together, so one run shows everything
    // that does not fit in a language.
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// Creates a full QApplication, which widgets need before the first of them is built.
QTEST_MAIN(tst_FrmMarvolentWiz)
#include "tst_frmmarvolentwiz.moc"
