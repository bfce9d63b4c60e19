/*
 * Drives TKivPluginManager through Qt Test: moves between pages and tasks, address lookup, cancel
 * and shutdown, plug-in registration, progress reports, stored settings and translations. Most
 * navigation tests build a Wizard, give its task pages by name, make that task current with
 * selectAction() and then step with nextPage(), previousPage() or jump(), reading the page reached
 * from current(), where "-" stands for no page. Signals are checked with QSignalSpy or with the
 * small receivers defined here, and logged failures with LogCapture. Objects are built afresh in
 * the test functions, but stored settings and installed translators outlive the test that made
 * them, so the order of the slots matters for the last one.
 */
#include <QFrame>
#include <QSignalSpy>
#include <QtTest>

#include "kivutils.h"
#include "plugintestsupport.h"

// A receiver for the progress bracket's deferred work slot.
class Worker : public QObject
{
    Q_OBJECT

public:
    // Counts how often work() ran. The tests compare it before and after the event loop has
    // turned, which tells a deferred call from an immediate one.
    int calls = 0;

public slots:
    // Reached by name through SLOT(work()), so it has to stay a slot with exactly this signature;
    // a rename would only show up at run time.
    void work() { ++calls; }
};

// Answers the manager's vote: records it, cancels, or steers to another
// page.
class Voter : public QObject
{
    Q_OBJECT

public:
    // Copied into the vote's answer on each call, so a test can switch between refusing and
    // allowing moves without reconnecting.
    bool cancel = false;
    // Null leaves the page proposed by the manager as it is; any other page replaces it as the
    // target of the move.
    TKivPluginPage *redirect = nullptr;
    QList<bool> directions; // bNext of every vote

public slots:
    // Answers through the two reference parameters, which works because the connection is direct:
    // the slot runs inside the emit and the manager reads the changed values when it returns. A
    // queued connection could not carry an answer back.
    void vote(TKivPluginPage *, TKivPluginPage *&to, bool bNext, bool &bCancel)
    {
        // Recorded before the answer is given, so refused and redirected moves are counted too.
        directions.append(bNext);
        if (redirect)
            to = redirect;
        // Written on each vote, also with false, so this receiver's answer replaces whatever an
        // earlier receiver had put there.
        bCancel = cancel;
    }
};

// Qt Test runs the private slots in the order they are declared and calls a slot ending in _data
// first, to fill the table for the test of the same name. A new test therefore belongs above
// loadTranslation(), whose translator would otherwise change the texts it sees.
class tst_TKivPluginManager : public QObject
{
    Q_OBJECT

private slots:
    void navigation_data();
    void navigation();
    void firstNextRecordsTaskList();
    void changedSignalFollowsMoves();
    void pageChangeWritesSettings();
    void noTaskChosen();
    void shutdownStopsForwardMoves();
    void cancelOnPageAsksThePage();
    void cancelOnTaskListShutsDown();
    void voteCanCancelAndRedirect();
    void moveToPageOfAnotherTask();
    void setPageOnTaskNotCurrent();
    void findPage_data();
    void findPage();
    void findPageRaises_data();
    void findPageRaises();
    void updatePriorities_data();
    void updatePriorities();
    void registry();
    void selectActionRespectsRelax();
    void resetRelaxesAndForgetsHistory();
    void forgetPage();
    void progressBracket();
    void relays();
    void hideDefaults();
    void reasonText();
    void jump();
    void construction();
    void metaObject();
    void jumpGoesOnWithTheRest_data();
    void jumpGoesOnWithTheRest();
    // Installs a translator for the rest of the run: keep it last.
    void loadTranslation();
};

