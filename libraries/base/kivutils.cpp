/*
 * Answers questions about the machine and its folders (home, temporary files, disk space, screen),
 * probes and creates paths, and does small text jobs such as splitting command lines and breaking
 * lines. The longest path through it is the branding tag: two tables of expressions are compiled
 * on first use, kivBrandingTag() feeds them the application directory and then the names of the
 * files in it, and a tag found is stored through the global parameters, where a later call looks
 * before it matches again. Each table also remembers its last text and answer, so the tables are
 * shared state. Failures come back as return values, and the disk space queries share one statfs()
 * wrapper.
 */
#include "kivutils.h"

#include "kivglobal_p.h"
#include "tkivpluginbase.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QVector>

#include <cerrno>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/vfs.h>
#include <unistd.h>

using KivGlobal::globalString;
using KivGlobal::setGlobalString;

namespace {

QString systemCmdLine;

// Rows "tag:expression", matched against the lower-cased application
// directory.
const char *const brandingPathPatterns[] = {
    "qor:/opt/qor",
    "qor:/qor[-_ ]?setup",
    "qor:/qor[-_ ]?install",
    "qor:/qor[-_ ]?[0-9][0-9.]*(/|$)",
    "qor:/qor(/|$)",
    "dax:/opt/dax",
    "dax:/dax[-_ ]?setup",
    "dax:/dax[-_ ]?install",
    "dax:/dax[-_ ]?[0-9][0-9.]*(/|$)",
    "dax:/dax(/|$)",
    nullptr,
};

// Rows "tag:name|name...", matched against the lower-cased names of the
// files beside the program, joined by "/".
const char *const brandingEnvPatterns[] = {
    "qor:qor_license\\.txt|qorsetup\\.xml|qor\\.brand",
    "dax:dax_license\\.txt|daxsetup\\.xml|dax\\.brand",
    nullptr,
};

// One row of a branding table, its expression compiled.
struct BrandingRow {
    QString tag;
    // Kept as text beside the compiled form so that the debug log can name the row that matched.
    QString pattern;
    QRegularExpression expression;
};

// A table's rows, and one expression that any of them matches: a text that
// no row matches, the usual case, costs one expression, not one a row.
// Every page shown without an image of its own asks for the tag again
// while none is found, with the same texts: the last answer is kept.
struct BrandingTable {
    QVector<BrandingRow> rows;
    QRegularExpression any;
    // Tells a memory never filled from one filled for an empty text; the two would look alike by
    // text alone, as a new QString equals an empty one.
    mutable bool matched = false;
    mutable QString text; // the last one matched
    mutable QString tag;
    mutable QString pattern;
};

// Turns a null-terminated table into rows in the same order, which matters because matchBranding()
// takes the first row that fits. The null at the end of a table is what stops the loop.
BrandingTable compileBranding(const char *const *rows)
{
    BrandingTable table;
    QStringList patterns;
    for (const char *const *row = rows; *row; ++row) {
        const QString entry = QString::fromLatin1(*row);
        // The first colon ends the tag, so an expression may hold colons of its own but a tag may
        // not. "qor:/opt/qor" has it at 3, giving the tag "qor" and the expression "/opt/qor".
        const int colon = entry.indexOf(QLatin1Char(':'));
        const QString pattern = entry.mid(colon + 1);
        table.rows.append({entry.left(colon), pattern, QRegularExpression(pattern)});
        patterns << QStringLiteral("(?:%1)").arg(pattern);
    }
    // Gives "(?:/opt/qor)|(?:/qor[-_ ]?setup)|..." for the path table. It tells only whether some
    // row matches, not which, so the rows are still tried one by one after a hit.
    table.any.setPattern(patterns.join(QLatin1Char('|')));
    return table;
}

// Each table is compiled once.
const BrandingTable &brandingPathRows()
{
    static const BrandingTable table = compileBranding(brandingPathPatterns);
    return table;
}

const BrandingTable &brandingEnvRows()
{
    static const BrandingTable table = compileBranding(brandingEnvPatterns);
    return table;
}

// The first row whose expression is found in text: its tag, and the
// expression in *expression.
QString matchBranding(const BrandingTable &table, const QString &text, QString *expression)
{
    // Old results are cleared before matching, so a text without a match is remembered too, as an
    // empty tag.
    if (!table.matched || table.text != text) {
        table.matched = true;
        table.text = text;
        table.tag.clear();
        table.pattern.clear();
        if (table.any.match(text).hasMatch()) {
            // Table order decides when several rows fit: "/opt/dax/qor" contains "/opt/dax", but
            // the earlier row "/qor(/|$)" matches first and the tag is "qor".
            for (const BrandingRow &row : table.rows) {
                if (row.expression.match(text).hasMatch()) {
                    table.tag = row.tag;
                    table.pattern = row.pattern;
                    break;
                }
            }
        }
    }
    // Without a match *expression is left as the caller set it.
    if (!table.tag.isEmpty())
        *expression = table.pattern;
    return table.tag;
}

bool queryFileSystem(const QString &path, struct statfs *info)
{
    return ::statfs(QFile::encodeName(path).constData(), info) == 0;
}

} // namespace

