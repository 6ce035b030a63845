// The quaternion polynomials of a document: one quintic per component.
#include "model/interpolation.h"

double EvaluateQuintic(const double c[6], double x) noexcept {
  double r = x * c[5];
  r = c[4] + r;
  r = x * r;
  r = c[3] + r;
  r = x * r;
  r = c[2] + r;
  r = x * r;
  r = c[1] + r;
  r = x * r;
  r = c[0] + r;
  return r;
}
