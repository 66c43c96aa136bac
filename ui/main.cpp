// The program's start: its command line, then its window. What the command
// line answers (--help, --version, a mistake) and what it asks for without a
// window (--export, --render, --frames, --stats) is done before the window's
// application object is made, so that none of it needs a display.
#include <QFileDialog>
#include <QLoggingCategory>
#include <memory>

#include "AboutUnit.h"
#include "CommandLine.h"
#include "DataExport.h"
#include "DataStatistics.h"
#include "FileWatch.h"
#include "Frames.h"
#include "OpenDialog.h"
#include "Render.h"
#include "ViewZoom.h"
#include "mAIN.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "platform/FileNames.h"
#include "platform/Runtime.h"

namespace {

// Where the program starts looking for files, for checking an installation:
// QT_LOGGING_RULES="velmora.start.info=true" shows it.
Q_LOGGING_CATEGORY(lcStart, "velmora.start", QtWarningMsg)

// Prints what the command line asked for; true when the program ends here.
bool Answered(const CommandLine& command, int& argc, char** argv) {
    if (!command.ExitCode) return false;
    platform::PrintAnswer(command.Output, command.Errors, argc, argv);
    return true;
}

// The program: its command line, then its window.
int RunProgram(int argc, char* argv[]) {
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    CommandLine command;
    {
        // --help, --version and mistakes are answered without a display.
        QCoreApplication reading(argc, argv);
        const QStringList arguments = platform::Arguments(argc, argv);
        command = ParseCommandLine(arguments, CommandLineStage::BeforeQt,
                                   platform::DisplayReachable(arguments));
    }
    if (Answered(command, argc, argv)) return *command.ExitCode;
    if (command.Export) {
        return ExportFromCommandLine(*command.File, command.ExportTo, argc, argv, command.Pieces);
    }
    if (command.Render) return RenderFromCommandLine(command, argc, argv);
    if (command.Frames) return FramesFromCommandLine(command, argc, argv);
    if (command.Stats) return StatisticsFromCommandLine(*command.File, command.Json, argc, argv);

    platform::Application app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/velmora.png")));
    if (command.LeftToQt) {
        command = ParseCommandLine(platform::Arguments(argc, argv), CommandLineStage::AfterQt);
        if (Answered(command, argc, argv)) return *command.ExitCode;
        if (command.Export) {
            return ExportFromCommandLine(*command.File, command.ExportTo, argc, argv,
                                         command.Pieces);
        }
        if (command.Render) return RenderFromCommandLine(command, argc, argv);
        if (command.Frames) return FramesFromCommandLine(command, argc, argv);
        if (command.Stats) return StatisticsFromCommandLine(*command.File, command.Json, argc, argv);
    }

    // The first window made is the main window: closing it ends the program.
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    auto about = std::make_unique<TAbout>(form.get());
    About = about.get();

    Form1->showMaximized();
    qCInfo(lcStart, "open dialog starts in %s; errors are titled \"%s\"",
           qUtf8Printable(Form1->OpenDialog1->Folder()),
           qUtf8Printable(platform::ErrorBoxTitle(QCoreApplication::applicationFilePath())));
    Form1->Zoom->SetFitNewFiles(command.Fit);
    if (command.Watch) Form1->Watch->WatchThisStart();
    // A file from the command line or from the desktop runs as if chosen.
    if (command.File) Form1->ChooseFileSoon(*command.File);
    app.SetFileOpener([](const QString& path) {
        if (Form1 != nullptr) Form1->ChooseFileSoon(path);
    });
    return app.exec();
}

}  // namespace

int main(int argc, char* argv[]) { return RunProgram(argc, argv); }
