/*
 * Exercises the reference counting, the locking calls and the log output of TKivObject, mostly
 * through a subclass that sets a caller's flag when it is destroyed. A new object already holds
 * one reference, so an expected count is one more than the number of retain() calls. Tests of log
 * text create a LogCapture before the calls and compare its messages afterwards.
 */
#include <QRegularExpression>
#include <QtTest>

#include <unistd.h>

#include "logcapture.h"
#include "refcount.h"
#include "tkivobject.h"

namespace {

class Tracked : public TKivObject
{
public:
    // The flag belongs to the caller and must outlive the object, because the destructor writes
    // through this pointer.
    explicit Tracked(bool *gone) : m_gone(gone) {}
    // Copies share the flag pointer, so the flag tells that one of them is gone, not which one.
    Tracked(const Tracked &other) = default;
    Tracked &operator=(const Tracked &other) = default;
    ~Tracked() override { *m_gone = true; }

private:
    bool *m_gone;
};

} // namespace

class tst_TKivObject : public QObject
{
    Q_OBJECT

private slots:
    void countsAndDeletes();
    void copyAndAssignKeepCountsApart();
    void noLocking();
    void releaseLogLine();
    void logFunctions_data();
    void logFunctions();
};

void tst_TKivObject::countsAndDeletes()
{
    bool gone = false;
    Tracked *object = new Tracked(&gone);
    object->retain();
    object->retain();
    // Construction and two retains make 3, so the releases return 2, 1 and 0. The object deletes
    // itself at 0 and must not be used after that.
    QCOMPARE(object->release(), 2L);
    QCOMPARE(object->release(), 1L);
    QVERIFY(!gone);
    QCOMPARE(object->release(), 0L);
    QVERIFY(gone);
}

void tst_TKivObject::copyAndAssignKeepCountsApart()
{
    bool gone = false;
    Tracked *a = new Tracked(&gone);
    a->retain();
    a->retain();
    // The copy starts at its own count of 1 although its source stands at 3; with a copied count
    // its single release below would not delete it.
    Tracked *copy = new Tracked(*a);
    QCOMPARE(refCount(copy), 1L);
    QCOMPARE(refCount(a), 3L);

    Tracked *b = new Tracked(&gone);
    b->retain();
    *b = *a;
    // Assignment leaves the target's count alone: b had 1 + 1 = 2 references before it and still
    // has them.
    QCOMPARE(refCount(b), 2L);
    QCOMPARE(refCount(a), 3L);

    QCOMPARE(copy->release(), 0L);
    QCOMPARE(b->release(), 1L);
    QCOMPARE(b->release(), 0L);
    QCOMPARE(a->release(), 2L);
    QCOMPARE(a->release(), 1L);
    QCOMPARE(a->release(), 0L);
}

void tst_TKivObject::noLocking()
{
    bool gone = false;
    Tracked object(&gone);
    QVERIFY(!object.lock(1000));
    object.unlock();
}

void tst_TKivObject::releaseLogLine()
{
    LogCapture log;
    bool gone = false;
    Tracked *object = new Tracked(&gone);
    object->retain();
    object->release();
    // The address is taken while the object exists; the next release deletes it.
    const QString address = QString::number(quintptr(object), 16);
    object->release();
    const QStringList lines = log.messages();
    QCOMPARE(lines.size(), 2);
    const QRegularExpression re(QStringLiteral("^releasing object at ([ 0-9a-f]{4,}) \\(([ 0-9a-f]{4,})\\) with refcount (\\d+)$"));
    const QRegularExpressionMatch first = re.match(lines.at(0));
    QVERIFY2(first.hasMatch(), qPrintable(lines.at(0)));
    QCOMPARE(first.captured(1).trimmed(), address);
    // The logged number is the count before the decrement: 2 for the first release, 1 for the
    // last.
    QCOMPARE(first.captured(3), QStringLiteral("2"));
    const QRegularExpressionMatch second = re.match(lines.at(1));
    QVERIFY2(second.hasMatch(), qPrintable(lines.at(1)));
    QCOMPARE(second.captured(3), QStringLiteral("1"));
}

void tst_TKivObject::logFunctions_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString pid = QString::number(::getpid());
    QTest::newRow("debug") << 0 << "hello" << pid + ":hello";
    QTest::newRow("percent doubled") << 0 << "50% done" << pid + ":50%% done";
    // Non-ASCII text arrives as written, not as its bytes read one by one.
    QTest::newRow("utf-8 kept") << 0 << QString::fromUtf8("Größe 日本") << pid + QString::fromUtf8(":Größe 日本");
    QTest::newRow("error") << 1 << "bad" << pid + ":Error  bad";
    QTest::newRow("error with code") << 2 << "bad" << pid + ":Error 42 bad";
}

void tst_TKivObject::logFunctions()
{
    QFETCH(int, function);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    LogCapture log;
    if (function == 0)
        TKivObject::logDebug(text);
    else if (function == 1)
        TKivObject::logError(text);
    else
        TKivObject::logError(42, text);
    QCOMPARE(log.messages(), QStringList(expected));
}

QTEST_GUILESS_MAIN(tst_TKivObject)
#include "tst_tkivobject.moc"
