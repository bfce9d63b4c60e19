#ifndef TSTPDOCSPAGE_H
#define TSTPDOCSPAGE_H

#include "tkivpluginpage.h"

#include <QPointer>

class TKivPluginAction;
class TStpManager;

// What the documentation installer's pages share: the setup manager of the
// action, the title with the run's texts put in, the manager's sidebar.
class TStpDocsPage : public TKivPluginPage
{
    Q_OBJECT

public:
    QString title() override;
    QString sideBarImageName() override;

public slots:
    // Sets the parameter "pageTitle" again: the page was made while
    // setup.xml was read, the task's product texts came later.
    bool prepare() override;

protected:
    // Takes the setup manager from the action's object "SetupManager".
    // titleSource is a text of the translation context (the subclass's
    // class name), marked there with QT_TR_NOOP.
    TStpDocsPage(TKivPluginAction *action, const QString &name, const char *context, const char *titleSource);
    ~TStpDocsPage() override;

    // {product}, {version} and {variant} of the run, other placeholders
    // from the setup manager.
    QString fill(const QString &text) const;
    TStpManager *manager() const;

private:
    const char *m_context;
    const char *m_title;
    QPointer<TStpManager> m_manager;
};

#endif // TSTPDOCSPAGE_H
