// Archives made for a test with libarchive's writer: a zip, a tar or a gzip-compressed tar of given
// members, or of a folder's tree as an order of the ground segment would be zipped.
#ifndef PLEIADES_TESTS_HOST_ARCHIVE_WRITER_H
#define PLEIADES_TESTS_HOST_ARCHIVE_WRITER_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

enum class ArchiveFormat { kZip, kTar, kTarGz };

// ".zip", ".tar", ".tar.gz".
const char* ArchiveExtension(ArchiveFormat format);

struct ArchiveEntry {
  std::string name;  // stored as it is, ".." and a leading '/' too
  std::string bytes;
  bool folder = false;
};

// Writes the members to file; throws std::runtime_error with libarchive's message when it cannot. A
// zip's members are encrypted with passphrase when one is given (the zip's traditional encryption),
// so that none can be read without it.
void WriteArchive(const std::filesystem::path& file, ArchiveFormat format, const std::vector<ArchiveEntry>& entries,
                  const std::string& passphrase = "");

// Writes bytes (a tar made with WriteArchive, say, and then changed) compressed with gzip to file.
void WriteGzip(const std::filesystem::path& file, const std::string& bytes);

// In: a tar. Out: where the headers of its members begin (ustar headers, as WriteArchive makes them
// for short names), to damage one.
std::vector<std::size_t> TarHeaderOffsets(const std::string& tar);

// In: a folder. Out: its folders and regular files as members named relative to it, in name order.
std::vector<ArchiveEntry> FolderEntries(const std::filesystem::path& folder);

#endif  // PLEIADES_TESTS_HOST_ARCHIVE_WRITER_H
