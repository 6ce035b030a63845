// Readers of the ephemeris and the attitudes.
#include <type_traits>

#include "core/host_blocks.h"
#include "import/section_readers.h"

namespace pleiades {

// A document without orbit points still loads, with a count of 0, so that the host has its tree; the
// generic parameters refuse it (model/generic_parameters.cpp).
void ReadEphemeris(const PleiadesDimapDocument& document, DimEphemerisPoints& points) {
  const std::vector<DimapEphemerisPoint> list = document.EphemerisPointsGet();
  const auto count = static_cast<int32_t>(list.size());
  points.points = NewHostArray<DimEphemerisPoint>(count);
  points.count = count;
  for (int32_t i = 0; i < count; ++i) {
    const DimapEphemerisPoint& from = list[static_cast<size_t>(i)];
    DimEphemerisPoint& point = points.points[i];
    point.time = NewHostText(from.TimeGet());
    const DimapPoint position = from.PositionGet();
    const DimapPoint velocity = from.VelocityGet();
    point.posX = position.XValueGet();
    point.posY = position.YValueGet();
    point.posZ = position.ZValueGet();
    point.velX = velocity.XValueGet();
    point.velY = velocity.YValueGet();
    point.velZ = velocity.ZValueGet();
  }
}

namespace {

// The tree holds a quintic per component, its six coefficients constant term first, and the model
// evaluates all six: so all six are read whatever the order says.
constexpr int kQuaternionCoefficients = DimapPolynomialQuaternions::kCoefficients;
static_assert(std::extent_v<decltype(DimQuaternionPolynomials::q0Coeffs)> == kQuaternionCoefficients);

void ReadQuaternionPolynomials(const DimapPolynomialQuaternions& from, DimQuaternionPolynomials& to) {
  to.offset = from.OffsetGet();
  to.scale = from.ScaleGet();
  to.order = from.OrderGet();
  for (int k = 0; k < kQuaternionCoefficients; ++k) {
    to.q0Coeffs[k] = from.Q0Get(k);
    to.q1Coeffs[k] = from.Q1Get(k);
    to.q2Coeffs[k] = from.Q2Get(k);
    to.q3Coeffs[k] = from.Q3Get(k);
  }
}

void ReadQuaternionList(const std::vector<DimapQuaternion>& from, DimQuaternionList& to) {
  const auto count = static_cast<int32_t>(from.size());
  to.items = NewHostArray<DimQuaternion>(count);
  to.count = count;
  for (int32_t i = 0; i < count; ++i) {
    const DimapQuaternion& quaternion = from[static_cast<size_t>(i)];
    DimQuaternion& item = to.items[i];
    item.q0 = quaternion.Q0Get();
    item.q1 = quaternion.Q1Get();
    item.q2 = quaternion.Q2Get();
    item.q3 = quaternion.Q3Get();
    item.time = NewHostText(quaternion.TimeGet());
  }
}

}  // namespace

void ReadAttitudes(const PleiadesDimapDocument& document, DimAttitudes& attitudes) {
  attitudes.polynomials = nullptr;
  attitudes.list = nullptr;
  const DimapPolynomialQuaternions polynomials = document.QuaternionPolynomialsGet();
  if (polynomials.OrderGet() > 0) {
    attitudes.polynomials = NewHostRecord<DimQuaternionPolynomials>();
    ReadQuaternionPolynomials(polynomials, *attitudes.polynomials);
    return;
  }
  const std::vector<DimapQuaternion> list = document.QuaternionListGet();
  if (list.empty()) return;
  attitudes.list = NewHostRecord<DimQuaternionList>();
  ReadQuaternionList(list, *attitudes.list);
}

}  // namespace pleiades
