#ifndef TSTPLISTPAGE_H
#define TSTPLISTPAGE_H

#include "stp.h"
#include "tkivpluginpage.h"
#include "tstpboundedoutput.h"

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
// showing its state and the handlers' messages below the rows, in the
// order they came: the newest 64 KiB of them, headed by a line saying how
// much was left out, new ones added to what is shown at most ten times a
// second and for 20 ms at a time (the rows' states at most ten times a
// second too, so that thousands of components in a row cost a few
// repaints). After the run it sets the page title, the task's
// finish mode and the action parameter "install_success", removes the
// unpacked files and moves on by itself unless something went wrong, and
// writes the disk-usage statistics when asked to. Leaving it may start a
// configured post-install program.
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
    // The newest messages, as rich text, in the order they came; the
    // display names of the components whose messages they are, from the
    // first kept message on; and of whom messages were left out.
    static const int kMessageLimit = 65536;
    TStpBoundedOutput m_messages{0, kMessageLimit, TStpBoundedOutput::RichText};
    struct MessageName
    {
        QString name;
        int size; // of the message as it came
    };
    std::deque<MessageName> m_messageNames;
    qint64 m_messageNamesFirst = 0;
    QStringList m_leftOutNames;
    bool m_moreLeftOut = false;
    // length: the message's characters (TStpBoundedOutput::length).
    void addMessage(const QString &name, const QString &message, qint64 length);
    void noteLeftOut(const QString &name);
    // The messages shown: one block each, after the note when there is
    // one; the number of the first and the size of each as shown.
    QTextBrowser *m_messageView = nullptr;
    qint64 m_shownFirst = 0;
    std::deque<int> m_shownSizes;
    bool m_noteShown = false;
    // Shows the messages that came since the last showing, a while after
    // they came, so that many messages in a row cost one showing.
    QTimer *m_messageTimer = nullptr;
    static const int kMessageIntervalMs = 100;
    static const int kShowingStepMs = 20;
    // False when messages are left to show: the timer shows them next.
    bool showMessages();
    QString leftOutNote() const;

    // What the debug log keeps of each component's messages: the first
    // kMessageLimit characters, in the order of their first message.
    struct MessageLog
    {
        QString name;
        TStpBoundedOutput head{kMessageLimit, 0, TStpBoundedOutput::RichText};
        qint64 reported = 0; // characters left out and said so
    };
    std::vector<MessageLog> m_messageLogs;
    QHash<TStpHandler *, int> m_messageLogIndex;
    // Answers the display name of the handler, as the log keeps it.
    const QString &logMessage(STP::eMessageType mtype, TStpHandler *handler, const QString &message, qint64 length);
    // Logs how much of the messages the log left out.
    void logMessagesLeftOut();
    // Gives the rows the states that came since the last showing.
    void showStates();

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
