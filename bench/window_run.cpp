// One run of the window over a list, timed as the user meets it: "Open SFV"
// with the list as the chosen file, that is the load, the run, and the
// widgets brought up to date at its end. The window is shown on whatever
// platform Qt is given; bench/window-compare uses the offscreen one.
//
//   quorvin_window_run LIST
//
// Prints the seconds of that run and the peak memory of the process.

#include "gui/opendialog.h"
#include "gui/quorvinapplication.h"
#include "gui/tform1.h"
#include "gui/windowplacement.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QuorvinApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: quorvin_window_run LIST\n", stderr);
        return 2;
    }
    TForm1 form({});
    auto label = [&form](const char* name) { return form.findChild<QLabel*>(name)->text(); };
    BringForward(&form);
    // The first activation runs over the empty list; the timed run follows it.
    while (label("Label7").isEmpty())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();

    OpenDialog::SetNextAnswer(QString::fromLocal8Bit(argv[1]));
    QElapsedTimer clock;
    clock.start();
    form.findChild<QAction*>("OpenSFV")->trigger();
    const double seconds = double(clock.nsecsElapsed()) / 1e9;

    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f s  peak %.1f MiB  %s OK, %s not OK, %s missing, %s left\n", seconds,
        double(usage.ru_maxrss) / 1024, qPrintable(label("lblOK")), qPrintable(label("lblNOTOK")),
        qPrintable(label("lblMISSING")), qPrintable(label("lblLEFT")));
    return label("Label7").isEmpty() ? 1 : 0;
}
