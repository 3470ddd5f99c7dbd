// Copies of the key turned clockwise. Each is a new matrix made from the key as entered;
// the key itself is left unchanged.
#pragma once

#include <optional>

#include "core/matrix.h"

// Degrees clockwise, in the order the key is tried.
enum class Orientation { as_entered = 0, turned_90 = 90, turned_180 = 180, turned_270 = 270 };

// Each gives nothing when the copy's storage cannot be had.
std::optional<Matrix> rotate_90(const Matrix& key);
std::optional<Matrix> rotate_180(const Matrix& key);
std::optional<Matrix> rotate_270(const Matrix& key);
