// velmora --frames FILE -o DIR: the run of FILE as numbered PNG frames, the
// pictures a view shows as the run draws, written without a window or a
// display.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

#include "CommandLine.h"

// The frames a mesh of `triangles` is drawn in without --every: at most 600.
std::int64_t MeshFrameStep(std::size_t triangles);

// The name of frame `number` (from 1) in `folder`: frame-000001.png, ...
QString FrameName(const QString& folder, std::int64_t number);

// A frame's PNG bytes, into `encoded` (whose memory is used again); false
// when the picture cannot be encoded, with the reason in `reason`.
bool EncodeFrame(const QImage& picture, QByteArray& encoded, QString& reason);

// 0 once every frame is written; 1, with the error box's two lines on
// standard error, for a broken file (the frames up to the error are
// written), a frame that cannot be written or a picture there is no memory
// for. The first frame replaces an earlier film in the folder: every
// frame-NNNNNN.png in it is removed first, so that the folder holds this
// run's frames alone; a run that writes none leaves the folder as it was.
int FramesFromCommandLine(const CommandLine& command, int& argc, char** argv);
