/*
 * Tests the dynamic UI manager on small forms, most of them built in code: connecting slots by
 * name, filling placeholders in texts, and reading and changing properties of children. Receiver
 * and FormSide write down their slot calls as text, so a test clicks or toggles a child and
 * compares the list. init and cleanup put a fresh log capture around each test function, and some
 * tests read the captured lines to see what the manager did or left alone.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "kivmarshal.h"
#include "tkivdictionary.h"
#include "tkivdictionarylist.h"
#include "tkivdynamicuimanager.h"
#include "uitestsupport.h"

// A child class whose only click signal carries an argument.
class BoolClicker : public QWidget
{
    Q_OBJECT

public:
    explicit BoolClicker(QWidget *parent)
        : QWidget(parent)
    {
    }
    // Always sends true, so a test needs no checkable button to raise the signal.
    void click() { emit clicked(true); }

signals:
    void clicked(bool checked);
};

// Receives a form's signals by slot name and counts the calls.
class Receiver : public QWidget
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void on_btnNext_clicked() { calls << QStringLiteral("next"); }
    // For the default argument moc lists this slot twice, as on_btnBack_clicked(bool) and as a
    // clone without arguments. The recorded value shows that the full form was called.
    void on_btnBack_clicked(bool checked = false) { calls << QStringLiteral("back %1").arg(checked); }
    // sender() is valid only while a signal is calling the slot. Its name tells which child the
    // wildcard "Any" was connected to.
    void on_Any_toggled(bool on) { calls << QStringLiteral("toggled %1 %2").arg(sender()->objectName()).arg(on); }
    void on_special_clicked() { calls << QStringLiteral("special"); }
    // The children share one object name, so their "which" property has to tell them apart.
    void on_dup_pressed() { calls << QStringLiteral("dup %1").arg(sender()->property("which").toInt()); }
    // The forms in these tests have no child called "missing", so connecting a Receiver gives a
    // warning for this slot.
    void on_missing_clicked() { calls << QStringLiteral("missing"); }
    // Lacks the on_ prefix and must therefore be passed over when slots are matched by name.
    void plainSlot() { calls << QStringLiteral("plain"); }
};

// The form side of wire(): its own slot for a button of the other side.
class FormSide : public QWidget
{
    Q_OBJECT

public:
    QStringList calls;

public slots:
    void on_btnOther_clicked() { calls << QStringLiteral("other"); }
};

class tst_FormWiring : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void slotsByName();
    void slotsByNameLog();
    void wireBothWays();
    void nullArguments();

    void interpolateRepeats();
    void interpolateSharedCacheEntry();
    void interpolateLeavesPlainTexts();
    void interpolateTranslates();

    void setWidgetProperty_data();
    void setWidgetProperty();
    void childOperations();
    void hideChildIfPropertyEmpty_data();
    void hideChildIfPropertyEmpty();
    void setChildProperties();

private:
    // The manager remembers text templates from one call to the next, so the labels in the
    // interpolation tests have object names that no other test function uses.
    TKivDynamicUiManager *manager() const { return TKivDynamicUiManager::defaultUiManager(); }

    QScopedPointer<LogCapture> m_log;
};

void tst_FormWiring::init()
{
    m_log.reset(new LogCapture);
}

void tst_FormWiring::cleanup()
{
    // Ends the capture after the test, also after a failed one. init would otherwise create the
    // next capture while the old one is still alive.
    m_log.reset();
}

// root, in search order: an unnamed check box, a group holding the check
// box "first", the check box "second", btnNextX, btnNext, "special"
// (clicked(bool) only), two buttons named "dup", btnBack.
static QWidget *buildForm()
{
    // The caller owns the returned root, and the children are deleted with it. Their order of
    // creation matters, since it decides which child a search finds first.
    QWidget *root = new QWidget;
    new QCheckBox(root);
    QWidget *group = new QWidget(root);
    group->setObjectName(QStringLiteral("group"));
    (new QCheckBox(group))->setObjectName(QStringLiteral("first"));
    (new QCheckBox(root))->setObjectName(QStringLiteral("second"));
    (new QPushButton(root))->setObjectName(QStringLiteral("btnNextX"));
    (new QPushButton(root))->setObjectName(QStringLiteral("btnNext"));
    (new BoolClicker(root))->setObjectName(QStringLiteral("special"));
    for (int i = 1; i <= 2; ++i) {
        QPushButton *dup = new QPushButton(root);
        dup->setObjectName(QStringLiteral("dup"));
        // Numbers the twins 1 and 2 in search order.
        dup->setProperty("which", i);
    }
    (new QPushButton(root))->setObjectName(QStringLiteral("btnBack"));
    return root;
}

void tst_FormWiring::slotsByName()
{
    QScopedPointer<QWidget> root(buildForm());
    Receiver receiver;
    // Has to be announced before the call that causes it. QtTest also fails the test if the
    // message never comes, so this line checks the warning as well.
    QTest::ignoreMessage(QtWarningMsg, "QMetaObject::connectSlotsByName: No matching signal for on_missing_clicked()");
    manager()->connectSlotsByName(root.data(), &receiver);

    // "btnNextX" begins with the wanted name and comes before "btnNext" in the form, so a match by
    // prefix would connect the wrong button.
    root->findChild<QPushButton *>("btnNextX")->click();
    QVERIFY(receiver.calls.isEmpty());
    root->findChild<QPushButton *>("btnNext")->click();
    QCOMPARE(receiver.calls, QStringList() << "next");

    // The wildcard takes the first named child with the signal, in search
    // order: the unnamed box and the later ones stay unconnected.
    receiver.calls.clear();
    const QList<QCheckBox *> boxes = root->findChildren<QCheckBox *>();
    QCOMPARE(boxes.count(), 3);
    QVERIFY(boxes.first()->objectName().isEmpty());
    boxes.first()->toggle();
    root->findChild<QCheckBox *>("second")->toggle();
    QVERIFY(receiver.calls.isEmpty());
    // The box goes from unchecked to checked, so the slot receives true, which is written as 1.
    root->findChild<QCheckBox *>("first")->toggle();
    QCOMPARE(receiver.calls, QStringList() << "toggled first 1");

    // clicked() takes clicked(bool) when the child has nothing else.
    receiver.calls.clear();
    root->findChild<BoolClicker *>("special")->click();
    QCOMPARE(receiver.calls, QStringList() << "special");

    // Of two children with the same name only the first is connected.
    receiver.calls.clear();
    // click() also emits pressed(), the signal that on_dup_pressed waits for. Had both buttons
    // been connected, the list would hold "dup 2" too.
    for (QPushButton *button : root->findChildren<QPushButton *>("dup"))
        button->click();
    QCOMPARE(receiver.calls, QStringList() << "dup 1");

    // A slot with a default argument is connected once, by its full form.
    receiver.calls.clear();
    // A button that is not checkable sends clicked(false), hence "back 0". If the clone were
    // connected as well, the list would have two entries.
    root->findChild<QPushButton *>("btnBack")->click();
    QCOMPARE(receiver.calls, QStringList() << "back 0");
}

void tst_FormWiring::slotsByNameLog()
{
    QScopedPointer<QWidget> root(buildForm());
    Receiver receiver;
    receiver.setObjectName(QStringLiteral("receiver"));
    QTest::ignoreMessage(QtWarningMsg, "QMetaObject::connectSlotsByName: No matching signal for on_missing_clicked()");
    manager()->connectSlotsByName(root.data(), &receiver);
    QVERIFY(m_log->contains("@@@@@@@@ connecting slots on object : receiver"));
    QVERIFY(m_log->contains("found potential connecion slot : on_btnNext_clicked()"));
    QVERIFY(m_log->contains("found method: clicked() on object : btnNext"));
    QVERIFY(m_log->contains("found method: toggled(bool) on object : first"));
    // The log names the signal as the slot spells it, clicked(), although this child declares only
    // clicked(bool).
    QVERIFY(m_log->contains("found method: clicked() on object : special"));
    QVERIFY(m_log->contains("found potential connecion slot : on_missing_clicked()"));
    // A slot without the prefix is not even logged as a candidate.
    QVERIFY(m_log->matching("plainSlot").isEmpty());
}

void tst_FormWiring::wireBothWays()
{
    FormSide form;
    QPushButton *next = new QPushButton(&form);
    next->setObjectName(QStringLiteral("btnNext"));
    Receiver pageWidget;
    QPushButton *other = new QPushButton(&pageWidget);
    other->setObjectName(QStringLiteral("btnOther"));
    // Only the full form of on_btnBack_clicked warns, not its clone.
    for (const char *slot : {"on_btnBack_clicked(bool)", "on_special_clicked()", "on_dup_pressed()",
                             "on_missing_clicked()"})
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("QMetaObject::connectSlotsByName: No matching signal for %1")
                                            .arg(QLatin1String(slot))));
    // One call connects both directions: children of the form to slots of the page, and children
    // of the page to slots of the form. The form holds just btnNext, so the page's slots announced
    // above find no partner.
    manager()->wire(&form, &pageWidget);

    next->click();
    other->click();
    QCOMPARE(pageWidget.calls, QStringList() << "next");
    QCOMPARE(form.calls, QStringList() << "other");
}

void tst_FormWiring::nullArguments()
{
    Receiver receiver;
    // With a null on either side the manager must return before its first log line, which is why
    // the test looks for that line.
    manager()->connectSlotsByName(nullptr, &receiver);
    manager()->connectSlotsByName(&receiver, nullptr);
    QVERIFY(m_log->matching("connecting slots").isEmpty());
}

void tst_FormWiring::interpolateRepeats()
{
    QWidget form;
    form.setWindowTitle(QStringLiteral("Install {product}"));
    QLabel *label = new QLabel(QStringLiteral("Version {v} of {product}"), &form);
    label->setObjectName(QStringLiteral("repeatLabel"));
    // The button sits one level deeper, so its text changes only if interpolate walks the whole
    // tree and not just the direct children.
    QWidget *inner = new QWidget(&form);
    QPushButton *button = new QPushButton(QStringLiteral("Use {v}"), inner);
    button->setObjectName(QStringLiteral("repeatButton"));

    TKivDictionary values(nullptr);
    values.set(QStringLiteral("v"), QStringLiteral("A"));
    values.set(QStringLiteral("product"), QStringLiteral("Editor"));
    // The list refers to the dictionary by pointer, so values set later are seen without building
    // the list again.
    const TKivDictionaryList list(QList<TKivDictionaryBase *>() << &values);
    manager()->interpolate(&form, list, nullptr);
    QCOMPARE(label->text(), QStringLiteral("Version A of Editor"));
    QCOMPARE(button->text(), QStringLiteral("Use A"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Install Editor"));
    // The pattern is anchored at its end and must match one line, so the label was given its
    // finished text in a single step and not once per placeholder.
    QVERIFY(m_log->messages().filter(QRegularExpression(":new value for property text on repeatLabel :Version A of "
                                                        "Editor$"))
                .count()
            == 1);

    // The label now reads "Version A of Editor" and has no placeholder left. It can become
    // "Version B of Editor" only if the manager kept the template "Version {v} of {product}" from
    // the first round.
    values.set(QStringLiteral("v"), QStringLiteral("B"));
    manager()->interpolate(&form, list, nullptr);
    QCOMPARE(label->text(), QStringLiteral("Version B of Editor"));
    QCOMPARE(button->text(), QStringLiteral("Use B"));

    // interpolateWidget fills the one widget only.
    values.set(QStringLiteral("v"), QStringLiteral("C"));
    manager()->interpolateWidget(label, list, nullptr);
    QCOMPARE(label->text(), QStringLiteral("Version C of Editor"));
    QCOMPARE(button->text(), QStringLiteral("Use B"));
}

void tst_FormWiring::interpolateSharedCacheEntry()
{
    TKivDictionary values(nullptr);
    values.set(QStringLiteral("w"), QStringLiteral("first value"));
    const TKivDictionaryList list(QList<TKivDictionaryBase *>() << &values);
    QLabel one(QStringLiteral("{w}"));
    one.setObjectName(QStringLiteral("sameName"));
    manager()->interpolateWidget(&one, list, nullptr);
    QCOMPARE(one.text(), QStringLiteral("first value"));

    // Same name, property and text: the template of the first is found.
    QLabel two(QStringLiteral("first value"));
    two.setObjectName(QStringLiteral("sameName"));
    // The second label has no placeholder of its own. Without the remembered "{w}" its text would
    // stay "first value" whatever the dictionary says.
    values.set(QStringLiteral("w"), QStringLiteral("second value"));
    manager()->interpolateWidget(&two, list, nullptr);
    QCOMPARE(two.text(), QStringLiteral("second value"));
}

void tst_FormWiring::interpolateLeavesPlainTexts()
{
    TKivDictionary values(nullptr);
    values.set(QStringLiteral("v"), QStringLiteral("A"));
    const TKivDictionaryList list(QList<TKivDictionaryBase *>() << &values);
    QLabel plain(QStringLiteral("No placeholders {unknown} here"));
    plain.setObjectName(QStringLiteral("plainLabel"));
    manager()->interpolate(&plain, list, nullptr);
    // A placeholder with no entry in the dictionary stays as it is, braces included, and the log
    // shows that the label was not written to at all.
    QCOMPARE(plain.text(), QStringLiteral("No placeholders {unknown} here"));
    QVERIFY(m_log->matching("on plainLabel").isEmpty());

    // Later texts set by the program are taken as they are.
    plain.setText(QStringLiteral("Now {v}"));
    // The new text differs from the one seen before, so it counts as a template of its own: "Now
    // {v}" becomes "Now A".
    manager()->interpolate(&plain, list, nullptr);
    QCOMPARE(plain.text(), QStringLiteral("Now A"));
}

void tst_FormWiring::interpolateTranslates()
{
    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(KIV_TEST_BINARY_DIR "/scriptcontext_de.qm")));
    TKivDictionary values(nullptr);
    values.set(QStringLiteral("v"), QStringLiteral("A"));
    const TKivDictionaryList list(QList<TKivDictionaryBase *>() << &values);
    // The text packs a translation context, the source text and a null string into one label text.
    // The source still holds {v}, so it is translated first and filled afterwards: "Hello {v}"
    // ends up as "Hallo A".
    QLabel label(marshalStringList(QStringList() << "ctx_init" << "Hello {v}" << QString()));
    label.setObjectName(QStringLiteral("translatedLabel"));
    manager()->interpolate(&label, list, &translator);
    QCOMPARE(label.text(), QStringLiteral("Hallo A"));
    values.set(QStringLiteral("v"), QStringLiteral("B"));
    // The label shows "Hallo A" by now, so the second round depends on the packed text having been
    // remembered.
    manager()->interpolate(&label, list, &translator);
    QCOMPARE(label.text(), QStringLiteral("Hallo B"));
}

void tst_FormWiring::setWidgetProperty_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("result");
    // The label's text after the call; a refused write must leave "start" in place.
    QTest::addColumn<QString>("text");
    QTest::newRow("declared and writable") << "text" << QVariant("written") << true << "written";
    QTest::newRow("read-only") << "selectedText" << QVariant("x") << false << "start";
    // A QPoint cannot be converted to a string, so Qt refuses the write although the property
    // exists and is writable.
    QTest::newRow("value of the wrong type") << "text" << QVariant::fromValue(QPoint(1, 2)) << false << "start";
    QTest::newRow("no such property") << "nothing" << QVariant("x") << false << "start";
    QTest::newRow("dynamic property") << "dynamicText" << QVariant("x") << false << "start";
}

void tst_FormWiring::setWidgetProperty()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(bool, result);
    QFETCH(QString, text);
    QWidget form;
    QLabel *label = new QLabel(QStringLiteral("start"), &form);
    label->setObjectName(QStringLiteral("label"));
    // Makes the dynamic property exist, so that its row shows a refusal because it is not
    // declared, not because it is absent.
    label->setProperty("dynamicText", QStringLiteral("dynamic"));

    QCOMPARE(manager()->setWidgetProperty(label, property, value), result);
    QCOMPARE(label->text(), text);
    QCOMPARE(label->property("dynamicText").toString(), QStringLiteral("dynamic"));
    // Back to the starting text, so the same row can be checked again through the lookup by child
    // name.
    label->setText(QStringLiteral("start"));
    QCOMPARE(manager()->setChildProperty(&form, QStringLiteral("label"), property, value), result);
    QCOMPARE(label->text(), text);
}

void tst_FormWiring::childOperations()
{
    QWidget form;
    QWidget *inner = new QWidget(&form);
    QLineEdit *edit = new QLineEdit(QStringLiteral("typed"), inner);
    edit->setObjectName(QStringLiteral("edit"));
    edit->setProperty("dynamicText", QStringLiteral("dynamic"));

    QCOMPARE(manager()->childProperty(&form, QStringLiteral("edit"), QStringLiteral("text")).toString(),
             QStringLiteral("typed"));
    // The dynamic property is set on the child, yet reading it gives an invalid value: only
    // properties declared by the class count, as with writing.
    QVERIFY(!manager()->childProperty(&form, QStringLiteral("edit"), QStringLiteral("dynamicText")).isValid());
    QVERIFY(!manager()->childProperty(&form, QStringLiteral("absent"), QStringLiteral("text")).isValid());
    QVERIFY(!manager()->widgetProperty(nullptr, QStringLiteral("text")).isValid());
    QVERIFY(!manager()->setWidgetProperty(nullptr, QStringLiteral("text"), QStringLiteral("x")));
    QVERIFY(!manager()->setChildProperty(&form, QStringLiteral("absent"), QStringLiteral("text"), QStringLiteral("x")));

    manager()->enableChild(&form, QStringLiteral("edit"), false);
    QVERIFY(!edit->isEnabled());
    manager()->enableChild(&form, QStringLiteral("edit"), true);
    QVERIFY(edit->isEnabled());
    manager()->hideChild(&form, QStringLiteral("edit"));
    // The form is never shown, so isVisible() would be false throughout. isHidden() reflects the
    // explicit hide and show calls.
    QVERIFY(edit->isHidden());
    manager()->showChild(&form, QStringLiteral("edit"));
    QVERIFY(!edit->isHidden());
    // Missing children and widgets change nothing.
    manager()->hideChild(&form, QStringLiteral("absent"));
    manager()->enableChild(nullptr, QStringLiteral("edit"), false);
    // Neither call above reached the line edit: it is still enabled and not hidden.
    QVERIFY(edit->isEnabled() && !edit->isHidden());
}

void tst_FormWiring::hideChildIfPropertyEmpty_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("empty text") << QString() << true;
    QTest::newRow("some text") << "Footer" << false;
}

void tst_FormWiring::hideChildIfPropertyEmpty()
{
    QFETCH(QString, text);
    QFETCH(bool, hidden);
    QWidget form;
    QLabel *footer = new QLabel(text, &form);
    footer->setObjectName(QStringLiteral("labelFooter"));
    // Starts in the opposite of the expected state, so both rows need a real change: the empty
    // label must be hidden and the one with "Footer" must be shown.
    footer->setHidden(!hidden);
    manager()->hideChildIfPropertyEmpty(&form, QStringLiteral("labelFooter"), QStringLiteral("text"));
    QCOMPARE(footer->isHidden(), hidden);
}

void tst_FormWiring::setChildProperties()
{
    QStringList previous = kivDefaultSearchPath();
    kivSetDefaultSearchPath(QStringList() << QStringLiteral(KIV_TEST_SOURCE_DIR "/data/"));
    QScopedPointer<QWidget> form(manager()->loadUi(QStringLiteral("ui/forms/pictures_form"), nullptr));
    // The search path applies to the whole process. It is put back before the first check, since a
    // failing check leaves the function and later tests would keep the changed path.
    kivSetDefaultSearchPath(previous);
    QVERIFY(form);
    QPixmap pixmap(6, 4);
    pixmap.fill(Qt::green);

    // Two labels with a pixmap property and no icon property: both set.
    QVERIFY(!manager()->setChildProperties(form.data(), QStringLiteral("pixmap"), pixmap));
    // The size identifies the picture on both labels. The call still returned false, because no
    // icon property took it.
    QCOMPARE(form->findChild<QLabel *>("firstPicture")->pixmap(Qt::ReturnByValue).size(), QSize(6, 4));
    QCOMPARE(form->findChild<QLabel *>("secondPicture")->pixmap(Qt::ReturnByValue).size(), QSize(6, 4));

    // An icon property takes the picture and ends the walk.
    QWidget holder;
    QLabel *before = new QLabel(&holder);
    QPushButton *button = new QPushButton(&holder);
    QLabel *after = new QLabel(&holder);
    QVERIFY(manager()->setChildProperties(&holder, QStringLiteral("pixmap"), pixmap) == false);
    // Removes the picture set by the call above, so that one found on the label afterwards could
    // only come from the icon call.
    after->clear();
    before->clear();
    // True reports that an icon property took the picture. The walk stops at the button, so the
    // label behind it stays empty.
    QVERIFY(manager()->setChildProperties(&holder, QStringLiteral("icon"), pixmap));
    QVERIFY(!button->icon().isNull());
    QVERIFY(after->pixmap(Qt::ReturnByValue).isNull());
}

// The moc output is included below because the classes with Q_OBJECT are defined in this source
// file.
QTEST_MAIN(tst_FormWiring)
#include "tst_formwiring.moc"
