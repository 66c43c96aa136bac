#include <cstdio>
#include <memory>

#include "AboutUnit.h"
#include "CommandLine.h"
#include "mAIN.h"
#include "platform/Application.h"

namespace {

// Prints what the command line asked for; true when the program ends here.
bool Answered(const CommandLine& command) {
    if (!command.ExitCode) return false;
    std::fputs(command.Output.toLocal8Bit().constData(), stdout);
    std::fputs(command.Errors.toLocal8Bit().constData(), stderr);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationVersion(QStringLiteral(VELMORA_VERSION));
    CommandLine command;
    {
        // --help, --version and mistakes are answered without a display.
        QCoreApplication reading(argc, argv);
        command = ParseCommandLine(QCoreApplication::arguments(), false);
    }
    if (Answered(command)) return *command.ExitCode;

    platform::Application app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/velmora.png")));
    if (command.LeftToQt) {
        command = ParseCommandLine(QCoreApplication::arguments());
        if (Answered(command)) return *command.ExitCode;
    }

    // The first window made is the main window: closing it ends the program.
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    auto about = std::make_unique<TAbout>(form.get());
    About = about.get();

    Form1->showMaximized();
    if (command.File) Form1->OpenFileSoon(*command.File);
    return app.exec();
}
