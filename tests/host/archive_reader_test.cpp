// The archive reader: which member names are refused, what is extracted (only possible DIMAP
// documents, never beside the archive, byte for byte) in each format, the bounds that stop a zip
// bomb, a damaged tar header skipped, the names a budget holds, and archives that cannot be read.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>

#include "archive_writer.h"
#include "host/program/archive_reader.h"
#include "host/program/private_folder.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Writes small archives into a temporary folder, reads them back with ReadArchive and checks the
// returned listing against what went in. Each read takes an ArchiveBudget, which carries the
// limits, adds up the bytes extracted and keeps the read's names registered while it lives. The
// lookups by archive and member (ArchivedMemberSize, ExtractedCopyOf, ExtractedDocumentShownAs)
// therefore answer only after a read and while its budget exists. A refused member stays in the
// listing with its reason in `refused`, while trouble with the archive as a whole goes to
// `unreadable`; the tests keep the two apart.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An array and not a pointer, so that sizeof gives its length: the text plus one terminating NUL,
// hence the "sizeof kDocument - 1" in the checks of sizes.
const char kDocument[] =
    "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_PROFILE>PHR_SENSOR"
    "</METADATA_PROFILE></Metadata_Identification></Dimap_Document>\n";

// Differs from kDocument by its subprofile, STRIP. That is enough for the reader to keep the head
// and leave the document itself unextracted.
const char kLineage[] =
    "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_PROFILE>PHR_SENSOR"
    "</METADATA_PROFILE><METADATA_SUBPROFILE>STRIP</METADATA_SUBPROFILE></Metadata_Identification>"
    "</Dimap_Document>\n";

constexpr ArchiveFormat kFormats[] = {ArchiveFormat::kZip, ArchiveFormat::kTar, ArchiveFormat::kTarGz};

// A document of `size` bytes: its head, then bytes that compress as given (zeros, or random text).
std::string LargeDocument(size_t size, bool compressible) {
  // The XML comment opened here is not closed, so the result is only the start of a document. A
  // test that wants the comment closed appends " -->" itself.
  std::string bytes = "<?xml version=\"1.0\"?><Dimap_Document><!-- ";
  // The fixed seed gives the same bytes in each run. Random letters out of 26 carry about 4.7 bits
  // each, so they compress less than twofold and stay far from the 100 times limit, which lets the
  // dense documents reach the other limits.
  std::mt19937 random(7);
  while (bytes.size() < size) bytes += compressible ? ' ' : static_cast<char>('a' + random() % 26);
  return bytes;
}

