#include "frmmarvolentwiz.h"

#include "kivresource.h"
#include "kivutils.h"
#include "tkivbackgroundwidget.h"
#include "tkivdictionarylist.h"
#include "tkivdynamicuimanager.h"
#include "tkivitemviews.h"
#include "tkivlog.h"
#include "tkivpluginbase.h"
#include "tkivpluginmanager.h"
#include "tkivpluginpage.h"
#include "tkivpluginwidget.h"
#include "tkivuiloader.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMargins>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QScrollArea>
#include <QSpacerItem>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

const char kMainForm[] = "ui/main/main_form";
const char kSearchPath[] = "@/:#/appresources/{platform}/:#/appresources/common/:#/";

TKivDynamicUiManager *ui()
{
    return TKivDynamicUiManager::defaultUiManager();
}

// The layout below root that holds widget directly, and the layout that
// holds that one (null when it is root itself).
bool findRow(QLayout *root, QWidget *widget, QLayout *&row, QLayout *&parent)
{
    if (!root)
        return false;
    for (int i = 0; i < root->count(); ++i) {
        QLayoutItem *item = root->itemAt(i);
        if (item->widget() == widget) {
            row = root;
            parent = nullptr;
            return true;
        }
        if (QLayout *inner = item->layout()) {
            if (findRow(inner, widget, row, parent)) {
                if (!parent && row == inner)
                    parent = root;
                return true;
            }
        }
    }
    return false;
}

// value moved into [low, high]; low wins when the range is empty.
int bounded(int value, int low, int high)
{
    return qMax(low, qMin(value, high));
}

} // namespace

frmMarvolentWiz::frmMarvolentWiz(QWidget *parent, const char *name, Qt::WindowFlags flags)
    : QMainWindow(parent, flags | Qt::Window)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
}

frmMarvolentWiz::~frmMarvolentWiz()
{
    // The form and its page widget go first: the widget lets go of the
    // manager, whose plug-ins own the pages that the frames show.
    delete takeCentralWidget();
    m_pluginWidget = nullptr;
    delete m_manager;
}

void frmMarvolentWiz::initUi()
{
    if (m_initialised)
        return;
    init();
    center();
}

QWidget *frmMarvolentWiz::child(const char *name) const
{
    return findChild<QWidget *>(QString::fromLatin1(name));
}

void frmMarvolentWiz::updateCurrentPageGeometry()
{
    if (m_pluginWidget && m_pluginWidget->currentWidget())
        m_pluginWidget->currentWidget()->updateGeometry();
}

void frmMarvolentWiz::init()
{
    kivSetDefaultSearchPath(QString::fromLatin1(kSearchPath).split(QLatin1Char(':'), Qt::KeepEmptyParts));
    setWindowTitle(tr("Brevicor Marvolent"));

    TKivUILoader::registerCreator(QStringLiteral("TKivPluginWidget"), &TKivPluginWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivListWidget"), &TKivListWidget::create);
    TKivUILoader::registerCreator(QStringLiteral("TKivBackgroundWidget"), &TKivBackgroundWidget::create);

    ui()->setGlobalProperty(QStringLiteral("mainWindow"), this);

    QWidget *form = ui()->loadUi(QString::fromLatin1(kMainForm), nullptr);
    if (!form) {
        fputs("!!! ERROR: Could not load main form", stderr);
        fflush(stderr);
        TKivPluginBase::syncSettings(); // abort() skips the exit hooks
        std::abort();
    }
    ui()->setGlobalProperty(QStringLiteral("rootWidget"), form);
    setCentralWidget(form);
    // The form is a dialog: Escape would reject it and hide the whole
    // interface inside the window.
    form->installEventFilter(this);

    m_pluginWidget = form->findChild<TKivPluginWidget *>();
    m_progressBar = form->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    if (!m_pluginWidget) {
        kivDebug(QStringLiteral("!!! WARNING: main form does not include a TKivPluginWidget"));
        // Nothing below can work without it: the caller stops.
        return;
    }

    setWindowIcon(QIcon(kivLoadPixmap(QStringLiteral("setup.png"))));

    m_manager = new TKivPluginManager(nullptr, nullptr, nullptr);
    m_pluginWidget->setManager(m_manager, false);

    ui()->wire(form, this);
    ui()->wire(form, m_pluginWidget);

    ui()->runScript(QStringLiteral("ui/main/main_init"), m_scriptScope);
    makeNextTheDefault();

    QWidget *btnNext = child("btnNext");
    QWidget *btnBack = child("btnBack");
    QWidget *btnCancel = child("btnCancel");
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &frmMarvolentWiz::cancel);
    if (btnCancel)
        connect(m_pluginWidget, &TKivPluginWidget::enableCancel, btnCancel, &QWidget::setEnabled);
    connect(m_pluginWidget, &TKivPluginWidget::enableCancel, this, &frmMarvolentWiz::enableCancel);
    if (btnBack)
        connect(m_pluginWidget, &TKivPluginWidget::enableBack, btnBack, &QWidget::setEnabled);
    if (btnNext)
        connect(m_pluginWidget, &TKivPluginWidget::enableNext, btnNext, &QWidget::setEnabled);
    connect(m_pluginWidget, &TKivPluginWidget::refreshUi, this, &frmMarvolentWiz::refreshUi);
    connect(m_pluginWidget, &TKivPluginWidget::progBegin, this, &frmMarvolentWiz::progressBegin);
    connect(m_pluginWidget, &TKivPluginWidget::progEnd, this, &frmMarvolentWiz::progressEnd);
    connect(m_pluginWidget, &TKivPluginWidget::progMessage, this, &frmMarvolentWiz::progressMessage);
    connect(m_pluginWidget, &TKivPluginWidget::progRange, this, &frmMarvolentWiz::progressRange);
    connect(m_pluginWidget, &TKivPluginWidget::progUpdate, this, &frmMarvolentWiz::progressUpdate);
    connect(m_pluginWidget, &TKivPluginWidget::background, this, &frmMarvolentWiz::background);
    connect(m_pluginWidget, &TKivPluginWidget::buttonCaption, this, &frmMarvolentWiz::setButtonCaption);
    connect(m_pluginWidget, &TKivPluginWidget::imageChange, this, &frmMarvolentWiz::setImage);
    connect(m_pluginWidget, &TKivPluginWidget::shutdown, this, &frmMarvolentWiz::shutdown);

    ui()->hideChild(this, QStringLiteral("labelBusy"));

    m_pluginWidget->showHomePage();
    // Placed before it is shown: a window manager places a window that
    // comes without a place of its own, and may do so after a move.
    adjustSize();
    center();
    show();
    if (windowHandle())
        windowHandle()->installEventFilter(this);
    m_initialised = true;
}

