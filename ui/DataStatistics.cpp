/*
 * Reads one input file without a window, turns its statistics into text or JSON, and prints the
 * result or the error, giving the exit status.
 */
#include "DataStatistics.h"

#include "platform/Console.h"
#include "platform/FileNames.h"
#include "plotting/FileRead.h"
#include "plotting/Statistics.h"

int StatisticsFromCommandLine(const QString& file, bool json, int& argc, char** argv) {
    std::string text;
    try {
        plotting::PlotState state;
        plotting::ReadAsARun(platform::SystemName(file), state);
        const plotting::FileStatistics statistics = plotting::ComputeStatistics(state);
        text = json ? plotting::StatisticsJson(statistics) : plotting::StatisticsText(statistics);
    } catch (const std::exception& error) {
        platform::PrintError(error, argc, argv);
        return 1;
    }
    // Reached only with the text complete, so a failed read prints no partial answer.
    platform::PrintAnswer(QString::fromStdString(text), QString(), argc, argv);
    return 0;
}