// Looks a member up by its name as listed, not as stored: "./IMG_1/LATE.XML" is found as
// "IMG_1/LATE.XML", and the folder "IMG_1/" as "IMG_1". The pointer leads into the listing, so it
// must not outlive it, and it is null when no member has the name.
const ArchiveMember* Member(const ArchiveListing& listing, const std::string& name) {
  for (const ArchiveMember& member : listing.members) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

TEST(HostArchiveReader, MemberNamesThatLeaveTheArchiveAreRefused) {
  // Dots matter only as a whole path component: "IMG..1" and "DIM_1..XML" are taken, while ".." is
  // refused at the start, in the middle and at the end of a name.
  const struct {
    std::string stored;
    std::string refused;  // a part of the reason; "" when the name is taken
  } cases[] = {
      {"IMG_1/DIM_1.XML", ""},         {"./IMG_1/DIM_1.XML", ""},   {"IMG..1/DIM_1..XML", ""},
      {"/etc/DIM_1.XML", "absolute"},  {"//DIM_1.XML", "absolute"}, {"../DIM_1.XML", ".."},
      {"IMG_1/../../DIM_1.XML", ".."}, {"IMG_1/..", ".."},          {"", "no name"},
  };
  for (const auto& c : cases) {
    const std::string refused = RefusedMemberName(c.stored);
    // The two outcomes need separate checks: every string contains the empty string, so Contains
    // with an empty reason would pass even for a name wrongly refused.
    if (c.refused.empty()) {
      EXPECT_EQ(refused, "") << c.stored;
    } else {
      EXPECT_TRUE(Contains(refused, c.refused)) << c.stored << ": " << refused;
    }
  }
  EXPECT_EQ(ArchiveMemberPath("in/order.zip", "IMG_1/DIM_1.XML"), fs::path("in/order.zip!/IMG_1/DIM_1.XML"));
  for (const char* name : {"a.zip", "A.ZIP", "a.tar", "a.tar.gz", "a.TGZ"}) EXPECT_TRUE(IsArchiveName(name)) << name;
  // An archive name needs something before its extension, ".gz" counts only after ".tar", and only
  // the end of the name decides, so "a.zip.xml" is not one.
  for (const char* name : {"a.xml", "zip", ".zip", "a.gz", "a.zip.xml", "a.jp2"}) {
    EXPECT_FALSE(IsArchiveName(name)) << name;
  }
}

TEST(HostArchiveReader, OnlyPossibleDocumentsAreExtractedAndNeverBesideTheArchive) {
  const TempFolder folder;
  // An absolute name that points into the test's own folder: were the reader to honour it, the
  // file would appear where the test can look for it and be removed with the folder.
  const std::string outside = (folder.Path() / "ABSOLUTE.XML").string();
  for (const ArchiveFormat format : kFormats) {
    SCOPED_TRACE(ArchiveExtension(format));
    const fs::path archive = folder.Path() / (std::string("order") + ArchiveExtension(format));
    WriteArchive(archive, format,
                 {{"IMG_1/", "", true},
                  {"IMG_1/DIM_1.XML", kDocument},
                  {"IMG_1/IMG_1_R1C1.JP2", kDocument},  // an image is never read, whatever it holds
                  {"IMG_1/PREVIEW.JPG", "\xFF\xD8 not a document"},
                  {"./IMG_1/LATE.XML", std::string(70000, ' ') + kDocument},  // past the head's 64 KiB
                  {"IMG_\xC3\xA9/DIM_\xC3\x89.XML", kDocument},               // UTF-8 names: IMG_é/DIM_É.XML
                  {"IMG_1/LINEAGE/STRIP_1.XML", kLineage},
                  {"../ESCAPED.XML", kDocument},
                  {outside, kDocument}});
    // A new budget for each format, so that the count of extracted bytes checked below starts
    // afresh.
    ArchiveBudget budget;
    const ArchiveListing listing = ReadArchive(archive, budget);
    // Two members are refused below, yet the archive counts as readable: refusing a member does
    // not spoil the archive.
    EXPECT_EQ(listing.unreadable, "");
    // All nine entries are listed, the folder, the images and the two refused names included.
    ASSERT_EQ(listing.members.size(), 9u);

    const ArchiveMember* document = Member(listing, "IMG_1/DIM_1.XML");
    ASSERT_NE(document, nullptr);
    ASSERT_FALSE(document->extracted.empty());
    EXPECT_EQ(ReadBytes(document->extracted), kDocument);
    // Two levels up from the copy is the program's temporary base, so exactly one folder lies
    // between them. The copy's own name starts with "member-" and does not repeat the member's
    // name.
    EXPECT_EQ(document->extracted.parent_path().parent_path(), ProgramTemporaryBase().folder);
    EXPECT_TRUE(document->extracted.filename().string().starts_with("member-"));
    // Two documents are extracted, DIM_1.XML and the one with the UTF-8 name. The lineage
    // document, read for its head only, adds nothing to the total.
    EXPECT_EQ(budget.extracted, 2 * (sizeof kDocument - 1));
    // The way back from a copy to the name shown to the user. It is asked with the canonical path,
    // in which symbolic links of the temporary folder are resolved.
    EXPECT_EQ(ExtractedDocumentShownAs(fs::canonical(document->extracted)),
              fs::path(archive.string() + "!/IMG_1/DIM_1.XML"));

    // What the walk asks of the files a document names: whether the archive holds them, and their size.
    EXPECT_EQ(ArchivedMemberSize(archive, "IMG_1/IMG_1_R1C1.JP2"), sizeof kDocument - 1);
    EXPECT_EQ(ArchivedMemberSize(archive, "IMG_1/MISSING_R1C2.JP2"), std::nullopt);
    // A refused member appears in the listing but cannot be asked for: its size is unknown, just
    // as for a name the archive does not hold.
    EXPECT_EQ(ArchivedMemberSize(archive, "../ESCAPED.XML"), std::nullopt);
    EXPECT_EQ(ExtractedCopyOf(archive, "IMG_1/DIM_1.XML"), document->extracted);
    // The preview is in the archive, but as it was not extracted there is no copy to give.
    EXPECT_EQ(ExtractedCopyOf(archive, "IMG_1/PREVIEW.JPG"), std::nullopt);
    ASSERT_TRUE(document->head.has_value());
    EXPECT_EQ(document->head->profile, "PHR_SENSOR");
    // Of a document that is never read again, only its head is kept.
    const ArchiveMember* lineage = Member(listing, "IMG_1/LINEAGE/STRIP_1.XML");
    ASSERT_NE(lineage, nullptr);
    ASSERT_TRUE(lineage->head.has_value());
    EXPECT_EQ(lineage->head->subprofile, "STRIP");
    EXPECT_TRUE(lineage->extracted.empty());
    const ArchiveMember* named = Member(listing, "IMG_\xC3\xA9/DIM_\xC3\x89.XML");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->refused, "");
    EXPECT_FALSE(named->extracted.empty());
    for (const char* name : {"IMG_1", "IMG_1/IMG_1_R1C1.JP2", "IMG_1/PREVIEW.JPG", "IMG_1/LATE.XML"}) {
      // This check comes before the null assertion below, so it tests the pointer itself before it
      // looks at the head.
      EXPECT_FALSE(Member(listing, name) != nullptr && Member(listing, name)->head.has_value()) << name;
      const ArchiveMember* member = Member(listing, name);
      ASSERT_NE(member, nullptr) << name;
      EXPECT_TRUE(member->extracted.empty()) << name;
      EXPECT_EQ(member->refused, "") << name;
    }
    EXPECT_TRUE(Member(listing, "IMG_1")->folder);
    // Refused members are listed under the name exactly as stored, ".." or leading slash included,
    // so that a message can quote it.
    for (const std::string& name : {std::string("../ESCAPED.XML"), outside}) {
      const ArchiveMember* member = Member(listing, name);
      ASSERT_NE(member, nullptr) << name;
      EXPECT_NE(member->refused, "") << name;
      EXPECT_TRUE(member->extracted.empty()) << name;
    }
    // Where "../ESCAPED.XML" would land if it were resolved against the folder that holds the
    // archive.
    EXPECT_FALSE(fs::exists(folder.Path().parent_path() / "ESCAPED.XML"));
    EXPECT_FALSE(fs::exists(outside));
    // Beside the archive nothing new: only the archives written so far.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path())) {
      // The archives of the formats already tried are still here, so any archive name is accepted
      // and anything else fails.
      EXPECT_TRUE(IsArchiveName(entry.path())) << entry.path();
    }
  }
}

