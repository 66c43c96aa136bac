/*
 * Turns the argument list into one CommandLine result: what to run or write, or a text with an
 * exit code when the program is to end at once. The parser splits the words, help and version are
 * answered, the options are checked against each other, and only --render and --frames go on to
 * the checks of view, colour, size, scale and picture format. A failed check goes through
 * usageError, which throws away what was gathered so far. Nothing is printed here: the texts are
 * handed back in Output and Errors.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <cmath>

#include "PictureActions.h"
#include "PieceExport.h"
#include "plotting/ColourBy.h"

// Rounded up, so that a partly covered last pixel is kept: 689x657 at a scale of 1.5 is 1033.5 by
// 985.5 and gives 1034x986. The checked limits, 20000 a side and a scale of 8, give at most
// 160000, well within an int.
QSize RenderPixels(const CommandLine& command) {
    return {static_cast<int>(std::ceil(command.RenderWidth * command.RenderScale)),
            static_cast<int>(std::ceil(command.RenderHeight * command.RenderScale))};
}

// The steps stand in order of precedence: a word the parser cannot read outranks --help, --help
// outranks --version, and both outrank the rules on combining options. So "--help --json" shows
// the help, though --json without --stats is a mistake.
CommandLine ParseCommandLine(const QStringList& arguments, CommandLineStage stage,
                             bool displayReachable) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Animates a plane arrangement of circles and the triangle mesh that goes with it."));
    // Qt's options (-platform, -style, ...) are words after one dash.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays the version."));
    const QCommandLineOption fit(QStringLiteral("fit"),
                                 QStringLiteral("Shows each new file fitted to the view, as "
                                                "\"Fit to Data\" does, from its first circle."));
    const QCommandLineOption watch(
        QStringLiteral("watch"),
        QStringLiteral("Reloads the file whenever it changes, once it has been quiet for 200 ms, "
                       "as \"Reload When Changed\" does (for this start)."));
    const QCommandLineOption exportData(
        QStringLiteral("export"),
        QStringLiteral("Writes the file's data (circles and mesh, read as a run reads them) to "
                       "the file that --output names, in VTK's format for ParaView (.vtu; - "
                       "writes it to standard output; .pvtu writes pieces), without a window."));
    const QCommandLineOption pieces(
        QStringLiteral("pieces"),
        QStringLiteral("The pieces --export writes beside a .pvtu file, OUT/OUT_0.vtu and on, "
                       "for ParaView's ranks (one for each core)."),
        QStringLiteral("count"));
    // One option for three modes: a file for --export and --render, a folder for --frames. What
    // its value may be is therefore checked for each mode further down.
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The file that --export or --render writes, "
                                                   "or the folder --frames writes into."),
                                    QStringLiteral("out"));
    const QCommandLineOption render(
        QStringLiteral("render"),
        QStringLiteral("Writes the picture a view shows once the file has run to the file that "
                       "--output names (its extension gives the format; - writes PNG to "
                       "standard output), without a window."));
    const QCommandLineOption frames(
        QStringLiteral("frames"),
        QStringLiteral("Writes the run of the file as numbered PNG frames (frame-000001.png, "
                       "...) into the folder that --output names, the pictures the view shows "
                       "as the run draws, without a window."));
    const QCommandLineOption every(
        QStringLiteral("every"),
        QStringLiteral("--frames writes a frame after every K circles and every K triangles "
                       "(every circle, and the mesh in at most 600 frames)."),
        QStringLiteral("K"));
    const QCommandLineOption view(QStringLiteral("view"),
                                  QStringLiteral("The view --render draws: circles, centers or "
                                                 "mesh (the mesh when the file has one); "
                                                 "the one view --frames films (else the "
                                                 "circles, then the mesh)."),
                                  QStringLiteral("view"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("The size --render or --frames draws in view "
                                                 "pixels, WxH (689x657)."),
                                  QStringLiteral("WxH"));
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("Pixels a view pixel for --render or --frames, "
                                                  "as on a screen of that density (1)."),
                                   QStringLiteral("ratio"));
    const QCommandLineOption numbers(QStringLiteral("numbers"),
                                     QStringLiteral("--render writes each element's number "
                                                    "beside it where it fits, as \"Show "
                                                    "Numbers\" does."));
    const QCommandLineOption colour(
        QStringLiteral("colour"),
        QStringLiteral("--render colours the elements by a value, with a colour bar, as \"Colour "
                       "By\" does: radius or number (circles and centers views), angle or area "
                       "(mesh view; the smallest angle of each triangle)."),
        QStringLiteral("value"));
    const QCommandLineOption pixelGeometry(
        QStringLiteral("pixel-geometry"),
        QStringLiteral("--render writes SVG and PDF in whole view pixels, as the screen shows "
                       "them, rather than in the data's true geometry."));
    const QCommandLineOption tiny(QStringLiteral("tiny"),
                                  QStringLiteral("--render draws every circle under half a pixel, "
                                                 "which draws nothing, as one pixel of its rim's "
                                                 "colour, as \"Show Tiny Circles\" does."));
    const QCommandLineOption stats(
        QStringLiteral("stats"),
        QStringLiteral("Prints the file's statistics (counts, extent, radii, smallest angles of "
                       "the triangles, and the faults: zero-area and clockwise triangles, unused "
                       "and duplicate nodes, overlapping circles), read as a run reads it, "
                       "without a window."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("--stats prints one JSON object instead."));
    // The help lists the options in the order they are added here. An option that is declared
    // above but not added would be refused as unknown by parse.
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(fit);
    parser.addOption(watch);
    parser.addOption(exportData);
    parser.addOption(pieces);
    parser.addOption(render);
    parser.addOption(frames);
    parser.addOption(every);
    parser.addOption(view);
    parser.addOption(size);
    parser.addOption(scale);
    parser.addOption(numbers);
    parser.addOption(colour);
    parser.addOption(pixelGeometry);
    parser.addOption(tiny);
    parser.addOption(stats);
    parser.addOption(json);
    parser.addOption(output);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("An input file to run at once, as if chosen "
                                                "with \"Choose Input File\"."),
                                 QStringLiteral("[file]"));

    CommandLine result;
    // A mistake is told in one line, as GNU programs tell theirs.
    const auto usageError = [&](const QString& message) {
        const QString program = QCoreApplication::applicationName();
        // Starting from a fresh result keeps a mistake from leaving half a command behind, such as
        // Render set beside an exit code. Callers of this lambda must not fill in more fields
        // afterwards, which is why they return or fall through to the test of ExitCode.
        result = CommandLine{};
        result.ExitCode = 2;
        // Both texts go in with one call of arg: the message can quote what the user typed, and a
        // "%1" or "%2" in it must not be taken for a place to fill.
        result.Errors = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, message);
    };
    // parse only reports a failure, where process would print the message and end the program by
    // itself.
    if (!parser.parse(arguments)) {
        // An option unknown here may be one of Qt's own, such as -platform, so before Qt has
        // started it is left for Qt to take. Once Qt has had its turn, or with no display to
        // reach, it is a plain mistake. Other failures, such as an option without its value, are
        // told at either stage.
        if (stage == CommandLineStage::BeforeQt && displayReachable &&
            !parser.unknownOptionNames().isEmpty()) {
            result.LeftToQt = true;
            return result;
        }
        usageError(parser.errorText());
        return result;
    }
    if (parser.isSet(help)) {
        result.ExitCode = 0;
        result.Output = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.ExitCode = 0;
        result.Output = QCoreApplication::applicationName() + QLatin1Char(' ') +
                        QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        usageError(QStringLiteral("Only one file can be given."));
        return result;
    }
    // File stays unset without an argument, and the modes that need a file test for just that.
    if (!files.isEmpty()) result.File = files.first();
    result.Fit = parser.isSet(fit);
    result.Watch = parser.isSet(watch);
    result.Export = parser.isSet(exportData);
    result.Render = parser.isSet(render);
    result.Frames = parser.isSet(frames);
    result.ExportTo = parser.value(output);
    result.Stats = parser.isSet(stats);
    result.Json = parser.isSet(json);
    // These three serve --render and --frames alike; the other drawing options are for --render
    // alone and have tests of their own below.
    const bool renderOptions = parser.isSet(view) || parser.isSet(size) || parser.isSet(scale);
    // One chain, so only the first mistake is told. The order matters: a later test can rely on
    // the earlier ones having passed, and a test moved up may hide a more fitting message. With
    // --export and --stats together the sum is 2, and the clash is told before any missing file or
    // --output.
    if (int(result.Export) + int(result.Render) + int(result.Stats) > 1) {
        usageError(QStringLiteral("--export, --render and --stats go one at a time."));
    } else if (result.Frames && (result.Export || result.Render || result.Stats)) {
        usageError(QStringLiteral("--frames goes without --export, --render and --stats."));
    } else if (result.Frames && (!result.File || result.ExportTo.isEmpty())) {
        usageError(QStringLiteral("--frames needs a file and --output, the folder to write into."));
    } else if (result.Frames && result.ExportTo == QStringLiteral("-")) {
        // Only --frames refuses "-", as many numbered files cannot go to one stream.
        usageError(QStringLiteral("--frames writes files into a folder: --output names it, not "
                                  "standard output."));
    } else if (!result.Frames && parser.isSet(every)) {
        usageError(QStringLiteral("--every goes with --frames."));
    } else if (result.Watch && (result.Export || result.Render || result.Stats || result.Frames)) {
        usageError(QStringLiteral("--watch goes with the window, not with --export, --render, "
                                  "--frames or --stats."));
    } else if (result.Stats && !result.File) {
        usageError(QStringLiteral("--stats needs a file."));
    } else if (!result.Stats && result.Json) {
        usageError(QStringLiteral("--json goes with --stats."));
    } else if (result.Export && (!result.File || result.ExportTo.isEmpty())) {
        usageError(QStringLiteral("--export needs a file and --output."));
    } else if (result.Render && (!result.File || result.ExportTo.isEmpty())) {
        usageError(QStringLiteral("--render needs a file and --output."));
    } else if (!result.Export && !result.Render && !result.Frames && parser.isSet(output)) {
        usageError(QStringLiteral("--output goes with --export, --render or --frames."));
    } else if (!result.Render && !result.Frames && renderOptions) {
        usageError(QStringLiteral("--view, --size and --scale go with --render or --frames."));
    } else if (!result.Render && parser.isSet(numbers)) {
        // --frames is refused here as well, since the test asks for --render only.
        usageError(QStringLiteral("--numbers goes with --render."));
    } else if (!result.Render && parser.isSet(colour)) {
        usageError(QStringLiteral("--colour goes with --render."));
    } else if (!result.Render && parser.isSet(pixelGeometry)) {
        usageError(QStringLiteral("--pixel-geometry goes with --render."));
    } else if (!result.Render && parser.isSet(tiny)) {
        usageError(QStringLiteral("--tiny goes with --render."));
    } else if (result.Export && result.ExportTo != QStringLiteral("-") &&
               !result.ExportTo.endsWith(QStringLiteral(".vtu"), Qt::CaseInsensitive) &&
               !IsPieceIndex(result.ExportTo)) {
        // The ending is compared without regard to case, so OUT.VTU passes. That --output is not
        // empty has been settled further up.
        usageError(
            QStringLiteral("--export writes VTK's .vtu files: --output is a name ending "
                           "in .vtu (or .pvtu, for pieces), or - for standard output."));
    } else if (parser.isSet(pieces) && !(result.Export && IsPieceIndex(result.ExportTo))) {
        usageError(QStringLiteral("--pieces goes with --export to a .pvtu file."));
    } else if (parser.isSet(pieces)) {
        // The export is known to go to a piece index by now, so only the number is left to check.
        // Text that is no whole number, such as "4x", makes toInt clear the flag and return 0.
        bool number = false;
        result.Pieces = parser.value(pieces).toInt(&number);
        if (!number || result.Pieces < 1 || result.Pieces > MostPieces) {
            usageError(QStringLiteral("--pieces is a whole number from 1 to %1.").arg(MostPieces));
        }
    }
    // A mistake from the chain ends here, and so does any command that draws no picture: its
    // drawing fields keep their defaults.
    if (result.ExitCode || (!result.Render && !result.Frames)) return result;
    const QString option = result.Frames ? QStringLiteral("--frames") : QStringLiteral("--render");

    // Without --view this stays empty, because the default depends on whether the file has a mesh,
    // which is not known before it is read.
    result.RenderView = parser.value(view);
    result.RenderNumbers = parser.isSet(numbers);
    result.RenderPixelGeometry = parser.isSet(pixelGeometry);
    result.RenderTiny = parser.isSet(tiny);
    const QStringList views{QStringLiteral("circles"), QStringLiteral("centers"),
                            QStringLiteral("mesh")};
    if (parser.isSet(view) && !views.contains(result.RenderView)) {
        usageError(QStringLiteral("--view is circles, centers or mesh."));
        return result;
    }
    if (parser.isSet(colour)) {
        result.RenderColour = parser.value(colour);
        const auto value = plotting::ColourValueOfWord(result.RenderColour.toStdString());
        if (!value) {
            usageError(QStringLiteral("--colour is radius, number, angle or area."));
            return result;
        }
        // The index follows the list above and is the view number that ColourFits takes: 0
        // circles, 1 centers, 2 mesh. Without --view the index is -1 and the match cannot be
        // judged yet, so it is not checked here. With "--colour angle --view circles" the message
        // says that angle colours the mesh view, not the circles view.
        const int shown = views.indexOf(result.RenderView);
        if (shown >= 0 && !plotting::ColourFits(*value, shown)) {
            usageError(QStringLiteral("--colour %1 colours the %2 view, not the %3 view.")
                           .arg(result.RenderColour,
                                plotting::ColourFits(*value, 2) ? QStringLiteral("mesh")
                                                                : QStringLiteral("circles or centers"),
                                result.RenderView));
            return result;
        }
    }
    if (parser.isSet(size)) {
        // Only a small x separates: "800x600" gives two parts, "800X600" one and "8x6x4" three.
        // With any count but two the flags stay false, so the test below refuses it without
        // touching a part that is not there.
        const QStringList parts = parser.value(size).split(QLatin1Char('x'));
        bool wide = false, high = false;
        const int width = parts.size() == 2 ? parts[0].toInt(&wide) : 0;
        const int height = parts.size() == 2 ? parts[1].toInt(&high) : 0;
        if (!wide || !high || width < 1 || height < 1 || width > 20000 || height > 20000) {
            usageError(QStringLiteral("--size is WxH, each from 1 to 20000."));
            return result;
        }
        result.RenderWidth = width;
        result.RenderHeight = height;
    }
    if (parser.isSet(scale)) {
        bool number = false;
        const double ratio = parser.value(scale).toDouble(&number);
        // Written as a negated range so that NaN, for which every comparison is false, is refused
        // too.
        if (!number || !(ratio >= 1 && ratio <= 8)) {
            usageError(QStringLiteral("--scale is a number from 1 to 8."));
            return result;
        }
        result.RenderScale = ratio;
    }
    // Reached with --frames only, as the chain refuses --every elsewhere. A number too large for
    // an int clears the flag, which is where the upper limit in the message comes from.
    if (parser.isSet(every)) {
        bool number = false;
        const int k = parser.value(every).toInt(&number);
        if (!number || k < 1) {
            usageError(QStringLiteral("--every is a whole number from 1 to 2147483647."));
            return result;
        }
        result.FramesEvery = k;
    }
    // Raster pictures in a format Qt writes, and of a size a picture in
    // memory can have: told before the file is read or anything is made.
    const QString suffix = QFileInfo(result.ExportTo).suffix().toLower();
    // Frames are always PNG, and their --output is a folder, so its name is never taken for a
    // picture format, even one ending in .svg. Vector pictures skip both raster checks that
    // follow.
    const bool vector = !result.Frames && IsVectorPicture(result.ExportTo);
    // Standard output and a name without an extension pass, as neither names a format to look up.
    // The suffix is in small letters, like Qt's list, so "OUT.PNG" is found as "png".
    if (!result.Frames && !vector && result.ExportTo != QStringLiteral("-") && !suffix.isEmpty() &&
        !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
        usageError(QStringLiteral("--render writes SVG, PDF or a picture format Qt writes "
                                  "(PNG, JPEG, BMP, ...), not .%1.")
                       .arg(suffix));
        return result;
    }
    const QSize pixels = RenderPixels(result);
    // Widened before multiplying: 20000x20000 at a scale of 8 is 160000 by 160000, or
    // 25,600,000,000 pixels, far past 32 bits.
    const std::int64_t width = pixels.width(), height = pixels.height();
    if (!vector && width * height > MaxPicturePixels) {
        // Each arg fills the lowest number left, so the calls must keep the order %1 to %7, even
        // though %7 stands before %6 in the text.
        usageError(QStringLiteral("--size %1x%2 at --scale %3 makes a picture of %4x%5 pixels; "
                                  "%7 makes at most %6 (2 GiB at 4 bytes a pixel).")
                       .arg(result.RenderWidth)
                       .arg(result.RenderHeight)
                       .arg(result.RenderScale)
                       .arg(width)
                       .arg(height)
                       .arg(MaxPicturePixels)
                       .arg(option));
    }
    return result;
}
