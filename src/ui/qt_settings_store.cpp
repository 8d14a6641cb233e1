/*
 * Adapts QSettings to the SettingsStore interface. Names and strings pass as UTF-8; integers are
 * stored as int and read back from any integer or text value.
 */
#include "ui/qt_settings_store.h"

#include <limits>

namespace dlr::ui {
namespace {

QString Key(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("qvrn"),
                QStringLiteral("dlr")) {}

std::optional<std::string> QtSettingsStore::ReadString(std::string_view name) const {
  const QVariant v = settings_.value(Key(name));
  // A missing key reads as nullopt.
  if (!v.isValid()) return std::nullopt;
  return v.toString().toStdString();
}

std::optional<std::int32_t> QtSettingsStore::ReadInteger(std::string_view name) const {
  const QVariant v = settings_.value(Key(name));
  if (!v.isValid()) return std::nullopt;
  // Any other stored type, such as a boolean or a floating value, is rejected.
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
      break;
    default:
      return std::nullopt;
  }
  bool ok = false;
  // The text is trimmed and must be one whole integer; for example " 42 " gives 42 and "4x" gives
  // nullopt.
  const qlonglong x = v.toString().trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  // A registry DWORD comes back unsigned; keep its bits as the 32-bit integer it was written as.
  if (x >= std::numeric_limits<std::int32_t>::min() &&
      x <= static_cast<qlonglong>(std::numeric_limits<std::uint32_t>::max()))
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(x));
  // Reached for values outside -2147483648 to 4294967295. Inside that range, 4294967295 comes back
  // as -1, while 4294967296 ends here.
  return std::nullopt;
}

void QtSettingsStore::WriteString(std::string_view name, std::string_view value) {
  settings_.setValue(Key(name),
                     QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void QtSettingsStore::WriteInteger(std::string_view name, std::int32_t value) {
  settings_.setValue(Key(name), static_cast<int>(value));
}

void QtSettingsStore::Flush() {
  // sync writes pending changes to storage at once and rereads values changed elsewhere.
  settings_.sync();
}

}  // namespace dlr::ui
