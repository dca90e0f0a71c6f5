// Texts of the application shell that need no window: the help file's name
// and contents, and the notification-area icon's tip.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vt {

// The help file that goes with an executable: the same path with the
// extension of the executable's own file name replaced by ".hlp", or ".hlp"
// appended when that name has none ("C:\VT4410\VT4410.exe" gives
// "C:\VT4410\VT4410.hlp", "/opt/vt.d/VT4410" gives "/opt/vt.d/VT4410.hlp").
// A dot in a folder name is never an extension, nor is the leading dot of a
// hidden file's name. "\" and "/" both separate folders.
std::string HelpFilePath(const std::string& executablePath);

// Where an installed program on Linux keeps that file: bin holds programs
// only, so "/usr/bin/VT4410" gives "/usr/share/vt4410/VT4410.hlp". Empty when
// the executable's folder has no parent to hold a share folder.
std::string SharedHelpFilePath(const std::string& executablePath);

// The help text held in a file's bytes: everything before the first zero
// byte (or all of it when there is none), as valid UTF-8. Each ill-formed
// sequence becomes one U+FFFD, so that a stray byte costs one character,
// not the whole text. Line ends and a byte order mark stay as they are.
std::string HelpTextFromBytes(std::string_view bytes);

// The most of a help file that is read: the guide is some ten kilobytes.
inline constexpr std::size_t kMostHelpBytes = std::size_t(4) << 20;

// Reads the help file, stopping at its first zero byte and at
// kMostHelpBytes; empty when the file is missing or cannot be read.
std::string LoadHelpText(const std::string& path);

// The longest tip the notification area takes, in UTF-16 units.
inline constexpr std::size_t kTrayTipLimit = 127;

// The tip for a window title (valid UTF-8): the title itself when it fits in
// kTrayTipLimit UTF-16 units, otherwise as many whole characters from its
// start as fit together with a closing "...".
std::string TrayTip(const std::string& title);

}  // namespace vt
