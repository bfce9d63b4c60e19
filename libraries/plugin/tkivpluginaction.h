#ifndef TKIVPLUGINACTION_H
#define TKIVPLUGINACTION_H

#include "tkivpluginbase.h"

#include <QList>
#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QScriptValue>
#include <QString>
#include <QStringList>

class QScriptContext;
class QScriptEngine;
class TKivFrame;
class TKivPlugin;
class TKivPluginManager;
class TKivPluginPage;

// One page request: candidate page names in order, the page that made the
// request (may be null) and the page it led to (null while pending).
struct SKivPluginPageRequest
{
    QStringList pageNames;
    TKivPluginPage *requester = nullptr;
    TKivPluginPage *satisfier = nullptr;
};

// One level of a task category in the task list.
struct SKivCategoryInformation
{
    int priority = 0;
    bool expand = false;
    QString localized;
};

// One task of a plug-in: what the task list shows about it and everything
// that decides the order of its pages: the page map, the schedule (the
// default order) and the page requests pages make at run time. nextPage()
// answers the page after the current one; the manager moves there.
//
// Pages are QObject children of their action. Neither constructor adds the
// action to its plug-in: whoever makes it calls TKivPlugin::registerAction.
class TKivPluginAction : public TKivPluginBase
{
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QString dialogTitle READ dialogTitle WRITE setDialogTitle DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QPixmap icon READ icon WRITE setIcon DESIGNABLE true SCRIPTABLE true STORED true)

public:
    TKivPluginAction(TKivPlugin *plugin, const QString &name);
    // Script arguments: (plug-in, name).
    TKivPluginAction(TKivPlugin *plugin, QScriptContext *context, QScriptEngine *engine);
    ~TKivPluginAction() override;

    // Maps the page and schedules its name (at nPos, or at the end for -1).
    bool addPage(TKivPluginPage *page, int nPos = -1);

    // The category table of the process, by category path; made on first
    // use and deleted with the last live action.
    static QMap<QString, SKivCategoryInformation> *fpCategoryInfo;
    static int sCatInfoRefCount;

signals:
    void completed();
    void failed();
    void changeCurrentPage(TKivPluginPage *pPage);

public slots:
    virtual QPixmap icon();
    virtual void setIcon(const QPixmap &icon);
    virtual QString title();
    virtual void setTitle(const QString &t);
    virtual QString dialogTitle();
    virtual void setDialogTitle(const QString &t);
    virtual QString description();
    virtual void setDescription(const QString &v);
    virtual int stepCount();
    // The next-page search: pending requests first, newest first, then the
    // schedule; a candidate is taken when its prepare() answers true.
    virtual TKivPluginPage *nextPage();
    virtual QString sideBarImageName();
    TKivPluginPage *currentPage();
    // For scripts: a boolean when page wraps a page, else undefined.
    QScriptValue addPage(QScriptValue page, int nPos = -1);
    void removePage(TKivPluginPage *pPage);
    virtual long priority();
    TKivPlugin *plugin();
    QString paramName() override;
    TKivPluginManager *manager() override;
    int scheduleIndexOfPage(TKivPluginPage *page);
    void mapPage(TKivPluginPage *page);
    void unmapPage(TKivPluginPage *page);
    // nPos -1, or outside 0 to the schedule's length, appends.
    void schedulePage(const QString &name, int nPos);
    void unschedulePage(const QString &name);
    TKivPluginPage *pageForName(const QString &name);
    TKivPluginPage *pageAtIndex(uint index);
    QStringList pageNames();
    uint pageCount();
    void requestPage(const QStringList &sl, TKivPluginPage *pRequester);
    void unrequestPage(const QString &name);
    void revokePageRequests(TKivPluginPage *pRequester);
    virtual bool willMakeRequests();
    virtual bool atLastPage();
    bool restorePageRequests(TKivPluginPage *pSatisfier);
    bool finishQuit();
    void setFinishQuit(bool b);
    // A dotted address goes to the manager; a failed lookup answers null.
    virtual TKivPluginPage *findPage(const QString &sPage);
    QString categoryPath();
    void setCategoryPath(const QString &path);
    static void setCategoryPathPriority(const QString &name, int priority);
    static void setCategoryPathExpand(const QString &name, bool expand);
    static bool categoryPathExpand(const QString &name);
    static int categoryPathPriority(const QString &name);
    static void setCategoryPathLocalized(const QString &name, const QString &l);
    static QString categoryPathLocalized(const QString &name);
    virtual bool initialize();
    virtual bool pageChanging(TKivPluginPage *nPageFrom, TKivPluginPage *&nPageTo, bool bNext);
    virtual bool buildPage(TKivFrame *pParent);
    virtual void pageChanged(TKivPluginPage *nPageFrom);
    virtual void cancel();
    virtual bool relax();
    virtual void updatePriority();
    virtual void enableNext(bool bEnable);
    virtual void enableBack(bool bEnable);
    virtual bool finish();
    virtual bool jump(const QString &sTarget);
    virtual bool setPage(TKivPluginPage *pPage);
    QStringList sectionNameList();
    QString currentSection();

protected:
    void setPriority(long priority) { m_priority = priority; }
    void setSideBarImage(const QString &image) { m_sideBarImage = image; }

private:
    void init();
    // The plug-in's lookup of a candidate; a failed dotted lookup is logged
    // and reads as no page.
    TKivPluginPage *lookUpCandidate(const QString &name);
    static SKivCategoryInformation &categoryInfo(const QString &name);

    TKivPlugin *m_plugin;
    long m_priority = 0;
    QPixmap m_icon;
    QString m_title;
    QString m_description;
    QString m_dialogTitle;
    QString m_sideBarImage;
    QString m_categoryPath;
    QStringList m_schedule;
    // A page destroyed while referenced reads as none.
    QPointer<TKivPluginPage> m_currentPage;
    QMap<QString, QPointer<TKivPluginPage>> m_pageMap;
    int m_currentIndex = 0;
    QList<SKivPluginPageRequest *> m_pending;   // newest first, owned
    QList<SKivPluginPageRequest *> m_satisfied; // most recent first, owned
    bool m_finishQuit = false;
};

#endif // TKIVPLUGINACTION_H
