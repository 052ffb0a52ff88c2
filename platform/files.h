#pragma once
// Files the game writes (a page, a recording, a picture, the level snapshot): only ever a regular file,
// never through a symbolic link, never into a device, a FIFO or a folder that happens to stand at the path.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fh {

/// Why nothing may be written at `file`: what stands there is a symbolic link (never followed, never
/// replaced, wherever it points), a folder, a device, a FIFO or a socket. nullopt for a regular file or
/// nothing at all. The words name the file: "/tmp/x is a FIFO, not a regular file".
std::optional<std::string> why_not_writable(const std::filesystem::path& file);

/// Puts `contents` at `file` whole or not at all: written to a new file beside it, flushed to the disk,
/// then renamed over it, so a reader never sees half of it and a failure leaves the old file as it was.
/// Only a regular file, or nothing, is replaced; anything else at `file` is refused (why_not_writable).
/// Returns the trouble in words naming the file, or an empty string once written.
std::string replace_file(const std::filesystem::path& file, std::string_view contents);

struct CloseFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, CloseFile>;

/// Opens `file` for writing from its start, made when absent and emptied when it is a regular file, for
/// a file that grows as it is written. What why_not_writable refuses is refused here as well, without
/// waiting for a FIFO's reader and without following a link that appears after the look. Gives nullptr
/// and sets `trouble` (naming the file) when it cannot.
FileHandle open_for_writing(const std::filesystem::path& file, std::string& trouble);

}  // namespace fh
