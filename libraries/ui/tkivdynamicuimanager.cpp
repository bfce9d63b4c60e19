/*
 * Joins forms, scripts and widgets around one script engine. The constructor publishes classes,
 * prototypes and the objects system and util; runScript then evaluates a script resource,
 * optionally in a scope of its own, and callScriptFunction calls back into script code. Both put
 * the global object back and log uncaught exceptions instead of passing them on. loadUi builds a
 * form with the shared loader, wire connects two widgets by slot names, and interpolate fills in
 * texts while remembering their templates. The remaining methods reach child widgets and
 * properties by name.
 */
#include "tkivdynamicuimanager.h"

#include "kivresource.h"
#include "kivscripttypes.h"
#include "payload.h"
#include "tkivdefaultprototype.h"
#include "tkivdictionarylist.h"
#include "tkivdictionaryprototype.h"
#include "tkivdiskvolume.h"
#include "tkivdynamicuiutil.h"
#include "tkiviconitemdelegate.h"
#include "tkivlistwidgetitemprototype.h"
#include "tkivlistwidgetprototype.h"
#include "tkivlog.h"
#include "tkivpayload.h"
#include "tkivscriptconfiguration.h"
#include "tkivsystem.h"
#include "tkivtranslatorcache.h"
#include "tkivuiloader.h"
#include "tkivxmlnodeprototype.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QHash>
#include <QIcon>
#include <QItemDelegate>
#include <QListWidget>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPixmap>
#include <QVector>
#include <QWidget>

TKivDynamicUiManager *TKivDynamicUiManager::sDefaultUiManager = nullptr;

namespace {

// new Payload(parent): a payload of the standard marker.
QScriptValue constructPayload(QScriptContext *context, QScriptEngine *engine)
{
    // A missing argument or one that wraps no object gives null, so new Payload() makes a payload
    // without a parent.
    QObject *parent = context->argument(0).toQObject();
    return TKivDynamicUiManager::wrapConstructed(new TKivPayload(parent, QStringLiteral(PAYLOAD_MARKER)), context,
                                                 engine);
}

// Volumes reach scripts as toolkit objects that C++ keeps owning.
QScriptValue diskVolumeToScript(QScriptEngine *engine, TKivDiskVolume *const &volume)
{
    return engine->newQObject(volume, QScriptEngine::QtOwnership);
}

// A value that wraps no disk volume arrives in C++ as null, not as a script error, so functions
// taking a volume have to expect null.
void diskVolumeFromScript(const QScriptValue &value, TKivDiskVolume *&volume)
{
    volume = qobject_cast<TKivDiskVolume *>(value.toQObject());
}

// Must be called before clearExceptions(), which drops the exception and its line number.
QString exceptionLine(const QString &where, const QScriptEngine &engine)
{
    // One arg() call: the script's own text may hold "%1".
    return QStringLiteral("script %1 had uncaught exception: %2 at line %3")
        .arg(where, engine.uncaughtException().toString(), QString::number(engine.uncaughtExceptionLineNumber()));
}

// Whether value is object or has it on its prototype chain.
bool chainHolds(QScriptValue value, const QScriptValue &object)
{
    // The depth limit ends the walk even on a very long chain; the answer is then false.
    for (int depth = 0; value.isObject() && depth < 1000; ++depth) {
        if (value.strictlyEquals(object))
            return true;
        value = value.prototype();
    }
    return false;
}

} // namespace

