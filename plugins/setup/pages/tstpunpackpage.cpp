/*
 * Unpacks the payload archive and then moves on without a click. showing() hands unpack() to the
 * progress bracket; while the archive is unpacked, its notifications come back through
 * payload_notify_unpack() to payloadProgress(), which turns byte counts into a progress position.
 * Both share m_cancelled: payloadProgress() sets it once the plug-in manager is shutting down, and
 * unpack() then ends without moving on. A failed unpack keeps the page up with Back enabled.
 */
#include "tstpunpackpage.h"

#include "kivutils.h"
#include "stppage.h"
#include "tkivframe.h"
#include "tkivplugin.h"
#include "tkivpluginaction.h"
#include "tkivpluginmanager.h"
#include "tpayload.h"
#include "tstpmanager.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// A fixed scale instead of the byte total, because the progress calls are given an int and a total
// above 2147483647 would not fit.
const qint64 kProgressMax = 100000;

} // namespace

extern "C" void payload_notify_unpack(void *user, unsigned long code, const char *format, va_list args)
{
    static char buffer[4096];
    // Cleared first, so that a null format yields an empty text and not the one of the previous
    // call.
    buffer[0] = '\0';
    if (format)
        vsnprintf(buffer, sizeof(buffer), format, args);
    kivDebug(QStringLiteral("PAYLOAD:%1 %2").arg(code).arg(QString::fromLatin1(buffer)));
    if (user)
        static_cast<TStpUnpackPage *>(user)->payloadProgress(code, buffer);
}

TStpUnpackPage::TStpUnpackPage(TKivPluginAction *action)
    : TKivPluginPage(action, QStringLiteral("StpUnpackPage"), tr("Unpacking software ")),
      m_manager(stpSetupManager(action))
{
    setImplicit(true);
    setParam(QStringLiteral("pageTitle"), tr("Unpacking software "), true);
}

TStpUnpackPage::~TStpUnpackPage() = default;

bool TStpUnpackPage::prepare()
{
    return true;
}

