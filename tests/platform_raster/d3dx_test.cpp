// The D3DX stand-ins: PNG and JPEG bytes into power-of-two textures, refusal
// of anything else or anything damaged, and JPEG saving of a surface.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/d3dx9.h"
#include "raster_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// --- a small PNG writer (stored deflate blocks), enough for test pictures ----

std::uint32_t Crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the polynomial
    // is mixed in only when the bit shifted out is 1.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc;
}

// PNG stores its integers with the highest byte first, and so does the Adler-32 that ends a zlib
// stream.
void Put32(Bytes& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Writes length, type, body and CRC. The length counts the body alone, while the CRC covers the
// type and the body, which is why both are first joined in one buffer. The type must have four
// characters.
void Chunk(Bytes& out, const char* type, const Bytes& body) {
  Put32(out, static_cast<std::uint32_t>(body.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out.insert(out.end(), typed.begin(), typed.end());
  Put32(out, Crc(typed.data(), typed.size()) ^ 0xFFFFFFFFu);
}

// rows: the scanlines without their filter bytes, rowBytes each.
Bytes MakePng(std::uint32_t width, std::uint32_t height, std::uint8_t colourType, std::uint8_t depth, const Bytes& rows,
              const Bytes& palette = {}, const Bytes& transparency = {}) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  Bytes header;
  Put32(header, width);
  Put32(header, height);
  // After depth and colour type come compression, filter method and interlacing, all 0: deflate,
  // the standard filters and no interlacing.
  header.insert(header.end(), {depth, colourType, 0, 0, 0});
  Chunk(out, "IHDR", header);
  // PLTE has to precede tRNS, and both have to precede IDAT.
  if (!palette.empty()) Chunk(out, "PLTE", palette);
  if (!transparency.empty()) Chunk(out, "tRNS", transparency);

  // The row length follows from the data, not from the width, so a header may promise more than
  // the rows hold. With 3 bytes for 100000 rows it is 0, and the raw data is just 100000 filter
  // bytes.
  const std::size_t rowBytes = height == 0 ? 0 : rows.size() / height;
  Bytes raw;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Filter type 0 means the scanline is stored as it is.
    raw.push_back(0);
    raw.insert(raw.end(), rows.begin() + y * rowBytes, rows.begin() + (y + 1) * rowBytes);
  }
  Bytes z = {0x78, 0x01};
  std::size_t offset = 0;
  // A stored block holds at most 65535 bytes, so 100000 raw bytes become blocks of 65535 and
  // 34465. The loop body runs at least once, which gives even empty data the final block that
  // deflate requires.
  do {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - offset);
    z.push_back(offset + n == raw.size() ? 1 : 0);
    // The length goes low byte first, followed by its complement, which a decoder checks against
    // it.
    z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                       static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
    z.insert(z.end(), raw.begin() + offset, raw.begin() + offset + n);
    offset += n;
  } while (offset < raw.size());
  // Adler-32 over the uncompressed bytes, filter bytes included. Both sums are kept modulo 65521,
  // the largest prime below 65536, so each fits in 16 bits.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  Put32(z, (b << 16) | a);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

// Width and height from a JPEG's start-of-frame segment; 0 when none.
std::pair<int, int> JpegSize(const Bytes& jpeg) {
  // The scan starts behind the two-byte start marker. In a frame header the marker is followed by
  // two length bytes, one precision byte, then height and width, so 00 78 00 A0 at i + 5 reads as
  // 160 wide and 120 high. The bound keeps i + 8 inside the data.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] >= 0xC0 && jpeg[i + 1] <= 0xC2) {
      return {jpeg[i + 7] << 8 | jpeg[i + 8], jpeg[i + 5] << 8 | jpeg[i + 6]};
    }
  }
  return {0, 0};
}

