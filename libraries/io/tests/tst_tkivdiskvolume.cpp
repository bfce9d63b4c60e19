/*
 * Checks a TKivDiskVolume built straight from constructor arguments, reading the same values
 * through its getters, its Qt properties and a script engine. The read-only rule is tested twice:
 * once on the meta-object and once by scripts that try to assign. The values are fixed in the
 * tests, so nothing depends on the disks of the machine.
 */
#include <QScriptEngine>
#include <QtTest>

#include "logcapture.h"
#include "tkivdiskvolume.h"

class tst_TKivDiskVolume : public QObject
{
    Q_OBJECT

private slots:
    void properties();
    void scriptSeesReadOnlyValues_data();
    void scriptSeesReadOnlyValues();
    void availableVolumes();
};

void tst_TKivDiskVolume::properties()
{
    // Must exist before the volume, since the constructor is what writes the expected message.
    LogCapture log;
    // The total needs more than 32 bits, so a getter or property that narrowed it would fail
    // below.
    const TKivDiskVolume volume("/mnt/data", "Data", "ext4", 1234, 99999999999ULL, true, false, true, false);
    QCOMPARE(log.messages(), QStringList{"DISK VOLUME: /mnt/data"});
    QCOMPARE(volume.path(), QString("/mnt/data"));
    QCOMPARE(volume.title(), QString("Data"));
    QCOMPARE(volume.type(), QString("ext4"));
    QCOMPARE(volume.freeBytes(), 1234ULL);
    QCOMPARE(volume.totalBytes(), 99999999999ULL);
    QVERIFY(!volume.parent());

    const QMetaObject *meta = volume.metaObject();
    QStringList names;
    // Starting at propertyOffset() leaves out the properties inherited from QObject, such as
    // objectName. The names come in declaration order, so reordering them in the class breaks the
    // comparison.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        QVERIFY(!meta->property(i).isWritable());
        names.append(QString::fromLatin1(meta->property(i).name()));
    }
    QCOMPARE(names, QStringList({"title", "path", "freeBytes", "totalBytes", "writable", "unmountable",
                                 "removable", "defaultvolume", "type"}));
    QCOMPARE(volume.property("removable").toBool(), true);
    QCOMPARE(volume.property("totalBytes").toULongLong(), 99999999999ULL);
}

void tst_TKivDiskVolume::scriptSeesReadOnlyValues_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");
    QTest::newRow("only writable is true")
        << "[v.writable, v.unmountable, v.removable, v.defaultvolume].join()" << "true,false,false,false";
    QTest::newRow("texts") << "v.title + '|' + v.path + '|' + v.type" << "Home|/home|xfs";
    QTest::newRow("byte counts") << "v.freeBytes + '/' + v.totalBytes" << "4096/8192";
    // The script's value is its last expression, so this reads the property back after the
    // assignment. The assignment must fail silently: an exception would fail the test.
    QTest::newRow("setting freeBytes changes nothing") << "v.freeBytes = 1; v.freeBytes" << "4096";
    QTest::newRow("setting a flag changes nothing") << "v.writable = false; v.writable" << "true";
}

void tst_TKivDiskVolume::scriptSeesReadOnlyValues()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    TKivDiskVolume volume("/home", "Home", "xfs", 4096, 8192, true, false, false, false);
    QScriptEngine engine;
    // QtOwnership keeps the engine from deleting the volume, which lives on the stack.
    engine.globalObject().setProperty("v", engine.newQObject(&volume, QScriptEngine::QtOwnership));
    const QScriptValue result = engine.evaluate(script);
    QVERIFY2(!engine.hasUncaughtException(), qPrintable(result.toString()));
    QCOMPARE(result.toString(), expected);
    QCOMPARE(volume.freeBytes(), 4096ULL);
}

void tst_TKivDiskVolume::availableVolumes()
{
    QVERIFY(TKivDiskVolume::availableVolumes().isEmpty());
}

QTEST_GUILESS_MAIN(tst_TKivDiskVolume)
#include "tst_tkivdiskvolume.moc"
