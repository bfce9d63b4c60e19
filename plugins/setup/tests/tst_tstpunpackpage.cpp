/*
 * Tests the page that unpacks a payload archive during setup: how it turns payload notifications
 * into progress signals, where it unpacks to, and which buttons and page moves it signals on
 * success, failure and cancel. A test builds a page in a frame with make(), and where an archive
 * is needed package() writes one to disk, loads it again and hands it to the page through the
 * action's "__payload__" pointer. The target directory travels through the "tmp_path" global,
 * which outlives a single test, so init() and cleanup() remove it. Signal spies must exist before
 * the call they watch.
 */
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QtTest>

#include <cstdarg>
#include <sys/stat.h>

#include "kivtranslation.h"
#include "kivutils.h"
#include "setuptestsupport.h"
#include "tkivframe.h"
#include "tpayload.h"
#include "tstpunpackpage.h"

namespace {

// Stands in for the payload library: packs the variable arguments into a va_list, the form
// payload_notify_unpack() takes, with the page passed as its first argument.
void notify(TStpUnpackPage *page, unsigned long code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    payload_notify_unpack(page, code, format, args);
    va_end(args);
}

// A translation file with one message, built with the test.
QByteArray translationFile()
{
    // If the file can't be opened the result is an empty array, which initTestCase() turns into a
    // failure.
    QFile file(QStringLiteral(KIV_TEST_BINARY_DIR "/unpacktest.de_DE.qm"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Lists files and directories below root, hidden ones included, as paths relative to it.
// Directories count as entries of their own, so one file in "bin" gives both "bin" and "bin/tool".
QStringList tree(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    // QDirIterator promises no order; sorting makes the list comparable with a fixed one.
    found.sort();
    return found;
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and for data-driven ones
// around each row. A slot ending in _data supplies the rows of the slot with the same name.
class tst_TStpUnpackPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void identity();
    void progress_data();
    void progress();
    void longMessageIsCut();
    void noPayload();
    void payloadNotLoadable();
    void unpacks_data();
    void unpacks();
    void privateDirectoryWithoutTmpPath();
    void unwritableDirectory();
    void cancelDuringUnpack();

private:
    // Everything one test needs, created fresh as a local. Members are destroyed in reverse order:
    // the payload first, then the frame, and the fixture last, so the action and managers in it
    // outlive the frame built on them.
    struct Page
    {
        SetupFixture f;
        TStpUnpackPage *page = nullptr;
        QScopedPointer<TKivFrame> frame;
        QScopedPointer<TPayload> payload;
    };
    void make(Page &p);
    // Packages setup.bin in the fixture folder: "bin/tool" and the
    // translations "l10n/<module>.de_DE.qm" for each module given.
    bool package(Page &p, const QStringList &modules);
    QString m_tmp;
};

void tst_TStpUnpackPage::initTestCase()
{
    registerHandlerFactories();
    // A failure here stops the whole run, so package() is not reached with an empty translation.
    QVERIFY(!translationFile().isEmpty());
}

// Resets the state tests share: stored settings, the two directory globals and the language. The
// de_DE code matches the suffix of the packaged .qm files.
void tst_TStpUnpackPage::init()
{
    QSettings().clear();
    TKivPluginBase::sGlobals->remove(QStringLiteral("tmp_path"));
    TKivPluginBase::sGlobals->remove(QStringLiteral("tmp_path_exist"));
    kivSetLanguageCode(QStringLiteral("de_DE"));
}

void tst_TStpUnpackPage::cleanup()
{
    init();
    // Has to come after init(), which sets de_DE again.
    kivSetLanguageCode(QString());
}

void tst_TStpUnpackPage::make(Page &p)
{
    p.page = new TStpUnpackPage(p.f.action);
    p.frame.reset(new TKivFrame(nullptr, p.page));
    QVERIFY(p.page->build(p.frame.data()));
}

// Works in two stages: one TPayload writes setup.bin from files in the fixture folder, a second
// one loads that file as the page will see it. Returns false at the first step that fails, so that
// the caller's QVERIFY ends the test.
bool tst_TStpUnpackPage::package(Page &p, const QStringList &modules)
{
    const QString src = p.f.path(QStringLiteral("src"));
    if (!QDir().mkpath(src + QStringLiteral("/l10n")) || !writeFile(src + QStringLiteral("/tool"), "#!/bin/sh\n")
        || !writeFile(p.f.path(QStringLiteral("stub")), QByteArray(4096, 'x')))
        return false;
    TPayload out(PAYLOAD_MARKER);
    out.setStubFile(TStr(p.f.path(QStringLiteral("stub"))));
    // File paths given to addFile() are relative to this folder, such as "tool" or
    // "l10n/alpha.de_DE.qm".
    out.setSearchPath(TStr(src));
    if (!out.addGroup(TStr("bin"), TStr("bin"), TStr(), 0, 0) || !out.addFile(TStr("tool"), TStr("tool"), TStr("bin"), 0))
        return false;
    // Without modules there is no "l10n" group, and the archive holds just "bin/tool".
    if (!modules.isEmpty() && !out.addGroup(TStr("l10n"), TStr("l10n"), TStr(), 0, 0))
        return false;
    // Each module gets the same translation bytes under its own name.
    for (const QString &module : modules) {
        const QString name = module + QStringLiteral(".de_DE.qm");
        if (!writeFile(src + QStringLiteral("/l10n/") + name, translationFile())
            || !out.addFile(TStr(name), TStr(QStringLiteral("l10n/") + name), TStr("l10n"), 0))
            return false;
    }
    if (!out.package(TStr(p.f.path(QStringLiteral("setup.bin")))))
        return false;
    p.payload.reset(new TPayload(PAYLOAD_MARKER));
    if (!p.payload->load(TStr(p.f.path(QStringLiteral("setup.bin")))))
        return false;
    // The action gets a plain pointer; p.payload stays the owner.
    p.f.action->setPointer(QStringLiteral("__payload__"), p.payload.data());
    return true;
}

void tst_TStpUnpackPage::identity()
{
    Page p;
    make(p);
    QCOMPARE(p.page->objectName(), QStringLiteral("StpUnpackPage"));
    QCOMPARE(p.page->title(), QStringLiteral("Unpacking software"));
    // The parameter keeps its trailing blank, while title() and the head label show the text
    // without it.
    QCOMPARE(p.page->paramString(QStringLiteral("pageTitle")), QStringLiteral("Unpacking software "));
    QVERIFY(p.page->implicit());
    QVERIFY(p.page->listName().isEmpty());
    QVERIFY(p.page->prepare());
    QCOMPARE(p.frame->layout()->objectName(), QStringLiteral("mainLayout"));
    QLabel *head = p.frame->findChild<QLabel *>(QStringLiteral("fpHead"));
    QVERIFY(head);
    QCOMPARE(head->text(), QStringLiteral("Unpacking software"));
    QSignalSpy background(p.page, &TKivPluginPage::background);
    QVERIFY(p.page->shown());
    QCOMPARE(background.count(), 1);
    QVERIFY(p.page->hiding());
}

void tst_TStpUnpackPage::progress_data()
{
    // Each row lists the notifications to send, the progUpdate positions expected in order, and
    // how many progRange signals must come.
    QTest::addColumn<QStringList>("notifications"); // "<code> <text>"
    QTest::addColumn<QList<int>>("positions");
    QTest::addColumn<int>("ranges");

    // Positions are done * 100000 / total: with a total of 1000, each chunk of 100 adds 10000, up
    // to 100000 after the tenth.
    QStringList tenths{QStringLiteral("201 1000")};
    QList<int> rising;
    for (int i = 1; i <= 10; ++i) {
        tenths.append(QStringLiteral("202 100"));
        rising.append(i * 10000);
    }
    QTest::newRow("total, then ten equal chunks") << tenths << rising << 1;
    QTest::newRow("chunk before any total") << QStringList{QStringLiteral("202 100")} << QList<int>() << 0;
    // A total of 0 still announces a range, but the chunk after it gives no position, as there is
    // nothing to divide by.
    QTest::newRow("total of 0") << QStringList{QStringLiteral("201 0"), QStringLiteral("202 100")} << QList<int>()
                                << 1;
    // Just 100 of 400 counts, giving 25000. The 204 carries a number too, yet must neither add to
    // the sum nor replace the total.
    QTest::newRow("other codes change nothing")
        << QStringList{QStringLiteral("201 400"), QStringLiteral("203 file"), QStringLiteral("0 text"),
                       QStringLiteral("202 100"), QStringLiteral("204 400")}
        << QList<int>{25000} << 1;
    // 30 of 10 would be 300000; the position is held at 100000.
    QTest::newRow("more than announced stays at the top")
        << QStringList{QStringLiteral("201 10"), QStringLiteral("202 30")} << QList<int>{100000} << 1;
    // The total is the largest signed 64-bit value. The first chunk is 807 short of it, so its
    // position rounds down to 99999; adding the second would pass the 64-bit limit, and the
    // position must stop at 100000 instead of wrapping.
    QTest::newRow("huge counts do not overflow")
        << QStringList{QStringLiteral("201 9223372036854775807"), QStringLiteral("202 9223372036854775000"),
                       QStringLiteral("202 9223372036854775000")}
        << QList<int>{99999, 100000} << 1;
    // The second total clears the sum: 50 of 200 gives 25000. Had the first 50 been kept, 100 of
    // 200 would give 50000.
    QTest::newRow("a new total starts again")
        << QStringList{QStringLiteral("201 100"), QStringLiteral("202 50"), QStringLiteral("201 200"),
                       QStringLiteral("202 50")}
        << QList<int>{50000, 25000} << 2;
}

void tst_TStpUnpackPage::progress()
{
    QFETCH(QStringList, notifications);
    QFETCH(QList<int>, positions);
    QFETCH(int, ranges);
    Page p;
    make(p);
    QSignalSpy range(&p.f.pluginManager, &TKivPluginManager::progRange);
    QSignalSpy update(&p.f.pluginManager, &TKivPluginManager::progUpdate);
    for (const QString &n : qAsConst(notifications)) {
        const int blank = n.indexOf(QLatin1Char(' '));
        // Splits at the first blank: "202 100" becomes code 202 and text "100". The text goes
        // through "%s" so that it is never read as a format itself.
        notify(p.page, n.left(blank).toULong(), "%s", n.mid(blank + 1).toLatin1().constData());
    }
    QList<int> seen;
    for (const QList<QVariant> &args : qAsConst(update))
        seen.append(args.at(0).toInt());
    QCOMPARE(seen, positions);
    QCOMPARE(range.count(), ranges);
    // Rows that expect no range have no first signal to look at.
    if (ranges) {
        QCOMPARE(range.at(0).at(0).toInt(), 0);
        QCOMPARE(range.at(0).at(1).toInt(), 100000);
    }
    QVERIFY(p.f.log.contains(QStringLiteral("PAYLOAD:") + notifications.first()));
}

void tst_TStpUnpackPage::longMessageIsCut()
{
    Page p;
    make(p);
    // The formatted text would be 6006 characters, 6000 times 'a' plus " and 5". The log must keep
    // the first 4095 in a single line, so the tail disappears.
    const QByteArray text(6000, 'a');
    notify(p.page, 0, "%s and %d", text.constData(), 5);
    const QStringList lines = p.f.log.startingWith(QStringLiteral("PAYLOAD:0 "));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first(), QStringLiteral("PAYLOAD:0 ") + QString(4095, QLatin1Char('a')));
}

void tst_TStpUnpackPage::noPayload()
{
    Page p;
    make(p);
    QSignalSpy next(p.page, &TKivPluginPage::moveNext);
    QSignalSpy enable(p.page, &TKivPluginPage::enableNext);
    QSignalSpy begin(&p.f.pluginManager, &TKivPluginManager::progBegin);
    QSignalSpy end(&p.f.pluginManager, &TKivPluginManager::progEnd);
    QVERIFY(p.page->showing());
    QCOMPARE(begin.count(), 1);
    // Runs the event loop while waiting, so the test holds whether the page moves on inside
    // showing() or later.
    QTRY_COMPARE(next.count(), 1);
    QCOMPARE(end.count(), 1);
    QCOMPARE(enable.last().at(0).toBool(), true);
}

void tst_TStpUnpackPage::payloadNotLoadable()
{
    // The payload object is there, but neither it nor this program holds
    // an archive: nothing is unpacked, the page moves on.
    Page p;
    make(p);
    TPayload empty(PAYLOAD_MARKER);
    p.f.action->setPointer(QStringLiteral("__payload__"), &empty);
    // Deliberately not created: its absence afterwards shows that the page did not touch the disk.
    const QString dir = p.f.path(QStringLiteral("unpack"));
    TKivPluginBase::sGlobals->set(QStringLiteral("tmp_path"), dir);
    p.f.manager->setTranslationList(QStringList{QStringLiteral("missing")});
    QSignalSpy next(p.page, &TKivPluginPage::moveNext);
    // Called directly instead of through showing(), so the signals can be checked at once without
    // waiting.
    p.page->unpack();
    QCOMPARE(next.count(), 1);
    QVERIFY(!QFileInfo::exists(dir));
    QCOMPARE(p.f.manager->translationList(), QStringList{QStringLiteral("missing")});
}

void tst_TStpUnpackPage::unpacks_data()
{
    QTest::addColumn<bool>("configured"); // a configuration is loaded before
    QTest::newRow("no configuration yet: the root path moves") << false;
    QTest::newRow("configuration loaded: the root path stays") << true;
}

void tst_TStpUnpackPage::unpacks()
{
    QFETCH(bool, configured);
    Page p;
    if (configured)
        QVERIFY(p.f.load(setupXml(QString())));
    // Read after the optional load, since this is the value that must survive when a configuration
    // is present.
    const QString rootBefore = p.f.manager->rootPath();
    make(p);
    QVERIFY(package(p, QStringList{QStringLiteral("alpha"), QStringLiteral("gamma")}));
    // "beta" is not in the archive, so it is the one module that has to remain in the list.
    p.f.manager->setTranslationList(
        QStringList{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")});
    // The configured directory must exist.
    const QString dir = p.f.path(QStringLiteral("unpack"));
    QVERIFY(QDir().mkpath(dir));
    TKivPluginBase::sGlobals->set(QStringLiteral("tmp_path"), dir);

    QSignalSpy next(p.page, &TKivPluginPage::moveNext);
    QSignalSpy enable(p.page, &TKivPluginPage::enableNext);
    QSignalSpy update(&p.f.pluginManager, &TKivPluginManager::progUpdate);
    QVERIFY(p.page->showing());
    QTRY_COMPARE(next.count(), 1);

    QCOMPARE(tree(dir), (QStringList{QStringLiteral("bin"), QStringLiteral("bin/tool"), QStringLiteral("l10n"),
                                     QStringLiteral("l10n/alpha.de_DE.qm"), QStringLiteral("l10n/gamma.de_DE.qm")}));
    QCOMPARE(p.f.manager->rootPath(), configured ? rootBefore : dir);
    // The modules that loaded from the unpacked files leave the list.
    QCOMPARE(p.f.manager->translationList(), QStringList{QStringLiteral("beta")});
    // Shows that an unpacked translation is really in use, beyond the files being on disk and the
    // names gone from the list.
    QCOMPARE(QCoreApplication::translate("UnpackTest", "Unpacked"), QStringLiteral("Ausgepackt"));
    QVERIFY(p.f.log.contains(QStringLiteral("asking payload to unpack to: ") + dir));
    QVERIFY(!update.isEmpty());
    QCOMPARE(update.last().at(0).toInt(), 100000);
    // Next is locked first and released at the end.
    QCOMPARE(enable.first().at(0).toBool(), false);
    QCOMPARE(enable.last().at(0).toBool(), true);
}

void tst_TStpUnpackPage::privateDirectoryWithoutTmpPath()
{
    Page p;
    make(p);
    QVERIFY(package(p, QStringList()));
    // With no "tmp_path" set, the page must create its own directory directly below this one, then
    // publish it as "tmp_path" and the parent as "tmp_path_exist".
    const QString base = kivTempFilePath();
    QSignalSpy next(p.page, &TKivPluginPage::moveNext);
    p.page->unpack();
    QCOMPARE(next.count(), 1);

    const QString dir = p.page->paramStringGlobal(QStringLiteral("tmp_path"));
    QVERIFY(!dir.isEmpty());
    QCOMPARE(QFileInfo(dir).absolutePath(), base);
    QCOMPARE(p.page->paramStringGlobal(QStringLiteral("tmp_path_exist")), base);
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(dir).constData(), &info), 0);
    // The mask drops the file type bits; what is left must give access to the owner alone.
    QCOMPARE(int(info.st_mode & 0777), 0700);
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("/bin/tool")));
    QVERIFY(!QFileInfo::exists(base + QStringLiteral("/bin")));
    // For this run only.
    QVERIFY(QSettings().value(QStringLiteral("zvok/global/tmp_path")).isNull());
}

void tst_TStpUnpackPage::unwritableDirectory()
{
    Page p;
    make(p);
    QVERIFY(package(p, QStringList()));
    QVERIFY(writeFile(p.f.path(QStringLiteral("file.txt")), "x"));
    // A regular file stands where a parent directory would be needed, so creating the path fails
    // whatever rights the user running the test has.
    const QString dir = p.f.path(QStringLiteral("file.txt/sub"));
    TKivPluginBase::sGlobals->set(QStringLiteral("tmp_path"), dir);
    QSignalSpy next(p.page, &TKivPluginPage::moveNext);
    QSignalSpy enableNext(p.page, &TKivPluginPage::enableNext);
    QSignalSpy enableBack(p.page, &TKivPluginPage::enableBack);
    p.page->unpack();

    QCOMPARE(next.count(), 0);
    // One signal, and it disables Next: the page must not release it after the failure. Back is
    // enabled, so that another path can be chosen.
    QCOMPARE(enableNext.count(), 1);
    QCOMPARE(enableNext.at(0).at(0).toBool(), false);
    QCOMPARE(enableBack.last().at(0).toBool(), true);
    QCOMPARE(p.frame->findChild<QLabel *>(QStringLiteral("fpHead"))->text(),
             QStringLiteral("There was an error unpacking the setup files to %1. Please verify that that path exists "
                            "and is writable. You can click 'Back' to specify a new path and try again.")
                 .arg(dir));
}

void tst_TStpUnpackPage::cancelDuringUnpack()
{
    Page p;
    make(p);
    QVERIFY(package(p, QStringList()));
    const QString dir = p.f.path(QStringLiteral("unpack"));
    QVERIFY(QDir().mkpath(dir));
    TKivPluginBase::sGlobals->set(QStringLiteral("tmp_path"), dir);
    // Cancel was pressed: the first notification stops the unpack.
    p.f.pluginManager.doShutdown();
    QSignalSpy next(p.page, &TKivPluginPage::moveNext);
    QSignalSpy enableNext(p.page, &TKivPluginPage::enableNext);
    QSignalSpy enableBack(p.page, &TKivPluginPage::enableBack);
    p.page->unpack();

    // QCOMPARE wants both sides of the same type, hence the qint64.
    QCOMPARE(p.payload->lastResult(), qint64(1009));
    QVERIFY(!QFileInfo::exists(dir + QStringLiteral("/bin/tool")));
    QCOMPARE(next.count(), 0);
    // Unlike after an unwritable directory, Back must stay locked as well. Both loops also accept
    // that no signal came at all.
    for (const QList<QVariant> &args : qAsConst(enableNext))
        QCOMPARE(args.at(0).toBool(), false);
    for (const QList<QVariant> &args : qAsConst(enableBack))
        QCOMPARE(args.at(0).toBool(), false);
}

// The test class is declared in this .cpp file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(tst_TStpUnpackPage)
#include "tst_tstpunpackpage.moc"
