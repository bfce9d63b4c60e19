/* How long a running installer's window leaves the user unanswered: the
 * probe of the window-stall benchmark (run-stalls.sh). Not a test.
 *
 *   stallprobe WINDOW LOG PID STEP...
 *
 * The probe sends the window a ping (_NET_WM_PING, which the toolkit
 * answers from its event loop on the GUI thread) 2 ms after each answer,
 * and records the longest time from a ping to its answer. Each STEP is
 * NAME:ACTION:TEXT. ACTION is "key=KEYS" (xdotool key, the window
 * focused first, as a user's keys would reach it), "click=X,Y" (a click at
 * X,Y in the window) or "none". The step is ready once a line containing
 * TEXT is added to the debug log LOG after the action, and it ends once,
 * after that, the window has answered every ping within 20 ms, and the
 * installer's GUI thread has used less than half a core, for a whole
 * second; a step whose NAME begins with "-" ends once it is ready, as a
 * user who does not wait for the window. One line a step:
 *   NAME ready MS busy MS gap MS cpu MS slow MS rss KIB hwm KIB
 * ready: from the action to the log line; busy: from the action to the
 * end of the GUI thread's work (the last 20 ms in which it used more than
 * half a core); gap: the longest unanswered time in the step; cpu: the
 * GUI thread's CPU time in the step; slow: from the action to the end of
 * the last answer slower than 20 ms; rss and hwm: the process's VmRSS and
 * VmHWM at the step's end.
 * The display is $DISPLAY. Exit status 1 when a step did not become ready
 * within 120 s or the window went away. */
#define _GNU_SOURCE
#include "benchprobe.h"

#include <xcb/xcb.h>

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

static const double kSlowMs = 20.0;
static const double kQuietMs = 1000.0;
static const double kReadyLimitMs = 120000.0;

static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return value;
}

/* Reaps the programs that spawn() started and that have ended. */
static void reap(void)
{
    while (waitpid(-1, NULL, WNOHANG) > 0) {
    }
}

/* Starts the step's input; the window gets the focus first. */
static void act(const char *window, const char *action)
{
    char text[256];
    snprintf(text, sizeof text, "%s", action);
    if (strncmp(text, "key=", 4) == 0) {
        char *argv[] = {"xdotool", "windowfocus", (char *)window, "key", "--window", (char *)window, text + 4, NULL};
        spawn(argv);
    } else if (strncmp(text, "click=", 6) == 0) {
        char *x = text + 6;
        char *y = strchr(x, ',');
        if (!y)
            return;
        *y++ = '\0';
        char *argv[] = {"xdotool", "mousemove", "--window", (char *)window, x, y, "click", "1", NULL};
        spawn(argv);
    }
}

/* Reads what was added to the log since the last call; answers whether a
 * line containing text came (lines cut at the end of a read are kept). */
static int logHas(FILE *log, const char *text)
{
    static char pending[1 << 16];
    static size_t used;
    int found = 0;
    for (;;) {
        size_t n = fread(pending + used, 1, sizeof pending - 1 - used, log);
        used += n;
        pending[used] = '\0';
        char *end = strrchr(pending, '\n');
        if (end) {
            *end = '\0';
            if (strstr(pending, text))
                found = 1;
            size_t rest = used - (size_t)(end + 1 - pending);
            memmove(pending, end + 1, rest);
            used = rest;
        } else if (used == sizeof pending - 1) {
            used = 0; /* a line longer than the buffer: not a log line we wait for */
        }
        if (n == 0)
            break;
    }
    clearerr(log);
    return found;
}

static long statusField(long pid, const char *field)
{
    char path[64];
    char line[256];
    long value = -1;
    snprintf(path, sizeof path, "/proc/%ld/status", pid);
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    size_t len = strlen(field);
    while (fgets(line, sizeof line, f)) {
        if (strncmp(line, field, len) == 0 && line[len] == ':') {
            value = strtol(line + len + 1, NULL, 10);
            break;
        }
    }
    fclose(f);
    return value;
}

