/*
 * Runs the home page inside a real widget and checks the rows it lists, the task it selects and
 * the task it starts by itself. A typical case builds a Host, adds tasks with a priority and
 * perhaps a category, and calls the static search() helper, which shows the page and waits for
 * progEnd(), because the list is filled later from the event loop. taskList() then finds the tree,
 * and dump() turns it into indented text to compare with the expected rows. init() swaps in a new
 * log capture before each test, so log checks don't see messages of an earlier one. ordering()
 * needs no Host, since it compares bare rows that belong to no tree.
 */
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <limits>

#include "kivresource.h"
#include "tkivactionlistboxitem.h"
#include "widgettestsupport.h"

// A plug-in that gives a reason text for the task list.
class ReasonPlugin : public TKivPlugin
{
    Q_OBJECT

public:
    // The base constructor enters the plug-in with the manager under the name "Reasons", so
    // creating the object is enough for the home page to ask it for a reason.
    ReasonPlugin(TKivPluginManager *manager, const QString &reason)
        : TKivPlugin(manager, nullptr, "Reasons"), m_reason(reason)
    {
    }
    // An empty text means there is no reason, and the page then keeps its standard welcome text.
    QString reasonText() override { return m_reason; }

private:
    QString m_reason;
};

// QtTest runs the private slots as tests and feeds a test from the slot of the same name ending in
// _data. Of the two functions called search, the one without arguments is the test and the static
// one taking a Host is the helper.
class tst_TKivHomePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void build();
    void search_data();
    void search();
    void searchIsDeferred();
    void imperativeTaskGetsCancel();
    void categoryRows();
    void chooseRows();
    void reasonText_data();
    void reasonText();
    void backSearchesAgain();
    void finishSearchesAgain();
    void doubleClickStarts();
    void ordering_data();
    void ordering();

private:
    // Shows the task list and waits for its search to end.
    static bool search(Host &host);
    static QTreeWidget *taskList(Host &host);
    // The rows as indented texts, "+" after an open one.
    static QStringList dump(QTreeWidget *list);

    // Held by pointer so that init() can destroy one capture before it builds the next.
    QScopedPointer<LogCapture> m_log;
};

void tst_TKivHomePage::initTestCase()
{
    // Resources linked in from a static library aren't registered by themselves. Without this call
    // the ":/images/..." lookups in categoryRows() could find nothing.
    Q_INIT_RESOURCE(kivplugin);
    kivSetDefaultSearchPath(QStringList() << QStringLiteral("#/"));
}

void tst_TKivHomePage::init()
{
    m_log.reset(); // the old capture closes the log when it goes
    // A single reset(new LogCapture) would build the new capture before destroying the old one,
    // whose destructor would then close the log that the new one relies on.
    m_log.reset(new LogCapture);
}

bool tst_TKivHomePage::search(Host &host)
{
    // The spy must exist before showPage(), or a signal sent during that call would be missed.
    QSignalSpy ended(host.widget, SIGNAL(progEnd()));
    host.widget->showPage(nullptr, false);
    // wait() reports only signals that arrive while it runs. The second test accepts a progEnd()
    // that came earlier, and a search that never ends gives false after two seconds.
    return ended.wait(2000) || !ended.isEmpty();
}

QTreeWidget *tst_TKivHomePage::taskList(Host &host)
{
    // The tree is looked up by object name below the page's frame, so renaming it in the page
    // makes this return null.
    return host.widget->homePage()->frame()->findChild<QTreeWidget *>(QStringLiteral("lbTasks"));
}

QStringList tst_TKivHomePage::dump(QTreeWidget *list)
{
    QStringList lines;
    // A lambda declared with auto can't call itself by name, so the recursion goes through a
    // std::function captured by reference.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        // Two spaces are written per level: a task in a category inside another category has depth
        // 2 and starts with four spaces. The expected rows in the tests rely on this exact form.
        lines.append(QString(depth * 2, QLatin1Char(' ')) + item->text(0)
                     + (item->isExpanded() ? QStringLiteral("+") : QString()));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        walk(list->topLevelItem(i), 0);
    return lines;
}

