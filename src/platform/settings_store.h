#pragma once
// The per-user settings: string values by key, application "Tarvelle",
// section "Brindlemoor". Every read and every write goes to the store.

#include <stdexcept>
#include <string>

namespace brindlemoor {

// Raised when the store cannot be written.
class SettingsWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored value, or `fallback` when the key was never written (a key
  // holding "" is not missing).
  virtual std::string GetSetting(const std::string& key, const std::string& fallback) = 0;
  // Stores at once; throws SettingsWriteError when the store cannot be written.
  virtual void SaveSetting(const std::string& key, const std::string& value) = 0;
};

}  // namespace brindlemoor
