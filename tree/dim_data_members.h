// The members of every record of tree/dim_data.h, listed once: for each record its members in
// declaration order, each with the name the JSON writes, its pointer-to-member and its kind. The
// release of a tree, the host's JSON writer and the tests' tree builder all walk these lists, and
// the checks at the end of this header refuse a list that misses, repeats or mistypes a member.
//
// Kinds: a text (host string), a double, an int32, a record (a pointer to a block holding one
// record), a cell (a block that holds nothing but one pointer to a record), an array (a pointer to
// a block of `count` records, its count another member of the same record) and an embedded array
// (a fixed number of doubles inside the record).
#ifndef PLEIADES_TREE_DIM_DATA_MEMBERS_H
#define PLEIADES_TREE_DIM_DATA_MEMBERS_H

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "tree/dim_data.h"

namespace pleiades::members {

// Whether the importer writes a member. A never-filled member belongs to the layout only: it stays
// null or 0.0 in every tree the importer builds (and everything below it with it).
enum class Filling { kByImporter, kNever };
inline constexpr Filling kNever = Filling::kNever;

template <class Record>
struct Text {
  std::string_view name;
  ZkChar* Record::*member;
  Filling filling = Filling::kByImporter;
};

template <class Record>
struct Double {
  std::string_view name;
  double Record::*member;
  Filling filling = Filling::kByImporter;
};

template <class Record>
struct Int32 {
  std::string_view name;
  int32_t Record::*member;
  Filling filling = Filling::kByImporter;
};

template <class Record, class Target>
struct RecordRef {
  std::string_view name;
  Target* Record::*member;
  Filling filling = Filling::kByImporter;
};

template <class Record, class Target>
struct Cell {
  std::string_view name;
  Target** Record::*member;
  Filling filling = Filling::kByImporter;
};

template <class Record, class Item>
struct Array {
  std::string_view name;
  Item* Record::*member;
  int32_t Record::*count;  // an Int32 member listed before the array
  Filling filling = Filling::kByImporter;
};

template <class Record, std::size_t N>
struct Embedded {
  std::string_view name;
  double (Record::*member)[N];
  Filling filling = Filling::kByImporter;
};

// MembersOf<Record>::list: the tuple of a record's member descriptions, in declaration order.
template <class Record>
struct MembersOf;

template <class Record>
concept Described = requires {
  MembersOf<Record>::list;
};

// Calls visit(description) for each member of Record, in declaration order.
template <Described Record, class Visitor>
constexpr void VisitMembers(Visitor&& visit) {
  std::apply([&](const auto&... member) { (visit(member), ...); }, MembersOf<Record>::list);
}

// ---- Reserved family: never created by the importer ------------------------------------------

template <>
struct MembersOf<DimReservedTriple> {
  using R = DimReservedTriple;
  static constexpr std::tuple list{Double<R>{"value1", &R::value1}, Double<R>{"value2", &R::value2},
                                   Double<R>{"value3", &R::value3}};
};

template <>
struct MembersOf<DimReservedLeaf> {
  using R = DimReservedLeaf;
  static constexpr std::tuple list{Text<R>{"text1", &R::text1}, Text<R>{"text2", &R::text2},
                                   RecordRef<R, DimReservedTriple>{"triple", &R::triple}};
};

template <>
struct MembersOf<DimReservedNested> {
  using R = DimReservedNested;
  static constexpr std::tuple list{Text<R>{"text1", &R::text1}, Text<R>{"text2", &R::text2},
                                   RecordRef<R, DimReservedLeaf>{"leaf", &R::leaf}};
};

template <>
struct MembersOf<DimReservedEntry> {
  using R = DimReservedEntry;
  static constexpr std::tuple list{Text<R>{"text1", &R::text1}, Text<R>{"text2", &R::text2},
                                   Double<R>{"value1", &R::value1}};
};

template <>
struct MembersOf<DimReservedGroupA> {
  using R = DimReservedGroupA;
  static constexpr std::tuple list{Text<R>{"text1", &R::text1}, Text<R>{"text2", &R::text2},
                                   RecordRef<R, DimReservedEntry>{"entry", &R::entry},
                                   RecordRef<R, DimReservedNested>{"nested", &R::nested}};
};

template <>
struct MembersOf<DimReservedEntryList> {
  using R = DimReservedEntryList;
  static constexpr std::tuple list{Int32<R>{"count", &R::count},
                                   Array<R, DimReservedEntry>{"items", &R::items, &R::count}};
};

template <>
struct MembersOf<DimReservedListOwner> {
  using R = DimReservedListOwner;
  static constexpr std::tuple list{Text<R>{"text1", &R::text1}, Text<R>{"text2", &R::text2},
                                   RecordRef<R, DimReservedEntryList>{"entryList", &R::entryList}};
};

template <>
struct MembersOf<DimReservedGroupB> {
  using R = DimReservedGroupB;
  static constexpr std::tuple list{Text<R>{"text1", &R::text1}, Text<R>{"text2", &R::text2},
                                   RecordRef<R, DimReservedListOwner>{"listOwner", &R::listOwner}};
};

template <>
struct MembersOf<DimReservedTexts> {
  using R = DimReservedTexts;
  static constexpr std::tuple list{Text<R>{"text1", &R::text1}, Text<R>{"text2", &R::text2},
                                   Text<R>{"text3", &R::text3}, Text<R>{"text4", &R::text4}};
};

template <>
struct MembersOf<DimReservedDetail> {
  using R = DimReservedDetail;
  static constexpr std::tuple list{Text<R>{"text1", &R::text1}, Text<R>{"text2", &R::text2},
                                   Text<R>{"text3", &R::text3}, Double<R>{"value1", &R::value1}};
};

template <>
struct MembersOf<DimReservedGroupC> {
  using R = DimReservedGroupC;
  static constexpr std::tuple list{Text<R>{"text1", &R::text1}, Text<R>{"text2", &R::text2},
                                   Text<R>{"text3", &R::text3}, RecordRef<R, DimReservedDetail>{"detail", &R::detail}};
};

// ---- Sections ----------------------------------------------------------------------------------

template <>
struct MembersOf<DimMetadataId> {
  using R = DimMetadataId;
  static constexpr std::tuple list{Text<R>{"reservedText", &R::reservedText, kNever}, Text<R>{"profile", &R::profile}};
};

template <>
struct MembersOf<DimFrameVertex> {
  using R = DimFrameVertex;
  static constexpr std::tuple list{Double<R>{"lon", &R::lon}, Double<R>{"lat", &R::lat}, Double<R>{"row", &R::row},
                                   Double<R>{"col", &R::col}};
};

template <>
struct MembersOf<DimFrameVertices> {
  using R = DimFrameVertices;
  static constexpr std::tuple list{Int32<R>{"count", &R::count},
                                   Array<R, DimFrameVertex>{"vertices", &R::vertices, &R::count}};
};

template <>
struct MembersOf<DimProjection> {
  using R = DimProjection;
  static constexpr std::tuple list{Text<R>{"projType", &R::projType},
                                   Text<R>{"projName", &R::projName},
                                   Text<R>{"projCode", &R::projCode},
                                   RecordRef<R, DimReservedGroupA>{"reservedGroupA", &R::reservedGroupA, kNever},
                                   RecordRef<R, DimReservedGroupB>{"reservedGroupB", &R::reservedGroupB, kNever},
                                   RecordRef<R, DimReservedTexts>{"reservedTexts", &R::reservedTexts, kNever}};
};

template <>
struct MembersOf<DimCoordRefSys> {
  using R = DimCoordRefSys;
  static constexpr std::tuple list{RecordRef<R, DimProjection>{"projection", &R::projection},
                                   RecordRef<R, DimReservedGroupC>{"reservedGroupC", &R::reservedGroupC, kNever}};
};

template <>
struct MembersOf<DimRasterCS> {
  using R = DimRasterCS;
  static constexpr std::tuple list{Text<R>{"reservedText", &R::reservedText, kNever},
                                   Int32<R>{"pixelOrigin", &R::pixelOrigin}};
};

template <>
struct MembersOf<DimRasterDimensions> {
  using R = DimRasterDimensions;
  static constexpr std::tuple list{Double<R>{"nCols", &R::nCols}, Double<R>{"nRows", &R::nRows},
                                   Double<R>{"nBands", &R::nBands}};
};

template <>
struct MembersOf<DimRasterEncoding> {
  using R = DimRasterEncoding;
  static constexpr std::tuple list{Text<R>{"dataType", &R::dataType}, Int32<R>{"nBits", &R::nBits},
                                   Text<R>{"byteOrder", &R::byteOrder}, Text<R>{"bandsLayout", &R::bandsLayout},
                                   Double<R>{"skipBytes", &R::skipBytes}};
};

template <>
struct MembersOf<DimSceneSource> {
  using R = DimSceneSource;
  static constexpr std::tuple list{Text<R>{"reservedText1", &R::reservedText1, kNever},
                                   Text<R>{"reservedText2", &R::reservedText2, kNever},
                                   Text<R>{"reservedText3", &R::reservedText3, kNever},
                                   Text<R>{"reservedText4", &R::reservedText4, kNever},
                                   Text<R>{"imagingMode", &R::imagingMode},
                                   Text<R>{"reservedText5", &R::reservedText5, kNever},
                                   Double<R>{"reservedValue1", &R::reservedValue1, kNever},
                                   Double<R>{"incidenceAngle", &R::incidenceAngle},
                                   Double<R>{"viewingAngleAcrossTrack", &R::viewingAngleAcrossTrack},
                                   Double<R>{"reservedValue2", &R::reservedValue2, kNever},
                                   Double<R>{"reservedValue3", &R::reservedValue3, kNever},
                                   Double<R>{"reservedValue4", &R::reservedValue4, kNever},
                                   Double<R>{"reservedValue5", &R::reservedValue5, kNever},
                                   Text<R>{"reservedText6", &R::reservedText6, kNever}};
};

template <>
struct MembersOf<DimSourceInformation> {
  using R = DimSourceInformation;
  static constexpr std::tuple list{Text<R>{"reservedText1", &R::reservedText1, kNever},
                                   Text<R>{"reservedText2", &R::reservedText2, kNever},
                                   Text<R>{"reservedText3", &R::reservedText3, kNever},
                                   Cell<R, DimFrameVertices>{"frameVertices", &R::frameVertices, kNever},
                                   RecordRef<R, DimSceneSource>{"sceneSource", &R::sceneSource}};
};

template <>
struct MembersOf<DimSources> {
  using R = DimSources;
  static constexpr std::tuple list{Int32<R>{"count", &R::count},
                                   Array<R, DimSourceInformation>{"items", &R::items, &R::count}};
};

template <>
struct MembersOf<DimEphemerisPoint> {
  using R = DimEphemerisPoint;
  static constexpr std::tuple list{Text<R>{"time", &R::time},   Double<R>{"relTime", &R::relTime},
                                   Double<R>{"posX", &R::posX}, Double<R>{"posY", &R::posY},
                                   Double<R>{"posZ", &R::posZ}, Double<R>{"velX", &R::velX},
                                   Double<R>{"velY", &R::velY}, Double<R>{"velZ", &R::velZ}};
};

template <>
struct MembersOf<DimEphemerisPoints> {
  using R = DimEphemerisPoints;
  static constexpr std::tuple list{Int32<R>{"count", &R::count},
                                   Array<R, DimEphemerisPoint>{"points", &R::points, &R::count}};
};

template <>
struct MembersOf<DimEphemeris> {
  using R = DimEphemeris;
  static constexpr std::tuple list{
      Double<R>{"reservedValue1", &R::reservedValue1, kNever}, Double<R>{"reservedValue2", &R::reservedValue2, kNever},
      Double<R>{"reservedValue3", &R::reservedValue3, kNever}, RecordRef<R, DimEphemerisPoints>{"points", &R::points}};
};

template <>
struct MembersOf<DimQuaternionPolynomials> {
  using R = DimQuaternionPolynomials;
  static constexpr std::tuple list{Double<R>{"offset", &R::offset},
                                   Double<R>{"scale", &R::scale},
                                   Int32<R>{"order", &R::order},
                                   Embedded<R, 6>{"q0Coeffs", &R::q0Coeffs},
                                   Embedded<R, 6>{"q1Coeffs", &R::q1Coeffs},
                                   Embedded<R, 6>{"q2Coeffs", &R::q2Coeffs},
                                   Embedded<R, 6>{"q3Coeffs", &R::q3Coeffs}};
};

template <>
struct MembersOf<DimQuaternion> {
  using R = DimQuaternion;
  static constexpr std::tuple list{Text<R>{"time", &R::time}, Double<R>{"relTime", &R::relTime},
                                   Double<R>{"q0", &R::q0},   Double<R>{"q1", &R::q1},
                                   Double<R>{"q2", &R::q2},   Double<R>{"q3", &R::q3}};
};

template <>
struct MembersOf<DimQuaternionList> {
  using R = DimQuaternionList;
  static constexpr std::tuple list{Int32<R>{"count", &R::count},
                                   Array<R, DimQuaternion>{"items", &R::items, &R::count}};
};

template <>
struct MembersOf<DimAttitudes> {
  using R = DimAttitudes;
  static constexpr std::tuple list{RecordRef<R, DimQuaternionPolynomials>{"polynomials", &R::polynomials},
                                   RecordRef<R, DimQuaternionList>{"list", &R::list}};
};

template <>
struct MembersOf<DimTimeStamp> {
  using R = DimTimeStamp;
  static constexpr std::tuple list{Double<R>{"linePeriod", &R::linePeriod}, Text<R>{"referenceTime", &R::referenceTime},
                                   Double<R>{"referenceLine", &R::referenceLine},
                                   Double<R>{"referenceColumn", &R::referenceColumn}};
};

template <>
struct MembersOf<DimInstrumentConfiguration> {
  using R = DimInstrumentConfiguration;
  static constexpr std::tuple list{Double<R>{"focalLength", &R::focalLength},
                                   Double<R>{"detectorSizeX", &R::detectorSizeX},
                                   Double<R>{"detectorSizeY", &R::detectorSizeY}};
};

template <>
struct MembersOf<DimLookAnglePolynomial> {
  using R = DimLookAnglePolynomial;
  static constexpr std::tuple list{Double<R>{"xCoeff0", &R::xCoeff0}, Double<R>{"xCoeff1", &R::xCoeff1},
                                   Double<R>{"yCoeff0", &R::yCoeff0}, Double<R>{"yCoeff1", &R::yCoeff1}};
};

template <>
struct MembersOf<DimLookAngles> {
  using R = DimLookAngles;
  static constexpr std::tuple list{Int32<R>{"count", &R::count},
                                   Array<R, DimLookAnglePolynomial>{"polynomials", &R::polynomials, &R::count}};
};

template <>
struct MembersOf<DimSensorModel> {
  using R = DimSensorModel;
  static constexpr std::tuple list{RecordRef<R, DimTimeStamp>{"timeStamp", &R::timeStamp},
                                   RecordRef<R, DimInstrumentConfiguration>{"instrument", &R::instrument},
                                   RecordRef<R, DimLookAngles>{"lookAngles", &R::lookAngles}};
};

template <>
struct MembersOf<DimGeometry> {
  using R = DimGeometry;
  static constexpr std::tuple list{RecordRef<R, DimEphemeris>{"ephemeris", &R::ephemeris},
                                   Cell<R, DimAttitudes>{"attitudes", &R::attitudes},
                                   RecordRef<R, DimSensorModel>{"sensorModel", &R::sensorModel}};
};

template <>
struct MembersOf<DimData> {
  using R = DimData;
  static constexpr std::tuple list{RecordRef<R, DimMetadataId>{"metadataId", &R::metadataId},
                                   Cell<R, DimFrameVertices>{"frameVertices", &R::frameVertices},
                                   RecordRef<R, DimCoordRefSys>{"coordRefSys", &R::coordRefSys},
                                   RecordRef<R, DimRasterCS>{"rasterCS", &R::rasterCS},
                                   RecordRef<R, DimRasterDimensions>{"rasterDimensions", &R::rasterDimensions},
                                   RecordRef<R, DimRasterEncoding>{"rasterEncoding", &R::rasterEncoding},
                                   RecordRef<R, DimSources>{"sources", &R::sources},
                                   RecordRef<R, DimGeometry>{"geometry", &R::geometry}};
};

// ---- What a description says of its member ---------------------------------------------------

template <class T>
struct MemberPointerTraits;
template <class Record, class Type>
struct MemberPointerTraits<Type Record::*> {
  using record = Record;
  using type = Type;
};
// The type of the member a description names (ZkChar*, double, DimEphemeris*, double[6], ...).
template <class Description>
using TypeOf = typename MemberPointerTraits<decltype(Description::member)>::type;

// The records a description leads to: the one pointed to, held in a cell, or held in an array.
template <class Description>
struct Leads {
  using type = void;
};
template <class Record, class Target>
struct Leads<RecordRef<Record, Target>> {
  using type = Target;
};
template <class Record, class Target>
struct Leads<Cell<Record, Target>> {
  using type = Target;
};
template <class Record, class Item>
struct Leads<Array<Record, Item>> {
  using type = Item;
};

// Whether a record points to blocks of its own (texts, records, cells, arrays) that its release gives back.
template <Described Record>
constexpr bool OwnsBlocks() {
  bool owns = false;
  VisitMembers<Record>([&]<class Description>(const Description&) {
    using Type = TypeOf<Description>;
    if constexpr (std::is_pointer_v<Type>) owns = true;
  });
  return owns;
}

// ---- Checks: a list that misses, repeats or mistypes a member does not build -------------------

namespace check {

// Converts to whatever it initialises, to count the scalars a record's brace initialiser takes.
struct AnyScalar {
  template <class T>
  constexpr operator T() const noexcept;  // never defined: used unevaluated only
};

// The number of scalars a brace initialiser of Record takes: its members, each element of an
// embedded array counted once (the braces of an embedded array may be left out).
template <class Record, std::size_t... I>
constexpr bool TakesScalars(std::index_sequence<I...>) {
  return requires { Record{(static_cast<void>(I), AnyScalar{})...}; };
}
template <class Record, std::size_t N = 0>
constexpr std::size_t ScalarCount() {
  if constexpr (!TakesScalars<Record>(std::make_index_sequence<N + 1>())) {
    return N;
  } else {
    return ScalarCount<Record, N + 1>();
  }
}

template <class Description>
constexpr std::size_t ScalarsOf() {
  using Type = TypeOf<Description>;
  if constexpr (std::is_array_v<Type>) {
    return std::extent_v<Type>;
  } else {
    return 1;
  }
}

template <class Record>
constexpr std::size_t DescribedScalars() {
  std::size_t scalars = 0;
  VisitMembers<Record>([&]<class Description>(const Description&) { scalars += ScalarsOf<Description>(); });
  return scalars;
}

// The size of a record laid out as C lays out the described member types in the listed order.
template <class Record>
constexpr std::size_t LaidOutSize() {
  std::size_t end = 0;
  VisitMembers<Record>([&]<class Description>(const Description&) {
    using Type = TypeOf<Description>;
    // NOLINTNEXTLINE(bugprone-sizeof-expression): a member's type may be a pointer, and its size is meant
    end = (end + alignof(Type) - 1) / alignof(Type) * alignof(Type) + sizeof(Type);
  });
  return (end + alignof(Record) - 1) / alignof(Record) * alignof(Record);
}

template <class A, class B>
constexpr bool SameMember(const A& a, const B& b) {
  if constexpr (std::is_same_v<decltype(a.member), decltype(b.member)>) {
    return a.member == b.member;
  } else {
    return false;
  }
}

// Every pair of descriptions names two members and two JSON names.
template <class Record>
constexpr bool EachMemberOnce() {
  bool once = true;
  VisitMembers<Record>([&](const auto& a) {
    int sameMember = 0;
    int sameName = 0;
    VisitMembers<Record>([&](const auto& b) {
      sameMember += SameMember(a, b) ? 1 : 0;
      sameName += a.name == b.name ? 1 : 0;
    });
    once = once && sameMember == 1 && sameName == 1 && !a.name.empty();
  });
  return once;
}

// Every array's count is an Int32 member of the list, listed before the array.
template <class Record>
constexpr bool CountsListedBeforeArrays() {
  bool listed = true;
  VisitMembers<Record>([&]<class Description>(const Description& array) {
    if constexpr (!std::is_void_v<typename Leads<Description>::type> && requires { array.count; }) {
      bool before = false;
      bool reached = false;
      VisitMembers<Record>([&](const auto& other) {
        if constexpr (std::is_same_v<std::remove_cvref_t<decltype(other)>, Int32<Record>>) {
          if (!reached && other.member == array.count) before = true;
        }
        if (SameMember(other, array)) reached = true;
      });
      listed = listed && before;
    }
  });
  return listed;
}

// The checks of Record and of every record it leads to.
template <class Record>
constexpr bool DescribedWhole() {
  static_assert(Described<Record>, "a record of the tree has no member list");
  static_assert(DescribedScalars<Record>() == ScalarCount<Record>(), "a member list misses a member");
  static_assert(LaidOutSize<Record>() == sizeof(Record), "a member list mistypes or misorders a member");
  static_assert(EachMemberOnce<Record>(), "a member list names a member or a JSON name twice");
  static_assert(CountsListedBeforeArrays<Record>(), "an array's count is not listed before it");
  bool whole = true;
  VisitMembers<Record>([&]<class Description>(const Description&) {
    using Next = typename Leads<Description>::type;
    if constexpr (!std::is_void_v<Next>) whole = whole && DescribedWhole<Next>();
  });
  return whole;
}

static_assert(DescribedWhole<DimData>());

}  // namespace check

}  // namespace pleiades::members

#endif  // PLEIADES_TREE_DIM_DATA_MEMBERS_H
