#ifndef TKIVDYNAMICUIMANAGER_H
#define TKIVDYNAMICUIMANAGER_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <type_traits>

class QPixmap;
class QTranslator;
class QWidget;
class TKivDictionaryList;

// The one script engine and form loader of the process. Scripts run from
// resources on a scope object of their caller's choice; forms are loaded,
// wired to objects by name and have their placeholders filled.
//
// Scopes: runScript(name, scope) makes the current global object the
// scope's prototype and runs the script with the scope as its variable
// object, "this" and global object. Everything the script declares or
// assigns at top level lands on the scope, and functions it defines keep
// the scope in their scope chain: when they run later, as signal handlers
// connected with signal.connect(fn) or through callScriptFunction, they
// still see the scope's names first and the real globals behind them. Two
// scopes never see each other's names. An empty scope value runs the
// script on the global object itself.
//
// An object with a script scope of its own:
//     QScriptEngine *engine = manager->engine();
//     QScriptValue scope = engine->newObject();
//     scope.setProperty("page", engine->newQObject(page, QScriptEngine::QtOwnership));
//     manager->runScript("ui/page/page_init", scope);
//     QScriptValue prepare = scope.property("prepare"); // scope first, then globals
//     if (prepare.isFunction())
//         answer = manager->callScriptFunction(prepare, scope, QScriptValue(), {});
// With no "this" given, the function sees the scope as "this".
class TKivDynamicUiManager
{
public:
    explicit TKivDynamicUiManager(const QStringList &list);
    virtual ~TKivDynamicUiManager();

    // The instance of the process, made on first use and never deleted.
    static TKivDynamicUiManager *defaultUiManager();

    QScriptEngine *engine() { return &m_engine; }

    // Publishes object as the global name; the caller keeps ownership.
    void setGlobalProperty(const QString &name, QObject *object);

    // Publishes T as the global name (T's class name when empty): a
    // meta-object value that gives scripts T's enumerations. Calling it
    // builds a T when T can be built for scripts, else answers undefined
    // (under new, the new empty object):
    //  - with Parent void: T(QScriptContext *, QScriptEngine *);
    //  - with a Parent class: T(Parent *, QScriptContext *, QScriptEngine *),
    //    else T(Parent *), the parent being argument 0 cast to Parent
    //    (null when it is none or of another class).
    // The made object belongs to its parent, or to the engine when it has
    // none. Registers T* for scripts as well.
    template <class T, class Parent = void>
    void registerClass(const QString &name = QString());

    // The form "<name>.ui" along the default search path, its top widget
    // given parent; null when it cannot be loaded.
    virtual QWidget *loadUi(const QString &name, QWidget *parent) const;
    // Runs the script "<name>.js" on scope (see above). Errors are logged
    // and cleared, never raised.
    virtual void runScript(const QString &name, QScriptValue &scope);
    // Calls function with thisObject as "this" while globalObject (when it
    // is an object) is the engine's global object. Invalid after an
    // uncaught exception, which is logged and cleared.
    virtual QScriptValue callScriptFunction(QScriptValue function, QScriptValue globalObject,
                                            QScriptValue thisObject, QList<QScriptValue> args);

    // Connects the signals of root's descendants to receiver's slots named
    // on_<child>_<signal> or on_Any_<signal>.
    void connectSlotsByName(QObject *root, QObject *receiver) const;
    // Both ways: a's descendants to b's slots, then b's to a's.
    void wire(QWidget *a, QWidget *b) const;

    // Fills the {name} placeholders of every QString property of widget and
    // its descendants from list. Each filled text's template is remembered,
    // so a later call starts again from the placeholders.
    void interpolate(QWidget *widget, const TKivDictionaryList &list, QTranslator *translator);
    void interpolateWidget(QWidget *widget, const TKivDictionaryList &list, QTranslator *translator);

