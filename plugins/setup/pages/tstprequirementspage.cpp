/*
 * Compares the peak disk space an installation needs with what the monitored volumes have free,
 * and asks to be shown only when something falls short. prepare() finds the requirements node and
 * runs checkRequirements(), which serves the needs volume by volume and turns the result into
 * heading, message and visible rows. build() makes one row per monitor and records its bar in
 * m_bars, through which monitorTick() and enableMonitor() reach the widgets. Between showing() and
 * hiding() the monitors' shared timer repeats the check, so the page follows space that is freed
 * meanwhile.
 */
#include "tstprequirementspage.h"

#include "kivutils.h"
#include "stppage.h"
#include "tkivframe.h"
#include "tkivfreediskspacemonitor.h"
#include "tkivfreediskspacemonitorcollection.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivxmlnode.h"
#include "tpayload.h"
#include "tstpmanager.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

const char *const kShortHeading = "{product} {version} {variant} cannot be installed at this time because the "
                                  "following resources on this computer are not sufficient:";
const char *const kMetHeading = "The system meets the requirements for installing {product} {version} {variant}.";

// Nodes do not own their children: free the whole tree.
void freeTree(TKivXmlNode *root)
{
    if (!root || root->isNull())
        return;
    QList<TKivXmlNode *> nodes{root};
    // The list grows while it is walked, so the loop goes by index and reads the size each time.
    // Nodes are deleted only after the walk, because a deleted parent could no longer name its
    // children.
    for (int i = 0; i < nodes.size(); ++i) {
        TKivXmlNode *node = nodes.at(i);
        const TKivXmlNodeIterator end = node->endChildren();
        for (TKivXmlNodeIterator it = node->children(QString(), TKivDomFilter::null()); it != end; ++it)
            nodes.append(*it);
    }
    qDeleteAll(nodes);
}

QString canonicalPath(const QString &path)
{
    // Links are resolved so that paths can be compared by their text. canonicalFilePath() is empty
    // for a path that does not exist; such a path is only tidied up.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? path : canonical);
}

// Whether path lies on or below the directory dir.
bool isUnder(const QString &path, const QString &dir)
{
    if (path == dir)
        return true;
    // The root needs its own case: adding a slash to it would give "//", which no cleaned path
    // starts with.
    if (dir == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The added slash keeps "/home2" from counting as below "/home".
    return path.startsWith(dir + QLatin1Char('/'));
}

// The monitor whose location holds the temporary directory most closely:
// the directory is seldom a mount point of its own. Null when none does.
TKivFreeDiskSpaceMonitor *temporaryMonitor(const TKivFreeDiskSpaceMonitorCollection &monitors,
                                           const QString &tempPath)
{
    if (tempPath.isEmpty())
        return nullptr;
    const QString temp = canonicalPath(tempPath);
    TKivFreeDiskSpaceMonitor *best = nullptr;
    int bestLength = -1;
    for (TKivFreeDiskSpaceMonitor *monitor : monitors) {
        const QString location = canonicalPath(monitor->location());
        // The longest location that holds the directory wins. For "/var/tmp" with monitors on "/"
        // and "/var", the first gives length 1 and the second replaces it with 4. Among equal
        // lengths the first one stays.
        if (location.length() > bestLength && isUnder(temp, location)) {
            best = monitor;
            bestLength = location.length();
        }
    }
    return best;
}

} // namespace