// Steps: "n" Next, "b" Back. Pages: the schedule, pages known but not
// scheduled, pages whose prepare() declines, next-page lists
// ("A=X;Y,B=Z") and implicit pages.
void tst_TKivPluginManager::navigation_data()
{
    // The columns are strings in a small notation that navigation() takes apart: commas separate
    // names, steps and the pages that have a next-page list, "=" ties a page to its list, and ";"
    // separates the entries in it. steps and visited need the same number of entries.
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<QString>("unscheduled");
    QTest::addColumn<QString>("declining");
    QTest::addColumn<QString>("nextLists");
    QTest::addColumn<QString>("implicit");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("visited"); // current page after each step
    QTest::addColumn<bool>("atLastPage");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("from no page the first page") << "A,B,C" << "" << "" << "" << ""
                                                  << "n" << "A" << false << "next page: A";
    QTest::newRow("from A the next scheduled") << "A,B,C" << "" << "" << "" << ""
                                               << "n,n" << "A,B" << false << "Action next page: B";
    // The fourth Next finds no page after C. The move still counts as handled, because
    // navigation() requires nextPage() to return true, but the current page stays C.
    QTest::newRow("from C nothing, at last page") << "A,B,C" << "" << "" << "" << ""
                                                  << "n,n,n,n" << "A,B,C,C" << true
                                                  << "Could not find a new page";
    // B is asked and declines, so a single Next goes from A to C. With C the schedule is used up,
    // hence atLastPage is true after only two steps.
    QTest::newRow("declining page is passed over") << "A,B,C" << "" << "B" << "" << ""
                                                   << "n,n" << "A,C" << true << "Page B will not show";
    QTest::newRow("declining first page") << "A,B,C" << "" << "A" << "" << ""
                                          << "n" << "B" << false << "Page A will not show";
    // A asks for X, then Y. X declines, so Y is shown although B is next in the schedule.
    // atLastPage stays false on Y: the page is not the end of the schedule.
    QTest::newRow("request served before the schedule") << "A,B,C" << "X,Y" << "X" << "A=X;Y" << ""
                                                        << "n,n" << "A,Y" << false << "page list: X:Y";
    // Once the request is used up, Next from Y has nowhere to go: Y is not in the schedule, so
    // there is no position from which to go on to B. The third step therefore stays on Y.
    QTest::newRow("unscheduled page leads nowhere") << "A,B,C" << "X,Y" << "X" << "A=X;Y" << ""
                                                    << "n,n,n" << "A,Y,Y" << false
                                                    << "Could not find a new page";
    // Back from Y returns to A, and the following Next serves A's list again from its start: X
    // declines once more and Y is shown. A request that has been used up does not stop the page
    // from making it anew.
    QTest::newRow("back from requested page, fresh request") << "A,B,C" << "X,Y" << "X" << "A=X;Y" << ""
                                                             << "n,n,b,n" << "A,Y,A,Y" << false
                                                             << "Action next page: Y";
    // X is itself a requested page and names Y in its own list, so requests chain: A leads to X, X
    // leads to Y, and B and C do not get their turn in these three steps.
    QTest::newRow("requested page's own request") << "A,B,C" << "X,Y" << "" << "A=X,X=Y" << ""
                                                  << "n,n,n" << "A,X,Y" << false << "page list: Y";
    QTest::newRow("back restores a request another page made") << "A,I,C" << "Y" << "" << "I=Y" << "I"
                                                              << "n,n,n,b,n" << "A,I,Y,A,Y" << false
                                                              << "next page: Y";
    // The implicit page is shown on the way forward, A, I, C, but Back from C goes straight to A.
    // Implicit pages are skipped only when going back.
    QTest::newRow("back passes over an implicit page") << "A,I,C" << "" << "" << "" << "I"
                                                       << "n,n,n,b" << "A,I,C,A" << false
                                                       << "next page: C";
    QTest::newRow("back from first page shows the task list") << "A,B,C" << "" << "" << "" << ""
                                                              << "n,b" << "A,-" << false << "next page: A";
    // Two Backs lead from B over A to the task list. The next move begins at the head of the
    // schedule again, so A comes before B and the position reached earlier has no effect.
    QTest::newRow("next from the task list starts over") << "A,B,C" << "" << "" << "" << ""
                                                         << "n,n,b,b,n,n" << "A,B,A,-,A,B" << false
                                                         << "next page: B";
    // A declines both times: the first Next shows B, Back from B leads to the task list, since A
    // was not shown and is not in the history, and starting over gives B again.
    QTest::newRow("start over when the first page declines") << "A,B,C" << "" << "A" << "" << ""
                                                             << "n,b,n,n" << "B,-,B,C" << true
                                                             << "Page A will not show";
    // With no page shown there is nothing to go back to and the state stays as it was. The empty
    // log text makes navigation() skip its log check.
    QTest::newRow("back with empty history") << "A" << "" << "" << "" << ""
                                             << "b" << "-" << false << "";
    // Two kinds of unknown name in one row: Gone in A's list and Nope in the schedule. Neither
    // stops the search, so Next from A passes both and reaches B.
    QTest::newRow("unknown names are passed over") << "A,Nope,B" << "" << "" << "A=Gone" << ""
                                                   << "n,n" << "A,B" << true << "page list: Gone";
    // findPage() throws for an unknown plug-in, but during the search for the next page the
    // failure must cost only that one entry: it is logged and the search goes on with Y.
    QTest::newRow("missing plug-in in a request is logged, not thrown")
        << "A,B" << "Y" << "" << "A=Nope.Install.X;Y" << "" << "n,n" << "A,Y" << false
        << "Page lookup failed: Could not find plugin Nope.Install.X in findPage";
    // Two parts are read as task and page within the current plug-in. The task Gone does not
    // exist, the request has no other entry, and so the schedule continues with B.
    QTest::newRow("missing task in a request is logged, not thrown")
        << "A,B" << "" << "" << "A=Gone.X" << "" << "n,n" << "A,B" << true
        << "Page lookup failed: Could not find action Gone.X in findPage";
    // The Wizard's plug-in is Setup and its task Install, so this full address names a page of the
    // current task and works like the bare name Y.
    QTest::newRow("dotted request to a page of this task") << "A,B" << "Y" << "" << "A=Setup.Install.Y"
                                                           << "" << "n,n" << "A,Y" << false
                                                           << "next page: Y";
}

// Builds the wizard a row describes, plays the steps and compares the page after each one, so a
// failure names the step that went wrong. atLastPage and the log are checked only once, after the
// last step.
void tst_TKivPluginManager::navigation()
{
    QFETCH(QString, schedule);
    QFETCH(QString, unscheduled);
    QFETCH(QString, declining);
    QFETCH(QString, nextLists);
    QFETCH(QString, implicit);
    QFETCH(QString, steps);
    QFETCH(QString, visited);
    QFETCH(bool, atLastPage);
    QFETCH(QString, logLine);

    LogCapture log;
    Wizard w;
    const QStringList scheduled = schedule.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : scheduled) {
        // Goes to the task directly because the Wizard's schedule() would also supply a page for
        // the name, and then the lookup would succeed.
        if (name == QLatin1String("Nope"))
            w.action->schedulePage(name, -1); // a scheduled name with no page
        else
            w.schedule(QStringList(name));
    }
    // Has to come before the loops below: they fetch pages by name with page(), and a declining,
    // requesting or implicit page may be one that is not in the schedule.
    w.map(unscheduled.split(QLatin1Char(','), Qt::SkipEmptyParts));
    for (const QString &name : declining.split(QLatin1Char(','), Qt::SkipEmptyParts))
        w.page(name)->prepareAnswer = false;
    for (const QString &item : nextLists.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // For example "A=X;Y" splits into "A" and "X;Y", and page A gets the list X, Y. An item
        // without "=" would make at(1) run past the end.
        const QStringList parts = item.split(QLatin1Char('='));
        w.page(parts.at(0))->setNextPageList(parts.at(1).split(QLatin1Char(';')));
    }
    for (const QString &name : implicit.split(QLatin1Char(','), Qt::SkipEmptyParts))
        w.page(name)->setImplicit(true);
    // The task must be current before the first step; without one, nextPage() changes nothing.
    QVERIFY(w.manager->selectAction(w.action));

    const QStringList stepList = steps.split(QLatin1Char(','));
    const QStringList expected = visited.split(QLatin1Char(','));
    // Guards the loop, which reads expected.at(i) for each step and would run out of range on a
    // row with too few visited pages.
    QCOMPARE(stepList.size(), expected.size());
    for (int i = 0; i < stepList.size(); ++i) {
        // Next must report success even where it finds no page. Back's result is left unchecked
        // here, because the row with an empty history expects it to go nowhere.
        if (stepList.at(i) == QLatin1String("n"))
            QVERIFY(w.manager->nextPage());
        else
            w.manager->previousPage();
        QVERIFY2(w.current() == expected.at(i),
                 qPrintable(QStringLiteral("step %1: at %2, expected %3").arg(i).arg(w.current(), expected.at(i))));
    }
    QCOMPARE(w.manager->atLastPage(), atLastPage);
    if (!logLine.isEmpty())
        QVERIFY2(log.contains(logLine), qPrintable(log.messages().join(QLatin1Char('\n'))));
}

