/*
 * Moves the point where a straight line of sight meets a height toward the nadir, by the bending
 * of the air above that height.
 */
#include "tools/simulator/refraction.h"

#include <cmath>

#include "tools/simulator/wgs84.h"

namespace simulator {

Vec3 RefractedGroundPoint(Vec3 straight, Vec3 direction, double height) {
  const Geodetic where = GeodeticFromEarthFixed(straight);
  const Vec3 up = EllipsoidNormal(where.lonDeg, where.latDeg);
  const Vec3 down = Normalized(direction);
  const double cosZenith = -Dot(down, up);
  // The line's horizontal part points away from the nadir; its length is sin(theta).
  const Vec3 away = down + cosZenith * up;
  const double sinZenith = Norm(away);
  // A vertical ray does not bend, and its zero length would divide by zero below; a level or
  // rising ray has no landing point here.
  if (sinZenith == 0.0 || cosZenith <= 0.0) return straight;
  // At 30 degrees from the zenith and height 0 this is about 0.77 * 2.216 = 1.71 m.
  const double shift = sinZenith / std::pow(cosZenith, 3) * kSurfaceRefractivity * kRefractivityHeight *
                       std::exp(-height / kRefractivityHeight);
  const Geodetic moved = GeodeticFromEarthFixed(straight - (shift / sinZenith) * away);
  // The step ran along the tangent plane, which leaves the ellipsoid slightly, so the height is
  // set back.
  return EarthFixedFromGeodetic({moved.lonDeg, moved.latDeg, height});
}

}  // namespace simulator
