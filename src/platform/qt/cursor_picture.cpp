/*
 * Reads a whole .cur or .ico file into memory and decides from its header whether it is a cursor.
 * It then decodes the picture with Qt's "ico" image reader and builds a QCursor, taking the
 * hotspot from the file only for a cursor. Each failure fills err with the path and a reason and
 * returns false.
 */
#include "platform/qt/cursor_picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPixmap>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace brindlemoor {
namespace {

// Low byte first: bytes 05 00 give 5.
int LittleEndian16(const QByteArray& bytes, int offset) {
  return static_cast<unsigned char>(bytes[offset]) |
         (static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

}  // namespace

bool LoadCursorPicture(const std::string& path, QCursor* cursor, std::string* err) {
  // errno is cleared so that a failed open leaving errno unset reports EIO's text rather than a
  // stale reason.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *err = "Cannot read the cursor file " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QByteArray bytes = QByteArray::fromStdString(content);

  // ICONDIR: reserved (0), type (1 icon, 2 cursor), count; then entries.
  const bool is_cursor = bytes.size() >= 22 && LittleEndian16(bytes, 0) == 0 &&
                         LittleEndian16(bytes, 2) == 2 && LittleEndian16(bytes, 4) >= 1;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "ico");
  const QImage image = reader.read();
  if (image.isNull()) {
    *err = "Cannot load the cursor file " + path + ": " + reader.errorString().toStdString();
    return false;
  }
  const QPixmap pixmap = QPixmap::fromImage(image);
  // is_cursor already required 22 bytes (a 6-byte header and a 16-byte first entry), so offsets 10
  // to 13 lie inside the data.
  if (is_cursor) {
    *cursor = QCursor(pixmap, LittleEndian16(bytes, 10), LittleEndian16(bytes, 12));
  } else {
    *cursor = QCursor(pixmap);
  }
  return true;
}

}  // namespace brindlemoor
