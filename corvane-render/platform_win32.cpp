/*
 * Supplies the operating-system calls declared in platform.h through the Windows API and the C
 * runtime. A library handle goes from openLibrary to findSymbol and ends at closeLibrary, passed
 * around as a plain pointer. The file functions share the regular and notRegular helpers, and
 * openRegularFile looks at the path before opening and at the open stream after.
 */
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "corvane-render/platform.h"

namespace render {

void* openLibrary(const std::string& path, std::string& error) {
  // A full path lets the plug-in's own folder be searched for the DLLs it needs.
  char full[MAX_PATH * 4];
  // Zero means failure, and a result of at least the buffer size means the path did not fit. In
  // both cases `full` is unusable and the path is passed on as given.
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  const char* name = length > 0 && length < sizeof full ? full : path.c_str();
  HMODULE library = LoadLibraryExA(name, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    // Read at once, since later system calls may overwrite it.
    const DWORD code = GetLastError();
    char message[512] = {0};
    // IGNORE_INSERTS is needed because no arguments are supplied for placeholders such as %1. If
    // no text is found, the zeroed buffer stays empty and the error falls back to the code number.
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   message, sizeof message - 1, nullptr);
    std::string text = message;
    // System messages end in a line break, which would split the tool's one-line error.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
      text.pop_back();
    }
    error = text.empty() ? "Windows error " + std::to_string(code) : text;
  }
  return reinterpret_cast<void*>(library);
}

void* findSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void closeLibrary(void* library) {
  if (library != nullptr) FreeLibrary(static_cast<HMODULE>(library));
}

std::string executablePath() {
  char buffer[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A path that was cut short fills the buffer and returns its full size, so it counts as not
  // found.
  if (length == 0 || length >= sizeof buffer) return {};
  return std::string(buffer, length);
}

bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

const char* defaultPluginFileName() { return "Corvane.dll"; }

namespace {

// The file type is a field of several bits, so it is masked and compared whole; testing a single
// bit could match another type.
bool regular(const struct _stat64& status) { return (status.st_mode & _S_IFMT) == _S_IFREG; }

std::string notRegular(const struct _stat64& status) {
  const int type = status.st_mode & _S_IFMT;
  return std::string("not a regular file (") +
         (type == _S_IFDIR   ? "a directory"
          : type == _S_IFCHR ? "a device"
          : type == _S_IFIFO ? "a pipe"
                             : "not a file") +
         ")";
}

}  // namespace

// Windows has no fifo that blocks its opener, but a pipe or a device (NUL,
// CON) opens like a file and then reads or writes as one would not.
std::FILE* openRegularFile(const std::string& path, FileAccess access, std::string& problem) {
  const bool reading = access == FileAccess::read;
  struct _stat64 status {};
  if (_stat64(path.c_str(), &status) == 0 && !regular(status)) {
    problem = notRegular(status);
    return nullptr;
  }
  // "wb" empties an existing file as it opens, so the look at the path has to come first.
  std::FILE* file = std::fopen(path.c_str(), reading ? "rb" : "wb");
  if (file == nullptr) {
    const int error = errno;
    problem =
        reading && error == ENOENT
            ? std::string("no such file")
            : std::string(reading ? "cannot open: " : "cannot create: ") + std::strerror(error);
    return nullptr;
  }
  if (_fstat64(_fileno(file), &status) != 0 || !regular(status)) {
    problem = notRegular(status);
    std::fclose(file);
    return nullptr;
  }
  return file;
}

std::string regularFileProblem(const std::string& path) {
  struct _stat64 status {};
  if (_stat64(path.c_str(), &status) != 0) {
    return errno == ENOENT ? std::string("no such file")
                           : std::string("cannot open: ") + std::strerror(errno);
  }
  return regular(status) ? std::string() : notRegular(status);
}

}  // namespace render
