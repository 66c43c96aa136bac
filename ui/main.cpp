#include <memory>

#include "AboutUnit.h"
#include "mAIN.h"
#include "platform/Application.h"

int main(int argc, char* argv[]) {
    platform::Application app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/velmora.png")));

    // The first window made is the main window: closing it ends the program.
    auto form = std::make_unique<TForm1>();
    Form1 = form.get();
    auto about = std::make_unique<TAbout>(form.get());
    About = about.get();

    Form1->showMaximized();
    return app.exec();
}
