// File names as the system holds them and as Qt holds them. On Linux and
// macOS a name is any string of bytes, which Qt reads as UTF-8: bytes that are
// not UTF-8 would become U+FFFD and name another file. Names from the command
// line are therefore read so that every byte comes back: a byte that is not
// part of UTF-8 is held as the lone surrogate U+DC00 plus the byte, as Python
// does with its file names.
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace platform {

// The program's arguments, the program's name first (on Windows, Qt's).
QStringList Arguments(int argc, char** argv);

// The name's bytes for the system's calls (the core's readers): UTF-8 with
// the bytes above given back, and native separators.
std::string SystemName(const QString& name);

// True when Qt's own file classes reach the file `name` holds: the name has
// no bytes of the kind above.
bool QtCanName(const QString& name);

// The bytes of `text` read as above (for tests and for other programs'
// names).
QString DecodeName(const std::string& bytes);

}  // namespace platform
