#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

namespace fh {
namespace {

namespace fs = std::filesystem;

std::string system_error_text(int error) {
  return std::strerror(error);
}

// What a file of this kind is called in a message; empty for the kinds a file may be written over.
std::string kind_trouble(const fs::path& file, fs::file_type type) {
  switch (type) {
    case fs::file_type::regular:
    case fs::file_type::not_found:
      return {};
    case fs::file_type::symlink:
      return file.string() + " is a symbolic link, which is never written through or replaced";
    case fs::file_type::directory:
      return file.string() + " is a folder, not a regular file";
    case fs::file_type::block:
    case fs::file_type::character:
      return file.string() + " is a device, not a regular file";
    case fs::file_type::fifo:
      return file.string() + " is a FIFO, not a regular file";
    case fs::file_type::socket:
      return file.string() + " is a socket, not a regular file";
    default:
      return file.string() + " is not a regular file";
  }
}

fs::file_type type_of(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return fs::file_type::regular;
  if (S_ISDIR(status.st_mode)) return fs::file_type::directory;
  if (S_ISLNK(status.st_mode)) return fs::file_type::symlink;
  if (S_ISCHR(status.st_mode)) return fs::file_type::character;
  if (S_ISBLK(status.st_mode)) return fs::file_type::block;
  if (S_ISFIFO(status.st_mode)) return fs::file_type::fifo;
  if (S_ISSOCK(status.st_mode)) return fs::file_type::socket;
  return fs::file_type::unknown;
}

// Writes every byte, riding out short writes and interruptions. Gives errno's value, 0 when done.
int write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(descriptor, bytes.data(), bytes.size());
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  return 0;
}

// The rename itself reaches the disk only with its folder; a failure here costs durability, not the file.
void sync_folder(const fs::path& folder) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

}  // namespace

std::optional<std::string> why_not_writable(const fs::path& file) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(file, error);
  if (error && error != std::errc::no_such_file_or_directory)
    return "cannot look at " + file.string() + " (" + error.message() + ")";
  std::string trouble = kind_trouble(file, status.type());
  if (trouble.empty()) return std::nullopt;
  return trouble;
}

std::string replace_file(const fs::path& file, std::string_view contents) {
  if (const auto trouble = why_not_writable(file)) return *trouble;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // The new file takes the old one's permissions: a file its owner made private stays private.
  struct stat old {};
  const bool replacing = ::lstat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  std::random_device device;
  fs::path temporary;
  int descriptor = -1;
  // O_EXCL never takes over what is already there (another writer's temporary least of all), and
  // follows no link.
  for (int tries = 0; descriptor < 0 && tries < 8; ++tries) {
    temporary = folder / ("." + file.filename().string() + ".tmp-" + std::to_string(device()));
    descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) break;
  }
  if (descriptor < 0)
    return "cannot write " + file.string() + " (making " + temporary.filename().string() +
           " beside it: " + system_error_text(errno) + ")";

  int error = replacing && ::fchmod(descriptor, old.st_mode & 07777) != 0 ? errno : 0;
  if (error == 0) error = write_all(descriptor, contents);
  if (error == 0 && ::fsync(descriptor) != 0) error = errno;
  if (::close(descriptor) != 0 && error == 0) error = errno;
  std::string problem;
  if (error != 0) {
    problem = "cannot write " + file.string() + " (writing " + temporary.filename().string() +
              " beside it: " + system_error_text(error) + ")";
  } else if (const auto trouble = why_not_writable(file)) {
    // Something took the file's place while it was written: it stays as it is.
    problem = *trouble;
  } else if (::rename(temporary.c_str(), file.c_str()) != 0) {
    problem = "cannot put " + file.string() + " in place (" + system_error_text(errno) + ")";
  }
  if (!problem.empty()) {
    ::unlink(temporary.c_str());
    return problem;
  }
  sync_folder(folder);
  return {};
}

FileHandle open_for_writing(const fs::path& file, std::string& trouble) {
  if (const auto why = why_not_writable(file)) {
    trouble = *why;
    return nullptr;
  }
  // Non-blocking so that a FIFO without a reader fails at once instead of waiting for one; O_TRUNC waits
  // until the file is known to be regular, so a device is never truncated.
  const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (descriptor < 0) {
    trouble = errno == ELOOP   ? kind_trouble(file, fs::file_type::symlink)
              : errno == ENXIO ? kind_trouble(file, fs::file_type::fifo)
                               : "cannot write " + file.string() + " (" + system_error_text(errno) + ")";
    return nullptr;
  }
  const auto give_up = [&](std::string why) {
    ::close(descriptor);
    trouble = std::move(why);
    return nullptr;
  };
  struct stat status {};
  if (::fstat(descriptor, &status) != 0)
    return give_up("cannot look at " + file.string() + " (" + system_error_text(errno) + ")");
  if (const std::string why = kind_trouble(file, type_of(status)); !why.empty()) return give_up(why);
  if (::fcntl(descriptor, F_SETFL, 0) != 0 || ::ftruncate(descriptor, 0) != 0)
    return give_up("cannot write " + file.string() + " (" + system_error_text(errno) + ")");
  FileHandle handle(::fdopen(descriptor, "wb"));
  if (!handle) return give_up("cannot write " + file.string() + " (" + system_error_text(errno) + ")");
  return handle;
}

}  // namespace fh