// The first Next leaves the task list and records it in the history, so page A has a predecessor.
// Back consumes that entry and shows no page, and another Back fails because nothing is left. The
// task stays chosen throughout, which is what lets Next start over from there.
void tst_TKivPluginManager::firstNextRecordsTaskList()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.manager->selectAction(w.action);
    QVERIFY(!w.manager->hasPreviousPages());
    w.manager->nextPage();
    QCOMPARE(w.current(), QStringLiteral("A"));
    QVERIFY(w.manager->hasPreviousPages());
    QVERIFY(w.manager->previousPage());
    QCOMPARE(w.current(), QStringLiteral("-"));
    QCOMPARE(w.manager->action(), w.action); // the task stays chosen
    QVERIFY(!w.manager->hasPreviousPages());
    QVERIFY(!w.manager->previousPage()); // no page: nothing to go back from
}

// Two moves forward and two back must each give one vote and one changed signal, in the order A,
// B, A, none. The last signal carries a null page, since Back from the first page ends on the task
// list, so receivers must cope with null.
void tst_TKivPluginManager::changedSignalFollowsMoves()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.manager->selectAction(w.action);
    Voter voter;
    connect(w.manager, &TKivPluginManager::changing, &voter, &Voter::vote);
    QSignalSpy changed(w.manager, &TKivPluginManager::changed);
    w.manager->nextPage();
    w.manager->nextPage();
    w.manager->previousPage();
    w.manager->previousPage();
    QCOMPARE(voter.directions, (QList<bool>{true, true, false, false}));
    QCOMPARE(changed.count(), 4);
    QCOMPARE(changed.at(0).at(0).value<TKivPluginPage *>(), w.page(QStringLiteral("A")));
    QCOMPARE(changed.at(1).at(0).value<TKivPluginPage *>(), w.page(QStringLiteral("B")));
    QCOMPARE(changed.at(2).at(0).value<TKivPluginPage *>(), w.page(QStringLiteral("A")));
    QCOMPARE(changed.at(3).at(0).value<TKivPluginPage *>(), static_cast<TKivPluginPage *>(nullptr));
}

// Checks when persisted values reach the file: not when they are set, and not while the next page
// is being shown, but shortly after. Both kinds are covered, a value set through the page and a
// global one, and both directions, Next and Back.
void tst_TKivPluginManager::pageChangeWritesSettings()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.manager->selectAction(w.action);
    w.manager->nextPage();
    const QString file = QSettings().fileName();
    // The file as it is on disk: this process's settings objects share
    // what they hold in memory, and a new one on the file writes it out.
    const auto onDisk = [&file](const QString &key) {
        // Reading a copy under a fresh path gives a QSettings object that shares nothing with the
        // open ones. If the copy fails, for instance because the file does not exist yet, the
        // result is an invalid QVariant, which reads as "not on disk". The directory removes
        // itself on return, after the value has been read.
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.conf"));
        return QFile::copy(file, copy) ? QSettings(copy, QSettings::IniFormat).value(key) : QVariant();
    };
    // Builds the key as it stands in the file. A page's paramName() that starts with a slash gives
    // a complete path; otherwise the path is relative and gets the global prefix in front.
    const QString path = QStringLiteral("%1/choice").arg(w.page(QStringLiteral("A"))->paramName());
    const QString key = path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("/zvok/global/") + path;
    const QString back = QStringLiteral("/zvok/global/back");
    // The write follows the page: while the new page is being shown, what
    // the page before persisted is not on disk yet.
    QStringList whileShown;
    // Runs inside the emit and so samples the file at the moment the new page is shown. It
    // dereferences the page, so the moves in this test must not reach the task list, where the
    // signal carries null.
    QObject::connect(w.manager, &TKivPluginManager::changed, w.manager, [&](TKivPluginPage *page) {
        whileShown << QStringLiteral("%1 %2 %3").arg(page->objectName(), onDisk(key).toString(),
                                                     onDisk(back).toString());
    });

    w.page(QStringLiteral("A"))->setParam(QStringLiteral("choice"), QStringLiteral("first"));
    // Setting the value must not touch the file by itself. This check also shows that the value
    // found after the move was not left there by an earlier run.
    QVERIFY(!onDisk(key).isValid());
    w.manager->nextPage();
    // Retries while events are processed, because the write happens only after nextPage() has
    // shown the page.
    QTRY_COMPARE(onDisk(key).toString(), QStringLiteral("first"));

    w.page(QStringLiteral("B"))->setParamGlobal(QStringLiteral("back"), QStringLiteral("yes"));
    QVERIFY(!onDisk(back).isValid());
    w.manager->previousPage();
    QTRY_COMPARE(onDisk(back).toString(), QStringLiteral("yes"));
    // On B neither value was on disk, which leaves the two separators after the name. On A the
    // first value had been written by the earlier move, while the global one, set on B, was still
    // pending.
    QCOMPARE(whileShown, QStringList({QStringLiteral("B  "), QStringLiteral("A first ")}));
}

// Without a task Next reports true although it goes nowhere, whereas Back reports false. Callers
// cannot take true from nextPage() to mean that a page was shown; the changed signal, absent here,
// tells them that.
void tst_TKivPluginManager::noTaskChosen()
{
    Wizard w;
    w.schedule({QStringLiteral("A")});
    QSignalSpy changed(w.manager, &TKivPluginManager::changed);
    QVERIFY(w.manager->nextPage());
    QVERIFY(!w.manager->previousPage());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!w.manager->hasPreviousPages());
    QVERIFY(!w.manager->atLastPage());
}

// Once shutdown has begun, forward moves are refused with false, with or without a named target,
// and before any vote is held. Back is still allowed, so the user can return from B to A.
void tst_TKivPluginManager::shutdownStopsForwardMoves()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    w.manager->selectAction(w.action);
    w.manager->nextPage();
    w.manager->nextPage();
    QSignalSpy shutdown(w.manager, &TKivPluginManager::shutdown);
    w.manager->doShutdown();
    QCOMPARE(shutdown.count(), 1);
    QVERIFY(w.manager->shuttingDown());

    Voter voter;
    connect(w.manager, &TKivPluginManager::changing, &voter, &Voter::vote);
    QSignalSpy changed(w.manager, &TKivPluginManager::changed);
    QVERIFY(!w.manager->nextPage());
    QVERIFY(!w.manager->nextPage(w.page(QStringLiteral("C"))));
    // Checked before the jump below, since that one does hold a vote and would add to the list.
    QCOMPARE(voter.directions.size(), 0);
    QVERIFY(!w.action->jump(QStringLiteral("C"))); // its own vote, then refused
    QCOMPARE(changed.count(), 0);
    QCOMPARE(w.current(), QStringLiteral("B"));

    QVERIFY(w.manager->previousPage());
    QCOMPARE(w.current(), QStringLiteral("A"));
}

