#ifndef TKIVPLUGINWIDGET_H
#define TKIVPLUGINWIDGET_H

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QStringList>

class QListWidget;
class TKivFrame;
class TKivHomePage;
class TKivPluginAction;
class TKivPluginBase;
class TKivPluginManager;
class TKivPluginPage;

// The stacked page host of the wizard. It holds one frame per page that
// has been shown plus the frame of the task list (the home page), drives
// Next, Back, Cancel and Finish against its plug-in manager and relays the
// manager's and the current page's signals to the window around it. It is
// the only widget that changes pages: pages ask through their signals and
// the manager answers through changed().
//
// An optional page list beside the stack (a QListWidget found by name)
// marks the steps of the current task with coloured dots; the widget can
// paint a background colour, picture and border behind the pages.
//
// A manager made by the widget itself is deleted by it; one handed in
// never is. Frames belong to the widget; the home page is deleted with it.
class TKivPluginWidget : public QStackedWidget
{
    Q_OBJECT
    Q_PROPERTY(QString pageListWidgetName READ pageListWidgetName WRITE setPageListWidgetName
                   DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QPixmap backPixmap READ backPixmap WRITE setBackPixmap DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QPoint backOffset READ backOffset WRITE setBackOffset DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor DESIGNABLE true SCRIPTABLE true STORED true)

public:
    // Without a manager the widget makes its own. Plug-in discovery runs on
    // the manager either way.
    TKivPluginWidget(QWidget *parent, const char *name, TKivPluginManager *manager);
    ~TKivPluginWidget() override;

    // The form loader's creator for "TKivPluginWidget": a widget with its
    // own manager.
    static QWidget *create(const QString &className, QWidget *parent, const QString &name);

    TKivPluginManager *manager() const;
    TKivHomePage *homePage() const { return m_homePage; }
    int taskCount() const;

    // The page's frame, made and built (by action, else the manager's
    // current task) when the page has none.
    TKivFrame *buildPage(TKivPluginPage *page, TKivPluginAction *action);
    void connectManager(bool connect);
    void connectPage(TKivPluginPage *page);
    void disconnectPage(TKivPluginPage *page);
    // Takes the page of the current frame off screen duty: hiding(),
    // disconnection and, with commit, commit().
    void hideCurrentPage(bool commit);
    void nextPage();
    void finish();

    QPixmap backPixmap() const { return m_backPixmap; }
    void setBackPixmap(const QPixmap &pixmap);
    QPoint backOffset() const { return m_backOffset; }
    void setBackOffset(const QPoint &offset);
    QColor backColor() const { return m_backColor; }
    void setBackColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    void setBorderColor(const QColor &color);

    // A picture that does not load gives a null background picture.
    Q_INVOKABLE void setBackPixmapFromUrl(QString url);

signals:
    void progressBegin(int min, int max, QString message);
    void progressUpdate(int position, QString message);
    void progressResize(int min, int max);
    void progressEnd();
    void enableNext(bool enable);
    void enableBack(bool enable);
    void enableCancel(bool enable);
    void titleChange(QString title);
    void imageChange(QString image);
    void background(bool enable);
    void progBegin();
    void progEnd();
    void progMessage(QString s);
    void progRange(int min, int max);
    void progUpdate(int position);
    void shutdown();
    void buttonCaption(int button, QString caption);
    void changeDecoration(bool enable = false);
    void setSectionList(QStringList sectionList);
    void setSection(QString section);
    void refreshUi(TKivPluginBase *page);

public slots:
    virtual void cancel();
    virtual void next();
    virtual void back();
    virtual void closing();
    // Disconnects the current manager (deleting it when the widget made it)
    // and connects manager, which the widget never deletes.
    virtual void setManager(TKivPluginManager *manager, bool find = true);
    virtual void changeTask(TKivPluginAction *pAct);
    // A null page is the home page.
    virtual void showPage(TKivPluginPage *pPage, bool bNoRaise);
    virtual void refreshButtons();
    virtual void findTasks();
    virtual void pageChanging(TKivPluginPage *from, TKivPluginPage *&to, bool next, bool &cancel);
    virtual void pageChanged(TKivPluginPage *page);
    virtual void showHomePage();
    // Shows the home page's frame and deletes every other frame; a page
    // gets a new frame the next time it is shown.
    virtual void clearStack();
    virtual void displayTaskInfo(TKivPluginAction *pAct);
    void setPageListWidgetName(QString name);
    QString pageListWidgetName();
    virtual void decorate(bool enable = true);
    virtual void on_btnNext_clicked();
    virtual void on_btnBack_clicked();
    virtual void on_btnCancel_clicked();
    void refreshPageList();
    void setPageIndex(int idx);
    void changePage(TKivPluginPage *page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // After a request to move: when the manager changed no page, the page
    // that was taken off screen duty is put back on it.
    void restoreIfUnchanged(TKivPluginPage *page, int changesBefore);

    // A manager deleted elsewhere reads as none.
    QPointer<TKivPluginManager> m_manager;
    TKivHomePage *m_homePage = nullptr;
    bool m_homeRaisePending = false;
    bool m_ownsManager = false;
    bool m_lastPageSeen = false;
    QString m_pageListName;
    QPointer<QListWidget> m_pageList; // not owned
    // The page list's dots: current page, pages before, pages after;
    // looked up at the first page change that has a list to mark.
    QIcon m_dotCurrent, m_dotBefore, m_dotAfter;
    bool m_dotsLoaded = false;
    QPixmap m_backPixmap;
    QPoint m_backOffset;
    QColor m_backColor{0, 0, 0, 0};
    QColor m_borderColor{0, 0, 0, 0};
    int m_pageChanges = 0; // page changes the manager delivered
};

#endif // TKIVPLUGINWIDGET_H
