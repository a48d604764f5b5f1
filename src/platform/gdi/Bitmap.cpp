/*
 * Owns the pixels of bitmaps and a process-wide table that finds them by handle. Create enters a
 * new bitmap in the table and the destructor takes it out, so a handle resolves only while
 * somebody owns the bitmap. The table holds weak references and so keeps nothing alive itself, and
 * one mutex guards each access to it.
 */
#include "platform/gdi/Bitmap.h"

#include <cstring>
#include <mutex>
#include <unordered_map>

namespace plat {
namespace {

// Bitmap handles live in their own range so they never look like region or DC handles.
constexpr HBITMAP kFirstBitmapHandle = 0x0B000001;

struct BitmapTable {
    std::mutex lock;
    std::unordered_map<HBITMAP, std::weak_ptr<Bitmap>> live;
    HBITMAP next = kFirstBitmapHandle;
};
BitmapTable& Table() {
    static BitmapTable* table = new BitmapTable;  // outlives every bitmap, also at exit
    return *table;
}

}  // namespace

Bitmap::Bitmap(int width, int height)
    : width_(width < 1 ? 1 : width),
      height_(height < 1 ? 1 : height),
      pixels_(static_cast<std::size_t>(width_) * height_, 0) {}

std::shared_ptr<Bitmap> Bitmap::Create(int width, int height) {
    std::shared_ptr<Bitmap> b(new Bitmap(width, height));
    BitmapTable& t = Table();
    // The guard is declared after b, so if the insertion throws, the mutex is released before
    // ~Bitmap runs and locks it again.
    std::lock_guard<std::mutex> g(t.lock);
    do {
        b->handle_ = t.next++;
        if (t.next <= 0) t.next = kFirstBitmapHandle;
    } while (t.live.count(b->handle_));
    t.live[b->handle_] = b;
    return b;
}

Bitmap::~Bitmap() {
    BitmapTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    t.live.erase(handle_);
}

PixelView Bitmap::View() {
    PixelView v;
    v.bits = reinterpret_cast<std::uint8_t*>(pixels_.data());
    v.width = width_;
    v.height = height_;
    v.pitch = static_cast<std::ptrdiff_t>(width_) * 4;
    v.format = PixelFormat::Xrgb8888();
    return v;
}

std::shared_ptr<Bitmap> BitmapFromHandle(HBITMAP handle) {
    BitmapTable& t = Table();
    std::lock_guard<std::mutex> g(t.lock);
    auto it = t.live.find(handle);
    // lock() gives null when the last owner has let go but the destructor has not erased the entry
    // yet.
    return it == t.live.end() ? nullptr : it->second.lock();
}

int GetObjectA(HGDIOBJ object, int bufferSize, void* buffer) {
    std::shared_ptr<Bitmap> b = BitmapFromHandle(object);
    if (!b || !buffer || bufferSize < static_cast<int>(sizeof(BITMAP))) return 0;
    BITMAP record;
    record.bmType = 0;
    record.bmWidth = b->Width();
    record.bmHeight = b->Height();
    // Rows carry no padding: a bitmap 10 pixels wide reports 40 bytes.
    record.bmWidthBytes = b->Width() * 4;
    record.bmPlanes = 1;
    record.bmBitsPixel = 32;
    record.bmBits = 0;
    std::memcpy(buffer, &record, sizeof record);
    return static_cast<int>(sizeof record);
}

}  // namespace plat
