/*
 * Turns the probe's tab-separated log lines back into Layout values and drives the wizard by them.
 * layouts() parses a whole log, and waitForLayout() reads the file through it again and again
 * until a snapshot passes the caller's test. typeInto() joins the two halves: it finds a field in
 * one snapshot, clicks and types, then waits for a later snapshot with the new text. Log line
 * indexes are what tells old snapshots from new ones.
 */
#include "layoutprobe.h"

// The first match wins when names repeat. The pointer leads into widgets, so it is good only while
// this Layout lives and its list is unchanged.
const ProbedWidget *Layout::widget(const QString &name) const
{
    for (const ProbedWidget &w : widgets) {
        if (w.name == name)
            return &w;
    }
    return nullptr;
}

// Compares the exact class name; a widget of a derived class does not count.
bool Layout::hasClass(const QString &className) const
{
    for (const ProbedWidget &w : widgets) {
        if (w.className == className)
            return true;
    }
    return false;
}

QString Layout::describe() const
{
    QStringList lines{QStringLiteral("screen %1,%2 %3x%4").arg(screen.x()).arg(screen.y()).arg(screen.width()).arg(screen.height()),
                      QStringLiteral("frame %1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height()),
                      QStringLiteral("focus %1 %2").arg(focusName, focusClass)};
    for (const ProbedWidget &w : widgets)
        lines << QStringLiteral("%1 %2 %3,%4 %5x%6 %7 [%8]")
                     .arg(w.className, w.name)
                     .arg(w.global.x())
                     .arg(w.global.y())
                     .arg(w.global.width())
                     .arg(w.global.height())
                     .arg(w.enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"), w.text);
    return lines.join(QLatin1Char('\n'));
}

// "10,20,300,40" becomes x 10, y 20, width 300, height 40; anything but four parts gives a null
// rectangle.
QRect probedRect(const QString &text)
{
    const QStringList n = text.split(QLatin1Char(','));
    return n.size() == 4 ? QRect(n.at(0).toInt(), n.at(1).toInt(), n.at(2).toInt(), n.at(3).toInt()) : QRect();
}

QList<QPair<int, Layout>> layouts(const QStringList &log)
{
    QList<QPair<int, Layout>> result;
    Layout current;
    // True between a begin and its end. A snapshot still being written has no end line yet and is
    // left out, and a stray end adds nothing.
    bool inside = false;
    const QString prefix = QStringLiteral("layout probe: ");
    for (int i = 0; i < log.size(); ++i) {
        const QString &line = log.at(i);
        if (!line.startsWith(prefix))
            continue;
        const QStringList f = line.mid(prefix.size()).split(QLatin1Char('\t'));
        const QString kind = f.value(0);
        if (kind == QLatin1String("begin")) {
            current = Layout();
            inside = true;
        } else if (kind == QLatin1String("end")) {
            if (inside)
                result.append(qMakePair(i, current));
            inside = false;
        } else if (kind == QLatin1String("screen")) {
            current.screen = probedRect(f.value(1));
        } else if (kind == QLatin1String("window")) {
            current.frame = probedRect(f.value(1));
            current.window = probedRect(f.value(2));
        } else if (kind == QLatin1String("focus")) {
            current.focusName = f.value(1);
            current.focusClass = f.value(2);
        } else if (kind == QLatin1String("widget") && f.size() >= 9) {
            // Nine parts are the kind and eight values. The text comes last because it may hold
            // tabs itself: "a", tab, "b" makes ten parts, and joining from part 8 on restores it.
            ProbedWidget w;
            w.name = f.at(1);
            w.className = f.at(2);
            w.global = probedRect(f.at(3));
            const QStringList at = f.at(4).split(QLatin1Char(','));
            w.inWindow = QPoint(at.value(0).toInt(), at.value(1).toInt());
            w.shown = probedRect(f.at(5));
            w.enabled = f.at(6) == QLatin1String("enabled");
            w.toolTip = f.at(7);
            w.text = f.mid(8).join(QLatin1Char('\t'));
            current.widgets.append(w);
        }
    }
    return result;
}

Layout waitForLayout(const InstallerFolder &folder, int from, const std::function<bool(const Layout &)> &test,
                     int timeoutMs, int *index)
{
    // The log is read again every tenth of a second: it grows large.
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        for (const QPair<int, Layout> &entry : layouts(InstallerFolder::readLog(folder.logPath()))) {
            // Strictly later than from, by the snapshot's end line; -1 therefore accepts the whole
            // log.
            if (entry.first > from && test(entry.second)) {
                if (index)
                    *index = entry.first;
                return entry.second;
            }
        }
        // Checked after the log was read, so even a timeout of 0 looks at it once.
        if (timer.elapsed() > timeoutMs)
            return Layout();
        QTest::qWait(100);
    }
}

int pageLine(const QStringList &log, const QString &name)
{
    return log.lastIndexOf(QStringLiteral("next page: ") + name);
}

Layout typeInto(Wizard &wizard, const InstallerFolder &folder, const QString &field, const QString &text)
{
    const Layout shown = waitForLayout(folder, -1, [&](const Layout &l) { return l.widget(field) != nullptr; });
    const ProbedWidget *w = shown.widget(field);
    if (!w)
        return Layout();
    // The index of the last line so far, taken before the click: a snapshot caused by the typing
    // cannot slip in ahead of it and be missed.
    const int from = InstallerFolder::readLog(folder.logPath()).size() - 1;
    wizard.click(w->centre().x(), w->centre().y());
    wizard.key(QStringLiteral("ctrl+a"));
    // Typing an empty text would press no key and leave the selected text in place, so a key press
    // deletes it.
    if (text.isEmpty())
        wizard.key(QStringLiteral("BackSpace"));
    else
        wizard.xdotool({QStringLiteral("type"), QStringLiteral("--window"), wizard.window(), text});
    return waitForLayout(folder, from, [&](const Layout &l) {
        const ProbedWidget *now = l.widget(field);
        return now && now->text == text;
    });
}
