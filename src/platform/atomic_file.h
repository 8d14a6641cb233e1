// Replacing a file's whole content so that no reader ever sees half of it: the bytes go to a new
// file beside the target, are flushed to the device, and the new file is renamed over the target
// (whoever has the old file open keeps it intact). After a failure the target is as it was and
// the temporary file is gone.
//
// Stateless; safe from any thread for different targets. Reports failure through the returned
// error code (generic category, the operating system's error number) and never throws except on
// allocation failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <system_error>

namespace dlr::platform {

std::error_code ReplaceFileContents(const std::filesystem::path& target,
                                    std::span<const std::uint8_t> bytes);

}  // namespace dlr::platform
