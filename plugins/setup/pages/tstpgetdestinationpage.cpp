/*
 * Lets the user choose the folder for the documentation and decides whether Next is allowed.
 * showing() and changeDestination() store a path and then emit newDestination, which runs
 * validateDestination() and updates the path label; hiding() hands the stored path to the action.
 * A rejected path is replaced by the default one, so the order of storing first and emitting
 * second matters. The default is the product's help folder if it can be written to, otherwise
 * "Help" in the home folder.
 */
#include "tstpgetdestinationpage.h"

#include "kivmessage.h"
#include "kivutils.h"
#include "stppage.h"
#include "tkivframe.h"
#include "tkivpluginaction.h"
#include "tstpmanager.h"
#include "tstppathlabel.h"

#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>


// The base class keeps both pointers without copying the texts, so they must last as long as the
// page; a class name from the meta-object and a literal do.
TStpGetDestinationPage::TStpGetDestinationPage(TKivPluginAction *action)
    : TStpDocsPage(action, QStringLiteral("StpGetDestinationPage"), staticMetaObject.className(),
                   QT_TR_NOOP("Select destination for {product} {version} {variant}")),
      m_destination(QString())
{
}

TStpGetDestinationPage::~TStpGetDestinationPage() = default;

bool TStpGetDestinationPage::prepare()
{
    TStpDocsPage::prepare();
    setDestination(getDefaultDestination());
    return true;
}

bool TStpGetDestinationPage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    // Kept as the parent of the file dialog in changeDestination().
    m_frame = pParent;

    QVBoxLayout *mainLayout = new QVBoxLayout(pParent);
    stpSetPageLayout(mainLayout, QStringLiteral("mainLayout"));

    m_head = stpHeadLabel(pParent, QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_head->setText(fill(tr("Select the directory where you would like to install the {product} documentation.  "
                            "You must have permission to write to this directory.")));
    mainLayout->addWidget(m_head);

    QHBoxLayout *selectLayout = new QHBoxLayout();
    selectLayout->setObjectName(QStringLiteral("selectDestLayout"));
    selectLayout->setSpacing(6);
    selectLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addLayout(selectLayout);

    QVBoxLayout *labels = new QVBoxLayout();
    labels->setSpacing(0);
    labels->setContentsMargins(0, 0, 0, 0);
    QLabel *caption = new QLabel(kivFormatString(fill(tr("Install the {product} {version} {variant} to:")), 1), pParent);
    labels->addWidget(caption);
    // A path is shown as it is, never read as markup; a long one is
    // elided, never widening the window.
    TStpPathLabel *indicator = new TStpPathLabel(pParent);
    indicator->setObjectName(QStringLiteral("destIndicator"));
    indicator->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    indicator->setText(getDestination());
    labels->addWidget(indicator);
    selectLayout->addLayout(labels);
    selectLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_change = new QPushButton(tr("&Change"), pParent);
    m_change->setObjectName(QStringLiteral("fpPushButton"));
    selectLayout->addWidget(m_change);

    m_message = new QLabel(pParent);
    m_message->setObjectName(QStringLiteral("fpMsg"));
    stpSetWrappedText(m_message, QSizePolicy::Expanding, QSizePolicy::Preferred);
    mainLayout->addWidget(m_message);
    mainLayout->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Both receivers get the path from the signal itself, and direct connections run in the order
    // they were made: first validation, then the label.
    connect(this, &TStpGetDestinationPage::newDestination, this, &TStpGetDestinationPage::validateDestination);
    connect(this, &TStpGetDestinationPage::newDestination, indicator, &TStpPathLabel::setText);
    connect(m_change, &QAbstractButton::clicked, this, &TStpGetDestinationPage::changeDestination);
    return true;
}

bool TStpGetDestinationPage::showing()
{
    // Each showing starts again from the default, so an earlier choice is not kept; the signal
    // then validates it and sets Next.
    setDestination(getDefaultDestination());
    emit newDestination(getDestination());
    return true;
}

bool TStpGetDestinationPage::hiding()
{
    if (action())
        action()->setParam(QStringLiteral("tbdocs_destination_path"), getDestination(), false);
    return true;
}

void TStpGetDestinationPage::setDestination(const QString &d)
{
    m_destination = QDir(d);
    // QDir turns an empty path into ".", so the flag is what remembers that no destination was
    // given.
    m_hasDestination = !d.isEmpty();
}

QString TStpGetDestinationPage::getDestination()
{
    // No destination is not the working directory.
    if (!m_hasDestination)
        return QString();
    return QDir::toNativeSeparators(m_destination.absolutePath());
}

