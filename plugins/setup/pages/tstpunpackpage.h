#ifndef TSTPUNPACKPAGE_H
#define TSTPUNPACKPAGE_H

#include "tkivpluginpage.h"

#include <QPointer>
#include <QString>

#include <cstdarg>

class QLabel;
class TKivFrame;
class TKivPluginAction;
class TStpManager;

// The notification function of the payload archive while the unpack page
// unpacks: logs "PAYLOAD:<code> <text>" and hands the text to the page
// given as user (a TStpUnpackPage). The text is formatted into one static
// buffer of 4096 bytes (longer texts are cut): not reentrant.
extern "C" void payload_notify_unpack(void *user, unsigned long code, const char *format, va_list args);

// The unpack page of the install task ("StpUnpackPage"): unpacks the
// payload that the action holds under the pointer "__payload__" into the
// global "tmp_path" as soon as it is shown, loads the translations the
// unpacked files bring and moves on by itself. The page is implicit: Back
// from the next page passes over it.
//
// Without "tmp_path" the payload goes into a fresh private directory (mode
// 0700) below the temporary directory; the page then sets "tmp_path" to it
// and "tmp_path_exist" to the temporary directory for this run, so the
// install list page finds the unpacked installers and removes what the
// unpack created.
class TStpUnpackPage : public TKivPluginPage
{
    Q_OBJECT

public:
    // Takes the setup manager from the action's object "SetupManager".
    explicit TStpUnpackPage(TKivPluginAction *action);
    ~TStpUnpackPage() override;

public slots:
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    // Schedules unpack() through a progress bracket.
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void unpack();
    // 201: the unpack starts with the total bytes; 202: bytes written since
    // the last report. The progress runs from 0 to 100000.
    void payloadProgress(ulong notification, const char *message);

private:
    // A new directory below the temporary directory; empty when none could
    // be made.
    QString makeUnpackDirectory();

    QPointer<QLabel> m_head;
    QPointer<TStpManager> m_manager;
    qint64 m_total = 0;
    qint64 m_done = 0;
    bool m_cancelled = false;
};

#endif // TSTPUNPACKPAGE_H
