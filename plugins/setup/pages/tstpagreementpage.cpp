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
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcutEvent>
#include <QSpacerItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextList>
#include <QThread>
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
    return new QSpacerItem(10, 10, QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The time one step of putting the text into the view may take before the
// window answers again: well under the tenth of a second that a user
// notices. The text goes in by whole lines of about a piece each.
const int kStepMs = 15;
const int kPieceChars = 8192;
// How long after the page change a text taken out of the view is freed.
const int kFreeDelayMs = 50;

// The end of the line that holds position from: just after its line break
// ("\r\n" counts as one, so that no piece ends between the two), or the
// end of the text.
int lineEnd(const QString &text, int from)
{
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            return i + 1;
        if (c == QLatin1Char('\r'))
            return i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n') ? i + 2 : i + 1;
    }
    return text.size();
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
    static const bool registered = [] {
        qRegisterMetaType<TStpCountry>("TStpCountry");
        return true;
    }();
    Q_UNUSED(registered);

    setListName(tr("License"));
    setParam(QStringLiteral("pageTitle"), tr("License Agreement"), true);
    m_textSteps.setInterval(0);
    connect(&m_textSteps, &QTimer::timeout, this, &TStpAgreementPage::showTextStep);
    m_root = m_manager ? m_manager->configuration() : nullptr;
    m_agreement = m_root ? m_root->platformChild(QStringLiteral("agreement")) : TKivXmlNode::nullNode();
}

TStpAgreementPage::~TStpAgreementPage()
{
    // The toolkit's reading of a rich text cannot be stopped: it ends first.
    if (m_builder) {
        m_builder->wait();
        delete m_building;
    }
}

QString TStpAgreementPage::sideBarImageName()
{
    return m_manager ? m_manager->sidebarImage() : QString();
}

bool TStpAgreementPage::prepare()
{
    return willShow() > 1;
}

TKivPluginPage::showState TStpAgreementPage::willShow()
{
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
    if (action())
        action()->setParam(QStringLiteral("agreement_shown"), 0L, false);
    kivDebug(QStringLiteral("AgreementPage willShow returning %1").arg(0));
    return 0;
}

TKivPluginPage::showState TStpAgreementPage::initialize()
{
    clearTried();
    if (!m_agreement || m_agreement->isNull())
        return 0;
    const QString path = m_agreement->platformChildData(QStringLiteral("path"));
    if (m_agreement->attribute(QStringLiteral("location")) == QLatin1String("inifile")) {
        if (loadLocationMap(path) && loadMappedAgreement(path))
            return 2;
        return 0;
    }

    const QStringList locales{kivLanguageCode(), QStringLiteral("en_US")};
    for (const QString &locale : locales) {
        setParam(QStringLiteral("locale"), locale, true);
        if (loadAgreement(kivSubstituteString(path, this, false)))
            return 2;
    }
    return 0;
}

QStringList TStpAgreementPage::searchList()
{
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
    if (bytes.isEmpty() && !reason.isNull() && m_unreadFile.isNull()) {
        m_unreadFile = file;
        m_unreadReason = reason;
    }
    return bytes;
}

bool TStpAgreementPage::loadAgreement(const QString &file)
{
    kivDebug(QStringLiteral("Trying to load agreement text from %1").arg(file));
    if (file.isEmpty())
        return false;
    if (!m_tried.contains(file))
        m_tried.append(file);
    const QByteArray bytes = readFile(file);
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
    if (!m_unreadFile.isNull())
        message = tr("The license agreement \"%1\" was found but could not be read: %2.")
                      .arg(m_unreadFile, m_unreadReason);
    else if (files.isEmpty())
        message = tr("The license agreement could not be loaded: setup.xml names no file for it.");
    else
        message = tr("The license agreement could not be loaded from %1.").arg(files.join(QStringLiteral(", ")));
    kivDebug(QStringLiteral("Agreement page: no license text loaded; tried: %1").arg(m_tried.join(QLatin1Char(','))));
    m_loaded = false;
    m_agreementText = QStringLiteral("<font color=red>%1</font>").arg(message.toHtmlEscaped());
}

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
                    fields[k] = QString(line).remove(key).trimmed();
                    break;
                }
            }
        }
        m_countries.insert(fields[1], TStpCountry(fields[0], fields[1], fields[2], fields[3], section));
        i += kEntryStride;
    }
    if (m_countries.isEmpty() && !m_tried.contains(path))
        m_tried.append(path);
    return !m_countries.isEmpty();
}

