#ifndef TSTPHASHPROGRESS_H
#define TSTPHASHPROGRESS_H

#include <QString>
#include <QtGlobal>
#include <QStringList>

// The progress of a package tool from the hash marks it prints as it works
// ("rpm -ivh"): one line per package, its name and a row of '#' that grows
// to the line width. Marks are counted in every chunk of output, however
// the output is cut. The maximum is the number of packages times the line
// width (40 unless the first complete line of marks says otherwise).
// The lines of the checks before the work ("Verifying...", "Preparing...")
// and those of packages removed after it (below "Cleaning up /
// removing...") do not count. While the tool runs the position stays below
// the maximum: the last mark of the last package is not the end of the
// work.
class TStpHashProgress
{
public:
    // The packages a command line installs: its words that name package
    // files (".rpm", not an option or an option's value), at least one.
    static int packageCount(const QStringList &commandLine);

    // Starts over for a command that installs packages packages.
    void restart(int packages);
    // Reads one chunk of output; true when the position or the maximum
    // changed.
    bool read(const QString &text);

    int position() const;
    int maximum() const;
    int lineWidth() const { return m_width; }

private:
    enum Section { SectionUnknown, SectionInstalling, SectionRemoving };

    void endLine();

    int m_packages = 1;
    int m_width = 40;
    bool m_widthKnown = false;
    Section m_section = SectionUnknown;
    // The current line: its text before the first mark, its marks, and
    // whether they count.
    QString m_label;
    int m_lineMarks = 0;
    bool m_lineCounts = false;
    // Counted marks of the lines ended, and the counted lines begun.
    qint64 m_done = 0;
    int m_packageLines = 0;
};

#endif // TSTPHASHPROGRESS_H
