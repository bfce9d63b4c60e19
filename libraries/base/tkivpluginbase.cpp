#include "tkivpluginbase.h"

#include "kivutils.h"
#include "tkivlog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QRegularExpression>
#include <QScriptContext>
#include <QScriptValue>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>

TKivDictionary *TKivPluginBase::sGlobals = new TKivDictionary(nullptr);

namespace {

QString globalKey(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral("/zvok/global/%1").arg(name);
}

QString objectKey(const QString &path, const QString &name)
{
    return QStringLiteral("%1/%2").arg(path, name);
}

long readLong(const QString &text)
{
    bool ok = false;
    const long value = text.toLong(&ok, 10);
    return ok ? value : 0;
}

double readDouble(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : 0.0;
}

QString address(const void *object)
{
    return QString::number(quintptr(object));
}

// The per-user settings file of the run. A QSettings writes its whole
// file and syncs it to disk at every sync after a change, and on its own
// at the next turn of the event loop: here the run decides when, through
// TKivPluginBase::syncSettings().
class TKivSettingsFile : public QSettings
{
public:
    explicit TKivSettingsFile(const QString &fileName) : QSettings(fileName, QSettings::NativeFormat) {}

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

// The folder of the per-user settings: XDG_CONFIG_HOME, else .config in
// the home folder (kivHomeFolder(), so that a run without HOME writes
// nothing at the top of the file system); null without either.
QString userConfigFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QString home = kivHomeFolder();
    return home.isEmpty() ? QString() : QDir(home).filePath(QStringLiteral(".config"));
}

// The per-user store of the run: the file of the organisation and
// application names (as QSettings names it), or, where that cannot be
// kept, values in memory for this run only.
class TKivSettingsStore
{
public:
    TKivSettingsStore()
        : m_organization(QCoreApplication::organizationName()), m_application(QCoreApplication::applicationName())
    {
        const QString folder = userConfigFolder();
        if (folder.isEmpty()) {
            m_refusal = QStringLiteral("there is no home folder for it");
            return;
        }
        const QString organization = m_organization.isEmpty() ? QStringLiteral("Unknown Organization") : m_organization;
        const QString name = m_application.isEmpty() ? organization + QStringLiteral(".conf")
                                                     : QStringLiteral("%1/%2.conf").arg(organization, m_application);
        m_fileName = QDir(folder).filePath(name);
        // Checked once, before the file is read (a pipe would block): what
        // stands at its name and is not a regular file is never read, nor
        // replaced or written through.
        m_refusal = TKivPluginBase::settingsFileRefusal(m_fileName);
        if (m_refusal.isNull())
            m_file = std::make_unique<TKivSettingsFile>(m_fileName);
    }

    // Made for another organisation or application name than the current.
    bool isStale() const
    {
        return m_organization != QCoreApplication::organizationName()
               || m_application != QCoreApplication::applicationName();
    }

    QString fileName() const { return m_fileName; }
    // The settings file, or null when the values stay in memory.
    QSettings *file() const { return m_file.get(); }
    // Why the file is not kept; null when it is.
    QString refusal() const { return m_refusal; }

    QVariant value(const QString &key) const { return m_file ? m_file->value(key) : m_memory.value(normalized(key)); }
    bool contains(const QString &key) const
    {
        return m_file ? m_file->contains(key) : m_memory.contains(normalized(key));
    }
    void setValue(const QString &key, const QString &value)
    {
        if (m_file)
            m_file->setValue(key, value);
        else
            m_memory.insert(normalized(key), value);
    }

    // A value was set since the last write.
    void setChanged(bool changed) { m_changed = changed; }
    bool hasChanged() const { return m_changed; }

private:
    // A key as QSettings reads it: "/a//b/" is "a/b".
    static QString normalized(const QString &key)
    {
        return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
    }