TEST(HostArchiveReader, ArchiveBombsAreBounded) {
  const TempFolder folder;
  // 8 MiB, of spaces in fact. Deflate can shrink such a run about a thousandfold, well past the
  // 100 times allowed.
  const std::string zeros = LargeDocument(8 << 20, true);
  // 307200 bytes that hardly compress, a size chosen against the two limits below.
  const std::string dense = LargeDocument(300 << 10, false);
  ArchiveLimits small;
  // 204800 bytes, the number the expected reason quotes; one dense document of 307200 is already
  // past it.
  small.documentBytes = 200 << 10;
  ArchiveLimits run;
  // 512000 bytes: the first dense document fits with 307200, the second would bring the total to
  // 614400 and is refused.
  run.runBytes = 500 << 10;
  ArchiveLimits few;
  few.members = 3;
  const struct {
    const char* what;
    ArchiveFormat format;
    ArchiveLimits limits;
    std::vector<ArchiveEntry> entries;
    std::string refusedAt;  // the member refused; "" when the archive as a whole stops
    std::string reason;
    // Set only for the bomb in a compressed tar. There one gzip stream holds all members, so
    // giving up on one gives up those after it; a zip compresses each member by itself and can go
    // on to the next.
    bool stops = false;  // the refused member's stream also stops the archive (it is not expanded further)
  } cases[] = {
      {"a document that expands 1000 times",
       ArchiveFormat::kZip,
       {},
       {{"DIM_BOMB.XML", zeros}},
       "DIM_BOMB.XML",
       "expands more than 100 times its stored size"},
      {"the same in a compressed tar",
       ArchiveFormat::kTarGz,
       {},
       {{"DIM_BOMB.XML", zeros}},
       "DIM_BOMB.XML",
       "expands more than 100 times",
       true},
      {"a document past the cap",
       ArchiveFormat::kZip,
       small,
       {{"DIM_BIG.XML", dense}},
       "DIM_BIG.XML",
       "more than the 204800 bytes a document may hold"},
      {"a document past the cap, stored",
       ArchiveFormat::kTar,
       small,
       {{"DIM_BIG.XML", dense}},
       "DIM_BIG.XML",
       "a document may hold"},
      {"documents past the run's total",
       ArchiveFormat::kZip,
       run,
       {{"DIM_1.XML", dense}, {"DIM_2.XML", dense}},
       "DIM_2.XML",
       "the documents extracted in this run would pass"},
      {"more members than listed",
       ArchiveFormat::kTar,
       few,
       {{"A.XML", "a"}, {"B.XML", "b"}, {"C.XML", "c"}, {"D.XML", "d"}},
       "",
       "it holds more than 3 members"},
      {"an image that expands 1000 times in a compressed tar",
       ArchiveFormat::kTarGz,
       {},
       {{"IMG_R1C1.JP2", zeros}, {"DIM_1.XML", kDocument}},
       "",
       "its compressed stream expands more than 100 times"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = folder.Path() / (std::string("bomb") + ArchiveExtension(c.format));
    WriteArchive(archive, c.format, c.entries);
    // The limits travel in the budget, so each case gets one of its own and nothing extracted for
    // an earlier case counts against it.
    ArchiveBudget budget{c.limits};
    const ArchiveListing listing = ReadArchive(archive, budget);
    EXPECT_LE(budget.extracted, c.limits.runBytes);
    // With no single member to blame, the reason stands on the archive, and the listing must be
    // shorter than the entries written: reading ended early and did not merely complain.
    if (c.refusedAt.empty()) {
      EXPECT_TRUE(Contains(listing.unreadable, c.reason)) << listing.unreadable;
      EXPECT_LT(listing.members.size(), c.entries.size());
      continue;
    }
    // The archive is reported unreadable exactly when the refused member also stops the stream.
    EXPECT_EQ(listing.unreadable.empty(), !c.stops) << listing.unreadable;
    const ArchiveMember* refused = Member(listing, c.refusedAt);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(Contains(refused->refused, c.reason)) << refused->refused;
    EXPECT_TRUE(Contains(refused->refused, "archive bomb")) << refused->refused;
    EXPECT_TRUE(refused->extracted.empty());
    // Documents accepted beside the refused one, such as DIM_1.XML in the case of the run's total,
    // must still respect the limit for one document.
    for (const ArchiveMember& member : listing.members) {
      if (!member.extracted.empty()) {
        EXPECT_LE(fs::file_size(member.extracted), c.limits.documentBytes);
      }
    }
  }
}

TEST(HostArchiveReader, MemberNamesAreBounded) {
  const TempFolder folder;
  // Past PATH_MAX by one byte, an "é" across the cut: what is shown of it keeps whole characters.
  const std::string tooLong = "IMG_1/" + std::string(PATH_MAX - 7, 'A') + "\xC3\xA9";
  // Exactly PATH_MAX bytes, 6 for "IMG_1/" and the rest letters: the longest name still taken.
  const std::string longest = "IMG_1/" + std::string(PATH_MAX - 6, 'B');
  // Guards the arithmetic above: 6 + (PATH_MAX - 7) + 2 bytes for the "é" make PATH_MAX + 1.
  // Without these sizes the test would no longer sit on the two sides of the limit.
  ASSERT_EQ(tooLong.size(), static_cast<size_t>(PATH_MAX) + 1);
  ASSERT_EQ(longest.size(), static_cast<size_t>(PATH_MAX));
  const std::vector<ArchiveEntry> entries = {
      {"IMG_1/DIM_1.XML", kDocument}, {tooLong, kDocument}, {longest, kDocument}, {"IMG_2/DIM_2.XML", kDocument}};
  for (const ArchiveFormat format : kFormats) {
    SCOPED_TRACE(ArchiveExtension(format));
    const fs::path archive = folder.Path() / (std::string("names") + ArchiveExtension(format));
    WriteArchive(archive, format, entries);

    ArchiveBudget budget;
    const ArchiveListing listing = ReadArchive(archive, budget);
    EXPECT_EQ(listing.unreadable, "");
    ASSERT_EQ(listing.members.size(), entries.size());
    // Taken by position, since its listed name is shortened and a search for the stored one would
    // find nothing.
    const ArchiveMember& refused = listing.members[1];
    // With PATH_MAX at 4096 the "é" takes the 4096th and 4097th bytes. A cut after 4096 would
    // split it, so the shown name stops after 4095 and then gets its dots.
    EXPECT_EQ(refused.name, tooLong.substr(0, PATH_MAX - 1) + "...");
    EXPECT_EQ(refused.refused, "its name is longer than the 4096 bytes a name may hold: refused as an archive bomb");
    EXPECT_TRUE(refused.extracted.empty());
    EXPECT_FALSE(refused.head.has_value());
    // A name the system can hold is read, and so is what follows.
    for (const std::string& name : {longest, std::string("IMG_2/DIM_2.XML")}) {
      const ArchiveMember* member = Member(listing, name);
      // Only the start of the name goes into the message, as the longest one would fill it with
      // 4096 bytes.
      ASSERT_NE(member, nullptr) << name.substr(0, 20);
      EXPECT_EQ(member->refused, "");
      EXPECT_FALSE(member->extracted.empty());
    }

    // The names of one archive together: it stops at the member whose name passes them.
    ArchiveBudget few{ArchiveLimits{}};
    // 15 + 4097 + 10 = 4122 bytes: the first two names take 4112 and fit, the third, of 4096, does
    // not. The refused name counts too, though its member is not read.
    few.limits.namesBytes = entries[0].name.size() + tooLong.size() + 10;
    const ArchiveListing stopped = ReadArchive(archive, few);
    EXPECT_EQ(stopped.unreadable, "the names of its members pass " + std::to_string(few.limits.namesBytes) +
                                      " bytes: refused as an archive bomb");
    EXPECT_EQ(stopped.members.size(), 2u);
  }
}

TEST(HostArchiveReader, ADamagedTarHeaderIsSkippedAndNamed) {
  const TempFolder folder;
  constexpr size_t kMembers = 12;
  std::vector<ArchiveEntry> entries;
  // Counting from 10 gives every member a two-digit number, so the names all have the same length.
  auto name = [](size_t i) { return "IMG_" + std::to_string(10 + i) + "/DIM_" + std::to_string(10 + i) + ".XML"; };
  // Documents of several blocks, each tried as a header once the one before them is damaged.
  for (size_t i = 0; i < kMembers; ++i) entries.push_back({name(i), LargeDocument(3000, false) + " -->"});
  const fs::path whole = folder.Path() / "whole.tar";
  WriteArchive(whole, ArchiveFormat::kTar, entries);
  const std::string tar = ReadBytes(whole);
  const std::vector<size_t> at = TarHeaderOffsets(tar);
  // One header per entry, in order: the rest of the test relies on at[i] being the header of
  // member i.
  ASSERT_EQ(at.size(), kMembers);
  // The message for a damaged member i with a neighbour on both sides: it uses i - 1 and i + 1, so
  // it holds for neither the first member nor the last, and the last has its own text below. With
  // one header block per member, 512 bytes of header and 3004 of document padded to 3072 make 3584
  // bytes skipped.
  auto skipped = [&](size_t i) {
    return "a damaged header at byte " + std::to_string(at[i]) + ", after " + name(i - 1) + ": " +
           std::to_string(at[i + 1] - at[i]) + " bytes skipped up to " + name(i + 1) + " (Damaged tar archive)";
  };
  const struct {
    std::vector<size_t> damaged;  // the members whose header is damaged
    std::string unreadable;
  } cases[] = {
      {{1}, skipped(1)},
      {{6}, skipped(6)},
      {{3, 8}, skipped(3) + "; " + skipped(8)},
      {{kMembers - 1},
       "a damaged header at byte " + std::to_string(at[kMembers - 1]) + ", after " + name(kMembers - 2) +
           ": the rest of the archive skipped (Damaged tar archive)"},
  };
  for (const auto& c : cases) {
    std::string damaged = tar;
    // A tar header keeps its checksum at offset 148 as octal digits. Flipping the lowest bit turns
    // one digit into its neighbour, '0' into '1' for instance, so the field still reads as a
    // number but no longer matches the header.
    for (const size_t member : c.damaged) damaged[at[member] + 148] ^= 1;  // a digit of its checksum
    for (const ArchiveFormat format : {ArchiveFormat::kTar, ArchiveFormat::kTarGz}) {
      SCOPED_TRACE(std::to_string(c.damaged.front()) + ArchiveExtension(format));
      const fs::path archive = folder.Path() / (std::string("damaged") + ArchiveExtension(format));
      if (format == ArchiveFormat::kTar) {
        folder.Write(archive.filename().string(), damaged);
      } else {
        // The damaged bytes are compressed as they are; WriteArchive would build the tar anew with
        // good headers. Both formats expect the same message, so the offsets in it count bytes of
        // the uncompressed tar.
        WriteGzip(archive, damaged);
      }
      ArchiveBudget budget;
      const ArchiveListing listing = ReadArchive(archive, budget);
      EXPECT_EQ(listing.unreadable, c.unreadable);
      // Every other member is read, after the damage too.
      EXPECT_EQ(listing.members.size(), kMembers - c.damaged.size());
      for (size_t i = 0; i < kMembers; ++i) {
        const ArchiveMember* member = Member(listing, name(i));
        const bool lost = std::find(c.damaged.begin(), c.damaged.end(), i) != c.damaged.end();
        // The member is missing exactly when its header was damaged. This also makes the pointer
        // valid for the checks after the next line.
        ASSERT_EQ(member == nullptr, lost) << name(i);
        if (lost) continue;
        EXPECT_EQ(member->refused, "") << name(i);
        EXPECT_EQ(ReadBytes(member->extracted), entries[i].bytes) << name(i);
      }
    }
  }
}

TEST(HostArchiveReader, TheNamesOfABudgetGoWithIt) {
  const TempFolder folder;
  const fs::path archive = folder.Path() / "order.zip";
  WriteArchive(archive, ArchiveFormat::kZip,
               {{"IMG_1/DIM_1.XML", kDocument}, {"IMG_1/IMG_1_R1C1.JP2", "tile"}, {"IMG_1/PREVIEW.JPG", "jpeg"}});
  const std::string shown = archive.string() + "!/IMG_1/";
  // Held() counts for the whole process, so the test works with differences from this starting
  // value.
  const size_t before = ArchiveNames::Held();
  // Declared outside the block, with the path below, because both are compared after the budget is
  // gone.
  size_t held = 0;
  fs::path extracted;
  {
    ArchiveBudget budget;
    const ArchiveListing listing = ReadArchive(archive, budget);
    ASSERT_EQ(listing.unreadable, "");
    held = ArchiveNames::Held() - before;
    EXPECT_GT(held, 0u);
    extracted = Member(listing, "IMG_1/DIM_1.XML")->extracted;
    EXPECT_EQ(ExtractedCopyOf(archive, "IMG_1/DIM_1.XML"), extracted);
    EXPECT_EQ(ArchivedMemberSize(archive, "IMG_1/IMG_1_R1C1.JP2"), 4u);
    EXPECT_EQ(ExtractedDocumentShownAs(fs::canonical(extracted)), fs::path(shown + "DIM_1.XML"));
  }
  // Its budget gone, nothing answers for what was read under it.
  EXPECT_EQ(ArchiveNames::Held(), before);
  EXPECT_EQ(ExtractedCopyOf(archive, "IMG_1/DIM_1.XML"), std::nullopt);
  EXPECT_EQ(ArchivedMemberSize(archive, "IMG_1/IMG_1_R1C1.JP2"), std::nullopt);
  // fs::canonical throws for a path that does not exist, so this line also needs the extracted
  // file to be on disk still: the end of the budget takes away the name, not the copy.
  EXPECT_EQ(ExtractedDocumentShownAs(fs::canonical(extracted)), std::nullopt);

  // Archive after archive, each under a budget of its own as a fuzz target or a server reads them:
  // what is held stays that of one archive.
  const std::string bytes = ReadBytes(archive);
  for (int i = 0; i < 20; ++i) {
    ArchiveBudget budget;
    // The archives have the same members under names of their own, longer than "order.zip", and
    // each must hold as much as the first: the amount does not depend on the archive's name.
    EXPECT_EQ(ReadArchive(folder.Write("order-" + std::to_string(i) + ".zip", bytes), budget).unreadable, "");
    EXPECT_EQ(ArchiveNames::Held() - before, held) << i;
  }
  EXPECT_EQ(ArchiveNames::Held(), before);
  // Two alive: both answer; a budget moved keeps its names.
  ArchiveBudget first;
  // The listing is dropped at once; the names stay because they belong to the budget, not to the
  // listing.
  ReadArchive(archive, first);
  ArchiveBudget moved = std::move(first);
  ArchiveBudget second;
  ReadArchive(folder.Write("other.zip", ReadBytes(archive)), second);
  // Twice one archive's amount: the move neither lost the first budget's names nor left a second
  // set behind.
  EXPECT_EQ(ArchiveNames::Held() - before, 2 * held);
  EXPECT_EQ(ArchivedMemberSize(archive, "IMG_1/IMG_1_R1C1.JP2"), 4u);
  EXPECT_EQ(ArchivedMemberSize(folder.Path() / "other.zip", "IMG_1/IMG_1_R1C1.JP2"), 4u);
}

TEST(HostArchiveReader, ArchivesThatCannotBeReadSayWhy) {
  const TempFolder folder;
  const fs::path whole = folder.Path() / "whole.zip";
  // The first document hardly compresses and is far larger than the second, so half of the file
  // ends inside its data. A zip keeps its directory at the end, which the cut removes as well.
  WriteArchive(whole, ArchiveFormat::kZip, {{"DIM_1.XML", LargeDocument(200 << 10, false)}, {"DIM_2.XML", kDocument}});
  const std::string bytes = ReadBytes(whole);
  const fs::path gzip = folder.Path() / "whole.tar.gz";
  WriteArchive(gzip, ArchiveFormat::kTarGz, {{"DIM_1.XML", LargeDocument(200 << 10, false)}, {"DIM_2.XML", kDocument}});
  const std::string gzipBytes = ReadBytes(gzip);
  const struct {
    const char* what;
    fs::path archive;
  } cases[] = {
      {"not an archive", folder.Write("text.zip", "this is no archive at all, only some text\n")},
      {"empty", folder.Write("empty.tar", "")},
      {"a zip cut in half", folder.Write("half.zip", bytes.substr(0, bytes.size() / 2))},
      {"a compressed tar cut in half", folder.Write("half.tar.gz", gzipBytes.substr(0, gzipBytes.size() / 2))},
      {"a folder",
       [&] {
         // A folder whose name passes for an archive's, made while the table is being filled, so
         // the name alone cannot be what gets it turned down.
         fs::create_directories(folder.Path() / "folder.zip");
         return folder.Path() / "folder.zip";
       }()},
      {"missing", folder.Path() / "missing.zip"},
  };
  for (const auto& c : cases) {
    ArchiveBudget budget;
    const ArchiveListing listing = ReadArchive(c.archive, budget);
    EXPECT_NE(listing.unreadable, "") << c.what;
    for (const ArchiveMember& member : listing.members) {
      // Members met before the trouble may still be listed. What is extracted of them must be
      // whole, with as many bytes as the member's size; half a document must not be handed on as a
      // copy.
      EXPECT_TRUE(member.extracted.empty() || ReadBytes(member.extracted).size() == member.size) << c.what;
    }
  }
}

}  // namespace
