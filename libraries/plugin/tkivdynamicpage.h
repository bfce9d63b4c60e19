#ifndef TKIVDYNAMICPAGE_H
#define TKIVDYNAMICPAGE_H

#include "tkivdynamicbase.h"
#include "tkivpluginpage.h"

#include <QString>

class QScriptContext;
class QScriptEngine;
class TKivFrame;
class TKivPluginAction;

// A wizard page made of a Designer form and scripts. 0 ms after
// construction its init script "ui/%1/%1_init" runs on the page's scope,
// which holds "page", "action", "plugin", "manager" and "pageWidget" (the
// number 0 until the page is built, then its form, whose direct children
// are reachable by name). The script may define prepare() and showing();
// without them, or when they throw, the page behaves like a plain one.
// The form "ui/%1/%1_form" and the script "ui/%1/%1_build" are loaded when
// the page is first shown.
class TKivDynamicPage : public TKivPluginPage, public TKivDynamicBase
{
    Q_OBJECT

public:
    // An empty name gives the page and its scripts the name
    // "TKivDynamicPage". nextPages: page names separated by ';'.
    TKivDynamicPage(TKivPluginAction *action, QString name, QString title, const char *nextPages);
    // Script arguments: (action, name, title, next pages).
    TKivDynamicPage(TKivPluginAction *action, QScriptContext *context, QScriptEngine *engine);
    ~TKivDynamicPage() override;

public slots:
    virtual void initInstance();
    bool build(TKivFrame *pParent) override;
    bool prepare() override;
    bool showing() override;
    // Fills the placeholders of the frame's texts from the page's
    // parameters (and those its dictionary falls back to).
    virtual void interpolate();
    void enableNextButton(bool enable);
    void enableBackButton(bool enable);
    void enableCancelButton(bool enable);

private:
    void scheduleInit();
    // "page", "action", "plugin" and "manager" as they are now.
    void publishContext();
};

#endif // TKIVDYNAMICPAGE_H
