/*
 * Builds archives with libarchive and takes them apart just enough for tests to damage them. A tar
 * from WriteArchive can be searched with TarHeaderOffsets, altered in memory and compressed again
 * by WriteGzip, while FolderEntries turns a tree on disk into the member list WriteArchive takes.
 * Both writers follow libarchive's order: format and filters, open, header, data, close. Each
 * holds its handles in unique_ptr, so a throw from check still frees them.
 */
#include "archive_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <stdexcept>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

const char* ArchiveExtension(ArchiveFormat format) {
  switch (format) {
    case ArchiveFormat::kZip:
      return ".zip";
    case ArchiveFormat::kTar:
      return ".tar";
    case ArchiveFormat::kTarGz:
      return ".tar.gz";
  }
  return "";
}

void WriteArchive(const fs::path& file, ArchiveFormat format, const std::vector<ArchiveEntry>& entries,
                  const std::string& passphrase) {
  // Names as UTF-8, as a zip made on any system stores them (the tests run in the C locale).
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) throw std::runtime_error("no C.UTF-8 locale");
  const locale_t before = uselocale(utf8);
  // Declared before writer, so it is destroyed after it: the UTF-8 locale stays in force until the
  // archive is freed, on a throw too. The old locale goes back first because freeing one still in
  // use is undefined.
  struct Restore {
    locale_t before, utf8;
    ~Restore() {
      uselocale(before);
      freelocale(utf8);
    }
  } restored{before, utf8};
  const std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
  auto check = [&](int status) {
    // Failure codes are negative and lie below ARCHIVE_WARN, so a warning passes and only worse
    // statuses throw.
    if (status < ARCHIVE_WARN)
      throw std::runtime_error("cannot write " + file.string() + ": " + archive_error_string(writer.get()));
  };
  if (format == ArchiveFormat::kZip) {
    check(archive_write_set_format_zip(writer.get()));
    if (!passphrase.empty()) {
      check(archive_write_set_options(writer.get(), "zip:encryption=traditional"));
      check(archive_write_set_passphrase(writer.get(), passphrase.c_str()));
    }
  } else {
    check(archive_write_set_format_pax_restricted(writer.get()));
    if (format == ArchiveFormat::kTarGz) check(archive_write_add_filter_gzip(writer.get()));
  }
  check(archive_write_open_filename(writer.get(), file.c_str()));
  for (const ArchiveEntry& member : entries) {
    const std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), member.name.c_str());
    archive_entry_set_filetype(entry.get(), member.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(entry.get(), member.folder ? 0755 : 0644);
    // The size goes into the header ahead of the data, so it must be set before
    // archive_write_header; a folder's bytes are ignored.
    archive_entry_set_size(entry.get(), member.folder ? 0 : static_cast<la_int64_t>(member.bytes.size()));
    check(archive_write_header(writer.get(), entry.get()));
    if (!member.folder && !member.bytes.empty()) {
      const la_ssize_t written = archive_write_data(writer.get(), member.bytes.data(), member.bytes.size());
      if (written != static_cast<la_ssize_t>(member.bytes.size())) check(ARCHIVE_FATAL);
    }
  }
  // Closed explicitly because errors from the final flush would be lost in the deleter, which
  // drops the status.
  check(archive_write_close(writer.get()));
}

void WriteGzip(const fs::path& file, const std::string& bytes) {
  const std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
  auto check = [&](int status) {
    if (status < ARCHIVE_WARN)
      throw std::runtime_error("cannot write " + file.string() + ": " + archive_error_string(writer.get()));
  };
  // The raw format stores a single entry's data with no header of its own, so the entry needs no
  // name.
  check(archive_write_set_format_raw(writer.get()));
  check(archive_write_add_filter_gzip(writer.get()));
  check(archive_write_open_filename(writer.get(), file.c_str()));
  const std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
  check(archive_write_header(writer.get(), entry.get()));
  if (archive_write_data(writer.get(), bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size())) {
    check(ARCHIVE_FATAL);
  }
  check(archive_write_close(writer.get()));
}

std::vector<std::size_t> TarHeaderOffsets(const std::string& tar) {
  constexpr std::size_t kBlock = 512;
  std::vector<std::size_t> offsets;
  // A zero byte where a name would start marks the end-of-archive blocks.
  for (std::size_t at = 0; at + kBlock <= tar.size() && tar[at] != '\0';) {
    offsets.push_back(at);
    std::size_t size = 0;
    const char* field = tar.data() + at + 124;  // the member's size, in octal
    std::from_chars(field, field + 11, size, 8);
    // Data is padded to whole blocks: a size of 600 takes 1024 bytes, so the next header is 1536
    // after this one; a size of 0 advances 512.
    at += kBlock + (size + kBlock - 1) / kBlock * kBlock;
  }
  return offsets;
}

std::vector<ArchiveEntry> FolderEntries(const fs::path& folder) {
  std::vector<ArchiveEntry> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_directory()) {
      entries.push_back({name + "/", "", true});
    } else if (entry.is_regular_file()) {
      entries.push_back({name, ReadBytes(entry.path()), false});
    }
  }
  // Directory iteration order is unspecified. Sorting makes it repeatable and, with the trailing
  // slash, puts "a/" before "a/b".
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return entries;
}
