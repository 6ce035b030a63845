// The walk with its folders' heads read on several threads gives the items one thread gives, in
// the same order; and a scene's worker reads its fields and named files from one reading of its
// document, as the two readings they replace gave them, also when the document has gone or changed
// since the walk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "host/program/delivery.h"
#include "host/program/dimap_head.h"
#include "host/program/named_files.h"
#include "host/program/scene_document.h"
#include "tests/support/document_folders.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Everything an item says, as one text, so that two walks compare whole (an extracted copy by what
// it is: each walk extracts the archive again, under names of its own).
std::string Described(const DeliveryItem& item) {
  const char* kind = item.KindName();
  const std::string fieldsFrom =
      !item.extracted.empty() && item.fieldsFrom == item.extracted ? "the extracted copy" : item.fieldsFrom.string();
  return std::to_string(static_cast<int>(item.role)) + "|" + item.path.string() + "|" + item.document.string() + "|" +
         (item.byImage ? "image" : "document") + "|" + (kind != nullptr ? kind : "-") + "|" +
         std::to_string(static_cast<int>(item.fileType)) + "|" + item.description + "|" + item.duplicateOf.string() +
         "|" + (item.extracted.empty() ? "" : "extracted") + "|" + fieldsFrom;
}

std::vector<std::string> Walked(const std::vector<fs::path>& operands, DeliveryOptions options) {
  std::vector<std::string> items;
  for (const DeliveryItem& item : FindDeliveryItems(operands, options)) items.push_back(Described(item));
  return items;
}

// A delivery of many folders with what the walk must tell apart: scenes by document and by image,
// a copy of a document beside it naming its tile (a duplicate), a component, a broken document,
// a FIFO in a document's place, a file that is no scene, a lone image, folders nested, a link to a
// folder walked elsewhere, a link back up (a loop), and an archive.
struct Delivery {
  TempFolder folder;
  fs::path Make(const std::string& name, const fs::path& from) const { return folder.Copy(from, name); }
  Delivery() {
    for (int copy = 0; copy < 24; ++copy) {
      const std::string order = "ORDER_" + std::to_string(copy % 3) + "/IMG_" + std::to_string(copy) + "/";
      Make(order + "DIM_A.XML", SampleDocument(copy % 2 == 0 ? "phr" : "pneo"));
      Make(order + "RPC_A.XML", SampleRpc(copy % 2 == 0 ? "phr" : "pneo"));
      folder.Write(order + "notes.txt", "no document");
    }
    Make("scene/scene.xml", SampleDocument("phr"));
    Make("scene/scene.tif", SampleImage("phr"));
    folder.Write("scene/lone.tif", "");
    Make("dups/DIM_X.XML", SampleDocument("phr"));
    Make("dups/DIM_X (1).XML", SampleDocument("phr"));
    for (const NamedFile& file : ReadNamedFiles(DeliveryFile::OnDisk(folder.Path() / "dups/DIM_X.XML")).files) {
      if (file.role == NamedFileRole::kTile) folder.Write(file.path.lexically_relative(folder.Path()).string(), "");
    }
    folder.Write("odd/DIM_BROKEN.XML",
                 "<Dimap_Document><Metadata_Identification><METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE>"
                 "</Metadata_Identification><Raster_Data></Wrong>");
    mkfifo((folder.Path() / "odd/DIM_FIFO.XML").c_str(), 0600);
    fs::create_directories(folder.Path() / "deep/a/b/c");
    Make("deep/a/b/c/DIM_DEEP.XML", SampleDocument("pneo"));
    fs::create_symlink("../../../ORDER_1", folder.Path() / "deep/a/b/to-order");
    fs::create_symlink("..", folder.Path() / "deep/a/b/loop");
    WriteArchive(folder.Path() / "order.zip", ArchiveFormat::kZip, FolderEntries(folder.Path() / "ORDER_2"));
  }
};

TEST(HostWalkThreads, ManyThreadsGiveTheItemsOfOne) {
  const Delivery delivery;
  const fs::path root = delivery.folder.Path();
  const std::vector<std::vector<fs::path>> operandLists = {
      {root},
      {root / "ORDER_1", root, root / "ORDER_0/IMG_0/DIM_A.XML"},
      {root / "scene/scene.tif", root / "dups", root / "order.zip", root / "deep"},
  };
  for (const std::vector<fs::path>& operands : operandLists) {
    for (const bool followLinks : {false, true}) {
      for (const bool withFields : {false, true}) {
        SCOPED_TRACE(operands.front().string() + (followLinks ? " following links" : "") +
                     (withFields ? " with fields" : ""));
        const DeliveryOptions one{.followLinks = followLinks, .withFields = withFields, .jobs = 1};
        const std::vector<std::string> expected = Walked(operands, one);
        ASSERT_GT(expected.size(), 10u);
        for (const unsigned jobs : {2u, 8u, 64u}) {
          DeliveryOptions many = one;
          many.jobs = jobs;
          EXPECT_EQ(Walked(operands, many), expected) << jobs << " jobs";
        }
      }
    }
  }
}

// A folder's entries are shown under the folder as it was named, however it is spelled, also when
// the listing its heads were read from serves the walk.
TEST(HostWalkThreads, EntriesKeepTheFolderAsNamed) {
  const Delivery delivery;
  for (const std::string spelled : {"//ORDER_0/", "/./ORDER_0", "/deep/../ORDER_0//"}) {
    const fs::path named = delivery.folder.Path().string() + spelled;
    SCOPED_TRACE(named.string());
    for (const unsigned jobs : {1u, 8u}) {
      const std::vector<DeliveryItem> items = FindDeliveryItems({named}, {.jobs = jobs});
      ASSERT_FALSE(items.empty());
      const std::string prefix = (named / "IMG_").string();
      for (const DeliveryItem& item : items) EXPECT_TRUE(item.path.string().starts_with(prefix)) << item.path;
    }
  }
}

