/*
 * Searches the directories of a colon-separated path for a program name, bare and with script
 * suffixes, and adds what it finds to the list given at construction. Symbolic links are followed
 * first, so an entry usually carries the path of the real file. Each entry the list accepts then
 * gets its icon and goes through prepare. The search does not stop at the first hit.
 */
#include "tkivexecutablelocator.h"

#include "tkivexecutable.h"
#include "tkivexecutablelist.h"
#include "tkivlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

TKivExecutableLocator::TKivExecutableLocator(TKivExecutableList *list, const QString &name, QObject *parent,
                                             const char *objectName)
    : TKivFileLocator(list, parent, objectName), m_search{name, QString(), QString()}
{
}

TKivExecutableLocator::~TKivExecutableLocator() = default;

void TKivExecutableLocator::prepare(TKivFile *file)
{
    TKivExecutable *executable = dynamic_cast<TKivExecutable *>(file);
    if (!executable)
        return;
    // An empty name leaves the entry as it is; without a creator name its base name decides.
    if (!m_search.creatorName.isEmpty())
        executable->setCreatorName(m_search.creatorName);
    if (!m_search.humanName.isEmpty())
        executable->setHumanName(m_search.humanName);
}

int TKivExecutableLocator::search()
{
    TKivFileList *found = list();
    if (!found) {
        kivDebug(QStringLiteral("Executable search for %1 has no list to fill").arg(m_search.name));
        return 0;
    }
    // The leading bar yields an empty first suffix, so the bare name is tried before name.sh;
    // KeepEmptyParts is what preserves it.
    const QStringList suffixes = QStringLiteral("|.sh|.pl|.py").split(QLatin1Char('|'), Qt::KeepEmptyParts);
    // Stored in the member, so a later search reuses it unless it is emptied.
    if (m_path.isEmpty())
        m_path = qEnvironmentVariable("PATH");
    // An empty entry stands for the current directory: "/usr/bin::/bin" gives three directories,
    // the middle one empty.
    const QStringList directories = m_path.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    const bool superUser = ::geteuid() == 0;

    // One list for the whole search: a link met again anywhere ends the
    // following.
    QStringList visited;
    int added = 0;
    for (const QString &entry : directories) {
        // An empty entry counts as relative too, so root never picks up a program from whatever
        // directory is current.
        if (superUser && QDir::isRelativePath(entry)) {
            kivDebug(QStringLiteral("Location: \"%1\" skipped: not an absolute directory").arg(entry));
            continue;
        }
        const QDir directory(entry);
        kivDebug(QStringLiteral("Location: %1").arg(directory.absolutePath()));
        for (const QString &suffix : suffixes) {
            QFileInfo candidate(directory.filePath(QStringLiteral("%1%2").arg(m_search.name, suffix)));
            kivDebug(QStringLiteral("Path: %1").arg(candidate.absoluteFilePath()));
            while (candidate.isSymLink()) {
                // symLinkTarget reads a relative target against the link's
                // own directory.
                const QFileInfo target(candidate.symLinkTarget());
                if (visited.contains(target.absoluteFilePath())) {
                    kivDebug(QStringLiteral("Found a symbolic link cycle. Ignoring: %1")
                                 .arg(visited.join(QLatin1Char(' '))));
                    // The candidate stays a link here. In a loop of a to b to a it does not exist
                    // and is dropped below; a link to one followed earlier still resolves and is
                    // added under its own path.
                    break;
                }
                kivDebug(QStringLiteral("    %1 is a symbolic link to %2")
                             .arg(candidate.absoluteFilePath(), target.absoluteFilePath()));
                visited.append(candidate.absoluteFilePath());
                candidate = target;
            }
            // A directory is never a program, whatever its mode.
            if (!candidate.exists() || !candidate.isFile() || !candidate.isExecutable())
                continue;
            const QString path = candidate.absoluteFilePath();
            kivDebug(QStringLiteral("*** Found: %1").arg(path));
            const QByteArray encoded = QFile::encodeName(path);
            // The list takes bytes and the entry decodes them again, so a path that does not
            // survive the round trip would name another file.
            if (QFile::decodeName(encoded) != path) {
                kivDebug(QStringLiteral("Path %1 cannot be written in the local encoding; skipped").arg(path));
                continue;
            }
            TKivFile *file = found->addFromPath(encoded.constData());
            if (!file)
                continue;
            // Named after the program searched for, not the file found: foo.sh gets foo.png.
            file->setIcon(QStringLiteral("%1.png").arg(m_search.name));
            prepare(file);
            ++added;
        }
    }
    return added;
}
