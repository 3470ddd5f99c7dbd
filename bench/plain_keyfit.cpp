// keyfit written the plain way, as the yardstick for the real one: printf and
// scanf for every number, a malloc'd table of rows, and the fit search as
// four nested loops over cells. It prints the same bytes for the same input,
// but leaves out the closing key wait, which costs nothing without a terminal.
// Its search is a copy of the plain search (tests/plain_search.h) kept on
// purpose: the yardstick links none of keyfit's code, not even its matrices.
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {

struct Matrix {
  int rows;
  int cols;
  int** cells;
};

Matrix make_matrix(int rows, int cols) {
  Matrix m{rows, cols, nullptr};
  const int height = rows > 0 ? rows : 0;
  const int width = cols > 0 ? cols : 0;
  m.cells = static_cast<int**>(std::malloc(sizeof(int*) * (height > 0 ? height : 1)));
  for (int r = 0; r < height; ++r)
    m.cells[r] = static_cast<int*>(std::calloc(width > 0 ? width : 1, sizeof(int)));
  return m;
}

void free_matrix(Matrix& m) {
  for (int r = 0; r < m.rows; ++r) std::free(m.cells[r]);
  std::free(m.cells);
}

void print_matrix(const Matrix& m) {
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.cols; ++c) std::printf("%d ", m.cells[r][c]);
    std::printf("\n");
  }
}

void read_matrix(Matrix& m) {
  for (int r = 0; r < m.rows; ++r)
    for (int c = 0; c < m.cols; ++c) {
      std::printf("vvedite element [%d][%d]\n", r, c);
      if (std::scanf("%d", &m.cells[r][c]) != 1) {
      }
    }
}

void find_placement(const Matrix& lock, const Matrix& key, int& right, int& down) {
  right = down = -1;
  const long long last_down = static_cast<long long>(lock.rows) - key.rows;
  const long long last_right = static_cast<long long>(lock.cols) - key.cols;
  for (long long d = 0; d <= last_down; ++d)
    for (long long x = 0; x <= last_right; ++x) {
      bool fits = true;
      for (int k = 0; k < key.rows && fits; ++k)
        for (int l = 0; l < key.cols && fits; ++l)
          if (key.cells[k][l] == 1 && lock.cells[d + k][x + l] != 0) fits = false;
      if (fits) {
        right = static_cast<int>(x);
        down = static_cast<int>(d);
        return;
      }
    }
}

Matrix rotate(const Matrix& key, int degrees) {
  const int h = key.rows, w = key.cols;
  Matrix t = degrees == 180 ? make_matrix(h, w) : make_matrix(w, h);
  for (int i = 0; i < t.rows; ++i)
    for (int j = 0; j < t.cols; ++j)
      t.cells[i][j] = degrees == 90    ? key.cells[h - 1 - j][i]
                      : degrees == 180 ? key.cells[h - 1 - i][w - 1 - j]
                                       : key.cells[j][w - 1 - i];
  return t;
}

}  // namespace

int main() {
  int lock_rows = 0, lock_cols = 0, key_rows = 0, key_cols = 0;
  std::printf("vvedite visotu matrizi skvagini\n");
  if (std::scanf("%d", &lock_rows) != 1) {
  }
  std::printf("vvedite shirinu matrizi skvagini\n");
  if (std::scanf("%d", &lock_cols) != 1) {
  }
  std::printf("vvedite visotu matrizi klucha\n");
  if (std::scanf("%d", &key_rows) != 1) {
  }
  std::printf("vvedite shirinu matrizi klucha\n");
  if (std::scanf("%d", &key_cols) != 1) {
  }
  Matrix lock = make_matrix(lock_rows, lock_cols);
  Matrix key = make_matrix(key_rows, key_cols);
  std::printf("vvod matrizi zamka\n");
  read_matrix(lock);
  std::printf("vvod matrizi klucha\n");
  read_matrix(key);
  std::printf("matriza zamka\n");
  print_matrix(lock);
  std::printf("matriza klucha\n");
  print_matrix(key);
  int right, down;
  find_placement(lock, key, right, down);
  if (right == -1)
    std::printf("\nbez povorota kluch ne podxodit\n");
  else
    std::printf("vpravo na %d, vniz na %d, povorot ne nugen\n", right, down);
  for (int degrees : {90, 180, 270}) {
    Matrix turned = rotate(key, degrees);
    std::printf("povorot na %d gradusov\n", degrees);
    print_matrix(turned);
    find_placement(lock, turned, right, down);
    if (right != -1)
      std::printf("vpravo na %d, vniz na %d, podxodit\n", right, down);
    else
      std::printf(degrees == 270 ? "pri povorote na %d gradusov kluch ne podxodit\n"
                                 : "\npri povorote na %d gradusov kluch ne podxodit\n",
                  degrees);
    free_matrix(turned);
  }
  free_matrix(key);
  free_matrix(lock);
  return 0;
}
