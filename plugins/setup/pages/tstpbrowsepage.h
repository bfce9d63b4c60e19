#ifndef TSTPBROWSEPAGE_H
#define TSTPBROWSEPAGE_H

#include "tkivpluginpage.h"

#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class TKivFrame;
class TKivPluginAction;
class TStpBrowseValidator;
class TStpManager;

// The browse page of the install task ("StpBrowsePage"), shown when the
// setup configuration has a "browser" element: the user picks one existing
// file or directory, a validator tests it, and the choice is left in the
// setup manager's parameter "browsepath" when the page is left.
//
// The validator is the setup manager's pointer "browsevalidator" (not
// owned) or, when none is registered, one of the page's own that accepts
// every path.
class TStpBrowsePage : public TKivPluginPage
{
    Q_OBJECT

public:
    // Takes the setup manager from the action's object "SetupManager".
    explicit TStpBrowsePage(TKivPluginAction *action);
    ~TStpBrowsePage() override;

    QString title() override;
    QString sideBarImageName() override;

    QString defaultTarget() const;
    void setDefaultTarget(const QString &path);

signals:
    void newTarget(const QString &path);
    void changeBrowseButtonText(const QString &s);

public slots:
    bool prepare() override;
    bool build(TKivFrame *pParent) override;
    bool showing() override;
    bool shown() override;
    bool hiding() override;
    virtual void setBrowseButtonText(const QString &s);
    // The path chosen in the file dialog "fileDialog"; a null text when the
    // dialog is cancelled.
    virtual QString selectTarget();
    virtual void setTarget(const QString &path);
    // Native separators.
    virtual QString target();
    virtual void changeTarget();
    // Tests path, shows the validator's error text in red and enables Next
    // exactly when the path is valid; a rejected path gives the target back
    // its default.
    bool validateTarget(const QString &path);

private:
    // A "browser" page text, its placeholders filled from the plug-in.
    QString browserString(const QString &name, const QString &def);

    QPointer<TKivFrame> m_dialogParent;
    QLabel *m_head = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_button = nullptr;
    QString m_defaultTarget;
    QString m_target;
    QPointer<TStpManager> m_manager;
    TStpBrowseValidator *m_validator = nullptr;
    std::unique_ptr<TStpBrowseValidator> m_ownValidator;
};

#endif // TSTPBROWSEPAGE_H