TStpCountry TStpAgreementPage::getDefaultCountry()
{
    const QString language = kivLanguageCode();
    kivDebug(QStringLiteral("ASCII country code found: %1").arg(language));
    for (auto it = m_countries.cbegin(); it != m_countries.cend(); ++it) {
        if (it.value().iso().contains(language))
            return it.value();
    }
    return TStpCountry::defaultCountry();
}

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
            file = QFileInfo(found.value().licenseFile()).baseName() + extension;
            kivDebug(QStringLiteral("File path:%1").arg(file));
        }
    } else {
        file = QFileInfo(getDefaultCountry().licenseFile()).baseName() + extension;
        kivDebug(QStringLiteral("Default Country File path:%1").arg(file));
    }

    kivDebug(QStringLiteral("Trying to load agreement text from %1").arg(file));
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
    countryLabel->setBuddy(m_countryBox);
    m_countryBox->addItems(m_countries.keys());
    const QString defaultName = getDefaultCountry().country();
    const int index = m_countryBox->findText(defaultName);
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
    connect(m_countryBox, &QComboBox::textActivated, this, &TStpAgreementPage::locationChanged);
    m_boxBuilt = true;

    m_text = new QTextEdit(pParent);
    m_text->setReadOnly(true);
    // Named for assistive tools by the page's heading: no label of its own.
    m_text->setAccessibleName(title());
    // An empty copy of the view's own document, settings and all; the
    // text comes when the page is shown.
    m_blank = m_text->document()->clone(this);
    m_text->setDocument(m_blank);

    m_choice = new QButtonGroup(pParent);
    m_choice->setExclusive(true);
    m_accept = new QRadioButton(m_acceptText.isNull() ? tr("I accept the terms and conditions.") : m_acceptText,
                                pParent);
    m_reject = new QRadioButton(m_rejectText.isNull() ? tr("I reject the terms and conditions.") : m_rejectText,
                                pParent);
    // Never narrower than their captions: the window makes room.
    m_accept->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_reject->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_choice->addButton(m_accept, 0);
    m_choice->addButton(m_reject, 1);
    m_accept->installEventFilter(this);
    m_reject->installEventFilter(this);
    QHBoxLayout *buttonRow = new QHBoxLayout();
    buttonRow->addItem(rowSpacer());
    buttonRow->addWidget(m_accept);
    buttonRow->addItem(rowSpacer());
    buttonRow->addWidget(m_reject);
    buttonRow->addItem(rowSpacer());
    updateChoice();

    connect(m_choice, &QButtonGroup::idClicked, this, &TStpAgreementPage::decision);
    connect(m_text->verticalScrollBar(), &QAbstractSlider::sliderMoved, this, &TStpAgreementPage::textMoving);
    // The place the user left comes back once the text reaches it; where
    // the user scrolls to meanwhile stands.
    connect(m_text->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_scrollValue > 0 && maximum >= m_scrollValue) {
            m_text->verticalScrollBar()->setValue(m_scrollValue);
            m_scrollValue = 0;
        }
    });
    connect(m_text->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_scrollValue = 0; });
    mainLayout->addWidget(m_text);
    mainLayout->addLayout(buttonRow);
    return true;
}

bool TStpAgreementPage::eventFilter(QObject *watched, QEvent *event)
{
    // The caption's shortcut chooses at once: the toolkit's animated click
    // would leave Next disabled for 100 ms, and a Next pressed meanwhile,
    // by Return or the mouse, would be lost.
    if (event->type() == QEvent::Shortcut && (watched == m_accept || watched == m_reject)
        && !static_cast<QShortcutEvent *>(event)->isAmbiguous()) {
        QAbstractButton *button = static_cast<QAbstractButton *>(watched);
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }
    return TKivPluginPage::eventFilter(watched, event);
}