// With a page shown, cancel() passes the question to the page and does not shut down on its own
// account. The page's answer decides: the first cancel is absorbed, the second leads to exactly
// one shutdown signal.
void tst_TKivPluginManager::cancelOnPageAsksThePage()
{
    Wizard w;
    w.schedule({QStringLiteral("A")});
    w.manager->selectAction(w.action);
    w.manager->nextPage();
    TestPage *a = w.page(QStringLiteral("A"));
    a->shutDownOnCancel = false; // a page that stops its work instead
    QSignalSpy shutdown(w.manager, &TKivPluginManager::shutdown);
    w.manager->cancel();
    QCOMPARE(a->cancelCount, 1);
    QCOMPARE(shutdown.count(), 0);

    a->shutDownOnCancel = true; // the base page's answer
    w.manager->cancel();
    QCOMPARE(a->cancelCount, 2);
    QCOMPARE(shutdown.count(), 1);
    QVERIFY(w.manager->shuttingDown());
}

// With no page shown there is nobody to ask, so cancel() shuts down directly. The second block
// matters because a task is chosen there: its scheduled page A has not been shown yet and must not
// be asked.
void tst_TKivPluginManager::cancelOnTaskListShutsDown()
{
    {
        Wizard w; // no task chosen
        QSignalSpy shutdown(w.manager, &TKivPluginManager::shutdown);
        w.manager->cancel();
        QCOMPARE(shutdown.count(), 1);
        QVERIFY(w.manager->shuttingDown());
    }
    {
        Wizard w; // a task chosen, its first page not yet shown
        w.schedule({QStringLiteral("A")});
        w.manager->selectAction(w.action);
        QSignalSpy shutdown(w.manager, &TKivPluginManager::shutdown);
        w.manager->cancel();
        QCOMPARE(shutdown.count(), 1);
        QCOMPARE(w.page(QStringLiteral("A"))->cancelCount, 0);
    }
}

// The manager has to honour both answers of a vote. A cancelled Next returns false and leaves the
// task list showing. A redirected one goes to C although A was proposed.
void tst_TKivPluginManager::voteCanCancelAndRedirect()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    w.manager->selectAction(w.action);
    Voter voter;
    connect(w.manager, &TKivPluginManager::changing, &voter, &Voter::vote);

    voter.cancel = true;
    QVERIFY(!w.manager->nextPage());
    QCOMPARE(w.current(), QStringLiteral("-"));

    voter.cancel = false;
    voter.redirect = w.page(QStringLiteral("C"));
    QVERIFY(w.manager->nextPage());
    QCOMPARE(w.current(), QStringLiteral("C"));
    // The schedule position follows the page actually shown: C is the last of A, B, C, so the end
    // is reached even though A and B were skipped.
    QVERIFY(w.manager->atLastPage());
}

// A page may ask for one of another task, here "Other.Z". Following that request also changes the
// current task, and the history must remember the task along with the page, so that Back restores
// both.
void tst_TKivPluginManager::moveToPageOfAnotherTask()
{
    Wizard w;
    w.schedule({QStringLiteral("A")});
    TKivPluginAction *other = new TKivPluginAction(w.plugin, QStringLiteral("Other"));
    w.plugin->registerAction(other);
    TestPage *z = new TestPage(other, QStringLiteral("Z"));
    other->addPage(z, -1);
    w.page(QStringLiteral("A"))->setNextPageList({QStringLiteral("Other.Z")});
    w.manager->selectAction(w.action);
    w.manager->nextPage();

    // Set up after the first moves so that it counts only the task change caused by the step to Z.
    QSignalSpy changeAction(w.manager, &TKivPluginManager::changeAction);
    QVERIFY(w.manager->nextPage());
    QCOMPARE(changeAction.count(), 1);
    QCOMPARE(w.manager->action(), other);
    QCOMPARE(w.manager->currentPage(), static_cast<TKivPluginPage *>(z));

    QVERIFY(w.manager->previousPage());
    QCOMPARE(w.manager->action(), w.action);
    QCOMPARE(w.current(), QStringLiteral("A"));
}

// Calling setPage() on a task that is not current has to switch tasks first: the old task is
// relaxed, the new one becomes current, and only one changed signal goes out, carrying the page
// and not an intermediate empty state.
void tst_TKivPluginManager::setPageOnTaskNotCurrent()
{
    Wizard w;
    w.schedule({QStringLiteral("A")});
    TKivPluginAction *other = new TKivPluginAction(w.plugin, QStringLiteral("Other"));
    w.plugin->registerAction(other);
    TestPage *z = new TestPage(other, QStringLiteral("Z"));
    other->addPage(z, -1);
    w.manager->selectAction(w.action);
    w.manager->nextPage();

    QSignalSpy changed(w.manager, &TKivPluginManager::changed);
    QVERIFY(other->setPage(z));
    QCOMPARE(w.manager->action(), other);
    QCOMPARE(w.page(QStringLiteral("A"))->relaxCount, 1); // the task left was relaxed
    // Selecting the task does not lose the page that made it current.
    QCOMPARE(other->currentPage(), static_cast<TKivPluginPage *>(z));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<TKivPluginPage *>(), static_cast<TKivPluginPage *>(z));
    // Z is the only page scheduled in its task, so that task is at its end at once.
    QVERIFY(other->atLastPage());
}

// Addresses are split at dots and empty parts dropped, so ".Install..List." is read as Install and
// List. Three parts name plug-in, task and page; two are looked up in the current plug-in, one in
// the current task. With more than three only the first part counts, so "List.a.b.c" finds List. A
// missing page is simply null, unlike a missing plug-in or task.
void tst_TKivPluginManager::findPage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("found"); // "plugin.action.page", or empty for none

    QTest::newRow("plug-in, task and page") << "Setup.Install.List" << "Setup.Install.List";
    QTest::newRow("page of another plug-in") << "Tools.Clean.Sweep" << "Tools.Clean.Sweep";
    QTest::newRow("task and page") << "Install.List" << "Setup.Install.List";
    QTest::newRow("other task of the current plug-in") << "Repair.Fix" << "Setup.Repair.Fix";
    QTest::newRow("page of the current task") << "List" << "Setup.Install.List";
    QTest::newRow("page of another task by bare name") << "Fix" << "";
    QTest::newRow("unknown page of a known task") << "Setup.Install.Nope" << "";
    QTest::newRow("empty parts dropped") << ".Install..List." << "Setup.Install.List";
    QTest::newRow("more than three parts: the first") << "List.a.b.c" << "Setup.Install.List";
    QTest::newRow("no parts") << "..." << "";
    QTest::newRow("empty") << "" << "";
}

