#ifndef TSTPTEMBRADOCSINTROPAGE_H
#define TSTPTEMBRADOCSINTROPAGE_H

#include "tkivpluginpage.h"

#include <QPointer>

class QLabel;
class TKivPluginAction;
class TStpManager;

// The welcome page of the documentation installer ("StpTembraDocsIntroPage"),
// which the documentation handler schedules on the install action.
class TStpTembraDocsIntroPage : public TKivPluginPage
{
    Q_OBJECT

public:
    // Takes the setup manager from the action's object "SetupManager".
    explicit TStpTembraDocsIntroPage(TKivPluginAction *action);
    ~TStpTembraDocsIntroPage() override;

    QString title() override;
    QString sideBarImageName() override;

public slots:
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    bool shown() override;
    bool hiding() override;

private:
    // {product}, {version} and {variant} of the run, other placeholders
    // from the setup manager.
    QString fill(const QString &text) const;

    QLabel *m_head = nullptr;
    QPointer<TStpManager> m_manager;
};

#endif // TSTPTEMBRADOCSINTROPAGE_H
