#include "tstpbrowsepage.h"

#include "kivmessage.h"
#include "stppage.h"
#include "tkivframe.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tstpbrowsevalidator.h"
#include "tstpmanager.h"
#include "tstppathlabel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

TStpBrowsePage::TStpBrowsePage(TKivPluginAction *action)
    : TKivPluginPage(action, QStringLiteral("StpBrowsePage"), tr("{product} {version} {variant} Installer")),
      m_manager(stpSetupManager(action))
{
    setListName(tr("Configuration"));
    // Like every setup page: the main form shows "{pageTitle}".
    setParam(QStringLiteral("pageTitle"), title(), true);
}

TStpBrowsePage::~TStpBrowsePage() = default;

QString TStpBrowsePage::title()
{
    const QString text = stpProductText(tr("{product} {version} {variant} Installer"), m_manager.data());
    return kivFormatString(m_manager ? kivSubstituteString(text, m_manager.data(), false) : text, 1);
}

QString TStpBrowsePage::sideBarImageName()
{
    return m_manager ? m_manager->sidebarImage() : QString();
}

QString TStpBrowsePage::defaultTarget() const
{
    return m_defaultTarget;
}

void TStpBrowsePage::setDefaultTarget(const QString &path)
{
    m_defaultTarget = path;
}

QString TStpBrowsePage::browserString(const QString &name, const QString &def)
{
    const QString text = m_manager ? m_manager->pageString(QStringLiteral("browser"), name, def) : def;
    return kivSubstituteString(stpProductText(text, m_manager.data()), plugin(), false);
}

bool TStpBrowsePage::prepare()
{
    if (action())
        action()->enableNext(false);
    if (!m_manager || !m_manager->configHasChild(QStringLiteral("browser")))
        return false;
    const QString path = m_manager->browsePath();
    if (!path.isNull())
        m_defaultTarget = QDir::toNativeSeparators(path);
    if (!m_validator) {
        m_validator = static_cast<TStpBrowseValidator *>(m_manager->pointer(QStringLiteral("browsevalidator")));
        if (!m_validator) {
            m_ownValidator.reset(new TStpBrowseValidator());
            m_validator = m_ownValidator.get();
        }
    }
    return true;
}

bool TStpBrowsePage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    m_dialogParent = pParent;

    m_head = stpHeadLabel(pParent, QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_head->setText(browserString(QStringLiteral("heading"), QStringLiteral("Browse file system.")));

    QVBoxLayout *mainLayout = new QVBoxLayout(pParent);
    stpSetPageLayout(mainLayout, QStringLiteral("mainLayout"));
    mainLayout->addWidget(m_head);
    mainLayout->addSpacing(5);

    QGroupBox *group = new QGroupBox(pParent);
    group->setObjectName(QStringLiteral("targetGroupBox"));
    QVBoxLayout *groupLayout = new QVBoxLayout(group);
    stpSetPageLayout(groupLayout, QStringLiteral("targetGroupBoxLayout"));

    // A path is shown as it is, never read as markup; a long one is
    // elided, never widening the window.
    TStpPathLabel *path = new TStpPathLabel(group);
    path->setObjectName(QStringLiteral("targetPath"));
    path->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    path->setText(target());
    groupLayout->addWidget(path);

    QHBoxLayout *buttonLayout = new QHBoxLayout();
    stpSetPageLayout(buttonLayout, QStringLiteral("targetButtonLayout"));
    m_button = new QPushButton(m_defaultTarget.isEmpty() ? tr("&Browse") : tr("&Change"), group);
    m_button->setObjectName(QStringLiteral("fpPushButton"));
    buttonLayout->addWidget(m_button);
    buttonLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    groupLayout->addLayout(buttonLayout);

    mainLayout->addWidget(group);
    mainLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_message = new QLabel(pParent);
    m_message->setObjectName(QStringLiteral("fpMsg"));
    stpSetWrappedText(m_message, QSizePolicy::Expanding, QSizePolicy::Preferred);
    mainLayout->addWidget(m_message);

    connect(m_button, &QAbstractButton::clicked, this, &TStpBrowsePage::changeTarget);
    connect(this, &TStpBrowsePage::changeBrowseButtonText, this, &TStpBrowsePage::setBrowseButtonText);
    connect(this, &TStpBrowsePage::newTarget, this, &TStpBrowsePage::validateTarget);
    connect(this, &TStpBrowsePage::newTarget, path, &TStpPathLabel::setText);
    return true;
}

bool TStpBrowsePage::showing()
{
    if (m_defaultTarget.isNull()) {
        emit enableNext(false);
    } else {
        setTarget(m_defaultTarget);
        emit newTarget(m_defaultTarget);
    }
    return true;
}

bool TStpBrowsePage::shown()
{
    emit background(false);
    return true;
}

bool TStpBrowsePage::hiding()
{
    if (m_manager)
        m_manager->setParam(QStringLiteral("browsepath"), target(), false);
    return true;
}

void TStpBrowsePage::setBrowseButtonText(const QString &s)
{
    if (m_button)
        m_button->setText(s);
}

QString TStpBrowsePage::selectTarget()
{
    const QString mode = browserString(QStringLiteral("mode"), QStringLiteral("existing_dir"));
    const QString filter = browserString(QStringLiteral("filter"), QString());

    QFileDialog dialog(m_dialogParent.data(), QString(), m_defaultTarget, filter);
    dialog.setObjectName(QStringLiteral("fileDialog"));
    dialog.setModal(true);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (mode == QLatin1String("existing_file")) {
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setWindowTitle(QStringLiteral("Browse to an existing file..."));
    } else if (mode == QLatin1String("existing_dir")) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        dialog.setWindowTitle(QStringLiteral("Browse to an existing directory..."));
    }
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    const QString chosen = dialog.selectedFiles().value(0);
    return chosen.isEmpty() ? QString() : chosen;
}

void TStpBrowsePage::setTarget(const QString &path)
{
    m_target = path;
}

QString TStpBrowsePage::target()
{
    return QDir::toNativeSeparators(m_target);
}

void TStpBrowsePage::changeTarget()
{
    const QString chosen = selectTarget();
    if (chosen.isEmpty())
        return;
    setTarget(chosen);
    emit newTarget(target());
    emit changeBrowseButtonText(tr("&Change"));
}

bool TStpBrowsePage::validateTarget(const QString &path)
{
    // Before the first prepare there is no validator: every path passes,
    // as with the default one.
    const bool valid = m_validator ? m_validator->isValid(path) : true;
    const QString error = m_validator ? m_validator->error() : QString();
    if (!valid)
        setTarget(m_defaultTarget);
    if (m_message) {
        if (!error.isEmpty()) {
            const QString text = QCoreApplication::translate("TStpBrowsePage", error.toUtf8().constData());
            m_message->setText(QStringLiteral("<font color=red>%1</font>").arg(text));
        } else {
            m_message->clear();
        }
    }
    emit enableNext(valid);
    return valid;
}
