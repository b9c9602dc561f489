/*
 * Reads and writes 8-bit RGB PNG files on top of zlib and compares drawn pixel regions with them.
 * ReadPng walks the chunks, joins the compressed data, inflates it in one go and undoes the row
 * filters; WritePng takes the same steps in reverse and chooses a filter for each row.
 * CompareWithGolden uses both: the environment decides whether the stored picture is rewritten or
 * read and checked. Pixels are held as opaque 0xFFRRGGBB throughout, so whole words can be
 * compared.
 */
#include "golden_image.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Each shifted byte is widened to 32 unsigned bits first, so a top byte of 0x80 or more does not
// run into the sign bit of an int. The bytes 00 00 01 40 give 320.
std::uint32_t ReadBigEndian(const unsigned char* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

void AppendBigEndian(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}

// The length counts the data alone, while the checksum covers the type and the data, which is why
// the two are joined in body first. Empty data still makes a chunk of 12 bytes.
void AppendChunk(std::string& out, const char type[4], const std::string& data) {
  AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  AppendBigEndian(out, static_cast<std::uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Picks the neighbour closest to a + b - c. Ties go to a, then b, then c, and the writer must
// break them the same way or rows will not decode. For a = 10, b = 20, c = 15 the estimate is 15,
// so c wins.
int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a);
  const int pb = std::abs(p - b);
  const int pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

// The size is stored in image before it is checked, and the pixels are replaced only after the
// data has been inflated, so image is meaningful only when this returns true. error is set only on
// failure.
bool ReadPng(const std::string& path, GoldenImage& image, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path;
    return false;
  }
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
  if (file.size() < 8 || std::memcmp(bytes, kSignature, 8) != 0) {
    error = path + " is not a PNG file";
    return false;
  }
  // One zlib stream may be spread over several IDAT chunks, so the pieces are joined in file order
  // before anything is inflated.
  std::string compressed;
  std::size_t at = 8;
  bool header = false;
  // The 12 bytes are the length, type and checksum fields, four each, that surround the data of a
  // chunk.
  while (at + 12 <= file.size()) {
    const std::uint32_t length = ReadBigEndian(bytes + at);
    // The loop condition keeps this subtraction from wrapping. A chunk that claims more than the
    // file still holds ends the walk, and the checks after the loop judge what was gathered up to
    // there.
    if (length > file.size() - at - 12) break;
    const std::string type(file.data() + at + 4, 4);
    const unsigned char* data = bytes + at + 8;
    // The length test comes first because data[12] is read below.
    if (type == "IHDR" && length >= 13) {
      image.width = static_cast<int>(ReadBigEndian(data));
      image.height = static_cast<int>(ReadBigEndian(data + 4));
      // Bytes 8, 9 and 12 are the bit depth, colour type and interlace method. The size limit also
      // bounds the buffer allocated later: 4096 x 4096 needs 4096 * 12289 bytes, about 50 MB.
      if (data[8] != 8 || data[9] != 2 || data[12] != 0 || image.width <= 0 || image.height <= 0 ||
          image.width > 4096 || image.height > 4096) {
        error = path + ": only 8-bit RGB, non-interlaced PNG files are read";
        return false;
      }
      header = true;
    } else if (type == "IDAT") {
      compressed.append(reinterpret_cast<const char*>(data), length);
    } else if (type == "IEND") {
      break;
    }
    at += 12 + length;
  }
  if (!header) {
    error = path + ": no header";
    return false;
  }
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  // Each row is preceded by one filter byte, so a 2x2 picture has a stride of 6 and inflates to 14
  // bytes.
  std::vector<unsigned char> raw((stride + 1) * static_cast<std::size_t>(image.height));
  uLongf rawSize = static_cast<uLongf>(raw.size());
  // rawSize goes in as the capacity and comes back as the number of bytes produced. Too much data
  // makes uncompress fail; too little can still return Z_OK, so the size is compared as well.
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      rawSize != raw.size()) {
    error = path + ": damaged picture data";
    return false;
  }
  // The row above the first one counts as all zeros, in the writer too.
  std::vector<unsigned char> previous(stride, 0);
  std::vector<unsigned char> row(stride);
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
  for (int y = 0; y < image.height; ++y) {
    const unsigned char* line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
    const int filter = line[0];
    for (std::size_t i = 0; i < stride; ++i) {
      // a, b and c are the same channel of the pixel to the left, above, and above left. a comes
      // from the row being rebuilt, so the bytes must be decoded from left to right.
      const int a = i >= 3 ? row[i - 3] : 0;
      const int b = previous[i];
      const int c = i >= 3 ? previous[i - 3] : 0;
      int predictor = 0;
      switch (filter) {
        case 0: predictor = 0; break;
        case 1: predictor = a; break;
        case 2: predictor = b; break;
        case 3: predictor = (a + b) / 2; break;
        case 4: predictor = Paeth(a, b, c); break;
        default:
          error = path + ": unknown row filter";
          return false;
      }
      // The sum wraps modulo 256, undoing the writer's wrapped subtraction: a stored 250 with
      // predictor 10 gives 4.
      row[i] = static_cast<unsigned char>(line[1 + i] + predictor);
    }
    for (int x = 0; x < image.width; ++x) {
      const unsigned char* p = row.data() + x * 3;
      image.pixels[static_cast<std::size_t>(y) * image.width + x] =
          0xFF000000u | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
    previous = row;
  }
  return true;
}

namespace {

// The PNG row filter that makes the row cheapest to pack, by the usual
// guess: the smallest sum of the filtered bytes taken as signed.
void AppendFilteredRow(std::string& raw, const std::vector<unsigned char>& row,
                       const std::vector<unsigned char>& previous) {
  const std::size_t n = row.size();
  std::vector<unsigned char> best;
  // A negative cost means that no filter has been tried yet, so filter 0 is always accepted first.
  long bestCost = -1;
  int bestFilter = 0;
  std::vector<unsigned char> filtered(n);
  for (int filter = 0; filter <= 4; ++filter) {
    long cost = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // The neighbours are taken from the unfiltered rows, because those are the values the reader
      // will have rebuilt when it reaches this byte.
      const int a = i >= 3 ? row[i - 3] : 0, b = previous[i], c = i >= 3 ? previous[i - 3] : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : (pb <= pc ? b : c);
          break;
        }
        default: break;
      }
      filtered[i] = static_cast<unsigned char>(row[i] - predicted);
      // Read as signed, 255 costs 1 and 128 costs 128, so small steps down are as cheap as small
      // steps up.
      cost += std::abs(static_cast<int>(static_cast<signed char>(filtered[i])));
    }
    // The strict comparison keeps the lowest filter number on a tie; a black first row costs 0
    // with all five and is stored with filter 0.
    if (bestCost < 0 || cost < bestCost) {
      bestCost = cost;
      bestFilter = filter;
      best = filtered;
    }
  }
  raw.push_back(static_cast<char>(bestFilter));
  raw.append(reinterpret_cast<const char*>(best.data()), best.size());
}

}  // namespace

