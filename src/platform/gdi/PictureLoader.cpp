// Picture files: BMP (our own small reader), PNG (libpng) and JPEG (libjpeg-turbo), decoded into
// 32-bit XRGB bitmaps. Anything we cannot read is error 481, never a crash: every size is checked
// before it is used, and both libraries report their errors back to us instead of exiting.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
// (jpeglib.h needs size_t and FILE declared before it)
#include <jpeglib.h>
#include <png.h>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/gdi/Bitmap.h"
#include "platform/runtime/Errors.h"

namespace plat {
namespace {

// Larger pictures are refused as damaged: the game's largest is 320 x 200, and a corrupt header must
// not make us allocate gigabytes.
constexpr int kMaxSide = 16384;
// This is 16777216 pixels, or 64 MiB once each takes four bytes in a bitmap.
constexpr std::int64_t kMaxPixels = 1 << 24;

// The sides are tested before the product, so w * h cannot overflow 64 bits. 16384 x 1024 is
// exactly the limit and passes, 16384 x 1025 does not, and a zero or negative side is refused.
bool SizeOk(std::int64_t w, std::int64_t h) {
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

using Bytes = std::span<const std::uint8_t>;

// Neither this nor Le32 checks bounds: the caller must already know that the last byte read (at +
// 1 here, at + 3 there) lies inside the data.
std::uint32_t Le16(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t Le32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint32_t Xrgb(int r, int g, int b) {
    return (static_cast<std::uint32_t>(r) << 16) | (static_cast<std::uint32_t>(g) << 8) |
           static_cast<std::uint32_t>(b);
}

// ---- BMP ----

struct BmpHeader {
    std::uint32_t dataOffset = 0;
    std::int32_t width = 0, height = 0;  // height < 0: top row first
    int bits = 0;
    std::uint32_t compression = 0;
    // Red, green, blue in that order; they stay zero for 1, 4, 8 and 24 bits, which do not use
    // them.
    std::uint32_t masks[3] = {0, 0, 0};
    // Entries the file does not supply stay black, so any index a pixel can hold is usable.
    Palette256 palette{};
    int colours = 0;
};

constexpr std::uint32_t kBiRgb = 0, kBiBitfields = 3;

// Gathers what DecodeBmp and LoadBmpPalette share. Whether the pixel data fits in the file is left
// to DecodeBmp, since the palette can be read without it. The first test asks for 26 bytes because
// the 14-byte file header and the 12-byte core header end there.
std::optional<BmpHeader> ReadBmpHeader(Bytes b) {
    if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return std::nullopt;
    BmpHeader h;
    h.dataOffset = Le32(b, 10);
    const std::uint32_t infoSize = Le32(b, 14);
    // The sum is made in 64 bits so that a huge infoSize cannot wrap round and pass.
    if (infoSize < 12 || 14 + static_cast<std::uint64_t>(infoSize) > b.size()) return std::nullopt;
    int entryBytes = 4;
    if (infoSize == 12) {  // the old core header
        // Sign extension lets a negative height mean top row first here too; a negative width
        // fails SizeOk below.
        h.width = static_cast<std::int16_t>(Le16(b, 18));
        h.height = static_cast<std::int16_t>(Le16(b, 20));
        h.bits = static_cast<int>(Le16(b, 24));
        entryBytes = 3;
    } else {
        if (infoSize < 40) return std::nullopt;
        h.width = static_cast<std::int32_t>(Le32(b, 18));
        h.height = static_cast<std::int32_t>(Le32(b, 22));
        h.bits = static_cast<int>(Le16(b, 28));
        h.compression = Le32(b, 30);
        // The cap is applied while the count is unsigned, so a huge value cannot turn negative in
        // the cast.
        h.colours = static_cast<int>(std::min<std::uint32_t>(Le32(b, 46), 256));
    }
    // INT32_MIN has no positive counterpart in an int, and DecodeBmp negates negative heights.
    if (h.height == INT32_MIN ||
        !SizeOk(h.width, h.height < 0 ? -static_cast<std::int64_t>(h.height) : h.height))
        return std::nullopt;
    std::size_t tableAt = 14 + infoSize;
    if (h.compression == kBiBitfields) {
        if (h.bits != 16 && h.bits != 32) return std::nullopt;
        if (infoSize >= 52) {  // masks inside the header (V2 and later)
            for (int i = 0; i < 3; ++i)
                h.masks[i] = Le32(b, 54 + 4 * i);
        } else {
            if (tableAt + 12 > b.size()) return std::nullopt;
            for (int i = 0; i < 3; ++i)
                h.masks[i] = Le32(b, tableAt + 4 * i);
            tableAt += 12;
        }
    } else if (h.compression != kBiRgb) {
        return std::nullopt;  // run-length and embedded JPEG/PNG bitmaps are not supported
    }
    switch (h.bits) {
        case 1:
        case 4:
        case 8: {
            const int max = 1 << h.bits;
            // A count of zero means a full table: 2, 16 or 256 entries. The core header has no
            // count and so always takes this path.
            if (h.colours == 0 || h.colours > max) h.colours = max;
            for (int i = 0; i < h.colours; ++i) {
                const std::size_t at = tableAt + static_cast<std::size_t>(i) * entryBytes;
                // Three bytes are enough even where entries are four apart, because the fourth is
                // never read.
                if (at + 3 > b.size()) return std::nullopt;
                h.palette[i] = {b[at + 2], b[at + 1], b[at], 0};
            }
            break;
        }
        case 16:
            // Plain 16-bit pixels are 5-5-5 with the top bit unused; 5-6-5 has to come with its
            // own masks.
            if (h.compression == kBiRgb) h.masks[0] = 0x7C00, h.masks[1] = 0x03E0, h.masks[2] = 0x001F;
            break;
        case 24:
            break;
        case 32:
            if (h.compression == kBiRgb) h.masks[0] = 0xFF0000, h.masks[1] = 0xFF00, h.masks[2] = 0xFF;
            break;
        default:
            return std::nullopt;
    }
    if (h.bits >= 16 && h.compression == kBiBitfields && (!h.masks[0] || !h.masks[1] || !h.masks[2]))
        return std::nullopt;
    return h;
}

// Cuts one channel out of a pixel and scales it to 8 bits. Narrow channels are widened by
// repeating their bits, so full intensity becomes 255: with mask 0x7C00 the shift is 10 and the
// width 5, and n = 16 gives 128, then 128 | (128 >> 5) = 132, while n = 31 gives 255. Channels
// wider than 8 bits keep their top 8.
int ChannelFromMask(std::uint32_t v, std::uint32_t mask) {
    // With no bit set the search for the lowest one below would never end.
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    std::uint32_t width = 0;
    // The bound on width keeps the shift below 32 when the mask reaches the top bit.
    while (width < 32 - static_cast<std::uint32_t>(shift) && ((mask >> (shift + width)) & 1))
        ++width;
    std::uint32_t n = (v & mask) >> shift;
    if (width >= 8) return static_cast<int>(n >> (width - 8));
    std::uint32_t wide = n << (8 - width);
    for (std::uint32_t have = width; have < 8; have += width)
        wide |= wide >> width;
    return static_cast<int>(wide & 0xFF);
}

std::shared_ptr<Bitmap> DecodeBmp(Bytes b) {
    std::optional<BmpHeader> h = ReadBmpHeader(b);
    if (!h) return nullptr;
    const bool topDown = h->height < 0;
    const int w = h->width, ht = topDown ? -h->height : h->height;
    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, which gives
    // (120 + 31) / 32 = 4 words, or 16 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(w) * h->bits + 31) / 32) * 4;
    // This one test covers every row read below. Subtracting the offset, once it is known to be
    // within the data, avoids a sum that could wrap. The last row needs its padding as well.
    if (h->dataOffset > b.size() || stride * ht > b.size() - h->dataOffset) return nullptr;
    std::shared_ptr<Bitmap> bmp = Bitmap::Create(w, ht);
    for (int y = 0; y < ht; ++y) {
        const std::uint8_t* row = b.data() + h->dataOffset + stride * static_cast<std::size_t>(y);
        // Bottom-up files store the lowest row first, so with three rows file row 0 lands in
        // bitmap row 2.
        std::uint32_t* out = bmp->Row(topDown ? y : ht - 1 - y);
        for (int x = 0; x < w; ++x) {
            switch (h->bits) {
                case 1:
                case 4:
                case 8: {
                    const int perByte = 8 / h->bits;
                    const int byte = row[x / perByte];
                    // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 gives shift 4
                    // and x = 1 gives shift 0.
                    const int shift = 8 - h->bits * (x % perByte + 1);
                    const PALETTEENTRY& e = h->palette[(byte >> shift) & ((1 << h->bits) - 1)];
                    out[x] = Xrgb(e.peRed, e.peGreen, e.peBlue);
                    break;
                }
                case 16: {
                    const std::uint32_t v = static_cast<std::uint32_t>(row[2 * x] | (row[2 * x + 1] << 8));
                    out[x] = Xrgb(ChannelFromMask(v, h->masks[0]), ChannelFromMask(v, h->masks[1]),
                                  ChannelFromMask(v, h->masks[2]));
                    break;
                }
                case 24:
                    out[x] = Xrgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                    break;
                default: {
                    const std::uint8_t* p = row + 4 * x;
                    const std::uint32_t v =
                        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
                    out[x] = Xrgb(ChannelFromMask(v, h->masks[0]), ChannelFromMask(v, h->masks[1]),
                                  ChannelFromMask(v, h->masks[2]));
                    break;
                }
            }
        }
    }
    return bmp;
}

// ---- PNG ----

struct PngSource {
    Bytes bytes;
    std::size_t at = 0;
};

// Hands libpng the next n bytes. Since `at` never passes the end, the subtraction cannot wrap, and
// png_error does not return, so the copy runs only when enough data is left.
void PngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > src->bytes.size() - src->at) png_error(png, "truncated");
    std::memcpy(out, src->bytes.data() + src->at, n);
    src->at += n;
}
// libpng requires that an error handler never return; this one goes back to the setjmp in
// DecodePngRows and drops the message.
void PngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

// Decodes into `pixels` (RGBA rows). Kept free of C++ objects with destructors between setjmp and
// longjmp, as libpng's error return requires.
bool DecodePngRows(PngSource* src, std::vector<std::uint8_t>* pixels, int* width, int* height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Volatile because it changes after setjmp: an ordinary local would have an indeterminate
    // value once longjmp comes back. It starts null so that an early error deletes nothing.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_user_limits(png, kMaxSide, kMaxSide);
    // Caps what a single chunk may make libpng allocate at 8 MiB.
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_read_fn(png, src, PngRead);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The user limits bound each side alone; 16384 x 16384 passes them but is far over kMaxPixels.
    // png_error leads to the cleanup branch above.
    if (!SizeOk(w, h)) png_error(png, "size");
    const int colourType = png_get_color_type(png, info);
    // The transformations from here to the filler bring every colour type to 8-bit RGBA. They must
    // all be requested before png_read_update_info, which works out the resulting row size.
    if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (png_get_bit_depth(png, info) < 8) png_set_expand(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    // Adds an opaque alpha byte only where the picture has no alpha of its own.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below are spaced four bytes per pixel, so any other row size would make
    // libpng write outside its row.
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(w) * 4) png_error(png, "layout");
    pixels->resize(static_cast<std::size_t>(w) * h * 4);
    rows = new png_bytep[h];
    // These point into the vector's storage, so `pixels` must not be resized until the image has
    // been read.
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels->data() + static_cast<std::size_t>(y) * w * 4;
    png_read_image(png, rows);
    // Reads on to the end chunk, so a file cut off after its pixel data is refused too.
    png_read_end(png, nullptr);
    delete[] rows;
    png_destroy_read_struct(&png, &info, nullptr);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

// Owns the pixel vector outside the function that calls setjmp, so its destructor runs normally
// whether decoding succeeds or fails.
std::shared_ptr<Bitmap> DecodePng(Bytes b) {
    PngSource src{b, 0};
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    if (!DecodePngRows(&src, &rgba, &w, &h)) return nullptr;
    std::shared_ptr<Bitmap> bmp = Bitmap::Create(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = rgba.data() + static_cast<std::size_t>(y) * w * 4;
        std::uint32_t* out = bmp->Row(y);
        for (int x = 0; x < w; ++x, p += 4) {
            // Bitmaps have no alpha: see-through parts come out over black.
            const int a = p[3];
            // Scales each channel by its alpha, rounding down: 200 at alpha 128 becomes 25600 /
            // 255 = 100.
            out[x] = Xrgb(p[0] * a / 255, p[1] * a / 255, p[2] * a / 255);
        }
    }
    return bmp;
}

// ---- JPEG ----

struct JpegError {
    // Must stay the first member: libjpeg knows only the address of mgr, and JpegErrorExit casts
    // it back to the whole struct.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};
// libjpeg's default handler exits the process; this one jumps to the setjmp in DecodeJpegRows,
// which frees the decoder.
void JpegErrorExit(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<JpegError*>(cinfo->err)->jump, 1);
}
void JpegMessage(j_common_ptr, int) {}

// A source that treats the end of the data as damage instead of padding the picture out.
void JpegInit(j_decompress_ptr) {}
// The whole picture is in the buffer from the start, so being asked for more means the data has
// run out. error_exit jumps away, and the return only satisfies the signature.
boolean JpegFill(j_decompress_ptr cinfo) {
    cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    return FALSE;
}
void JpegSkip(j_decompress_ptr cinfo, long n) {
    jpeg_source_mgr* s = cinfo->src;
    if (n <= 0) return;
    // JpegFill does not come back, so the subtraction below cannot wrap.
    if (static_cast<std::size_t>(n) > s->bytes_in_buffer) JpegFill(cinfo);
    s->next_input_byte += n;
    s->bytes_in_buffer -= static_cast<std::size_t>(n);
}
void JpegTerm(j_decompress_ptr) {}

bool DecodeJpegRows(Bytes b, std::vector<std::uint8_t>* rgb, int* width, int* height) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    // The overrides have to follow jpeg_std_error, which fills in every handler with its default.
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegMessage;
    jpeg_source_mgr src;
    src.init_source = JpegInit;
    src.fill_input_buffer = JpegFill;
    src.skip_input_data = JpegSkip;
    src.resync_to_restart = jpeg_resync_to_restart;
    src.term_source = JpegTerm;
    src.next_input_byte = b.data();
    src.bytes_in_buffer = b.size();
    // Set before the decoder is created, because creation itself can report an error.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Has to follow jpeg_create_decompress, which clears the struct apart from a few fields such
    // as err.
    cinfo.src = &src;
    jpeg_read_header(&cinfo, TRUE);
    // Checked before jpeg_start_decompress allocates its working buffers.
    if (!SizeOk(cinfo.image_width, cinfo.image_height)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Takes effect only between reading the header and starting. Greyscale pictures are expanded
    // to three channels this way.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(cinfo.output_width) * 3;
    rgb->resize(stride * cinfo.output_height);
    // jpeg_read_scanlines advances output_scanline itself, which both moves the row pointer and
    // ends the loop.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb->data() + stride * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    *width = static_cast<int>(cinfo.output_width);
    *height = static_cast<int>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

std::shared_ptr<Bitmap> DecodeJpeg(Bytes b) {
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    if (!DecodeJpegRows(b, &rgb, &w, &h)) return nullptr;
    std::shared_ptr<Bitmap> bmp = Bitmap::Create(w, h);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = rgb.data() + static_cast<std::size_t>(y) * w * 3;
        std::uint32_t* out = bmp->Row(y);
        for (int x = 0; x < w; ++x, p += 3)
            out[x] = Xrgb(p[0], p[1], p[2]);
    }
    return bmp;
}

// Chooses the decoder by the leading bytes, so a wrong file extension does not matter. Once a
// signature matches, a failure in that decoder is final and no other is tried.
std::shared_ptr<Bitmap> Decode(Bytes b) {
    if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return DecodeBmp(b);
    if (b.size() >= 8 && png_sig_cmp(b.data(), 0, 8) == 0) return DecodePng(b);
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return DecodeJpeg(b);
    return nullptr;
}

// Follows symbolic links, and turns down directories, which an ifstream may manage to open.
bool IsRegularFile(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    const std::string p = ResolveFilePath(path);
    if (!IsRegularFile(p)) Raise(err::FileNotFound);
    std::ifstream in(p, std::ios::binary);
    if (!in) Raise(err::FileNotFound);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Turns a Windows-style path into one that exists here: "DATA\Title.BMP" can resolve to
// "data/title.bmp". An existing path is returned after only the slash change. `dir` is where the
// search stands, and `out` is the same path without the leading "./" for relative input.
std::string ResolveFilePath(const std::string& path) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    struct stat st;
    if (p.empty() || ::stat(p.c_str(), &st) == 0) return p;
    // Walk the parts, matching each one without regard to case where the exact name is missing.
    const bool absolute = p[0] == '/';
    std::string dir = absolute ? "/" : ".";
    std::string out;
    std::size_t at = 0;
    while (at < p.size()) {
        std::size_t slash = p.find('/', at);
        if (slash == std::string::npos) slash = p.size();
        std::string part = p.substr(at, slash - at);
        at = slash + 1;
        // Doubled and trailing slashes leave empty parts, which are dropped.
        if (part.empty()) continue;
        const std::string prefix = dir.back() == '/' ? dir : dir + "/";
        // An exact name wins; otherwise the first match in directory order is taken.
        if (::stat((prefix + part).c_str(), &st) != 0) {
            if (DIR* d = ::opendir(dir.c_str())) {
                while (dirent* e = ::readdir(d)) {
                    if (::strcasecmp(e->d_name, part.c_str()) == 0) {
                        part = e->d_name;
                        break;
                    }
                }
                ::closedir(d);
            }
        }
        // A part without a match is kept as written, so the caller gets a path that fails to open,
        // not an error from here.
        dir = prefix + part;
        out += (out.empty() && !absolute) ? part : "/" + part;
    }
    return out;
}

Picture LoadPictureFromMemory(std::span<const std::uint8_t> bytes) {
    std::shared_ptr<Bitmap> bmp = Decode(bytes);
    if (!bmp) Raise(err::BadPicture);
    return Picture(std::move(bmp));
}

Picture LoadPicture(const std::string& path) {
    // An empty path is not an error: it gives an empty Picture without looking for a file.
    if (path.empty()) return Picture();
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    return LoadPictureFromMemory(bytes);
}

// Reads the header and colour table only, so damaged or missing pixel data goes unnoticed here.
// Depths above 8 bits are refused, as no table is read for them.
Palette256 LoadBmpPalette(const std::string& path) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    std::optional<BmpHeader> h = ReadBmpHeader(bytes);
    if (!h || h->bits > 8) Raise(err::BadPicture);
    return h->palette;
}

}  // namespace plat