TStpRequirementsPage::TStpRequirementsPage(TKivPluginAction *action)
    : TKivPluginPage(action, QStringLiteral("StpRequirementsPage"),
                     tr("System Requirements for {product} {version} {variant}")),
      m_manager(stpSetupManager(action)),
      m_peakFormatter(2, -1),
      m_freeFormatter(2, -1)
{
    // Empty, not null, when there is none: the messages name the path.
    const QString systemPath = kivSystemFilesystem();
    const QString tempPath = kivTempFilesystem();
    setParam(QStringLiteral("system_volume_path"), systemPath.isNull() ? QStringLiteral("") : systemPath, true);
    setParam(QStringLiteral("temp_volume_path"), tempPath.isNull() ? QStringLiteral("") : tempPath, true);
    // title() reads m_manager, which the initialiser list has already set at this point.
    setParam(QStringLiteral("pageTitle"), title(), true);
    m_freeFormatter.setLists(
        QStringList{QStringLiteral("%1 bytes free"), QStringLiteral("%1 kilobytes free"),
                    QStringLiteral("%1 megabytes free"), QStringLiteral("%1 gigabytes free"),
                    QStringLiteral("%1 terabytes free")},
        QStringList{QStringLiteral("%1 byte free"), QStringLiteral("%1 kilobyte free"),
                    QStringLiteral("%1 megabyte free"), QStringLiteral("%1 gigabyte free"),
                    QStringLiteral("%1 terabyte free")});
    setListName(tr("Introduction"));
}

TStpRequirementsPage::~TStpRequirementsPage()
{
    // Only a node detached from the payload's document is freed here. One taken from the manager's
    // configuration is still part of that tree, and deleting it would leave the tree with a
    // dangling child.
    if (m_ownsRequirements)
        freeTree(m_requirements);
}

QString TStpRequirementsPage::title()
{
    const QString text = stpProductText(tr("System Requirements for {product} {version} {variant}"), m_manager.data());
    return kivFormatString(kivSubstituteString(text, m_manager.data(), false), 1);
}

QString TStpRequirementsPage::sideBarImageName()
{
    return m_manager ? m_manager->sidebarImage() : QString();
}

TKivFreeDiskSpaceMonitorCollection *TStpRequirementsPage::collection()
{
    // The cast is unchecked, so whatever the action stores under this name has to be such a
    // collection. Callers must expect null.
    return action() ? static_cast<TKivFreeDiskSpaceMonitorCollection *>(
                          action()->pointer(QStringLiteral("FreeSpaceMonitors")))
                    : nullptr;
}

bool TStpRequirementsPage::prepare()
{
    // The search is repeated on each call until a node is found; after that the node is kept.
    if (!m_requirements)
        loadRequirements();
    // The result is turned round: met requirements mean that the page is not needed. The same goes
    // for having no requirements at all.
    if (m_requirements)
        return !checkRequirements();
    return false;
}

// Looks in the payload's custom data first and in the manager's configuration second. The result
// is false when a node was found and true when there was none; prepare() ignores it and tests
// m_requirements instead.
bool TStpRequirementsPage::loadRequirements()
{
    TPayload *payload =
        action() ? static_cast<TPayload *>(action()->pointer(QStringLiteral("__payload__"))) : nullptr;
    const QString custom = payload ? payload->customDataString() : QString();
    if (!custom.isEmpty()) {
        QByteArray bytes = custom.toUtf8();
        // The buffer reads straight from bytes without a copy, so bytes has to live until read()
        // is done.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TKivXmlNode *document = new TKivXmlNode(nullptr);
        if (document->read(buffer)) {
            // A document node hands out its top element whatever its name.
            TKivXmlNode *element = document->detach(QStringLiteral("requirements"), TKivDomFilter::null());
            if (!element->isNull() && element->name() == QLatin1String("requirements")) {
                m_requirements = element;
                m_ownsRequirements = true;
            } else {
                // Once detached, the element is no longer reached through the document, so an
                // unwanted one has to be freed separately.
                freeTree(element);
            }
        }
        // This must come after the detaching, so that a kept requirements element survives its
        // document.
        freeTree(document);
        if (m_requirements)
            return false;
    }

    TKivXmlNode *config = m_manager ? m_manager->configuration() : nullptr;
    if (config) {
        TKivXmlNode *element = config->child(QStringLiteral("requirements"), TKivDomFilter::null(), 0);
        if (!element->isNull()) {
            m_requirements = element;
            m_ownsRequirements = false;
            return false;
        }
    }
    return true;
}

