#ifndef TSTPHASHPROGRESS_H
#define TSTPHASHPROGRESS_H

#include <QString>
#include <QtGlobal>
#include <QStringList>

// The progress of a package tool from the hash marks it prints as it works
// ("rpm -ivh"): below its "Updating / installing..." line, one line per
// package, its name (or nothing, without -v) and a row of '#' that grows
// to the line width. Only such lines of that section count: the checks
// before it ("Verifying...", "Preparing..."), the packages removed after
// it ("Cleaning up / removing...") and a line that goes on with other
// text after its marks (what a package's script prints, "### done") do
// not. Marks are counted as they come, however the output is cut.
//
// The maximum is the number of packages times the line width (40 unless
// the first complete line of marks says otherwise), more when more
// package lines come. What position() / maximum() shows never decreases:
// a change that would show less (a line found to be script output, a
// package more than counted, a narrower line) holds the bar where it is
// until the marks catch up. While the tool runs the position stays below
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

    int position() const { return m_position; }
    int maximum() const { return m_maximum; }
    int lineWidth() const { return m_width; }

private:
    enum Section { SectionBefore, SectionInstalling, SectionRemoving };

    void endLine();
    // Takes the marks counted so far when they show no less than now.
    void update();

    int m_packages = 1;
    int m_width = 40;
    bool m_widthKnown = false;
    Section m_section = SectionBefore;
    // The current line: its text before the first mark, its marks, whether
    // they count, and whether other text followed them.
    QString m_label;
    int m_lineMarks = 0;
    bool m_lineCounts = false;
    bool m_lineSpoilt = false;
    // Counted marks of the lines ended, and the counted lines begun.
    qint64 m_done = 0;
    int m_packageLines = 0;
    // What is shown.
    int m_position = 0;
    int m_maximum = 40;
};

#endif // TSTPHASHPROGRESS_H