// Checks the page as built, before a search has run, so the description still shows its prompt and
// no task has been added.
void tst_TKivHomePage::build()
{
    Host host;
    TKivHomePage *home = host.widget->homePage();
    QCOMPARE(home->title(), QStringLiteral("Welcome to the Brevicor Marvolent Wizard"));
    QVERIFY(home->objectName().isEmpty());
    QVERIFY(home->action() == nullptr);
    QCOMPARE(home->manager(), host.manager.get());
    QVERIFY(home->nextPageList().isEmpty());

    TKivFrame *frame = home->frame();
    QVERIFY(frame);
    // The home page's frame has index 0 in the widget, ahead of the frames of task pages.
    QCOMPARE(host.widget->widget(0), frame);
    QCOMPARE(frame->page(), home);
    QVBoxLayout *layout = frame->findChild<QVBoxLayout *>(QStringLiteral("mainLayout"));
    QVERIFY(layout);
    QCOMPARE(layout->spacing(), 6);
    QCOMPARE(layout->contentsMargins(), QMargins(6, 6, 6, 6));
    QLabel *main = frame->findChild<QLabel *>(QStringLiteral("mainLabel"));
    QLabel *description = frame->findChild<QLabel *>(QStringLiteral("taskDescription"));
    QTreeWidget *list = taskList(host);
    QVERIFY(main && description && list);
    // The layout order is main text, task list, description.
    QCOMPARE(layout->indexOf(main), 0);
    QCOMPARE(layout->indexOf(list), 1);
    QCOMPARE(layout->indexOf(description), 2);
    QVERIFY(main->wordWrap() && description->wordWrap());
    QCOMPARE(main->alignment(), Qt::AlignTop | Qt::AlignLeft);
    QCOMPARE(main->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(main->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(description->text(), QStringLiteral("Please select a task"));
    QCOMPARE(list->columnCount(), 1);
    QVERIFY(list->header()->isHidden());
    QVERIFY(list->rootIsDecorated());
}

void tst_TKivHomePage::search_data()
{
    // Tasks as "title|category|priority".
    QTest::addColumn<QStringList>("tasks");
    // Rows use the format of dump(), so "Tools+" is an open category and "  Deploy" a task below
    // it.
    QTest::addColumn<QStringList>("rows");
    // An empty title in "selected" or "started" means that no task is selected or started.
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("started");

    // Deploy and Other tie at 50000 and keep their order above Minor with 1000. Only the first of
    // the two may start, however many tasks are imperative.
    QTest::newRow("two imperative tasks: the first starts")
        << QStringList{"Minor|Tools|1000", "Deploy|Tools|50000", "Other|Tools|50000"}
        << QStringList{"Tools+", "  Deploy", "  Other", "  Minor"} << "Deploy"
        << "Deploy";
    // Backup comes first in the list and would be preselected with 7000, but the imperative task
    // takes over both the selection and the start.
    QTest::newRow("imperative task after a recommended one")
        << QStringList{"Backup|Storage|7000", "Deploy|Tools|50000"}
        << QStringList{"Storage+", "  Backup", "Tools+", "  Deploy"} << "Deploy" << "Deploy";
    QTest::newRow("imperative task without category")
        << QStringList{"Solo||50000"} << QStringList{"Solo"} << "Solo" << "Solo";
    // Both categories open because both tasks exceed 5000, and the higher priority wins the
    // selection: 7000 beats 6000 although it comes later.
    QTest::newRow("two categories above 5000")
        << QStringList{"Backup|Storage|6000", "Update|Software|7000"}
        << QStringList{"Storage+", "  Backup", "Software+", "  Update"} << "Update" << "";
    // A later task must have a strictly higher priority to replace the one already chosen, so the
    // second 6000 changes nothing.
    QTest::newRow("ties go to the first")
        << QStringList{"First|A|6000", "Second|B|6000"} << QStringList{"A+", "  First", "B+", "  Second"}
        << "First" << "";
    // The lower limit for listing lies between these two: 99 is left out and 100 gets a row.
    QTest::newRow("99 is not listed")
        << QStringList{"Hidden|Tools|99", "Shown|Tools|100"} << QStringList{"Tools", "  Shown"} << ""
        << "";
    // Loose has the higher priority, 8000 against 6000, yet Filed is selected, because
    // preselection looks only at tasks that have a category.
    QTest::newRow("uncategorised task is neither opened nor preselected")
        << QStringList{"Filed|Tools|6000", "Loose||8000"} << QStringList{"Loose", "Tools+", "  Filed"}
        << "Filed" << "";
    QTest::newRow("only an uncategorised task")
        << QStringList{"Loose||8000"} << QStringList{"Loose"} << "" << "";
    // The limit for opening a category is exclusive: 5000 leaves it closed and nothing is
    // preselected, while 6000 in the rows above opens it.
    QTest::newRow("5000 is not opened")
        << QStringList{"Plain|Tools|5000"} << QStringList{"Tools", "  Plain"} << "" << "";
    QTest::newRow("no tasks") << QStringList{} << QStringList{} << "" << "";
}

void tst_TKivHomePage::search()
{
    QFETCH(QStringList, tasks);
    QFETCH(QStringList, rows);
    QFETCH(QString, selected);
    QFETCH(QString, started);

    Host host;
    QMap<QString, TKivPluginAction *> byTitle;
    for (const QString &task : tasks) {
        const QStringList parts = task.split(QLatin1Char('|'));
        // The fields are title, category and priority, but addTask() takes the category last. The
        // page name comes from the title, so "Deploy" gets a page called "DeployPage".
        byTitle.insert(parts.at(0), host.addTask(parts.at(0), {parts.at(0) + QStringLiteral("Page")},
                                                 parts.at(2).toLong(), parts.at(1)));
    }
    QSignalSpy next(host.widget, SIGNAL(enableNext(bool)));
    QVERIFY(search(host));

    QTreeWidget *list = taskList(host);
    QCOMPARE(dump(list), rows);
    QVERIFY(!list->isHidden());
    // The count covers top-level rows and not tasks: three tasks that share the category Tools
    // give 1.
    QCOMPARE(host.widget->taskCount(), list->topLevelItemCount());
    TKivHomePage *home = host.widget->homePage();
    // Looking up an empty title in the map gives a null pointer, so the same comparison also
    // covers the cases where nothing is selected.
    QCOMPARE(home->selectedTask(), byTitle.value(selected));
    QCOMPARE(host.manager->action(), byTitle.value(selected));

    if (started.isEmpty()) {
        QVERIFY2(host.homeShown(), "nothing started");
        QVERIFY(host.manager->currentPage() == nullptr);
        QVERIFY(!next.isEmpty());
        // Next is enabled exactly when a task was preselected. The last signal counts, as the
        // button may change several times during a search.
        QCOMPARE(boolArguments(next).last(), !selected.isEmpty());
        QLabel *description = home->frame()->findChild<QLabel *>(QStringLiteral("taskDescription"));
        // Preselecting a task doesn't replace the prompt in these cases.
        QCOMPARE(description->text(), QStringLiteral("Please select a task"));
    } else {
        TKivPluginPage *first = byTitle.value(started)->pageAtIndex(0);
        QCOMPARE(host.manager->currentPage(), first);
        QCOMPARE(host.shownPage(), first);
        QVERIFY(m_log->contains(QStringLiteral("Setting imperative action: %1").arg(started)));
        // With two imperative tasks in the list the message must still appear only once.
        QCOMPARE(m_log->messages().filter(QStringLiteral("Setting imperative action")).size(), 1);
    }
    for (const QString &task : tasks) {
        const QStringList parts = task.split(QLatin1Char('|'));
        // The search logs a task only if it has a category and a priority above 99. "Solo||50000"
        // therefore starts without a "Task:" line, and "Hidden|Tools|99" leaves none either.
        const bool logged = !parts.at(1).isEmpty() && parts.at(2).toLong() > 99;
        QCOMPARE(m_log->contains(QStringLiteral("Task: %1 ( %2 )").arg(parts.at(0), parts.at(2))), logged);
    }
}

void tst_TKivHomePage::searchIsDeferred()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Deploy"), {QStringLiteral("First")}, 50000);
    host.addTask(QStringLiteral("Minor"), {QStringLiteral("Other")}, 1000);
    QSignalSpy begin(host.widget, SIGNAL(progBegin()));
    QSignalSpy message(host.widget, SIGNAL(progMessage(QString)));
    QSignalSpy range(host.widget, SIGNAL(progRange(int, int)));
    QSignalSpy update(host.widget, SIGNAL(progUpdate(int)));
    QSignalSpy end(host.widget, SIGNAL(progEnd()));

    // progBegin(), the message and the range are sent during this call, while the search itself
    // waits for the event loop. The checks up to the wait below therefore must not let events run.
    host.widget->showPage(nullptr, false);
    // Nothing is searched inside shown(): the wait text shows first.
    QLabel *main = host.widget->homePage()->frame()->findChild<QLabel *>(QStringLiteral("mainLabel"));
    QCOMPARE(main->text(), QStringLiteral("Please wait while the list of available tasks is generated..."));
    QVERIFY(taskList(host)->isHidden());
    QCOMPARE(begin.count(), 1);
    QCOMPARE(message.count(), 1);
    QCOMPARE(message.at(0).at(0).toString(), QStringLiteral("Updating task list..."));
    QCOMPARE(range.at(0), QVariantList({0, 10}));
    QVERIFY(end.isEmpty());
    QVERIFY(host.manager->currentPage() == nullptr);
    QVERIFY(host.homeShown());

    QVERIFY(end.wait(2000));
    QCOMPARE(host.shownPage(), task->pageAtIndex(0));
    // Two tasks give two progress steps, and the last one carries the value 2.
    QCOMPARE(update.count(), 2);
    QCOMPARE(update.last().at(0).toInt(), 2);

    // The next search starts from the number of tasks counted.
    host.widget->back();
    QVERIFY(end.wait(2000));
    QCOMPARE(range.last(), QVariantList({0, 2}));
}

void tst_TKivHomePage::imperativeTaskGetsCancel()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Deploy"), {QStringLiteral("First")}, 50000);
    QSignalSpy cancel(host.widget, SIGNAL(enableCancel(bool)));
    QSignalSpy background(host.widget, SIGNAL(background(bool)));
    QVERIFY(search(host));
    QCOMPARE(host.shownPage(), task->pageAtIndex(0));
    // The order matters: Cancel is switched off first and on last, when the task's page is up. An
    // imperative task must not leave the user without it.
    QCOMPARE(boolArguments(cancel), QList<bool>({false, true}));
    QVERIFY(!background.isEmpty());
    QCOMPARE(boolArguments(background).last(), false);
}

