#ifndef TKIVPLUGINPAGE_H
#define TKIVPLUGINPAGE_H

#include "tkivpluginbase.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QScriptContext;
class QScriptEngine;
class TKivFrame;
class TKivPlugin;
class TKivPluginAction;
class TKivPluginManager;

// Base of every wizard page. A page belongs to one task, carries the texts
// shown around it, names the pages that should follow it and goes through
// the lifecycle prepare, build, showing, shown, hiding, commit, relax and
// cancel. It never raises or hides itself: it asks through its signals.
//
// Both constructors make the page a QObject child of its action. The
// compiled constructor gives the page's dictionary no parent; the script
// constructor gives it the action's dictionary as parent.
class TKivPluginPage : public TKivPluginBase
{
    Q_OBJECT
    Q_PROPERTY(QString listName READ listName WRITE setListName DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString title READ title WRITE setTitle DESIGNABLE true SCRIPTABLE true STORED true)

public:
    // What willShow() answers: 0 gives the page no row in the page list,
    // any other value gives it a row.
    typedef int showState;

    // nextPages: page names separated by ';'. Sets the persisted page
    // parameter "pageFooter" to the empty text.
    TKivPluginPage(TKivPluginAction *action, const QString &name = QString(),
                   const QString &title = QString(), const char *nextPages = nullptr);
    // Script arguments: (action, name, title, next pages).
    TKivPluginPage(TKivPluginAction *action, QScriptContext *context, QScriptEngine *engine);
    ~TKivPluginPage() override;

    static int snNextPageId;

signals:
    void enableNext(bool enable);
    void enableBack(bool enable);
    void enableCancel(bool enable);
    void background(bool enable);
    void moveNext();
    void moveBack();

public slots:
    void setPixmapName(const QString &sPixmap);
    void setTitle(const QString &sTitle);
    void setHelpString(const QString &sHelp);
    void setPageId(int n);
    // Assigned from snNextPageId on first use.
    int pageId();
    virtual QString pixmapName();
    // The title with its placeholders filled from the plug-in's dictionary
    // and its white space simplified.
    virtual QString title();
    virtual QString helpString();
    virtual QString listName();
    void setListName(const QString &name);
    virtual TKivPluginAction *action();
    virtual TKivPlugin *plugin();
    virtual TKivFrame *frame();
    QString sectionName();
    void requestPage(const QStringList &slPageList);
    void revokePageRequests();
    virtual void makePageRequests();
    QString paramName() override;
    TKivPluginManager *manager() override;
    virtual QStringList nextPageList();
    virtual void setNextPageList(const QStringList &sl);
    virtual bool willMakeRequests();
    virtual bool lastPage();
    virtual bool implicit();
    virtual QString sideBarImageName();
    virtual bool prepare();
    // Attaches the page to the frame; derived pages call this first and
    // then create their widgets in the frame.
    virtual bool build(TKivFrame *pParent);
    virtual bool showing();
    virtual bool shown();
    virtual void visible();
    virtual bool hiding();
    virtual void relax();
    virtual void commit();
    virtual void setLastPage(bool b);
    virtual void setFocus();
    virtual void setImplicit(bool b);
    // Asks the manager to shut the wizard down.
    virtual void cancel();
    // A null target means this page; slot is a SLOT() signature.
    virtual void progressBegin(QObject *target = nullptr, const char *slot = nullptr);
    virtual void progressEnd(QObject *target = nullptr, const char *slot = nullptr);
    virtual void progressMessage(const QString &s);
    virtual void progressRange(int min, int max);
    virtual void progressUpdate(int position);
    virtual showState willShow();

private:
    void init();

    TKivPluginAction *m_action;
    QString m_pixmapName;
    QString m_title;
    QString m_helpString;
    QString m_listName;
    int m_pageId = 0;
    QStringList m_nextPageList;
    // The page widget owns the frame; a deleted frame reads as none.
    QPointer<TKivFrame> m_frame;
    bool m_lastPage = false;
    bool m_implicit = false;
};

#endif // TKIVPLUGINPAGE_H