    const QString m_organization;
    const QString m_application;
    QString m_fileName;
    QString m_refusal;
    std::unique_ptr<TKivSettingsFile> m_file;
    QHash<QString, QVariant> m_memory;
    bool m_changed = false;
};

TKivSettingsStore *sStore = nullptr;
bool sPostRoutineAdded = false;
bool sStoreFailureReported = false;

// Names a store that cannot be kept in the log and, once in the run, on
// standard error. The run goes on without it.
void reportStoreFailure(const TKivSettingsStore *store, const QString &reason)
{
    if (sStoreFailureReported)
        return;
    sStoreFailureReported = true;
    if (store->fileName().isEmpty()) {
        kivDebug(QStringLiteral("Could not keep the settings file: %1").arg(reason));
        std::fprintf(stderr, "setup: could not keep the settings file: %s; the settings of this run are not kept\n",
                     reason.toLocal8Bit().constData());
    } else {
        kivDebug(QStringLiteral("Could not write the settings file %1: %2").arg(store->fileName(), reason));
        std::fprintf(stderr,
                     "setup: could not write the settings file %s: %s; the settings of this run are not kept\n",
                     QFile::encodeName(store->fileName()).constData(), reason.toLocal8Bit().constData());
    }
    std::fflush(stderr);
}

// The file's identity on disk; a sync that wrote it put a new file there.
bool fileIdentity(const QString &fileName, struct stat *info)
{
    return ::stat(QFile::encodeName(fileName).constData(), info) == 0;
}

// Writes what is pending.
void writeStore(TKivSettingsStore *store)
{
    store->setChanged(false);
    QSettings *file = store->file();
    if (!file) {
        reportStoreFailure(store, store->refusal());
        return;
    }
    struct stat before;
    const bool existed = fileIdentity(store->fileName(), &before);
    file->sync();
    if (file->status() == QSettings::NoError || sStoreFailureReported)
        return;
    // An error in the status of a sync that replaced the file still wrote
    // it; only a folder that refuses the file is looked into.
    struct stat after;
    if (fileIdentity(store->fileName(), &after)
        && (!existed || after.st_ino != before.st_ino || after.st_dev != before.st_dev))
        return;
    const QString reason = TKivPluginBase::settingsWriteFailure(store->fileName());
    if (!reason.isNull())
        reportStoreFailure(store, reason);
}

// Writes what is pending and lets the store go. Runs when the application
// object is destroyed, and at exit for a run that leaves without.
void releaseStore()
{
    sPostRoutineAdded = false;
    if (sStore && sStore->hasChanged())
        writeStore(sStore);
    delete sStore;
    sStore = nullptr;
}

// Makes folder and the folders above it; the reason when one cannot be made.
QString makeFolder(const QString &folder)
{
    if (QFileInfo(folder).isDir())
        return QString();
    const QString above = QFileInfo(folder).absolutePath();
    if (above != folder) {
        const QString reason = makeFolder(above);
        if (!reason.isNull())
            return reason;
    }
    if (::mkdir(QFile::encodeName(folder).constData(), 0755) != 0 && errno != EEXIST)
        return QStringLiteral("cannot make the folder %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}

TKivSettingsStore *settingsStore()
{
    if (sStore && sStore->isStale())
        releaseStore();
    if (!sStore) {
        static bool atExitAdded = false;
        sStore = new TKivSettingsStore;
        if (!atExitAdded)
            atExitAdded = std::atexit(releaseStore) == 0;
    }
    if (!sPostRoutineAdded && QCoreApplication::instance()) {
        qAddPostRoutine(releaseStore);
        sPostRoutineAdded = true;
    }
    return sStore;
}

} // namespace

TKivPluginBase::TKivPluginBase(TKivPluginBase *parent, const char *name)
    : QObject(parent), TKivDictionary(parent)
{
    setObjectName(QString::fromUtf8(name));
}

TKivPluginBase::TKivPluginBase(QObject *parent, const char *name)
    : QObject(parent), TKivDictionary(nullptr)
{
    setObjectName(QString::fromUtf8(name));
}

TKivPluginBase::TKivPluginBase(TKivPluginBase *parent, QScriptContext *context, QScriptEngine *)
    : QObject(parent), TKivDictionary(parent)
{
    if (context && context->argumentCount() > 1)
        setObjectName(context->argument(1).toString());
}

TKivPluginBase::~TKivPluginBase()
{
    // Child objects hold a counted reference to this dictionary and release
    // it when they go: delete them while it still exists.
    while (!children().isEmpty())
        delete children().constFirst();
}

QString TKivPluginBase::retrieve(const QString &name)
{
    return retrieveGlobal(objectKey(paramName(), name));
}

QString TKivPluginBase::retrieveGlobal(const QString &name)
{
    return settingsStore()->value(globalKey(name)).toString();
}

void TKivPluginBase::persist(const QString &name, const QString &value, bool doPersist)
{
    if (doPersist)
        persistGlobal(objectKey(paramName(), name), value, true);
}

void TKivPluginBase::persistGlobal(const QString &name, const QString &value, bool doPersist)
{
    if (!doPersist)
        return;
    TKivSettingsStore *store = settingsStore();
    const QString key = globalKey(name);
    // A value the store holds already leaves nothing to write.
    const QVariant stored = store->value(key);
    if (stored.userType() == QMetaType::QString && stored.toString() == value)
        return;
    store->setValue(key, value);
    store->setChanged(true);
    // Without an application object nothing would write it out later.
    if (!QCoreApplication::instance())
        syncSettings();
}

void TKivPluginBase::syncSettings()
{
    if (!sStore || !sStore->hasChanged())
        return;
    writeStore(sStore);
}

QString TKivPluginBase::storedSetting(const QString &key, bool *found)
{
    TKivSettingsStore *store = settingsStore();
    if (found)
        *found = store->contains(key);
    return store->value(key).toString();
}

QString TKivPluginBase::settingsFileRefusal(const QString &fileName)
{
    struct stat info;
    if (::lstat(QFile::encodeName(fileName).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return QString();
    return QStringLiteral("%1 is not a regular file").arg(fileName);
}

QString TKivPluginBase::settingsWriteFailure(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    const QString reason = makeFolder(folder);
    if (!reason.isNull())
        return reason;
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".settings-probe-XXXXXX")));
    if (!probe.open())
        return probe.errorString();
    // As much as the file holds, and at least one block.
    const QByteArray block(int(qBound(qint64(4096), info.size(), qint64(1) << 24)), '\n');
    if (probe.write(block) != block.size() || !probe.flush())
        return probe.errorString();
    return QString();
}

QString TKivPluginBase::packStringList(const QStringList &list)
{
    QStringList packed;
    packed.reserve(list.size());
    for (const QString &item : list) {
        QString text;
        text.reserve(item.size());
        for (const QChar c : item) {
            if (c == QLatin1Char(':') || c == QLatin1Char('!') || c == QLatin1Char('{') || c == QLatin1Char('}'))
                text += QStringLiteral("!{%1}").arg(c.unicode());
            else
                text += c;
        }
        packed.append(text);
    }
    return packed.join(QLatin1Char(':'));
}

QStringList TKivPluginBase::unpackStringList(const QString &text)
{
    // Each "!{code}" becomes the character of that decimal code, scanned by
    // hand: a pattern matches nothing in text that holds a lone surrogate.
    // The scan resumes at the character an escape gave, so a "!" produced
    // that way may begin the next escape.
    QStringList items = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    for (QString &item : items) {
        if (!item.contains(QLatin1Char('!')))
            continue;
        const int size = item.size();
        QString out;
        out.reserve(size);
        bool producedMark = false;
        int i = 0;
        for (;;) {
            if (!producedMark) {
                if (i >= size)
                    break;
                const QChar c = item.at(i++);
                if (c != QLatin1Char('!')) {
                    out += c;
                    continue;
                }
            }
            producedMark = false;
            // A "!" stands before position i.
            int end = i;
            if (end < size && item.at(end) == QLatin1Char('{')) {
                const int digits = ++end;
                while (end < size && item.at(end) >= QLatin1Char('0') && item.at(end) <= QLatin1Char('9'))
                    ++end;
                if (end > digits && end < size && item.at(end) == QLatin1Char('}')) {
                    bool ok = false;
                    const ushort code = item.midRef(digits, end - digits).toUShort(&ok, 10);
                    if (ok && code == '!') {
                        producedMark = true;
                    } else if (ok) {
                        out += QChar(code);
                    } else {
                        out += QLatin1Char('!'); // no character has that code
                        out += item.midRef(i, end + 1 - i);
                    }
                    i = end + 1;
                    continue;
                }
            }
            out += QLatin1Char('!');
        }
        item = out;
    }
    return items;
}

void TKivPluginBase::setParam(const QString &name, const QString &value, bool doPersist)
{
    // The line's text only where a log takes it: components set
    // several values each whenever the selection changes.
    if (TKivLog::defaultLog()->isOpen())
        kivDebug(QStringLiteral("PluginBase at %1 setting string %2 = %3 %4")
                     .arg(address(this), name, value,
                          doPersist ? QStringLiteral("persistent") : QStringLiteral("transient")));
    set(name, value);
    persist(name, value, doPersist);
}

void TKivPluginBase::setParamString(const QString &name, const QString &value, bool doPersist)
{
    kivDebug(QStringLiteral("PluginBase at %1 setting string2 %2 = %3 %4")
                 .arg(address(this), name, value,
                      doPersist ? QStringLiteral("persistent") : QStringLiteral("transient")));
    set(name, value);
    persist(name, value, doPersist);
}

void TKivPluginBase::setParam(const QString &name, const QStringList &slValue, bool doPersist)
{
    set(name, slValue);
    setParamGlobal(objectKey(paramName(), name), slValue, doPersist);
}

void TKivPluginBase::setParam(const QString &name, long nValue, bool doPersist)
{
    set(name, nValue);
    setParamGlobal(objectKey(paramName(), name), QString::number(nValue), doPersist);
}

void TKivPluginBase::setParam(const QString &name, double dValue, bool doPersist)
{
    set(name, dValue);
    setParamGlobal(objectKey(paramName(), name), QString::number(dValue), doPersist);
}

void TKivPluginBase::setParam(const QString &name, TKivDictionary *tbl)
{
    set(name, tbl);
}

void TKivPluginBase::setObject(const QString &name, QObject *pObj)
{
    set(name, pObj);
}

void TKivPluginBase::setPointer(const QString &name, void *pObj)
{
    set(name, pObj);
}

QString TKivPluginBase::paramString(const QString &name)
{
    if (exists(name))
        return getString(name);
    const QString value = retrieve(name);
    kivDebug(QStringLiteral("PluginBase at %1 retrieving string %2 = %3").arg(address(this), name, value));
    return value;
}

QStringList TKivPluginBase::paramStringList(const QString &name)
{
    const TKivValue value = getValue(name);
    if (value.type() == TKivValue::TypeStringList)
        return value.asStringList();
    return unpackStringList(paramString(name));
}

long TKivPluginBase::paramLong(const QString &name)
{
    if (typeOf(name) == TKivValue::TypeLong)
        return getLong(name);
    return readLong(retrieve(name));
}

double TKivPluginBase::paramDouble(const QString &name)
{
    if (typeOf(name) == TKivValue::TypeDouble)
        return getDouble(name);
    return readDouble(retrieve(name));
}

TKivDictionary *TKivPluginBase::paramSymbolTable(const QString &name)
{
    return exists(name) ? getDictionary(name) : nullptr;
}

void *TKivPluginBase::pointer(const QString &name)
{
    return getPointer(name);
}

QObject *TKivPluginBase::object(const QString &name)
{
    return getObject(name);
}

void TKivPluginBase::setParamGlobal(const QString &name, const QString &value, bool doPersist)
{
    sGlobals->set(name, value);
    persistGlobal(name, value, doPersist);
}

void TKivPluginBase::setParamGlobal(const QString &name, const QStringList &slValue, bool doPersist)
{
    setParamGlobal(name, packStringList(slValue), doPersist);
}

void TKivPluginBase::setParamGlobal(const QString &name, long nValue, bool doPersist)
{
    sGlobals->set(name, nValue);
    persistGlobal(name, QString::number(nValue), doPersist);
}

void TKivPluginBase::setParamGlobal(const QString &name, double dValue, bool doPersist)
{
    sGlobals->set(name, dValue);
    persistGlobal(name, QString::number(dValue), doPersist);
}

void TKivPluginBase::setParamGlobal(const QString &name, TKivDictionary *tbl)
{
    sGlobals->set(name, tbl);
}

void TKivPluginBase::setPointerGlobal(const QString &name, void *pObj)
{
    sGlobals->set(name, pObj);
}

void TKivPluginBase::setObjectGlobal(const QString &name, QObject *pObj)
{
    sGlobals->set(name, pObj);
}

QString TKivPluginBase::paramStringGlobal(const QString &name)
{
    if (sGlobals->exists(name))
        return sGlobals->getString(name);
    return retrieveGlobal(name);
}

QStringList TKivPluginBase::paramStringListGlobal(const QString &name)
{
    return unpackStringList(paramStringGlobal(name));
}

long TKivPluginBase::paramLongGlobal(const QString &name)
{
    if (sGlobals->typeOf(name) == TKivValue::TypeLong)
        return sGlobals->getLong(name);
    return readLong(retrieveGlobal(name));
}

double TKivPluginBase::paramDoubleGlobal(const QString &name)
{
    if (sGlobals->typeOf(name) == TKivValue::TypeDouble)
        return sGlobals->getDouble(name);
    return readDouble(retrieveGlobal(name));
}

TKivDictionary *TKivPluginBase::paramSymbolTableGlobal(const QString &name)
{
    return sGlobals->exists(name) ? sGlobals->getDictionary(name) : nullptr;
}

QObject *TKivPluginBase::objectGlobal(const QString &name)
{
    return sGlobals->getObject(name);
}

void *TKivPluginBase::pointerGlobal(const QString &name)
{
    return sGlobals->getPointer(name);
}

void TKivPluginBase::globals()
{
}

void TKivPluginBase::appendParam(const QString &sName, const QString &value, const QString &delim, bool prsist)
{
    append(sName, value, delim);
    persist(sName, paramString(sName), prsist);
}

QString TKivPluginBase::paramName()
{
    return objectName();
}

TKivPluginManager *TKivPluginBase::manager()
{
    return nullptr;
}

TKivMessageFactory TKivPluginBase::messageFactory(TKivXmlNode *config, const QString &context,
                                                  kivStringFormatFlags fmtFlags)
{
    return TKivMessageFactory(this, config, context, fmtFlags, true);
}

QString TKivPluginBase::prepString(const QString &string)
{
    TKivMessageFactory factory = messageFactory(nullptr, QString::fromLatin1(metaObject()->className()), 1);
    return factory.message(string, QString());
}