bool TStpUnpackPage::build(TKivFrame *pParent)
{
    TKivPluginPage::build(pParent);
    QVBoxLayout *layout = new QVBoxLayout(pParent);
    stpSetPageLayout(layout, QStringLiteral("mainLayout"));

    m_head = stpHeadLabel(pParent, QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_head->setText(kivSubstituteString(tr("Unpacking software"), plugin(), false));
    layout->addWidget(m_head);
    return true;
}

bool TStpUnpackPage::showing()
{
    // The user may come back for another try, which a cancel from an earlier run must not end.
    m_cancelled = false;
    progressBegin(this, SLOT(unpack()));
    return true;
}

bool TStpUnpackPage::shown()
{
    emit background(false);
    return true;
}

bool TStpUnpackPage::hiding()
{
    return true;
}

QString TStpUnpackPage::makeUnpackDirectory()
{
    const QString base = kivTempFilePath();
    if (base.isEmpty()) {
        kivDebug(QStringLiteral("No temporary directory to unpack the payload into"));
        return QString();
    }
    // mkdtemp() writes the chosen characters over the six X in place, so the name must be a
    // writable array and is decoded only afterwards.
    QByteArray name = QFile::encodeName(QDir(base).filePath(QStringLiteral("setup.XXXXXX")));
    if (!mkdtemp(name.data())) {
        kivDebug(QStringLiteral("Could not make a directory to unpack the payload into below %1").arg(base));
        return QString();
    }
    const QString directory = QFile::decodeName(name);
    // Set only once the directory exists: after a failure both parameters are as before, and after
    // a success a second unpack() finds tmp_path and makes no further directory.
    setParamGlobal(QStringLiteral("tmp_path"), directory, false);
    setParamGlobal(QStringLiteral("tmp_path_exist"), base, false);
    return directory;
}

void TStpUnpackPage::unpack()
{
    TPayload *payload =
        action() ? static_cast<TPayload *>(action()->pointer(QStringLiteral("__payload__"))) : nullptr;
    // Only ran without unpacked counts as a failure. With no payload, or one that does not load,
    // ran stays false and the page moves on.
    bool ran = false;
    bool unpacked = false;
    if (payload) {
        QString directory = paramStringGlobal(QStringLiteral("tmp_path"));
        if (payload->loaded() || payload->load(TStr(kivArgv(0)))) {
            ran = true;
            // Used for the log and the error text only: when no directory could be made, it names
            // the temporary directory instead of nothing.
            QString shown = directory;
            if (directory.isEmpty()) {
                directory = makeUnpackDirectory();
                shown = directory.isEmpty() ? kivTempFilePath() : directory;
            }
            payload->setPayloadNotificationFunction(payload_notify_unpack, this);
            kivDebug(QStringLiteral("asking payload to unpack to: %1").arg(shown));
            emit enableBack(false);
            emit enableNext(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
            // The test comes first so that the payload is not asked to unpack to an empty path;
            // that case ends in the error text too.
            unpacked = !directory.isEmpty() && payload->unpack(TStr(), TStr(directory));
            if (unpacked) {
                if (m_manager && !m_manager->hasConfig())
                    m_manager->setRootPath(directory);
            } else if (m_head) {
                m_head->setText(tr("There was an error unpacking the setup files to %1. Please verify that that "
                                   "path exists and is writable. You can click 'Back' to specify a new path and "
                                   "try again.")
                                    .arg(shown));
            }
            QApplication::restoreOverrideCursor();
            // Taken back so that the payload does not keep a pointer to this page.
            payload->setPayloadNotificationFunction(nullptr, nullptr);
        }

        // Nothing is read from the working directory: without an unpack
        // directory there are no translations the payload brought.
        if (m_manager && !directory.isEmpty()) {
            const QString language = kivLanguageCode();
            QStringList missing;
            const QStringList modules = m_manager->translationList();
            for (const QString &module : modules) {
                if (!kivLoadTranslation(language, module, directory))
                    missing.append(module);
            }
            // Modules that loaded leave the list, the others stay: of "a" and "b", where only "a"
            // loads, "b" remains.
            m_manager->setTranslationList(missing);
        }
    }

    progressEnd();
    if (m_cancelled)
        return;
    if (ran && !unpacked) {
        emit enableBack(true);
        return;
    }
    emit enableNext(true);
    emit moveNext();
}

void TStpUnpackPage::payloadProgress(ulong notification, const char *message)
{
    TKivPluginManager *pluginManager = manager();
    if (pluginManager && pluginManager->shuttingDown()) {
        if (TPayload *payload =
                action() ? static_cast<TPayload *>(action()->pointer(QStringLiteral("__payload__"))) : nullptr)
            payload->cancel();
        m_cancelled = true;
    }

    // A null message or one that is not a number counts as 0.
    const qint64 count = QByteArray(message ? message : "").trimmed().toLongLong();
    switch (notification) {
    case PAYLOAD_NOTIFY_BEGIN:
        m_total = count;
        m_done = 0;
        progressRange(0, int(kProgressMax));
        break;
    case PAYLOAD_NOTIFY_CHUNK: {
        // A damaged archive must not overflow the sum.
        const qint64 most = std::numeric_limits<qint64>::max();
        const qint64 least = std::numeric_limits<qint64>::min();
        // Compares by subtraction, since the sum itself would already overflow; a sum past either
        // end stays at that limit.
        if (count > 0 && m_done > most - count)
            m_done = most;
        else if (count < 0 && m_done < least - count)
            m_done = least;
        else
            m_done += count;
        // Nothing was announced: there is no share to show.
        if (m_total <= 0)
            break;
        qint64 position;
        // The position is clamped to the range. In between, 500 of 2000 bytes give 500 * 100000 /
        // 2000 = 25000. Above 92233720368547 bytes the product would overflow qint64, so it is
        // formed in long double.
        if (m_done <= 0)
            position = 0;
        else if (m_done >= m_total)
            position = kProgressMax;
        else if (m_done <= std::numeric_limits<qint64>::max() / kProgressMax)
            position = m_done * kProgressMax / m_total;
        else
            position = qint64(static_cast<long double>(m_done) * kProgressMax / m_total);
        progressUpdate(int(position));
        break;
    }
    default:
        break;
    }
}
