/// \file
/// Text encodings at the edges: the engine works on Latin-1 bytes.
///
///     std::puts(polonaise::Latin1ToUtf8(engine.ErrorMessageText()).c_str());
#pragma once

#include <string>
#include <string_view>

namespace polonaise {

/// Latin-1 bytes to UTF-8; never fails.
std::string Latin1ToUtf8(std::string_view Latin1);

/// UTF-8 to Latin-1 bytes. Returns false, leaving Latin1 unspecified, when the
/// text is not valid UTF-8 or holds a character above U+00FF.
bool Utf8ToLatin1(std::string_view Utf8, std::string& Latin1);

} // namespace polonaise