// A file that cannot be opened gives an empty result, which JpegSize reports as 0 by 0.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds a scratch directory to the device fixture. The base SetUp runs first and the base TearDown
// last, so the device exists for as long as the tests need it.
class D3dxTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // A random number and the test's name keep test processes that run side by side out of each
    // other's directories.
    directory = std::filesystem::temp_directory_path() /
                ("lumo_d3dx_" + std::to_string(std::random_device()()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(directory);
  }
  void TearDown() override {
    std::filesystem::remove_all(directory);
    DeviceTest::TearDown();
  }

  // Decodes the bytes; null when refused.
  IDirect3DTexture9* Decode(const Bytes& bytes) {
    IDirect3DTexture9* texture = nullptr;
    const HRESULT hr =
        D3DXCreateTextureFromFileInMemory(device, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &texture);
    EXPECT_EQ(Succeeded(hr), texture != nullptr);
    // The fixture's TearDown releases whatever is in this list, so a test must not release a
    // decoded texture itself.
    if (texture != nullptr) textures.push_back(texture);
    return texture;
  }

  // A JPEG of a surface of noise, as saved by the device's own encoder.
  Bytes NoiseJpeg(std::uint32_t width, std::uint32_t height) {
    // The fixed seed makes the same picture on every run. Noise compresses poorly, so the file
    // stays large enough to be cut in half meaningfully.
    std::mt19937 random(1);
    std::vector<Color> pixels(width * height);
    for (Color& p : pixels) p = static_cast<Color>(random()) | 0xFF000000u;
    auto* surface = new IDirect3DSurface9(width, height, pixels);
    const std::string path = (directory / "noise.jpg").string();
    EXPECT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), ImageFileFormat::Jpeg, surface, nullptr, nullptr), S_OK);
    surface->Release();
    return ReadFile(path);
  }

  std::filesystem::path directory;
};

TEST_F(D3dxTest, PngPixelFormatsBecomeA8R8G8B8) {
  struct Case {
    const char* name;
    std::uint8_t colourType, depth;
    Bytes row, palette, transparency;
    Color first, second;
  };
  // Expected colours are written as ARGB. For rgba, the bytes 10, 20, 30, 40 give alpha 0x28 and
  // then 0A 14 1E. The palette row picks entry 1 first, whose tRNS alpha is 0. Samples of 16 bits
  // keep their high byte, so 0x1234 becomes 0x12, and the single byte 0x80 holds a white pixel
  // followed by a black one.
  const Case cases[] = {
      {"rgba", 6, 8, {10, 20, 30, 40, 1, 2, 3, 255}, {}, {}, 0x280A141Eu, 0xFF010203u},
      {"rgb", 2, 8, {10, 20, 30, 200, 100, 50}, {}, {}, 0xFF0A141Eu, 0xFFC86432u},
      {"grey", 0, 8, {77, 255}, {}, {}, 0xFF4D4D4Du, 0xFFFFFFFFu},
      {"grey alpha", 4, 8, {77, 128, 0, 0}, {}, {}, 0x804D4D4Du, 0x00000000u},
      {"palette", 3, 8, {1, 0}, {1, 2, 3, 200, 100, 50}, {255, 0}, 0x00C86432u, 0xFF010203u},
      {"16-bit", 6, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0x80, 0}, {}, {},
       0xFF12569Au, 0x80000000u},
      {"1-bit grey", 0, 1, {0x80}, {}, {}, 0xFFFFFFFFu, 0xFF000000u},
  };
  for (const Case& c : cases) {
    // At 2 by 1 both sides are already powers of two, so no stretching blends the two colours.
    IDirect3DTexture9* texture = Decode(MakePng(2, 1, c.colourType, c.depth, c.row, c.palette, c.transparency));
    ASSERT_NE(texture, nullptr) << c.name;
    EXPECT_EQ(texture->Width(), 2u) << c.name;
    EXPECT_EQ(texture->Height(), 1u) << c.name;
    EXPECT_EQ(texture->Texels()[0], c.first) << c.name;
    EXPECT_EQ(texture->Texels()[1], c.second) << c.name;
  }
}

