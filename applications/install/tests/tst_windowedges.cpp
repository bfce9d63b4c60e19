// The main window at its edges, on the shipped form: a close request while
// a progress bracket is open or a folder chooser waits for the user, and a
// screen smaller than the form (the offscreen screen of 800x600 at scale
// factor 2 holds 400x300).
#include "frmmarvolentwiz.h"

#include "tkivpluginbase.h"
#include "tkivpluginwidget.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QtTest>

#include <memory>

class tst_WindowEdges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closeDuringProgress_data();
    void closeDuringProgress();
    void smallScreen();

private:
    std::unique_ptr<frmMarvolentWiz> makeWindow();
};

void tst_WindowEdges::initTestCase()
{
    Q_INIT_RESOURCE(stpsetup);
    Q_INIT_RESOURCE(installl10n);
    Q_INIT_RESOURCE(install);
    Q_INIT_RESOURCE(kivplugin);
    Q_INIT_RESOURCE(kivui);
    TKivPluginBase::sGlobals->set(QStringLiteral("platform"), QStringLiteral("linux"));
}

std::unique_ptr<frmMarvolentWiz> tst_WindowEdges::makeWindow()
{
    std::unique_ptr<frmMarvolentWiz> window(new frmMarvolentWiz(nullptr, "wizard"));
    window->initUi();
    return window;
}

void tst_WindowEdges::closeDuringProgress_data()
{
    QTest::addColumn<int>("brackets"); // progress brackets open
    QTest::addColumn<bool>("shutdown"); // the wizard closes, not the user
    QTest::addColumn<bool>("chooser"); // a folder chooser open meanwhile
    QTest::addColumn<bool>("closed");
    QTest::newRow("no bracket") << 0 << false << false << true;
    QTest::newRow("inside a bracket") << 1 << false << false << false;
    QTest::newRow("inside two brackets") << 2 << false << false << false;
    QTest::newRow("the wizard shuts down inside a bracket") << 1 << true << false << true;
    QTest::newRow("a folder chooser open") << 0 << false << true << false;
    QTest::newRow("the wizard shuts down with a folder chooser open") << 0 << true << true << true;
}

void tst_WindowEdges::closeDuringProgress()
{
    QFETCH(int, brackets);
    QFETCH(bool, shutdown);
    QFETCH(bool, chooser);
    QFETCH(bool, closed);
    std::unique_ptr<frmMarvolentWiz> window = makeWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The home page looks for tasks in a bracket of its own, from a timer:
    // its end would close the test's bracket early and hide the note.
    QWidget *bar = window->findChild<QWidget *>(QStringLiteral("progressBar"));
    QVERIFY(bar);
    QTRY_VERIFY(!bar->isVisible());
    for (int i = 0; i < brackets; ++i)
        window->progressBegin();
    auto request = [&window, shutdown] {
        if (shutdown)
            window->shutdown();
        else
            window->close();
    };
    bool visible = false;
    if (chooser) {
        // As in the installer: the chooser's loop runs inside the event
        // loop, and the request comes while the chooser waits.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            QFileDialog dialog(window.get());
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            dialog.setFileMode(QFileDialog::Directory);
            QTimer::singleShot(0, &dialog, [&] {
                request();
                visible = window->isVisible();
                dialog.reject();
            });
            dialog.exec();
            loop.quit();
        });
        loop.exec();
    } else {
        request();
        visible = window->isVisible();
    }
    QCOMPARE(visible, !closed);
    QLabel *busy = window->findChild<QLabel *>(QStringLiteral("labelBusy"));
    QVERIFY(busy);
    QCOMPARE(busy->isVisible(), !closed);
    if (closed)
        return;
    QCOMPARE(busy->text(),
             QStringLiteral("The installation is in progress. The window can be closed when it has finished."));
    // The line goes with the last bracket; then the window closes.
    for (int i = 0; i < brackets; ++i) {
        QVERIFY(busy->isVisible());
        window->progressEnd();
    }
    if (brackets > 0)
        QVERIFY(!busy->isVisible());
    window->close();
    QVERIFY(!window->isVisible());
}

void tst_WindowEdges::smallScreen()
{
    std::unique_ptr<frmMarvolentWiz> window = makeWindow();
    window->center();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = window->screen()->availableGeometry();
    QTRY_VERIFY2(available.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                .arg(window->frameGeometry().x())
                                .arg(window->frameGeometry().y())
                                .arg(window->frameGeometry().width())
                                .arg(window->frameGeometry().height())
                                .arg(available.width())
                                .arg(available.height())));
    // The window takes the whole area; its page area scrolls, and the
    // buttons are shown whole, inside the window.
    QCOMPARE(window->frameGeometry(), available);
    QVERIFY(window->findChild<QScrollArea *>(QStringLiteral("pageScrollArea")));
    for (const char *name : {"btnCancel", "btnBack", "btnNext"}) {
        QPushButton *button = window->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY(button);
        QCOMPARE(button->visibleRegion().boundingRect(), button->rect());
        const QRect global(button->mapToGlobal(QPoint(0, 0)), button->size());
        QVERIFY2(available.contains(global), name);
    }
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_WindowEdges test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowedges.moc"