// Sets up the engine in a fixed order: types and the global object first, then what is published
// on that object, then conversions and prototypes.
TKivDynamicUiManager::TKivDynamicUiManager(const QStringList &list)
    : m_list(list)
{
    kivRegisterScriptTypes();
    // Kept for good, because runScript and callScriptFunction swap the engine's global object for
    // a time. It has to be set before the first class is published below.
    m_globalObject = m_engine.globalObject();
    m_engine.installTranslatorFunctions();

    registerClass<TKivDynamicUiUtil>();
    qRegisterMetaType<TKivPayload *>();
    // Published under a name other than its C++ class name, and with a real constructor, so
    // scripts can write new Payload(parent).
    publishClass(&TKivPayload::staticMetaObject, QStringLiteral("Payload"), &constructPayload);
    registerClass<TKivIconItemDelegate>();
    registerClass<QItemDelegate>();
    registerClass<QAbstractItemView>();
    registerClass<QListWidget>();
    registerClass<TKivScriptConfiguration>();

    qScriptRegisterMetaType<TKivDiskVolume *>(&m_engine, &diskVolumeToScript, &diskVolumeFromScript);

    // Prototypes live as long as the engine: no parent, never deleted.
    m_engine.setDefaultPrototype(qMetaTypeId<QListWidget *>(),
                                 m_engine.newQObject(new TKivListWidgetPrototype(nullptr), QScriptEngine::QtOwnership));
    // A list item is not a QObject, so scripts reach its functions through the prototype tied to
    // its pointer type.
    m_engine.setDefaultPrototype(
        qMetaTypeId<QListWidgetItem *>(),
        m_engine.newQObject(new TKivListWidgetItemPrototype(nullptr), QScriptEngine::QtOwnership));
    m_engine.setDefaultPrototype(qMetaTypeId<TKivDictionary *>(),
                                 m_engine.newQObject(new TKivDictionaryPrototype(nullptr), QScriptEngine::QtOwnership));
    m_engine.setDefaultPrototype(qMetaTypeId<TKivIconItemDelegate *>(),
                                 m_engine.newQObject(new TKivDefaultPrototype(nullptr), QScriptEngine::QtOwnership));
    m_engine.setDefaultPrototype(qMetaTypeId<TKivXmlNode *>(),
                                 m_engine.newQObject(new TKivXmlNodePrototype(nullptr), QScriptEngine::QtOwnership));

    // Never deleted, like the engine.
    setGlobalProperty(QStringLiteral("system"), new TKivSystem(nullptr));
    setGlobalProperty(QStringLiteral("util"), new TKivDynamicUiUtil(nullptr));

    // A handler connected by a script runs outside runScript and
    // callScriptFunction: its exception would stay pending.
    QObject::connect(&m_engine, &QScriptEngine::signalHandlerException, &m_engine, [this](const QScriptValue &) {
        // The script's file is read from the exception object itself, since no script name is at
        // hand when a signal fires. This has to come before the exceptions are cleared.
        const QString file = m_engine.uncaughtException().property(QStringLiteral("fileName")).toString();
        kivDebug(exceptionLine(file, m_engine));
        m_engine.clearExceptions();
    });
}

TKivDynamicUiManager::~TKivDynamicUiManager() = default;

// Made on the first call and returned by later ones, so all callers share one engine, its global
// objects and the remembered templates.
TKivDynamicUiManager *TKivDynamicUiManager::defaultUiManager()
{
    if (!sDefaultUiManager)
        sDefaultUiManager = new TKivDynamicUiManager(QStringList());
    return sDefaultUiManager;
}

// Writes to the global object saved at construction, not to the engine's current one. A value set
// while a script runs in its own scope therefore still reaches later scripts.
void TKivDynamicUiManager::setGlobalValue(const QString &name, const QScriptValue &value)
{
    m_globalObject.setProperty(name, value, QScriptValue::KeepExistingFlags);
}

// With Qt ownership the script engine never deletes the object, so the C++ side must keep it alive
// as long as scripts can use it.
void TKivDynamicUiManager::setGlobalProperty(const QString &name, QObject *object)
{
    setGlobalValue(name, m_engine.newQObject(object, QScriptEngine::QtOwnership));
}

void TKivDynamicUiManager::publishClass(const QMetaObject *metaObject, const QString &name,
                                        QScriptEngine::FunctionSignature constructor)
{
    // An empty name means the C++ class name. TKivPayload, for example, passes a name of its own
    // and appears to scripts as Payload.
    const QString global = name.isEmpty() ? QString::fromLatin1(metaObject->className()) : name;
    setGlobalValue(global, m_engine.newQMetaObject(metaObject, m_engine.newFunction(constructor)));
}

