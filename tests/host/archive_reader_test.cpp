// The archive reader: which member names are refused, what is extracted (only possible DIMAP
// documents, never beside the archive, byte for byte) in each format, the bounds that stop a zip
// bomb, and archives that cannot be read.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "archive_writer.h"
#include "host/program/archive_reader.h"
#include "host/program/private_folder.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char kDocument[] =
    "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_PROFILE>PHR_SENSOR"
    "</METADATA_PROFILE></Metadata_Identification></Dimap_Document>\n";

const char kLineage[] =
    "<?xml version=\"1.0\"?><Dimap_Document><Metadata_Identification><METADATA_PROFILE>PHR_SENSOR"
    "</METADATA_PROFILE><METADATA_SUBPROFILE>STRIP</METADATA_SUBPROFILE></Metadata_Identification>"
    "</Dimap_Document>\n";

constexpr ArchiveFormat kFormats[] = {ArchiveFormat::kZip, ArchiveFormat::kTar, ArchiveFormat::kTarGz};

// A document of `size` bytes: its head, then bytes that compress as given (zeros, or random text).
std::string LargeDocument(size_t size, bool compressible) {
  std::string bytes = "<?xml version=\"1.0\"?><Dimap_Document><!-- ";
  std::mt19937 random(7);
  while (bytes.size() < size) bytes += compressible ? ' ' : static_cast<char>('a' + random() % 26);
  return bytes;
}

const ArchiveMember* Member(const ArchiveListing& listing, const std::string& name) {
  for (const ArchiveMember& member : listing.members) {
    if (member.name == name) return &member;
  }
  return nullptr;
}

TEST(HostArchiveReader, MemberNamesThatLeaveTheArchiveAreRefused) {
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
    if (c.refused.empty()) {
      EXPECT_EQ(refused, "") << c.stored;
    } else {
      EXPECT_TRUE(Contains(refused, c.refused)) << c.stored << ": " << refused;
    }
  }
  EXPECT_EQ(ArchiveMemberPath("in/order.zip", "IMG_1/DIM_1.XML"), fs::path("in/order.zip!/IMG_1/DIM_1.XML"));
  for (const char* name : {"a.zip", "A.ZIP", "a.tar", "a.tar.gz", "a.TGZ"}) EXPECT_TRUE(IsArchiveName(name)) << name;
  for (const char* name : {"a.xml", "zip", ".zip", "a.gz", "a.zip.xml", "a.jp2"}) {
    EXPECT_FALSE(IsArchiveName(name)) << name;
  }
}

TEST(HostArchiveReader, OnlyPossibleDocumentsAreExtractedAndNeverBesideTheArchive) {
  const TempFolder folder;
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
    ArchiveBudget budget;
    const ArchiveListing listing = ReadArchive(archive, budget);
    EXPECT_EQ(listing.unreadable, "");
    ASSERT_EQ(listing.members.size(), 9u);

    const ArchiveMember* document = Member(listing, "IMG_1/DIM_1.XML");
    ASSERT_NE(document, nullptr);
    ASSERT_FALSE(document->extracted.empty());
    EXPECT_EQ(ReadBytes(document->extracted), kDocument);
    EXPECT_EQ(document->extracted.parent_path().parent_path(), ProgramTemporaryBase().folder);
    EXPECT_TRUE(document->extracted.filename().string().starts_with("member-"));
    EXPECT_EQ(budget.extracted, 2 * (sizeof kDocument - 1));
    EXPECT_EQ(ExtractedDocumentShownAs(fs::canonical(document->extracted)),
              fs::path(archive.string() + "!/IMG_1/DIM_1.XML"));

    // What the walk asks of the files a document names: whether the archive holds them, and their size.
    EXPECT_EQ(ArchivedMemberSize(archive, "IMG_1/IMG_1_R1C1.JP2"), sizeof kDocument - 1);
    EXPECT_EQ(ArchivedMemberSize(archive, "IMG_1/MISSING_R1C2.JP2"), std::nullopt);
    EXPECT_EQ(ArchivedMemberSize(archive, "../ESCAPED.XML"), std::nullopt);
    EXPECT_EQ(ExtractedCopyOf(archive, "IMG_1/DIM_1.XML"), document->extracted);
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
      EXPECT_FALSE(Member(listing, name) != nullptr && Member(listing, name)->head.has_value()) << name;
      const ArchiveMember* member = Member(listing, name);
      ASSERT_NE(member, nullptr) << name;
      EXPECT_TRUE(member->extracted.empty()) << name;
      EXPECT_EQ(member->refused, "") << name;
    }
    EXPECT_TRUE(Member(listing, "IMG_1")->folder);
    for (const std::string& name : {std::string("../ESCAPED.XML"), outside}) {
      const ArchiveMember* member = Member(listing, name);
      ASSERT_NE(member, nullptr) << name;
      EXPECT_NE(member->refused, "") << name;
      EXPECT_TRUE(member->extracted.empty()) << name;
    }
    EXPECT_FALSE(fs::exists(folder.Path().parent_path() / "ESCAPED.XML"));
    EXPECT_FALSE(fs::exists(outside));
    // Beside the archive nothing new: only the archives written so far.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder.Path())) {
      EXPECT_TRUE(IsArchiveName(entry.path())) << entry.path();
    }
  }
}

TEST(HostArchiveReader, ArchiveBombsAreBounded) {
  const TempFolder folder;
  const std::string zeros = LargeDocument(8 << 20, true);
  const std::string dense = LargeDocument(300 << 10, false);
  ArchiveLimits small;
  small.documentBytes = 200 << 10;
  ArchiveLimits run;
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
    ArchiveBudget budget{c.limits};
    const ArchiveListing listing = ReadArchive(archive, budget);
    EXPECT_LE(budget.extracted, c.limits.runBytes);
    if (c.refusedAt.empty()) {
      EXPECT_TRUE(Contains(listing.unreadable, c.reason)) << listing.unreadable;
      EXPECT_LT(listing.members.size(), c.entries.size());
      continue;
    }
    EXPECT_EQ(listing.unreadable.empty(), !c.stops) << listing.unreadable;
    const ArchiveMember* refused = Member(listing, c.refusedAt);
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(Contains(refused->refused, c.reason)) << refused->refused;
    EXPECT_TRUE(Contains(refused->refused, "archive bomb")) << refused->refused;
    EXPECT_TRUE(refused->extracted.empty());
    for (const ArchiveMember& member : listing.members) {
      if (!member.extracted.empty()) {
        EXPECT_LE(fs::file_size(member.extracted), c.limits.documentBytes);
      }
    }
  }
}

TEST(HostArchiveReader, ArchivesThatCannotBeReadSayWhy) {
  const TempFolder folder;
  const fs::path whole = folder.Path() / "whole.zip";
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
      EXPECT_TRUE(member.extracted.empty() || ReadBytes(member.extracted).size() == member.size) << c.what;
    }
  }
}

}  // namespace
