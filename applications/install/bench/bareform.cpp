// The yardstick of the installer's start-up: a bare Qt program that loads
// the installer's main form with QUiLoader into a main window and shows
// it. Once the event loop has run after show(), it prints the time in
// milliseconds since 1970 on standard output and goes on running until it
// is killed, as the installer does.
//
//   bareform FORM.ui
#include "loadform.h"

#include <QApplication>
#include <QDateTime>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWidget *form = loadForm(argv[1]);
    if (!form)
        return 1;
    QMainWindow window;
    window.setCentralWidget(form);
    window.show();
    QTimer::singleShot(0, []() {
        std::printf("%lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
    });
    return app.exec();
}