// Wraps a freshly made object for a script constructor, with or without new. Under automatic
// ownership an object without a parent belongs to the script engine and may be collected; one with
// a parent is left to that parent.
QScriptValue TKivDynamicUiManager::wrapConstructed(QObject *object, QScriptContext *context, QScriptEngine *engine)
{
    // Under new the engine has already made the this object with the right prototype, so that
    // object is turned into the wrapper.
    if (context->isCalledAsConstructor())
        return engine->newQObject(context->thisObject(), object, QScriptEngine::AutoOwnership);
    // A plain call has no such object. The prototype is taken from the called function by hand, so
    // that both ways of calling give the same kind of object.
    QScriptValue wrapper = engine->newQObject(object, QScriptEngine::AutoOwnership);
    wrapper.setPrototype(context->callee().property(QStringLiteral("prototype")));
    return wrapper;
}

// A constructor for classes that scripts may name but not create: it makes no C++ object.
QScriptValue TKivDynamicUiManager::constructNothing(QScriptContext *context, QScriptEngine *engine)
{
    // Under new the engine needs an object back: anything else crashes it.
    return context->isCalledAsConstructor() ? context->thisObject() : engine->undefinedValue();
}

// Runs the resource name.js. If scope is an object, it acts as the global object during the run,
// so the script's variables stay on it, and the former global object becomes its prototype, so
// shared names remain visible. Otherwise the script runs on the current global object. Failures
// are logged, not returned.
void TKivDynamicUiManager::runScript(const QString &name, QScriptValue &scope)
{
    if (name.isEmpty()) {
        kivDebug(QStringLiteral("empty script could not be loaded"));
        return;
    }
    kivDebug(QStringLiteral("Loading script %1").arg(name));
    const QString fileName = name + QStringLiteral(".js");
    QByteArray bytes = kivLoadResource(fileName, QStringList());
    // The text ends at the first zero byte, so "a=1" followed by a zero and more bytes runs as
    // "a=1".
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString program = QString::fromLatin1(bytes);
    // A missing resource, an empty file and one that starts with a zero byte all end here, before
    // the engine's state has been touched.
    if (program.isEmpty()) {
        kivDebug(QStringLiteral("Could not open script file %1 for reading").arg(fileName));
        return;
    }

    // Taken from the engine, not from m_globalObject, because a script may start another: the
    // inner run must return to the outer one's scope.
    const QScriptValue previous = m_engine.globalObject();
    QScriptContext *context = m_engine.pushContext();
    if (scope.isObject()) {
        // A scope already behind the global object would close a cycle.
        if (!chainHolds(previous, scope))
            scope.setPrototype(previous);
        // The activation object receives the variables the script declares, while the global
        // object serves names looked up inside functions. Both are set to scope so that the two
        // agree.
        context->setActivationObject(scope);
        context->setThisObject(scope);
        m_engine.setGlobalObject(scope);
    } else {
        context->setActivationObject(previous);
        context->setThisObject(previous);
    }
    // The file name gives qsTr its context (the base name, as lupdate
    // has it) and the error lines their numbers.
    m_engine.evaluate(program, fileName, 1);
    // Cleared after logging, as a pending exception would otherwise be taken for one of the next
    // evaluation.
    if (m_engine.hasUncaughtException()) {
        kivDebug(exceptionLine(fileName, m_engine));
        m_engine.clearExceptions();
    }
    // Undone in reverse order: first the global object, then the context pushed above. No return
    // may be put between the push and this point.
    if (scope.isObject())
        m_engine.setGlobalObject(previous);
    m_engine.popContext();
}

