/*
 * Turns a package tool's printed output into a progress fraction, one character at a time. read()
 * sorts characters into the label or the marks of the current line, state that survives between
 * chunks. At a newline endLine() either banks the marks in m_done or lets a line without marks
 * switch the section. update() then runs once per chunk, adds the open line's marks to the banked
 * ones and publishes the result.
 */
#include "tstphashprogress.h"

#include <climits>

namespace {

// The label text kept of a line: enough to tell the section headers apart.
const int kLabelLimit = 256;

bool startsWith(const QString &label, const char *text)
{
    return label.trimmed().startsWith(QLatin1String(text));
}

} // namespace

int TStpHashProgress::packageCount(const QStringList &commandLine)
{
    // The word after one of these is skipped, so "--root /x.rpm b.rpm" counts one package, not
    // two.
    static const char *const withValue[] = {"--root", "-r", "--dbpath", "--define", "-D", "--rcfile", "--macros",
                                            "--prefix", "--relocate", "--excludepath", "--pipe"};
    int count = 0;
    for (int i = 0; i < commandLine.size(); ++i) {
        const QString &word = commandLine.at(i);
        if (word.startsWith(QLatin1Char('-'))) {
            for (const char *option : withValue) {
                if (word == QLatin1String(option)) {
                    ++i; // its value is no package
                    break;
                }
            }
            continue;
        }
        if (word.endsWith(QLatin1String(".rpm"), Qt::CaseInsensitive))
            ++count;
    }
    return qMax(count, 1);
}

void TStpHashProgress::restart(int packages)
{
    *this = TStpHashProgress();
    m_packages = qMax(packages, 1);
    m_maximum = int(qMin<qint64>(qint64(m_packages) * m_width, INT_MAX));
}

bool TStpHashProgress::read(const QString &text)
{
    const int position = m_position;
    const int maximum = m_maximum;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            endLine();
        } else if (m_lineSpoilt) {
            continue;
        } else if (c == QLatin1Char('#')) {
            if (m_lineMarks == 0) {
                // Fixed at the first mark; the section cannot change before the line ends.
                m_lineCounts = m_section == SectionInstalling;
                if (m_lineCounts && m_packageLines < INT_MAX)
                    ++m_packageLines;
            }
            if (m_lineMarks < INT_MAX)
                ++m_lineMarks;
        } else if (m_lineMarks > 0) {
            // Text after the marks: printed by a script, not by the tool.
            if (!c.isSpace()) {
                // The rest of the line is ignored. Its marks need no subtracting, since m_done
                // only grows in endLine().
                m_lineSpoilt = true;
                if (m_lineCounts)
                    --m_packageLines;
                m_lineCounts = false;
            }
        } else if (m_label.size() < kLabelLimit && c != QLatin1Char('\r')) {
            m_label.append(c);
        }
    }
    update();
    return position != m_position || maximum != m_maximum;
}

void TStpHashProgress::endLine()
{
    if (m_lineMarks > 0 && !m_lineSpoilt) {
        // Any unspoilt row of marks sets the width, even one outside the installing section, so it
        // is usually known before the first package.
        if (!m_widthKnown) {
            m_width = m_lineMarks;
            m_widthKnown = true;
        }
        if (m_lineCounts)
            m_done += qMin(m_lineMarks, m_width);
    } else if (m_lineMarks == 0) {
        if (startsWith(m_label, "Updating / installing"))
            m_section = SectionInstalling;
        else if (startsWith(m_label, "Cleaning up / removing"))
            m_section = SectionRemoving;
    }
    m_label.clear();
    m_lineMarks = 0;
    m_lineCounts = false;
    m_lineSpoilt = false;
}

void TStpHashProgress::update()
{
    const qint64 lines = qMax(m_packages, m_packageLines);
    const qint64 maximum = qMin<qint64>(lines * m_width, INT_MAX);
    qint64 marks = m_done;
    if (m_lineCounts)
        marks += qMin(m_lineMarks, m_width);
    const qint64 position = qMax<qint64>(0, qMin(marks, maximum - 1));
    // position / maximum against m_position / m_maximum, without rounding.
    if (position * m_maximum >= qint64(m_position) * maximum) {
        m_position = int(position);
        m_maximum = int(maximum);
    }
}
