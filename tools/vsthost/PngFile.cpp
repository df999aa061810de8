/*
 * Turns a pixel array into a PNG file and such a file back into pixels, with zlib doing the
 * compression and the checksums. Writing builds the whole file in memory, from filter-prefixed
 * rows to one packed stream to framed chunks, and touches the disk only at the end. Reading walks
 * the chunks, joins the packed data, inflates it to the exact size the header implies and unpacks
 * the rows. Failures return false with a message, and a failed read may already have changed
 * width, height and pixels.
 */
#include "PngFile.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Appends v with its highest byte first, the order PNG uses: 400 becomes 00 00 01 90.
void put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

uint32_t get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}

// Frames data as length, type, data and checksum. The length counts the data alone, while the
// checksum covers type and data, so start is taken after the length is written. A 13-byte header
// thus takes 25 bytes in the file.
void chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put32(out, static_cast<uint32_t>(crc));
}

} // namespace

namespace PngFile {

bool write(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels,
           std::string& error)
{
    // The exact count is what keeps the row and column indexing below inside pixels.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        error = "no picture to write";
        return false;
    }
    std::vector<unsigned char> raw;
    // Each row is one filter byte and three bytes per pixel: 400 x 300 needs 300 * 1201 = 360300
    // bytes.
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // filter: none
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            raw.push_back(static_cast<unsigned char>(p >> 16));
            raw.push_back(static_cast<unsigned char>(p >> 8));
            raw.push_back(static_cast<unsigned char>(p));
        }
    }
    // compressBound gives the worst case to allocate. compress2 takes packedSize as the room
    // available and sets it to the bytes used, hence the trim afterwards.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
        error = "cannot compress the picture";
        return false;
    }
    packed.resize(packedSize);

    std::vector<unsigned char> file(signature, signature + 8);
    std::vector<unsigned char> header;
    put32(header, static_cast<uint32_t>(width));
    put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, filter 0, no interlace
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", packed);
    chunk(file, "IEND", {});

    // Written beside the target and renamed over it, so a failed write
    // leaves no half file.
    const std::string temporary = path + ".tmp";
    FILE* f = std::fopen(temporary.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // Buffered bytes may reach the disk only in fclose, so its result counts as much as that of
    // fwrite.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "cannot write " + path;
        return false;
    }
    return true;
}

bool read(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 8 || std::memcmp(file.data(), signature, 8) != 0) {
        error = path + ": not a PNG file";
        return false;
    }
    size_t at = 8;
    int channels = 0;
    std::vector<unsigned char> packed;
    width = height = 0;
    // 12 is what a chunk takes besides its data: 4 bytes each of length, type and checksum.
    while (at + 12 <= file.size()) {
        const uint32_t length = get32(&file[at]);
        // The loop condition keeps this subtraction from wrapping, whereas adding a huge length to
        // at could overflow where size_t is 32 bits.
        if (length > file.size() - at - 12) {
            error = path + ": a chunk runs past the end";
            return false;
        }
        const unsigned char* type = &file[at + 4];
        const unsigned char* data = &file[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0 && length == 13) {
            width = static_cast<int>(get32(data));
            height = static_cast<int>(get32(data + 4));
            if (data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12] != 0) {
                error = path + ": only 8-bit RGB(A) without interlace is read";
                return false;
            }
            channels = data[9] == 2 ? 3 : 4;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            // The picture may be split over several IDAT chunks, which form a single zlib stream
            // once joined in file order.
            packed.insert(packed.end(), data, data + length);
        }
        at += 12 + length;
    }
    // Header values too big for int have turned negative and fail here too. The upper limit bounds
    // the buffer allocated next.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || channels == 0) {
        error = path + ": no usable header";
        return false;
    }
    const size_t rowBytes = 1 + static_cast<size_t>(channels) * static_cast<size_t>(width);
    std::vector<unsigned char> raw(rowBytes * static_cast<size_t>(height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // rawSize goes in as the room available and comes out as the bytes produced, so both too much
    // and too little picture data are caught.
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        error = path + ": damaged picture data";
        return false;
    }
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = &raw[static_cast<size_t>(y) * rowBytes];
        if (row[0] != 0) {
            error = path + ": filtered rows are not read";
            return false;
        }
        for (int x = 0; x < width; ++x) {
            // With four channels the step is 4 bytes but only the first three are used, so alpha
            // is dropped.
            const unsigned char* p = row + 1 + static_cast<size_t>(x) * static_cast<size_t>(channels);
            pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    }
    return true;
}

} // namespace PngFile