// One reading for both gives what the two readings gave: the fields of ReadDimapHead with them,
// the files of ReadNamedFiles; of a document that is no DIMAP document or does not parse too. A
// processing instruction named as a field's element is no field.
TEST(HostSceneDocument, OneReadingGivesWhatTwoGave) {
  const TempFolder folder;
  std::vector<fs::path> documents = {
      SampleDocument("phr"),
      SampleDocument("pneo"),
      folder.Write("DIM_BROKEN.XML",
                   "<Dimap_Document><Metadata_Identification><METADATA_PROFILE>PHR_SENSOR</METADATA_PROFILE>"
                   "</Metadata_Identification><Product_Information><Delivery_Identification><JOB_ID>J</JOB_ID>"
                   "</Delivery_Identification></Product_Information><Raster_Data></Wrong>"),
      folder.Write("DIM_PI.XML",
                   "<?xml-stylesheet type=\"text/xsl\" href=\"STYLE.XSL\"?><Dimap_Document><Dataset_Identification>"
                   "<?DATASET_NAME not this?><DATASET_NAME>DS</DATASET_NAME></Dataset_Identification>"
                   "<Dataset_Sources><Source_Identification><?Strip_Source no?><Strip_Source><MISSION>PHR</MISSION>"
                   "</Strip_Source></Source_Identification></Dataset_Sources></Dimap_Document>"),
      folder.Write("OTHER.XML", "<Other><DATASET_NAME>DS</DATASET_NAME></Other>"),
      folder.Write("LATE.XML", "<!--" + std::string(70000, ' ') + "--><Dimap_Document/>"),
  };
  for (const fs::path& document : RealDocuments("phr")) documents.push_back(document);
  for (const fs::path& document : documents) {
    SCOPED_TRACE(document.string());
    const SceneDocument read = ReadSceneDocument(document, DeliveryFile::OnDisk(document));
    EXPECT_EQ(read.fields, ReadDimapHead(document, true).fields);
    const NamedFiles named = ReadNamedFiles(DeliveryFile::OnDisk(document));
    EXPECT_EQ(read.files.read, named.read);
    EXPECT_EQ(read.files.unreadable, named.unreadable);
    ASSERT_EQ(read.files.files.size(), named.files.size());
    for (size_t i = 0; i < named.files.size(); ++i) {
      EXPECT_EQ(read.files.files[i].path, named.files[i].path);
      EXPECT_EQ(read.files.files[i].role, named.files[i].role);
      EXPECT_EQ(read.files.files[i].present, named.files[i].present);
    }
  }
  const SceneDocument withPi =
      ReadSceneDocument(folder.Path() / "DIM_PI.XML", DeliveryFile::OnDisk(folder.Path() / "DIM_PI.XML"));
  ASSERT_TRUE(withPi.fields.has_value());
  EXPECT_EQ(withPi.fields->productId, "DS");
  EXPECT_EQ(withPi.fields->mission, "PHR");
  ASSERT_EQ(withPi.files.files.size(), 1u);
  EXPECT_EQ(withPi.files.files[0].role, NamedFileRole::kStyleSheet);
  EXPECT_FALSE(ReadSceneDocument(folder.Path() / "LATE.XML", DeliveryFile::OnDisk(folder.Path() / "LATE.XML"))
                   .fields.has_value());
  // Nothing asked, nothing read.
  const SceneDocument none = ReadSceneDocument({}, {});
  EXPECT_FALSE(none.fields.has_value());
  EXPECT_FALSE(none.files.read);
}

// The walk names where a scene's fields are; by the time its worker reads them the document may
// have gone, or become something no document is: then it has no fields, and its files say why the
// document could not be read, as the reading of its files always said.
TEST(HostSceneDocument, ADocumentGoneSinceTheWalkHasNoFields) {
  const TempFolder folder;
  const fs::path gone = folder.Copy(SampleDocument("phr"), "gone/DIM_A.XML");
  const fs::path swapped = folder.Copy(SampleDocument("pneo"), "swapped/DIM_B.XML");
  const fs::path changed = folder.Copy(SampleDocument("pneo"), "changed/DIM_C.XML");
  std::vector<DeliveryItem> items = FindDeliveryItems({folder.Path()}, {.withFields = true});
  ASSERT_EQ(items.size(), 3u);
  for (const DeliveryItem& item : items) EXPECT_EQ(item.fieldsFrom, item.document);
  fs::remove(gone);
  fs::remove(swapped);
  fs::create_directory(swapped);
  folder.Write("changed/DIM_C.XML", "<Other/>");
  const struct {
    fs::path document;
    std::string why;
  } cases[] = {{changed, ""}, {gone, "No such file or directory"}, {swapped, "not a regular file"}};
  for (size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].document.string());
    ASSERT_EQ(items[i].document, cases[i].document);
    const SceneDocument read = ReadSceneDocument(items[i].fieldsFrom, items[i].DocumentFile());
    EXPECT_FALSE(read.fields.has_value());
    EXPECT_EQ(read.files.unreadable, cases[i].why);
    EXPECT_EQ(read.files.unreadable, ReadNamedFiles(items[i].DocumentFile()).unreadable);
  }
}

}  // namespace
