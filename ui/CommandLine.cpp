#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImageWriter>
#include <cmath>

#include "PictureActions.h"

QSize RenderPixels(const CommandLine& command) {
    return {static_cast<int>(std::ceil(command.RenderWidth * command.RenderScale)),
            static_cast<int>(std::ceil(command.RenderHeight * command.RenderScale))};
}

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
    const QCommandLineOption exportData(
        QStringLiteral("export"),
        QStringLiteral("Writes the file's data (circles and mesh, read as a run reads them) to "
                       "the file that --output names, in VTK's format for ParaView (.vtu; - "
                       "writes it to standard output), without a window."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The file that --export or --render writes."),
                                    QStringLiteral("out"));
    const QCommandLineOption render(
        QStringLiteral("render"),
        QStringLiteral("Writes the picture a view shows once the file has run to the file that "
                       "--output names (its extension gives the format; - writes PNG to "
                       "standard output), without a window."));
    const QCommandLineOption view(QStringLiteral("view"),
                                  QStringLiteral("The view --render draws: circles, centers or "
                                                 "mesh (the mesh when the file has one)."),
                                  QStringLiteral("view"));
    const QCommandLineOption size(QStringLiteral("size"),
                                  QStringLiteral("The size --render draws in view pixels, WxH "
                                                 "(689x657)."),
                                  QStringLiteral("WxH"));
    const QCommandLineOption scale(QStringLiteral("scale"),
                                   QStringLiteral("Pixels a view pixel for --render, as on a "
                                                  "screen of that density (1)."),
                                   QStringLiteral("ratio"));
    const QCommandLineOption numbers(QStringLiteral("numbers"),
                                     QStringLiteral("--render writes each element's number "
                                                    "beside it where it fits, as \"Show "
                                                    "Numbers\" does."));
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
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(fit);
    parser.addOption(exportData);
    parser.addOption(render);
    parser.addOption(view);
    parser.addOption(size);
    parser.addOption(scale);
    parser.addOption(numbers);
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
        result = CommandLine{};
        result.ExitCode = 2;
        result.Errors = QStringLiteral("%1: %2\nTry '%1 --help'.\n").arg(program, message);
    };
    if (!parser.parse(arguments)) {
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
    if (!files.isEmpty()) result.File = files.first();
    result.Fit = parser.isSet(fit);
    result.Export = parser.isSet(exportData);
    result.Render = parser.isSet(render);
    result.ExportTo = parser.value(output);
    result.Stats = parser.isSet(stats);
    result.Json = parser.isSet(json);
    const bool renderOptions = parser.isSet(view) || parser.isSet(size) || parser.isSet(scale);
    if (int(result.Export) + int(result.Render) + int(result.Stats) > 1) {
        usageError(QStringLiteral("--export, --render and --stats go one at a time."));
    } else if (result.Stats && !result.File) {
        usageError(QStringLiteral("--stats needs a file."));
    } else if (!result.Stats && result.Json) {
        usageError(QStringLiteral("--json goes with --stats."));
    } else if (result.Export && (!result.File || result.ExportTo.isEmpty())) {
        usageError(QStringLiteral("--export needs a file and --output."));
    } else if (result.Render && (!result.File || result.ExportTo.isEmpty())) {
        usageError(QStringLiteral("--render needs a file and --output."));
    } else if (!result.Export && !result.Render && parser.isSet(output)) {
        usageError(QStringLiteral("--output goes with --export or --render."));
    } else if (!result.Render && renderOptions) {
        usageError(QStringLiteral("--view, --size and --scale go with --render."));
    } else if (!result.Render && parser.isSet(numbers)) {
        usageError(QStringLiteral("--numbers goes with --render."));
    } else if (!result.Render && parser.isSet(tiny)) {
        usageError(QStringLiteral("--tiny goes with --render."));
    } else if (result.Export && result.ExportTo != QStringLiteral("-") &&
               !result.ExportTo.endsWith(QStringLiteral(".vtu"), Qt::CaseInsensitive)) {
        usageError(QStringLiteral("--export writes VTK's .vtu files: --output is a name ending "
                                  "in .vtu, or - for standard output."));
    }
    if (result.ExitCode || !result.Render) return result;

    result.RenderView = parser.value(view);
    result.RenderNumbers = parser.isSet(numbers);
    result.RenderTiny = parser.isSet(tiny);
    const QStringList views{QStringLiteral("circles"), QStringLiteral("centers"),
                            QStringLiteral("mesh")};
    if (parser.isSet(view) && !views.contains(result.RenderView)) {
        usageError(QStringLiteral("--view is circles, centers or mesh."));
        return result;
    }
    if (parser.isSet(size)) {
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
        if (!number || !(ratio >= 1 && ratio <= 8)) {
            usageError(QStringLiteral("--scale is a number from 1 to 8."));
            return result;
        }
        result.RenderScale = ratio;
    }
    // Raster pictures in a format Qt writes, and of a size a picture in
    // memory can have: told before the file is read or anything is made.
    const QString suffix = QFileInfo(result.ExportTo).suffix().toLower();
    const bool vector = IsVectorPicture(result.ExportTo);
    if (!vector && result.ExportTo != QStringLiteral("-") && !suffix.isEmpty() &&
        !QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
        usageError(QStringLiteral("--render writes SVG, PDF or a picture format Qt writes "
                                  "(PNG, JPEG, BMP, ...), not .%1.")
                       .arg(suffix));
        return result;
    }
    const QSize pixels = RenderPixels(result);
    const std::int64_t width = pixels.width(), height = pixels.height();
    if (!vector && width * height > MaxPicturePixels) {
        usageError(QStringLiteral("--size %1x%2 at --scale %3 makes a picture of %4x%5 pixels; "
                                  "--render makes at most %6 (2 GiB at 4 bytes a pixel).")
                       .arg(result.RenderWidth)
                       .arg(result.RenderHeight)
                       .arg(result.RenderScale)
                       .arg(width)
                       .arg(height)
                       .arg(MaxPicturePixels));
    }
    return result;
}
