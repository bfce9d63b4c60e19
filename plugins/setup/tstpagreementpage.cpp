/*
 * Finds a licence text, shows it read-only with an accept and a reject button, and keeps Next
 * closed until a text is loaded and accept is checked. willShow() fetches the configuration and
 * runs initialize(), which takes the file either from a country map or from a path filled in with
 * the locale. The text lands in m_agreementText and the outcome in m_loaded; build() then puts the
 * text into its widgets, so it has to run after loading. Later, locationChanged() repeats the load
 * for the country picked in the box. The updateChoice() and updateNext() methods derive the button
 * states from these shared members.
 */
#include "tstpagreementpage.h"

#include "kivutils.h"
#include "stppage.h"
#include "tkivframe.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivxmlnode.h"
#include "tstpmanager.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// Lines an entry spans: its header and the four key lines below it.
const int kEntryWindow = 5;
// Where scanning goes on after an entry, counted from its header.
const int kEntryStride = 6;

TStpManager *setupManagerOf(TKivPluginAction *action)
{
    return stpSetupManager(action);
}

QSpacerItem *rowSpacer()
{
    // The item has no parent here; the layout it is added to takes ownership, so each call must be
    // followed by an addItem().
    return new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The bytes up to the first NUL, or all of them.
QByteArray untilNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

TStpAgreementPage::TStpAgreementPage(TKivPluginAction *action)
    : TKivPluginPage(action, QStringLiteral("StpAgreementPage"), tr("License Agreement")),
      m_manager(setupManagerOf(action))
{
    // A static initialised by a lambda runs once per process, so further pages do not register the
    // type again.
    static const bool registered = [] {
        qRegisterMetaType<TStpCountry>("TStpCountry");
        return true;
    }();
    Q_UNUSED(registered);

    setListName(tr("License"));
    setParam(QStringLiteral("pageTitle"), tr("License Agreement"), true);
    m_root = m_manager ? m_manager->configuration() : nullptr;
    // m_agreement holds the null node rather than a null pointer when there is no configuration,
    // which lets later code call isNull() on it.
    m_agreement = m_root ? m_root->platformChild(QStringLiteral("agreement")) : TKivXmlNode::nullNode();
}

TStpAgreementPage::~TStpAgreementPage() = default;

QString TStpAgreementPage::sideBarImageName()
{
    return m_manager ? m_manager->sidebarImage() : QString();
}

bool TStpAgreementPage::prepare()
{
    // willShow() answers 0 or 2, so this is true just for a configured agreement. The call also
    // loads the text as a side effect.
    return willShow() > 1;
}

TKivPluginPage::showState TStpAgreementPage::willShow()
{
    // Both nodes are fetched again on each call, so the pointers taken in the constructor are not
    // relied on here.
    m_root = m_manager ? m_manager->configuration() : nullptr;
    if (!m_root || m_root->isNull()) {
        m_agreement = TKivXmlNode::nullNode();
        return 0;
    }
    kivDebug(QStringLiteral("Checking whether we need to display an agreement"));
    m_agreement = m_root->platformChild(QStringLiteral("agreement"));
    if (!m_agreement->isNull()) {
        // A configured licence is never skipped: without its text the
        // page says so and cannot be left with Next. A country missing
        // from the map tries no file: the text loaded before stays.
        if (initialize() == 0 && (!m_tried.isEmpty() || !m_loaded))
            setLoadFailure();
        return 2;
    }
    // Without an agreement node the action is told that no agreement was shown, and the page
    // reports 0.
    if (action())
        action()->setParam(QStringLiteral("agreement_shown"), 0L, false);
    kivDebug(QStringLiteral("AgreementPage willShow returning %1").arg(0));
    return 0;
}

TKivPluginPage::showState TStpAgreementPage::initialize()
{
    // The record of tried files starts empty for each load, so a failure message names just the
    // files of this attempt.
    clearTried();
    if (!m_agreement || m_agreement->isNull())
        return 0;
    const QString path = m_agreement->platformChildData(QStringLiteral("path"));
    if (m_agreement->attribute(QStringLiteral("location")) == QLatin1String("inifile")) {
        // The order matters: the mapped lookup needs m_countries filled, and the && skips it when
        // the map has no entry at all.
        if (loadLocationMap(path) && loadMappedAgreement(path))
            return 2;
        return 0;
    }

    const QStringList locales{kivLanguageCode(), QStringLiteral("en_US")};
    // The user's language goes first and en_US is the fallback. The "locale" parameter must be set
    // before the path is substituted, because the substitution is given this page as its source.
    // With de_DE, a path holding that parameter is tried for de_DE and then for en_US.
    for (const QString &locale : locales) {
        setParam(QStringLiteral("locale"), locale, true);
        if (loadAgreement(kivSubstituteString(path, this, false)))
            return 2;
    }
    return 0;
}

QStringList TStpAgreementPage::searchList()
{
    // Empty parts are kept, so "a;;b" gives three entries, the middle one empty, and an empty
    // value gives a list with one empty entry rather than an empty list.
    return m_agreement->platformChildData(QStringLiteral("search")).split(QLatin1Char(';'), Qt::KeepEmptyParts);
}

void TStpAgreementPage::clearTried()
{
    m_tried.clear();
    m_unreadFile.clear();
    m_unreadReason.clear();
}

QByteArray TStpAgreementPage::readFile(const QString &file)
{
    QString reason;
    const QByteArray bytes = kivLoadResource(file, searchList(), nullptr, &reason);
    // The first read error is kept until clearTried(); later ones do not replace it.
    // setLoadFailure() prefers it over the plain list of tried files.
    if (bytes.isEmpty() && !reason.isNull() && m_unreadFile.isNull()) {
        m_unreadFile = file;
        m_unreadReason = reason;
    }
    return bytes;
}

bool TStpAgreementPage::loadAgreement(const QString &file)
{
    kivDebug(QStringLiteral("Trying to load agreement text from %1").arg(file));
    // An empty name returns before any member changes, so a text loaded earlier and its m_loaded
    // flag survive.
    if (file.isEmpty())
        return false;
    // A name is listed once even if tried twice, as happens when the user's language is itself
    // en_US.
    if (!m_tried.contains(file))
        m_tried.append(file);
    const QByteArray bytes = readFile(file);
    // An empty file counts as a failure, just like an unreadable one. The text set here is
    // provisional: callers that report the failure replace it through setLoadFailure().
    if (bytes.isEmpty()) {
        m_agreementText = QStringLiteral("Could not load license agreement from %1").arg(file);
        m_loaded = false;
        return false;
    }
    m_agreementText = QString::fromUtf8(untilNul(bytes));
    m_loaded = true;
    return true;
}

void TStpAgreementPage::setLoadFailure()
{
    QStringList files;
    for (const QString &file : qAsConst(m_tried))
        files.append(QStringLiteral("\"%1\"").arg(file));
    QString message;
    // The most specific message wins: a read error first, then no file named, then the list of
    // files. The two-argument arg() replaces both markers in one pass, so a "%2" inside a file
    // name is left alone.
    if (!m_unreadFile.isNull())
        message = tr("The license agreement \"%1\" was found but could not be read: %2.")
                      .arg(m_unreadFile, m_unreadReason);
    else if (files.isEmpty())
        message = tr("The license agreement could not be loaded: setup.xml names no file for it.");
    else
        message = tr("The license agreement could not be loaded from %1.").arg(files.join(QStringLiteral(", ")));
    kivDebug(QStringLiteral("Agreement page: no license text loaded; tried: %1").arg(m_tried.join(QLatin1Char(','))));
    m_loaded = false;
    // The message is placed inside markup, so it is escaped first; otherwise a "<" or "&" in a
    // file name would be read as HTML.
    m_agreementText = QStringLiteral("<font color=red>%1</font>").arg(message.toHtmlEscaped());
}

// Parses the country map into m_countries and tells whether the map holds anything. Entries are
// added to those already there, so after a failed read the earlier countries remain and the result
// is still true. An empty path reads nothing and reports on the existing entries.
bool TStpAgreementPage::loadLocationMap(const QString &s)
{
    const QString path = kivSubstituteString(s, this, false);
    if (path.isEmpty())
        return !m_countries.isEmpty();

    static const char *const keys[] = {"LicenseFile=", "Country=", "LCID=", "ISO="};
    const QByteArray bytes = readFile(path);
    const QStringList lines = QString::fromLatin1(untilNul(bytes)).split(QLatin1Char('\n'));
    int i = 0;
    while (i < lines.size()) {
        const QString &header = lines.at(i);
        if (!header.contains(QLatin1Char('[')) || !header.contains(QLatin1Char(']'))) {
            ++i;
            continue;
        }
        QString section = header;
        section.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        QString fields[4];
        for (int j = i; j < i + kEntryWindow && j < lines.size(); ++j) {
            const QString &line = lines.at(j);
            for (int k = 0; k < 4; ++k) {
                const QLatin1String key(keys[k]);
                if (line.contains(key)) {
                    // Removing the key leaves the value: "Country= Germany" gives "Germany".
                    // Trimming also drops the carriage return of files with Windows line ends. The
                    // break lets one line fill one field at most.
                    fields[k] = QString(line).remove(key).trimmed();
                    break;
                }
            }
        }
        // The country name is the key because the box lists these keys and loadMappedAgreement()
        // looks up the text shown in the box.
        m_countries.insert(fields[1], TStpCountry(fields[0], fields[1], fields[2], fields[3], section));
        i += kEntryStride;
    }
    // The map file itself is recorded as tried only when no country came out of it, so that the
    // failure message can name it.
    if (m_countries.isEmpty() && !m_tried.contains(path))
        m_tried.append(path);
    return !m_countries.isEmpty();
}

TStpCountry TStpAgreementPage::getDefaultCountry()
{
    const QString language = kivLanguageCode();
    kivDebug(QStringLiteral("ASCII country code found: %1").arg(language));
    for (auto it = m_countries.cbegin(); it != m_countries.cend(); ++it) {
        // Containment is tested, not equality, so one entry can serve several language codes. The
        // first match in the map's order wins.
        if (it.value().iso().contains(language))
            return it.value();
    }
    return TStpCountry::defaultCountry();
}

// Loads the text for the current country. Once the box exists the choice is read from it, not from
// the argument; before that, the default country decides.
bool TStpAgreementPage::loadMappedAgreement(const QString &location)
{
    kivDebug(QStringLiteral("Load Mapped Agreement %1").arg(location));
    QString extension = m_agreement->platformChildData(QStringLiteral("extension"));
    if (extension.isEmpty())
        extension = QStringLiteral(".txt");

    QString file;
    if (m_boxBuilt && m_countryBox) {
        const QString current = m_countryBox->currentText();
        const auto found = m_countries.constFind(current);
        if (found == m_countries.cend()) {
            kivDebug(QStringLiteral("!!!! ERROR: could not find location: %1").arg(current));
        } else {
            // Just the base name up to the first dot is kept, without directory: "docs/lic.de.rtf"
            // with the default extension becomes "lic.txt". A configured extension must bring its
            // own dot.
            file = QFileInfo(found.value().licenseFile()).baseName() + extension;
            kivDebug(QStringLiteral("File path:%1").arg(file));
        }
    } else {
        file = QFileInfo(getDefaultCountry().licenseFile()).baseName() + extension;
        kivDebug(QStringLiteral("Default Country File path:%1").arg(file));
    }

    kivDebug(QStringLiteral("Trying to load agreement text from %1").arg(file));
    // An unknown country leaves the name empty, so loadAgreement() is not called and m_tried gains
    // nothing. Callers use that to tell this case from a file that failed to load.
    const bool loaded = !file.isEmpty() && loadAgreement(file);
    kivDebug(QStringLiteral("agreement page load agreement returning: %1").arg(loaded ? 1 : 0));
    return loaded;
}

bool TStpAgreementPage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    QVBoxLayout *mainLayout = new QVBoxLayout(pParent);
    stpSetPageLayout(mainLayout, QStringLiteral("mainLayout"));

    if (m_manager) {
        m_acceptText = m_manager->localizedString(m_agreement, QStringLiteral("text_agree"), QString());
        m_rejectText = m_manager->localizedString(m_agreement, QStringLiteral("text_reject"), QString());
    }
    // Scrolling to the end of the text is not required, whatever the
    // agreement's "noscroll" says: the choice is open at once.
    m_scrollRequired = false;

    QLabel *countryLabel = new QLabel(pParent);
    countryLabel->setObjectName(QStringLiteral("fpCountryLabel"));
    countryLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    const QString countryText = kivSubstituteString(tr("Country or Region: "), plugin(), false);
    kivDebug(countryText);
    countryLabel->setText(countryText);
    m_countryBox = new QComboBox(pParent);
    m_countryBox->setObjectName(QStringLiteral("fpCountryBox"));
    m_countryBox->setEditable(false);
    m_countryBox->addItems(m_countries.keys());
    const QString defaultName = getDefaultCountry().country();
    const int index = m_countryBox->findText(defaultName);
    // If the default country is not among the entries, the current entry takes its name, so the
    // box agrees with the default country whose text initialize() looked for.
    if (index >= 0)
        m_countryBox->setCurrentIndex(index);
    else if (m_countryBox->count() > 0)
        m_countryBox->setItemText(m_countryBox->currentIndex(), defaultName);
    // The country row belongs to the country map: in locale mode there is
    // nothing to choose, and an empty box would take the first Tab stop.
    if (m_agreement && m_agreement->attribute(QStringLiteral("location")) == QLatin1String("inifile")) {
        QHBoxLayout *countryRow = new QHBoxLayout();
        countryRow->addItem(rowSpacer());
        countryRow->addWidget(countryLabel);
        countryRow->addWidget(m_countryBox);
        mainLayout->addLayout(countryRow);
    } else {
        countryLabel->hide();
        m_countryBox->hide();
    }
    // This signal is sent for choices made by the user, not for changes made in code, so
    // preselecting an entry does not reload the text.
    connect(m_countryBox, SIGNAL(textActivated(const QString &)), this, SLOT(locationChanged(const QString &)));
    // From here on loadMappedAgreement() trusts the box, so the flag is set after the box has been
    // filled and preselected.
    m_boxBuilt = true;

    m_text = new QTextEdit(pParent);
    m_text->setReadOnly(true);
    m_text->setText(m_agreementText);

    m_choice = new QButtonGroup(pParent);
    m_choice->setExclusive(true);
    // Only a null caption brings in the built-in wording; a caption that is empty but not null
    // would be used as it stands.
    m_accept = new QRadioButton(m_acceptText.isNull() ? tr("I accept the terms and conditions.") : m_acceptText,
                                pParent);
    m_reject = new QRadioButton(m_rejectText.isNull() ? tr("I reject the terms and conditions.") : m_rejectText,
                                pParent);
    // Never narrower than their captions: the window makes room.
    m_accept->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_reject->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Neither button starts checked, so the user has to make a choice before Next can open.
    m_choice->addButton(m_accept, 0);
    m_choice->addButton(m_reject, 1);
    QHBoxLayout *buttonRow = new QHBoxLayout();
    buttonRow->addItem(rowSpacer());
    buttonRow->addWidget(m_accept);
    buttonRow->addItem(rowSpacer());
    buttonRow->addWidget(m_reject);
    buttonRow->addItem(rowSpacer());
    updateChoice();

    connect(m_choice, SIGNAL(idClicked(int)), this, SLOT(decision(int)));
    connect(m_text->verticalScrollBar(), SIGNAL(sliderMoved(int)), this, SLOT(textMoving(int)));
    mainLayout->addWidget(m_text);
    mainLayout->addLayout(buttonRow);
    return true;
}

