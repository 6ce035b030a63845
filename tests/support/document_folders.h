// Where tests, benchmarks and fuzz seeds find their scenes: the real DIMAP documents delivered beside
// the project (the folder the build was configured with, PLEIADES_SHARED_DIMAP) and the project's
// samples. Nothing else builds these paths.
#ifndef PLEIADES_TESTS_SUPPORT_DOCUMENT_FOLDERS_H
#define PLEIADES_TESTS_SUPPORT_DOCUMENT_FOLDERS_H

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The folder of the real documents, with phr/ and pneo/ below it.
std::filesystem::path RealDocumentsFolder();

// Whether RealDocumentsFolder() holds phr/ and pneo/. A clone without the documents beside it still
// builds and runs every other test; those that need them skip with RealDocumentsMissing().
bool RealDocumentsPresent();
// What a skipped test says: where the documents were looked for and how to provide them.
std::string RealDocumentsMissing();

// First statement of a test (or of its fixture's SetUp) that reads the real documents.
#define SKIP_WITHOUT_REAL_DOCUMENTS() \
  if (!RealDocumentsPresent()) GTEST_SKIP() << RealDocumentsMissing()
// The same for a case whose input may be a real document: skips only when path is one and they are missing.
#define SKIP_WITHOUT_REAL_DOCUMENT(path) \
  if (IsMissingRealDocument(path)) GTEST_SKIP() << RealDocumentsMissing()
bool IsMissingRealDocument(const std::filesystem::path& path);

// The metadata documents of RealDocumentsFolder()/<sensor> (phr or pneo): the files named DIM_*,
// also behind a prefix ("285_DIM_..."), in name order; none when the folder is missing.
std::vector<std::filesystem::path> RealDocuments(std::string_view sensor);

// The real document fileName of RealDocumentsFolder()/<sensor>.
std::filesystem::path RealDocument(std::string_view sensor, std::string_view fileName);

// The measured ground control points of the real 2013 scenes, beside the real documents
// (RealDocumentsFolder()/../gcp, its README.md gives the layout); and the file of the one whose
// name begins with prefix ("285"), empty when missing.
std::filesystem::path RealGcpFolder();
std::filesystem::path RealGcpFile(std::string_view prefix);

// The project's samples/ folder.
std::filesystem::path SamplesFolder();

// The placeholder image samples/<sensor>/*.tif (phr or pneo), and the support file beside it.
// Throw std::runtime_error when the sample is missing.
std::filesystem::path SampleImage(std::string_view sensor);
std::filesystem::path SampleDocument(std::string_view sensor);
// The truth written beside the sample (samples/<sensor>/*_TRUTH.csv) and its fitted RPC model
// (samples/<sensor>/RPC_*.XML). Throw std::runtime_error when missing.
std::filesystem::path SampleTruth(std::string_view sensor);
std::filesystem::path SampleRpc(std::string_view sensor);

#endif  // PLEIADES_TESTS_SUPPORT_DOCUMENT_FOLDERS_H
