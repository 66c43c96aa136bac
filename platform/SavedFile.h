// A file written whole or not at all, named as Qt names files.
#pragma once

#include <QString>
#include <functional>

#include "WholeFile.h"

namespace platform {

// The two of WholeFile.h, for paths as Qt holds them.
void WriteWholeFile(const QString& path, const QString& what,
                    const std::function<void(const ByteWriter&)>& produce);
bool WrittenAsItComes(const QString& path);

}  // namespace platform
