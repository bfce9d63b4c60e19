/*
 * Turns the tool's output into a position and a maximum. read() goes through a chunk character by
 * character, collecting a line's label up to its first mark and counting marks after that;
 * endLine() adds the finished line to the total and clears the line state. That state lives in
 * members, so a chunk may end in the middle of a line, and position() adds the marks of the line
 * still open.
 */
#include "tstphashprogress.h"

#include <climits>

namespace {

// The label text kept of a line: enough to tell the headers apart.
const int kLabelLimit = 256;

bool startsWith(const QString &label, const char *text)
{
    return label.trimmed().startsWith(QLatin1String(text));
}

} // namespace

int TStpHashProgress::packageCount(const QStringList &commandLine)
{
    // Options whose value is the next word. "--root /mnt a.rpm" skips two words and counts one;
    // "--root=/mnt" is a single word and skips only itself.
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
}

bool TStpHashProgress::read(const QString &text)
{
    const int position = this->position();
    const int maximum = this->maximum();
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            endLine();
        } else if (c == QLatin1Char('#')) {
            // Decided once per line, at its first mark: the label is final by then, as later text
            // is not added to it.
            if (m_lineMarks == 0) {
                m_lineCounts = m_section != SectionRemoving && !startsWith(m_label, "Verifying")
                    && !startsWith(m_label, "Preparing");
                if (m_lineCounts && m_packageLines < INT_MAX)
                    ++m_packageLines;
            }
            if (m_lineMarks < INT_MAX)
                ++m_lineMarks;
        } else if (m_lineMarks == 0 && m_label.size() < kLabelLimit && c != QLatin1Char('\r')) {
            m_label.append(c);
        }
    }
    return position != this->position() || maximum != this->maximum();
}

void TStpHashProgress::endLine()
{
    if (m_lineMarks > 0) {
        // Lines that do not count set the width too: 33 marks after "Preparing..." make it 33, so
        // two packages give a maximum of 66.
        if (!m_widthKnown) {
            m_width = m_lineMarks;
            m_widthKnown = true;
        }
        // Capped, so that a longer line cannot use up another package's share.
        if (m_lineCounts)
            m_done += qMin(m_lineMarks, m_width);
    } else if (startsWith(m_label, "Updating / installing")) {
        m_section = SectionInstalling;
    } else if (startsWith(m_label, "Cleaning up / removing")) {
        m_section = SectionRemoving;
    }
    m_label.clear();
    m_lineMarks = 0;
    m_lineCounts = false;
}

int TStpHashProgress::maximum() const
{
    // More lines than announced raise the maximum: 2 packages but 3 lines begun, at width 40, give
    // 120.
    const qint64 lines = qMax(m_packages, m_packageLines);
    return int(qMin<qint64>(lines * m_width, INT_MAX));
}

int TStpHashProgress::position() const
{
    qint64 marks = m_done;
    if (m_lineCounts)
        marks += qMin(m_lineMarks, m_width);
    // With a maximum of 80, 80 counted marks still give 79.
    return int(qMax<qint64>(0, qMin<qint64>(marks, qint64(maximum()) - 1)));
}
