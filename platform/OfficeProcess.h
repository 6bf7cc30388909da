#pragma once
// LibreOffice run headless for the program: with a profile of its own and
// its own temporary files inside the run's work folder, so that what a kill
// leaves behind is removed with that folder, and bound to the program: it
// ends when the program ends, however the program ends. The launcher starts
// soffice.bin as a child of its own, so the run gets a process group of its
// own and a guard process that ends the whole group once the program is gone.
#include <QByteArray>
#include <QString>
#include <QStringList>

class TWorkFolder;

struct TOfficeRun {
    enum TEnd { NotStarted, TimedOut, Crashed, Exited };
    TEnd End = NotStarted;
    int ExitCode = 0;
    // What it printed, standard output and error together.
    QByteArray Output;
    // Why it did not start, as the system or Qt said it (English).
    QString StartFault;
};

// Runs the program with its profile in the work folder and the arguments,
// waiting at most the time limit, after which the whole run is ended. The
// run's processes that outlive the program it started are ended on return.
TOfficeRun RunOffice(const QString& program, const QStringList& arguments, const TWorkFolder& work,
                     int timeLimitSeconds);
