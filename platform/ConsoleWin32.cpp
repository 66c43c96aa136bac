/*
 * Writes the answer to redirected standard streams as they stand, or else to the console of the
 * parent process, and returns false when neither can be had.
 */
#include "ConsoleWin32.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace platform {

namespace {

bool Redirected(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    // A handle can be non-null yet stale, so its file type is checked too.
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void UnchangedStandardStreams() {
    // Text already buffered must leave before the mode changes; binary mode then keeps "\n" from
    // becoming "\r\n".
    std::fflush(stdout);
    std::fflush(stderr);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool WriteToParentConsole(const std::string& output, const std::string& errors) {
    // One redirected stream is enough to leave both alone: with `> out.txt`, no console is
    // attached.
    if (!Redirected(STD_OUTPUT_HANDLE) && !Redirected(STD_ERROR_HANDLE)) {
        if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
        FILE* reopened = nullptr;
        if (freopen_s(&reopened, "CONOUT$", "w", stdout) != 0) return false;
        if (freopen_s(&reopened, "CONOUT$", "w", stderr) != 0) return false;
        SetConsoleOutputCP(CP_UTF8);
        // The shell has already shown its prompt: the answer starts on a
        // line of its own.
        std::fputs("\n", stdout);
    } else {
        UnchangedStandardStreams();
    }
    std::fputs(output.c_str(), stdout);
    std::fputs(errors.c_str(), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    return true;
}

}  // namespace platform
