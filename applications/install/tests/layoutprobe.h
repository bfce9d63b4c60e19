#ifndef LAYOUTPROBE_H
#define LAYOUTPROBE_H

// Reading what the layout probe plug-in (plugins/layoutprobeplugin.cpp)
// wrote to the debug log: where the window and its widgets were on
// the screen, which were enabled and which had the focus, and using it to
// click and type into the widgets as a user would (the library
// wizardtestsupport).
#include "wizardsupport.h"

#include <QPoint>
#include <QRect>

#include <functional>

struct ProbedWidget
{
    QString name;
    QString className;
    QRect global;     // on the screen
    QPoint inWindow;  // top left, in the window's coordinates
    QRect shown;      // the part the window shows, on the screen
    bool enabled = false;
    QString toolTip;
    QString text;

    QPoint centre() const { return inWindow + QPoint(global.width() / 2, global.height() / 2); }
};

struct Layout
{
    QRect screen; // the screen's available area
    QRect frame;  // the window with its frame
    QRect window; // the window's client area
    QString focusName;
    QString focusClass;
    QList<ProbedWidget> widgets;

    // The visible widget of that name; null when there is none.
    const ProbedWidget *widget(const QString &name) const;
    bool hasClass(const QString &className) const;
    QString describe() const;
};

QRect probedRect(const QString &text);

// Every snapshot of the log, in order, each with the index of its last
// log line.
QList<QPair<int, Layout>> layouts(const QStringList &log);

// Waits (up to timeoutMs) for a snapshot after log line index from that
// satisfies test; the first such snapshot, or an empty layout.
Layout waitForLayout(const InstallerFolder &folder, int from, const std::function<bool(const Layout &)> &test,
                     int timeoutMs = kWizardPatienceMs, int *index = nullptr);

// The index of the log line "next page: NAME" (the last one); -1 if none.
int pageLine(const QStringList &log, const QString &name);

// Replaces the text of the field of that name by text (which differs from
// what it holds), as a user does: a click into it, select all, then the
// keys. Answers the snapshot that shows the new text, or an empty layout.
Layout typeInto(Wizard &wizard, const InstallerFolder &folder, const QString &field, const QString &text);

#endif // LAYOUTPROBE_H
