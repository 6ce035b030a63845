// The members of the value classes and documents that are not written in the public header.
#include <algorithm>

#include "platform/dimap_library.h"

DimapDocument::~DimapDocument() = default;

DimapPolynomialQuaternions::DimapPolynomialQuaternions(double offset, double scale, int32_t order,
                                                       const double (&q)[4][kCoefficients])
    : offset_(offset), scale_(scale), order_(order) {
  for (int component = 0; component < 4; ++component) {
    std::copy(std::begin(q[component]), std::end(q[component]), std::begin(q_[component]));
  }
}

double DimapPolynomialQuaternions::Coefficient(int component, int index) const {
  if (index < 0 || index >= kCoefficients) return 0.0;
  return q_[component][index];
}