// 800x600, left half red and right half blue, stretched to 1024x1024: the
// edge columns keep their colours, and the boundary moves to texel 512.
TEST_F(D3dxTest, PictureIsStretchedToPowersOfTwo) {
  Bytes rows;
  for (int y = 0; y < 600; ++y) {
    for (int x = 0; x < 800; ++x) rows.insert(rows.end(), {static_cast<std::uint8_t>(x < 400 ? 255 : 0), 0,
                                                           static_cast<std::uint8_t>(x < 400 ? 0 : 255)});
  }
  IDirect3DTexture9* texture = Decode(MakePng(800, 600, 2, 8, rows));
  ASSERT_NE(texture, nullptr);
  ASSERT_EQ(texture->Width(), 1024u);
  ASSERT_EQ(texture->Height(), 1024u);
  const Color* texels = texture->Texels();
  // With centres mapped to centres, texel x falls on source column (x + 0.5) * 800 / 1024 - 0.5.
  // That is 398.3 for 510, red on both sides, and 400.7 for 513, blue on both sides. Texel 511
  // falls at 399.1, between the last red and the first blue column, so it has to be a mixture.
  for (const int y : {0, 511, 1023}) {
    EXPECT_EQ(texels[y * 1024 + 0], 0xFFFF0000u);
    EXPECT_EQ(texels[y * 1024 + 510], 0xFFFF0000u);
    EXPECT_EQ(texels[y * 1024 + 513], 0xFF0000FFu);
    EXPECT_EQ(texels[y * 1024 + 1023], 0xFF0000FFu);
    EXPECT_EQ(texels[y * 1024 + 511], texels[511]);  // rows are alike
  }
  EXPECT_NE(texels[511], 0xFFFF0000u);
  EXPECT_NE(texels[511], 0xFF0000FFu);

  // A 1024x1024 picture (a screenshot's texture size) keeps its size.
  IDirect3DTexture9* square = Decode(MakePng(1024, 1024, 0, 8, Bytes(1024 * 1024, 9)));
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->Width(), 1024u);
  EXPECT_EQ(square->Texels()[1024 * 1024 - 1], 0xFF090909u);
}

TEST_F(D3dxTest, NonPicturesGiveNoTexture) {
  // The last two begin like a real PNG and a real JPEG but stop there, so recognising the
  // signature must not be enough. The first passes a size of 0.
  const Bytes cases[] = {
      {},
      {'h', 'e', 'l', 'l', 'o'},
      {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0},
      {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0},
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
      {0xFF, 0xD8, 0xFF, 0xE0},
  };
  for (const Bytes& bytes : cases) EXPECT_EQ(Decode(bytes), nullptr) << bytes.size();
}