// Sets up two tasks in the plug-in Setup and a second plug-in, Tools, so that each form of address
// has something to find and something it must not reach. The page found is turned back into its
// full address for the comparison, which shows the right plug-in and task were used and not just a
// page of the same name.
void tst_TKivPluginManager::findPage()
{
    QFETCH(QString, path);
    QFETCH(QString, found);

    Wizard w;
    w.schedule({QStringLiteral("List")});
    TKivPluginAction *repair = new TKivPluginAction(w.plugin, QStringLiteral("Repair"));
    w.plugin->registerAction(repair);
    repair->addPage(new TestPage(repair, QStringLiteral("Fix")), -1);
    // A plug-in registers itself with the manager when constructed, while tasks need the explicit
    // registerAction() that follows.
    TKivPlugin *tools = new TKivPlugin(w.manager, nullptr, "Tools");
    TKivPluginAction *clean = new TKivPluginAction(tools, QStringLiteral("Clean"));
    tools->registerAction(clean);
    clean->addPage(new TestPage(clean, QStringLiteral("Sweep")), -1);
    w.manager->selectAction(w.action);

    TKivPluginPage *page = w.manager->findPage(path);
    QString address;
    if (page)
        address = QStringList({page->plugin()->objectName(), page->action()->objectName(), page->objectName()})
                      .join(QLatin1Char('.'));
    QCOMPARE(address, found);
    // The task's script-visible lookup answers the same for dotted addresses.
    if (path.contains(QLatin1Char('.')))
        QCOMPARE(w.action->findPage(path), page);
}

// An empty message means that nothing is thrown. That is the case for two parts while no task is
// chosen: there is no current plug-in to search, so the answer is plain null. A three-part address
// names its plug-in itself and therefore throws even then.
void tst_TKivPluginManager::findPageRaises_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown plug-in") << "Nope.Install.List" << true
                                     << "Could not find plugin Nope.Install.List in findPage";
    QTest::newRow("unknown task of a named plug-in") << "Setup.Nope.List" << true
                                                     << "Could not find action Setup.Nope.List in findPage";
    QTest::newRow("unknown task of the current plug-in") << "Nope.List" << true
                                                         << "Could not find action Nope.List in findPage";
    QTest::newRow("unknown plug-in without a task") << "Nope.Install.List" << false
                                                    << "Could not find plugin Nope.Install.List in findPage";
    QTest::newRow("two parts without a task") << "Nope.List" << false << "";
}

// The same failure has two faces: the manager's findPage() throws a TKivException, whereas the
// task's findPage() and jump() catch it, log it and answer null or false. Code that calls the
// manager directly has to be ready for the exception.
void tst_TKivPluginManager::findPageRaises()
{
    QFETCH(QString, path);
    QFETCH(bool, chosen);
    QFETCH(QString, message);

    LogCapture log;
    Wizard w;
    w.schedule({QStringLiteral("List")});
    if (chosen)
        w.manager->selectAction(w.action);

    QString raised;
    try {
        QCOMPARE(w.manager->findPage(path), static_cast<TKivPluginPage *>(nullptr));
    } catch (const TKivException &e) {
        // Stays empty when nothing is thrown, which compares equal to the empty message in the
        // table.
        raised = QString::fromUtf8(e.message());
    }
    QCOMPARE(raised, message);

    // Where scripts and the search look pages up, the failure is logged and
    // reads as no page.
    QCOMPARE(w.action->findPage(path), static_cast<TKivPluginPage *>(nullptr));
    QCOMPARE(w.action->jump(path), false);
    if (!message.isEmpty())
        QVERIFY(log.contains(QStringLiteral("Page lookup failed: %1").arg(message)));
}

// The first report counts plug-ins, 0 of their number; those after it count tasks across the
// plug-ins. With plug-ins of 2 and 1 tasks this gives 0/2, then 1/3, 2/3, 3/3. The total changes
// between the first report and the second, so a receiver must take it from each signal.
void tst_TKivPluginManager::updatePriorities_data()
{
    QTest::addColumn<QList<int>>("tasks"); // tasks per plug-in
    QTest::addColumn<QStringList>("progress");

    QTest::newRow("one plug-in with three tasks") << QList<int>{3}
                                                  << QStringList{"0/1", "1/3", "2/3", "3/3"};
    QTest::newRow("two plug-ins") << QList<int>{2, 1} << QStringList{"0/2", "1/3", "2/3", "3/3"};
    QTest::newRow("no plug-ins") << QList<int>{} << QStringList{"0/0"};
}

void tst_TKivPluginManager::updatePriorities()
{
    QFETCH(QList<int>, tasks);
    QFETCH(QStringList, progress);

    TKivPluginManager manager;
    QList<TKivPluginAction *> actions;
    // The plug-ins are named by their index, because a second one with the same name would not be
    // registered.
    for (int p = 0; p < tasks.size(); ++p) {
        TKivPlugin *plugin = new TKivPlugin(&manager, nullptr, QByteArray::number(p).constData());
        for (int t = 0; t < tasks.at(p); ++t) {
            TKivPluginAction *action = new TKivPluginAction(plugin, QString::number(t));
            plugin->registerAction(action);
            actions.append(action);
        }
    }
    QSignalSpy spy(&manager, &TKivPluginManager::progress);
    manager.updatePriorities();
    // In the language of the translators installed so far, if any.
    const QString text = TKivPluginManager::tr("Finding tasks...");
    QStringList seen;
    for (const QList<QVariant> &args : qAsConst(spy)) {
        seen.append(QStringLiteral("%1/%2").arg(args.at(0).toInt()).arg(args.at(1).toInt()));
        QCOMPARE(args.at(2).toString(), text);
    }
    QCOMPARE(seen, progress);
}

