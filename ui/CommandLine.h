// The program's command line: velmora [--help] [--version] [FILE].
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

struct CommandLine {
    // The file to run once the window is shown; none for an empty window.
    std::optional<QString> File;
    // --fit: every new file starts fitted to the view.
    bool Fit = false;
    // --watch: "Reload When Changed" on for this start.
    bool Watch = false;
    // --export FILE -o OUT: FILE's data written to OUT (a .vtu file, a .pvtu
    // index with its pieces, or - for standard output), with no window.
    bool Export = false;
    // --render FILE -o OUT: the picture a view shows once FILE has run,
    // written to OUT (- for PNG on standard output), with no window.
    bool Render = false;
    QString RenderView;  // circles, centers, mesh; empty: mesh if there is one
    int RenderWidth = 689, RenderHeight = 657;
    double RenderScale = 1;
    bool RenderNumbers = false;  // --numbers: with the elements' numbers, as "Show Numbers"
    // --colour: the view's elements coloured by radius, number, angle or area,
    // as "Colour By"; empty: as designed.
    QString RenderColour;
    bool RenderPixelGeometry = false;  // --pixel-geometry: SVG and PDF in the screen's pixels
    bool RenderTiny = false;  // --tiny: circles under half a pixel shown, as "Show Tiny Circles"
    QString ExportTo;  // OUT of --export and --render, DIR of --frames
    // --frames FILE -o DIR: the run of FILE as numbered PNG frames in DIR,
    // with no window; the view, size and scale as for --render (no view: the
    // circles while they are drawn, then the mesh). --every K: a frame after
    // every K circles and every K triangles; 0 when not given.
    bool Frames = false;
    std::int32_t FramesEvery = 0;
    // --pieces N: the pieces of a .pvtu export; 0 when not given.
    int Pieces = 0;
    // --stats FILE: FILE's statistics on standard output, with no window;
    // --json: as one JSON object.
    bool Stats = false;
    bool Json = false;
    // Set when the program ends at once, with this code after printing
    // Output to standard output and Errors to standard error.
    std::optional<int> ExitCode;
    QString Output;
    QString Errors;
    // Set when the arguments hold options this program does not know, which
    // may be Qt's own (-platform, -style, -testability, and on X11 -display,
    // -title, ...): they are read again once the application object has taken
    // out the ones Qt knows.
    bool LeftToQt = false;
};

// The most pixels a raster picture of --render or a frame of --frames has: at 4 bytes a pixel, its
// bytes fit in 2^31 - 1, what a QImage can hold on every system (on a 32-bit
// one its sizes are 32-bit numbers).
inline constexpr std::int64_t MaxPicturePixels = ((std::int64_t{1} << 31) - 1) / 4;

// The size in pixels of --render's raster picture (and of a frame): the view's size times
// the scale, each rounded up, as the picture is made.
QSize RenderPixels(const CommandLine& command);

// When the arguments are read.
enum class CommandLineStage {
    // Before the application object is made, so that --help, --version and
    // mistakes need no display. Options unknown here are left to Qt when
    // `displayReachable`; where no display can be reached, Qt would take
    // none of them, and they are mistakes at once.
    BeforeQt,
    // Once the application object has taken out Qt's own options.
    AfterQt,
};

// Reads the arguments (the program's name first). --help and --version end
// the program with 0; a mistake (an unknown option, more than one file, an
// option without what it needs) ends it with 2 and, on standard error, a line
// that says what is wrong and where help is.
CommandLine ParseCommandLine(const QStringList& arguments,
                             CommandLineStage stage = CommandLineStage::AfterQt,
                             bool displayReachable = true);
