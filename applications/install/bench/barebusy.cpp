// The yardstick of the busy bar: a bare Qt program that loads the
// installer's main form with QUiLoader into a main window, gives the form's
// progress bar the busy range (0..0), as the installer does while an
// installer program runs, and shows it. It runs until it is killed; the
// bar's busy animation is all it does.
//
//   barebusy FORM.ui
#include "loadform.h"

#include <QApplication>
#include <QMainWindow>
#include <QProgressBar>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QWidget *form = loadForm(argv[1]);
    if (!form)
        return 1;
    QProgressBar *bar = form->findChild<QProgressBar *>(QStringLiteral("progressBar"));
    if (!bar)
        return 1;
    bar->setRange(0, 0);
    bar->show();
    QMainWindow window;
    window.setCentralWidget(form);
    window.show();
    return app.exec();
}
