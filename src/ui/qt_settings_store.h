// The stored settings of the desktop program in the platform's own place: QSettings in the native
// format for organisation "qvrn" and application "dlr" (the registry key HKCU\Software\qvrn\dlr
// on Windows, $XDG_CONFIG_HOME/qvrn/dlr.conf elsewhere).
//
// Integers are written as integers (REG_DWORD in the registry); a value read back as text (as the
// configuration files hold every value) counts as an integer when the whole text is one. Flush
// writes the file at once, so a setting survives a program that is killed afterwards.
#pragma once

#include <QSettings>

#include "ui/model/settings_store.h"

namespace dlr::ui {

class QtSettingsStore final : public SettingsStore {
 public:
  QtSettingsStore();

  std::optional<std::string> ReadString(std::string_view name) const override;
  std::optional<std::int32_t> ReadInteger(std::string_view name) const override;
  void WriteString(std::string_view name, std::string_view value) override;
  void WriteInteger(std::string_view name, std::int32_t value) override;
  void Flush() override;

  QSettings& settings() { return settings_; }

 private:
  QSettings settings_;
};

}  // namespace dlr::ui