// Calls a script function, with globalObject in place of the engine's own if it is an object.
// Unlike runScript it leaves the prototype of that object alone, so the object must already lead
// to the names the function uses.
QScriptValue TKivDynamicUiManager::callScriptFunction(QScriptValue function, QScriptValue globalObject,
                                                      QScriptValue thisObject, QList<QScriptValue> args)
{
    const QScriptValue previous = m_engine.globalObject();
    const bool swap = globalObject.isObject();
    if (swap)
        m_engine.setGlobalObject(globalObject);
    QScriptValue result = function.call(thisObject, args);
    if (m_engine.hasUncaughtException()) {
        kivDebug(exceptionLine(function.toString(), m_engine));
        m_engine.clearExceptions();
        // An invalid value tells the caller that the function threw; a function that returns
        // nothing gives undefined, which is a valid value.
        result = QScriptValue();
    }
    if (swap)
        m_engine.setGlobalObject(previous);
    return result;
}

// Forms ----------------------------------------------------------------

QWidget *TKivDynamicUiManager::loadUi(const QString &name, QWidget *parent) const
{
    // Null is returned in three cases, each with a log line of its own: an empty name, a resource
    // that is missing or empty, and bytes that are no form.
    if (name.isEmpty()) {
        kivDebug(QStringLiteral("empty form could not be loaded"));
        return nullptr;
    }
    const QString fileName = name + QStringLiteral(".ui");
    kivDebug(QStringLiteral("Loading form %1").arg(fileName));
    QByteArray bytes = kivLoadResource(fileName, QStringList());
    if (bytes.isEmpty()) {
        kivDebug(QStringLiteral("Could not load resource %1.").arg(fileName));
        return nullptr;
    }
    // The shared loader is used on purpose: a new one for each form would repeat its setup. With a
    // null parent the caller owns the form.
    QWidget *form = TKivUILoader::processLoader()->loadForm(bytes, parent);
    if (!form)
        kivDebug(QStringLiteral("Could not load UI file: %1").arg(fileName));
    return form;
}

// Connects slots of receiver named on_CHILD_SIGNAL to signals of root's descendants. For
// on_btnNext_clicked(), the child is btnNext and the signal clicked(). A slot named on_Any_SIGNAL
// takes any named child that has the signal. Each slot is connected to the first child that fits,
// in the order findChildren gives; root itself is not searched.
void TKivDynamicUiManager::connectSlotsByName(QObject *root, QObject *receiver) const
{
    if (!root || !receiver)
        return;
    kivDebug(QStringLiteral("@@@@@@@@ connecting slots on object : %1").arg(receiver->objectName()));
    const QList<QObject *> descendants = root->findChildren<QObject *>();
    const QMetaObject *receiverMeta = receiver->metaObject();
    const int methodCount = receiverMeta->methodCount();

    for (int i = 0; i < methodCount; ++i) {
        // Indices start at zero, so inherited methods are looked at as well as those of the
        // receiver's own class.
        const QMetaMethod slot = receiverMeta->method(i);
        const QByteArray signature = slot.methodSignature();
        if (!signature.startsWith("on_"))
            continue;
        kivDebug(QStringLiteral("found potential connecion slot : %1").arg(QString::fromLatin1(signature)));

        bool connected = false;
        for (QObject *child : descendants) {
            // Children without a name are passed over, even for on_Any_ slots.
            const QByteArray childName = child->objectName().toLatin1();
            if (childName.isEmpty())
                continue;
            // The closing underscore keeps a child named btn from claiming a slot meant for
            // btnNext.
            const QByteArray prefix = "on_" + childName + '_';
            QByteArray signalPart;
            if (signature.startsWith(prefix))
                signalPart = signature.mid(prefix.size());
            else if (signature.startsWith("on_Any_"))
                signalPart = signature.mid(7);
            else
                continue;

            const QMetaObject *childMeta = child->metaObject();
            int signalIndex = childMeta->indexOfSignal(signalPart.constData());
            if (signalIndex < 0) {
                // A slot with fewer arguments takes a signal with more.
                const QByteArray stem = signalPart.left(signalPart.size() - 1);
                // Example: for on_box_toggled() the part is "toggled()", which a check box does
                // not have. The stem "toggled(" matches "toggled(bool)", and the slot simply
                // ignores the argument. The open bracket in the stem prevents a match with a
                // longer signal name.
                for (int m = 0; m < childMeta->methodCount(); ++m) {
                    const QMetaMethod candidate = childMeta->method(m);
                    if (candidate.methodType() == QMetaMethod::Signal
                        && candidate.methodSignature().startsWith(stem)) {
                        signalIndex = m;
                        break;
                    }
                }
            }
            if (signalIndex < 0)
                continue;
            // The stem compares text only, so connect() makes the final check of the argument
            // types. If it refuses, the search goes on with the next child.
            if (!QObject::connect(child, childMeta->method(signalIndex), receiver, slot, Qt::AutoConnection))
                continue;
            kivDebug(QStringLiteral("found method: %1 on object : %2")
                         .arg(QString::fromLatin1(signalPart), child->objectName()));
            connected = true;
            break;
        }
        if (connected) {
            // The overloads made for default arguments share the connection.
            while (i + 1 < methodCount && (receiverMeta->method(i + 1).attributes() & QMetaMethod::Cloned))
                ++i;
        } else if (!(slot.attributes() & QMetaMethod::Cloned)) {
            // Reported for the full signature only. A shortened overload is tried just when the
            // full one before it found nothing, so its failure would repeat the warning.
            qWarning("QMetaObject::connectSlotsByName: No matching signal for %s", signature.constData());
        }
    }
}

