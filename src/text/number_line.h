// A line of decimal numbers, as a row of a matrix is printed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "text/output.h"

// Writes numbers[0], ..., numbers[count - 1], each in decimal followed by one
// blank, then a line break; numbers may be null only when count is 0.
void put_number_line(Output& out, const int32_t* numbers, std::size_t count);

// `rows` such lines of `cols` numbers each, lying one after another from
// `numbers` (null only when cols is 0): the rows of a matrix.
void put_number_lines(Output& out, const int32_t* numbers, std::size_t rows, std::size_t cols);

// The bytes put_number_line writes for the same numbers.
std::size_t number_line_size(const int32_t* numbers, std::size_t count);
