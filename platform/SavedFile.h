// A file written whole or not at all, named as Qt names files.
#pragma once

#include <QString>
#include <cstddef>
#include <functional>

#include "WholeFile.h"

namespace platform {

// As WriteWholeFile of WholeFile.h, for a path as Qt holds it.
void WriteWholeFile(const QString& path, const QString& what,
                    const std::function<void(const ByteWriter&)>& produce);

// True when `path` names a device or a pipe, which WriteWholeFile writes as
// the bytes come: what was written before a failure is then out already.
bool WrittenAsItComes(const QString& path);

}  // namespace platform
