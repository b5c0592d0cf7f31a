#include "platform/qt/qt_settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/qt/qt_text.h"

namespace brindlemoor {
namespace {

const QString kGroupPrefix = QStringLiteral("Brindlemoor/");

QString KeyPath(const std::string& key) { return kGroupPrefix + ToQString(key); }

bool IsUtf8(const std::string& text) {
  const QByteArray bytes = QByteArray::fromStdString(text);
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// QSettings says only that the file could not be written; find the system's
// reason by trying what it tried: create the folder and open the file.
std::string WriteFailureReason(const QString& file_name) {
  const std::filesystem::path file(ToStdString(file_name));
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return ec.message();
  errno = 0;
  std::FILE* probe = std::fopen(file.c_str(), "ab");
  if (probe == nullptr) return std::strerror(errno != 0 ? errno : EIO);
  std::fclose(probe);
  return "the file could not be written";
}

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tarvelle"),
                QStringLiteral("Brindlemoor")) {}

QtSettingsStore::QtSettingsStore(const QString& ini_file)
    : settings_(ini_file, QSettings::IniFormat) {}

std::string QtSettingsStore::GetSetting(const std::string& key, const std::string& fallback) {
  settings_.sync();  // another running copy may have written since
  const QVariant value = settings_.value(KeyPath(key));
  if (!value.isValid()) return fallback;
  if (value.typeId() == QMetaType::QByteArray) return value.toByteArray().toStdString();
  return ToStdString(value.toString());
}

void QtSettingsStore::SaveSetting(const std::string& key, const std::string& value) {
  // Text is stored as text; bytes that are not UTF-8 are kept exactly as a
  // byte array so that nothing is lost.
  if (IsUtf8(value)) {
    settings_.setValue(KeyPath(key), ToQString(value));
  } else {
    settings_.setValue(KeyPath(key), QByteArray::fromStdString(value));
  }
  settings_.sync();
  if (settings_.status() != QSettings::NoError) {
    throw SettingsWriteError("Cannot save the setting \"" + key + "\" to " +
                             ToStdString(settings_.fileName()) + ": " +
                             WriteFailureReason(settings_.fileName()));
  }
}

}  // namespace brindlemoor