// A missing or unreadable number becomes 0, which checkRequirements() treats as a need already
// met.
double TStpRequirementsPage::peak(const QString &path)
{
    bool ok = false;
    const double value = kivSubstChildDataXml(path, m_requirements, m_manager.data()).toDouble(&ok);
    // "inf" and "nan" read as numbers but name no size.
    return ok && std::isfinite(value) ? value : 0.0;
}

QString TStpRequirementsPage::heading(const QString &def)
{
    // The manager may replace the default heading with its own page string; placeholders are
    // filled in either one.
    const QString text =
        m_manager ? m_manager->pageString(QStringLiteral("requirements"), QStringLiteral("heading"), def) : def;
    return kivSubstituteXml(stpProductText(text, m_manager.data()), m_manager ? m_manager->configuration() : nullptr,
                            plugin(), false);
}

// Answers whether all needs are met and brings the texts and rows up to date. It runs from
// prepare() before any widget exists, from build(), and on each timer tick while the page is
// shown, so it has to work with and without widgets. Without monitors there is nothing to compare,
// and the requirements count as met.
bool TStpRequirementsPage::checkRequirements()
{
    TKivFreeDiskSpaceMonitorCollection *monitors = collection();
    if (!monitors)
        return true;
    monitors->tick();

    const double installPeak = peak(QStringLiteral("storage.install.peak"));
    const double systemPeak = peak(QStringLiteral("storage.system.peak"));
    const double tempPeak = peak(QStringLiteral("storage.temp.peak"));
    // The messages further down name these parameters, so they have to be set before the texts are
    // put together.
    setParam(QStringLiteral("install_peak"), m_peakFormatter.format(installPeak), true);
    setParam(QStringLiteral("system_peak"), m_peakFormatter.format(systemPeak), true);
    setParam(QStringLiteral("temp_peak"), m_peakFormatter.format(tempPeak), true);

    // Each of these drops to 0 once a volume has covered it; what is not 0 after the loop is still
    // lacking.
    double installNeed = installPeak;
    double systemNeed = systemPeak;
    double tempNeed = tempPeak;
    const QString systemPath = kivSystemFilesystem();
    const QString tempPath = kivTempFilesystem();
    const TKivFreeDiskSpaceMonitor *tempMonitor = temporaryMonitor(*monitors, tempPath);

    for (TKivFreeDiskSpaceMonitor *monitor : qAsConst(*monitors)) {
        double free = monitor->latest();
        const double total = monitor->maximum();
        bool isShort = false;
        // With no known system path any volume may serve this need. The test against 0 keeps a
        // second volume from being charged for a need that is already covered.
        if ((systemPath.isEmpty() || systemPath == monitor->location()) && systemNeed != 0) {
            if (free >= systemNeed) {
                // Space promised to one need is gone for the next. With 10 free, a system peak of
                // 2 and a temporary peak of 3, only 5 remain, so an install peak of 6 does not fit
                // here although 10 would have held it alone.
                free -= systemNeed;
                systemNeed = 0;
            } else {
                isShort = true;
            }
        }
        // Compared by monitor and not by path, because the temporary directory usually lies
        // somewhere below the volume's location.
        if ((tempPath.isEmpty() || monitor == tempMonitor) && tempNeed != 0) {
            if (free >= tempNeed) {
                free -= tempNeed;
                tempNeed = 0;
            } else {
                isShort = true;
            }
        }
        // One volume with enough room left is enough for the software itself. A volume that lacks
        // this room is not marked short, since another may have it; only the message reports that
        // need.
        if (total >= installPeak && free >= installPeak)
            installNeed = 0;
        enableMonitor(monitor, isShort);
    }

    // A system or temporary need for which no monitor matched is still open here and counts as not
    // met.
    const bool met = installNeed == 0 && systemNeed == 0 && tempNeed == 0;
    TKivXmlNode *config = m_manager ? m_manager->configuration() : nullptr;
    if (!met) {
        QString message = QStringLiteral("");
        // Each open need adds its own paragraph, so up to three of them stand before the closing
        // advice.
        if (installNeed != 0)
            message += kivSubstituteXml(tr("\n{install_peak} of disk space are required for installation of the "
                                           "software and there are no volumes on this system  that have enough "
                                           "free space available. "),
                                        config, this, false);
        if (systemNeed != 0)
            message += kivSubstituteXml(
                tr("\n{system_peak} of disk space are required on the system volume ( {system_volume_path} ) "),
                config, this, false);
        if (tempNeed != 0)
            message += kivSubstituteXml(
                tr("\n{temp_peak} of disk space are required on the temporary volume ( {temp_volume_path} ) "),
                config, this, false);
        message += kivSubstituteXml(
            tr("\n\nIf you free space now, this page will be updated to show the results. Note that due to "
               "rounding errors and other factors the installation system may require more disk space than "
               "requested here. You can continue the installation without addressing these requirements but the "
               "installation may fail as a result."),
            config, this, false);
        m_messageText = message;
        m_headingText = heading(QString::fromLatin1(kShortHeading));
    } else {
        m_headingText = kivFormatString(heading(QString::fromLatin1(kMetHeading)), 1);
        m_messageText = QStringLiteral("");
    }

    // During prepare() on a page not yet built both labels are null. The texts are kept in the
    // members, and build() and showing() bring them to the labels later.
    if (m_head)
        m_head->setText(m_headingText);
    if (m_message)
        m_message->setText(m_messageText);
    return met;
}

