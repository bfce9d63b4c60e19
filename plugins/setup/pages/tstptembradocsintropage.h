#ifndef TSTPTEMBRADOCSINTROPAGE_H
#define TSTPTEMBRADOCSINTROPAGE_H

#include "tstpdocspage.h"

class QLabel;
class TKivPluginAction;

// The welcome page of the documentation installer ("StpTembraDocsIntroPage"),
// which the documentation handler schedules on the install action.
class TStpTembraDocsIntroPage : public TStpDocsPage
{
    Q_OBJECT

public:
    // Takes the setup manager from the action's object "SetupManager".
    explicit TStpTembraDocsIntroPage(TKivPluginAction *action);
    ~TStpTembraDocsIntroPage() override;

public slots:
    bool build(TKivFrame *pParent) override;
    bool shown() override;
    bool hiding() override;

private:
    QLabel *m_head = nullptr;
};

#endif // TSTPTEMBRADOCSINTROPAGE_H
