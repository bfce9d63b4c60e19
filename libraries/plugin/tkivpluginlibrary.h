#ifndef TKIVPLUGINLIBRARY_H
#define TKIVPLUGINLIBRARY_H

#include <QFunctionPointer>
#include <QObject>
#include <QString>
#include <QStringList>

class QLibrary;
class TKivPluginManager;
class TKivXmlNode;

// One plug-in library found by discovery, with its configuration file
// "vok_<name>.xml" when there is one. The configuration's "plugin" element
// goes to the library's entry point
//     extern "C" bool kiv_plugin_init(TKivPluginManager *, TKivXmlNode *);
// and its "driver" attribute names the library to load ("vok_<driver>").
//
// Run by the super-user, the library loads nothing from the working
// directory and no file that others may change or replace: the file and
// every directory above it must be owned by root and writable by nobody
// else (a sticky directory such as /tmp may hold it when root owns the
// entry below). The file checked is opened once and loaded or read
// through that descriptor.
class TKivPluginLibrary : public QObject
{
    Q_OBJECT

public:
    explicit TKivPluginLibrary(const QString &name);
    // The shared object stays loaded.
    ~TKivPluginLibrary() override;

    bool load();
    bool unload();
    bool isLoaded() const;
    QFunctionPointer resolve(const char *symbol);
    // The library's file name (the checked file's path when it was loaded
    // through its descriptor); null before load().
    QString library() const;
    // Calls the entry point with the manager and the configuration.
    bool initialize(TKivPluginManager *manager);

    // The "plugin" element of the configuration; null when none was read.
    TKivXmlNode *configuration() const { return m_configuration; }
    // The configuration file's name up to its first ".".
    QString configName() const;
    // "<configuration path>::<name>": the key the manager keeps the library
    // under.
    QString registration() const;
    // The translation modules of the library.
    QStringList translations() const;

    bool checkForConfiguration();
    bool loadConfiguration();

    bool autoUnload() const { return true; }
    void setAutoUnload(bool) {}

private:
    bool openChecked();

    QLibrary *m_library = nullptr;
    TKivXmlNode *m_configuration = nullptr;
    QString m_name;
    QString m_configPath;
    // The checked file the library is loaded from, as the super-user.
    int m_fd = -1;
    QString m_path;
    bool m_loaded = false;
};

#endif // TKIVPLUGINLIBRARY_H