    // Operations on the first descendant of w with that object name; they
    // do nothing (or answer false or an invalid value) when there is none.
    // Only properties declared in the meta-object count.
    void enableChild(QWidget *w, const QString &name, bool enable) const;
    void showChild(QWidget *w, const QString &name) const;
    void hideChild(QWidget *w, const QString &name) const;
    // The result of the write.
    bool setWidgetProperty(QWidget *w, const QString &property, const QVariant &value) const;
    bool setChildProperty(QWidget *w, const QString &name, const QString &property, const QVariant &value) const;
    QVariant widgetProperty(QWidget *w, const QString &property) const;
    QVariant childProperty(QWidget *w, const QString &name, const QString &property) const;
    // Shows the descendant when the property reads as non-empty text, else
    // hides it.
    void hideChildIfPropertyEmpty(QWidget *w, const QString &name, const QString &property) const;
    // Writes pixmap into every descendant's QPixmap property of that name
    // until one with a QIcon property of that name takes it as an icon
    // (true); false when none did.
    bool setChildProperties(QWidget *w, const QString &property, const QPixmap &pixmap) const;

    // Argument index of a script call cast to P; null when it is no object
    // or of another class.
    template <class P>
    static P *scriptArgument(QScriptContext *context, int index);
    // The answer of a script constructor for object: the new object of a
    // call with new, else a new wrapper whose prototype is the constructor's
    // "prototype". The engine owns object only while it has no parent.
    static QScriptValue wrapConstructed(QObject *object, QScriptContext *context, QScriptEngine *engine);
    // The constructor of classes that scripts cannot build.
    static QScriptValue constructNothing(QScriptContext *context, QScriptEngine *engine);

    static TKivDynamicUiManager *sDefaultUiManager;

private:
    Q_DISABLE_COPY(TKivDynamicUiManager)

    template <class T, class Parent>
    static QScriptValue construct(QScriptContext *context, QScriptEngine *engine);

    void publishClass(const QMetaObject *metaObject, const QString &name,
                      QScriptEngine::FunctionSignature constructor);
    void setGlobalValue(const QString &name, const QScriptValue &value);

    QStringList m_list;
    QScriptEngine m_engine;
    // Template texts by "<object name>:<property>:<filled text>".
    QMap<QString, QString> m_interpolationCache;
    // The engine's own global object, where globals are published.
    QScriptValue m_globalObject;
};

template <class P>
P *TKivDynamicUiManager::scriptArgument(QScriptContext *context, int index)
{
    return qobject_cast<P *>(context->argument(index).toQObject());
}

template <class T, class Parent>
QScriptValue TKivDynamicUiManager::construct(QScriptContext *context, QScriptEngine *engine)
{
    if constexpr (std::is_void<Parent>::value) {
        return wrapConstructed(new T(context, engine), context, engine);
    } else {
        Parent *parent = scriptArgument<Parent>(context, 0);
        if constexpr (std::is_constructible<T, Parent *, QScriptContext *, QScriptEngine *>::value)
            return wrapConstructed(new T(parent, context, engine), context, engine);
        else
            return wrapConstructed(new T(parent), context, engine);
    }
}

template <class T, class Parent>
void TKivDynamicUiManager::registerClass(const QString &name)
{
    static_assert(std::is_base_of<QObject, T>::value, "only QObject classes can be published");
    qRegisterMetaType<T *>();
    QScriptEngine::FunctionSignature constructor = &constructNothing;
    if constexpr (std::is_void<Parent>::value) {
        if constexpr (std::is_constructible<T, QScriptContext *, QScriptEngine *>::value)
            constructor = &construct<T, void>;
    } else {
        static_assert(std::is_constructible<T, Parent *, QScriptContext *, QScriptEngine *>::value
                          || std::is_constructible<T, Parent *>::value,
                      "T cannot be built from a Parent pointer");
        constructor = &construct<T, Parent>;
    }
    publishClass(&T::staticMetaObject, name, constructor);
}

#endif // TKIVDYNAMICUIMANAGER_H