void TStpAgreementPage::updateNext()
{
    if (!m_loaded || !m_accept || !m_accept->isChecked())
        emit enableNext(false);
    else
        emit enableNext(!m_scrollRequired || m_scrolledToEnd);
}

void TStpAgreementPage::updateChoice()
{
    const bool open = m_loaded && (!m_scrollRequired || m_scrolledToEnd);
    if (m_accept)
        m_accept->setEnabled(open);
    if (m_reject)
        m_reject->setEnabled(open);
}

void TStpAgreementPage::decision(int id)
{
    Q_UNUSED(id);
    updateNext();
}

void TStpAgreementPage::textMoving(int x)
{
    if (!m_text || x < m_text->verticalScrollBar()->maximum())
        return;
    m_scrolledToEnd = true;
    updateChoice();
}

void TStpAgreementPage::locationChanged(const QString &s)
{
    clearTried();
    if (!loadMappedAgreement(s) && !m_tried.isEmpty())
        setLoadFailure();
    // Another country's text starts at its top.
    dropText();
    m_scrollValue = 0;
    showText();
    updateChoice();
    updateNext();
}

bool TStpAgreementPage::showing()
{
    updateChoice();
    updateNext();
    emit enableBack(action() && action()->paramLong(QStringLiteral("tmp_path_shown")) != 0);
    return true;
}

bool TStpAgreementPage::shown()
{
    emit background(false);
    showText();
    return true;
}

bool TStpAgreementPage::hiding()
{
    dropText();
    return true;
}

void TStpAgreementPage::showText()
{
    if (!m_text || !m_blank)
        return;
    dropText();
    m_shown = m_blank->clone(this);
    m_shown->setUndoRedoEnabled(false);
    m_text->setDocument(m_shown);
    if (Qt::mightBeRichText(m_agreementText)) {
        if (m_agreementText.size() <= kPieceChars) {
            // A piece's worth, such as the page's own error text, at once.
            m_shown->setHtml(m_agreementText);
            kivDebug(QStringLiteral("Agreement page: the text is in the view (%1 characters)")
                         .arg(m_agreementText.size()));
            return;
        }
        m_showingRichText = true;
        if (m_built && m_builtText == m_agreementText) {
            startRichSteps();
        } else {
            // Once a text being read is done, this one is read.
            m_waitingForRichText = true;
            if (!m_builder)
                buildRichText();
        }
        return;
    }
    m_pendingText = m_agreementText;
    m_shownUpTo = 0;
    // The first lines come once the page change is done.
    m_textSteps.start();
}

void TStpAgreementPage::buildRichText()
{
    // The toolkit reads rich text in one piece, and its text classes may
    // work on any thread: the document, a copy of the view's empty one,
    // goes to the thread and comes back to this one once it is read.
    QTextDocument *document = m_blank->clone();
    document->setUndoRedoEnabled(false);
    document->moveToThread(nullptr);
    m_building = document;
    m_buildingText = m_agreementText;
    QThread *const home = thread();
    const QString html = m_agreementText;
    m_builder.reset(QThread::create([document, html, home] {
        document->moveToThread(QThread::currentThread());
        document->setHtml(html);
        document->moveToThread(home);
    }));
    connect(m_builder.get(), &QThread::finished, this, &TStpAgreementPage::richTextBuilt);
    m_builder->start();
}

void TStpAgreementPage::richTextBuilt()
{
    m_builder->wait();
    m_builder.reset();
    std::unique_ptr<QTextDocument> document(m_building);
    m_building = nullptr;
    if (m_buildingText == m_agreementText) {
        delete m_built;
        m_built = document.release();
        m_built->setParent(this);
        m_builtText = m_buildingText;
    }
    m_buildingText.clear();
    if (!m_waitingForRichText)
        return;
    if (m_built && m_builtText == m_agreementText) {
        m_waitingForRichText = false;
        startRichSteps();
    } else {
        // The text changed while it was read.
        buildRichText();
    }
}

