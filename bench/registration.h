// The benchmark families of pleiades-bench. Each registers one BM_<Kind>/<input> per input it can run
// on; the inputs live as long as the program.
#ifndef PLEIADES_BENCH_REGISTRATION_H
#define PLEIADES_BENCH_REGISTRATION_H

#include <ostream>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"

// The floor: BM_ReadFile (the bytes into memory) and BM_BareParse (one pugixml parse of those bytes).
void RegisterFloorBenchmarks(const std::vector<BenchInput>& inputs);

// The DIMAP library: BM_DocumentOpen (DimapDocumentFactory::DocumentOpenWithType of the input with its
// own profile, and the document's release) and BM_RootNode (DimapRootNode::Initialize).
void RegisterDimapBenchmarks(const std::vector<BenchInput>& inputs);

// The peers: BM_GdalParse (GDAL's CPLParseXMLFile of the file) and BM_PythonElementTree (the Python
// script peerScript reading the same values, started with the interpreter python as a user would).
void RegisterPeerBenchmarks(const std::vector<BenchInput>& inputs, const std::string& python,
                            const std::string& peerScript);

// Ours, through the exports of the plug-in loaded with dlopen: BM_IsFileValid, BM_IdentifySupportFiles,
// BM_ExtractSensorMetaData, BM_ExtractGenericParams, BM_FreeSensorMetaData and BM_Road. Each input is
// first taken down the road once; one that the plug-in cannot load gets only the first two, and why goes
// to notes. Returns the inputs that load.
struct PluginExports;
std::vector<BenchInput> RegisterPluginBenchmarks(const std::vector<BenchInput>& inputs, const PluginExports& plugin,
                                                 std::vector<std::string>& notes);

// BM_ExtractGenericParams/list_<n>: the generic parameters of small fixture documents whose attitude
// is a quaternion list of n entries, through the exports of the plug-in loaded with dlopen.
void RegisterQuaternionListBenchmarks(const PluginExports& plugin);

// BM_GenParamsFloorAngles/<input> (the 603 atan2 and asin calls of the sample table alone, on the
// input's own arguments) and BM_GenParamsFloorLagrange/<input> (the arithmetic of the table's Lagrange
// interpolations alone) for each loadable input: what no faster generic parameters can do without.
void RegisterGenericParamsFloorBenchmarks(const std::vector<BenchInput>& loadable, const PluginExports& plugin);

// Once each, in fresh processes of this program: BM_FirstProjLookup (the first coordinate-system lookup
// of a process against later ones) and BM_RoadPeakMemory (peak memory of the road on the largest of
// the loadable inputs).
void RegisterProbeBenchmarks(const std::string& pluginPath, const std::vector<BenchInput>& loadable);

// BM_HostHeapPair/threads:N: one host-heap allocation and its release, on one thread and on eight at
// once, with 10^5 other blocks live; PrintHeapPairs writes their section of the closing table.
void RegisterHeapBenchmarks();
void PrintHeapPairs(std::ostream& out);

// BM_GenParamsOwn/<input> and BM_GenParamsBaseline/<input>: the generic parameters of each loadable
// input through ownPlugin and through baselinePlugin (none when empty), each in a fresh process that
// brings the toolkit of its own build.
void RegisterBaselineGenericParamsBenchmarks(const std::vector<BenchInput>& loadable, const std::string& ownPlugin,
                                             const std::string& baselinePlugin);

// BM_RpcFit/<input> (the RPC fitted to the scene's model), BM_Refine200/<input> (refine's work on 200
// control points) and, beside them, BM_RpcCommand/<input> and BM_RefineCommand/<input> (the same
// commands of hostProgram, a process each) for the samples and the real PHR documents among the
// loadable inputs (bench/geometry_commands_bench.cpp); a scene that cannot be prepared goes to notes.
void RegisterGeometryCommandBenchmarks(const std::vector<BenchInput>& loadable, const PluginExports& plugin,
                                       const std::string& hostProgram, std::vector<std::string>& notes);

#endif  // PLEIADES_BENCH_REGISTRATION_H
