// The program as it starts on Linux. An export from the command line is done
// here, without loading Qt: loading Qt and what it needs takes a process about
// 20 ms, a third of the time the reader takes over a mesh of a million
// triangles. Everything else (the window, --render, --help, mistakes, an
// export written differently) is the window library's, loaded from beside the
// program, which reads the command line as before.
#include <dlfcn.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "ExportCommand.h"

namespace {

// The window library's path: beside the program's file, wherever the link
// that started it lives.
std::string WindowLibrary() {
    const std::string name = "libvelmora-window.so";
    std::string program(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program.size()) return name;
    program.resize(static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1) + name;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::string file, out;
    if (PlainExport(argc, argv, file, out)) {
        // The system's messages in the user's language, as under Qt.
        std::setlocale(LC_ALL, "");
        try {
            ExportData(file, out);
            return 0;
        } catch (const std::exception& error) {
            std::fputs(ErrorLines(error).c_str(), stderr);
        }
        return 1;
    }
    void* window = ::dlopen(WindowLibrary().c_str(), RTLD_LAZY | RTLD_LOCAL);
    const auto run =
        window == nullptr
            ? nullptr
            : reinterpret_cast<int (*)(int, char**)>(::dlsym(window, "VelmoraWindowMain"));
    if (run == nullptr) {
        std::fprintf(stderr, "velmora: the window cannot be loaded: %s\n", ::dlerror());
        return 1;
    }
    return run(argc, argv);
}
