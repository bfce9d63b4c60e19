/*
 * Implements a Designer plug-in whose createWidget hands out a label with a fixed text, so a test
 * can tell who made the widget.
 */
#include "pluginlabel.h"

#include <QIcon>

PluginLabel::PluginLabel(QWidget *parent)
    : QLabel(QStringLiteral("made by the plug-in"), parent)
{
}

PluginLabelPlugin::PluginLabelPlugin(QObject *parent)
    : QObject(parent)
{
}

QString PluginLabelPlugin::name() const
{
    // Forms ask for the widget by this name, so it must match the class name.
    return QStringLiteral("PluginLabel");
}

QString PluginLabelPlugin::group() const
{
    return QStringLiteral("Tests");
}

QString PluginLabelPlugin::toolTip() const
{
    return QString();
}

QString PluginLabelPlugin::whatsThis() const
{
    return QString();
}

QString PluginLabelPlugin::includeFile() const
{
    return QStringLiteral("pluginlabel.h");
}

QIcon PluginLabelPlugin::icon() const
{
    return QIcon();
}

bool PluginLabelPlugin::isContainer() const
{
    return false;
}

QWidget *PluginLabelPlugin::createWidget(QWidget *parent)
{
    return new PluginLabel(parent);
}
