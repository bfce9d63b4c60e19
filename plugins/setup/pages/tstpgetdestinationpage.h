#ifndef TSTPGETDESTINATIONPAGE_H
#define TSTPGETDESTINATIONPAGE_H

#include "tstpdocspage.h"

#include <QDir>
#include <QString>

class QLabel;
class QPushButton;
class TKivFrame;
class TKivPluginAction;

// The destination page of the documentation installer
// ("StpGetDestinationPage"): the user picks the directory the documentation
// is copied into; the page checks that it is writable, has room and whether
// it holds files, and leaves the choice in the install action's parameter
// "tbdocs_destination_path" when it is left.
class TStpGetDestinationPage : public TStpDocsPage
{
    Q_OBJECT

public:
    // Takes the setup manager from the action's object "SetupManager".
    explicit TStpGetDestinationPage(TKivPluginAction *action);
    ~TStpGetDestinationPage() override;

    // The destination, absolute, native separators; a null string when
    // there is none.
    QString getDestination();
    virtual QString getProductHelpDir();
    virtual QString getHomeHelpDir();
    virtual QString getDefaultDestination();
    // Sizes in megabytes. Does not measure: 2000 are taken as free.
    virtual bool sufficientDiskSpace(const QString &path, long needed, long &available);

signals:
    void newDestination(const QString &d);

public slots:
    // Sets the title again and starts from the default destination.
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    bool showing() override;
    bool hiding() override;
    virtual void setDestination(const QString &d);
    // The directory dialog "getdestination".
    virtual void changeDestination();
    virtual bool validateDestination(const QString &d);

private:
    void showMessage(const QString &message);

    TKivFrame *m_frame = nullptr;
    QLabel *m_head = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_change = nullptr;
    QDir m_destination;
    // False while no destination was set, or an empty one.
    bool m_hasDestination = false;
};

#endif // TSTPGETDESTINATIONPAGE_H