void frmMarvolentWiz::closeEvent(QCloseEvent *event)
{
    // Inside a progress bracket, or in a loop nested in the event loop
    // (a handler waiting for its program), the work cannot be left.
    const bool busy = m_progressDepth > 0 || QThread::currentThread()->loopLevel() > 1;
    if (busy && !m_shuttingDown) {
        kivDebug(QStringLiteral("Close request refused: the installation is in progress"));
        event->ignore();
        showBusyMessage();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && !m_shuttingDown)
        kivDebug(QStringLiteral("Close request: the wizard ends"));
    m_closed = m_closed || event->isAccepted();
}

void frmMarvolentWiz::showBusyMessage()
{
    const QString text = tr("The installation is in progress. The window can be closed when it has finished.");
    const QString name = child("labelBusy") ? QStringLiteral("labelBusy") : QStringLiteral("progressMessage");
    ui()->setChildProperty(this, name, QStringLiteral("text"), text);
    ui()->showChild(this, name);
}

void frmMarvolentWiz::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // A page that needs more room grows the window: keep it on the screen.
    schedulePlacement();
}

void frmMarvolentWiz::schedulePlacement()
{
    if (m_placing || m_placementPending || !m_initialised)
        return;
    m_placementPending = true;
    QTimer::singleShot(0, this, [this] {
        m_placementPending = false;
        keepOnScreen();
    });
}

