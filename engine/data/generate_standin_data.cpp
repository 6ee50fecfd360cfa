// Writes the stand-in images that the build embeds when no real radio data is
// given (see README.md in this folder). The output depends on nothing but this
// file: a fixed seed, its own random generator and integer arithmetic only, so
// every compiler and library produces the same bytes.
//
//   generate_standin_data <output folder>
//
// writes firmware.bin (262144 bytes), boot.bin (1852), transition.bin (905) and
// selection.bin (1367) into the folder.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kFirmwareSize = 262144;
constexpr std::uint8_t kErased = 0xFF;

// splitmix64: small, fully specified, identical everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next() >> 56); }
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }

 private:
  std::uint64_t state_;
};

void PutBe16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value >> 8);
  out[at + 1] = static_cast<std::uint8_t>(value);
}

void PutBe32(Bytes& out, std::size_t at, std::uint32_t value) {
  PutBe16(out, at, value >> 16);
  PutBe16(out, at + 2, value & 0xFFFF);
}

// Instruction-shaped bytes: an opcode from a small, uneven set followed by its
// operands, now and then a return and a two-byte alignment, the way compiled code
// for a 16-bit microcontroller tends to look. Operand bytes may be 0x00 or 0xFF.
void FillCode(Bytes& out, std::size_t begin, std::size_t end, Random& rng) {
  struct Shape {
    std::uint8_t opcode;
    std::uint8_t operands;
  };
  static constexpr Shape kShapes[] = {
      {0x0C, 1}, {0x0D, 1}, {0x19, 1}, {0x1A, 1}, {0x46, 1}, {0x47, 1}, {0x58, 3},
      {0x5E, 3}, {0x68, 1}, {0x69, 1}, {0x6A, 3}, {0x6B, 3}, {0x6D, 1}, {0x79, 3},
      {0x7A, 5}, {0x01, 5}, {0xF8, 1}, {0xE8, 1}, {0xA0, 1}, {0x40, 1}, {0x0A, 1},
  };
  std::size_t at = begin;
  while (at < end) {
    if (rng.Below(40) == 0) {  // end of a routine: return, then align to 2
      out[at++] = 0x54;
      if (at < end) out[at++] = 0x70;
      if ((at & 1) != 0 && at < end) out[at++] = 0x00;
      continue;
    }
    const Shape& shape = kShapes[rng.Below(sizeof kShapes / sizeof kShapes[0])];
    out[at++] = shape.opcode;
    for (int i = 0; i < shape.operands && at < end; ++i) {
      // Addresses and immediates: mostly small, often with a zero high byte.
      std::uint8_t operand = rng.Byte();
      if (i == 0 && rng.Below(3) == 0) operand = 0x00;
      if (i == 0 && rng.Below(9) == 0) operand = 0xFF;
      out[at++] = operand;
    }
  }
}

// Sine of `degrees` (0..359) scaled to +-32767, by Bhaskara's rational
// approximation in integers, so that no floating-point library is involved.
std::int32_t IntegerSine(std::int32_t degrees) {
  const std::int32_t sign = degrees < 180 ? 1 : -1;
  const std::int32_t d = degrees % 180;
  const std::int64_t p = static_cast<std::int64_t>(d) * (180 - d);
  return sign * static_cast<std::int32_t>(32767 * 4 * p / (40500 - p));
}

// Lookup tables a radio's firmware carries: a sine table for tone generation, a
// CRC-16 table, and channel frequencies in 12.5 kHz steps. Returns the end.
std::size_t PutTables(Bytes& out, std::size_t at) {
  for (std::int32_t i = 0; i < 256; ++i, at += 2) {
    PutBe16(out, at, static_cast<std::uint16_t>(IntegerSine(i * 360 / 256)));
  }
  for (std::uint32_t i = 0; i < 256; ++i, at += 2) {
    std::uint32_t crc = i << 8;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
    PutBe16(out, at, crc & 0xFFFF);
  }
  for (std::uint32_t channel = 0; channel < 200; ++channel, at += 4) {
    PutBe32(out, at, 144000000 + channel * 12500);
  }
  return at;
}

// Menu texts, each ended by a zero byte. Returns the end.
std::size_t PutStrings(Bytes& out, std::size_t at) {
  static constexpr std::string_view kTexts[] = {
      "MEMORY", "SCAN",   "SQUELCH", "POWER HI", "POWER LO", "VFO A",        "VFO B",
      "SHIFT+", "SHIFT-", "TONE",    "DCS",      "LOCK",     "BEEP",         "BATTERY LOW",
      "TX INH", "PRIO",   "DUAL W",  "APO",      "RESET?",   "STAND-IN DATA"};
  for (std::string_view text : kTexts) {
    for (char c : text) out[at++] = static_cast<std::uint8_t>(c);
    out[at++] = 0x00;
  }
  return at;
}

Bytes MakeFirmware(Random& rng) {
  Bytes image(kFirmwareSize, kErased);

  // Reset and interrupt vectors: 64 big-endian handler addresses into the code.
  for (std::uint32_t i = 0; i < 64; ++i) PutBe32(image, i * 4, 0x400 + rng.Below(0xB000) * 2);
  // 0x100..0x3FF stays erased: whole blank blocks right at the start.

  FillCode(image, 0x00400, 0x0BE37, rng);  // ends mid-block, the rest of it erased
  PutStrings(image, PutTables(image, 0x0C000));
  // Initialised data with its defaults: whole blocks of 0x00, which are data.
  for (std::size_t at = 0x0D000; at < 0x0D800; ++at) image[at] = 0x00;

  FillCode(image, 0x10000, 0x1B9A1, rng);
  // Configuration words: a block whose only byte other than 0xFF is its last.
  image[0x1C07F] = 0x00;
  // 0x1C080..0x37FFF: a long erased stretch.

  FillCode(image, 0x38000, 0x3E512, rng);
  image[0x3F000] = 0x01;  // a block whose only written byte is its first

  // Identification in the last block, so that the image never ends blank.
  constexpr std::string_view kTrailer = "SELKIN STAND-IN IMAGE - NOT RADIO FIRMWARE";
  std::size_t at = 0x3FF80;
  for (char c : kTrailer) image[at++] = static_cast<std::uint8_t>(c);
  for (; at < kFirmwareSize; ++at) image[at] = static_cast<std::uint8_t>(at & 0x7F);
  return image;
}

Bytes MakeProgram(std::size_t size, Random& rng) {
  Bytes program(size, 0x00);
  FillCode(program, 0, size - 16, rng);
  // A small constant table at the end, as a linker places literals.
  for (std::size_t at = size - 16; at < size; ++at) program[at] = rng.Byte();
  return program;
}

bool Write(const std::string& folder, const char* name, const Bytes& data) {
  const std::string path = folder + "/" + name;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  file.close();
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  Random rng(0x5E1C1A0000000107ull);
  const Bytes firmware = MakeFirmware(rng);
  const Bytes boot = MakeProgram(1852, rng);
  const Bytes transition = MakeProgram(905, rng);
  const Bytes selection = MakeProgram(1367, rng);
  const bool ok = Write(folder, "firmware.bin", firmware) && Write(folder, "boot.bin", boot) &&
                  Write(folder, "transition.bin", transition) &&
                  Write(folder, "selection.bin", selection);
  return ok ? 0 : 1;
}
