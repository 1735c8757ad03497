// Whether a locale of the machine works in UTF-8, for the stand-in editor.
#include <langinfo.h>
#include <locale.h>

#include <cstring>
#include <string>

#include "platform/programs.h"

namespace programs {

bool IsUtf8Locale(std::string_view name) {
  // An empty name would stand for the program's own environment.
  if (name.empty()) return false;
  std::string n(name);
  locale_t loc = ::newlocale(LC_CTYPE_MASK, n.c_str(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return false;
  const char* codeset = ::nl_langinfo_l(CODESET, loc);
  bool utf8 = codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
  ::freelocale(loc);
  return utf8;
}

}  // namespace programs