// Each widget may hold slots for the children of the other, so both directions are tried. A null
// on either side makes both calls do nothing.
void TKivDynamicUiManager::wire(QWidget *a, QWidget *b) const
{
    connectSlotsByName(a, b);
    connectSlotsByName(b, a);
}

namespace {

// The indices of a class's text properties; a window's refresh looks at
// every widget's, thousands of properties in all.
const QVector<int> &textProperties(const QMetaObject *meta)
{
    // Filled once per class and kept for the life of the process. The key is the address of the
    // meta object, which is the same for all widgets of a class.
    static QHash<const QMetaObject *, QVector<int>> known;
    auto it = known.constFind(meta);
    if (it == known.constEnd()) {
        QVector<int> indices;
        for (int i = 0; i < meta->propertyCount(); ++i) {
            if (qstrcmp(meta->property(i).typeName(), "QString") == 0)
                indices.append(i);
        }
        it = known.insert(meta, indices);
    }
    return it.value();
}

} // namespace

// Replaces each text property by its filled-in template. If the text T of a label named title
// becomes R, the cache keeps T under "title:text:R". The next call reads R, finds T there and
// builds the new text from T again, so values can change any number of times. A text the cache
// does not know is taken as a template itself.
void TKivDynamicUiManager::interpolateWidget(QWidget *widget, const TKivDictionaryList &list,
                                             QTranslator *translator)
{
    if (!widget)
        return;
    const QMetaObject *meta = widget->metaObject();
    for (const int i : textProperties(meta)) {
        const QMetaProperty property = meta->property(i);
        const QString current = property.read(widget).toString();
        // Widget and property name are part of the key, so two labels that happen to show the same
        // text keep their own templates.
        const QString prefix = widget->objectName() + QLatin1Char(':') + QString::fromLatin1(property.name())
            + QLatin1Char(':');
        const QString templ = m_interpolationCache.value(prefix + current, current);
        QString source = templ;
        // Translation comes before the values are filled in, because the translator is given the
        // template and not the finished text. Without a translator the template is used as it
        // stands.
        if (translator) {
            bool ok = false;
            source = TKivTranslatorCache::localizeString(templ, translator, &ok);
        }
        const QString result = list.interpolateString(source, translator);
        if (result == templ)
            continue;
        TKivObject::logDebug(QStringLiteral("new value for property %1 on %2 :%3")
                                 .arg(QString::fromLatin1(property.name()), widget->objectName(), result));
        property.write(widget, result);
        // Filed under the new text, since that is what the next call will read from the property.
        m_interpolationCache.insert(prefix + result, templ);
        TKivObject::logDebug(QStringLiteral("remembering template of %1 : %2").arg(prefix + result, templ));
    }
}

