#ifndef TSTPREQUIREMENTSPAGE_H
#define TSTPREQUIREMENTSPAGE_H

#include "tkivnumberformatter.h"
#include "tkivpluginpage.h"

#include <QMap>
#include <QPointer>
#include <QString>

class QLabel;
class QProgressBar;
class TKivFrame;
class TKivFreeDiskSpaceMonitor;
class TKivFreeDiskSpaceMonitorCollection;
class TKivPluginAction;
class TKivResourceMonitor;
class TKivXmlNode;
class TStpManager;

// The requirements page of the install task ("StpRequirementsPage"):
// checks whether the mounted volumes have the disk space the installation
// needs, and shows itself only when they do not, with one row per volume
// that lacks space. The user may go on anyway.
//
// The needs are three peaks in bytes of a "requirements" element, taken
// from the payload's custom data when it holds one, else from setup.xml:
//     <requirements><storage>
//       <install><peak>...</peak></install>  on some one volume
//       <system><peak>...</peak></system>    on the system volume
//       <temp><peak>...</peak></temp>        on the temporary volume
//     </storage></requirements>
// The free space comes from the monitor collection that the action holds
// under the pointer "FreeSpaceMonitors"; without one no space is short.
class TStpRequirementsPage : public TKivPluginPage
{
    Q_OBJECT

public:
    // Takes the setup manager from the action's object "SetupManager".
    explicit TStpRequirementsPage(TKivPluginAction *action);
    // Deletes the requirements element when it came from the payload.
    ~TStpRequirementsPage() override;

    QString title() override;
    QString sideBarImageName() override;

    // Finds the requirements element and keeps it; true when none was found.
    virtual bool loadRequirements();

    // The texts of the last check.
    QString headingText() const { return m_headingText; }
    QString messageText() const { return m_messageText; }

public slots:
    // Shows the page only when some need is not met.
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    void commit() override;
    // Refreshes the row of the monitor that sent updated().
    virtual void monitorTick();
    // Samples the monitors and matches the needs to them; true when all
    // are met.
    virtual bool checkRequirements();

private:
    TKivFreeDiskSpaceMonitorCollection *collection();
    // Shows a short volume's row, with its free space in red, or hides it.
    void enableMonitor(TKivResourceMonitor *monitor, bool isShort);
    // A peak in bytes; 0 when missing or not a number.
    double peak(const QString &path);
    QString heading(const QString &def);

    QPointer<QLabel> m_head;
    QPointer<QLabel> m_message;
    QPointer<TStpManager> m_manager;
    QMap<TKivResourceMonitor *, QPointer<QProgressBar>> m_bars;
    TKivXmlNode *m_requirements = nullptr;
    bool m_ownsRequirements = false;
    QString m_messageText;
    QString m_headingText;
    TKivNumberFormatter m_peakFormatter;
    TKivNumberFormatter m_freeFormatter;
};

#endif // TSTPREQUIREMENTSPAGE_H
