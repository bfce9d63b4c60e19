/*
 * Keeps a file's path together with an enabled flag and a comment that persist in the global
 * parameters, copies a file's bytes, and finds the directory of the running program. setEnabled
 * and setComment write their value through at once and readConfig loads both; all of them build
 * the parameter names from settingsKey, so stored settings follow the absolute path. The
 * constructors read nothing stored, so a caller who wants the settings calls readConfig or setPath
 * afterwards. appPath keeps its answer in function statics that the whole process shares.
 */
#include "tkivfile.h"

#include "payload.h"
#include "tkivexecutablelist.h"
#include "tkivexecutablelocator.h"
#include "tkivlog.h"
#include "tkivpluginbase.h"
#include "kivresource.h"
#include "tstr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The global parameters are read and written with the rules of a
// parentless plug-in object: the process-wide value first, then the
// settings store.
class GlobalStore : public TKivPluginBase
{
public:
    GlobalStore()
        : TKivPluginBase(static_cast<QObject *>(nullptr), nullptr)
    {
    }
};

// The running program's real file, read from /proc/self/exe. Unlike
// QCoreApplication::applicationFilePath this never falls back to argv[0]
// read against the working directory, where a look-alike could be planted.
QString runningProgram()
{
    // canonicalFilePath resolves the link and answers an empty string when its target does not
    // exist; appPath then turns to its search along PATH.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

bool closeStream(FILE *stream, const QString &path)
{
    // fclose flushes what is still buffered, so a full disk may show up only here. The stream is
    // gone even when it fails and must not be closed again.
    if (std::fclose(stream) == 0)
        return true;
    kivDebug(QStringLiteral(" !!!! copy could not close %1").arg(path));
    return false;
}

} // namespace

TKivFile::TKivFile(const QString &path, int priority, bool enabled)
    : m_path(path), m_priority(priority), m_enabled(enabled), m_loaded(false), m_relative(false)
{
}

TKivFile::TKivFile(const TKivFile &other)
    : m_path(other.m_path),
      m_priority(other.m_priority),
      m_comment(other.m_comment),
      m_enabled(other.m_enabled),
      m_loaded(false),
      m_relative(other.m_relative)
{
}

TKivFile &TKivFile::operator=(const TKivFile &other)
{
    // The target keeps its own icon, description, loaded and relative values, and the stored
    // settings are neither read nor written.
    m_path = other.m_path;
    m_priority = other.m_priority;
    m_comment = other.m_comment;
    m_enabled = other.m_enabled;
    return *this;
}

TKivFile::~TKivFile() = default;

QString TKivFile::humanName()
{
    return m_description;
}

bool TKivFile::read()
{
    return false;
}

bool TKivFile::write()
{
    return false;
}

bool TKivFile::copy(const QString &destination)
{
    // The source is opened and examined first: opening the destination
    // truncates it, which must not happen for a copy that cannot succeed.
    FILE *source = path_fopen(TStr(m_path), "rb");
    if (!source) {
        kivDebug(QStringLiteral(" !!!! copy could not fopen either %1 or %2").arg(m_path, destination));
        return false;
    }
    struct stat sourceInfo;
    // path_stat answers true on success, the reverse of stat()'s zero. From here on every early
    // return has to close source.
    if (!path_stat(TStr(m_path), &sourceInfo)) {
        kivDebug(QStringLiteral(" !!!! copy could not stat %1").arg(m_path));
        std::fclose(source);
        return false;
    }
    // fopen can open a directory for reading, so the open above does not prove a regular file.
    // st_size, which the result is measured against, is only dependable for regular files.
    if (!S_ISREG(sourceInfo.st_mode)) {
        kivDebug(QStringLiteral(" !!!! copy: %1 is not a regular file").arg(m_path));
        std::fclose(source);
        return false;
    }
    // Equal device and inode numbers mean one file, even under two names such as hard links, and
    // opening it with "wb" would empty the source. When the destination does not exist yet the
    // stat fails and the test is passed over.
    struct stat destinationInfo;
    if (path_stat(TStr(destination), &destinationInfo) && destinationInfo.st_dev == sourceInfo.st_dev
        && destinationInfo.st_ino == sourceInfo.st_ino) {
        kivDebug(QStringLiteral(" !!!! copy: %1 and %2 are the same file").arg(m_path, destination));
        std::fclose(source);
        return false;
    }
    FILE *target = path_fopen(TStr(destination), "wb");
    if (!target) {
        kivDebug(QStringLiteral(" !!!! copy could not fopen either %1 or %2").arg(m_path, destination));
        std::fclose(source);
        return false;
    }
    // The size examined before copying is the measure of success: if 600 of 1000 bytes arrive, the
    // answer is false.
    const qint64 size = sourceInfo.st_size;
    const qint64 copied = payload_copy_file(source, target, 0);
    bool ok = copied == size;
    if (!ok) {
        kivDebug(QStringLiteral(" !!!! Short copy! %1 (%2) %3 (%4)")
                     .arg(m_path)
                     .arg(size)
                     .arg(destination)
                     .arg(copied));
    }
    std::fclose(source);
    // Written data can still fail to reach the file when it is closed.
    if (!closeStream(target, destination))
        ok = false;
    return ok;
}

