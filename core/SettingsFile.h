#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Far above any real settings file, which holds a few hundred bytes.
inline constexpr std::size_t MaxSettingsBytes = std::size_t(1) << 20;

// The settings file's bytes, read so that nothing standing in its place can
// hold the program up or fill its memory: only a regular file (a symbolic
// link to one too), opened without blocking, and at most MaxSettingsBytes.
// Empty when there is no file; nothing when what is there cannot be read.
std::optional<std::string> ReadSettingsFile(const std::string& Path);

// "$HOME/.<executable>": the file every mode reads and the window writes.
// Empty when there is no home directory.
std::string DefaultSettingsFileName();
