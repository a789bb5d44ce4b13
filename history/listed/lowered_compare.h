// The comparison of a history entry's path with a candidate path: equal
// when the path, lower-cased as the platform does it, holds the candidate's
// code units.
#pragma once

#include <string>
#include <string_view>

#include "platform/text_services.h"

namespace addkvqs {

// Whether `path` lower-cased is `lowered`, a text lower-cased already.
// `scratch` is reused from one call to the next.
bool LowersTo(TextServices& text, std::u16string_view path, std::u16string_view lowered,
              std::u16string& scratch);

}  // namespace addkvqs
