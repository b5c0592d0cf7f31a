#pragma once
// Cursor pictures from files beside the program ("HAND-M.CUR", "drag.ico").

#include <QCursor>
#include <string>

namespace brindlemoor {

// Loads a .cur or .ico picture as a cursor. A .cur file's hotspot comes
// from its first directory entry (bytes 10-13 of the file, little-endian x
// and y); an .ico file has none and gets the picture's centre. Returns false
// with `err` naming the file and the reason when it cannot be read or is not
// a picture.
bool LoadCursorPicture(const std::string& path, QCursor* cursor, std::string* err);

}  // namespace brindlemoor
