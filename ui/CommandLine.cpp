#include "CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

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
                       "the file that --output names, in VTK's format for ParaView (.vtu), "
                       "without a window."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The file that --export writes."),
                                    QStringLiteral("out"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(fit);
    parser.addOption(exportData);
    parser.addOption(output);
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("An input file to run at once, as if chosen "
                                                "with \"Choose Input File\"."),
                                 QStringLiteral("[file]"));

    CommandLine result;
    const auto usageError = [&](const QString& message) {
        result = CommandLine{};
        result.ExitCode = 2;
        result.Errors = message + QStringLiteral("\n\n") + parser.helpText();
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
    result.ExportTo = parser.value(output);
    if (result.Export && (!result.File || result.ExportTo.isEmpty())) {
        usageError(QStringLiteral("--export needs a file and --output."));
    } else if (!result.Export && parser.isSet(output)) {
        usageError(QStringLiteral("--output goes with --export."));
    }
    return result;
}
