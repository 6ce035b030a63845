// The 201 samples of orbit and attitude, in the host's order of operations.
#include "model/sample_table.h"

#include "model/attitude.h"
#include "model/interpolation.h"

namespace pleiades {

bool FillSampleTable(double linePeriod, double nRows, double referenceSecondsOfDay, const DimEphemerisPoints& ephemeris,
                     const DimAttitudes& attitudes, GenericSample samples[kSampleCount]) noexcept {
  const double start = -2.0 * linePeriod;
  const double end = linePeriod * (nRows + 1.0);
  const double step = (end - start) / (static_cast<double>(kSampleCount) - 1.0);
  double times[kSampleCount];
  for (int32_t k = 0; k < kSampleCount; ++k) {
    times[k] = start + step * static_cast<double>(k);
    samples[k].relTime = times[k];
  }

  // The table is made in passes over all sample times rather than one sample after another: every
  // value is computed by the same operations from the same operands, so the doubles are the same,
  // but the passes without a call in them run several samples at once in the vector units.
  // Attitude: the polynomials are evaluated on seconds of day, u = ((t + referenceSecondsOfDay) −
  // offset) / scale, with all six coefficients whatever their order says; the list is interpolated on t.
  double q0[kSampleCount], q1[kSampleCount], q2[kSampleCount], q3[kSampleCount];
  const QuaternionColumns quaternions{q0, q1, q2, q3};
  if (const DimQuaternionPolynomials* polynomials = attitudes.polynomials; polynomials != nullptr) {
    EvaluateQuinticColumns(kSampleCount, times, referenceSecondsOfDay, polynomials->offset, polynomials->scale,
                           polynomials->q0Coeffs, polynomials->q1Coeffs, polynomials->q2Coeffs, polynomials->q3Coeffs,
                           quaternions);
  } else {
    const SampleTimeOrder listOrder = TimeOrderOf(attitudes.list);
    // Neighbouring sample times mostly share their windows; their denominators are computed once.
    LagrangeDenominators listDenominators;
    // Two sample times at a time, so that the arithmetic of one runs while the other's waits.
    int32_t k = 0;
    for (; k + 1 < kSampleCount; k += 2) {
      double first[4];
      double second[4];
      if (!InterpolateQuaternionPair(&times[k], attitudes.list, first, second, listOrder, &listDenominators)) {
        return false;
      }
      q0[k] = first[0];
      q1[k] = first[1];
      q2[k] = first[2];
      q3[k] = first[3];
      q0[k + 1] = second[0];
      q1[k + 1] = second[1];
      q2[k + 1] = second[2];
      q3[k + 1] = second[3];
    }
    for (; k < kSampleCount; ++k) {
      double q[4];
      if (!InterpolateQuaternion(times[k], attitudes.list, q, listOrder, &listDenominators)) return false;
      q0[k] = q[0];
      q1[k] = q[1];
      q2[k] = q[2];
      q3[k] = q[3];
    }
  }
  double y1[kSampleCount], x1[kSampleCount], sine2[kSampleCount], y3[kSampleCount], x3[kSampleCount];
  const AngleArgumentColumns arguments{y1, x1, sine2, y3, x3};
  AngleArgumentsOf(kSampleCount, quaternions, arguments);
  AnglesOfArguments(kSampleCount, arguments, samples);

  const SampleTimeOrder ephemerisOrder = TimeOrderOf(&ephemeris);
  LagrangeDenominators ephemerisDenominators;
  const auto copyOrbit = [samples](int32_t k, const DimEphemerisPoint& query) {
    GenericSample& sample = samples[k];
    sample.posX = query.posX;
    sample.posY = query.posY;
    sample.posZ = query.posZ;
    sample.velX = query.velX;
    sample.velY = query.velY;
    sample.velZ = query.velZ;
  };
  int32_t k = 0;
  for (; k + 1 < kSampleCount; k += 2) {
    DimEphemerisPoint first{};
    DimEphemerisPoint second{};
    first.relTime = times[k];
    second.relTime = times[k + 1];
    if (!InterpolateEphemerisPair(first, second, &ephemeris, ephemerisOrder, &ephemerisDenominators)) return false;
    copyOrbit(k, first);
    copyOrbit(k + 1, second);
  }
  for (; k < kSampleCount; ++k) {
    DimEphemerisPoint query{};
    query.relTime = times[k];
    if (!InterpolateEphemeris(&query, &ephemeris, ephemerisOrder, &ephemerisDenominators)) return false;
    copyOrbit(k, query);
  }
  return true;
}

}  // namespace pleiades