// Names are unique in the registry: a plug-in constructed under a taken name exists but stays
// outside, and can be registered later once the name is free. unregisterPlugin() goes by the
// object and not its name, so it refuses the second "Same" while the first holds the place.
void tst_TKivPluginManager::registry()
{
    TKivPluginManager manager;
    TKivPlugin *first = new TKivPlugin(&manager, nullptr, "Same");
    QCOMPARE(manager.pluginCount(), 1);
    QVERIFY(!manager.registerPlugin(first));

    QPointer<TKivPlugin> second = new TKivPlugin(&manager, nullptr, "Same");
    QCOMPARE(manager.pluginCount(), 1);
    QCOMPARE(manager.findPlugin(QStringLiteral("Same")), first);
    QVERIFY(!manager.unregisterPlugin(second));

    TKivPlugin *other = new TKivPlugin(&manager, nullptr, "Other");
    QCOMPARE(manager.pluginList(), (QList<TKivPlugin *>{first, other}));
    // Taking a plug-in out of the registry hands it back to the caller, who now has to delete it.
    QVERIFY(manager.unregisterPlugin(first));
    QCOMPARE(manager.findPlugin(QStringLiteral("Same")), static_cast<TKivPlugin *>(nullptr));
    QVERIFY(manager.registerPlugin(second)); // the name is free again
    // The list follows the order of registration, so the plug-in added last stands behind other,
    // although it was constructed earlier.
    QCOMPARE(manager.pluginList(), (QList<TKivPlugin *>{other, second.data()}));

    QPointer<TKivPlugin> watched = other;
    // Deletes the plug-ins still registered. The QPointers turn null when their objects die, which
    // shows the objects are gone and not merely dropped from the list.
    QVERIFY(manager.unloadPlugins());
    QCOMPARE(manager.pluginCount(), 0);
    QVERIFY(watched.isNull());
    QVERIFY(second.isNull());
    delete first; // unregistered: not the manager's to delete
}

// A task that refuses to give up being current.
class StubbornAction : public TKivPluginAction
{
public:
    using TKivPluginAction::TKivPluginAction;
    // The answer relax() gives. Tests that make this task current must set it to true before
    // another selection can succeed.
    bool letGo = false;
    // The base class still does its part, so only the answer differs from an ordinary task.
    bool relax() override
    {
        TKivPluginAction::relax();
        return letGo;
    }
};

// A change of task needs the consent of the current one. When its relax() returns false,
// selectAction() returns false and the current task stays. After consent even null can be
// selected, which leaves no task chosen.
void tst_TKivPluginManager::selectActionRespectsRelax()
{
    Wizard w;
    StubbornAction *stubborn = new StubbornAction(w.plugin, QStringLiteral("Stubborn"));
    w.plugin->registerAction(stubborn);
    QVERIFY(w.manager->selectAction(stubborn));
    QVERIFY(!w.manager->selectAction(w.action));
    QCOMPARE(w.manager->action(), static_cast<TKivPluginAction *>(stubborn));
    stubborn->letGo = true;
    QVERIFY(w.manager->selectAction(nullptr));
    QCOMPARE(w.manager->action(), static_cast<TKivPluginAction *>(nullptr));
}

// reset() goes back to the task list without giving up the task: both pages visited are relaxed
// once, the history is emptied, and the next move starts at A again.
void tst_TKivPluginManager::resetRelaxesAndForgetsHistory()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.manager->selectAction(w.action);
    w.manager->nextPage();
    w.manager->nextPage();
    w.manager->reset();
    QCOMPARE(w.manager->action(), w.action);
    QCOMPARE(w.current(), QStringLiteral("-"));
    QVERIFY(!w.manager->hasPreviousPages());
    QCOMPARE(w.page(QStringLiteral("A"))->relaxCount, 1);
    QCOMPARE(w.page(QStringLiteral("B"))->relaxCount, 1);
    w.manager->nextPage();
    QCOMPARE(w.current(), QStringLiteral("A"));
}

// Removing a page from the history makes Back pass it over: from C it leads to A. The second call
// returns false, as B has no entry left.
void tst_TKivPluginManager::forgetPage()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    w.manager->selectAction(w.action);
    w.manager->nextPage();
    w.manager->nextPage();
    w.manager->nextPage(); // history: B, A, task list
    QVERIFY(w.manager->forgetPage(w.page(QStringLiteral("B"))));
    QVERIFY(!w.manager->forgetPage(w.page(QStringLiteral("B"))));
    w.manager->previousPage();
    QCOMPARE(w.current(), QStringLiteral("A"));
}

// progressBegin() and progressEnd() emit their signal at once and leave the optional slot to the
// event loop, so the caller finishes first. Without a target or a slot only the signal goes out.
void tst_TKivPluginManager::progressBracket()
{
    TKivPluginManager manager;
    Worker worker;
    QSignalSpy begin(&manager, &TKivPluginManager::progBegin);
    QSignalSpy end(&manager, &TKivPluginManager::progEnd);

    manager.progressBegin(&worker, SLOT(work()));
    QCOMPARE(begin.count(), 1);
    QCOMPARE(worker.calls, 0); // runs from the event loop, after the caller
    QTRY_COMPARE(worker.calls, 1);

    manager.progressEnd();
    manager.progressEnd(&worker);
    manager.progressBegin(&worker);
    QCOMPARE(end.count(), 2);
    QCOMPARE(begin.count(), 2);
    // Gives a wrongly scheduled call time to arrive. The counter has to stay at 1, since none of
    // the three calls above named a slot.
    QTest::qWait(20);
    QCOMPARE(worker.calls, 1);

    manager.progressEnd(&worker, SLOT(work()));
    QTRY_COMPARE(worker.calls, 2);

    // A target gone before the timer fires is not called.
    Worker *gone = new Worker;
    // The call is pending when the target is deleted. The test passes if the wait below gets
    // through without a call into the dead object.
    manager.progressBegin(gone, SLOT(work()));
    delete gone;
    QTest::qWait(20);
}

