/*
 * Runs a wizard page made of a form and scripts. A timer starts the init script, build() loads the
 * form and runs the build script, and prepare() and showing() ask the page's script functions for
 * a yes or no. The script scope is the state these steps share, so the context objects are
 * published again before both votes.
 */
#include "tkivdynamicpage.h"

#include "tkivdictionarylist.h"
#include "tkivdynamicuimanager.h"
#include "tkivframe.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tkivpluginwidget.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

QString pageName(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("TKivDynamicPage") : name;
}

// A script's answer as a bool; no answer means yes.
bool answerOrTrue(const QScriptValue &answer)
{
    // A QScriptValue holding undefined is still valid and converts to false; only an invalid one
    // counts as yes.
    return answer.isValid() ? answer.toBool() : true;
}

} // namespace

TKivDynamicPage::TKivDynamicPage(TKivPluginAction *action, QString name, QString title, const char *nextPages)
    : TKivPluginPage(action, pageName(name), title, nextPages), TKivDynamicBase(pageName(name))
{
    scheduleInit();
}

TKivDynamicPage::TKivDynamicPage(TKivPluginAction *action, QScriptContext *context, QScriptEngine *engine)
    : TKivPluginPage(action, context, engine), TKivDynamicBase(context, engine)
{
    scheduleInit();
}

TKivDynamicPage::~TKivDynamicPage() = default;

// The page is the timer's context object, so Qt drops the call if the page is deleted first.
// Waiting also lets a derived class's initInstance() run, which a call from the constructor could
// not reach.
void TKivDynamicPage::scheduleInit()
{
    // Pages made while a script or start-up code runs are set up once
    // control is back in the event loop, before any of them can show.
    QTimer::singleShot(0, this, &TKivDynamicPage::initInstance);
}

void TKivDynamicPage::publishContext()
{
    setScopeObject(QStringLiteral("page"), this);
    setScopeObject(QStringLiteral("action"), action());
    setScopeObject(QStringLiteral("plugin"), plugin());
    setScopeObject(QStringLiteral("manager"), manager());
}

void TKivDynamicPage::initInstance()
{
    setScopeValue(QStringLiteral("pageWidget"), QScriptValue(0));
    publishContext();
    runScopeScript(QStringLiteral("init"));
}

bool TKivDynamicPage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    QWidget *form = TKivDynamicUiManager::defaultUiManager()->loadUi(resourceName(QStringLiteral("form")), pParent);
    // Published before the build script runs, so that the script can reach the form.
    setScopeObject(QStringLiteral("pageWidget"), form);
    runScopeScript(QStringLiteral("build"));
    if (pParent) {
        QVBoxLayout *layout = new QVBoxLayout(pParent);
        layout->setContentsMargins(1, 1, 1, 1);
        // Without a form the frame still gets its layout, and build() still answers true.
        if (form)
            layout->addWidget(form, 0);
    }
    return true;
}

bool TKivDynamicPage::prepare()
{
    publishContext();
    return answerOrTrue(callScriptMethod(QStringLiteral("prepare"), QList<QScriptValue>()));
}

bool TKivDynamicPage::showing()
{
    publishContext();
    // A list name the init script set shows up in the page list.
    if (TKivPluginManager *m = manager()) {
        if (TKivPluginWidget *widget = m->getPluginWidget())
            widget->refreshPageList();
    }
    // The vote is kept until the texts are filled, so parameters the script sets in showing()
    // appear in them.
    const bool result = answerOrTrue(callScriptMethod(QStringLiteral("showing"), QList<QScriptValue>()));
    interpolate();
    return result;
}

void TKivDynamicPage::interpolate()
{
    TKivDictionaryList list;
    list.append(this);
    TKivDynamicUiManager::defaultUiManager()->interpolate(frame(), list, nullptr);
}

void TKivDynamicPage::enableNextButton(bool enable)
{
    emit enableNext(enable);
}

void TKivDynamicPage::enableBackButton(bool enable)
{
    emit enableBack(enable);
}

void TKivDynamicPage::enableCancelButton(bool enable)
{
    emit enableCancel(enable);
}
