// The 201 samples of orbit and attitude, in the host's order of operations.
#include "model/sample_table.h"

#include "model/attitude.h"
#include "model/interpolation.h"

namespace pleiades {

namespace {

// In:  t (seconds from the reference time), referenceSecondsOfDay, attitudes.
// Out: q[0..3], the attitude quaternion at t: the polynomials are evaluated on seconds of day,
//      u = ((t + referenceSecondsOfDay) − offset) / scale, with all six coefficients whatever their
//      order says; the list is interpolated on t.
//      listOrder is TimeOrderOf(attitudes.list); listDenominators, those kept over the list.
// Result: false when the list's interpolation window cannot be had.
bool AttitudeAt(double t, double referenceSecondsOfDay, const DimAttitudes& attitudes, SampleTimeOrder listOrder,
                LagrangeDenominators& listDenominators, double q[4]) noexcept {
  const DimQuaternionPolynomials* polynomials = attitudes.polynomials;
  if (polynomials == nullptr) return InterpolateQuaternion(t, attitudes.list, q, listOrder, &listDenominators);
  const double u = ((t + referenceSecondsOfDay) - polynomials->offset) / polynomials->scale;
  q[0] = EvaluateQuintic(polynomials->q0Coeffs, u);
  q[1] = EvaluateQuintic(polynomials->q1Coeffs, u);
  q[2] = EvaluateQuintic(polynomials->q2Coeffs, u);
  q[3] = EvaluateQuintic(polynomials->q3Coeffs, u);
  return true;
}

}  // namespace

bool FillSampleTable(double linePeriod, double nRows, double referenceSecondsOfDay, const DimEphemerisPoints& ephemeris,
                     const DimAttitudes& attitudes, GenericSample samples[kSampleCount]) noexcept {
  const double start = -2.0 * linePeriod;
  const double end = linePeriod * (nRows + 1.0);
  const double step = (end - start) / (static_cast<double>(kSampleCount) - 1.0);
  const SampleTimeOrder ephemerisOrder = TimeOrderOf(&ephemeris);
  const SampleTimeOrder listOrder =
      attitudes.polynomials == nullptr ? TimeOrderOf(attitudes.list) : SampleTimeOrder::kUnknown;
  // Neighbouring sample times mostly share their windows; their denominators are computed once.
  LagrangeDenominators ephemerisDenominators;
  LagrangeDenominators listDenominators;
  for (int32_t k = 0; k < kSampleCount; ++k) {
    GenericSample& sample = samples[k];
    const double t = start + step * static_cast<double>(k);
    sample.relTime = t;

    double q[4];
    if (!AttitudeAt(t, referenceSecondsOfDay, attitudes, listOrder, listDenominators, q)) return false;
    QuaternionToAngles(q[0], q[1], q[2], q[3], &sample.angle1, &sample.angle2, &sample.angle3);

    DimEphemerisPoint query{};
    query.relTime = t;
    if (!InterpolateEphemeris(&query, &ephemeris, ephemerisOrder, &ephemerisDenominators)) return false;
    sample.posX = query.posX;
    sample.posY = query.posY;
    sample.posZ = query.posZ;
    sample.velX = query.velX;
    sample.velY = query.velY;
    sample.velZ = query.velZ;
  }
  return true;
}

}  // namespace pleiades