void tst_TKivHomePage::categoryRows()
{
    Host host;
    TKivPluginAction *deep = host.addTask(QStringLiteral("Deep"), {QStringLiteral("P1")}, 2000,
                                          QStringLiteral("Admin Tools/Disk Space"));
    // The slash in the category splits it into nested rows, so both tasks end up below "Admin
    // Tools" and then "Disk Space".
    host.addTask(QStringLiteral("Deeper"), {QStringLiteral("P2")}, 3000, QStringLiteral("Admin Tools/Disk Space"));
    host.addTask(QStringLiteral("Plain"), {QStringLiteral("P3")}, 1000);
    host.addTask(QStringLiteral("Pictureless"), {QStringLiteral("P4")}, 1000, QStringLiteral("Other"));
    // These settings are static and keyed by category path, not tied to this Host. They have to be
    // made before the search, which reads them while it builds the rows.
    TKivPluginAction::setCategoryPathPriority(QStringLiteral("Admin Tools"), 20);
    TKivPluginAction::setCategoryPathPriority(QStringLiteral("Other"), 10);
    TKivPluginAction::setCategoryPathLocalized(QStringLiteral("Admin Tools/Disk Space"), QStringLiteral("Disks"));
    QVERIFY(search(host));

    QTreeWidget *list = taskList(host);
    // Categories follow their priority: 20, then 10, then the one without a setting. Inside Disks
    // the task with 3000 precedes the one with 2000. A task added without a category argument
    // lands in "Administrative Tasks".
    QCOMPARE(dump(list), QStringList({"Admin Tools", "  Disks", "    Deeper", "    Deep", "Other", "  Pictureless",
                                      "Administrative Tasks", "  Plain"}));
    // The cast isn't checked at run time, so it may be used only on rows that the search created.
    auto row = [](QTreeWidgetItem *item) { return static_cast<TKivActionListBoxItem *>(item); };
    TKivActionListBoxItem *admin = row(list->topLevelItem(0));
    TKivActionListBoxItem *disks = row(admin->child(0));
    QCOMPARE(admin->type(), 1001);
    QCOMPARE(admin->rtti(), 1001);
    QVERIFY(admin->action() == nullptr);
    QCOMPARE(admin->priority(), 20);
    QCOMPARE(row(disks->child(1))->action(), deep);
    QCOMPARE(row(disks->child(1))->priority(), 2000);

    // Each category row's picture is named after its own last part.
    auto picture = [](QTreeWidgetItem *item) {
        // QImage comparison needs equal size and format, so both sides are converted to one format
        // and the icon is asked for at 8 by 8 pixels.
        return item->icon(0).pixmap(8, 8).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    auto resource = [](const char *name) {
        return QImage(QStringLiteral(":/images/%1").arg(QLatin1String(name)))
            .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    QCOMPARE(picture(admin), resource("admin_tools.png"));
    // The row reads "Disks", but its picture still follows the untranslated path, where "Disk
    // Space" becomes disk_space.png.
    QCOMPARE(picture(disks), resource("disk_space.png"));
    QCOMPARE(picture(list->topLevelItem(2)), resource("administrative_tasks.png"));
    // The category "Other" has no matching picture and its row simply stays without an icon.
    QVERIFY(list->topLevelItem(1)->icon(0).isNull());

    // A second search builds the rows again, once each.
    host.widget->showHomePage();
    // Creating the spy after showHomePage() is early enough, because the search ends only once the
    // event loop runs.
    QSignalSpy end(host.widget, SIGNAL(progEnd()));
    QVERIFY(end.wait(2000));
    // The first search gave eight rows, so old rows left in place would show up as a larger number
    // here.
    QCOMPARE(dump(list).size(), 8);
}

void tst_TKivHomePage::chooseRows()
{
    Host host;
    TKivPluginAction *backup = host.addTask(QStringLiteral("Backup"), {QStringLiteral("P1")}, 6000,
                                            QStringLiteral("Storage"));
    backup->setDescription(QStringLiteral("Saves your files"));
    host.addTask(QStringLiteral("Update"), {QStringLiteral("P2")}, 1000, QStringLiteral("Software"));
    QVERIFY(search(host));
    TKivHomePage *home = host.widget->homePage();
    QCOMPARE(home->selectedTask(), backup);
    QTreeWidget *list = taskList(host);
    QLabel *description = home->frame()->findChild<QLabel *>(QStringLiteral("taskDescription"));

    // The spies start after the search, so they don't record the preselection of Backup.
    QSignalSpy chosen(home, SIGNAL(taskChanged(TKivPluginAction *)));
    QSignalSpy next(host.widget, SIGNAL(enableNext(bool)));
    // A category row has no task. Making it current clears the selection in the page and in the
    // manager, disables Next and brings back the prompt.
    list->setCurrentItem(list->topLevelItem(1)); // the category row "Software"
    QCOMPARE(list->topLevelItem(1)->text(0), QStringLiteral("Software"));
    QVERIFY(!chosen.isEmpty());
    QVERIFY(chosen.last().at(0).value<TKivPluginAction *>() == nullptr);
    QCOMPARE(boolArguments(next).last(), false);
    QVERIFY(host.manager->action() == nullptr);
    QVERIFY(home->selectedTask() == nullptr);
    QCOMPARE(description->text(), QStringLiteral("Please select a task"));

    list->setCurrentItem(list->topLevelItem(0)->child(0));
    QCOMPARE(chosen.last().at(0).value<TKivPluginAction *>(), backup);
    QCOMPARE(boolArguments(next).last(), true);
    QCOMPARE(host.manager->action(), backup);
    QCOMPARE(description->text(), QStringLiteral("Saves your files"));

    // A row of another kind is not a task-list row.
    chosen.clear();
    // Passing the list as parent appends the row and gives the tree ownership of it.
    QTreeWidgetItem *foreign = new QTreeWidgetItem(list, QStringList{QStringLiteral("foreign")});
    list->setCurrentItem(foreign);
    QVERIFY(chosen.isEmpty());
    QCOMPARE(host.manager->action(), backup);
}

void tst_TKivHomePage::reasonText_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("reason given") << QStringLiteral("The disk is full.");
    QTest::newRow("no reason") << QString();
}

void tst_TKivHomePage::reasonText()
{
    QFETCH(QString, reason);

    Host host;
    // The plug-in isn't kept in a variable, since the manager is its parent and already knows it.
    new ReasonPlugin(host.manager.get(), reason);
    QVERIFY(search(host));
    QLabel *main = host.widget->homePage()->frame()->findChild<QLabel *>(QStringLiteral("mainLabel"));
    const QPalette palette = main->palette();
    if (!reason.isEmpty()) {
        QCOMPARE(main->text(), reason);
        // On this 0 to 99 scale of QFont, 75 is bold and the 50 expected below is normal.
        QCOMPARE(main->font().weight(), 75);
        QCOMPARE(main->margin(), 6);
        QCOMPARE(palette.color(QPalette::Active, QPalette::WindowText), QColor(255, 0, 0));
        QCOMPARE(palette.color(QPalette::Active, QPalette::Window), QColor(255, 255, 255));
        // A child widget doesn't paint its own window colour by default, so the white background
        // needs this flag to become visible.
        QVERIFY(main->autoFillBackground());
    } else {
        QCOMPARE(main->text(), QStringLiteral("This tool will help you configure your Brevicor software. Please "
                                              "select a task from the list below and click the button labeled "
                                              "'Next' to begin."));
        QCOMPARE(main->font().weight(), 50);
        QCOMPARE(main->margin(), 0);
        QCOMPARE(palette.color(QPalette::Active, QPalette::WindowText),
                 QApplication::palette().color(QPalette::Active, QPalette::WindowText));
    }
}

void tst_TKivHomePage::backSearchesAgain()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Backup"), {QStringLiteral("A"), QStringLiteral("B")}, 6000,
                                          QStringLiteral("Storage"));
    QVERIFY(search(host));
    // next() can start Backup without a choice by the user because its 6000 is above 5000 and the
    // search preselected it.
    host.widget->next();
    QCOMPARE(host.shownPage(), task->pageAtIndex(0));

    // A task added meanwhile shows up: the list is searched again.
    host.addTask(QStringLiteral("Late"), {QStringLiteral("C")}, 1000, QStringLiteral("Storage"));
    QSignalSpy begin(host.widget, SIGNAL(progBegin()));
    QSignalSpy end(host.widget, SIGNAL(progEnd()));
    host.widget->back();
    QVERIFY(host.homeShown());
    QCOMPARE(begin.count(), 1);
    QVERIFY(end.wait(2000));
    QCOMPARE(dump(taskList(host)), QStringList({"Storage+", "  Backup", "  Late"}));
    // The new search selects the task afresh: Late has only 1000 and doesn't compete.
    QCOMPARE(host.widget->homePage()->selectedTask(), task);
}