namespace KivGlobal {

QString globalString(const QString &name)
{
    // The object lives for this one call and has no parent; the parameters reached through it are
    // global and do not depend on it.
    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    return globals.paramStringGlobal(name);
}

void setGlobalString(const QString &name, const QString &value, bool persist)
{
    TKivPluginBase globals(static_cast<QObject *>(nullptr), nullptr);
    globals.setParamGlobal(name, value, persist);
}

} // namespace KivGlobal

QString kivHomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    if (!home.isEmpty())
        return QFile::decodeName(home);
    // sysconf() answers -1 when the system sets no limit; 16384 bytes are used then.
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    QByteArray buffer(int(size > 0 ? size : 16384), '\0');
    struct passwd entry;
    struct passwd *found = nullptr;
    // getpwuid_r() also returns 0 when the user has no entry, and only the null in found tells.
    // The strings of the entry lie in buffer, so the folder is decoded into a QString before
    // buffer goes away.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), size_t(buffer.size()), &found) == 0 && found
        && found->pw_dir && *found->pw_dir)
        return QFile::decodeName(found->pw_dir);
    return QString();
}

QString kivTempFilePath()
{
    // The list is split before the variables are expanded, so a colon inside the value of TMPDIR
    // does not cut that path in two.
    const QStringList candidates = QStringLiteral("${TMPDIR}:${TEMP}:${TMP}:/tmp:/var/tmp")
                                       .split(QLatin1Char(':'), Qt::KeepEmptyParts);
    for (const QString &candidate : candidates) {
        const QString path = kivExpandEnvironmentString(candidate);
        if (path.isEmpty())
            continue;
        const QFileInfo info(path);
        if (info.exists() && info.isWritable())
            return path;
    }
    return QString();
}

QString kivTempFilesystem()
{
    return kivTempFilePath();
}

QString kivSystemFilesystem()
{
    return QString();
}

bool kivFreeDiskSpace(const QString &path, double &freeBytes, double &totalBytes)
{
    struct statfs info;
    if (!queryFileSystem(path, &info))
        return false;
    const double blockSize = double(info.f_bsize);
    // Multiplied as doubles, so a huge file system cannot overflow an integer: 1000 blocks of 4096
    // bytes give 4096000.
    freeBytes = double(quint64(info.f_bfree)) * blockSize;
    totalBytes = double(quint64(info.f_blocks)) * blockSize;
    return true;
}

bool kivFileSystemLocal(const QString &path)
{
    struct statfs info;
    if (!queryFileSystem(path, &info))
        return true;
    switch (quint64(info.f_type)) {
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0x564C: // NCP
        return false;
    default:
        return true;
    }
}

