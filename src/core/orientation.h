// Copies of the key turned clockwise. Each is a new matrix made from the key as entered;
// the key itself is left unchanged.
#pragma once

#include <optional>

#include "core/matrix.h"

// Each gives nothing when the copy's storage cannot be had.
std::optional<Matrix> rotate_90(const Matrix& key);
std::optional<Matrix> rotate_180(const Matrix& key);
std::optional<Matrix> rotate_270(const Matrix& key);