int main(int argc, char **argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: stallprobe WINDOW LOG PID NAME:ACTION:TEXT...\n");
        return 2;
    }
    const char *windowText = argv[1];
    const xcb_window_t window = (xcb_window_t)strtoul(windowText, NULL, 0);
    const long pid = strtol(argv[3], NULL, 10);
    FILE *log = fopen(argv[2], "r");
    if (!log) {
        fprintf(stderr, "stallprobe: cannot read %s: %s\n", argv[2], strerror(errno));
        return 2;
    }
    fseek(log, 0, SEEK_END);

    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(NULL, &screenNumber);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "stallprobe: no display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    /* The answer goes to those who watch the root's structure. */
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t protocols = atom(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atom(c, "_NET_WM_PING");
    uint32_t serial = 0;

    /* STALLPROBE_TRACE=1 lists every slow answer on the standard error. */
    const int trace = getenv("STALLPROBE_TRACE") != NULL;
    int status = 0;
    for (int s = 4; s < argc; ++s) {
        char step[512];
        snprintf(step, sizeof step, "%s", argv[s]);
        char *action = strchr(step, ':');
        char *text = action ? strchr(action + 1, ':') : NULL;
        if (!text) {
            fprintf(stderr, "stallprobe: a step is NAME:ACTION:TEXT, not %s\n", argv[s]);
            return 2;
        }
        *action++ = '\0';
        *text++ = '\0';
        const int hurried = step[0] == '-';

        logHas(log, "\n"); /* what came before the action does not count */
        const double start = nowMs();
        act(windowText, action);
        /* An empty TEXT: ready at once, as when the window is idle. */
        double ready = text[0] == '\0' ? 0 : -1;
        double lastSlowEnd = start;
        double gap = 0;
        double quietSince = -1;
        /* The window of CPU samples that tells whether the GUI thread is
         * working: more than half of a core over the last 20 ms. */
        const double cpuStart = cpuMs(pid);
        double sampleAt = start;
        double sampleCpu = cpuStart;
        double busyEnd = start;
        for (;;) {
            xcb_client_message_event_t message;
            memset(&message, 0, sizeof message);
            message.response_type = XCB_CLIENT_MESSAGE;
            message.format = 32;
            message.window = window;
            message.type = protocols;
            message.data.data32[0] = ping;
            message.data.data32[1] = ++serial;
            message.data.data32[2] = window;
            const double sent = nowMs();
            xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char *)&message);
            xcb_flush(c);
            int answered = 0;
            while (!answered) {
                xcb_generic_event_t *event;
                while (!answered && (event = xcb_poll_for_event(c))) {
                    if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                        const xcb_client_message_event_t *reply = (const xcb_client_message_event_t *)event;
                        answered = reply->window == root && reply->data.data32[0] == ping
                                   && reply->data.data32[1] == serial;
                    }
                    free(event);
                }
                if (answered)
                    break;
                if (xcb_connection_has_error(c)) {
                    fprintf(stderr, "stallprobe: the display went away\n");
                    return 1;
                }
                if (ready < 0 && logHas(log, text))
                    ready = nowMs() - start;
                if (nowMs() - start > kReadyLimitMs && ready < 0) {
                    fprintf(stderr, "stallprobe: step %s: no answer and no log line within %.0f s\n", step,
                            kReadyLimitMs / 1e3);
                    return 1;
                }
                struct pollfd descriptor = {xcb_get_file_descriptor(c), POLLIN, 0};
                poll(&descriptor, 1, 1);
                reap();
            }
            const double back = nowMs();
            const double roundTrip = back - sent;
            if (back - sampleAt >= 20) {
                const double cpu = cpuMs(pid);
                if (cpu - sampleCpu > (back - sampleAt) / 2) {
                    busyEnd = back;
                    quietSince = -1;
                }
                sampleAt = back;
                sampleCpu = cpu;
            }
            if (roundTrip > gap)
                gap = roundTrip;
            if (ready < 0 && logHas(log, text))
                ready = back - start;
            if (roundTrip > kSlowMs) {
                if (trace)
                    fprintf(stderr, "%s: %.0f ms at %.0f ms\n", step, roundTrip, sent - start);
                lastSlowEnd = back;
                quietSince = -1;
            } else if (quietSince < 0 && busyEnd < back) {
                quietSince = back;
            }
            if (ready >= 0 && (hurried || (quietSince >= 0 && back - quietSince >= kQuietMs)))
                break;
            if (ready < 0 && back - start > kReadyLimitMs) {
                fprintf(stderr, "stallprobe: step %s: the log line \"%s\" did not come within %.0f s\n", step, text,
                        kReadyLimitMs / 1e3);
                status = 1;
                break;
            }
            usleep(2000);
            reap();
        }
        printf("%s ready %.0f busy %.0f gap %.0f cpu %.0f slow %.0f rss %ld hwm %ld\n", step, ready, busyEnd - start, gap,
               cpuMs(pid) - cpuStart, lastSlowEnd - start, statusField(pid, "VmRSS"), statusField(pid, "VmHWM"));
        fflush(stdout);
        if (status)
            break;
    }
    xcb_disconnect(c);
    return status;
}