void TStpAgreementPage::startRichSteps()
{
    // What the toolkit's reading sets on the document as a whole.
    m_shown->rootFrame()->setFrameFormat(m_built->rootFrame()->frameFormat());
    m_shown->setMetaInformation(QTextDocument::DocumentTitle, m_built->metaInformation(QTextDocument::DocumentTitle));
    m_nextItem = m_built->rootFrame()->begin();
    m_copiedUpTo = 0;
    m_lists.clear();
    m_textSteps.start();
}

void TStpAgreementPage::copyRichPiece()
{
    // A piece is cut only between two blocks of the root frame, at the
    // separator before the second one: never inside a table.
    const int start = m_copiedUpTo;
    int end = -1;
    bool afterBlock = false;
    for (; !m_nextItem.atEnd(); ++m_nextItem) {
        const QTextBlock block = m_nextItem.currentBlock();
        if (block.isValid() && afterBlock && block.position() - 1 - start >= kPieceChars) {
            end = block.position() - 1;
            break;
        }
        afterBlock = block.isValid();
    }
    if (end < 0)
        end = m_built->characterCount() - 1;
    m_copiedUpTo = end;
    if (end <= start)
        return;

    QTextCursor from(m_built);
    from.setPosition(start);
    from.setPosition(end, QTextCursor::KeepAnchor);
    QTextCursor to(m_shown);
    to.movePosition(QTextCursor::End);
    const int at = to.position();
    // One edit: the view lays the piece out once.
    to.beginEditBlock();
    to.insertFragment(QTextDocumentFragment(from));
    // The toolkit gives each piece lists of its own: a list that goes on
    // from an earlier piece takes its items back, so that they go on
    // counting.
    for (QTextBlock block = m_built->findBlock(start == 0 ? 0 : start + 1); block.isValid() && block.position() < end;
         block = block.next()) {
        const QTextList *list = block.textList();
        if (!list)
            continue;
        const QTextBlock shown = m_shown->findBlock(at + block.position() - start);
        const QTextList *shownList = shown.textList();
        if (!shownList)
            continue;
        const auto found = m_lists.constFind(list->objectIndex());
        if (found == m_lists.cend())
            m_lists.insert(list->objectIndex(), shownList->objectIndex());
        else if (*found != shownList->objectIndex())
            static_cast<QTextList *>(m_shown->object(*found))->add(shown);
    }
    to.endEditBlock();
}

void TStpAgreementPage::showTextStep()
{
    if (!m_text || !m_shown) {
        m_textSteps.stop();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    if (m_showingRichText) {
        while (m_built && !m_nextItem.atEnd() && clock.elapsed() < kStepMs)
            copyRichPiece();
        if (m_built && !m_nextItem.atEnd())
            return;
        m_textSteps.stop();
        kivDebug(
            QStringLiteral("Agreement page: the text is in the view (%1 characters)").arg(m_agreementText.size()));
        return;
    }
    QTextCursor cursor(m_shown);
    cursor.movePosition(QTextCursor::End);
    while (m_shownUpTo < m_pendingText.size() && clock.elapsed() < kStepMs) {
        const int end = lineEnd(m_pendingText, qMin(m_shownUpTo + kPieceChars, m_pendingText.size()));
        cursor.insertText(m_pendingText.mid(m_shownUpTo, end - m_shownUpTo));
        m_shownUpTo = end;
    }
    if (m_shownUpTo < m_pendingText.size())
        return;
    m_textSteps.stop();
    m_pendingText.clear();
    kivDebug(QStringLiteral("Agreement page: the text is in the view (%1 characters)").arg(m_shownUpTo));
}

void TStpAgreementPage::dropText()
{
    m_textSteps.stop();
    m_pendingText.clear();
    m_waitingForRichText = false;
    m_showingRichText = false;
    m_lists.clear();
    if (!m_shown)
        return;
    if (m_text) {
        // A place not reached yet by the text is kept.
        if (m_scrollValue == 0)
            m_scrollValue = m_text->verticalScrollBar()->value();
        m_text->setDocument(m_blank);
    }
    // Freeing a laid-out text of many megabytes takes a while of its own:
    // a moment after the page change, so that the window answers between.
    QTimer::singleShot(kFreeDelayMs, m_shown.data(), &QObject::deleteLater);
    m_shown = nullptr;
}
