// The coordinate reference system and the name of its projection.
#include <array>
#include <new>
#include <stdexcept>

#include "core/host_blocks.h"
#include "import/section_readers.h"

namespace pleiades {

namespace {
// A document's projection code is turned into a coordinate system name. ProjectionNameFromCode
// skips an optional prefix of these five characters, looks the number up in the projection engine
// and hands the object it finds to CoordSysName, which copies the name. ReadCoordRefSys stores
// that name beside the document's own type and code texts.
constexpr int32_t kEpsgPrefixLength = 5;
}

ZkChar* CoordSysName(const ZkCoordSys* coordSys) {
  std::array<ZkChar, ZK_PE_NAME_SIZE> name{};
  const ZkChar* chosen = name.data();
  if (zkawp_PE_pe_projcs_p(coordSys) != 0) {
    zkawp_PE_pe_projcs_name(coordSys, name.data());
  } else if (zkawp_PE_pe_geogcs_p(coordSys) != 0) {
    zkawp_PE_pe_geogcs_name(coordSys, name.data());
  } else {
    chosen = zkprj_ProjectionNameUnknown();
  }
  // The chosen name may lie in the local array, so the caller must get a copy that outlives this
  // call.
  ZkChar* copy = zkstr_Duplicate(chosen);
  if (copy == nullptr) throw std::bad_alloc();  // the heap refused the copy
  return copy;
}

ZkChar* ProjectionNameFromCode(const DimapCoordRefSys& crs) {
  int32_t number = 0;
  {
    const HostBlock<ZkChar> code(NewHostText(crs.ProjCodeGet()));
    // Null here means an empty code text, since NewHostText throws when a text with content cannot
    // be copied.
    if (!code) return nullptr;
    const ZkChar* digits = code.get();
    // Both "EPSG:32631" and "32631" end up as the number 32631.
    if (zkstr_Eqnic(digits, u"epsg:", kEpsgPrefixLength) != 0) digits += kEpsgPrefixLength;
    number = zktxt_Text_atoi(digits);
  }
  const ZkCoordSys* coordSys = zkawp_PE_pe_factory_geogcs(number);
  if (coordSys == nullptr) coordSys = zkawp_PE_pe_factory_projcs(number);
  if (coordSys == nullptr) throw std::runtime_error("Invalid epsgCode");
  return CoordSysName(coordSys);
}

void ReadCoordRefSys(const PleiadesDimapDocument& document, DimCoordRefSys& crs) {
  const DimapCoordRefSys from = document.CoordRefSysGet();
  crs.projection = NewHostRecord<DimProjection>();
  DimProjection& projection = *crs.projection;
  projection.projType = NewHostText(from.ProjTypeGet());
  projection.projName = ProjectionNameFromCode(from);
  projection.projCode = NewHostText(from.ProjCodeGet());
}

}  // namespace pleiades
