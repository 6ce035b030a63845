// Linear least squares by Householder QR, for fits whose normal equations would be too poorly
// conditioned (the rational functions of an RPC model).
#ifndef PLEIADES_SIMULATOR_LEAST_SQUARES_H
#define PLEIADES_SIMULATOR_LEAST_SQUARES_H

#include <vector>

namespace simulator {

// The x minimising |A x - b| for A of `rows` x `columns` (row-major, rows >= columns) and b of
// `rows`. Columns are scaled to unit length first. Throws std::invalid_argument when A has
// (numerically) dependent columns.
std::vector<double> SolveLeastSquares(std::vector<double> a, std::vector<double> b, int rows, int columns);

}  // namespace simulator

#endif  // PLEIADES_SIMULATOR_LEAST_SQUARES_H