void TStpAgreementPage::updateNext()
{
    // m_loaded is tested along with the button because a disabled radio button keeps its check:
    // after accepting one country and switching to one whose file fails, Next must close.
    if (!m_loaded || !m_accept || !m_accept->isChecked())
        emit enableNext(false);
    else
        emit enableNext(!m_scrollRequired || m_scrolledToEnd);
}

void TStpAgreementPage::updateChoice()
{
    // With m_scrollRequired false, as build() sets it, the choice is open as soon as a text is
    // loaded.
    const bool open = m_loaded && (!m_scrollRequired || m_scrolledToEnd);
    if (m_accept)
        m_accept->setEnabled(open);
    if (m_reject)
        m_reject->setEnabled(open);
}

void TStpAgreementPage::decision(int id)
{
    // The id is not needed, since updateNext() reads the state from the accept button itself.
    Q_UNUSED(id);
    updateNext();
}

void TStpAgreementPage::textMoving(int x)
{
    // The end is reached when the slider is at its maximum: with a maximum of 400, position 399
    // returns and 400 opens the choice.
    if (!m_text || x < m_text->verticalScrollBar()->maximum())
        return;
    m_scrolledToEnd = true;
    updateChoice();
}

void TStpAgreementPage::locationChanged(const QString &s)
{
    clearTried();
    // A failed load with a file on record replaces the text by the error message. With nothing on
    // record, the previous text and its state stay.
    if (!loadMappedAgreement(s) && !m_tried.isEmpty())
        setLoadFailure();
    if (m_text)
        m_text->setText(m_agreementText);
    // Both updates follow the load because they read the m_loaded value it may have changed.
    updateChoice();
    updateNext();
}

bool TStpAgreementPage::showing()
{
    updateChoice();
    updateNext();
    // Back is offered only if the action's "tmp_path_shown" parameter is not zero; without an
    // action it stays closed.
    emit enableBack(action() && action()->paramLong(QStringLiteral("tmp_path_shown")) != 0);
    return true;
}

bool TStpAgreementPage::shown()
{
    emit background(false);
    return true;
}

bool TStpAgreementPage::hiding()
{
    return true;
}