// The alpha byte of each pixel is dropped. If compression fails, the function returns before the
// target is opened, so an existing picture stays as it was.
bool WritePng(const std::string& path, const GoldenImage& image) {
  std::string raw;
  std::vector<unsigned char> previous(static_cast<std::size_t>(image.width) * 3, 0);
  std::vector<unsigned char> row(previous.size());
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
      row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p >> 16 & 0xFF);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8 & 0xFF);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(p & 0xFF);
    }
    AppendFilteredRow(raw, row, previous);
    // Swapping avoids a copy; the old contents left in row are fully overwritten on the next pass.
    previous.swap(row);
  }
  // compressBound gives the worst-case size, and the string is cut to the real one after compress2
  // has reported it.
  std::string compressed(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf size = static_cast<uLongf>(compressed.size());
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK) {
    return false;
  }
  compressed.resize(size);
  std::string header;
  AppendBigEndian(header, static_cast<std::uint32_t>(image.width));
  AppendBigEndian(header, static_cast<std::uint32_t>(image.height));
  // The explicit length is needed because the text contains zero bytes. These five values are bit
  // depth 8, colour type 2 and three zeros, which ReadPng accepts.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  std::string out(reinterpret_cast<const char*>(kSignature), 8);
  AppendChunk(out, "IHDR", header);
  AppendChunk(out, "IDAT", compressed);
  AppendChunk(out, "IEND", "");
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

