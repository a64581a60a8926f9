// The floor of the benchmark: only what any program of this design must do.
// Reads Qrvdata.sds whole into one buffer, writes it to Qrvdata.out through a
// buffered stream, and reads Qrvdata.out back whole into a second buffer.
#include <fstream>
#include <memory>

int main() {
  std::ifstream in("Qrvdata.sds", std::ios::binary);
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0);
  std::unique_ptr<char[]> input(new char[static_cast<size_t>(length)]);
  in.read(input.get(), length);
  if (!in) return 1;
  std::ofstream out("Qrvdata.out", std::ios::binary | std::ios::trunc);
  out.write(input.get(), length);
  out.close();
  if (!out) return 1;
  std::ifstream back("Qrvdata.out", std::ios::binary);
  std::unique_ptr<char[]> readBack(new char[static_cast<size_t>(length)]);
  back.read(readBack.get(), length);
  return back ? 0 : 1;
}