// Damaged pictures fail without ending the process, and absurd dimensions
// are refused from the header.
TEST_F(D3dxTest, DamagedPicturesGiveNoTexture) {
  const Bytes png = MakePng(64, 64, 2, 8, Bytes(64 * 64 * 3, 100));
  // The intact picture has to decode, otherwise the refusals below would prove nothing about the
  // damage.
  ASSERT_NE(Decode(png), nullptr);
  Bytes truncatedPng(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
  EXPECT_EQ(Decode(truncatedPng), nullptr);
  Bytes badCrc = png;
  // From the end, IEND takes 12 bytes, the IDAT CRC 4 and the Adler-32 another 4, so 40 bytes back
  // lies in the pixel data and both checksums stop matching.
  badCrc[png.size() - 40] ^= 0x55;  // inside IDAT
  EXPECT_EQ(Decode(badCrc), nullptr);
  EXPECT_EQ(Decode(MakePng(100000, 100000, 2, 8, Bytes(3, 0))), nullptr);
  // This picture is complete and small, which leaves its width as the only ground for refusal.
  EXPECT_EQ(Decode(MakePng(8193, 1, 2, 8, Bytes(8193 * 3, 0))), nullptr);

  const Bytes jpeg = NoiseJpeg(64, 48);
  ASSERT_NE(Decode(jpeg), nullptr);
  Bytes truncatedJpeg(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
  EXPECT_EQ(Decode(truncatedJpeg), nullptr);
  // Thirty bytes cannot hold even one 64-entry quantisation table, so the data ends within the
  // headers.
  Bytes header(jpeg.begin(), jpeg.begin() + 30);
  EXPECT_EQ(Decode(header), nullptr);
  Bytes huge = jpeg;
  for (std::size_t i = 2; i + 9 < huge.size(); ++i) {
    // Patches the first baseline frame header. If the encoder wrote another frame type, nothing
    // would be changed and the picture would still decode, failing the check below.
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
      huge[i + 5] = huge[i + 7] = 0xEA;  // 60000 x 60000
      huge[i + 6] = huge[i + 8] = 0x60;
      break;
    }
  }
  EXPECT_EQ(Decode(huge), nullptr);
}

TEST_F(D3dxTest, JpegSaveOfARectangleReadsBackAtItsSize) {
  // Back buffer: black with a red 160x120 block at the top left.
  Draw(MakeQuad(-0.5f, -0.5f, 159.5f, 119.5f, 0xFFFF0000u), nullptr);
  IDirect3DSurface9* surface = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, 0, BackBufferType::Mono, &surface), S_OK);

  const std::string part = (directory / "part.jpg").string();
  const Rect rect{0, 0, 160, 120};
  ASSERT_EQ(D3DXSaveSurfaceToFileA(part.c_str(), ImageFileFormat::Jpeg, surface, nullptr, &rect), S_OK);
  const Bytes partBytes = ReadFile(part);
  EXPECT_EQ(JpegSize(partBytes), std::make_pair(160, 120));
  IDirect3DTexture9* texture = Decode(partBytes);
  ASSERT_NE(texture, nullptr);
  // Each side grows to the next power of two: 160 to 256 and 120 to 128.
  EXPECT_EQ(texture->Width(), 256u);
  EXPECT_EQ(texture->Height(), 128u);
  const Color centre = texture->Texels()[64 * 256 + 128];
  // JPEG is lossy, so the pure red is checked within a margin and not for equality.
  EXPECT_GT((centre >> 16) & 0xFFu, 230u);
  EXPECT_LT((centre >> 8) & 0xFFu, 25u);

  const std::string whole = (directory / "whole.jpg").string();
  ASSERT_EQ(D3DXSaveSurfaceToFileA(whole.c_str(), ImageFileFormat::Jpeg, surface, nullptr, nullptr), S_OK);
  EXPECT_EQ(JpegSize(ReadFile(whole)), std::make_pair(800, 600));

  // A path with the original layout's backslashes is written with slashes.
  const std::string backslashed = directory.string() + "\\slashed.jpg";
  ASSERT_EQ(D3DXSaveSurfaceToFileA(backslashed.c_str(), ImageFileFormat::Jpeg, surface, nullptr, &rect), S_OK);
  EXPECT_TRUE(std::filesystem::exists(directory / "slashed.jpg"));

  // Starts inside the 800 by 600 surface but reaches past its right and bottom edges.
  const Rect outside{700, 500, 900, 700};
  EXPECT_NE(D3DXSaveSurfaceToFileA(part.c_str(), ImageFileFormat::Jpeg, surface, nullptr, &outside), S_OK);
  const std::string missing = (directory / "no" / "such.jpg").string();
  EXPECT_EQ(D3DXSaveSurfaceToFileA(missing.c_str(), ImageFileFormat::Jpeg, surface, nullptr, nullptr), E_FAIL);
  // No regular file: refused, and a named pipe without a reader is not
  // waited for.
  const std::string pipe = (directory / "pipe.jpg").string();
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The null device accepts every byte, so looking for write errors alone would not refuse it.
  for (const std::string& device : {std::string("/dev/full"), std::string("/dev/null"), pipe}) {
    EXPECT_EQ(D3DXSaveSurfaceToFileA(device.c_str(), ImageFileFormat::Jpeg, surface, nullptr, nullptr), E_FAIL)
        << device;
  }
  surface->Release();
}

TEST_F(D3dxTest, EmptyGlyphTextureIsTransparent) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(D3DXCreateTexture(device, 32, 32, 0, 0, Format::A8R8G8B8, Pool::Managed, &texture), S_OK);
  EXPECT_EQ(texture->Width(), 32u);
  for (int i = 0; i < 32 * 32; ++i) ASSERT_EQ(texture->Texels()[i], 0u);
  // Created directly and not through Decode, so it is not in the fixture's list and has to be
  // released here.
  texture->Release();
}

}  // namespace