void tst_TKivHomePage::finishSearchesAgain()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Backup"), {QStringLiteral("A")}, 6000,
                                          QStringLiteral("Storage"));
    QVERIFY(search(host));
    host.widget->next();
    QCOMPARE(host.shownPage(), task->pageAtIndex(0));
    // With a single page the first page is also the last, so the following next() finishes the
    // task and returns to the home page.
    QVERIFY(host.manager->atLastPage());

    QSignalSpy end(host.widget, SIGNAL(progEnd()));
    host.widget->next(); // Done, without quitting
    QVERIFY(host.homeShown());
    QVERIFY(end.wait(2000));
    QCOMPARE(host.widget->homePage()->selectedTask(), task);
    host.widget->findTasks(); // raises the home page, searches again
    QVERIFY(host.homeShown());
    // wait() needs a new signal, so the progEnd() of the search before can't satisfy it.
    QVERIFY(end.wait(2000));
}

void tst_TKivHomePage::doubleClickStarts()
{
    Host host;
    TKivPluginAction *task = host.addTask(QStringLiteral("Update"), {QStringLiteral("A")}, 1000,
                                          QStringLiteral("Software"));
    QVERIFY(search(host));
    QTreeWidget *list = taskList(host);
    // A priority of 1000 isn't preselected, which shows that the double click alone picks and
    // starts the task.
    QVERIFY(host.widget->homePage()->selectedTask() == nullptr);
    host.widget->homePage()->listDoubleClicked(list->topLevelItem(0)->child(0), QPoint(), 0);
    QCOMPARE(host.shownPage(), task->pageAtIndex(0));
}

