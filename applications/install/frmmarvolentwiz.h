#ifndef FRMMARVOLENTWIZ_H
#define FRMMARVOLENTWIZ_H

#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QScriptValue>
#include <QString>

class QProgressBar;
class QTimer;
class TKivPluginBase;
class TKivPluginManager;
class TKivPluginPage;
class TKivPluginWidget;

// The installer's one top-level window. Its content is the Designer form
// "ui/main/main_form", found along the resource search path (so a payload
// may carry its own); the window finds the page widget in it, gives that
// widget the plug-in manager on which the setup plug-in lives, and turns
// the widget's signals into changes of the form: button states and
// captions, the progress display, the page title and footer, hiding,
// showing and closing the window.
//
// The slots are the window's script interface (the global "mainWindow").
// The form is the central widget; the window owns the manager it hands to
// the page widget and deletes it after the form.
class frmMarvolentWiz : public QMainWindow
{
    Q_OBJECT

public:
    frmMarvolentWiz(QWidget *parent = nullptr, const char *name = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~frmMarvolentWiz() override;

    // init() and center(), once.
    void initUi();
    // The window took a close request: the run is to end, even when the
    // event loop has not started yet.
    bool isClosed() const { return m_closed; }
    // Null when the form holds no page widget.
    TKivPluginWidget *pluginWidget() const { return m_pluginWidget; }

public slots:
    virtual void cancel();
    virtual void init();
    virtual void showPage(TKivPluginPage *pPage, bool bNoRaise);
    void showPage(TKivPluginPage *pPage);
    virtual void show();
    virtual void setImage(QString name);
    virtual void setTitle(QString name);
    virtual void progressBegin();
    virtual void progressEnd();
    virtual void progressMessage(QString message);
    virtual void progressRange(int min, int max);
    virtual void progressUpdate(int position);
    virtual void background(bool enable);
    virtual void shutdown();
    virtual void center();
    virtual void setButtonCaption(int button, QString caption);
    void refreshUi(TKivPluginBase *object);
    virtual void reject();
    void enableCancel(bool enable);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A close request is refused while a progress bracket (the install
    // run) is open, unless the wizard shuts down: the work runs inside the
    // event loop and cannot be left half done.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The form's first descendant of that name; null without form or child.
    QWidget *child(const char *name) const;
    void updateCurrentPageGeometry();
    void makeNextTheDefault();
    // keepOnScreen() once the event loop comes round.
    void schedulePlacement();
    // Moves the window wholly into its screen's available area. A form
    // larger than that area gets a scrolling page area, and the window
    // takes the whole area.
    void keepOnScreen();
    // The window manager's frame around the window; none before it is
    // known.
    QMargins frameMargins() const;
    // The form's page area (everything but the button row) goes into a
    // scroll area, with the button row below it; false when the form
    // lacks the parts.
    bool makePageAreaScroll();
    void showBusyMessage();
    // The bar is painted at most once a window frame: painted in this
    // frame already, its paints wait for the frame's end.
    void holdProgressPaint();
    void releaseProgressPaint();

    TKivPluginWidget *m_pluginWidget = nullptr;
    // The form's "progressBar"; null when the form has none.
    QPointer<QProgressBar> m_progressBar;
    QScriptValue m_scriptScope;
    bool m_initialised = false;
    // Handed to the page widget, which never deletes it.
    TKivPluginManager *m_manager = nullptr;
    int m_progressDepth = 0;
    // The bar was given the busy range (0..0).
    bool m_progressBusy = false;
    // The frame of the bar's last paint, and whether paints wait for its end.
    QTimer *m_progressFrame = nullptr;
    bool m_progressHeld = false;
    bool m_scrolling = false;
    QMargins m_placedFrame; // the frame that the last placement made room for
    bool m_placing = false;
    bool m_placementPending = false;
    bool m_shuttingDown = false; // the wizard itself closes the window
    bool m_closed = false;
};

#endif // FRMMARVOLENTWIZ_H