void TStpRequirementsPage::enableMonitor(TKivResourceMonitor *monitor, bool isShort)
{
    // Null before build() has filled the map, for an unknown monitor, or when the bar has been
    // deleted; there is no row to change then.
    QProgressBar *bar = m_bars.value(monitor);
    if (!bar)
        return;
    QWidget *row = bar->parentWidget();
    if (!row)
        return;
    // The label is found by the object name given in build(), so the two names must stay the same.
    QLabel *freeSpace = row->findChild<QLabel *>(QStringLiteral("freeSpace"));
    if (isShort) {
        row->show();
        if (freeSpace) {
            QPalette palette = freeSpace->palette();
            // The colour goes to the role the label draws its text with, or the red would not
            // show.
            palette.setColor(QPalette::All, freeSpace->foregroundRole(), QColor(0xFF, 0x00, 0x00));
            freeSpace->setPalette(palette);
        }
    } else {
        row->hide();
        if (freeSpace)
            freeSpace->setPalette(QPalette());
    }
}

bool TStpRequirementsPage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    QVBoxLayout *mainLayout = new QVBoxLayout(pParent);
    stpSetPageLayout(mainLayout, QStringLiteral("mainLayout"));

    m_head = stpHeadLabel(pParent, QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_head->setText(kivFormatString(heading(QString::fromLatin1(kShortHeading)), 1));
    mainLayout->addWidget(m_head);

    const QString systemPath = kivSystemFilesystem();
    const QString tempPath = kivTempFilesystem();
    if (TKivFreeDiskSpaceMonitorCollection *monitors = collection()) {
        const TKivFreeDiskSpaceMonitor *tempMonitor = temporaryMonitor(*monitors, tempPath);
        for (TKivFreeDiskSpaceMonitor *monitor : qAsConst(*monitors)) {
            QWidget *row = new QWidget(pParent);
            QHBoxLayout *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);

            const QString location = monitor->location();
            // With an unknown system path no row is titled as the system volume, although
            // checkRequirements() then lets any volume serve that need.
            const bool isSystem = !systemPath.isEmpty() && location == systemPath;
            const bool isTemp = monitor == tempMonitor;
            QString text = location;
            if (isSystem && isTemp)
                text = tr("System & Temporary (%1)").arg(location);
            else if (isSystem)
                text = tr("System (%1)").arg(location);
            else if (isTemp)
                text = tr("Temporary (%1)").arg(location);
            QLabel *title = new QLabel(text, row);
            title->setObjectName(QStringLiteral("title"));
            // A location is shown literally, even when it contains characters that look like
            // markup.
            title->setTextFormat(Qt::PlainText);
            title->setMinimumWidth(100);
            rowLayout->addWidget(title);

            QProgressBar *bar = new QProgressBar(row);
            // monitorTick() sets the bar in percent, which relies on this range.
            bar->setRange(0, 100);
            rowLayout->addWidget(bar);

            QLabel *freeSpace = new QLabel(row);
            freeSpace->setObjectName(QStringLiteral("freeSpace"));
            freeSpace->setMinimumWidth(120);
            rowLayout->addWidget(freeSpace);

            // This connection is not undone in hiding(), so the bars follow the monitors even
            // while the page is hidden.
            connect(monitor, &TKivResourceMonitor::updated, this, &TStpRequirementsPage::monitorTick);
            m_bars.insert(monitor, bar);
            mainLayout->addWidget(row);
        }
    }

    mainLayout->addItem(new QSpacerItem(10, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_message = new QLabel(pParent);
    m_message->setObjectName(QStringLiteral("methodMsg"));
    stpSetWrappedText(m_message, QSizePolicy::Preferred, QSizePolicy::Minimum);
    // A starting text only: the check at the end of build() or showing() puts the computed message
    // in its place.
    m_message->setText(m_manager ? m_manager->pageString(QStringLiteral("requirements"), QStringLiteral("message"),
                                                         QStringLiteral("..."))
                                 : QStringLiteral("..."));
    mainLayout->addWidget(m_message);

    if (TKivFreeDiskSpaceMonitorCollection *monitors = collection())
        monitors->tick();
    // Has to come last, since it hides the rows that are not short and writes into both labels
    // created above.
    checkRequirements();
    return true;
}

bool TStpRequirementsPage::showing()
{
    if (QTimer *timer = TKivResourceMonitor::timer())
        connect(timer, &QTimer::timeout, this, &TStpRequirementsPage::checkRequirements, Qt::UniqueConnection);
    if (m_message)
        m_message->setText(m_messageText);
    return true;
}

bool TStpRequirementsPage::shown()
{
    emit background(false);
    return true;
}

bool TStpRequirementsPage::hiding()
{
    // Ends the repeated checks, which would otherwise go on changing texts and rows of a page
    // nobody sees.
    if (QTimer *timer = TKivResourceMonitor::timer())
        disconnect(timer, &QTimer::timeout, this, &TStpRequirementsPage::checkRequirements);
    return true;
}

void TStpRequirementsPage::commit()
{
}

void TStpRequirementsPage::monitorTick()
{
    // sender() is set only while a signal is being delivered, so a direct call of this slot does
    // nothing.
    TKivResourceMonitor *monitor = qobject_cast<TKivResourceMonitor *>(sender());
    QProgressBar *bar = monitor ? m_bars.value(monitor).data() : nullptr;
    if (!bar)
        return;
    // No sample yet: nothing to show a share of.
    if (monitor->maximum() > 0) {
        // latest() is the free space, so the share is turned round to show what is used: 25 free
        // of 100 gives 0.25 * -100 + 100 = 75.
        const double used = monitor->latest() / monitor->maximum() * -100.0 + 100.0;
        // The bounds hold the value within the bar's range, for instance when the free space is
        // read as larger than the maximum.
        bar->setValue(qBound(0, int(used), 100));
    }
    if (QWidget *row = bar->parentWidget()) {
        if (QLabel *freeSpace = row->findChild<QLabel *>(QStringLiteral("freeSpace")))
            freeSpace->setText(m_freeFormatter.format(monitor->latest()));
    }
}