QMargins frmMarvolentWiz::frameMargins() const
{
    const QRect inner = geometry();
    const QRect outer = frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

bool frmMarvolentWiz::makePageAreaScroll()
{
    QWidget *form = centralWidget();
    QBoxLayout *top = form ? qobject_cast<QBoxLayout *>(form->layout()) : nullptr;
    QWidget *next = child("btnNext");
    if (!top || !next)
        return false;
    // The widget of the top layout that holds the buttons: the page area.
    QWidget *area = nullptr;
    for (int i = 0; i < top->count() && !area; ++i) {
        QWidget *w = top->itemAt(i)->widget();
        if (w && w->isAncestorOf(next))
            area = w;
    }
    QLayout *row = nullptr;
    QLayout *rowParent = nullptr;
    if (!area || !findRow(area->layout(), next, row, rowParent) || !rowParent)
        return false;

    rowParent->removeItem(row);
    row->setParent(nullptr);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("pageScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    const int index = top->indexOf(area);
    delete top->replaceWidget(area, scroll);
    scroll->setWidget(area);
    top->insertLayout(index + 1, row);
    // The form's fixed minimum sizes give way to the scroll area, and the
    // sidebar's picture is cut rather than make the page scroll.
    for (QLayout *layout : {static_cast<QLayout *>(top), area->layout()}) {
        for (int i = 0; i < layout->count(); ++i) {
            QSpacerItem *spacer = layout->itemAt(i)->spacerItem();
            if (spacer && spacer->sizePolicy().horizontalPolicy() == QSizePolicy::Minimum
                && spacer->sizePolicy().verticalPolicy() == QSizePolicy::Minimum)
                spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
        }
        layout->invalidate();
    }
    // (A scroll area gives its widget the height the widget prefers for
    // its width: the picture must not ask for one.)
    if (QLabel *picture = findChild<QLabel *>(QStringLiteral("sidebarImage"))) {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Ignored);
        policy.setVerticalStretch(1);
        picture->setSizePolicy(policy);
        picture->setMinimumSize(1, 1);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    top->invalidate();
    kivDebug(QStringLiteral("The window is larger than the screen: the page area scrolls"));
    return true;
}

void frmMarvolentWiz::keepOnScreen()
{
    const QScreen *display = screen();
    if (!display || m_placing)
        return;
    m_placing = true;
    const QRect available = display->availableGeometry();
    m_placedFrame = frameMargins();
    const QSize room = available.size().shrunkBy(m_placedFrame);
    QSize wanted = size().expandedTo(minimumSizeHint());
    if (!m_scrolling && (wanted.width() > room.width() || wanted.height() > room.height())) {
        m_scrolling = makePageAreaScroll();
        // The form does not fit: the window takes the whole area, and its
        // page area scrolls.
        if (m_scrolling)
            wanted = room;
    }
    wanted = wanted.boundedTo(room);
    if (wanted != size())
        resize(wanted);
    const QRect outer = frameGeometry();
    const int left = bounded(outer.left(), available.left(), available.right() + 1 - outer.width());
    const int top = bounded(outer.top(), available.top(), available.bottom() + 1 - outer.height());
    if (left != outer.left() || top != outer.top())
        move(left, top);
    m_placing = false;
}

bool frmMarvolentWiz::eventFilter(QObject *watched, QEvent *event)
{
    // A window manager's frame is known once the window is on the screen:
    // the window makes room for it.
    if (event->type() == QEvent::Expose && watched == windowHandle() && frameMargins() != m_placedFrame)
        schedulePlacement();
    if (event->type() == QEvent::KeyPress && qobject_cast<QDialog *>(watched)) {
        const QKeyEvent *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMarvolentWiz::makeNextTheDefault()
{
    // In a dialog every push button is auto-default, so Return would press
    // whichever has the focus (Cancel, at start). Next is the one default
    // button: the dialog presses it on Return while it is enabled, and
    // does nothing while it is not. Pages add buttons when they are built.
    QWidget *form = centralWidget();
    if (!form)
        return;
    const QList<QPushButton *> buttons = form->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->setAutoDefault(false);
    if (QPushButton *next = qobject_cast<QPushButton *>(child("btnNext")))
        next->setDefault(true);
}

void frmMarvolentWiz::cancel()
{
    if (m_pluginWidget)
        m_pluginWidget->cancel();
}

void frmMarvolentWiz::showPage(TKivPluginPage *pPage, bool bNoRaise)
{
    if (m_pluginWidget)
        m_pluginWidget->showPage(pPage, bNoRaise);
}

void frmMarvolentWiz::showPage(TKivPluginPage *pPage)
{
    showPage(pPage, false);
}

void frmMarvolentWiz::show()
{
    m_initialised = true;
    QMainWindow::show();
}

void frmMarvolentWiz::setImage(QString name)
{
    kivDebug(QStringLiteral("Setting image: %1").arg(name));
    QPixmap pixmap;
    // kivLoadPixmap reads absolute names as files already; a relative one
    // is not read from the working directory.
    if (!name.isEmpty())
        pixmap = kivLoadPixmap(name);
    if (pixmap.isNull())
        pixmap = kivLoadBrandedPixmap(QStringLiteral("defsidebar.png"));
    ui()->setChildProperty(this, QStringLiteral("sidebarImage"), QStringLiteral("pixmap"), pixmap);
}

void frmMarvolentWiz::setTitle(QString name)
{
    ui()->setChildProperty(this, QStringLiteral("labelPageTitle"), QStringLiteral("text"), name);
}

void frmMarvolentWiz::progressBegin()
{
    ++m_progressDepth;
    updateCurrentPageGeometry();
    if (m_progressBar)
        m_progressBar->show();
    ui()->showChild(this, QStringLiteral("progressMessage"));
}

void frmMarvolentWiz::progressEnd()
{
    if (m_progressDepth > 0)
        --m_progressDepth;
    if (m_progressDepth == 0)
        ui()->hideChild(this, QStringLiteral("labelBusy"));
    updateCurrentPageGeometry();
    releaseProgressPaint();
    if (m_progressBar)
        m_progressBar->hide();
    ui()->hideChild(this, QStringLiteral("progressMessage"));
    ui()->setChildProperty(this, QStringLiteral("progressMessage"), QStringLiteral("text"), QString());
}

void frmMarvolentWiz::progressMessage(QString message)
{
    const QString name = QStringLiteral("progressMessage");
    if (ui()->childProperty(this, name, QStringLiteral("text")).toString() != message)
        ui()->setChildProperty(this, name, QStringLiteral("text"), message);
}

void frmMarvolentWiz::progressRange(int min, int max)
{
    holdProgressPaint();
    const int minimum = min > max ? 0 : min;
    if (m_progressBar) {
        m_progressBar->setMaximum(max);
        m_progressBar->setMinimum(minimum);
    }
    if (minimum == max) {
        m_progressBusy = max == 0;
        return;
    }
    // A bar that was busy keeps the style's busy animation as long as its
    // value stays at the minimum (Fusion ends it only once the value is
    // past it): a bar standing at its start would be repainted 60 times a
    // second. Nothing moves on a bar with a range.
    if (m_progressBusy) {
        m_progressBusy = false;
        if (m_progressBar) {
            const auto animations =
                m_progressBar->findChildren<QAbstractAnimation *>(QString(), Qt::FindDirectChildrenOnly);
            for (QAbstractAnimation *animation : animations)
                animation->stop();
        }
    }
}

void frmMarvolentWiz::progressUpdate(int position)
{
    holdProgressPaint();
    if (m_progressBar)
        m_progressBar->setValue(position);
    QCoreApplication::processEvents();
}

void frmMarvolentWiz::holdProgressPaint()
{
    // A package's end and the next one's start, or a run's first states,
    // come within a millisecond: each would repaint the bar at once, and
    // only the last of them can be seen.
    if (!m_progressFrame) {
        m_progressFrame = new QTimer(this);
        m_progressFrame->setSingleShot(true);
        m_progressFrame->setInterval(16);
        connect(m_progressFrame, &QTimer::timeout, this, &frmMarvolentWiz::releaseProgressPaint);
    }
    if (!m_progressFrame->isActive()) {
        m_progressFrame->start();
        return;
    }
    if (m_progressHeld)
        return;
    if (m_progressBar) {
        m_progressBar->setUpdatesEnabled(false);
        m_progressHeld = true;
    }
}

void frmMarvolentWiz::releaseProgressPaint()
{
    if (m_progressFrame)
        m_progressFrame->stop();
    if (!m_progressHeld)
        return;
    m_progressHeld = false;
    // Paints the bar as it is now.
    if (m_progressBar)
        m_progressBar->setUpdatesEnabled(true);
}

void frmMarvolentWiz::background(bool enable)
{
    if (enable)
        hide();
    else
        show();
}

void frmMarvolentWiz::shutdown()
{
    m_shuttingDown = true;
    close();
}

void frmMarvolentWiz::center()
{
    // The middle of the window's screen, within the area a window may use.
    const QScreen *display = screen();
    const QRect area = display ? display->availableGeometry() : kivPrimaryDisplayBounds();
    const QRect window = geometry();
    m_placing = true;
    move(area.left() + (area.width() - window.width()) / 2, area.top() + (area.height() - window.height()) / 2);
    m_placing = false;
    keepOnScreen();
}

void frmMarvolentWiz::setButtonCaption(int button, QString caption)
{
    const char *name = nullptr;
    switch (button) {
    case 1:
        name = "btnCancel";
        break;
    case 2:
        name = "btnBack";
        break;
    case 3:
        name = "btnNext";
        break;
    default:
        return;
    }
    ui()->setChildProperty(this, QString::fromLatin1(name), QStringLiteral("text"), caption);
}

void frmMarvolentWiz::refreshUi(TKivPluginBase *object)
{
    TKivDictionaryList list;
    list.append(object);
    updateCurrentPageGeometry();
    ui()->interpolate(this, list, nullptr);
    ui()->hideChildIfPropertyEmpty(this, QStringLiteral("labelFooter"), QStringLiteral("text"));
    ui()->hideChildIfPropertyEmpty(this, QStringLiteral("labelPageTitle"), QStringLiteral("text"));
    makeNextTheDefault();
}

void frmMarvolentWiz::reject()
{
}

void frmMarvolentWiz::enableCancel(bool enable)
{
    Q_UNUSED(enable);
}