// Nothing is clipped: the region must lie inside the frame, whose rows are 800 pixels apart.
GoldenImage CropFrame(const std::uint32_t* frame, int left, int top, int width, int height) {
  GoldenImage image;
  image.width = width;
  image.height = height;
  image.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (int y = top; y < top + height; ++y) {
    for (int x = left; x < left + width; ++x) image.pixels.push_back(frame[y * 800 + x] | 0xFF000000u);
  }
  return image;
}

std::string CompareWithGolden(const GoldenImage& actual, const std::string& name) {
  const std::string path = std::string(LUMO_TEST_DATA) + "/drawables/" + name + ".png";
  // Only the presence of the variable counts, so setting it to 0 rewrites the pictures too.
  if (std::getenv("LUMO_UPDATE_GOLDEN") != nullptr) {
    return WritePng(path, actual) ? std::string() : "cannot write " + path;
  }
  GoldenImage expected;
  std::string error;
  if (!ReadPng(path, expected, error)) return error + " (LUMO_UPDATE_GOLDEN=1 writes it)";
  std::ostringstream report;
  // The sizes must agree before the pixel loop, which uses one index for both pictures.
  if (expected.width != actual.width || expected.height != actual.height) {
    report << name << ": golden is " << expected.width << "x" << expected.height << ", drawn " << actual.width
           << "x" << actual.height;
  } else {
    int differing = 0;
    for (int i = 0; i < actual.width * actual.height; ++i) {
      if (expected.pixels[i] == actual.pixels[i]) continue;
      // Only the first difference is described, but all are counted. In a picture 72 wide, index
      // 150 is reported as (6, 2).
      if (differing++ == 0) {
        report << name << ": first difference at (" << i % actual.width << ", " << i / actual.width << "): golden "
               << std::hex << expected.pixels[i] << ", drawn " << actual.pixels[i] << std::dec;
      }
    }
    if (differing == 0) return std::string();
    report << "; " << differing << " pixels differ";
  }
  WritePng(name + ".actual.png", actual);
  report << " (drawn region written to " << name << ".actual.png)";
  return report.str();
}

long DifferencePicture(const GoldenImage& expected, const GoldenImage& actual, const std::vector<MaskRect>& masks,
                       GoldenImage& difference) {
  // The copy supplies the size and the buffer; each pixel is then overwritten. difference must not
  // be the same object as actual, which is still read below.
  difference = expected;
  long differing = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(expected.width) +
                            static_cast<std::size_t>(x);
      const std::uint32_t e = expected.pixels[i];
      bool masked = false;
      // Masks may overlap. They are tested before the colours, so a masked pixel is never counted
      // as differing.
      for (const MaskRect& rect : masks) masked = masked || rect.Holds(x, y);
      if (masked) {
        difference.pixels[i] = 0xFF000040u;
      } else if (e == actual.pixels[i]) {
        // Dimmed channels reach at most 255 / 3 = 85, so the full red of a differing pixel stands
        // out.
        const std::uint32_t r = (e >> 16 & 0xFF) / 3, g = (e >> 8 & 0xFF) / 3, b = (e & 0xFF) / 3;
        difference.pixels[i] = 0xFF000000u | r << 16 | g << 8 | b;
      } else {
        difference.pixels[i] = 0xFFFF0000u;
        ++differing;
      }
    }
  }
  return differing;
}