void tst_TKivHomePage::ordering_data()
{
    QTest::addColumn<int>("mine");
    QTest::addColumn<int>("theirs");
    QTest::addColumn<int>("ascending");
    QTest::addColumn<int>("descending");

    QTest::newRow("higher first") << 7000 << 6000 << -1 << 1;
    QTest::newRow("lower after") << 100 << 6000 << 1 << -1;
    QTest::newRow("equal") << 500 << 500 << 0 << 0;
    // The difference of these two values doesn't fit into an int, so a comparison done by
    // subtraction could give the wrong sign.
    QTest::newRow("extremes") << std::numeric_limits<int>::max() << std::numeric_limits<int>::min() << -1 << 1;
}

void tst_TKivHomePage::ordering()
{
    QFETCH(int, mine);
    QFETCH(int, theirs);
    QFETCH(int, ascending);
    QFETCH(int, descending);

    // Only the sign of compare() is fixed, not its size, so results are reduced to -1, 0 or 1.
    auto sign = [](int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); };
    // The cast selects the constructor that takes a tree, and the null tree leaves the row without
    // an owner.
    TKivActionListBoxItem a(static_cast<QTreeWidget *>(nullptr), QStringLiteral("a"), mine);
    TKivActionListBoxItem b(static_cast<QTreeWidget *>(nullptr), QStringLiteral("b"), theirs);
    QCOMPARE(sign(a.compare(&b, 0, true)), ascending);
    QCOMPARE(sign(a.compare(&b, 0, false)), descending);
    // operator< follows the ascending order, so it is true when the row has the higher priority:
    // 7000 < 6000 holds here.
    QCOMPARE(a < b, ascending < 0);

    // Rows of another kind come first; other columns compare texts.
    QTreeWidgetItem other(QStringList{QStringLiteral("z")});
    // The text plays no part in column 0: "a" would sort before "z", but the foreign row still
    // goes first.
    QCOMPARE(a.compare(&other, 0, true), 1);
    QCOMPARE(a.compare(&other, 0, false), -1);
    QVERIFY(a.compare(&other, 1, true) == 0); // both texts empty
}

QTEST_MAIN(tst_TKivHomePage)
#include "tst_tkivhomepage.moc"