void TStpGetDestinationPage::changeDestination()
{
    QFileDialog dialog(m_frame, tr("Select writable destination..."), getDestination());
    dialog.setObjectName(QStringLiteral("getdestination"));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // value(0) gives an empty text for an empty list, where first() or [0] would be invalid. Like
    // a cancelled dialog, it leaves the destination unchanged.
    const QString answer = dialog.selectedFiles().value(0);
    if (answer.isEmpty())
        return;
    // The path is stored before the signal because validateDestination() may put the default in
    // its place; storing it afterwards would bring a rejected path back.
    setDestination(QFileInfo(answer).absoluteFilePath());
    emit newDestination(getDestination());
}

bool TStpGetDestinationPage::validateDestination(const QString &d)
{
    // Without an action 0 is used as the needed size. The message below gives both sizes in MB.
    const long needed = action() ? action()->paramLong(QStringLiteral("tbdocs_src_size")) : 0;
    long available = 0;
    // The path goes into rich text: it must read as text, and a long one
    // wraps.
    const QString shown = stpWrappablePath(d);

    // The tests go from cheap to specific, and the first failure decides the message; later ones
    // are not tried.
    bool accepted = false;
    if (d.isEmpty()) {
        showMessage(tr("Choose a destination folder with Change."));
    } else if (!kivIsDirWritable(d, false)) {
        showMessage(tr("You do not have permission to write to %1").arg(shown));
    } else if (!sufficientDiskSpace(d, needed, available)) {
        // arg fills the lowest numbered marker left, so available goes to %2 and needed to %3
        // although there is no %1. fill() then replaces the placeholders.
        showMessage(fill(tr("The path is on a filesystem which does not have enough free space to accommodate the "
                            "documentation. The filesystem has %2 MB free; %3 MB are required.")
                             .arg(available)
                             .arg(needed)));
    } else {
        accepted = true;
        const QDir dir(d);
        // This is a notice, not a rejection: accepted stays true and Next is enabled. A folder
        // that does not exist yet, an empty one and the product's own help folder pass without it,
        // and any older message is cleared.
        if (dir.exists() && !kivPathsEqual(QDir::cleanPath(dir.absolutePath()), QDir::cleanPath(getProductHelpDir()))
            && !kivIsDirEmpty(dir)) {
            showMessage(tr("The directory %1 is not empty.  Select Continue if you would like to install to this "
                           "destination anyway, or Change to choose an alternate destination.")
                            .arg(shown));
        } else if (m_message) {
            m_message->setText(QStringLiteral(""));
        }
    }

    if (accepted) {
        emit enableNext(true);
        return true;
    }
    // The signal is not emitted for the default: it would call this method again, without end if
    // the default were rejected too.
    setDestination(getDefaultDestination());
    emit enableNext(false);
    return false;
}

void TStpGetDestinationPage::showMessage(const QString &message)
{
    // The tag makes the label read the whole message as rich text, so callers must prepare paths
    // first, as validateDestination() does with stpWrappablePath.
    if (m_message)
        m_message->setText(QStringLiteral("<font color=red>%1</font>").arg(message));
}

QString TStpGetDestinationPage::getProductHelpDir()
{
    if (!manager())
        return QString();
    // A version of "7" gives "/usr/tyr/orvane7", and with the next line "/usr/tyr/orvane7/Help".
    const QDir product(kivSubstituteString(QStringLiteral("/usr/tyr/orvane{version}"), manager(), false));
    return QDir::toNativeSeparators(product.filePath(QStringLiteral("Help")));
}

QString TStpGetDestinationPage::getHomeHelpDir()
{
    // Never "/Help" for want of a home folder.
    const QString home = kivHomeFolder();
    if (home.isEmpty())
        return QString();
    return QDir::toNativeSeparators(QDir(home).filePath(QStringLiteral("Help")));
}

QString TStpGetDestinationPage::getDefaultDestination()
{
    const QString product = getProductHelpDir();
    // The null test comes first, so without a setup manager no path is tested. The home folder's
    // path is returned untested and may be null; validateDestination() judges it later and then
    // asks the user to choose.
    if (product.isNull() || !kivIsDirWritable(product, false)) {
        qDebug("%s: destination does not exist or is not writable; defaulting to homedir", qPrintable(product));
        return getHomeHelpDir();
    }
    return product;
}

bool TStpGetDestinationPage::sufficientDiskSpace(const QString &path, long needed, long &available)
{
    Q_UNUSED(path);
    qDebug("kivFileSystemFreeSpace() hack in effect for linux -- fix this!");
    available = 2000;
    return needed <= 2000;
}