long kivFileSystemFreeSpace(const QString &path, long unit)
{
    struct statfs info;
    // The unit is tested first, which keeps zero away from the division below.
    if (unit <= 0 || !queryFileSystem(path, &info))
        return 0;
    const double quotient = double(quint64(info.f_bavail)) * double(info.f_bsize) / double(unit);
    // Converting a double too large for long is undefined, so quotients from 9.2e18, just under
    // the limit of a 64-bit long, become LONG_MAX. The conversion drops the fraction: 1000 free
    // blocks of 4096 bytes in units of 1048576 are 3.9 and give 3.
    return quotient < 9.2e18 ? long(quotient) : LONG_MAX;
}

QStringList kivCmdSplit(const QString &commandLine)
{
    // Between is outside an argument, Plain inside an unquoted one and Quoted after an opening
    // quote. A quote opens a group only in Between; within a plain argument it is an ordinary
    // character, so a"b c" gives a"b and c".
    enum State { Between, Plain, Quoted };
    QStringList arguments;
    QString current;
    State state = Between;
    for (const QChar c : commandLine) {
        const bool blank = c == QLatin1Char(' ') || c == QLatin1Char('\t');
        const bool quote = c == QLatin1Char('"');
        switch (state) {
        case Between:
            if (blank)
                break;
            if (quote) {
                state = Quoted;
            } else {
                current = c;
                state = Plain;
            }
            break;
        case Plain:
            if (blank) {
                if (!current.isEmpty())
                    arguments.append(current);
                current.clear();
                state = Between;
            } else {
                current += c;
            }
            break;
        case Quoted:
            if (quote) {
                if (!current.isEmpty())
                    arguments.append(current);
                current.clear();
                // The closing quote ends the argument at once, without waiting for a blank: "a b"c
                // gives a b and then c.
                state = Between;
            } else {
                current += c;
            }
            break;
        }
    }
    // The last argument has no blank or quote after it to store it, so it is added here.
    if (!current.isEmpty())
        arguments.append(current);
    return arguments;
}

bool kivSleep(unsigned int microseconds)
{
    struct timespec remaining;
    remaining.tv_sec = time_t(microseconds / 1000000u);
    // 1500000 microseconds become 1 second and 500000000 nanoseconds; tv_nsec must stay below one
    // second or nanosleep() refuses the request.
    remaining.tv_nsec = long(microseconds % 1000000u) * 1000L;
    // A signal ends nanosleep() early with EINTR and the unslept time written to remaining, which
    // is also the next request. The loop therefore sleeps only what is left instead of starting
    // over.
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
    return true;
}

long kivTimestamp()
{
    // The seconds are dropped, so the value starts again at 0 every second and a later reading can
    // be smaller than an earlier one.
    struct timeval now;
    ::gettimeofday(&now, nullptr);
    return long(now.tv_usec);
}

bool kivMatchSystem(QString architectures)
{
    const QString architecture = kivCPUArchitectureString().toLower();
    if (architecture.isEmpty())
        return true;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    // Whole names are compared, without regard to letter case: "IA32 amd64" contains "ia32" but
    // not "ia".
    return architectures.toLower().split(space).contains(architecture);
}

int kivCPUArchitecture()
{
    // The 0 makes kivCPUArchitectureString() null and so lets kivMatchSystem() accept any list;
    // another value here would start real filtering there.
    return 0;
}

QString kivCPUArchitectureString()
{
    switch (kivCPUArchitecture()) {
    case 1:
        return QStringLiteral("ia32");
    case 2:
        return QStringLiteral("ia64");
    case 3:
        return QStringLiteral("amd64");
    default:
        return QString();
    }
}