// Covers the widget and all its descendants at every depth. The list of children is taken once,
// before their texts change.
void TKivDynamicUiManager::interpolate(QWidget *widget, const TKivDictionaryList &list, QTranslator *translator)
{
    if (!widget)
        return;
    interpolateWidget(widget, list, translator);
    const QList<QWidget *> children = widget->findChildren<QWidget *>();
    for (QWidget *child : children)
        interpolateWidget(child, list, translator);
}

// Widget and property operations ----------------------------------------

namespace {

// Null for a null widget as well as for an unknown name, which lets the callers below do without
// checks of their own.
QWidget *findDescendant(QWidget *w, const QString &name)
{
    return w ? w->findChild<QWidget *>(name) : nullptr;
}

} // namespace

void TKivDynamicUiManager::enableChild(QWidget *w, const QString &name, bool enable) const
{
    if (QWidget *child = findDescendant(w, name))
        child->setEnabled(enable);
}

void TKivDynamicUiManager::showChild(QWidget *w, const QString &name) const
{
    if (QWidget *child = findDescendant(w, name))
        child->show();
}

void TKivDynamicUiManager::hideChild(QWidget *w, const QString &name) const
{
    if (QWidget *child = findDescendant(w, name))
        child->hide();
}

// Returns false for a null widget, an unknown property or a value that the property does not
// accept.
bool TKivDynamicUiManager::setWidgetProperty(QWidget *w, const QString &property, const QVariant &value) const
{
    if (!w)
        return false;
    const QMetaObject *meta = w->metaObject();
    // Finds declared properties only. A name the class does not declare is refused, whereas
    // QObject::setProperty() would add it as a dynamic property.
    const int index = meta->indexOfProperty(property.toLocal8Bit().constData());
    if (index < 0)
        return false;
    return meta->property(index).write(w, value);
}

bool TKivDynamicUiManager::setChildProperty(QWidget *w, const QString &name, const QString &property,
                                            const QVariant &value) const
{
    QWidget *child = findDescendant(w, name);
    return child && setWidgetProperty(child, property, value);
}

// An invalid QVariant stands for a null widget as well as for an unknown property, so callers
// cannot tell the two apart.
QVariant TKivDynamicUiManager::widgetProperty(QWidget *w, const QString &property) const
{
    if (!w)
        return QVariant();
    const QMetaObject *meta = w->metaObject();
    const int index = meta->indexOfProperty(property.toLocal8Bit().constData());
    return index < 0 ? QVariant() : meta->property(index).read(w);
}

QVariant TKivDynamicUiManager::childProperty(QWidget *w, const QString &name, const QString &property) const
{
    return widgetProperty(findDescendant(w, name), property);
}

void TKivDynamicUiManager::hideChildIfPropertyEmpty(QWidget *w, const QString &name, const QString &property) const
{
    // A missing child or property gives an invalid value whose text is empty, so it takes the
    // hiding branch, which does nothing if there is no child.
    if (childProperty(w, name, property).toString().isEmpty())
        defaultUiManager()->hideChild(w, name);
    else
        defaultUiManager()->showChild(w, name);
}

bool TKivDynamicUiManager::setChildProperties(QWidget *w, const QString &property, const QPixmap &pixmap) const
{
    if (!w)
        return false;
    const QByteArray propertyName = property.toLocal8Bit();
    const QList<QWidget *> children = w->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QMetaObject *meta = child->metaObject();
        const int index = meta->indexOfProperty(propertyName.constData());
        if (index < 0)
            continue;
        // The declared type decides the form of the value: a QPixmap property takes the picture as
        // it is, a QIcon property an icon made from it. A property of the same name but another
        // type is left alone.
        const QMetaProperty metaProperty = meta->property(index);
        if (qstrcmp(metaProperty.typeName(), "QPixmap") == 0) {
            metaProperty.write(child, pixmap);
        } else if (qstrcmp(metaProperty.typeName(), "QIcon") == 0) {
            metaProperty.write(child, QIcon(pixmap));
            return true;
        }
    }
    return false;
}