// These methods only pass their arguments on as signals, so that pages can address the manager
// without knowing its window. decorate() without an argument means true, the opposite of the
// signal's own default checked at the end.
void tst_TKivPluginManager::relays()
{
    TKivPluginManager manager;
    QSignalSpy next(&manager, &TKivPluginManager::nextEnableChange);
    QSignalSpy back(&manager, &TKivPluginManager::backEnableChange);
    QSignalSpy message(&manager, &TKivPluginManager::progMessage);
    QSignalSpy range(&manager, &TKivPluginManager::progRange);
    QSignalSpy update(&manager, &TKivPluginManager::progUpdate);
    QSignalSpy caption(&manager, &TKivPluginManager::buttonCaption);
    QSignalSpy decoration(&manager, SIGNAL(changeDecoration(bool)));
    QSignalSpy refresh(&manager, &TKivPluginManager::refreshUi);

    manager.enableNext(false);
    manager.enableBack(true);
    manager.progressMessage(QStringLiteral("copying"));
    manager.progressRange(2, 9);
    manager.progressUpdate(5);
    manager.changeButtonCaption(3, QStringLiteral("Done"));
    manager.decorate();
    manager.decorate(false);
    manager.UiChanged(&manager);

    QCOMPARE(next.takeFirst().at(0).toBool(), false);
    QCOMPARE(back.takeFirst().at(0).toBool(), true);
    QCOMPARE(message.takeFirst().at(0).toString(), QStringLiteral("copying"));
    QCOMPARE(range.takeFirst(), (QList<QVariant>{2, 9}));
    QCOMPARE(update.takeFirst().at(0).toInt(), 5);
    QCOMPARE(caption.takeFirst(), (QList<QVariant>{3, QStringLiteral("Done")}));
    QCOMPARE(decoration.count(), 2);
    QCOMPARE(decoration.at(0).at(0).toBool(), true);
    QCOMPARE(decoration.at(1).at(0).toBool(), false);
    QCOMPARE(refresh.takeFirst().at(0).value<TKivPluginBase *>(), static_cast<TKivPluginBase *>(&manager));

    // The short form of the signal means false.
    QSignalSpy plain(&manager, SIGNAL(changeDecoration(bool)));
    // Invoked by name without arguments, this picks the changeDecoration() entry that the default
    // argument adds to the meta-object.
    QMetaObject::invokeMethod(&manager, "changeDecoration");
    QCOMPARE(plain.count(), 1);
    QCOMPARE(plain.at(0).at(0).toBool(), false);
}

// The setting outlives the manager: it is read at construction and stored again on each change.
// UseDefaults 1 means the defaults are hidden, 0 that they are not.
void tst_TKivPluginManager::hideDefaults()
{
    TKivPluginManager probe;
    // Stores a known value first, so the result does not depend on what an earlier run left
    // behind.
    probe.setParamGlobal(QStringLiteral("UseDefaults"), long(1), true);
    {
        TKivPluginManager manager;
        QVERIFY(manager.hideDefaults());
        QSignalSpy spy(&manager, &TKivPluginManager::hideDefaultChange);
        manager.setHideDefaults(false);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!manager.hideDefaults());
        QCOMPARE(manager.retrieveGlobal(QStringLiteral("UseDefaults")), QStringLiteral("0"));
    }
    // A new manager has to start with the 0 stored by the one before it, which is gone by now.
    TKivPluginManager later;
    QVERIFY(!later.hideDefaults());
}

// A plug-in that explains itself.
class ReasonPlugin : public TKivPlugin
{
public:
    // Registers itself through the base constructor, so a plain new is enough to make it count in
    // the manager's answer.
    ReasonPlugin(TKivPluginManager *manager, const char *name, const QString &reason)
        : TKivPlugin(manager, nullptr, name), m_reason(reason)
    {
    }
    QString reasonText() override { return m_reason; }

private:
    QString m_reason;
};

// The manager joins the reasons of its plug-ins with single spaces in the order of registration.
// Plug-ins without a reason leave no extra space, and if none has one the result is null rather
// than an empty text.
void tst_TKivPluginManager::reasonText()
{
    TKivPluginManager manager;
    QVERIFY(manager.reasonText().isNull());
    new ReasonPlugin(&manager, "a", QString());
    QVERIFY(manager.reasonText().isNull());
    new ReasonPlugin(&manager, "b", QStringLiteral("No disk."));
    new ReasonPlugin(&manager, "c", QString());
    new ReasonPlugin(&manager, "d", QStringLiteral("No network."));
    QCOMPARE(manager.reasonText(), QStringLiteral("No disk. No network."));
}

// A jump to an address that cannot be resolved, whether the plug-in, the task or the page is
// missing, returns false and leaves A showing. A successful one works as a request made on the
// current page, which is why going back has to withdraw it: otherwise Next from A would lead to Y
// again instead of B.
void tst_TKivPluginManager::jump()
{
    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    w.map({QStringLiteral("Y")});
    w.manager->selectAction(w.action);
    w.manager->nextPage();

    QVERIFY(!w.manager->jump(QString()));
    QVERIFY(!w.manager->jump(QStringLiteral("Nope.Install.Y")));
    QVERIFY(!w.manager->jump(QStringLiteral("Setup.Nope.Y")));
    QVERIFY(!w.manager->jump(QStringLiteral("Setup.Install.Nope")));
    QCOMPARE(w.current(), QStringLiteral("A"));

    QVERIFY(w.manager->jump(QStringLiteral("Setup.Install.Y")));
    QCOMPARE(w.current(), QStringLiteral("Y"));
    QVERIFY(!w.action->willMakeRequests()); // the jump to Y used up its request [Y]
    // Back from Y: A, shown again, revokes it.
    QVERIFY(w.manager->previousPage());
    QCOMPARE(w.current(), QStringLiteral("A"));
    w.manager->nextPage();
    QCOMPARE(w.current(), QStringLiteral("B"));
}

// Fixes the state a new manager offers: it is its own manager and the root of its parameter tree,
// the default log is open, a language code is set and stored, and there is no task.
void tst_TKivPluginManager::construction()
{
    LogCapture log;
    TKivPluginManager manager(nullptr, "mgr");
    QCOMPARE(manager.paramName(), QStringLiteral("/mgr"));
    QCOMPARE(manager.manager(), &manager);
    QCOMPARE(manager.TKivDictionary::parent(), static_cast<TKivDictionary *>(nullptr));
    QVERIFY(TKivLog::defaultLog()->isOpen());
    QVERIFY(!manager.paramStringGlobal(QStringLiteral("LanguageCode")).isEmpty());
    QCOMPARE(manager.retrieveGlobal(QStringLiteral("LanguageCode")),
             manager.paramStringGlobal(QStringLiteral("LanguageCode")));
    QCOMPARE(manager.action(), static_cast<TKivPluginAction *>(nullptr));
    QVERIFY(!manager.shuttingDown());
    QVERIFY(manager.unclaimedArgumentList().isEmpty());

    QFrame frame;
    QCOMPARE(manager.setFrame(&frame), static_cast<QFrame *>(nullptr));
    // setFrame() returns the frame it replaces. Passing null here also takes the local frame away
    // from the manager before it is destroyed.
    QCOMPARE(manager.setFrame(nullptr), &frame);

    // Makes sure the message is not there beforehand, so that the check after sideBarImageName()
    // proves the call wrote it.
    QVERIFY(log.contains(QStringLiteral("manager sideBarImageName NO ACTION")) == false);
    QVERIFY(manager.sideBarImageName().isNull());
    QVERIFY(log.contains(QStringLiteral("manager sideBarImageName NO ACTION")));
}

