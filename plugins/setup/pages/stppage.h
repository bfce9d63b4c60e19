#ifndef STPPAGE_H
#define STPPAGE_H

#include <QSizePolicy>
#include <QString>

class QLabel;
class QLayout;
class QWidget;
class TKivPluginAction;
class TStpManager;

// The setup manager the install task registered on action as
// "SetupManager"; null without an action or manager.
TStpManager *stpSetupManager(TKivPluginAction *action);

// text with the run's {product}, {version} and {variant} put in: the
// manager's parameters (which fall back to the install action's), else the
// configuration's element of that name. One without a value is left out
// with a blank beside it, so neither braces nor doubled blanks show. Other
// placeholders stay for the caller to fill.
QString stpProductText(const QString &text, TStpManager *manager);

// A word-wrapped label aligned top left, with the given size policy; its
// height-for-width setting is kept.
void stpSetWrappedText(QLabel *label, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical);

// The page heading "fpHead": a wrapped label on parent.
QLabel *stpHeadLabel(QWidget *parent, QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical);

// Names layout and gives it the pages' margins and spacing of 6.
void stpSetPageLayout(QLayout *layout, const QString &name);

#endif // STPPAGE_H