QString kivBrandingTag()
{
    // Only the "brand" parameter of the first call is kept; a tag found
    // below is looked for, logged and stored again at every call.
    static bool parameterRead = false;
    static QString cached;
    if (!parameterRead) {
        parameterRead = true;
        cached = globalString(QStringLiteral("brand"));
    }
    if (!cached.isEmpty())
        return cached;

    const QString appPath = kivAppPath();
    // The slashes of the directory are replaced so that the key keeps just the one after
    // BrandingSuffix: "/opt/qor" gives "BrandingSuffix/!{BS}opt!{BS}qor".
    const QString key = QStringLiteral("BrandingSuffix/%1").arg(QString(appPath).replace(QLatin1Char('/'),
                                                                                         QLatin1String("!{BS}")));
    // The stored tag is asked for first and, when there is one, neither the path nor the files are
    // examined.
    QString tag = globalString(key);
    QString expression;
    if (!tag.isEmpty()) {
        kivDebug(QStringLiteral("reading persistent branding tag for key %1 = %2").arg(key, tag));
    } else if (!(tag = matchBranding(brandingPathRows(), appPath.toLower(), &expression)).isEmpty()) {
        kivDebug(QStringLiteral("Determined branding tag from path: %1 = %2").arg(tag, expression));
    } else if (!appPath.isEmpty()) {
        // Without an application directory there are no peers to look at;
        // an empty path would list the working directory.
        const QString peers = QDir(appPath).entryList(QDir::AllEntries | QDir::System | QDir::Hidden)
                                  .join(QLatin1Char('/'))
                                  .toLower();
        tag = matchBranding(brandingEnvRows(), peers, &expression);
        if (!tag.isEmpty())
            kivDebug(QStringLiteral("Determined branding tag from peers: %1 = %2").arg(tag, expression));
    }
    // Nothing is stored when no tag is found, so a later call searches again and can find a file
    // added since.
    if (tag.isEmpty())
        return QLatin1String("");
    // The tag is persisted under the key of this directory only, while "brand" is set without
    // persisting; another application directory thus does not inherit it from the settings.
    setGlobalString(key, tag, true);
    setGlobalString(QStringLiteral("brand"), tag, false);
    return tag;
}

QString kivRegionTagFromId(int id)
{
    switch (id) {
    case 1:
        return QStringLiteral("americas");
    case 2:
        return QStringLiteral("emea");
    case 3:
        return QStringLiteral("asia-pacific");
    case -1:
        return QStringLiteral("beta");
    default:
        return QStringLiteral("unknown");
    }
}

int kivRegionIdFromTag(const QString &tag)
{
    // The names live only in kivRegionTagFromId(), but a new id must be added to this list as well
    // or its tag will give 0.
    for (int id : {1, 2, 3, -1}) {
        if (tag == kivRegionTagFromId(id))
            return id;
    }
    return 0;
}

bool kivIsFileWritable(const QString &path, bool keep)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.isWritable();
    // A link planted at path is not followed: the probe is a new file or
    // nothing.
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the call fail if anything has appeared at the path since the check above, a
    // dangling link included.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    ::close(fd);
    // Only a file that the call above has just created gets here, so removing it cannot delete
    // somebody else's.
    if (!keep)
        ::unlink(name.constData());
    return true;
}

bool kivIsDirWritable(const QString &path, bool keep)
{
    const QFileInfo info(path);
    // A directory the user can make entries in: write and search access.
    if (info.exists())
        return info.isDir() && ::access(QFile::encodeName(path).constData(), W_OK | X_OK) == 0;
    // mkdir never follows a link at the last name of the path.
    const QByteArray name = QFile::encodeName(QDir(info.absolutePath()).filePath(info.fileName()));
    // Makes the last name only: with a missing parent the answer is false, and no parents are
    // created for the probe.
    if (::mkdir(name.constData(), 0777) != 0)
        return false;
    if (!keep)
        ::rmdir(name.constData());
    return true;
}

bool kivIsDirEmpty(const QDir &dir)
{
    // Entries that dir's filter hides do not count: with the default filter a directory holding
    // only dot files is empty on Unix.
    const QStringList entries = dir.entryList();
    for (const QString &entry : entries) {
        if (entry != QLatin1String(".") && entry != QLatin1String(".."))
            return false;
    }
    return true;
}

bool kivCreateDir(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // Cleaning removes a trailing slash and "..", so that the last name, which is what gets
    // created below, is not empty.
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    // Ends the recursion: paths of at most two characters, such as "/", are not created.
    if (absolute.size() <= 2)
        return false;
    const QFileInfo clean(absolute);
    const QString parent = clean.absolutePath();
    // Parents are made from the top down: for "/tmp/a/b" with only "/tmp" there, the inner call
    // makes "a" and this one then "b". If a later step fails, the parents already made stay.
    if (!QFileInfo(parent).isDir() && !kivCreateDir(parent))
        return false;
    return QDir(parent).mkdir(clean.fileName());
}

