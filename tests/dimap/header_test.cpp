// The public header of the DIMAP library compiles on its own and shows nothing of pugixml; the value
// class whose members live in the library keeps what it is given.
#include "platform/dimap_library.h"

#ifdef PUGIXML_VERSION
#error "platform/dimap_library.h must not show pugixml"
#endif

#include <gtest/gtest.h>

TEST(DimapHeader, QuaternionPolynomialsGiveZeroBeyondTheirCoefficients) {
  const double q[4][DimapPolynomialQuaternions::kCoefficients] = {
      {1, 2, 3, 0, 0, 0}, {4, 5, 0, 0, 0, 0}, {6, 0, 0, 0, 0, 0}, {7, 8, 9, 10, 11, 12}};
  const DimapPolynomialQuaternions polynomials(30.5, 0.75, 5, q);
  EXPECT_EQ(polynomials.OffsetGet(), 30.5);
  EXPECT_EQ(polynomials.ScaleGet(), 0.75);
  EXPECT_EQ(polynomials.OrderGet(), 5);
  EXPECT_EQ(polynomials.Q0Get(2), 3);
  EXPECT_EQ(polynomials.Q1Get(1), 5);
  EXPECT_EQ(polynomials.Q2Get(0), 6);
  EXPECT_EQ(polynomials.Q3Get(5), 12);
  EXPECT_EQ(polynomials.Q3Get(6), 0);
  EXPECT_EQ(polynomials.Q0Get(-1), 0);

  const DimapPolynomialQuaternions none;
  EXPECT_EQ(none.OrderGet(), 0);
  EXPECT_EQ(none.Q0Get(0), 0);
}
