// Reading a delivery that arrives as an archive (.zip, .tar, .tar.gz, .tgz), in place, with
// libarchive.
//
// One pass over the archive lists its members. Nothing is ever written beside the user's files: a
// member that may be a DIMAP document (a regular file without an image's extension whose first
// 64 KiB name Dimap_Document, the test the folder walk applies) is extracted into the documents
// folder of the run, a private temporary folder made as the presentation folders are
// (private_folder.h) and removed with them at the end or on an interruption, and its head is read
// there; the copies of the documents read again later (product documents, RPC models) stay, the
// others (lineage, volume indexes, look-up tables) go at once. Every other member is only listed,
// its bytes skipped. A member whose name is absolute or holds ".." is refused and never read.
//
// A zip bomb is bounded (ArchiveLimits): the members listed of one archive, the bytes of one
// member's name (PATH_MAX, what the system takes for a path) and of all the names of one archive,
// the bytes one document may expand to (what the plug-in reads of a document at most), the bytes of
// the copies kept in one run, and how many times its stored size a member (or the stream of a
// compressed tar) may expand to once it has passed 1 MiB. A member past a bound is refused with the
// bound it passed; an archive past the count of members, the bytes of its names or the ratio of its
// stream stops there.
//
// A damaged header of a tar is skipped as libarchive's reader expects (it tries the next block),
// and the part skipped is named; the members after it are read.
//
// What the members read are shown as (the lookups at the end) is kept with the budget they were
// read under, and forgotten with it: a process that reads archive after archive under budgets of
// their own holds only the names of those still in use.
#ifndef PLEIADES_HOST_PROGRAM_ARCHIVE_READER_H
#define PLEIADES_HOST_PROGRAM_ARCHIVE_READER_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/program/dimap_head.h"
#include "host/program/user_file.h"

struct ArchiveLimits {
  std::size_t members = 200000;                        // members listed of one archive
  std::size_t nameBytes = PATH_MAX;                    // one member's name, as stored
  std::uint64_t namesBytes = std::uint64_t{32} << 20;  // the names of one archive's members together
  std::size_t documentBytes = kUserFileCap;            // one extracted document
  std::uint64_t runBytes = std::uint64_t{4} << 30;     // the copies kept in a run
  std::uint64_t ratio = 100;                           // expanded bytes per stored byte, past the first MiB
};

struct ArchiveNameMaps;

// The names by which the members read under one budget are shown, and their copies, for the lookups
// below while the budget lives.
class ArchiveNames {
 public:
  ArchiveNames();
  ArchiveNames(ArchiveNames&& other) noexcept;
  ArchiveNames& operator=(ArchiveNames&& other) noexcept;
  ArchiveNames(const ArchiveNames&) = delete;
  ArchiveNames& operator=(const ArchiveNames&) = delete;
  ~ArchiveNames();

  // The reader's: a regular member of archive read; a copy extracted of one, kept.
  void AddMember(const std::filesystem::path& archive, const std::filesystem::path& member, std::uint64_t size);
  void AddCopy(const std::filesystem::path& extracted, const std::filesystem::path& archive,
               const std::filesystem::path& member);

  // How many names the budgets alive hold together, what the lookups search (for tests: it does not
  // grow with every archive read).
  static std::size_t Held();

 private:
  void Forget() noexcept;
  std::unique_ptr<ArchiveNameMaps> maps_;
};

// The bytes of the copies kept so far in a run, against its limits; the names of what it read.
struct ArchiveBudget {
  ArchiveLimits limits;
  std::uint64_t extracted = 0;
  ArchiveNames names{};
};

struct ArchiveMember {
  std::filesystem::path name;       // relative to the archive's root, normalized ("IMG_1/DIM_1.XML")
  bool folder = false;              // a folder entry (listed, never read)
  bool regular = false;             // a regular file (links and devices are listed and never read)
  std::uint64_t size = 0;           // what the archive says it expands to (0 when it does not say)
  std::optional<DimapHead> head;    // a DIMAP document (its first 64 KiB name the root): its head
  std::filesystem::path extracted;  // the copy of a document read again (archive_reader.cpp); empty when none
  std::string refused;              // why it was not read ("its name leaves the archive"); "" when it was
};

struct ArchiveListing {
  std::vector<ArchiveMember> members;  // in the order of the archive; refused ones too
  // Why the archive (or a part of it, or its rest) could not be read, in libarchive's words; "" when it
  // could.
  std::string unreadable;
};

// True for the names of the archives a delivery may be: .zip, .tar, .tar.gz, .tgz, in any case.
bool IsArchiveName(const std::filesystem::path& file);

// In: an archive, a member's name as it is stored. Out: why the member is refused before anything is
// read ("its name is absolute", "its name holds .."), "" for a name that stays inside the archive.
std::string RefusedMemberName(const std::string& stored);

// In: the archive, a member. Out: the name under which every output shows the member:
// "order.zip!/IMG_1/DIM_1.XML".
std::filesystem::path ArchiveMemberPath(const std::filesystem::path& archive, const std::filesystem::path& member);

// In: an archive (opened as user_file.h opens every user's file), the run's budget. Out: its members,
// the possible DIMAP documents among them extracted. Never throws for what the archive holds.
ArchiveListing ReadArchive(const std::filesystem::path& archive, ArchiveBudget& budget);

// In: a document presented to the plug-in (absolute, links resolved). Out: the name it is shown by:
// "order.zip!/IMG_1/DIM_1.XML" for a document extracted from an archive under a budget alive, else
// nothing.
std::optional<std::filesystem::path> ExtractedDocumentShownAs(const std::filesystem::path& document);

// A member is asked for by its archive (as named when it was read) and its name in it, never by the
// text it is shown by: a real folder may be called "order.zip!".

// In: an archive read under a budget alive, a member's name in it ("IMG_1/RPC_1.XML"). Out: the
// member's extracted copy, what the host program reads for it; nothing when it has none.
std::optional<std::filesystem::path> ExtractedCopyOf(const std::filesystem::path& archive,
                                                     const std::filesystem::path& member);

// In: an archive read under a budget alive, a member's name in it ("IMG_1/IMG_1_R1C1.JP2"). Out: the
// size of that regular member, as the archive says; nothing when the archive holds no such regular
// member. What tells whether a file a document names is in the archive.
std::optional<std::uint64_t> ArchivedMemberSize(const std::filesystem::path& archive,
                                                const std::filesystem::path& member);

// The budget of this run, with the default limits.
ArchiveBudget& RunArchiveBudget();

#endif  // PLEIADES_HOST_PROGRAM_ARCHIVE_READER_H
