#ifndef TSTPPROCESS_P_H
#define TSTPPROCESS_P_H

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <vector>

// compat: a QProcess that gives the program exactly the environment it is
// told. QProcess reads an empty environment as "inherit", so the child's
// environ is replaced between fork and exec instead.
class TStpProcess : public QProcess
{
    Q_OBJECT

public:
    explicit TStpProcess(QObject *parent);

    // "NAME=value" entries, empty ones left out; the program gets only
    // these. Without a call the environment is inherited.
    void setChildEnvironment(const QStringList &environment);
    void inheritEnvironment();

    // Returns once the program has ended, running the pending events of
    // the application meanwhile (output slots, progress, repaints) without
    // polling.
    void waitWhileRunning();

    // The environment of the package tool: nothing of the installer's
    // but LD_LIBRARY_PATH.
    static QStringList toolEnvironment();

protected:
    void setupChildProcess() override;

private:
    bool m_replace = false;
    std::vector<QByteArray> m_entries;
    std::vector<char *> m_pointers;
};

#endif // TSTPPROCESS_P_H