bool kivFindWritableFileName(const QString &dir, QString &name, const QString &pattern, int &count,
                             int maxCount)
{
    const QDir directory(dir);
    if (!directory.exists())
        return false;
    QString candidate = name;
    for (;;) {
        // The only way out when all names are taken, also for a pattern without "%1", which gives
        // the same candidate each time. The caller's name is then unchanged.
        if (count > maxCount)
            return false;
        if (count != 0 || candidate.isEmpty())
            candidate = QString(pattern).replace(QLatin1String("%1"), QString::number(count));
        // Raised before the test, so a caller can pass count in again and go on with the next
        // number. With "a.txt" and "a1.txt" taken, the name "a.txt", the pattern "a%1.txt" and
        // count 0, the result is "a2.txt" and count is 3.
        ++count;
        if (!directory.exists(candidate)) {
            name = candidate;
            return true;
        }
    }
}

bool kivPathsEqual(const QString &a, const QString &b)
{
    // Compares text only: the disk is not consulted, letter case counts, and "/a/" differs from
    // "/a".
    return QString(a).replace(QLatin1Char('\\'), QLatin1Char('/'))
        == QString(b).replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString kivFormatBytes(double bytes, int)
{
    // Out-of-range values are clamped: the conversion would be undefined.
    qint64 whole = 0;
    // As a double this literal is rounded up to 2^63, the first value too large for qint64, hence
    // >=. NaN fails all three tests and stays 0; other values lose their fraction, so 1023.9 gives
    // "1023 bytes".
    if (bytes >= 9223372036854775807.0)
        whole = std::numeric_limits<qint64>::max();
    else if (bytes <= -9223372036854775808.0)
        whole = std::numeric_limits<qint64>::min();
    else if (!std::isnan(bytes))
        whole = qint64(bytes);
    return QStringLiteral("%1 bytes").arg(whole);
}

// Collects a word until a blank or a line end shows its full length, and only then decides whether
// it goes on the current line. For "aa bb cc" and width 6 the result is "aa bb ", a line break and
// "cc".
QString kivLineBreak(const QString &text, unsigned int width)
{
    const qint64 limit = width;
    QString result;
    QString word;
    qint64 lineLength = 0;
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Separator_Space) {
            const qint64 n = word.size();
            // The blank after the word is not counted for the fit but is added to lineLength, so
            // it may reach the limit at the end of a line. A word longer than the width is moved
            // to a new line, never cut.
            if (n + lineLength < limit) {
                lineLength += n + 1;
            } else {
                result += QLatin1Char('\n');
                lineLength = n + 1;
            }
            result += word;
            result += c;
            word.clear();
        } else if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph
                   || category == QChar::Other_Control) {
            result += word;
            // The character itself is replaced by the line break. Tabs are control characters and
            // end a line as well, and "\r\n" gives two breaks.
            result += QLatin1Char('\n');
            word.clear();
            lineLength = 0;
        } else {
            word += c;
        }
    }
    // The last word has no blank after it, so it gets the same fit test here.
    if (!word.isEmpty()) {
        if (lineLength + word.size() >= limit)
            result += QLatin1Char('\n');
        result += word;
    }
    return result;
}

bool kivInitiateRestart(const QString &message, unsigned long timeout)
{
    kivDebug(QStringLiteral("Restart requested: \"%1\", timeout %2; the system is not restarted")
                 .arg(message)
                 .arg(timeout));
    return false;
}

QRect kivPrimaryDisplayBounds()
{
    // Screens exist only with a GUI application; a plain QCoreApplication, or none at all, makes
    // the cast null and the answer an empty rectangle.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QRect();
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

void setSystemCmdLine(const QString &commandLine)
{
    systemCmdLine = commandLine;
}
