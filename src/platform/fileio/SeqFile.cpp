/*
 * Reads fields separated by commas and line ends from a file held whole in memory. Open() loads
 * the bytes and hands them to OpenBytes(); from then on the Read methods all go through
 * NextField(), which cuts out one field and moves pos_ past its delimiter. Strings are then
 * decoded from CP932, while numbers pass through NextNumber() to the conversion for their type.
 * Errors leave through Raise(), which the code counts on not to return.
 */
#include "platform/fileio/SeqFile.h"

#include <sys/stat.h>
#include <cerrno>
#include <cfloat>
#include <cstdio>

#include "platform/runtime/Convert.h"
#include "platform/runtime/Errors.h"
#include "platform/runtime/Text.h"

namespace plat {

void SeqFile::Open(const std::string& path) {
    // Closing first means that a failed open leaves the object closed, not still serving the
    // previous file.
    Close();
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) Raise(err::FileNotFound, "file not found: " + path);
        Raise(err::PathFileAccess, "cannot open " + path);
    }
    // On POSIX systems fopen can succeed on a folder, so that is ruled out here.
    if (!S_ISREG(st.st_mode)) Raise(err::PathFileAccess, "not a file: " + path);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) Raise(err::PathFileAccess, "cannot open " + path);
    std::string bytes;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    // Read before fclose, after which f is no longer valid; raising waits until the file is
    // closed, so the handle isn't leaked.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) Raise(err::PathFileAccess, "cannot read " + path);
    OpenBytes(std::move(bytes));
}

void SeqFile::OpenBytes(std::string bytes) {
    data_ = std::move(bytes);
    pos_ = 0;
    open_ = true;
}

void SeqFile::Close() {
    data_.clear();
    data_.shrink_to_fit();
    pos_ = 0;
    open_ = false;
}

// Compares positions only, so blanks at the end still count as data; a closed object has none and
// is at its end.
bool SeqFile::Eof() const {
    return pos_ >= data_.size();
}

namespace {
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}
bool IsLineEnd(char c) {
    return c == '\r' || c == '\n';
}
}  // namespace

// Commas, quotes, blanks and line ends are all below 0x40, where no second byte of a CP932 pair
// lies, so the bytes can be cut before they are decoded.
std::string SeqFile::NextField() {
    if (!open_) Raise(err::BadFileNumber, "file not open");
    const std::size_t size = data_.size();
    while (pos_ < size && IsBlank(data_[pos_]))
        ++pos_;
    if (pos_ >= size) Raise(err::InputPastEnd);

    std::string field;
    if (data_[pos_] == '"') {
        std::size_t close = data_.find('"', pos_ + 1);
        // Without a closing quote the field takes the rest of the data, commas and line ends
        // included.
        if (close == std::string::npos) close = size;
        field = data_.substr(pos_ + 1, close - pos_ - 1);
        pos_ = close < size ? close + 1 : size;
        // Anything between the closing quote and the delimiter is dropped.
        while (pos_ < size && data_[pos_] != ',' && !IsLineEnd(data_[pos_]))
            ++pos_;
    } else {
        std::size_t start = pos_;
        while (pos_ < size && data_[pos_] != ',' && !IsLineEnd(data_[pos_]))
            ++pos_;
        std::size_t end = pos_;
        // Only unquoted fields lose their trailing blanks; quoted ones keep them.
        while (end > start && IsBlank(data_[end - 1]))
            --end;
        field = data_.substr(start, end - start);
    }
    // Consume the delimiter: a comma, or one line end (CR LF counts as one).
    if (pos_ < size) {
        // Just one delimiter is taken, so two in a row enclose an empty field: "a,,b" reads as a,
        // an empty field and b.
        if (data_[pos_] == ',') {
            ++pos_;
        } else if (data_[pos_] == '\r') {
            ++pos_;
            if (pos_ < size && data_[pos_] == '\n') ++pos_;
        } else if (data_[pos_] == '\n') {
            ++pos_;
        }
    }
    return field;
}

double SeqFile::NextNumber() {
    std::string field = NextField();
    // A field of nothing but blanks, which quotes can produce, never reaches ParseNumber().
    for (char c : field)
        if (!IsBlank(c)) return ParseNumber(field);
    return 0.0;  // an empty number field reads as 0
}

std::string SeqFile::ReadString() {
    return Cp932ToUtf8(NextField());
}
std::uint8_t SeqFile::ReadByte() {
    return CByte(NextNumber());
}
std::int16_t SeqFile::ReadInt16() {
    return CInt(NextNumber());
}
// A double holds every 32-bit integer exactly, so the detour through NextNumber() costs no digits.
std::int32_t SeqFile::ReadInt32() {
    return CLng(NextNumber());
}
float SeqFile::ReadSingle() {
    return CSng(NextNumber());
}
double SeqFile::ReadDouble() {
    return NextNumber();
}

}  // namespace plat
