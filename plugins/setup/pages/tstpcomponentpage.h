#ifndef TSTPCOMPONENTPAGE_H
#define TSTPCOMPONENTPAGE_H

#include "tkivpluginpage.h"
#include "tstphandler.h"

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVector>

class QTreeWidget;
class QTreeWidgetItem;
class TKivFrame;
class TKivPluginAction;
class TStpManager;

// The components page of the install task ("StpComponentPage"): a tree of
// component groups with one check box per component. Every change of a box
// hands the selection to the setup manager, which resolves the dependencies
// between components once; the page then mirrors the resolved state into
// the boxes whose components changed and shows the clicked component's
// message as the page footer. Shown only when some component of the
// configuration has a group.
//
// The rows are added in steps of a few milliseconds each, so that the
// window answers while thousands of them come; the choices that the rows
// show are made before the first row, so Next and the install see them all
// along.
//
// The rows belong to the tree, the tree to the page's frame, the handlers to
// the setup manager; the page's maps own none of them.
class TStpComponentPage : public TKivPluginPage
{
    Q_OBJECT

public:
    // Takes the setup manager from the action's object "SetupManager".
    explicit TStpComponentPage(TKivPluginAction *action);
    ~TStpComponentPage() override;

    QString title() override;
    void makePageRequests() override;
    // From the setup manager's "sidebar" and "root" parameters alone.
    QString sideBarImageName() override;

    // Handlers of the setup manager with their selected flag set, listed on
    // the page or not.
    int selectedCount();

    // The icon of a handler state; empty for a state not evaluated.
    static QString statusImageName(int status);

    // Whether rows are still to come.
    bool isFilling() const { return m_fill.isActive(); }
    // At most handlers handlers in one step of the fill, besides the step's
    // time (0, the default: as many as the time allows); a test sets it to
    // see the steps whatever the machine's speed.
    void setStepLimit(int handlers) { m_stepLimit = handlers; }

public slots:
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void reload();
    virtual void start();
    void commit() override;
    virtual void itemActivated(QTreeWidgetItem *item);
    virtual void updateDependencies();
    // Null for a group row or an unknown row.
    TStpHandler *handlerForItem(QTreeWidgetItem *item);
    // Null for a handler that is not listed.
    QTreeWidgetItem *itemForHandler(TStpHandler *handler);

private:
    // A box changed; the changes the page makes itself are not the user's.
    void rowChanged(QTreeWidgetItem *item, int column);
    // Adds the rows of the next handlers for one step's time; the last
    // step mirrors the resolved state into every box.
    void fillStep();
    // The row of a handler that can be chosen, built apart from the tree
    // and showing the handler's state; the group's row is made when needed.
    void addRow(TStpHandler *handler, TStpHandler::eDefaultCheck check);
    // Puts the rows built so far into their group rows.
    void placeRows();
    // The row's box and enabled flag from the handler's resolved state;
    // a row that shows them already is left alone.
    static void mirror(QTreeWidgetItem *row, TStpHandler *handler);
    // Each handler's scheduled (1) and enabled (2) flags, in list order.
    QVector<quint8> handlerFlags();
    // After a click's resolution: mirrors the rows whose handlers' flags
    // differ from before, and the clicked row. The other rows show their
    // handlers' state already.
    void mirrorChanges(const QVector<quint8> &before, QTreeWidgetItem *clicked);
    QIcon icon(const QString &image);

    QPointer<QTreeWidget> m_tree;
    QPointer<TStpManager> m_manager;
    QMap<TStpHandler *, QTreeWidgetItem *> m_handlerToRow;
    // A handler the manager has deleted reads as none.
    QMap<QTreeWidgetItem *, QPointer<TStpHandler>> m_rowToHandler;
    QMap<QString, QTreeWidgetItem *> m_groupToRow;
    // Set while the page itself writes check states and flags.
    bool m_mirroring = false;

    QTimer m_fill;
    // The next handler to list, and the default checks read before the
    // first row, one per handler.
    int m_nextHandler = 0;
    int m_stepLimit = 0;
    QVector<TStpHandler::eDefaultCheck> m_checks;
    bool m_expandGroups = true;
    // Rows built in this step that wait for their group row.
    QTreeWidgetItem *m_pendingGroup = nullptr;
    QList<QTreeWidgetItem *> m_pendingRows;
    QHash<QString, QIcon> m_icons;
};

#endif // TSTPCOMPONENTPAGE_H
