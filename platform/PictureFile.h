// A picture written to a file, whole or not at all.
#pragma once

#include <QImage>
#include <QString>

namespace platform {

// Writes the picture in the format its name's extension asks for (PNG for a
// name without one). A failure throws, with the system's reason and the path
// to show below it; the file is then left as it was before, if it was there.
void WritePicture(const QImage& picture, const QString& path);

}  // namespace platform