// Pins the signatures and their order, because connections made by string and calls from scripts
// depend on the names. A default argument adds a shorter entry of its own, so progressBegin()
// appears in three forms.
void tst_TKivPluginManager::metaObject()
{
    const QStringList signalsAndSlots = ownMethods(TKivPluginManager::staticMetaObject);
    const QStringList expected = {
        "changing(TKivPluginPage*,TKivPluginPage*&,bool,bool&)", "changed(TKivPluginPage*)",
        "progress(int,int,QString)", "hideDefaultChange(bool)", "changeAction(TKivPluginAction*)",
        "progBegin()", "progEnd()", "progMessage(QString)", "progRange(int,int)", "progUpdate(int)",
        "nextEnableChange(bool)", "backEnableChange(bool)", "moveNext()", "moveBack()", "shutdown()",
        "buttonCaption(int,QString)", "changeDecoration(bool)", "changeDecoration()",
        "refreshUi(TKivPluginBase*)",
        "cancel()", "nextPage(TKivPluginPage*)", "nextPage()", "previousPage()", "reset()",
        "updatePriorities()", "selectAction(TKivPluginAction*)", "paramName()", "manager()",
        "setHideDefaults(bool)", "jump(QString)", "pageChanged(TKivPluginPage*)",
        "pageChanging(TKivPluginPage*,TKivPluginPage*&,bool)", "actionChanged(TKivPluginAction*)",
        "progressBegin(QObject*,const char*)", "progressBegin(QObject*)", "progressBegin()",
        "progressEnd(QObject*,const char*)", "progressEnd(QObject*)", "progressEnd()",
        "progressMessage(QString)", "progressRange(int,int)", "progressUpdate(int)",
        "enableNext(bool)", "enableBack(bool)", "loadTranslation(QString)", "doShutdown()",
        "changeButtonCaption(int,QString)", "decorate(bool)", "decorate()", "shuttingDown()",
        "UiChanged(TKivPluginBase*)", "hasPreviousPages()"};
    QCOMPARE(signalsAndSlots, expected);
    // moc numbers signals before slots. The list begins with 19 signals, counting both forms of
    // changeDecoration, so cancel(), the first slot, must have the local index 19.
    QCOMPARE(TKivPluginManager::staticMetaObject.methodOffset() + 19,
             TKivPluginManager::staticMetaObject.indexOfSlot("cancel()"));

    TKivPluginManager manager;
    QVERIFY(manager.qt_metacast("TKivPluginManager"));
    QVERIFY(manager.qt_metacast("TKivPluginBase"));
}

// Parts after the page in a jump's address are further pages to visit. "Setup.Install.Y.Z" shows Y
// at once and Z on the next step, and Back then gives Y, A and the task list. In the first row
// Next finds nothing and stays on Y, which must not add a second Y to the history.
void tst_TKivPluginManager::jumpGoesOnWithTheRest_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("afterNext"); // the page Next shows after the jump
    QTest::addColumn<QString>("backs");     // the pages Back shows, one by one

    QTest::newRow("one page: Next finds nothing more") << "Setup.Install.Y" << "Y" << "A,-";
    QTest::newRow("two pages: Next goes on with the second") << "Setup.Install.Y.Z" << "Z" << "Y,A,-";
    QTest::newRow("scheduled page first") << "Setup.Install.B.Y" << "Y" << "B,A,-";
}

void tst_TKivPluginManager::jumpGoesOnWithTheRest()
{
    QFETCH(QString, target);
    QFETCH(QString, afterNext);
    QFETCH(QString, backs);

    Wizard w;
    w.schedule({QStringLiteral("A"), QStringLiteral("B")});
    w.map({QStringLiteral("Y"), QStringLiteral("Z")});
    w.manager->selectAction(w.action);
    w.manager->nextPage();
    QCOMPARE(w.current(), QStringLiteral("A"));

    // The address begins with plug-in and task, so the third part is the page the jump itself
    // shows.
    const QString first = target.split(QLatin1Char('.')).at(2);
    QVERIFY(w.manager->jump(target));
    QCOMPARE(w.current(), first);
    w.manager->nextPage();
    QCOMPARE(w.current(), afterNext);

    // Every page shown once in the history: Back walks it down to the task
    // list and stops there.
    QStringList shown;
    // Ends because Back returns true when it reaches the task list, which adds the final "-", and
    // false on the call after that.
    while (w.manager->previousPage())
        shown.append(w.current());
    QCOMPARE(shown.join(QLatin1Char(',')), backs);
    QVERIFY(!w.manager->hasPreviousPages());
}

// Shows that a module's translation is loaded once for the current language and takes effect on
// the manager's own texts. A repeated load is silent, and a module without a translation file
// leaves no loading line either.
void tst_TKivPluginManager::loadTranslation()
{
    LogCapture log;
    // Must come before the manager is built, which takes the language code over at construction.
    kivSetLanguageCode(QStringLiteral("de_DE"));
    TKivPluginManager manager;
    QCOMPARE(manager.paramStringGlobal(QStringLiteral("LanguageCode")), QStringLiteral("de_DE"));
    // Library module names lose "lib" and ".so".
    manager.loadTranslation(QStringLiteral("libplugintest.so"));
    manager.loadTranslation(QStringLiteral("libplugintest.so"));
    manager.loadTranslation(QStringLiteral("missingmodule"));
    manager.loadTranslation(QStringLiteral("missingmodule"));
    // Four calls leave a single line: the file name is made of the module name without prefix and
    // suffix, the language code and ".qm".
    const QStringList loaded = log.messages().filter(QStringLiteral("loading translation:"));
    QCOMPARE(loaded, QStringList{QStringLiteral("loading translation:plugintest.de_DE.qm ")});

    new TKivPluginAction(new TKivPlugin(&manager, nullptr, "p"), QStringLiteral("t"));
    QSignalSpy spy(&manager, &TKivPluginManager::progress);
    manager.updatePriorities();
    // The first progress report is enough, as it already carries the translated text.
    QCOMPARE(spy.at(0).at(2).toString(), QStringLiteral("Aufgaben werden gesucht..."));
}

// Supplies main() with the application object that the QFrame and the deferred calls need. The moc
// output is included below because the classes with Q_OBJECT are defined in this source file and
// not in a header.
QTEST_MAIN(tst_TKivPluginManager)
#include "tst_tkivpluginmanager.moc"
