// The sequential text-file reader: a file opened for input and read field by field.
//
// Fields are separated by commas or line ends (CR, LF or CR LF), and how they are spread over lines
// does not matter. Reading one field:
//   - blanks and tabs before it are skipped;
//   - a field that starts with a double quote runs to the next double quote (commas and line ends
//     inside are part of it); whatever follows the closing quote up to the next comma or line end is
//     dropped;
//   - any other field runs to the next comma or line end, and its trailing blanks are dropped;
//   - the delimiter after the field is consumed, so "a,,b" holds an empty field between a and b, and
//     an empty line is an empty field.
// A number field is read as text in the same way and converted: an empty field (an empty line too)
// reads 0, text that is no number is error 13, a value outside the field's type is
// error 6, and a value that is not whole is rounded half to even for the integer types.
// Reading when nothing is left in the file is error 62; Eof() tells when that point is reached.
//
// Files are in the Japanese ANSI code page (CP932); text fields come back as UTF-8. Bytes that are no
// CP932 character become U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

class SeqFile {
  public:
    SeqFile() = default;

    // Opens a file for reading (its whole content is read at once). A missing file is error 53, a path
    // that cannot be read as a file (a folder, no permission) is error 75. Opening again closes first.
    void Open(const std::string& path);
    // Reads from bytes in memory instead of a file, as if a file held them.
    void OpenBytes(std::string bytes);
    void Close();
    bool IsOpen() const { return open_; }

    // True when no byte is left to read. Reading a field then is error 62.
    bool Eof() const;

    std::string ReadString();
    std::uint8_t ReadByte();
    std::int16_t ReadInt16();
    std::int32_t ReadInt32();
    float ReadSingle();
    double ReadDouble();

  private:
    // The raw bytes of the next field (quoted or not) as the rules above cut it.
    std::string NextField();
    double NextNumber();

    std::string data_;
    std::size_t pos_ = 0;
    bool open_ = false;
};

}  // namespace plat