void TKivFile::setPath(const QString &path)
{
    m_path = path;
    readConfig();
}

void TKivFile::readConfig()
{
    // The flag is only ever cleared here: a stored 0 does not enable a file that was constructed
    // disabled. A comment already in memory wins over the stored one.
    const QString key = settingsKey();
    if (GlobalStore().paramLongGlobal(key + QLatin1String("_disable")) != 0)
        m_enabled = false;
    if (m_comment.isEmpty())
        m_comment = GlobalStore().paramStringGlobal(key + QLatin1String("_comment"));
}

void TKivFile::setEnabled(bool enabled)
{
    m_enabled = enabled;
    // The stored sense is inverted, so enabling writes 0, which readConfig's test for non-zero
    // lets pass.
    GlobalStore().setParamGlobal(settingsKey() + QLatin1String("_disable"), long(enabled ? 0 : 1), true);
}

void TKivFile::setComment(const QString &comment)
{
    m_comment = comment;
    GlobalStore().setParamGlobal(settingsKey() + QLatin1String("_comment"), comment, true);
}

QString TKivFile::extension() const
{
    // The suffix starts at the first dot of the file name: "a.tar.gz" gives "tar.gz", and baseName
    // gives "a".
    return QFileInfo(m_path).completeSuffix();
}

QString TKivFile::fullPath() const
{
    return QFileInfo(m_path).absoluteFilePath();
}

QString TKivFile::baseName() const
{
    return QFileInfo(m_path).baseName();
}

QString TKivFile::settingsKey() const
{
    // "/opt/app/run.sh" becomes "_opt_app_run_sh". A relative path is made absolute first, so its
    // key depends on the working directory.
    static const QRegularExpression separators(QStringLiteral("[\\\\/.;:]"));
    return fullPath().replace(separators, QStringLiteral("_"));
}

QString TKivFile::appPath()
{
    static bool sLooked = false;
    static QString sAppPath;
    if (sLooked)
        return sAppPath;
    // Set before the search, so a failed search is not repeated either: later calls answer the
    // empty string.
    sLooked = true;

    // Qt 5 always encodes file names with the locale codec, which is what
    // kivFilenameEncode does; there is no encoder to install.
    kivDebug(QStringLiteral("kivAppPath: cwd: %1").arg(QDir::currentPath()));
    kivDebug(QStringLiteral("kivAppPath: argv[0]: %1").arg(kivArgv(0)));
    const QString program = runningProgram();
    const QFileInfo info(program);
    kivDebug(QStringLiteral("kivAppPath: setting FileInfo : %1").arg(program));
    kivDebug(QStringLiteral("Application extension: %1").arg(info.completeSuffix()));
    kivDebug(QStringLiteral("kivAppPath: checking Existence %1").arg(program));
    if (!program.isEmpty() && info.exists()) {
        sAppPath = info.absolutePath();
        kivDebug(QStringLiteral("found directory: %1").arg(sAppPath));
        kivSetAppPath(sAppPath);
        return sAppPath;
    }

    // Without /proc, look for the program's name along PATH.
    const QString name = QFileInfo(program.isEmpty() ? kivArgv(0) : program).fileName();
    if (name.isEmpty())
        return sAppPath;
    TKivExecutableList found(nullptr, nullptr);
    TKivExecutableLocator locator(&found, name, nullptr, nullptr);
    // first() needs a non-empty list, which a count above zero ensures.
    if (locator.search() > 0) {
        sAppPath = QFileInfo(found.first()->fullPath()).absolutePath();
        kivDebug(QStringLiteral("Found appPath: %1").arg(sAppPath));
        kivSetAppPath(sAppPath);
    }
    // The list does not delete its files. The directory has already been taken into sAppPath, and
    // clear drops the pointers that are now dangling.
    qDeleteAll(found);
    found.clear();
    return sAppPath;
}
