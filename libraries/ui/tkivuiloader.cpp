#include "tkivuiloader.h"

#include "kivresource.h"
#include "tkivlog.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <QXmlStreamReader>

#include <algorithm>

QMap<QString, TKivWidgetCreator> TKivUILoader::sCreatorMap;

namespace {

QStringList sHiddenLibraryPaths;

// The toolkit's loader loads the Designer plug-ins below every library
// path as it is made (the program's own folder and QT_PLUGIN_PATH among
// them, with none of the checks that plug-in libraries get): it is made
// while the application has no library paths, and the constructor gives
// them back.
QObject *hideLibraryPaths(QObject *parent)
{
    sHiddenLibraryPaths = QCoreApplication::libraryPaths();
    QCoreApplication::setLibraryPaths(QStringList());
    return parent;
}

// A picture that the form names and the loader reads after the build.
struct FormPixmap {
    QString widget;
    QString path;
    int from = 0; // the path's text in the form
    int to = 0;
};

// Where to find one that never loads: the builder then reads nothing.
const QString kNoPicture = QStringLiteral(":/kiv/no-picture.png");

// The toolkit's form builder reads a "pixmap" property through the image
// reader that loads every image plug-in first (see kivReadPixmap). Each such
// property that no "text" property follows in its widget is given a path
// that never loads, and its picture is set once the form is built: the
// builder has cleared the label's text for it at the same point as before.
// Forms in other encodings, or that do not read, are left as they are.
QVector<FormPixmap> takeFormPixmaps(QString *form)
{
    QVector<FormPixmap> taken;
    QVector<FormPixmap> pending; // of the widgets open, innermost last
    QStringList widgets;
    QXmlStreamReader reader(*form);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartDocument()) {
            const QString encoding = reader.documentEncoding().toString();
            if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                return {};
        } else if (reader.isStartElement() && reader.name() == QLatin1String("widget")) {
            widgets << reader.attributes().value(QLatin1String("name")).toString();
        } else if (reader.isEndElement() && reader.name() == QLatin1String("widget")) {
            const QString widget = widgets.takeLast();
            for (int i = pending.size() - 1; i >= 0 && pending.at(i).widget == widget; --i)
                taken << pending.takeAt(i);
        } else if (reader.isStartElement() && reader.name() == QLatin1String("property") && !widgets.isEmpty()) {
            const QStringRef name = reader.attributes().value(QLatin1String("name"));
            // a text after the picture takes the label's place again
            if (name == QLatin1String("text")) {
                while (!pending.isEmpty() && pending.last().widget == widgets.last())
                    pending.removeLast();
            } else if (name == QLatin1String("pixmap")) {
                reader.readNextStartElement();
                if (reader.name() != QLatin1String("pixmap"))
                    continue;
                FormPixmap pixmap;
                pixmap.widget = widgets.last();
                pixmap.from = int(reader.characterOffset());
                pixmap.path = reader.readElementText();
                pixmap.to = form->lastIndexOf(QLatin1Char('<'), int(reader.characterOffset()) - 1);
                if (!pixmap.widget.isEmpty() && !pixmap.path.isEmpty() && pixmap.to >= pixmap.from)
                    pending << pixmap;
            }
        }
    }
    if (reader.hasError())
        return {};
    // the last ones first, so that the earlier positions stay
    std::sort(taken.begin(), taken.end(),
              [](const FormPixmap &a, const FormPixmap &b) { return a.from > b.from; });
    for (const FormPixmap &pixmap : qAsConst(taken))
        form->replace(pixmap.from, pixmap.to - pixmap.from, kNoPicture);
    return taken;
}

} // namespace

TKivUILoader::TKivUILoader(QObject *parent)
    : QUiLoader(hideLibraryPaths(parent))
{
    QCoreApplication::setLibraryPaths(sHiddenLibraryPaths);
    sHiddenLibraryPaths.clear();
    clearPluginPaths();
    kivDebug(QStringLiteral("LIBRARY PATHS: %1").arg(QCoreApplication::libraryPaths().join(QLatin1Char('\n'))));
    kivDebug(QStringLiteral("PLUGIN PATHS: %1").arg(pluginPaths().join(QLatin1Char('\n'))));
}

TKivUILoader *TKivUILoader::processLoader()
{
    static TKivUILoader *loader = new TKivUILoader(nullptr);
    return loader;
}

QWidget *TKivUILoader::loadForm(const QByteArray &bytes, QWidget *parent)
{
    QVector<FormPixmap> pixmaps;
    QString text;
    if (bytes.contains("<pixmap")) {
        text = QString::fromUtf8(bytes);
        // only a form that its text gives back byte for byte is changed
        if (text.toUtf8() == bytes)
            pixmaps = takeFormPixmaps(&text);
    }
    QByteArray form = pixmaps.isEmpty() ? bytes : text.toUtf8();
    QBuffer buffer(&form);
    buffer.open(QIODevice::ReadOnly);
    QWidget *widget = load(&buffer, parent);
    if (!widget)
        return nullptr;
    for (const FormPixmap &pixmap : qAsConst(pixmaps)) {
        QWidget *target =
            widget->objectName() == pixmap.widget ? widget : widget->findChild<QWidget *>(pixmap.widget);
        if (target)
            target->setProperty("pixmap",
                                kivReadPixmap(QFileInfo(workingDirectory(), pixmap.path).absoluteFilePath()));
    }
    return widget;
}

void TKivUILoader::registerCreator(const QString &className, TKivWidgetCreator creator)
{
    sCreatorMap.insert(className, creator);
}

void TKivUILoader::unregisterCreator(const QString &className)
{
    sCreatorMap.remove(className);
}

QWidget *TKivUILoader::createWidget(const QString &className, QWidget *parent, const QString &name)
{
    const TKivWidgetCreator creator = sCreatorMap.value(className);
    if (creator) {
        kivDebug(QStringLiteral("Instantiating custom widget %1 named %2").arg(className, name));
        return creator(className, parent, name);
    }
    kivDebug(QStringLiteral("Instantiating widget %1 named %2").arg(className, name));
    return QUiLoader::createWidget(className, parent, name);
}
