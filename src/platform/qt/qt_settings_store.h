#pragma once
// The per-user settings on QSettings: an INI file for the application name
// "Tarvelle" (~/.config/Tarvelle/Brindlemoor.ini), every key in the group
// "Brindlemoor", every value a string.

#include <QSettings>
#include <QString>
#include <string>

#include "platform/settings_store.h"

namespace brindlemoor {

class QtSettingsStore : public SettingsStore {
 public:
  // The user's own settings file.
  QtSettingsStore();
  // An explicit INI file (tests and tools that must not touch the user's).
  explicit QtSettingsStore(const QString& ini_file);

  std::string GetSetting(const std::string& key, const std::string& fallback) override;
  void SaveSetting(const std::string& key, const std::string& value) override;

  QString FileName() const { return settings_.fileName(); }

 private:
  QSettings settings_;
};

}  // namespace brindlemoor
