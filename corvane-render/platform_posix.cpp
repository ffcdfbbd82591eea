/*
 * Supplies the operating-system calls declared in platform.h through the dynamic loader, /proc and
 * POSIX descriptors. A library handle goes from openLibrary to findSymbol and ends at
 * closeLibrary. The file functions share one wording for refusals, and openRegularFile checks
 * twice: the path before opening, then the descriptor it actually got.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "corvane-render/platform.h"

namespace render {

void* openLibrary(const std::string& path, std::string& error) {
  // Without a slash dlopen would search the library path instead of the file.
  const std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes unresolved functions fail here, with a message, instead of at their first call.
  // RTLD_LOCAL keeps the plug-in's symbols from resolving references in libraries loaded later.
  void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror may return null, which must not be assigned to a std::string.
    const char* message = dlerror();
    error = message != nullptr ? message : "unknown error";
  }
  return library;
}

void* findSymbol(void* library, const char* name) { return dlsym(library, name); }

void closeLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

std::string executablePath() {
  char buffer[PATH_MAX + 1];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (length <= 0) return {};
  return std::string(buffer, static_cast<size_t>(length));
}

bool stderrIsTerminal() { return isatty(STDERR_FILENO) == 1; }

const char* defaultPluginFileName() { return "Corvane.so"; }

namespace {

const char* kindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a fifo";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

std::string notRegular(mode_t mode) {
  return std::string("not a regular file (") + kindOf(mode) + ")";
}

}  // namespace

std::FILE* openRegularFile(const std::string& path, FileAccess access, std::string& problem) {
  const bool reading = access == FileAccess::read;
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    problem = notRegular(status.st_mode);
    return nullptr;
  }
  // Without waiting, in case the path became a fifo after the look: opening
  // one then fails (no reader) or succeeds at once, and the second look
  // below refuses it.
  const int flags = (reading ? O_RDONLY : O_WRONLY | O_CREAT) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    // Saved first, because building the message could change errno. ENOENT while writing means a
    // missing folder on the path, so it takes the "cannot create" wording.
    const int error = errno;
    problem =
        reading && error == ENOENT
            ? std::string("no such file")
            : std::string(reading ? "cannot open: " : "cannot create: ") + std::strerror(error);
    return nullptr;
  }
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    problem = notRegular(status.st_mode);
    ::close(fd);
    return nullptr;
  }
  const int fileFlags = ::fcntl(fd, F_GETFL);
  // O_TRUNC is not among the open flags, so a refused file keeps its contents; emptying waits
  // until here. O_NONBLOCK has then done its work and is cleared.
  if ((!reading && ::ftruncate(fd, 0) != 0) || fileFlags < 0 ||
      ::fcntl(fd, F_SETFL, fileFlags & ~O_NONBLOCK) != 0) {
    problem = std::string(reading ? "cannot open: " : "cannot create: ") + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // On success the stream owns the descriptor and fclose closes both; on failure it is still ours
  // to close.
  std::FILE* file = ::fdopen(fd, reading ? "rb" : "wb");
  if (file == nullptr) {
    problem = std::string(reading ? "cannot open: " : "cannot create: ") + std::strerror(errno);
    ::close(fd);
  }
  return file;
}

std::string regularFileProblem(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? std::string("no such file")
                           : std::string("cannot open: ") + std::strerror(errno);
  }
  return S_ISREG(status.st_mode) ? std::string() : notRegular(status.st_mode);
}

}  // namespace render
