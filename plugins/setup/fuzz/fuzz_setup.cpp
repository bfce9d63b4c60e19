// The setup configuration as an installer author writes it: the input's
// bytes up to its first NUL byte are "setup.xml", read through the setup
// manager, which builds the handlers (default, package and installer
// program types; the documentation type, which walks folders, is left
// out). Every handler's settings are read, then the components page is
// built and each byte after the NUL clicks one of its component rows (the
// byte modulo their number). After the first resolution and after every
// click, each feature that a scheduled component requires has a scheduled
// provider, the rows show what is scheduled, and the feature lists hold no
// empty name; a requirement nobody provides is a configuration error.
#include "tkivframe.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tstpcomponentpage.h"
#include "tstphandler.h"
#include "tstpinstexehandler.h"
#include "tstpinstrpmhandler.h"
#include "tstpmanager.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidgetItem>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir *sDir = nullptr;

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "%s: %s\n", what, detail.left(400).toUtf8().constData());
    std::abort();
}

void removeDir()
{
    delete sDir;
    sDir = nullptr;
}

void readSettings(TStpHandler *h)
{
    const QStringList texts{h->componentName(), h->displayName(), h->group(),
                            h->translatableData(QStringLiteral("description"), QStringLiteral("")),
                            h->translatableData(QStringLiteral("message"))};
    Q_UNUSED(texts);
    h->role();
    h->uiStyle();
    h->defaultCheck();
    h->isOptional();
    h->canSelectForInstallation();
    h->componentDisabled();
    h->short_circuit();
    h->runImmediately();
    h->status();
    h->estimatedProgressMax();
    h->pageList();
    for (const QStringList &features : {h->provides(), h->requires()}) {
        if (features.contains(QString()))
            fail("empty feature name", h->componentName());
    }
}

void checkSelection(TStpManager *manager, TStpComponentPage *page, const char *when)
{
    for (int i = 0; i < manager->handlerCount(); ++i) {
        TStpHandler *h = manager->handler(i);
        if (QTreeWidgetItem *row = page ? page->itemForHandler(h) : nullptr) {
            if ((row->checkState(0) == Qt::Checked) != h->isScheduled())
                fail("row does not show the schedule", h->componentName());
        }
        if (!h->isScheduled())
            continue;
        for (const QString &feature : h->requires()) {
            const TStpHandlerList providers = manager->listProvidersForFeature(feature);
            if (providers.isEmpty()) {
                if (manager->configurationErrors().isEmpty())
                    fail("requirement nobody provides is no error", feature);
                continue;
            }
            bool met = false;
            for (TStpHandler *provider : providers)
                met = met || provider->isScheduled();
            if (!met)
                fail(when, QStringLiteral("%1 requires %2, which no scheduled component provides")
                               .arg(h->componentName(), feature));
        }
    }
}

} // namespace

// The script engine and the font configuration live as long as the
// process and are never freed, as in the installer; their allocations are
// no leak of one input.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libQt5Script.so\nleak:libfontconfig.so\nleak:QObject::QObject\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives to the end of the process, like the program's own.
    new QApplication(*argc, *argv);
    TStpHandler::enregister();
    TStpInstRpmHandler::enregister();
    TStpInstExeHandler::enregister();
    // The configuration and the settings store (which the pages and
    // handlers write, and which syncs its file to disk) in memory where
    // there is a tmpfs: a disk's sync would cost far more than the input.
    const QString memory = QStringLiteral("/dev/shm");
    sDir = QFileInfo(memory).isWritable() ? new QTemporaryDir(memory + QStringLiteral("/fuzz_setup-XXXXXX"))
                                          : new QTemporaryDir();
    std::atexit(removeDir);
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sDir->filePath(QStringLiteral("settings"))));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int nul = bytes.indexOf('\0');
    const QByteArray xml = nul < 0 ? bytes : bytes.left(nul);
    const QByteArray clicks = nul < 0 ? QByteArray() : bytes.mid(nul + 1);
    {
        QFile file(sDir->filePath(QStringLiteral("setup.xml")));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(xml) != xml.size())
            fail("cannot write", file.fileName());
    }

    // The install task as the setup plug-in has it.
    TKivPluginManager pluginManager(nullptr, "fuzz");
    TKivPlugin *plugin = new TKivPlugin(&pluginManager, nullptr, "Setup");
    TKivPluginAction *action = new TKivPluginAction(plugin, QStringLiteral("SetupInstallAction"));
    plugin->registerAction(action);
    TStpManager *manager = new TStpManager(action);
    action->setObject(QStringLiteral("SetupManager"), manager);
    manager->loadConfig(action, QStringList(sDir->path()));

    for (int i = 0; i < manager->handlerCount(); ++i)
        readSettings(manager->handler(i));
    checkSelection(manager, nullptr, "first resolution");

    TStpComponentPage *page = new TStpComponentPage(action);
    {
        TKivFrame frame(nullptr, page);
        page->build(&frame);
        QList<QTreeWidgetItem *> rows;
        for (int i = 0; i < manager->handlerCount(); ++i) {
            if (QTreeWidgetItem *row = page->itemForHandler(manager->handler(i)))
                rows.append(row);
        }
        checkSelection(manager, page, "page built");
        for (const char click : clicks) {
            if (rows.isEmpty())
                break;
            // A click on the box toggles it only when the row is enabled;
            // the page hears of the click either way.
            QTreeWidgetItem *row = rows.at(int(uchar(click)) % rows.size());
            if (row->flags() & Qt::ItemIsEnabled)
                row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            page->itemActivated(row);
            checkSelection(manager, page, "after a click");
        }
    }
    return 0;
}
