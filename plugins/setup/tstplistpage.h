#ifndef TSTPLISTPAGE_H
#define TSTPLISTPAGE_H

#include "stp.h"
#include "tkivpluginpage.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

class QCheckBox;
class QLabel;
class QTextBrowser;
class QTimer;
class QTreeWidgetItem;
class TKivDictionary;
class TKivFreeDiskSpaceMonitorCollection;
class TKivPluginAction;
class TStpHandler;
class TStpListView;
class TStpManager;

// The page of the install task on which the installation happens
// ("StpListPage"). When shown it disables the navigation and runs the setup
// manager's start() inside a progress bracket, with one row per component
// showing its state and the handlers' messages below the rows (of each
// component the latest 64 KiB, with a line saying how much was left out,
// and shown at most ten times a second; the rows' states too are shown
// at most ten times a second, so that thousands of components in a row
// cost a few repaints). After
// the run it sets the page title, the task's finish mode and the action
// parameter "install_success", removes the unpacked files and moves on by
// itself unless something went wrong, and writes the disk-usage statistics
// when asked to. Leaving it may start a configured post-install program.
//
// The setup manager is the action's object "SetupManager"; the page runs
// without it (nothing is installed, the run counts as failed).
class TStpListPage : public TKivPluginPage
{
    Q_OBJECT

public:
    explicit TStpListPage(TKivPluginAction *action);
    ~TStpListPage() override;

    QString title() override;
    QString sideBarImageName() override;

    // The picture of a handler state; a null name for a value outside the
    // states.
    static QString stateImage(STP::eStatus state);
    // Removes directory and its parents, bottom up, while they are empty
    // and lie strictly below existing: what an unpack made below a folder
    // that was there before. Paths are compared as real paths, so nothing
    // happens unless directory really lies below existing; existing and
    // "/" are never removed.
    static void removeCreatedDirectories(const QString &directory, const QString &existing);

    // The disk-usage statistics of collection into fileName; false when the
    // file could not be written.
    bool reportStats(const QString &fileName, TKivFreeDiskSpaceMonitorCollection *collection);

public slots:
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void reload();
    virtual void start();
    virtual void progUpdate(int pos, int max);
    virtual void progMessage(QString message);
    virtual void stateChange(STP::eStatus state, TStpHandler *handler);
    void cancel() override;
    void exceptionMessage(STP::eMessageType mtype, TStpHandler *handler);

protected slots:
    virtual void _startImpl();

private:
    // text with its placeholders filled from the configuration and dict.
    QString fill(const QString &text, TKivDictionary *dict) const;
    void connectManager(bool connect);
    void removeUnpackedFiles();
    void startPostInstallProgram();

    TStpListView *m_listView = nullptr;
    QPointer<TStpManager> m_manager;
    QHash<TStpHandler *, QTreeWidgetItem *> m_rows;
    // The rows' states not shown yet, and the row of the latest change.
    QHash<QTreeWidgetItem *, STP::eStatus> m_pendingStates;
    QTreeWidgetItem *m_changedRow = nullptr;
    QTimer *m_stateTimer = nullptr;
    bool m_failed = false;
    // The messages of one component, as rich text: the latest ones, up to
    // kMessageLimit characters, and how much of the earlier ones was left
    // out; the first text is shown from the offset on.
    struct MessageTail
    {
        QString name;
        std::deque<QString> texts;
        int offset = 0;
        qint64 kept = 0;
        qint64 leftOut = 0;   // in characters as shown
        qint64 logged = 0;    // in characters of the messages logged
        qint64 notLogged = 0; // messages not logged, in characters
    };
    static const int kMessageLimit = 65536;
    // Keeps message of handler; linear in its length.
    MessageTail &addMessage(TStpHandler *handler, const QString &message);
    // The messages as the view shows them.
    QString messagesHtml() const;
    void showMessages();
    // Logs how much of the messages the log left out.
    void logMessagesLeftOut();
    // Gives the rows the states that came since the last showing.
    void showStates();

    // In the order of each component's first message.
    std::vector<MessageTail> m_messages;
    QHash<TStpHandler *, int> m_messageIndex;
    // The messages, scrolled when they are more than it can show.
    QTextBrowser *m_messageView = nullptr;
    // Shows the messages a while after they came, so that many messages
    // in a row cost one showing.
    QTimer *m_messageTimer = nullptr;
    QString m_prolog;
    QLabel *m_prologLabel = nullptr;
    QCheckBox *m_checkBox = nullptr;
    QString m_initialState;
    QString m_prompt;
    QString m_epilog;
    QLabel *m_epilogLabel = nullptr;
    QString m_path;
    QString m_evalKey;
    QString m_evalValue;
};

#endif // TSTPLISTPAGE_H
