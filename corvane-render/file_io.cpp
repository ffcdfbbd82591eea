/*
 * Moves whole files between disk and memory, opening them through openRegularFile and turning its
 * refusals into a Status. A read hands back either the complete contents or an empty vector, and a
 * failed write removes the file at that path.
 */
#include "corvane-render/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "corvane-render/platform.h"

namespace render {

Status readFile(const std::string& path, size_t maxBytes, ExitCode code,
                std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::string problem;
  std::FILE* file = openRegularFile(path, FileAccess::read, problem);
  if (file == nullptr) return failFile(code, path, problem);
  // Read in pieces rather than trusting a size from fseek: pipes and devices
  // have none, and a file may grow while it is read.
  constexpr size_t kPiece = 1 << 16;
  Status result;
  for (;;) {
    const size_t old = bytes.size();
    // Only a total above the limit fails, so a file of exactly maxBytes passes: at 1 MiB, sixteen
    // full pieces go round again and the next read gets 0 bytes. One byte more is caught after the
    // short read.
    if (old > maxBytes) {
      result = failFile(code, path,
                        "the file is larger than " + std::to_string(maxBytes >> 20) + " MiB");
      break;
    }
    bytes.resize(old + kPiece);
    const size_t got = std::fread(bytes.data() + old, 1, kPiece, file);
    bytes.resize(old + got);
    if (got < kPiece) {
      if (std::ferror(file)) {
        result = failFile(code, path, std::string("cannot read: ") + std::strerror(errno));
      } else if (bytes.size() > maxBytes) {
        result = failFile(code, path,
                          "the file is larger than " + std::to_string(maxBytes >> 20) + " MiB");
      }
      break;
    }
  }
  std::fclose(file);
  if (!result.ok()) bytes.clear();
  return result;
}

Status writeFile(const std::string& path, const void* data, size_t size) {
  std::string problem;
  std::FILE* file = openRegularFile(path, FileAccess::write, problem);
  if (file == nullptr) return failFile(ExitCode::output, path, problem);
  // An empty file skips fwrite, so `data` may then be null.
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  const int err = errno;
  // fclose flushes what stdio still buffers, so its failure means lost data too.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());
    return failFile(ExitCode::output, path, std::string("cannot write: ") + std::strerror(err));
  }
  return {};
}

bool fileExists(const std::string& path) { return regularFileProblem(path).empty(); }

}  // namespace render
