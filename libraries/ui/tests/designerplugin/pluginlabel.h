/*
 * Declares a label and the Designer plug-in that creates it, which Qt finds through the interface
 * ID in the plug-in's metadata.
 */
#ifndef PLUGINLABEL_H
#define PLUGINLABEL_H

#include <QLabel>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

// A widget class only a Designer plug-in can make: its text says who made it.
class PluginLabel : public QLabel
{
    Q_OBJECT

public:
    explicit PluginLabel(QWidget *parent);
};

class PluginLabelPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)

public:
    // The parent needs its default: Qt's plug-in loader creates the instance without arguments.
    explicit PluginLabelPlugin(QObject *parent = nullptr);

    QString name() const override;
    QString group() const override;
    QString toolTip() const override;
    QString whatsThis() const override;
    QString includeFile() const override;
    QIcon icon() const override;
    bool isContainer() const override;
    // The new widget belongs to the given parent.
    QWidget *createWidget(QWidget *parent) override;
};

#endif // PLUGINLABEL_H
